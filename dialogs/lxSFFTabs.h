#pragma once
// The notebook of the Files and Folders dialog: the "Capture + Develop", "Capture in Tiles" and
// "Calibrate + Multispectral" pages. The notebook builds the pages and keeps a pointer to every
// page control; the dialog (lxSFFDialog) fills them and handles their events.
//
// GUI thread only.

#include <wx/notebook.h>

#include "dialogs/lxSFFIds.h"

class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxCheckListBox;
class wxComboBox;
class wxPanel;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

class lxSFFTabs : public wxNotebook {
public:
    lxSFFTabs(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
    ~lxSFFTabs() override;

    // Builds and adds the three pages; page index 2 is selected in mode 2, page 0 otherwise.
    bool CreatePages(int mode, int eventValue);
    // The "Capture + Develop" page.
    bool CreateCapturePage();
    // The "Capture in Tiles" page: the grid of 6 rows by 18 columns and its naming switches.
    bool CreateTilesPage();
    // The "Calibrate + Multispectral" page.
    bool CreateCalibratePage();

    // How far the develop set-up (mode 2) lifts the multispectral group: into the place of the
    // target group, which that mode hides, so that no empty band stands above it.
    static constexpr int kDevelopLift = 115;

    // The tile button of row r (1-6) and column c (1-18), and its id.
    static constexpr int TileId(int row, int column) { return LXSFFId::kFirstTile + 18 * (row - 1) + (column - 1); }

    int m_mode = 0;
    int m_eventValue = 0;
    wxPanel* m_capturePage = nullptr;
    wxPanel* m_tilesPage = nullptr;
    wxPanel* m_calibratePage = nullptr;

    // CAPTURE
    wxStaticBox* m_captureBox = nullptr;
    wxCheckBox* m_compress = nullptr;
    wxStaticText* m_captureLabel = nullptr;
    wxTextCtrl* m_captureFolderText = nullptr;
    wxBitmapButton* m_capturePicker = nullptr;
    wxButton* m_autoToAll = nullptr;
    wxCheckBox* m_captureAuto = nullptr;
    wxChoice* m_captureLevels[3] = {};
    // FLATS
    wxStaticBox* m_flatsBox = nullptr;
    wxCheckBox* m_captureFlats = nullptr;
    wxTextCtrl* m_flatsFolderText = nullptr;
    wxBitmapButton* m_flatsPicker = nullptr;
    wxCheckBox* m_flatsAuto = nullptr;
    wxChoice* m_flatsLevels[3] = {};
    // FLATTENED
    wxStaticBox* m_flattenedBox = nullptr;
    wxCheckBox* m_flattenOnCapture = nullptr;
    wxCheckBox* m_spectralReflectance = nullptr;
    wxTextCtrl* m_reflectanceText = nullptr;
    wxTextCtrl* m_flattenedFolderText = nullptr;
    wxBitmapButton* m_flattenedPicker = nullptr;
    wxCheckBox* m_flattenedAuto = nullptr;
    wxChoice* m_flattenedLevels[3] = {};
    wxCheckBox* m_msb = nullptr;
    // PICTURE
    wxStaticBox* m_pictureBox = nullptr;
    wxCheckBox* m_processOnCapture = nullptr;
    wxCheckBox* m_processFlattened = nullptr;
    wxCheckBox* m_processed16Bit = nullptr;
    wxTextCtrl* m_processedFolderText = nullptr;
    wxBitmapButton* m_processedPicker = nullptr;
    wxCheckBox* m_processedAuto = nullptr;
    wxChoice* m_processedLevels[3] = {};
    wxChoice* m_processedQuality = nullptr;
    wxChoice* m_processedFormat = nullptr;
    // LOW RES
    wxStaticBox* m_lowResBox = nullptr;
    wxStaticText* m_lowResLabel = nullptr;
    wxTextCtrl* m_lowResFolderText = nullptr;
    wxBitmapButton* m_lowResPicker = nullptr;
    wxChoice* m_lowResMode = nullptr;
    wxCheckBox* m_lowResAuto = nullptr;
    wxChoice* m_lowResLevels[3] = {};
    wxChoice* m_lowResQuality = nullptr;
    wxChoice* m_lowResFormat = nullptr;
    // AUTO FOLDERS
    wxStaticBox* m_autoFoldersBox = nullptr;
    wxStaticText* m_clientLabel = nullptr;
    wxChoice* m_clientMode = nullptr;
    wxStaticText* m_clientChrsLabel = nullptr;
    wxComboBox* m_clientCombo = nullptr;
    wxBitmapButton* m_importPicker = nullptr;
    wxChoice* m_clientPart[2] = {};
    wxTextCtrl* m_clientChars[2] = {};
    wxStaticText* m_dailyLabel = nullptr;
    wxTextCtrl* m_dailyText = nullptr;
    wxButton* m_today = nullptr;
    // FILE NAME
    wxStaticBox* m_fileNameBox = nullptr;
    wxCheckBox* m_appendDateTime = nullptr;
    wxStaticText* m_fileChrsLabel = nullptr;
    wxStaticText* m_fileNameLabel = nullptr;
    wxCheckBox* m_fileNameIptc = nullptr;
    wxTextCtrl* m_fileNameText = nullptr;
    wxChoice* m_filePart[2] = {};
    wxTextCtrl* m_fileChars[2] = {};
    wxStaticText* m_fileNumberLabel = nullptr;
    wxTextCtrl* m_fileNumberText = nullptr;
    wxStaticText* m_digitsLabel = nullptr;
    wxTextCtrl* m_digitsText = nullptr;
    wxCheckBox* m_alpha = nullptr;
    wxCheckBox* m_resetOnNewName = nullptr;
    wxButton* m_iptcDialog = nullptr;

    // Capture in Tiles
    wxChoice* m_tileColumns = nullptr;
    wxChoice* m_tileRows = nullptr;
    wxButton* m_clearTiles = nullptr;
    wxTextCtrl* m_tileMessage = nullptr;
    wxBitmapButton* m_tiles[108] = {};  // row-major
    wxCheckBox* m_tileSubFolder = nullptr;
    wxCheckBox* m_tileAppendToAutoFolder = nullptr;
    wxCheckBox* m_tileAppendToFileName = nullptr;
    wxCheckBox* m_tileSwapColRow = nullptr;

    // Calibrate + Multispectral: TARGET CAPTURE
    wxStaticBox* m_targetBox = nullptr;
    wxCheckBox* m_captureTargets = nullptr;
    wxTextCtrl* m_targetFolderText = nullptr;
    wxBitmapButton* m_targetPicker = nullptr;
    wxCheckBox* m_targetAuto = nullptr;
    wxChoice* m_targetLevels[3] = {};
    // MULTISPECTRAL
    wxStaticBox* m_multispectralBox = nullptr;
    wxCheckBox* m_developOnCapture = nullptr;
    wxCheckBox* m_multispectralDisplay = nullptr;
    wxCheckListBox* m_wavelengths = nullptr;
    wxChoice* m_colorCalibration = nullptr;
    wxCheckBox* m_whiteBalance = nullptr;
    wxTextCtrl* m_whiteBalanceFolderText = nullptr;
    wxBitmapButton* m_whiteBalancePicker = nullptr;
    wxChoice* m_whiteBalanceFile = nullptr;
    wxStaticText* m_pictureFolderUsed = nullptr;
    wxTextCtrl* m_colorFolderText = nullptr;
    wxBitmapButton* m_colorFolderPicker = nullptr;
    wxTextCtrl* m_outputFileText = nullptr;
    wxCheckBox* m_useFilePrefix = nullptr;
    wxCheckBox* m_multispectral16Bit = nullptr;
    wxChoice* m_outputColorSpace = nullptr;
    wxChoice* m_outputQuality = nullptr;
    wxChoice* m_outputFormat = nullptr;

    // The page's picker buttons, in the order of their ids.
    wxBitmapButton* Picker(int id) const;
};
