/*
 * Swaps the panels of the main window's horizontal pane in and out. ShowPanel fills an empty slot
 * member with a new panel, pushes it onto the pane's event handler chain and opens it; HidePanel
 * empties the slot again and leaves the panel to RemovePanel, which unlinks it and puts off its
 * deletion. A filled slot means that the pane owns a live panel. ShowPanel does not hide a panel
 * of another kind first, so its caller has to do that.
 */
#include "ui/frame/lxHorizWindow.h"

#include "engine/app/LXApp.h"
#include "ui/frame/LXFrame.h"
#include "engine/app/LXFrameIds.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/tools/LXImageCrop.h"
#include "ui/tools/LXImageGraphic.h"
#include "ui/tools/LXImageParent.h"
#include "ui/tools/LXImageRange.h"
#include "ui/viewer/lxViewWindow.h"

// clang-format off
wxBEGIN_EVENT_TABLE(lxHorizWindow, wxSashLayoutWindow)
    EVT_LEFT_DOWN(lxHorizWindow::OnLeftDown)
    EVT_RIGHT_DOWN(lxHorizWindow::OnRightDown)
    EVT_BUTTON(LXId::kPanelRestore, lxHorizWindow::OnPanelRestore)
    EVT_MENU(LXId::kPanelRestore, lxHorizWindow::OnPanelRestore)
    EVT_MENU(LXId::kBarRefreshCamera, lxHorizWindow::OnBarButton)
    EVT_MENU(LXId::kRotateLeft, lxHorizWindow::OnBarButton)
    EVT_MENU(LXId::kRotateRight, lxHorizWindow::OnBarButton)
    EVT_MENU(LXId::kRotateHalf, lxHorizWindow::OnBarButton)
    EVT_MENU(LXId::kBarUpdate, lxHorizWindow::OnBarButton)
wxEND_EVENT_TABLE()
// clang-format on

