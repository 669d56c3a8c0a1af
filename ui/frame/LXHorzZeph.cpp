/*
 * Builds and deletes the capture bar's strip of controls, ties their ids to handlers and fills the
 * two entry boxes from text files. Open loads the working copy of the active capture set, lets
 * CreateControls lay out the strip, then runs the refresh methods that fill it. The controls are
 * children of the host pane and not of the bar, so DestroyControls must delete them one by one.
 * Button pictures come from the application's bitmap table by entry number. FillEntryList changes
 * a box only after ReadEntryListFile has succeeded, m_entryLines carrying the lines between them.
 */
#include "ui/frame/LXHorzZeph.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXFrameIds.h"
#include "engine/app/LXHandlerYield.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ui/frame/lxHorizWindow.h"
#include "ui/viewer/lxViewWindow.h"
#include "ground/platform/LXNarrowText.h"
#include "engine/settings/LXCaptureSet.h"

// Lookup order matters: within the table the first matching entry wins, so the final change of
// the push (6008) and density (6009) sliders reaches their own handlers, while that of the
// aperture and shutter sliders (6033-6035) reaches OnSliderChanged.
// clang-format off
wxBEGIN_EVENT_TABLE(LXHorzZeph, LXImageParent)
    EVT_SIZE(LXHorzZeph::OnSize)
    EVT_BUTTON(LXId::kBarNoControl6026, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarStopwatch, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarStopwatchReset, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarDataSetup, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarCaptureFolder, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kRotateLeft, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kRotateRight, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kRotateHalf, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarBalancePick, LXHorzZeph::OnButton)
    EVT_RADIOBUTTON(LXId::kBarCamera1, LXHorzZeph::OnButton)
    EVT_RADIOBUTTON(LXId::kBarCamera2, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarLightMeter, LXHorzZeph::CycleLightMeter)
    EVT_BUTTON(LXId::kBarZoomUp, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarZoomDown, LXHorzZeph::OnButton)
    EVT_COMMAND_SCROLL(LXId::kBarPushSlider, LXHorzZeph::OnPushSlider)
    EVT_COMMAND_SCROLL(LXId::kBarDensitySlider, LXHorzZeph::OnDensitySlider)
    EVT_CHECKBOX(LXId::kBarPreset1, LXHorzZeph::OnButton)
    EVT_CHECKBOX(LXId::kBarPreset2, LXHorzZeph::OnButton)
    EVT_CHECKBOX(LXId::kBarPreset3, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarIso, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarNoControl6010, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarPushPreset1, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarPushPreset2, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarPushPreset3, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarNoControl6012, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarNoControl6016, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarDensityPreset1, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarDensityPreset2, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarDensityPreset3, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarNoControl6018, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarLaser, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarLamp, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarLens, LXHorzZeph::OnButton)
    EVT_MENU(LXId::kBarFromPicture, LXHorzZeph::OnButton)
    EVT_MENU(LXId::kBarNoEffect, LXHorzZeph::OnButton)
    EVT_BUTTON(LXId::kBarNoControl6029, LXHorzZeph::OnButton)
    EVT_SCROLL_CHANGED(LXHorzZeph::OnSliderChanged)
    EVT_COMMAND_SCROLL(LXId::kBarFocusAperture, LXHorzZeph::OnFocusApertureSlider)
    EVT_COMMAND_SCROLL(LXId::kBarCaptureAperture, LXHorzZeph::OnCaptureApertureSlider)
    EVT_COMMAND_SCROLL(LXId::kBarShutterSpeed, LXHorzZeph::OnShutterSlider)
    EVT_BUTTON(LXId::kBarShutterToggle, LXHorzZeph::OnBulbButton)
    EVT_TEXT_ENTER(LXId::kBarEntry1, LXHorzZeph::OnEntryEnter)
    EVT_TEXT_ENTER(LXId::kBarEntry2, LXHorzZeph::OnEntryEnter)
    EVT_MENU(LXId::kBarEntry2, LXHorzZeph::OnEntryEnter)
    EVT_TEXT(LXId::kBarEntry1, LXHorzZeph::OnEntryText)
    EVT_TEXT(LXId::kBarEntry2, LXHorzZeph::OnEntryText)
    EVT_BUTTON(LXId::kBarEntryFile1, LXHorzZeph::OnEntryFileButton)
    EVT_BUTTON(LXId::kBarEntryFile2, LXHorzZeph::OnEntryFileButton)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(lxZephCombo, wxComboBox)
    EVT_SET_FOCUS(lxZephCombo::OnSetFocus)
    EVT_KILL_FOCUS(lxZephCombo::OnKillFocus)
    EVT_CHAR_HOOK(lxZephCombo::OnCharHook)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// A picture of the bitmap table; a blank one when the table has no usable picture there (the
