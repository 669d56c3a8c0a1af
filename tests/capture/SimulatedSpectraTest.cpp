// The spectra of the simulated studio: the chart's reflectances, the room light, the lights'
// bands, the wheels' filters and the backs' sensitivities, and a frame as their integral over
// wavelength.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "common/LXColourDifference.h"
#include "ground/platform/LXSimRigLight.h"
#include "ground/platform/LXSimSpectra.h"
#include "ground/platform/LXZpdevSim.h"

namespace {

double At(const LXSimSpectrum& s, int nm)
{
    return s[static_cast<std::size_t>(nm - kLXSimSpectrumFirstNm)];
}

// The wavelength of a curve's peak and its full width at half maximum, in nm.
struct Peak {
    double nm, width;
};
Peak PeakOf(const LXSimSpectrum& s)
{
    const auto top = std::max_element(s.begin(), s.end());
    const double half = *top / 2;
    std::size_t lo = static_cast<std::size_t>(top - s.begin()), hi = lo;
    while (lo > 0 && s[lo - 1] >= half)
        --lo;
    while (hi + 1 < s.size() && s[hi + 1] >= half)
        ++hi;
    // Half maximum crossed between samples: interpolated on each side.
    auto cross = [&](std::size_t inside, std::size_t outside) {
        return (s[inside] - half) / (s[inside] - s[outside]);
    };
    const double left = lo > 0 ? static_cast<double>(lo) - cross(lo, lo - 1) : 0.0;
    const double right = hi + 1 < s.size() ? static_cast<double>(hi) + cross(hi, hi + 1) : static_cast<double>(hi);
    return {kLXSimSpectrumFirstNm + static_cast<double>(top - s.begin()), right - left};
}

}  // namespace

// Each colour patch reflects a smooth curve between 1 % and 100 % whose colour under the room light
// is the patch's defined colour; the room light is broadband with D65's white.
TEST(SimulatedSpectra, ThePatchesReflectTheirColoursUnderTheRoomsD65)
{
    LXSimSpectrum white{};
    white.fill(1.0);
    const std::array<double, 3> w = LXSimXyzUnderRoom(white);
    EXPECT_NEAR(w[1], 1.0, 1e-12);
    EXPECT_NEAR(w[0] / (w[0] + w[1] + w[2]), 0.3127, 1e-4) << "D65's x";
    EXPECT_NEAR(w[1] / (w[0] + w[1] + w[2]), 0.3290, 1e-4) << "D65's y";
    const LXSimSpectrum& room = LXSimRoomSpectrum();
    double peak = 0;
    for (int nm = 400; nm <= 700; ++nm)
        peak = std::max(peak, At(room, nm));
    for (int nm = 400; nm <= 700; nm += 10)
        EXPECT_GT(At(room, nm), 0.5 * peak) << "broadband at " << nm << " nm";
    for (std::size_t p = 0; p < kLXSimPatches; ++p) {
        SCOPED_TRACE(p);
        const LXSimSpectrum& r = LXSimPatchReflectance(p);
        const std::array<double, 3> want = LXSimLinearSrgbToXyz(LXSimSrgbToLinear(LXZpSimPatchSrgb(static_cast<int>(p))));
        const std::array<double, 3> got = LXSimXyzUnderRoom(r);
        for (std::size_t j = 0; j < 3; ++j)
            EXPECT_NEAR(got[j], want[j], 1e-6 * want[j] + 1e-9) << "XYZ " << j;
        EXPECT_GE(*std::min_element(r.begin(), r.end()), 0.01 - 1e-9);
        EXPECT_LE(*std::max_element(r.begin(), r.end()), 1.0);
        for (std::size_t i = 1; i < r.size(); ++i)
            ASSERT_LT(std::fabs(r[i] - r[i - 1]), 0.01) << "smooth at " << kLXSimSpectrumFirstNm + int(i) << " nm";
        // The reference channels see the patch as its linear sRGB (what every back's matrix
        // renders).
        const std::array<double, 3> linear = LXSimSrgbToLinear(LXZpSimPatchSrgb(static_cast<int>(p)));
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(LXSimIntegral(room, r, LXSimSensorSensitivity(c)), linear[c], 2e-4) << "channel " << c;
    }
}

