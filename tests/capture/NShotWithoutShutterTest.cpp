// N-shot runs on a rig without a serial lens, shutter or trigger box, in the whole program as a
// user meets it: the camera back releases each shot itself. An interline back times each shot at
// the table's speed, and the picture's file says that exposure; a back that cannot time its
// exposures refuses the run at F8 in a box that says what to change, and takes no picture. (Every
// shot was exposed for the back's own 100 ms, and its file said so, whatever the table said.)
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramCaptureSupport.h"

namespace {

// The frames a simulated back delivered with its shutter open, as its frame log notes them.
std::vector<LXZpSimFrameShape> ExposedFrames(const std::string& frameLog)
{
    std::istringstream lines(ReadWholeFile(frameLog));
    std::vector<LXZpSimFrameShape> frames;
    for (std::string line; std::getline(lines, line);) {
        LXZpSimFrameShape shape;
        if (LXZpSimParseShapeLine(line, shape) && !shape.closedShutter)
            frames.push_back(shape);
    }
    return frames;
}

}  // namespace

class NShotWithoutShutterTest : public ProgramCaptureTest {
protected:
    void SetUp() override
    {
        ProgramCaptureTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* tool : {"xdotool", "xprop", "exiftool"})
            if (!LXHaveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
        // Devices found as on a machine without a simulated rig: no serial port at all, so
        // neither a lens and shutter nor light panels or a trigger box.
        const std::string ports = LXPathBytes(m_root) + "/no-ports";
        std::filesystem::create_directories(ports);
        m_env = {"LORVEX_DEVICES=auto", "LORVEX_SERIAL_DIR=" + ports,
                 std::string(kLXSimFrameLogVariable) + "=" + m_frameLog};
    }

    // Starts the program with a back of that model and waits until it is ready for F8: its camera
    // scan has ended and no box or splash of its start is shown (the box of a first start is
    // answered with Return).
    pid_t StartWithoutRig(const std::string& model)
    {
        const std::size_t scans = CountOf(ReadWholeFile(m_hardwareLog), kCameraScanEnd);
        std::vector<std::string> env = m_env;
        env.push_back("LORVEX_CAMERA_SIM=" + model);
        const pid_t pid = Start(env);
        if (pid <= 0)
            return pid;
        WindowLooks looks;
        const bool ready = LXWaitFor([&] {
            const bool up = CountOf(ReadWholeFile(m_hardwareLog), kCameraScanEnd) > scans && LXCatchesSignal(pid, SIGTERM);
            if (!up && !looks.Due())
                return false;
            bool settled = true;
            for (const std::string& w : LXWindowsOf(pid)) {
                const bool box = w.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos;
                settled = settled && !box && w.find("_NET_WM_WINDOW_TYPE_SPLASH") == std::string::npos;
                if (box && LXRunTool({"xdotool", "windowfocus", "--sync", w.substr(0, w.find('\n'))}).exitCode == 0)
                    LXRunTool({"xdotool", "key", "Return"});
            }
            return up && settled;
        }, kProgramPatienceMs);
        EXPECT_TRUE(ready) << "the program did not come up";
        return ready ? pid : -1;
    }

    void End(pid_t pid)
    {
        ::kill(pid, SIGTERM);
        EXPECT_GE(WaitForExit(pid, kProgramPatienceMs), 0) << "the program did not end";
    }

    // After a first start of the model, captures use the first N-shot table, whose only enabled
    // shots are the first ones, one a speed, no panel lit and no delay.
    void FirstStartWithTable(const std::string& model, const std::vector<double>& speeds)
    {
        const pid_t pid = StartWithoutRig(model);
        ASSERT_GT(pid, 0);
        End(pid);
        UseNShotTables([&](int i, NShotTable& table) {
            if (i != 0)
                return;
            for (int s = 0; s < kNShotShots; ++s) {
                const bool used = s < static_cast<int>(speeds.size());
                table.shotEnabled[s] = used ? 1 : 0;
                table.speed[s] = used ? speeds[static_cast<std::size_t>(s)] : 1.0;
                table.delay[s] = 0.0;
            }
            for (int p = 0; p < kNShotPanels; ++p)
                table.panelChecked[p] = 0;
            table.nextTable = 0;
            table.tripleShot = 0;
        });
    }

