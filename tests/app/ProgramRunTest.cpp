// The whole program as a user starts it: the single-instance lock between two real processes,
// and the signals that end a session. Each test copies the built program into its own program
// folder (the program keeps its data beside itself) and starts it under the test's HOME and
// session folder on the test's display, with no real or simulated camera.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "engine/app/LXInstanceLock.h"
#include "capture/ProgramCaptureSupport.h"
#include "common/LXProgramProcess.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXSystem.h"

namespace fs = std::filesystem;

namespace {

// The regular files below root, without the temporary files of a replacement under way: start-up
// may still be writing one when the list is taken.
std::map<std::string, ino_t> FilesUnder(const wxString& root)
{
    std::map<std::string, ino_t> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(LXPathBytes(root), ec), end; !ec && it != end; it.increment(ec)) {
        if (LXIsWriteLeftover(LXPathFromBytes(it->path().filename().string())))
            continue;
        struct stat st {};
        if (it->is_regular_file() && ::stat(it->path().c_str(), &st) == 0)
            files[it->path().string()] = st.st_ino;
    }
    return files;
}

}  // namespace

class ProgramRun : public LXProgramProcessTest {};

// A termination request (logout, a service manager, Ctrl+C, a closed terminal) runs the close
// sequence of "Exit": the program ends normally, the preferences are written anew, nothing else
// is removed, and the lock is free for the next start.
TEST_F(ProgramRun, SignalsCloseTheProgramAsExitDoes)
{
    LX_REQUIRE_TOOL("xdotool");
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t pid = Start();
        ASSERT_GT(pid, 0);
        // Up: its main window shown (the signals are taken from the start's first step on).
        ASSERT_TRUE(LXWaitFor([&] {
            return LXCatchesSignal(pid, signal) && !LXMainWindowOf(pid).empty();
        })) << "the program did not come up";
        const wxString prefs = m_programFolder + "/ZP Prefs Files_7_1/ZPdataPrefs/ZP_Options_V03Data.bin";
        const std::map<std::string, ino_t> before = FilesUnder(m_root);
        ASSERT_EQ(before.count(LXPathBytes(prefs)), 1u);

        ASSERT_EQ(::kill(pid, signal), 0);
        const int status = WaitForExit(pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal or hung: status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);

        const std::map<std::string, ino_t> after = FilesUnder(m_root);
        for (const auto& [path, inode] : before)
            EXPECT_EQ(after.count(path), 1u) << path << " was removed";
        ASSERT_EQ(after.count(LXPathBytes(prefs)), 1u);
        EXPECT_NE(after.at(LXPathBytes(prefs)), before.at(LXPathBytes(prefs))) << "the preferences were not written";
        struct stat st {};
        ASSERT_EQ(::stat(prefs.fn_str(), &st), 0);
        EXPECT_EQ(st.st_size, 59241);
        LXInstanceLock next(m_programFolder);
        EXPECT_TRUE(next.Held()) << "the lock was not released";
    }
}

