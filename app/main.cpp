// Process entry of the program: the toolkit's own main, which creates LXApp through the factory
// registered in app/LXApp.cpp.
#include <wx/app.h>
#include <wx/log.h>

#include "app/LXApp.h"

int main(int argc, char** argv)
{
    // No assertion message ever reaches the user; the toolkit logs at informational level.
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
