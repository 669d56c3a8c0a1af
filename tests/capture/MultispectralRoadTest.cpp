// The multispectral road in the darkened studio: the built-in N-shot table's band set (one shot
// per light, ZL477RB to ZL627RD) taken by the real run on the program's simulated rig, each band
// picture holding the chart as the curves of light, reflectance and sensitivity say, and the
// multispectral develop, with the simulated rig's own calibration, turning the set into the
// chart's colours, in the developer and through the main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/timer.h>

#include "NShotRigFixture.h"
#include "engine/app/LXMonitorProfile.h"
#include "engine/capture/LXCameraGlue.h"
#include "common/LXColourDifference.h"
#include "common/LXRawFixtures.h"
#include "common/LXScreenShots.h"
#include "engine/develop/MultispectralDeveloper.h"
#include "ui/dialogs/lxSFFDialog.h"
#include "ui/dialogs/lxSFFTabs.h"
#include "ground/platform/LXSimBandCalibration.h"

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

class MultispectralRoadTest : public NShotDefaultRigTest {};

}  // namespace

// The six shots of the built-in table, taken binned (one grey sample per pixel, as a colour back
// does multispectral work) on the default back: each patch's level in each band lies within 2 %
// of the integral of the shot's light, the patch's reflectance and the binned sensitivity; the
// simulated rig's calibration of the set (a target of smooth reflectances fitted from the
// simulator's curves) holds the white the ramp's white end shows in each band, and with it the
// multispectral developer renders every patch within ΔE2000 2.5 of the scene's colour.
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
        planes.push_back(std::move(plane));
        W = aw;
        H = ah;
    }

    // The develop of the set, 16-bit sRGB, with the simulated rig's own calibration of its band
    // set on this back (made from the simulator's curves, not from the chart).
    const std::string calPath = m_root.utf8_string() + "/bandset.cal";
    {
        std::ofstream cal(calPath);
        cal << LXSimRigCalibrationText(model);
    }
    MultispectralDeveloper developer;
    ASSERT_EQ(developer.init(6, 1).code, 0);
    const DeveloperError taken = developer.setColorCalibration(calPath.c_str());
    ASSERT_EQ(taken.code, 0) << taken.message;
    // The calibration's white of each band is the white the run's pictures hold.
    {
        unsigned bands = 0;
        int space = 0;
        std::uint8_t matrix = 0, defaultWhite = 0, customWhite = 0;
        double scale = 0, levels[20] = {};
        char calib[769] = {};
        ASSERT_EQ(developer.getStatus(bands, space, matrix, defaultWhite, customWhite, scale, calib, nullptr, levels).code,
                  0);
        for (std::size_t k = 0; k < whiteLevels.size(); ++k)
            EXPECT_NEAR(levels[k], whiteLevels[k], 0.02 * whiteLevels[k]) << "band " << k + 1;
    }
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
        EXPECT_LE(dE, 2.5) << "patch " << p + 1;
    }
}

