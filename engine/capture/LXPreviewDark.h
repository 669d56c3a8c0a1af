#pragma once
// The quick preview's dark subtraction: the picture's samples taken out of the frame's readout
// with the dark level of the sensor (one level, or one per readout region) taken off, floored at
// 0. It runs on the program's workers in bands of rows, and writes every sample of the picture,
// so the buffer it fills may be one kept from an earlier capture (no zeroed allocation per
// capture).

#include <cstdint>
#include <vector>

struct LXPreviewRegion {
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;  // inclusive bounds in the picture
    int level = 0;
};

struct LXPreviewDark {
    enum class Kind { Copy, Level, Regions };
    Kind kind = Kind::Copy;
    int width = 0, height = 0;            // the picture
    int originX = 0, originY = 0;         // its first sample in the frame
    int stride = 0;                       // samples of a frame row
    int copyWidth = 0, copyHeight = 0;    // what a plain copy takes of the frame (Copy)
    int level = 0;                        // Level
    std::vector<LXPreviewRegion> regions; // Regions, in order: a later one wins where they overlap
};

// Fills dst (width x height samples) from src as the plan says. Samples of dst that the plan
// does not reach (outside every region, beyond a copy's rows and columns) are 0.
void LXSubtractPreviewDark(const LXPreviewDark& plan, const std::uint16_t* src, std::uint16_t* dst);
