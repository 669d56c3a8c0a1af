#include "ground/records/LXWorkers.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "ground/records/LXCores.h"

struct LXWorkJob::State {
    std::function<void(int)> owned;             // the task of a job that keeps its own copy
    const std::function<void(int)>* task = nullptr;
    int count = 0;
    int next = 0;      // the next task to take
    int done = 0;      // tasks ended
    int helpers = 0;   // most workers on the job at once
    int working = 0;   // workers on it now
    bool listed = false;
    std::exception_ptr error;
    std::condition_variable ended;
};

namespace {

using WorkJobState = LXWorkJob::State;

// Runs task i of the job; the exception it throws, if any.
std::exception_ptr RunTask(const WorkJobState& job, int i)
{
    try {
        (*job.task)(i);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Set once the program's pool has ended (at exit), and in a child process forked from a program
// whose workers had started (the workers are not in the child, and the pool's locks and wake-ups
// may be in any state): a job asked for then runs on its caller.
std::atomic<bool> g_poolEnded{false};
std::atomic<bool> g_forkedChild{false};

bool PoolUsable()
{
    return !g_poolEnded.load(std::memory_order_relaxed) && !g_forkedChild.load(std::memory_order_relaxed);
}

// Runs every task of a job never offered to the workers on the calling thread.
void RunHere(WorkJobState& job)
{
    for (; job.next < job.count; ++job.done)
        if (std::exception_ptr error = RunTask(job, job.next++); error && !job.error)
            job.error = error;
}

class WorkerPool {
public:
    static WorkerPool& Program()
    {
        static WorkerPool pool;
        return pool;
    }

    ~WorkerPool()
    {
        g_poolEnded = true;
        if (g_forkedChild) {
            // None of the parent's workers runs here; its lock may be held by one of them.
            for (std::thread& t : m_threads)
                t.detach();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    // Lists the job for the workers and wakes, or starts, up to `wanted` of them.
    void Offer(WorkJobState& job, int wanted)
    {
        int wake = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (job.next >= job.count || job.helpers <= 0)
                return;
            m_jobs.push_back(&job);
            job.listed = true;
            wanted = std::min({wanted, job.helpers, job.count - job.next});
            wake = std::min(wanted, m_idle);
            m_toWake += wake > 0 ? wake - 1 : 0;
            // Never more workers than processors beside the caller.
            const int most = LXUsableCores() - 1;
            for (int more = wanted - wake; more > 0 && static_cast<int>(m_threads.size()) < most; --more) {
                try {
                    m_threads.emplace_back([this] { Loop(); });
                } catch (const std::system_error&) {
                    break;  // no thread to be had: the caller runs what is left
                }
            }
        }
        // One wake-up here; each worker woken wakes the next (Loop), so that the caller, often
        // the window's thread, goes to its own part of the job after one call into the system
        // rather than one for each worker.
        if (wake > 0)
            m_wake.notify_one();
    }

    // Starts the workers not started yet, as many as Offer may start.
    void StartAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int most = LXUsableCores() - 1;
        while (static_cast<int>(m_threads.size()) < most) {
            try {
                m_threads.emplace_back([this] { Loop(); });
            } catch (const std::system_error&) {
                return;  // the jobs start what they can when they come
            }
        }
    }

    // The caller's part: every task not taken yet, then the wait for those taken.
    void Finish(WorkJobState& job)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (job.next < job.count) {
            const int i = Take(job);
            lock.unlock();
            std::exception_ptr error = RunTask(job, i);
            lock.lock();
            Ended(job, error);
        }
        job.ended.wait(lock, [&job] { return job.done == job.count; });
    }

private:
    WorkerPool() { ::pthread_atfork(nullptr, nullptr, [] { g_forkedChild = true; }); }

    // Takes the job's next task (under the lock); a job with none left leaves the list.
    int Take(WorkJobState& job)
    {
        const int i = job.next++;
        if (job.next >= job.count && job.listed) {
            m_jobs.erase(std::find(m_jobs.begin(), m_jobs.end(), &job));
            job.listed = false;
        }
        return i;
    }

    void Ended(WorkJobState& job, const std::exception_ptr& error)
    {
        if (error && !job.error)
            job.error = error;
        if (++job.done == job.count)
            job.ended.notify_all();
    }

    // The newest listed job that takes another worker (under the lock), or null.
    WorkJobState* Pick()
    {
        for (auto it = m_jobs.rbegin(); it != m_jobs.rend(); ++it)
            if ((*it)->working < (*it)->helpers)
                return *it;
        return nullptr;
    }

    void Loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            WorkJobState* job = Pick();
            if (job == nullptr) {
                if (m_stop)
                    return;
                m_toWake = 0;  // a worker woken for work finds none: the rest would neither
                ++m_idle;
                m_wake.wait(lock);
                --m_idle;
                continue;
            }
            const int i = Take(*job);
            ++job->working;
            // The next worker of the wake-ups a job asked for, while there are tasks for it.
            const bool wakeNext = m_toWake > 0 && m_idle > 0 && Pick() != nullptr;
            if (wakeNext)
                --m_toWake;
            lock.unlock();
            if (wakeNext)
                m_wake.notify_one();
            std::exception_ptr error = RunTask(*job, i);
            lock.lock();
            --job->working;
            // The job may go once its last task has ended: nothing of it is touched after.
            Ended(*job, error);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<WorkJobState*> m_jobs;  // jobs with tasks left to take, the newest last
    std::vector<std::thread> m_threads;
    int m_idle = 0;                  // workers waiting for a job
    int m_toWake = 0;                // wake-ups asked for that the workers woken pass on
    bool m_stop = false;
};

}  // namespace

void LXStartWorkers()
{
    if (PoolUsable())
        WorkerPool::Program().StartAll();
}

int LXWorkerThreads(int threads)
{
    const int cores = LXUsableCores();
    return threads <= 0 ? cores : std::min(threads, cores);
}

void LXRunOnWorkers(int count, int threads, const std::function<void(int)>& task)
{
    if (count <= 0)
        return;
    const int helpers = std::min(LXWorkerThreads(threads), count) - 1;
    WorkJobState job;
    job.task = &task;
    job.count = count;
    if (helpers <= 0 || !PoolUsable()) {
        RunHere(job);
        if (job.error)
            std::rethrow_exception(job.error);
        return;
    }
    job.helpers = helpers;
    WorkerPool& pool = WorkerPool::Program();
    // The caller takes the first task itself.
    pool.Offer(job, std::min(helpers, count - 1));
    pool.Finish(job);
    if (job.error)
        std::rethrow_exception(job.error);
}

LXWorkJob::LXWorkJob(int count, int helpers, std::function<void(int)> task) : m_state(std::make_unique<State>())
{
    m_state->owned = std::move(task);
    m_state->task = &m_state->owned;
    m_state->count = std::max(count, 0);
    m_state->helpers = PoolUsable() ? std::max(std::min(helpers, LXUsableCores() - 1), 0) : 0;
    if (m_state->helpers > 0)
        WorkerPool::Program().Offer(*m_state, m_state->helpers);
}

LXWorkJob::~LXWorkJob()
{
    if (!m_finished)
        Wait();
}

void LXWorkJob::Wait()
{
    if (m_state->helpers > 0) {
        WorkerPool::Program().Finish(*m_state);
        return;
    }
    RunHere(*m_state);
}

void LXWorkJob::Finish()
{
    if (m_finished)
        return;
    Wait();
    m_finished = true;
    if (m_state->error)
        std::rethrow_exception(m_state->error);
}
