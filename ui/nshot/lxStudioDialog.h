#pragma once
// "N-Shot Table Setup": the modal dialog in which the user edits the 26 N-shot tables and the
// N-light entries of the attached light panels. It works on its own copies of those records and
// writes them back to the application object and the set files only on OK or Ctrl+S.
//
// Life: constructed with the main window as parent, Init (false: the dialog is never shown and
// nothing is stored), ShowModal (5100 only through OnOK; 5101 for "Cancel" and the close box),
// destroyed by the creator. Controls sit at fixed pixel positions (no sizers); the dialog opens
// 720 x 760 and "Setup N-Light" widens it to 1020 to show the N-light area.
//
// GUI thread only. Members are public so that the tests can read the copies and the controls.

#include <cstdint>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/string.h>

#include "engine/nshot/NShotRecords.h"
#include "engine/nshot/NShotTextFiles.h"

class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxSlider;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

// The N-shot dialog's control and command ids; a run of 20 is one a shot (or a panel), its
// first id the first shot's.
namespace LXStudioId {
constexpr int kSaveChanges = 7002;    // Ctrl+S
constexpr int kAllShotsOn = 7003;     // Ctrl+A
constexpr int kAllShotsOff = 7004;    // Ctrl+Z
constexpr int kListNShot = 7005;      // Ctrl+1
constexpr int kListPanels = 7006;     // Ctrl+2
constexpr int kListExposure = 7007;   // Ctrl+3
constexpr int kListFilters = 7008;    // Ctrl+4
constexpr int kListNLightSets = 7009; // Ctrl+5
constexpr int kShowPanels = 7010;
constexpr int kPanelCheckFirst = 7011;
constexpr int kPanelCheckLast = 7030;
constexpr int kPanelChoice = 7031;
constexpr int kViewShotFirst = 7032;
constexpr int kViewShotLast = 7051;
constexpr int kViewingLights = 7052;
constexpr int kCell7053 = 7053;
constexpr int kShotCheckFirst = 7054;
constexpr int kShotCheckLast = 7073;
constexpr int kTestTiming = 7074;
constexpr int kShotTestFirst = 7075;
constexpr int kShotTestLast = 7094;
constexpr int kColorChoiceFirst = 7096;
constexpr int kColorChoiceLast = 7115;
constexpr int kDurationFirst = 7116;
constexpr int kDurationLast = 7135;
constexpr int kEditDuration = 7136;  // the column editors' buttons, 7136 to 7142
constexpr int kEditPower = 7137;
constexpr int kEditSpeed = 7138;
constexpr int kEditDelay = 7139;
constexpr int kEditAllLast = 7142;
constexpr int kSpeedFirst = 7143;
constexpr int kSpeedLast = 7162;
constexpr int kDelayFirst = 7163;
constexpr int kDelayLast = 7182;
constexpr int kStopChoiceFirst = 7183;
constexpr int kStopChoiceLast = 7222;
constexpr int kPowerFirst = 7223;
constexpr int kPowerLast = 7242;
constexpr int kWheelChoice = 7243;
constexpr int kFilterChoiceFirst = 7244;
constexpr int kFilterChoiceLast = 7263;
constexpr int kCell7264 = 7264;
constexpr int kCell7267 = 7267;
constexpr int kSetupNLight = 7268;
constexpr int kCloseNLight = 7269;
constexpr int kNLightReset = 7270;
constexpr int kComboLight = 7271;
constexpr int kNLightSets = 7272;
constexpr int kNLightChoice = 7274;
constexpr int kFactorText = 7275;
constexpr int kBandValueFirst = 7292;
constexpr int kBandValueLast = 7307;
constexpr int kBandSliderFirst = 7308;
constexpr int kBandSliderLast = 7323;
constexpr int kTableToBackup = 7324;
constexpr int kBackupToTable = 7325;
constexpr int kLoadLightingText = 7326;
constexpr int kSaveLightingText = 7327;
constexpr int kLoadExposureText = 7328;
constexpr int kSaveExposureText = 7329;
constexpr int kLoadFiltersText = 7330;
constexpr int kSaveFiltersText = 7331;
constexpr int kLoadNLightText = 7332;
constexpr int kSaveNLightText = 7333;
constexpr int kLoadNShotText = 7334;
constexpr int kSaveNShotText = 7335;
constexpr int kNShotMenu = 7336;
constexpr int kSetsEditor = 7337;
constexpr int kEditedTable = 7338;
constexpr int kNextTable = 7339;
constexpr int kPanelTag = 7340;
constexpr int kTriple = 7341;
} // namespace LXStudioId

