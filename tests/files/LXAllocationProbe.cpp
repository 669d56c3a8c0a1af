// The test program's operator new: every allocation goes to malloc as usual, and while an
// LXAllocationWatch is alive the largest single request is recorded and requests above its
// limit fail as an exhausted address space would make them fail. Under the sanitizers, which
// replace the allocator themselves, operator new stays theirs and a watch sees nothing.

#include <atomic>
#include <cstdlib>
#include <new>

#include "LXFileTestUtil.h"

namespace {

std::atomic<bool> g_watching{false};
std::atomic<std::size_t> g_largest{0};
std::atomic<std::size_t> g_limit{SIZE_MAX};

void* Allocate(std::size_t n) noexcept
{
    if (g_watching.load(std::memory_order_relaxed)) {
        std::size_t seen = g_largest.load(std::memory_order_relaxed);
        while (n > seen && !g_largest.compare_exchange_weak(seen, n))
            ;
        if (n > g_limit.load(std::memory_order_relaxed))
            return nullptr;
    }
    return std::malloc(n ? n : 1);
}

[[maybe_unused]] void* AllocateOrThrow(std::size_t n)
{
    void* p = Allocate(n);
    if (!p)
        throw std::bad_alloc();
    return p;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer, whose allocator stays in place, a watch still sees every allocation
// through the sanitizer's own hook (called once a block is made): the largest is recorded, and a
// request above the limit cannot be refused but fails the test that watches.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {

void RecordAllocation(const volatile void*, std::size_t n)
{
    if (!g_watching.load(std::memory_order_relaxed))
        return;
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    while (n > seen && !g_largest.compare_exchange_weak(seen, n))
        ;
}

void RecordRelease(const volatile void*) {}

[[maybe_unused]] const int g_hooked = __sanitizer_install_malloc_and_free_hooks(&RecordAllocation, &RecordRelease);

}  // namespace
#endif

bool LXAllocationWatch::Active()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    return true;
#endif
}

LXAllocationWatch::LXAllocationWatch(std::size_t limit)
{
    g_largest = 0;
    g_limit = limit;
    g_watching = true;
}

LXAllocationWatch::~LXAllocationWatch()
{
    g_watching = false;
    g_limit = SIZE_MAX;
}

std::size_t LXAllocationWatch::Largest() const
{
    return g_largest;
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
void* operator new(std::size_t n) { return AllocateOrThrow(n); }
void* operator new[](std::size_t n) { return AllocateOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#endif
