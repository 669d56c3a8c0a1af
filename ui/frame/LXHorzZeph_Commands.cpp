// The capture bar's commands: camera and preset choice, density and push, ISO, stopwatch, light
// meter, lens and shutter, the data-entry fields, and taking the develop settings back from a
// picture. Work that belongs to the main window is posted to the bar itself and travels on
// through the pane to the frame.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/capture/LXCaptureSession.h"
#include "ground/records/LXDates.h"
#include "engine/app/LXLogs.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureDarkContext.h"
#include "ui/frame/LXFrame.h"
#include "engine/app/LXFrameIds.h"
#include "engine/app/LXHandlerYield.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "engine/metadata/LXFileInfoOpeners.h"
#include "engine/nshot/NShotApertures.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXlutBlock.h"
#include "engine/app/LXDevelopTables.h"
#include "engine/settings/LXCaptureSet.h"
#include "ui/frame/LXPushText.h"

namespace {

// A byte of a files-and-folders settings block by its offset.
std::uint8_t FsByte(const LXfileSettings& fs, std::size_t offset)
{
    // The offsets are raw positions in the record, so every number passed here (4106 up to 4157
    // below) depends on the exact layout of LXfileSettings. Inserting or resizing a field ahead of
    // them makes these reads pick up other bytes without any compile error.
    return reinterpret_cast<const std::uint8_t*>(&fs)[offset];
}

// Tenths and hundredths as the bar compares them (value times 10 or 100, truncated).
int Tenths(double v)
{
    // The cast cuts toward zero, so densities 1.71 and 1.79 both give 17 and count as equal.
    return static_cast<int>(v * 10.0);
}
int Hundredths(double v)
{
    return static_cast<int>(v * 100.0);
}

// Slider positions of a density and a stored push, computed in real numbers and rounded to the
// nearest position (push 0.7 is position 12, never 11).
int DensityPosition(double density)
{
    // This is the inverse of the sum in OnDensitySlider: density 1.0 is position 0, 1.8 is
    // position 8 and 3.0 is position 20. Change both together.
    return static_cast<int>(std::lround(density * 10.0 - 10.0));
}
int PushPosition(double push)
{
    // This is the inverse of the sum in OnPushSlider, where position 0 stands for a stored push of
    // -0.5 and position 5 for 0.
    return static_cast<int>(std::lround(push * 10.0 + 5.0));
}

// The paths are compared as text once both end in a backslash, so a missing final backslash does
// not count as a difference, but a difference in letter case does.
bool FoldersDiffer()
{
    const LXApp& app = wxGetApp();
    wxString working = LXLoadNarrow(app.m_workingPath);
    wxString capture = LXLoadNarrow(app.m_lastFileSettings.captureFolder);
    EnsureTrailingBackslash(working);
    EnsureTrailingBackslash(capture);
    return working != capture;
}


// Stops the stopwatch's tick thread, the frame's timer thread.
void StopTicks(LXFrame* frame)
{
    // Does nothing without a frame or while no timer thread is marked as running, so callers may
    // use it whatever state the stopwatch is in.
    if (frame != nullptr && wxGetApp().m_timerRunning != 0)
        frame->StopTimerThread();
}

} // namespace

// The cast is unchecked, so m_host must be an lxHorizWindow. Callers test the returned frame for
// null before using it.
LXFrame* LXHorzZeph::OwnerFrame() const
{
    return static_cast<lxHorizWindow*>(m_host)->m_frame;
}

// The event is queued, not handled inside this call. A caller therefore stores its new settings
// first, and the command finds them when the event loop delivers it.
void LXHorzZeph::PostCommand(int id)
{
    AddPendingEvent(wxCommandEvent(wxEVT_MENU, id));
}

// The result indexes m_entryCombo and the paired settings bytes, so a caller must turn away the -1
// that any other id gives.
int LXHorzZeph::EntryIndex(int id)
{
    return id == LXId::kBarEntry1 ? 0 : id == LXId::kBarEntry2 ? 1 : -1;
}

void LXHorzZeph::ShowDensity(double density)
{
    if (m_densityText != nullptr)
        m_densityText->SetLabel(wxString::Format("%3.1f", density));
    if (m_densitySlider != nullptr) {
        // Raised around SetValue so that OnDensitySlider returns at once should the move be
        // reported as a scroll, instead of storing and applying the preset again.
        m_sliderUpdating = 1;
        m_densitySlider->SetValue(DensityPosition(density));
        m_sliderUpdating = 0;
    }
}

// The label goes through LXPushText because the push is shown on another scale than it is stored;
// the slider is set from the stored value.
void LXHorzZeph::ShowPush(double push)
{
    if (m_pushText != nullptr)
        m_pushText->SetLabel(LXPushText(push));
    if (m_pushSlider != nullptr) {
        m_sliderUpdating = 1;
        m_pushSlider->SetValue(PushPosition(push));
        m_sliderUpdating = 0;
    }
}

// Needs a selected preset. m_preset points into m_captureSet, so a change made through m_preset is
// already part of the set being stored here, and callers must make their changes before the call.
void LXHorzZeph::StoreAndApplyPreset()
{
    LXApp& app = wxGetApp();
    app.StoreActiveCaptureSet(m_captureSet, false);
    app.ApplyPresetToPicture(m_preset, 0, false, false);
}

// --- OnButton -----------------------------------------------------------------------------

