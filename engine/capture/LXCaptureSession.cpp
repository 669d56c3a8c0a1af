// The capture session (capture/LXCaptureSession.h): the press and its queue, the reception of
// each arrived frame in turn, the N-shot steps and the end of the run.
#include "engine/capture/LXCaptureSession.h"

#include <algorithm>

#include "engine/app/LXApp.h"
#include "engine/app/LXMainWindow.h"
#include "engine/capture/CameraRecord.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureReception.h"
#include "engine/capture/LXPressWait.h"
#include "engine/capture/LXSaving.h"
#include "engine/devices/LXDeviceRig.h"
#include "engine/devices/LXNShotRun.h"
#include "engine/devices/LXNShotStep.h"
#include "ground/platform/LXUserDialogs.h"

LXCaptureSession& LXSession()
{
    return wxGetApp().CaptureSession();
}

// ---------------------------------------------------------------------------------------------
// What the session tells the window and reads of its bar

namespace {

std::function<void(int, const wxString&)> SessionStatus(LXCaptureSession& session)
{
    return [&session](int field, const wxString& text) { session.StatusField(field, text); };
}

}  // namespace

LXMainWindow* LXCaptureSession::Window() const
{
    return m_window != nullptr ? m_window : wxGetApp().MainWindow();
}

void LXCaptureSession::Reset()
{
    run = LXCaptureRun{};
    cancelledPresses = 0;
    runEndNote.clear();
    m_captureState = 0;
    m_receiving = false;
    m_arrived.clear();
    m_stepping = false;
    m_closeAfterPause = false;
}

void LXCaptureSession::Status(int field, const wxString& text)
{
    if (m_notices != nullptr)
        m_notices->Status(field, text);
    if (const auto& observe = wxGetApp().m_statusObserver)
        observe(field, text);
}

void LXCaptureSession::StatusField(int field, const wxString& text)
{
    if (m_notices != nullptr)
        m_notices->Status(field, text);
}

void LXCaptureSession::PostStatus(int field, const wxString& text)
{
    if (wxTheApp == nullptr)
        return;
    // The text is copied whole for the GUI thread; the session lives as long as the application
    // whose queue runs the call, and asks for its window only then.
    wxTheApp->CallAfter([this, field, shown = text.Clone()] { Status(field, shown); });
}

void LXCaptureSession::Notify(LXRunChange change)
{
    if (m_notices != nullptr)
        m_notices->RunChanged(change);
}

void LXCaptureSession::Message(const wxString& text, const wxString& caption, long style, bool notice)
{
    if (m_notices != nullptr)
        m_notices->Message(text, caption, style, notice);
}

void LXCaptureSession::SetCaptureState(int state)
{
    m_captureState = state;
    Notify(LXRunChange::CaptureState);
}

// The session as the receiver of the captures and as the window of the N-shot step: each of the
// window's parts becomes a notice.
class LXSessionReceiver final : public LXCaptureReceiver {
public:
    explicit LXSessionReceiver(LXCaptureSession& session) : m_session(session) {}

    void Status(int field, const wxString& text) override { m_session.Status(field, text); }
    void FocusView() override { m_session.Notify(LXRunChange::FocusView); }
    void StartCaptureTimer() override { m_session.Notify(LXRunChange::BarTimer); }
    void CaptureDark() override
    {
        if (m_session.m_captureDark)
            m_session.m_captureDark();
    }
    void ShowMessageLater(const wxString& text, const wxString& caption, long style) override
    {
        m_session.Message(text, caption, style, false);
    }
    void DescribeFromBar(LXCaptureDescription& description) override
    {
        if (m_session.m_bar != nullptr)
            m_session.m_bar->DescribeFromBar(description);
    }
    void EndRunIfComplete() override { LXCheckRunComplete(); }
    void EnableMenus() override { m_session.Notify(LXRunChange::MenusOn); }
    void ShowReceived(const LXpicture* listed) override
    {
        if (m_session.m_notices != nullptr)
            m_session.m_notices->ShowPicture(listed);
    }
    void ShowNotice(const wxString& text, const wxString& caption) override
    {
        m_session.Message(text, caption, 0, true);
    }
    bool ShutterToggleOn() override { return m_session.m_bar != nullptr && m_session.m_bar->ShutterToggleOn(); }

private:
    LXCaptureSession& m_session;
};

