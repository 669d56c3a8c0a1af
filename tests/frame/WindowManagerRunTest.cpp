// The whole program under a real window manager (openbox), as a user meets it: the window
// manager sizes and places the windows, and the toolkit then lays them out at sizes that no test
// without one sees. The start and the dialogs that the keys open must come up without a critical
// warning of the toolkit, and Escape must close each dialog; the first box of a kind a session
// opens (the toolkit guesses the window manager's frame for it) lies whole on the screen.

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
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
    static std::string MainWindow(pid_t pid) { return LXMainWindowOf(pid); }

    // Starts the program and waits for its main window, and for it to take its signals; pid and
    // main are its process and window ids.
    void StartShown(pid_t& pid, std::string& main)
    {
        pid = Start();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(LXWaitFor([&] {
            main = MainWindow(pid);
            return !main.empty() && LXCatchesSignal(pid, SIGTERM);
        })) << "the main window did not come up";
    }

    // A shown window's inside on the screen, as xwininfo reads it.
    struct Place {
        int x = 0, y = 0, width = 0, height = 0;
    };
    static Place PlaceOf(const std::string& window)
    {
        const std::string info = LXRunTool({"xwininfo", "-id", window}).output;
        const auto number = [&](const char* label) {
            const std::size_t at = info.find(label);
            return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::strlen(label));
        };
        return {number("Absolute upper-left X:"), number("Absolute upper-left Y:"), number("Width:"),
                number("Height:")};
    }
    static std::string Shown(pid_t pid, const char* title)
    {
        const std::string found =
            LXRunTool({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", title})
                .output;
        // The first window number: an X error of a window that went while it was searched is
        // printed among them.
        std::istringstream lines(found);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                return line;
        return std::string();
    }
};

}  // namespace

TEST_F(WindowManagerRun, StartAndTheDialogsOfTheKeysShowNoToolkitCritical)
{
    pid_t pid = -1;
    std::string main;
    ASSERT_NO_FATAL_FAILURE(StartShown(pid, main));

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

// The About box, the first box without a title bar the session opens, from the Help menu with
// the real pointer and keys: it opens centred on the screen with the whole of its picture, its
// release line and its Close button inside (488 x 420 pixels), and a click where Close is drawn
// closes it.
TEST_F(WindowManagerRun, TheFirstAboutBoxOpensWholeAndClosesWithItsButton)
{
    pid_t pid = -1;
    std::string main;
    ASSERT_NO_FATAL_FAILURE(StartShown(pid, main));
    LXRunTool({"xdotool", "windowactivate", "--sync", main});
    // The menu bar's first title (File) is clicked; Left goes round to the last (Help), whose
    // first item is About.
    const Place frame = PlaceOf(main);
    LXRunTool({"xdotool", "mousemove", std::to_string(frame.x + 18), std::to_string(frame.y + 12), "click", "1"});
    LXRunTool({"xdotool", "key", "Left", "Down", "Return"});
    std::string about;
    ASSERT_TRUE(LXWaitFor([&] { return !(about = Shown(pid, "^About$")).empty(); })) << "no About box came up";
    // Where the window manager put it, once it stands still.
    Place place, seen;
    int same = 0;
    ASSERT_TRUE(LXWaitFor([&] {
        seen = PlaceOf(about);
        same = seen.x == place.x && seen.y == place.y && seen.width == place.width && seen.height == place.height
                   ? same + 1
                   : 0;
        place = seen;
        return same >= 3;
    }));
    const std::string root = LXRunTool({"xwininfo", "-root"}).output;
    const int screenWidth = std::atoi(root.c_str() + root.find("Width:") + 6);
    const int screenHeight = std::atoi(root.c_str() + root.find("Height:") + 7);
    EXPECT_EQ(place.width, 488);
    EXPECT_EQ(place.height, 420);
    EXPECT_NEAR(place.x + place.width / 2, screenWidth / 2, 2) << "centred across the screen";
    EXPECT_NEAR(place.y + place.height / 2, screenHeight / 2, 2) << "centred down the screen";
    // Close is drawn at (436, 393), 45 pixels wide, down to the box's bottom edge.
    LXRunTool({"xdotool", "mousemove", std::to_string(place.x + 436 + 22), std::to_string(place.y + 406), "click",
               "1"});
    EXPECT_TRUE(LXWaitFor([&] { return Shown(pid, "^About$").empty(); }, 20000))
        << "a click where Close is drawn left the box open";
}
