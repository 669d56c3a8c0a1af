#include "ground/platform/LXDeviceClock.h"

#include <algorithm>
#include <cstdint>
#include <thread>

namespace {

struct ClockState {
    std::mutex lock;
    double speed = 1.0;
    std::condition_variable changed;  // a hold ended or the speed changed
    int holds = 0;  // LXDeviceClockHold objects alive: while above 0 device time stands still
    // Device time = deviceBase + (real - realBase) * speed.
    std::chrono::steady_clock::time_point realBase = std::chrono::steady_clock::now();
    LXDeviceTimePoint deviceBase{std::chrono::duration_cast<LXDeviceClockDuration>(
        std::chrono::steady_clock::now().time_since_epoch())};
};

ClockState& Clock()
{
    static ClockState state;
    return state;
}

LXDeviceTimePoint DeviceAt(const ClockState& s, std::chrono::steady_clock::time_point real)
{
    if (s.holds > 0)
        return s.deviceBase;
    auto elapsed = std::chrono::duration<double, std::nano>(real - s.realBase).count() * s.speed;
    return s.deviceBase + LXDeviceClockDuration(static_cast<LXDeviceClockDuration::rep>(elapsed));
}

}  // namespace

LXDeviceTimePoint LXDeviceNow()
{
    ClockState& s = Clock();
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
    ClockState& s = Clock();
    std::lock_guard<std::mutex> guard(s.lock);
    auto now = std::chrono::steady_clock::now();
    auto left = deadline - DeviceAt(s, now);
    if (left <= LXDeviceClockDuration::zero())
        return now;
    if (s.holds > 0)
        return now + std::chrono::hours(1);  // the waiter's own cap wakes it to look again
    auto real = std::chrono::duration<double, std::nano>(left).count() / s.speed;
    return now + std::chrono::nanoseconds(static_cast<std::int64_t>(real) + 1);
}

namespace {

// The innermost answering scope of this thread, and whether its answerer has a turn now.
thread_local LXAnsweringWaits* t_answeringWaits = nullptr;
thread_local bool t_inAnswer = false;
thread_local int t_plainWaits = 0;  // LXPlainWaits alive
thread_local std::chrono::steady_clock::time_point t_lastAnswer{};
thread_local LXDeviceClockDuration t_uncoveredSleep{};  // waits of this thread no scope covered

// Sleeps until device time has reached `deadline`, or until the real time `realCap` when that
// comes first. Woken early when a hold ends or the speed changes, so that the sleep ends as soon
// as device time has passed its deadline.
void SleepUntilDevice(LXDeviceTimePoint deadline, std::chrono::steady_clock::time_point realCap)
{
    ClockState& s = Clock();
    std::unique_lock<std::mutex> lock(s.lock);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        const LXDeviceTimePoint device = DeviceAt(s, now);
        if (device >= deadline || now >= realCap)
            return;
        auto wake = std::min(now + std::chrono::milliseconds(50), realCap);
        if (s.holds == 0) {
            const auto real = now + std::chrono::nanoseconds(static_cast<std::int64_t>(
                                        std::chrono::duration<double, std::nano>(deadline - device).count() / s.speed) +
                                    1);
            wake = std::min(wake, real);
        }
        s.changed.wait_until(lock, wake);
    }
}

}  // namespace

LXDeviceClockDuration LXUncoveredSleepOfThisThread()
{
    return t_uncoveredSleep;
}

void LXDeviceSleepFor(LXDeviceClockDuration d)
{
    if (d <= LXDeviceClockDuration::zero())
        return;
    const LXDeviceTimePoint deadline = LXDeviceNow() + d;
    constexpr auto never = std::chrono::steady_clock::time_point::max();
    const LXAnsweringWaits* waits = t_inAnswer || t_plainWaits > 0 ? nullptr : t_answeringWaits;
    if (waits == nullptr) {
        if (!t_inAnswer && t_plainWaits == 0)
            t_uncoveredSleep += d;
        SleepUntilDevice(deadline, never);
        return;
    }
    // Turns of the answerer until the quiet tail, then a plain sleep to the deadline.
    const LXDeviceTimePoint quietFrom = deadline - waits->m_quietTail;
    const auto slice = std::chrono::milliseconds(kLXAnswerSliceMs);
    for (;;) {
        if (LXDeviceNow() >= quietFrom)
            break;
        const auto now = std::chrono::steady_clock::now();
        if (now - t_lastAnswer >= slice) {
            t_inAnswer = true;
            try {
                waits->m_answerer->Answer(waits->m_what);
            } catch (...) {
                t_inAnswer = false;
                throw;
            }
            t_inAnswer = false;
            t_lastAnswer = std::chrono::steady_clock::now();
            continue;
        }
        SleepUntilDevice(quietFrom, t_lastAnswer + slice);
    }
    SleepUntilDevice(deadline, never);
}

LXAnsweringWaits::LXAnsweringWaits(LXWaitAnswerer& answerer, LXWaitAnswers what, double quietTailMs)
    : m_answerer(&answerer), m_what(what),
      m_quietTail(std::chrono::duration_cast<LXDeviceClockDuration>(
          std::chrono::duration<double, std::milli>(quietTailMs > 0 ? quietTailMs : 0))),
      m_outer(t_answeringWaits)
{
    if (m_outer != nullptr)
        m_quietTail = std::max(m_quietTail, m_outer->m_quietTail);
    t_answeringWaits = this;
}

LXAnsweringWaits::~LXAnsweringWaits()
{
    t_answeringWaits = m_outer;
}

LXPlainWaits::LXPlainWaits()
{
    ++t_plainWaits;
}

LXPlainWaits::~LXPlainWaits()
{
    --t_plainWaits;
}

bool LXDeviceWaitsAnswer()
{
    return !t_inAnswer && t_plainWaits == 0 && t_answeringWaits != nullptr;
}

void LXSetDeviceClockSpeed(double factor)
{
    if (!(factor >= 1.0))
        factor = 1.0;
    ClockState& s = Clock();
    std::lock_guard<std::mutex> guard(s.lock);
    auto now = std::chrono::steady_clock::now();
    s.deviceBase = DeviceAt(s, now);
    s.realBase = now;
    s.speed = factor;
    s.changed.notify_all();
}

void LXDeviceAdvanceTo(LXDeviceTimePoint t)
{
    ClockState& s = Clock();
    std::lock_guard<std::mutex> guard(s.lock);
    const LXDeviceTimePoint now = DeviceAt(s, std::chrono::steady_clock::now());
    if (t <= now)
        return;
    // Device time is deviceBase plus the real time since realBase at the pace (or deviceBase
    // alone under a hold): moving the base moves it in both cases.
    s.deviceBase += t - now;
    s.changed.notify_all();
}

double LXDeviceClockSpeed()
{
    ClockState& s = Clock();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.speed;
}

LXDeviceClockHold::LXDeviceClockHold()
{
    ClockState& s = Clock();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.holds == 0) {
        auto now = std::chrono::steady_clock::now();
        s.deviceBase = DeviceAt(s, now);
        s.realBase = now;
    }
    ++s.holds;
}

LXDeviceClockHold::~LXDeviceClockHold()
{
    ClockState& s = Clock();
    std::lock_guard<std::mutex> guard(s.lock);
    if (--s.holds == 0) {
        s.realBase = std::chrono::steady_clock::now();  // device time goes on from where it stood
        s.changed.notify_all();
    }
}