lxHorizWindow::lxHorizWindow(LXFrame* frame, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxSashLayoutWindow(frame, id, pos, size, style, "layoutWindow"), m_frame(frame)
{}

// A filled slot implies a pushed handler here: ShowPanel empties the capture bar's slot when Open
// fails, and OpenToolPanel pushes right after it fills a slot. wxWidgets expects a window's pushed
// handlers to be gone before its base destructor runs.
lxHorizWindow::~lxHorizWindow()
{
    // Every panel still held goes with the pane, off the chain first. The controls of the bar
    // are children of this window and still exist here, so the bar deletes them itself.
    for (wxEvtHandler* panel : {static_cast<wxEvtHandler*>(m_captureBar), static_cast<wxEvtHandler*>(m_cropPanel),
                                static_cast<wxEvtHandler*>(m_graphicPanel), static_cast<wxEvtHandler*>(m_rangePanel)}) {
        if (panel == nullptr)
            continue;
        RemoveEventHandler(panel);
        delete panel;
    }
    m_captureBar = nullptr;
    m_cropPanel = m_graphicPanel = m_rangePanel = nullptr;
}

void lxHorizWindow::RemoveToolPanel(LXImageParent* panel)
{
    // The controls go out of sight now; they are deleted with the panel.
    panel->ShowControls(false);
    RemovePanel(panel);
}

void lxHorizWindow::RemovePanel(wxEvtHandler* panel)
{
    // Only a handler that is on the chain is taken off it: a bar whose Open failed was never
    // pushed, and popping then would take the pane's own handler.
    for (wxEvtHandler* h = GetEventHandler(); h != nullptr && h != this; h = h->GetNextHandler()) {
        // The walk ends at the window itself, so a handler that is not found leaves the chain as
        // it was.
        if (h == panel) {
            RemoveEventHandler(panel);
            // The walk must stop here: unlinking clears the handler's links, so they no longer
            // lead along the chain.
            break;
        }
    }
    // Without an application object there is no pending list to delete the panel later, so it goes
    // at once.
    if (wxTheApp != nullptr)
        wxTheApp->ScheduleForDestruction(panel);
    else
        delete panel;
}

LXImageParent* lxHorizWindow::MakeToolPanel(int id)
{
    LXimage* image = &wxGetApp().m_displayImage;
    if (LXImageParent* panel = LXMakeToolPanelFromFactory(id, this, image))
        return panel;
    switch (id) {
    case LXId::kRangePanel:
        return new LXImageRange(this, nullptr, image);

    case LXId::kCropPanel:
        return new LXImageCrop(this, nullptr, image);

    case LXId::kGraphicPanel:
        return new LXImageGraphic(this, nullptr, image);

    default:
        return nullptr;
    }
}

bool lxHorizWindow::OpenToolPanel(LXImageParent*& slot, int id)
{
    LXImageParent* panel = MakeToolPanel(id);
    if (panel == nullptr)
        return false;
    // The slot has to be filled before Open is tried: HidePanel acts on filled slots only, so the
    // restore after a failed Open could not find the panel otherwise.
    slot = panel;
    PushEventHandler(panel);
    if (panel->Open())
        return true;
    // The restore hides this panel again (pop and delete) and shows the previous one.
    m_frame->RestoreHorizPanel();
    return false;
}

void lxHorizWindow::ShowPanel(int id)
{
    LXApp& app = wxGetApp();
    switch (id) {
    case LXId::kCaptureBar:
        if (m_captureBar != nullptr)
            return;
        // The order is the reverse of the tool panels': the bar is opened first and pushed only on
        // success, so a failed bar is simply deleted here, without the frame's restore.
        m_captureBar = new LXHorzZeph(this);
        if (m_captureBar->Open()) {
            PushEventHandler(m_captureBar);
        } else {
            delete m_captureBar;
            m_captureBar = nullptr;
        }
        break;
    case LXId::kRangePanel:
        // The view changes below run only for a panel that has just opened; a range panel already
        // shown, or one that fails to open, leaves mode and zoom alone.
        if (m_rangePanel == nullptr && OpenToolPanel(m_rangePanel, id)) {
            m_frame->SetViewMode(LXId::kThumbsAndOverview);
            app.m_viewFit = 1;
            app.m_zoomLevel = 0;
            app.m_zoomInMode = 0;
            app.m_zoomOutMode = 0;
            m_frame->ShowCurrentPicture(false);
            // Queued rather than sent, so the luminance separation is switched on from the event
            // loop, after this method has finished.
            AddPendingEvent(wxCommandEvent(wxEVT_MENU, LXId::kSeparationLuminance));
        }
        break;
    case LXId::kCropPanel:
    case LXId::kGraphicPanel:
        if (m_frame->m_viewWindow != nullptr)
            m_frame->m_viewWindow->ResetZoom();
        // Both conditionals pick the same slot; the second yields the member itself, which
        // OpenToolPanel then fills through its reference.
        if (id == LXId::kCropPanel ? m_cropPanel == nullptr : m_graphicPanel == nullptr)
            OpenToolPanel(id == LXId::kCropPanel ? m_cropPanel : m_graphicPanel, id);
        break;
    default:
        break;
    }
}

void lxHorizWindow::HidePanel(int id)
{
    switch (id) {
    case LXId::kCaptureBar:
        if (m_captureBar != nullptr) {
            LXHorzZeph* bar = m_captureBar;
            // With the slot already empty, OnBarButton cannot reach a bar that is being taken
            // down.
            m_captureBar = nullptr;
            // The controls go now, while the pane they belong to surely exists; the handler
            // itself goes after the current event.
            bar->DestroyControls();
            RemovePanel(bar);
        }
        break;
    case LXId::kRangePanel:
        if (m_rangePanel != nullptr) {
            RemoveToolPanel(m_rangePanel);
            m_rangePanel = nullptr;
            // The counterpart of the command queued by ShowPanel; it is queued only when a range
            // panel was removed, so a second hide does not reset the separation.
            AddPendingEvent(wxCommandEvent(wxEVT_MENU, LXId::kSeparationOriginal));
        }
        break;
    case LXId::kCropPanel:
        if (m_cropPanel != nullptr) {
            RemoveToolPanel(m_cropPanel);
            m_cropPanel = nullptr;
            wxGetApp().m_cropShown = 0;
            wxGetApp().m_panelClosing = 0;
        }
        break;
    case LXId::kGraphicPanel:
        if (m_graphicPanel != nullptr) {
            RemoveToolPanel(m_graphicPanel);
            m_graphicPanel = nullptr;
        }
        break;
    default:
        break;
    }
}

void lxHorizWindow::ShowBar(bool show)
{
    Show(show);
    m_frame->LayoutPanes();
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
    m_frame->RestoreHorizPanel();
}

void lxHorizWindow::OnBarButton(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxHorizWindow::OnBarButton", event);
    if (m_captureBar != nullptr)
        m_captureBar->OnButton(event);
}
