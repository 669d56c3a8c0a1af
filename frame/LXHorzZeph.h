#pragma once
// The capture control bar: an event handler pushed onto the horizontal pane while it is shown.
// Its static table routes the bar's buttons, check boxes, sliders and entry boxes, and the
// commands posted to the pane, to the bar's handlers. The controls and the handlers' work come
// with the capture code; until then each handler is reached but changes nothing.
//
// Also lxZephCombo, the bar's data-entry combo box.

#include <cstdint>

#include <wx/combobox.h>
#include <wx/event.h>
#include <wx/string.h>

class lxHorizWindow;

class LXHorzZeph : public wxEvtHandler {
public:
    explicit LXHorzZeph(lxHorizWindow* pane);
    ~LXHorzZeph() override;

    // Operations the frame and the application call. Not yet supported: the bar's controls
    // come with the capture code; until then they change nothing.
    void RefreshCameraInfo() {}
    void SelectCamera(int, bool) {}
    void StopTimer() {}
    void UpdateControls() {}
    bool RestoreExposure() { return false; }
    void ShowDiskSpace() {}
    void SelectEntryField(int id);
    // What the capture handler asks of the bar (not yet supported: no stopwatch, no entry fields,
    // no shutter toggle until the bar's controls exist; they change nothing and report none).
    void StartTimerAfterCapture() {}
    void UpdateFromPicture(const struct LXpicture&) {}
    void ApplyEntryFields(struct LXiptcMeta&) {}
    bool TimerRunning() const { return false; }
    int TimerStartTime() const { return 0; }
    bool ShutterToggleOn() const { return false; }
    void ShowStopwatch(const wxString&) {}
    int LastEntryField() const { return m_lastEntryField; }

    // Handlers of the bar's table.
    void OnSize(wxSizeEvent& event);
    void OnButton(wxCommandEvent& event);
    void CycleLightMeter(wxCommandEvent& event);
    void OnPushSlider(wxScrollEvent& event);
    void OnDensitySlider(wxScrollEvent& event);
    void OnSliderChanged(wxScrollEvent& event);
    void OnFocusApertureSlider(wxScrollEvent& event);
    void OnCaptureApertureSlider(wxScrollEvent& event);
    void OnShutterSpeedSlider(wxScrollEvent& event);
    void OnShutterToggle(wxCommandEvent& event);
    void OnEntryEnter(wxCommandEvent& event);
    void OnEntryText(wxCommandEvent& event);
    void OnSelectTextFile(wxCommandEvent& event);

    // Set while the program fills the bar's controls; the slider handlers then do nothing.
    std::uint8_t m_filling = 0;

private:
    lxHorizWindow* m_pane;
    int m_lastEntryField = 0;

    wxDECLARE_EVENT_TABLE();
};

// The data-entry combo box of the bar: its focus events go on to the toolkit's combo box.
class lxZephCombo : public wxComboBox {
public:
    lxZephCombo(wxWindow* parent, wxWindowID id, const wxString& value = wxString(),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);

    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};
