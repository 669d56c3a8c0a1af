// A new user's first capture: the program started afresh on the simulated rig (its studio as it
// stands by default), F8 pressed at the toolbar's defaults, and the saved picture developed by an
// outside raw developer (LibRaw's dcraw_emu, trusting the file's white balance): the chart must
// be there, its grey row neutral and its white well exposed, on every simulated back.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "CaptureTestFiles.h"
#include "ground/platform/LXSimDetectionHold.h"
#include "ProgramCaptureSupport.h"
#include "TempFoldersInMemory.h"

namespace {

using Rgb = std::array<double, 3>;

// ImageMagick's mean of each channel (0..1) of each box of a picture file.
std::vector<Rgb> ChannelMeansOfBoxes(const std::string& file, const std::vector<PictureBox>& boxes)
{
    std::vector<Rgb> means;
    for (const std::array<double, 4>& f : BoxFigures(file, boxes))
        means.push_back({f[0], f[1], f[2]});
    return means;
}

}  // namespace

class FreshStartStudioTest : public ProgramCaptureTest {
protected:
    void SetUp() override
    {
        {
            // A first start on the largest backs captures a dark signature series and writes a
            // gigabyte of calibration files, each flushed to the disk before it is put in place.
            const LXTempFoldersInMemory inMemory(4ull << 30);
            ProgramCaptureTest::SetUp();
        }
        if (HasFatalFailure())
            return;
        for (const char* tool : {"xdotool", "dcraw_emu", "convert", "identify"})
            if (!LXHaveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
    }

    // Starts the program with a back of that model, presses F8 and returns the saved picture
    // developed by dcraw_emu: linear 16-bit, the camera's white balance, sRGB primaries, no
    // brightening, at half size (the largest backs' pictures would pass ImageMagick's memory
    // limit whole); empty when there is none. The program is ended afterwards.
    std::string CaptureAndDevelop(const std::vector<std::string>& env, const std::string& model, int& W, int& H)
    {
        // The dark exposures of the first start's signature series pass at once on the device
        // clock (its time-outs still count them whole): they would keep the test waiting for
        // seconds of real time even at ten times real pace, and the series' frames are the same.
        std::vector<std::string> simulation = env;
        simulation.push_back(std::string(kLXSimDarkExposureWaitVariable) + "=0");
        const pid_t pid = StartReadyAnswering(simulation, model, 10, "Dynamic Dark", m_signatureKey);
        EXPECT_GT(pid, 0);
        if (pid <= 0)
            return {};
        const std::set<std::string> before = Pictures();
        PressF8(pid);
        std::string why;
        const std::string dng = WaitForNewPicture(before, pid, &why);
        const bool saved = !dng.empty();
        ::kill(pid, SIGTERM);
        EXPECT_GE(WaitForExit(pid, kProgramPatienceMs), 0) << "the program did not end";
        EXPECT_TRUE(saved) << "no picture was saved after F8 " << why;
        if (!saved)
            return {};
        const std::string tiff = dng + ".tiff";
        const LXToolResult developed =
            LXRunTool({"sh", "-c", fmt::format("dcraw_emu -w -W -4 -h -T -Z - '{}' > '{}'", dng, tiff)});
        EXPECT_EQ(developed.exitCode, 0) << developed.output;
        std::istringstream(LXRunTool({"identify", "-ping", "-format", "%w %h", tiff}).output) >> W >> H;
        EXPECT_GT(W, 0);
        EXPECT_GT(H, 0);
        return developed.exitCode == 0 && W > 0 && H > 0 ? tiff : std::string();
    }

    // The key that answers the start's dark-signature question of a large back (xdotool's name):
    // its Yes by default (No is that question's default button, which Return would press).
    std::string m_signatureKey = "alt+y";
};

// F8 pressed the moment the camera scan has ended, before the start-up's device detection has
// delivered the lens and shutter: the capture is taken at the capture bar's exposure (1/30 s) and,
// through the lens, at its aperture (f/2.8), and its file says so; the chart's white is as well
// exposed as in a capture taken later. It was released by the back alone at the back's own
// 1/10 s: three times too bright, clipped, and without an f-number. Without a lens the interline
// back times the capture itself, at the bar's exposure too.
struct EarlyPressCase {
    const char* name;
    std::vector<std::string> env;
    bool lens;
};

class EarlyPress : public FreshStartStudioTest, public ::testing::WithParamInterface<EarlyPressCase> {
protected:
    // Starts the program (a start that has been made before: no box holds the scan) and presses F8
    // as soon as the hardware log says that the camera scan has ended. Returns the saved picture.
    // Through the lens, the device detection's answer is held (kLXSimDetectionHoldVariable) until
    // the key has reached the program's window: the press comes before the answer however the
    // machine paces the program, and early says that the answer (the lens's entry in the log,
    // written as it is delivered) had not come by then.
    std::string PressAtScanEnd(const std::vector<std::string>& env, bool lens, bool& early)
    {
        const std::string log = ReadWholeFile(m_hardwareLog);
        const std::size_t scans = CountOf(log, kCameraScanEnd), lenses = CountOf(log, "Lens Focal");
        const std::string answerMayCome = LXPathBytes(m_root) + "/detection-answer-may-come";
        std::filesystem::remove(answerMayCome);
        std::vector<std::string> run = env;
        run.push_back("LORVEX_CAMERA_SIM=R746");
        run.push_back(std::string(kLXSimFrameLogVariable) + "=" + m_frameLog);
        run.push_back(std::string(kLXSimDetectionHoldVariable) + "=" + answerMayCome);
        const pid_t pid = Start(run);
        EXPECT_GT(pid, 0);
        if (pid <= 0)
            return {};
        const bool scanned = LXWaitFor(
            [&] { return CountOf(ReadWholeFile(m_hardwareLog), kCameraScanEnd) > scans; }, kProgramPatienceMs);
        EXPECT_TRUE(scanned) << "the camera scan did not end";
        const std::set<std::string> before = Pictures();
        PressF8(pid);
        early = !lens || CountOf(ReadWholeFile(m_hardwareLog), "Lens Focal") == lenses;
        std::ofstream(answerMayCome).flush();
        std::string why;
        const std::string dng = WaitForNewPicture(before, pid, &why);
        EXPECT_FALSE(dng.empty()) << "no picture was saved " << why << "; " << Situation(pid);
        ::kill(pid, SIGTERM);
        EXPECT_GE(WaitForExit(pid, kProgramPatienceMs), 0) << "the program did not end";
        return dng;
    }
};

TEST_P(EarlyPress, AnF8RightAfterTheCameraScanIsTakenAtTheCaptureBarsSettings)
{
    LX_REQUIRE_TOOL("exiftool");
    const EarlyPressCase& c = GetParam();
    std::vector<std::string> env = c.env;
    if (!c.lens) {
        // Devices found as on a machine without a simulated rig: no serial port at all.
        const std::string ports = LXPathBytes(m_root) + "/no-ports";
        std::filesystem::create_directories(ports);
        env.push_back("LORVEX_SERIAL_DIR=" + ports);
    }
    // A first start makes the parameter file (its box is answered); its captures are not judged.
    {
        std::vector<std::string> first = env;
        if (c.lens) {
            const pid_t pid = StartReady(first, "R746", 1);
            ASSERT_GT(pid, 0);
            ::kill(pid, SIGTERM);
            ASSERT_GE(WaitForExit(pid, kProgramPatienceMs), 0);
        } else {
            first.push_back("LORVEX_CAMERA_SIM=R746");
            const pid_t pid = Start(first);
            ASSERT_GT(pid, 0);
            ASSERT_TRUE(LXWaitFor([&] {
                for (const std::string& w : LXWindowsOf(pid))
                    if (w.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos &&
                        LXRunTool({"xdotool", "windowfocus", "--sync", w.substr(0, w.find('\n'))}).exitCode == 0)
                        LXRunTool({"xdotool", "key", "Return"});
                return CountOf(ReadWholeFile(m_hardwareLog), kCameraScanEnd) > 0;
            }, kProgramPatienceMs));
            ::kill(pid, SIGTERM);
            ASSERT_GE(WaitForExit(pid, kProgramPatienceMs), 0);
        }
    }
    // The device clock at the user's pace: the detection takes its real time, and its answer is
    // held until the press has come.
    // The frames the simulated back delivered with its shutter open (its frame log).
    auto exposed = [&] {
        std::istringstream lines(ReadWholeFile(m_frameLog));
        std::vector<LXZpSimFrameShape> frames;
        for (std::string line; std::getline(lines, line);) {
            LXZpSimFrameShape shape;
            if (LXZpSimParseShapeLine(line, shape) && !shape.closedShutter)
                frames.push_back(shape);
        }
        return frames;
    };
    bool early = false;
    const std::size_t before = exposed().size();
    const std::string dng = PressAtScanEnd(env, c.lens, early);
    ASSERT_FALSE(dng.empty());
    // The frame the back delivered for it: exposed for the bar's 1/30 s (33 ms), through the lens
    // at the bar's f/2.8.
    const std::vector<LXZpSimFrameShape> frames = exposed();
    ASSERT_EQ(frames.size(), before + 1);
    EXPECT_EQ(frames.back().exposureMs, 33) << "the back's exposure";
    if (c.lens) {
        EXPECT_NEAR(frames.back().fNumber, 2.8, 0.01) << "the lens's aperture";
    }
    const LXToolResult tags = LXRunTool({"exiftool", "-s", "-s", "-s", "-n", "-ExposureTime", "-FNumber", dng});
    std::istringstream figures(tags.output);
    double exposure = 0, fNumber = 0;
    figures >> exposure >> fNumber;
    EXPECT_NEAR(exposure, 1.0 / 30, 0.0005) << tags.output;
    if (c.lens) {
        EXPECT_NEAR(fNumber, 2.8, 0.01) << "the lens's f-number: " << tags.output;
    }
    EXPECT_TRUE(early) << "the device detection's answer came before the press";

    // LibRaw's development: the chart's white well exposed and below full scale, as at the
    // toolbar's defaults after the start (FreshStartOnEveryBack). (Without a lens the scene is
    // seen at the simulation's reference aperture, not the bar's.)
    if (!c.lens)
        return;
    const std::string tiff = dng + ".tiff";
    const LXToolResult developed =
        LXRunTool({"sh", "-c", fmt::format("dcraw_emu -w -W -4 -h -T -Z - '{}' > '{}'", dng, tiff)});
    ASSERT_EQ(developed.exitCode, 0) << developed.output;
    int W = 0, H = 0;
    std::istringstream(LXRunTool({"identify", "-ping", "-format", "%w %h", tiff}).output) >> W >> H;
    ASSERT_GT(W, 0);
    const Rgb white = ChannelMeansOfBoxes(tiff, {{W * 97 / 100, H * 5 / 16, W / 50, H / 8}})[0];
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_GT(white[ch], 0.30) << "the white's channel " << ch;
        EXPECT_LT(white[ch], 0.80) << "the white's channel " << ch << ": overexposed";
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, EarlyPress,
                         ::testing::Values(EarlyPressCase{"through the simulated lens", {}, true},
                                           EarlyPressCase{"the back alone", {"LORVEX_DEVICES=auto"}, false}),
                         [](const ::testing::TestParamInfo<EarlyPressCase>& info) {
                             return info.param.lens ? std::string("Lens") : std::string("NoLens");
                         });

// Each back on a start of its own, with a home of its own: a new user's first start.
class FreshStartOnEveryBack : public FreshStartStudioTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FreshStartOnEveryBack, TheFirstCaptureAtTheToolbarsDefaultsShowsTheChart)
{
    const char* const model = GetParam();
    // The studio as a new user finds it: the environment does not name one.
    int W = 0, H = 0;
    const std::string tiff = CaptureAndDevelop({}, model, W, H);
    ASSERT_FALSE(tiff.empty());
    // The even mid grey (above the moving marker's rows), and the ramp's white end.
    const int box = std::max(8, W / 40);
    const std::vector<Rgb> means =
        ChannelMeansOfBoxes(tiff, {{W / 2 - box / 2, H * 3 / 4 + H / 64, box, std::max(4, H / 64)},
                            {W * 97 / 100, H * 5 / 16, W / 50, H / 8}});
    const Rgb& grey = means[0];
    const Rgb& white = means[1];
    EXPECT_NEAR(grey[0] / grey[1], 1.0, 0.04) << "R/G of the grey row " << grey[0] << " " << grey[1];
    EXPECT_NEAR(grey[2] / grey[1], 1.0, 0.04) << "B/G of the grey row " << grey[2] << " " << grey[1];
    for (int c = 0; c < 3; ++c) {
        EXPECT_GT(white[c], 0.30) << "the white's channel " << c << " of the range";
        EXPECT_LT(white[c], 0.80) << "the white's channel " << c << " of the range";
    }
    // The chart's white is far brighter than its mid grey: the scene, not a flat.
    EXPECT_GT(white[1], grey[1] * 3);
}

