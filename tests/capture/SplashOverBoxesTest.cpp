// The wait splashes never lie over a box that asks the user something. The whole program is
// started as a user starts it, on a new camera back: the "Parameter File" box of its first start
// comes while the "Connecting cameras" splash is up, and "Is the lens capped?" of the dark
// capture (key D) while the "Capturing dark frame" splash is. Each time the box is open, the X
// server's stacking order must show no viewable window of the program above it.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramCaptureSupport.h"

namespace {

std::string Title(const std::string& id)
{
    std::string title = LXRunTool({"xdotool", "getwindowname", id}).output;
    while (!title.empty() && (title.back() == '\n' || title.back() == '\r'))
        title.pop_back();
    return title;
}

// The ids of a window list of xwininfo, in its order.
std::vector<std::string> Ids(const std::string& listing)
{
    std::vector<std::string> ids;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        // "     0x400011 (has no name): ()  1x1+-1+-1  +-1+-1": a child, named or not.
        const std::size_t at = line.find_first_not_of(' ');
        if (at != std::string::npos && at > 0 && line.compare(at, 2, "0x") == 0)
            ids.push_back(line.substr(at, line.find(' ', at) - at));
    }
    return ids;
}

std::string FieldOf(const std::string& info, const std::string& name)
{
    const std::size_t at = info.find(name);
    if (at == std::string::npos)
        return std::string();
    const std::size_t from = info.find("0x", at);
    return info.substr(from, info.find_first_of(" \n", from) - from);
}

// The child of the root window that holds window (the window itself without a window manager,
// its frame with one).
std::string RootChildOf(std::string window)
{
    for (int depth = 0; depth < 8; ++depth) {
        const std::string info = LXRunTool({"xwininfo", "-id", window, "-children"}).output;
        const std::string parent = FieldOf(info, "Parent window id:");
        if (parent.empty() || parent == FieldOf(info, "Root window id:"))
            return window;
        window = parent;
    }
    return window;
}

bool Viewable(const std::string& window)
{
    return LXRunTool({"xwininfo", "-id", window}).output.find("Map State: IsViewable") != std::string::npos;
}

// Whether a window manager runs on the display.
bool WindowManagerRuns()
{
    return LXRunTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).output.find("window id #") != std::string::npos;
}

// The viewable windows of the process stacked above box, each with its title and type.
std::vector<std::string> WindowsAbove(pid_t pid, const std::string& box)
{
    const std::vector<std::string> order = Ids(LXRunTool({"xwininfo", "-root", "-children"}).output);  // top first
    const auto place = [&](const std::string& w) {
        const std::string top = RootChildOf(w);
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] == top)
                return static_cast<long>(i);
        return -1L;
    };
    const long boxPlace = place(box);
    std::vector<std::string> above;
    for (const std::string& w : LXWindowsOf(pid)) {
        const std::string id = w.substr(0, w.find('\n'));
        if (id == box || !Viewable(id))
            continue;
        const long p = place(id);
        if (p >= 0 && p < boxPlace)
            above.push_back(id + " \"" + Title(id) + "\" " +
                            (w.find("_NET_WM_WINDOW_TYPE_SPLASH") != std::string::npos ? "(splash)" : ""));
    }
    return above;
}

}  // namespace

