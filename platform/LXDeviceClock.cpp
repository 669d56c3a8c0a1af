#include "platform/LXDeviceClock.h"

#include <thread>

namespace {

struct ClockState {
    std::mutex lock;
    double speed = 1.0;
    // Device time = deviceBase + (real - realBase) * speed.
    std::chrono::steady_clock::time_point realBase = std::chrono::steady_clock::now();
    LXDeviceTimePoint deviceBase{std::chrono::duration_cast<LXDeviceClockDuration>(
        std::chrono::steady_clock::now().time_since_epoch())};
};

ClockState& State()
{
    static ClockState state;
    return state;
}

LXDeviceTimePoint DeviceAt(const ClockState& s, std::chrono::steady_clock::time_point real)
{
    auto elapsed = std::chrono::duration<double, std::nano>(real - s.realBase).count() * s.speed;
    return s.deviceBase + LXDeviceClockDuration(static_cast<LXDeviceClockDuration::rep>(elapsed));
}

}  // namespace

LXDeviceTimePoint LXDeviceNow()
{
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return DeviceAt(s, std::chrono::steady_clock::now());
}

double LXDeviceMilliseconds()
{
    static const LXDeviceTimePoint start = LXDeviceNow();
    return std::chrono::duration<double, std::milli>(LXDeviceNow() - start).count();
}

std::chrono::steady_clock::time_point LXDeviceToReal(LXDeviceTimePoint deadline)
{
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto now = std::chrono::steady_clock::now();
    auto left = deadline - DeviceAt(s, now);
    if (left <= LXDeviceClockDuration::zero())
        return now;
    auto real = std::chrono::duration<double, std::nano>(left).count() / s.speed;
    return now + std::chrono::nanoseconds(static_cast<std::int64_t>(real) + 1);
}

void LXDeviceSleepFor(LXDeviceClockDuration d)
{
    if (d <= LXDeviceClockDuration::zero())
        return;
    const LXDeviceTimePoint deadline = LXDeviceNow() + d;
    // Sleep in real-time slices, so that a speed change during a long sleep takes effect.
    while (LXDeviceNow() < deadline) {
        auto real = LXDeviceToReal(deadline);
        auto cap = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        std::this_thread::sleep_until(real < cap ? real : cap);
    }
}

void LXSetDeviceClockSpeed(double factor)
{
    if (!(factor >= 1.0))
        factor = 1.0;
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto now = std::chrono::steady_clock::now();
    s.deviceBase = DeviceAt(s, now);
    s.realBase = now;
    s.speed = factor;
}

double LXDeviceClockSpeed()
{
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.speed;
}
