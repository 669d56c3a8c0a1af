#pragma once
// Counts the threads the process starts through the standard library (std::thread and
// std::jthread: every worker of the program). A test program that calls LXProgramThreadStarts
// links the counter in; the toolkit's own threads (GLib's pools) are not counted.

#include <cstdint>

// Threads started through the standard library since the process began.
std::uint64_t LXProgramThreadStarts();
