#pragma once
// Work that tests may run side by side: the outside programs that judge several written files,
// each on its own, need not wait for one another, nor for the program that is still writing the
// next file.
//
// - LXSideBySideJobs: runs the jobs handed to it on a few threads of its own (at most one a
//   processor the test may use), in the order they came; Finish() (also run by the destructor)
//   waits until every job has returned. A job must not use GoogleTest's assertions or the
//   application's objects: it leaves its findings in its own slot, and the test judges them on
//   its own thread once Finish() has returned. Declare the slots before the jobs object, so that
//   its destructor joins the threads before the slots go.
// - LXSideBySide(count, job): job(0) ... job(count - 1) so, returning when all have returned.
// - LXRunTool (LXTestSupport.h) may be called from such jobs: programs it starts at the same
//   time never hold one another's output open.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/LXTestSupport.h"

class LXSideBySideJobs {
public:
    // width 0: one thread a processor this process may run on.
    explicit LXSideBySideJobs(unsigned width = 0);
    ~LXSideBySideJobs();
    LXSideBySideJobs(const LXSideBySideJobs&) = delete;
    LXSideBySideJobs& operator=(const LXSideBySideJobs&) = delete;

    void Add(std::function<void()> job);
    void Finish();

private:
    void Work();

    unsigned m_width;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_finishing = false;
    std::vector<std::thread> m_threads;
};

void LXSideBySide(std::size_t count, const std::function<void(std::size_t)>& job);

