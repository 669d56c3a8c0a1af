// Demosaicing: every pixel of a mosaic holds one sample, in the slot of its filter colour; these
// stages fill the other slots. Bilinear, variable number of gradients (VNG), patterned pixel
// grouping (PPG) and adaptive homogeneity-directed (AHD) interpolation.
#include "engine/develop/LXAutoState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <new>

namespace lxauto {

namespace {

// Interpolated values add and subtract neighbours, so they can fall below 0 or pass 65535.
// Clamping comes before the cast because a bare cast would wrap: -3 would become 65533, a black
// pixel turned white.
std::uint16_t ClipSum(int x) { return static_cast<std::uint16_t>(std::clamp(x, 0, 65535)); }

// The two bounds may come in either order, as with two neighbouring greens. std::clamp needs the
// lower one first, hence the min and max.
int ClampInt(int x, int a, int b) { return std::clamp(x, std::min(a, b), std::max(a, b)); }

// The 64 gradient terms of VNG: y1, x1, y2, x2, weight shift, directions (bits).
struct VngTerm {
    // Offsets are relative to the pixel being filled and stay within two rows and columns of it.
    // The difference of the two samples is shifted left by shift, so a shift of 1 doubles its
    // weight, and is added to each direction whose bit is set in dirs.
    signed char y1, x1, y2, x2, shift;
    std::uint8_t dirs;
};
// Bit a stands for entry a of kVngDirs, so D(0) is up-left and D(3) is right. Reordering that
// table would silently change the meaning of the terms below.
constexpr std::uint8_t D(int a) { return static_cast<std::uint8_t>(1u << a); }
const VngTerm kVngTerms[64] = {
    {-2, -2, 0, -1, 0, D(0)},        {-2, -2, 0, 0, 1, D(0)},
    {-2, -1, -1, 0, 0, D(0)},        {-2, -1, 0, -1, 0, D(1)},
    {-2, -1, 0, 0, 0, D(0) | D(1)},  {-2, -1, 0, 1, 1, D(0)},
    {-2, 0, 0, -1, 0, D(1) | D(2)},  {-2, 0, 0, 0, 1, D(1)},
    {-2, 0, 0, 1, 0, D(0) | D(1)},   {-2, 1, -1, 0, 0, D(2)},
    {-2, 1, 0, -1, 1, D(2)},         {-2, 1, 0, 0, 0, D(1) | D(2)},
    {-2, 1, 0, 1, 0, D(1)},          {-2, 2, 0, 0, 1, D(2)},
    {-2, 2, 0, 1, 0, D(2)},          {-1, -2, -1, 0, 0, D(7)},
    {-1, -2, 0, -1, 0, D(0)},        {-1, -2, 1, -1, 0, D(0)},
    {-1, -2, 1, 0, 1, D(0)},         {-1, -1, -1, 1, 0, D(3) | D(7)},
    {-1, -1, 1, -2, 0, D(6)},        {-1, -1, 1, -1, 0, D(1) | D(5)},
    {-1, -1, 1, 0, 0, D(0) | D(1) | D(4) | D(5)}, {-1, -1, 1, 1, 1, D(0) | D(4)},
    {-1, 0, -1, 2, 0, D(3)},         {-1, 0, 0, -1, 0, D(2) | D(6)},
    {-1, 0, 0, 1, 0, D(0) | D(4)},   {-1, 0, 1, -2, 1, D(6)},
    {-1, 0, 1, -1, 0, D(1) | D(2) | D(5) | D(6)}, {-1, 0, 1, 0, 1, D(1) | D(5)},
    {-1, 0, 1, 1, 0, D(0) | D(1) | D(4) | D(5)}, {-1, 0, 1, 2, 1, D(4)},
    {-1, 1, 1, -1, 1, D(2) | D(6)},  {-1, 1, 1, 0, 0, D(1) | D(2) | D(5) | D(6)},
    {-1, 1, 1, 1, 0, D(1) | D(5)},   {-1, 1, 1, 2, 0, D(4)},
    {-1, 2, 0, 1, 0, D(2)},          {-1, 2, 1, 0, 1, D(2)},
    {-1, 2, 1, 1, 0, D(2)},          {0, -2, 0, 0, 1, D(7)},
    {0, -1, 0, 1, 1, D(3) | D(7)},   {0, -1, 1, -2, 0, D(6)},
    {0, -1, 1, 0, 0, D(0) | D(4)},   {0, -1, 2, -2, 0, D(6)},
    {0, -1, 2, -1, 0, D(5)},         {0, -1, 2, 0, 0, D(4) | D(5)},
    {0, -1, 2, 1, 1, D(4)},          {0, 0, 0, 2, 1, D(3)},
    {0, 0, 2, -2, 1, D(6)},          {0, 0, 2, -1, 0, D(5) | D(6)},
    {0, 0, 2, 0, 1, D(5)},           {0, 0, 2, 1, 0, D(4) | D(5)},
    {0, 0, 2, 2, 1, D(4)},           {0, 1, 1, 0, 0, D(2) | D(6)},
    {0, 1, 1, 2, 0, D(4)},           {0, 1, 2, -1, 1, D(6)},
    {0, 1, 2, 0, 0, D(5) | D(6)},    {0, 1, 2, 1, 0, D(5)},
    {0, 1, 2, 2, 0, D(4)},           {1, -2, 1, 0, 0, D(7)},
    {1, -1, 1, 1, 0, D(3) | D(7)},   {1, 0, 1, 2, 0, D(3)},
    {1, 0, 2, -1, 0, D(6)},          {1, 0, 2, 1, 0, D(4)},
};
// Row and column steps, clockwise from up-left. Two steps in a direction stay inside the five-row
// window that vng_interpolate keeps.
const int kVngDirs[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};

}  // namespace

// Fills the missing colours in a frame of border pixels along the picture's edges from the 3 x 3
// block around each pixel, leaving out positions beyond the picture. The interpolators call it
// first because their inner loops read neighbours without bounds checks and so cannot reach the
// frame.
void State::fill_border(int border)
{
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            // In rows away from the top and bottom, jumps over the interior: with width 10 and
            // border 3, columns 0 to 2 are followed by 7 to 9. The last condition matters for
            // narrow pictures: with width 4 the jump would go back from 3 to 1 and the loop would
            // never end.
            if (col == border && row >= border && row < height - border && width - border > col)
                col = width - border;
            unsigned sum[4] = {}, count[4] = {};
            for (int y = row - 1; y <= row + 1; ++y)
                for (int x = col - 1; x <= col + 1; ++x)
                    if (y >= 0 && y < height && x >= 0 && x < width) {
                        const int f = cfa_color(y, x);
                        // Only the neighbour's own sample is read, never a slot filled in earlier,
                        // so the result does not depend on the order in which pixels are visited.
                        sum[f] += (*pixel(y, x))[f];
                        ++count[f];
                    }
            // The pixel's measured sample stays as it is. A colour with no sample in the block is
            // skipped, which also avoids a division by zero.
            const int own = cfa_color(row, col);
            for (int c = 0; c < colors && c < 4; ++c)
                if (c != own && count[c])
                    (*pixel(row, col))[c] = static_cast<std::uint16_t>(sum[c] / count[c]);
        }
}

