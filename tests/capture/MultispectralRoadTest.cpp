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
#include "app/LXMonitorProfile.h"
#include "capture/LXCameraGlue.h"
#include "common/LXColourDifference.h"
#include "common/LXRawFixtures.h"
#include "develop/MultispectralDeveloper.h"
#include "dialogs/lxSFFDialog.h"
#include "dialogs/lxSFFTabs.h"
#include "platform/LXSimBandCalibration.h"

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

// The linear mean of each channel (0..1) of each box of an sRGB picture file, as ImageMagick
// reads it, and the picture's size.
std::vector<std::array<double, 3>> LinearBoxMeans(const std::string& file, const std::vector<Box>& boxes)
{
    std::vector<std::string> argv = {"convert", file, "-colorspace", "RGB", "-write", "mpr:picture", "+delete"};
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

// One road of the test: the back, and whether a dark frame was taken before the run.
struct Road {
    const char* model;
    int binning;
    bool darkFirst;
};

}  // namespace

class MultispectralWindowRoad : public NShotDefaultRigTest, public ::testing::WithParamInterface<Road> {};

// The whole multispectral road through the main window, in the darkened studio, as a new user
// takes it: (a dark frame first, with Capture > Capture Dark,) Capture > Use N-Shot Table, F8 for
// the built-in table's six bands, then Pictures > Develop Multispectral Color with the six bands
// ticked, the simulated rig's calibration (written when the rig was attached, and listed in the
// dialog), sRGB and 16 bits. ImageMagick reads the colour picture written: every colour patch
// within ΔE2000 2.5 of the chart's defined colour and the mean within 1.2, the chart's greys (its
// mid grey, its ramp at a quarter, a half and three quarters) neutral and at their level within
// 2 %. Without a dark frame the bands hold the back's black level, which the develop takes off
// as their files state it; it used to develop them as stored and render the chart pink.
TEST_P(MultispectralWindowRoad, TheBandSetDevelopsToTheChartsColours)
{
    LX_REQUIRE_TOOL("convert");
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

    // The develop set-up, opened from its menu item; its controls set while it is shown, and its
    // "Develop Multispectral" button clicked.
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
            t.m_outputColorSpace->SetSelection(1);  // sRGB
            wxCommandEvent space(wxEVT_CHOICE, t.m_outputColorSpace->GetId());
            space.SetEventObject(t.m_outputColorSpace);
            space.SetInt(1);
            t.m_outputColorSpace->ProcessWindowEvent(space);
            t.m_multispectral16Bit->SetValue(true);
            wxCommandEvent sixteen(wxEVT_CHECKBOX, t.m_multispectral16Bit->GetId());
            sixteen.SetEventObject(t.m_multispectral16Bit);
            sixteen.SetInt(1);
            t.m_multispectral16Bit->ProcessWindowEvent(sixteen);
            t.m_outputFileText->ChangeValue(road.darkFirst ? "road_dark" : "road");
            clicked = LXRealClick(*dialog->m_okButton);
            return;
        }
    });
    timer.Start(100);
    app.m_lastDevelopedPath.clear();
    ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Pictures", "Develop Multispectral Color"}));
    timer.Stop();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return !app.m_lastDevelopedPath.empty(); }, 300000))
        << ::testing::PrintToString(m_dialogs.Requests().size());
    const std::string developed = app.m_lastDevelopedPath.utf8_string();
    LXKeepTestFile(app.m_lastDevelopedPath,
                   wxString::Format("multispectral_%s%s.tif", road.model, road.darkFirst ? "_dark" : ""));
    for (const LXDialogRequest& r : m_dialogs.Requests())
        EXPECT_EQ(r.caption.Find("Error"), wxNOT_FOUND) << r.caption << ": " << r.text;

    int W = 0, H = 0;
    std::istringstream(LXRunTool({"identify", "-ping", "-format", "%w %h", developed}).output) >> W >> H;
    ASSERT_GT(W, 0);
    std::vector<Box> boxes;
    for (int p = 0; p < 6; ++p)
        boxes.push_back(PatchBox(p, W, H));
    // The greys: the mid grey above the marker's rows, and the ramp at a quarter, a half and three
    // quarters of its length; and the ramp's white end.
    const std::vector<Box> greys = {{W / 4, H * 3 / 4 + H / 64, W / 2, H * 3 / 64},
                                    {W / 4 - W / 100, H * 5 / 16, W / 50, H / 8},
                                    {W / 2 - W / 100, H * 5 / 16, W / 50, H / 8},
                                    {W * 3 / 4 - W / 100, H * 5 / 16, W / 50, H / 8}};
    boxes.insert(boxes.end(), greys.begin(), greys.end());
    boxes.push_back(RampWhiteBox(W, H));
    const std::vector<std::array<double, 3>> means = LinearBoxMeans(developed, boxes);

    std::printf("%s%s: patch  chart sRGB     developed sRGB    dE2000\n", road.model, road.darkFirst ? ", dark first" : "");
    auto srgb8 = [](double v) {
        v = std::clamp(v, 0.0, 1.0);
        return 255 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
    };
    auto deltaE = [&](const std::array<double, 3>& chart8, const std::array<double, 3>& got, const char* name) {
        const double dE = DeltaE2000(LabOf({chart8[0] / 255, chart8[1] / 255, chart8[2] / 255}), LabOfLinear(got));
        std::printf("      %-12s %3.0f,%3.0f,%3.0f    %5.1f,%5.1f,%5.1f    %5.2f\n", name, chart8[0], chart8[1], chart8[2],
                    srgb8(got[0]), srgb8(got[1]), srgb8(got[2]), dE);
        return dE;
    };
    double sum = 0;
    const char* const patchNames[] = {"red", "green", "blue", "cyan", "magenta", "yellow"};
    for (int p = 0; p < 6; ++p) {
        const double dE = deltaE(LXZpSimPatchSrgb(p), means[static_cast<std::size_t>(p)], patchNames[p]);
        sum += dE;
        EXPECT_LE(dE, 2.5) << patchNames[p];
    }
    std::printf("      mean dE2000 %.2f\n", sum / 6);
    EXPECT_LE(sum / 6, 1.2);
    // The greys are neutral and at the chart's level, within 2 %.
    const char* const greyNames[] = {"the mid grey", "the ramp at a quarter", "the ramp at a half",
                                     "the ramp at three quarters"};
    for (std::size_t g = 0; g < greys.size(); ++g) {
        const Box& b = greys[g];
        const double want = LXZpSimChartColour(b.x + b.width / 2, b.y, W, H)[1];
        const std::array<double, 3>& got = means[6 + g];
        std::printf("      %-27s %.4f: %.4f %.4f %.4f (R/G %.4f, B/G %.4f)\n", greyNames[g], want, got[0], got[1], got[2],
                    got[0] / got[1], got[2] / got[1]);
        EXPECT_NEAR(got[1], want, 0.02 * want) << greyNames[g];
        EXPECT_NEAR(got[0] / got[1], 1.0, 0.02) << greyNames[g] << ": R/G";
        EXPECT_NEAR(got[2] / got[1], 1.0, 0.02) << greyNames[g] << ": B/G";
    }
    // The ramp's white end, shown: it lies at the top of the developed range, where the
    // noise of the bands (which the calibration's blue bands, 7 nm apart, magnify in Z) is
    // clipped, so its blue reads a few hundredths low.
    const double white8 = 255 * (1.055 * std::pow(LXZpSimChartColour(W - W / 50, H * 3 / 8, W, H)[1], 1 / 2.4) - 0.055);
    deltaE({white8, white8, white8}, means.back(), "white end");
    app.m_useNShotTable = 0;
}

INSTANTIATE_TEST_SUITE_P(Backs, MultispectralWindowRoad,
                         ::testing::Values(Road{"R746", 2, false}, Road{"R746", 2, true}, Road{"R9M", 1, false},
                                           Road{"R9M", 1, true}),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             return std::string(info.param.model) + (info.param.darkFirst ? "DarkFirst" : "AsStored");
                         });
