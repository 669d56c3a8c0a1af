#pragma once
// The automatic raw developer: turns one raw DNG or raw TIFF written by the program into an
// 8-bit RGB picture, from the file's tags alone, with the options of the picture's parameter
// record. One development runs at a time (process-wide state behind a lock); only the develop
// thread calls it. Messages and a dump of its state go to the diagnostics log.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "ground/records/PMTRS_STX.h"

namespace lxauto {

// Develops the raw file at `path` into `buffer` (capacity `capacity` bytes): rows of `width`
// pixels of R, G, B bytes (a grey picture repeats its value in all three). `options` is the
// picture's options block; an untagged block is cleared, tagged "AU" and used so (the caller
// keeps the cleared block). `ownFile` is 0 (the developer opens the file itself) or an open file
// to develop instead, which stays open. Returns 0 on success with `width` and `height` set to
// the developed picture's size, or 1 on failure (logged), leaving the buffer untouched; when
// only the buffer was too small, `width` and `height` give the size it needs (else they are 0).
int main(const char* path, LXautoDevelopOptions& options, std::FILE* ownFile, std::uint8_t* buffer,
         std::size_t capacity, int& width, int& height);

// The folder where the search for a ".badpixels" file starts (it climbs from there to "/"): the
// working folder the develop thread copied when it started. Empty or never set: the process's
// current folder. The developer never changes the current folder.
void SetWorkingFolder(const char* folder);

}  // namespace lxauto
