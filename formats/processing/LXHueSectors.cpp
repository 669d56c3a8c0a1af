/*
 * Prepares the lookup block for colour correction by hue sector and runs pixels through it. From a
 * record's white point, basic matrix and sector settings it derives fixed-point chroma axes, a map
 * from chroma direction to sector number, and one matrix per sector. Axes and matrices start from
 * the same balanced matrix, while the map depends on the start hues alone. The pixel loop at the
 * end only reads the block, so the tables must be built before it runs.
 */
#include "formats/processing/LXHueSectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// These factors bring (2, -1, -1), (0, 1, -1) and (1, 1, 1) to unit length.
const double kInvSqrt6 = 1.0 / std::sqrt(6.0);
const double kInvSqrt2 = 1.0 / std::sqrt(2.0);
const double kInvSqrt3 = 1.0 / std::sqrt(3.0);

// The opponent basis of the working space: two chroma axes (hue 0 and 90 degrees), neutral axis.
const double kE0[3] = {2.0 * kInvSqrt6, -kInvSqrt6, -kInvSqrt6};
// The components of each chroma axis add up to zero, so a change of hue or chroma leaves the sum
// of red, green and blue alone.
const double kE1[3] = {0.0, kInvSqrt2, -kInvSqrt2};
const double kEn[3] = {kInvSqrt3, kInvSqrt3, kInvSqrt3};

// Agrees with the reciprocal of kDegreesPerRadian to about nine digits only, so the two constants
// are not interchangeable where exact results matter.
constexpr double kRadiansPerDegree = 0.017453292522222223;
// Exact degrees per radian for the map: a chroma direction exactly on a sector's start hue (hue
// 90 for c0 = 0) must land in that sector, not in the one before it.
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
// A sample of 4095 times a coefficient of 1.0 gives 255 x 4096, which is 255 with 12 fractional
// bits.
constexpr double kAxisScale = 255.06227106227107;  // 255 x 4096 / 4095
// At hue 0 this chroma adds 156.155 x 2 / sqrt(6) = 127.5 to red.
constexpr double kRefChroma = 156.1549711024276;   // 255 sqrt(6) / 4
constexpr double kRefLevel = 127.5;

// Turns the balancing routine's zero status into true; on false the callers give up with 10 before
// writing to the block.
bool BalancedMatrix(const PMTRS_STX& record, double out[3][3])
{
    double white[3], basic[3][3];
    for (int k = 0; k < 3; ++k) {
        white[k] = record.afdWhtPtResetRGB[k];
        for (int j = 0; j < 3; ++j)
            basic[k][j] = record.a2fdMatRGBmFromRGBf_Basic[k][j];
    }
    return BalanceColorMatrix(white, basic, out) == 0;
}

// Signed difference a - b in (-180, 180]; both must lie in 0 <= x < 360.
double HueDiff(double a, double b)
{
    // Takes the short way round the circle: 10 - 350 = -340 becomes 20, and 350 - 10 = 340 becomes
    // -20.
    double d = a - b;
    if (d < 0)
        d += 360.0;
    if (d > 180.0)
        d -= 360.0;
    return d;
}

// Zero when the three colours lie in one plane, which means they can't fix a matrix.
double Det3(const double a[3], const double b[3], const double c[3])
{
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]);
}

double Norm3(const double a[3])
{
    return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

// A NaN fails both comparisons and is refused too.
bool ValidHue(double h)
{
    return h >= 0.0 && h < 360.0;
}

} // namespace

// The level is a length along the neutral axis, not a channel value: 127.5 adds about 73.6 to each
// channel. Nothing is clamped, so strong chroma can give negative components.
void HueChromaToRgb(double hue, double chroma, double level, double rgb[3])
{
    const double t = hue * kRadiansPerDegree;
    const double c = chroma * std::cos(t);
    const double s = chroma * std::sin(t);
    for (int k = 0; k < 3; ++k)
        rgb[k] = c * kE0[k] + s * kE1[k] + level * kEn[k];
}