// table is filled at start-up; a bar built before that still gets buttons of the right size).
wxBitmap TablePicture(int n)
{
    const LXApp& app = wxGetApp();
    // Entry 0 counts as no picture: the lxZephButton constructor passes it to start out blank. The
    // range test comes before the slot is read, so a number past the table cannot index outside
    // it.
    if (n > 0 && n < LXAppBitmaps::kBitmapSlots && app.m_bitmaps[n].IsOk())
        return app.m_bitmaps[n];
    // Built at the first call and then shared. A namespace-level bitmap would be constructed
    // before the toolkit is running, which wxBitmap does not allow.
    static const wxBitmap blank(20, 20);
    return blank;
}

#ifdef __WXGTK__
constexpr int kSliderHeight = -1;
#else
constexpr int kSliderHeight = 20;
#endif

wxFont BarFont()
{
    return wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "");
}

} // namespace

// --- lxZephButton -------------------------------------------------------------------------

lxZephButton::lxZephButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxBitmapButton(parent, id, TablePicture(0), pos, size, wxBORDER_NONE, wxDefaultValidator, "button")
{}

// The entry number is stored even when the table has no usable picture there, so GetPicture
// reports the entry asked for while the blank one is drawn. An n of 0 or less keeps the earlier
// number and bitmap; it cannot take a picture away.
void lxZephButton::SetPicture(Picture which, int n)
{
    if (n <= 0)
        return;
    m_pictures[which] = n;
    const wxBitmap picture = TablePicture(n);
    switch (which) {
    case kNormal:
        SetBitmapLabel(picture);
        break;
    case kCurrent:
        SetBitmapCurrent(picture);
        break;
    case kPressed:
        SetBitmapPressed(picture);
        break;
    case kDisabled:
        SetBitmapDisabled(picture);
        break;
    }
}

// --- lxZephCombo --------------------------------------------------------------------------

lxZephCombo::lxZephCombo(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxComboBox(parent, id, value, pos, size, 0, nullptr, style, wxDefaultValidator, "comboBox")
{}

void lxZephCombo::OnSetFocus(wxFocusEvent& event)
{
    event.Skip();
}

void lxZephCombo::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
}

// The char hook comes before the toolkit's keyboard navigation, which is why a plain Tab can be
// caught here. Shift+Tab, Ctrl+Tab and other keys are skipped and keep their usual effect. A
// caught Tab is not skipped, so it does not move the focus by itself.
void lxZephCombo::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_TAB || event.HasAnyModifiers()) {
        event.Skip();
        return;
    }
    // The Tab is typed into the text, where the bar's text handler finds it as the last
    // character and moves on (box 1) or ends the entry (box 2).
    SetValue(GetValue() + "\t");
}

// --- LXHorzZeph: life ---------------------------------------------------------------------

LXHorzZeph::LXHorzZeph(lxHorizWindow* pane)
    : LXImageParent(pane, nullptr, nullptr, "Capture"), m_host(pane), m_timer(this)
{}

// DestroyControls comes first, as the controls would otherwise outlive the bar in the pane.
// m_preset points into m_captureSet, so it is cleared along with it.
LXHorzZeph::~LXHorzZeph()
{
    DestroyControls();
    delete m_captureSet;
    m_captureSet = nullptr;
    m_preset = nullptr;
    m_timer.Stop();
}