class LXSessionStepper final : public LXNShotWindow {
public:
    explicit LXSessionStepper(LXCaptureSession& session) : m_session(session) {}

    void DisableMenus() override { m_session.Notify(LXRunChange::MenusOff); }
    void ShowCaptureState() override { m_session.Notify(LXRunChange::CaptureState); }
    void SetCaptureState(int state) override { m_session.SetCaptureState(state); }
    void SetStatusField(int field, const wxString& text) override { m_session.StatusField(field, text); }
    void ShowNotice(const wxString& text, const wxString& caption) override
    {
        m_session.Message(text, caption, 0, true);
    }
    void UpdateCaptureButton() override { m_session.Notify(LXRunChange::CaptureButton); }
    void CheckRunComplete() override { LXCheckRunComplete(); }
    void CountLostShot() override { LXCountLostShot(); }

private:
    LXCaptureSession& m_session;
};

// ---------------------------------------------------------------------------------------------
// Presses and captures

void LXCaptureSession::SetPressWindow(std::function<bool(LXPressStage)> window)
{
    m_pressWindow = std::move(window);
}

LXPressOutcome LXCaptureSession::Press(LXNShotRig& rig)
{
    LXApp& app = wxGetApp();
    // A press that cannot be carried out says why in the status line.
    auto refuse = [this](const wxString& why) {
        Status(7, "No capture: " + why);
        return LXPressOutcome::Refused;
    };
    // No re-entry: the pause of a step lets events through, and a run in progress is not
    // started again.
    if (m_stepping || runState.capturing != 0)
        return refuse(LXRunUnderWayReason(runState.nshotPaused != 0));
    // The capture bar's aperture and exposure go to the lens and shutter that the start-up's
    // device detection finds: until it has, the press waits for them.
    if (LXHoldPressForDevices())
        return LXPressOutcome::Waiting;
    const bool qhy = app.GetQHYCamera() != nullptr;

    if (app.m_cameraOpened == 0 && !qhy) {
        if (!LXHasTriggerBox())
            return refuse(LXNoCameraReason(false, 2));
        LXRunTriggerOnlyTable(rig, SessionStatus(*this));
        return LXPressOutcome::Started;
    }
    // A live view running: the press ends it (the window's part).
    if (m_pressWindow && m_pressWindow(LXPressStage::LiveView))
        return LXPressOutcome::Refused;
    if (!qhy) {
        const int status = rig.GetDeviceRecords();
        if (!LXHasSerialShutter() && (status == 2 || (status != 0 && app.m_useNShotTable != 0)))
            return refuse(LXNoCameraReason(true, status));
    }
    // The view's keys held with the press (the window's part).
    if (m_pressWindow && m_pressWindow(LXPressStage::ViewKeys))
        return LXPressOutcome::Refused;
    // A run whose active table enables no shot would take one capture and never end.
    if (LXIsNShotExposure()) {
        const int active = app.GetActiveNShotIndex();
        if (LXEnabledShotAbove(app.m_nshotTables[active], -1) < 0) {
            LXMessageBox(wxString::Format("The N-shot table \"%s\" has no enabled shot.\n\nEnable a shot "
                                          "or turn \"Use N-Shot Table\" off.",
                                          LXNShotTableName(active)),
                         "N-Shot Table", wxOK | wxICON_EXCLAMATION);
            return LXPressOutcome::Refused;
        }
        // A Triple-Shot combines exactly three shots into one picture: a run of another number
        // would take single shots without one.
        const int shots = LXRunShotCount(app.m_nshotTables, active);
        if (app.m_nshotTables[active].tripleShot != 0 && shots != 3) {
            LXMessageBox(wxString::Format("The N-shot table \"%s\" is set to Triple-Shot, which takes exactly "
                                          "three shots, but %d shots are enabled.\n\nEnable exactly three shots, "
                                          "or untick \"Triple\" in Capture > Setup N-Shot Table.",
                                          LXNShotTableName(active), shots),
                         "Triple-Shot", wxOK | wxICON_EXCLAMATION);
            return LXPressOutcome::Refused;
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
                         "N-Shot Table", wxOK | wxICON_EXCLAMATION);
            return LXPressOutcome::Refused;
        }
    }

    // A single capture asked for while the one of the last press is still being taken waits
    // for it, rather than cancelling that exposure or (through a shutter or trigger) releasing a
    // camera that is not ready and gives no picture.
    if (!qhy && app.m_useNShotTable == 0 && ReleasedCaptureOutstanding()) {
        ++run.waitingPresses;
        Status(7, wxString::Format("Capture waiting (%d waiting)", run.waitingPresses));
        return LXPressOutcome::Waiting;
    }

    // A capture started while the pictures of the last one are still being saved: their saving
    // reports are not this capture's, and it is in progress (a close waits for it) until it
    // and they are saved.
    const int earlierUnsaved = LXUnsavedShotsOfRun();
    runState.capturing = 1;
    runState.nshotEarlierUnsaved = earlierUnsaved;
    runState.nshotTotal = 1;
    runState.nshotSaved = 0;
    runState.nshotTaken = 1;
    // A Ctrl+Q given while nothing ran must not stop (and offer to delete) this run.
    runState.nshotStop = 0;
    runState.nshotCancelled = 0;
    runState.nshotSavePending = 0;
    m_captureState = 1;
    Notify(LXRunChange::BarControls | LXRunChange::CaptureState);

    if (!qhy && !LXHasSerialShutter() && !LXHasTriggerBox()) {
        rig.DropQueuedCaptures();
        if (app.m_useNShotTable == 0) {
            rig.PanelGpioStep(false);
            const int queued = rig.QueueCapture(true);
            run.releasedCapture = queued == 0;
            runState.capturing = 0;
            if (queued != 0) {
                StatusField(0, wxString::Format("Capture not queued (%d)", queued));
                LXCountLostShot();
                return LXPressOutcome::NotQueued;
            }
            return LXPressOutcome::Started;
        }
    }
    RunNShotStep(false);
    // A single capture through a shutter or trigger: its frame is on its way.
    if (!qhy && app.m_useNShotTable == 0)
        run.releasedCapture = true;
    return LXPressOutcome::Started;
}

