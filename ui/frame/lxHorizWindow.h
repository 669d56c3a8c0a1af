#pragma once
// The horizontal pane of the main window (window id 10005): holds one panel at a time, the
// capture control bar or a tool panel (range, crop, graphic). The shown panel is pushed onto the
// pane as an event handler, so that the pane's events reach the panel's table first, then the
// pane's own table, and command events then go on to the frame. The pane owns the panel: it
// creates it when it is shown and deletes it when it is hidden or when the pane goes.

#include <wx/laywin.h>

class LXFrame;
class LXHorzZeph;
class LXImageParent;

class lxHorizWindow : public wxSashLayoutWindow {
public:
    lxHorizWindow(LXFrame* frame, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
    ~lxHorizWindow() override;

    // Creates the panel of that id: 10058 the capture control bar (pushed only when it opens),
    // 10385 range, 10393 crop, 10395 graphic (pushed, then opened; a panel that fails to open is
    // taken off again through the frame's restore). Other ids create nothing.
    void ShowPanel(int id);
    // Pops the panel of that id off the pane and deletes it; an id whose slot is empty pops
    // nothing.
    void HidePanel(int id);
    // Shows or hides the pane, lays the frame out again and redraws the pane.
    void ShowBar(bool show);

    LXFrame* Owner() const { return m_frame; }
    LXHorzZeph* CaptureBar() const { return m_captureBar; }

    void OnLeftDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnPanelRestore(wxCommandEvent& event);
    // Hands the command to the capture bar while it is shown; otherwise does nothing.
    void OnBarButton(wxCommandEvent& event);

    LXFrame* m_frame;
    LXHorzZeph* m_captureBar = nullptr;
    LXImageParent* m_cropPanel = nullptr;
    LXImageParent* m_graphicPanel = nullptr;
    LXImageParent* m_rangePanel = nullptr;

private:
    // Pops panel off the pane when it is on the chain, and deletes it once the current event
    // has been dealt with (a panel may be hidden from inside its own dispatch).
    void RemovePanel(wxEvtHandler* panel);
    // The same for a tool panel, whose controls are hidden at once.
    void RemoveToolPanel(LXImageParent* panel);
    // The panel of a command id: a test's panel when one is installed, else the program's.
    LXImageParent* MakeToolPanel(int id);
    // Pushes a tool panel and opens it; false (the frame restores the previous panel) when
    // it cannot open.
    bool OpenToolPanel(LXImageParent*& slot, int id);

    wxDECLARE_EVENT_TABLE();
};
