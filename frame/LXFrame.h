#pragma once
// The main window.

#include <wx/frame.h>

class LXFrame : public wxFrame {
public:
    LXFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
            const wxSize& size, long style = wxDEFAULT_FRAME_STYLE);
    ~LXFrame() override;

    // Called by start-up after the frame is created.
    void SetupAccelerators();
    void InitLayout();
    void RequestCameraScan();
    void RefreshHorizBar(bool freshCameraData);
    // Status line field (0..8); GUI thread only.
    void SetStatusField(int field, const wxString& text);
};
