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
#include <cstdint>
#include <mutex>

using LXDeviceClockDuration = std::chrono::nanoseconds;
using LXDeviceTimePoint = std::chrono::time_point<std::chrono::steady_clock, LXDeviceClockDuration>;

// Current device time.
LXDeviceTimePoint LXDeviceNow();

// Milliseconds of device time since an arbitrary fixed start (for time stamps in transcripts).
double LXDeviceMilliseconds();

// Sleeps for d of device time. Inside an LXAnsweringWaits on its thread the time is handed to
// the scope's answerer in slices meanwhile (see there).
void LXDeviceSleepFor(LXDeviceClockDuration d);
inline void LXDeviceSleepMs(double ms)
{
    LXDeviceSleepFor(std::chrono::duration_cast<LXDeviceClockDuration>(
        std::chrono::duration<double, std::milli>(ms)));
}

// The device time this thread has slept, since it started, in waits that no scope covered: no
// LXAnsweringWaits and no LXPlainWaits. On the window's thread each such wait held the window
// outright; the tests of the window's answers read it around what they drive.
LXDeviceClockDuration LXUncoveredSleepOfThisThread();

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

// ---- Device waits that keep the window answering ----------------------------------------------
//
// A device wait on the window's thread holds up everything the window does: its paints, its
// timers, the window manager's pings, the user's keys. Where the caller of such waits knows that
// what the window may do meanwhile is safe (no second capture and no second command on a device
// can start, nothing the caller uses is destroyed), it opens an LXAnsweringWaits: while the scope
// lives, every LXDeviceSleepFor on its thread gives the answerer a turn at least every
// kLXAnswerSliceMs of real time and sleeps in between, instead of sleeping through. Elsewhere,
// on other threads and inside a turn of the answerer (a handler the answer ran that waits on a
// device itself), waits stay plain sleeps.
//
// Scopes nest; the innermost one's answerer and kind of answer hold, and the quiet tail is the
// longest of all open scopes: the last quietTailMs of device time of every wait is a plain
// sleep, so that where a wait times a device (the lights before a release), the window's work
// never lengthens a wait shorter than the tail, and a longer one only by a turn that is still
// running when the tail begins.

// What the window does during a turn: its paints, timers and the window manager's protocol, and
// with WindowAndInput also the user's keys and clicks (held otherwise, and taken later).
enum class LXWaitAnswers : std::uint8_t { Window, WindowAndInput };

constexpr int kLXAnswerSliceMs = 5;

class LXWaitAnswerer {
public:
    virtual ~LXWaitAnswerer() = default;
    // One turn: lets the window handle what is waiting now, and returns.
    virtual void Answer(LXWaitAnswers what) = 0;
};

class LXAnsweringWaits {
public:
    LXAnsweringWaits(LXWaitAnswerer& answerer, LXWaitAnswers what, double quietTailMs = 0);
    ~LXAnsweringWaits();
    LXAnsweringWaits(const LXAnsweringWaits&) = delete;
    LXAnsweringWaits& operator=(const LXAnsweringWaits&) = delete;

private:
    friend void LXDeviceSleepFor(LXDeviceClockDuration d);
    LXWaitAnswerer* m_answerer;
    LXWaitAnswers m_what;
    LXDeviceClockDuration m_quietTail;  // the longest of this scope's and the outer ones'
    LXAnsweringWaits* m_outer;
};

// Plain sleeps on this thread while it lives, whatever scopes are or get opened (around a loop
// of the caller's own that lets the toolkit handle everything: the handlers it runs must not
// give the window turns of their own).
class LXPlainWaits {
public:
    LXPlainWaits();
    ~LXPlainWaits();
    LXPlainWaits(const LXPlainWaits&) = delete;
    LXPlainWaits& operator=(const LXPlainWaits&) = delete;
};

// True when a device wait on this thread would give the answerer turns now.
bool LXDeviceWaitsAnswer();
