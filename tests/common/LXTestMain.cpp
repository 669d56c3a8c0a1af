// Main of every test program: starts the toolkit and runs the tests. How it starts depends on
// the testing libraries the program links (LXTestStart.h): the engine's programs make the
// application object (an LXApp) and start without a display, so their cases can make no
// window; the programs that link the window library start the GUI toolkit on a display, with an
// LXApp; the formats layer's programs get a plain application object, on a display. The
// application object's OnInit never runs: each test sets up what it needs.
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "common/LXTestStart.h"
#include "common/LXWaitCeiling.h"
#include "ground/platform/LXSimSwitches.h"

// The environment, one look or change at a time. The cases set and clear variables of the
// simulators (a frame log, the studio's light, the serial folder) on the main thread while the
// program's threads and the simulators' look them up. The C library changes the environment
// under a lock of its own but looks it up under none, and adding a variable may move the
// environment's table and free the old one under a look in progress: the look then reads freed
// memory. In a test program the lookups and the changes of the environment take one lock; the
// strings the lookups hand out are never freed by the C library, so they stay good after it.
// (The C library's own lookups inside its functions keep to its own code and are not taken here.)
namespace {

std::mutex g_environmentLock;

template <typename F>
F RealEnvironmentCall(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// A fork made while another thread holds the lock would leave the child a lock nobody can give
// back: the fork waits for it, and both sides give it back.
[[maybe_unused]] const int g_environmentForkHandlers = ::pthread_atfork([] { g_environmentLock.lock(); },
                                                       [] { g_environmentLock.unlock(); },
                                                       [] { g_environmentLock.unlock(); });

}  // namespace

extern "C" char* getenv(const char* name) noexcept
{
    if (*name == 0 || std::strchr(name, '=') != nullptr)
        return nullptr;
    const std::size_t length = std::strlen(name);
    const std::lock_guard<std::mutex> guard(g_environmentLock);
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            return *entry + length + 1;
    return nullptr;
}

extern "C" int setenv(const char* name, const char* value, int replace) noexcept
{
    static const auto real = RealEnvironmentCall<int (*)(const char*, const char*, int)>("setenv");
    const std::lock_guard<std::mutex> guard(g_environmentLock);
    return real(name, value, replace);
}

extern "C" int unsetenv(const char* name) noexcept
{
    static const auto real = RealEnvironmentCall<int (*)(const char*)>("unsetenv");
    const std::lock_guard<std::mutex> guard(g_environmentLock);
    return real(name);
}

extern "C" int putenv(char* text) noexcept
{
    static const auto real = RealEnvironmentCall<int (*)(char*)>("putenv");
    const std::lock_guard<std::mutex> guard(g_environmentLock);
    return real(text);
}

namespace {

// After each test, the windows it closed are deleted as the event loop's idle time deletes them
// in the program. Tests rarely let the loop go idle, so without this every closed dialog would
// wait until some later test yields, and the toolkit's per-window bookkeeping, which grows with
// the windows still alive, would make that one yield take minutes.
class DeleteClosedWindows : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (wxTheApp == nullptr)
            return;
        for (int round = 0; round < 4 && wxTheApp->ProcessIdle(); ++round) {
        }
    }
};

// The ceiling of a whole test program. It only keeps a program that hangs from holding up the
// suite for ever, and follows the time the program was given, as the ceilings of the tests' own
// waits do (LXWaitCeiling.h): on a machine whose other work keeps the program from running nine
// tenths of the time, a program of ten minutes takes well over an hour on the clock, and must not
// be cut off for it. The test driver's own limit (CTest's TIMEOUT) is far above this one and only
// catches a program whose watch itself stands still. LORVEX_TEST_CEILING gives the ceiling in
// seconds; 0 or none means no watch.
class ProgramWatch : public ::testing::EmptyTestEventListener {
public:
    explicit ProgramWatch(int ceilingSeconds) : m_ceilingMs(ceilingSeconds * 1000)
    {
        m_thread = std::thread([this] { Watch(); });
    }
    ~ProgramWatch() override
    {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_ended = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    void OnTestStart(const ::testing::TestInfo& info) override
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_running = std::string(info.test_suite_name()) + "." + info.name();
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_running.clear();
    }
    void Watch()
    {
        LXWaitCeiling ceiling(m_ceilingMs);
        std::unique_lock<std::mutex> guard(m_lock);
        // Looked at once a second: the time held back is counted over short intervals, where the
        // thread held back longest stands for the whole program.
        while (!m_wake.wait_for(guard, std::chrono::seconds(1), [this] { return m_ended; })) {
            guard.unlock();
            const bool passed = ceiling.Passed();
            guard.lock();
            if (!passed || m_ended)
                continue;
            const std::string running = m_running.empty() ? "between two cases" : "in " + m_running;
            std::fprintf(stderr, "\nThe test program gave up after %d s of the time it was given (%s), %s.\n",
                         m_ceilingMs / 1000, ceiling.Account().c_str(), running.c_str());
            std::fflush(stderr);
            std::_Exit(124);
        }
    }

