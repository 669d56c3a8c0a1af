// No window of the program lies over a box that asks the user something: neither the wait
// splashes nor the main window nor a tooltip. The whole program is started as a user starts it,
// on a new camera back: the "Parameter File" box of its first start comes while the "Connecting
// cameras" splash is up, and "Is the lens capped?" of the dark capture (key D) while the
// "Capturing dark frame" splash is. Each time the box is open, no viewable window of the program
// may be both above it in the X server's stacking order and overlapping it on the screen (a
// tooltip beside the box is stacked above it, and hides nothing of it). The first start's box is
// also judged with the pointer resting in several places from before the program starts.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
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

// Where a window lies on the screen, as the X server holds it.
struct ScreenArea {
    long x = 0, y = 0, width = 0, height = 0;
};

long NumberOf(const std::string& info, const std::string& name)
{
    const std::size_t at = info.find(name);
    return at == std::string::npos ? 0 : std::strtol(info.c_str() + at + name.size(), nullptr, 10);
}

ScreenArea AreaOf(const std::string& window)
{
    const std::string info = LXRunTool({"xwininfo", "-id", window}).output;
    return {NumberOf(info, "Absolute upper-left X:"), NumberOf(info, "Absolute upper-left Y:"),
            NumberOf(info, "Width:"), NumberOf(info, "Height:")};
}

bool Overlap(const ScreenArea& a, const ScreenArea& b)
{
    return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 && a.x < b.x + b.width &&
           b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string Describe(const ScreenArea& a)
{
    return std::to_string(a.width) + "x" + std::to_string(a.height) + "+" + std::to_string(a.x) + "+" +
           std::to_string(a.y);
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

// The viewable windows of the process that lie over box: stacked above it and overlapping it on
// the screen (each judged by its frame, the window manager's title bar and borders included),
// each with its title, type and place.
std::vector<std::string> WindowsOver(pid_t pid, const std::string& box)
{
    const std::vector<std::string> order = Ids(LXRunTool({"xwininfo", "-root", "-children"}).output);  // top first
    const auto place = [&](const std::string& top) {
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] == top)
                return static_cast<long>(i);
        return -1L;
    };
    const std::string boxTop = RootChildOf(box);
    const long boxPlace = place(boxTop);
    const ScreenArea boxArea = AreaOf(boxTop);
    std::vector<std::string> over;
    for (const std::string& w : LXWindowsOf(pid)) {
        const std::string id = w.substr(0, w.find('\n'));
        if (id == box || !Viewable(id))
            continue;
        const std::string top = RootChildOf(id);
        const long p = place(top);
        const ScreenArea area = AreaOf(top);
        if (p >= 0 && p < boxPlace && Overlap(area, boxArea))
            over.push_back(id + " \"" + Title(id) + "\" " + Describe(area) + " over the box's " + Describe(boxArea) +
                           (w.find("_NET_WM_WINDOW_TYPE_SPLASH") != std::string::npos ? " (splash)" : ""));
    }
    return over;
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
    void ExpectNothingOver(pid_t pid, const std::string& box, int looks = 4)
    {
        for (int look = 0; look < looks; ++look) {
            const std::vector<std::string> over = WindowsOver(pid, box);
            std::string names;
            for (const std::string& a : over)
                names += "\n  " + a;
            EXPECT_TRUE(over.empty()) << "over the box \"" << Title(box) << "\":" << names;
            LXWaitFor([] { return false; }, 300);
        }
    }

    static void Answer(const std::string& box, const char* key)
    {
        LXRunTool({"xdotool", "windowfocus", "--sync", box});
        LXRunTool({"xdotool", "key", key});
    }

    // Ends the program with SIGTERM, as the session's end does, answering any box still on its way;
    // it must end well.
    static void EndProgram(pid_t pid)
    {
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        int status = -1;
        WindowLooks looks;
        const bool ended = LXWaitFor([&] {
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return true;
            if (looks.Due())
                for (const std::string& w : LXWindowsOf(pid))
                    if (w.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos)
                        Answer(w.substr(0, w.find('\n')), "Return");
            return false;
        }, kProgramPatienceMs);
        ASSERT_TRUE(ended) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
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
    ExpectNothingOver(pid, parameterBox);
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
    ExpectNothingOver(pid, lensBox);
    Answer(lensBox, "Return");

    EndProgram(pid);
}

// Where the pointer rests from before the program starts, as a fraction of the screen's width and
// height: the program's windows map under it, and a control under it may show its tooltip.
struct PointerPlace {
    const char* name;
    double x, y;
};

class SplashOverBoxesPointerTest : public SplashOverBoxesTest, public ::testing::WithParamInterface<PointerPlace> {};

TEST_P(SplashOverBoxesPointerTest, TheFirstStartsQuestionLiesOnTopWhereverThePointerRests)
{
    const std::string screen = LXRunTool({"xwininfo", "-root"}).output;
    const long width = NumberOf(screen, "Width:"), height = NumberOf(screen, "Height:");
    ASSERT_GT(width, 0);
    const PointerPlace& at = GetParam();
    LXRunTool({"xdotool", "mousemove", std::to_string(static_cast<long>(width * at.x)),
               std::to_string(static_cast<long>(height * at.y))});
    const pid_t pid = Start({"LORVEX_CAMERA_SIM=R746", "LORVEX_SIM_CLOCK=20"});
    ASSERT_GT(pid, 0);
    const std::string box = WaitForBox(pid, "Parameter File");
    ASSERT_FALSE(box.empty()) << "no \"Parameter File\" box\n" << ReadWholeFile(LogOf(0));
    // Looked at for a few seconds: a tooltip shows only after the pointer has rested a moment.
    ExpectNothingOver(pid, box, 10);
    Answer(box, "Return");
    EndProgram(pid);
}

// The main window of a first start fills the screen: its capture bar runs along the top, its
// picture view below.
INSTANTIATE_TEST_SUITE_P(Places, SplashOverBoxesPointerTest,
                         ::testing::Values(PointerPlace{"ScreenMiddle", 0.5, 0.5},
                                           PointerPlace{"CaptureBarButton", 0.449, 0.084},
                                           PointerPlace{"PictureView", 0.25, 0.75}),
                         [](const ::testing::TestParamInfo<PointerPlace>& info) { return info.param.name; });
