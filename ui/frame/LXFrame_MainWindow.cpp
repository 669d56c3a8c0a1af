// The main window's side of LXMainWindow: what the engine asks of it beyond the members that
// already served (panes, bars, status line, captures), and the end of an N-shot run (the
// capture session's).
#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureSession.h"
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
    LXSession().EndRun();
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
