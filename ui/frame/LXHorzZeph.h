#pragma once
// The capture control bar: the panel that the horizontal pane shows at launch and whenever no
// tool panel is open. In one strip of fixed-position controls it shows the attached camera, the
// stopwatch, the three presets of the active capture set, the density and push of the active
// preset, the aperture and shutter speed of a serial lens, the free disk space and two data-entry
// fields, and carries the buttons for capture, live focus, white balance, rotation, zoom, light
// meter, lights, ISO and folders.
//
// The bar keeps no state of its own about cameras, captures or lenses: the code that changes
// that state calls the refresh operations below (LXHorzZeph_Refresh.cpp). Its commands
// (LXHorzZeph_Commands.cpp) change the application object and the active capture set and post
// command events to the bar itself, which travel on through the pane to the frame. GUI thread
// only.
//
// Also lxZephCombo, the bar's data-entry combo box, and lxZephButton, its picture button.

#include <cstdint>
#include <string>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/combobox.h>
#include <wx/timer.h>

#include "ui/tools/LXImageParent.h"

class lxHorizWindow;
class LXFrame;
class wxCheckBox;
class wxSlider;
class wxStaticText;
class wxTextCtrl;
struct LXcaptureSet;
struct LXcapturePreset;
struct LXiptcMeta;

// A picture button of the bar: up to four pictures from the application's bitmap table (normal,
// current, pressed, disabled), remembered by table entry so that the bar can tell which picture
// a button shows. Borderless, so that GTK keeps its 20 x 20 size.
class lxZephButton : public wxBitmapButton {
public:
    enum Picture { kNormal, kCurrent, kPressed, kDisabled };

    lxZephButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    // Sets a picture from table entry n; 0 leaves that picture unset.
    void SetPicture(Picture which, int n);
    int GetPicture(Picture which) const { return m_pictures[which]; }

private:
    int m_pictures[4] = {0, 0, 0, 0};
};

// The data-entry combo box of the bar: its focus events go on to the toolkit's combo box. On
// GTK a Tab typed into it never reaches its text, so the key is taken here and handed to the bar
// as the Tab character the bar's text handler acts on.
class lxZephCombo : public wxComboBox {
public:
    lxZephCombo(wxWindow* parent, wxWindowID id, const wxString& value = wxString(),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);

    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnCharHook(wxKeyEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};

class LXHorzZeph : public LXImageParent {
public:
    explicit LXHorzZeph(lxHorizWindow* pane);
    ~LXHorzZeph() override;

    // ---- Life (LXHorzZeph.cpp) ---------------------------------------------------------------
    // Takes the active capture set, builds the controls and fills them. Returns true.
    bool Open() override;
    void CreateControls();
    // Deletes every control and clears its pointer (the stopwatch text first).
    void DestroyControls();
    // Fills an entry combo box from a list file; false, changing nothing, when that entry is
    // switched off in the last-capture file settings or the file cannot be opened.
    bool FillEntryList(const wxString& path, wxComboBox* combo);
    // Reads the lines of a list file into m_entryLines: UTF-8, or Windows-1252 when not valid
    // UTF-8; empty lines are skipped. A missing file leaves the list empty and returns true; a
    // file that cannot be opened returns false.
    bool ReadEntryListFile(const wxString& path);

    // ---- Commands (LXHorzZeph_Commands.cpp) --------------------------------------------------
    void OnButton(wxCommandEvent& event);
    void CycleLightMeter(wxCommandEvent& event);
    bool SelectCamera(int camera, bool requeue);
    bool SelectPreset(int n);
    void PostPresetApply();
    // Alternative 0-2 (low, medium, high) with direction 0, or one tenth down (-1) or up (+1).
    bool StepDensity(int alternative, int direction);
    bool StepPush(int alternative, int direction);
    void CycleIso();
    void ToggleTimer();
    void StopTimer();
    void StartTimerAfterCapture();
    bool UpdateFromPicture();
    bool ResetDensityPush();
    bool RestoreDensityPush();
    void ApplyEntryFields(LXiptcMeta& record);
    void FocusEntry(int id);

    void OnDensitySlider(wxScrollEvent& event);
    void OnPushSlider(wxScrollEvent& event);
    void OnFocusApertureSlider(wxScrollEvent& event);
    void OnCaptureApertureSlider(wxScrollEvent& event);
    void OnShutterSlider(wxScrollEvent& event);
    void OnSliderChanged(wxScrollEvent& event);
    void OnBulbButton(wxCommandEvent& event);
    void OnEntryText(wxCommandEvent& event);
    void OnEntryEnter(wxCommandEvent& event);
    void OnEntryFileButton(wxCommandEvent& event);

    // ---- Refresh (LXHorzZeph_Refresh.cpp) ----------------------------------------------------
    bool RefreshCameraInfo();
    void UpdateControls();
    // Enables the density and push step buttons whose values the bar can set.
    void ShowPresetSteps();
    void UpdateExposureControls();
    void UpdateCaptureButton();
    void UpdateBalanceButton();
    void ShowDiskSpace();
    void ShowTimerControls();
    bool ShowPresets();
    void CameraName(bool showRangeSet);
    void RefreshTemperature();
    void ShowFocusAperture();
    void ShowCaptureAperture();
    void ShowShutterSpeed();
    void ShowIsoButton(std::int16_t value);
    void ShowEntryLabels();
    void SetEntryLengths();
    void ShowZoomButtons();
    void OnSize(wxSizeEvent& event);

