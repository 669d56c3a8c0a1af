#include "formats/processing/LXDisplayRender.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "formats/processing/LXDevelopRows.h"
#include "formats/processing/LXPreview.h"

namespace {

int Clamp12(int v)
{
    return v < 0 ? 0 : (v > 4095 ? 4095 : v);
}

// Where the block of site (row i, column j) of a grid of rows x cols starts in the output, turned
// by the orientation; false when it starts outside the output.
bool BlockPlace(const LXdisplayView& out, int orientation, int rows, int cols, int i, int j, int zoom, int& ox, int& oy)
{
    int bx, by;
    LXOrientBlock(orientation, rows, cols, i, j, bx, by);
    ox = bx * zoom;
    oy = by * zoom;
    return ox < out.width && oy < out.height;
}

// Fills the zoom x zoom block at (ox, oy), clipped to the output, with a site's display pixel
// (bgr, the output's colourPixelBytes of it) and grey byte; a null one is not written.
void PutBlock(LXdisplayView& out, std::size_t colourRow, std::size_t greyRow, int ox, int oy, int zoom,
              const std::uint8_t* bgr, const std::uint8_t* g)
{
    const int cpb = out.colourPixelBytes;
    const int w = std::min(zoom, out.width - ox), h = std::min(zoom, out.height - oy);
    if (bgr != nullptr) {
        // The block's first row pixel by pixel, its other rows copies of it.
        std::uint8_t* const first = out.colour + std::size_t(oy) * colourRow + std::size_t(ox) * cpb;
        std::uint8_t* c = first;
        for (int dx = 0; dx < w; ++dx, c += cpb)
            for (int k = 0; k < cpb; ++k)
                c[k] = bgr[k];
        for (int dy = 1; dy < h; ++dy)
            std::memcpy(first + std::size_t(dy) * colourRow, first, std::size_t(w) * cpb);
    }
    if (g != nullptr) {
        std::uint8_t* const first = out.grey + std::size_t(oy) * greyRow + ox;
        if (w == 1 && h == 1)
            *first = *g;
        else
            for (int dy = 0; dy < h; ++dy)
                std::memset(first + std::size_t(dy) * greyRow, *g, std::size_t(w));
    }
}

// The common walk: sites of the visible rectangle in steps of step, each giving a block of
// zoom x zoom output pixels. site(x, y, bgr, grey) computes a site; the blocks are written to
// the buffers asked for and clipped to them. Sites closer than margin to the source's edges
// (whose neighbours would lie outside it) are drawn black instead of read.
template <class Site>
void Walk(const LXsampleView& src, LXdisplayView& out, int orientation, bool colour, bool grey, int margin,
          Site site)
{
    const int step = std::max(src.step, 1);
    const int zoom = std::max(src.zoom, 1);
    if (src.visX1 < src.visX0 || src.visY1 < src.visY0)
        return;
    const int cols = (src.visX1 - src.visX0) / step + 1;
    const int rows = (src.visY1 - src.visY0) / step + 1;
    const std::size_t colourRow = out.ColourRow();
    const std::size_t greyRow = out.GreyRow();
    colour = colour && out.colour;
    grey = grey && out.grey;

    for (int i = 0; i < rows; ++i) {
        const int y = src.visY0 + i * step;
        for (int j = 0; j < cols; ++j) {
            int ox, oy;
            if (!BlockPlace(out, orientation, rows, cols, i, j, zoom, ox, oy))
                continue;
            const int x = src.visX0 + j * step;
            std::uint8_t bgr[3] = {0, 0, 0}, g = 0;
            if (x >= margin && y >= margin && x < src.width - margin && y < src.height - margin)
                site(x, y, bgr, g);
            PutBlock(out, colourRow, greyRow, ox, oy, zoom, colour ? bgr : nullptr, grey ? &g : nullptr);
        }
    }
}

// The mosaic renders' loops are built twice on x86-64, for processors with AVX2 and for the
// rest, and the program picks one when it starts; both give the same pixels. Under
// LORVEX_PLAIN_CODER (the ThreadSanitizer build, whose run-time starts after the loader picks)
// only the second is built.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(LORVEX_PLAIN_CODER)
#define LX_RENDER_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define LX_RENDER_CLONES
#endif

// The clipped samples about a site: its own, along its row (one and two to either side), along
// its column (one and two above and below) and on the diagonals about it; with the row about the
// site's row (0 two above, 2 its own) and the column offset from the site each is read at.
struct MosaicSite {
    enum Neighbour : int { Own, Left, Right, Left2, Right2, Up, Down, Up2, Down2, UpLeft, UpRight, DownLeft,
                           DownRight, Neighbours };
};
constexpr int kNeighbours = MosaicSite::Neighbours;
constexpr int kNeighbourAt[kNeighbours][2] = {{2, 0},  {2, -1}, {2, 1}, {2, -2}, {2, 2},  {1, 0}, {3, 0},
                                              {0, 0},  {4, 0},  {1, -1}, {1, 1}, {3, -1}, {3, 1}};

// A mosaic render's working rows, kept by each thread from one render to the next, so that a
// paint allocates nothing once they have grown to the view's width.
struct MosaicScratch {
    std::vector<std::int32_t> clipped[5];  // sample rows clipped over the span, each kept for the rows after it
    int clippedOf[5] = {};                 // the sample row each of them holds
    std::vector<std::int32_t> planes[kNeighbours];  // the neighbours of the sites of a wider step (MosaicPlanes)
    std::vector<std::int32_t> sites[3];    // red, green and blue of the row's sites in order
    std::vector<std::uint16_t> rgb;        // the same, interleaved, as the colour path takes them
    std::vector<std::uint8_t> bgr;         // the row's display pixels
    std::vector<std::uint8_t> grey;
};

MosaicScratch& MosaicRowScratch()
{
    thread_local MosaicScratch scratch;
    return scratch;
}

// n samples of a row, each clipped to the level of its colour: evenLevel for the first sample
// and every second one after it, oddLevel for the others.
LX_RENDER_CLONES void ClipMosaicRow(const std::uint16_t* in, int n, int evenLevel, int oddLevel, std::int32_t* out)
{
    for (int i = 0; i < n; ++i) {
        const int s = in[i], top = (i & 1) != 0 ? oddLevel : evenLevel;
        out[i] = s < top ? s : top;
    }
}

// The sites of a row in lanes of eight, as InterpolateSite computes them. Each lane works out
// both a green site's colours and a red or blue site's and keeps those of its own code: even
// sites are of colour code codeEven, odd ones of codeOdd. The arrays hold eight entries more than
// n: the last run may read and write past n.
using LXMosaicLanes = std::int32_t __attribute__((vector_size(32)));
using LXMosaicFloats = float __attribute__((vector_size(32)));

// InterpolateSite's ratio for eight sites at once: v corrected by own / estimate where the
// estimate is above 20, with own and v at most 4095 and the estimate below 4096. The product
// n = own x v is below 2^24, so exact in single precision, and the quotient n / d rounded to
// single precision is off by less than n / d x 2^-24 < 1 / d; a quotient that is not whole lies at
// least 1 / d from the next whole number, so the truncated single-precision quotient is the whole
// quotient exactly, as LXDivideBelow4096 gives it. Lanes go in and out by reference: a vector
// passed by value would be passed differently by the two builds of the loops.
[[gnu::always_inline]] inline void MosaicRatios(const LXMosaicLanes& own, const LXMosaicLanes& v,
                                                const LXMosaicLanes& estimate, LXMosaicLanes& out)
{
    const LXMosaicLanes use = estimate > 20;
    const LXMosaicLanes n = own * v, d = use ? estimate : LXMosaicLanes{} + 1;
    const LXMosaicLanes q = __builtin_convertvector(__builtin_convertvector(n, LXMosaicFloats) /
                                                        __builtin_convertvector(d, LXMosaicFloats),
                                                    LXMosaicLanes);
    out = use ? q : v;
}

// The mean of 1 << shift samples (their sum given) above black b, at most 4095.
[[gnu::always_inline]] inline void MosaicAbove(const LXMosaicLanes& sum, int shift, const LXMosaicLanes& b,
                                               LXMosaicLanes& out)
{
    const LXMosaicLanes over = sum - (b << shift);
    const LXMosaicLanes mean = (over > 0 ? over : LXMosaicLanes{}) >> shift;
    out = mean < 4095 ? mean : LXMosaicLanes{} + 4095;
}

// Those samples of eight sites, a lane each.
struct MosaicNeighbours {
    LXMosaicLanes v[kNeighbours];
};

// Red, green and blue of eight sites from their neighbours.
[[gnu::always_inline]] inline void MosaicLaneSites(const MosaicNeighbours& p, const LXMosaicLanes& b,
                                                   const LXMosaicLanes& greenSite, const LXMosaicLanes& rowIsRed,
                                                   const LXMosaicLanes& known, LXMosaicLanes& r, LXMosaicLanes& gr,
                                                   LXMosaicLanes& bl)
{
    const LXMosaicLanes cap = LXMosaicLanes{} + 4095;
    using N = MosaicSite;
    const LXMosaicLanes &own = p.v[N::Own], &left = p.v[N::Left], &right = p.v[N::Right], &left2 = p.v[N::Left2],
                        &right2 = p.v[N::Right2], &up = p.v[N::Up], &down = p.v[N::Down], &up2 = p.v[N::Up2],
                        &down2 = p.v[N::Down2];
    const LXMosaicLanes dRow = left - right, dRow2 = 2 * own - left2 - right2;
    const LXMosaicLanes dColumn = up - down, dColumn2 = 2 * own - up2 - down2;
    const LXMosaicLanes alongRow = (dRow < 0 ? -dRow : dRow) + (dRow2 < 0 ? -dRow2 : dRow2);
    const LXMosaicLanes alongColumn = (dColumn < 0 ? -dColumn : dColumn) + (dColumn2 < 0 ? -dColumn2 : dColumn2);
    const LXMosaicLanes margin = own >> 3;
    // A true comparison is -1 in its lane.
    const LXMosaicLanes inRow = -((2 * alongRow + margin < 3 * alongColumn) + (3 * alongRow + margin < 2 * alongColumn));
    const LXMosaicLanes inColumn = 2 - inRow;
    LXMosaicLanes c, across, upDown, diagonal, ownAcross, ownUpDown;
    MosaicAbove(own, 0, b, c);
    MosaicAbove(left + right, 1, b, across);
    MosaicAbove(up + down, 1, b, upDown);
    MosaicAbove(p.v[N::UpLeft] + p.v[N::UpRight] + p.v[N::DownLeft] + p.v[N::DownRight], 2, b, diagonal);
    MosaicAbove(2 * own + left2 + right2, 2, b, ownAcross);
    MosaicAbove(2 * own + up2 + down2, 2, b, ownUpDown);
    // A green site: the colour of its row and that of its column. A red or blue site: green,
    // then the opposite colour.
    LXMosaicLanes rowColour, columnColour, g, opposite;
    MosaicRatios(c, across, (inRow * ownAcross + inColumn * diagonal) >> 1, rowColour);
    MosaicRatios(c, upDown, (inRow * diagonal + inColumn * ownUpDown) >> 1, columnColour);
    MosaicRatios(c, (inRow * across + inColumn * upDown) >> 1, (inRow * ownAcross + inColumn * ownUpDown) >> 1, g);
    MosaicRatios(g < 4095 ? g : cap, diagonal, (inRow * upDown + inColumn * across) >> 1, opposite);
    const LXMosaicLanes first = greenSite ? rowColour : c, second = greenSite ? columnColour : opposite;
    r = known & (rowIsRed ? first : second);
    gr = known & (greenSite ? c : g);
    bl = known & (rowIsRed ? second : first);
}

// The lanes' masks of the two colour codes: green sites, sites in a red row, sites of a known code.
struct MosaicKinds {
    LXMosaicLanes greenSite, rowIsRed, known;
    MosaicKinds(int codeEven, int codeOdd)
    {
        LXMosaicLanes code;
        for (int k = 0; k < 8; ++k)
            code[k] = k % 2 == 0 ? codeEven : codeOdd;
        greenSite = (code == 1) | (code == 2);
        rowIsRed = (code == 1) | (code == 0);
        known = greenSite | (code == 0) | (code == 3);
    }
};

// Neighbour k of the eight sites from site j on, for every k of the sequence.
template <std::size_t... K>
[[gnu::always_inline]] inline void LoadNeighbours(MosaicNeighbours& p, const std::int32_t* const (&from)[kNeighbours],
                                                  int j, std::index_sequence<K...>)
{
    (std::memcpy(&p.v[K], from[K] + j, sizeof p.v[K]), ...);
}

// The sites of a row: neighbour k of site j is at[k][j] (the arrays hold eight entries more than
// n). At step 1 these are the clipped rows themselves, each from its own offset; at a wider step
// the planes of MosaicPlanes.
LX_RENDER_CLONES void MosaicSitesUnit(const std::int32_t* const at[kNeighbours], int n, int codeEven, int codeOdd,
                                      int black, std::int32_t* red, std::int32_t* green, std::int32_t* blue)
{
    const LXMosaicLanes b = LXMosaicLanes{} + (black > 0 ? black : 0);
    const MosaicKinds kinds(codeEven, codeOdd);
    // A copy of the pointers, indexed by constants only, so that the compiler holds them apart
    // rather than reading them from the array at every run of eight.
    const std::int32_t* from[kNeighbours];
    std::copy(at, at + kNeighbours, from);
    for (int j = 0; j < n; j += 8) {
        MosaicNeighbours p;
        LoadNeighbours(p, from, j, std::make_index_sequence<kNeighbours>{});
        LXMosaicLanes r, gr, bl;
        MosaicLaneSites(p, b, kinds.greenSite, kinds.rowIsRed, kinds.known, r, gr, bl);
        std::memcpy(red + j, &r, sizeof r);
        std::memcpy(green + j, &gr, sizeof gr);
        std::memcpy(blue + j, &bl, sizeof bl);
    }
}

// One plane of MosaicPlanes: the samples in[m x Step] clipped to even for even m, odd for odd m.
// The steps of the zoom ladder are fixed numbers, so that the compiler may read their samples in
// lanes; Step 0 takes the step given.
template <int Step>
LX_RENDER_CLONES void MosaicPlane(const std::uint16_t* in, int n, int step, int even, int odd, std::int32_t* out)
{
    if constexpr (Step != 0)
        step = Step;
    if (step % 2 == 0) {
        // Every site's sample of the plane has the column parity of the first.
        for (int m = 0; m < n; ++m)
            out[m] = std::min<int>(in[std::size_t(m) * step], even);
    } else {
        for (int m = 0; m < n; ++m)
            out[m] = std::min<int>(in[std::size_t(m) * step], (m & 1) != 0 ? odd : even);
    }
}

// The neighbours of the sites of a wider step, each in a plane of its own in site order (the
// order of MosaicNeighbours' members): the clipped samples about n sites `step` samples apart
// in row y, the first at column x. rows[k] is sample row y + k - 2; level[py][px] the clip level
// of the samples of row parity py and column parity px.
void MosaicPlanes(const std::uint16_t* const rows[5], int x, int step, int n, const int level[2][2], int y,
                  std::vector<std::int32_t> (&planes)[kNeighbours])
{
    for (int plane = 0; plane < kNeighbours; ++plane) {
        const int k = kNeighbourAt[plane][0], d = kNeighbourAt[plane][1];
        const std::uint16_t* in = rows[k] + x + d;
        const int* lv = level[(y + k - 2) & 1];
        const int even = lv[(x + d) & 1], odd = lv[(x + d + 1) & 1];
        std::int32_t* out = planes[plane].data();
        switch (step) {
        case 2: MosaicPlane<2>(in, n, step, even, odd, out); break;
        case 3: MosaicPlane<3>(in, n, step, even, odd, out); break;
        case 4: MosaicPlane<4>(in, n, step, even, odd, out); break;
        default: MosaicPlane<0>(in, n, step, even, odd, out); break;
        }
    }
}

// The sites' red, green and blue, interleaved as the colour path takes them. The path clips each
// value to its channel's white level (at most 4095) first, so any larger value stands for 65535.
LX_RENDER_CLONES void InterleaveSites(const std::int32_t* red, const std::int32_t* green, const std::int32_t* blue,
                                      int n, std::uint16_t* rgb)
{
    const auto word = [](std::int32_t v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 65535)); };
    for (int j = 0; j < n; ++j) {
        rgb[3 * j] = word(red[j]);
        rgb[3 * j + 1] = word(green[j]);
        rgb[3 * j + 2] = word(blue[j]);
    }
}