void LXHorzZeph::OnButton(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnButton", event);
    LXApp& app = wxGetApp();
    const int id = event.GetId();
    switch (id) {
    case LXId::kBarDataSetup:
        if (LXFrame* frame = OwnerFrame())
            LXOpenFileInfoFromFrame(*frame);
        break;
    case LXId::kBarCaptureFolder:
        // The settings are restored before the capture folder is read from them, and the folder
        // read is posted last so that it runs with the new working folder in place.
        app.RestoreCaptureSettings(true);
        app.SetWorkingFolder(LXLoadNarrow(app.m_fileSettings.captureFolder));
        PostCommand(LXId::kReadFolder);
        break;
    case LXId::kBarBalancePick:
        if (LXFrame* frame = OwnerFrame()) {
            wxCommandEvent pick(wxEVT_MENU, LXId::kBalancePick);
            frame->OnToggleBalancePick(pick);
        }
        break;
    case LXId::kBarPreset1:
    case LXId::kBarPreset2:
    case LXId::kBarPreset3: {
        // The button ids must be consecutive, since the preset number is their distance from the
        // first: kBarPreset3 gives 2. The push, density and camera buttons below rely on the same
        // rule.
        const int n = id - LXId::kBarPreset1;
        for (int i = 0; i < 3; ++i)
            if (i != n && m_presetBox[i] != nullptr)
                m_presetBox[i]->SetValue(false);
        SelectPreset(n);
        PostPresetApply();
        break;
    }
    case LXId::kBarPushPreset1:
    case LXId::kBarPushPreset2:
    case LXId::kBarPushPreset3:
        StepPush(id - LXId::kBarPushPreset1, 0);
        break;
    case LXId::kBarDensityPreset1:
    case LXId::kBarDensityPreset2:
    case LXId::kBarDensityPreset3:
        StepDensity(id - LXId::kBarDensityPreset1, 0);
        break;
    case LXId::kBarZoomUp:
        // The two zoom modes exclude each other. A click on the active one leaves both off, and a
        // click on the other one switches over.
        app.m_zoomInMode = app.m_zoomInMode != 0 ? 0 : 1;
        app.m_zoomOutMode = 0;
        ShowZoomButtons();
        break;
    case LXId::kBarZoomDown:
        app.m_zoomInMode = 0;
        app.m_zoomOutMode = app.m_zoomOutMode != 0 ? 0 : 1;
        ShowZoomButtons();
        break;
    case LXId::kBarUpdate:
        ShowZoomButtons();
        break;
    case LXId::kBarStopwatch:
        ToggleTimer();
        break;
    case LXId::kBarStopwatchReset:
        // The flag is not used up here: ToggleTimer reads it at the next start, takes a new
        // starting time and clears it. Until then it also keeps the zeroed text from being
        // overwritten when the stopwatch is made ready.
        app.m_stopwatchReset = 1;
        if (m_stopwatchText != nullptr)
            m_stopwatchText->SetValue("0:00.0");
        StopTimer();
        break;
    case LXId::kBarLaser:
        app.PanelGpioStep(2);  // the next combination of the lasers
        break;
    case LXId::kBarLamp:
        app.ViewingLights(2);  // toggles the viewing lights; the lamp follows
        break;
    case LXId::kBarIso:
        CycleIso();
        break;
    case LXId::kBarLens: {
        LXFrame* frame = OwnerFrame();
        if (frame == nullptr)
            break;
        // The shutter is disarmed while the aperture and the time are sent and armed again at the
        // end with the same speed code. The aperture sent is also noted in the run state.
        frame->DisarmSerialShutter();
        frame->SetSerialAperture(app.m_apertureCode, false);
        LXSession().runState.apertureIndex = app.m_apertureCode;
        frame->SetSerialShutterTime(static_cast<std::uint32_t>(app.m_speedCode), true);
        ShowShutterSpeed();
        frame->ArmSerialShutter(static_cast<std::uint32_t>(app.m_speedCode));
        break;
    }
    case LXId::kBarRefreshCamera:
        RefreshCameraInfo();
        break;
    case LXId::kBarFromPicture:
        UpdateFromPicture();
        break;
    case LXId::kRotateLeft:
    case LXId::kRotateRight:
    case LXId::kRotateHalf:
        app.RotateOrientation(id);
        break;
    case LXId::kBarCamera1:
    case LXId::kBarCamera2:
        SelectCamera(id - LXId::kBarCamera1, true);
        break;
    default:
        break;
    }
}

// --- Light meter --------------------------------------------------------------------------

int LXHorzZeph::MeterState()
{
    // The state is worked out from the two flags and not stored: 0 is off, 1 is on with range
    // colours, 2 is on without them. Code that changes m_rangeOn or m_rangeKey thereby moves the
    // meter's cycle too.
    const LXApp& app = wxGetApp();
    if (app.m_rangeOn == 0)
        return 0;
    return app.m_rangeKey != 0 ? 1 : 2;
}

