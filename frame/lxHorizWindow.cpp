#include "frame/lxHorizWindow.h"

#include "frame/LXFrame.h"
#include "frame/LXFrameIds.h"
#include "frame/LXHandlerTrace.h"
#include "frame/LXHorzZeph.h"

// clang-format off
wxBEGIN_EVENT_TABLE(lxHorizWindow, wxSashLayoutWindow)
    EVT_LEFT_DOWN(lxHorizWindow::OnLeftDown)
    EVT_RIGHT_DOWN(lxHorizWindow::OnRightDown)
    EVT_BUTTON(10377, lxHorizWindow::OnPanelRestore)
    EVT_MENU(10377, lxHorizWindow::OnPanelRestore)
    EVT_MENU(10206, lxHorizWindow::OnBarButton)
    EVT_MENU(10211, lxHorizWindow::OnBarButton)
    EVT_MENU(10212, lxHorizWindow::OnBarButton)
    EVT_MENU(10213, lxHorizWindow::OnBarButton)
    EVT_MENU(10224, lxHorizWindow::OnBarButton)
wxEND_EVENT_TABLE()
    // clang-format on

    lxHorizWindow::lxHorizWindow(LXFrame* frame, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                 long style)
    : wxSashLayoutWindow(frame, id, pos, size, style, "layoutWindow"), m_owner(frame)
{}

lxHorizWindow::~lxHorizWindow()
{
    // A pushed handler must be off the pane before the window goes.
    if (m_zeph != nullptr) {
        RemoveEventHandler(m_zeph);
        delete m_zeph;
        m_zeph = nullptr;
    }
}

void lxHorizWindow::ShowPanel(int id)
{
    if (id == LXId::kCaptureBar && m_zeph == nullptr) {
        m_zeph = new LXHorzZeph(this);
        PushEventHandler(m_zeph);
    }
}

void lxHorizWindow::HidePanel(int id)
{
    if (id == LXId::kCaptureBar && m_zeph != nullptr) {
        RemoveEventHandler(m_zeph);
        // The bar may be hidden from inside its own dispatch (a command that travelled through
        // the bar to the pane or the frame), so it is deleted once that dispatch has returned.
        if (wxTheApp != nullptr)
            wxTheApp->ScheduleForDestruction(m_zeph);
        else
            delete m_zeph;
        m_zeph = nullptr;
    }
}

void lxHorizWindow::ShowBar(bool show)
{
    Show(show);
    m_owner->LayoutPanes();
    Refresh(true);
}

void lxHorizWindow::OnLeftDown(wxMouseEvent& event)
{
    LX_HANDLER_ENTRY("lxHorizWindow::OnLeftDown", event);
}

void lxHorizWindow::OnRightDown(wxMouseEvent& event)
{
    LX_HANDLER_ENTRY("lxHorizWindow::OnRightDown", event);
}

void lxHorizWindow::OnPanelRestore(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxHorizWindow::OnPanelRestore", event);
    m_owner->RestoreHorizPanel();
}

void lxHorizWindow::OnBarButton(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxHorizWindow::OnBarButton", event);
    if (m_zeph != nullptr)
        m_zeph->OnButton(event);
}
