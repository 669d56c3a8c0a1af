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

#include "app/LXInstanceLock.h"
#include "common/LXTestSupport.h"
#include "platform/LXSystem.h"

namespace fs = std::filesystem;

namespace {

// Waits (with pauses) until condition holds or the time-out passes; the time-out only keeps a
// broken program from hanging the test.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 60000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// True when the process runs the program (it has left the test's fork) and has a handler of its
// own installed for the signal (the SigCgt mask of /proc/<pid>/status).
bool CatchesSignal(pid_t pid, int signal)
{
    std::error_code ec;
    if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename() != "lorvex")
        return false;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("SigCgt:", 0) != 0)
            continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (signal - 1)) & 1ULL;
    }
    return false;
}

// The properties of the program's top-level windows that belong to the process (its toolkit
// names them by the program's class and marks them with the process id), as xprop prints them.
std::vector<std::string> WindowsOf(pid_t pid)
{
    std::vector<std::string> windows;
    const LXToolResult tree = LXRunTool({"xwininfo", "-root", "-tree"});
    std::istringstream lines(tree.output);
    std::string line;
    while (std::getline(lines, line)) {
        // 0x400003 (has no name): ("lorvex" "Lorvex")  416x81+0+0  +0+0
        const std::size_t id = line.find("0x");
        if (id == std::string::npos || line.find("(\"lorvex\" ") == std::string::npos)
            continue;
        const std::string window = line.substr(id, line.find(' ', id) - id);
        const std::string props =
            LXRunTool({"xprop", "-id", window, "_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE"}).output;
        if (props.find("_NET_WM_PID(CARDINAL) = " + std::to_string(pid) + "\n") != std::string::npos)
            windows.push_back(props);
    }
    return windows;
}

// Number of modal dialogs (message boxes) the process shows.
int ModalDialogsOf(pid_t pid)
{
    int n = 0;
    for (const std::string& w : WindowsOf(pid))
        if (w.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos &&
            w.find("_NET_WM_STATE_MODAL") != std::string::npos)
            ++n;
    return n;
}

// Every plain file under root, with its inode.
// The regular files below root, without the temporary files of a replacement under way
// ("<name>.tmpXXXXXX"): start-up may still be writing one when the list is taken.
std::map<std::string, ino_t> FilesUnder(const wxString& root)
{
    std::map<std::string, ino_t> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(LXPathBytes(root), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::size_t tmp = name.rfind(".tmp");
        if (tmp != std::string::npos && name.size() == tmp + 10)
            continue;
        struct stat st {};
        if (it->is_regular_file() && ::stat(it->path().c_str(), &st) == 0)
            files[it->path().string()] = st.st_ino;
    }
    return files;
}

}  // namespace

class ProgramRun : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        const char* built = std::getenv("LORVEX_PROGRAM");
        const fs::path source = built && *built ? fs::path(built)
                                                : fs::path(LXPathBytes(LXExecutablePath())).parent_path().parent_path() /
                                                      "lorvex";
        ASSERT_TRUE(fs::exists(source)) << source << ": the program is built with the tests";
        m_program = LXPathBytes(m_programFolder) + "/lorvex";
        fs::copy_file(source, m_program, fs::copy_options::overwrite_existing);
        fs::permissions(m_program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }

    void TearDown() override
    {
        for (const pid_t pid : m_started) {
            if (::waitpid(pid, nullptr, WNOHANG) == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
        LXTempDirTest::TearDown();
    }

    // Starts the program; its output goes to a log file in the test's root.
    pid_t Start()
    {
        std::vector<std::string> env = {
            "HOME=" + LXPathBytes(m_home),
            "XDG_RUNTIME_DIR=" + LXPathBytes(m_runtimeFolder),
            "LORVEX_DEVICES=sim",
            "LORVEX_CAMERA_SIM=none",
            "LORVEX_DISABLE_QHY=1",
        };
        for (const char* keep : {"DISPLAY", "XAUTHORITY", "PATH", "LSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char* v = std::getenv(keep))
                env.push_back(std::string(keep) + "=" + v);
        const std::string log = LXPathBytes(m_root) + "/program-" + std::to_string(m_started.size()) + ".log";
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            std::vector<char*> envp;
            for (std::string& e : env)
                envp.push_back(e.data());
            envp.push_back(nullptr);
            char* argv[] = {m_program.data(), nullptr};
            ::execve(m_program.c_str(), argv, envp.data());
            ::_exit(127);
        }
        if (pid > 0)
            m_started.push_back(pid);
        return pid;
    }

    // Waits for the process to end; its wait status, or -1 when it does not end in time.
    static int WaitForExit(pid_t pid)
    {
        int status = -1;
        if (!WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }))
            return -1;
        return status;
    }

    std::string m_program;
    std::vector<pid_t> m_started;
};

// A termination request (logout, a service manager, Ctrl+C, a closed terminal) runs the close
// sequence of "Exit": the program ends normally, the preferences are written anew, nothing else
// is removed, and the lock is free for the next start.
TEST_F(ProgramRun, SignalsCloseTheProgramAsExitDoes)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t pid = Start();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitFor([&] { return CatchesSignal(pid, signal); })) << "the program did not come up";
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
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& [a, b] : {std::pair{first, second}, std::pair{second, first}}) {
            if (CatchesSignal(a, SIGTERM) && ModalDialogsOf(b) == 1) {
                running = a;
                refused = b;
                return true;
            }
        }
        return false;
    })) << "expected one program up and one second-instance box";
    EXPECT_FALSE(CatchesSignal(refused, SIGTERM)) << "the refused start came up too";
    EXPECT_EQ(ModalDialogsOf(running), 0);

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
