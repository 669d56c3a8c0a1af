/*
 * Turns band planes into finished colour samples: the planes, weighted by per-band coefficients,
 * are summed to X, Y and Z, luminance is limited to 1, and each pixel is converted to CIELAB or
 * one of four RGB spaces. TransferTable::build samples the space's curve beforehand, so that the
 * pixel loop can mostly look values up; the table must belong to the colour space of the kernel
 * input. The kernels choose the space once, through templates, and divide the input rows into
 * bands. MeanOfMosaicCells stands apart and smooths a single plane in place.
 */
#include "engine/develop/MultispectralKernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/develop/LXRowBands.h"
#include "engine/develop/LXTryAlloc.h"

// This is the CIE lightness function with its constant 4/29 already taken off, so L* is simply 116
// times the result: v = 1 gives 25/29, hence 100. In the differences for a* and b* the constant
// cancels anyway. Both branches give 2/29 at the limit (6/29)^3, so the curve has no step there.
double LabCurve(double v)
{
    if (v < 0)
        return 0;
    if (v <= (6.0 / 29.0) * (6.0 / 29.0) * (6.0 / 29.0))
        return v * (29.0 / 6.0) * (29.0 / 6.0) / 3.0;
    return std::cbrt(v) - 4.0 / 29.0;
}

