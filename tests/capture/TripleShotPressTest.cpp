// A Triple-Shot asked for with F8 in the whole program, as a user does: the active N-shot table is
// set to Triple-Shot, which combines exactly three shots of a monochrome back into one colour
// picture, while another number of shots is enabled. F8 is refused with a box that says what to
// change, and nothing is taken. (The run took the enabled shots as single pictures and made no
// Triple-Shot picture, saying nothing.)
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramCaptureSupport.h"

class TripleShotPress : public ProgramCaptureTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        ProgramCaptureTest::SetUp();
        if (HasFatalFailure())
            return;
        LX_REQUIRE_TOOL("xdotool");
    }

    // The frames the simulated back delivered so far.
    std::size_t Delivered() const
    {
        std::istringstream lines(ReadWholeFile(m_frameLog));
        std::size_t n = 0;
        for (std::string line; std::getline(lines, line);) {
            LXZpSimFrameShape shape;
            n += LXZpSimParseShapeLine(line, shape) ? 1 : 0;
        }
        return n;
    }
};

TEST_P(TripleShotPress, ATripleShotOfAnotherNumberOfShotsIsRefusedAtF8WithWhatToChange)
{
    const int enabled = GetParam();
    // A first start makes the preferences and the set files; then N-shot capture is switched on
    // and the current table is set to Triple-Shot with `enabled` shots, in the program's own
    // files.
    pid_t pid = StartReady({}, "R9M", 10);
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTERM);
    ASSERT_EQ(WaitForExit(pid, kProgramPatienceMs), 0);
    UseNShotTables([enabled](int i, NShotTable& table) {
        if (i == 0) {
            table.tripleShot = 1;
            table.nextTable = 0;
            for (int s = 0; s < kNShotShots; ++s)
                table.shotEnabled[s] = s < enabled ? 1 : 0;
        }
    });
    if (HasFatalFailure())
        return;

    pid = StartReady({}, "R9M", 10);
    ASSERT_GT(pid, 0);
    const std::size_t delivered = Delivered();
    PressF8(pid);
    // The program is up once the lens is known; the rest of the start-up's device detection may
    // still run, and a press waits for it (at most a minute on the clock) before it is looked at.
    const bool refused = LXWaitFor([&] {
        const std::vector<std::string> titles = BoxTitles(pid);
        return std::find(titles.begin(), titles.end(), "Triple-Shot") != titles.end();
    }, kProgramPatienceMs);
    EXPECT_TRUE(refused) << "F8 was not refused; frames taken: " << Delivered() - delivered << "; "
                         << Situation(pid);
    // Nothing is taken while the box is up, nor after it was answered.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(Delivered(), delivered) << "shots were taken";
    EXPECT_EQ(LXModalDialogsOf(pid), refused ? 1 : 0);
    for (const std::string& w : LXWindowsOf(pid))
        if (w.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos &&
            LXRunTool({"xdotool", "windowfocus", "--sync", w.substr(0, w.find('\n'))}).exitCode == 0)
            LXRunTool({"xdotool", "key", "Return"});
    EXPECT_TRUE(LXWaitFor([&] { return LXModalDialogsOf(pid) == 0; }, kProgramPatienceMs));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(Delivered(), delivered) << "shots were taken";
    EXPECT_TRUE(Pictures().empty());
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitForExit(pid, kProgramPatienceMs), 0);
}

// More shots than three, and fewer.
INSTANTIATE_TEST_SUITE_P(Shots, TripleShotPress, ::testing::Values(4, 2));
