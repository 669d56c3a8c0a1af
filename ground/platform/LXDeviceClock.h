#pragma once
// The one clock of devices and simulators.
//
// Every wait on a device (serial time-outs and polls, wheel busy waits, light durations, the
// camera library's exposures and time-outs) and every simulator reads this clock. Tests speed it
// up with LXSetDeviceClockSpeed, so that a 10 s time-out passes in 10 ms of real time through the
// same code path; the program always runs at speed 1. Nothing else changes with the speed: the
// clock stays monotonic and a wait of device time d lasts d / speed of real time.
//
// Promises:
//  - LXDeviceNow() never goes backwards, also across a change of speed.
//  - LXDeviceSleepFor(d) returns after at least d of device time has passed (at the speed in force
//    when it was called); d <= 0 returns at once.
//  - LXDeviceWaitUntil waits on a condition variable until the predicate holds or the device-time
//    deadline has passed, and returns the predicate's last value.
//  - While an LXDeviceClockHold lives, device time stands still (see there).
//  - LXDeviceAdvanceTo moves device time forward at once (see there).
//  - All functions may be called from any thread.

#include <chrono>
#include <condition_variable>
#include <mutex>

using LXDeviceClockDuration = std::chrono::nanoseconds;
using LXDeviceTimePoint = std::chrono::time_point<std::chrono::steady_clock, LXDeviceClockDuration>;

// Current device time.
LXDeviceTimePoint LXDeviceNow();

// Milliseconds of device time since an arbitrary fixed start (for time stamps in transcripts).
double LXDeviceMilliseconds();

// Sleeps for d of device time.
void LXDeviceSleepFor(LXDeviceClockDuration d);
inline void LXDeviceSleepMs(double ms)
{
    LXDeviceSleepFor(std::chrono::duration_cast<LXDeviceClockDuration>(
        std::chrono::duration<double, std::milli>(ms)));
}

// Real steady-clock time at which the device-time deadline falls (at the present speed).
std::chrono::steady_clock::time_point LXDeviceToReal(LXDeviceTimePoint deadline);

// Waits on cv (lock held) until pred() is true or the device-time deadline passes.
template <class Pred>
bool LXDeviceWaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                       LXDeviceTimePoint deadline, Pred pred)
{
    while (!pred()) {
        if (LXDeviceNow() >= deadline)
            return pred();
        // Wake at least every 50 ms of real time, so that a change of speed is noticed.
        auto real = LXDeviceToReal(deadline);
        auto cap = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        cv.wait_until(lock, real < cap ? real : cap);
    }
    return true;
}

template <class Pred>
bool LXDeviceWaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                     LXDeviceClockDuration d, Pred pred)
{
    return LXDeviceWaitUntil(cv, lock, LXDeviceNow() + d, std::move(pred));
}

// Stops device time while it lives: a simulator holds the clock while it computes what the device
// it stands for would deliver at once (a frame at the end of its readout), so that the work of
// the simulation, which a sped-up clock would multiply, never counts against a device's time-out.
// Holds may overlap (several threads); time goes on when the last one ends, from where it stood.
class LXDeviceClockHold {
public:
    LXDeviceClockHold();
    ~LXDeviceClockHold();
    LXDeviceClockHold(const LXDeviceClockHold&) = delete;
    LXDeviceClockHold& operator=(const LXDeviceClockHold&) = delete;
};

// Moves device time forward to `t` at once when `t` is later than now; an earlier `t` changes
// nothing. For a simulator (tests only) whose device has nothing left to do but let time pass:
// everything that waits on the clock sees that time pass, as it would had the program stood
// still meanwhile, so that every time-out still counts it. Sleepers whose deadline has come wake
// at once; LXDeviceWaitUntil notices within its 50 ms of real time, or when its condition
// variable is notified. The pace and any hold stay as they were.
void LXDeviceAdvanceTo(LXDeviceTimePoint t);

// Device time runs `factor` times faster than real time (factor >= 1; tests only). The clock is
// rebased so that device time stays continuous.
void LXSetDeviceClockSpeed(double factor);
double LXDeviceClockSpeed();
