#pragma once
// How many processors this process may run on: those of its processor mask (`taskset`, a
// container's processor set), else those the machine has online; at least one. Worker pools take
// their size from it, so a process confined to two cores does not start eight threads that only
// take turns.

#include <sched.h>

#include <algorithm>
#include <thread>

inline int LXUsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}