class lxStudioDialog : public wxDialog {
public:
    explicit lxStudioDialog(wxWindow* parent);
    ~lxStudioDialog() override;

    // Copies the tables and the attached panels' N-light entries, builds the controls and fills
    // them from the table flagged current (the first; table 1 when none is flagged).
    bool Init();
    // Copies everything back into the application object and rewrites the set files (the
    // N-light file only with a panel attached). False when a file could not be written; the
    // user has then been told which, and the application object holds the edits all the same.
    bool StoreToSettings();

    // ---- Layout (lxStudioDialog_Layout.cpp) -----------------------------------------------------
    // Creates every control; false only when one cannot be created.
    bool CreateControls();

    // ---- Refresh (lxStudioDialog_Fill.cpp) -------------------------------------------------------
    // Each fill returns false and does nothing without an edited table.
    bool FillControls();
    bool FillTableChoice();
    bool FillNextChoice();
    bool FillShotChecks();
    bool EnableShotTestButtons();
    bool FillViewingLightChecks();
    bool FillColorChoices();
    bool FillDurationColumn();
    bool FillPowerColumn();
    bool FillSpeedColumn();
    bool FillDelayColumn();
    bool FillStopColumn();
    bool FillFilterColumns();
    bool BuildLightNames();
    void FillNLightChoice();
    void FillBandRows();
    // After a change of the full stop: relabels the tenths choice and returns the tenths it shows.
    int RelabelTenths(wxChoice* fullStop, wxChoice* tenths);
    // Widens [smallest, largest] by the leading numbers of the 20 cells of column 7136-7139.
    void GetColumnRange(int buttonId, double& smallest, double& largest);
    // A value cell's text: every blank removed, then at most 5 characters.
    static wxString FormatCellText(const wxString& text);

    // ---- Editing of the tables (lxStudioDialog_Cells.cpp) ------------------------------------
    // Reads a value cell: a decimal number, blanks before it allowed and anything after it
    // ignored, or a shutter fraction a/b read as 1/b with the sign of a (1/0 is infinite). False
    // when the text gives no number.
    static bool ReadCellValue(const wxString& text, double& value);
    // The leading decimal number of a text, blanks before it allowed; false when it has none.
    static bool ReadLeadingNumber(const wxString& text, double& value);
    // Commits of the value cells: the text read, limited to [lower, upper], stored in the edited
    // table and written back to the cell. A text without a number is refused with a message and
    // the cell shows the stored value again. False when nothing was stored.
    bool CommitDuration(wxTextCtrl* cell, int shot, double lower, double upper);
    bool CommitPower(wxTextCtrl* cell, int shot, double lower, double upper);
    bool CommitSpeed(wxTextCtrl* cell, int shot, double lower, double upper);
    bool CommitDelay(wxTextCtrl* cell, int shot, double lower, double upper);
    bool CommitViewingLevel(wxTextCtrl* cell, double lower, double upper);
    bool CommitPositionName(wxTextCtrl* cell, int position);
    // With the option on, the checked panels' light duration of the shot becomes speed + 2 x
    // delay, kept within 0..60; the duration cell shows the selected panel's stored duration.
    bool ApplyShutterToPanels(wxTextCtrl* durationCell, int shot);
    void MarkCellEdited(wxWindow* cell);
    bool CommitCell(int id);
    bool CommitPendingCells();
    bool CommitBandValue(int row);
    bool CommitFactor();
    bool CellReadable(int id) const;
    bool SetAllShots(bool on);
    // Per-shot copies between two panels 0..11 of the edited table; false when nothing copied.
    bool CopyPanelDuration(int shot, int from, int to);
    bool CopyPanelPower(int shot, int from, int to);
    bool CopyPanelColor(int shot, int from, int to);
    // Copies the ten N-light entries of the attached panel named fromName to the panel named
    // toName, or to every other attached panel when toName contains "All". Returns the panels
    // that received them.
    std::vector<int> CopyNLights(const wxString& fromName, const wxString& toName);
    // Rebuilds a panel's colour-choice list of the edited table from its rows and entries.
    void RebuildColorChoice(int panel);
    // Cell writers of Edit all: the value (or the cell's value plus or times the value) written
    // with the printf format; no commit.
    void ReplaceCell(wxTextCtrl* cell, double value, const char* format);
    void AddToCell(wxTextCtrl* cell, double value, const char* format);
    void MultiplyCell(wxTextCtrl* cell, double value, const char* format);
    // Shows aperture code c in the shot's two choices and stores it.
    bool SetFStopCells(wxChoice* fullStop, wxChoice* tenths, int shot, int code);
    bool AddDefaultNLight(int panel);
    // The text-file commands of the N-shot menu, 7326 to 7335: the kind's chooser, then its
    // reader or writer. False for another id or when nothing was loaded or saved.
    bool TextFileCommand(int command);