// Each light channel is a narrow band at the wavelength of its name, a laser's far narrower than
// an LED's; a channel without a wavelength is white. The filters pass their colours.
TEST(SimulatedSpectra, LightsAreNarrowBandsAtTheirNamedWavelengthsAndFiltersPassTheirColours)
{
    const int named[] = {477, 470, 505, 530, 590, 627, 655, 365, 850};
    for (int c = 0; c < 9; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(LXSimChannelWavelength(c), named[c]);
        const Peak led = PeakOf(LXSimChannelSpectrum(c, false)), laser = PeakOf(LXSimChannelSpectrum(c, true));
        EXPECT_EQ(led.nm, named[c]);
        EXPECT_EQ(laser.nm, named[c]);
        EXPECT_NEAR(led.width, 20.0, 0.5);
        EXPECT_NEAR(laser.width, 2.0, 0.3);
    }
    EXPECT_EQ(LXSimChannelWavelength(9), 0);
    for (const bool laser : {false, true}) {
        const LXSimSpectrum& white = LXSimChannelSpectrum(9 + 11 * laser, laser);
        EXPECT_TRUE(std::equal(white.begin(), white.end(), LXSimRoomSpectrum().begin())) << "white, laser " << laser;
    }

    struct Case {
        int slot;
        int passes, stops;  // nm
    } const filters[] = {{1, 650, 520}, {2, 535, 630}, {2, 535, 440}, {3, 450, 560}};
    for (const Case& f : filters) {
        SCOPED_TRACE(f.slot);
        EXPECT_GT(At(LXSimFilterTransmission(f.slot), f.passes), 0.7);
        EXPECT_LT(At(LXSimFilterTransmission(f.slot), f.stops), 0.06);
    }
    EXPECT_EQ(At(LXSimFilterTransmission(0), 500), 1.0);
}

// A frame under narrow bands is the integral over wavelength: at each site of the colour pattern
// a patch gives the sum of the light's spectrum, its reflectance and the site's sensitivity (a
// channel whose sum falls below zero gives nothing), within 2 %; the six bands of the built-in
// tables give six different pictures.
TEST(SimulatedSpectra, AFrameUnderABandIsTheIntegralOfLightReflectanceAndSensitivity)
{
    const LXZpSimModel& model = *LXZpSimFindModel("R6");
    std::vector<std::array<double, 4>> bandMeans;
    for (int channel = 0; channel < 6; ++channel) {
        SCOPED_TRACE(channel);
        const double strength = 2 * kLXSimChannelLight;
        LXSimSpectrum light = LXSimChannelSpectrum(channel, false);
        for (double& v : light)
            v *= strength;
        LXZpSimFrameShape shape;
        shape.model = "R6";
        shape.noise = false;
        shape.exposureMs = 1000;
        shape.fNumber = 2.8;
        shape.light = strength;
        shape.seen = LXSimSeenUnder(light, strength);
        LXZpSimFrameShape closed = shape;
        closed.closedShutter = true;
        const std::vector<std::uint16_t> lit = LXZpSimRenderFrame(shape), dark = LXZpSimRenderFrame(closed);
        int w = 0, h = 0;
        ASSERT_TRUE(LXZpSimFrameSize(shape, w, h));
        const double scale = shape.exposureMs / 100.0 * (8.0 / 2.8) * (8.0 / 2.8);
        std::array<double, 4> means{};
        for (std::size_t p = 0; p < kLXSimPatches; ++p) {
            // A 2 x 2 cell in the middle of the patch: R6's cells are R G / G B.
            const int x = (static_cast<int>(2 * p + 1) * w / 12) & ~1, y = (h / 8) & ~1;
            const int channelOf[4] = {0, 1, 1, 2};
            for (int k = 0; k < 4; ++k) {
                const std::size_t i = static_cast<std::size_t>(y + k / 2) * w + x + k % 2;
                const double got = double(lit[i]) - double(dark[i]);
                const double want = std::max(0.0, scale * LXSimIntegral(light, LXSimPatchReflectance(p),
                                                                        LXZpSimChannelSensitivity(model, channelOf[k])));
                EXPECT_NEAR(got, want, 1.0 + 0.02 * want) << "patch " << p << " site " << k;
                means[static_cast<std::size_t>(k)] += got;
            }
        }
        bandMeans.push_back(means);
    }
    for (std::size_t a = 0; a < bandMeans.size(); ++a)
        for (std::size_t b = a + 1; b < bandMeans.size(); ++b) {
            double differ = 0;
            for (std::size_t k = 0; k < 4; ++k)
                differ = std::max(differ, std::fabs(bandMeans[a][k] - bandMeans[b][k]));
            EXPECT_GT(differ, 50.0) << "bands " << a << " and " << b;
        }
}