// Fills each missing colour with a weighted mean of the adjacent samples of that colour. The
// neighbour lists and weights are worked out once per position class, so the pixel loop needs no
// colour lookups.
void State::bilinear_interpolate()
{
    // The main loop below leaves out the outermost ring, whose pixels lack some of the eight
    // neighbours; this call fills it.
    fill_border(1);
    // Per position class (row mod 16, col mod 16): the eight neighbours with their colour and
    // weight shift, and a factor per missing colour. A colour found nowhere around keeps its value.
    struct Neighbour {
        std::ptrdiff_t offset;
        int colour, shift;
    };
    struct Code {
        Neighbour nb[8];
        int n = 0;
        int missing[4], factor[4];
        int nmissing = 0;
    };
    // The 16 x 16 classes hold only if the filter pattern repeats within 16 rows and 16 columns.
    // Row 0 and column 0 ask cfa_color for position -1, so it must continue the pattern to
    // negative positions.
    std::vector<Code> codes(256);
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 16; ++col) {
            Code& code = codes[row * 16 + col];
            int total[4] = {};
            for (int y = -1; y <= 1; ++y)
                for (int x = -1; x <= 1; ++x) {
                    if (!y && !x)
                        continue;
                    // An edge neighbour has exactly one zero offset and gets shift 1, weight 2; a
                    // diagonal one gets weight 1.
                    const int shift = (y == 0) + (x == 0);
                    const int colour = cfa_color(row + y, col + x);
                    code.nb[code.n++] = {static_cast<std::ptrdiff_t>(y) * width + x, colour, shift};
                    total[colour] += 1 << shift;
                }
            const int own = cfa_color(row, col);
            for (int c = 0; c < colors && c < 4; ++c)
                if (c != own && total[c] > 0) {
                    code.missing[code.nmissing] = c;
                    // Replaces the division per pixel by a multiplication and a shift by 8. Green
                    // at a red Bayer pixel has four edge neighbours, total 8, factor 32: samples
                    // 100, 102, 104 and 106 give a sum of 824, and 824 * 32 >> 8 is 103. A total
                    // that does not divide 256 rounds slightly low: 6 gives 42.
                    code.factor[code.nmissing++] = 256 / total[c];
                }
        }
    // The bands cover the height - 2 inner rows, hence the + 1 on the row. Pixels are written in
    // place: the loop reads neighbours' own samples and writes just the missing slots, so no band
    // reads what another one writes.
    for_bands(std::max(0, height - 2), [&](int first, int last) {
        for (int row = first + 1; row < last + 1; ++row)
            for (int col = 1; col < width - 1; ++col) {
                Pixel* pix = pixel(row, col);
                const Code& code = codes[(row & 15) * 16 + (col & 15)];
                int sum[4] = {};
                for (int k = 0; k < code.n; ++k) {
                    const Neighbour& nb = code.nb[k];
                    sum[nb.colour] += pix[nb.offset][nb.colour] << nb.shift;
                }
                for (int k = 0; k < code.nmissing; ++k)
                    (*pix)[code.missing[k]] =
                        static_cast<std::uint16_t>(sum[code.missing[k]] * code.factor[k] >> 8);
            }
    });
}

