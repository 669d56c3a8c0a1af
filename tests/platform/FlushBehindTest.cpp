// Flushing behind a writer: the writer never waits for a flush, flushes follow the data in steps
// and take everything written so far, a failed flush is not lost, and files take turns on the
// program's one flushing thread.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <set>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/LXThreadStarts.h"
#include "ground/platform/LXFlushBehind.h"

namespace {

using namespace std::chrono_literals;

// A flush that the test holds until it lets it go, and that notes how much the writer had
// reported when each flush began.
class HeldFlushes {
public:
    std::function<int(int)> Flush(const std::atomic<std::int64_t>& reported)
    {
        return [this, &reported](int) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_began.push_back(reported.load());
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released >= m_began.size(); });
            return m_errors.size() >= m_began.size() ? m_errors[m_began.size() - 1] : 0;
        };
    }
    // Waits (up to two seconds) until `count` flushes have begun.
    bool WaitBegun(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 2s, [&] { return m_began.size() >= count; });
    }
    void ReleaseAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = 1000;
        m_changed.notify_all();
    }
    void ReleaseOne()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_released;
        m_changed.notify_all();
    }
    void FailWith(std::vector<int> errors) { m_errors = std::move(errors); }
    std::vector<std::int64_t> Began()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_began;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::int64_t> m_began;
    std::vector<int> m_errors;
    std::size_t m_released = 0;
};

constexpr std::int64_t kTestStep = 1000;

TEST(FlushBehind, AFileSmallerThanAStepIsLeftToTheLastFlush)
{
    HeldFlushes flushes;
    std::atomic<std::int64_t> reported{0};
    LXFlushBehind behind(7, kTestStep, flushes.Flush(reported));
    for (const std::int64_t total : {100, 500, 999}) {
        reported = total;
        behind.Written(total);
    }
    EXPECT_EQ(behind.Finish(), 0);
    EXPECT_TRUE(flushes.Began().empty());
}

// While a flush is held, the writer goes on; the next flush takes everything written meanwhile
// at once, and what is written after the last step is left to the caller's last flush.
TEST(FlushBehind, TheWriterNeverWaitsAndAFlushTakesAllWrittenBeforeIt)
{
    HeldFlushes flushes;
    std::atomic<std::int64_t> reported{0};
    LXFlushBehind behind(7, kTestStep, flushes.Flush(reported));
    reported = 1200;
    behind.Written(reported);
    ASSERT_TRUE(flushes.WaitBegun(1));
    // The first flush is held: these return at once (the test would hang otherwise).
    for (const std::int64_t total : {1500, 2400, 3100, 4050}) {
        reported = total;
        behind.Written(total);
    }
    flushes.ReleaseOne();
    ASSERT_TRUE(flushes.WaitBegun(2));
    reported = 4500;  // less than a step since the second flush began
    behind.Written(reported);
    flushes.ReleaseAll();
    EXPECT_EQ(behind.Finish(), 0);
    EXPECT_EQ(flushes.Began(), (std::vector<std::int64_t>{1200, 4050}));
    // Reports after Finish start nothing.
    behind.Written(9000);
    EXPECT_EQ(flushes.Began().size(), 2u);
}

