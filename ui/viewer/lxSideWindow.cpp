/*
 * Builds and drives a side pane in which a sash divides a histogram from the thumbnail strip below
 * it. CreatePanes has to run first; until then the pane pointers are null and the other calls have
 * nothing to draw. The strip is redrawn directly by RefreshThumbnails, or later through
 * RequestThumbnailRedraw, whose timer ends in that same method. A ViewChange leaves a record in
 * the window that lets the next such refresh skip the strip. While SideBlocked holds, no settings
 * are passed to the panes.
 */
#include "ui/viewer/lxSideWindow.h"

#include "engine/app/LXApp.h"
#include "ui/frame/LXFrame.h"
#include "ui/viewer/lxSideGraph.h"
#include "ui/viewer/lxSideThumb.h"

namespace {

constexpr int kSashPosition = 256;

bool SideBlocked()
{
    const LXApp& app = wxGetApp();
    return app.m_pictureRereading != 0 || app.m_pictureListLocked != 0;
}

}  // namespace

wxBEGIN_EVENT_TABLE(lxSideSplit, wxSplitterWindow)
    EVT_SPLITTER_SASH_POS_CHANGED(wxID_ANY, lxSideSplit::OnSashPosChanged)
    EVT_SPLITTER_UNSPLIT(wxID_ANY, lxSideSplit::OnUnsplit)
wxEND_EVENT_TABLE()

lxSideSplit::lxSideSplit(lxSideWindow* side)
    : wxSplitterWindow(side, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE | wxCLIP_CHILDREN,
                       "splitter"),
      m_side(side)
{
}

// A sash dropped at 300 goes back to 256, while one at 200 stays. Event and splitter both get the
// limit, so whoever reads either sees the same position.
void lxSideSplit::OnSashPosChanged(wxSplitterEvent& event)
{
    if (event.GetSashPosition() > kSashPosition) {
        event.SetSashPosition(kSashPosition);
        SetSashPosition(kSashPosition, true);
    }
    // The splitter is made before the histogram pane, so this pointer can still be null.
    if (m_side != nullptr && m_side->Histogram() != nullptr)
        m_side->Histogram()->Refresh(false);
}

// Empty and without Skip, so the unsplit event ends here and does not travel on to the parent.
void lxSideSplit::OnUnsplit(wxSplitterEvent&) {}

