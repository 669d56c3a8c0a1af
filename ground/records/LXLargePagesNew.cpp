// The program's allocation function (kept apart from LXLargePages.cpp: a program that brings its
// own, as a test's allocation probe does, then links without this one).
#include "ground/records/LXPictureBuffer.h"

#include <cstdlib>
#include <new>

namespace {
// Blocks from this size on are advised: their whole large pages are most of them.
constexpr std::size_t kAdviseFrom = std::size_t{4} << 20;
}  // namespace

// The program's allocation function: the C library's, with every large block advised to large
// pages. new[], the nothrow forms and the containers' allocators all come through here. (Under
// AddressSanitizer its own stays in place: it pairs every new with its delete.)
#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size)
{
    for (;;) {
        if (void* p = std::malloc(size != 0 ? size : 1)) {
            if (size >= kAdviseFrom) {
                LXAdviseLargePages(p, size);
                LXNoteLargeBlock(size);
            }
            return p;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}
#endif
