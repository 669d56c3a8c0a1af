// The multispectral develop kernels: encodings at both depths, the luminance rule, clamping,
// orientation, the transfer tables, and agreement with LittleCMS.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "engine/develop/MultispectralKernels.h"

namespace {

// Three bands whose levels sum to the D50 white at full scale (sample 65535).
const double kLevels[3][3] = {  // [band][X, Y, Z]
    {0.45, 0.25, 0.02},
    {0.35, 0.65, 0.12},
    {0.16421, 0.10, 0.68519},
};

// Runs a kernel over pixels given as band samples, and keeps its coefficients and table.
struct Kernel {
    // Each coefficient is a band's level divided by `white`, so a band sample equal to `white`
    // adds exactly its level. With all three bands at `white` the pixel comes to X 0.96421, Y 1.0
    // and Z 0.82519, the D50 white.
    explicit Kernel(int space, bool d50 = true, double white = 65535)
    {
        EXPECT_EQ(table.build(static_cast<unsigned>(space)).code, 0);
        for (int k = 0; k < 3; ++k) {
            xc[k] = kLevels[k][0] / white;
            yc[k] = kLevels[k][1] / white;
            zc[k] = kLevels[k][2] / white;
        }
        in.colorSpace = space;
        in.d50Calibration = d50;
        in.bandCount = 3;
        // The input points into this object's own arrays and table. A copied Kernel would still
        // read the coefficients of the one it was copied from, so the tests build each one in
        // place.
        in.xCoef = xc;
        in.yCoef = yc;
        in.zCoef = zc;
        in.table = &table;
    }
    // Coefficients that make X, Y, Z of a pixel its three samples divided by `scale`.
    void Direct(double scale)
    {
        // The arrays that `in` already points at are rewritten in place, so the next Run uses the
        // new values. Clearing first drops the band mix that the constructor put there.
        for (int k = 0; k < 3; ++k) {
            xc[k] = yc[k] = zc[k] = 0;
        }
        xc[0] = yc[1] = zc[2] = 1 / scale;
    }
    // Splits the pixels into one plane per band, runs the kernel of the sample's depth and returns
    // three output samples per pixel. The height is the pixel count divided by `width`, so the
    // count must be a whole multiple of a width that is not zero. The result is returned by value,
    // so it outlives later runs of the same Kernel.
    template <class Sample>
    std::vector<Sample> Run(const std::vector<std::array<std::uint16_t, 3>>& pixels, unsigned width,
                            int orientation = 0)
    {
        planes.assign(3, std::vector<std::uint16_t>(pixels.size()));
        for (std::size_t i = 0; i < pixels.size(); ++i)
            for (int k = 0; k < 3; ++k)
                planes[k][i] = pixels[i][k];
        // Taken anew on each run, after the planes are assigned, since a new pixel count may move
        // their storage.
        pointers = {planes[0].data(), planes[1].data(), planes[2].data()};
        in.planes = pointers.data();
        in.width = width;
        in.height = static_cast<unsigned>(pixels.size() / width);
        in.orientation = orientation;
        // The fill marks samples that the kernel leaves unwritten. In 8 bits it is cut to 0x5A.
        std::vector<Sample> out(pixels.size() * 3, Sample(0x5A5A));
        // The choice has to be made at compile time: the output pointer has the type of only one
        // of the two kernels.
        if constexpr (sizeof(Sample) == 1)
            RunKernel8(in, out.data());
        else
            RunKernel16(in, out.data());
        return out;
    }
    TransferTable table;
    double xc[3], yc[3], zc[3];
    KernelInput in;
    std::vector<std::vector<std::uint16_t>> planes;
    std::vector<const std::uint16_t*> pointers;
};

constexpr std::uint16_t kFull = 65535;

}  // namespace

