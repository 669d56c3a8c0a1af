#include "processing/LXDisplayRender.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "processing/LXPreview.h"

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

// A mosaic render's working rows, kept by each thread from one render to the next, so that a
// paint allocates nothing once they have grown to the view's width.
struct MosaicScratch {
    std::vector<std::int32_t> clipped[5];  // the site row and two either side, clipped, over the span
    std::vector<std::int32_t> sites[3];    // red, green and blue of the row's sites in order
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

// InterpolateSite's ratio: v corrected by own / estimate where the estimate is above 20, with
// own and v at most 4095 and the estimate below 4096. The product n = own x v is below 2^24, so
// exact in single precision, and the quotient n / d rounded to single precision is off by less
// than n / d x 2^-24 < 1 / d; a quotient that is not whole lies at least 1 / d from the next
// whole number, so the truncated single-precision quotient is the whole quotient exactly, as
// LXDivideBelow4096 gives it. The lanes of MosaicRowUnit divide so, eight sites at once.
[[gnu::always_inline]] inline int MosaicRatio(int own, int v, int estimate)
{
    const bool use = estimate > 20;
    const int n = own * v, d = use ? estimate : 1;
    const int q = static_cast<int>(static_cast<float>(n) / static_cast<float>(d));
    return use ? q : v;
}

// The sites of one kind of a row, as InterpolateSite computes them: count sites, `spacing`
// samples apart in the clipped rows (rows[2] the sites' own row, rows[0] and rows[4] two above
// and below), the first at `first`. A green site (Green) gives green and two ratio colours, the
// one of its row to `rowOut` and that of its column to `columnOut`; a red or blue site gives its
// own colour to `rowOut` and the opposite colour to `columnOut`. Green goes to `green`. The
// outputs of site m are at m x outStride.
template <bool Green>
void MosaicSitesOfKind(const std::int32_t* const rows[5], int first, int spacing, int count, int black,
                       int outStride, std::int32_t* rowOut, std::int32_t* columnOut, std::int32_t* green)
{
    const std::int32_t* const u2 = rows[0] + first;
    const std::int32_t* const u1 = rows[1] + first;
    const std::int32_t* const c0 = rows[2] + first;
    const std::int32_t* const d1 = rows[3] + first;
    const std::int32_t* const d2 = rows[4] + first;
    const int b = black > 0 ? black : 0;
    // The mean of 1, 2 or 4 samples (their sum given) above black, at most 4095.
    const auto above = [b](int sum, int shift) { return std::min(std::max(sum - (b << shift), 0) >> shift, 4095); };
    for (int m = 0; m < count; ++m) {
        const int i = m * spacing;
        const std::size_t o = std::size_t(m) * outStride;
        const int own = c0[i];
        const int left = c0[i - 1], right = c0[i + 1], up = u1[i], down = d1[i];
        const int left2 = c0[i - 2], right2 = c0[i + 2], up2 = u2[i], down2 = d2[i];
        const int dl = left - right, dr = 2 * own - left2 - right2;
        const int du = up - down, dd = 2 * own - up2 - down2;
        const int alongRow = std::abs(dl) + std::abs(dr);
        const int alongColumn = std::abs(du) + std::abs(dd);
        const int margin = own >> 3;
        const int inRow = int(2 * alongRow + margin < 3 * alongColumn) + int(3 * alongRow + margin < 2 * alongColumn);
        const int inColumn = 2 - inRow;
        const int c = above(own, 0);
        const int across = above(left + right, 1), upDown = above(up + down, 1);
        const int diagonal = above(u1[i - 1] + u1[i + 1] + d1[i - 1] + d1[i + 1], 2);
        const int ownAcross = above(2 * own + left2 + right2, 2);
        const int ownUpDown = above(2 * own + up2 + down2, 2);
        if constexpr (Green) {
            rowOut[o] = MosaicRatio(c, across, (inRow * ownAcross + inColumn * diagonal) >> 1);
            columnOut[o] = MosaicRatio(c, upDown, (inRow * diagonal + inColumn * ownUpDown) >> 1);
            green[o] = c;
        } else {
            const int g = MosaicRatio(c, (inRow * across + inColumn * upDown) >> 1,
                                      (inRow * ownAcross + inColumn * ownUpDown) >> 1);
            rowOut[o] = c;
            columnOut[o] = MosaicRatio(std::min(g, 4095), diagonal, (inRow * upDown + inColumn * across) >> 1);
            green[o] = g;
        }
    }
}


// The sites of a row at step 1 (every sample a site) in runs of eight, as InterpolateSite
// computes them: site j reads the clipped rows at 2 + j (rows[2] its own row), even sites are
// of colour code codeEven, odd ones of codeOdd. Each lane works out both a green site's colours
// and a red or blue site's and keeps those of its own code. The rows and the outputs hold eight
// entries more than n: the last run may read and write past n.
using LXMosaicLanes = std::int32_t __attribute__((vector_size(32)));
using LXMosaicFloats = float __attribute__((vector_size(32)));

// MosaicRatio for eight sites at once. Lanes go in and out by reference: a vector passed by value
// would be passed differently by the two builds of the loop.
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

LX_RENDER_CLONES void MosaicRowUnit(const std::int32_t* const rows[5], int n, int codeEven, int codeOdd, int black,
                                    std::int32_t* red, std::int32_t* green, std::int32_t* blue)
{
    const LXMosaicLanes zero = {}, cap = zero + 4095;
    const LXMosaicLanes b = zero + (black > 0 ? black : 0);
    LXMosaicLanes code;
    for (int k = 0; k < 8; ++k)
        code[k] = k % 2 == 0 ? codeEven : codeOdd;
    const LXMosaicLanes greenSite = (code == 1) | (code == 2), rowIsRed = (code == 1) | (code == 0);
    const LXMosaicLanes known = greenSite | (code == 0) | (code == 3);
    for (int j = 0; j < n; j += 8) {
        const int i = 2 + j;
        LXMosaicLanes own, left, right, left2, right2, up, down, up2, down2, ul, ur, dl, dr;
        std::memcpy(&own, rows[2] + i, sizeof own);
        std::memcpy(&left, rows[2] + i - 1, sizeof left);
        std::memcpy(&right, rows[2] + i + 1, sizeof right);
        std::memcpy(&left2, rows[2] + i - 2, sizeof left2);
        std::memcpy(&right2, rows[2] + i + 2, sizeof right2);
        std::memcpy(&up, rows[1] + i, sizeof up);
        std::memcpy(&down, rows[3] + i, sizeof down);
        std::memcpy(&up2, rows[0] + i, sizeof up2);
        std::memcpy(&down2, rows[4] + i, sizeof down2);
        std::memcpy(&ul, rows[1] + i - 1, sizeof ul);
        std::memcpy(&ur, rows[1] + i + 1, sizeof ur);
        std::memcpy(&dl, rows[3] + i - 1, sizeof dl);
        std::memcpy(&dr, rows[3] + i + 1, sizeof dr);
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
        MosaicAbove(ul + ur + dl + dr, 2, b, diagonal);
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
        const LXMosaicLanes r = known & (rowIsRed ? first : second);
        const LXMosaicLanes gr = known & (greenSite ? c : g);
        const LXMosaicLanes bl = known & (rowIsRed ? second : first);
        std::memcpy(red + j, &r, sizeof r);
        std::memcpy(green + j, &gr, sizeof gr);
        std::memcpy(blue + j, &bl, sizeof bl);
    }
}

// The colour path in lanes of eight whole numbers of 32 bits gives LXColourPath's bytes where no
// sum it forms can leave that range: the white levels at most 4095, every coefficient of the
// chroma axes and sector matrices at most kLaneCoefficient in size (three products of it with a
// value up to 4095, and the rounding, stay below 2^31), and a tone ratio at most kLaneRatio
// (checked lane by lane: a run of eight with a larger one takes the path site by site).
constexpr std::int32_t kLaneCoefficient = 174000;
constexpr std::int32_t kLaneRatio = 524000;

bool ColourPathFitsLanes(const LXlutBlock& luts)
{
    const auto fits = [](std::int32_t v) { return v >= -kLaneCoefficient && v <= kLaneCoefficient; };
    for (const std::uint16_t white : luts.whiteLevels)
        if (white > 4095)
            return false;
    for (const auto& axis : luts.chromaAxes)
        for (const std::int32_t v : axis)
            if (!fits(v))
                return false;
    for (const auto& matrix : luts.sectorMatrices)
        for (const auto& row : matrix)
            for (const std::int32_t v : row)
                if (!fits(v))
                    return false;
    return true;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define LX_COLOUR_LANES 1

// A dot product of three coefficients with q, rounded from 12 fractional bits.
__attribute__((target("avx2"), always_inline)) inline __m256i LaneDot(__m256i c0, __m256i c1, __m256i c2,
                                                                      const __m256i q[3])
{
    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(c0, q[0]), _mm256_mullo_epi32(c1, q[1])),
                                         _mm256_add_epi32(_mm256_mullo_epi32(c2, q[2]), _mm256_set1_epi32(2048)));
    return _mm256_srai_epi32(sum, 12);
}