    // ---- Event handlers --------------------------------------------------------------------------
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnCellLeave(wxFocusEvent& event);
    void OnCommandButton(wxCommandEvent& event);
    void OnNShotMenuButton(wxCommandEvent& event);
    void OnSetsEditorButton(wxCommandEvent& event);
    void OnSelection(wxCommandEvent& event);
    void OnViewShotCheck(wxCommandEvent& event);
    void OnViewingLights(wxCommandEvent& event);
    void OnShowPanels(wxCommandEvent& event);
    void OnShotCheck(wxCommandEvent& event);
    void OnTestTiming(wxCommandEvent& event);
    void OnShotTest(wxCommandEvent& event);
    void OnEditAll(wxCommandEvent& event);
    void OnCellText(wxCommandEvent& event);
    void OnCellEnter(wxCommandEvent& event);
    void OnColorChoice(wxCommandEvent& event);
    void OnStopChoice(wxCommandEvent& event);
    void OnWheelChoice(wxCommandEvent& event);
    void OnFilterChoice(wxCommandEvent& event);
    void OnSetupNLight(wxCommandEvent& event);
    void OnCloseNLight(wxCommandEvent& event);
    void OnBandSlider(wxScrollEvent& event);
    void OnNLightChoice(wxCommandEvent& event);
    void OnNLightReset(wxCommandEvent& event);
    void OnNLightSetsButton(wxCommandEvent& event);
    void OnNLightText(wxCommandEvent& event);
    void OnBandValueEnter(wxCommandEvent& event);
    void OnFactorEnter(wxCommandEvent& event);
    void OnComboLight(wxCommandEvent& event);
    // Commands of the N-shot menu: 7324 and 7325 the backup table, 7326-7335 the text files;
    // 0 and other ids do nothing.
    void OnTableCommand(wxCommandEvent& event);

    // True while the viewing-lights button shows its "on" image (69).
    bool ViewingLightsShownOn() const;
    // True when the button shows bitmap n of the application's table.
    static bool ButtonShows(const wxBitmapButton* button, int bitmap);

    // ---- N-light entries and text files (lxStudioDialog_NLight.cpp, lxStudioDialog_Files.cpp) ----
    // Re-maps the selected panel's entries to its channel rows by the colour codes in the names.
    void RemapNLights();
    // The file choosers of the five kinds ("ZP NShot", "ZP Panels", "ZP Exposure", "ZP Filters",
    // "ZP NLight"): true with the file in m_filePath and m_fileName.
    bool ChooseTextFileToLoad(const wxString& kind);
    bool ChooseTextFileToSave(const wxString& kind);
    // Readers and writers of the five kinds on the edited table, the selected panel and its
    // current entry. A reader changes nothing before its approval; a writer reports a failure.
    bool ReadNShotFile(bool approve);
    bool WriteNShotFile();
    bool LoadLightingFile(bool approve);
    bool SaveLightingFile();
    bool LoadExposureFile(bool approve);
    bool SaveExposureFile();
    bool LoadFiltersFile(bool approve);
    bool SaveFiltersFile();
    bool LoadNLightFile(bool approve);
    bool SaveNLightFile();

