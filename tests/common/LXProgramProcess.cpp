#include "common/LXProgramProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "common/LXWaitCeiling.h"
#include "ground/platform/LXSystem.h"

namespace fs = std::filesystem;

bool LXWaitFor(const std::function<bool()>& condition, int timeoutMs, std::string* account)
{
    if (condition())
        return true;
    LXWaitCeiling ceiling(timeoutMs);
    while (!condition()) {
        if (ceiling.Passed()) {
            if (condition())
                return true;
            if (account != nullptr)
                *account = ceiling.Account();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool LXWaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    return LXWaitFor(condition, timeoutMs, nullptr);
}

bool LXCatchesSignal(pid_t pid, int signal)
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

std::string LXProcessEnd(pid_t pid)
{
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid)
        return {};
    if (info.si_code == CLD_EXITED)
        return "exited with status " + std::to_string(info.si_status);
    return "was ended by signal " + std::to_string(info.si_status) + " (" + ::strsignal(info.si_status) + ")";
}

std::vector<std::string> LXWindowsOf(pid_t pid)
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
            windows.push_back(window + "\n" + props);
    }
    return windows;
}

int LXModalDialogsOf(pid_t pid)
{
    int n = 0;
    for (const std::string& w : LXWindowsOf(pid))
        if (w.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos &&
            w.find("_NET_WM_STATE_MODAL") != std::string::npos)
            ++n;
    return n;
}

std::string LXMainWindowOf(pid_t pid)
{
    // A window that goes while the search looks at it (a box closing) gives an X error, which
    // the search prints among the numbers it found, or which ends the search before it came to
    // the main window: the window is the first line made only of digits, if any. Both the
    // process and the title must match (--all): by default a window matching either is found,
    // and the process's tooltip window (titled "lorvex"), up while the pointer rests over the
    // capture bar, came first; F8 pressed with the focus given to it went nowhere.
    const LXToolResult found = LXRunTool(
        {"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^lorvex - "});
    std::istringstream lines(found.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            return line;
    return std::string();
}

std::string LXWaitForMainWindowOf(pid_t pid, int timeoutMs)
{
    // The process's end is looked at without reaping it, so that its caller still reads the
    // exit status.
    const auto ended = [pid] {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
    };
    std::string id;
    LXWaitFor([&] { return !(id = LXMainWindowOf(pid)).empty() || ended(); }, timeoutMs);
    return id;
}

void LXProgramProcessTest::SetUp()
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

void LXProgramProcessTest::TearDown()
{
    for (const pid_t pid : m_started) {
        if (::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // A sanitizer's report in a started program fails the test, also when the program went on
    // after it or was ended by the test before its exit status could tell.
    for (std::size_t start = 0; start < m_started.size(); ++start) {
        std::ifstream in(LogOf(start), std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(in)), {});
        for (const char* mark : {"WARNING: ThreadSanitizer", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                 "runtime error:"}) {
            const std::size_t at = log.find(mark);
            if (at != std::string::npos)
                ADD_FAILURE() << "start " << start << " of the program: " << log.substr(at, 4000);
        }
    }
    LXTempDirTest::TearDown();
}

std::string LXProgramProcessTest::LogOf(std::size_t start) const
{
    return LXPathBytes(m_root) + "/program-" + std::to_string(start) + ".log";
}

pid_t LXProgramProcessTest::Start(const std::vector<std::string>& extra)
{
    std::vector<std::string> env = {
        "HOME=" + LXPathBytes(m_home),
        "XDG_RUNTIME_DIR=" + LXPathBytes(m_runtimeFolder),
        "LORVEX_DEVICES=sim",
        "LORVEX_DISABLE_QHY=1",
    };
    bool cameraGiven = false;
    for (const std::string& e : extra) {
        // A variable given here takes the place of the usual one.
        const std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(env, [&name](const std::string& usual) { return usual.rfind(name, 0) == 0; });
        env.push_back(e);
        cameraGiven = cameraGiven || e.rfind("LORVEX_CAMERA_SIM=", 0) == 0;
    }
    if (!cameraGiven)
        env.push_back("LORVEX_CAMERA_SIM=none");
    for (const char* keep : {"DISPLAY", "XAUTHORITY", "PATH", "LSAN_OPTIONS", "TSAN_OPTIONS", "ASAN_OPTIONS",
                             "UBSAN_OPTIONS"})
        if (const char* v = std::getenv(keep))
            env.push_back(std::string(keep) + "=" + v);
    const std::string log = LogOf(m_started.size());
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

int LXProgramProcessTest::WaitForExit(pid_t pid, int timeoutMs)
{
    int status = -1;
    if (!LXWaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs))
        return -1;
    return status;
}
