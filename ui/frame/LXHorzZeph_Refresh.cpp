// The capture bar's refresh operations: they read the application object, the camera-back glue
// and the QHYCCD camera and set the texts, pictures, visibility and enabled state of the bar's
// controls. GUI thread only.
#include <algorithm>
#include <cstring>
#include <vector>

#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/QHYCamera.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ui/frame/LXHorzZeph.h"
#include "engine/nshot/NShotApertures.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "engine/settings/LXCaptureSet.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

std::uint8_t SettingsByte(const LXfileSettings& fs, std::size_t offset)
{
    return reinterpret_cast<const std::uint8_t*>(&fs)[offset];
}

void EnableIf(wxWindow* w, bool enable)
{
    if (w != nullptr)
        w->Enable(enable);
}

void ShowIf(wxWindow* w, bool show)
{
    if (w != nullptr)
        w->Show(show);
}

void SetLabelIf(wxStaticText* t, const wxString& text)
{
    if (t != nullptr && t->GetLabel() != text)
        t->SetLabel(text);
}

// The values clicks on the ISO button rotate through from value, in the record's order, as
// CycleIso steps them (the next of the list, the first instead of 800); empty when a click
// leaves the value as it is (no list, or a value the list does not hold).
std::vector<int> IsoCycle(int value)
{
    const CameraRecord* record = wxGetApp().GetCurrentCamera().first;
    if (record == nullptr)
        return {};
    const int count = std::clamp<int>(record->isoCount, 0, 16);
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(record->isoValues[i]);
    const auto next = [&values](int v) {
        const auto at = std::find(values.begin(), values.end(), v);
        if (at == values.end())
            return v;
        const int n = values[static_cast<std::size_t>(at - values.begin() + 1) % values.size()];
        return n == 800 ? values[0] : n;
    };
    if (next(value) == value)
        return {};
    // The clicks enter a loop after the first step; the loop holds every value reached once more.
    std::vector<int> reached;
    for (int v = next(value); std::find(reached.begin(), reached.end(), v) == reached.end(); v = next(v))
        reached.push_back(v);
    std::vector<int> ordered;
    for (int v : values)
        if (std::find(reached.begin(), reached.end(), v) != reached.end() &&
            std::find(ordered.begin(), ordered.end(), v) == ordered.end())
            ordered.push_back(v);
    return ordered;
}

// A value of the ISO button in words: a back's ISO, or a QHYCCD camera's binning (100 a step).
wxString IsoWords(int value, bool qhy)
{
    if (qhy && value > 0 && value % 100 == 0)
        return wxString::Format("%dx", value / 100);
    return wxString::Format("%d", value);
}

// The ISO button's tooltip says what a click does with the value it shows, and nothing more.
void ShowIsoTip(wxWindow* w, int value, bool enabled)
{
    const bool qhy = wxGetApp().GetQHYCamera() != nullptr;
    const wxString what = qhy ? "Binning" : "ISO";
    const std::vector<int> cycle = IsoCycle(value);
    wxString tip;
    if (!enabled) {
        tip = what + " " + IsoWords(value, qhy) + ": not changed from the capture bar now.";
    } else if (cycle.empty()) {
        tip = what + " " + IsoWords(value, qhy) + ": not one of this camera's settings; a click leaves it.";
    } else {
        wxArrayString steps;
        for (int v : cycle)
            steps.Add(IsoWords(v, qhy));
        tip = "Click to rotate through " + wxJoin(steps, ',') + (qhy ? " binning." : " ISO settings.");
    }
    if (w->GetToolTipText() != tip)
        w->SetToolTip(tip);
}

// The ISO button takes a click while a click can change the value.
void EnableBinningButton(wxWindow* w, bool enable, const LXcapturePreset* preset)
{
    if (w == nullptr)
        return;
    w->Enable(enable);
    if (preset != nullptr)
        ShowIsoTip(w, preset->iso, enable);
    else if (!enable)
        w->SetToolTip(wxGetApp().GetQHYCamera() != nullptr ? "Binning: not changed from the capture bar now."
                                                           : "ISO: not changed from the capture bar now.");
}

