#pragma once
// Keeps every worker of the program's pool (records/LXWorkers.h) busy until released: a job of
// one task a worker, each waiting for the release. Work asked for meanwhile finds no worker free
// and runs on its caller.

#include <condition_variable>
#include <mutex>

#include "ground/records/LXWorkers.h"

class LXHeldWorkers {
public:
    LXHeldWorkers()
        : m_workers(LXWorkerThreads(0) - 1),
          m_job(m_workers, m_workers, [this](int) {
              std::unique_lock<std::mutex> lock(m_mutex);
              ++m_held;
              m_changed.notify_all();
              m_changed.wait(lock, [this] { return m_released; });
          })
    {
    }
    ~LXHeldWorkers() { Release(); }
    LXHeldWorkers(const LXHeldWorkers&) = delete;
    LXHeldWorkers& operator=(const LXHeldWorkers&) = delete;

    // Waits until every worker holds (at most a minute, for a loaded machine); true when they do.
    bool AllHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_held == m_workers; });
    }
    int Workers() const { return m_workers; }

    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_released)
                return;
            m_released = true;
        }
        m_changed.notify_all();
        m_job.Finish();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_held = 0;
    bool m_released = false;
    const int m_workers;
    LXWorkJob m_job;  // last: its tasks use the members above
};