lxSideWindow::lxSideWindow(LXFrame* frame, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxSashLayoutWindow(frame, id, pos, size, style, "layoutWindow"), m_frame(frame), m_redrawTimer(this)
{
    Bind(wxEVT_TIMER, &lxSideWindow::OnRedrawTimer, this, m_redrawTimer.GetId());
}

lxSideWindow::~lxSideWindow()
{
    m_redrawTimer.Stop();
    // The strip and the histogram go before the splitter that holds them.
    delete m_thumbWindow;
    m_thumbWindow = nullptr;
    delete m_graphWindow;
    m_graphWindow = nullptr;
    // The deleted panes have already left the splitter's child list, so it does not delete them a
    // second time.
    delete m_splitter;
    m_splitter = nullptr;
}

void lxSideWindow::CreatePanes()
{
    if (m_splitter != nullptr)
        return;
    // The splitter comes first because it is the parent of both panes.
    m_splitter = new lxSideSplit(this);
    m_thumbWindow = new lxSideThumb(m_splitter, 5001, wxDefaultPosition, wxDefaultSize, 0, wxString());
    m_graphWindow = new lxSideGraph(m_splitter, 5000, wxDefaultPosition, wxDefaultSize, 0, wxString());
    if (!SideBlocked())
        SyncSettings();
    if (!m_splitter->IsSplit()) {
        m_graphWindow->Show();
        m_splitter->SplitHorizontally(m_graphWindow, m_thumbWindow, kSashPosition);
        // With a minimum above 0 a drag to the edge cannot close a pane.
        m_splitter->SetMinimumPaneSize(5);
    }
}

void lxSideWindow::SyncSettings()
{
    if (SideBlocked())
        return;
    if (m_thumbWindow != nullptr)
        m_thumbWindow->SyncSettings();
    if (m_graphWindow != nullptr)
        m_graphWindow->SyncSettings();
}

bool lxSideWindow::HistogramShown() const
{
    return m_splitter != nullptr && m_splitter->IsSplit();
}

bool lxSideWindow::ShowHistogram(int sashPosition)
{
    SyncSettings();
    // When the histogram is already there, sashPosition is not applied.
    if (m_splitter == nullptr || m_splitter->IsSplit())
        return false;
    m_graphWindow->Show();
    m_splitter->SplitHorizontally(m_graphWindow, m_thumbWindow, sashPosition);
    m_splitter->SetMinimumPaneSize(5);
    return true;
}

void lxSideWindow::HideHistogram()
{
    SyncSettings();
    if (m_splitter == nullptr || !m_splitter->IsSplit())
        return;
    // Unsplit hides the given pane without destroying it, so ShowHistogram can put it back.
    m_splitter->Unsplit(m_graphWindow);
    m_splitter->SetMinimumPaneSize(0);
}

void lxSideWindow::ForwardKey(const wxKeyEvent& event)
{
    m_lastForwardedKey = event.GetKeyCode();
    SyncSettings();
    if (m_thumbWindow == nullptr)
        return;
    // The strip's handler needs an event it may change, and the caller's is const.
    wxKeyEvent copy(event);
    m_thumbWindow->OnKeyDown(copy);
}

void lxSideWindow::RefreshHistogram()
{
    // Counted before the test, so requests made while blocked count too.
    ++m_histogramRefreshes;
    if (SideBlocked())
        return;
    SyncSettings();
    if (HistogramShown())
        m_graphWindow->Refresh(false);
}

lxSideWindow::ViewChange::ViewChange(lxSideWindow* side) : m_side(side)
{
    if (m_side == nullptr)
        return;
    const LXApp& app = wxGetApp();
    m_side->m_viewChange = {true, app.PictureListChanges(), app.m_currentPicture};
}

lxSideWindow::ViewChange::~ViewChange()
{
    if (m_side != nullptr)
        m_side->m_viewChange.open = false;
}

bool lxSideWindow::ViewChangeHolds() const
{
    const LXApp& app = wxGetApp();
    return m_viewChange.open && m_viewChange.listChanges == app.PictureListChanges() &&
           m_viewChange.current == app.m_currentPicture;
}

void lxSideWindow::RefreshThumbnails(bool scrollToEnd)
{
    // Scrolling to the end moves the strip itself, so it is never skipped.
    if (!scrollToEnd && ViewChangeHolds()) {
        // A redraw asked for by the contact thread still follows on its timer.
        m_viewChange.open = false;
        ++m_thumbnailRedrawsSkipped;
        if (HistogramShown())
            m_graphWindow->Refresh(false);
        return;
    }
    m_viewChange.open = false;
    // This redraw also serves a request still waiting on the timer.
    m_redrawTimer.Stop();
    m_lastRedraw = std::chrono::steady_clock::now();
    if (SideBlocked() || m_thumbWindow == nullptr)
        return;
    ++m_thumbnailRedraws;
    SyncSettings();
    // Scrolled to its end in the same layout: the cells are drawn once, where they are shown.
    m_thumbWindow->RedrawNow(scrollToEnd);
    if (HistogramShown())
        m_graphWindow->Refresh(false);
}

void lxSideWindow::RefreshThumbnailFrames()
{
    if (SideBlocked() || m_thumbWindow == nullptr)
        return;
    SyncSettings();
    m_thumbWindow->DrawFrames();
    m_thumbWindow->Refresh(false);
}

void lxSideWindow::ScrollThumbnailsToTop(bool discardThumbnails)
{
    SyncSettings();
    if (m_thumbWindow == nullptr)
        return;
    m_thumbWindow->ScrollToTop();
    if (discardThumbnails) {
        LXApp& app = wxGetApp();
        // The buffers are freed even when the list is locked; only the reset of the picture states
        // depends on the lock.
        app.FreePictureBuffers();
        // Pictures without thumbnails are made again by the next contact run.
        if (app.m_pictures && !app.m_pictureListLocked)
            for (LXpicture& p : *app.m_pictures)
                p.m_state = 0;
        m_thumbWindow->RedrawNow();
    }
}

void lxSideWindow::RequestThumbnailRedraw()
{
    // Requests made while one waits are merged into it.
    if (m_redrawTimer.IsRunning())
        return;
    using namespace std::chrono;
    const auto since = duration_cast<milliseconds>(steady_clock::now() - m_lastRedraw).count();
    // 30 ms after the last redraw the wait is 70 ms; after 250 ms it is 1 ms, still through the
    // timer and not at once.
    const long wait = since >= 100 ? 1 : static_cast<long>(100 - since);
    m_redrawTimer.StartOnce(static_cast<int>(wait));
}

void lxSideWindow::OnRedrawTimer(wxTimerEvent&)
{
    RefreshThumbnails(false);
}