// The byte tables' entries at eight places (each read as four bytes, the first kept).
__attribute__((target("avx2"), always_inline)) inline __m256i LaneBytes(const int* table, __m256i index)
{
    return _mm256_and_si256(_mm256_i32gather_epi32(table, index, 1), _mm256_set1_epi32(0xFF));
}

// LXColourPath for runs of eight sites on a processor with AVX2: the tables are read eight
// entries at a time. Returns the sites done (a multiple of eight); the caller does the rest.
__attribute__((target("avx2"))) int ColourPathAvx2(const LXlutBlock& luts, const std::int32_t* red,
                                                   const std::int32_t* green, const std::int32_t* blue, int n,
                                                   int separation, std::uint8_t* bgr, std::uint8_t* grey)
{
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(4095), half = _mm256_set1_epi32(2048);
    const __m256i white[3] = {_mm256_set1_epi32(luts.whiteLevels[0]), _mm256_set1_epi32(luts.whiteLevels[1]),
                              _mm256_set1_epi32(luts.whiteLevels[2])};
    const __m256i chromaLow = _mm256_set1_epi32(-255), chromaHigh = _mm256_set1_epi32(255);
    const __m256i ratioHigh = _mm256_set1_epi32(kLaneRatio);
    const int* const sectorMap = reinterpret_cast<const int*>(&luts.hueSectorMap[0][0]);
    const int* const matrices = &luts.sectorMatrices[0][0][0];
    const int* const gamma8 = reinterpret_cast<const int*>(luts.gamma8);
    const int* const toneGamma8 = reinterpret_cast<const int*>(luts.toneGamma8);
    int done = 0;
    for (; done + 8 <= n; done += 8) {
        const __m256i in[3] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(red + done)),
                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(green + done)),
                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blue + done))};
        __m256i q[3];
        for (int k = 0; k < 3; ++k)
            q[k] = _mm256_min_epi32(_mm256_max_epi32(in[k], zero), white[k]);
        const std::int32_t* a = luts.chromaAxes[0];
        const std::int32_t* b = luts.chromaAxes[1];
        __m256i c0 = LaneDot(_mm256_set1_epi32(a[0]), _mm256_set1_epi32(a[1]), _mm256_set1_epi32(a[2]), q);
        __m256i c1 = LaneDot(_mm256_set1_epi32(b[0]), _mm256_set1_epi32(b[1]), _mm256_set1_epi32(b[2]), q);
        c0 = _mm256_min_epi32(_mm256_max_epi32(c0, chromaLow), chromaHigh);
        c1 = _mm256_min_epi32(_mm256_max_epi32(c1, chromaLow), chromaHigh);
        const __m256i place = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(c0, chromaLow), _mm256_set1_epi32(511)),
                                               _mm256_sub_epi32(c1, chromaLow));
        // Two bytes of the map a lane, read four at a time: the first two are the entry.
        const __m256i sector = _mm256_srai_epi32(_mm256_slli_epi32(_mm256_i32gather_epi32(sectorMap, place, 2), 16), 16);
        __m256i o[4];
        // Neighbouring sites mostly share a sector: its matrix is then read once for all eight.
        const __m256i first = _mm256_permutevar8x32_epi32(sector, zero);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sector, first)) == -1) {
            const std::int32_t(*m)[3] = luts.sectorMatrices[_mm256_cvtsi256_si32(sector)];
            for (int k = 0; k < 4; ++k)
                o[k] = _mm256_min_epi32(_mm256_max_epi32(LaneDot(_mm256_set1_epi32(m[k][0]), _mm256_set1_epi32(m[k][1]),
                                                                 _mm256_set1_epi32(m[k][2]), q),
                                                         zero),
                                        top);
        } else {
            const __m256i row0 = _mm256_mullo_epi32(sector, _mm256_set1_epi32(12));
            for (int k = 0; k < 4; ++k) {
                const __m256i at = _mm256_add_epi32(row0, _mm256_set1_epi32(3 * k));
                const __m256i m0 = _mm256_i32gather_epi32(matrices, at, 4);
                const __m256i m1 = _mm256_i32gather_epi32(matrices + 1, at, 4);
                const __m256i m2 = _mm256_i32gather_epi32(matrices + 2, at, 4);
                o[k] = _mm256_min_epi32(_mm256_max_epi32(LaneDot(m0, m1, m2, q), zero), top);
            }
        }
        const __m256i ratio = _mm256_i32gather_epi32(luts.toneRatio, o[3], 4);
        const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(zero, ratio), _mm256_cmpgt_epi32(ratio, ratioHigh));
        if (!_mm256_testz_si256(outside, outside)) {
            for (int j = done; j < done + 8; ++j)
                LXColourPath(luts, red[j], green[j], blue[j], separation, bgr + std::size_t(j) * 3, grey[j]);
            continue;
        }
        __m256i v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = _mm256_min_epi32(_mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(o[k], ratio), half), 12), top);
        alignas(32) std::int32_t shown[4][8];
        for (int k = 0; k < 3; ++k)
            _mm256_store_si256(reinterpret_cast<__m256i*>(shown[k]), LaneBytes(gamma8, v[k]));
        const __m256i g = separation >= 1 && separation <= 3 ? LaneBytes(gamma8, v[separation - 1]) : LaneBytes(toneGamma8, o[3]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(shown[3]), g);
        std::uint8_t* out = bgr + std::size_t(done) * 3;
        for (int j = 0; j < 8; ++j, out += 3) {
            out[0] = static_cast<std::uint8_t>(shown[2][j]);
            out[1] = static_cast<std::uint8_t>(shown[1][j]);
            out[2] = static_cast<std::uint8_t>(shown[0][j]);
            grey[done + j] = static_cast<std::uint8_t>(shown[3][j]);
        }
    }
    return done;
}
#endif

