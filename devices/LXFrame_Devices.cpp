// The N-shot step runner: the capture command, one step per picture over a chain of N-shot
// tables, the order of lights and release around each exposure, the wheels, pause, stop and the
// end of a run; also single captures through a serial shutter, a trigger box or a QHYCCD camera,
// and the trigger-only table of a rig without camera.
//
// Everything runs on the GUI thread. The delays of a shot are plain waits; only the pause lets
// the GUI process its events, and while a step runs or pauses the capture command does nothing.
// Every way out of a shot after its panels were lit switches them off, and a shot that cannot
// arrive is counted as lost, so that the run ends once the pictures taken are saved.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include <wx/app.h>

#include "app/LXApp.h"
#include "capture/LXCameraGlue.h"
#include "capture/LXRunCapture.h"
#include "devices/LXNShotRig.h"
#include "devices/LXNShotRun.h"
#include "devices/LXRigCalls.h"
#include "frame/LXCaptureBarCalls.h"
#include "frame/LXFrame.h"
#include "frame/LXHandlerTrace.h"
#include "nshot/NShotApertures.h"
#include "platform/LXDeviceClock.h"
#include "platform/LXMonitorPower.h"
#include "platform/LXNarrowText.h"
#include "platform/LXSystem.h"
#include "platform/LXNotices.h"
#include "platform/LXUserDialogs.h"
#include "viewer/lxViewWindow.h"

// ---------------------------------------------------------------------------------------------
// The program's rig

namespace {

LXNShotRig* g_installedRig = nullptr;

}  // namespace

LXNShotRig& LXRigOf(LXFrame& frame)
{
    if (g_installedRig != nullptr)
        return *g_installedRig;
    static std::unique_ptr<LXDeviceRig> own;
    static LXFrame* ownFrame = nullptr;
    if (!own || ownFrame != &frame) {
        own = std::make_unique<LXDeviceRig>(frame);
        ownFrame = &frame;
    }
    return *own;
}

void LXInstallNShotRig(LXNShotRig* rig)
{
    g_installedRig = rig;
}

int LXDeviceRig::ViewingLights(bool on) { return LXViewingLights(on); }
int LXDeviceRig::PanelGpioStep(bool on) { return LXPanelGpioStep(on); }
int LXDeviceRig::PanelsBeg(int table) { return LXPanelsBeg(table); }
int LXDeviceRig::PanelsOn(int table, bool qhy) { return LXPanelsOn(table, qhy); }
int LXDeviceRig::PanelsOff(int table) { return LXPanelsOff(table); }
int LXDeviceRig::TiggerOn(int ms) { return LXTiggerOn(ms); }
int LXDeviceRig::TiggerOff(int ms) { return LXTiggerOff(ms); }
int LXDeviceRig::DevicesOff(int table, int ms) { return LXDevicesOff(table, ms); }
bool LXDeviceRig::SetColorWheels(int shot, bool waitLast) { return LXSetColorWheels(m_frame, shot, waitLast); }
bool LXDeviceRig::ChkColorWheel(int wheel) { return LXChkColorWheel(m_frame, wheel); }
void LXDeviceRig::SetColorWheelHome(int wheel, bool wait) { m_frame.SetColorWheelHome(wheel, wait); }
bool LXDeviceRig::DisarmSerialShutter() { return m_frame.DisarmSerialShutter(); }
bool LXDeviceRig::SetSerialAperture(std::int16_t position, bool force) { return m_frame.SetSerialAperture(position, force); }
bool LXDeviceRig::SetSerialShutterTime(std::uint32_t time, bool isCode) { return m_frame.SetSerialShutterTime(time, isCode); }
bool LXDeviceRig::FireSerialShutter(std::uint32_t time, bool isCode) { return m_frame.FireSerialShutter(time, isCode); }
bool LXDeviceRig::SetSerialShutterMode(int mode) { return m_frame.SetSerialShutterMode(mode); }
int LXDeviceRig::GetDeviceRecords()
{
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    return zpGetDeviceRecords(&devices, &record, &params, false);
}
int LXDeviceRig::QueueCapture(bool release) { return LXQueueCapture(m_frame, release); }
void LXDeviceRig::DropQueuedCaptures() { LXDropQueuedCaptures(m_frame); }
bool LXDeviceRig::QHYRequestCapture(int ms) { return LXQHYRequestCapture(m_frame, ms); }
int LXDeviceRig::WaitCaptureState() { return zpWaitCaptureState(); }
void LXDeviceRig::MonitorPower(bool on) { ::MonitorPower(on); }
void LXDeviceRig::SleepMs(int ms) { LXDeviceSleepMs(ms); }