TEST(MultispectralKernels, TransferTables)
{
    struct Case {
        unsigned space;
        // Both ends of the range have an entry, hence the odd one: 60001 entries over 0 to 1.5
        // give 60000 steps, or 40000 per unit of input.
        std::uint32_t entries;
        double range, exactBelow;
        double (*curve)(double);
    } cases[] = {
        {0, 60001, 1.5, 0, LabCurve},         {1, 60001, 1.0, 0, SrgbCurve},
        {2, 60001, 1.0, 0.00174, GammaCurve}, {3, 60001, 1.0, 0.00174, GammaCurve},
        {4, 66001, 1.0, 0, ProPhotoCurve},
    };
    for (const auto& c : cases) {
        TransferTable t;
        ASSERT_EQ(t.build(c.space).code, 0);
        EXPECT_EQ(t.entryCount, c.entries);
        EXPECT_EQ(t.inputRange, c.range);
        EXPECT_EQ(t.indexScale, (c.entries - 1) / c.range);
        EXPECT_EQ(t.exactBelow, c.exactBelow);
        EXPECT_EQ(t.curve, c.curve);
        // The last entry sits exactly on the end of the range, so it must equal the curve there to
        // the last bit.
        EXPECT_EQ(t.values[c.entries - 1], c.curve(c.range));
    }
    TransferTable bad;
    // A space above 4 is refused with code 1, and the table stays empty.
    EXPECT_EQ(bad.build(5).code, 1);
    EXPECT_EQ(bad.entryCount, 0u);

    // The curves at hand-worked points.
    EXPECT_NEAR(116 * LabCurve(0.18), 49.4961, 1e-4);
    // 0.008 lies under the CIELAB threshold (6/29)^3, about 0.00886, so the straight part applies
    // and gives about 0.0623. This curve leaves out the usual offset of 16/116, so 116 times it is
    // L* itself and 0 maps to 0.
    EXPECT_DOUBLE_EQ(LabCurve(0.008), 0.008 * (29.0 / 6) * (29.0 / 6) / 3);
    // 0.003 is under the sRGB threshold of about 0.0031308, so this checks the straight part, and
    // 0.18 below checks the power part.
    EXPECT_DOUBLE_EQ(SrgbCurve(0.003), 12.92 * 0.003);
    EXPECT_NEAR(SrgbCurve(0.18), 0.4614, 1e-4);
    // 1/1024 is under the ProPhoto threshold of 1/512, where the curve is a line of slope 16.
    EXPECT_DOUBLE_EQ(ProPhotoCurve(1.0 / 1024), 16.0 / 1024);
    // Input above 1 is held at full scale.
    EXPECT_DOUBLE_EQ(ProPhotoCurve(2), 1.0);
    for (auto* f : {LabCurve, SrgbCurve, GammaCurve, ProPhotoCurve})
        EXPECT_EQ(f(-0.5), 0.0);
}

TEST(MultispectralKernels, BlackWhiteAndBrighterThanWhiteAtBothDepths)
{
    for (int space = 0; space <= 4; ++space) {
        Kernel k(space);
        // Black is 0 in CIELAB too, because a* and b* are stored as signed numbers with zero at 0,
        // not at mid-scale.
        EXPECT_EQ(k.Run<std::uint8_t>({{0, 0, 0}}, 1), (std::vector<std::uint8_t>{0, 0, 0})) << space;
        EXPECT_EQ(k.Run<std::uint16_t>({{0, 0, 0}}, 1), (std::vector<std::uint16_t>{0, 0, 0})) << space;
        // Twice the white levels give what the white levels give (scaled down to Y = 1).
        Kernel w(space, true, 30000);
        EXPECT_EQ(w.Run<std::uint8_t>({{60000, 60000, 60000}}, 1), w.Run<std::uint8_t>({{30000, 30000, 30000}}, 1))
            << space;
        EXPECT_EQ(w.Run<std::uint16_t>({{60000, 60000, 60000}}, 1), w.Run<std::uint16_t>({{30000, 30000, 30000}}, 1))
            << space;
    }
    // All bands at their white level, level sums the D50 white: CIELAB white, at twice it too.
    Kernel lab(kSpaceCielab, true, 30000);
    // L* 100 takes the whole unsigned scale, 255 or 65535, while a neutral a* and b* stay 0.
    EXPECT_EQ(lab.Run<std::uint8_t>({{30000, 30000, 30000}}, 1), (std::vector<std::uint8_t>{255, 0, 0}));
    EXPECT_EQ(lab.Run<std::uint16_t>({{30000, 30000, 30000}}, 1), (std::vector<std::uint16_t>{65535, 0, 0}));
    EXPECT_EQ(lab.Run<std::uint8_t>({{60000, 60000, 60000}}, 1), (std::vector<std::uint8_t>{255, 0, 0}));
}

