// Stand-in for the commands that apply the balance or the application's develop settings to the
// current and the selected pictures (10186-10199, and 10205, which a new orientation code
// posts): not built yet, so each says so and changes nothing.
#include "frame/LXFrame.h"
#include "frame/LXHandlerTrace.h"

void LXFrame::ApplyBalanceToSelected(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::ApplyBalanceToSelected", event);
    SetStatusField(8, event.GetId() == 10205 ? "Developing the selected pictures again: not yet supported"
                                             : "Applying the balance to the selected pictures: not yet supported");
}
