#pragma once
// The wall clock of the program: seconds since 1 January 1970 UTC.
//
// Tests replace it (LXSetClockProvider) to stand at a chosen moment, for example either side of
// a four-hour boundary of the daily logs.

#include <cstdint>
#include <functional>

// Current time in seconds since 1970 (may be negative when the clock is set before 1970).
std::int64_t LXNowSeconds();

using LXClockProvider = std::function<std::int64_t()>;
// Replaces the clock; an empty function restores the system clock.
void LXSetClockProvider(LXClockProvider provider);
