// Ctrl+Q after quick capture presses, in the whole program as a user meets it: the default rig
// (the simulated R746 back behind the serial lens's shutter), F8 three times and Ctrl+Q at once.
// The presses that come while the camera still exposes wait for it (a shutter fired into a busy
// camera gave no picture, and the run then waited for it for good with every menu disabled); the
// cancel takes the waiting ones back and says so. Afterwards Exit (Alt+X) ends the program, and so
// does a termination request given right after the keys; every picture on the disk is whole.
#include <signal.h>
#include <sys/wait.h>

#include <string>

#include <gtest/gtest.h>

#include "ProgramCaptureSupport.h"

class CancelRoadTest : public ProgramCaptureTest {
protected:
    void SetUp() override
    {
        ProgramCaptureTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* tool : {"xdotool", "exiftool", "raw-identify"})
            if (!LXHaveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
    }

    // F8 three times and Ctrl+Q, as fast as the keys come, in the main window.
    void PressesAndCancel(pid_t pid)
    {
        const std::string id = LXWaitForMainWindowOf(pid);
        ASSERT_FALSE(id.empty()) << "no main window found";
        LXRunTool({"xdotool", "windowfocus", "--sync", id});
        LXRunTool({"xdotool", "key", "F8", "F8", "F8", "ctrl+q"});
    }

    // Every picture is whole: exiftool finds no error and LibRaw reads the back's frame size.
    void ExpectPicturesWhole()
    {
        for (const std::string& name : Pictures()) {
            const std::string path = m_pictures + "/" + name;
            const LXToolResult check = LXRunTool({"exiftool", "-validate", "-error", "-a", path});
            EXPECT_TRUE(check.exitCode == 0 && check.output.find("Error") == std::string::npos)
                << name << "\n" << check.output;
            const LXToolResult id = LXRunTool({"raw-identify", "-v", path});
            EXPECT_NE(id.output.find("Image size:  4008 x 2672"), std::string::npos) << name << "\n" << id.output;
        }
        EXPECT_TRUE(Pictures(true).empty()) << "a picture was left half written";
    }

    std::string RunEnd() const
    {
        const std::string log = ReadWholeFile(m_hardwareLog);
        const std::size_t at = log.rfind("Capture run ended: ");
        return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
    }
};

TEST_F(CancelRoadTest, CancelAfterQuickPressesLeavesAWorkingWindowThatExitEnds)
{
    const pid_t pid = StartReady({}, "R746", 1);
    ASSERT_GT(pid, 0);
    PressesAndCancel(pid);
    if (HasFatalFailure())
        return;
    // The run ends once its picture is saved: the status line says what the cancel dropped, and
    // the menus are back.
    ASSERT_TRUE(LXWaitFor([&] { return !RunEnd().empty(); }, kProgramPatienceMs))
        << "the cancelled run never ended\n" << ReadWholeFile(m_hardwareLog);
    // Every press is accounted for: its picture is on the disk, or the cancel named it.
    const std::string end = RunEnd();
    EXPECT_NE(end.find("Capture cancelled; "), std::string::npos) << end;
    const std::size_t named = end.find(" waiting captures not taken");
    int notTaken = 0;
    if (named != std::string::npos)
        notTaken = std::stoi(end.substr(end.rfind("; ", named) + 2));
    EXPECT_FALSE(Pictures().empty());
    EXPECT_EQ(static_cast<int>(Pictures().size()) + notTaken, 3) << end;

    const std::string id = LXWaitForMainWindowOf(pid);
    LXRunTool({"xdotool", "windowfocus", "--sync", id});
    LXRunTool({"xdotool", "key", "alt+x"});
    const int status = WaitForExit(pid, kProgramPatienceMs);
    ASSERT_NE(status, -1) << "Exit did not end the program";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ExpectPicturesWhole();
}

TEST_F(CancelRoadTest, ATerminationRequestRightAfterTheCancelEndsTheProgram)
{
    const pid_t pid = StartReady({}, "R746", 1);
    ASSERT_GT(pid, 0);
    PressesAndCancel(pid);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const int status = WaitForExit(pid, kProgramPatienceMs);
    ASSERT_NE(status, -1) << "the termination request did not end the program\n" << ReadWholeFile(m_hardwareLog);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(Pictures().empty()) << "the capture under way was not saved";
    ExpectPicturesWhole();
}

// Without a cancel every press gives its picture (none is fired into the busy camera and lost),
// the run ends, and a termination request ends the program.
TEST_F(CancelRoadTest, EveryQuickPressGivesItsPictureAndTheRunEnds)
{
    const pid_t pid = StartReady({}, "R746", 1);
    ASSERT_GT(pid, 0);
    const std::string id = LXWaitForMainWindowOf(pid);
    ASSERT_FALSE(id.empty()) << "no main window found";
    LXRunTool({"xdotool", "windowfocus", "--sync", id});
    LXRunTool({"xdotool", "key", "F8", "F8", "F8"});
    EXPECT_TRUE(LXWaitFor([&] { return Pictures().size() >= 3; }, kProgramPatienceMs))
        << Pictures().size() << " pictures for three presses";
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const int status = WaitForExit(pid, kProgramPatienceMs);
    ASSERT_NE(status, -1) << "the termination request did not end the program";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Pictures().size(), 3u);
    ExpectPicturesWhole();
}
