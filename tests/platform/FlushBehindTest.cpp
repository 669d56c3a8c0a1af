// Flushing behind a writer: the writer never waits for a flush, flushes follow the data in steps
// and take everything written so far, and a failed flush is not lost.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/LXFlushBehind.h"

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

}  // namespace