// The raw renders' walk (RenderDisplayRgb, RenderDisplayRaw): Walk's sites and blocks, a row of
// sites at a time. The samples about the row are clipped once (at step 1 each sample row once
// for the rows of sites that read it), the row's sites are interpolated in lanes, then their
// colours go through the colour path and the row's blocks are written.
void WalkMosaic(const LXsampleView& src, LXdisplayView& out, const std::int32_t cells[2][2], const LXlutBlock& luts,
                const LXcolourRows& plan, bool colour, int separation, int black)
{
    const int step = std::max(src.step, 1);
    const int zoom = std::max(src.zoom, 1);
    if (src.visX1 < src.visX0 || src.visY1 < src.visY0)
        return;
    colour = colour && out.colour;
    const bool grey = out.grey != nullptr;
    if (!colour && !grey)
        return;
    const int cols = (src.visX1 - src.visX0) / step + 1;
    const int rows = (src.visY1 - src.visY0) / step + 1;
    const int orientation = src.orientation;
    const std::size_t colourRow = out.ColourRow();
    const std::size_t greyRow = out.GreyRow();
    const int cpb = out.colourPixelBytes;
    const LXMosaicClip clip = LXMosaicClipOf(luts.whiteLevels, black);
    int level[2][2];
    for (int py = 0; py < 2; ++py)
        for (int px = 0; px < 2; ++px) {
            const int code = cells[py][px];
            level[py][px] = code >= 0 && code < 4 ? clip.level[code] : 65535;
        }
    // The grey byte: the colour path's channel of a separation 1 to 3, else its grey table.
    const int greySource = separation >= 1 && separation <= 3 ? separation - 1 : 3;
    // The sites whose neighbours lie inside the samples: two from every edge.
    constexpr int kMargin = 2;
    const int x0 = src.visX0;
    int jLo = 0, jHi = 0;
    if (x0 < src.width - kMargin) {
        jLo = x0 >= kMargin ? 0 : (kMargin - x0 + step - 1) / step;
        jHi = std::min(cols, (src.width - kMargin - 1 - x0) / step + 1);
    }

    MosaicScratch& s = MosaicRowScratch();
    const int valid = std::max(jHi - jLo, 0);
    const int span = valid > 0 ? (valid - 1) * step + 1 + 2 * kMargin : 0;
    // Eight entries more: the sites go in runs of eight.
    if (step == 1) {
        for (auto& row : s.clipped)
            if (static_cast<int>(row.size()) < span + 8)
                row.resize(span + 8);
        // The rows clipped in an earlier walk hold another span.
        std::fill(std::begin(s.clippedOf), std::end(s.clippedOf), -kMargin - 1);
    } else {
        for (auto& plane : s.planes)
            if (static_cast<int>(plane.size()) < valid + 8)
                plane.resize(valid + 8);
    }
    for (auto& channel : s.sites)
        if (static_cast<int>(channel.size()) < valid + 8)
            channel.resize(valid + 8);
    if (static_cast<int>(s.rgb.size()) < valid * 3)
        s.rgb.resize(std::size_t(valid) * 3);
    if (static_cast<int>(s.bgr.size()) < cols * 3)
        s.bgr.resize(std::size_t(cols) * 3);
    if (static_cast<int>(s.grey.size()) < cols)
        s.grey.resize(cols);

    for (int i = 0; i < rows; ++i) {
        // Rows whose blocks all fall below the output are neither computed nor written.
        if ((orientation == 0 || orientation == 4) && (orientation == 0 ? i : rows - 1 - i) * zoom >= out.height)
            continue;
        const int y = src.visY0 + i * step;
        std::uint8_t* const bgr = s.bgr.data();
        std::uint8_t* const g = s.grey.data();
        std::memset(bgr, 0, std::size_t(cols) * 3);
        std::memset(g, 0, std::size_t(cols));
        if (valid > 0 && y >= kMargin && y < src.height - kMargin) {
            const int xFirst = x0 + jLo * step;  // the first site read
            const int codeEven = cells[y & 1][xFirst & 1], codeOdd = cells[y & 1][(xFirst + step) & 1];
            const std::int32_t* at[kNeighbours];
            if (step == 1) {
                // Each sample row is clipped once, for the (up to) five rows of sites that read it.
                const int spanStart = xFirst - kMargin;
                const std::int32_t* clipped[5];
                for (int k = 0; k < 5; ++k) {
                    const int yy = y + k - 2;
                    const int slot = yy % 5;
                    if (s.clippedOf[slot] != yy) {
                        const int* lv = level[yy & 1];
                        ClipMosaicRow(src.samples + std::size_t(yy) * std::size_t(src.width) + spanStart, span,
                                      lv[spanStart & 1], lv[(spanStart + 1) & 1], s.clipped[slot].data());
                        s.clippedOf[slot] = yy;
                    }
                    clipped[k] = s.clipped[slot].data();
                }
                // Site j's neighbour sits in its row at the span's column 2 + j and the offset.
                for (int k = 0; k < kNeighbours; ++k)
                    at[k] = clipped[kNeighbourAt[k][0]] + kMargin + kNeighbourAt[k][1];
            } else {
                const std::uint16_t* around[5];
                for (int k = 0; k < 5; ++k)
                    around[k] = src.samples + std::size_t(y + k - 2) * std::size_t(src.width);
                MosaicPlanes(around, xFirst, step, valid, level, y, s.planes);
                for (int k = 0; k < kNeighbours; ++k)
                    at[k] = s.planes[k].data();
            }
            MosaicSitesUnit(at, valid, codeEven, codeOdd, black, s.sites[0].data(), s.sites[1].data(),
                            s.sites[2].data());
            InterleaveSites(s.sites[0].data(), s.sites[1].data(), s.sites[2].data(), valid, s.rgb.data());
            LXColourRow(luts, plan, s.rgb.data(), valid, bgr + std::size_t(jLo) * 3, g + jLo, greySource);
        }
        if (orientation == 0) {
            // The row's blocks: their first output row site by site, the others copies of it.
            const int oy = i * zoom;
            const int h = std::min(zoom, out.height - oy);
            const int across = std::min(cols * zoom, out.width);
            if (colour) {
                std::uint8_t* const first = out.colour + std::size_t(oy) * colourRow;
                if (zoom == 1 && cpb == 3) {
                    std::memcpy(first, bgr, std::size_t(across) * 3);
                } else {
                    std::uint8_t* o = first;
                    for (int j = 0, x = 0; x < across; ++j) {
                        const std::uint8_t* site = bgr + std::size_t(j) * 3;
                        for (const int end = std::min(x + zoom, across); x < end; ++x, o += cpb)
                            for (int k = 0; k < cpb; ++k)
                                o[k] = site[k];
                    }
                }
                for (int dy = 1; dy < h; ++dy)
                    std::memcpy(first + std::size_t(dy) * colourRow, first, std::size_t(across) * cpb);
            }
            if (grey) {
                std::uint8_t* const first = out.grey + std::size_t(oy) * greyRow;
                if (zoom == 1) {
                    std::memcpy(first, g, std::size_t(across));
                } else {
                    for (int j = 0, x = 0; x < across; ++j) {
                        const int end = std::min(x + zoom, across);
                        std::memset(first + x, g[j], std::size_t(end - x));
                        x = end;
                    }
                }
                for (int dy = 1; dy < h; ++dy)
                    std::memcpy(first + std::size_t(dy) * greyRow, first, std::size_t(across));
            }
            continue;
        }
        for (int j = 0; j < cols; ++j) {
            int ox, oy;
            if (!BlockPlace(out, orientation, rows, cols, i, j, zoom, ox, oy))
                continue;
            PutBlock(out, colourRow, greyRow, ox, oy, zoom, colour ? bgr + std::size_t(j) * 3 : nullptr,
                     grey ? &g[j] : nullptr);
        }
    }
}

