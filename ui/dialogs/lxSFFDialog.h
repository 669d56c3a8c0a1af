#pragma once
// The Files and Folders dialog: where captures, flats, flattened, processed, low-resolution and
// target pictures are filed and how captures are named.
//
// The dialog works on a private copy of the working Files and Folders settings (LXfileSettings
// with its flats part), of the calibrate settings and of a few state preferences; only OK
// writes the copy back. Mode 0 is the set-up (OK stores everything, resolves the folders,
// makes the capture folder the working folder and ends with 10083); mode 2 is the multispectral
// develop set-up (only the calibrate settings; OK ends with 5102). Cancel ends with 5101.
//
// Some changes reach the application before OK and stay after Cancel, as the settings they touch
// expect: the last-capture settings are put back into the working ones when the dialog opens
// (mode 0), an empty daily folder name is filled, the IPTC name lengths are clamped and the
// output colour file name is rebuilt.
//
// GUI thread only.

#include <array>
#include <cstdint>

#include <wx/arrstr.h>
#include <wx/dialog.h>

class LXApp;
class lxSFFTabs;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxPanel;
class wxTextCtrl;
struct LXfileSettings;

class lxSFFDialog : public wxDialog {
public:
    // End code of OK in mode 2.
    static constexpr int kDevelopMultispectral = 5102;
    static constexpr int kReadFolder = 10083;

    lxSFFDialog(wxWindow* parent, const wxString& title, int mode, int eventValue);
    ~lxSFFDialog() override;

    bool Init();
    bool CreateControls();

    // Settings transfer.
    bool LoadFileSettings();
    bool LoadCalibrateSettings();
    bool StoreFileSettings();
    bool StoreCalibrateSettings();
    void BuildTileClientName(LXfileSettings& settings);

    // Fillers and update helpers.
    void FillControls();
    void FillTilePage();
    void FillImportList();
    bool ReadImportList();
    void UpdateCaptureGroup();
    void UpdateFlatsGroup();
    void UpdateFlattenedGroup();
    void UpdateProcessedGroup();
    void UpdateLowResGroup();
    void UpdateTargetGroup();
    void UpdateClientFolder();
    void UpdateDailyFolder();
    void UpdateFileNameIptc();
    void UpdateFileNumber();
    void UpdateWhiteBalance();
    void UpdateOutputFileName();
    void ValidateCurrentTile();
    void UpdateTileButtons();

    // Folder schemes: the code of a level name (0 for "None" and unknown names), and the
    // selection of a choice by code, which then holds the code of the item selected.
    int FolderSchemeCode(const wxString& name) const;
    void SelectFolderScheme(wxChoice* choice, std::uint8_t& code);
    void ShowFolderScheme(wxChoice* const* levels, std::uint8_t* code, std::uint8_t ownCode,
                          const wxString& ownName);

    // "Auto to all" and its two branches.
    void CopyCaptureScheme();
    void ApplyFixedScheme();

    // Handlers.
    void OnOK(wxCommandEvent& event);
    void OnControlChange(wxCommandEvent& event);
    void OnCaptureLevel(wxCommandEvent& event);
    void OnFlatsLevel(wxCommandEvent& event);
    void OnFlattenedLevel(wxCommandEvent& event);
    void OnProcessedLevel(wxCommandEvent& event);
    void OnLowResLevel(wxCommandEvent& event);
    void OnAutoToAll(wxCommandEvent& event);
    void OnToday(wxCommandEvent& event);
    void OnClientSelected(wxCommandEvent& event);
    void OnSelectFolder(wxCommandEvent& event);
    void OnImportFile(wxCommandEvent& event);
    void OnTileButton(wxCommandEvent& event);
    void OnTargetLevel(wxCommandEvent& event);
    void OnWavelengthToggled(wxCommandEvent& event);

    // The Calibrate page's filler and the lists it shows.
    void FillCalibratePage();
    void FillColorCalibrationList();
    void FillWhiteBalanceList();
    void BuildWavelengthsFromNShot();
    void BuildWavelengthsFromPictures();
    // The message of the tiles page while more than one tile is Selected.
    static const char* TileWarning() { return "Only one tile may be checked. Please correct."; }