// The colour path of n sites (their red, green and blue in order) into display pixels and grey
// bytes: in lanes where the tables and the processor allow it (lanes), else site by site.
void ColourPathRow(const LXlutBlock& luts, const std::vector<std::int32_t> (&sites)[3], int n, int separation,
                   bool lanes, std::uint8_t* bgr, std::uint8_t* grey)
{
    int done = 0;
#ifdef LX_COLOUR_LANES
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    if (lanes && avx2)
        done = ColourPathAvx2(luts, sites[0].data(), sites[1].data(), sites[2].data(), n, separation, bgr, grey);
#else
    static_cast<void>(lanes);
#endif
    for (int j = done; j < n; ++j)
        LXColourPath(luts, sites[0][j], sites[1][j], sites[2][j], separation, bgr + std::size_t(j) * 3, grey[j]);
}

#undef LX_COLOUR_LANES

// The raw renders' walk (RenderDisplayRgb, RenderDisplayRaw): Walk's sites and blocks, a row of
// sites at a time. The samples about the row are clipped once, the sites of each of the row's
// (at most two) colour kinds are interpolated together, then their colours go through the
// colour path and the row's blocks are written.
void WalkMosaic(const LXsampleView& src, LXdisplayView& out, const std::int32_t cells[2][2], const LXlutBlock& luts,
                bool colour, int separation, int black)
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
    // The sites whose neighbours lie inside the samples: two from every edge.
    constexpr int kMargin = 2;
    const int x0 = src.visX0;
    int jLo = 0, jHi = 0;
    if (x0 < src.width - kMargin) {
        jLo = x0 >= kMargin ? 0 : (kMargin - x0 + step - 1) / step;
        jHi = std::min(cols, (src.width - kMargin - 1 - x0) / step + 1);
    }
    // Sites of one kind lie `spacing` samples apart: every second site of an odd step.
    const int siteStep = step % 2 != 0 ? 2 : 1;
    const int spacing = siteStep * step;

    MosaicScratch& s = MosaicRowScratch();
    const int valid = std::max(jHi - jLo, 0);
    const int span = valid > 0 ? (valid - 1) * step + 1 + 2 * kMargin : 0;
    // Eight entries more: the rows of step 1 go in runs of eight sites.
    for (auto& row : s.clipped)
        if (static_cast<int>(row.size()) < span + 8)
            row.resize(span + 8);
    for (auto& channel : s.sites)
        if (static_cast<int>(channel.size()) < valid + 8)
            channel.resize(valid + 8);
    const bool lanes = ColourPathFitsLanes(luts);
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
            const int spanStart = xFirst - kMargin;
            const std::int32_t* clipped[5];
            for (int k = 0; k < 5; ++k) {
                const int yy = y + k - 2;
                const int* lv = level[yy & 1];
                ClipMosaicRow(src.samples + std::size_t(yy) * std::size_t(src.width) + spanStart, span,
                              lv[spanStart & 1], lv[(spanStart + 1) & 1], s.clipped[k].data());
                clipped[k] = s.clipped[k].data();
            }
            if (step == 1) {
                MosaicRowUnit(clipped, valid, cells[y & 1][xFirst & 1], cells[y & 1][(xFirst + 1) & 1], black,
                              s.sites[0].data(), s.sites[1].data(), s.sites[2].data());
            } else {
                // The sites of each kind, every siteStep-th site: the first read site's kind, and
                // for an odd step the next one's.
                for (int kind = 0; kind < siteStep && kind < valid; ++kind) {
                    const int code = cells[y & 1][(xFirst + kind * step) & 1];
                    const int count = (valid - kind + siteStep - 1) / siteStep;
                    std::int32_t* const red = s.sites[0].data() + kind;
                    std::int32_t* const green = s.sites[1].data() + kind;
                    std::int32_t* const blue = s.sites[2].data() + kind;
                    const int first = kMargin + kind * step;
                    if (code == 1 || code == 2)
                        MosaicSitesOfKind<true>(clipped, first, spacing, count, black, siteStep, code == 1 ? red : blue,
                                                code == 1 ? blue : red, green);
                    else if (code == 0 || code == 3)
                        MosaicSitesOfKind<false>(clipped, first, spacing, count, black, siteStep, code == 0 ? red : blue,
                                                 code == 0 ? blue : red, green);
                    else
                        for (int m = 0; m < count; ++m)
                            red[m * siteStep] = green[m * siteStep] = blue[m * siteStep] = 0;
                }
            }
            ColourPathRow(luts, s.sites, valid, separation, lanes, bgr + std::size_t(jLo) * 3, g + jLo);
        }
        if (orientation == 0) {
            // The row's blocks: their first output row pixel by pixel, the others copies of it.
            const int oy = i * zoom;
            const int h = std::min(zoom, out.height - oy);
            const int across = std::min(cols * zoom, out.width);
            if (colour) {
                std::uint8_t* const first = out.colour + std::size_t(oy) * colourRow;
                if (zoom == 1 && cpb == 3) {
                    std::memcpy(first, bgr, std::size_t(across) * 3);
                } else {
                    for (int x = 0; x < across; ++x)
                        for (int k = 0; k < cpb; ++k)
                            first[std::size_t(x) * cpb + k] = bgr[std::size_t(x / zoom) * 3 + k];
                }
                for (int dy = 1; dy < h; ++dy)
                    std::memcpy(first + std::size_t(dy) * colourRow, first, std::size_t(across) * cpb);
            }
            if (grey) {
                std::uint8_t* const first = out.grey + std::size_t(oy) * greyRow;
                if (zoom == 1)
                    std::memcpy(first, g, std::size_t(across));
                else
                    for (int x = 0; x < across; ++x)
                        first[x] = g[x / zoom];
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
                         const LXlutBlock& luts, bool colour, int separation, int black)
{
    if (!source.samples)
        return;
    WalkMosaic(source, output, cells, luts, colour, separation, black);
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
