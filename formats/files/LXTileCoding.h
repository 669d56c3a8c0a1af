#pragma once
// Whole pictures as lossless-JPEG tiles. Tiles are independent streams, so they are coded on
// several threads (the program's workers, records/LXWorkers.h); the streams are the same
// whatever the thread count.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Number of threads, the caller's included, that code when `requested` are asked for (0: the
// processors this process may run on; never more than those).
int LXTileThreads(int requested);

// Codes every tile of a picture of one 16-bit sample per pixel, row of tiles by row of tiles,
// left to right. Returns false when a tile cannot be coded.
bool LXEncodeTiles(const std::uint16_t* picture, int width, int height, int tileWidth,
                   int tileHeight, int precision, int threads,
                   std::vector<std::vector<std::uint8_t>>& streams);

struct LXtileStream {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// Codes every tile as LXEncodeTiles does, on `threads` threads (0: all processors; the calling
// thread among them) that keep coding ahead, and hands the streams over in tile order, in runs
// of tiles already coded: write(first, tiles, count) is called on the calling thread with tiles
// first .. first+count-1, whose bytes are valid until it returns. The coders run at most a bounded number of tiles
// ahead of the writing, so memory stays small whatever the picture. Returns false when a tile
// cannot be coded or write returns false; nothing is handed over after that.
using LXtileRunWriter = std::function<bool(int first, const LXtileStream* tiles, int count)>;
bool LXEncodeTilesInOrder(const std::uint16_t* picture, int width, int height, int tileWidth,
                          int tileHeight, int precision, int threads, const LXtileRunWriter& write);

// Decodes the tiles (same order as LXEncodeTiles) into the picture on `threads` threads (0: as
// many as the processors this process may run on). Returns 0, 100 when a tile is damaged (what
// was decoded so far stays in the picture), or 6 when memory runs out.
int LXDecodeTiles(const std::vector<LXtileStream>& tiles, std::uint16_t* picture, int width,
                  int height, int tileWidth, int tileHeight, int threads);
// The same for tiles read from an open file (descriptor fd of fileSize bytes): each thread reads
// its tiles itself, one positioned read each, into a buffer it keeps. A tile that starts past
// the end or cannot be read gives 41; a byte count of 0, or one past the end, reads to the end.
int LXDecodeFileTiles(int fd, std::uint64_t fileSize, const std::vector<std::uint32_t>& offsets,
                      const std::vector<std::uint32_t>& counts, std::uint16_t* picture, int width,
                      int height, int tileWidth, int tileHeight, int threads);