// CreateControls ends by showing the presets and exposure controls, so the capture set has to be
// loaded before it. The other refreshes follow because they write into controls that must exist by
// then.
bool LXHorzZeph::Open()
{
    LXApp& app = wxGetApp();
    m_captureSet = new LXcaptureSet{};
    app.GetActiveCaptureSet(m_captureSet);
    CreateControls();
    RefreshCameraInfo();
    if (app.m_showTimer != 0) {
        app.m_stopwatchState = 2;
        ToggleTimer();
    }
    UpdateExposureControls();
    UpdateFromPicture();
    // A false result is ignored: an entry that is switched off or whose file cannot be opened
    // leaves its box empty, and the bar opens all the same.
    for (int n = 0; n < 2; ++n)
        FillEntryList(LXLoadNarrow(app.m_entryListFile[n]), m_entryCombo[n]);
    return true;
}

// Places the controls at fixed pixel positions through three local helpers. With m_startAsPanel
// set, controls whose last argument is true are made but hidden, so their pointers are valid in
// both modes. The order of creation is also the Tab order and the numbering in the header.
void LXHorzZeph::CreateControls()
{
    LXApp& app = wxGetApp();
    const bool compact = app.m_startAsPanel != 0;
    const wxFont font = BarFont();
    wxWindow* host = m_host;

    auto text = [&](const wxString& label, int x, int y, int w, int h, long style, const wxColour& colour,
                    bool hide) {
        auto* t = new wxStaticText(host, wxID_ANY, label, wxPoint(x, y), wxSize(w, h), style, "staticText");
        t->SetForegroundColour(colour);
        t->SetBackgroundColour(app.m_paneColour);
        t->SetFont(font);
        if (compact && hide)
            t->Hide();
        return t;
    };
    // The four numbers after the size are table entries for normal, current (mouse over), pressed
    // and disabled: the stopwatch button's 49, 47, 48, 1 shows 49 at rest and 47 under the mouse.
    // The reset button passes 0 for current, so the toolkit falls back on its normal picture.
    auto button = [&](int id, int x, int y, int w, int h, int normal, int current, int pressed, int disabled,
                      const wxString& tip, bool hide) {
        auto* b = new lxZephButton(host, id, wxPoint(x, y), wxSize(w, h));
        b->SetPicture(lxZephButton::kNormal, normal);
        b->SetPicture(lxZephButton::kCurrent, current);
        b->SetPicture(lxZephButton::kPressed, pressed);
        b->SetPicture(lxZephButton::kDisabled, disabled);
        if (!tip.empty())
            b->SetToolTip(tip);
        if (compact && hide)
            b->Hide();
        return b;
    };
    // Each slider runs from 0 to max in whole steps and starts at 0 until a refresh moves it. max
    // therefore has to agree with the scale that the refresh methods and the slider handlers use.
    auto slider = [&](int id, int max, int x, int y, int w, int ticks, const wxString& tip, bool hide) {
        // GTK draws nothing of a scale given less than its own height (the layout's 20 pixels),
        // and tick marks below the trough take the room of the trough itself: on GTK the sliders
        // keep the toolkit's height and have no marks.
        auto* s = new wxSlider(host, id, 0, 0, max, wxPoint(x, y), wxSize(w, kSliderHeight), wxSL_HORIZONTAL, wxDefaultValidator,
                               "slider");
        s->SetPageSize(1);
#ifndef __WXGTK__
        s->SetTickFreq(ticks);
#else
        (void)ticks;
#endif
        s->SetToolTip(tip);
        if (compact && hide)
            s->Hide();
        return s;
    };
    // A static text normally resizes to fit each new label. With this style the camera texts and
    // the shutter tenths keep the width given here, and the second camera text shortens a long
    // label with an ellipsis.
    const long fixed = wxST_NO_AUTORESIZE;

    m_cameraText = text("Detecting cameras...", 9, 8, 120, -1, fixed, app.m_highlightColour, true);
    m_cameraInfoText =
        text("Please wait", 137, 8, 110, -1, fixed | wxST_ELLIPSIZE_END, app.m_highlightColour, true);
    // GTK's entry padding needs 80 pixels for the time in its 11-point bold font (75 clip it).
    m_stopwatchText = new wxTextCtrl(host, LXId::kBarStopwatchText, "00:00.0", wxPoint(111, 4), wxSize(80, 22),
                                     wxTE_READONLY | wxTE_CENTRE | wxBORDER_SIMPLE, wxDefaultValidator, "text");
    m_stopwatchText->SetFont(wxFont(11, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, ""));
    m_stopwatchText->SetForegroundColour(app.m_accentColour);
    m_stopwatchText->SetBackgroundColour(app.m_paneColour);
    m_stopwatchButton = button(LXId::kBarStopwatch, 192, 5, 20, 20, 49, 47, 48, 1, "Ready timer", false);
    m_stopwatchReset = button(LXId::kBarStopwatchReset, 217, 5, 20, 20, 53, 0, 54, 1, "Reset timer", false);
    m_folderButton = button(LXId::kBarCaptureFolder, 7, 32, 20, 20, 156, 154, 155, 1, wxString(), true);
    m_dataButton = button(LXId::kBarDataSetup, 32, 32, 20, 20, 57, 55, 56, 1,
                          "Click to enter, edit, or setup data that will be saved with pictures", true);
    m_balanceButton = button(LXId::kBarBalancePick, 92, 32, 20, 20, 91, 89, 90, 1,
                             "Neutral/White Balance\nClick, then click on neutral gray, (mid-tone or brighter) "
                             "reference in picture; to cancel, click button again.",
                             true);
    m_rotateLeftButton =
        button(LXId::kRotateLeft, 117, 32, 20, 20, 203, 201, 202, 1, "Click to rotate picture 90 degrees counterclockwise", true);
    m_rotateRightButton =
        button(LXId::kRotateRight, 142, 32, 20, 20, 206, 204, 205, 1, "Click to rotate picture 90 degrees clockwise", true);
    m_zoomUpButton = button(LXId::kBarZoomUp, 167, 32, 20, 20, 200, 198, 199, 1,
                            "Toggle zoom up on/off. Click picture for centering.\nAlternatively, use mouse wheel, "
                            "'+', or 'Z'.\nAlt+click or Ctrl+Alt+click zooms down.",
                            true);
    m_zoomDownButton = button(LXId::kBarZoomDown, 192, 32, 20, 20, 197, 195, 196, 1,
                              "Toggle zoom down on/off. Click picture for centering.\nAlternatively, use mouse "
                              "wheel, '-', 'Alt-Z', or Alt+Space+click or Ctrl+Alt+Space+click.\nAlt+click or "
                              "Ctrl+Alt+click zooms up.",
                              true);
    // One row for each MeterState value, holding the normal and current pictures: state 1, meter
    // with histogram, gives 100 and 99. MeterState must stay within 0 to 2, as its result is the
    // row index.
    static const int kMeterPictures[3][2] = {{102, 101}, {100, 99}, {97, 96}};
    const int meter = MeterState();
    m_meterButton = button(LXId::kBarLightMeter, 217, 32, 20, 20, kMeterPictures[meter][0], kMeterPictures[meter][1], 1, 1,
                           "Color Coded Light Meter.\nThree clicks:\n1) meter with histogram\n2) histogram "
                           "only\n3) hide meter",
                           true);
    static const char* const kPresetLabels[3] = {"RGB", "RF", "GRY"};
    // The ids count up from kBarPreset1, so the three must stay consecutive. Check boxes do not
    // clear each other as radio buttons do, so code that selects a preset has to set all three.
    for (int i = 0; i < 3; ++i) {
        m_presetBox[i] = new wxCheckBox(host, LXId::kBarPreset1 + i, kPresetLabels[i], wxPoint(250, 5 + 17 * i), wxSize(65, -1),
                                        0, wxDefaultValidator, "check");
        m_presetBox[i]->SetForegroundColour(app.m_textColour);
        m_presetBox[i]->SetBackgroundColour(app.m_paneColour);
        m_presetBox[i]->SetFont(font);
        if (compact)
            m_presetBox[i]->Hide();
    }
    m_densityText = text("2.2", 322, 9, 25, 11, 0, app.m_textColour, true);
    m_pushText = text("+0.0", 320, 35, 25, 11, 0, app.m_textColour, true);
    m_densitySlider = slider(LXId::kBarDensitySlider, 20, 345, 6, 90, 5, "Density stays at 3.0, if push less than -1.0", true);
    m_pushSlider = slider(LXId::kBarPushSlider, 35, 345, 32, 90, 5, "If push less than -1.0, density set to 3.0", true);
    // Rows hold normal, current and pressed pictures. The last density button, i = 2, gets id
    // kBarDensityPreset1 + 2, x 446 + 40 = 486 and pictures 135, 133, 134.
    static const int kDensityPictures[3][3] = {{138, 136, 137}, {141, 139, 140}, {135, 133, 134}};
    static const int kPushPictures[3][3] = {{119, 117, 118}, {122, 120, 121}, {116, 114, 115}};
    for (int i = 0; i < 3; ++i)
        m_densityPreset[i] = button(LXId::kBarDensityPreset1 + i, 446 + 20 * i, 8, 20, 18, kDensityPictures[i][0], kDensityPictures[i][1],
                                    kDensityPictures[i][2], 2, wxString(), true);
    for (int i = 0; i < 3; ++i)
        m_pushPreset[i] = button(LXId::kBarPushPreset1 + i, 446 + 20 * i, 34, 20, 18, kPushPictures[i][0], kPushPictures[i][1],
                                 kPushPictures[i][2], 2, wxString(), true);
    m_laserButton = button(LXId::kBarLaser, 514, 7, 20, 20, 64, 66, 65, 67, "Laser", true);
    m_lampButton = button(LXId::kBarLamp, 514, 32, 20, 20, 68, 70, 69, 71, "Lamp", true);
    m_isoButton = button(LXId::kBarIso, 540, 7, 20, 20, 163, 162, 164, 1,
                         "Click to rotate through 100,200,300,400 ISO settings.", true);
    // The bar's event table has no entry for kLivePreview or for kCapture below, so the bar's
    // handlers do not act on either click and both go on towards the main window.
    m_liveButton = button(LXId::kLivePreview, 565, 7, 20, 20, 106, 105, 107, 1,
                          "Live Focus.\nClick to focus from camera models supporting this feature", true);
    m_lensButton = button(LXId::kBarLens, 540, 32, 20, 20, 181, 179, 180, 1,
                          "Set shutter speed and aperture to current slider settings on cameras/lenses that "
                          "support this feature",
                          false);
    m_lensButton->Disable();
    m_captureButton = button(LXId::kCapture, 565, 32, 20, 20, 63, 61, 62, 1,
                             "Click to capture picture from internal or external camera.\n"
                             "Alt+click or Ctrl+Alt+click: switch between N-shot and single shot.",
                             false);
    m_captureButton->Disable();
    // The press switches between N-shot and single shot when the picture view remembers Alt. The
    // view knows the key only while it has the focus, and the button takes the focus at the
    // press; where the desktop keeps Alt+press for moving the window, the click comes with
    // Ctrl+Alt. The Alt held at the click is handed to the view before the click goes on to the
    // main window.
    m_captureButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
        // Skip only marks the event, which moves on once this function returns. RememberAlt has
        // therefore already run when the main window gets the click, and the click still gets
        // there when Alt is up or there is no frame or picture view.
        event.Skip();
        LXFrame* frame = OwnerFrame();
        if (wxGetMouseState().AltDown() && frame != nullptr && frame->m_viewWindow != nullptr)
            frame->m_viewWindow->RememberAlt();
    });
    // An aperture shows as three texts around its slider: the f-number, the tenths 7 pixels higher
    // (y 3 against 10), and the exact value in brackets beyond the slider's end at 625 + 90 = 715.
    // The capture row repeats this layout 26 pixels lower.
    m_focusFNumber = text("5.6", 592, 10, -1, -1, 0, app.m_textColour, false);
    m_focusTenths = text("", 615, 3, -1, -1, 0, app.m_textColour, false);
    m_focusExact = text("(5.6)", 720, 10, -1, -1, 0, app.m_textColour, false);
    m_focusSlider = slider(LXId::kBarFocusAperture, 60, 625, 6, 90, 10,
                           "Adjust aperture used during focusing on cameras/lenses that support this feature", false);
    m_captureFNumber = text("5.6", 592, 36, -1, -1, 0, app.m_textColour, false);
    m_captureTenths = text("", 615, 29, -1, -1, 0, app.m_textColour, false);
    m_captureExact = text("(5.6)", 720, 36, -1, -1, 0, app.m_textColour, false);
    m_captureSlider = slider(LXId::kBarCaptureAperture, 60, 625, 32, 90, 10,
                             "Adjust aperture used during capture on cameras/lenses that support this feature", false);
    m_diskText = text("", 805, 10, -1, -1, 0, app.m_textColour, false);
    m_shutterLabel = text("", 765, 36, 45, -1, 0, app.m_textColour, false);
    m_shutterTenths = text("", 790, 29, 15, -1, fixed, app.m_textColour, false);
    m_shutterSlider = slider(LXId::kBarShutterSpeed, 120, 799, 32, 120, 10,
                             "Adjust shutter speed used during capture on cameras/lenses that support this feature",
                             false);
    m_bulbButton = button(LXId::kBarShutterToggle, 922, 34, 16, 16, 74, 72, 73, 0, wxString(), false);
    m_bulbButton->SetToolTip(wxString());
    m_shutterSeconds = text("()", 948, 36, 45, -1, 0, app.m_textColour, false);
    for (int i = 0; i < 2; ++i)
        m_entryFileButton[i] = button(LXId::kBarEntryFile1 + i, 1160, 7 + 25 * i, 20, 20, 252, 250, 251, 1, "Select Text File", true);
    for (int i = 0; i < 2; ++i) {
        // wxTE_PROCESS_ENTER is what makes a box send the text-enter event; without it, pressing
        // Enter in the box would not reach OnEntryEnter that way.
        m_entryCombo[i] = new lxZephCombo(host, LXId::kBarEntry1 + i, wxString(), wxPoint(996, 7 + 25 * i), wxSize(160, 18),
                                          wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
        m_entryCombo[i]->SetBackgroundColour(app.m_paneColour);
        m_entryCombo[i]->SetForegroundColour(app.m_textColour);
        m_entryCombo[i]->SetFont(font);
        if (compact)
            m_entryCombo[i]->Hide();
        m_entryLabel[i] = text(wxString(' ', 31), 1186, 10 + 25 * i, 160, -1, 0, app.m_textColour, true);
    }

    ShowPresets();
    UpdateExposureControls();
}