// A 20 x 20 picture of the ISO button that shows the value in words, for a value the bitmap
// table has no picture of: normal (ink on light), under the pointer (light on ink).
wxBitmap IsoWordsPicture(const wxString& words, bool qhy, bool current)
{
    const wxColour ink = qhy ? wxColour(0, 110, 110) : wxColour(20, 60, 160);
    const wxColour paper(236, 236, 236);
    wxBitmap picture(20, 20, 24);
    wxMemoryDC dc(picture);
    dc.SetBackground(wxBrush(current ? ink : paper));
    dc.Clear();
    dc.SetPen(wxPen(ink));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, 20, 20);
    // The largest font whose words fit inside the frame.
    wxFont font(wxFontInfo(wxSize(0, 11)).Family(wxFONTFAMILY_SWISS).Bold());
    wxSize extent;
    for (int height = 11; height >= 5; --height) {
        font.SetPixelSize(wxSize(0, height));
        dc.SetFont(font);
        extent = dc.GetTextExtent(words);
        if (extent.x <= 18)
            break;
    }
    dc.SetTextForeground(current ? paper : ink);
    dc.DrawText(words, (20 - extent.x) / 2, (20 - extent.y) / 2);
    dc.SelectObject(wxNullBitmap);
    return picture;
}

// The ISO button steps a back's ISO when its record lists some, and a QHYCCD camera's binning
// when the record of the camera lists binning steps (the QHYCCD camera sets no ISO flag).
bool CanStepIso()
{
    LXApp& app = wxGetApp();
    if (app.m_cameraHasIso != 0)
        return true;
    if (app.GetQHYCamera() == nullptr)
        return false;
    const auto [record, params] = app.GetCurrentCamera();
    return record != nullptr && record->isoCount > 0;
}

// Captures use the N-shot table and a run of it is in progress.
bool NShotRunInUse()
{
    const LXApp& app = wxGetApp();
    return app.m_useNShotTable != 0 && LXSession().runState.nshotActive != 0;
}

} // namespace

bool LXHorzZeph::RefreshCameraInfo()
{
    ShowPresets();
    ShowTimerControls();
    UpdateControls();
    UpdateExposureControls();
    return true;
}

void LXHorzZeph::ShowTimerControls()
{
    const bool timer = wxGetApp().m_showTimer != 0;
    ShowIf(m_stopwatchButton, timer);
    ShowIf(m_stopwatchReset, timer);
    ShowIf(m_stopwatchText, timer);
    ShowIf(m_cameraInfoText, !timer && wxGetApp().m_startAsPanel == 0);
}

void LXHorzZeph::ShowPresetSteps()
{
    // A step outside the bar's range (a capture set written with such values) is not offered.
    for (int i = 0; i < 3; ++i) {
        const bool density = m_preset != nullptr && LXDensityInRange(m_preset->developer.densityGroup[1 + i]);
        const bool push = m_preset != nullptr && LXPushInRange(m_preset->developer.pushGroup[1 + i]);
        EnableIf(m_densityPreset[i], density);
        EnableIf(m_pushPreset[i], push);
    }
}

