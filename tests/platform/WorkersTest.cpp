// The program's one pool of workers: every task once, on no more threads than asked, jobs inside
// jobs, work that finds every worker busy, a task's exception, and no thread started per job.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/LXHeldWorkers.h"
#include "common/LXThreadStarts.h"
#include "ground/records/LXWorkers.h"

namespace {

// What a job's tasks saw: how often each ran, the most running at once and the threads.
struct JobRecord {
    explicit JobRecord(int count) : runs(static_cast<std::size_t>(count)) {}
    std::vector<std::atomic<int>> runs;
    std::atomic<int> running{0}, most{0};
    std::mutex lock;
    std::set<std::thread::id> threads;

    void Run(int i)
    {
        const int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        {
            std::lock_guard<std::mutex> hold(lock);
            threads.insert(std::this_thread::get_id());
        }
        // Long enough that tasks overlap when several threads run them.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ++runs[static_cast<std::size_t>(i)];
        --running;
    }
};

// Runs work on a thread of its own; false when it has not ended within a few minutes (a job that
// waits for itself never ends).
template <class Work>
bool EndsAtAll(Work work)
{
    auto done = std::async(std::launch::async, work);
    return done.wait_for(std::chrono::minutes(3)) == std::future_status::ready;
}

}  // namespace

TEST(Workers, EveryTaskRunsOnceOnNoMoreThreadsThanAsked)
{
    const int cores = LXWorkerThreads(0);
    struct Case {
        int count, threads;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {7, 1}, {300, 1}, {300, 2}, {300, 0}, {5, 0}, {300, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " tasks on " << c.threads << " threads");
        JobRecord job(c.count);
        LXRunOnWorkers(c.count, c.threads, [&job](int i) { job.Run(i); });
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(job.runs[static_cast<std::size_t>(i)].load(), 1) << "task " << i;
        const int allowed = c.threads <= 0 ? cores : std::min(c.threads, cores);
        EXPECT_LE(job.most.load(), allowed);
        EXPECT_LE(static_cast<int>(job.threads.size()), allowed);
        if (c.threads == 1 && c.count > 0) {
            EXPECT_EQ(job.threads, std::set<std::thread::id>{std::this_thread::get_id()}) << "one thread: the caller's";
        }
    }
}

// A task that starts a job of its own gets the workers that are free, or runs it alone: a job
// never waits for workers that are all busy waiting for theirs.
TEST(Workers, JobsInsideJobsEndWhenEveryWorkerWaitsForItsOwn)
{
    const int outer = 4 * LXWorkerThreads(0);
    std::atomic<int> inner{0};
    ASSERT_TRUE(EndsAtAll([&] {
        LXRunOnWorkers(outer, 0, [&](int) {
            LXRunOnWorkers(40, 0, [&](int) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                ++inner;
            });
        });
    }));
    EXPECT_EQ(inner.load(), outer * 40);
}

// With every worker held, a job runs whole on its caller instead of waiting for one.
TEST(Workers, AJobThatFindsEveryWorkerBusyRunsOnItsCaller)
{
    LXHeldWorkers held;
    ASSERT_TRUE(held.AllHeld()) << held.Workers() << " workers never all took a task";
    JobRecord job(50);
    ASSERT_TRUE(EndsAtAll([&] { LXRunOnWorkers(50, 0, [&job](int i) { job.Run(i); }); }));
    EXPECT_EQ(job.threads.size(), 1u) << "only the caller ran the job";
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(job.runs[static_cast<std::size_t>(i)].load(), 1);
    held.Release();
}

