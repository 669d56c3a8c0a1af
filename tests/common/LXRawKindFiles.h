#pragma once
// Raw DNGs in the layouts other programs write them and the raw readers take: uncompressed
// samples of any depth up to 16 (packed bit fields below 16 bits), one lossless-JPEG stream in
// the only strip or one a tile, masked borders around the active area, and an 8-bit preview as the first
// directory with the raw picture next in the chain. Written here entry by entry as the TIFF 6
// and DNG 1.4 specifications lay them out; the lossless-JPEG stream comes from this system's
// coder.

#include <cstdint>
#include <vector>

#include <wx/string.h>

struct LXRawKind {
    const char* name = "";
    int bits = 16;              // bits a sample, 1 to 16
    bool lossless = false;      // one lossless-JPEG stream in the only strip, else uncompressed
    int top = 0, left = 0;      // masked borders above and left of the active area
    int bottom = 0, right = 0;  // and below and right of it
    bool previewFirst = false;  // an 8-bit RGB preview is the first directory, the raw the next
    bool big = false;           // "MM"
    int tile = 0;               // lossless JPEG in tiles of this side (even), not in one strip
};

// The DNG of a colour-filter mosaic (RGGB from the active area's corner): area holds width x
// height samples of the kind's depth; the borders hold nine tenths of white, so that a reader
// that showed them would be caught. The first directory carries the camera's colour: matrix
// (ColorMatrix1, XYZ to camera for D65, row by row) and neutral (AsShotNeutral). WhiteLevel is
// 2^bits - 1, BlackLevel 0.
std::vector<std::uint8_t> LXRawKindDng(const LXRawKind& kind, const std::vector<std::uint16_t>& area, int width,
                                       int height, const double matrix[9], const double neutral[3]);
bool LXWriteRawKindDng(const wxString& path, const LXRawKind& kind, const std::vector<std::uint16_t>& area,
                       int width, int height, const double matrix[9], const double neutral[3]);