// Two starts at once of one program folder leave one program running, also when each start has
// a session folder ($XDG_RUNTIME_DIR) of its own: the other never comes up, and ends by itself
// with the second-instance message on its standard error. A file of the user's named like the
// program is not touched by either. (With session folders of their own, both came up on the same
// program folder and pictures.)
TEST_F(ProgramRun, TwoStartsAtOnceLeaveOne)
{
    LX_REQUIRE_TOOL("xwininfo");
    LX_REQUIRE_TOOL("xprop");
    const std::string mine = LXPathBytes(m_home) + "/Lorvex";
    std::ofstream(mine) << "my own file";
    ::chmod(mine.c_str(), 0644);
    const std::string otherSession = LXPathBytes(m_root) + "/other-session";
    ASSERT_TRUE(fs::create_directories(otherSession));
    ::chmod(otherSession.c_str(), 0700);

    for (const bool ownSession : {false, true}) {
        SCOPED_TRACE(ownSession ? "a session folder each" : "one session folder");
        const std::size_t firstStart = m_started.size();
        const pid_t first = Start();
        const pid_t second = Start(ownSession ? std::vector<std::string>{"XDG_RUNTIME_DIR=" + otherSession}
                                              : std::vector<std::string>{});
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        pid_t running = 0;
        std::size_t refusedStart = 0;
        int refusedStatus = -1;
        ASSERT_TRUE(LXWaitFor([&] {
            for (const auto& [a, b, start] : {std::tuple{first, second, firstStart + 1},
                                              std::tuple{second, first, firstStart}}) {
                if (LXCatchesSignal(a, SIGTERM) && ::waitpid(b, &refusedStatus, WNOHANG) == b) {
                    running = a;
                    refusedStart = start;
                    return true;
                }
            }
            return false;
        })) << "expected one program up and the other start ended";
        EXPECT_TRUE(WIFEXITED(refusedStatus)) << "the refused start ended by a signal: " << refusedStatus;
        const std::string said = LXReadFileBytes(LogOf(refusedStart));
        EXPECT_NE(said.find("Another version of the application is running. Exiting."), std::string::npos) << said;
        EXPECT_EQ(LXModalDialogsOf(running), 0);

        ASSERT_EQ(::kill(running, SIGTERM), 0);
        const int status = WaitForExit(running);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    std::ifstream in(mine);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "my own file");
}

class ProgramStartClose : public ProgramCaptureTest {
protected:
    // The id of the program's main window once it is shown ("lorvex - " and the folder or
    // picture in its title), else empty.
    static std::string MainWindow(pid_t pid) { return LXMainWindowOf(pid); }

    // The window's title; empty when the id names no window (any more).
    static std::string TitleOf(const std::string& window)
    {
        const LXToolResult named = LXRunTool({"xdotool", "getwindowname", window});
        if (named.exitCode != 0)
            return {};
        std::string title = named.output;
        while (!title.empty() && (title.back() == '\n' || title.back() == ' '))
            title.pop_back();
        return title;
    }

    // Starts the program as the trials do (the simulated back, its clock ten times faster) and
    // waits for its main window's first showing; the window, or empty when it never came.
    std::string StartShown(pid_t& pid)
    {
        pid = Start({"LORVEX_CAMERA_SIM=R746", "LORVEX_SIM_CLOCK=10"});
        return LXWaitForMainWindowOf(pid, kProgramPatienceMs);
    }
};

