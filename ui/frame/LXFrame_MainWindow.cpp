// The main window's side of LXMainWindow: what the engine asks of it beyond the members that
// already served (panes, bars, status line, captures), and the end of an N-shot run.
#include "engine/app/LXApp.h"
#include "engine/capture/LXSaving.h"
#include "engine/devices/LXDeviceRig.h"
#include "engine/devices/LXNShotStep.h"
#include "ui/frame/LXCaptureBarCalls.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "ui/tools/LXImageCrop.h"
#include "ui/viewer/lxViewWindow.h"

LXFrame* LXAppFrame()
{
    return wxTheApp != nullptr ? dynamic_cast<LXFrame*>(wxGetApp().m_frame) : nullptr;
}

void LXFrame::UpdateCaptureBar()
{
    LXBarUpdateControls(*this);
}

void LXFrame::ShowLampState(bool on)
{
    if (m_horizWindow == nullptr)
        return;
    if (LXHorzZeph* bar = m_horizWindow->CaptureBar())
        bar->ShowLampState(on);
}

void LXFrame::EndNShotRun()
{
    LXApp& app = wxGetApp();
    // A run ended by Cancel says how far it came and which presses it took back; the saving
    // report names each saved file.
    wxString text;
    if (app.m_nshotCancelled != 0) {
        const int taken = app.m_nshotTaken, saved = app.m_nshotSaved;
        text = app.m_nshotTotal > 1 ? wxString::Format("N-shot stopped after %d of %d shots; %d saved", taken,
                                                       static_cast<int>(app.m_nshotTotal), saved)
                                    : wxString::Format("Capture cancelled; %d saved", saved);
        if (m_cancelledPresses > 0)
            text += wxString::Format("; %d waiting captures not taken", m_cancelledPresses);
    } else if (app.m_useNShotTable != 0) {
        text = wxString::Format("N-shot run done: %d shots taken, %d saved", static_cast<int>(app.m_nshotTaken),
                                static_cast<int>(app.m_nshotSaved));
    }
    // Shots that asked for light and were not lit: the run did not go as asked, and says so.
    if (const wxString unlit = LXUnlitShotsNote(); !unlit.empty()) {
        text.Replace("N-shot run done:", "N-shot run ended:");
        text += (text.empty() ? wxString() : wxString("; ")) + unlit;
    }
    // Shots whose raw frame was clipped: named where the user can set less light or speed.
    if (const wxString clipped = LXTakeClippedShotsNote(); !clipped.empty())
        text += (text.empty() ? wxString() : wxString("; ")) + clipped;
    if (!m_runEndNote.empty())
        text += (text.empty() ? wxString() : wxString("; ")) + m_runEndNote;
    if (!text.empty()) {
        SetStatusField(7, text);
        app.WriteHardwareLog("Capture run ended: " + text + "\n");
    }
    m_cancelledPresses = 0;
    m_runEndNote.clear();
    app.m_nshotSavePending = 0;
    SetCaptureState(0);
    EnableTopMenus(true, false);
    LXBarUpdateControls(*this);
    if (app.m_monitorOffDuringNShot != 0)
        LXRigOf(*this).MonitorPower(true);
}

void LXFrame::ReloadCaptureBar()
{
    if (m_horizWindow == nullptr)
        return;
    if (auto* crop = dynamic_cast<LXImageCrop*>(m_horizWindow->m_cropPanel)) {
        crop->UpdateFromPicture();
    } else if (m_horizWindow->CaptureBar() != nullptr) {
        wxCommandEvent take(wxEVT_MENU, LXId::kBarFromPicture);
        m_horizWindow->OnBarButton(take);
    }
}

void LXFrame::EnableSeparations(bool enable)
{
    if (m_separationsMenu == nullptr)
        return;
    for (int id : {LXId::kSeparationOriginal, LXId::kSeparationRed, LXId::kSeparationGreen, LXId::kSeparationBlue, LXId::kSeparationLuminance})
        if (m_separationsMenu->FindItem(id) != nullptr)
            m_separationsMenu->Enable(id, enable);
}

void LXFrame::PostBarCommand(int id)
{
    if (m_horizWindow != nullptr)
        wxQueueEvent(m_horizWindow, new wxCommandEvent(wxEVT_MENU, id));
}

void LXFrame::RefreshImageView(bool setFocus)
{
    if (m_viewWindow == nullptr)
        return;
    m_viewWindow->RefreshView();
    if (setFocus)
        m_viewWindow->SetFocus();
}

void LXFrame::RedoReadout()
{
    if (m_viewWindow != nullptr)
        m_viewWindow->RedoReadout();
}