void LXHorzZeph::UpdateControls()
{
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    const bool live = app.m_livePreview != 0;
    const bool capturing = runState.capturing != 0;
    const bool compact = app.m_startAsPanel != 0;

    CameraName(app.m_rangeOn != 0);
    EnableIf(m_balanceButton, !live && !capturing && app.m_rangeOn == 0);
    EnableBinningButton(m_isoButton, CanStepIso() && !capturing && !live, m_preset);
    const CameraRecord* record = app.GetCurrentCamera().first;
    EnableIf(m_liveButton, record != nullptr && record->flagLiveFocus != 0);
    EnableIf(m_dataButton, !capturing && !live);
    EnableIf(m_folderButton, !capturing && !live);
    const bool densityPush = app.m_developerToCapture != 0;
    for (wxWindow* w : {static_cast<wxWindow*>(m_densityText), static_cast<wxWindow*>(m_pushText),
                        static_cast<wxWindow*>(m_densitySlider), static_cast<wxWindow*>(m_pushSlider)})
        EnableIf(w, densityPush);
    for (wxWindow* w : {static_cast<wxWindow*>(m_zoomUpButton), static_cast<wxWindow*>(m_zoomDownButton),
                        static_cast<wxWindow*>(m_meterButton), static_cast<wxWindow*>(m_rotateLeftButton),
                        static_cast<wxWindow*>(m_rotateRightButton)})
        EnableIf(w, !capturing);
    ShowPresetSteps();

    if (m_captureButton != nullptr) {
        int normal = 63, current = 61, pressed = 62;
        if (app.m_useNShotTable != 0) {
            if (runState.tripleShot != 0)
                normal = 150, current = 148, pressed = 149;
            else
                normal = 153, current = 151, pressed = 152;
        }
        if (m_captureButton->GetPicture(lxZephButton::kNormal) != normal) {
            m_captureButton->SetPicture(lxZephButton::kNormal, normal);
            m_captureButton->SetPicture(lxZephButton::kCurrent, current);
            m_captureButton->SetPicture(lxZephButton::kPressed, pressed);
        }
    }

    const bool entry1 = SettingsByte(app.m_lastFileSettings, 4154) != 0;
    const bool entry2 = SettingsByte(app.m_lastFileSettings, 4155) != 0;
    ShowIf(m_entryCombo[0], !compact && entry1);
    ShowIf(m_entryLabel[0], !compact && entry1);
    ShowIf(m_entryCombo[1], !compact && entry2);
    ShowIf(m_entryLabel[1], !compact && entry2);
    ShowIf(m_entryFileButton[0], !compact && (entry1 || entry2));
    ShowIf(m_entryFileButton[1], !compact && (entry1 || entry2));

    if (m_folderButton != nullptr) {
        wxString working = LXLoadNarrow(app.m_workingPath);
        wxString capture = LXLoadNarrow(app.m_lastFileSettings.captureFolder);
        EnsureTrailingBackslash(working);
        EnsureTrailingBackslash(capture);
        if (working != capture) {
            m_folderButton->SetPicture(lxZephButton::kNormal, 156);
            m_folderButton->SetPicture(lxZephButton::kCurrent, 154);
            m_folderButton->SetPicture(lxZephButton::kPressed, 155);
        } else {
            m_folderButton->SetPicture(lxZephButton::kNormal, 158);
            m_folderButton->SetPicture(lxZephButton::kCurrent, 157);
            m_folderButton->SetPicture(lxZephButton::kPressed, 159);
        }
        m_folderButton->Enable(!NShotRunInUse());
    }
    ShowLampState(app.m_viewingLightOn != 0);
    ShowEntryLabels();
    ShowDiskSpace();
}

bool LXHorzZeph::ShowLampState(bool on)
{
    if (m_lampButton == nullptr)
        return false;
    const int wanted = on ? 69 : 68;
    if (m_lampButton->GetPicture(lxZephButton::kNormal) != wanted) {
        m_lampButton->SetPicture(lxZephButton::kNormal, wanted);
        m_lampButton->Refresh();
    }
    return true;
}

void LXHorzZeph::ShowStopwatch(const wxString& text)
{
    if (m_stopwatchText != nullptr && m_stopwatchText->GetValue() != text)
        m_stopwatchText->SetValue(text);
}

bool LXHorzZeph::TimerRunning() const
{
    return wxGetApp().m_timerRunning != 0;
}

int LXHorzZeph::TimerStartTime() const
{
    return wxGetApp().m_stopwatchStart;
}

bool LXHorzZeph::ShutterToggleOn() const
{
    return wxGetApp().m_holdShutterOpen != 0;
}