namespace {

// The mean of each channel (0..1) of each box of a picture file as ImageMagick reads it: with
// `convert` given after the file (a profile to convert to, a colour space), or the picture's
// numbers as they stand without.
std::vector<std::array<double, 3>> BoxMeans(const std::string& file, const std::vector<Box>& boxes,
                                            const std::vector<std::string>& convert)
{
    std::vector<std::string> argv = {"convert", file};
    argv.insert(argv.end(), convert.begin(), convert.end());
    for (const char* a : {"-write", "mpr:picture", "+delete"})
        argv.push_back(a);
    for (const Box& b : boxes)
        for (const std::string& a : {std::string("("), std::string("mpr:picture"), std::string("-crop"),
                                     std::to_string(b.width) + "x" + std::to_string(b.height) + "+" +
                                         std::to_string(b.x) + "+" + std::to_string(b.y),
                                     std::string("+repage"), std::string(")")})
            argv.push_back(a);
    for (const char* a : {"-precision", "10", "-format", "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]\n", "info:"})
        argv.push_back(a);
    const LXToolResult r = LXRunTool(argv);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::array<double, 3>> means;
    std::istringstream lines(r.output);
    for (std::array<double, 3> m{}; lines >> m[0] >> m[1] >> m[2];)
        means.push_back(m);
    EXPECT_EQ(means.size(), boxes.size()) << r.output;
    means.resize(boxes.size(), {NAN, NAN, NAN});
    return means;
}

// CIELab (D50 white) of a linear sRGB colour: its XYZ carried from D65 to D50 by Bradford's
// adaptation, as the profiles' connection space has it.
std::array<double, 3> LabD50OfLinear(const std::array<double, 3>& rgb)
{
    const double X65 = 0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2];
    const double Y65 = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double Z65 = 0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2];
    const double X = 1.0478112 * X65 + 0.0228866 * Y65 - 0.0501270 * Z65;
    const double Y = 0.0295424 * X65 + 0.9904844 * Y65 - 0.0170491 * Z65;
    const double Z = -0.0092345 * X65 + 0.0150436 * Y65 + 0.7521316 * Z65;
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    const double fx = f(X / 0.96422), fy = f(Y), fz = f(Z / 0.82521);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// The numbers (0..1) of the pixels of boxes of one size, as ImageMagick reads a picture: every
// pixel, row by row, or with `side` an even pick of side x side of them (its -sample).
std::vector<std::vector<std::array<double, 3>>> BoxPixels(const std::string& file, const std::vector<Box>& boxes,
                                                          int side = 0)
{
    std::vector<std::string> argv = {"convert", file, "-write", "mpr:picture", "+delete"};
    for (const Box& b : boxes) {
        for (const std::string& a : {std::string("("), std::string("mpr:picture"), std::string("-crop"),
                                     std::to_string(b.width) + "x" + std::to_string(b.height) + "+" +
                                         std::to_string(b.x) + "+" + std::to_string(b.y),
                                     std::string("+repage")})
            argv.push_back(a);
        if (side > 0) {
            argv.push_back("-sample");
            argv.push_back(std::to_string(side) + "x" + std::to_string(side) + "!");
        }
        argv.push_back(")");
    }
    for (const char* a : {"-append", "-depth", "16", "txt:-"})
        argv.push_back(a);
    const LXToolResult r = LXRunTool(argv);
    EXPECT_EQ(r.exitCode, 0) << r.output.substr(0, 500);
    const int perBox = side > 0 ? side * side : boxes.empty() ? 0 : boxes[0].width * boxes[0].height;
    std::vector<std::vector<std::array<double, 3>>> pixels(boxes.size());
    std::istringstream lines(r.output);
    std::size_t n = 0;
    for (std::string line; std::getline(lines, line);) {
        int x = 0, y = 0;
        double v[3] = {};
        if (std::sscanf(line.c_str(), "%d,%d: (%lf,%lf,%lf", &x, &y, &v[0], &v[1], &v[2]) != 5)
            continue;
        const std::size_t box = perBox > 0 ? n++ / static_cast<std::size_t>(perBox) : boxes.size();
        if (box < boxes.size())
            pixels[box].push_back({v[0] / 65535, v[1] / 65535, v[2] / 65535});
    }
    for (const auto& p : pixels)
        EXPECT_EQ(p.size(), static_cast<std::size_t>(perBox)) << r.output.substr(0, 500);
    return pixels;
}

