// The main window's side of LXMainWindow: what the application asks of it beyond the members
// that already served (panes, bars, status line), and the making of the window.
#include "app/LXApp.h"
#include "frame/LXFrame.h"
#include "frame/lxHorizWindow.h"
#include "tools/LXImageCrop.h"
#include "viewer/lxViewWindow.h"

// Gives the application its way to the main window. One function makes the frame, and another
// hands back the frame that the application object holds. The remaining methods pass a request on
// to the bar window, the separations submenu or the image view, and each does nothing while the
// pointer to its target is null.
LXMainWindow* LXApp::MainWindow() const
{
    return m_frame;
}

LXFrame* LXCreateMainWindow(const wxSize& size)
{
    return new LXFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, size, wxDEFAULT_FRAME_STYLE);
}

void LXFrame::ReloadCaptureBar()
{
    if (m_horizWindow == nullptr)
        return;
    if (auto* crop = dynamic_cast<LXImageCrop*>(m_horizWindow->m_cropPanel)) {
        crop->UpdateFromPicture();
    } else if (m_horizWindow->CaptureBar() != nullptr) {
        wxCommandEvent take(wxEVT_MENU, 10208);
        m_horizWindow->OnBarButton(take);
    }
}

void LXFrame::EnableSeparations(bool enable)
{
    if (m_separationsMenu == nullptr)
        return;
    for (int id : {10245, 10246, 10247, 10248, 10249})
        if (m_separationsMenu->FindItem(id) != nullptr)
            m_separationsMenu->Enable(id, enable);
}

void LXFrame::PostBarCommand(int id)
{
    // The handler runs later from the event loop, not inside this call as in ReloadCaptureBar.
    // wxQueueEvent takes ownership of the heap event, so it is not deleted here.
    if (m_horizWindow != nullptr)
        wxQueueEvent(m_horizWindow, new wxCommandEvent(wxEVT_MENU, id));
}

void LXFrame::RefreshImageView(bool setFocus)
{
    if (m_viewWindow == nullptr)
        return;
    m_viewWindow->Refresh(false);
    if (setFocus)
        m_viewWindow->SetFocus();
}

void LXFrame::RedoReadout()
{
    if (m_viewWindow != nullptr)
        m_viewWindow->RedoReadout();
}