    // ---- Dialog state ---------------------------------------------------------------------
    int m_mode = 0;
    int m_eventValue = 0;
    bool m_initialising = true;
    wxString m_workingFolder;
    wxArrayString m_customFieldNames;
    wxArrayString m_importEntries;
    wxArrayString m_wavelengthItems;
    std::uint8_t m_fillingClient = 0;
    std::uint8_t m_fillingFileName = 0;
    std::uint8_t m_fillingNumber = 0;
    std::uint8_t m_readingDigits = 0;
    std::uint8_t m_fillingChars = 0;

    // Frame controls.
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxCheckBox* m_diskWarning = nullptr;
    wxChoice* m_diskThreshold = nullptr;
    wxCheckBox* m_savingLog = nullptr;
    wxCheckBox* m_processingLog = nullptr;
    wxPanel* m_panel = nullptr;
    lxSFFTabs* m_tabs = nullptr;

    // ---- The private copy -----------------------------------------------------------------
    std::int16_t m_diskSpaceWarning = 0;
    double m_diskSpaceThresholdGB = 0;
    std::uint8_t m_fileSavingLog = 0;
    std::uint8_t m_fileProcessingLog = 0;

    std::uint8_t m_tileAppendToFileName = 0, m_tileSubFolder = 0, m_tileAppendToAutoFolder = 0,
                 m_tileSwapColRow = 0;
    std::uint8_t m_tileColumns = 0, m_tileRows = 0, m_tileColumn = 0, m_tileRow = 0;
    std::uint8_t m_compress = 0;

    wxString m_captureFolderBase;
    std::uint8_t m_captureAutoFolders = 0;
    std::uint8_t m_captureSubFolders[3] = {};
    std::uint8_t m_captureFlats = 0;
    std::uint8_t m_spectralReflectance = 0;
    double m_reflectance = 0;

    wxString m_flatsFolderBase;
    wxString m_flatsFolder;
    std::uint8_t m_flatsAutoFolders = 0;
    std::uint8_t m_flatsSubFolders[3] = {};
    std::uint8_t m_flattenOnCapture = 0;
    wxString m_flattenedFolderBase;
    std::uint8_t m_flattenedAutoFolders = 0;
    std::uint8_t m_flattenedSubFolders[3] = {};
    std::uint8_t m_flatsMsb = 0;

    wxString m_processedFolderBase;
    wxString m_processedFolder;
    std::uint8_t m_processOnCapture = 0, m_processFlattened = 0;
    std::uint8_t m_processedAutoFolders = 0;
    std::uint8_t m_processedSubFolders[3] = {};
    std::uint8_t m_processedJpegQuality = 0;
    std::uint8_t m_processed16Bit = 0;

    wxString m_lowResFolderBase;
    std::uint8_t m_lowResMode = 0;
    std::uint8_t m_lowResAutoFolders = 0;
    std::uint8_t m_lowResSubFolders[3] = {};
    std::uint8_t m_lowResJpegQuality = 0;

    std::uint8_t m_clientFolderMode = 0, m_clientModePrevious = 0;
    std::uint8_t m_clientIptcField1 = 0, m_clientIptcField2 = 0;
    std::uint8_t m_clientOrder1 = 0, m_clientOrder2 = 0;
    int m_clientIptcChars1 = 0, m_clientIptcChars2 = 0;
    std::uint8_t m_fileNameFromIptc = 0;
    std::uint8_t m_fileNameIptcField1 = 0, m_fileNameIptcField2 = 0;
    std::uint8_t m_fileNameOrder1 = 0, m_fileNameOrder2 = 0;
    int m_fileNameIptcChars1 = 0, m_fileNameIptcChars2 = 0;
    std::uint8_t m_fileNumberAlpha = 0;
    std::int16_t m_fileNumberDigits = 0;
    std::uint8_t m_resetOnNewName = 0;
    std::int16_t m_appendDateTime = 0;
    // The capture bar's entry-field bytes: field 1 shown, field 2 shown, field 1's IPTC number,
    // field 2's IPTC number (255 none); carried unchanged.
    std::array<std::uint8_t, 4> m_entryFields{};
    wxString m_dailyFolder, m_previousDailyFolder, m_dayEntered;
    wxString m_clientFolder, m_clientFolderIptc;
    wxString m_fileName, m_fileNameIptc;
    std::int16_t m_fileNumber = 0;
    char m_fileLetter = 0;
    wxString m_importListFile, m_importHeader, m_importSelection;

