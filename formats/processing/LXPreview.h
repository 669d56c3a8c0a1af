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
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <vector>

#include "ground/records/PMTRS_STX.h"
#include "formats/processing/LXHueSectors.h"
#include "formats/processing/LXImageViews.h"
#include "formats/processing/LXlutBlock.h"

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

// Where the colours of a mosaic clip, as raw samples: each colour's white level above black (the
// colour path's whiteLevels) plus the black the samples still hold, by colour code (0 red, 1 and
// 2 green, 3 blue). The interpolation takes every sample clipped to its colour's level. A
// channel reaches its white level where the channel of the white point's largest share clips,
// so a surface too bright for one channel has all three clipped where the scene is neutral:
// taken as they come, the channels not yet clipped would stand above the clipped one in a ratio
// no scene has (a neutral highlight turns pink or lilac), and an interpolation that carries
// ratios from site to site would spread that ratio to its neighbours.
struct LXMosaicClip {
    int level[4] = {65535, 65535, 65535, 65535};  // no clip
};
LXMosaicClip LXMosaicClipOf(const std::uint16_t whiteLevels[3], int black);
// The same from a record: its white levels (LXChannelWhiteLevels) over the black its samples
// still hold (LXBlackLeftIn).
LXMosaicClip LXMosaicClipOf(const PMTRS_STX& record);

// Red, green and blue at a raw site above the black level, interpolated from its neighbours
// (which must lie inside the capture: two samples from every edge). cells is the unit mosaic.
// Every sample is first clipped to its colour's level (clip; none by default). Black is taken
// off the site and every mean of its neighbours, floored at 0; a sample or mean above 4095 (a
// frame of more than 12 bits) counts as 4095. A value may pass 4095 where the site outshines
// its neighbours (the colour path clips it). Inline: the developers call it for every pixel of a
// picture.
//
// A missing colour is its neighbours' mean corrected by the ratio of the site's own colour to
// that colour's estimate at the same neighbours, so that a surface of one colour keeps its ratio
// of channels up to and across an edge. An estimate at a neighbour that is taken across an
// edge mixes both sides and puts false colour on fine lines; so the estimates are taken along
// the row or the column in which the picture changes least here (half of each when neither is
// clearly smoother). A ratio whose estimate is below 21 (too dark to trust) is not applied: the
// neighbours' mean stands as it is.
inline void InterpolateSite(const std::uint16_t* raw, int rowLength, int x, int y,
                            const std::int32_t cells[2][2], int rgb[3], int black = 0,
                            const LXMosaicClip& clip = {})
{
    const std::uint16_t* site = raw + std::size_t(y) * std::size_t(rowLength) + std::size_t(x);
    const std::ptrdiff_t row = rowLength;
    // The clip level of the samples an odd or even number of rows and columns away.
    int clipAt[2][2];
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const int colour = cells[(y + j) & 1][(x + i) & 1];
            clipAt[j][i] = colour >= 0 && colour < 4 ? clip.level[colour] : 65535;
        }
    auto at = [&](std::ptrdiff_t dx, std::ptrdiff_t dy) -> int {
        const int s = site[dy * row + dx], top = clipAt[dy & 1][dx & 1];
        return s < top ? s : top;
    };
    const unsigned b = black > 0 ? static_cast<unsigned>(black) : 0u;
    // The mean of n samples (their sum given) above black, at most 4095.
    auto above = [b](unsigned sum, unsigned n) {
        const unsigned mean = sum > n * b ? (sum - n * b) / n : 0u;
        return mean > 4095 ? 4095u : mean;
    };

    const int own = at(0, 0);
    const int left = at(-1, 0), right = at(1, 0), up = at(0, -1), down = at(0, 1);
    const int left2 = at(-2, 0), right2 = at(2, 0), up2 = at(0, -2), down2 = at(0, 2);
    // How much the picture changes along the row and down the column (the black cancels).
    const int alongRow = std::abs(left - right) + std::abs(2 * own - left2 - right2);
    const int alongColumn = std::abs(up - down) + std::abs(2 * own - up2 - down2);
    // The row's share of the estimates in halves: 2 along the row, 0 down the column, 1 half each.
    // A way counts as smoother only by more than an eighth of the site's level: on a surface
    // whose changes are those of noise, or on lines as fine as the mosaic, a choice between the
    // two ways would be by chance.
    const int margin = own / 8;
    const unsigned inRow = unsigned(2 * alongRow + margin < 3 * alongColumn) +
                           unsigned(3 * alongRow + margin < 2 * alongColumn);
    const unsigned inColumn = 2 - inRow;

    const unsigned c = above(unsigned(own), 1);
    const unsigned across = above(unsigned(left + right), 2), upDown = above(unsigned(up + down), 2);
    const unsigned diagonal = above(unsigned(at(-1, -1) + at(1, -1) + at(-1, 1) + at(1, 1)), 4);
    // The site's own colour at its row neighbours along the row, and at its column neighbours
    // down the column.
    const unsigned ownAcross = above(unsigned(2 * own + left2 + right2), 4);
    const unsigned ownUpDown = above(unsigned(2 * own + up2 + down2), 4);
    // own x v is below 2^24 and the estimate below 4096.
    auto ratio = [](unsigned ownValue, unsigned v, unsigned estimate) {
        return estimate > 20 ? LXDivideBelow4096(ownValue * v, estimate) : v;
    };

    unsigned r, g, bl;
    const int code = cells[y & 1][x & 1];
    if (code == 1 || code == 2) {
        // A green site: the colour of its row and that of its column. Green at a row neighbour
        // is the site's own along the row, or the mean of the diagonals above and below it;
        // at a column neighbour likewise.
        const unsigned rowColour = ratio(c, across, (inRow * ownAcross + inColumn * diagonal) / 2);
        const unsigned columnColour = ratio(c, upDown, (inRow * diagonal + inColumn * ownUpDown) / 2);
        g = c;
        r = code == 1 ? rowColour : columnColour;
        bl = code == 1 ? columnColour : rowColour;
    } else if (code == 0 || code == 3) {
        // A red or blue site: green from its row or column neighbours; the opposite colour from
        // the diagonals, by the ratio of this green to the green beside the diagonals (in
        // their rows: the column neighbours; in their columns: the row neighbours).
        g = ratio(c, (inRow * across + inColumn * upDown) / 2, (inRow * ownAcross + inColumn * ownUpDown) / 2);
        const unsigned opposite = ratio(g > 4095 ? 4095u : g, diagonal, (inRow * upDown + inColumn * across) / 2);
        r = code == 0 ? c : opposite;
        bl = code == 0 ? opposite : c;
    } else {
        r = g = bl = 0;
    }
    rgb[0] = static_cast<int>(r);
    rgb[1] = static_cast<int>(g);
    rgb[2] = static_cast<int>(bl);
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

