// Stand-ins until the light balance and the whitening file are built: each says so and changes
// nothing.
#include <wx/string.h>

#include "app/LXApp.h"
#include "app/LXLogs.h"
#include "frame/LXFrame.h"

namespace {

// Names the sample point it was given, so that the call can be followed.
void NotYet(const char* what, int x, int y)
{
    const wxString text = wxString::Format("%s at %d, %d: not yet supported", what, x, y);
    LogDiagnostic("%s", static_cast<const char*>(text.utf8_str()));
    wxGetApp().ShowStatus(8, text);
}

}  // namespace

void LXFrame::LightBalance(int x, int y)
{
    NotYet("Light balance", x, y);
}

void LXFrame::CreateWhiteningFile(int x, int y)
{
    NotYet("Whitening file", x, y);
}