// Multiplies each chroma axis by the balanced matrix in advance, so that one product takes
// unbalanced RGB straight to a chroma coordinate.
std::int16_t BuildChromaAxes(const PMTRS_STX& record, LXlutBlock& block)
{
    double b[3][3];
    if (!BalancedMatrix(record, b))
        return 10;
    const double* axes[2] = {kE0, kE1};
    for (int r = 0; r < 2; ++r)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum += axes[r][k] * b[k][j];
            block.chromaAxes[r][j] = LXRoundSat<std::int32_t>(kAxisScale * sum);
        }
    return 0;
}

namespace {

// The hue in degrees (0 <= H < 360) of every chroma direction (c0, c1) of the map, the same for
// every map: computed once, as it costs far more than the sector search.
const std::vector<double>& MapHues()
{
    // Initialisation of a local static runs once even when several threads arrive together;
    // afterwards the table is only read.
    static const std::vector<double> hues = [] {
        std::vector<double> h(static_cast<std::size_t>(kHueMapSide) * kHueMapSide);
        std::size_t i = 0;
        for (int c0 = -255; c0 <= 255; ++c0)
            for (int c1 = -255; c1 <= 255; ++c1) {
                double hue = std::atan2(static_cast<double>(c1), static_cast<double>(c0)) * kDegreesPerRadian;
                if (hue < 0)
                    hue += 360.0;
                // Keeps the result below 360, as HueDiff requires, should the addition round up to
                // it.
                if (hue >= 360.0)
                    hue = 0.0;
                // Entries follow c0 in the outer loop and c1 in the inner one; BuildHueSectorMap
                // reads them back by a running index and must keep that order.
                h[i++] = hue;
            }
        return h;
    }();
    return hues;
}

// The last map each thread built and the start hues it was built for: the pictures of a folder
// mostly share their sectors, and a thumbnail run builds one map per picture.
struct LastHueMap {
    // Zero matches no valid sector count, so a thread's first call always builds.
    int count = 0;
    double hues[72] = {};
    std::vector<std::int16_t> map;
};

}  // namespace

// Gives each chroma direction the sector whose start hue is the last one at or before it round the
// circle. The search steps between list neighbours, so it relies on the start hues being listed in
// order round the circle.
std::int16_t BuildHueSectorMap(const PMTRS_STX& record, LXlutBlock& block)
{
    const int n = record.siCntSect;
    if (n < 1 || n > kMaxSectors)
        return 10;
    double hues[kMaxSectors];
    for (int i = 0; i < n; ++i) {
        hues[i] = record.afdSectHue[i];
        if (!ValidHue(hues[i]))
            return 10;
    }
    static_assert(kMaxSectors <= 72);
    static_assert(sizeof block.hueSectorMap == sizeof(std::int16_t) * kHueMapSide * kHueMapSide);

    thread_local LastHueMap last;
    // The start hues are the map's only input from the record, so an exact match of count and hues
    // is enough to reuse the copy.
    if (last.count == n && std::equal(hues, hues + n, last.hues)) {
        std::memcpy(block.hueSectorMap, last.map.data(), sizeof block.hueSectorMap);
        return 0;
    }

    const std::vector<double>& mapHues = MapHues();
    std::size_t i = 0;
    // Carried over from cell to cell: neighbouring directions mostly share a sector, so the search
    // usually ends at once.
    int f = 0;
    for (int c0 = -255; c0 <= 255; ++c0) {
        for (int c1 = -255; c1 <= 255; ++c1) {
            const double hue = mapHues[i++];
            // The bound ends the search even where no sector satisfies both tests, as with a
            // single sector or equal start hues.
            for (int step = 0; step <= n; ++step) {
                // With starts 0, 120, 240 and f = 0, hue 130 is past start 1, so f becomes 1;
                // start 2 still lies 110 ahead, and the search stops.
                if (HueDiff(hue, hues[f]) < 0) {
                    f = (f - 1 + n) % n;
                } else {
                    const int m = (f + 1) % n;
                    if (HueDiff(hues[m], hue) > 0)
                        break;
                    f = m;
                }
            }
            block.hueSectorMap[c0 + 255][c1 + 255] = static_cast<std::int16_t>(f);
        }
    }
    last.count = n;
    std::copy(hues, hues + n, last.hues);
    last.map.assign(&block.hueSectorMap[0][0], &block.hueSectorMap[0][0] + kHueMapSide * kHueMapSide);
    return 0;
}