#undef LX_RENDER_CLONES

const std::uint16_t* Frame(const LXsampleView& src)
{
    return src.samples + (src.planeBytes / 2) * std::size_t(std::max(src.plane, 0));
}

} // namespace

int RenderDisplayRgb(const LXsampleView& source, LXdisplayView& output, PMTRS_STX& record,
                     const LXlutBlock& luts, int black)
{
    UpdateUnitMosaic(record);
    std::int32_t cells[2][2];
    std::memcpy(cells, record.a2ptypeUnitMosaic, sizeof cells);
    RenderDisplayMosaic(source, output, cells, luts, true, 0, black);
    return 0;
}

int RenderDisplayRaw(const LXsampleView& source, LXdisplayView& output, PMTRS_STX& record,
                     const LXlutBlock& luts, int separation, int black)
{
    UpdateUnitMosaic(record);
    std::int32_t cells[2][2];
    std::memcpy(cells, record.a2ptypeUnitMosaic, sizeof cells);
    RenderDisplayMosaic(source, output, cells, luts, false, separation, black);
    return 0;
}

void RenderDisplayMosaic(const LXsampleView& source, LXdisplayView& output, const std::int32_t cells[2][2],
                         const LXlutBlock& luts, bool colour, int separation, int black, const LXcolourRows* plan)
{
    if (!source.samples)
        return;
    WalkMosaic(source, output, cells, luts, plan != nullptr ? *plan : LXPlanColourRows(luts), colour, separation,
               black);
}

