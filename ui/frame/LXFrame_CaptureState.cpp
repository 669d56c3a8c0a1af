// The capture state of the main window, its info-bar message, and the cancel command.
#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureSession.h"
#include "ui/frame/LXCaptureStateText.h"
#include "ui/frame/LXFrame.h"
#include "ui/viewer/LXInfoBarCalls.h"
#include "ui/viewer/lxInfoWindow.h"
#include "ui/viewer/lxViewWindow.h"

wxString LXCaptureStateText(int state, bool runActive, int shotsPlanned, int shotNumber, bool& cancel)
{
    cancel = false;
    switch (state) {
    case 1:
        if (runActive && shotsPlanned > 1) {
            cancel = true;
            return wxString::Format("Capturing shot %d/%d...", shotNumber, shotsPlanned);
        }
        return "Capturing...";
    case 2:
        return "Paused, press Ctrl-R to resume";
    case 3:
        return "Cancelling...";
    case 4:
        return "Saving...";
    case 5:
        return "Live preview starting...";
    case 6:
        return "Live preview";
    case 7:
        return "Stopping live preview...";
    default:
        return wxString();
    }
}

void LXFrame::SetCaptureState(int state)
{
    // The session owns the state and tells the window to show it.
    LXSession().SetCaptureState(state);
}

void LXFrame::ShowCaptureState()
{
    if (m_infoWindow == nullptr)
        return;
    LXRunState& runState = LXSession().runState;
    bool cancel = false;
    // A run paused with Ctrl+P says so at once: the shot being taken ends, and no other starts
    // until Ctrl+R.
    const bool paused = CaptureState() == 1 && runState.nshotActive != 0 && runState.nshotPaused != 0;
    const wxString text = LXCaptureStateText(paused ? 2 : CaptureState(), runState.nshotActive != 0,
                                             runState.nshotTotal, runState.nshotTaken, cancel);
    m_captureMessage = text;
    m_captureMessageCancel = cancel;
    // A click on the bar's close box or Cancel button gives that button the keyboard focus. The
    // bar hides, or drops its Cancel button, with the state that follows: the focus would stay
    // on a window that is gone and the capture keys (F8, Ctrl+Q, F7) would reach nothing until
    // the user clicked into the window. The view takes the focus back instead.
    wxWindow* focus = wxWindow::FindFocus();
    const bool focusInBar = focus != nullptr && (focus == m_infoWindow || m_infoWindow->IsDescendant(focus));
    if (text.empty())
        LXInfoBarDismiss(*m_infoWindow);
    else
        LXInfoBarShow(*m_infoWindow, text, cancel);
    if (focusInBar && m_viewWindow != nullptr)
        m_viewWindow->SetFocus();
}

void LXFrame::CancelCapture()
{
    LXSession().Cancel();
}
