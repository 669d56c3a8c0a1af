#pragma once
// The automatic raw developer: turns one raw DNG or raw TIFF written by the program into an
// 8-bit RGB picture, from the file's tags alone, with the options of the picture's parameter
// record. One development runs at a time (process-wide state behind a lock); only the develop
// thread calls it. Messages and a dump of its state go to the diagnostics log.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "capture/PMTRS_STX.h"

namespace lxauto {

// Develops the raw file at `path` into `buffer` (capacity `capacity` bytes): rows of `width`
// pixels of R, G, B bytes. `options` is the picture's options block; an untagged block is
// cleared, tagged "AU" and used so (the caller keeps the cleared block). `ownFile` is 0 (the
// developer opens the file itself). Returns 0 on success with `width` and `height` set to the
// developed picture's size, or 1 on failure (logged); a picture that does not fit `capacity`
// fails and leaves the buffer untouched.
int main(const char* path, LXautoDevelopOptions& options, std::FILE* ownFile, std::uint8_t* buffer,
         std::size_t capacity, int& width, int& height);

}  // namespace lxauto