// A second call deletes nothing, since each pointer is null after the first. Destroy deletes a
// child window at once, so do not call this from a handler of one of the controls. A control added
// to CreateControls needs a line here too, or it stays behind in the pane.
void LXHorzZeph::DestroyControls()
{
    // The temperature timer writes into a control: it stops with them.
    m_timer.Stop();
    auto drop = [](auto*& control) {
        if (control != nullptr) {
            control->Destroy();
            control = nullptr;
        }
    };
    drop(m_stopwatchText);
    drop(m_cameraText);
    drop(m_cameraInfoText);
    drop(m_stopwatchButton);
    drop(m_stopwatchReset);
    drop(m_folderButton);
    drop(m_dataButton);
    drop(m_balanceButton);
    drop(m_rotateLeftButton);
    drop(m_rotateRightButton);
    drop(m_zoomUpButton);
    drop(m_zoomDownButton);
    drop(m_meterButton);
    // The reference matters in these loops: with a copy the windows would go but the array would
    // keep their old addresses.
    for (auto*& c : m_presetBox)
        drop(c);
    drop(m_densityText);
    drop(m_pushText);
    drop(m_densitySlider);
    drop(m_pushSlider);
    for (auto*& c : m_densityPreset)
        drop(c);
    for (auto*& c : m_pushPreset)
        drop(c);
    drop(m_laserButton);
    drop(m_lampButton);
    drop(m_isoButton);
    drop(m_liveButton);
    drop(m_lensButton);
    drop(m_captureButton);
    drop(m_focusFNumber);
    drop(m_focusTenths);
    drop(m_focusExact);
    drop(m_focusSlider);
    drop(m_captureFNumber);
    drop(m_captureTenths);
    drop(m_captureExact);
    drop(m_captureSlider);
    drop(m_diskText);
    drop(m_shutterLabel);
    drop(m_shutterTenths);
    drop(m_shutterSlider);
    drop(m_bulbButton);
    drop(m_shutterSeconds);
    for (auto*& c : m_entryFileButton)
        drop(c);
    for (auto*& c : m_entryCombo)
        drop(c);
    for (auto*& c : m_entryLabel)
        drop(c);
}

