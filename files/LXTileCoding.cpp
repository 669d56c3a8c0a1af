#include "files/LXTileCoding.h"

#include <atomic>
#include <thread>

#include "files/LXFileError.h"
#include "files/LXLosslessJpeg.h"

int LXTileThreads(int requested)
{
    if (requested > 0)
        return requested;
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

namespace {

// Runs work(i) for i in [0, count) on up to `threads` threads, handing out indexes in order.
template <class Work>
void ForEachTile(int count, int threads, Work&& work)
{
    threads = std::min(LXTileThreads(threads), count);
    if (threads <= 1) {
        for (int i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::atomic<int> next{0};
    auto run = [&] {
        for (int i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads - 1));
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(run);
    run();
    for (std::thread& t : pool)
        t.join();
}

}  // namespace

bool LXEncodeTiles(const std::uint16_t* picture, int width, int height, int tileWidth,
                   int tileHeight, int precision, int threads,
                   std::vector<std::vector<std::uint8_t>>& streams)
{
    if (!picture || width <= 0 || height <= 0 || tileWidth <= 0 || tileHeight <= 0)
        return false;
    const int across = (width + tileWidth - 1) / tileWidth;
    const int down = (height + tileHeight - 1) / tileHeight;
    const int count = across * down;
    streams.assign(static_cast<std::size_t>(count), {});
    std::atomic<bool> ok{true};
    ForEachTile(count, threads, [&](int i) {
        const int x = (i % across) * tileWidth;
        const int y = (i / across) * tileHeight;
        if (!LXEncodeTile(picture, width, height, x, y, tileWidth, tileHeight, precision,
                          streams[static_cast<std::size_t>(i)]))
            ok = false;
    });
    return ok;
}

int LXDecodeTiles(const std::vector<LXtileStream>& tiles, std::uint16_t* picture, int width,
                  int height, int tileWidth, int tileHeight, int threads)
{
    if (!picture || width <= 0 || height <= 0 || tileWidth <= 0 || tileHeight <= 0)
        return LXFE_FILE_BUFFER;
    const int across = (width + tileWidth - 1) / tileWidth;
    const int down = (height + tileHeight - 1) / tileHeight;
    const int count = std::min(static_cast<int>(tiles.size()), across * down);
    if (count < across * down)
        return LXFE_TILE_DATA;
    std::atomic<bool> damaged{false};
    ForEachTile(count, threads, [&](int i) {
        if (damaged)
            return;
        LXtileSink sink(picture, width, height, tileWidth, tileHeight);
        sink.SetTile((i % across) * tileWidth, (i / across) * tileHeight);
        try {
            const LXtileStream& t = tiles[static_cast<std::size_t>(i)];
            LXDecodeTile(t.data, t.size, sink, tileWidth, tileHeight);
        } catch (LXFileError) {
            damaged = true;
        }
    });
    return damaged ? LXFE_TILE_DATA : LXFE_OK;
}
