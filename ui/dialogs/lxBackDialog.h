#pragma once
// "Camera Information": the attached camera back, its library, its parameter record, the serial
// and USB-SPI devices, the serial shutter and lens and, with two camera backs, the sets of each.
// The user chooses here the camera's parameter file, its capture trimming and colour-filter
// layout, the dark correction, the live-focus and raw options, rescans the serial devices, sets
// the USB-SPI timing values, talks to a serial device through a small terminal and assigns sets
// to two cameras.
//
// The dialog has no Cancel button: Escape and the close box run OK like the button does. OK
// writes the page values into the preferences (in memory) and into the shown camera's working
// record, and ends with 5100, or with 10399 when another parameter file was chosen. Actions
// named immediate (the four SPI fields, the browser, the diagnostic raw switches, the dark that
// the method choice loads) take effect at once.
//
// While the dialog is open the serial shutter's port is released; the destructor stops a running
// rescan and opens the port again. Everything runs on the GUI thread except the rescan's
// detection, whose thread the dialog owns; its completion reaches the dialog only while the
// dialog exists.

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <wx/dialog.h>
#include <wx/weakref.h>

class LXFrame;
class lxBackTabs;
class wxButton;
class wxPanel;
class wxStaticText;
class wxTextCtrl;

class lxBackDialog : public wxDialog {
public:
    static constexpr int kParamFileChanged = 10399;

    lxBackDialog(wxWindow* parent, const wxString& title);
    ~lxBackDialog() override;

    // Builds and fills everything; true.
    bool CreateControls();
    // The current camera's values into the dialog; false (nothing changed) without a camera.
    bool LoadCameraRecord();

    void OnFieldText(wxCommandEvent& event);
    void OnFieldEnter(wxCommandEvent& event);
    void OnFieldLeave(wxFocusEvent& event);
    // Takes the field's text as Return does: limited to the field's range, or the stored value
    // shown again when the text holds no number.
    void CommitField(wxTextCtrl* field);
    // Takes every field whose typed text was not yet taken.
    void CommitPendingFields();
    // The number fields of the pages, in the order they are taken.
    std::vector<wxTextCtrl*> EditFields() const;
    static bool FieldPending(const wxTextCtrl* field);
    void OnOK(wxCommandEvent& event);
    void OnBrowseParamFile(wxCommandEvent& event);
    void OnDarkMethod(wxCommandEvent& event);
    void OnCaptureOption(wxCommandEvent& event);
    void OnRescan(wxCommandEvent& event);
    void OnRescanComplete();
    void OnSerialCommand(wxCommandEvent& event);
    void OnTerminalText(wxCommandEvent& event);
    void OnTerminalEnter(wxCommandEvent& event);
    void OnDeviceDoubleClick(wxCommandEvent& event);
    void SendTerminalCommand();
    void CloseTerminalPort();

    // How a rescan starts its detection (the application's StartDeviceDetection; tests replace
    // it to make the start fail).
    std::function<std::jthread(std::function<void()>)> m_startDetection;

    wxButton* m_okButton = nullptr;
    wxStaticText* m_deviceLabel = nullptr;
    wxTextCtrl* m_deviceText = nullptr;
    wxStaticText* m_cameraLabel = nullptr;
    wxTextCtrl* m_cameraText = nullptr;
    wxStaticText* m_typeLabel = nullptr;
    wxTextCtrl* m_typeText = nullptr;
    wxPanel* m_panel = nullptr;
    lxBackTabs* m_tabs = nullptr;

    std::int16_t m_cameraIndex = 0;
    bool m_paramFileChanged = false;
    bool m_updating = false;
    std::int16_t m_xBegGood = 0;
    std::int16_t m_xEndGood = 0;
    std::int16_t m_yBegGood = 0;
    std::int16_t m_yEndGood = 0;
    std::int16_t m_cntPxlsX = 0;
    std::int16_t m_cntPxlsY = 0;
    std::jthread m_rescanThread;

private:
    // The rescan's completion reaches the dialog through this reference, which the dialog's end
    // empties. The dialog keeps one owner of it, so that only the GUI thread ever registers or
    // unregisters it while the dialog lives.
    std::shared_ptr<wxWeakRef<lxBackDialog>> m_self;

    // The OK steps that need a camera (9-16). A value that does not fit its field is refused
    // with a message and the stored one kept.
    void StoreCameraValues();
    void StoreDualCameras();

    wxDECLARE_EVENT_TABLE();
};

// Reads a whole decimal number as the dialog's fields do: leading blanks skipped, an optional
// sign, digits up to the first other character (saturating at the 64-bit range). False when no
// digit follows.
bool LXReadWholeNumber(const wxString& text, long long& value);

// Runs "Camera Information" for the main window's command 10169: builds the dialog, shows it
// modally and returns its end code (5100 or 10399).
int LXRunCameraInformation(LXFrame& frame);
