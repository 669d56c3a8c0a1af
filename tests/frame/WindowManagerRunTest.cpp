// The whole program under a real window manager (openbox), as a user meets it: the window
// manager sizes and places the windows, and the toolkit then lays them out at sizes that no test
// without one sees. The start and the dialogs that the keys open must come up without a critical
// warning of the toolkit, and Escape must close each dialog.

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/LXProgramProcess.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

class WindowManagerRun : public LXProgramProcessTest {
protected:
    void SetUp() override
    {
        LXProgramProcessTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* tool : {"xdotool", "xwininfo", "xprop"})
            if (!LXHaveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
        // The test's display runs a window manager (scripts/with-own-display).
        ASSERT_NE(LXRunTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).output.find("window id"),
                  std::string::npos)
            << "no window manager runs on the display";
    }

    // The id of the program's main window, once it is shown (the toolkit's own hidden windows
    // of the process are of the normal kind too, so the title tells the main window).
    static std::string MainWindow(pid_t pid)
    {
        const std::string found = LXRunTool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid),
                                             "--name", "^lorvex - "})
                                      .output;
        return found.substr(0, found.find('\n'));
    }
};

}  // namespace

TEST_F(WindowManagerRun, StartAndTheDialogsOfTheKeysShowNoToolkitCritical)
{
    const pid_t pid = Start();
    ASSERT_GT(pid, 0);
    std::string main;
    ASSERT_TRUE(LXWaitFor([&] {
        main = MainWindow(pid);
        return !main.empty() && LXCatchesSignal(pid, SIGTERM);
    })) << "the main window did not come up";

    // Alt+F the files and folders, Alt+N the N-shot table, Alt+C the capture control. The first
    // dialog opened is the one the toolkit holds back until the window manager's frame is known.
    for (const char* key : {"alt+f", "alt+n", "alt+c"}) {
        SCOPED_TRACE(key);
        LXRunTool({"xdotool", "windowactivate", "--sync", main});
        LXRunTool({"xdotool", "key", "--clearmodifiers", key});
        ASSERT_TRUE(LXWaitFor([&] { return LXModalDialogsOf(pid) > 0; })) << "no dialog came up";
        LXRunTool({"xdotool", "key", "Escape"});
        EXPECT_TRUE(LXWaitFor([&] { return LXModalDialogsOf(pid) == 0; })) << "Escape left the dialog open";
    }

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const int status = WaitForExit(pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal or hung: status " << status;
    const std::string log = ReadAll(LogOf(0));
    EXPECT_EQ(log.find("CRITICAL"), std::string::npos) << log;
}
