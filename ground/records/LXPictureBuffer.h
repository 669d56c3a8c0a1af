#pragma once
// Buffers for whole pictures and frames. They are tens to hundreds of megabytes, written from end
// to end right after they are made; a fresh one costs a page fault every page it is first written
// and the system zeroes every page before it hands it over. So:
//  - every large block the program allocates (through new, LXLargePages.cpp) is backed by large
//    pages where the system offers them on request ("madvise" in
//    /sys/kernel/mm/transparent_hugepage/enabled): a fault a 2 MiB page instead of a 4 KiB one;
//  - a frame's buffer that a job is done with can be kept for the next buffer of about its size
//    (LXKeepPictureBuffer), which then comes already mapped: no fault and no zeroing at all. The
//    three buffers let go last are kept: a capture gives back buffers of about a frame's size
//    (its readout once corrected, the picture the view showed before, a frame queued in advance
//    that a press replaced) and asks for as many (the next frames, its corrected picture).
// An allocation that cannot be had gives null, never an exception, so that the readers report it
// as a code.

#include <cstddef>
#include <cstdint>

// Asks the system to back the whole large pages inside [p, p + size) with large pages (advice
// only: nothing happens where it has none, or for a block smaller than two of them).
void LXAdviseLargePages(void* p, std::size_t size);

// A buffer of at least size bytes, left as it was (not zeroed), to be freed with delete[] or
// handed to LXKeepPictureBuffer: a kept one that holds size bytes and is not much larger, else a
// new one. Null when size <= 0 or the memory cannot be had.
std::uint8_t* LXNewPictureBuffer(std::int64_t size);

// Takes a buffer made with new[] (or LXNewPictureBuffer) that its owner is done with. A large one
// is kept for the next LXNewPictureBuffer of about its size, beside the one kept before it (the
// one kept before that is freed); a small one is freed at once. Null is ignored. Any thread.
void LXKeepPictureBuffer(std::uint8_t* buffer);

// Frees the kept buffers (any thread): for the end of the program, and tests.
void LXFreeKeptPictureBuffer();
// The address of the buffer kept last that is still kept, or null (tests).
const std::uint8_t* LXKeptPictureBuffer();

// The program's allocation function notes each large block it makes (LXLargePagesNew.cpp).
void LXNoteLargeBlock(std::size_t size);
// How many blocks of a frame's size (16 MiB and up) the program's allocation function has made
// since the start, wherever they were asked for (new[], containers, LXNewPictureBuffer without a
// kept buffer to hand out). Under AddressSanitizer, whose allocation function is in place, none
// are counted.
std::int64_t LXFrameBlocksMade();
