// The capture state of the main window, its info-bar message, and the cancel command.
#include "engine/app/LXApp.h"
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
    m_captureState = state;
    ShowCaptureState();
}

void LXFrame::ShowCaptureState()
{
    if (m_infoWindow == nullptr)
        return;
    const LXApp& app = wxGetApp();
    bool cancel = false;
    // A run paused with Ctrl+P says so at once: the shot being taken ends, and no other starts
    // until Ctrl+R.
    const bool paused = m_captureState == 1 && app.m_nshotRunActive != 0 && app.m_nshotPaused != 0;
    const wxString text = LXCaptureStateText(paused ? 2 : m_captureState, app.m_nshotRunActive != 0,
                                             app.m_nshotTotal, app.m_nshotTaken, cancel);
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
    LXApp& app = wxGetApp();
    app.m_nshotStop = 1;
    app.m_nshotCancelled = 1;
    // Capture presses still waiting for the capture under way are not taken; the end of the
    // run names them again.
    if (m_run.waitingPresses > 0) {
        app.ShowStatus(7, wxString::Format("%d waiting captures cancelled", m_run.waitingPresses));
        m_cancelledPresses += m_run.waitingPresses;
        m_run.waitingPresses = 0;
    }
    if (m_captureState == 1 || m_captureState == 2)
        SetCaptureState(3);
    // With no frame on its way the run ends when its pictures are saved (at once when they are).
    SettleCaptureRun();
}