TEST(MultispectralKernels, GreysAndClampedValues)
{
    // Samples taken as X, Y, Z x 100000; a D50 grey of Y 0.18 has L* 49.50.
    Kernel lab(kSpaceCielab);
    lab.Direct(100000);
    // X 0.17356 and Z 0.14853 are 0.18 of the D50 white's, so a* and b* vanish. L* 49.496 times
    // 2.55 is 126.2, stored as 126, and times 655.35 it is 32437.3, stored as 32437.
    EXPECT_EQ(lab.Run<std::uint8_t>({{17356, 18000, 14853}}, 1), (std::vector<std::uint8_t>{126, 0, 0}));
    EXPECT_EQ(lab.Run<std::uint16_t>({{17356, 18000, 14853}}, 1), (std::vector<std::uint16_t>{32437, 0, 0}));
    // a* and b* beyond -128..127 are clamped: 127 and -128, or 32512 and -32768 in 16 bits.
    struct Case {
        const char* name;
        std::array<std::uint16_t, 3> xyz;
        // Index of the sample checked: 1 is a*, 2 is b*. In the first case X is 0.6222 of the
        // white and Y is 0.1, so a* is 500 x (0.8537 - 0.4642), about 195, well past 127.
        int channel;
        // The bit pattern of the signed value, since the output is held in unsigned samples: -128
        // reads as 0x80, and as 0x8000 once multiplied by 256.
        std::uint8_t lab8;
        std::uint16_t lab16;
    } cases[] = {
        {"a* above 127", {60000, 10000, 8252}, 1, 127, 32512},
        {"a* below -128", {0, 50000, 41260}, 1, 0x80, 0x8000},
        {"b* above 127", {57853, 60000, 0}, 2, 127, 32512},
        {"b* below -128", {964, 1000, 65535}, 2, 0x80, 0x8000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lab.Run<std::uint8_t>({c.xyz}, 1)[c.channel], c.lab8) << c.name;
        EXPECT_EQ(lab.Run<std::uint16_t>({c.xyz}, 1)[c.channel], c.lab16) << c.name;
    }

    // sRGB with a D65 calibration: a white-balanced grey of Y 0.18 is 118 in every channel.
    Kernel srgb(kSpaceSrgb, false);
    srgb.Direct(10000);
    // The samples are 0.18 of the D65 white (0.9505, 1, 1.089). The sRGB curve gives 0.4614, and
    // 0.4614 x 255 = 117.7 rounds to 118.
    EXPECT_EQ(srgb.Run<std::uint8_t>({{1711, 1800, 1960}}, 1), (std::vector<std::uint8_t>{118, 118, 118}));
    // Pure X: red above 1 gives full scale, negative green 0.
    const auto red8 = srgb.Run<std::uint8_t>({{9000, 0, 0}}, 1);
    const auto red16 = srgb.Run<std::uint16_t>({{9000, 0, 0}}, 1);
    // Y is 0 here, so the luminance rule does not scale the pixel down and the channels reach the
    // clamp as they are: red about 3.24 x 0.9 = 2.9, green about -0.97 x 0.9 = -0.87.
    EXPECT_EQ(red8[0], 255);
    EXPECT_EQ(red8[1], 0);
    EXPECT_EQ(red16[0], 65535);
    EXPECT_EQ(red16[1], 0);
}

