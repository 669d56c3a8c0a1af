#pragma once
// The processor time of the benchmark's process, for counters that say what a figure cost
// beside how long it took.

#include <ctime>

// The processor time of this process so far, all its threads, in milliseconds.
inline double LXBenchProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
