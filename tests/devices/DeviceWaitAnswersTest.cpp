// Device waits inside an answering scope: the answerer gets its turns every few milliseconds
// through the wait, none in its quiet tail, none on another thread, none nested inside a turn or
// under a plain scope; the innermost scope says what is answered. The wait still lasts its time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "ground/platform/LXDeviceClock.h"

namespace {

using WaitClock = std::chrono::steady_clock;

double MsSince(WaitClock::time_point from, WaitClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Notes each turn: when it came, what it was asked to answer, and how deeply turns nested.
class NotingAnswerer : public LXWaitAnswerer {
public:
    std::vector<WaitClock::time_point> turns;
    std::vector<LXWaitAnswers> asked;
    int depth = 0, deepest = 0;
    double sleepInTurnMs = 0;  // a device wait of the turn's own (a handler that waits)

    void Answer(LXWaitAnswers what) override
    {
        turns.push_back(WaitClock::now());
        asked.push_back(what);
        deepest = std::max(deepest, ++depth);
        if (sleepInTurnMs > 0)
            LXDeviceSleepMs(sleepInTurnMs);
        --depth;
    }
};

class DeviceWaitAnswers : public ::testing::Test {
protected:
    void SetUp() override { LXSetDeviceClockSpeed(1.0); }
    void TearDown() override { LXSetDeviceClockSpeed(1.0); }

    // Sleeps `ms` of device time; the real time it took.
    static double TimedSleep(double ms, WaitClock::time_point* began = nullptr)
    {
        const auto start = WaitClock::now();
        if (began != nullptr)
            *began = start;
        LXDeviceSleepMs(ms);
        return MsSince(start, WaitClock::now());
    }
};

// A 300 ms wait in a scope gives turns throughout: none of its stretches without a turn, from its
// start to the last turn, is longer than a loaded machine's few slices; and it still lasts 300 ms.
TEST_F(DeviceWaitAnswers, TurnsComeEveryFewMillisecondsAndTheWaitLastsItsTime)
{
    NotingAnswerer answerer;
    WaitClock::time_point began;
    double took = 0;
    {
        const LXAnsweringWaits scope(answerer, LXWaitAnswers::Window);
        took = TimedSleep(300, &began);
    }
    EXPECT_GE(took, 299.0);
    EXPECT_LT(took, 600.0);
    ASSERT_GE(answerer.turns.size(), 10u) << "a turn at least every " << kLXAnswerSliceMs << " ms was asked for";
    double longest = MsSince(began, answerer.turns.front());
    for (std::size_t i = 1; i < answerer.turns.size(); ++i)
        longest = std::max(longest, MsSince(answerer.turns[i - 1], answerer.turns[i]));
    EXPECT_LT(longest, 60.0);
    EXPECT_GE(MsSince(began, answerer.turns.back()), 250.0) << "the turns stopped early";
}

// The quiet tail: the last part of every wait has no turn, and a wait shorter than the tail has
// none at all; the longest tail of the open scopes holds.
TEST_F(DeviceWaitAnswers, TheQuietTailHasNoTurns)
{
    struct Case {
        const char* name;
        double outerTailMs, innerTailMs, waitMs;
        bool turns;
    };
    const Case cases[] = {
        {"a wait longer than the tail", 0, 100, 300, true},
        {"a wait shorter than the tail", 0, 100, 60, false},
        {"the outer scope's longer tail", 150, 0, 120, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotingAnswerer answerer;
        WaitClock::time_point began;
        double took = 0;
        {
            const LXAnsweringWaits outer(answerer, LXWaitAnswers::Window, c.outerTailMs);
            const LXAnsweringWaits inner(answerer, LXWaitAnswers::Window, c.innerTailMs);
            took = TimedSleep(c.waitMs, &began);
        }
        EXPECT_GE(took, c.waitMs - 1);
        EXPECT_EQ(!answerer.turns.empty(), c.turns);
        const double tail = std::max(c.outerTailMs, c.innerTailMs);
        for (const WaitClock::time_point& t : answerer.turns)
            EXPECT_LE(MsSince(began, t), c.waitMs - tail + 1) << "a turn in the quiet tail";
    }
}

// Where waits stay plain sleeps: on another thread than the scope's, inside a turn (a handler
// the turn ran that waits on a device), under a plain scope even with an answering scope opened
// inside it, and once the scope has ended.
TEST_F(DeviceWaitAnswers, WaitsElsewhereStayPlain)
{
    NotingAnswerer answerer;
    {
        const LXAnsweringWaits scope(answerer, LXWaitAnswers::Window);
        std::thread other([] { LXDeviceSleepMs(50); });
        other.join();
        EXPECT_TRUE(answerer.turns.empty()) << "another thread's wait gave turns";

        {
            const LXPlainWaits plain;
            const LXAnsweringWaits inside(answerer, LXWaitAnswers::WindowAndInput);
            EXPECT_FALSE(LXDeviceWaitsAnswer());
            TimedSleep(50);
        }
        EXPECT_TRUE(answerer.turns.empty()) << "a wait under a plain scope gave turns";

        answerer.sleepInTurnMs = 20;
        EXPECT_TRUE(LXDeviceWaitsAnswer());
        TimedSleep(100);
        EXPECT_FALSE(answerer.turns.empty());
        EXPECT_EQ(answerer.deepest, 1) << "a wait inside a turn gave turns of its own";
    }
    EXPECT_FALSE(LXDeviceWaitsAnswer());
    const std::size_t before = answerer.turns.size();
    TimedSleep(50);
    EXPECT_EQ(answerer.turns.size(), before) << "a wait after the scope gave turns";
}

// The innermost scope says what a turn answers, and the outer one holds again once it has ended.
TEST_F(DeviceWaitAnswers, TheInnermostScopeSaysWhatIsAnswered)
{
    NotingAnswerer outerAnswerer, innerAnswerer;
    const LXAnsweringWaits outer(outerAnswerer, LXWaitAnswers::Window);
    {
        const LXAnsweringWaits inner(innerAnswerer, LXWaitAnswers::WindowAndInput);
        TimedSleep(30);
    }
    TimedSleep(30);
    ASSERT_FALSE(innerAnswerer.asked.empty());
    ASSERT_FALSE(outerAnswerer.asked.empty());
    EXPECT_TRUE(std::all_of(innerAnswerer.asked.begin(), innerAnswerer.asked.end(),
                            [](LXWaitAnswers a) { return a == LXWaitAnswers::WindowAndInput; }));
    EXPECT_TRUE(std::all_of(outerAnswerer.asked.begin(), outerAnswerer.asked.end(),
                            [](LXWaitAnswers a) { return a == LXWaitAnswers::Window; }));
}

}  // namespace
