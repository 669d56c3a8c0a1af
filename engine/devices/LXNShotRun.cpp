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
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    if (runState.capturing != 0 || !RunInProgress() || app.m_nshotEarlierUnsaved > 0)
        return false;
    const int target = runState.nshotSavePending != 0 ? app.m_nshotTaken : app.m_nshotTotal;
    if (app.m_nshotSaved < target)
        return false;
    runState.nshotActive = 0;
    LXSession().EndRun();
    return true;
}

void LXCountKeptRunShot()
{
    LXApp& app = wxGetApp();
    if (app.m_nshotEarlierUnsaved <= 0)
        return;
    --app.m_nshotEarlierUnsaved;
    LXCheckRunComplete();
}

int LXUnsavedShotsOfRun()
{
    const LXApp& app = wxGetApp();
    if (!RunInProgress())
        return 0;
    return app.m_nshotEarlierUnsaved + std::max(0, app.m_nshotTaken - app.m_nshotSaved);
}

void LXCountLostShot()
{
    LXApp& app = wxGetApp();
    if (app.m_nshotTotal > 0)
        --app.m_nshotTotal;
    if (app.m_nshotTaken > 0)
        --app.m_nshotTaken;
    LXCheckRunComplete();
}

// The saving report of a camera back counts each saved picture of the run here.
bool LXCountSavedRunShot(bool flatsOrTarget)
{
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    // The reports of an earlier run's pictures come before this run's (one saving thread).
    if (app.m_nshotEarlierUnsaved > 0)
        --app.m_nshotEarlierUnsaved;
    else
        ++app.m_nshotSaved;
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