TEST(MultispectralKernels, OrientationPlacesEveryPixelOnce)
{
    // A 4 x 3 picture whose pixels are told apart by their luminance.
    std::vector<std::array<std::uint16_t, 3>> pixels;
    // Y runs from 1000 to 56000 of 65535, in steps wide enough to keep the twelve L* values apart
    // even in 8 bits.
    for (std::uint16_t i = 0; i < 12; ++i)
        pixels.push_back({0, static_cast<std::uint16_t>(1000 + 5000 * i), 0});
    Kernel k(kSpaceCielab);
    k.Direct(65535);
    const auto plain = k.Run<std::uint8_t>(pixels, 4, 0);
    auto L = [&](std::size_t x, std::size_t y) { return plain[3 * (y * 4 + x)]; };
    struct Case {
        // Read from the corners below: 1 is a quarter turn anticlockwise, 2 a half turn and 3 a
        // quarter turn clockwise. The quarter turns make the output 3 wide and 4 high.
        int orientation;
        unsigned outWidth;
        // Where the input's top-left, top-right and bottom-left pixels land (column, row).
        std::array<unsigned, 2> topLeft, topRight, bottomLeft;
    } cases[] = {
        {0, 4, {0, 0}, {3, 0}, {0, 2}},
        {1, 3, {0, 3}, {0, 0}, {2, 3}},
        {2, 4, {3, 2}, {0, 2}, {3, 0}},
        {3, 3, {2, 0}, {2, 3}, {0, 0}},
    };
    // A multiset keeps the count of each level, so a pixel written twice in place of another
    // changes it.
    std::multiset<std::uint8_t> all;
    for (std::size_t i = 0; i < 12; ++i)
        all.insert(plain[3 * i]);
    // The placement checks mean something only if no two pixels share a level.
    ASSERT_EQ(std::set<std::uint8_t>(all.begin(), all.end()).size(), 12u);
    for (const auto& c : cases) {
        const auto out = k.Run<std::uint16_t>(pixels, 4, c.orientation);
        const auto out8 = k.Run<std::uint8_t>(pixels, 4, c.orientation);
        auto at = [&](std::array<unsigned, 2> p) { return out8[3 * (p[1] * c.outWidth + p[0])]; };
        EXPECT_EQ(at(c.topLeft), L(0, 0)) << c.orientation;
        EXPECT_EQ(at(c.topRight), L(3, 0)) << c.orientation;
        EXPECT_EQ(at(c.bottomLeft), L(0, 2)) << c.orientation;
        std::multiset<std::uint8_t> seen;
        for (std::size_t i = 0; i < 12; ++i)
            seen.insert(out8[3 * i]);
        EXPECT_EQ(seen, all) << c.orientation;  // each pixel written exactly once
        // Looked for in the 16-bit output, where a real sample is much less likely to equal the
        // fill than in 8 bits.
        EXPECT_EQ(std::count(out.begin(), out.end(), std::uint16_t(0x5A5A)), 0) << c.orientation;
    }
}