// Measures the gradients in eight directions around each pixel, keeps the smooth directions and
// averages the colour differences found there. It works on the bilinear result, reading filled-in
// slots as well as samples, so the neighbours must be kept as they were before this stage wrote to
// them.
void State::vng_interpolate()
{
    // Gives every pixel a full set of colours to start from. These values also remain final in the
    // two-pixel frame and wherever all gradients are zero.
    bilinear_interpolate();

    // Code lists per position class (row mod 8, col mod 2): the gradient terms kept there, and
    // per direction whether the neighbour two steps away has the centre's colour while the one
    // in between does not.
    struct Term {
        int dy1, dx1, dy2, dx2, colour, shift;
        std::uint8_t dirs;
    };
    struct Code {
        std::vector<Term> terms;
        bool twoStep[8];
    };
    std::vector<Code> codes;
    try {
        // Eight rows by two columns of classes, so the pattern must repeat within that span.
        codes.resize(16);
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 2; ++col) {
                Code& code = codes[row * 2 + col];
                for (const VngTerm& t : kVngTerms) {
                    // A gradient means something only between two samples of the same filter
                    // colour; terms that mix colours at this position are dropped.
                    const int colour = cfa_color(row + t.y1, col + t.x1);
                    if (cfa_color(row + t.y2, col + t.x2) != colour)
                        continue;
                    // The diagonal step to reject is 2 for the colour found both right of and
                    // below the centre, otherwise 1. At a red Bayer pixel the green pair (-2,-1)
                    // and (0,1) differs by 2 in both axes and is dropped, while the pair (-1,0)
                    // and (0,1) stays.
                    const int diag =
                        cfa_color(row, col + 1) == colour && cfa_color(row + 1, col) == colour ? 2 : 1;
                    if (std::abs(t.y1 - t.y2) == diag && std::abs(t.x1 - t.x2) == diag)
                        continue;
                    code.terms.push_back({t.y1, t.x1, t.y2, t.x2, colour, t.shift, t.dirs});
                }
                const int own = cfa_color(row, col);
                for (int d = 0; d < 8; ++d) {
                    const int y = kVngDirs[d][0], x = kVngDirs[d][1];
                    code.twoStep[d] = cfa_color(row + y, col + x) != own && cfa_color(row + 2 * y, col + 2 * x) == own;
                }
            }
    } catch (const std::bad_alloc&) {
        out_of_memory("vng_interpolate()");
    }
    // Two rows and two columns are needed on each side, so a picture smaller than 5 x 5 keeps its
    // bilinear values.
    const int firstRow = 2, lastRow = height - 3;  // inclusive
    if (lastRow < firstRow || width < 5)
        return;
    const int rows = lastRow - firstRow + 1;

    // Rows are spread over bands. Each band reads its rows' neighbours as they were before any
    // band wrote: its own rows from a rolling window of five copies, the rows of the bands beside
    // it from copies made before the bands start. Results are written at once.
    const int nbands = std::min(rows, std::max(1, ThreadCount(threads) * 4));
    std::vector<int> start(static_cast<std::size_t>(nbands) + 1);
    // The product is taken in 64 bits so that it cannot overflow. Ten rows in four bands start at
    // rows 2, 4, 7 and 9, and the last entry, 12, is the end of the final band.
    for (int b = 0; b <= nbands; ++b)
        start[b] = firstRow + static_cast<int>(static_cast<std::int64_t>(rows) * b / nbands);
    std::map<int, std::vector<Pixel>> copies;
    try {
        // Per band, the two rows above it and the two below it. Frame rows need no copy because
        // this stage does not write them.
        for (int b = 0; b < nbands; ++b)
            for (int r : {start[b] - 2, start[b] - 1, start[b + 1], start[b + 1] + 1})
                if (r >= firstRow && r <= lastRow && !copies.count(r))
                    copies[r].assign(pixel(r, 0), pixel(r, 0) + width);
    } catch (const std::bad_alloc&) {
        out_of_memory("vng_interpolate()");
    }
    // Window rows carry two pixels of padding at each end, so that every term's neighbour of a
    // pixel in columns 2 to width - 3 lies inside its row.
    const std::size_t stride = static_cast<std::size_t>(width) + 4;
    const std::size_t bandCost = static_cast<std::size_t>(rows / nbands + 1) * width;
    for_bands(nbands, [&](int firstBand, int lastBand) {
        std::vector<Pixel> window(5 * stride);
        struct Ready {
            const std::uint16_t *a, *b;
            int shift, ndirs;
            std::uint8_t dir[8];
        };
        std::vector<Ready> ready[2];
        for (int b = firstBand; b < lastBand; ++b) {
            const int a = start[b], e = start[b + 1];
            // Reading the band's own rows straight from the picture works because each row enters
            // the window two rows before it is overwritten. The last fallback serves the unwritten
            // rows at the top and bottom of the picture.
            auto source = [&](int r) -> const Pixel* {
                if (r >= a && r < e)
                    return pixel(r, 0);
                auto it = copies.find(r);
                return it != copies.end() ? it->second.data() : pixel(r, 0);
            };
            // Five consecutive rows always land in five different slots. Loading row 9 replaces
            // row 4, which row 7, the one then being processed, no longer needs. The + 2 steps
            // over the left padding.
            auto slot = [&](int r) { return &window[static_cast<std::size_t>((r % 5 + 5) % 5) * stride + 2]; };
            // Loads the four rows before the first pass; each pass of the row loop then adds the
            // fifth, row + 2.
            for (int r = a - 2; r < a + 2; ++r)
                std::copy_n(source(r), width, slot(r));
            for (int row = a; row < e; ++row) {
                std::copy_n(source(row + 2), width, slot(row + 2));
                const Pixel* rp[5] = {slot(row - 2), slot(row - 1), slot(row), slot(row + 1), slot(row + 2)};
                // The terms of this row's two position classes, as sample pointers: the sample of
                // a term at column col is pointer[4 * col].
                for (int k = 0; k < 2; ++k) {
                    const Code& code = codes[(row & 7) * 2 + k];
                    ready[k].clear();
                    for (const Term& t : code.terms) {
                        // The pointers are worked out for column 0 and so may lie in the padding.
                        // They must be rebuilt for each row because the window slots rotate.
                        Ready r{&rp[t.dy1 + 2][t.dx1][t.colour], &rp[t.dy2 + 2][t.dx2][t.colour], t.shift, 0, {}};
                        for (int d = 0; d < 8; ++d)
                            if (t.dirs & (1u << d))
                                r.dir[r.ndirs++] = static_cast<std::uint8_t>(d);
                        ready[k].push_back(r);
                    }
                }
                for (int col = 2; col < width - 2; ++col) {
                    const Code& code = codes[(row & 7) * 2 + (col & 1)];
                    // Four 16-bit slots per pixel, so this index moves a term's pointers from
                    // column 0 to column col.
                    const std::size_t at = 4 * static_cast<std::size_t>(col);
                    int gval[8] = {};
                    for (const Ready& t : ready[col & 1]) {
                        const int diff = std::abs(t.a[at] - t.b[at]) << t.shift;
                        for (int k = 0; k < t.ndirs; ++k)
                            gval[t.dir[k]] += diff;
                    }
                    int gmin = gval[0], gmax = gval[0];
                    for (int d = 1; d < 8; ++d) {
                        gmin = std::min(gmin, gval[d]);
                        gmax = std::max(gmax, gval[d]);
                    }
                    // No differences in any direction: the bilinear values stand.
                    if (gmax == 0)
                        continue;
                    // Directions up to the smallest gradient plus half the largest take part: with
                    // 10 and 100 the limit is 60. The smallest itself always passes, so num is at
                    // least 1 in the division below.
                    const int thold = gmin + (gmax >> 1);
                    const Pixel& centre = rp[2][col];
                    const int own = cfa_color(row, col);
                    int sum[4] = {}, num = 0;
                    for (int d = 0; d < 8; ++d) {
                        if (gval[d] > thold)
                            continue;
                        const int y = kVngDirs[d][0], x = kVngDirs[d][1];
                        const Pixel& one = rp[2 + y][col + x];
                        // With twoStep set, the adjacent pixel's value of the centre's colour is
                        // merely interpolated, so the mean of the two real samples on either side
                        // of it is used instead.
                        for (int c = 0; c < colors && c < 4; ++c)
                            if (c == own && code.twoStep[d])
                                sum[c] += (centre[c] + rp[2 + 2 * y][col + 2 * x][c]) >> 1;
                            else
                                sum[c] += one[c];
                        ++num;
                    }
                    Pixel& out = *pixel(row, col);
                    // The centre's sample plus the mean colour difference of the chosen
                    // directions. With centre red 100, three directions, a green sum of 330 and a
                    // red sum of 300, green becomes 100 + 30 / 3 = 110.
                    for (int c = 0; c < colors && c < 4; ++c)
                        if (c != own)
                            out[c] = ClipSum(centre[own] + (sum[c] - sum[own]) / num);
                }
            }
        }
    }, bandCost);
}

