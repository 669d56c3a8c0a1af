#pragma once
// Previews and thumbnails: every captured or opened picture is shown and listed through a small
// developed copy of itself, made in three stages.
//   1. MakePreviewMosaic samples a raw colour-filter-array capture every step-th pixel and
//      interpolates the missing colours at each site (MakePreviewRgb samples a three-sample
//      capture), giving 16-bit preview samples.
//   2. DevelopPreview develops the preview through the picture's LXlutBlock into the display
//      buffers, turned to the picture's orientation.
//   3. MakeThumbnail cuts a square thumbnail with a bevelled frame out of the display buffers.
// The site interpolation and the colour path are shared with the display renders.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "records/PMTRS_STX.h"
#include "processing/LXHueSectors.h"
#include "processing/LXImageViews.h"
#include "processing/LXlutBlock.h"

// Refreshes the record's unit mosaic: the cells of its offsets for a colour sensor, all 0 for a
// monochrome one. 0, or 10 when an offset is not 0 or 1 (the cells are then left as they were).
int UpdateUnitMosaic(PMTRS_STX& record);

// A three-shot picture: shot 3 of 3 with tripleShot set.
bool IsTripleShot(const PMTRS_STX& record);
// Monochrome for previews and renders: siCameraMono or diagBytes set, and not a three-shot.
bool IsPreviewMono(const PMTRS_STX& record);

// The sampling grid of a step: border, and the preview's size.
struct LXpreviewGrid {
    int border = 0;
    int width = 0;
    int height = 0;
};
LXpreviewGrid PreviewGrid(int width, int height, int step);

// n / d for n below 2^24 and d from 1 to 4095, by a multiply with d's reciprocal instead of a
// division. With m = ceil(2^40 / d) and m * d = 2^40 + e (0 <= e < d), n * m / 2^40 exceeds
// n / d by n * e / (d * 2^40), less than 1 / d for every n below 2^28: the quotient is exact.
inline unsigned LXDivideBelow4096(unsigned n, unsigned d)
{
    struct Reciprocals {
        std::uint64_t m[4096];
        constexpr Reciprocals() : m()
        {
            m[0] = 0;
            for (std::uint64_t k = 1; k < 4096; ++k)
                m[k] = ((std::uint64_t{1} << 40) + k - 1) / k;
        }
    };
    static constexpr Reciprocals r{};
    return static_cast<unsigned>((std::uint64_t{n} * r.m[d]) >> 40);
}

// Red, green and blue at a raw site, interpolated from its neighbours (which must lie inside the
// capture: two samples from every edge). cells is the unit mosaic. Samples above 4095 count as
// 4095. Inline: the developers call it for every pixel of a picture.
inline void InterpolateSite(const std::uint16_t* raw, int rowLength, int x, int y,
                            const std::int32_t cells[2][2], int rgb[3])
{
    auto at = [&](int dx, int dy) {
        const unsigned v = raw[std::size_t(y + dy) * rowLength + (x + dx)];
        return v > 4095 ? 4095u : v;
    };
    const unsigned own = at(0, 0);
    const unsigned level = own / 2 + ((at(0, -2) + at(-2, 0) + at(2, 0) + at(0, 2)) >> 3);
    const unsigned above = at(0, -1), below = at(0, 1), left = at(-1, 0), right = at(1, 0);
    const unsigned cross = (above + right + left + below) >> 2;
    const unsigned diagonalSum = at(-1, -1) + at(1, -1) + at(-1, 1) + at(1, 1);
    const unsigned diagonal = diagonalSum >> 2;

    unsigned r, g, b;
    const bool correct = level > 20;
    // level is at most 4095 / 2 + 4 x 4095 / 8 and own x v below 2^24.
    auto ratio = [&](unsigned v) { return correct ? LXDivideBelow4096(own * v, level) : v; };
    switch (cells[y & 1][x & 1]) {
    case 0:
        r = own;
        g = ratio(cross);
        b = ratio(diagonal);
        break;
    case 1:
        g = ratio(own / 2 + diagonalSum / 8);
        r = ratio((left + right) / 2);
        b = ratio((above + below) / 2);
        break;
    case 2:
        g = ratio(own / 2 + diagonalSum / 8);
        r = ratio((above + below) / 2);
        b = ratio((left + right) / 2);
        break;
    case 3:
        r = ratio(diagonal);
        g = ratio(cross);
        b = own;
        break;
    default:
        r = g = b = 0;
        break;
    }
    rgb[0] = static_cast<int>(r);
    rgb[1] = static_cast<int>(g);
    rgb[2] = static_cast<int>(b);
}

