// The multispectral road in the darkened studio: the built-in N-shot table's band set (one shot
// per light, ZL477RB to ZL627RD) taken by the real run on the program's simulated rig, each band
// picture holding the chart as the curves of light, reflectance and sensitivity say, and the
// multispectral developer turning the set into the chart's colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "NShotRigFixture.h"
#include "capture/LXCameraGlue.h"
#include "common/LXColourDifference.h"
#include "common/LXRawFixtures.h"
#include "develop/MultispectralDeveloper.h"

namespace {

// A box of a picture of width x height: the middle of colour patch p (0..5), or the ramp's white
// end.
struct Box {
    int x, y, width, height;
};
Box PatchBox(int p, int width, int height)
{
    return {(2 * p + 1) * width / 12 - width / 48, height / 8 - height / 32, width / 24, height / 16};
}
Box RampWhiteBox(int width, int height)
{
    return {width * 97 / 100, height * 5 / 16, width / 50, height / 8};
}

// The light of a shot on the chart: the darkened studio's stray light and, for the share of the
// exposure they were lit, the bands of every bridge's channel at its level.
struct BridgeLight {
    double level;  // 0..1
    bool laser;
};
LXSimSpectrum ShotLight(int channel, const std::vector<BridgeLight>& bridges, double strength)
{
    double lit = 0;
    for (const BridgeLight& b : bridges)
        lit += kLXSimChannelLight * b.level;
    const double share = lit > 0 ? (strength - kLXSimStrayLight) / lit : 0.0;
    LXSimSpectrum light = LXSimRoomLightOf(kLXSimStrayLight).spectrum;
    for (const BridgeLight& b : bridges) {
        const LXSimSpectrum& band = LXSimChannelSpectrum(channel, b.laser);
        for (std::size_t i = 0; i < light.size(); ++i)
            light[i] += share * kLXSimChannelLight * b.level * band[i];
    }
    return light;
}

// The colour-calibration data of a band set, as a colour target calibrates it: a target of
// smooth reflectances (Gaussian bumps of three widths from 380 to 720 nm, rising and falling
// edges from 430 to 680 nm, a white and a grey), each known by its colour under the room light
// (D65) and by what each band sees of it relative to white (bandOf); each band's X, Y and Z are
// the least-squares fit of the target's colours from its bands, the white held exact.
std::string Calibration(std::size_t bands, const std::function<double(std::size_t, const LXSimSpectrum&)>& bandOf,
                        const std::vector<double>& whiteLevels)
{
    std::vector<LXSimSpectrum> target = LXSimCalibrationTarget();
    LXSimSpectrum even{};
    even.fill(0.2);
    target.push_back(even);
    even.fill(1.0);
    target.push_back(even);
    std::vector<std::vector<double>> seen;
    for (const LXSimSpectrum& r : target) {
        std::vector<double> v(bands);
        for (std::size_t k = 0; k < bands; ++k)
            v[k] = bandOf(k, r);
        seen.push_back(v);
    }
    std::vector<std::vector<double>> norm(3, std::vector<double>(bands));
    for (std::size_t c = 0; c < 3; ++c) {
        std::vector<double> a(bands * bands, 0.0), b(bands, 0.0);
        for (std::size_t t = 0; t < target.size(); ++t) {
            const double want = LXSimXyzUnderRoom(target[t])[c];
            const double weight = t + 1 == target.size() ? 1000.0 : 1.0;  // the white
            for (std::size_t i = 0; i < bands; ++i) {
                b[i] += weight * seen[t][i] * want;
                for (std::size_t j = 0; j < bands; ++j)
                    a[i * bands + j] += weight * seen[t][i] * seen[t][j];
            }
        }
        norm[c] = LXSimSolve(a, b);
    }
    std::ostringstream text;
    text << "COLOR-CALIBRATION DATA\nnote, line 1: band set of the simulated rig\nnote, line 2: smooth target\n"
         << "illuminant: D65\nband count: " << bands;
    text.setf(std::ios::fixed);
    text.precision(6);
    const char* const rows[3] = {"X", "Y", "Z"};
    for (std::size_t c = 0; c < 3; ++c) {
        text << "\nnorm. levels to " << rows[c] << ":";
        for (double n : norm[c])
            text << " " << n;
    }
    text << "\nwhite levels:";
    text.precision(2);
    for (double w : whiteLevels)
        text << " " << w;
    text << "\n";
    return text.str();
}

class MultispectralRoadTest : public NShotDefaultRigTest {};

}  // namespace

