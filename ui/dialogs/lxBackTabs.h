#pragma once
// The notebook of the "Camera Information" dialog and every control of its pages: "Parameter
// Files", "Camera Status", "Interface Status", "Serial Status", "Shutter/Lens" and, with exactly
// two camera backs and no serial lens, wheel or light panel, "Dual Cameras". The dialog
// (dialogs/lxBackDialog.h) owns the notebook, handles the pages' events and writes their values
// back on OK. GUI thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/notebook.h>
#include <wx/string.h>

class lxBackDialog;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxListBox;
class wxPanel;
class wxSerialPort;
class wxStaticText;
class wxTextCtrl;

// Control ids of the pages.
enum : int {
    kBackSerialNumberId = 8006,
    kBackAutoFindId = 8007,
    kBackBrowseId = 8008,
    kBackDarkMethodId = 8009,
    kBackToleranceId = 8010,
    kBackClampingId = 8011,
    kBackDiagnosticRawId = 8017,
    kBackLsbId = 8018,
    kBackMsbId = 8019,
    kBackTrimRawId = 8020,
    kBackTrimXBeginId = 8021,
    kBackTrimXEndId = 8022,
    kBackTrimYBeginId = 8023,
    kBackTrimYEndId = 8024,
    kBackScanPortsId = 8025,
    kBackScanOnStartupId = 8026,
    kBackDeviceListId = 8028,
    kBackTerminalId = 8029,  // the port box and the command line
    kBackPurgeId = 8030,
    kBackCsdtId = 8031,
    kBackDtdtId = 8032,
    kBackDtcsId = 8033,
    kBackBaudId = 8034,
    kBackReplyId = 8035,
};

// What a line of the Serial Status device list stands for, so that the terminal can open it.
struct LXSerialLine {
    enum Kind { Lens = 0, Wheel = 1, Panel = 2, Trigger = 3, Laser = 4 };
    Kind kind = Lens;
    int index = 0;  // within its kind
    int com = -1;   // COM number; -1 for a device on a USB-SPI bridge
};

class lxBackTabs : public wxNotebook {
public:
    lxBackTabs(lxBackDialog* dialog, wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
               long style = 0);
    ~lxBackTabs() override;

    bool CreatePages();
    bool RefreshAll();

    // Parameter Files.
    bool CreateParamFilesPage();
    bool UpdateParamFiles();
    void UpdateDarkControls();
    void UpdateRawBitOrder();
    // The entry of the method choice that matches the page's state.
    void SelectDarkMethod();
    // Camera Status, Interface Status, Shutter/Lens.
    bool CreateCameraStatusPage();
    bool CreateInterfaceStatusPage();
    bool CreateShutterLensPage();
    bool UpdateCameraStatus();
    bool UpdateInterfaceStatus();
    bool UpdateShutterLens();
    // Serial Status.
    bool CreateSerialStatusPage();
    bool UpdateSerialDevices();
    // Dual Cameras.
    bool CreateDualCamerasPage();
    bool UpdateDualCameras();

    lxBackDialog* m_dialog;

    wxPanel* m_paramPage = nullptr;
    wxPanel* m_cameraStatusPage = nullptr;
    wxPanel* m_interfaceStatusPage = nullptr;
    wxPanel* m_serialStatusPage = nullptr;
    wxPanel* m_shutterLensPage = nullptr;
    wxPanel* m_dualCamerasPage = nullptr;

    bool m_dynamicDark = false;
    bool m_autoDark = false;
    bool m_detectOnStartup = false;
    wxString m_darkFileName;
    // The serial terminal's port and the device it reaches.
    std::unique_ptr<wxSerialPort> m_terminalPort;
    LXSerialLine m_terminalDevice;
    // One entry per line of the device list.
    std::vector<LXSerialLine> m_serialLines;
    // The Dual Cameras page was filled from the camera records (only then does OK store it).
    bool m_dualFilled = false;

