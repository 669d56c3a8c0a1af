/*
 * A mutex-guarded queue feeds worker threads that Add starts as jobs arrive. Finish lets them
 * drain it, joins them and resets the object for another batch; LXSideBySide wraps one such batch.
 */
#include "LXSideBySide.h"

#include <algorithm>
#include <thread>

#include "ground/records/LXCores.h"

LXSideBySideJobs::LXSideBySideJobs(unsigned width)
    : m_width(width == 0 ? static_cast<unsigned>(LXUsableCores()) : width)
{
}

LXSideBySideJobs::~LXSideBySideJobs()
{
    Finish();
}

void LXSideBySideJobs::Add(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_jobs.push_back(std::move(job));
        // A thread for each job until there are as many as the width.
        if (m_threads.size() < m_width)
            m_threads.emplace_back([this] { Work(); });
    }
    m_changed.notify_one();
}

void LXSideBySideJobs::Finish()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_finishing = true;
    }
    // The lock is free by now: the workers need it to drain the queue before the joins can return.
    m_changed.notify_all();
    for (std::thread& t : m_threads)
        t.join();
    m_threads.clear();
    std::lock_guard<std::mutex> guard(m_lock);
    // Left set, it would make threads started by a later Add leave whenever they found the queue
    // empty.
    m_finishing = false;
}

void LXSideBySideJobs::Work()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_jobs.empty() || m_finishing; });
        // Finishing alone does not end a worker: jobs still queued run first.
        if (m_jobs.empty())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Other workers and Add can reach the queue while the job runs.
        lock.unlock();
        job();
        lock.lock();
    }
}

void LXSideBySide(std::size_t count, const std::function<void(std::size_t)>& job)
{
    LXSideBySideJobs jobs;
    for (std::size_t i = 0; i < count; ++i)
        jobs.Add([&job, i] { job(i); });
    jobs.Finish();
}

