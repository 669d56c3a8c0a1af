#include "ground/platform/LXClock.h"

#include <ctime>
#include <mutex>

namespace {

std::mutex g_clockLock;
LXClockProvider g_clock;

}  // namespace

std::int64_t LXNowSeconds()
{
    {
        std::lock_guard<std::mutex> lock(g_clockLock);
        if (g_clock)
            return g_clock();
    }
    return static_cast<std::int64_t>(std::time(nullptr));
}

void LXSetClockProvider(LXClockProvider provider)
{
    std::lock_guard<std::mutex> lock(g_clockLock);
    g_clock = std::move(provider);
}
