// Main of every test program: starts the GUI toolkit and runs the tests. The programs that test
// the whole program link LXTestApp.cpp, which makes the toolkit create the application object
// (its OnInit does not run, so each test sets up what it needs); the others get a plain one.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "platform/LXSimSwitches.h"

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

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Tests start with no device, real or simulated; a test attaches the simulators it needs.
    LXSimSwitchValues noDevices;
    noDevices.devices = LXDeviceMode::None;
    noDevices.cameraSimModel.clear();
    LXSetSimSwitches(noDevices);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "No DISPLAY: run the tests under xvfb-run (scripts/test does).\n");
        return 2;
    }
    if (wxApp::GetInitializerFunction() == nullptr)
        wxApp::SetInitializerFunction([]() -> wxAppConsole* { return new wxApp; });
    wxLog::SetLogLevel(wxLOG_Warning);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "The GUI toolkit could not start.\n");
        return 2;
    }
    // Log messages go to stderr rather than to message boxes.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DeleteClosedWindows);
    const int rc = RUN_ALL_TESTS();
    wxEntryCleanup();
    return rc;
}