INSTANTIATE_TEST_SUITE_P(Backs, FreshStartOnEveryBack, ::testing::Values("R6", "R8068", "R746", "K0", "K4"));

// The flat target of a calibration: a diffuser in front of the lens and a sensor that loses a
// fifth of its light at the corners, chosen by the simulation's settings. The saved picture is
// even but for that fall-off.
TEST_F(FreshStartStudioTest, ADiffuserAndTheSensorsFallOffChosenByTheSettingsReachThePicture)
{
    int W = 0, H = 0;
    const std::string tiff = CaptureAndDevelop({"LORVEX_SIM_SCENE=diffuser", "LORVEX_SIM_FALLOFF=0.2"}, "R8068", W, H);
    ASSERT_FALSE(tiff.empty());
    const int box = std::max(8, W / 50);
    const std::vector<Rgb> means = ChannelMeansOfBoxes(
        tiff, {{W / 2 - box / 2, H / 2 - box / 2, box, box}, {0, 0, box, box}, {W - box, H - box, box, box},
               {W / 2 - box / 2, 0, box, box}});
    const Rgb& centre = means[0];
    const Rgb corners[] = {means[1], means[2]};
    const Rgb& edge = means[3];
    // The diffuser's white is neutral, and lit well inside the range.
    EXPECT_NEAR(centre[0] / centre[1], 1.0, 0.04);
    EXPECT_NEAR(centre[2] / centre[1], 1.0, 0.04);
    EXPECT_GT(centre[1], 0.2);
    EXPECT_LT(centre[1], 0.8);
    for (int c = 0; c < 3; ++c) {
        // A box's middle lies a little inside the corner or the edge.
        for (const Rgb& corner : corners)
            EXPECT_NEAR(corner[c] / centre[c], 0.8, 0.025) << "channel " << c;
        EXPECT_NEAR(edge[c] / centre[c], 0.9, 0.015) << "channel " << c;
    }
}