// The program closed at a spread of moments of its start, from its main window's first showing to
// the end of the contact run (the folder's picture shown, its name in the window's title), past the
// camera connection and the device detection: by SIGTERM (a logout) and by "Exit" (Alt+X) in
// turn. Every close ends the program normally, and leaves every file whole: none lost, no
// temporary file, the preferences of their size, the picture as it was. (A close while the
// contact run's end showed the picture crashed the program: 12 of 40 SIGTERMs, 2 of 30 Exits.)
TEST_F(ProgramStartClose, ClosedAtAnyMomentOfItsStartItEndsCleanly)
{
    for (const char* tool : {"xdotool", "exiftool"})
        if (!LXHaveTool(tool))
            GTEST_SKIP() << tool << " is not installed";
    // A first start makes the program's files and one capture in the pictures folder, which
    // every later start reads.
    pid_t pid = StartReady({}, "R746", 10);
    ASSERT_GT(pid, 0);
    PressF8(pid);
    ASSERT_TRUE(LXWaitFor([&] { return Pictures().size() == 1 && Pictures(true).empty(); }, kProgramPatienceMs));
    ::kill(pid, SIGTERM);
    ASSERT_EQ(WaitForExit(pid, kProgramPatienceMs), 0);
    const std::string picture = m_pictures + "/" + *Pictures().begin();
    const std::string pictureBytes = ReadWholeFile(picture);
    const std::map<std::string, ino_t> made = FilesUnder(m_root);
    const wxString prefs = m_programFolder + "/ZP Prefs Files_7_1/ZPdataPrefs/ZP_Options_V03Data.bin";
    ASSERT_EQ(made.count(LXPathBytes(prefs)), 1u);

    // How long the start takes from the window's first showing to the contact run's end, once
    // measured here: the trials' moments are spread over it and a quarter beyond.
    std::string window = StartShown(pid);
    ASSERT_FALSE(window.empty()) << "the main window did not come";
    const auto shown = std::chrono::steady_clock::now();
    const std::string pictureName = fs::path(picture).filename().string();
    // The window first found may be gone before the picture is in a title: the main window is
    // then found again, and a program that ended meanwhile is told with its status and log
    // (such a wait used to read an X error as the title until its patience ran out).
    int ended = -1;
    ASSERT_TRUE(LXWaitFor([&] {
        std::string title = TitleOf(window);
        if (title.empty()) {
            if (::waitpid(pid, &ended, WNOHANG) == pid)
                return true;
            if (const std::string again = MainWindow(pid); !again.empty())
                window = again;
            title = TitleOf(window);
        }
        return title.size() > pictureName.size() && title.substr(title.size() - pictureName.size()) == pictureName;
    }, kProgramPatienceMs)) << "the start did not show the folder's picture: " << TitleOf(window);
    ASSERT_EQ(ended, -1) << "the program ended during its start, status " << ended << "\n"
                         << ReadWholeFile(LogOf(m_started.size() - 1));
    const auto span = std::chrono::steady_clock::now() - shown;
    ::kill(pid, SIGTERM);
    ASSERT_EQ(WaitForExit(pid, kProgramPatienceMs), 0);

    constexpr int kTrials = 48;
    int failed = 0;
    for (int t = 0; t < kTrials; ++t) {
        const bool signal = t % 2 == 0;
        const auto moment = std::chrono::duration_cast<std::chrono::milliseconds>(span * 5 * (2 * t + 1) / (8 * kTrials));
        SCOPED_TRACE(std::string(signal ? "SIGTERM" : "Exit") + " " + std::to_string(moment.count()) + " ms after the window showed");
        window = StartShown(pid);
        ASSERT_FALSE(window.empty()) << "the main window did not come";
        std::this_thread::sleep_for(moment);
        int status = -1;
        if (signal) {
            ::kill(pid, SIGTERM);
            status = WaitForExit(pid, kProgramPatienceMs);
        } else {
            // A key pressed before the window takes the focus is lost: "Exit" is chosen again
            // while the program runs, as a user would.
            LXWaitFor([&] {
                LXRunTool({"xdotool", "windowfocus", "--sync", window});
                LXRunTool({"xdotool", "key", "--clearmodifiers", "alt+x"});
                status = WaitForExit(pid, 5000 * kProgramSlowdown);
                return status != -1;
            }, kProgramPatienceMs);
        }
        const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        failed += !clean;
        EXPECT_TRUE(clean) << "status " << status << "\n" << ReadWholeFile(LogOf(m_started.size() - 1));
        const std::map<std::string, ino_t> after = FilesUnder(m_root);
        for (const auto& [path, inode] : made)
            EXPECT_EQ(after.count(path), 1u) << path << " is gone";
        struct stat st {};
        EXPECT_TRUE(::stat(prefs.fn_str(), &st) == 0 && st.st_size == 59241) << "the preferences are not whole";
        EXPECT_EQ(ReadWholeFile(picture), pictureBytes) << "the picture changed";
        std::error_code ec;
        for (fs::recursive_directory_iterator it(LXPathBytes(m_root), ec), end; !ec && it != end; it.increment(ec))
            EXPECT_FALSE(LXIsWriteLeftover(LXPathFromBytes(it->path().filename().string()))) << it->path();
    }
    const LXToolResult validation = LXRunTool({"exiftool", "-validate", "-error", "-a", picture});
    EXPECT_TRUE(validation.exitCode == 0 && validation.output.find("Error") == std::string::npos) << validation.output;
    std::printf("%d closes during the start over %lld ms, %d not clean\n", kTrials,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(span).count() * 5 / 4),
                failed);
}