void LXHorzZeph::UpdateExposureControls()
{
    LXApp& app = wxGetApp();
    const bool port = app.m_shutterCom >= 0;
    const bool usable = port && app.m_holdShutterOpen == 0;
    for (wxWindow* w : {static_cast<wxWindow*>(m_focusFNumber), static_cast<wxWindow*>(m_focusTenths),
                        static_cast<wxWindow*>(m_focusExact), static_cast<wxWindow*>(m_focusSlider)})
        EnableIf(w, usable);
    ShowIf(m_bulbButton, port && !NShotRunInUse());
    if (port)
        ShowFocusAperture();
    for (wxWindow* w : {static_cast<wxWindow*>(m_captureFNumber), static_cast<wxWindow*>(m_captureTenths),
                        static_cast<wxWindow*>(m_captureExact), static_cast<wxWindow*>(m_captureSlider)})
        EnableIf(w, port);
    if (port)
        ShowCaptureAperture();
    ShowShutterSpeed();
    EnableIf(m_lensButton, usable && app.m_livePreview == 0);
    if (m_captureButton != nullptr) {
        if (app.GetQHYCamera() != nullptr)
            m_captureButton->Enable();
        CameraRecord* record = nullptr;
        if (zpGetDeviceRecords(nullptr, &record, nullptr, false) == 0 && record != nullptr)
            m_captureButton->Enable(usable || record->flagAutoShutter != 0);
    }
}

void LXHorzZeph::UpdateCaptureButton()
{
    LXApp& app = wxGetApp();
    if (app.m_shuttingDown != 0 || app.m_quitting != 0)
        return;
    wxMilliSleep(50);
    if (app.m_livePreview != 0) {
        if (m_liveButton != nullptr) {
            m_liveButton->SetPicture(lxZephButton::kNormal, 108);
            m_liveButton->SetPicture(lxZephButton::kCurrent, 107);
        }
        EnableBinningButton(m_isoButton, false, m_preset);
        EnableIf(m_lensButton, false);
        EnableIf(m_liveButton, false);
    } else {
        if (m_liveButton != nullptr) {
            m_liveButton->SetPicture(lxZephButton::kNormal, 106);
            m_liveButton->SetPicture(lxZephButton::kCurrent, 105);
        }
        EnableIf(m_liveButton, true);
        EnableBinningButton(m_isoButton, CanStepIso(), m_preset);
        EnableIf(m_lensButton, app.m_shutterCom >= 0);
        if (m_captureSet != nullptr) {
            app.GetActiveCaptureSet(m_captureSet);
            SelectPreset(m_captureSet->activePreset);
        }
    }
    EnableIf(m_captureButton, true);
    for (wxWindow* w : {static_cast<wxWindow*>(m_liveButton), static_cast<wxWindow*>(m_isoButton),
                        static_cast<wxWindow*>(m_lensButton), static_cast<wxWindow*>(m_captureButton)})
        if (w != nullptr)
            w->Refresh();
}

void LXHorzZeph::UpdateBalanceButton()
{
    LXApp& app = wxGetApp();
    LXFrame* frame = OwnerFrame();
    if (app.m_balancePick != 0) {
        if (m_balanceButton != nullptr && m_balanceButton->GetPicture(lxZephButton::kNormal) == 91) {
            m_balanceButton->SetPicture(lxZephButton::kNormal, 90);
            m_balanceButton->SetToolTip("Click button to cancel");
        }
        if (frame != nullptr)
            frame->SetCursor(LXLoadCursorResource("LXCURSOR_BALAN"));
    } else {
        if (m_balanceButton != nullptr && m_balanceButton->GetPicture(lxZephButton::kNormal) == 90) {
            m_balanceButton->SetPicture(lxZephButton::kNormal, 91);
            m_balanceButton->SetToolTip(
                "Click button, then click on a white reference in the image using mouse button 1.");
        }
        if (frame != nullptr)
            frame->SetCursor(wxCursor(wxCURSOR_ARROW));
    }
}

