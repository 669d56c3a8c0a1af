// Stand-in for the read-folder command (10083), which a new working folder posts: reading the
// folder into the open-picture list is not built yet, so the command says so and changes nothing.
#include "frame/LXFrame.h"
#include "frame/LXHandlerTrace.h"

void LXFrame::OnReadFolder(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnReadFolder", event);
    SetStatusField(8, "Reading the folder: not yet supported");
}