int RenderDisplayRgbPlain(const LXsampleView& source, LXdisplayView& output, const LXlutBlock& luts, int black)
{
    if (!source.samples)
        return 0;
    Walk(source, output, source.orientation, true, true, 0, [&](int x, int y, std::uint8_t* bgr, std::uint8_t& g) {
        const std::uint16_t* p = source.samples + (std::size_t(y) * source.width + x) * 3;
        LXColourPath(luts, LXPlaneAboveBlack(p[0], black), LXPlaneAboveBlack(p[1], black),
                     LXPlaneAboveBlack(p[2], black), 0, bgr, g);
    });
    return 0;
}

int RenderDisplaySeparation(const LXsampleView& source, LXdisplayView& output, const LXlutBlock& luts,
                            int separation, int black)
{
    if (!source.samples)
        return 0;
    Walk(source, output, source.orientation, false, true, 0, [&](int x, int y, std::uint8_t*, std::uint8_t& g) {
        const std::uint16_t* p = source.samples + (std::size_t(y) * source.width + x) * 3;
        const int r = luts.toneGamma8[LXPlaneAboveBlack(p[0], black)];
        const int gr = luts.toneGamma8[LXPlaneAboveBlack(p[1], black)];
        const int b = luts.toneGamma8[LXPlaneAboveBlack(p[2], black)];
        switch (separation) {
        case 2: g = static_cast<std::uint8_t>(gr); break;
        case 3: g = static_cast<std::uint8_t>(b); break;
        case 4: g = static_cast<std::uint8_t>(0.59 * gr + 0.3 * r + 0.11 * b); break;
        default: g = static_cast<std::uint8_t>(r); break;
        }
    });
    return 0;
}

