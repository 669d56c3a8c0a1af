#pragma once
// The program's workers: one set of threads, at most one fewer than the processors the process
// may run on, shared by every loop that spreads its work over the cores (the tile coder, the
// develop's rows and row bands, the views' bands and colour conversion, the contact run's
// pictures). They are started when first needed and kept until the program ends, so that no
// thread is started per picture, per tile call or per row call.
//
// A job is a count of independent tasks. Its caller runs tasks too and waits only for the tasks
// a worker has taken: a task no worker has taken yet is run by the caller. So a job never waits
// for a thread that has not had a core yet (on a busy machine a woken thread may wait
// milliseconds for one), and a job started inside another job's task never waits for workers
// that are all busy: it then runs on its caller alone. Workers serve the newest job first, so
// that a short job (a view's bands) started beside a long one (a contact run) gets the workers
// as they come free, and work started inside a task ends before that task does.

#include <functional>
#include <memory>

// Runs task(i) for every i in [0, count) on at most `threads` threads at once, the caller's
// included (0: as many as the processors this process may run on), and returns when all have
// run. The tasks are taken in order of i. The first exception a task throws is thrown here once
// every task has ended.
void LXRunOnWorkers(int count, int threads, const std::function<void(int)>& task);

// Starts every worker now, on behalf of the calling thread. A thread takes its priority (its nice
// value and scheduling policy) from the thread that starts it, and a worker keeps it for every
// job after; so the program starts them from its main thread, before a thread of lower priority
// (a develop run gives way at nice 19) asks for them first and leaves every later job, a
// capture's saving too, waiting behind every other program on a busy machine.
void LXStartWorkers();

// How many threads, the caller's included, a job that asks for `threads` (0: all) may run on:
// never more than the processors this process may run on.
int LXWorkerThreads(int threads);

// A job whose tasks the workers take while its caller does something else (a writer writes
// while the coders code). Finish runs on the calling thread every task no worker has taken,
// then waits for those taken; the destructor finishes a job not finished.
class LXWorkJob {
public:
    // Offers task(i), i in [0, count), to at most `helpers` workers at once.
    LXWorkJob(int count, int helpers, std::function<void(int)> task);
    ~LXWorkJob();
    LXWorkJob(const LXWorkJob&) = delete;
    LXWorkJob& operator=(const LXWorkJob&) = delete;

    // Returns once every task has run; throws the first exception a task threw.
    void Finish();

    struct State;

private:
    void Wait();

    std::unique_ptr<State> m_state;
    bool m_finished = false;
};
