// The main window's N-shot runner: the program's rig, the capture command, and the window's side
// of each step (devices/LXNShotStep.cpp): its menus, status line and capture state, the counts
// of the run, pause and close, stop and the end of a run.
//
// While a step runs or pauses the capture command does nothing but say why in the status line,
// and a close is put off until the step has returned.
#include <wx/app.h>

#include "engine/app/LXApp.h"
#include "engine/capture/CameraRecord.h"
#include "engine/capture/LXCameraGlue.h"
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

// The frame as the window of the N-shot step.
class FrameStepper : public LXNShotWindow {
public:
    explicit FrameStepper(LXFrame& frame) : m_frame(frame) {}

    void DisableMenus() override { m_frame.EnableTopMenus(false, true); }
    void ShowCaptureState() override { m_frame.ShowCaptureState(); }
    void SetCaptureState(int state) override { m_frame.SetCaptureState(state); }
    void SetStatusField(int field, const wxString& text) override { m_frame.SetStatusField(field, text); }
    void ShowNotice(const wxString& text, const wxString& caption) override { LXShowNotice(text, caption, &m_frame); }
    void UpdateCaptureButton() override { LXBarUpdateCaptureButton(m_frame); }
    void CheckRunComplete() override { LXCheckRunComplete(m_frame); }
    void CountLostShot() override { LXCountLostShot(m_frame); }

private:
    LXFrame& m_frame;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The capture command

bool LXFrame::IsNShotExposure() const
{
    return LXIsNShotExposure();
}

void LXFrame::OnCaptureCommand(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnCaptureCommand", event);
    LXApp& app = wxGetApp();
    // A press that cannot be carried out says why in the status line.
    auto refuse = [&app](const wxString& why) { app.ShowStatus(7, "No capture: " + why); };
    // No re-entry: the pause of a step lets events through, and a run in progress is not
    // started again.
    if (m_nshotStepping || app.m_captureRunning != 0) {
        refuse(LXRunUnderWayReason(app.m_nshotPaused != 0));
        return;
    }
    // The capture bar's aperture and exposure go to the lens and shutter that the start-up's
    // device detection finds: until it has, the press waits for them.
    if (LXHoldPressForDevices())
        return;
    LXNShotRig& rig = LXRigOf(*this);
    const bool qhy = app.GetQHYCamera() != nullptr;

    if (app.m_cameraOpened == 0 && !qhy) {
        if (LXHasTriggerBox())
            RunTriggerOnlyTable();
        else
            refuse(LXNoCameraReason(false, 2));
        return;
    }
    if (app.m_livePreview != 0) {
        app.m_livePreview = 0;
        app.m_liveStopping = 1;
        app.m_liveStopForCapture = 1;
        // A QHYCCD stream runs until its worker is told to stop.
        if (qhy && m_qhyCapture)
            QHYStopLive();
        LXBarUpdateCaptureButton(*this);
        EnableTopMenus(true, false);
        ShowCurrentPicture(true);
        SetCaptureState(0);
        return;
    }
    if (!qhy) {
        const int status = rig.GetDeviceRecords();
        if (!LXHasSerialShutter() && (status == 2 || (status != 0 && app.m_useNShotTable != 0))) {
            refuse(LXNoCameraReason(true, status));
            return;
        }
    }
    if (m_viewWindow != nullptr && m_viewWindow->KeyState() != 0) {
        m_viewWindow->ClearKeyState();
        if (app.m_tripleShot == 0)
            ToggleNShot();
        return;
    }
    // A run whose active table enables no shot would take one capture and never end.
    if (IsNShotExposure()) {
        const int active = app.GetActiveNShotIndex();
        if (LXEnabledShotAbove(app.m_nshotTables[active], -1) < 0) {
            LXMessageBox(wxString::Format("The N-shot table \"%s\" has no enabled shot.\n\nEnable a shot "
                                          "or turn \"Use N-Shot Table\" off.",
                                          LXNShotTableName(active)),
                         "N-Shot Table", wxOK | wxICON_EXCLAMATION, this);
            return;
        }
        // A Triple-Shot combines exactly three shots into one picture: a run of another number
        // would take single shots without one.
        const int shots = LXRunShotCount(app.m_nshotTables, active);
        if (app.m_nshotTables[active].tripleShot != 0 && shots != 3) {
            LXMessageBox(wxString::Format("The N-shot table \"%s\" is set to Triple-Shot, which takes exactly "
                                          "three shots, but %d shots are enabled.\n\nEnable exactly three shots, "
                                          "or untick \"Triple\" in Capture > Setup N-Shot Table.",
                                          LXNShotTableName(active), shots),
                         "Triple-Shot", wxOK | wxICON_EXCLAMATION, this);
            return;
        }
        // Without a serial shutter or a trigger box the camera back releases each shot itself:
        // only a back that times its own exposures (an interline back) exposes it for the
        // shot's speed; any other would expose every shot for a time of its own choosing.
        CameraRecord* record = nullptr;
        if (!qhy && !LXHasSerialShutter() && !LXHasTriggerBox() &&
            zpGetDeviceRecords(nullptr, &record, nullptr, false) == 0 && record != nullptr &&
            record->flagInterline == 0) {
            LXMessageBox(wxString::Format("The camera back cannot time the shots of the N-shot table \"%s\": "
                                          "without a serial shutter or a trigger box it would expose every shot "
                                          "for a time of its own, not for the shot's speed.\n\nAttach the serial "
                                          "lens and shutter or a trigger box, or turn \"Use N-Shot Table\" off.",
                                          LXNShotTableName(active)),
                         "N-Shot Table", wxOK | wxICON_EXCLAMATION, this);
            return;
        }
    }

    // A single capture asked for while the one of the last press is still being taken waits
    // for it, rather than cancelling that exposure or (through a shutter or trigger) releasing a
    // camera that is not ready and gives no picture.
    if (!qhy && app.m_useNShotTable == 0 && ReleasedCaptureOutstanding()) {
        ++m_run.waitingPresses;
        app.ShowStatus(7, wxString::Format("Capture waiting (%d waiting)", m_run.waitingPresses));
        return;
    }

    // A capture started while the pictures of the last one are still being saved: their saving
    // reports are not this capture's, and it is in progress (a close waits for it) until it
    // and they are saved.
    const int earlierUnsaved = LXUnsavedShotsOfRun(*this);
    app.m_captureRunning = 1;
    LXBarUpdateControls(*this);
    app.m_nshotEarlierUnsaved = earlierUnsaved;
    app.m_nshotTotal = 1;
    app.m_nshotSaved = 0;
    app.m_nshotTaken = 1;
    // A Ctrl+Q given while nothing ran must not stop (and offer to delete) this run.
    app.m_nshotStop = 0;
    app.m_nshotCancelled = 0;
    app.m_nshotSavePending = 0;
    SetCaptureState(1);

    if (!qhy && !LXHasSerialShutter() && !LXHasTriggerBox()) {
        rig.DropQueuedCaptures();
        if (app.m_useNShotTable == 0) {
            rig.PanelGpioStep(false);
            const int queued = rig.QueueCapture(true);
            m_run.releasedCapture = queued == 0;
            app.m_captureRunning = 0;
            if (queued != 0) {
                SetStatusField(0, wxString::Format("Capture not queued (%d)", queued));
                LXCountLostShot(*this);
            }
            return;
        }
    }
    RunNShotStep(false);
    // A single capture through a shutter or trigger: its frame is on its way.
    if (!qhy && app.m_useNShotTable == 0)
        m_run.releasedCapture = true;
}

// ---------------------------------------------------------------------------------------------
// The step

void LXFrame::RunNShotStep(bool continuing)
{
    if (m_nshotStepping)
        return;
    // While the step runs the capture command does nothing; a close that came meanwhile (in the
    // pause, or in a message box of a device) is carried out once the step has returned.
    struct Stepping {
        LXFrame& frame;
        explicit Stepping(LXFrame& f) : frame(f) { frame.m_nshotStepping = true; }
        ~Stepping()
        {
            frame.m_nshotStepping = false;
            if (frame.m_closeAfterPause) {
                frame.m_closeAfterPause = false;
                LXFrame* f = &frame;
                frame.CallAfter([f] { f->Close(); });
            }
        }
    } stepping(*this);

    FrameStepper window(*this);
    LXRunNShotStep(continuing, LXRigOf(*this), window, m_run.step, m_closeAfterPause);
}

void LXFrame::EndNShotExposure()
{
    LXEndNShotExposure(LXRigOf(*this), m_run.step.nextShot, StatusOf(*this));
}

void LXFrame::EndNShotCapture()
{
    LXEndNShotCapture(LXRigOf(*this), m_run.step);
    SetCaptureState(4);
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
        if (!m_nshotStepping)
            LXCountLostShot(*this);
    } else if ((m_captureState == 1 || m_captureState == 3) && app.m_nshotSaved < app.m_nshotTaken) {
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
