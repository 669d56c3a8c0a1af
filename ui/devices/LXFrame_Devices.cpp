// The main window's side of the capture command and the N-shot runner: the capture session
// (capture/LXCaptureSession.h) carries out the press and each step; the window ends a live view
// and takes the view's keys for a press, and counts the QHYCCD shots and a camera lost mid-run.
#include <wx/app.h>

#include "engine/app/LXApp.h"
#include "engine/capture/CameraRecord.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXPressWait.h"
#include "engine/capture/LXRunCapture.h"
#include "engine/devices/LXDeviceRig.h"
#include "engine/devices/LXNShotRun.h"
#include "engine/devices/LXNShotStep.h"
#include "engine/devices/LXRigCalls.h"
#include "ui/frame/LXCaptureBarCalls.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXMonitorPower.h"
#include "ground/platform/LXNotices.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/viewer/lxViewWindow.h"

// ---------------------------------------------------------------------------------------------
// Helpers

namespace {

// The status line of the frame, as the step's failure reports take it.
std::function<void(int, const wxString&)> StatusOf(LXFrame& frame)
{
    return [&frame](int field, const wxString& text) { frame.SetStatusField(field, text); };
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The capture command: the session's press, with the window's own parts of it

bool LXFrame::IsNShotExposure() const
{
    return LXIsNShotExposure();
}

void LXFrame::OnCaptureCommand(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnCaptureCommand", event);
    LXSession().Press(LXRigOf(*this));
}

bool LXFrame::TakePressPart(LXPressStage stage)
{
    LXApp& app = wxGetApp();
    switch (stage) {
    case LXPressStage::LiveView:
        if (app.m_livePreview == 0)
            return false;
        app.m_livePreview = 0;
        app.m_liveStopping = 1;
        app.m_liveStopForCapture = 1;
        // A QHYCCD stream runs until its worker is told to stop.
        if (app.GetQHYCamera() != nullptr && m_qhyCapture)
            QHYStopLive();
        LXBarUpdateCaptureButton(*this);
        EnableTopMenus(true, false);
        ShowCurrentPicture(true);
        SetCaptureState(0);
        return true;
    case LXPressStage::ViewKeys:
        if (m_viewWindow == nullptr || m_viewWindow->KeyState() == 0)
            return false;
        m_viewWindow->ClearKeyState();
        if (app.m_tripleShot == 0)
            ToggleNShot();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The step

void LXFrame::RunNShotStep(bool continuing)
{
    LXSession().RunNShotStep(continuing);
}

void LXFrame::EndNShotExposure()
{
    LXSession().EndNShotExposure();
}

void LXFrame::EndNShotCapture()
{
    LXSession().EndNShotCapture();
}

void LXFrame::CountSavedShot()
{
    LXApp& app = wxGetApp();
    --app.m_nshotTotal;
    --app.m_nshotTaken;
    if (app.m_captureRunning == 0 && app.m_nshotTaken == app.m_nshotSaved && app.m_nshotEarlierUnsaved == 0) {
        app.m_nshotRunActive = 0;
        EndNShotRun();
    }
}

void LXFrame::EndFailedQHYShot()
{
    if (IsNShotExposure())
        EndNShotCapture();
    else
        wxGetApp().m_captureRunning = 0;
    CountSavedShot();
}

void LXFrame::NShotCameraLost()
{
    LXApp& app = wxGetApp();
    if (app.m_captureRunning != 0) {
        // A shot of the run is on its way: its panels go off and it is counted as lost.
        LXCheckShotLight(StatusOf(*this), "PanelsOff", LXRigOf(*this).PanelsOff(app.m_nshotTableIndex));
        EndNShotCapture();
        // A paused step leaves its pause and counts its shot itself.
        if (!LXSession().Stepping())
            LXCountLostShot(*this);
    } else if ((CaptureState() == 1 || CaptureState() == 3) && app.m_nshotSaved < app.m_nshotTaken) {
        // A single capture released a moment ago.
        LXCountLostShot(*this);
    }
}

// ---------------------------------------------------------------------------------------------
// Toggling, the trigger-only table and the lighting texts

void LXFrame::ToggleNShot()
{
    LXApp& app = wxGetApp();
    app.m_useNShotTable = app.m_useNShotTable != 0 ? 0 : 1;
    if (app.m_tripleShot != 0 && app.m_useNShotTable != 0 && app.m_savingRunning != 0) {
        CallAfter([this] { StopSavingThread(); });
    } else {
        LXFreeDarkGainBuffers(*this);
        CallAfter([this] { StartSavingThread(); });
    }
    LXBarUpdateControls(*this);
}

void LXFrame::RunTriggerOnlyTable()
{
    LXRunTriggerOnlyTable(LXRigOf(*this), StatusOf(*this));
}

void LXFrame::DescribeShotLighting()
{
    LXDescribeShotLighting();
}