// A singular system is not an error: it returns 0 with nonsingular false and x untouched, so
// callers must test both. Bad arguments return 10.
std::int16_t SolveLinear(int n, const double* const* rows, const double* b, double* x, bool& nonsingular)
{
    nonsingular = false;
    if (n < 1 || !rows || !b || !x)
        return 10;
    for (int i = 0; i < n; ++i)
        if (!rows[i])
            return 10;

    // The factors overwrite this copy; the caller's rows stay intact for the residual check.
    std::vector<double> a(static_cast<std::size_t>(n) * n);
    auto A = [&](int i, int j) -> double& { return a[static_cast<std::size_t>(i) * n + j]; };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            A(i, j) = rows[i][j];

    // Crout decomposition with implicit partial pivoting: each row weighted by 1 / its largest
    // magnitude when the pivot is chosen.
    std::vector<double> scale(n);
    std::vector<int> perm(n);
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        for (int j = 0; j < n; ++j)
            big = std::max(big, std::fabs(A(i, j)));
        if (big == 0.0)
            return 0;  // a row of zeros: singular
        scale[i] = 1.0 / big;
    }
    bool regular = true;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            double sum = A(i, j);
            for (int k = 0; k < i; ++k)
                sum -= A(i, k) * A(k, j);
            A(i, j) = sum;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i < n; ++i) {
            double sum = A(i, j);
            for (int k = 0; k < j; ++k)
                sum -= A(i, k) * A(k, j);
            A(i, j) = sum;
            const double weighted = scale[i] * std::fabs(sum);
            if (weighted >= big) {  // the last candidate wins a tie
                big = weighted;
                imax = i;
            }
        }
        if (imax != j) {
            // The whole row moves, including multipliers already stored left of the diagonal, so
            // the factors stay consistent.
            for (int k = 0; k < n; ++k)
                std::swap(A(imax, k), A(j, k));
            // One way is enough, since row j is finished and its weight isn't read again.
            scale[imax] = scale[j];
        }
        perm[j] = imax;
        if (A(j, j) == 0.0) {
            A(j, j) = 1e-20;
            regular = false;
        }
        if (j != n - 1) {
            const double inv = 1.0 / A(j, j);
            for (int i = j + 1; i < n; ++i)
                A(i, j) *= inv;
        }
    }
    if (!regular)
        return 0;

    // Solves in place from the stored factors, replaying the row exchanges in the order they were
    // made, then substituting backwards.
    auto substitute = [&](std::vector<double>& v) {
        for (int i = 0; i < n; ++i) {
            const int ip = perm[i];
            double sum = v[ip];
            v[ip] = v[i];
            for (int k = 0; k < i; ++k)
                sum -= A(i, k) * v[k];
            v[i] = sum;
        }
        for (int i = n - 1; i >= 0; --i) {
            double sum = v[i];
            for (int k = i + 1; k < n; ++k)
                sum -= A(i, k) * v[k];
            v[i] = sum / A(i, i);
        }
    };
    // Computes A v - b from the original rows, in long double because nearly equal terms cancel
    // here.
    auto residual = [&](const std::vector<double>& v, std::vector<double>& r) {
        double squares = 0.0;
        for (int i = 0; i < n; ++i) {
            long double sum = -static_cast<long double>(b[i]);
            for (int k = 0; k < n; ++k)
                sum += static_cast<long double>(rows[i][k]) * v[k];
            r[i] = static_cast<double>(sum);
            squares += r[i] * r[i];
        }
        return squares;
    };

    std::vector<double> sol(b, b + n);
    substitute(sol);
    std::vector<double> r(n);
    const double before = residual(sol, r);
    // One refinement step: solving for the residual turns r into the estimated error of sol. The
    // corrected solution is kept only if its squared residual is smaller.
    substitute(r);
    std::vector<double> improved(n);
    for (int i = 0; i < n; ++i)
        improved[i] = sol[i] - r[i];
    std::vector<double> r2(n);
    if (residual(improved, r2) < before)
        sol = improved;
    std::copy(sol.begin(), sol.end(), x);
    nonsingular = true;
    return 0;
}