int RenderDisplayMono(const LXsampleView& source, LXdisplayView& output, const PMTRS_STX& record,
                      const LXlutBlock& luts, int black)
{
    const bool wide = source.bitsPerSample == 16;
    if (source.samplesPerPixel != 1 || (source.bitsPerSample != 8 && !wide) ||
        (wide ? !source.samples : !source.bytes) || source.width <= 0 || source.height <= 0)
        return 1;
    if (!output.grey || output.width <= 0 || output.height <= 0)
        return 1;
    if (source.zoom <= 0 || source.step <= 0 || source.visX0 < 0 || source.visY0 < 0)
        return 1;
    const bool turned = source.orientation == 1 || source.orientation == 2;
    const int outW = turned ? output.height : output.width;
    const int outH = turned ? output.width : output.height;
    const int cols = std::min((std::min(source.width - 1, source.visX1) - source.visX0) / source.step + 1,
                              outW / source.zoom);
    const int rows = std::min((std::min(source.height - 1, source.visY1) - source.visY0) / source.step + 1,
                              outH / source.zoom);
    if (cols <= 0 || rows <= 0)
        return 1;

    std::memset(output.grey, 0, output.greyBytes);
    LXsampleView clipped = source;
    clipped.visX1 = source.visX0 + (cols - 1) * source.step;
    clipped.visY1 = source.visY0 + (rows - 1) * source.step;
    const int diag = record.diagBytes;
    Walk(clipped, output, source.orientation, false, true, 0, [&](int x, int y, std::uint8_t*, std::uint8_t& g) {
        const std::size_t at = std::size_t(y) * source.width + x;
        if (!wide) {
            // 8-bit samples are spread over the 12-bit range of the grey table.
            g = luts.toneGamma8[(source.bytes[at] * 4095 + 127) / 255];
            return;
        }
        const std::uint16_t s = source.samples[at];
        if (diag == 2)
            g = static_cast<std::uint8_t>(s & 0xFF);
        else if (diag == 4)
            g = static_cast<std::uint8_t>((s >> 4) & 0xFF);
        else
            g = luts.toneGamma8[std::clamp<int>(s - black, 0, 4095)];
    });
    return 0;
}