// XYZ (D50 white 0.9642, 1, 0.8249) of a CIELab colour of the D50 white, and back.
std::array<double, 3> XyzOfLabD50(const std::array<double, 3>& lab)
{
    auto g = [](double t) { return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29); };
    const double fy = (lab[0] + 16) / 116;
    return {0.96422 * g(fy + lab[1] / 500), g(fy), 0.82521 * g(fy - lab[2] / 200)};
}
// Linear sRGB of XYZ of the D50 white: Bradford's adaptation back to D65, then sRGB's matrix.
std::array<double, 3> LinearOfXyzD50(const std::array<double, 3>& d50)
{
    const double X = 0.9555766 * d50[0] - 0.0230393 * d50[1] + 0.0631636 * d50[2];
    const double Y = -0.0282895 * d50[0] + 1.0099416 * d50[1] + 0.0210077 * d50[2];
    const double Z = 0.0122982 * d50[0] - 0.0204830 * d50[1] + 1.3299098 * d50[2];
    return {3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z, -0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z,
            0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z};
}
std::array<double, 3> LabD50OfXyz(const std::array<double, 3>& xyz)
{
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    const double fx = f(xyz[0] / 0.96422), fy = f(xyz[1]), fz = f(xyz[2] / 0.82521);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// LittleCMS's transicc reading a picture's pixels through its profile: per box, the CIELab (D50)
// of the mean XYZ of the pixels, each turned into XYZ by the profile.
std::vector<std::array<double, 3>> LabThroughProfile(const std::string& profile,
                                                     const std::vector<std::vector<std::array<double, 3>>>& boxes)
{
    std::ostringstream input;
    input.precision(10);
    for (const auto& box : boxes)
        for (const auto& c : box)
            input << 255 * c[0] << " " << 255 * c[1] << " " << 255 * c[2] << "\n";
    const std::string in = profile + ".in";
    std::ofstream(in) << input.str();
    const LXToolResult r = LXRunTool({"sh", "-c", "transicc -t1 -n -i'" + profile + "' -o*XYZ < '" + in + "'"});
    std::remove(in.c_str());
    EXPECT_EQ(r.exitCode, 0) << r.output.substr(0, 500);
    std::istringstream lines(r.output);
    std::vector<std::array<double, 3>> labs;
    for (const auto& box : boxes) {
        std::array<double, 3> sum{};
        std::size_t n = 0;
        for (std::string line; n < box.size() && std::getline(lines, line);) {
            std::array<double, 3> xyz{};
            if (!(std::istringstream(line) >> xyz[0] >> xyz[1] >> xyz[2]))
                continue;
            for (std::size_t c = 0; c < 3; ++c)
                sum[c] += xyz[c] / 100;
            ++n;
        }
        EXPECT_EQ(n, box.size()) << r.output.substr(0, 500);
        for (double& v : sum)
            v /= std::max<std::size_t>(n, 1);
        labs.push_back(LabD50OfXyz(sum));
    }
    return labs;
}

// The CIELab numbers of the pixels of a box of a 16-bit CIELab TIFF of ours as they stand (L*
// 0..100 over 0..65535, a* and b* signed 16-bit in 256ths), row by row, read from its one strip.
std::vector<std::array<double, 3>> OwnLab(const std::vector<std::uint8_t>& b, int width, const Box& box)
{
    auto u16 = [&](std::size_t at) { return at + 2 <= b.size() ? unsigned(b[at] | b[at + 1] << 8) : 0u; };
    auto u32 = [&](std::size_t at) { return at + 4 <= b.size() ? std::uint32_t(u16(at) | u16(at + 2) << 16) : 0u; };
    std::size_t data = 0;
    const std::size_t dir = u32(4);
    for (unsigned i = 0; i < u16(dir); ++i)
        if (u16(dir + 2 + 12 * i) == 273)
            data = u32(dir + 2 + 12 * i + 8);
    std::vector<std::array<double, 3>> labs;
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x) {
            const std::size_t at = data + 6 * (static_cast<std::size_t>(y) * width + x);
            labs.push_back({u16(at) / 655.35, static_cast<std::int16_t>(u16(at + 2)) / 256.0,
                            static_cast<std::int16_t>(u16(at + 4)) / 256.0});
        }
    return labs;
}

// One road of the test: the back, its binning, and whether a dark frame was taken before the run.
struct Road {
    const char* model;
    int binning;
    bool darkFirst;
};

// The colour spaces of the develop, by their code (the dialog's items in order).
const char* const kSpaceNames[5] = {"CIELAB", "sRGB", "Adobe RGB", "Wide Gamut RGB", "ProPhoto RGB"};

}  // namespace

class MultispectralWindowRoad : public NShotDefaultRigTest, public ::testing::WithParamInterface<Road> {};