// Each sector's matrix keeps white fixed and takes its two bounding start colours to their
// adjusted targets. Neighbouring sectors share the target of their common start, so their
// corrections meet there. A single sector is refused with 70, because both its bounds coincide.
// Matrices are written as they are solved, so a refusal at a later sector leaves earlier ones in
// the block.
std::int16_t BuildSectorMatrices(const PMTRS_STX& record, LXlutBlock& block)
{
    double b[3][3];
    if (!BalancedMatrix(record, b))
        return 10;
    const int n = record.siCntSect;
    if (n < 1 || n > kMaxSectors)
        return 70;
    // The second row of an RGB to XYZ matrix holds the luminance weights.
    double y[3];
    for (int k = 0; k < 3; ++k)
        y[k] = record.a2fdMatXYZcieFromRGBm[1][k];

    auto target = [&](int s, double rgb[3]) {
        double h = record.afdSectHue[s] + record.afdSectHueShift[s];
        if (h < 0)
            h += 360.0;
        if (h > 360.0)
            h -= 360.0;
        // A chroma setting of 0.2 gives 156.155 x 1.2 = 187.4. Settings below -1 stop at grey, as
        // a negative chroma would turn up as the opposite hue.
        const double chroma = std::max(0.0, kRefChroma * (1.0 + record.afdSectChroma[s]));
        const double level = std::max(0.0, kRefLevel * (1.0 + record.afdSectLight[s]));
        HueChromaToRgb(h, chroma, level, rgb);
    };

    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        double white[3] = {255.0, 255.0, 255.0};
        double si[3], sj[3], ti[3], tj[3];
        HueChromaToRgb(record.afdSectHue[i], kRefChroma, kRefLevel, si);
        HueChromaToRgb(record.afdSectHue[j], kRefChroma, kRefLevel, sj);
        target(i, ti);
        target(j, tj);

        // Sectors whose start colours are dependent but for round-off (start hues equal or 180
        // degrees apart) are refused as singular: the exact-zero pivot test would miss them
        // and the solution would be huge garbage.
        if (std::fabs(Det3(white, si, sj)) < 1e-6 * Norm3(white) * Norm3(si) * Norm3(sj))
            return 70;

        // The source colours form the rows, so each solve yields one output channel's row of the
        // matrix; the right-hand side holds that channel of white and of both targets.
        const double* rows[3] = {white, si, sj};
        double x[3][3];
        for (int c = 0; c < 3; ++c) {
            const double rhs[3] = {255.0, ti[c], tj[c]};
            bool regular = false;
            if (SolveLinear(3, rows, rhs, x[c], regular) != 0)
                return 60;
            if (!regular)
                return 70;
        }

        double p[3][3];
        // Folding the balanced matrix in here lets one product do both balance and sector
        // correction; 4096 then stands for 1.0.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p[r][c] = x[r][0] * b[0][c] + x[r][1] * b[1][c] + x[r][2] * b[2][c];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                block.sectorMatrices[i][r][c] = LXRoundSat<std::int32_t>(4096.0 * p[r][c]);
        // The fourth row gives the luminance of the corrected colour directly from the unbalanced
        // input.
        for (int c = 0; c < 3; ++c)
            block.sectorMatrices[i][3][c] =
                LXRoundSat<std::int32_t>(4096.0 * (y[0] * p[0][c] + y[1] * p[1][c] + y[2] * p[2][c]));
    }
    return 0;
}

// Input triples are red, green, blue and output triples blue, green, red. All three channels are
// scaled with the same o[3] before the gamma table is read.
void LXDevelopColorPixels(const LXlutBlock& luts, const std::uint16_t* rgb, std::uint8_t* bgr,
                          std::size_t count)
{
    int o[4];
    for (std::size_t i = 0; i < count; ++i, rgb += 3, bgr += 3) {
        LXColorPixel(luts, rgb[0], rgb[1], rgb[2], o);
        bgr[0] = luts.gamma8[LXToneScale(luts, o[2], o[3])];
        bgr[1] = luts.gamma8[LXToneScale(luts, o[1], o[3])];
        bgr[2] = luts.gamma8[LXToneScale(luts, o[0], o[3])];
    }
}