int LXCaptureSession::QueueCapture(bool autoShutter)
{
    return LXQueueCameraCapture(autoShutter,
                                [](std::uint32_t speedCode) { wxGetApp().ArmSerialShutter(speedCode); });
}

void LXCaptureSession::DropQueuedCaptures()
{
    LXCancelQueuedCaptures();
    run.waitingPresses = 0;
    run.releasedCapture = false;
}

bool LXCaptureSession::ReleasedCaptureOutstanding() const
{
    if (!run.releasedCapture || wxGetApp().CaptureCount() == 0)
        return false;
    // A capture the camera releases itself is on its way until its frame arrives; one that a
    // shutter or trigger released, only while the camera says so (a release the camera was not
    // ready for brings no frame).
    return !LXReleasedByShutter() || LXCameraCaptureOnItsWay();
}

bool LXCaptureSession::CaptureOnItsWay() const
{
    return ReleasedCaptureOutstanding() || LXCameraCaptureOnItsWay();
}

void LXCaptureSession::TakeWaitingPress()
{
    LXApp& app = wxGetApp();
    if (run.waitingPresses <= 0 || CaptureOnItsWay() || m_stepping || runState.capturing != 0)
        return;
    if (app.m_quitting) {
        Status(7, wxString::Format("%d waiting captures not taken: the program closes", run.waitingPresses));
        run.waitingPresses = 0;
        return;
    }
    --run.waitingPresses;
    Press(LXProgramRig());
}

