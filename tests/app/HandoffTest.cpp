/*
 * Checks the two hand-offs the application object holds between threads: a stack of saving jobs
 * limited to 512, and the paths waiting to be developed. PushSavingJob refuses at once when the
 * stack is full, while PushSavingJobWaiting waits for room as long as its callback returns true.
 * Both stores outlive a test, so each test starts by draining them.
 */
#include <atomic>
#include <cstdint>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "engine/app/LXApp.h"

namespace {

// Jobs are only carried, never looked into: small numbers stand for them.
LXSavingJob* Job(std::uintptr_t n)
{
    // Numbers start at 1, since 0 would be the null pointer that PopSavingJob returns for an empty
    // stack.
    return reinterpret_cast<LXSavingJob*>(n);
}

// Also run after filling the stack, so that no made-up pointer stays behind for code that would
// use it.
void Drain(LXApp& app)
{
    while (app.PopSavingJob() != nullptr) {
    }
    app.ClearDevelopQueue();
}

}  // namespace

TEST(Handoff, StackIsLastInFirstOutWithA512Limit)
{
    LXApp& app = wxGetApp();
    Drain(app);
    EXPECT_EQ(app.PopSavingJob(), nullptr);
    EXPECT_EQ(app.SavingJobCount(), 0);

    ASSERT_TRUE(app.PushSavingJob(Job(1)));
    ASSERT_TRUE(app.PushSavingJob(Job(2)));
    ASSERT_TRUE(app.PushSavingJob(Job(3)));
    EXPECT_EQ(app.PopSavingJob(), Job(3));
    EXPECT_EQ(app.PopSavingJob(), Job(2));
    EXPECT_EQ(app.PopSavingJob(), Job(1));
    EXPECT_EQ(app.PopSavingJob(), nullptr);

    for (std::uintptr_t i = 1; i <= 512; ++i)
        ASSERT_TRUE(app.PushSavingJob(Job(i)));
    EXPECT_FALSE(app.PushSavingJob(Job(513)));
    EXPECT_EQ(app.SavingJobCount(), 512);
    EXPECT_EQ(app.PopSavingJob(), Job(512));  // the refused job left the stack unchanged

    // A full stack with no saving thread left: the job stays with the caller.
    ASSERT_TRUE(app.PushSavingJob(Job(512)));
    EXPECT_FALSE(app.PushSavingJobWaiting(Job(600), [] { return false; }));
    EXPECT_EQ(app.SavingJobCount(), 512);
    Drain(app);
}

TEST(Handoff, AFullStackWaitsAndLosesNoPicture)
{
    LXApp& app = wxGetApp();
    Drain(app);
    constexpr std::uintptr_t kJobs = 1500;  // almost three stacks' worth
    // Atomic because one thread sets it while the other reads it.
    std::atomic<bool> producerDone{false};
    std::set<std::uintptr_t> saved;
    std::thread saver([&] {
        // The saving thread ends only when asked to and the stack is empty.
        while (true) {
            LXSavingJob* job = app.PopSavingJob();
            if (job != nullptr) {
                saved.insert(reinterpret_cast<std::uintptr_t>(job));
                continue;
            }
            if (producerDone)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The saver must already be running: with nobody popping, job 513 would wait forever.
    for (std::uintptr_t i = 1; i <= kJobs; ++i)
        ASSERT_TRUE(app.PushSavingJobWaiting(Job(i), [] { return true; }));
    producerDone = true;
    saver.join();
    // Read only after the join, as the set has no lock. 1500 different numbers from 1 to 1500 mean
    // that none is missing.
    EXPECT_EQ(saved.size(), kJobs);
    EXPECT_EQ(*saved.begin(), 1u);
    EXPECT_EQ(*saved.rbegin(), kJobs);
}

TEST(Handoff, DevelopQueueIsServedNewestFirst)
{
    LXApp& app = wxGetApp();
    Drain(app);
    wxString path;
    EXPECT_FALSE(app.TakeDevelop(path));
    app.QueueDevelop("/p/A.dng");
    app.QueueDevelop("/p/B.dng");
    app.QueueDevelop("/p/C.dng");
    EXPECT_EQ(app.DevelopQueueSize(), 3u);
    ASSERT_TRUE(app.TakeDevelop(path));
    EXPECT_EQ(path, "/p/C.dng");
    ASSERT_TRUE(app.TakeDevelop(path));
    EXPECT_EQ(path, "/p/B.dng");

    // A.dng is still waiting here; clearing drops it, so D.dng is the only path left to take.
    app.ClearDevelopQueue();
    app.QueueDevelop("/p/D.dng");
    ASSERT_TRUE(app.TakeDevelop(path));
    EXPECT_EQ(path, "/p/D.dng");
    EXPECT_FALSE(app.TakeDevelop(path));
    // A failed take leaves the caller's path as it was.
    EXPECT_EQ(path, "/p/D.dng");
}
