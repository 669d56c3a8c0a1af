#include "formats/files/LXTileCoding.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <new>

#include "formats/files/LXFileError.h"
#include "formats/files/LXLosslessJpeg.h"
#include "ground/records/LXWorkers.h"

#include <unistd.h>

int LXTileThreads(int requested)
{
    // A process confined to one core codes on one thread rather than on many taking turns.
    return LXWorkerThreads(requested);
}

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
    LXRunOnWorkers(count, threads, [&](int i) {
        const int x = (i % across) * tileWidth;
        const int y = (i / across) * tileHeight;
        if (!LXEncodeTile(picture, width, height, x, y, tileWidth, tileHeight, precision,
                          streams[static_cast<std::size_t>(i)]))
            ok = false;
    });
    return ok;
}

namespace {

// The stream buffers of the in-order coder, kept from one picture to the next: a fresh buffer's
// pages are faulted in by the coder that first writes them (about 10 us a page on a virtual
// machine) and a freed one goes back to the system (a TLB flush on every core the process runs
// on), at every save. At most kKeptSlots of one size are kept.
class TileSlotStore {
public:
    static TileSlotStore& Program()
    {
        static TileSlotStore store;
        return store;
    }

    // Buffers of `capacity` bytes for the slots, as many as are kept (the others stay null).
    void Take(std::vector<std::unique_ptr<std::uint8_t[]>>& slots, std::size_t capacity)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (capacity != m_capacity)
            return;
        for (auto& slot : slots) {
            if (m_kept.empty())
                return;
            slot = std::move(m_kept.back());
            m_kept.pop_back();
        }
    }

    // Keeps the slots' buffers (of `capacity` bytes) for the next picture.
    void Give(std::vector<std::unique_ptr<std::uint8_t[]>>& slots, std::size_t capacity)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (capacity != m_capacity) {
            m_kept.clear();
            m_capacity = capacity;
        }
        for (auto& slot : slots)
            if (slot && m_kept.size() < kKeptSlots)
                m_kept.push_back(std::move(slot));
    }

private:
    static constexpr std::size_t kKeptSlots = 64;
    std::mutex m_mutex;
    std::size_t m_capacity = 0;
    std::vector<std::unique_ptr<std::uint8_t[]>> m_kept;
};

}  // namespace

bool LXEncodeTilesInOrder(const std::uint16_t* picture, int width, int height, int tileWidth,
                          int tileHeight, int precision, int threads, const LXtileRunWriter& write)
{
    if (!picture || width <= 0 || height <= 0 || tileWidth <= 0 || tileHeight <= 0 || (tileWidth & 1))
        return false;
    const int across = (width + tileWidth - 1) / tileWidth;
    const int down = (height + tileHeight - 1) / tileHeight;
    const int count = across * down;
    // The workers code; the writer (the calling thread) writes, and codes too while the next
    // tile in order is not ready.
    const int coders = std::min(LXTileThreads(threads), count);
    // Tile i is coded into slot i % window, which is free again once tile i - window is written.
    const int window = std::min(count, std::max(4 * coders, 8));
    const std::size_t capacity = LXTileStreamCapacity(tileWidth, tileHeight);
    std::vector<std::unique_ptr<std::uint8_t[]>> slots(static_cast<std::size_t>(window));
    TileSlotStore::Program().Take(slots, capacity);
    std::vector<LXtileStream> streams(static_cast<std::size_t>(count));
    std::vector<char> coded(static_cast<std::size_t>(count), 0);

    // A tile is taken only inside the window, so whoever takes one codes it at once: the next
    // tile in order is always coded, being coded, or free for the writer to code. A thread
    // sleeps only when it cannot go on, and is woken only when it sleeps: coders when the window
    // is full, the writer when the next tile in order is being coded elsewhere.
    std::mutex mutex;
    std::condition_variable codedOne;    // the writer waits for its next tile
    std::condition_variable wroteSome;   // the coders wait for a free slot
    int next = 0;                        // the next tile to take
    int written = 0;                     // tiles handed to write, in order
    bool writerWaiting = false;
    int codersWaiting = 0;
    bool stop = false;                   // a tile failed or write refused: everyone leaves

    // Codes tile i into its slot and notes it (the lock is held on entry and on return).
    const auto code = [&](std::unique_lock<std::mutex>& lock, int i) {
        lock.unlock();
        // Tile i - window, the last user of this slot, has been written.
        auto& slot = slots[static_cast<std::size_t>(i % window)];
        std::size_t size = 0;
        try {
            if (!slot)
                slot.reset(new std::uint8_t[capacity]);  // left uninitialised: the coder fills it
            size = LXEncodeTileInto(picture, width, height, (i % across) * tileWidth, (i / across) * tileHeight,
                                    tileWidth, tileHeight, precision, slot.get(), capacity);
        } catch (const std::bad_alloc&) {
            size = 0;
        }
        lock.lock();
        streams[static_cast<std::size_t>(i)] = {slot.get(), size};
        coded[static_cast<std::size_t>(i)] = 1;
        if (size == 0) {
            stop = true;
            codedOne.notify_one();
            wroteSome.notify_all();
        } else if (writerWaiting && i == written) {
            codedOne.notify_one();
        }
    };
    LXWorkJob coding(coders - 1, coders - 1, [&](int) {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stop && next < count) {
            if (next >= written + window) {
                ++codersWaiting;
                wroteSome.wait(lock, [&] { return stop || next >= count || next < written + window; });
                --codersWaiting;
                continue;
            }
            code(lock, next++);
        }
    });

    bool ok = true;
    std::exception_ptr thrown;  // from write: passed on once the coders have left
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stop && written < count) {
            if (coded[static_cast<std::size_t>(written)]) {
                // Every tile coded from here on, in order, goes out in one call. The slots of
                // these tiles are not reused before `written` moves past them.
                const int first = written;
                int run = 0;
                while (first + run < count && coded[static_cast<std::size_t>(first + run)])
                    ++run;
                lock.unlock();
                bool wrote = false;
                try {
                    wrote = write(first, &streams[static_cast<std::size_t>(first)], run);
                } catch (...) {
                    thrown = std::current_exception();
                }
                lock.lock();
                if (wrote)
                    written += run;
                else
                    stop = true;
                if (codersWaiting > 0 || stop)
                    wroteSome.notify_all();
            } else if (next < count && next < written + window) {
                code(lock, next++);
            } else {
                writerWaiting = true;
                codedOne.wait(lock, [&] { return stop || coded[static_cast<std::size_t>(written)]; });
                writerWaiting = false;
            }
        }
        ok = !stop;
    }
    coding.Finish();
    TileSlotStore::Program().Give(slots, capacity);
    if (thrown)
        std::rethrow_exception(thrown);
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
    LXRunOnWorkers(count, threads, [&](int i) {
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