void LXCaptureSession::Cancel()
{
    runState.nshotStop = 1;
    runState.nshotCancelled = 1;
    // Capture presses still waiting for the capture under way are not taken; the end of the
    // run names them again.
    if (run.waitingPresses > 0) {
        Status(7, wxString::Format("%d waiting captures cancelled", run.waitingPresses));
        cancelledPresses += run.waitingPresses;
        run.waitingPresses = 0;
    }
    if (m_captureState == 1 || m_captureState == 2)
        SetCaptureState(3);
    // With no frame on its way the run ends when its pictures are saved (at once when they are).
    Settle();
}

void LXCaptureSession::Settle()
{
    LXApp& app = wxGetApp();
    if (m_captureState < 1 || m_captureState > 4 || m_stepping || runState.capturing != 0)
        return;
    // The QHYCCD worker and the Triple-Shot report their shots themselves; a calibration
    // capture is no run.
    if (app.GetQHYCamera() != nullptr || (runState.tripleShot != 0 && app.m_useNShotTable != 0) ||
        app.m_calibrationCapture != 0)
        return;
    if (CaptureOnItsWay() || run.jobsUnreported > 0 || LXSavingWorkLeft())
        return;
    if (run.waitingPresses > 0) {
        TakeWaitingPress();
        return;
    }
    const int notTaken = std::max(0, runState.nshotTaken - runState.nshotSaved);
    runState.nshotStop = 0;
    runState.nshotActive = 0;
    runState.nshotEarlierUnsaved = 0;
    runState.nshotTotal = runState.nshotSaved;
    runState.nshotTaken = runState.nshotSaved;
    if (notTaken > 0)
        runEndNote = wxString::Format("%d not taken: the camera delivered no picture", notTaken);
    EndRun();
    runState.nshotCancelled = 0;
}

// ---------------------------------------------------------------------------------------------
// Reception

void LXCaptureSession::OnCaptureReceived(int captureNumber)
{
    // The event yield of a reception may deliver the next frame: it waits until this one is done.
    m_arrived.push_back(captureNumber);
    if (m_receiving)
        return;
    m_receiving = true;
    while (!m_arrived.empty()) {
        const int number = m_arrived.front();
        m_arrived.pop_front();
        ReceiveOne(number);
    }
    m_receiving = false;
    // A press that waited for this frame, through a shutter or trigger: taken now that the
    // camera is ready again (a camera that releases itself was released by the reception).
    if (run.waitingPresses > 0)
        wxGetApp().CallAfter([] { LXSession().TakeWaitingPress(); });
    Settle();
}

