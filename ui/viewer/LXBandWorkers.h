#pragma once
// Pixel work shared out over the program's workers (records/LXWorkers.h): the loupe's bands,
// colour conversion, the rows of a view, a contact run's pictures. A job's tasks are handed out
// one at a time to whichever thread asks first, the calling thread included, and the caller
// waits only for the tasks taken: never for a thread that has not had a core yet (on a busy
// machine a woken thread may wait milliseconds for one), and no thread is started per job. Jobs
// give many small tasks, so that a thread late to start finds the work done.

#include <functional>

class LXBandWorkers {
public:
    // As many threads, the caller's included, as the process may run on (eight at most).
    LXBandWorkers();
    LXBandWorkers(const LXBandWorkers&) = delete;
    LXBandWorkers& operator=(const LXBandWorkers&) = delete;

    // Runs task(i) for every i in [0, count), on at most Threads() threads at once, and returns
    // when all have run. A job asked for from a task, or beside another job, takes the workers
    // that are free, or runs on the calling thread alone.
    void Run(int count, const std::function<void(int)>& task) const;
    // How many threads, the caller's included, a job may run on at once.
    int Threads() const { return m_cores < 8 ? m_cores : 8; }

private:
    const int m_cores;  // read once: a render runs several band jobs
};

// The displays' jobs: LXBandWorkers::Run for the windows of the program.
void LXRunBands(int count, const std::function<void(int)>& task);
