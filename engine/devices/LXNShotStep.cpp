// One step of the N-shot runner (see devices/LXNShotStep.h): a single capture through a serial
// shutter, a trigger box or a QHYCCD camera, or one shot of a chain of N-shot tables with the
// order of lights and release around its exposure, the wheels, the pause and the end of the
// run's capture phase.
//
// Everything runs on the GUI thread. Its device waits let the window answer meanwhile (its
// paints, timers and the window manager: LXWindowWaits), and the wait for a camera back's
// exposure takes the user's input too; from the lights to the release they keep a quiet tail, so
// that the window's work never moves a shot's lights against its exposure. The pause lets the
// GUI process all its events. Every way out of a shot after its panels were lit switches them
// off, and a shot that cannot arrive is counted as lost, so that the run ends once the pictures
// taken are saved.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include <wx/app.h>

#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/devices/LXNShotRig.h"
#include "engine/devices/LXNShotStep.h"
#include "engine/devices/LXWindowWaits.h"
#include "engine/nshot/NShotApertures.h"
#include "ground/platform/LXFieldText.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"

namespace {

bool ValidTable(int t)
{
    return t >= 0 && t < kNShotTableCount;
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

}  // namespace

int LXEnabledShotAbove(const NShotTable& table, int after)
{
    for (int s = std::max(0, after + 1); s < kNShotShots; ++s)
        if (table.shotEnabled[s] != 0)
            return s;
    return -1;
}

int LXRunShotCount(const NShotTable* tables, int start)
{
    if (start < 0 || start >= kNShotTableCount)
        return 0;
    bool passed[kNShotTableCount] = {};
    int shots = 0;
    for (int t = start; t >= 0 && !passed[t];) {
        passed[t] = true;
        for (std::uint8_t enabled : tables[t].shotEnabled)
            shots += enabled != 0 ? 1 : 0;
        const int next = tables[t].nextTable;
        t = next >= 1 && next <= kNShotTableCount - 1 ? next - 1 : -1;
    }
    return shots;
}

wxString LXNShotTableName(int table)
{
    return TableName(wxGetApp(), table);
}

bool LXHasSerialShutter()
{
    return SerialShutter(wxGetApp());
}

bool LXHasTriggerBox()
{
    return TriggerBox(wxGetApp());
}

void LXReportShotFailure(const std::function<void(int, const wxString&)>& status, const wxString& action, int code)
{
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    const wxString text =
        wxString::Format("N-shot table \"%s\" shot %d: %s failed (%d)",
                         TableName(app, runState.nshotTableIndex), runState.shotIndex + 1, action, code);
    if (status)
        status(0, text);
    app.WriteHardwareLog("!!! " + text + "\n");
}

int LXCheckShotLight(const std::function<void(int, const wxString&)>& status, const wxString& action, int result)
{
    if (result > 0)
        LXReportShotFailure(status, action, result);
    return result;
}

namespace {

// Serial shutter commands report a failure only when a shutter is there to answer.
void CheckSerial(const std::function<void(int, const wxString&)>& status, const wxString& action, bool ok)
{
    const LXApp& app = wxGetApp();
    if (!ok && SerialShutter(app) && !TriggerBox(app) && app.m_shutterPort)
        LXReportShotFailure(status, action, 0);
}

}  // namespace

namespace {

// Whether the shot asks attached panel p for light: a band of its list and a power above 0.
bool AsksPanel(const LXApp& app, const NShotTable& t, int shot, int p)
{
    if (p >= app.m_panelCount || p >= kNShotPanels)
        return false;
    const NShotLighting& light = t.shotLight[shot];
    const int sel = light.colorSelect[p];
    const double power = light.power[p];
    return sel >= 0 && sel < kNShotChannels && power > 0 &&
           !LXFieldText(t.colorChoice[p][sel], sizeof t.colorChoice[p][sel]).empty();
}

}  // namespace

bool LXShotAsksForLight(const LXApp& app, const NShotTable& t, int shot)
{
    if (shot < 0 || shot >= kNShotShots || !app.m_panelsPresent)
        return false;
    for (int p = 0; p < app.m_panelCount; ++p)
        if (AsksPanel(app, t, shot, p))
            return true;
    return false;
}

bool LXShotLightsTicked(const LXApp& app, const NShotTable& t, int shot)
{
    for (int p = 0; p < app.m_panelCount && shot >= 0 && shot < kNShotShots; ++p)
        if (AsksPanel(app, t, shot, p) && t.panelChecked[p] != 0)
            return true;
    return false;
}

wxString LXUnlitShotsNote()
{
    const wxArrayString& shots = LXSession().runState.unlitShots;
    if (shots.empty())
        return wxString();
    wxString list;
    for (std::size_t i = 0; i < shots.size() && i < 8; ++i)
        list += (i == 0 ? "" : ", ") + shots[i];
    if (shots.size() > 8)
        list += ", ...";
    return wxString::Format("%d shot%s NOT LIT: the table asked for light that no ticked panel gave (%s)",
                            static_cast<int>(shots.size()), shots.size() == 1 ? "" : "s", list);
}

bool LXIsNShotExposure()
{
    const LXApp& app = wxGetApp();
    return app.m_useNShotTable != 0 && app.m_liveStopping == 0 && app.m_calibrationCapture == 0;
}

void LXRunNShotStep(bool continuing, LXNShotRig& rig, LXNShotWindow& window, LXNShotStepState& state,
                    const bool& closeAfterPause)
{
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    // The step's device waits (shutter, wheels, panels) let the window answer. Its input waits:
    // a command may be half done on a device, and a key or click could start another on it; the
    // capture command and a close wait for the step anyway.
    const LXWindowWaits answering(LXWaitAnswers::Window);
    const auto status = [&window](int field, const wxString& text) { window.SetStatusField(field, text); };
    const bool qhy = app.GetQHYCamera() != nullptr;
    runState.triggerOnTime = runState.triggerOffTime = runState.panelsOnTime = runState.panelsOffTime = 0;

    if (!qhy && rig.GetDeviceRecords() != 0 && !SerialShutter(app) && app.m_useNShotTable != 0)
        return;
    int table = runState.nshotTableIndex;
    const bool finishing = continuing && state.nextShot == 0 && state.nextTable == 0;

    if (!continuing) {
        state.stepCount = 0;
        rig.ViewingLights(false);
        rig.PanelGpioStep(false);
        for (int w = 0; w < app.m_wheelCount && w < 4; ++w)
            if (app.m_wheelPositions[w] != 0)
                rig.SetColorWheelHome(w, true);
        runState.nshotActive = 1;
        runState.unlitShots.Clear();
        window.DisableMenus();
    } else if (!finishing) {
        ++runState.nshotTaken;
        window.ShowCaptureState();
    }

    if (!LXIsNShotExposure()) {
        // A single capture.
        rig.DisarmSerialShutter();
        runState.apertureIndex = app.m_apertureCode;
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
                LXCheckShotLight(status, "TiggerOn", rig.TiggerOn(ms));
            if (qhy)
                released = rig.QHYRequestCapture(ms);
        }
        runState.capturing = 0;
        if (TriggerBox(app))
            LXCheckShotLight(status, "TiggerOff", rig.TiggerOff(ms));
        if (!released) {
            window.SetStatusField(0, "The QHYCCD camera refused the exposure");
            window.CountLostShot();
        }
        return;
    }