// Three passes whose order matters: green at red and blue pixels first, because both later passes
// estimate red and blue from their difference to green and need green at every neighbour.
void State::pattern_interpolate()
{
    // Right, down, left, up, and right again, so that entry i + 1 exists for each of the four
    // directions. As pixel offsets they rely on rows lying one after another without gaps.
    const std::ptrdiff_t dir[5] = {1, width, -1, -width, 1};
    // The green pass reads up to three pixels away and leaves out a frame of that width. The two
    // later passes leave out just the outermost ring, so red and blue further inside are
    // recomputed.
    fill_border(3);
    auto green = [](const Pixel* p, std::ptrdiff_t o) { return static_cast<int>(p[o][1]); };

    // Green at red and blue positions.
    for_bands(std::max(0, height - 6), [&](int first, int last) {
        for (int row = first + 3; row < last + 3; ++row)
            for (int col = 3; col < width - 3; ++col) {
                const int c = cfa_color(row, col);
                if (c & 1)
                    continue;
                Pixel* pix = pixel(row, col);
                int g[4];
                for (int i = 0; i < 4; ++i)
                    g[i] = green(pix, dir[i]) * 4;
                const int avg = (g[0] + g[1] + g[2] + g[3]) >> 2;
                auto order = [&](int i, int j) {
                    if (g[i] > g[j])
                        std::swap(g[i], g[j]);
                };
                order(0, 2);
                order(1, 3);
                order(0, 1);
                order(2, 3);
                bool flat = false;
                for (int i = 0; i < 4 && !flat; ++i) {
                    const std::ptrdiff_t d = dir[i], e = dir[i + 1];
                    flat = green(pix, -2 * d - e) > avg && green(pix, -d) > avg && green(pix, e) > avg &&
                           green(pix, d + 2 * e) > avg;
                }
                if (flat) {
                    (*pix)[1] = static_cast<std::uint16_t>((g[1] + g[2]) >> 3);
                    continue;
                }
                int guess[2], diff[2];
                for (int i = 0; i < 2; ++i) {
                    const std::ptrdiff_t d = dir[i];
                    // Four times the green estimate: the mean of the two greens, corrected by the
                    // curvature of the pixel's own colour. Greens 100 and 110, centre 60 and outer
                    // samples 50 and 58 give 540 - 108 = 432, so 108 after the shift by 2.
                    guess[i] = (green(pix, -d) + pix[0][c] + green(pix, d)) * 2 - pix[-2 * d][c] - pix[2 * d][c];
                    diff[i] = (std::abs(pix[-2 * d][c] - pix[0][c]) + std::abs(pix[2 * d][c] - pix[0][c]) +
                               std::abs(green(pix, -d) - green(pix, d))) * 3 +
                              (std::abs(green(pix, 3 * d) - green(pix, d)) + std::abs(green(pix, -3 * d) - green(pix, -d))) *
                                  2;
                }
                // Takes the direction with less variation, the row on a tie. Limiting the estimate
                // to the range of that direction's two greens keeps the correction from
                // overshooting at edges.
                const int i = diff[0] > diff[1];
                const std::ptrdiff_t d = dir[i];
                (*pix)[1] = static_cast<std::uint16_t>(ClampInt(guess[i] >> 2, green(pix, d), green(pix, -d)));
            }
    });
    // Red and blue at green positions.
    for_bands(std::max(0, height - 2), [&](int first, int last) {
        for (int row = first + 1; row < last + 1; ++row)
            for (int col = 1; col < width - 1; ++col) {
                if (!(cfa_color(row, col) & 1))
                    continue;
                Pixel* pix = pixel(row, col);
                int c = cfa_color(row, col + 1);
                // The first turn fills the colour of the right-hand neighbour along the row, the
                // second the other one along the column: 2 - c swaps 0 and 2. A c of 3 would turn
                // into -1, which the range check skips.
                for (int i = 0; i < 2; ++i, c = 2 - c) {
                    const std::ptrdiff_t d = dir[i];
                    if (c < 0 || c > 3)
                        continue;
                    (*pix)[c] = ClipSum((pix[-d][c] + pix[d][c] + 2 * green(pix, 0) - green(pix, -d) - green(pix, d)) >> 1);
                }
            }
    });
    // Blue at red and red at blue positions.
    for_bands(std::max(0, height - 2), [&](int first, int last) {
        for (int row = first + 1; row < last + 1; ++row)
            for (int col = 1; col < width - 1; ++col) {
                const int own = cfa_color(row, col);
                if (own & 1)
                    continue;
                const int c = 2 - own;
                Pixel* pix = pixel(row, col);
                int diff[2], guess[2];
                // The missing colour lies on the four diagonal neighbours, so the two diagonals
                // are compared, and the one with smaller differences in colour and green wins.
                for (int i = 0; i < 2; ++i) {
                    const std::ptrdiff_t d = i == 0 ? width + 1 : width - 1;
                    diff[i] = std::abs(pix[-d][c] - pix[d][c]) + std::abs(green(pix, -d) - green(pix, 0)) +
                              std::abs(green(pix, d) - green(pix, 0));
                    // Twice the estimate, hence the shift by 1 below. When both diagonals are
                    // equally smooth, their sum is four times the estimate and is shifted by 2.
                    guess[i] = pix[-d][c] + pix[d][c] + 2 * green(pix, 0) - green(pix, -d) - green(pix, d);
                }
                if (diff[0] != diff[1])
                    (*pix)[c] = ClipSum(guess[diff[0] > diff[1]] >> 1);
                else
                    (*pix)[c] = ClipSum((guess[0] + guess[1]) >> 2);
            }
    });
}

