#pragma once
// The processor time of the benchmark's process, for counters that say what a figure cost
// beside how long it took; and processes that keep the processors busy beside a figure, for
// what the user waits for on a loaded machine.

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

// The processor time of this process so far, all its threads, in milliseconds.
inline double LXBenchProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The processors this process may run on.
inline int LXBenchProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(CPU_COUNT(&set), 1);
}

// Processes that spin while this object lives: perProcessor of them for each processor this
// process may run on (16 beside a figure on 8 processors for 2). Each is a shell of its own
// running an empty loop, ended with SIGKILL when the object goes; the processor time of this
// process does not count theirs. They are started as new programs, not forks of this process: a
// fork shares every page of the benchmark's pictures with its children, and each page the
// benchmark then writes is copied first, which the first steps after the spinners came would
// pay, as no user's program does. They are given a moment to spread over the processors.
class LXBenchSpinners {
public:
    explicit LXBenchSpinners(int perProcessor)
    {
        const int count = perProcessor * LXBenchProcessors();
        for (int i = 0; i < count; ++i) {
            char shell[] = "/bin/sh", option[] = "-c", loop[] = "while :; do :; done";
            char* const argv[] = {shell, option, loop, nullptr};
            pid_t pid = 0;
            if (::posix_spawn(&pid, shell, nullptr, nullptr, argv, environ) == 0)
                m_pids.push_back(pid);
        }
        if (!m_pids.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ~LXBenchSpinners()
    {
        for (const pid_t pid : m_pids)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : m_pids)
            ::waitpid(pid, nullptr, 0);
    }
    LXBenchSpinners(const LXBenchSpinners&) = delete;
    LXBenchSpinners& operator=(const LXBenchSpinners&) = delete;

    int Count() const { return static_cast<int>(m_pids.size()); }

private:
    std::vector<pid_t> m_pids;
};