int RenderDisplayZoomed(const LXsampleView& source, LXdisplayView& output, LXdisplayView& overview,
                        const PMTRS_STX& record, const LXlutBlock& luts, int black, bool drawOverview)
{
    if (!overview.grey || !source.samples)
        return 0;
    const std::uint16_t* frame = Frame(source);
    const int orientation = record.siDevelopFlip;
    auto value = [&](std::uint16_t s) { return luts.toneGamma8[Clamp12(int(s) - black)]; };

    Walk(source, output, orientation, false, true, 0, [&](int x, int y, std::uint8_t*, std::uint8_t& g) {
        g = value(frame[std::size_t(y) * source.width + x]);
    });

    const int ow = overview.width, oh = overview.height;  // before the exchange
    if (orientation == 1 || orientation == 2)
        std::swap(overview.width, overview.height);
    overview.cropX1 = overview.width;
    overview.cropY1 = overview.height;
    overview.visX0 = 0;
    overview.visY0 = 0;
    overview.visX1 = overview.width;
    overview.visY1 = overview.height;
    if (!drawOverview || ow <= 0 || oh <= 0)
        return 0;

    const std::size_t capacity = overview.greyBytes;
    overview.greyBytes = std::size_t(overview.width) * overview.height;
    if (overview.greyBytes > capacity) {  // never write past the overview's buffer
        overview.greyBytes = capacity;
        return 0;
    }
    for (int i = 0; i < oh; ++i) {
        const int fy = static_cast<int>(double(i) * source.height / oh);
        for (int j = 0; j < ow; ++j) {
            const int fx = static_cast<int>(double(j) * source.width / ow);
            int bx, by;
            LXOrientBlock(orientation, oh, ow, i, j, bx, by);
            overview.grey[std::size_t(by) * overview.width + bx] = value(frame[std::size_t(fy) * source.width + fx]);
        }
    }
    return 0;
}

int RenderDisplaySampled(LXdisplayView& output, const LXsampleView& source, const PMTRS_STX& record,
                         const LXlutBlock& luts, int black)
{
    if (!output.grey || !source.samples || output.width <= 0 || output.height <= 0)
        return 0;
    const std::uint16_t* frame = Frame(source);
    const int n = std::max(output.sampleStep, 1);
    const int orientation = record.siDevelopFlip;
    const bool turned = orientation == 1 || orientation == 2;
    const int rows = turned ? output.width : output.height;  // before turning
    const int cols = turned ? output.height : output.width;
    const std::size_t greyRow = output.GreyRow();
    for (int r = 0; r < rows; ++r) {
        const int fy = r * n;
        for (int c = 0; c < cols; ++c) {
            const int fx = c * n;
            std::uint8_t g = 0;  // outside the frame: black
            if (fy < source.height && fx < source.width)
                g = luts.toneGamma8[Clamp12(int(frame[std::size_t(fy) * source.width + fx]) - black)];
            int bx, by;
            LXOrientBlock(orientation, rows, cols, r, c, bx, by);
            output.grey[std::size_t(by) * greyRow + bx] = g;
        }
    }
    return 0;
}
