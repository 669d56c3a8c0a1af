// The main window's side of the capture command and the N-shot runner: the capture session
// (capture/LXCaptureSession.h) carries out the press, each step, the count of the QHYCCD shots, a
// camera lost mid-run and the table's toggle; the window ends a live view and takes the view's
// keys for a press.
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
    LXRunState& runState = LXSession().runState;
    switch (stage) {
    case LXPressStage::LiveView:
        if (app.m_livePreview == 0)
            return false;
        app.m_livePreview = 0;
        app.m_liveStopping = 1;
        runState.liveStopForCapture = 1;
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
        if (runState.tripleShot == 0)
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
    LXSession().CountQHYShot();
}

void LXFrame::EndFailedQHYShot()
{
    LXSession().EndFailedQHYShot();
}

void LXFrame::NShotCameraLost()
{
    LXSession().CameraLost();
}

// ---------------------------------------------------------------------------------------------
// Toggling, the trigger-only table and the lighting texts

void LXFrame::ToggleNShot()
{
    LXSession().ToggleNShot();
}

void LXFrame::RunTriggerOnlyTable()
{
    LXRunTriggerOnlyTable(LXRigOf(*this), StatusOf(*this));
}

void LXFrame::DescribeShotLighting()
{
    LXDescribeShotLighting();
}