void LXHorzZeph::CycleLightMeter(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::CycleLightMeter", event);
    LXApp& app = wxGetApp();
    // Sets the four flags together. The first two are what MeterState reads at the next click, so
    // these calls are what advances the cycle: (1, 1) leads to state 1, (1, 0) to state 2 and (0,
    // 0) back to 0.
    auto flags = [&](int on, int colours, int histogram, int box) {
        app.m_rangeOn = static_cast<std::uint8_t>(on);
        app.m_rangeKey = static_cast<std::uint8_t>(colours);
        app.m_meterHistogram = static_cast<std::uint8_t>(histogram);
        app.m_meterBox = static_cast<std::uint8_t>(box);
    };
    // The tip names what the next click brings, not the present state: with the colours showing it
    // reads "Histogram", and with the meter off "Range + Histogram".
    auto pictures = [&](int normal, int current, const char* tip) {
        if (m_meterButton == nullptr)
            return;
        m_meterButton->SetPicture(lxZephButton::kNormal, normal);
        m_meterButton->SetPicture(lxZephButton::kCurrent, current);
        m_meterButton->SetToolTip(tip);
    };
    switch (MeterState()) {
    case 0:
        pictures(100, 99, "Histogram");
        flags(1, 1, 1, 1);
        // The meter works on the luminance separation, and both other branches post the return to
        // the original. The balance button is disabled here and enabled again by this method when
        // the cycle comes back to off.
        PostCommand(LXId::kSeparationLuminance);
        if (m_balanceButton != nullptr)
            m_balanceButton->Disable();
        UpdateControls();
        break;
    case 1:
        pictures(97, 96, "Off");
        flags(1, 0, 1, 1);
        PostCommand(LXId::kSeparationOriginal);
        app.RefreshFrameView();
        UpdateControls();
        break;
    default:
        pictures(102, 101, "Range + Histogram");
        flags(0, 0, 0, 0);
        PostCommand(LXId::kSeparationOriginal);
        app.RefreshFrameView();
        if (m_balanceButton != nullptr)
            m_balanceButton->Enable();
        UpdateControls();
        break;
    }
}

// --- Camera and preset --------------------------------------------------------------------

bool LXHorzZeph::SelectCamera(int camera, bool requeue)
{
    // Takes over the camera's capture set, IPTC set and n-shot table, and switches the device if
    // asked to and possible. The result true means that the settings were taken, even if the
    // device was not switched; false means a camera number other than 0 or 1.
    LXApp& app = wxGetApp();
    if (camera < 0 || camera > 1)
        return false;
    const lxDualCameraPrefs& prefs = app.dualCamera[camera];
    app.SetActiveCaptureSet(prefs.captureSet);
    if (m_captureSet != nullptr)
        app.GetActiveCaptureSet(m_captureSet);
    app.GetIptcSet(prefs.iptcSet, &app.m_iptcMeta);
    app.SetActiveNShotTable(prefs.nshotTable);
    app.m_useNShotTable = prefs.useNShot == 1 ? 1 : 0;

    CameraDevices* devices = nullptr;
    // The order of the tests matters, because devices is filled in by the successful call and read
    // after it. Nothing is cancelled when the camera is already current or its number is beyond
    // the connected ones.
    if (requeue && zpGetDeviceRecords(&devices, nullptr, nullptr, false) == 0 && camera != devices->current &&
        camera < devices->count) {
        // Pending I/O and the captures held are dropped before the device changes, so that none of
        // them is carried over to the other camera.
        zpCancelIo();
        app.ClearCaptures();
        zpSelectDevice(camera);
        // The frame queues a capture on the camera now current.
        PostCommand(LXId::kRequeueCapture);
    }
    RefreshCameraInfo();
    return true;
}

bool LXHorzZeph::SelectPreset(int n)
{
    // While the preset controls are being set from code the request is ignored and reported as
    // done.
    if (m_presetUpdating != 0)
        return true;
    if (m_captureSet == nullptr)
        return false;
    m_captureSet->activePreset = static_cast<std::int16_t>(n);
    if (n < 0 || n > 2)
        return false;
    LXApp& app = wxGetApp();
    // A pointer into the capture set, not a copy: later changes of density, push or ISO land in
    // the set itself, and the pointer is good no longer than m_captureSet.
    m_preset = &m_captureSet->preset[n];
    LXdeveloperSet& dev = m_preset->developer;
    // Each group has five values: 0 and 4 are the limits for stepping, 1 to 3 the alternatives on
    // the three buttons. Choosing a preset starts from the middle alternative and drops any
    // density or push that was set by hand.
    dev.push = dev.pushGroup[2];
    dev.density = dev.densityGroup[2];

    bool isoChanged = false, binChanged = false;
    if (PMTRS_STX* params = zpCurrentParams()) {
        // Both comparisons must come before the assignments below. Afterwards the values are equal
        // and the change that calls for a new capture would go unnoticed.
        isoChanged = m_preset->iso != params->siCameraIso;
        binChanged = m_preset->binningX != params->siCameraHbin;
        params->siCameraIso = m_preset->iso;
        params->siCameraHbin = static_cast<std::uint8_t>(m_preset->binningX);
        params->siCameraVbin = static_cast<std::uint8_t>(m_preset->binningY);
        params->fdGammaMntr = dev.gamma;
    }
    StoreAndApplyPreset();
    app.SelectRangeSet(LXLoadNarrow(m_preset->range));
    app.ApplyDeveloperNames(m_preset);

    ShowDensity(dev.density);
    ShowPush(dev.push);
    ShowPresetSteps();
    ShowIsoButton(m_preset->iso);
    // Without current camera parameters both flags stay false and nothing is queued again.
    if (isoChanged || binChanged)
        PostCommand(LXId::kRequeueCapture);
    return true;
}

