#pragma once
// The check a flat-field capture passes before a gain map is measured from it. The flat-field
// command asks the user for a capture whose level lies in the upper third of the tonal range
// and that is saturated nowhere; a frame that is not (a black frame, an overexposed one) would
// give a gain map that makes every later capture worse than none, so it makes no calibration
// file at all.

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

struct LXFlatCheck {
    bool fit = false;
    double level = 0;           // mean of the brightest colour-filter phase, 12-bit
    std::size_t saturated = 0;  // samples at the top of the range
    std::size_t samples = 0;
    wxString reason;            // why the frame is unfit, for the user (empty when fit)
};

// Samples hold 12-bit values in 16-bit words (the upper bits are ignored), width x height, row
// by row, with the sensor's black level `black` not yet taken off. The frame's level is the mean
// of its brightest colour-filter phase (the four sites of a 2 x 2 cell; the channel the exposure
// is judged by). The frame is fit when that level lies in the upper third of the tonal range
// above black (at least black + 2/3 of 4095 - black) and at most one sample in 10,000 (single hot
// pixels) is at 4095.
LXFlatCheck LXCheckFlatField(const std::uint16_t* samples, std::size_t width, std::size_t height, int black = 0);
