#pragma once
// Rows of pixels through the colour path (LXColourPath) at once: the previews' and views'
// develop runs every pixel of a row through these. Each way of running a row gives the same
// bytes as LXColourPath pixel by pixel; they differ only in speed and in what the processor
// must offer.

#include <cstdint>

#include "formats/processing/LXlutBlock.h"

// How a row is run.
enum class LXcolourRowWay {
    Portable,  // one pixel after another, on any processor
    Avx2,      // eight pixels at once with the processor's AVX2 instructions
    Avx512,    // sixteen pixels at once with its AVX-512 instructions (F, BW and VBMI)
};

// Whether every sum of the colour path fits a 32-bit integer with this block (the rows may then
// sum in 32 bits, and eight pixels at once).
bool LXColourPathFits32(const LXlutBlock& luts);

// Whether this processor can run rows that way.
bool LXColourRowWayRuns(LXcolourRowWay way);

// What the rows of one block need, worked out once for all the rows of a picture.
struct LXcolourRows {
    bool fits32 = false;                       // LXColourPathFits32
    const std::int32_t (*oneMatrix)[3] = nullptr;  // the matrix of every sector when all are equal
    LXcolourRowWay way = LXcolourRowWay::Portable;
};
// The plan of a block's rows, run the given way where this processor can and the sums fit 32
// bits, else the portable way; without a way, the fastest this processor runs. When the block
// tells its sector count and all those sectors share one matrix (as with neutral sectors), the
// rows skip the hue-sector map: every pixel takes that matrix.
LXcolourRows LXPlanColourRows(const LXlutBlock& luts);
LXcolourRows LXPlanColourRows(const LXlutBlock& luts, LXcolourRowWay way);

// The colour path over n pixels of three samples s (red, green, blue): blue, green, red bytes
// into bgr and the grey byte into grey (greySource 0 red, 1 green, 2 blue, 3 the grey table of
// the luminance), planned for this block by LXPlanColourRows.
void LXColourRow(const LXlutBlock& luts, const LXcolourRows& plan, const std::uint16_t* s, int n,
                 std::uint8_t* bgr, std::uint8_t* grey, int greySource);