void LXHorzZeph::PostPresetApply()
{
    const LXApp& app = wxGetApp();
    // The selected pictures take precedence when both options are on; with neither on, the preset
    // change is not passed on to pictures by this method.
    if (app.m_presetChangeSelected != 0)
        PostCommand(LXId::kApplyPresetSelected);
    else if (app.m_presetChangeAll != 0)
        PostCommand(LXId::kApplyPresetAll);
}

// --- Density and push ---------------------------------------------------------------------

bool LXHorzZeph::StepPush(int alternative, int direction)
{
    // A negative direction steps down by 0.1, a positive one steps up, and zero takes one of the
    // three alternatives. Without a preset, or with a result out of range, it returns false and
    // changes nothing.
    if (m_preset == nullptr)
        return false;
    LXdeveloperSet& dev = m_preset->developer;
    double push = dev.push;
    // The step stops at the lower limit: with a limit of 0.0, a push of 0.05 goes to 0.0 and not
    // to -0.05. The unary plus makes a plain value of the field, so std::max is not handed a
    // reference into the record.
    if (direction < 0)
        push = std::max(push - 0.1, +dev.pushGroup[0]);
    else if (direction > 0)
        push = std::min(push + 0.1, +dev.pushGroup[4]);
    else
        push = dev.pushGroup[1 + std::clamp(alternative, 0, 2)];
    // Checked before anything is stored, because the limits and alternatives come from the capture
    // set and may themselves lie out of range.
    if (!LXPushInRange(push))
        return false;
    dev.push = push;
    StoreAndApplyPreset();
    // The option governs the bar's display alone; the preset is changed and the command posted
    // either way.
    if (wxGetApp().m_developerToCapture != 0)
        ShowPush(push);
    PostCommand(LXId::kApplyPush);
    return true;
}

// Works like StepPush on the density group. With an upper limit of 3.0, a step up from 2.95 gives
// 3.0 and not 3.05.
bool LXHorzZeph::StepDensity(int alternative, int direction)
{
    if (m_preset == nullptr)
        return false;
    LXdeveloperSet& dev = m_preset->developer;
    double density = dev.density;
    if (direction < 0)
        density = std::max(density - 0.1, +dev.densityGroup[0]);
    else if (direction > 0)
        density = std::min(density + 0.1, +dev.densityGroup[4]);
    else
        density = dev.densityGroup[1 + std::clamp(alternative, 0, 2)];
    if (!LXDensityInRange(density))
        return false;
    dev.density = density;
    StoreAndApplyPreset();
    if (wxGetApp().m_developerToCapture != 0)
        ShowDensity(density);
    PostCommand(LXId::kApplyDensity);
    return true;
}

void LXHorzZeph::OnDensitySlider(wxScrollEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnDensitySlider", event);
    // Of the scroll events, just the one that reports a completed change is taken, so dragging
    // does not apply the preset at each position. The busy flag refuses a second entry while the
    // first is still applying, and m_sliderUpdating refuses moves made by ShowDensity.
    if (event.GetEventType() != wxEVT_SCROLL_CHANGED || m_densitySliderBusy || m_sliderUpdating != 0 ||
        m_preset == nullptr)
        return;
    m_densitySliderBusy = true;
    LXdeveloperSet& dev = m_preset->developer;
    const double density = event.GetPosition() / 10.0 + 1.0;
    // Letting go at the position already in force changes nothing: position 8 is 1.8, and a stored
    // 1.8 gives 18 on both sides.
    if (Tenths(density) != Tenths(dev.density)) {
        dev.density = density;
        if (m_densityText != nullptr)
            m_densityText->SetLabel(wxString::Format("%3.1f", density));
        StoreAndApplyPreset();
        PostCommand(LXId::kApplyDensity);
    }
    m_densitySliderBusy = false;
}

void LXHorzZeph::OnPushSlider(wxScrollEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnPushSlider", event);
    if (event.GetEventType() != wxEVT_SCROLL_CHANGED || m_pushSliderBusy || m_sliderUpdating != 0 ||
        m_preset == nullptr)
        return;
    m_pushSliderBusy = true;
    LXdeveloperSet& dev = m_preset->developer;
    // Position 12 gives 0.7, position 5 gives 0 and position 3 gives -0.2.
    const double push = event.GetPosition() / 10.0 - 0.5;
    if (Hundredths(push) != Hundredths(dev.push)) {
        dev.push = push;
        if (m_pushText != nullptr)
            m_pushText->SetLabel(LXPushText(push));
        int command = LXId::kApplyPush;
        // Reached from positions 0 to 4. The density is then changed along with the push, so the
        // command that applies both replaces the one for the push alone.
        if (push < 0) {
            // A push below -1.0 (shown) develops at the highest density.
            dev.density = 3.0;
            ShowDensity(3.0);
            command = LXId::kApplyPushDensity;
        }
        StoreAndApplyPreset();
        PostCommand(command);
    }
    m_pushSliderBusy = false;
}

bool LXHorzZeph::ResetDensityPush()
{
    if (m_preset == nullptr)
        return false;
    LXApp& app = wxGetApp();
    LXdeveloperSet& dev = m_preset->developer;
    // Puts the preset's density and push aside and brings in the focus pair. It must be followed
    // by RestoreDensityPush before it is called again: a second call in a row would save the focus
    // pair over the capture pair.
    app.m_captureDensity = dev.density;
    app.m_capturePush = dev.push;
    dev.density = app.focusDensity;
    dev.push = app.focusPush;
    StoreAndApplyPreset();
    ShowDensity(dev.density);
    ShowPush(dev.push);
    return true;
}