// Searches a fixed list of picture buttons, so the ids of check boxes, sliders and combo boxes
// give null. Buttons not yet made or already destroyed are passed over. A new picture button has
// to be added to the list to be found.
lxZephButton* LXHorzZeph::Button(int id) const
{
    for (lxZephButton* b : {m_stopwatchButton, m_stopwatchReset, m_folderButton, m_dataButton, m_balanceButton,
                            m_rotateLeftButton, m_rotateRightButton, m_zoomUpButton, m_zoomDownButton, m_meterButton,
                            m_densityPreset[0], m_densityPreset[1], m_densityPreset[2], m_pushPreset[0],
                            m_pushPreset[1], m_pushPreset[2], m_laserButton, m_lampButton, m_isoButton, m_liveButton,
                            m_lensButton, m_captureButton, m_bulbButton, m_entryFileButton[0], m_entryFileButton[1]})
        if (b != nullptr && b->GetId() == id)
            return b;
    return nullptr;
}

// --- Data-entry list files ----------------------------------------------------------------

bool LXHorzZeph::FillEntryList(const wxString& path, wxComboBox* combo)
{
    const LXApp& app = wxGetApp();
    // The switches of the two entries are read as single bytes at offsets 4154 and 4155 of the
    // settings record, so a change to that record's layout has to be matched here.
    const auto* fs = reinterpret_cast<const std::uint8_t*>(&app.m_lastFileSettings);
    if (combo == nullptr || (combo == m_entryCombo[0] && fs[4154] == 0) ||
        (combo == m_entryCombo[1] && fs[4155] == 0))
        return false;
    // Reading comes before Clear so that a failed read leaves the box with its old list. A missing
    // file or an empty path is not a failure: it gives no lines, and the box is then emptied.
    if (!ReadEntryListFile(path))
        return false;
    combo->Clear();
    for (const wxString& line : m_entryLines)
        combo->Append(line);
    // SetValue sends a text event, which the event table routes to OnEntryText. The flag is up
    // while the text is set here, to tell the bar's own change from typing.
    m_entryUpdating = 1;
    if (!m_entryLines.empty())
        combo->SetSelection(0);
    else
        combo->SetValue(wxString());
    m_entryUpdating = 0;
    return true;
}

