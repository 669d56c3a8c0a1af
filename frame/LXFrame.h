#pragma once
// The main window.

#include <wx/frame.h>

class LXFrame : public wxFrame {
public:
    LXFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
            const wxSize& size, long style = wxDEFAULT_FRAME_STYLE);
    ~LXFrame() override;
};