bool LXHorzZeph::RestoreDensityPush()
{
    if (m_preset == nullptr)
        return false;
    LXApp& app = wxGetApp();
    LXdeveloperSet& dev = m_preset->developer;
    // The reverse of ResetDensityPush. The pair in use goes back to the focus values first, so an
    // adjustment made while focusing is kept for the next time, and the saved capture pair returns
    // to the preset.
    app.focusDensity = dev.density;
    app.focusPush = dev.push;
    dev.density = app.m_captureDensity;
    dev.push = app.m_capturePush;
    StoreAndApplyPreset();
    ShowDensity(dev.density);
    ShowPush(dev.push);
    return true;
}

// --- ISO ------------------------------------------------------------------------------------

namespace {

// The dark frame for the camera back's new ISO: the adaptive signature when darks are chosen
// dynamically, else (or when that choice was switched off) the latest dark file of the settings.
void ChooseDarkForIso(LXApp& app)
{
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    // Without a camera, its parameters or a parameter folder there is nowhere to look for darks,
    // and the present choice is left as it is.
    if (zpGetDeviceRecords(&devices, &record, &params, false) != 0 || record == nullptr || params == nullptr ||
        record->paramFolder[0] == 0)
        return;
    // Choosing the signature may capture one and then loads it from the records.
    const LXFrame::CalibrationRun run(LXAppFrame());
    CaptureDarkContext dark(app, *record, *params);
    // The selection can switch the dynamic choice off in the settings. That is copied back to the
    // application, and the test below is a second if and not an else so that it then falls through
    // to the latest dark file.
    if (app.dynamicDark != 0) {
        SelectDynamicDark(dark.ctx, true);
        app.dynamicDark = dark.settings.dynamicDark;
    }
    if (app.dynamicDark == 0) {
        wxString name;
        FindLatestDarkFile(dark.ctx, name, true);
    }
}

}  // namespace

void LXHorzZeph::CycleIso()
{
    LXApp& app = wxGetApp();
    auto [record, params] = app.GetCurrentCamera();
    if (record == nullptr || m_preset == nullptr)
        return;
    const std::int16_t old = m_preset->iso;
    // Keeps the walk within 16 entries whatever the record's count says. With a count of 0 the
    // loop does not run, so the remainder below is not taken by zero.
    const int count = std::clamp<int>(record->isoCount, 0, 16);
    std::int16_t value = old;
    for (int i = 0; i < count; ++i) {
        if (record->isoValues[i] != old)
            continue;
        // The last entry wraps round to the first. An ISO that is not in the list finds no match
        // and stays as it is.
        value = record->isoValues[(i + 1) % count];
        // A step that lands on 800 goes to the first entry instead: with 100, 200, 400 and 800 in
        // the list, a click at 400 gives 100.
        if (value == 800)
            value = record->isoValues[0];
        break;
    }
    m_preset->iso = value;
    // Stored without being applied to the picture, unlike StoreAndApplyPreset.
    app.StoreActiveCaptureSet(m_captureSet, false);
    ShowIsoButton(value);
    if (params != nullptr)
        params->siCameraIso = value;
    // A QHYCCD camera has its new ISO in the parameters by now, and neither picks a dark frame nor
    // queues a capture here.
    if (app.GetQHYCamera() != nullptr)
        return;
    // The dark is chosen before the new capture is posted, and is left alone if the ISO did not
    // change.
    if (value != old)
        ChooseDarkForIso(app);
    PostCommand(LXId::kRequeueCapture);
}

// --- Stopwatch ------------------------------------------------------------------------------

void LXHorzZeph::ToggleTimer()
{
    // Shared by all calls and bars, this refuses a click that arrives while another is being
    // handled. It is cleared at the very end, so a return added in between would block the
    // stopwatch for good.
    static bool running = false;
    LXApp& app = wxGetApp();
    if (app.m_showTimer == 0 || app.m_quitting != 0 || running)
        return;
    running = true;
    LXFrame* frame = OwnerFrame();
    auto pictures = [&](int normal, int current, int pressed) {
        if (m_stopwatchButton == nullptr)
            return;
        m_stopwatchButton->SetPicture(lxZephButton::kNormal, normal);
        m_stopwatchButton->SetPicture(lxZephButton::kCurrent, current);
        m_stopwatchButton->SetPicture(lxZephButton::kPressed, pressed);
    };
    auto showElapsed = [&] {
        if (m_stopwatchText != nullptr)
            m_stopwatchText->SetValue(FormatElapsedSince(static_cast<std::uint32_t>(app.m_stopwatchStart)));
    };
    // The state says what the next click does: 2 stops and rests, 0 stops and makes ready,
    // anything else starts. A start leaves 0, so the click after it stops the ticks and leaves 1,
    // from which a further click starts again. After StopTimer the state is 0 as well, so one
    // click makes ready and a second one starts.
    switch (app.m_stopwatchState) {
    case 2:
        app.m_stopwatchState = 0;
        StopTicks(frame);
        pictures(46, 44, 45);
        if (m_stopwatchReset != nullptr)
            m_stopwatchReset->Enable();
        break;
    case 0:
        app.m_stopwatchState = 1;
        StopTicks(frame);
        // After a reset the text keeps its zero; otherwise it gets the exact time of the stop,
        // which the last tick may have missed.
        if (app.m_stopwatchReset == 0)
            showElapsed();
        pictures(49, 47, 48);
        if (m_stopwatchReset != nullptr)
            m_stopwatchReset->Enable();
        break;
    default:
        app.m_stopwatchState = 0;
        // A start counts on from the first one unless reset; a stopwatch that was never started,
        // or whose start lies beyond what its text can show, starts from this click (it showed
        // 00:00.0 and would show it for good).
        if (app.m_stopwatchReset != 0 || app.m_stopwatchStart == 0 ||
            !ElapsedShown(static_cast<std::uint32_t>(app.m_stopwatchStart), GetTimeStamp())) {
            app.m_stopwatchStart = static_cast<int>(GetTimeStamp());
            app.m_stopwatchReset = 0;
        }
        // The time runs from m_stopwatchStart and pauses are not taken off: started at 0 s,
        // stopped at 5 s and started again at 8 s, it goes on from 8 s.
        showElapsed();
        if (frame != nullptr) {
            wxCommandEvent start(wxEVT_MENU, LXId::kStartTimerThread);
            frame->StartTimerThread(start);
        }
        pictures(52, 50, 51);
        // No reset while the stopwatch runs; the two stopping branches enable the button again.
        if (m_stopwatchReset != nullptr)
            m_stopwatchReset->Disable();
        break;
    }
    if (m_stopwatchButton != nullptr)
        m_stopwatchButton->Enable();
    running = false;
}

