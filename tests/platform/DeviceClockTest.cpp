#include <gtest/gtest.h>

#include <string>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "common/LXWaitCeiling.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXSimSwitches.h"

namespace {

struct SpeedGuard {
    ~SpeedGuard() { LXSetDeviceClockSpeed(1.0); }
};

TEST(DeviceClock, SpeedShortensRealWaitsAndStaysMonotonic)
{
    SpeedGuard guard;
    const auto before = LXDeviceNow();
    LXSetDeviceClockSpeed(1000.0);
    const auto afterSpeed = LXDeviceNow();
    EXPECT_GE(afterSpeed, before);

    // Ten seconds of device time: far less in real time, at least ten seconds on the device clock.
    const auto realStart = std::chrono::steady_clock::now();
    LXDeviceSleepFor(std::chrono::seconds(10));
    const auto realSpent = std::chrono::steady_clock::now() - realStart;
    EXPECT_GE(LXDeviceNow() - afterSpeed, std::chrono::seconds(10));
    EXPECT_LT(realSpent, std::chrono::seconds(5));

    LXSetDeviceClockSpeed(1.0);
    EXPECT_GE(LXDeviceNow(), afterSpeed + std::chrono::seconds(10));
    EXPECT_DOUBLE_EQ(LXDeviceClockSpeed(), 1.0);
}

TEST(DeviceClock, WaitUntilEndsOnPredicateOrDeadline)
{
    SpeedGuard guard;
    LXSetDeviceClockSpeed(1000.0);
    std::mutex m;
    std::condition_variable cv;
    bool flag = false;
    {
        std::unique_lock<std::mutex> lock(m);
        EXPECT_FALSE(LXDeviceWaitFor(cv, lock, std::chrono::seconds(5), [&] { return flag; }));
    }
    std::thread setter([&] {
        std::lock_guard<std::mutex> lock(m);
        flag = true;
        cv.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(m);
        EXPECT_TRUE(LXDeviceWaitFor(cv, lock, std::chrono::hours(1), [&] { return flag; }));
    }
    setter.join();
}

// A hold stops device time for as long as any hold lives (also when they overlap on several
// threads): a waiter whose deadline is a second of device time away (a millisecond of real time
// at this pace) is still waiting after 30 ms of real time; once the last hold ends time goes on
// from where it stood, without a jump, and the waiter ends.
TEST(DeviceClock, HoldsStopDeviceTimeUntilTheLastEnds)
{
    SpeedGuard guard;
    LXSetDeviceClockSpeed(1000.0);
    std::mutex m;
    std::condition_variable cv;
    std::atomic<bool> waited{false};
    auto outer = std::make_unique<LXDeviceClockHold>();
    const auto held = LXDeviceNow();
    std::thread waiter([&] {
        std::unique_lock<std::mutex> lock(m);
        LXDeviceWaitFor(cv, lock, std::chrono::seconds(1), [] { return false; });
        waited = true;
    });
    std::optional<LXDeviceClockHold> inner;
    std::thread([&] { inner.emplace(); }).join();  // a second hold, taken on another thread
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(LXDeviceNow(), held);
    outer.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(LXDeviceNow(), held);  // the second hold still stands
    EXPECT_FALSE(waited);
    inner.reset();
    const auto resumed = LXDeviceNow();
    EXPECT_LT(resumed - held, std::chrono::milliseconds(500));  // 30 ms of real time would be 30 s
    waiter.join();
    EXPECT_TRUE(waited);
    EXPECT_GE(LXDeviceNow(), held + std::chrono::seconds(1));
}

// An advance moves device time forward at once, also under a hold (where time then stands at
// the new point), never backwards; a sleeper whose deadline it passes wakes, here at the pace of
// real time with an hour left to sleep.
TEST(DeviceClock, AnAdvanceMovesTimeForwardAtOnceAndWakesSleepers)
{
    SpeedGuard guard;
    LXSetDeviceClockSpeed(1.0);
    {
        const LXDeviceClockHold hold;
        const auto held = LXDeviceNow();
        LXDeviceAdvanceTo(held - std::chrono::seconds(10));
        EXPECT_EQ(LXDeviceNow(), held);
        LXDeviceAdvanceTo(held + std::chrono::seconds(5));
        EXPECT_EQ(LXDeviceNow(), held + std::chrono::seconds(5));
    }

    std::mutex m;
    std::condition_variable cv;
    bool woke = false;
    LXDeviceTimePoint asleep{};
    std::thread sleeper([&] {
        {
            std::lock_guard<std::mutex> lock(m);
            asleep = LXDeviceNow();
        }
        LXDeviceSleepFor(std::chrono::hours(1));
        std::lock_guard<std::mutex> lock(m);
        woke = true;
        cv.notify_all();
    });
    // The sleeper's start is not seen from here: each round moves the clock an hour past the
    // latest moment it can have started sleeping.
    std::unique_lock<std::mutex> lock(m);
    LXWaitCeiling giveUp(60000);
    while (!woke && !giveUp.Passed()) {
        lock.unlock();
        LXDeviceAdvanceTo(LXDeviceNow() + std::chrono::hours(1) + std::chrono::seconds(1));
        lock.lock();
        cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return woke; });
    }
    const bool wokeUp = woke;
    const auto started = asleep;
    lock.unlock();
    sleeper.join();
    EXPECT_TRUE(wokeUp);
    EXPECT_GE(LXDeviceNow() - started, std::chrono::hours(1));
}