// A job the workers take while its caller works: what they did not take, Finish runs on the
// caller, and a task's exception reaches the caller after every task has ended.
TEST(Workers, AJobsCallerRunsWhatNoWorkerTookAndGetsTheFirstException)
{
    {
        LXHeldWorkers held;
        ASSERT_TRUE(held.AllHeld());
        JobRecord job(8);
        LXWorkJob offered(8, 8, [&job](int i) { job.Run(i); });
        offered.Finish();
        EXPECT_EQ(job.threads, std::set<std::thread::id>{std::this_thread::get_id()});
        EXPECT_EQ(job.running.load(), 0);
    }
    for (int threads : {1, 0}) {
        SCOPED_TRACE(threads);
        std::atomic<int> ran{0};
        EXPECT_THROW(LXRunOnWorkers(100, threads,
                                    [&ran](int i) {
                                        ++ran;
                                        if (i % 10 == 3)
                                            throw std::runtime_error("task failed");
                                    }),
                     std::runtime_error);
        EXPECT_EQ(ran.load(), 100) << "the other tasks still ran";
    }
}

// The workers are started once and kept: a thousand jobs start no more threads than the
// processors beside the caller.
TEST(Workers, ManyJobsStartNoMoreThreadsThanTheProcessorsBesideTheCaller)
{
    const std::uint64_t before = LXProgramThreadStarts();
    std::atomic<int> ran{0};
    for (int job = 0; job < 1000; ++job)
        LXRunOnWorkers(16, 0, [&ran](int) { ++ran; });
    EXPECT_EQ(ran.load(), 16000);
    EXPECT_LE(LXProgramThreadStarts() - before, static_cast<std::uint64_t>(LXWorkerThreads(0) - 1));
}

// A child process forked once the workers have started (a test's run in a limited address space)
// has none of them, and the pool's lock and wake-ups may be in any state: its jobs run on it.
TEST(Workers, AChildForkedAfterTheWorkersStartedRunsItsJobsItself)
{
    // Every worker started, then jobs that wake only some of them: the workers wait again, woken
    // at different times.
    const auto nap = [](int) { std::this_thread::sleep_for(std::chrono::microseconds(300)); };
    LXRunOnWorkers(64, 0, nap);
    for (int job = 0; job < 20; ++job)
        LXRunOnWorkers(3, 0, nap);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::atomic<int> ran{0};
        LXRunOnWorkers(100, 0, [&ran](int) { ++ran; });
        LXWorkJob job(10, 10, [&ran](int) { ++ran; });
        job.Finish();
        ::_exit(ran.load() == 110 ? 0 : 1);
    }
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 1800 && (ended = ::waitpid(child, &status, WNOHANG)) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the child's jobs never ended";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "every task ran in the child";
}

// A worker keeps the priority of the thread that started it. Started ahead by a thread of the
// program's own priority, the workers run a later job's tasks at that priority even when the job
// comes from a thread at the lowest one (a develop run); left to start with the first job, they
// would take the lowest for good. Each case runs in a process of its own, whose workers have not
// started: its exit code is the nice value the workers ran the tasks at.
TEST(WorkersDeathTest, WorkersStartedAheadKeepTheirStartersPriorityForLaterJobs)
{
    if (LXWorkerThreads(0) < 2)
        GTEST_SKIP() << "one processor: no workers";
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    ASSERT_LT(own, 19) << "the test runs below the lowest priority already";
    const struct {
        const char* name;
        bool ahead;
        int nice;  // the workers' nice value
    } cases[] = {{"started ahead", true, own}, {"started by the first job", false, 19}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                if (c.ahead)
                    LXStartWorkers();
                std::set<int> nices;
                std::thread low([&nices] {
                    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
                    const std::thread::id caller = std::this_thread::get_id();
                    std::mutex lock;
                    LXRunOnWorkers(64, 0, [&](int) {
                        if (std::this_thread::get_id() != caller) {
                            std::lock_guard<std::mutex> hold(lock);
                            nices.insert(::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))));
                        }
                        std::this_thread::sleep_for(std::chrono::microseconds(500));
                    });
                });
                low.join();
                // 100: no task ran on a worker; 101: workers of different priorities.
                std::_Exit(nices.empty() ? 100 : nices.size() > 1 ? 101 : *nices.begin());
            },
            ::testing::ExitedWithCode(c.nice), "");
    }
}
