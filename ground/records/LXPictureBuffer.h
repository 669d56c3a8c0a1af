#pragma once
// Buffers for whole pictures. They are tens to hundreds of megabytes that are written once from
// end to end right after they are made, so the system is asked to back them with large pages
// (fewer page faults, each filling 2 MiB); an allocation that cannot be had gives null, never an
// exception, so that the readers report it as a code.

#include <sys/mman.h>

#include <cstdint>
#include <new>

inline std::uint8_t* LXNewPictureBuffer(std::int64_t size)
{
    if (size <= 0)
        return nullptr;
    auto* p = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)];
    constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
    if (p && size >= static_cast<std::int64_t>(4 * kLarge)) {
        const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kLarge - 1) & ~(kLarge - 1);
        const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + static_cast<std::uintptr_t>(size)) & ~(kLarge - 1);
        if (end > begin)
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // advice only
    }
    return p;
}
