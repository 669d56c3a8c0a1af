#include "engine/devices/LXNShotRun.h"

#include <algorithm>

#include <wx/frame.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXMainWindow.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXSavingRun.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

bool RunInProgress()
{
    // A live preview's states (5 to 7) are no capture.
    const LXCaptureSession& session = LXSession();
    const int state = session.CaptureState();
    return session.runState.nshotActive != 0 || session.runState.nshotSavePending != 0 || (state >= 1 && state <= 4);
}

}  // namespace

bool LXCheckRunComplete()
{
    LXRunState& runState = LXSession().runState;
    if (runState.capturing != 0 || !RunInProgress() || runState.nshotEarlierUnsaved > 0)
        return false;
    const int target = runState.nshotSavePending != 0 ? runState.nshotTaken : runState.nshotTotal;
    if (runState.nshotSaved < target)
        return false;
    runState.nshotActive = 0;
    LXSession().EndRun();
    return true;
}

void LXCountKeptRunShot()
{
    LXRunState& runState = LXSession().runState;
    if (runState.nshotEarlierUnsaved <= 0)
        return;
    --runState.nshotEarlierUnsaved;
    LXCheckRunComplete();
}

int LXUnsavedShotsOfRun()
{
    LXRunState& runState = LXSession().runState;
    if (!RunInProgress())
        return 0;
    return runState.nshotEarlierUnsaved + std::max(0, runState.nshotTaken - runState.nshotSaved);
}

void LXCountLostShot()
{
    LXRunState& runState = LXSession().runState;
    if (runState.nshotTotal > 0)
        --runState.nshotTotal;
    if (runState.nshotTaken > 0)
        --runState.nshotTaken;
    LXCheckRunComplete();
}

// The saving report of a camera back counts each saved picture of the run here.
bool LXCountSavedRunShot(bool flatsOrTarget)
{
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    // The reports of an earlier run's pictures come before this run's (one saving thread).
    if (runState.nshotEarlierUnsaved > 0)
        --runState.nshotEarlierUnsaved;
    else
        ++runState.nshotSaved;
    const bool cancelled = runState.nshotCancelled != 0;
    if (!LXCheckRunComplete())
        return false;
    runState.nshotCancelled = 0;
    if (app.m_useNShotTable == 0 || flatsOrTarget)
        return true;
    // What follows a table's run are commands of the session's window: without one there is none.
    LXMainWindow* window = LXSession().Window();
    if (app.m_calibrateSettings.m_developOnCapture != 0 && window != nullptr) {
        if (cancelled) {
            // Delete all pictures acts on the whole folder, not only on the run's pictures: the
            // question says so.
            const wxString question =
                "The N-shot run was stopped before its end.\n\n"
                "Delete all pictures of the folder\n" +
                app.m_workingFolder +
                "\n(every picture shown, not only this run's: they are moved to the DEVevudor folder)\n"
                "and reset the numbering?";
            if (LXMessageBox(question, "N-SHOT TABLE TERMINATED",
                             wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, &window->Frame()) == wxYES) {
                wxCommandEvent deleteAll(wxEVT_MENU, 10051);
                wxPostEvent(&window->Frame(), deleteAll);
            }
        } else {
            wxCommandEvent develop(wxEVT_MENU, 10182);
            develop.SetInt(1);
            wxPostEvent(&window->Frame(), develop);
        }
    }
    // The runner queued each capture of the run itself; the camera waits for the next one.
    if (app.m_shutterCom < 0 && app.m_triggerCount < 1)
        LXSession().QueueCapture(false);
    return true;
}
