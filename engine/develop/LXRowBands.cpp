#include "engine/develop/LXRowBands.h"

#include <algorithm>
#include <atomic>

#include "ground/records/LXWorkers.h"

namespace {

std::atomic<unsigned> g_threadLimit{0};

// Bands a thread may take on average: a worker that gets a core late then holds up the loop by
// a quarter of its share at most.
constexpr std::size_t kBandsPerThread = 4;

}  // namespace

void LXSetBandThreadLimit(unsigned threads)
{
    g_threadLimit = threads;
}

void LXForEachBand(std::size_t count, std::size_t minPerBand,
                   const std::function<void(std::size_t first, std::size_t end)>& work)
{
    const int threads = LXWorkerThreads(static_cast<int>(g_threadLimit.load()));
    const std::size_t bands = std::min<std::size_t>(static_cast<std::size_t>(threads) * kBandsPerThread,
                                                    count / std::max<std::size_t>(minPerBand, 1));
    if (bands < 2 || threads < 2) {
        if (count > 0)
            work(0, count);
        return;
    }
    const std::size_t per = (count + bands - 1) / bands;
    LXRunOnWorkers(static_cast<int>((count + per - 1) / per), threads, [&](int band) {
        const std::size_t first = static_cast<std::size_t>(band) * per;
        work(first, std::min(count, first + per));
    });
}