    // ---- Controls, in the order of creation -----------------------------------------------------
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxBitmapButton* m_menuButton = nullptr;
    wxStaticText* m_setsLabel = nullptr;
    wxChoice* m_tableChoice = nullptr;
    wxBitmapButton* m_setEditButton = nullptr;
    wxStaticText* m_nextLabel = nullptr;
    wxChoice* m_nextChoice = nullptr;
    wxButton* m_nlightButton = nullptr;
    wxButton* m_nlightCloseButton = nullptr;
    wxStaticText* m_nlightsLabel = nullptr;
    wxStaticText* m_shotLabel = nullptr;
    wxCheckBox* m_tripleCheck = nullptr;
    wxCheckBox* m_shotChecks[kNShotShots] = {};
    wxButton* m_testTimingButton = nullptr;
    wxButton* m_shotTestButtons[kNShotShots] = {};
    wxBitmapButton* m_viewingLightsButton = nullptr;
    wxCheckBox* m_viewingLightChecks[kNShotShots] = {};
    wxTextCtrl* m_viewingPowerText = nullptr;
    wxBitmapButton* m_showPanelsButton = nullptr;
    wxCheckBox* m_panelChecks[kNShotPanels] = {};
    wxStaticBox* m_panelBox = nullptr;
    wxStaticText* m_panelSettingsLabel = nullptr;
    wxChoice* m_panelTagChoice = nullptr;
    wxChoice* m_panelChoice = nullptr;
    wxStaticText* m_colorSelLabel = nullptr;
    wxStaticText* m_colorModeLabel = nullptr;
    wxChoice* m_colorChoices[kNShotShots] = {};
    wxButton* m_colorEditAllButton = nullptr;
    wxStaticText* m_durationLabel = nullptr;
    wxStaticText* m_durationRangeLabel = nullptr;
    wxTextCtrl* m_durationTexts[kNShotShots] = {};
    wxButton* m_durationEditAllButton = nullptr;
    wxStaticText* m_powerLabel = nullptr;
    wxStaticText* m_powerUnitLabel = nullptr;
    wxTextCtrl* m_powerTexts[kNShotShots] = {};
    wxButton* m_powerEditAllButton = nullptr;
    wxStaticText* m_exposureLabel = nullptr;
    wxStaticText* m_speedLabel = nullptr;
    wxStaticText* m_speedRangeLabel = nullptr;
    wxTextCtrl* m_speedTexts[kNShotShots] = {};
    wxButton* m_speedEditAllButton = nullptr;
    wxStaticText* m_delayLabel = nullptr;
    wxStaticText* m_delayRangeLabel = nullptr;
    wxTextCtrl* m_delayTexts[kNShotShots] = {};
    wxButton* m_delayEditAllButton = nullptr;
    wxStaticText* m_fstopLabel = nullptr;
    wxStaticText* m_fstopRangeLabel = nullptr;
    wxChoice* m_fstopChoices[kNShotShots] = {};
    wxButton* m_fstopEditAllButton = nullptr;
    wxChoice* m_fstopStepChoices[kNShotShots] = {};
    wxStaticText* m_filterShotLabels[kNShotShots] = {};
    wxStaticText* m_filtersLabel = nullptr;
    wxChoice* m_wheelChoice = nullptr;
    wxChoice* m_filterChoices[kNShotShots] = {};
    wxTextCtrl* m_filterNameTexts[kNShotWheelSlots] = {};
    wxChoice* m_nlightChoice = nullptr;
    wxBitmapButton* m_nlightEditButton = nullptr;
    wxBitmapButton* m_comboLightButton = nullptr;
    wxButton* m_nlightResetButton = nullptr;
    wxStaticText* m_bandNumberLabels[kNShotChannels] = {};
    wxTextCtrl* m_bandNameTexts[kNShotChannels] = {};
    wxSlider* m_bandSliders[kNShotChannels] = {};
    wxTextCtrl* m_bandValueTexts[kNShotChannels] = {};
    wxButton* m_nlightEditAllButton = nullptr;
    wxStaticText* m_factorLabel = nullptr;
    wxTextCtrl* m_factorText = nullptr;

