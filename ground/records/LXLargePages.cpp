// Large blocks backed by large pages, and the one kept picture buffer (LXPictureBuffer.h).
#include "ground/records/LXPictureBuffer.h"

#include <malloc.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
// Buffers from this size on are kept when their owner lets them go (a frame of a few megapixels
// and up); smaller ones cost little to make anew.
constexpr std::size_t kKeepFrom = std::size_t{16} << 20;
// How many are kept at once. A capture gives back buffers of about a frame (the frame as read
// once the corrected picture is made, the picture the view showed until this one replaced it,
// the frame of a capture queued in advance that a press replaced) and asks for as many (the next
// captures' frames, its corrected picture), not in the same order: with fewer kept, one would
// push out another that is asked for next, and a run would map a new block every capture.
constexpr int kKeptCount = 3;

struct KeptBuffer {
    std::uint8_t* buffer = nullptr;
    std::size_t bytes = 0;
};

std::mutex g_keptLock;
// Oldest first; the empty places at the end.
KeptBuffer g_kept[kKeptCount];

std::atomic<std::int64_t> g_frameBlocksMade{0};

}  // namespace

void LXAdviseLargePages(void* p, std::size_t size)
{
    if (p == nullptr || size < 2 * kLargePage)
        return;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + size) & ~(kLargePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // advice only
}

std::uint8_t* LXNewPictureBuffer(std::int64_t size)
{
    if (size <= 0)
        return nullptr;
    const auto bytes = static_cast<std::size_t>(size);
    if (bytes >= kKeepFrom) {
        std::lock_guard<std::mutex> lock(g_keptLock);
        // A kept buffer serves a request it holds and does not exceed by more than an eighth
        // (a frame's readout serves the picture cut from it; a frame far larger stays kept); of
        // two that would, the smaller, so that the larger stays for a larger request.
        int best = -1;
        for (int k = 0; k < kKeptCount; ++k) {
            const KeptBuffer& kept = g_kept[k];
            if (kept.buffer != nullptr && kept.bytes >= bytes && kept.bytes - bytes <= kept.bytes / 8 &&
                (best < 0 || kept.bytes < g_kept[best].bytes))
                best = k;
        }
        if (best >= 0) {
            std::uint8_t* p = g_kept[best].buffer;
            for (int k = best; k + 1 < kKeptCount; ++k)
                g_kept[k] = g_kept[k + 1];
            g_kept[kKeptCount - 1] = KeptBuffer{};
            return p;
        }
    }
    auto* p = new (std::nothrow) std::uint8_t[bytes];
    LXAdviseLargePages(p, bytes);
    return p;
}

void LXKeepPictureBuffer(std::uint8_t* buffer)
{
    if (buffer == nullptr)
        return;
    const std::size_t bytes = ::malloc_usable_size(buffer);
    if (bytes < kKeepFrom) {
        delete[] buffer;
        return;
    }
    std::uint8_t* oldest = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_keptLock);
        int free = 0;
        while (free < kKeptCount && g_kept[free].buffer != nullptr)
            ++free;
        if (free == kKeptCount) {
            // All places taken: the one kept longest goes.
            oldest = g_kept[0].buffer;
            for (int k = 0; k + 1 < kKeptCount; ++k)
                g_kept[k] = g_kept[k + 1];
            free = kKeptCount - 1;
        }
        g_kept[free] = KeptBuffer{buffer, bytes};
    }
    delete[] oldest;
}

void LXFreeKeptPictureBuffer()
{
    KeptBuffer kept[kKeptCount];
    {
        std::lock_guard<std::mutex> lock(g_keptLock);
        for (int k = 0; k < kKeptCount; ++k) {
            kept[k] = g_kept[k];
            g_kept[k] = KeptBuffer{};
        }
    }
    for (const KeptBuffer& k : kept)
        delete[] k.buffer;
}

const std::uint8_t* LXKeptPictureBuffer()
{
    std::lock_guard<std::mutex> lock(g_keptLock);
    for (int k = kKeptCount - 1; k >= 0; --k)
        if (g_kept[k].buffer != nullptr)
            return g_kept[k].buffer;
    return nullptr;
}

void LXNoteLargeBlock(std::size_t size)
{
    if (size >= kKeepFrom)
        g_frameBlocksMade.fetch_add(1, std::memory_order_relaxed);
}

std::int64_t LXFrameBlocksMade()
{
    return g_frameBlocksMade.load(std::memory_order_relaxed);
}
