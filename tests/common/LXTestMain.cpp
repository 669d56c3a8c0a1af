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
    const int rc = RUN_ALL_TESTS();
    wxEntryCleanup();
    return rc;
}
