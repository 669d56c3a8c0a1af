// The whole program's start, as a user meets it under the test display's window manager:
// - a second start into the same program folder brings the running copy to the front, also when
//   that copy is minimised or the user works in it meanwhile, and ends by itself, saying why on
//   its standard error (its box opened under the running copy's maximised window, and the second
//   process stayed alive and unseen);
// - a termination request (a logout) while a box of the start tells of a damaged settings file
//   closes the program as "Exit" does: it ends with status 0 and the preferences written anew
//   (it was killed with status 143); the damaged working-folder history is told in a box at the
//   start like every other settings file (only the close found it, and told it on stderr).
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/LXProgramProcess.h"
#include "ground/platform/LXSystem.h"

namespace fs = std::filesystem;

namespace {

// The window the window manager holds active, as a number (xprop prints it in hex, xdotool the
// ids it finds in decimal).
unsigned long ActiveWindow()
{
    const std::string active = LXRunTool({"xprop", "-root", "_NET_ACTIVE_WINDOW"}).output;
    const std::size_t at = active.find("0x");
    return at == std::string::npos ? 0 : std::stoul(active.substr(at), nullptr, 16);
}

bool Viewable(const std::string& window)
{
    return LXRunTool({"xwininfo", "-id", window}).output.find("Map State: IsViewable") != std::string::npos;
}

ino_t InodeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

class ProgramStartBoxes : public LXProgramProcessTest {
protected:
    void SetUp() override
    {
        LXProgramProcessTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* tool : {"xdotool", "xwininfo", "xprop"})
            if (!LXHaveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
        ASSERT_NE(LXRunTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).output.find("window id"),
                  std::string::npos)
            << "no window manager runs on the display";
        m_prefsFolder = LXPathBytes(m_programFolder) + "/ZP Prefs Files_7_1/ZPdataPrefs/";
    }

    // Starts the program and waits until its main window is up and it takes its signals.
    pid_t StartUp(std::string& window)
    {
        const pid_t pid = Start();
        EXPECT_GT(pid, 0);
        EXPECT_TRUE(LXWaitFor([&] { return !(window = LXMainWindowOf(pid)).empty() && LXCatchesSignal(pid, SIGTERM); }))
            << "the main window did not come up";
        return pid;
    }

    std::string m_prefsFolder;
};

TEST_F(ProgramStartBoxes, ASecondStartRaisesTheRunningCopyAndEnds)
{
    struct Case {
        const char* name;
        bool minimised;  // else the user clicks into the running copy's window while the second starts
    };
    const Case cases[] = {{"the running copy minimised", true}, {"a click into the running copy meanwhile", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string main;
        const pid_t first = StartUp(main);
        ASSERT_FALSE(main.empty());
        if (c.minimised) {
            LXRunTool({"xdotool", "windowminimize", "--sync", main});
            ASSERT_FALSE(Viewable(main));
        }
        const std::size_t secondStart = m_started.size();
        const pid_t second = Start();
        ASSERT_GT(second, 0);
        if (!c.minimised) {
            LXRunTool({"xdotool", "mousemove", "--window", main, "300", "400", "click", "1"});
        }
        const int status = WaitForExit(second, 60000);
        EXPECT_TRUE(status != -1 && WIFEXITED(status)) << "the second start stayed up, status " << status;
        const std::string said = LXReadFileBytes(LogOf(secondStart));
        EXPECT_NE(said.find("Another version of the application is running. Exiting."), std::string::npos) << said;
        EXPECT_TRUE(LXWaitFor([&] { return Viewable(main) && ActiveWindow() == std::stoul(main); }, 20000))
            << "the running copy did not come to the front";
        EXPECT_EQ(LXModalDialogsOf(first), 0);
        ::kill(second, SIGKILL);
        ASSERT_EQ(::kill(first, SIGTERM), 0);
        EXPECT_EQ(WaitForExit(first), 0);
    }
}

TEST_F(ProgramStartBoxes, ATerminationRequestDuringABoxOfTheStartClosesAsExitDoes)
{
    // A first start makes every settings file.
    std::string main;
    pid_t pid = StartUp(main);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_EQ(WaitForExit(pid), 0);
    const std::string prefs = m_prefsFolder + "ZP_Options_V03Data.bin";
    ASSERT_TRUE(fs::exists(prefs));

    struct Case {
        const char* file;
        const char* caption;  // of the box that tells of it
    };
    const Case cases[] = {{"ZP_Options_V03Data.bin", "Preferences"},
                          {"ZP_Capture_V00Data.bin", nullptr},
                          {"ZP_NShot_V00Data.bin", "N-Shot Table"},
                          {"ZP_IPTC_V00Data.bin", nullptr},
                          {"ZP_Folders_V00Data.bin", "Settings File"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The file cut one byte short: a preferences file that cannot be read whole, a set file
        // that ends in part of a set.
        const std::string path = m_prefsFolder + c.file;
        std::string bytes = LXReadFileBytes(path);
        ASSERT_GT(bytes.size(), 1u);
        bytes.pop_back();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        const std::size_t start = m_started.size();
        pid = Start();
        ASSERT_GT(pid, 0);
        std::string box;
        ASSERT_TRUE(LXWaitFor([&] {
            for (const std::string& w : LXWindowsOf(pid))
                if (w.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos)
                    box = w.substr(0, w.find('\n'));
            return !box.empty() || ::waitpid(pid, nullptr, WNOHANG) != 0;
        })) << "no box told of the damaged file\n" << LXReadFileBytes(LogOf(start));
        ASSERT_FALSE(box.empty()) << "the program ended without a box\n" << LXReadFileBytes(LogOf(start));
        if (c.caption != nullptr) {
            std::string title = LXRunTool({"xdotool", "getwindowname", box}).output;
            EXPECT_EQ(title.substr(0, title.find('\n')), c.caption);
        }
        const ino_t before = InodeOf(prefs);

        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        const int status = WaitForExit(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "status " << status << "\n" << LXReadFileBytes(LogOf(start));
        EXPECT_NE(InodeOf(prefs), before) << "the close did not write the preferences";
        EXPECT_EQ(fs::file_size(prefs), 59241u);
        EXPECT_TRUE(fs::exists(path + ".bad")) << "the damaged file was not kept";
        EXPECT_NE(LXReadFileBytes(path), bytes) << "the damaged file was left in use";
    }
}