void LXHorzZeph::StopTimer()
{
    LXApp& app = wxGetApp();
    if (app.m_showTimer == 0)
        return;
    // State 2 sends ToggleTimer into its resting branch whatever the stopwatch was doing, running
    // or not.
    app.m_stopwatchState = 2;
    ToggleTimer();
}

void LXHorzZeph::StartTimerAfterCapture()
{
    const LXApp& app = wxGetApp();
    // Starts a stopwatch that was made ready by a click, which is state 1. One that is running or
    // at rest has state 0 and is left alone, since a toggle would stop it or make it ready.
    if (app.m_showTimer != 0 && app.m_stopwatchState == 1)
        ToggleTimer();
}

// --- Exposure sliders -----------------------------------------------------------------------

void LXHorzZeph::OnFocusApertureSlider(wxScrollEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnFocusApertureSlider", event);
    if (m_sliderUpdating != 0)
        return;
    LXApp& app = wxGetApp();
    // The raw position is compared, but what is stored is the result of LXLensAperture for the
    // lens's lowest and highest index.
    if (event.GetPosition() != app.m_liveAperture) {
        app.m_liveAperture = static_cast<std::int16_t>(
            LXLensAperture(event.GetPosition(), app.m_lensMinFIndex, app.m_lensMaxFIndex));
        ShowFocusAperture();
    }
    m_sliderUpdating = 0;
}

void LXHorzZeph::OnCaptureApertureSlider(wxScrollEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnCaptureApertureSlider", event);
    if (m_sliderUpdating != 0)
        return;
    LXApp& app = wxGetApp();
    if (event.GetPosition() != app.m_apertureCode) {
        // Stored and shown, but not sent to the lens from here; the lens button in OnButton sends
        // m_apertureCode.
        app.m_apertureCode = static_cast<std::int16_t>(
            LXLensAperture(event.GetPosition(), app.m_lensMinFIndex, app.m_lensMaxFIndex));
        ShowCaptureAperture();
    }
    m_sliderUpdating = 0;
}

void LXHorzZeph::OnShutterSlider(wxScrollEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnShutterSlider", event);
    if (m_sliderUpdating != 0)
        return;
    LXApp& app = wxGetApp();
    int p = event.GetPosition();
    // Without a QHYCCD camera and with a negative m_shutterCom the speed code cannot go below 10:
    // a drag to 6 is stored as 10 and the slider is put back there. The flag stays up until the
    // end of the handler, so that correction is not taken for a new move.
    if (app.GetQHYCamera() == nullptr && app.m_shutterCom < 0 && p < 10) {
        p = 10;
        if (m_shutterSlider != nullptr) {
            m_sliderUpdating = 1;
            m_shutterSlider->SetValue(10);
        }
    }
    if (p != app.m_speedCode) {
        app.m_speedCode = p;
        ShowShutterSpeed();
        // A running QHYCCD live preview takes the new exposure.
        if (app.GetQHYCamera() != nullptr)
            if (LXFrame* frame = OwnerFrame())
                frame->QHYSetLiveExposure();
    }
    m_sliderUpdating = 0;
}

void LXHorzZeph::OnSliderChanged(wxScrollEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnSliderChanged", event);
    if (m_sliderUpdating != 0 || event.GetId() != LXId::kBarFocusAperture)
        return;
    LXApp& app = wxGetApp();
    app.m_liveAperture = static_cast<std::int16_t>(
        LXLensAperture(event.GetPosition(), app.m_lensMinFIndex, app.m_lensMaxFIndex));
    ShowFocusAperture();
    // The aperture goes out to the lens during live preview alone; otherwise the new value is just
    // kept and shown.
    if (app.m_livePreview != 0 && OwnerFrame() != nullptr)
        OwnerFrame()->SetSerialAperture(app.m_liveAperture, true);
    m_sliderUpdating = 0;
}