bool LXHorzZeph::ReadEntryListFile(const wxString& path)
{
    wxBusyCursor busy;
    LXYieldFromHandler();
    m_entryLines.clear();
    if (path.empty() || !FileExists(path))
        return true;
    // Binary mode keeps CR and LF as they are, for the loop below to split at either. The pointer
    // closes the file on every later return and does not call fclose when fopen gave null.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.fn_str(), "rb"), std::fclose);
    if (!file)
        return false;
    // Lines end at CR or LF; bytes above 127 belong to the text (UTF-8, or Windows-1252 in older
    // files), other control characters are dropped.
    std::string line;
    // Dropping an empty line also makes CR LF count as one line end: CR stores the text and LF
    // finds nothing left. Each line is decoded by itself, so one in the older encoding does not
    // change how the others are read.
    auto finish = [&] {
        if (!line.empty())
            m_entryLines.push_back(LXDecodeNarrow(line.data(), line.size()));
        line.clear();
    };
    // An int and not a char, as EOF must stay distinct from the byte 255, which is valid text in
    // Windows-1252.
    int c;
    // A Tab counts as a control character and leaves no space behind: the bytes of A, Tab, B, CR,
    // LF give the one line AB.
    while ((c = std::fgetc(file.get())) != EOF) {
        if (c == '\r' || c == '\n')
            finish();
        else if (c >= 32 && c != 127)
            line.push_back(static_cast<char>(c));
    }
    // fgetc returns EOF both at the end and on a read error; ferror tells them apart. After an
    // error the lines read so far stay in m_entryLines, but the false result makes FillEntryList
    // leave the box alone.
    const bool failed = std::ferror(file.get()) != 0;
    // Stores a last line that has no line end after it.
    finish();
    return !failed;
}