// The system tells a failed write-back to one flush only: the first failure is what Finish gives,
// whatever the flushes after it say.
TEST(FlushBehind, AFailedFlushIsGivenByFinish)
{
    struct Case {
        const char* name;
        std::vector<int> errors;  // what the flushes return, in order
        int expected;
    };
    const std::vector<Case> cases = {
        {"all pass", {0, 0, 0}, 0},
        {"the first fails", {EIO, 0, 0}, EIO},
        {"the last fails", {0, 0, ENOSPC}, ENOSPC},
        {"two fail", {0, EIO, ENOSPC}, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldFlushes flushes;
        flushes.FailWith(c.errors);
        flushes.ReleaseAll();
        std::atomic<std::int64_t> reported{0};
        LXFlushBehind behind(7, kTestStep, flushes.Flush(reported));
        for (std::size_t i = 1; i <= c.errors.size(); ++i) {
            reported = static_cast<std::int64_t>(i) * kTestStep;
            behind.Written(reported);
            ASSERT_TRUE(flushes.WaitBegun(i));
        }
        EXPECT_EQ(behind.Finish(), c.expected);
    }
}

// Two files written at once take turns on the one flushing thread: the second's flush waits for
// the first's, and a file finished before its turn neither flushes nor waits for the other.
TEST(FlushBehind, FilesTakeTurnsAndNoneWaitsForAnothersFlushToFinish)
{
    HeldFlushes first, second;
    std::atomic<std::int64_t> firstReported{0}, secondReported{0};
    LXFlushBehind a(7, kTestStep, first.Flush(firstReported));
    firstReported = 1500;
    a.Written(firstReported);
    ASSERT_TRUE(first.WaitBegun(1));
    {
        LXFlushBehind b(8, kTestStep, second.Flush(secondReported));
        secondReported = 2000;
        b.Written(secondReported);
        EXPECT_FALSE(second.WaitBegun(1)) << "a second flush ran beside the held one";
        auto finished = std::async(std::launch::async, [&b] { return b.Finish(); });
        ASSERT_EQ(finished.wait_for(std::chrono::minutes(1)), std::future_status::ready)
            << "a file's Finish waited for another file's flush";
        EXPECT_EQ(finished.get(), 0);
    }
    // The first file's next step, written while its flush was held, is flushed once released.
    firstReported = 2600;
    a.Written(firstReported);
    first.ReleaseAll();
    ASSERT_TRUE(first.WaitBegun(2));
    EXPECT_EQ(a.Finish(), 0);
    EXPECT_EQ(first.Began(), (std::vector<std::int64_t>{1500, 2600}));
    EXPECT_TRUE(second.Began().empty());
}

// However many files are flushed behind their writers, the program starts one flushing thread
// at most (none when an earlier file started it).
TEST(FlushBehind, ManyFilesStartOneThreadAtMost)
{
    const std::uint64_t before = LXProgramThreadStarts();
    for (int file = 0; file < 20; ++file) {
        SCOPED_TRACE(testing::Message() << "file " << file);
        HeldFlushes flushes;
        flushes.ReleaseAll();
        std::atomic<std::int64_t> reported{0};
        LXFlushBehind behind(7, kTestStep, flushes.Flush(reported));
        for (std::size_t step = 1; step <= 2; ++step) {
            reported = static_cast<std::int64_t>(step) * kTestStep;
            behind.Written(reported);
            ASSERT_TRUE(flushes.WaitBegun(step));
        }
        EXPECT_EQ(behind.Finish(), 0);
    }
    EXPECT_LE(LXProgramThreadStarts() - before, 1u);
}

}  // namespace

// The flushing thread keeps the priority of the thread that started it. Started ahead by a thread
// of the program's own priority, it flushes at that priority the files of a writer at the lowest
// one (a develop run); left to start with the first file, it would take the lowest for good. Each
// case runs in a process of its own, whose flushing thread has not started: its exit code is the
// nice value the flushes ran at. The writer waits for each step's flush before it goes on: a
// flushing thread at the lowest priority on a busy machine may wait long for a processor, and a
// file finished before its turn is not flushed behind at all.
TEST(FlushBehindDeathTest, AFlushingThreadStartedAheadKeepsItsStartersPriority)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    ASSERT_LT(own, 19) << "the test runs below the lowest priority already";
    const struct {
        const char* name;
        bool ahead;
        int nice;  // the flushes' nice value
    } cases[] = {{"started ahead", true, own}, {"started by the first file", false, 19}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                if (c.ahead)
                    LXStartFlushingBehind();
                std::set<int> nices;
                std::thread low([&nices] {
                    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
                    std::mutex lock;
                    std::condition_variable flushed;
                    std::size_t flushes = 0;
                    LXFlushBehind behind(7, 1, [&](int) {
                        std::lock_guard<std::mutex> hold(lock);
                        nices.insert(::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))));
                        ++flushes;
                        flushed.notify_all();
                        return 0;
                    });
                    for (std::size_t written = 1; written <= 3; ++written) {
                        behind.Written(static_cast<std::int64_t>(written));
                        std::unique_lock<std::mutex> hold(lock);
                        if (!flushed.wait_for(hold, 10min, [&] { return flushes >= written; }))
                            break;
                    }
                    behind.Finish();
                });
                low.join();
                // 100: nothing was flushed behind; 101: flushes at different priorities.
                std::_Exit(nices.empty() ? 100 : nices.size() > 1 ? 101 : *nices.begin());
            },
            ::testing::ExitedWithCode(c.nice), "");
    }
}