    runState.shotIndex = state.nextShot;
    bool entersTable = false;
    if (!continuing) {
        app.PlanNShotSequence(LXSession().runState);
        table = runState.nshotTableIndex;
        ++runState.nshotTaken;
        window.ShowCaptureState();
        state.nextTable = app.m_nshotTables[table].nextTable;
        const int first = std::max(0, LXEnabledShotAbove(app.m_nshotTables[table], -1));
        runState.shotIndex = first;
        state.nextShot = first + 1;
        entersTable = true;
    }
    if (finishing) {
        // The end of the run's capture phase: the run ends when its last picture is saved.
        if (!app.m_workingFolder.empty()) {
            const double freeGB = static_cast<double>(LXFreeDiskBytes(app.m_workingFolder)) / 1073741824.0;
            if (app.m_diskSpaceThresholdGB > freeGB)
                window.ShowNotice(wxString::Format("Free disk space remaining - %8.3f GB      ", freeGB),
                                  "Warning - Low Disk Space");
        }
        window.UpdateCaptureButton();
        runState.capturing = 0;
        window.SetCaptureState(4);
        if (app.m_viewingLightAfterCapture != 0)
            app.m_viewingLightOn = 1;
        if (app.m_viewingLightOn != 0)
            rig.ViewingLights(true);
        rig.PanelGpioStep(true);
        window.CheckRunComplete();
        return;
    }