// The colour path: three camera values above black become display bytes (blue, green, red) and
// a grey byte for the separation (0 and 4 luminance, 1 red, 2 green, 3 blue).
inline void LXColourPath(const LXlutBlock& luts, int r, int g, int b, int separation,
                         std::uint8_t bgr[3], std::uint8_t& grey)
{
    int o[4];
    LXColorPixel(luts, r, g, b, o);
    const std::uint8_t red = luts.gamma8[LXToneScale(luts, o[0], o[3])];
    const std::uint8_t green = luts.gamma8[LXToneScale(luts, o[1], o[3])];
    const std::uint8_t blue = luts.gamma8[LXToneScale(luts, o[2], o[3])];
    bgr[0] = blue;
    bgr[1] = green;
    bgr[2] = red;
    switch (separation) {
    case 1: grey = red; break;
    case 2: grey = green; break;
    case 3: grey = blue; break;
    default: grey = luts.toneGamma8[o[3]]; break;
    }
}

// The black level a capture's samples still hold: the record's siLit4095LvlDark while no dark
// correction was applied to them (darkDone 0), else 0; diagnostic captures are taken as they
// are. The colour path and the grey tables work on samples above black: the previews and the
// developers take this level off every sample they read (floored at 0), or the offset comes out
// of the white balance as a colour cast.
inline int LXBlackLeftIn(const PMTRS_STX& record)
{
    if (record.darkDone != 0 || record.diagBytes != 0 || record.siLit4095LvlDark <= 0 || record.siLit4095LvlDark >= 4095)
        return 0;
    return record.siLit4095LvlDark;
}

// A preview of 16-bit samples: channels 3 (red, green, blue) or 1 per pixel.
struct LXpreview {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<std::uint16_t> samples;
};

// Samples a raw capture (one 16-bit word per pixel, width x height) every step-th site. The unit
// mosaic of the record is refreshed first. Monochrome and diagnostic captures copy the sample at
// each site as it is; colour captures interpolate it.
int MakePreviewMosaic(const std::uint16_t* raw, int width, int height, PMTRS_STX& record, int step,
                      LXpreview& preview);
// Samples a capture of three samples per pixel every step-th site, copying the samples.
int MakePreviewRgb(const std::uint16_t* rgb, int width, int height, int step, LXpreview& preview);

// Develops the preview into the display buffers turned by the orientation code: the luts are
// built from the record first (-1, nothing written, when that fails). Diagnostic pictures show
// the samples' low bytes (or the sample shifted right by 4 when diagBytes is 4), monochrome ones
// their grey value, colour ones go through the colour path.
// The preview is read from samples, width, height and samplesPerPixel of the view.
int DevelopPreview(LXdisplayView& display, const LXsampleView& preview, int orientation,
                   const PMTRS_STX& record, LXlutBlock& luts, int separation);
// The view of a preview made here.
LXsampleView PreviewView(const LXpreview& preview);

// A square thumbnail of side c cut from the display buffers of a picture of reducedWidth x
// reducedHeight. Colour thumbnails are c x c pixels of 3 bytes (blue, green, red), grey ones use
// one byte per pixel in the first c x c bytes; the buffer is c x c x 3 bytes either way.
struct LXthumbnail {
    int width = 0;   // the picture's part of the square
    int height = 0;
    std::vector<std::uint8_t> pixels;
};
// -1 without display buffers or a positive side, else 0. mono: the grey buffer is sampled.
int MakeThumbnail(const LXdisplayView& display, int reducedWidth, int reducedHeight, bool mono, int side,
                  LXthumbnail& thumb);
// Whether a picture's thumbnail is taken from its grey buffer.
bool IsThumbnailMono(const PMTRS_STX& record);