// A new K0 back's first start answered "No" to its dark-signature question (its captures then go
// without a signature), and its first capture of the diffuser developed by LibRaw's dcraw_emu: as
// bright right of its tap split as left of it in every band of rows down the picture. (The K0
// black level wanders down the rows, differently in each tap; the picture kept that wander, up
// to 2 % of the diffuser's light in a band.)
TEST_F(FreshStartStudioTest, AK0BackWithoutASignatureIsEvenAcrossItsTapSplit)
{
    m_signatureKey = "alt+n";
    int W = 0, H = 0;
    const std::string tiff = CaptureAndDevelop({"LORVEX_SIM_SCENE=diffuser"}, "K0", W, H);
    ASSERT_FALSE(tiff.empty());
    // The question was answered "No": no signature was made.
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(LXPathBytes(m_programFolder), ec), end;
         !ec && it != end; it.increment(ec))
        EXPECT_NE(it->path().extension(), ".ads") << it->path();
    // At half size the second tap starts at developed column 1803 (3606 of the picture).
    const std::vector<TapSplitBand> bands = TapSplitBands(tiff, H, 3606 / 2, 8, 32, 128, 4);
    ASSERT_EQ(bands.size(), 8u);
    for (const TapSplitBand& band : bands)
        for (int c = 0; c < 3; ++c) {
            ASSERT_GT(band.left[c], 0.1) << "the diffuser is lit";
            EXPECT_NEAR(band.right[c] / band.left[c], 1.0, 0.005)
                << "rows from " << band.y << ", channel " << c << ": right " << band.right[c] << ", left "
                << band.left[c];
        }
}
