// The flattening command: the flats dialog, then the flattening of the selected pictures.
#include <cstdint>

#include "engine/batch/LXBatchJobs.h"
#include "ui/batch/lxFlatsDialog.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHandlerTrace.h"

void LXFrame::OnFlattenSelected(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnFlattenSelected", event);
    wxString flatsFolder;
    wxString flattenedFolder;
    std::uint8_t msb = 0;
    {
        lxFlatsDialog dialog(this);
        if (!dialog.Init() || dialog.ShowModal() != 5100)
            return;
        flatsFolder = dialog.m_flatsFolder;
        flattenedFolder = dialog.m_flattenedFolder;
        msb = dialog.m_msb;
    }
    LXFlattenSelected(*this, flatsFolder, flattenedFolder, msb);
}