    const int m_ceilingMs;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::string m_running;
    bool m_ended = false;
    std::thread m_thread;
};

// A test program that crashes says where: the case under way and the crashing thread's calls
// (module and offset, which addr2line reads against the same build), then ends by the signal as
// before. A crash seen once on a busy machine is otherwise only "Segmentation fault" in the
// test log. The sanitizers' own reports are left to them: not installed under a sanitizer.
char g_caseUnderWay[512] = "before the first case";

class NoteCaseUnderWay : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& info) override
    {
        std::snprintf(g_caseUnderWay, sizeof g_caseUnderWay, "in %s.%s", info.test_suite_name(), info.name());
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        std::snprintf(g_caseUnderWay, sizeof g_caseUnderWay, "between two cases");
    }
};

void WriteText(const char* text)
{
    const std::size_t length = std::strlen(text);
    for (std::size_t done = 0; done < length;) {
        const ssize_t n = ::write(STDERR_FILENO, text + done, length - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

void OnCrash(int signal)
{
    // Only what may run in a signal handler: write(2), and backtrace, loaded before any crash.
    char head[64];
    std::snprintf(head, sizeof head, "\nThe test program crashed (signal %d) ", signal);
    WriteText(head);
    WriteText(g_caseUnderWay);
    WriteText("; the calls of the thread that crashed:\n");
    void* calls[64];
    const int count = ::backtrace(calls, 64);
    ::backtrace_symbols_fd(calls, count, STDERR_FILENO);
    std::raise(signal);  // the handler was reset: the program ends by the signal
}

void SayWhereACrashHappens()
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    void* preload[1];
    ::backtrace(preload, 1);  // loads the unwinder now, not in the handler
    static char altStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = altStack;
    stack.ss_size = sizeof altStack;
    ::sigaltstack(&stack, nullptr);  // so that a stack overflow is reported too
    struct sigaction action{};
    action.sa_handler = OnCrash;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        ::sigaction(signal, &action, nullptr);
#endif
}

}  // namespace

LXTestStart& LXTestStartChoice()
{
    static LXTestStart start;
    return start;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    SayWhereACrashHappens();
    // Tests start with no device, real or simulated; a test attaches the simulators it needs.
    LXSimSwitchValues noDevices;
    noDevices.devices = LXDeviceMode::None;
    noDevices.cameraSimModel.clear();
    LXSetSimSwitches(noDevices);
    const LXTestStart& start = LXTestStartChoice();
    if (start.windowlessApp != nullptr && !start.needsDisplay) {
        // Whatever the environment, nothing of these programs reaches a display: a case that
        // needs one fails here as it would on a machine without one.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        wxApp::SetInitializerFunction(start.windowlessApp);
    } else {
        if (!std::getenv("DISPLAY")) {
            std::fprintf(stderr, "No DISPLAY: run the tests under scripts/with-own-display (CTest does).\n");
            return 2;
        }
        if (wxApp::GetInitializerFunction() == nullptr)
            wxApp::SetInitializerFunction([]() -> wxAppConsole* { return new wxApp; });
    }
    wxLog::SetLogLevel(wxLOG_Warning);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "The toolkit could not start.\n");
        return 2;
    }
    // Log messages go to stderr rather than to message boxes.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DeleteClosedWindows);
    ::testing::UnitTest::GetInstance()->listeners().Append(new NoteCaseUnderWay);
    const char* ceiling = std::getenv("LORVEX_TEST_CEILING");
    const int ceilingSeconds = ceiling != nullptr ? std::atoi(ceiling) : 0;
    ProgramWatch* watch = nullptr;
    if (ceilingSeconds > 0) {
        watch = new ProgramWatch(ceilingSeconds);
        ::testing::UnitTest::GetInstance()->listeners().Append(watch);
    }
    const int rc = RUN_ALL_TESTS();
    if (watch != nullptr)
        delete ::testing::UnitTest::GetInstance()->listeners().Release(watch);
    wxEntryCleanup();
    return rc;
}