// The whole multispectral road through the main window, in the darkened studio, as a new user
// takes it: (a dark frame first, with Capture > Capture Dark,) Capture > Use N-Shot Table, F8 for
// the built-in table's six bands, then Pictures > Develop Multispectral Color with the six bands
// ticked, the simulated rig's calibration (written when the rig was attached, and listed in the
// dialog) and 16 bits, once for each colour space the dialog offers. Outside readers judge every
// picture written against the chart, each through the profile the picture carries: ImageMagick
// converting it to sRGB and LittleCMS's transicc turning its numbers into CIELab (tificc
// renders the L*a*b* picture): every colour patch within ΔE2000 2.5 of the chart's defined
// colour and the mean within 1.2, the chart's greys (its mid grey, its ramp at a quarter, a half
// and three quarters) neutral and at their level within 2 %; the L*a*b* picture as rendered within
// ΔE2000 1.5 of its own numbers. The status line names each picture written.
// Without a dark frame the bands hold the back's black level, which the develop takes off as
// their files state it (it used to develop them as stored and render the chart pink). A picture
// in Adobe RGB, Wide Gamut or ProPhoto used to be written without its profile and tagged sRGB,
// the L*a*b* picture without its white point, and the bands of a colour back left at Binning 1
// to be developed site by site, a colour checkerboard.
TEST_P(MultispectralWindowRoad, TheBandSetDevelopsToTheChartsColoursInEveryColourSpace)
{
    LX_REQUIRE_TOOL("convert");
    LX_REQUIRE_TOOL("transicc");
    LX_REQUIRE_TOOL("tificc");
    const Road& road = GetParam();
    LXApp& app = wxGetApp();
    std::remove(m_frameLog.c_str());
    // The program's colour folders in the test's home; the rig writes the calibration of the
    // backs the switches name, as at a program's start.
    const wxString savedCalFolder = app.m_colorCalFolder, savedColorFolder = app.m_colorFolder;
    app.m_colorCalFolder = m_root + "/program/ZP Color Calibration Files/";
    app.m_colorFolder = m_home + "/.local/share/icc/";
    MakeDirectories(app.m_colorCalFolder);
    MakeDirectories(app.m_colorFolder);
    LXEnsureStandardProfiles(app.m_colorFolder);
    struct Restore {
        LXApp& app;
        wxString cal, colour;
        ~Restore()
        {
            app.m_colorCalFolder = cal;
            app.m_colorFolder = colour;
        }
    } restore{app, savedCalFolder, savedColorFolder};
    LXSimSwitchValues sim = LXSimSwitches();
    sim.cameraSimModel = road.model;
    LXSetSimSwitches(sim);
    StartRig();
    sim.cameraSimModel.clear();
    LXSetSimSwitches(sim);
    ASSERT_FALSE(HasFatalFailure());
    const wxString calibration = app.m_colorCalFolder + "Simulated rig " + road.model + ".txt";
    ASSERT_TRUE(wxFileExists(calibration)) << calibration;
    Connect(road.model, std::string("ROAD") + road.model);
    zpCurrentParams()->siCameraHbin = zpCurrentParams()->siCameraVbin = static_cast<std::uint8_t>(road.binning);
    ASSERT_EQ(m_frame->QueueCapture(false), 0);
    m_frame->SetupAccelerators();
    m_frame->Show();
    ASSERT_TRUE(LXWaitUntilMapped(*m_frame));
    // A dark frame is taken at the exposure of the camera's last capture: with a dark frame
    // first, the set is taken once, the dark frame then, and the set again, whose bands the dark
    // frame corrects.
    const int runs = road.darkFirst ? 2 : 1;
    for (int run = 1; run <= runs; ++run) {
        if (run == 2) {
            m_dialogs.QueueButton(wxOK);   // "To calibrate the dark level select OK ..."
            m_dialogs.QueueButton(wxYES);  // "Is the lens capped?"
            ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Capture", "Capture Dark                                D"}));
            const PMTRS_STX* params = wxGetApp().GetCurrentCamera().second;
            ASSERT_NE(params, nullptr);
            EXPECT_NE(wxString(params->achFileCorDark).Find("_01000d"), wxNOT_FOUND) << params->achFileCorDark;
            app.m_useNShotTable = 0;
        }
        const int before = app.PictureCount();
        ASSERT_TRUE(StartRunByHand());
        ASSERT_TRUE(WaitForRunEnd(static_cast<std::size_t>(6 * run)));
        ASSERT_EQ(app.PictureCount(), before + 6);
        for (int k = 0; k < 6; ++k) {
            const PMTRS_STX* p = app.GetPicture(before + k)->m_header.m_params;
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(LXField(p->darkDone), run == 2 ? 1 : 0) << "band " << k + 1;
        }
    }
    const int bands = app.PictureCount() - 6;  // the set developed: the last six pictures
    // Each band was lit for the whole of its exposure, as the simulated rig saw it.
    for (const LXZpSimFrameShape& f : DeliveredFrames()) {
        if (!f.closedShutter) {
            EXPECT_NEAR(f.light, kFullShotLight, 0.005 * kFullShotLight) << "frame " << f.frameNumber;
        }
    }

    const std::string roadName = std::string(road.model) + (road.binning > 1 ? " binned" : " unbinned") +
                                 (road.darkFirst ? ", dark first" : "");
    const wxString srgbProfile = app.m_colorFolder + kLXSrgbProfileName;
    for (int space : {1, 2, 3, 4, 0}) {
        SCOPED_TRACE(kSpaceNames[space]);
        const wxString outputName = wxString::Format("road_%d%s", space, road.darkFirst ? "_dark" : "");
        // The develop set-up, opened from its menu item; its controls set while it is shown, and
        // its "Develop Multispectral" button clicked.
        bool shown = false, clicked = false;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (wxWindow* w : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<lxSFFDialog*>(w);
                if (dialog == nullptr || !dialog->IsModal() || !dialog->IsShownOnScreen())
                    continue;
                timer.Stop();
                shown = true;
                lxSFFTabs& t = *dialog->m_tabs;
                EXPECT_EQ(t.m_colorCalibration->GetStringSelection(), wxString("Simulated rig ") + road.model + ".txt");
                EXPECT_EQ(t.m_wavelengths->GetCount(), static_cast<unsigned>(bands + 6));
                for (unsigned i = static_cast<unsigned>(bands); i < t.m_wavelengths->GetCount(); ++i) {
                    t.m_wavelengths->Check(i, true);
                    wxCommandEvent toggled(wxEVT_CHECKLISTBOX, t.m_wavelengths->GetId());
                    toggled.SetEventObject(t.m_wavelengths);
                    toggled.SetInt(static_cast<int>(i));
                    t.m_wavelengths->ProcessWindowEvent(toggled);
                }
                t.m_outputColorSpace->SetSelection(space);
                wxCommandEvent choice(wxEVT_CHOICE, t.m_outputColorSpace->GetId());
                choice.SetEventObject(t.m_outputColorSpace);
                choice.SetInt(space);
                t.m_outputColorSpace->ProcessWindowEvent(choice);
                t.m_multispectral16Bit->SetValue(true);
                wxCommandEvent sixteen(wxEVT_CHECKBOX, t.m_multispectral16Bit->GetId());
                sixteen.SetEventObject(t.m_multispectral16Bit);
                sixteen.SetInt(1);
                t.m_multispectral16Bit->ProcessWindowEvent(sixteen);
                t.m_outputFileText->ChangeValue(outputName);
                clicked = LXRealClick(*dialog->m_okButton);
                return;
            }
        });
        timer.Start(100);
        app.m_lastDevelopedPath.clear();
        const std::size_t asked = m_dialogs.Requests().size();
        ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Pictures", "Develop Multispectral Color"}));
        timer.Stop();
        ASSERT_TRUE(shown);
        ASSERT_TRUE(clicked);
        ASSERT_TRUE(LXPumpEventsUntil([&] { return !app.m_lastDevelopedPath.empty(); }, 300000))
            << ::testing::PrintToString(m_dialogs.Requests().size());
        const std::string developed = app.m_lastDevelopedPath.utf8_string();
        EXPECT_TRUE(wxFileName(app.m_lastDevelopedPath).GetName().StartsWith(outputName)) << developed;
        LXKeepTestFile(app.m_lastDevelopedPath, wxString::Format("multispectral_%s_bin%d_space%d%s.tif", road.model,
                                                                 road.binning, space, road.darkFirst ? "_dark" : ""));
        // No box asked or told of anything; the status line names the picture written.
        for (std::size_t i = asked; i < m_dialogs.Requests().size(); ++i) {
            const LXDialogRequest& r = m_dialogs.Requests()[i];
            if (r.kind == LXDialogKind::Message)
                ADD_FAILURE() << r.caption << ": " << r.text;
        }
        const wxFileName written(app.m_lastDevelopedPath);
        EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(8), "Multispectral color picture " + written.GetFullName() +
                                                                 " (16 bits a sample: not listed) written into " +
                                                                 written.GetPathWithSep());
        if (space == 2) {
            const wxString shot = wxString::Format("multispectral_window_%s_bin%d%s.png", road.model, road.binning,
                                                   road.darkFirst ? "_dark" : "");
            EXPECT_TRUE(LXPhotographWindow(*m_frame, m_root + "/" + shot, shot));
        }

        int W = 0, H = 0;
        std::istringstream(LXRunTool({"identify", "-ping", "-format", "%w %h", developed}).output) >> W >> H;
        ASSERT_GT(W, 0);
        std::vector<Box> boxes;
        for (int p = 0; p < 6; ++p)
            boxes.push_back(PatchBox(p, W, H));
        // The greys: the mid grey above the marker's rows, and the ramp at a quarter, a half and
        // three quarters of its length.
        const std::vector<Box> greys = {{W / 4, H * 3 / 4 + H / 64, W / 2, H * 3 / 64},
                                        {W / 4 - W / 100, H * 5 / 16, W / 50, H / 8},
                                        {W / 2 - W / 100, H * 5 / 16, W / 50, H / 8},
                                        {W * 3 / 4 - W / 100, H * 5 / 16, W / 50, H / 8}};
        boxes.insert(boxes.end(), greys.begin(), greys.end());

        // ImageMagick's view, through the profile the picture carries, in linear sRGB; and
        // transicc's: the picture's pixels through that profile. The L*a*b* picture is rendered
        // into sRGB by tificc through its profile, and every pixel of its patches that sRGB holds
        // unclipped shows its own numbers. A picture without a profile is read as sRGB, as its
        // readers do.
        std::string profile = developed + ".icc";
        if (LXRunTool({"convert", developed, profile}).exitCode != 0) {
            ADD_FAILURE() << "The picture carries no profile";
            profile = srgbProfile.utf8_string();
        }
        std::vector<std::array<double, 3>> seen, labs;
        if (space != 0) {
            seen = BoxMeans(developed, boxes, {"-profile", srgbProfile.utf8_string(), "-colorspace", "RGB"});
        } else {
            const std::string rendered = developed + ".srgb.tif";
            const LXToolResult r = LXRunTool({"tificc", "-c0", "-t1", "-w16", "-o*sRGB", developed, rendered});
            ASSERT_EQ(r.exitCode, 0) << r.output;
            seen = BoxMeans(rendered, boxes, {"-colorspace", "RGB"});
            const std::vector<Box> patches(boxes.begin(), boxes.begin() + 6);
            const auto renderedPixels = BoxPixels(rendered, patches);
            std::ifstream in(developed, std::ios::binary);
            const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                                  std::istreambuf_iterator<char>());
            for (std::size_t p = 0; p < patches.size(); ++p) {
                const std::vector<std::array<double, 3>> own = OwnLab(bytes, W, patches[p]);
                std::array<double, 3> ownXyz{}, shownLinear{};
                std::size_t kept = 0;
                for (std::size_t i = 0; i < own.size() && i < renderedPixels[p].size(); ++i) {
                    const auto& c = renderedPixels[p][i];
                    if (std::any_of(c.begin(), c.end(), [](double v) { return v <= 0 || v >= 1; }))
                        continue;
                    const auto xyz = XyzOfLabD50(own[i]);
                    for (std::size_t k = 0; k < 3; ++k) {
                        ownXyz[k] += xyz[k];
                        shownLinear[k] += LXSrgbToLinear(c[k]);
                    }
                    ++kept;
                }
                EXPECT_GT(kept, own.size() / 2) << "patch " << p + 1;
                for (std::size_t k = 0; k < 3; ++k) {
                    ownXyz[k] /= std::max<std::size_t>(kept, 1);
                    shownLinear[k] /= std::max<std::size_t>(kept, 1);
                }
                EXPECT_LE(DeltaE2000(LabD50OfXyz(ownXyz), LabD50OfLinear(shownLinear)), 1.5) << "patch " << p + 1;
            }
            // The picture's own numbers, each box's mean in XYZ: the patches for the second
            // judge, the greys as they stand (a render clips the noise of the darkest pixels).
            for (std::size_t b = 0; b < boxes.size(); ++b) {
                const std::vector<std::array<double, 3>> own = OwnLab(bytes, W, boxes[b]);
                std::array<double, 3> mean{};
                for (const auto& lab : own) {
                    const auto xyz = XyzOfLabD50(lab);
                    for (std::size_t k = 0; k < 3; ++k)
                        mean[k] += xyz[k] / static_cast<double>(own.size());
                }
                if (b < 6)
                    labs.push_back(LabD50OfXyz(mean));
                else
                    seen[b] = LinearOfXyzD50(mean);
            }
            std::remove(rendered.c_str());
            // ImageMagick's own rendering of CIELAB, shown: it takes the numbers for CIELAB of
            // a D65 white, whatever white the picture states.
            const auto im = BoxMeans(developed, boxes, {"-colorspace", "RGB"});
            double sum = 0, most = 0;
            for (int p = 0; p < 6; ++p) {
                const double dE = DeltaE2000(LabD50OfLinear(LXSimSrgbToLinear(LXZpSimPatchSrgb(p))),
                                             LabD50OfLinear(im[static_cast<std::size_t>(p)]));
                sum += dE;
                most = std::max(most, dE);
            }
            std::printf("%s, CIELAB as ImageMagick renders it without its profile: dE2000 %.2f mean, %.2f max\n",
                        roadName.c_str(), sum / 6, most);
        }
        if (space != 0)
            labs = LabThroughProfile(profile,
                                     BoxPixels(developed, std::vector<Box>(boxes.begin(), boxes.begin() + 6), 24));
        if (profile != srgbProfile.utf8_string())
            std::remove(profile.c_str());

        std::printf("%s, %s: patch  chart sRGB     %s sRGB    dE2000  %s dE2000\n", roadName.c_str(),
                    kSpaceNames[space], space == 0 ? "tificc" : "ImageMagick", space == 0 ? "own Lab" : "transicc");
        auto srgb8 = [](double v) {
            v = std::clamp(v, 0.0, 1.0);
            return 255 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
        };
        const char* const patchNames[] = {"red", "green", "blue", "cyan", "magenta", "yellow"};
        double sum = 0, most = 0, sumLab = 0, mostLab = 0;
        for (int p = 0; p < 6; ++p) {
            const std::array<double, 3> chart8 = LXZpSimPatchSrgb(p);
            const std::array<double, 3>& got = seen[static_cast<std::size_t>(p)];
            const double dE = DeltaE2000(LabOf({chart8[0] / 255, chart8[1] / 255, chart8[2] / 255}), LabOfLinear(got));
            const double dELab =
                DeltaE2000(LabD50OfLinear(LXSimSrgbToLinear(LXZpSimPatchSrgb(p))), labs[static_cast<std::size_t>(p)]);
            std::printf("      %-10s %3.0f,%3.0f,%3.0f    %5.1f,%5.1f,%5.1f    %5.2f   %5.2f\n", patchNames[p],
                        chart8[0], chart8[1], chart8[2], srgb8(got[0]), srgb8(got[1]), srgb8(got[2]), dE, dELab);
            sum += dE;
            sumLab += dELab;
            most = std::max(most, dE);
            mostLab = std::max(mostLab, dELab);
            EXPECT_LE(dE, 2.5) << patchNames[p];
            EXPECT_LE(dELab, 2.5) << patchNames[p];
        }
        std::printf("%s, %s: dE2000 %.2f mean, %.2f max (%s); %.2f mean, %.2f max (%s)\n", roadName.c_str(),
                    kSpaceNames[space], sum / 6, most, space == 0 ? "tificc" : "ImageMagick", sumLab / 6, mostLab,
                    space == 0 ? "its own numbers" : "transicc");
        EXPECT_LE(sum / 6, 1.2);
        EXPECT_LE(sumLab / 6, 1.2);
        // The greys are neutral and at the chart's level, within 2 %.
        const char* const greyNames[] = {"the mid grey", "the ramp at a quarter", "the ramp at a half",
                                         "the ramp at three quarters"};
        for (std::size_t g = 0; g < greys.size(); ++g) {
            const Box& b = greys[g];
            const double want = LXZpSimChartColour(b.x + b.width / 2, b.y, W, H)[1];
            const std::array<double, 3>& got = seen[6 + g];
            EXPECT_NEAR(got[1], want, 0.02 * want) << greyNames[g];
            EXPECT_NEAR(got[0] / got[1], 1.0, 0.02) << greyNames[g] << ": R/G";
            EXPECT_NEAR(got[2] / got[1], 1.0, 0.02) << greyNames[g] << ": B/G";
        }
    }
    app.m_useNShotTable = 0;
}

INSTANTIATE_TEST_SUITE_P(Backs, MultispectralWindowRoad,
                         ::testing::Values(Road{"R746", 2, false}, Road{"R746", 2, true}, Road{"R746", 1, false},
                                           Road{"R746", 1, true}, Road{"R9M", 1, false}, Road{"R9M", 1, true}),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             return std::string(info.param.model) + (info.param.binning > 1 ? "Binned" : "") +
                                    (info.param.darkFirst ? "DarkFirst" : "AsStored");
                         });