    // Parameter Files controls.
    wxStaticText* m_serialNumberLabel = nullptr;
    wxStaticText* m_trimmingLabel = nullptr;
    wxTextCtrl* m_serialNumberText = nullptr;
    wxButton* m_autoFindButton = nullptr;
    wxTextCtrl* m_trimXBeginText = nullptr;
    wxTextCtrl* m_trimXEndText = nullptr;
    wxStaticText* m_trimXLabel = nullptr;
    wxStaticText* m_paramFileLabel = nullptr;
    wxTextCtrl* m_paramFileText = nullptr;
    wxButton* m_browseButton = nullptr;
    wxCheckBox* m_trimRawCheck = nullptr;
    wxTextCtrl* m_trimYBeginText = nullptr;
    wxTextCtrl* m_trimYEndText = nullptr;
    wxStaticText* m_trimYLabel = nullptr;
    wxStaticText* m_paramFolderLabel = nullptr;
    wxTextCtrl* m_paramFolderText = nullptr;
    wxStaticText* m_statusMessageLabel = nullptr;
    wxTextCtrl* m_statusMessageText = nullptr;
    wxStaticText* m_matrixLabel = nullptr;
    wxChoice* m_matrixChoice = nullptr;
    wxStaticText* m_darkMethodLabel = nullptr;
    wxChoice* m_darkMethodChoice = nullptr;
    wxStaticText* m_darkAccumLabel = nullptr;
    wxChoice* m_darkAccumChoice = nullptr;
    wxStaticText* m_darkToleranceLabel = nullptr;
    wxTextCtrl* m_darkToleranceText = nullptr;
    wxStaticText* m_darkFileLabel = nullptr;
    wxTextCtrl* m_darkFileText = nullptr;
    wxChoice* m_clampingChoice = nullptr;
    wxStaticText* m_focusBinningLabel = nullptr;
    wxChoice* m_focusBinningChoice = nullptr;
    wxStaticText* m_focusBuffersLabel = nullptr;
    wxChoice* m_focusBuffersChoice = nullptr;
    wxStaticText* m_focusIntegrationLabel = nullptr;
    wxTextCtrl* m_focusIntegrationText = nullptr;
    wxStaticText* m_focusDensityLabel = nullptr;
    wxChoice* m_focusDensityChoice = nullptr;
    wxStaticText* m_focusPushLabel = nullptr;
    wxChoice* m_focusPushChoice = nullptr;
    wxCheckBox* m_focusAutostopCheck = nullptr;
    wxCheckBox* m_saveRawCheck = nullptr;
    wxCheckBox* m_diagnosticRawCheck = nullptr;
    wxCheckBox* m_msbCheck = nullptr;
    wxCheckBox* m_lsbCheck = nullptr;

    // Report pages.
    wxListBox* m_cameraStatusList = nullptr;
    wxListBox* m_interfaceStatusList = nullptr;
    wxListBox* m_shutterLensList = nullptr;

    // Serial Status controls.
    wxButton* m_scanPortsButton = nullptr;
    wxCheckBox* m_scanOnStartupCheck = nullptr;
    wxStaticText* m_portLabel = nullptr;
    wxTextCtrl* m_portText = nullptr;
    wxButton* m_purgeButton = nullptr;
    wxStaticText* m_csdtLabel = nullptr;
    wxTextCtrl* m_csdtText = nullptr;
    wxStaticText* m_dtdtLabel = nullptr;
    wxTextCtrl* m_dtdtText = nullptr;
    wxStaticText* m_dtcsLabel = nullptr;
    wxTextCtrl* m_dtcsText = nullptr;
    wxStaticText* m_baudLabel = nullptr;
    wxTextCtrl* m_baudText = nullptr;
    wxListBox* m_deviceList = nullptr;
    wxStaticText* m_deviceListHint = nullptr;
    wxStaticText* m_commandLabel = nullptr;
    wxTextCtrl* m_commandText = nullptr;
    wxStaticText* m_replyLabel = nullptr;
    wxTextCtrl* m_replyText = nullptr;

    // Dual Cameras controls, [0] camera back 0, [1] camera back 1.
    wxStaticText* m_camModelLabel[2] = {};
    wxStaticText* m_captureSetLabel[2] = {};
    wxChoice* m_captureSetChoice[2] = {};
    wxStaticText* m_iptcSetLabel[2] = {};
    wxChoice* m_iptcSetChoice[2] = {};
    wxStaticText* m_nshotSetLabel[2] = {};
    wxChoice* m_nshotSetChoice[2] = {};
    wxCheckBox* m_nshotUseCheck[2] = {};

private:
    // The colours and the font every control of a page gets.
    void Style(wxWindow* control, const wxFont& font) const;
    wxListBox* CreateReportPage(wxPanel*& page);
};
