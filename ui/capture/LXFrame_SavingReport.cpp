// The main window's side of the saving thread: the capture session starts and stops it and takes
// its reports (capture/LXCaptureSessionSaving.cpp); the window carries out a quit that waited for
// the saving.
#include "engine/app/LXApp.h"
#include "engine/app/LXFrameIds.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXSaving.h"
#include "ui/frame/LXFrame.h"

void LXFrame::StartSavingThread()
{
    LXSession().StartSavingThread();
}

void LXFrame::StopSavingThread()
{
    LXSession().StopSavingThread();
}

void LXFrame::OnSavingThreadData(const LXSavingThreadData& data)
{
    LXSession().OnSavingReport(data);
}

void LXFrame::CompletePutOffQuit()
{
    LXApp& app = wxGetApp();
    app.m_savingPending = 0;
    app.m_quitAfterSaving = 0;
    // A paused develop run goes on and quits when it is done.
    if (app.m_developRunning && app.m_developPauseRequest) {
        app.m_developPauseRequest = 0;
        return;
    }
    wxCommandEvent quit(wxEVT_MENU, LXId::kQuit);
    OnQuit(quit);
}
