// Main of every test program: starts the GUI toolkit (the application object is created but its
// OnInit does not run, so each test sets up what it needs) and runs the tests.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "No DISPLAY: run the tests under xvfb-run (scripts/test does).\n");
        return 2;
    }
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