double SrgbCurve(double v)
{
    if (v < 0)
        return 0;
    // The two branches meet here at about 0.0393.
    if (v <= 0.00304)
        return 12.92 * v;
    return 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

double GammaCurve(double v)
{
    // The test for negatives is needed because pow yields NaN for a negative base with a
    // fractional exponent.
    return v < 0 ? 0 : std::pow(v, 0.4547069271758437);
}

double ProPhotoCurve(double v)
{
    if (v < 0)
        return 0;
    // At 1/512 both branches give 0.03125, the linear one as 16/512 and the power as 2 to the -5.
    if (v < 1.0 / 512.0)
        return 16 * v;
    if (v < 1)
        return std::pow(v, 1 / 1.8);
    return 1;
}

DeveloperError TransferTable::build(unsigned colorSpace)
{
    struct Setting {
        double (*curve)(double);
        std::uint32_t entries;
        double range, exactBelow;
    };
    // The index is the colour-space code, so the rows must keep the order of codes 0 to 4. CIELAB
    // reaches to 1.5 because X and Z relative to white can exceed 1 even when Y does not.
    static const Setting settings[] = {
        {LabCurve, 60001, 1.5, 0},
        {SrgbCurve, 60001, 1.0, 0},
        {GammaCurve, 60001, 1.0, 0.00174},
        {GammaCurve, 60001, 1.0, 0.00174},
        {ProPhotoCurve, 66001, 1.0, 0},
    };
    if (colorSpace >= std::size(settings))
        return DeveloperError{1, {}};
    const Setting& s = settings[colorSpace];
    auto table = LXTryAllocate<double>(s.entries);
    if (!table)
        return DeveloperError{5, "Memory allocation failure"};
    // One entry fewer than the count spans the range, so the last entry falls exactly on its end.
    // For CIELAB the scale is 60000 / 1.5 = 40000, and entry 40000 holds the curve at v = 1.
    const double scale = (s.entries - 1) / s.range;
    for (std::uint32_t i = 0; i < s.entries; ++i)
        table[i] = s.curve(i / scale);
    // The members are replaced only after the new values are complete; a failed allocation leaves
    // the previous table usable.
    entryCount = s.entries;
    exactBelow = s.exactBelow;
    inputRange = s.range;
    indexScale = scale;
    values = std::move(table);
    curve = s.curve;
    return {};
}

namespace {

// The D50 white of CIELAB.
constexpr double kWhiteX = 0.96421;
constexpr double kWhiteZ = 0.82519;

using Matrix = double[3][3];

// Rows give linear red, green and blue, columns take X, Y and Z. The D50 versions expect X, Y, Z
// relative to the D50 white: for 0.96421, 1, 0.82519 the red row of kSrgbD50 gives about 1.
const Matrix kSrgbD65 = {{3.241, -1.5374, -0.4986}, {-0.9692, 1.876, 0.0416}, {0.0556, -0.204, 1.057}};
const Matrix kSrgbD50 = {{3.1338561, -1.6168667, -0.4906146},
                         {-0.9787684, 1.9161415, 0.033454},
                         {0.0719453, -0.2289914, 1.4052427}};
const Matrix kAdobeD65 = {{2.041369, -0.5649464, -0.3446944},
                          {-0.969266, 1.8760108, 0.041556},
                          {0.0134474, -0.1183897, 1.0154096}};
const Matrix kAdobeD50 = {{1.9624274, -0.6105343, -0.3413404},
                          {-0.9787684, 1.9161415, 0.033454},
                          {0.0286869, -0.1406752, 1.3487655}};
const Matrix kWideGamut = {{1.4628067, -0.1840623, -0.2743606},
                           {-0.5217933, 1.4472381, 0.0677227},
                           {0.0349342, -0.096893, 1.2884099}};
const Matrix kProPhoto = {{1.3459433, -0.2556075, -0.0511118},
                          {-0.5445989, 1.5081673, 0.0205351},
                          {0, 0, 1.2118128}};

const Matrix& MatrixOf(int space, bool d50)
{
    switch (space) {
    case kSpaceSrgb:
        return d50 ? kSrgbD50 : kSrgbD65;
    case kSpaceAdobeRgb:
        return d50 ? kAdobeD50 : kAdobeD65;
    case kSpaceWideGamut:
        return kWideGamut;
    // CIELAB also lands here, as Converter must bind its matrix reference to something; its
    // conversion never reads the matrix.
    default:
        return kProPhoto;
    }
}

// Encoding of the samples of one depth.
template <class Sample>
struct Depth;

template <>
struct Depth<std::uint8_t> {
    static constexpr double kRgbScale = 255;
    static constexpr double kLScale = 2.55;
    static constexpr double kAbScale = 1;
};

template <>
struct Depth<std::uint16_t> {
    // Full scale for L* is 100 x 655.35 = 65535, while a* and b* use 256 steps per unit, so -128
    // becomes -32768 and 127 becomes 32512.
    static constexpr double kRgbScale = 65535;
    static constexpr double kLScale = 655.35;
    static constexpr double kAbScale = 256;
};

// a* or b* clamped to -128..127, scaled, rounded half away from zero, as the depth's signed type.
template <class Sample>
Sample SignedSample(double v)
{
    // The cast truncates toward zero, so the half must carry the value's sign. At 8 bits, -10.5
    // becomes -11 and is stored as 245; at 16 bits it is -2688, stored as 62848.
    v = std::clamp(v, -128.0, 127.0) * Depth<Sample>::kAbScale;
    const auto whole = static_cast<std::int32_t>(v >= 0 ? v + 0.5 : v - 0.5);
    return static_cast<Sample>(whole);  // two's complement of the signed value
}

// Converts X, Y, Z (after the clamp and the luminance rule) of one pixel to three samples.
template <int Space, class Sample>
struct Converter {
    explicit Converter(const KernelInput& in)
        : table(*in.table), values(in.table->values.get()), m(MatrixOf(Space, in.d50Calibration))
    {
    }

    // Expects v of at least 0, and at most 1 for the RGB spaces, or the index would leave the
    // table. Adding 0.5 picks the nearest entry.
    double Transfer(double v) const
    {
        if constexpr (Space == kSpaceCielab) {
            // X and Z have no upper clamp, so beyond the table's range of 1.5 the curve is
            // computed directly.
            return v <= 1.5 ? values[static_cast<std::size_t>(v * table.indexScale + 0.5)] : LabCurve(v);
        } else if constexpr (Space == kSpaceAdobeRgb || Space == kSpaceWideGamut) {
            // Near zero the gamma curve is too steep for the table: its first step, from 0 to
            // 1/60000, already rises to about 0.0067, some 440 levels of 65535. The limit is the
            // same 0.00174 as in the table settings.
            return v <= 0.00174 ? GammaCurve(v) : values[static_cast<std::size_t>(v * table.indexScale + 0.5)];
        } else {
            return values[static_cast<std::size_t>(v * table.indexScale + 0.5)];
        }
    }

    void operator()(double X, double Y, double Z, Sample* out) const
    {
        if constexpr (Space == kSpaceCielab) {
            const double gx = Transfer(X / kWhiteX), gy = Transfer(Y), gz = Transfer(Z / kWhiteZ);
            const double L = std::clamp(116 * gy, 0.0, 100.0);
            out[0] = static_cast<Sample>(static_cast<std::uint32_t>(L * Depth<Sample>::kLScale + 0.5));
            out[1] = SignedSample<Sample>(500 * (gx - gy));
            out[2] = SignedSample<Sample>(200 * (gy - gz));
        } else {
            for (int c = 0; c < 3; ++c) {
                // The clamp brings colours outside the target space to its edge and keeps the
                // lookup inside the table.
                const double v = std::clamp(m[c][0] * X + m[c][1] * Y + m[c][2] * Z, 0.0, 1.0);
                out[c] = static_cast<Sample>(static_cast<std::uint32_t>(Transfer(v) * Depth<Sample>::kRgbScale + 0.5));
            }
        }
    }

    const TransferTable& table;
    const double* values;
    const Matrix& m;
};

// Runs input rows [y0, y1): the pixels of a row go to the output from its start place on, one
// step apart. X, Y and Z are summed band after band over runs of pixels, so that each plane is
// read as one stream; every pixel's sums still add the bands in their order.
template <int Space, class Sample>
void RunRows(const KernelInput& in, Sample* out, std::size_t y0, std::size_t y1)
{
    // The sums live in stack buffers of this length; a row 600 pixels wide is done in runs of 256,
    // 256 and 88.
    constexpr std::ptrdiff_t kRun = 256;
    const unsigned n = in.bandCount;
    const std::ptrdiff_t w = in.width, h = in.height;
    const std::ptrdiff_t W = in.orientation % 2 ? h : w, H = in.orientation % 2 ? w : h;
    // Signed arithmetic is required, as two orientations walk backwards through the output.
    std::ptrdiff_t step = 1;
    switch (in.orientation) {
    case 1:
        step = -W;
        break;
    case 2:
        step = -1;
        break;
    case 3:
        step = W;
        break;
    default:
        break;
    }
    // These arrays rely on a band count of at most 20, which PrepareDevelop has checked.
    const std::uint16_t* planes[20];
    double xc[20], yc[20], zc[20];
    for (unsigned k = 0; k < n; ++k) {
        planes[k] = in.planes[k];
        xc[k] = in.xCoef[k];
        yc[k] = in.yCoef[k];
        zc[k] = in.zCoef[k];
    }
    const Converter<Space, Sample> convert(in);
    double X[kRun], Y[kRun], Z[kRun];
    for (std::ptrdiff_t y = static_cast<std::ptrdiff_t>(y0); y < static_cast<std::ptrdiff_t>(y1); ++y) {
        std::ptrdiff_t place = 0;  // output pixel of input pixel (0, y)
        switch (in.orientation) {
        case 1:
            // A 3 x 2 input becomes 2 wide and 3 high: row 0 starts at place 4 and steps by -2
            // through 4, 2, 0, and row 1 takes 5, 3, 1. Different input rows fill different output
            // pixels, so bands of rows can run side by side without a lock.
            place = (H - 1) * W + y;
            break;
        case 2:
            place = (H - 1 - y) * W + (W - 1);
            break;
        case 3:
            place = W - 1 - y;
            break;
        default:
            place = y * W;
            break;
        }
        const std::size_t row = static_cast<std::size_t>(y) * in.width;
        for (std::ptrdiff_t x0 = 0; x0 < w; x0 += kRun) {
            const std::ptrdiff_t m = std::min(kRun, w - x0);
            std::fill(X, X + m, 0.0);
            std::fill(Y, Y + m, 0.0);
            std::fill(Z, Z + m, 0.0);
            for (unsigned k = 0; k < n; ++k) {
                const std::uint16_t* p = planes[k] + row + x0;
                const double cx = xc[k], cy = yc[k], cz = zc[k];
                for (std::ptrdiff_t i = 0; i < m; ++i) {
                    const double s = p[i];
                    X[i] += s * cx;
                    Y[i] += s * cy;
                    Z[i] += s * cz;
                }
            }
            // The place carries on from one run to the next and is reset only for a new input row.
            for (std::ptrdiff_t i = 0; i < m; ++i, place += step) {
                // Negative sums are cut to 0 first, because CIELAB turns them straight into table
                // indices.
                double px = std::max(X[i], 0.0), py = std::max(Y[i], 0.0), pz = std::max(Z[i], 0.0);
                // Dividing all three by Y caps luminance at 1 but keeps their ratios: 1.2, 1.25,
                // 1.0 becomes 0.96, 1, 0.8. Clamping Y alone would shift the hue.
                if (py > 1) {
                    px /= py;
                    pz /= py;
                    py = 1;
                }
                convert(px, py, pz, out + 3 * place);
            }
        }
    }
}

template <int Space, class Sample>
void RunSpace(const KernelInput& in, Sample* out)
{
    // Rows of at least 64 K pixels per thread are worth one.
    const std::size_t minRows = std::max<std::size_t>(1, 65536 / std::max(1u, in.width));
    LXForEachBand(in.height, minRows,
                  [&](std::size_t y0, std::size_t y1) { RunRows<Space, Sample>(in, out, y0, y1); });
}

template <class Sample>
void Run(const KernelInput& in, Sample* out)
{
    // Choosing the space here, once per picture, keeps this switch out of the pixel loop.
    switch (in.colorSpace) {
    case kSpaceCielab:
        return RunSpace<kSpaceCielab>(in, out);
    case kSpaceSrgb:
        return RunSpace<kSpaceSrgb>(in, out);
    case kSpaceAdobeRgb:
        return RunSpace<kSpaceAdobeRgb>(in, out);
    case kSpaceWideGamut:
        return RunSpace<kSpaceWideGamut>(in, out);
    default:
        return RunSpace<kSpaceProPhoto>(in, out);
    }
}

}  // namespace

void RunKernel8(const KernelInput& in, std::uint8_t* out)
{
    Run(in, out);
}

void RunKernel16(const KernelInput& in, std::uint16_t* out)
{
    Run(in, out);
}

// Replaces each sample with the rounded mean of itself, its right neighbour and the two samples
// below them. A null plane or a zero side does nothing.
void MeanOfMosaicCells(std::uint16_t* plane, unsigned width, unsigned height)
{
    if (plane == nullptr || width == 0 || height == 0)
        return;
    // Each row is worked out from its own samples and those of the row below as they were; the
    // last row takes the row above, whose samples are kept before they are replaced.
    std::vector<std::uint16_t> own(width), above(width);
    for (unsigned y = 0; y < height; ++y) {
        std::uint16_t* row = plane + static_cast<std::size_t>(y) * width;
        std::copy(row, row + width, own.begin());
        // Rows are handled from the top, so the row below still has its original samples. The last
        // row uses the saved originals of the row above, and a single row is paired with itself.
        const std::uint16_t* other = y + 1 < height ? row + width : (height > 1 ? above.data() : own.data());
        for (unsigned x = 0; x < width; ++x) {
            // The last column takes its left neighbour instead; in a plane one pixel wide the
            // sample pairs with itself.
            const unsigned x2 = x + 1 < width ? x + 1 : (width > 1 ? x - 1 : x);
            // The 2 rounds the division by 4 to nearest: 10, 11, 12, 12 sum to 47 with it and give
            // 11. Four samples of 65535 give 65535 again, so the narrowing loses nothing.
            const unsigned sum = 2u + own[x] + own[x2] + other[x] + other[x2];
            row[x] = static_cast<std::uint16_t>(sum / 4);
        }
        // The swap keeps this row's originals as the next row's above without another copy; own is
        // refilled at the start of the next pass.
        own.swap(above);
    }
}
