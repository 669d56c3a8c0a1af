#pragma once
// The notebook of the Files and Folders dialog: the "Capture + Develop", "Capture in Tiles" and
// "Calibrate + Multispectral" pages. The notebook builds the pages and keeps a pointer to every
// page control; the dialog (lxSFFDialog) fills them and handles their events.
//
// GUI thread only.

#include <wx/notebook.h>

#include "ui/dialogs/lxSFFIds.h"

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
    wxCheckBox* m_compress = nullptr;               // kCompress
    wxStaticText* m_captureLabel = nullptr;
    wxTextCtrl* m_captureFolderText = nullptr;
    wxBitmapButton* m_capturePicker = nullptr;      // kCapturePicker
    wxButton* m_autoToAll = nullptr;                // kAutoToAll
    wxCheckBox* m_captureAuto = nullptr;            // kCaptureAuto
    wxChoice* m_captureLevels[3] = {};              // kCaptureLevel1..kCaptureLevel3
    // FLATS
    wxStaticBox* m_flatsBox = nullptr;
    wxCheckBox* m_captureFlats = nullptr;           // kCaptureFlats
    wxTextCtrl* m_flatsFolderText = nullptr;
    wxBitmapButton* m_flatsPicker = nullptr;        // kFlatsPicker
    wxCheckBox* m_flatsAuto = nullptr;              // kFlatsAuto
    wxChoice* m_flatsLevels[3] = {};                // kFlatsLevel1..kFlatsLevel3
    // FLATTENED
    wxStaticBox* m_flattenedBox = nullptr;
    wxCheckBox* m_flattenOnCapture = nullptr;       // kFlattenOnCapture
    wxCheckBox* m_spectralReflectance = nullptr;    // kSpectralReflectance
    wxTextCtrl* m_reflectanceText = nullptr;        // kReflectance
    wxTextCtrl* m_flattenedFolderText = nullptr;
    wxBitmapButton* m_flattenedPicker = nullptr;    // kFlattenedPicker
    wxCheckBox* m_flattenedAuto = nullptr;          // kFlattenedAuto
    wxChoice* m_flattenedLevels[3] = {};            // kFlattenedLevel1..kFlattenedLevel3
    wxCheckBox* m_msb = nullptr;                    // kMsb
    // PICTURE
    wxStaticBox* m_pictureBox = nullptr;
    wxCheckBox* m_processOnCapture = nullptr;       // kProcessOnCapture
    wxCheckBox* m_processFlattened = nullptr;       // kProcessFlattened
    wxCheckBox* m_processed16Bit = nullptr;         // kProcessed16Bit
    wxTextCtrl* m_processedFolderText = nullptr;
    wxBitmapButton* m_processedPicker = nullptr;    // kProcessedPicker
    wxCheckBox* m_processedAuto = nullptr;          // kProcessedAuto
    wxChoice* m_processedLevels[3] = {};            // kProcessedLevel1..kProcessedLevel3
    wxChoice* m_processedQuality = nullptr;         // kProcessedQuality
    wxChoice* m_processedFormat = nullptr;          // kProcessedFormat
    // LOW RES
    wxStaticBox* m_lowResBox = nullptr;
    wxStaticText* m_lowResLabel = nullptr;
    wxTextCtrl* m_lowResFolderText = nullptr;
    wxBitmapButton* m_lowResPicker = nullptr;       // kLowResPicker
    wxChoice* m_lowResMode = nullptr;               // kLowResMode
    wxCheckBox* m_lowResAuto = nullptr;             // kLowResAuto
    wxChoice* m_lowResLevels[3] = {};               // kLowResLevel1..kLowResLevel3
    wxChoice* m_lowResQuality = nullptr;            // kLowResQuality
    wxChoice* m_lowResFormat = nullptr;             // kLowResFormat
    // AUTO FOLDERS
    wxStaticBox* m_autoFoldersBox = nullptr;
    wxStaticText* m_clientLabel = nullptr;
    wxChoice* m_clientMode = nullptr;               // kClientMode
    wxStaticText* m_clientChrsLabel = nullptr;
    wxComboBox* m_clientCombo = nullptr;            // kClient
    wxBitmapButton* m_importPicker = nullptr;       // kImportPicker
    wxChoice* m_clientPart[2] = {};                 // kClientPart1, kClientPart2
    wxTextCtrl* m_clientChars[2] = {};              // kClientChars1, kClientChars2
    wxStaticText* m_dailyLabel = nullptr;
    wxTextCtrl* m_dailyText = nullptr;
    wxButton* m_today = nullptr;                    // kToday
    // FILE NAME
    wxStaticBox* m_fileNameBox = nullptr;
    wxCheckBox* m_appendDateTime = nullptr;         // kAppendDateTime
    wxStaticText* m_fileChrsLabel = nullptr;
    wxStaticText* m_fileNameLabel = nullptr;
    wxCheckBox* m_fileNameIptc = nullptr;           // kFileNameIptc
    wxTextCtrl* m_fileNameText = nullptr;           // kFileName
    wxChoice* m_filePart[2] = {};                   // kFilePart1, kFilePart2
    wxTextCtrl* m_fileChars[2] = {};                // kFileChars1, kFileChars2
    wxStaticText* m_fileNumberLabel = nullptr;
    wxTextCtrl* m_fileNumberText = nullptr;         // kFileNumber
    wxStaticText* m_digitsLabel = nullptr;
    wxTextCtrl* m_digitsText = nullptr;             // kDigits
    wxCheckBox* m_alpha = nullptr;                  // kAlpha
    wxCheckBox* m_resetOnNewName = nullptr;         // kResetOnNewName
    wxButton* m_iptcDialog = nullptr;               // kIptcDialog

    // Capture in Tiles
    wxChoice* m_tileColumns = nullptr;              // kTileColumns
    wxChoice* m_tileRows = nullptr;                 // kTileRows
    wxButton* m_clearTiles = nullptr;               // kClearTiles
    wxTextCtrl* m_tileMessage = nullptr;
    wxBitmapButton* m_tiles[108] = {};              // kFirstTile..kLastTile, row-major
    wxCheckBox* m_tileSubFolder = nullptr;          // kTileSubFolder
    wxCheckBox* m_tileAppendToAutoFolder = nullptr; // kTileAppendToAutoFolder
    wxCheckBox* m_tileAppendToFileName = nullptr;   // kTileAppendToFileName
    wxCheckBox* m_tileSwapColRow = nullptr;         // kTileSwapColRow

    // Calibrate + Multispectral: TARGET CAPTURE
    wxStaticBox* m_targetBox = nullptr;
    wxCheckBox* m_captureTargets = nullptr;         // kCaptureTargets
    wxTextCtrl* m_targetFolderText = nullptr;
    wxBitmapButton* m_targetPicker = nullptr;       // kTargetPicker
    wxCheckBox* m_targetAuto = nullptr;             // kTargetAuto
    wxChoice* m_targetLevels[3] = {};               // kTargetLevel1..kTargetLevel3
    // MULTISPECTRAL
    wxStaticBox* m_multispectralBox = nullptr;
    wxCheckBox* m_developOnCapture = nullptr;       // kDevelopOnCapture
    wxCheckBox* m_multispectralDisplay = nullptr;   // kMultispectralDisplay
    wxCheckListBox* m_wavelengths = nullptr;        // kWavelengths
    wxChoice* m_colorCalibration = nullptr;         // kColorCalibration
    wxCheckBox* m_whiteBalance = nullptr;           // kWhiteBalance
    wxTextCtrl* m_whiteBalanceFolderText = nullptr;
    wxBitmapButton* m_whiteBalancePicker = nullptr; // kWhiteBalancePicker
    wxChoice* m_whiteBalanceFile = nullptr;         // kWhiteBalanceFile
    wxStaticText* m_pictureFolderUsed = nullptr;
    wxTextCtrl* m_colorFolderText = nullptr;
    wxBitmapButton* m_colorFolderPicker = nullptr;  // kColorFolderPicker
    wxTextCtrl* m_outputFileText = nullptr;
    wxCheckBox* m_useFilePrefix = nullptr;          // kUseFilePrefix
    wxCheckBox* m_multispectral16Bit = nullptr;     // kMultispectral16Bit
    wxChoice* m_outputColorSpace = nullptr;         // kOutputColorSpace
    wxChoice* m_outputQuality = nullptr;            // kOutputQuality
    wxChoice* m_outputFormat = nullptr;             // kOutputFormat

    // The page's picker buttons, in the order of their ids.
    wxBitmapButton* Picker(int id) const;
};