void LXCaptureSession::ReceiveOne(int captureNumber)
{
    LXSessionReceiver receiver(*this);
    switch (LXReceiveCapture(captureNumber, receiver, run)) {
    case LXAfterReception::EndNShotCapture:
        EndNShotCapture();
        break;
    case LXAfterReception::NextNShotStep:
        RunNShotStep(true);
        break;
    case LXAfterReception::Nothing:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// N-shot runs

void LXCaptureSession::RunNShotStep(bool continuing)
{
    if (m_stepping)
        return;
    // While the step runs a press does nothing; a close that came meanwhile (in the pause, or in
    // a message box of a device) is carried out once the step has returned.
    struct Stepping {
        LXCaptureSession& session;
        explicit Stepping(LXCaptureSession& s) : session(s) { session.m_stepping = true; }
        ~Stepping()
        {
            session.m_stepping = false;
            if (session.m_closeAfterPause) {
                session.m_closeAfterPause = false;
                if (session.m_closeAfterStep)
                    session.m_closeAfterStep();
            }
        }
    } stepping(*this);

    LXSessionStepper window(*this);
    LXRunNShotStep(continuing, LXProgramRig(), window, run.step, m_closeAfterPause);
}

void LXCaptureSession::EndNShotExposure()
{
    LXEndNShotExposure(LXProgramRig(), run.step.nextShot, SessionStatus(*this));
}

void LXCaptureSession::EndNShotCapture()
{
    LXEndNShotCapture(LXProgramRig(), run.step);
    SetCaptureState(4);
}

void LXCaptureSession::EndRun()
{
    LXApp& app = wxGetApp();
    // A run ended by Cancel says how far it came and which presses it took back; the saving
    // report names each saved file.
    wxString text;
    if (runState.nshotCancelled != 0) {
        const int taken = runState.nshotTaken, saved = runState.nshotSaved;
        text = runState.nshotTotal > 1 ? wxString::Format("N-shot stopped after %d of %d shots; %d saved",
                                                          taken, static_cast<int>(runState.nshotTotal), saved)
                                       : wxString::Format("Capture cancelled; %d saved", saved);
        if (cancelledPresses > 0)
            text += wxString::Format("; %d waiting captures not taken", cancelledPresses);
    } else if (app.m_useNShotTable != 0) {
        text = wxString::Format("N-shot run done: %d shots taken, %d saved",
                                static_cast<int>(runState.nshotTaken), static_cast<int>(runState.nshotSaved));
    }
    // Shots that asked for light and were not lit: the run did not go as asked, and says so.
    if (const wxString unlit = LXUnlitShotsNote(); !unlit.empty()) {
        text.Replace("N-shot run done:", "N-shot run ended:");
        text += (text.empty() ? wxString() : wxString("; ")) + unlit;
    }
    // Shots whose raw frame was clipped: named where the user can set less light or speed.
    if (const wxString clipped = LXTakeClippedShotsNote(); !clipped.empty())
        text += (text.empty() ? wxString() : wxString("; ")) + clipped;
    if (!runEndNote.empty())
        text += (text.empty() ? wxString() : wxString("; ")) + runEndNote;
    if (!text.empty()) {
        StatusField(7, text);
        app.WriteHardwareLog("Capture run ended: " + text + "\n");
    }
    cancelledPresses = 0;
    runEndNote.clear();
    runState.nshotSavePending = 0;
    m_captureState = 0;
    Notify(LXRunChange::CaptureState | LXRunChange::MenusOn | LXRunChange::BarControls);
    if (app.m_monitorOffDuringNShot != 0)
        LXProgramRig().MonitorPower(true);
}

void LXCaptureSession::CountQHYShot()
{
    --runState.nshotTotal;
    --runState.nshotTaken;
    if (runState.capturing == 0 && runState.nshotTaken == runState.nshotSaved &&
        runState.nshotEarlierUnsaved == 0) {
        runState.nshotActive = 0;
        EndRun();
    }
}

void LXCaptureSession::EndFailedQHYShot()
{
    if (LXIsNShotExposure())
        EndNShotCapture();
    else
        runState.capturing = 0;
    CountQHYShot();
}

void LXCaptureSession::CameraLost()
{
    if (runState.capturing != 0) {
        // A shot of the run is on its way: its panels go off and it is counted as lost.
        LXCheckShotLight(SessionStatus(*this), "PanelsOff", LXProgramRig().PanelsOff(runState.nshotTableIndex));
        EndNShotCapture();
        // A paused step leaves its pause and counts its shot itself.
        if (!m_stepping)
            LXCountLostShot();
    } else if ((m_captureState == 1 || m_captureState == 3) && runState.nshotSaved < runState.nshotTaken) {
        // A single capture released a moment ago.
        LXCountLostShot();
    }
}

void LXCaptureSession::ToggleNShot()
{
    LXApp& app = wxGetApp();
    app.m_useNShotTable = app.m_useNShotTable != 0 ? 0 : 1;
    // The thread starts or stops once the command under way has returned.
    if (runState.tripleShot != 0 && app.m_useNShotTable != 0 && app.m_savingRunning != 0) {
        app.CallAfter([] { LXSession().StopSavingThread(); });
    } else {
        LXFreeTripleBuffers(run);
        app.CallAfter([] { LXSession().StartSavingThread(); });
    }
    Notify(LXRunChange::BarControls);
}
