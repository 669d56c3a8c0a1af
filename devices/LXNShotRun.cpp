/*
 * Decides when a run of captures is over and closes it. Saved and lost shots both adjust the
 * counters in LXApp and then ask LXCheckRunComplete, which compares them and has the frame end the
 * run once nothing is left to wait for. A completing save can then post a menu command and queue
 * the next capture.
 */
#include "devices/LXNShotRun.h"

#include "app/LXApp.h"
#include "capture/LXRunCapture.h"
#include "capture/LXSavingRun.h"
#include "devices/LXNShotRig.h"
#include "frame/LXCaptureBarCalls.h"
#include "frame/LXFrame.h"
#include "platform/LXUserDialogs.h"

namespace {

bool RunInProgress(const LXApp& app, const LXFrame& frame)
{
    // A live preview's states (5 to 7) are no capture.
    return app.m_nshotRunActive != 0 || app.m_nshotSavePending != 0 ||
           (frame.m_captureState >= 1 && frame.m_captureState <= 4);
}

}  // namespace

bool LXCheckRunComplete(LXFrame& frame)
{
    LXApp& app = wxGetApp();
    if (app.m_captureRunning != 0 || !RunInProgress(app, frame))
        return false;
    // With a save pending, only the shots already taken are awaited: at 4 taken of 10, the fourth
    // save ends the run instead of the tenth.
    const int target = app.m_nshotSavePending != 0 ? app.m_nshotTaken : app.m_nshotTotal;
    if (app.m_nshotSaved < target)
        return false;
    app.m_nshotRunActive = 0;
    frame.EndNShotRun();
    return true;
}

void LXCountLostShot(LXFrame& frame)
{
    LXApp& app = wxGetApp();
    // A lost shot will never be saved, so the target drops with it: with 4 saved of 5, the total
    // becomes 4 and the check below ends the run.
    if (app.m_nshotTotal > 0)
        --app.m_nshotTotal;
    if (app.m_nshotTaken > 0)
        --app.m_nshotTaken;
    LXCheckRunComplete(frame);
}

void LXFrame::EndNShotRun()
{
    LXApp& app = wxGetApp();
    // A run ended by Cancel says how far it came; the saving report names each saved file.
    if (app.m_nshotCancelled != 0) {
        const int taken = app.m_nshotTaken, saved = app.m_nshotSaved;
        SetStatusField(7, app.m_nshotTotal > 1
                              ? wxString::Format("N-shot stopped after %d of %d shots; %d saved", taken,
                                                 static_cast<int>(app.m_nshotTotal), saved)
                              : wxString::Format("Capture cancelled; %d saved", saved));
    } else if (app.m_useNShotTable != 0) {
        SetStatusField(7, wxString::Format("N-shot run done: %d shots taken, %d saved",
                                           static_cast<int>(app.m_nshotTaken), static_cast<int>(app.m_nshotSaved)));
    }
    app.m_nshotSavePending = 0;
    // State 0, with the pending and active flags cleared, makes RunInProgress false, so a further
    // check cannot end the same run twice.
    SetCaptureState(0);
    EnableTopMenus(true, false);
    LXBarUpdateControls(*this);
    if (app.m_monitorOffDuringNShot != 0)
        LXRigOf(*this).MonitorPower(true);
}

// The saving report of a camera back counts each saved picture of the run here.
bool LXCountSavedRunShot(LXFrame& frame, bool flatsOrTarget)
{
    LXApp& app = wxGetApp();
    ++app.m_nshotSaved;
    const bool cancelled = app.m_nshotCancelled != 0;
    if (!LXCheckRunComplete(frame))
        return false;
    // Cleared only now because EndNShotRun, called through the check above, reads the flag to
    // choose its status text.
    app.m_nshotCancelled = 0;
    if (app.m_useNShotTable == 0 || flatsOrTarget)
        return true;
    if (app.m_calibrateSettings.m_developOnCapture != 0) {
        if (cancelled) {
            if (LXMessageBox("Delete pictures and reset?", "N-SHOT TABLE TERMINATED",
                             wxYES_NO | wxICON_QUESTION, &frame) == wxYES) {
                wxCommandEvent deleteAll(wxEVT_MENU, 10051);
                wxPostEvent(&frame, deleteAll);
            }
        } else {
            // The posted command is handled by the event loop later, after this function has
            // returned.
            wxCommandEvent develop(wxEVT_MENU, 10182);
            develop.SetInt(1);
            wxPostEvent(&frame, develop);
        }
    }
    // The runner queued each capture of the run itself; the camera waits for the next one.
    if (app.m_shutterCom < 0 && app.m_triggerCount < 1)
        LXQueueCapture(frame, false);
    return true;
}
