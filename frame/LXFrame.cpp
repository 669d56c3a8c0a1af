#include "frame/LXFrame.h"

LXFrame::LXFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                 const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style)
{
}

LXFrame::~LXFrame() = default;