void LXHorzZeph::ShowDiskSpace()
{
    const LXApp& app = wxGetApp();
    if (app.m_quitting != 0 || app.m_workingFolder.empty() || m_diskText == nullptr)
        return;
    const double gb = static_cast<double>(LXFreeDiskBytes(app.m_workingFolder)) / 1073741824.0;
    SetLabelIf(m_diskText, wxString::Format("Diskspace %8.3f GB", gb));
    const wxColour& colour = gb < app.m_diskSpaceThresholdGB ? app.m_warningColour : app.m_textColour;
    if (m_diskText->GetForegroundColour() != colour) {
        m_diskText->SetForegroundColour(colour);
        m_diskText->Refresh();
    }
    m_diskText->Show(app.m_startAsPanel == 0);
}

bool LXHorzZeph::ShowPresets()
{
    if (m_captureSet == nullptr)
        return false;
    LXApp& app = wxGetApp();
    app.GetActiveCaptureSet(m_captureSet);
    for (int i = 0; i < 3; ++i) {
        if (m_presetBox[i] == nullptr)
            continue;
        m_presetBox[i]->SetLabel(LXLoadNarrow(m_captureSet->preset[i].name));
        m_presetBox[i]->SetToolTip(m_captureSet->preset[i].mode != 0 ? "GRY Capture" : "RGB Capture");
    }
    const int active = m_captureSet->activePreset;
    m_presetUpdating = 1;
    if (active >= 0 && active <= 2 && m_presetBox[active] != nullptr && !m_presetBox[active]->GetValue()) {
        for (int i = 0; i < 3; ++i)
            if (m_presetBox[i] != nullptr)
                m_presetBox[i]->SetValue(i == active);
    }
    m_presetUpdating = 0;
    SelectPreset(active);
    return true;
}

void LXHorzZeph::CameraName(bool showRangeSet)
{
    LXApp& app = wxGetApp();
    if (!app.ScansDone() || m_cameraText == nullptr || m_cameraInfoText == nullptr)
        return;
    if (QHYCamera* qhy = app.GetQHYCamera()) {
        // The model's own name: GetModel gives the key of the camera's settings ("Q6").
        m_cameraText->SetLabel(wxString::Format("MODEL: %s", wxString::FromUTF8(qhy->GetModelName())));
        m_cameraText->SetToolTip(wxString::Format("Serial number: %s", wxString::FromUTF8(qhy->GetSerialNumber())));
        RefreshTemperature();
        m_cameraInfoText->SetToolTip("Current sensor temperature in Celsius.");
        if (!m_timerBound) {
            Bind(wxEVT_TIMER, [this](wxTimerEvent&) { RefreshTemperature(); });
            m_timerBound = true;
        }
        // Started once: a running timer keeps its phase, so refreshing the camera data again
        // never makes the temperature update more than once a tick.
        if (!m_timer.IsRunning())
            m_timer.Start(1000);
        if (m_preset != nullptr)
            ShowIsoButton(m_preset->iso);
        return;
    }
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    CameraDevices* devices = nullptr;
    if (zpGetDeviceRecords(&devices, &record, &params, false) != 0 || params == nullptr) {
        m_cameraText->SetLabel("No attached camera");
        m_cameraInfoText->SetLabel(wxString());
        m_cameraText->Refresh();
        m_cameraInfoText->Refresh();
        return;
    }
    if (m_preset == nullptr)
        return;
    if (showRangeSet) {
        m_cameraText->SetLabel(LXLoadNarrow(m_preset->range));
        m_cameraInfoText->SetLabel(wxString());
    } else {
        m_cameraText->SetLabel("No attached camera");
        if (record->cameraType != 0 && devices->count > 0) {
            // The name table names the back's type. A back whose own model carries more than that
            // name (the monochrome "R9M" of the "R9" type) goes by its own, and so does a back of a
            // type the table does not know.
            wxString model = LXLoadNarrow(record->modelName);
            const wxString own = LXLoadNarrow(record->model);
            if (model.empty() || (own.length() > model.length() && own.StartsWith(model)))
                model = own;
            m_cameraText->SetLabel(wxString::Format("MODEL: %s", model));
            m_cameraInfoText->SetLabel(wxString::Format("SN: %s", LXLoadNarrow(params->achCameraSN)));
        }
    }
    m_cameraText->Refresh();
    m_cameraInfoText->Refresh();
}