// ---------------------------------------------------------------------------------------------
// Helpers

namespace {

bool ValidTable(int t)
{
    return t >= 0 && t < kNShotTableCount;
}

// The lowest enabled shot index above `after` (-1: from 0) of a table; -1 when none.
int EnabledShotAbove(const NShotTable& table, int after)
{
    for (int s = std::max(0, after + 1); s < kNShotShots; ++s)
        if (table.shotEnabled[s] != 0)
            return s;
    return -1;
}

bool SerialShutter(const LXApp& app)
{
    return app.m_shutterCom >= 0;
}

bool TriggerBox(const LXApp& app)
{
    return app.m_triggerCount >= 1;
}

wxString TableName(const LXApp& app, int table)
{
    return ValidTable(table) ? LXLoadNarrow(app.m_nshotTables[table].name) : wxString("?");
}

// A device action of a shot that failed: shown on the status line and written to the hardware
// log with the table and the shot; the run goes on.
void ReportFailure(LXFrame& frame, const wxString& action, int code)
{
    LXApp& app = wxGetApp();
    const wxString text = wxString::Format("N-shot table \"%s\" shot %d: %s failed (%d)",
                                           TableName(app, app.m_nshotTableIndex), app.m_nshotShotIndex + 1,
                                           action, code);
    frame.SetStatusField(0, text);
    app.WriteHardwareLog("!!! " + text + "\n");
}

// Light results: -1 (nothing to switch) and 0 are no failure.
int CheckLight(LXFrame& frame, const wxString& action, int result)
{
    if (result > 0)
        ReportFailure(frame, action, result);
    return result;
}

// Serial shutter commands report a failure only when a shutter is there to answer.
void CheckSerial(LXFrame& frame, const wxString& action, bool ok)
{
    const LXApp& app = wxGetApp();
    if (!ok && SerialShutter(app) && !TriggerBox(app) && app.m_shutterPort)
        ReportFailure(frame, action, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The capture command

bool LXFrame::IsNShotExposure() const
{
    const LXApp& app = wxGetApp();
    return app.m_useNShotTable != 0 && app.m_liveStopping == 0 && app.m_calibrationCapture == 0;
}

void LXFrame::OnCaptureCommand(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnCaptureCommand", event);
    LXApp& app = wxGetApp();
    // No re-entry: the pause of a step lets events through, and a run in progress is not
    // started again.
    if (m_nshotStepping || app.m_captureRunning != 0)
        return;
    LXNShotRig& rig = LXRigOf(*this);
    const bool qhy = app.GetQHYCamera() != nullptr;

    if (app.m_cameraOpened == 0 && !qhy) {
        if (TriggerBox(app))
            RunTriggerOnlyTable();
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
        if (status == 2 && !SerialShutter(app))
            return;
        if (status != 0 && !SerialShutter(app) && app.m_useNShotTable != 0)
            return;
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
        if (EnabledShotAbove(app.m_nshotTables[active], -1) < 0) {
            LXMessageBox(wxString::Format("The N-shot table \"%s\" has no enabled shot.\n\nEnable a shot "
                                          "or turn \"Use N-Shot Table\" off.",
                                          TableName(app, active)),
                         "N-Shot Table", wxOK | wxICON_EXCLAMATION, this);
            return;
        }
    }

    // A single capture asked for while the one of the last press is still being taken waits
    // for it, rather than cancelling that exposure.
    if (!qhy && !SerialShutter(app) && !TriggerBox(app) && app.m_useNShotTable == 0 && ReleasedCaptureOutstanding()) {
        ++m_waitingPresses;
        app.ShowStatus(7, wxString::Format("Capture waiting (%d waiting)", m_waitingPresses));
        return;
    }

    app.m_captureRunning = 1;
    LXBarUpdateControls(*this);
    app.m_nshotTotal = 1;
    app.m_nshotSaved = 0;
    app.m_nshotTaken = 1;
    // A Ctrl+Q given while nothing ran must not stop (and offer to delete) this run.
    app.m_nshotStop = 0;
    app.m_nshotCancelled = 0;
    app.m_nshotSavePending = 0;
    SetCaptureState(1);

    if (!qhy && !SerialShutter(app) && !TriggerBox(app)) {
        rig.DropQueuedCaptures();
        if (app.m_useNShotTable == 0) {
            rig.PanelGpioStep(false);
            const int queued = rig.QueueCapture(true);
            m_releasedCapture = queued == 0;
            app.m_captureRunning = 0;
            if (queued != 0) {
                SetStatusField(0, wxString::Format("Capture not queued (%d)", queued));
                LXCountLostShot(*this);
            }
            return;
        }
    }
    RunNShotStep(false);
}

// ---------------------------------------------------------------------------------------------
// The step

void LXFrame::RunNShotStep(bool continuing)
{
    LXApp& app = wxGetApp();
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

    LXNShotRig& rig = LXRigOf(*this);
    const bool qhy = app.GetQHYCamera() != nullptr;
    app.m_triggerOnTime = app.m_triggerOffTime = app.m_panelsOnTime = app.m_panelsOffTime = 0;

    if (!qhy && rig.GetDeviceRecords() != 0 && !SerialShutter(app) && app.m_useNShotTable != 0)
        return;
    int table = app.m_nshotTableIndex;
    const bool finishing = continuing && m_nshotNextShot == 0 && m_nshotNextTable == 0;

    if (!continuing) {
        m_nshotStepCount = 0;
        rig.ViewingLights(false);
        rig.PanelGpioStep(false);
        for (int w = 0; w < app.m_wheelCount && w < 4; ++w)
            if (app.m_wheelPositions[w] != 0)
                rig.SetColorWheelHome(w, true);
        app.m_nshotRunActive = 1;
        EnableTopMenus(false, true);
    } else if (!finishing) {
        ++app.m_nshotTaken;
        ShowCaptureState();
    }

    if (!IsNShotExposure()) {
        // A single capture.
        rig.DisarmSerialShutter();
        app.m_apertureIndex = app.m_apertureCode;
        const auto ms = static_cast<int>(app.ShutterSpeedMs(static_cast<std::uint32_t>(app.m_speedCode)));
        bool released = true;
        if (SerialShutter(app)) {
            rig.SetSerialAperture(app.m_apertureCode, false);
            if (qhy) {
                rig.SetSerialShutterMode(0);
                released = rig.QHYRequestCapture(ms);
            } else {
                rig.SetSerialShutterTime(static_cast<std::uint32_t>(app.m_speedCode), true);
                rig.FireSerialShutter(static_cast<std::uint32_t>(app.m_speedCode), true);
            }
        } else {
            if (TriggerBox(app))
                CheckLight(*this, "TiggerOn", rig.TiggerOn(ms));
            if (qhy)
                released = rig.QHYRequestCapture(ms);
        }
        app.m_captureRunning = 0;
        if (TriggerBox(app))
            CheckLight(*this, "TiggerOff", rig.TiggerOff(ms));
        if (!released) {
            SetStatusField(0, "The QHYCCD camera refused the exposure");
            LXCountLostShot(*this);
        }
        return;
    }

    app.m_nshotShotIndex = m_nshotNextShot;
    bool entersTable = false;
    if (!continuing) {
        app.PlanNShotSequence();
        table = app.m_nshotTableIndex;
        ++app.m_nshotTaken;
        ShowCaptureState();
        m_nshotNextTable = app.m_nshotTables[table].nextTable;
        const int first = std::max(0, EnabledShotAbove(app.m_nshotTables[table], -1));
        app.m_nshotShotIndex = first;
        m_nshotNextShot = first + 1;
        entersTable = true;
    }
    if (finishing) {
        // The end of the run's capture phase: the run ends when its last picture is saved.
        if (!app.m_workingFolder.empty()) {
            const double freeGB = static_cast<double>(LXFreeDiskBytes(app.m_workingFolder)) / 1073741824.0;
            if (app.m_diskSpaceThresholdGB > freeGB)
                LXShowNotice(wxString::Format("Free disk space remaining - %8.3f GB      ", freeGB),
                             "Warning - Low Disk Space", this);
        }
        LXBarUpdateCaptureButton(*this);
        app.m_captureRunning = 0;
        SetCaptureState(4);
        if (app.m_viewingLightAfterCapture != 0)
            app.m_viewingLightOn = 1;
        if (app.m_viewingLightOn != 0)
            rig.ViewingLights(true);
        rig.PanelGpioStep(true);
        LXCheckRunComplete(*this);
        return;
    }

    // ---- A shot step ----
    const bool tripleShot = app.m_tripleShot != 0 && app.m_useNShotTable != 0;
    bool wheelsUsed = app.m_nshotUsesWheels != 0 && app.m_useNShotTable != 0;
    app.m_wheelsHomeNext = 0;
    int next = 0;
    if (app.m_nshotStop == 0) {
        if (m_nshotNextShot == 0 && m_nshotNextTable > 0) {
            table = m_nshotNextTable - 1;
            app.m_nshotTableIndex = table;
            bool uses = false;
            app.CheckNShotWheels(&table, &uses);
            app.m_nshotUsesWheels = uses ? 1 : 0;
            wheelsUsed = uses && app.m_useNShotTable != 0;
            m_nshotNextTable = app.m_nshotTables[table].nextTable;
            app.m_nshotShotIndex = std::max(0, EnabledShotAbove(app.m_nshotTables[table], -1));
            entersTable = true;
            if (app.m_pauseBetweenSets != 0)
                app.m_nshotPaused = 1;
        }
        next = std::max(0, EnabledShotAbove(app.m_nshotTables[table], app.m_nshotShotIndex));
    }
    m_nshotNextShot = next;
    ++m_nshotStepCount;

    if (wheelsUsed || tripleShot) {
        if (entersTable) {
            if (!rig.SetColorWheels(app.m_nshotShotIndex, true))
                ReportFailure(*this, "SetColorWheels", 0);
        } else {
            for (int w = 0; w < app.m_wheelCount; ++w)
                if (!rig.ChkColorWheel(w))
                    ReportFailure(*this, wxString::Format("ChkColorWheel %d", w), 0);
        }
        if (m_nshotNextShot == 0)
            app.m_wheelsHomeNext = 1;
    }

    if (app.m_nshotPaused != 0) {
        SetStatusField(8, "--PAUSED--");
        SetCaptureState(2);
        // Ctrl+Q ends the pause too: the paused shot is taken, and its arrival ends the capture
        // phase.
        while (app.m_nshotPaused != 0 && app.m_nshotStop == 0 && !m_closeAfterPause && app.m_captureRunning != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            wxTheApp->Yield(true);
        }
        if (m_closeAfterPause || app.m_captureRunning == 0) {
            // The window is closing, or the camera went away meanwhile: this shot is not taken.
            app.m_nshotPaused = 0;
            if (app.m_captureRunning != 0)
                EndNShotCapture();
            // The step took nothing, so nothing was lit.
            LXCountLostShot(*this);
            return;
        }
        app.m_nshotPaused = 0;
        SetCaptureState(app.m_nshotStop != 0 ? 3 : 1);
    }

    SetStatusField(8, app.m_workingFolder);
    const NShotTable& t = app.m_nshotTables[table];
    const int shot = app.m_nshotShotIndex;
    app.WriteTolmLog(wxString::Format("N-SHOT TABLE: %s SHOT NUMBER %d\n", LXLoadNarrow(t.name), shot + 1));
    const double speed = t.speed[shot];
    const double delay = t.delay[shot];
    const int ms = static_cast<int>(speed * 1000.0);
    const int d = static_cast<int>(delay * 1000.0);
    const int lead = d >= 0 ? d : 0;
    const int lag = d < 0 && !qhy ? -d : 0;
    DescribeShotLighting();
    if (app.m_monitorOffDuringNShot != 0)
        rig.MonitorPower(false);
    rig.DisarmSerialShutter();
    // The lens is set to the f-number the table's editor shows for the shot's code.
    const int aperture = LXFStopAperture(t.fStop[shot], app.m_lensMinFIndex, app.m_lensMaxFIndex);
    app.m_apertureIndex = aperture;
    CheckSerial(*this, "SetSerialAperture", rig.SetSerialAperture(static_cast<std::int16_t>(aperture), false));
    if (!qhy)
        CheckSerial(*this, "SetSerialShutterTime", rig.SetSerialShutterTime(static_cast<std::uint32_t>(ms), false));
    CheckLight(*this, "PanelsBeg", rig.PanelsBeg(table));

    bool lit = false;
    auto panelsOn = [&] {
        lit = true;
        CheckLight(*this, "PanelsOn", rig.PanelsOn(table, qhy));
    };
    // Releases the exposure; false when it failed at once (the picture cannot arrive).
    auto release = [&]() -> bool {
        if (TriggerBox(app))
            return CheckLight(*this, "TiggerOn", rig.TiggerOn(ms)) <= 0;
        if (SerialShutter(app)) {
            const bool fired = rig.FireSerialShutter(static_cast<std::uint32_t>(ms), false);
            CheckSerial(*this, "FireSerialShutter", fired);
            return fired || !app.m_shutterPort;
        }
        const int queued = rig.QueueCapture(true);
        if (queued != 0)
            ReportFailure(*this, "QueueCapture", queued);
        return queued == 0;
    };
    auto requestQhy = [&]() -> bool {
        const bool ok = rig.QHYRequestCapture(ms);
        if (!ok)
            ReportFailure(*this, "QHYRequestCapture", 0);
        return ok;
    };

    bool released = true;
    if (lag > 0) {
        released = release();
        if (released) {
            rig.SleepMs(lag);
            panelsOn();
        }
    } else if (TriggerBox(app)) {
        panelsOn();
        rig.SleepMs(lead);
        released = CheckLight(*this, "TiggerOn", rig.TiggerOn(ms)) <= 0;
        if (released && qhy)
            released = requestQhy();
    } else if (SerialShutter(app)) {
        panelsOn();
        rig.SleepMs(lead);
        if (qhy) {
            rig.SetSerialShutterMode(0);
            released = requestQhy();
        } else {
            released = release();
        }
    } else {
        panelsOn();
        rig.SleepMs(lead);
        released = qhy ? requestQhy() : release();
    }

    if (!released) {
        // Nothing stays lit and nothing waits for a picture that cannot come.
        if (lit)
            CheckLight(*this, "PanelsOff", rig.PanelsOff(table));
        EndNShotCapture();
        LXCountLostShot(*this);
        return;
    }
    // A QHYCCD exposure ends later, when its picture arrives.
    if (!qhy)
        EndNShotExposure();
}

void LXFrame::EndNShotExposure()
{
    LXApp& app = wxGetApp();
    LXNShotRig& rig = LXRigOf(*this);
    // A switch-off that failed is tried once more: a panel left lit would burn on after the run.
    if (CheckLight(*this, "PanelsOff", rig.PanelsOff(app.m_nshotTableIndex)) > 0)
        CheckLight(*this, "PanelsOff", rig.PanelsOff(app.m_nshotTableIndex));
    // A trigger box's output stays active after its timed pulse until it is switched off: it
    // goes off with the shot, as after a single capture.
    if (TriggerBox(app) && ValidTable(app.m_nshotTableIndex) && app.m_nshotShotIndex >= 0 &&
        app.m_nshotShotIndex < kNShotShots) {
        const double speed = app.m_nshotTables[app.m_nshotTableIndex].speed[app.m_nshotShotIndex];
        CheckLight(*this, "TiggerOff", rig.TiggerOff(static_cast<int>(speed * 1000.0)));
    }
    if ((app.m_nshotUsesWheels != 0 || app.m_tripleShot != 0) && app.m_useNShotTable != 0) {
        if (app.GetQHYCamera() == nullptr)
            rig.WaitCaptureState();
        if (!rig.SetColorWheels(m_nshotNextShot, app.m_wheelsHomeNext != 0))
            ReportFailure(*this, "SetColorWheels", 0);
        app.m_wheelsHomeNext = 0;
    }
}

void LXFrame::EndNShotCapture()
{
    LXApp& app = wxGetApp();
    LXNShotRig& rig = LXRigOf(*this);
    m_nshotNextShot = 0;
    app.m_nshotShotIndex = 0;
    for (int w = 0; w < app.m_wheelCount && w < 4; ++w)
        if (app.m_wheelPositions[w] != 0)
            rig.SetColorWheelHome(w, true);
    app.m_wheelsHomeNext = 0;
    app.m_captureRunning = 0;
    app.m_nshotStop = 0;
    app.m_liveStopping = 0;
    app.m_nshotSavePending = 1;
    SetCaptureState(4);
}

void LXFrame::CountSavedShot()
{
    LXApp& app = wxGetApp();
    --app.m_nshotTotal;
    --app.m_nshotTaken;
    if (app.m_captureRunning == 0 && app.m_nshotTaken == app.m_nshotSaved) {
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
        CheckLight(*this, "PanelsOff", LXRigOf(*this).PanelsOff(app.m_nshotTableIndex));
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
    LXApp& app = wxGetApp();
    LXNShotRig& rig = LXRigOf(*this);
    const int table = app.m_nshotTableIndex;
    if (!ValidTable(table))
        return;
    const NShotTable& t = app.m_nshotTables[table];
    app.WriteTolmLog(wxString::Format("N-SHOT TABLE: %s\n", LXLoadNarrow(t.name)));
    rig.ViewingLights(false);
    rig.PanelGpioStep(false);
    app.m_triggerOnTime = app.m_triggerOffTime = app.m_panelsOnTime = app.m_panelsOffTime = 0;
    for (int s = 0; s < kNShotShots; ++s) {
        if (t.shotEnabled[s] == 0)
            continue;
        app.m_nshotShotIndex = s;
        const double speed = t.speed[s];
        const double delay = t.delay[s];
        const int ms = static_cast<int>(speed * 1000.0);
        const int d = static_cast<int>(delay * 1000.0);
        const int lead = d >= 0 ? d : 0;
        const int lag = d < 0 ? -d : 0;
        // "Before=" is the lag (the exposure precedes the lights), "After=" the lead.
        app.WriteTolmLog(wxString::Format("              Shot=%-2d Before=%-4d After=%-4d Speed=%-6.2f Delay=%-6.2f\n",
                                          s + 1, lag, lead, speed, delay));
        CheckLight(*this, "PanelsBeg", rig.PanelsBeg(table));
        if (lag > 0) {
            if (TriggerBox(app))
                CheckLight(*this, "TiggerOn", rig.TiggerOn(ms));
            rig.SleepMs(lag);
            CheckLight(*this, "PanelsOn", rig.PanelsOn(table, false));
        } else {
            CheckLight(*this, "PanelsOn", rig.PanelsOn(table, false));
            rig.SleepMs(lead);
            if (TriggerBox(app))
                CheckLight(*this, "TiggerOn", rig.TiggerOn(ms));
        }
        CheckLight(*this, "DevicesOff", rig.DevicesOff(table, ms));
    }
    if (app.m_viewingLightAfterCapture != 0)
        app.m_viewingLightOn = 1;
    if (app.m_viewingLightOn != 0)
        rig.ViewingLights(true);
    rig.PanelGpioStep(true);
}

void LXFrame::DescribeShotLighting()
{
    LXApp& app = wxGetApp();
    app.m_shotPanelCodes.clear();
    app.m_shotLighting.clear();
    app.m_shotAppendWavelength = app.m_appendWavelength;
    const int table = app.m_nshotTableIndex;
    const int shot = app.m_nshotShotIndex;
    if (!ValidTable(table) || shot < 0 || shot >= kNShotShots)
        return;
    const NShotTable& t = app.m_nshotTables[table];
    const bool qhy = app.GetQHYCamera() != nullptr;
    const int panels = std::min(app.m_panelCount, kNShotPanels);
    for (int p = 0; p < panels; ++p) {
        if (t.panelChecked[p] == 0)
            continue;
        double time = t.speed[shot];
        if (!qhy) {
            time = t.shotLight[shot].duration[p];
            if (time < 0.0016)
                continue;
        }
        const double power = t.shotLight[shot].power[p];
        const int row = t.shotLight[shot].colorSelect[p];
        // A stored row number outside the panel's 32 rows names no light.
        if (row < 0 || row >= kNShotChannels)
            continue;
        wxString name = LXLoadNarrow(t.channel[p][row].name);
        if (name.StartsWith("non"))
            continue;
        if (name.StartsWith("+")) {
            name.Replace("+", "");
            name = name.BeforeFirst('_');
        }
        app.m_shotLighting += wxString::Format("(%s, ", name);
        app.m_shotLighting += wxString::Format("%.3fs, ", time);
        app.m_shotLighting += power > 0.0 ? wxString::Format("%.1f%%", power) : wxString("Max");
        app.m_shotLighting += ") ";
        app.m_shotPanelCodes += LXLoadNarrow(app.m_panelCodes[p]).Trim();
    }
}
