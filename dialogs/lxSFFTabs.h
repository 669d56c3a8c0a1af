#pragma once
// The notebook of the Files and Folders dialog: the "Capture + Develop", "Capture in Tiles" and
// "Calibrate + Multispectral" pages. The notebook builds the pages and keeps a pointer to every
// page control; the dialog (lxSFFDialog) fills them and handles their events.
//
// GUI thread only.

#include <wx/notebook.h>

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
    static constexpr int TileId(int row, int column) { return 8011 + 18 * (row - 1) + (column - 1); }

    int m_mode = 0;
    int m_eventValue = 0;
    wxPanel* m_capturePage = nullptr;
    wxPanel* m_tilesPage = nullptr;
    wxPanel* m_calibratePage = nullptr;

    // CAPTURE
    wxStaticBox* m_captureBox = nullptr;
    wxCheckBox* m_compress = nullptr;               // 8119
    wxStaticText* m_captureLabel = nullptr;
    wxTextCtrl* m_captureFolderText = nullptr;
    wxBitmapButton* m_capturePicker = nullptr;      // 8120
    wxButton* m_autoToAll = nullptr;                // 8126
    wxCheckBox* m_captureAuto = nullptr;            // 8122
    wxChoice* m_captureLevels[3] = {};              // 8123-8125
    // FLATS
    wxStaticBox* m_flatsBox = nullptr;
    wxCheckBox* m_captureFlats = nullptr;           // 8127
    wxTextCtrl* m_flatsFolderText = nullptr;
    wxBitmapButton* m_flatsPicker = nullptr;        // 8128
    wxCheckBox* m_flatsAuto = nullptr;              // 8130
    wxChoice* m_flatsLevels[3] = {};                // 8131-8133
    // FLATTENED
    wxStaticBox* m_flattenedBox = nullptr;
    wxCheckBox* m_flattenOnCapture = nullptr;       // 8135
    wxCheckBox* m_spectralReflectance = nullptr;    // 8143
    wxTextCtrl* m_reflectanceText = nullptr;        // 8144
    wxTextCtrl* m_flattenedFolderText = nullptr;
    wxBitmapButton* m_flattenedPicker = nullptr;    // 8136
    wxCheckBox* m_flattenedAuto = nullptr;          // 8138
    wxChoice* m_flattenedLevels[3] = {};            // 8139-8141
    wxCheckBox* m_msb = nullptr;                    // 8142
    // PICTURE
    wxStaticBox* m_pictureBox = nullptr;
    wxCheckBox* m_processOnCapture = nullptr;       // 8149
    wxCheckBox* m_processFlattened = nullptr;       // 8150
    wxCheckBox* m_processed16Bit = nullptr;         // 8146
    wxTextCtrl* m_processedFolderText = nullptr;
    wxBitmapButton* m_processedPicker = nullptr;    // 8147
    wxCheckBox* m_processedAuto = nullptr;          // 8145
    wxChoice* m_processedLevels[3] = {};            // 8151-8153
    wxChoice* m_processedQuality = nullptr;         // 8155
    wxChoice* m_processedFormat = nullptr;          // 8154
    // LOW RES
    wxStaticBox* m_lowResBox = nullptr;
    wxStaticText* m_lowResLabel = nullptr;
    wxTextCtrl* m_lowResFolderText = nullptr;
    wxBitmapButton* m_lowResPicker = nullptr;       // 8157
    wxChoice* m_lowResMode = nullptr;               // 8156
    wxCheckBox* m_lowResAuto = nullptr;             // 8159
    wxChoice* m_lowResLevels[3] = {};               // 8160-8162
    wxChoice* m_lowResQuality = nullptr;            // 8164
    wxChoice* m_lowResFormat = nullptr;             // 8163
    // AUTO FOLDERS
    wxStaticBox* m_autoFoldersBox = nullptr;
    wxStaticText* m_clientLabel = nullptr;
    wxChoice* m_clientMode = nullptr;               // 8166
    wxStaticText* m_clientChrsLabel = nullptr;
    wxComboBox* m_clientCombo = nullptr;            // 8165
    wxBitmapButton* m_importPicker = nullptr;       // 8167
    wxChoice* m_clientPart[2] = {};                 // 8168, 8169
    wxTextCtrl* m_clientChars[2] = {};              // 8170, 8171
    wxStaticText* m_dailyLabel = nullptr;
    wxTextCtrl* m_dailyText = nullptr;
    wxButton* m_today = nullptr;                    // 8173
    // FILE NAME
    wxStaticBox* m_fileNameBox = nullptr;
    wxCheckBox* m_appendDateTime = nullptr;         // 8175
    wxStaticText* m_fileChrsLabel = nullptr;
    wxStaticText* m_fileNameLabel = nullptr;
    wxCheckBox* m_fileNameIptc = nullptr;           // 8176
    wxTextCtrl* m_fileNameText = nullptr;           // 8174
    wxChoice* m_filePart[2] = {};                   // 8177, 8178
    wxTextCtrl* m_fileChars[2] = {};                // 8179, 8180
    wxStaticText* m_fileNumberLabel = nullptr;
    wxTextCtrl* m_fileNumberText = nullptr;         // 8181
    wxStaticText* m_digitsLabel = nullptr;
    wxTextCtrl* m_digitsText = nullptr;             // 8184
    wxCheckBox* m_alpha = nullptr;                  // 8183
    wxCheckBox* m_resetOnNewName = nullptr;         // 8182
    wxButton* m_iptcDialog = nullptr;               // 8172

    // Capture in Tiles
    wxChoice* m_tileColumns = nullptr;              // 8009
    wxChoice* m_tileRows = nullptr;                 // 8008
    wxButton* m_clearTiles = nullptr;               // 8010
    wxTextCtrl* m_tileMessage = nullptr;
    wxBitmapButton* m_tiles[108] = {};              // 8011-8118, row-major
    wxCheckBox* m_tileSubFolder = nullptr;          // 8004
    wxCheckBox* m_tileAppendToAutoFolder = nullptr; // 8005
    wxCheckBox* m_tileAppendToFileName = nullptr;   // 8006
    wxCheckBox* m_tileSwapColRow = nullptr;         // 8007

    // Calibrate + Multispectral: TARGET CAPTURE
    wxStaticBox* m_targetBox = nullptr;
    wxCheckBox* m_captureTargets = nullptr;         // 8189
    wxTextCtrl* m_targetFolderText = nullptr;
    wxBitmapButton* m_targetPicker = nullptr;       // 8194
    wxCheckBox* m_targetAuto = nullptr;             // 8190
    wxChoice* m_targetLevels[3] = {};               // 8191-8193
    // MULTISPECTRAL
    wxStaticBox* m_multispectralBox = nullptr;
    wxCheckBox* m_developOnCapture = nullptr;       // 8196
    wxCheckBox* m_multispectralDisplay = nullptr;   // 8197
    wxCheckListBox* m_wavelengths = nullptr;        // 8195
    wxChoice* m_colorCalibration = nullptr;         // 8185
    wxCheckBox* m_whiteBalance = nullptr;           // 8186
    wxTextCtrl* m_whiteBalanceFolderText = nullptr;
    wxBitmapButton* m_whiteBalancePicker = nullptr; // 8187
    wxChoice* m_whiteBalanceFile = nullptr;         // 8188
    wxStaticText* m_pictureFolderUsed = nullptr;
    wxTextCtrl* m_colorFolderText = nullptr;
    wxBitmapButton* m_colorFolderPicker = nullptr;  // 8199
    wxTextCtrl* m_outputFileText = nullptr;
    wxCheckBox* m_useFilePrefix = nullptr;          // 8200
    wxCheckBox* m_multispectral16Bit = nullptr;     // 8201
    wxChoice* m_outputColorSpace = nullptr;         // 8203
    wxChoice* m_outputQuality = nullptr;            // 8204
    wxChoice* m_outputFormat = nullptr;             // 8202

    // The page's picker buttons, in the order of their ids.
    wxBitmapButton* Picker(int id) const;
};