// A sample of a three-shot picture's plane as the colour path takes it: within the tables'
// 12-bit range and above the black level the plane still holds (LXBlackLeftIn), floored at 0.
// The develop, the previews and the full-size renders of such a picture all read its planes
// through this, so that every view of it agrees with the developed picture in the darks.
inline int LXPlaneAboveBlack(int sample, int black)
{
    const int level = sample < 4095 ? sample : 4095;
    return level > black ? level - black : 0;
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
// each site as it is. Colour captures at step 1 interpolate the site (InterpolateSite); at a
// larger step each preview pixel is taken from the whole two-by-two cells of the mosaic about its
// site (two by two of them from step 4 on, else one): their mean green, and red and blue by their
// ratio to the green beside them along the rows or down the columns, whichever way the cells
// clearly change least (their own means where neither does).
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

// Runs task(i) for every i in [0, count) and returns when all have run, on whichever threads it
// has (the program hands in its band workers); an empty runner runs them one after another on
// the calling thread.
using LXrowRunner = std::function<void(int count, const std::function<void(int)>& task)>;

// DevelopPreview with tables already built from the record's develop setting (an LXlutCache's,
// read only): the same bytes. The preview's rows go in bands through the runner.
void DevelopPreviewWith(LXdisplayView& display, const LXsampleView& preview, int orientation,
                        const PMTRS_STX& record, const LXlutBlock& luts, int separation,
                        const LXrowRunner& runner = {});
// Rows [firstRow, endRow) of the preview alone. Different rows land on different display pixels,
// so disjoint row ranges may be developed on several threads at once.
void DevelopPreviewRows(LXdisplayView& display, const LXsampleView& preview, int orientation,
                        const PMTRS_STX& record, const LXlutBlock& luts, int separation, int firstRow,
                        int endRow);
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
