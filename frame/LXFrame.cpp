#include "frame/LXFrame.h"

LXFrame::LXFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                 const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style)
{
}

LXFrame::~LXFrame() = default;

// Not yet supported: accelerators, panes, camera scan and the capture bar come with the frame's
// own commands; these do nothing until then.
void LXFrame::SetupAccelerators() {}
void LXFrame::InitLayout() {}
void LXFrame::RequestCameraScan() {}
void LXFrame::RefreshHorizBar(bool) {}
void LXFrame::SetStatusField(int, const wxString&) {}