// The monochrome channel is a silicon sensor behind infrared-cut glass: broad across the visible
// range, no response beyond the cut. The wheel's three filters in front of it give three planes
// from which the filter set's matrix, fitted to a target of other colours, renders the chart's
// patches within ΔE2000 2 of their colours and white as white; the monochrome back's own matrix
// does the same with planes taken at one exposure (each its filter's share of white).
TEST(SimulatedSpectra, TheFilterSetOnTheMonochromeChannelRendersTheChartThroughItsMatrix)
{
    const LXSimSpectrum& mono = LXSimSensorSensitivity(kLXSimMonoChannel);
    const Peak peak = PeakOf(mono);
    EXPECT_NEAR(peak.nm, 560.0, 10.0);
    EXPECT_GT(peak.width, 150.0) << "panchromatic";
    for (int nm = 420; nm <= 660; nm += 10)
        EXPECT_GT(At(mono, nm), 0.2 * At(mono, static_cast<int>(peak.nm))) << nm << " nm";
    EXPECT_LT(At(mono, 750), 0.01 * At(mono, static_cast<int>(peak.nm))) << "cut off in the infrared";

    const std::array<double, 9> m = LXSimFilterSetMatrix();
    const std::array<double, 3> white = LXSimFilterSetWhite();
    for (std::size_t f = 0; f < 3; ++f)
        EXPECT_NEAR(white[f], LXSimIntegral(LXSimRoomSpectrum(), LXSimFilterTransmission(static_cast<int>(f) + 1), mono),
                    1e-9);
    for (std::size_t r = 0; r < 3; ++r)
        EXPECT_NEAR(m[3 * r] + m[3 * r + 1] + m[3 * r + 2], 1.0, 1e-4) << "white stays white, row " << r;

    // The filter factors expose the planes of white as the back's white point stands.
    const LXZpSimModel& back = *LXZpSimFindModel("R9M");
    ASSERT_TRUE(back.monochrome);
    EXPECT_EQ(back.bayer, 0) << "no colour pattern";
    const LXZpSimWhite point = LXZpSimWhitePoint();
    const double top = std::max({point.rgb[0], point.rgb[1], point.rgb[2]});
    const std::array<double, 3> factors = LXZpSimFilterFactors();
    for (std::size_t f = 0; f < 3; ++f)
        EXPECT_NEAR(factors[f] * white[f], point.rgb[f] / top, 1e-9) << "filter " << f + 1;
    const double whiteTop = std::max({white[0], white[1], white[2]});
    for (std::size_t p = 0; p < kLXSimPatches; ++p) {
        SCOPED_TRACE(p);
        const std::array<double, 3> planes = LXSimFilterSetPlanes(LXSimPatchReflectance(p));
        std::array<double, 3> fitted{}, recorded{};
        for (std::size_t r = 0; r < 3; ++r)
            for (std::size_t c = 0; c < 3; ++c) {
                fitted[r] += m[3 * r + c] * planes[c];
                // The back's matrix takes planes at one exposure: each its share of the filter's white.
                recorded[r] += back.matrix[3 * r + c] * planes[c] * white[c] / whiteTop;
            }
        const std::array<double, 3> scene = LXSimSrgbToLinear(LXZpSimPatchSrgb(static_cast<int>(p)));
        EXPECT_LT(DeltaE2000(LabOfLinear(scene), LabOfLinear(fitted)), 2.0);
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(recorded[c], fitted[c], 1e-4) << "channel " << c;
        // Without the matrix (the planes balanced only) the filters render the chart far off.
        if (p == 1) {
            EXPECT_GT(DeltaE2000(LabOfLinear(scene), LabOfLinear(planes)), 5.0);
        }
    }
}
