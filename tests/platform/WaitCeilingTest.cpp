// The ceilings of the tests' waits count the clock's time less the time the test was held back,
// which the kernel's run-queue counts of the test's threads give (common/LXWaitCeiling.h).

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/LXWaitCeiling.h"

namespace {

TEST(WaitCeiling, AnIntervalCountsTheMostOneThreadWaitedAndNoMoreThanItself)
{
    constexpr unsigned long long kMs = 1000000;  // run-queue counts are in nanoseconds
    struct Case {
        const char* name;
        LXRunQueueWaits before, after;
        double held;  // of a 100 ms interval
    };
    const Case cases[] = {
        {"no thread waited", {{1, 5 * kMs}}, {{1, 5 * kMs}}, 0},
        {"one thread waited 30 ms", {{1, 2 * kMs}}, {{1, 32 * kMs}}, 30},
        {"two threads waiting side by side: the longer wait, not their sum", {{1, 0}, {2, 0}},
         {{1, 30 * kMs}, {2, 50 * kMs}}, 50},
        {"a thread first seen: its whole count", {{1, 0}}, {{1, 0}, {7, 20 * kMs}}, 20},
        {"a count that began before the interval is cut to it", {}, {{7, 900 * kMs}}, 100},
        {"a thread that ended counts no more", {{1, 0}, {2, 0}}, {{1, 10 * kMs}}, 10},
        {"an id used again starts its count again", {{3, 80 * kMs}}, {{3, 15 * kMs}}, 15},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(LXHeldBackOver(c.before, c.after, 100), c.held) << c.name;
}

// Two processes the test started spin on one processor: each stands ready without it about half
// of the time, and the test counts that as held back.
TEST(WaitCeiling, ProcessesTheTestStartedThatWaitForAProcessorHoldItBack)
{
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int cpu = 0;
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed))
        ++cpu;
    ASSERT_LT(cpu, CPU_SETSIZE);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    const double heldBefore = LXHeldBackMs(std::chrono::milliseconds(0));
    pid_t spinners[2] = {-1, -1};
    for (pid_t& spinner : spinners) {
        spinner = ::fork();
        if (spinner == 0) {
            ::sched_setaffinity(0, sizeof one, &one);
            for (;;) {
            }
        }
        ASSERT_GT(spinner, 0);
    }
    // Looked at a few times a second, as a wait looks; the clock's limit only ends a test whose
    // count never grows.
    double held = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((held = LXHeldBackMs() - heldBefore) < 200 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const pid_t spinner : spinners) {
        ::kill(spinner, SIGKILL);
        ::waitpid(spinner, nullptr, 0);
    }
    EXPECT_GE(held, 200) << "the spinners' wait for their one processor was not counted";
}

}  // namespace
