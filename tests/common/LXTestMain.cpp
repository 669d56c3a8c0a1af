// Main of every test program: starts the GUI toolkit (the application object is created but its
// OnInit does not run, so each test sets up what it needs) and runs the tests.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app/LXApp.h"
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
    // Referring to the application object links it into every test program, so that the
    // toolkit creates an LXApp (and opens the display) whatever the program's tests use.
    static LXApp& (*volatile keepApp)() = &wxGetApp;
    static_cast<void>(keepApp);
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
