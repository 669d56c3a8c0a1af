#pragma once
// The info bar of the main window: a one-line message pane along the bottom edge that shows
// the capture state, with a Cancel button (id 5101) while an N-shot run can be cancelled. It
// takes no room while it shows no message.

#include <wx/infobar.h>
#include <wx/laywin.h>
#include <wx/timer.h>

class LXFrame;

class lxInfoWindow : public wxSashLayoutWindow {
public:
    explicit lxInfoWindow(LXFrame* frame);

    // Shows text (with the Cancel button when cancellable); the pane appears at the full width
    // of the main window when it was hidden, and keeps its height while it is shown.
    void ShowMessage(const wxString& text, bool cancellable);
    // Hides the bar and the pane; nothing when the pane is hidden.
    void Dismiss();

    wxInfoBarGeneric* Bar() const { return m_bar; }
    int BarHeight() const { return m_barHeight; }

private:
    void OnButton(wxCommandEvent& event);
    void HidePane();

    LXFrame* m_frame;
    wxInfoBarGeneric* m_bar = nullptr;
    int m_barHeight = 0;
    wxTimer m_cancelSoon;  // carries out the Cancel button's click just after its handler
};
