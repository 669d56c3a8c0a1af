// A new user's first capture: the program started afresh on the simulated rig (its studio as it
// stands by default), F8 pressed at the toolbar's defaults, and the saved picture developed by an
// outside raw developer (LibRaw's dcraw_emu, trusting the file's white balance): the chart must
// be there, its grey row neutral and its white well exposed, on every simulated back.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "CaptureTestFiles.h"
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
        const pid_t pid = StartReady(simulation, model, 10);
        EXPECT_GT(pid, 0);
        if (pid <= 0)
            return {};
        const std::set<std::string> before = Pictures();
        PressF8(pid);
        std::string dng;
        std::string ended;
        std::string account;
        const bool saved = LXWaitFor([&] {
            if (!Pictures(true).empty())
                return false;
            for (const std::string& name : Pictures())
                if (before.count(name) == 0)
                    dng = m_pictures + "/" + name;
            // A program that ended saves nothing more.
            return !dng.empty() || !(ended = LXProcessEnd(pid)).empty();
        }, kProgramPatienceMs, &account) && !dng.empty();
        ::kill(pid, SIGTERM);
        EXPECT_GE(WaitForExit(pid, kProgramPatienceMs), 0) << "the program did not end";
        EXPECT_TRUE(saved) << "no picture was saved after F8 "
                           << (ended.empty() ? "(" + account + ")" : "and the program " + ended);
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
};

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
