#include "files/LXTileCoding.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <new>
#include <thread>

#include "files/LXFileError.h"
#include "files/LXLosslessJpeg.h"
#include "records/LXCores.h"

#include <unistd.h>

int LXTileThreads(int requested)
{
    if (requested > 0)
        return requested;
    // A process confined to one core codes on one thread rather than on many taking turns.
    return LXUsableCores();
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

bool LXEncodeTilesInOrder(const std::uint16_t* picture, int width, int height, int tileWidth,
                          int tileHeight, int precision, int threads, const LXtileRunWriter& write)
{
    if (!picture || width <= 0 || height <= 0 || tileWidth <= 0 || tileHeight <= 0 || (tileWidth & 1))
        return false;
    const int across = (width + tileWidth - 1) / tileWidth;
    const int down = (height + tileHeight - 1) / tileHeight;
    const int count = across * down;
    const int coders = std::min(LXTileThreads(threads), count);
    // Tile i is coded into slot i % window, which is free again once tile i - window is written.
    const int window = std::min(count, std::max(4 * coders, 8));
    const std::size_t capacity = LXTileStreamCapacity(tileWidth, tileHeight);
    std::vector<std::unique_ptr<std::uint8_t[]>> slots(static_cast<std::size_t>(window));
    std::vector<LXtileStream> streams(static_cast<std::size_t>(count));
    std::vector<char> coded(static_cast<std::size_t>(count), 0);

    // A thread sleeps only when it cannot go on, and is woken only when it sleeps: coders when
    // the window is full, the writer when the next tile in order is not coded yet. The count of
    // tiles written is also kept in an atomic, so that a coder checks the window without the lock.
    std::mutex mutex;
    std::condition_variable codedOne;    // the writer waits for its next tile
    std::condition_variable wroteSome;   // the coders wait for a free slot
    int written = 0;                     // tiles handed to write, in order (under the lock)
    std::atomic<int> writtenSoFar{0};    // the same, for the coders' check without the lock
    bool writerWaiting = false;
    int codersWaiting = 0;
    bool stop = false;                   // a tile failed or write refused: everyone leaves
    std::atomic<bool> stopping{false};   // the same, for the coders' check without the lock
    std::atomic<int> next{0};

    auto code = [&] {
        for (int i = next++; i < count; i = next++) {
            if (i >= writtenSoFar.load(std::memory_order_acquire) + window) {
                std::unique_lock<std::mutex> lock(mutex);
                ++codersWaiting;
                wroteSome.wait(lock, [&] { return stop || i < written + window; });
                --codersWaiting;
                if (stop)
                    return;
            }
            if (stopping.load(std::memory_order_relaxed))
                return;
            // Tile i - window, the last user of this slot, has been written.
            auto& slot = slots[static_cast<std::size_t>(i % window)];
            std::size_t size = 0;
            try {
                if (!slot)
                    slot.reset(new std::uint8_t[capacity]);  // left uninitialised: the coder fills it
                size = LXEncodeTileInto(picture, width, height, (i % across) * tileWidth,
                                        (i / across) * tileHeight, tileWidth, tileHeight, precision,
                                        slot.get(), capacity);
            } catch (const std::bad_alloc&) {
                size = 0;
            }
            std::lock_guard<std::mutex> lock(mutex);
            streams[static_cast<std::size_t>(i)] = {slot.get(), size};
            coded[static_cast<std::size_t>(i)] = 1;
            if (size == 0) {
                stop = true;
                stopping = true;
                codedOne.notify_one();
                wroteSome.notify_all();
                return;
            }
            if (writerWaiting && i == written)
                codedOne.notify_one();
        }
    };

    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(coders));
    for (int t = 0; t < coders; ++t)
        pool.emplace_back(code);

    bool ok = true;
    while (ok && written < count) {
        int first, run;
        {
            std::unique_lock<std::mutex> lock(mutex);
            writerWaiting = true;
            codedOne.wait(lock, [&] { return stop || coded[static_cast<std::size_t>(written)]; });
            writerWaiting = false;
            if (stop) {
                ok = false;
                break;
            }
            // Every tile coded from here on, in order, goes out in one call.
            first = written;
            run = 0;
            while (first + run < count && coded[static_cast<std::size_t>(first + run)])
                ++run;
        }
        // The slots of these tiles are not reused before `written` moves past them.
        ok = write(first, &streams[static_cast<std::size_t>(first)], run);
        std::lock_guard<std::mutex> lock(mutex);
        if (ok) {
            written += run;
            writtenSoFar.store(written, std::memory_order_release);
        } else {
            stop = true;
            stopping = true;
        }
        if (codersWaiting > 0 || stop)
            wroteSome.notify_all();
    }
    for (std::thread& t : pool)
        t.join();
    return ok;
}