void LXHorzZeph::RefreshTemperature()
{
    if (m_cameraInfoText == nullptr)
        return;
    QHYCamera* qhy = wxGetApp().GetQHYCamera();
    const std::optional<double> temperature = qhy != nullptr ? qhy->GetTemperature() : std::nullopt;
    if (temperature)
        m_cameraInfoText->SetLabel(wxString::Format(wxString::FromUTF8("%.1f\u00b0C"), *temperature));
    else
        m_cameraInfoText->SetLabel("N/A");
}

namespace {

// An aperture slider and its texts: the slider spans the lens's whole range (positions 0 to its
// narrowest aperture) and stands at the position; the texts give its f-number.
void ShowAperture(wxSlider* slider, wxStaticText* fNumber, wxStaticText* tenths, wxStaticText* exact,
                  int position)
{
    const LXApp& app = wxGetApp();
    const int index = app.m_lensMinFIndex + position;
    auto entry = [&](int i) {
        return i >= 0 && i < static_cast<int>(app.m_fNumbers.size()) ? app.m_fNumbers[i] : wxString();
    };
    if (slider != nullptr) {
        const int narrowest = LXNarrowestAperture(app.m_lensMinFIndex, app.m_lensMaxFIndex);
        if (slider->GetMax() != narrowest)
            slider->SetRange(0, narrowest);
        slider->SetValue(position);
    }
    // An index past the list (the lens reports its own smallest f-number) shows empty texts.
    const bool inList = index >= 0 && index < static_cast<int>(app.m_fNumbers.size());
    SetLabelIf(exact, inList ? wxString::Format("(%s)", entry(index)) : wxString());
    SetLabelIf(fNumber, inList ? entry(index / 10 * 10) : wxString());
    SetLabelIf(tenths, index % 10 != 0 ? wxString::Format("%d", index % 10) : wxString("  "));
}

} // namespace

void LXHorzZeph::ShowFocusAperture()
{
    m_sliderUpdating = 1;
    ShowAperture(m_focusSlider, m_focusFNumber, m_focusTenths, m_focusExact, wxGetApp().m_liveAperture);
    m_sliderUpdating = 0;
}

void LXHorzZeph::ShowCaptureAperture()
{
    m_sliderUpdating = 1;
    ShowAperture(m_captureSlider, m_captureFNumber, m_captureTenths, m_captureExact, wxGetApp().m_apertureCode);
    m_sliderUpdating = 0;
}

void LXHorzZeph::ShowShutterSpeed()
{
    const LXApp& app = wxGetApp();
    // A position outside the slider's range is clamped before its label is looked up.
    const int s = std::clamp(+app.m_speedCode, 0, 120);
    if (m_shutterSlider != nullptr) {
        m_sliderUpdating = 1;
        m_shutterSlider->SetValue(s);
    }
    SetLabelIf(m_shutterLabel, wxString::Format("%-6s", app.m_speedLabels[s / 10]));
    SetLabelIf(m_shutterTenths, s % 10 != 0 ? wxString::Format("%1d", s % 10) : wxString("   "));
    SetLabelIf(m_shutterSeconds,
               wxString::Format("(%.3fs)", app.ShutterSpeedMs(static_cast<std::uint32_t>(s)) / 1000.0));
    m_sliderUpdating = 0;
}

