// Large blocks backed by large pages, and the one kept picture buffer (LXPictureBuffer.h).
#include "ground/records/LXPictureBuffer.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>
#include <mutex>
#include <new>

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
// Buffers from this size on are kept when their owner lets them go (a frame of a few megapixels
// and up); smaller ones cost little to make anew.
constexpr std::size_t kKeepFrom = std::size_t{16} << 20;

std::mutex g_keptLock;
std::uint8_t* g_kept = nullptr;
std::size_t g_keptBytes = 0;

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
        // The kept buffer serves a request it holds and does not exceed by more than an eighth
        // (a frame's readout serves the picture cut from it; a frame far larger stays kept).
        if (g_kept != nullptr && g_keptBytes >= bytes && g_keptBytes - bytes <= g_keptBytes / 8) {
            std::uint8_t* p = g_kept;
            g_kept = nullptr;
            g_keptBytes = 0;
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
    std::uint8_t* before = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_keptLock);
        before = g_kept;
        g_kept = buffer;
        g_keptBytes = bytes;
    }
    delete[] before;
}

void LXFreeKeptPictureBuffer()
{
    std::uint8_t* kept = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_keptLock);
        kept = g_kept;
        g_kept = nullptr;
        g_keptBytes = 0;
    }
    delete[] kept;
}

const std::uint8_t* LXKeptPictureBuffer()
{
    std::lock_guard<std::mutex> lock(g_keptLock);
    return g_kept;
}