    // ---- A shot step ----
    const bool tripleShot = runState.tripleShot != 0 && app.m_useNShotTable != 0;
    bool wheelsUsed = runState.nshotUsesWheels != 0 && app.m_useNShotTable != 0;
    app.m_wheelsHomeNext = 0;
    int next = 0;
    if (runState.nshotStop == 0) {
        if (state.nextShot == 0 && state.nextTable > 0) {
            table = state.nextTable - 1;
            runState.nshotTableIndex = table;
            bool uses = false;
            app.CheckNShotWheels(&table, &uses);
            runState.nshotUsesWheels = uses ? 1 : 0;
            wheelsUsed = uses && app.m_useNShotTable != 0;
            state.nextTable = app.m_nshotTables[table].nextTable;
            runState.shotIndex = std::max(0, LXEnabledShotAbove(app.m_nshotTables[table], -1));
            entersTable = true;
            if (app.m_pauseBetweenSets != 0)
                runState.nshotPaused = 1;
        }
        next = std::max(0, LXEnabledShotAbove(app.m_nshotTables[table], runState.shotIndex));
    }
    state.nextShot = next;
    ++state.stepCount;

    if (wheelsUsed || tripleShot) {
        if (entersTable) {
            if (!rig.SetColorWheels(runState.shotIndex, true))
                LXReportShotFailure(status, "SetColorWheels", 0);
        } else {
            for (int w = 0; w < app.m_wheelCount; ++w)
                if (!rig.ChkColorWheel(w))
                    LXReportShotFailure(status, wxString::Format("ChkColorWheel %d", w), 0);
        }
        if (state.nextShot == 0)
            app.m_wheelsHomeNext = 1;
    }

    if (runState.nshotPaused != 0) {
        window.SetStatusField(8, "--PAUSED--");
        window.SetCaptureState(2);
        // Ctrl+Q ends the pause too: the paused shot is taken, and its arrival ends the capture
        // phase.
        while (runState.nshotPaused != 0 && runState.nshotStop == 0 && !closeAfterPause &&
               runState.capturing != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // The handlers this runs wait on devices as they would from the event loop.
            const LXPlainWaits plain;
            wxTheApp->Yield(true);
        }
        if (closeAfterPause || runState.capturing == 0) {
            // The window is closing, or the camera went away meanwhile: this shot is not taken.
            runState.nshotPaused = 0;
            if (runState.capturing != 0) {
                LXEndNShotCapture(rig, state);
                window.SetCaptureState(4);
            }
            // The step took nothing, so nothing was lit.
            window.CountLostShot();
            return;
        }
        runState.nshotPaused = 0;
        window.SetCaptureState(runState.nshotStop != 0 ? 3 : 1);
    }

    window.SetStatusField(8, app.m_workingFolder);
    const NShotTable& t = app.m_nshotTables[table];
    const int shot = runState.shotIndex;
    app.WriteTolmLog(wxString::Format("N-SHOT TABLE: %s SHOT NUMBER %d\n", LXLoadNarrow(t.name), shot + 1));
    const double speed = t.speed[shot];
    const double delay = t.delay[shot];
    const int ms = static_cast<int>(speed * 1000.0);
    const int d = static_cast<int>(delay * 1000.0);
    const int lead = d >= 0 ? d : 0;
    const int lag = d < 0 && !qhy ? -d : 0;
    LXDescribeShotLighting();
    if (app.m_monitorOffDuringNShot != 0)
        rig.MonitorPower(false);
    rig.DisarmSerialShutter();
    // The lens is set to the f-number the table's editor shows for the shot's code.
    const int aperture = LXFStopAperture(t.fStop[shot], app.m_lensMinFIndex, app.m_lensMaxFIndex);
    runState.apertureIndex = aperture;
    CheckSerial(status, "SetSerialAperture", rig.SetSerialAperture(static_cast<std::int16_t>(aperture), false));
    if (!qhy)
        CheckSerial(status, "SetSerialShutterTime", rig.SetSerialShutterTime(static_cast<std::uint32_t>(ms), false));
    const int loaded = LXCheckShotLight(status, "PanelsBeg", rig.PanelsBeg(table));
    if (LXShotAsksForLight(app, t, shot) && (loaded > 0 || !LXShotLightsTicked(app, t, shot)))
        runState.unlitShots.Add(wxString::Format("%s %d", LXLoadNarrow(t.name), shot + 1));