    // The pictures saved since before, in the order of their names (the order they were taken),
    // once count of them are whole on the disk; fewer when they do not come.
    std::vector<std::string> WaitForPictures(const std::set<std::string>& before, std::size_t count) const
    {
        std::vector<std::string> found;
        LXWaitFor([&] {
            found.clear();
            if (!Pictures(true).empty())
                return false;
            for (const std::string& name : Pictures())
                if (before.count(name) == 0)
                    found.push_back(m_pictures + "/" + name);
            return found.size() >= count;
        }, kProgramPatienceMs);
        std::sort(found.begin(), found.end());
        return found;
    }

    std::vector<std::string> m_env;
};

// An interline back takes each shot of the table at the shot's own speed: the back's frame log
// and the file's ExposureTime say the shot's speed, shot by shot.
TEST_F(NShotWithoutShutterTest, AnInterlineBackTimesEachShotAtItsSpeed)
{
    const std::vector<double> speeds = {0.05, 0.4};
    ASSERT_NO_FATAL_FAILURE(FirstStartWithTable("R746", speeds));
    const std::size_t framesBefore = ExposedFrames(m_frameLog).size();
    const pid_t pid = StartWithoutRig("R746");
    ASSERT_GT(pid, 0);
    const std::set<std::string> before = Pictures();
    PressF8(pid);
    const std::vector<std::string> pictures = WaitForPictures(before, speeds.size());
    End(pid);
    ASSERT_EQ(pictures.size(), speeds.size()) << "the run did not save a picture of each shot";

    const std::vector<LXZpSimFrameShape> frames = ExposedFrames(m_frameLog);
    ASSERT_EQ(frames.size(), framesBefore + speeds.size()) << "the back delivered other frames than the shots'";
    for (std::size_t s = 0; s < speeds.size(); ++s) {
        SCOPED_TRACE("shot " + std::to_string(s + 1));
        EXPECT_EQ(frames[framesBefore + s].exposureMs, static_cast<int>(speeds[s] * 1000.0)) << "the back's exposure";
        const LXToolResult tag = LXRunTool({"exiftool", "-s", "-s", "-s", "-n", "-ExposureTime", pictures[s]});
        ASSERT_EQ(tag.exitCode, 0) << tag.output;
        double exposure = 0;
        std::istringstream(tag.output) >> exposure;
        EXPECT_NEAR(exposure, speeds[s], 0.0005) << pictures[s] << ": " << tag.output;
    }
}

// A back without the interline shutter cannot be timed by the program: F8 refuses the run in a
// box, and the back takes no picture.
TEST_F(NShotWithoutShutterTest, ABackThatCannotTimeItsShotsRefusesTheRun)
{
    ASSERT_NO_FATAL_FAILURE(FirstStartWithTable("R6", {0.05, 0.4}));
    const std::size_t framesBefore = ExposedFrames(m_frameLog).size();
    const pid_t pid = StartWithoutRig("R6");
    ASSERT_GT(pid, 0);
    const std::set<std::string> before = Pictures();
    PressF8(pid);
    std::vector<std::string> titles;
    const bool shown = LXWaitFor([&] {
        titles = BoxTitles(pid);
        return std::find(titles.begin(), titles.end(), "N-Shot Table") != titles.end() || Pictures().size() > before.size();
    }, kProgramPatienceMs);
    EXPECT_TRUE(shown);
    std::string shownTitles;
    for (const std::string& t : titles)
        shownTitles += " \"" + t + "\"";
    EXPECT_NE(std::find(titles.begin(), titles.end(), "N-Shot Table"), titles.end())
        << "no box refused the run; boxes shown:" << shownTitles;
    // The box answered, the program is idle: nothing was taken.
    for (const std::string& w : LXWindowsOf(pid))
        if (w.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos &&
            LXRunTool({"xdotool", "windowfocus", "--sync", w.substr(0, w.find('\n'))}).exitCode == 0)
            LXRunTool({"xdotool", "key", "Return"});
    EXPECT_TRUE(LXWaitFor([&] { return LXModalDialogsOf(pid) == 0; }, kProgramPatienceMs));
    End(pid);
    EXPECT_EQ(Pictures(), before) << "a picture was taken";
    EXPECT_EQ(ExposedFrames(m_frameLog).size(), framesBefore) << "the back exposed a frame";
}