void LXHorzZeph::OnBulbButton(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnBulbButton", event);
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    LXFrame* frame = OwnerFrame();
    // This is the state before the click. The shutter time controls are thus enabled when the
    // held-open mode is being left and disabled when it is being entered.
    const bool bulb = app.m_holdShutterOpen != 0;
    for (wxWindow* w : {static_cast<wxWindow*>(m_shutterSlider), static_cast<wxWindow*>(m_shutterLabel),
                        static_cast<wxWindow*>(m_shutterTenths)})
        if (w != nullptr)
            w->Enable(bulb);
    if (bulb) {
        if (m_bulbButton != nullptr)
            m_bulbButton->SetPicture(lxZephButton::kNormal, 74);
        app.m_holdShutterOpen = 0;
        if (frame != nullptr)
            frame->SetSerialShutterMode(1);
    } else {
        if (m_bulbButton != nullptr)
            m_bulbButton->SetPicture(lxZephButton::kNormal, 73);
        app.m_holdShutterOpen = 1;
        // A held-open shutter takes single shots, as the capture command sets them up.
        runState.tripleShot = 0;
        runState.nshotTotal = 0;
        runState.nshotSaved = runState.nshotTaken = 0;
        if (frame != nullptr) {
            // The shutter is disarmed before the mode changes, so it is not left armed with a
            // timed exposure.
            frame->DisarmSerialShutter();
            frame->SetSerialShutterMode(0);
        }
    }
    if (m_bulbButton != nullptr)
        m_bulbButton->Refresh();
}

// --- Data-entry fields ----------------------------------------------------------------------

void LXHorzZeph::ColourEntries(const wxColour& colour)
{
    for (lxZephCombo* c : m_entryCombo)
        if (c != nullptr) {
            c->SetForegroundColour(colour);
            c->Refresh();
        }
}

void LXHorzZeph::OnEntryText(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnEntryText", event);
    const int n = EntryIndex(event.GetId());
    if (m_entryUpdating != 0 || n < 0 || m_entryCombo[n] == nullptr)
        return;
    lxZephCombo* box = m_entryCombo[n];
    wxString text = box->GetValue();
    if (text.empty())
        return;
    const wxUniChar last = text.Last();
    // Tab (9) and the line ends (10 and 13) arrive as the last character of the text. They are
    // taken as keys and removed, so that they do not end up in the IPTC field.
    if (last.GetValue() < 31) {
        text.RemoveLast();
        m_entryUpdating = 1;
        box->ChangeValue(text);
        m_entryUpdating = 0;
        const bool tab = last == '\t';
        if (n == 0) {
            // A tab in the first field moves to the second; a tab in the second posts a command
            // instead, as there is no further field to go to.
            if (tab && m_entryCombo[1] != nullptr) {
                m_entryCombo[1]->SetFocus();
                m_entryCombo[1]->SetInsertionPointEnd();
            }
        } else {
            box->SetInsertionPointEnd();
            if (tab) {
                LXYieldFromHandler();
                PostCommand(LXId::kBarEntry2);
            }
        }
        return;
    }
    const LXApp& app = wxGetApp();
    // The warning colour marks text that has not been entered yet. OnEntryEnter puts the text
    // colour back, and the next keystroke marks both fields again; a red part of 255 is taken to
    // mean that they are marked already.
    if (m_entryCombo[0] != nullptr && m_entryCombo[0]->GetForegroundColour().Red() != 255)
        ColourEntries(app.m_warningColour);
}

void LXHorzZeph::OnEntryEnter(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnEntryEnter", event);
    LXApp& app = wxGetApp();
    // Taken once, before the restore and the folder change below can alter either path. The same
    // answer later decides on the metadata copy and the renewal.
    const bool differ = FoldersDiffer();
    if (differ)
        app.RestoreCaptureSettings(true);
    ColourEntries(app.m_textColour);

    const LXfileSettings& fs = app.m_fileSettings;
    bool changed[2] = {false, false};
    for (int n = 0; n < 2; ++n) {
        // Byte 4154 + n says whether entry n is in use, and byte 4156 + n which IPTC field it
        // fills.
        if (m_entryCombo[n] == nullptr || FsByte(fs, 4154 + n) == 0)
            continue;
        const int field = FsByte(fs, 4156 + n);
        wxString old;
        app.GetNameComponent(app.m_iptcMeta, field, old);
        const wxString value = m_entryCombo[n]->GetValue();
        app.SetIptcField(app.m_iptcMeta, field, value);
        wxString now;
        app.GetNameComponent(app.m_iptcMeta, field, now);
        // Both sides are read back as name components, so typing that leaves the component the
        // same does not count as a change.
        changed[n] = now != old;
    }
    app.StoreCurrentIptcSet(&app.m_iptcMeta);
    if (!differ)
        std::memcpy(&app.m_lastIptcMeta, &app.m_iptcMeta, sizeof app.m_iptcMeta);

    // The capture folder is renewed when a folder-name part in use takes the IPTC field of an
    // entry whose value changed (every pairing of the two parts and the two entries counts).
    bool renew = differ;
    // Byte 4143 switches this on, bytes 4146 and 4147 say which parts are in use, and 4144 and
    // 4145 hold their fields. If the second part and the first entry both hold field 5 and that
    // entry changed, the folder is renewed.
    if (FsByte(fs, 4143) != 0) {
        for (int part = 0; part < 2; ++part) {
            if (FsByte(fs, 4146 + part) == 0)
                continue;
            for (int n = 0; n < 2; ++n)
                if (changed[n] && FsByte(fs, 4144 + part) == FsByte(fs, 4156 + n))
                    renew = true;
        }
    }
    if (renew && app.PrepareCaptureFolder()) {
        // The folder is created before it becomes the working folder and before its reading is
        // posted.
        MakeDirectories(app.m_captureFolderPath);
        app.SetWorkingFolder(app.m_captureFolderPath);
        app.CopyMetadataBlocks(false);
        PostCommand(LXId::kReadFolder);
    }
    // New entry values begin a new series where byte 4148 asks for it; the suffix then goes back
    // to 1 and A if byte 4106 is set too.
    if ((changed[0] || changed[1]) && FsByte(app.m_fileSettings, 4148) != 0) {
        if (FsByte(app.m_fileSettings, 4106) != 0) {
            app.m_fileSettings.suffixNumber = 1;
            app.m_fileSettings.suffixLetter = 'A';
        }
        app.CopyMetadataBlocks(false);
    }
}