    // ---- What the capture, lights and N-shot code call --------------------------------------
    // Takes the settings of a received picture (the picture is then current).
    bool UpdateFromPicture(const LXpicture&) { return UpdateFromPicture(); }
    // The lamp button's normal picture: 69 while the viewing light is on, 68 otherwise.
    bool ShowLampState(bool on);
    // The stopwatch's tick thread runs; the stopwatch's start time in whole seconds.
    bool TimerRunning() const;
    int TimerStartTime() const;
    // The frame's tick writes the elapsed time into the stopwatch text.
    void ShowStopwatch(const wxString& text);
    // The serial shutter is held open (bulb mode).
    bool ShutterToggleOn() const;

    // The light-meter state the four meter bytes of the application describe: 0 off, 1 meter
    // with histogram, 2 histogram only.
    static int MeterState();
    // The main window that owns the bar's pane.
    LXFrame* OwnerFrame() const;
    // The bar's bitmap button of that id, or null.
    lxZephButton* Button(int id) const;

    // ---- Members -------------------------------------------------------------------------------
    wxWindow* m_host;

    // Controls in creation order (the table's numbers).
    wxStaticText* m_cameraText = nullptr;        // 1
    wxStaticText* m_cameraInfoText = nullptr;    // 2
    wxTextCtrl* m_stopwatchText = nullptr;       // 3 (6025)
    lxZephButton* m_stopwatchButton = nullptr;   // 4 (6027)
    lxZephButton* m_stopwatchReset = nullptr;    // 5 (6028)
    lxZephButton* m_folderButton = nullptr;      // 6 (6002)
    lxZephButton* m_dataButton = nullptr;        // 7 (6001)
    lxZephButton* m_balanceButton = nullptr;     // 8 (6004)
    lxZephButton* m_rotateLeftButton = nullptr;  // 9 (10211)
    lxZephButton* m_rotateRightButton = nullptr; // 10 (10212)
    lxZephButton* m_zoomUpButton = nullptr;      // 11 (6023)
    lxZephButton* m_zoomDownButton = nullptr;    // 12 (6024)
    lxZephButton* m_meterButton = nullptr;       // 13 (6003)
    wxCheckBox* m_presetBox[3] = {};             // 14-16 (6005-6007)
    wxStaticText* m_densityText = nullptr;       // 17
    wxStaticText* m_pushText = nullptr;          // 18
    wxSlider* m_densitySlider = nullptr;         // 19 (6009)
    wxSlider* m_pushSlider = nullptr;            // 20 (6008)
    lxZephButton* m_densityPreset[3] = {};       // 21-23 (6019-6021)
    lxZephButton* m_pushPreset[3] = {};          // 24-26 (6013-6015)
    lxZephButton* m_laserButton = nullptr;       // 27 (6030)
    lxZephButton* m_lampButton = nullptr;        // 28 (6031)
    lxZephButton* m_isoButton = nullptr;         // 29 (6032)
    lxZephButton* m_liveButton = nullptr;        // 30 (10203)
    lxZephButton* m_lensButton = nullptr;        // 31 (6036)
    lxZephButton* m_captureButton = nullptr;     // 32 (10175)
    wxStaticText* m_focusFNumber = nullptr;      // 33
    wxStaticText* m_focusTenths = nullptr;       // 34
    wxStaticText* m_focusExact = nullptr;        // 35
    wxSlider* m_focusSlider = nullptr;           // 36 (6033)
    wxStaticText* m_captureFNumber = nullptr;    // 37
    wxStaticText* m_captureTenths = nullptr;     // 38
    wxStaticText* m_captureExact = nullptr;      // 39
    wxSlider* m_captureSlider = nullptr;         // 40 (6034)
    wxStaticText* m_diskText = nullptr;          // 41
    wxStaticText* m_shutterLabel = nullptr;      // 42
    wxStaticText* m_shutterTenths = nullptr;     // 43
    wxSlider* m_shutterSlider = nullptr;         // 44 (6035)
    lxZephButton* m_bulbButton = nullptr;        // 45 (6038)
    wxStaticText* m_shutterSeconds = nullptr;    // 46
    lxZephButton* m_entryFileButton[2] = {};     // 47, 48 (6041, 6042)
    lxZephCombo* m_entryCombo[2] = {};           // 49, 51 (6039, 6040)
    wxStaticText* m_entryLabel[2] = {};          // 50, 52

    wxTimer m_timer;                             // the temperature refresh timer
    std::int16_t m_entryMaxLength[2] = {31, 59};
    std::uint8_t m_entryUpdating = 0;
    std::uint8_t m_presetUpdating = 0;
    std::uint8_t m_sliderUpdating = 0;
    LXcaptureSet* m_captureSet = nullptr;        // the bar's working copy of the active set
    LXcapturePreset* m_preset = nullptr;         // the active preset inside m_captureSet
    std::vector<wxString> m_entryLines;
    // The current picture's tone comes from density and push (UpdateFromPicture keeps it; the
    // six preset buttons stay enabled either way).
    bool m_toneFromDensityPush = true;

private:
    // Posts a menu command to the bar itself; it travels through the pane to the frame.
    void PostCommand(int id);
    // The entry box of an event id (6039, 6040) as 0 or 1, else -1.
    static int EntryIndex(int id);
    // Shows the preset's density and push on their texts and sliders.
    void ShowDensity(double density);
    void ShowPush(double push);
    void StoreAndApplyPreset();
    // Colours both entry boxes' text.
    void ColourEntries(const wxColour& colour);
    bool m_timerBound = false;
    bool m_densitySliderBusy = false;
    bool m_pushSliderBusy = false;

    wxDECLARE_EVENT_TABLE();
};