TEST(MultispectralKernels, ManyRowsOnManyCoresGiveTheSamePicture)
{
    // Wide enough for the rows to be spread over the cores.
    const unsigned width = 1024, height = 256;
    std::vector<std::array<std::uint16_t, 3>> pixels(width * height);
    // A fixed seed gives the same picture on every run.
    std::mt19937 rng(7);
    for (auto& p : pixels)
        p = {std::uint16_t(rng()), std::uint16_t(rng()), std::uint16_t(rng())};
    for (int space = 0; space <= 4; ++space) {
        Kernel k(space);
        const auto whole = k.Run<std::uint16_t>(pixels, width, 3);
        // The same pixels one row at a time.
        for (unsigned y : {0u, 100u, 255u}) {
            std::vector<std::array<std::uint16_t, 3>> row(pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
            const auto one = k.Run<std::uint16_t>(row, width, 0);
            for (unsigned x = 0; x < width; x += 97) {
                // Orientation 3 puts input (x, y) at column height - 1 - y, row x.
                const std::size_t o = 3 * (std::size_t(x) * height + (height - 1 - y));
                // For input (97, 100) the output column is 155 and the row 97, so o = 3 x (97 x
                // 256 + 155) = 74961.
                EXPECT_EQ(whole[o], one[3 * x]) << space;
                EXPECT_EQ(whole[o + 2], one[3 * x + 2]) << space;
            }
        }
    }
}

namespace {

struct Reference {
    const char* name;
    int space;
    cmsCIExyY white;
    cmsCIExyYTRIPLE primaries;
    int curveType;             // 0: gamma 563/256; 1: sRGB; 4: ProPhoto
};

// The profile's curves run from encoded to linear values, the inverse of the kernels' curves. The
// caller must close the returned profile.
cmsHPROFILE MakeProfile(const Reference& r)
{
    cmsToneCurve* curve = nullptr;
    if (r.curveType == 1) {
        // The order is gamma, a, b, c, d: (a x + b)^gamma from d upwards and c x below it. The
        // break at 0.04045 encoded is 0.04045 / 12.92 = 0.0031308 linear.
        const double p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
        curve = cmsBuildParametricToneCurve(nullptr, 4, p);
    } else if (r.curveType == 4) {
        const double p[5] = {1.8, 1, 0, 1.0 / 16, 1.0 / 32};
        curve = cmsBuildParametricToneCurve(nullptr, 4, p);
    } else {
        curve = cmsBuildGamma(nullptr, 563.0 / 256.0);
    }
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&r.white, &r.primaries, curves);
    // The profile holds its own copies, and the three channels share one curve, so it is freed
    // once.
    cmsFreeToneCurve(curve);
    return profile;
}

}  // namespace