TEST(SimSwitches, EnvironmentTexts)
{
    struct Case {
        const char* devices;
        const char* camera;
        const char* qhy;
        const char* clock;
        LXDeviceMode mode;
        const char* model;
        const char* qhyId;
        double clockSpeed;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, LXDeviceMode::Auto, "R746", "", 1.0},
        {"auto", "K4", "", nullptr, LXDeviceMode::Auto, "K4", "", 1.0},
        {"sim", "none", "QHY600M-sim01", nullptr, LXDeviceMode::Sim, "", "QHY600M-sim01", 1.0},
        {"real", "", nullptr, nullptr, LXDeviceMode::Real, "R746", "", 1.0},
        {"bogus", nullptr, nullptr, nullptr, LXDeviceMode::Auto, "R746", "", 1.0},
        // A faster device clock only where every device is simulated, and only a sane pace.
        {"sim", "K4", nullptr, "20", LXDeviceMode::Sim, "K4", "", 20.0},
        {"sim", nullptr, nullptr, "1000", LXDeviceMode::Sim, "R746", "", 1000.0},
        {"auto", nullptr, nullptr, "20", LXDeviceMode::Auto, "R746", "", 1.0},
        {"real", nullptr, nullptr, "20", LXDeviceMode::Real, "R746", "", 1.0},
        {"sim", nullptr, nullptr, "0.5", LXDeviceMode::Sim, "R746", "", 1.0},
        {"sim", nullptr, nullptr, "1001", LXDeviceMode::Sim, "R746", "", 1.0},
        {"sim", nullptr, nullptr, "20x", LXDeviceMode::Sim, "R746", "", 1.0},
        {"sim", nullptr, nullptr, "", LXDeviceMode::Sim, "R746", "", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.devices ? c.devices : "(unset)") + " clock " + (c.clock ? c.clock : "(unset)"));
        const LXSimSwitchValues v = LXParseSimSwitches(c.devices, c.camera, c.qhy, c.clock);
        EXPECT_EQ(v.devices, c.mode);
        EXPECT_EQ(v.cameraSimModel, c.model);
        EXPECT_EQ(v.qhySimId, c.qhyId);
        EXPECT_EQ(v.clockSpeed, c.clockSpeed);
    }
}

TEST(SimSwitches, TestProgramsStartWithoutDevices)
{
    EXPECT_EQ(LXSimSwitches().devices, LXDeviceMode::None);
    EXPECT_TRUE(LXSimSwitches().cameraSimModel.empty());
    EXPECT_FALSE(LXUseSimulated(false));
    EXPECT_FALSE(LXUseReal());

    const LXSimSwitchValues saved = LXSimSwitches();
    LXSimSwitchValues v;
    v.devices = LXDeviceMode::Auto;
    LXSetSimSwitches(v);
    EXPECT_TRUE(LXUseSimulated(false));
    EXPECT_FALSE(LXUseSimulated(true));
    v.devices = LXDeviceMode::Sim;
    LXSetSimSwitches(v);
    EXPECT_TRUE(LXUseSimulated(true));
    EXPECT_FALSE(LXUseReal());
    LXSetSimSwitches(saved);
}

}  // namespace
