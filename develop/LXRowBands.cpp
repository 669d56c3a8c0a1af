#include "develop/LXRowBands.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "records/LXCores.h"

namespace {

std::atomic<unsigned> g_threadLimit{0};

}  // namespace

void LXSetBandThreadLimit(unsigned threads)
{
    g_threadLimit = threads;
}

void LXForEachBand(std::size_t count, std::size_t minPerBand,
                   const std::function<void(std::size_t first, std::size_t end)>& work)
{
    unsigned threads = g_threadLimit.load();
    if (threads == 0)
        threads = static_cast<unsigned>(LXUsableCores());
    const std::size_t bands =
        std::min<std::size_t>(threads, count / std::max<std::size_t>(minPerBand, 1));
    if (bands < 2) {
        if (count > 0)
            work(0, count);
        return;
    }
    const std::size_t per = (count + bands - 1) / bands;
    std::vector<std::thread> pool;
    pool.reserve(bands - 1);
    std::size_t first = 0;
    for (; first + per < count; first += per) {
        try {
            pool.emplace_back([&work, first, per] { work(first, first + per); });
        } catch (const std::system_error&) {
            work(first, first + per);  // no thread to be had: this band runs here
        }
    }
    work(first, count);
    for (std::thread& t : pool)
        t.join();
}