void LXHorzZeph::FocusEntry(int id)
{
    const LXApp& app = wxGetApp();
    SetEntryLengths();
    // Any id other than the second field's gives 0 here, so the test below is needed to turn away
    // foreign ids. The entry lengths are set for those as well.
    const int n = id == LXId::kAccEntryField2 ? 1 : 0;
    if (id != LXId::kAccEntryField1 && id != LXId::kAccEntryField2)
        return;
    if (n == 0) {
        // The first field marks both entries as not yet entered; the second marks itself alone.
        ColourEntries(app.m_warningColour);
    } else if (m_entryCombo[1] != nullptr) {
        m_entryCombo[1]->SetForegroundColour(app.m_warningColour);
        m_entryCombo[1]->Refresh();
    }
    if (m_entryCombo[n] != nullptr) {
        m_entryCombo[n]->SetFocus();
        m_entryCombo[n]->SelectAll();
    }
}

void LXHorzZeph::OnEntryFileButton(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnEntryFileButton", event);
    LXApp& app = wxGetApp();
    const int n = event.GetId() == LXId::kBarEntryFile2 ? 1 : 0;
    const wxString path = LXChooseFile("Select data file", app.m_dataFilesFolder, wxString(),
                                       "Text Files (*.txt)|*.txt;*.TXT", wxFD_OPEN | wxFD_FILE_MUST_EXIST, LXAppFrame());
    if (path.empty())
        return;
    // The list-file name lives in a field of 512 bytes: a path that does not fit is refused
    // rather than cut, which would name another file.
    if (path.utf8_str().length() >= sizeof app.m_entryListFile[n]) {
        // Reached from 512 bytes on: a path of 511 bytes and its closing zero just fill the field.
        LXMessageBox("The path of the list file is too long:\n" + path, "Select data file",
                     wxOK | wxICON_EXCLAMATION | wxCENTRE);
        return;
    }
    LXStoreNarrow(app.m_entryListFile[n], path);
    FillEntryList(path, m_entryCombo[n]);
}

// Writes into the record it is given and not into the current metadata. It takes the text as it
// stands in the fields, including text not yet confirmed with Enter.
void LXHorzZeph::ApplyEntryFields(LXiptcMeta& record)
{
    LXApp& app = wxGetApp();
    const LXfileSettings& fs = app.m_fileSettings;
    for (int n = 0; n < 2; ++n)
        if (FsByte(fs, 4154 + n) != 0 && m_entryCombo[n] != nullptr)
            app.SetIptcField(record, FsByte(fs, 4156 + n), m_entryCombo[n]->GetValue());
}

// --- Settings from a picture ----------------------------------------------------------------

bool LXHorzZeph::UpdateFromPicture()
{
    LXApp& app = wxGetApp();
    // Nothing is taken during live preview, while quitting, or without a preset or picture; the
    // result false tells the caller that the settings are unchanged.
    if (app.m_livePreview != 0 || app.m_quitting != 0 || m_preset == nullptr || app.PictureCount() == 0)
        return false;
    PMTRS_STX* params = nullptr;
    LXlutBlock* luts = nullptr;
    app.GetCurrentPictureHeader(&params, &luts);
    // Only a picture that carries a develop record of its own gives its settings. A developed
    // TIFF, or an old file whose record was made up when it was read, holds the blank record the
    // reader gives it: taken, it set the preset's density and push to zero.
    const LXpicture* picture = app.GetPicture(app.m_currentPicture);
    if (params == nullptr || picture == nullptr || picture->m_header.m_hasParams == 0)
        return false;
    // The whole parameter block becomes the current develop settings, while the preset takes over
    // just the density and push.
    std::memcpy(&app.m_developParams, params, sizeof(PMTRS_STX));
    m_preset->developer.density = params->parDens;
    m_preset->developer.push = params->parPush;
    StoreAndApplyPreset();
    m_toneFromDensityPush = params->parFactory == kToneFromDensityPush;
    // The bar shows the picture's pair only if its tone was made from density and push; the preset
    // has taken the values in either case.
    if (m_toneFromDensityPush && app.m_developerToCapture != 0) {
        ShowDensity(params->parDens);
        ShowPush(params->parPush);
    }
    UpdateControls();
    UpdateExposureControls();
    // The picture's tables: those of its develop setting, built once per setting (a fresh
    // capture's by the thread that made its preview), copied in.
    if (luts != nullptr)
        LXKeptDevelopTables().Fill(*params, *luts);
    // The view is drawn again after the tables are filled, so that it uses the new ones.
    app.RefreshView(false);
    app.UpdateFrameTitle();
    return true;
}
