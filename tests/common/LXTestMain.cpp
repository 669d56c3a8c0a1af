// Main of every test program: starts the toolkit and runs the tests. How it starts depends on
// the testing libraries the program links (LXTestStart.h): the engine's programs make the
// application object (an LXApp) and start without a display, so their cases can make no
// window; the programs that link the window library start the GUI toolkit on a display, with an
// LXApp; the formats layer's programs get a plain application object, on a display. The
// application object's OnInit never runs: each test sets up what it needs.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "common/LXTestStart.h"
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
    const int rc = RUN_ALL_TESTS();
    wxEntryCleanup();
    return rc;
}
