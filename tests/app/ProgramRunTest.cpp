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
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "app/LXInstanceLock.h"
#include "common/LXProgramProcess.h"
#include "platform/LXSafeWrite.h"
#include "platform/LXSystem.h"

namespace fs = std::filesystem;

namespace {

// Every plain file under root, with its inode.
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
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t pid = Start();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(LXWaitFor([&] { return LXCatchesSignal(pid, signal); })) << "the program did not come up";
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
        LXInstanceLock next(m_runtimeFolder);
        EXPECT_TRUE(next.Held()) << "the lock was not released";
    }
}

// Two starts at once leave one program running: the other shows the second-instance box and
// never comes up. A file of the user's named like the program is not touched by either.
TEST_F(ProgramRun, TwoStartsAtOnceLeaveOne)
{
    LX_REQUIRE_TOOL("xwininfo");
    LX_REQUIRE_TOOL("xprop");
    const std::string mine = LXPathBytes(m_home) + "/Lorvex";
    std::ofstream(mine) << "my own file";
    ::chmod(mine.c_str(), 0644);

    const pid_t first = Start();
    const pid_t second = Start();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    pid_t running = 0;
    pid_t refused = 0;
    ASSERT_TRUE(LXWaitFor([&] {
        for (const auto& [a, b] : {std::pair{first, second}, std::pair{second, first}}) {
            if (LXCatchesSignal(a, SIGTERM) && LXModalDialogsOf(b) == 1) {
                running = a;
                refused = b;
                return true;
            }
        }
        return false;
    })) << "expected one program up and one second-instance box";
    EXPECT_FALSE(LXCatchesSignal(refused, SIGTERM)) << "the refused start came up too";
    EXPECT_EQ(LXModalDialogsOf(running), 0);

    ASSERT_EQ(::kill(running, SIGTERM), 0);
    const int status = WaitForExit(running);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::kill(refused, SIGTERM);  // its box waits for a user
    WaitForExit(refused);

    std::ifstream in(mine);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "my own file");
}