// Builds two full-colour candidates per tile, one with green interpolated along the rows and one
// along the columns, converts both to CIELab and takes for each pixel the one whose surroundings
// are more uniform. Working in tiles keeps the candidate buffers at a fixed size.
void State::ahd_interpolate()
{
    constexpr int TS = 256;
    std::vector<float> cbrt;
    try {
        cbrt.resize(0x10000);
    } catch (const std::bad_alloc&) {
        out_of_memory("ahd_interpolate()");
    }
    // The CIELab curve as a table: a cube root with a straight line near black. The index is the
    // white-relative value scaled to 0..65535.
    for (int i = 0; i < 0x10000; ++i) {
        const double r = i / 65535.0;
        cbrt[i] = static_cast<float>(r > 0.008856 ? std::pow(r, 1 / 3.0) : 7.787 * r + 16 / 116.0);
    }
    double xyz_cam[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k)
                xyz_cam[i][j] += kXyzRgb[i][k] * rgb_cam[k][j];
            // Dividing each row by its white value makes the results relative to white, as the
            // table expects.
            xyz_cam[i][j] /= kD65White[i];
        }
    // The selection loop at the end writes from row and column 5 up to 5 short of the far edges;
    // this frame is the rest.
    fill_border(5);

    using Rgb = std::array<std::uint16_t, 3>;
    using Lab = std::array<std::int16_t, 3>;
    std::vector<Rgb> rgb[2];
    std::vector<Lab> lab[2];
    std::vector<std::uint8_t> homo[2];
    try {
        for (int d = 0; d < 2; ++d) {
            rgb[d].assign(TS * TS, Rgb{});
            lab[d].assign(TS * TS, Lab{});
            homo[d].assign(TS * TS, 0);
        }
    } catch (const std::bad_alloc&) {
        out_of_memory("ahd_interpolate()");
    }
    auto cielab = [&](const Rgb& v, Lab& out) {
        double xyz[3];
        for (int i = 0; i < 3; ++i) {
            // Starting at 0.5 rounds to the nearest table index. The test !(x > 0) below also
            // sends a NaN to index 0.
            double x = 0.5;
            for (int c = 0; c < 3; ++c)
                x += xyz_cam[i][c] * v[c];
            const int index = !(x > 0) ? 0 : x >= 65535 ? 65535 : static_cast<int>(x);
            xyz[i] = cbrt[index];
        }
        // The factor 64 keeps fractions in 16-bit integers. Table values run from about 0.138 to
        // 1, so the largest, the second component, stays within about 27600 and fits.
        out[0] = static_cast<std::int16_t>(64 * (116 * xyz[1] - 16));
        out[1] = static_cast<std::int16_t>(64 * 500 * (xyz[0] - xyz[1]));
        out[2] = static_cast<std::int16_t>(64 * 200 * (xyz[1] - xyz[2]));
    };
    const std::ptrdiff_t W = width;
    // Each step of the algorithm loses one more pixel of the tile's edge, three per side in the
    // end, so tiles overlap by 6. The first tile finishes rows 5 to 254, the next starts at 252
    // and finishes from 255 on.
    for (int top = 2; top < height - 5; top += TS - 6)
        for (int left = 2; left < width - 5; left += TS - 6) {
            // Green, interpolated along the rows and along the columns.
            for (int row = top; row < top + TS && row < height - 2; ++row)
                for (int col = left; col < left + TS && col < width - 2; ++col) {
                    const int c = cfa_color(row, col);
                    if (c & 1)
                        continue;
                    const Pixel* pix = pixel(row, col);
                    const std::size_t at = static_cast<std::size_t>(row - top) * TS + (col - left);
                    int val = ((pix[-1][1] + pix[0][c] + pix[1][1]) * 2 - pix[-2][c] - pix[2][c]) >> 2;
                    rgb[0][at][1] = static_cast<std::uint16_t>(ClampInt(val, pix[-1][1], pix[1][1]));
                    val = ((pix[-W][1] + pix[0][c] + pix[W][1]) * 2 - pix[-2 * W][c] - pix[2 * W][c]) >> 2;
                    rgb[1][at][1] = static_cast<std::uint16_t>(ClampInt(val, pix[-W][1], pix[W][1]));
                }
            // Red and blue for each candidate, and its CIELab.
            for (int d = 0; d < 2; ++d)
                for (int row = top + 1; row < top + TS - 1 && row < height - 3; ++row)
                    for (int col = left + 1; col < left + TS - 1 && col < width - 3; ++col) {
                        const Pixel* pix = pixel(row, col);
                        const std::size_t at = static_cast<std::size_t>(row - top) * TS + (col - left);
                        // The neighbouring greens read through rix were all set by the green step
                        // above, so they do not depend on this loop's order. Measured samples come
                        // from pix.
                        const Rgb* rix = &rgb[d][at];
                        Rgb& out = rgb[d][at];
                        const int own = cfa_color(row, col);
                        if (own & 1) {
                            const int h = cfa_color(row, col + 1), v = cfa_color(row + 1, col);
                            // The candidates have three slots, so a colour index of 3 is not
                            // written.
                            if (h <= 2)
                                out[h] = ClipSum(pix[0][1] + ((pix[-1][h] + pix[1][h] - rix[-1][1] - rix[1][1]) >> 1));
                            if (v <= 2)
                                out[v] = ClipSum(pix[0][1] + ((pix[-W][v] + pix[W][v] - rix[-TS][1] - rix[TS][1]) >> 1));
                        } else {
                            const int c = 2 - own;
                            out[c] = ClipSum(rix[0][1] + ((pix[-W - 1][c] + pix[-W + 1][c] + pix[W - 1][c] + pix[W + 1][c] -
                                                        rix[-TS - 1][1] - rix[-TS + 1][1] - rix[TS - 1][1] - rix[TS + 1][1] + 1) >>
                                                       2));
                        }
                        if (own <= 2)
                            out[own] = pix[0][own];
                        cielab(out, lab[d][at]);
                    }
            // Homogeneity: how many neighbours of each candidate lie within the smaller
            // candidate's spread of lightness and colour.
            const int ndir[4] = {-1, 1, -TS, TS};
            for (int row = top + 2; row < top + TS - 2 && row < height - 4; ++row)
                for (int col = left + 2; col < left + TS - 2 && col < width - 4; ++col) {
                    const std::size_t at = static_cast<std::size_t>(row - top) * TS + (col - left);
                    int ldiff[2][4];
                    std::int64_t abdiff[2][4];
                    for (int d = 0; d < 2; ++d) {
                        const Lab* lix = &lab[d][at];
                        for (int i = 0; i < 4; ++i) {
                            const Lab& n = lix[ndir[i]];
                            ldiff[d][i] = std::abs(lix[0][0] - n[0]);
                            // Differences can reach about 55000, whose square does not fit in 32
                            // bits.
                            const std::int64_t da = lix[0][1] - n[1], db = lix[0][2] - n[2];
                            abdiff[d][i] = da * da + db * db;
                        }
                    }
                    // The row candidate is judged by its left and right neighbours, the column
                    // candidate by those above and below, and the smaller of the two spreads is
                    // the limit for both. Row differences 10 and 30 and column differences 12 and
                    // 20 give a limit of 20.
                    const int leps = std::min(std::max(ldiff[0][0], ldiff[0][1]), std::max(ldiff[1][2], ldiff[1][3]));
                    const std::int64_t abeps =
                        std::min(std::max(abdiff[0][0], abdiff[0][1]), std::max(abdiff[1][2], abdiff[1][3]));
                    for (int d = 0; d < 2; ++d) {
                        int n = 0;
                        for (int i = 0; i < 4; ++i)
                            n += ldiff[d][i] <= leps && abdiff[d][i] <= abeps;
                        homo[d][at] = static_cast<std::uint8_t>(n);
                    }
                }
            // Each pixel takes the more homogeneous candidate, or both averaged.
            for (int row = top + 3; row < top + TS - 3 && row < height - 5; ++row)
                for (int col = left + 3; col < left + TS - 3 && col < width - 5; ++col) {
                    const std::size_t at = static_cast<std::size_t>(row - top) * TS + (col - left);
                    // Sums the counts of 0 to 4 over a 3 x 3 block, 0 to 36 per candidate, so that
                    // single noisy pixels do not decide.
                    int hm[2] = {};
                    for (int d = 0; d < 2; ++d)
                        for (int y = -1; y <= 1; ++y)
                            for (int x = -1; x <= 1; ++x)
                                hm[d] += homo[d][at + static_cast<std::ptrdiff_t>(y) * TS + x];
                    // Writing into the picture while later tiles still read it is harmless to
                    // them: both candidates carry the measured sample unchanged, and the tiles
                    // read just those samples.
                    Pixel& out = *pixel(row, col);
                    if (hm[0] != hm[1]) {
                        const Rgb& pick = rgb[hm[1] > hm[0]][at];
                        for (int c = 0; c < 3; ++c)
                            out[c] = pick[c];
                    } else {
                        for (int c = 0; c < 3; ++c)
                            out[c] = static_cast<std::uint16_t>((rgb[0][at][c] + rgb[1][at][c]) >> 1);
                    }
                }
        }
}

// Picks one method by quality; bilinear and VNG handle a fourth colour, the other two do not.
// Hence a picture with more than three colours goes to VNG at any quality but 0. Values other than
// 0, 1 and 2 mean AHD.
void State::demosaic()
{
    // Without a filter pattern there are no slots to fill, and the picture is left as it is.
    if (!filters)
        return;
    if (quality == 0)
        bilinear_interpolate();
    else if (quality == 1 || colors > 3)
        vng_interpolate();
    else if (quality == 2)
        pattern_interpolate();
    else
        ahd_interpolate();
}

}  // namespace lxauto
