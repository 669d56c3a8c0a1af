// Process entry of the program: the toolkit's own main, which creates LXApp through the factory
// defined in app/LXApp.cpp.
#include <wx/app.h>
#include <wx/log.h>

#include "engine/app/LXApp.h"
#include "ui/frame/LXProgramOpeners.h"

// The factory lives in the program's library; naming it here makes the linker take the
// application object into the program (a static library's unused objects are left out, and
// without the factory the toolkit would start without an application and end at once).
extern wxAppConsole* wxCreateApp();

int main(int argc, char** argv)
{
    wxApp::SetInitializerFunction(wxCreateApp);
    // The engine opens the main window and the dialogs through the openers the window library
    // installs.
    LXInstallProgramOpeners();
    // No assertion message ever reaches the user; the toolkit logs at informational level.
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