    // ---- State -----------------------------------------------------------------------------------
    NLightSet m_nlights[kNLightSetCount];   // entry 10p + k belongs to panel p
    wxString m_nlightName;                  // name of the current N-light entry
    std::int16_t m_nlightIndex = 0;         // current N-light entry; -1: the panel has none
    std::uint8_t m_building = 0;            // N-light handlers ignore events while set
    std::uint8_t m_comboLightOn = 0;
    std::uint8_t m_viewingLightsOn = 0;
    std::int16_t m_tableIndex = 0;          // edited table; negative: none
    std::int16_t m_nextTable = 0;
    NShotTable m_tables[kNShotTableCount];
    std::int16_t m_panelIndex = 0;          // selected light panel 0..11
    wxString m_panelTags[kNShotPanels];
    wxString m_colorChoiceNames[kNShotChannels];
    std::int16_t m_wheelIndex = 0;
    std::uint8_t m_refreshing = 0;          // cell text handlers ignore events while set
    std::vector<int> m_pendingCells;        // ids of the fields typed into and not yet taken
    std::uint8_t m_closing = 0;             // set once OK or Cancel ends the dialog
    // The text field that last took the keyboard focus and the text it then held: Ctrl+Z in
    // the field puts that text back (and again the text it replaced), as a text field's own
    // one-step undo does.
    wxWindow* m_undoField = nullptr;
    wxString m_undoText;
    wxString m_filePath;
    wxString m_fileName;
    wxString m_fileWildcard;

    // Dialog sizes as drawn: closed and open N-light area. The dialog keeps them where the
    // toolkit's fonts fit; NarrowSize and WideSize are the sizes it takes.
    static constexpr int kNarrowWidth = 720;
    static constexpr int kWideWidth = 1020;
    static constexpr int kHeight = 760;
    wxSize NarrowSize() const { return m_narrowSize; }
    wxSize WideSize() const { return m_wideSize; }

    // Writes the tenths labels of one shot for full stop d and returns the tenths to select.
    static int LabelTenths(wxChoice* tenths, int d, int lastStop, int t, bool keepAtLast);
    // The f-number the attached lens takes for an f-stop code, as the run sets it ("?" when the
    // f-number list has none).
    static wxString FStopText(int code);

private:
    void BindEvents();
    // Ctrl+Z in the focused text field: its own undo, else the one kept here. False when no
    // text field has the focus.
    bool UndoInTextField();
    // Places the built controls on a grid measured from their fonts and frames and works out
    // the two sizes of the dialog.
    void ArrangeControls();
    // Its phases, in order, each on what the phases before it measured.
    struct ArrangeGrid;
    void MeasureRowHeights(ArrangeGrid& g);
    void MeasureColumns(ArrangeGrid& g);
    void PlaceTopRows(ArrangeGrid& g);
    void PlacePanelGroup(ArrangeGrid& g);
    void PlaceCaptions(ArrangeGrid& g);
    void PlaceShotRows(ArrangeGrid& g);
    void PlaceRowsFoot(ArrangeGrid& g);
    void PlaceNLightArea(ArrangeGrid& g);
    // Arranges again (once the toolkit has shown the controls, their frames are known for real)
    // and keeps the dialog narrow or wide as it was.
    void Rearrange();
    wxSize m_narrowSize{kNarrowWidth, kHeight};
    wxSize m_wideSize{kWideWidth, kHeight};
    // Lights shot s of the edited table once, timed, and returns when the panels are off.
    void LightShot(int shot);
    // The edited table's lights of the N-light area go off and its button shows "off".
    void ComboLightOff();
    // Writes a text file through a temporary file; a failure is shown with the file's name.
    bool WriteTextFile(const std::string& bytes);
    // Reads m_filePath into lines; false (shown) when it cannot be read.
    bool ReadTextFile(std::vector<NShotTextLine>& lines);
    // Shows lines for approval under a heading; true on OK, with the check box's state in all.
    bool Approve(const wxString& heading, const wxArrayString& lines, const wxString& checkText, bool* all);
    // Reads a value cell for a field that holds stored: true with the limited value in result;
    // false (the text refused, the stored value shown again) when the text gives no number.
    bool CommitValue(wxTextCtrl* cell, double stored, double lower, double upper, const char* tipFormat,
                     const char* textFormat, double& result);
    // Shows the selected panel's tag in the tag choice.
    void ShowPanelTag();
};

// Gives the rows of a dialog of the N-shot editor the compact height of its fixed layout.
void LXCompactStudioRows(wxWindow* dialog);

// Opens the dialog over parent and runs it: its end code (5100 OK, 5101 cancelled), or
// wxID_CANCEL when it could not be set up.
int LXRunStudioDialog(wxWindow* parent);