// X, Y, Z made with a D50 calibration, converted by the kernels and by LittleCMS (cmsXYZ2Lab, and
// double XYZ transforms to profiles built here): 8-bit outputs agree within 1.
TEST(MultispectralKernels, AgreeWithLittleCms)
{
    const cmsCIExyY d50 = {0.3457, 0.3585, 1.0}, d65 = {0.3127, 0.3290, 1.0};
    const Reference refs[] = {
        {"sRGB", kSpaceSrgb, d65, {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}}, 1},
        {"Adobe RGB", kSpaceAdobeRgb, d65, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}, 0},
        {"Wide Gamut RGB", kSpaceWideGamut, d50, {{0.7347, 0.2653, 1}, {0.1152, 0.8264, 1}, {0.1566, 0.0177, 1}}, 0},
        {"ProPhoto RGB", kSpaceProPhoto, d50, {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}}, 4},
    };
    // A grid of band samples over the whole range, and its X, Y, Z.
    std::vector<std::array<std::uint16_t, 3>> pixels;
    // Step 32 would be 65536, which wraps to 0 in 16 bits, hence the limit to 65535. The grid has
    // 33 x 33 x 33 = 35937 pixels, run below as rows of 33.
    for (int a = 0; a <= 32; ++a)
        for (int b = 0; b <= 32; ++b)
            for (int c = 0; c <= 32; ++c)
                pixels.push_back({std::uint16_t(std::min(a * 2048, 65535)), std::uint16_t(std::min(b * 2048, 65535)),
                                  std::uint16_t(std::min(c * 2048, 65535))});
    std::vector<cmsCIEXYZ> xyz;
    for (const auto& p : pixels) {
        cmsCIEXYZ v = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            // The same coefficients as the default Kernel's, summed in double. Y does not rise
            // above the white's, so the luminance rule, which LittleCMS lacks, does not enter the
            // comparison.
            v.X += p[k] * (kLevels[k][0] / 65535);
            v.Y += p[k] * (kLevels[k][1] / 65535);
            v.Z += p[k] * (kLevels[k][2] / 65535);
        }
        xyz.push_back(v);
    }

    {
        Kernel k(kSpaceCielab);
        const auto out8 = k.Run<std::uint8_t>(pixels, 33);
        const auto out16 = k.Run<std::uint16_t>(pixels, 33);
        const cmsCIEXYZ white = {0.96421, 1.0, 0.82519};
        int worst8 = 0;
        double worst16 = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            cmsCIELab lab;
            cmsXYZ2Lab(&white, &lab, &xyz[i]);
            // cmsXYZ2Lab does not limit a* and b*, so the reference is clamped as the kernel
            // clamps.
            const double ref[3] = {lab.L, std::clamp(lab.a, -128.0, 127.0), std::clamp(lab.b, -128.0, 127.0)};
            for (int c = 0; c < 3; ++c) {
                // The signed casts undo the storage in unsigned samples: 0x80 becomes -128 again.
                const double got8 = c == 0 ? out8[3 * i] / 2.55 : static_cast<std::int8_t>(out8[3 * i + c]);
                const double got16 = c == 0 ? out16[3 * i] / 655.35 : static_cast<std::int16_t>(out16[3 * i + c]) / 256.0;
                // Turns a difference in L*, a* or b* back into steps of the output, the unit of
                // the limit below.
                const double scale8 = c == 0 ? 2.55 : 1, scale16 = c == 0 ? 655.35 : 256;
                worst8 = std::max(worst8, static_cast<int>(std::lround(std::abs(got8 - ref[c]) * scale8)));
                worst16 = std::max(worst16, std::abs(got16 - ref[c]) * scale16);
            }
        }
        std::printf("CIELAB against cmsXYZ2Lab: largest difference %d (8 bits), %.2f (16 bits)\n", worst8, worst16);
        EXPECT_LE(worst8, 1);
    }

    cmsHPROFILE xyzProfile = cmsCreateXYZProfile();
    for (const Reference& r : refs) {
        cmsHPROFILE rgb = MakeProfile(r);
        // Relative colorimetric maps the D50 white to the profile's own white, matching a kernel
        // with a D50 calibration. The flag keeps LittleCMS from replacing the exact steps with a
        // precomputed approximation.
        cmsHTRANSFORM xf = cmsCreateTransform(xyzProfile, TYPE_XYZ_DBL, rgb, TYPE_RGB_DBL,
                                              INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
        ASSERT_NE(xf, nullptr) << r.name;
        std::vector<double> ref(pixels.size() * 3);
        cmsDoTransform(xf, xyz.data(), ref.data(), static_cast<cmsUInt32Number>(pixels.size()));
        Kernel k(r.space, true);
        const auto out8 = k.Run<std::uint8_t>(pixels, 33);
        const auto out16 = k.Run<std::uint16_t>(pixels, 33);
        int worst8 = 0, worst16 = 0;
        for (std::size_t i = 0; i < ref.size(); ++i) {
            // Double output is not limited, so colours outside the gamut fall below 0 or above 1,
            // where the kernel clamps.
            const double v = std::clamp(ref[i], 0.0, 1.0);
            worst8 = std::max(worst8, std::abs(out8[i] - static_cast<int>(std::floor(v * 255 + 0.5))));
            worst16 = std::max(worst16, std::abs(out16[i] - static_cast<int>(std::floor(v * 65535 + 0.5))));
        }
        std::printf("%s from a D50 calibration against LittleCMS: largest difference %d (8 bits), %d (16 bits)\n",
                    r.name, worst8, worst16);
        // Only the 8-bit difference is held to a limit; the 16-bit one is just printed.
        EXPECT_LE(worst8, 1) << r.name;
        cmsDeleteTransform(xf);
        cmsCloseProfile(rgb);
    }
    cmsCloseProfile(xyzProfile);
}