namespace {

// Decodes every tile of the grid on the threads; fetch(i, data, size) hands over tile i's
// stream (false: it cannot be read). The result is 0, 100 for a damaged tile, 41 for a tile
// that cannot be read, 6 when memory runs out.
template <class Fetch>
int DecodeGrid(std::size_t tileCount, std::uint16_t* picture, int width, int height, int tileWidth,
               int tileHeight, int threads, Fetch&& fetch)
{
    if (!picture || width <= 0 || height <= 0 || tileWidth <= 0 || tileHeight <= 0)
        return LXFE_FILE_BUFFER;
    const int across = (width + tileWidth - 1) / tileWidth;
    const int down = (height + tileHeight - 1) / tileHeight;
    if (tileCount < static_cast<std::size_t>(across) * down)
        return LXFE_TILE_DATA;
    const int count = across * down;
    std::atomic<int> failure{LXFE_OK};
    ForEachTile(count, LXTileThreads(threads), [&](int i) {
        if (failure != LXFE_OK)
            return;
        int code = LXFE_OK;
        try {
            const std::uint8_t* data = nullptr;
            std::size_t size = 0;
            if (!fetch(i, data, size)) {
                code = LXFE_PICTURE_READ;
            } else {
                // Each thread keeps one decoder, so its tables and buffers are made once.
                thread_local LosslessJpegDecoder decoder(nullptr, 0);
                LXtileSink sink(picture, width, height, tileWidth, tileHeight);
                sink.SetTile((i % across) * tileWidth, (i / across) * tileHeight);
                const std::size_t bytes = static_cast<std::size_t>(tileWidth) * tileHeight * 2;
                decoder.Reset(data, size);
                decoder.Decode(sink, bytes, bytes);
            }
        } catch (LXFileError) {
            code = LXFE_TILE_DATA;
        } catch (const std::bad_alloc&) {
            code = LXFE_FILE_BUFFER;
        }
        if (code != LXFE_OK) {
            int expected = LXFE_OK;
            failure.compare_exchange_strong(expected, code);
        }
    });
    return failure;
}

}  // namespace

int LXDecodeTiles(const std::vector<LXtileStream>& tiles, std::uint16_t* picture, int width,
                  int height, int tileWidth, int tileHeight, int threads)
{
    return DecodeGrid(tiles.size(), picture, width, height, tileWidth, tileHeight, threads,
                      [&](int i, const std::uint8_t*& data, std::size_t& size) {
                          const LXtileStream& t = tiles[static_cast<std::size_t>(i)];
                          data = t.data;
                          size = t.size;
                          return true;
                      });
}

int LXDecodeFileTiles(int fd, std::uint64_t fileSize, const std::vector<std::uint32_t>& offsets,
                      const std::vector<std::uint32_t>& counts, std::uint16_t* picture, int width,
                      int height, int tileWidth, int tileHeight, int threads)
{
    if (counts.size() < offsets.size())
        return LXFE_TILE_DATA;
    return DecodeGrid(offsets.size(), picture, width, height, tileWidth, tileHeight, threads,
                      [&](int i, const std::uint8_t*& data, std::size_t& size) {
                          // Each thread reads its tiles into one buffer of its own, kept from tile
                          // to tile and never cleared: the stream is decoded while it is in cache.
                          thread_local std::unique_ptr<std::uint8_t[]> buffer;
                          thread_local std::size_t capacity = 0;
                          const std::uint64_t off = offsets[static_cast<std::size_t>(i)];
                          if (off >= fileSize)
                              return false;
                          std::uint64_t n = counts[static_cast<std::size_t>(i)];
                          if (n == 0 || off + n > fileSize)
                              n = fileSize - off;  // a tile without its byte count: to the end
                          if (n > capacity) {
                              buffer.reset();
                              capacity = 0;
                              buffer.reset(new std::uint8_t[static_cast<std::size_t>(n)]);
                              capacity = static_cast<std::size_t>(n);
                          }
                          std::size_t done = 0;
                          while (done < n) {
                              const ssize_t r = pread(fd, buffer.get() + done, static_cast<std::size_t>(n) - done,
                                                      static_cast<off_t>(off + done));
                              if (r < 0 && errno == EINTR)
                                  continue;
                              if (r <= 0)
                                  return false;
                              done += static_cast<std::size_t>(r);
                          }
                          data = buffer.get();
                          size = static_cast<std::size_t>(n);
                          return true;
                      });
}
