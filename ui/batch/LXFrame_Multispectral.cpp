// The main window's multispectral develop: the job (batch/LXMultispectralDevelop.cpp) runs with
// the window as its dialogs' parent and status line; the picture it made is shown in the folder
// tree, listed among the open pictures as a developed picture is (when it lies in the working
// folder and has 8 bits a sample) and, when the settings ask for it, opened for measuring.
#include "engine/app/LXFrameIds.h"
#include "engine/app/LXApp.h"
#include "engine/batch/LXMultispectralDevelop.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/viewer/lxControlWindow.h"

bool LXFrame::ZephMultiRead(LXpicture& picture, std::uint16_t* plane, std::size_t planeBytes, wxString& fileUsed,
                           bool flattened)
{
    return LXReadBandPlane(picture, plane, planeBytes, fileUsed, flattened);
}

void LXFrame::OnDevelopMultispectral(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnDevelopMultispectral", event);
    LXMultispectralRequest request;
    request.byHand = event.GetInt() == 1;
    request.parent = this;
    request.showStatus = [this](int field, const wxString& text) { SetStatusField(field, text); };
    const wxString outPath = LXDevelopMultispectral(request);
    if (outPath.empty())
        return;

    if (m_controlWindow != nullptr && m_controlWindow->IsShown())
        m_controlWindow->RefreshTreeToFolder();
    // The picture joins the pictures listed as the develop's pictures do, when the list can show
    // it: its readers take pictures of 8 bits a sample.
    LXApp& app = wxGetApp();
    if (app.m_calibrateSettings.m_multispectral16Bit == 0)
        AddDevelopedPicture(outPath);
    app.m_lastDevelopedPath = outPath;
    if (app.m_multispectralDisplay != 0) {
        LXStoreNarrow(app.m_measureSettings.lastFile, outPath);
        GetEventHandler()->AddPendingEvent(wxCommandEvent(wxEVT_MENU, LXId::kOpenMeasurementWindow));
    }
}
