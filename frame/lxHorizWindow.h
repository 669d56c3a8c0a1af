#pragma once
// The horizontal pane of the main window (window id 10005): holds one panel at a time, the
// capture control bar or a tool panel. The shown panel is pushed onto the pane as an event
// handler, so that the pane's events reach the panel's table first, then the pane's own table,
// and command events then go on to the frame.

#include <wx/laywin.h>

class LXFrame;
class LXHorzZeph;

class lxHorizWindow : public wxSashLayoutWindow {
public:
    lxHorizWindow(LXFrame* frame, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
    ~lxHorizWindow() override;

    // Creates the panel of that id and pushes it onto the pane: 10058 the capture control bar.
    // The range (10385), crop (10393) and graphic (10395) panels come with the tool panels and
    // are not yet supported: like any other id they create nothing.
    void ShowPanel(int id);
    // Pops the panel of that id off the pane and deletes it.
    void HidePanel(int id);
    // Shows or hides the pane, lays the frame out again and redraws the pane.
    void ShowBar(bool show);

    LXFrame* Owner() const { return m_owner; }
    LXHorzZeph* CaptureBar() const { return m_zeph; }

    void OnLeftDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnPanelRestore(wxCommandEvent& event);
    void OnBarButton(wxCommandEvent& event);

private:
    LXFrame* m_owner;
    LXHorzZeph* m_zeph = nullptr;
    // Tool panels; null while not shown (they come with the tool panels).
    wxEvtHandler* m_crop = nullptr;
    wxEvtHandler* m_graphic = nullptr;
    wxEvtHandler* m_range = nullptr;

    wxDECLARE_EVENT_TABLE();
};