    bool lit = false;
    auto panelsOn = [&] {
        lit = true;
        LXCheckShotLight(status, "PanelsOn", rig.PanelsOn(table, qhy));
    };
    // Releases the exposure; false when it failed at once (the picture cannot arrive).
    auto release = [&]() -> bool {
        if (TriggerBox(app))
            return LXCheckShotLight(status, "TiggerOn", rig.TiggerOn(ms)) <= 0;
        if (SerialShutter(app)) {
            const bool fired = rig.FireSerialShutter(static_cast<std::uint32_t>(ms), false);
            CheckSerial(status, "FireSerialShutter", fired);
            return fired || !app.m_shutterPort;
        }
        // The back exposes the shot for its speed where it can time an exposure (OnCaptureCommand
        // refuses a run on a back that cannot).
        const int queued = rig.QueueShot(ms);
        if (queued != 0)
            LXReportShotFailure(status, "QueueCapture", queued);
        return queued == 0;
    };
    auto requestQhy = [&]() -> bool {
        const bool ok = rig.QHYRequestCapture(ms);
        if (!ok)
            LXReportShotFailure(status, "QHYRequestCapture", 0);
        return ok;
    };

    bool released = true;
    // From the lights to the release the waits time the shot: the window's turns stop short of
    // each wait's end by a quiet tail.
    std::optional<LXWindowWaits> timing(std::in_place, LXWaitAnswers::Window, kLXShotTimingQuietMs);
    if (lag > 0) {
        released = release();
        if (released) {
            rig.SleepMs(lag);
            panelsOn();
        }
    } else if (TriggerBox(app)) {
        panelsOn();
        rig.SleepMs(lead);
        released = LXCheckShotLight(status, "TiggerOn", rig.TiggerOn(ms)) <= 0;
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

    timing.reset();
    if (!released) {
        // Nothing stays lit and nothing waits for a picture that cannot come.
        if (lit)
            LXCheckShotLight(status, "PanelsOff", rig.PanelsOff(table));
        LXEndNShotCapture(rig, state);
        window.SetCaptureState(4);
        window.CountLostShot();
        return;
    }
    // A QHYCCD exposure ends later, when its picture arrives.
    if (!qhy)
        LXEndNShotExposure(rig, state.nextShot, status);
}

void LXEndNShotCapture(LXNShotRig& rig, LXNShotStepState& state)
{
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    // The wheels' way home lets the window answer (called from the step, and from the reception
    // of a run's last picture or a camera's removal, which do nothing else meanwhile).
    const LXWindowWaits answering(LXWaitAnswers::Window);
    state.nextShot = 0;
    runState.shotIndex = 0;
    for (int w = 0; w < app.m_wheelCount && w < 4; ++w)
        if (app.m_wheelPositions[w] != 0)
            rig.SetColorWheelHome(w, true);
    app.m_wheelsHomeNext = 0;
    runState.capturing = 0;
    runState.nshotStop = 0;
    app.m_liveStopping = 0;
    runState.nshotSavePending = 1;
}

void LXEndNShotExposure(LXNShotRig& rig, std::int32_t nextShot, const std::function<void(int, const wxString&)>& status)
{
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    // Also called from the reception of a QHYCCD camera's picture, outside a step.
    const LXWindowWaits answering(LXWaitAnswers::Window);
    // A camera back's exposure is waited for first, with the window taking the user's input
    // meanwhile, so that a Cancel given while the shot exposes is in force before its picture
    // arrives. (A QHYCCD camera's exposure has ended: its picture is here.)
    if (app.GetQHYCamera() == nullptr)
        rig.WaitCaptureState();
    // The exposure is over: the panels go off at once. Those lit for the whole exposure were
    // switched on until switched off (LXPanelsBeg), so that however long its release took after
    // they went on, they light it to its end; a panel timed to end within the exposure is dark
    // already. A switch-off that failed is tried once more: a panel left lit would burn on.
    if (LXCheckShotLight(status, "LightsOff", rig.LightsOff(runState.nshotTableIndex)) > 0)
        LXCheckShotLight(status, "LightsOff", rig.LightsOff(runState.nshotTableIndex));
    // A trigger box's output stays active after its timed pulse until it is switched off: it
    // goes off with the shot, as after a single capture.
    if (TriggerBox(app) && ValidTable(runState.nshotTableIndex) && runState.shotIndex >= 0 &&
        runState.shotIndex < kNShotShots) {
        const double speed = app.m_nshotTables[runState.nshotTableIndex].speed[runState.shotIndex];
        LXCheckShotLight(status, "TiggerOff", rig.TiggerOff(static_cast<int>(speed * 1000.0)));
    }
    // The wheels turn for the next shot once the exposure is over; a run cancelled meanwhile
    // takes no next shot, and its end sends them home.
    if ((runState.nshotUsesWheels != 0 || runState.tripleShot != 0) && app.m_useNShotTable != 0 &&
        runState.nshotStop == 0) {
        if (!rig.SetColorWheels(nextShot, app.m_wheelsHomeNext != 0))
            LXReportShotFailure(status, "SetColorWheels", 0);
        app.m_wheelsHomeNext = 0;
    }
}

void LXRunTriggerOnlyTable(LXNShotRig& rig, const std::function<void(int, const wxString&)>& status)
{
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    const int table = runState.nshotTableIndex;
    if (!ValidTable(table))
        return;
    const NShotTable& t = app.m_nshotTables[table];
    // The lights are timed against the trigger throughout: the waits keep the quiet tail of a
    // shot's release. The window takes no input meanwhile, so no capture command comes in.
    const LXWindowWaits answering(LXWaitAnswers::Window, kLXShotTimingQuietMs);
    app.WriteTolmLog(wxString::Format("N-SHOT TABLE: %s\n", LXLoadNarrow(t.name)));
    rig.ViewingLights(false);
    rig.PanelGpioStep(false);
    runState.triggerOnTime = runState.triggerOffTime = runState.panelsOnTime = runState.panelsOffTime = 0;
    for (int s = 0; s < kNShotShots; ++s) {
        if (t.shotEnabled[s] == 0)
            continue;
        runState.shotIndex = s;
        const double speed = t.speed[s];
        const double delay = t.delay[s];
        const int ms = static_cast<int>(speed * 1000.0);
        const int d = static_cast<int>(delay * 1000.0);
        const int lead = d >= 0 ? d : 0;
        const int lag = d < 0 ? -d : 0;
        // "Before=" is the lag (the exposure precedes the lights), "After=" the lead.
        app.WriteTolmLog(wxString::Format("              Shot=%-2d Before=%-4d After=%-4d Speed=%-6.2f Delay=%-6.2f\n",
                                          s + 1, lag, lead, speed, delay));
        LXCheckShotLight(status, "PanelsBeg", rig.PanelsBeg(table));
        if (lag > 0) {
            if (TriggerBox(app))
                LXCheckShotLight(status, "TiggerOn", rig.TiggerOn(ms));
            rig.SleepMs(lag);
            LXCheckShotLight(status, "PanelsOn", rig.PanelsOn(table, false));
        } else {
            LXCheckShotLight(status, "PanelsOn", rig.PanelsOn(table, false));
            rig.SleepMs(lead);
            if (TriggerBox(app))
                LXCheckShotLight(status, "TiggerOn", rig.TiggerOn(ms));
        }
        LXCheckShotLight(status, "DevicesOff", rig.DevicesOff(table, ms));
        // A panel lit for the whole exposure does not time itself (LXPanelsBeg): it goes off here.
        LXCheckShotLight(status, "LightsOff", rig.LightsOff(table));
    }
    if (app.m_viewingLightAfterCapture != 0)
        app.m_viewingLightOn = 1;
    if (app.m_viewingLightOn != 0)
        rig.ViewingLights(true);
    rig.PanelGpioStep(true);
}

void LXDescribeShotLighting()
{
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    runState.shotPanelCodes.clear();
    runState.shotLighting.clear();
    runState.shotAppendWavelength = app.m_appendWavelength;
    const int table = runState.nshotTableIndex;
    const int shot = runState.shotIndex;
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
        runState.shotLighting += wxString::Format("(%s, ", name);
        runState.shotLighting += wxString::Format("%.3fs, ", time);
        runState.shotLighting += power > 0.0 ? wxString::Format("%.1f%%", power) : wxString("Max");
        runState.shotLighting += ") ";
        runState.shotPanelCodes += LXLoadNarrow(app.m_panelCodes[p]).Trim();
    }
}