    std::uint8_t m_captureTargets = 0;
    wxString m_targetFolderBase, m_targetFolder;
    std::uint8_t m_targetAutoFolders = 0;
    std::uint8_t m_targetSubFolders[3] = {};
    std::uint8_t m_developOnCapture = 0, m_multispectralDisplay = 0;
    wxString m_colorCalibrationFile;
    std::uint8_t m_whiteBalance = 0, m_multispectral16Bit = 0;
    wxString m_whiteBalanceFolder, m_whiteBalanceFile, m_whiteBalanceNote;
    std::int16_t m_wavelengthFlags[64] = {};
    int m_wavelengthCount = 64;
    std::int16_t m_bandPictured[64] = {};  // 1 for each band an open picture carries
    wxString m_colorFolder;
    std::uint8_t m_outputColorSpace = 0, m_outputJpegQuality = 0, m_useFilePrefix = 0;
    wxString m_outputColorFile, m_filePrefix;
    wxString m_cameraSerial;

private:
    // The phases of OnControlChange, one per kind of control: each handles the ids of its own
    // controls and returns whether the id was one of them.
    bool StoreSwitch(int id);
    bool ChangeFolderGroup(int id);
    bool ChangeOutputFormat(int id);
    bool ChangeClientFolder(int id);
    bool ChangeNamePart(int id);
    bool ChangeFileName(int id);
    bool ChangeFileNumber(int id);
    bool ChangeCalibrate(int id);
    bool ChangeTileGrid(int id);

    void RunGroupUpdates();
    void RunFullUpdate();
    // The folder groups of the pages, each with its copy of the Autofolders switch and of the three
    // level codes, its controls, and the code and name of the group's own folder. The groups
    // differ in these values; what a group does besides (the file-name controls of CAPTURE and
    // FLATTENED, the fixed levels of FLATS and TARGET CAPTURE, the low-res mode) stays in its
    // own updater.
    struct FolderGroup {
        std::uint8_t lxSFFDialog::*autoFolders;
        std::uint8_t (lxSFFDialog::*levels)[3];
        wxCheckBox* lxSFFTabs::*autoBox;
        int autoId;
        wxChoice* (lxSFFTabs::*choices)[3];
        int firstLevelId;
        // The group's updater after a level choice; none where the levels are fixed.
        void (lxSFFDialog::*update)();
        std::uint8_t ownCode;
        const wxString LXApp::*ownName;
        // Level 1 is refilled with "Daily", "Client" and the own folder before it is shown.
        bool refillFirstLevel;
        // A level "Daily" of the group enables the daily folder.
        bool countsForDaily;
        // A level "Client" of the group counts for the client folder only while low-res copies
        // are made.
        bool needsLowResMode;
        // "Auto to all" copies the CAPTURE switch into the group.
        bool followsCaptureSwitch;
        // The second edition's "Auto to all": the switch and the levels.
        std::uint8_t fixedAuto;
        std::uint8_t fixedScheme[3];
    };
    enum GroupIndex : int { kCaptureGroup, kFlatsGroup, kFlattenedGroup, kProcessedGroup, kLowResGroup, kTargetGroup };
    static const FolderGroup kFolderGroups[6];

    void OnLevel(wxCommandEvent& event, const FolderGroup& group);
    void ShowGroupLevels(const FolderGroup& group, bool on);
    bool GroupUsesLevel(const FolderGroup& group, int code) const;
    void EnableFileNameControls();
    void ReadCounter();
    void ShowFolder(wxTextCtrl* field, const wxString& folder);
    bool CheckFolderFits(const wxString& folder, std::size_t bytes, const wxString& what);
    bool ClientConditionHolds() const;
    void ShowTileState(int index);
    bool m_whiteSetMissing = false;
    wxDECLARE_EVENT_TABLE();
};