class SplashOverBoxesTest : public ProgramCaptureTest {
protected:
    void SetUp() override
    {
        ProgramCaptureTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* tool : {"openbox", "xdotool", "xwininfo", "xprop"})
            if (!LXHaveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
        // The pointer starts in the screen's corner, away from where the program's windows map:
        // a case run before this one on the same display may leave it over the screen's middle,
        // and a main window that maps under the pointer then comes over the first start's box
        // (a stacking of its own, which this test does not judge).
        LXRunTool({"xdotool", "mousemove", "0", "0"});
        // Stacking is the window manager's work (without one the window mapped last is on top):
        // a display that has none gets openbox for this test.
        if (WindowManagerRuns())
            return;
        m_windowManager = ::fork();
        if (m_windowManager == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(m_windowManager, 0);
        ASSERT_TRUE(LXWaitFor([] { return WindowManagerRuns(); })) << "openbox did not come up";
    }

    void TearDown() override
    {
        ProgramCaptureTest::TearDown();
        if (m_windowManager > 0) {
            ::kill(m_windowManager, SIGTERM);
            ::waitpid(m_windowManager, nullptr, 0);
        }
    }

    // Waits for a box of that title; its id, or empty.
    std::string WaitForBox(pid_t pid, const std::string& title)
    {
        std::string found;
        WindowLooks looks;
        LXWaitFor([&] {
            if (!looks.Due())
                return ::waitpid(pid, nullptr, WNOHANG) != 0;
            for (const std::string& w : LXWindowsOf(pid)) {
                const std::string id = w.substr(0, w.find('\n'));
                if (w.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos && Title(id) == title)
                    found = id;
            }
            return !found.empty() || ::waitpid(pid, nullptr, WNOHANG) != 0;
        }, kProgramPatienceMs);
        return found;
    }

    // The box is looked at a few times while it stays open: no window of the program may come
    // over it meanwhile.
    void ExpectNothingAbove(pid_t pid, const std::string& box)
    {
        for (int look = 0; look < 4; ++look) {
            const std::vector<std::string> above = WindowsAbove(pid, box);
            std::string names;
            for (const std::string& a : above)
                names += "\n  " + a;
            EXPECT_TRUE(above.empty()) << "over the box \"" << Title(box) << "\":" << names;
            LXWaitFor([] { return false; }, 300);
        }
    }

    static void Answer(const std::string& box, const char* key)
    {
        LXRunTool({"xdotool", "windowfocus", "--sync", box});
        LXRunTool({"xdotool", "key", key});
    }

    pid_t m_windowManager = -1;
};

TEST_F(SplashOverBoxesTest, TheQuestionsOfAFirstStartAndOfADarkCaptureLieOnTop)
{
    const pid_t pid = Start({"LORVEX_CAMERA_SIM=R746", "LORVEX_SIM_CLOCK=20"});
    ASSERT_GT(pid, 0);

    // The first start on this back: its parameter file is made and the user told, while the
    // camera connection's splash is up.
    const std::string parameterBox = WaitForBox(pid, "Parameter File");
    ASSERT_FALSE(parameterBox.empty()) << "no \"Parameter File\" box\n" << ReadWholeFile(LogOf(0));
    ExpectNothingAbove(pid, parameterBox);
    Answer(parameterBox, "Return");

    // The program is up: a dark capture with the key D over the picture view. Its first box is
    // answered with OK; the splash that follows must give way to the lens question.
    ASSERT_TRUE(LXWaitFor([&] {
        return CountOf(ReadWholeFile(m_hardwareLog), kCameraScanEnd) > 0 && LXCatchesSignal(pid, SIGTERM);
    }, kProgramPatienceMs));
    const std::string main = LXWaitForMainWindowOf(pid);
    ASSERT_FALSE(main.empty()) << "no main window found";
    LXRunTool({"xdotool", "windowfocus", "--sync", main});
    // A click into the (empty) picture view gives it the keyboard focus.
    LXRunTool({"xdotool", "mousemove", "--window", main, "200", "400"});
    LXRunTool({"xdotool", "click", "1"});
    LXRunTool({"xdotool", "key", "d"});
    const std::string darkBox = WaitForBox(pid, "Dark Correct");
    ASSERT_FALSE(darkBox.empty()) << "the key D opened no dark capture";
    Answer(darkBox, "Return");
    const std::string lensBox = WaitForBox(pid, "Performing dark calibration");
    ASSERT_FALSE(lensBox.empty()) << "no \"Is the lens capped?\" question";
    ExpectNothingAbove(pid, lensBox);
    Answer(lensBox, "Return");

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = -1;
    WindowLooks looks;
    const bool ended = LXWaitFor([&] {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return true;
        // A box of the dark capture still on its way is answered.
        if (looks.Due())
            for (const std::string& w : LXWindowsOf(pid))
                if (w.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos)
                    Answer(w.substr(0, w.find('\n')), "Return");
        return false;
    }, kProgramPatienceMs);
    ASSERT_TRUE(ended) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
