/*
 * Shares a job's numbered tasks between pooled threads and the calling thread. Run publishes the
 * job under the mutex, then the caller and any woken helpers draw indices from m_next in Work. Run
 * returns once m_done reaches m_count, so one job at a time owns these fields.
 */
#include "viewer/LXBandWorkers.h"

#include <algorithm>

#include "records/LXCores.h"

LXBandWorkers::LXBandWorkers() : m_cores(LXUsableCores()) {}

LXBandWorkers::~LXBandWorkers()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so a helper about to sleep cannot miss it.
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void LXBandWorkers::Run(int count, const std::function<void(int)>& task)
{
    if (count <= 0)
        return;
    if (count == 1) {
        task(0);
        return;
    }
    // With 8 threads and 3 tasks this gives 2 helpers, as the caller works too.
    const int helpers = std::clamp(Threads() - 1, 0, count - 1);
    bool busy = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Waiting here from inside a running task would deadlock, as that job could never finish.
        if (m_task != nullptr) {
            busy = true;
        } else {
            while (static_cast<int>(m_threads.size()) < helpers)
                m_threads.emplace_back([this] { Loop(); });
            m_task = &task;
            m_count = count;
            m_next = 0;
            m_done = 0;
        }
    }
    if (busy) {
        for (int i = 0; i < count; ++i)
            task(i);
        return;
    }
    if (helpers > 0)
        m_wake.notify_all();
    Work();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, [this] { return m_done == m_count; });
    m_task = nullptr;
    m_count = 0;
    m_next = 0;
}

void LXBandWorkers::Work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_next < m_count) {
        const int i = m_next++;
        // The caller's function outlives this use, since Run waits until m_done counts this task.
        const std::function<void(int)>& task = *m_task;
        lock.unlock();
        task(i);
        lock.lock();
        if (++m_done == m_count)
            m_finished.notify_all();
    }
}

void LXBandWorkers::Loop()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || m_next < m_count; });
            if (m_stop)
                return;
        }
        Work();
    }
}

void LXRunBands(int count, const std::function<void(int)>& task)
{
    static LXBandWorkers workers;
    workers.Run(count, task);
}
