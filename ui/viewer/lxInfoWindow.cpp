#include "engine/app/LXFrameIds.h"
#include "ui/viewer/lxInfoWindow.h"

#include <algorithm>

#include <wx/bmpbuttn.h>

#include "ui/frame/LXFrame.h"

namespace {
constexpr int kCancelId = wxID_CANCEL;  // 5101
constexpr int kLiveCommand = LXId::kLivePreview;     // starts and stops the live preview
}

lxInfoWindow::lxInfoWindow(LXFrame* frame)
    : wxSashLayoutWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER | wxCLIP_CHILDREN,
                         "layoutWindow"),
      m_frame(frame)
{
    m_bar = new wxInfoBarGeneric(this, wxID_ANY);
    m_bar->SetShowHideEffects(wxSHOW_EFFECT_NONE, wxSHOW_EFFECT_NONE);
    m_bar->SetFont(m_bar->GetFont().Scaled(1.5f));
    m_bar->Bind(wxEVT_BUTTON, &lxInfoWindow::OnButton, this);
    m_cancelSoon.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (m_frame != nullptr)
            m_frame->CancelCapture();
    });
    // The height the bar needs with its Cancel button, so that the pane never shrinks when the
    // button goes away.
    m_bar->AddButton(kCancelId, wxString());
    m_barHeight = m_bar->GetBestSize().y;
    m_bar->RemoveButton(kCancelId);
    SetAlignment(wxLAYOUT_BOTTOM);
    SetOrientation(wxLAYOUT_HORIZONTAL);
    SetBackgroundColour(m_bar->GetBackgroundColour());
    SetDefaultSize(wxSize(-1, 0));
    Hide();
}

void lxInfoWindow::ShowMessage(const wxString& text, bool cancellable)
{
    if (cancellable != m_bar->HasButtonId(kCancelId)) {
        if (cancellable)
            m_bar->AddButton(kCancelId, wxString());
        else
            m_bar->RemoveButton(kCancelId);
    }
    const bool wasHidden = !IsShown();
    if (wasHidden && m_frame != nullptr) {
        const wxRect r = m_bar->GetRect();
        m_bar->SetSize(r.x, r.y, m_frame->GetClientSize().x, r.height);
    }
    m_bar->ShowMessage(text, wxICON_INFORMATION);
    // The close box says what it does: during a live preview it ends the preview.
    const bool live = m_frame != nullptr && (m_frame->CaptureState() == 5 || m_frame->CaptureState() == 6);
    for (wxWindow* child : m_bar->GetChildren())
        if (auto* close = dynamic_cast<wxBitmapButton*>(child))
            close->SetToolTip(live ? "Stop the live preview" : "Hide this message");
    if (wasHidden) {
        SetDefaultSize(wxSize(-1, std::max(m_bar->GetBestSize().y, m_barHeight)));
        Show();
        if (m_frame != nullptr)
            m_frame->LayoutPanes();
    }
}

void lxInfoWindow::HidePane()
{
    m_bar->Dismiss();
    Hide();
    if (m_frame != nullptr)
        m_frame->LayoutPanes();
}

void lxInfoWindow::Dismiss()
{
    // The close box of a live preview's message ends the preview: hiding the message alone would
    // leave the preview running with every menu disabled and nothing on screen saying so. The
    // live command runs after this handler, and its states replace the message.
    if (m_frame != nullptr && (m_frame->CaptureState() == 5 || m_frame->CaptureState() == 6)) {
        m_frame->CallAfter([frame = m_frame] {
            wxCommandEvent live(wxEVT_MENU, kLiveCommand);
            live.SetEventObject(frame);
            frame->ProcessWindowEvent(live);
        });
        return;
    }
    if (IsShown())
        HidePane();
}

void lxInfoWindow::OnButton(wxCommandEvent& event)
{
    // The bar's own button handling never sees the event.
    // The cancel changes the bar (its message, and the button goes away): it is carried out once
    // this handler of the button has returned. A timer's turn, not a posted call: while a shot
    // exposes, the device wait's turns take the user's clicks and the timers, and the posted
    // call would wait for the exposure's end, where Ctrl+Q acts at once.
    if (event.GetId() == kCancelId) {
        m_cancelSoon.StartOnce(1);
        return;
    }
    // The close box of a live preview's message ends the preview: hiding the message alone would
    // leave the preview running with every menu disabled and nothing on screen saying so. The
    // live command runs after this handler, and its states replace the message.
    if (m_frame != nullptr && (m_frame->CaptureState() == 5 || m_frame->CaptureState() == 6)) {
        m_frame->CallAfter([frame = m_frame] {
            wxCommandEvent live(wxEVT_MENU, kLiveCommand);
            live.SetEventObject(frame);
            frame->ProcessWindowEvent(live);
        });
        return;
    }
    if (IsShown())
        HidePane();
}
