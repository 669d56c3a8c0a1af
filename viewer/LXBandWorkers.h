#pragma once
// Threads that share pixel work (the loupe's bands, colour conversion, the rows of a view, a
// contact run's pictures), started when first needed and kept while their owner lives. A job's tasks are handed
// out one at a time to whichever thread asks first, the calling thread included, and the caller
// waits only for the tasks taken: never for a thread that has not had a core yet (on a busy
// machine a woken thread may wait milliseconds for one), and no thread is started per job. Jobs
// give many small tasks, so that a thread late to start finds the work done.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class LXBandWorkers {
public:
    // As many threads, the caller's included, as the process may run on (eight at most).
    LXBandWorkers();
    ~LXBandWorkers();
    LXBandWorkers(const LXBandWorkers&) = delete;
    LXBandWorkers& operator=(const LXBandWorkers&) = delete;

    // Runs task(i) for every i in [0, count) and returns when all have run. A job asked for
    // while another runs (from a task, or from a second thread) runs its tasks on the calling
    // thread.
    void Run(int count, const std::function<void(int)>& task);
    // How many threads, the caller's included, a job may run on at once.
    int Threads() const { return m_cores < 8 ? m_cores : 8; }

private:
    // Takes and runs tasks until none is left.
    void Work();
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_wake, m_finished;
    std::vector<std::thread> m_threads;
    const std::function<void(int)>* m_task = nullptr;
    int m_count = 0, m_next = 0, m_done = 0;
    bool m_stop = false;
    const int m_cores;  // read once: a render runs several band jobs
};

// The displays' workers, shared by every window of the program: LXBandWorkers::Run on one set
// kept until the program ends.
void LXRunBands(int count, const std::function<void(int)>& task);
