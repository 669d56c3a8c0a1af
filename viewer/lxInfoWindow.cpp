/*
 * Sets up a bar docked along the frame's top edge, initially hidden.
 */
#include "viewer/lxInfoWindow.h"

#include "frame/LXFrame.h"

lxInfoWindow::lxInfoWindow(LXFrame* frame)
    : wxSashLayoutWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER | wxCLIP_CHILDREN,
                         "infoWindow"),
      m_frame(frame)
{
    // Width comes from the frame during layout; height 0 reserves no room.
    SetDefaultSize(wxSize(-1, 0));
    SetOrientation(wxLAYOUT_HORIZONTAL);
    SetAlignment(wxLAYOUT_TOP);
    Hide();
}
