/*
 * Keeps the histogram's shown state and sash position for the side pane.
 */
#include "viewer/lxSideWindow.h"

#include "frame/LXFrame.h"

lxSideWindow::lxSideWindow(LXFrame* frame, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxSashLayoutWindow(frame, id, pos, size, style, "layoutWindow"), m_frame(frame)
{}

bool lxSideWindow::ShowHistogram(int sashPosition)
{
    // A repeated call keeps the first position: 200, then 300, returns false and leaves 200.
    if (m_histogramShown)
        return false;
    m_histogramShown = true;
    m_sashPosition = sashPosition;
    return true;
}