// The six shots of the built-in table, taken binned (one grey sample per pixel, as a colour back
// does multispectral work) on the default back: each patch's level in each band lies within 2 %
// of the integral of the shot's light, the patch's reflectance and the binned sensitivity; the
// multispectral developer, given the set's calibration by a target of smooth reflectances and
// its white from the ramp's white end, renders every patch within ΔE2000 6 of the scene's colour.
TEST_F(MultispectralRoadTest, TheBuiltInBandSetHoldsTheCurvesLevelsAndDevelopsToTheChartsColours)
{
    LXApp& app = wxGetApp();
    std::remove(m_frameLog.c_str());
    StartRig();
    if (HasFatalFailure())
        return;
    const char* const model = "R746";
    Connect(model, "MSROAD01");
    zpCurrentParams()->siCameraHbin = zpCurrentParams()->siCameraVbin = 2;
    const int before = app.PictureCount();
    const std::vector<LXZpSimFrameShape> frames = RunSixShots();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(frames.size(), 6u);

    const LXZpSimModel& back = *LXZpSimFindModel(model);
    std::array<LXSimSpectrum, 3> sensitivity;
    for (int c = 0; c < 3; ++c)
        sensitivity[static_cast<std::size_t>(c)] = LXZpSimChannelSensitivity(back, c);
    std::vector<std::vector<std::uint16_t>> planes;
    std::vector<double> whiteLevels;
    std::vector<LXSimSpectrum> lights;
    int W = 0, H = 0;
    std::printf("band  patch  level  integral  ratio\n");
    for (int shot = 0; shot < 6; ++shot) {
        SCOPED_TRACE("shot " + std::to_string(shot + 1));
        const LXZpSimFrameShape& shape = frames[static_cast<std::size_t>(shot)];
        ASSERT_EQ(shape.binX, 2);
        ASSERT_EQ(shape.binY, 2);
        ASSERT_EQ(shape.exposureMs, 1000);
        // The levels the run gave shot's channel on each bridge.
        std::vector<BridgeLight> bridges;
        for (int b = 0; b < m_lights->BridgeCount(); ++b) {
            const auto bridge = m_lights->Bridge(b);
            int level = 0;
            for (const LXSimSpiTransfer& t : bridge->transcript)
                if (t.command == 0xF0 + shot)
                    level = std::max<int>(level, t.data);
            if (level > 0)
                bridges.push_back({level / 255.0, bridge->product.find(u"Laser") != std::u16string::npos});
        }
        ASSERT_FALSE(bridges.empty());
        const LXSimSpectrum light = ShotLight(shot, bridges, shape.light);
        const double scale = shape.exposureMs / 100.0 * LXZpSimIsoGain(back, shape.iso) * (8.0 / shape.fNumber) *
                             (8.0 / shape.fNumber);

        // The picture as saved, and the back's dark frame of the same shot.
        LXheader header;
        const wxString path = LXLoadNarrow(app.GetPicture(before + shot)->m_path);
        const std::vector<std::uint16_t> saved = LXReadSamples(path, &header);
        int fw = 0, fh = 0, ax = 0, ay = 0, aw = 0, ah = 0;
        ASSERT_TRUE(LXZpSimFrameSize(shape, fw, fh));
        ASSERT_TRUE(LXZpSimActiveArea(shape, ax, ay, aw, ah));
        ASSERT_EQ(header.m_width, aw);
        ASSERT_EQ(header.m_height, ah);
        ASSERT_EQ(saved.size(), static_cast<std::size_t>(aw) * ah);
        LXZpSimFrameShape closed = shape;
        closed.noise = false;
        closed.closedShutter = true;
        const std::vector<std::uint16_t> dark = LXZpSimRenderFrame(closed);
        std::vector<std::uint16_t> plane(saved.size());
        for (int y = 0; y < ah; ++y)
            for (int x = 0; x < aw; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * aw + x;
                const double v = double(saved[i]) - dark[static_cast<std::size_t>(ay + y) * fw + ax + x];
                plane[i] = static_cast<std::uint16_t>(std::clamp(v, 0.0, 65535.0));
            }
        auto mean = [&](const Box& b) {
            double sum = 0;
            for (int y = b.y; y < b.y + b.height; ++y)
                for (int x = b.x; x < b.x + b.width; ++x)
                    sum += plane[static_cast<std::size_t>(y) * aw + x];
            return sum / (static_cast<double>(b.width) * b.height);
        };
        for (int p = 0; p < 6; ++p) {
            const LXSimSpectrum& r = LXSimPatchReflectance(static_cast<std::size_t>(p));
            // Binned: the red, the two greens and the blue of each cell, each at least none.
            double integral = 0;
            for (int c = 0; c < 3; ++c)
                integral += (c == 1 ? 2.0 : 1.0) *
                            std::max(0.0, scale * LXSimIntegral(light, r, sensitivity[static_cast<std::size_t>(c)])) / 4.0;
            const double level = mean(PatchBox(p, aw, ah));
            std::printf("%-5s %5d %7.1f %9.1f %6.4f\n", kNShotBandNames[shot], p + 1, level,
                        integral, level / integral);
            EXPECT_NEAR(level, integral, 0.02 * integral) << "patch " << p + 1;
        }
        // White: the ramp's white end over its level there.
        const Box wb = RampWhiteBox(aw, ah);
        double white = 0;
        for (int y = wb.y; y < wb.y + wb.height; ++y)
            for (int x = wb.x; x < wb.x + wb.width; ++x)
                white += plane[static_cast<std::size_t>(y) * aw + x] / LXZpSimChartColour(x, y, aw, ah)[1];
        whiteLevels.push_back(white / (static_cast<double>(wb.width) * wb.height));
        lights.push_back(light);
        planes.push_back(std::move(plane));
        W = aw;
        H = ah;
    }

    // The develop of the set, 16-bit sRGB.
    const std::string calPath = m_root.utf8_string() + "/bandset.cal";
    {
        std::ofstream cal(calPath);
        // What a band sees of a reflectance: the binned level under the shot's light, relative
        // to white's.
        auto binned = [&](const LXSimSpectrum& light, const LXSimSpectrum& r) {
            double level = 0;
            for (int c = 0; c < 3; ++c)
                level += (c == 1 ? 2.0 : 1.0) * std::max(0.0, LXSimIntegral(light, r, sensitivity[static_cast<std::size_t>(c)]));
            return level;
        };
        LXSimSpectrum white{};
        white.fill(1.0);
        cal << Calibration(
            lights.size(),
            [&](std::size_t k, const LXSimSpectrum& r) { return binned(lights[k], r) / binned(lights[k], white); },
            whiteLevels);
    }
    MultispectralDeveloper developer;
    ASSERT_EQ(developer.init(6, 1).code, 0);
    const DeveloperError taken = developer.setColorCalibration(calPath.c_str());
    ASSERT_EQ(taken.code, 0) << taken.message;
    std::vector<const std::uint16_t*> addresses;
    for (const auto& p : planes)
        addresses.push_back(p.data());
    std::vector<std::uint16_t> out(3 * static_cast<std::size_t>(W) * H);
    unsigned ow = 0, oh = 0;
    ASSERT_EQ(developer.develop16bpp(out.data(), ow, oh, addresses.data(), 6, static_cast<unsigned>(W),
                                     static_cast<unsigned>(H), 0).code,
              0);
    std::printf("patch  scene sRGB     developed sRGB     dE2000\n");
    for (int p = 0; p < 6; ++p) {
        const Box b = PatchBox(p, W, H);
        std::array<double, 3> linear{};
        for (int y = b.y; y < b.y + b.height; ++y)
            for (int x = b.x; x < b.x + b.width; ++x)
                for (std::size_t c = 0; c < 3; ++c)
                    linear[c] += LXSrgbToLinear(out[3 * (static_cast<std::size_t>(y) * W + x) + c] / 65535.0);
        for (double& v : linear)
            v /= static_cast<double>(b.width) * b.height;
        const std::array<double, 3> scene8 = LXZpSimPatchSrgb(p);
        const double dE = DeltaE2000(LabOf({scene8[0] / 255, scene8[1] / 255, scene8[2] / 255}), LabOfLinear(linear));
        auto srgb8 = [](double v) {
            v = std::clamp(v, 0.0, 1.0);
            return 255 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
        };
        std::printf("%5d  %3.0f,%3.0f,%3.0f    %5.1f,%5.1f,%5.1f    %5.2f\n", p + 1, scene8[0], scene8[1], scene8[2],
                    srgb8(linear[0]), srgb8(linear[1]), srgb8(linear[2]), dE);
        EXPECT_LE(dE, 6.0) << "patch " << p + 1;
    }
}
