#pragma once
// Hue-sector colour adjustment.
//
// The colour circle is cut into sectors (at most 72). At each sector's start hue the develop
// settings may turn the hue, change the chroma and change the neutral level; between two starts
// the correction is the one linear 3 x 3 transform that keeps white and meets the corrections of
// both starts, so it is continuous around the circle. The builders fill the chroma axes, the
// hue-sector map and the sector matrices of an LXlutBlock; LXColorPixel applies them.

#include <cstdint>

#include "ground/records/PMTRS_STX.h"
#include "formats/processing/LXlutBlock.h"

// 0, or 10 when the balanced matrix fails.
std::int16_t BuildChromaAxes(const PMTRS_STX& record, LXlutBlock& block);
// 0, or 10 when the sector count is not within 1..72 or a start hue is outside 0 <= H < 360.
std::int16_t BuildHueSectorMap(const PMTRS_STX& record, LXlutBlock& block);
// 0; 10 when the balanced matrix fails; 60 when the solver fails; 70 when a sector's transform
// is singular or the sector count is not within 1..72.
std::int16_t BuildSectorMatrices(const PMTRS_STX& record, LXlutBlock& block);

// C cos(t) e0 + C sin(t) e1 + L en, t the hue in radians.
void HueChromaToRgb(double hue, double chroma, double level, double rgb[3]);

// Solves A x = b for an n x n matrix given by row pointers (Crout LU with implicit partial
// pivoting and one step of iterative improvement). 0 on success, 10 for n < 1 or a missing
// pointer. A singular matrix returns 0 with nonsingular cleared and x untouched.
std::int16_t SolveLinear(int n, const double* const* rows, const double* b, double* x, bool& nonsingular);

// The per-pixel colour transform: three camera values (above black) are clipped to the white
// levels, located on the hue-sector map and transformed by their sector's matrix into three
// corrected channels and a luminance, each 0..4095.
inline void LXColorPixel(const LXlutBlock& luts, int v0, int v1, int v2, int out[4])
{
    const int q0 = v0 < 0 ? 0 : (v0 > luts.whiteLevels[0] ? luts.whiteLevels[0] : v0);
    const int q1 = v1 < 0 ? 0 : (v1 > luts.whiteLevels[1] ? luts.whiteLevels[1] : v1);
    const int q2 = v2 < 0 ? 0 : (v2 > luts.whiteLevels[2] ? luts.whiteLevels[2] : v2);
    const std::int32_t* a = luts.chromaAxes[0];
    const std::int32_t* b = luts.chromaAxes[1];
    // Sums in 64 bits: matrices of extreme records must not overflow.
    using W = std::int64_t;
    W c0 = (W(a[0]) * q0 + W(a[1]) * q1 + W(a[2]) * q2 + 2048) >> 12;
    W c1 = (W(b[0]) * q0 + W(b[1]) * q1 + W(b[2]) * q2 + 2048) >> 12;
    c0 = c0 < -255 ? -255 : (c0 > 255 ? 255 : c0);
    c1 = c1 < -255 ? -255 : (c1 > 255 ? 255 : c1);
    const int s = luts.hueSectorMap[c0 + 255][c1 + 255];
    const std::int32_t(*m)[3] = luts.sectorMatrices[s];
    for (int k = 0; k < 4; ++k) {
        const W o = (W(m[k][0]) * q0 + W(m[k][1]) * q1 + W(m[k][2]) * q2 + 2048) >> 12;
        out[k] = o < 0 ? 0 : (o > 4095 ? 4095 : static_cast<int>(o));
    }
}

// The tone ratio of the luminance scales a corrected channel; the result indexes the gamma tables.
inline int LXToneScale(const LXlutBlock& luts, int value, int luminance)
{
    const std::int64_t v = (static_cast<std::int64_t>(value) * luts.toneRatio[luminance] + 2048) >> 12;
    return v > 4095 ? 4095 : static_cast<int>(v);
}

// Develops count pixels of three 12-bit camera values (above black) into 8-bit display pixels in
// blue, green, red order: sector transform, tone ratio of the luminance, gamma8.
void LXDevelopColorPixels(const LXlutBlock& luts, const std::uint16_t* rgb, std::uint8_t* bgr,
                          std::size_t count);