void LXHorzZeph::ShowIsoButton(std::int16_t value)
{
    if (m_isoButton == nullptr)
        return;
    const bool qhy = wxGetApp().GetQHYCamera() != nullptr;
    int normal = 1, current = 1;
    switch (value) {
    case 100:
        normal = qhy ? 172 : 163, current = qhy ? 171 : 162;
        break;
    case 200:
        normal = qhy ? 174 : 166, current = qhy ? 173 : 165;
        break;
    case 300:
        normal = qhy ? 176 : 168, current = qhy ? 175 : 167;
        break;
    case 400:
        normal = qhy ? 178 : 170, current = qhy ? 177 : 169;
        break;
    default:
        break;
    }
    m_isoButton->SetPicture(lxZephButton::kNormal, normal);
    m_isoButton->SetPicture(lxZephButton::kCurrent, current);
    // The table has pictures of 100 to 400 only: any other value is shown in words, so the
    // button never stands blank while it holds a value.
    if (normal == 1) {
        const wxString words = IsoWords(value, qhy);
        m_isoButton->SetBitmapLabel(IsoWordsPicture(words, qhy, false));
        m_isoButton->SetBitmapCurrent(IsoWordsPicture(words, qhy, true));
    }
    // Disabled, the button shows its value greyed instead of the blank table entry.
    m_isoButton->SetBitmapDisabled(m_isoButton->GetBitmapLabel().ConvertToDisabled());
    ShowIsoTip(m_isoButton, value, m_isoButton->IsThisEnabled());
    m_isoButton->Refresh();
}

void LXHorzZeph::SetEntryLengths()
{
    const LXfileSettings& fs = wxGetApp().m_lastFileSettings;
    if (SettingsByte(fs, 4143) != 0) {
        m_entryMaxLength[0] = SettingsByte(fs, 4146);
        m_entryMaxLength[1] = SettingsByte(fs, 4147);
    } else if (SettingsByte(fs, 4148) != 0) {
        m_entryMaxLength[0] = SettingsByte(fs, 4151);
        m_entryMaxLength[1] = SettingsByte(fs, 4152);
    }
}

void LXHorzZeph::ShowEntryLabels()
{
    LXApp& app = wxGetApp();
    const LXfileSettings& fs = app.m_lastFileSettings;
    if (SettingsByte(fs, 4154) == 0 && SettingsByte(fs, 4155) == 0)
        return;
    SetEntryLengths();
    m_entryUpdating = 1;
    for (int n = 0; n < 2; ++n) {
        if (SettingsByte(fs, 4154 + n) == 0)
            continue;
        const int field = SettingsByte(fs, 4156 + n);
        wxString label;
        app.GetCustomFieldLabel(field, label);
        label += wxString::Format(" (%d)", m_entryMaxLength[n]);
        SetLabelIf(m_entryLabel[n], label);
        wxString value;
        app.GetNameComponent(app.m_lastIptcMeta, field, value);
        // Values typed but not yet entered (shown in the warning colour) are kept: a refresh
        // of the bar (a resize, a capture) must not throw away what the user is typing.
        const bool pending = m_entryCombo[0] != nullptr && m_entryCombo[0]->GetForegroundColour().Red() == 255;
        if (m_entryCombo[n] != nullptr && !pending && m_entryCombo[n]->GetValue() != value)
            m_entryCombo[n]->ChangeValue(value);
        if (m_entryLabel[n] != nullptr)
            m_entryLabel[n]->Refresh();
    }
    m_entryUpdating = 0;
}

void LXHorzZeph::ShowZoomButtons()
{
    const LXApp& app = wxGetApp();
    auto flip = [](lxZephButton* b, int off, int on, bool set) {
        if (b == nullptr)
            return;
        const int shown = b->GetPicture(lxZephButton::kNormal);
        if (shown == off && set) {
            b->SetPicture(lxZephButton::kNormal, on);
            b->Refresh();
        } else if (shown == on && !set) {
            b->SetPicture(lxZephButton::kNormal, off);
            b->Refresh();
        }
    };
    flip(m_zoomUpButton, 200, 199, app.m_zoomInMode != 0);
    flip(m_zoomDownButton, 197, 196, app.m_zoomOutMode != 0);
}

void LXHorzZeph::OnSize(wxSizeEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnSize", event);
    if (wxGetApp().m_quitting != 0)
        return;
    UpdateExposureControls();
    UpdateControls();
}
