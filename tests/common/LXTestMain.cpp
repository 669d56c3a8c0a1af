// Main of every test program: starts the toolkit and runs the tests. How it starts depends on
// the testing libraries the program links (LXTestStart.h): the engine's programs make the
// application object (an LXApp) and start without a display, so their cases can make no
// window; the programs that link the window library start the GUI toolkit on a display, with an
// LXApp; the formats layer's programs get a plain application object, on a display. The
// application object's OnInit never runs: each test sets up what it needs.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "common/LXTestStart.h"
#include "common/LXWaitCeiling.h"
#include "ground/platform/LXSimSwitches.h"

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

}  // namespace

LXTestStart& LXTestStartChoice()
{
    static LXTestStart start;
    return start;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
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
