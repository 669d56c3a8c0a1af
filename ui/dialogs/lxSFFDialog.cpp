/*
 * Edits the folder, file naming, tile and calibration settings in a copy held by the dialog. Init
 * loads the application's settings into that copy and fills the tab controls from it; event
 * handlers then move changes from a control to the copy, and the Update methods carry the
 * consequences back to the controls. OnOK checks the lengths first, then stores the copy, resolves
 * the folders and ends the dialog; outside mode 0 it stores the calibration part alone. The
 * filling flags and m_initialising keep changes made by the program from being taken for typing.
 * The six folder groups are driven by one table, kFolderGroups, which the level handlers, the
 * scheme copying and the client and daily tests share.
 */
#include "ui/dialogs/lxSFFDialog.h"

#include <type_traits>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/progdlg.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXBitmapArt.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/nshot/NShotRecords.h"
#include "ground/records/LXFolderListing.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "ground/records/LXDates.h"
#include "ground/records/LXFileSettings.h"
#include "ui/app/LXTextFields.h"
#include "ui/dialogs/lxSFFIds.h"
#include "ui/dialogs/lxSFFTabs.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/metadata/lxIPTCDialog.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/settings/LXDialogLook.h"

// clang-format off
wxBEGIN_EVENT_TABLE(lxSFFDialog, wxDialog)
    EVT_BUTTON(LXSFFId::kOk, lxSFFDialog::OnOK)
    EVT_CHECKBOX(LXSFFId::kCompress, lxSFFDialog::OnControlChange)
    EVT_BUTTON(LXSFFId::kCapturePicker, lxSFFDialog::OnSelectFolder)
    EVT_BUTTON(LXSFFId::kFlatsPicker, lxSFFDialog::OnSelectFolder)
    EVT_BUTTON(LXSFFId::kFlattenedPicker, lxSFFDialog::OnSelectFolder)
    EVT_BUTTON(LXSFFId::kProcessedPicker, lxSFFDialog::OnSelectFolder)
    EVT_BUTTON(LXSFFId::kLowResPicker, lxSFFDialog::OnSelectFolder)
    EVT_CHECKBOX(LXSFFId::kCaptureAuto, lxSFFDialog::OnControlChange)
    EVT_CHECKBOX(LXSFFId::kCaptureFlats, lxSFFDialog::OnControlChange)
    EVT_CHECKBOX(LXSFFId::kFlatsAuto, lxSFFDialog::OnControlChange)
    EVT_CHECKBOX(LXSFFId::kFlattenOnCapture, lxSFFDialog::OnControlChange)
    EVT_CHECKBOX(LXSFFId::kFlattenedAuto, lxSFFDialog::OnControlChange)
    EVT_CHECKBOX(LXSFFId::kMsb, lxSFFDialog::OnControlChange)
    EVT_CHECKBOX(LXSFFId::kSpectralReflectance, lxSFFDialog::OnControlChange)
    EVT_CHECKBOX(LXSFFId::kProcessedAuto, lxSFFDialog::OnControlChange)
    EVT_CHECKBOX(LXSFFId::kProcessed16Bit, lxSFFDialog::OnControlChange)
    EVT_CHECKBOX(LXSFFId::kProcessOnCapture, lxSFFDialog::OnControlChange)
    EVT_CHECKBOX(LXSFFId::kProcessFlattened, lxSFFDialog::OnControlChange)
    EVT_CHECKBOX(LXSFFId::kLowResAuto, lxSFFDialog::OnControlChange)
    EVT_CHECKBOX(LXSFFId::kFileNameIptc, lxSFFDialog::OnControlChange)
    EVT_CHECKBOX(LXSFFId::kResetOnNewName, lxSFFDialog::OnControlChange)
    EVT_CHECKBOX(LXSFFId::kAlpha, lxSFFDialog::OnControlChange)
    EVT_COMMAND_RANGE(LXSFFId::kCaptureLevel1, LXSFFId::kCaptureLevel3, wxEVT_CHOICE, lxSFFDialog::OnCaptureLevel)
    EVT_COMMAND_RANGE(LXSFFId::kFlatsLevel1, LXSFFId::kFlatsLevel3, wxEVT_CHOICE, lxSFFDialog::OnFlatsLevel)
    EVT_COMMAND_RANGE(LXSFFId::kFlattenedLevel1, LXSFFId::kFlattenedLevel3, wxEVT_CHOICE, lxSFFDialog::OnFlattenedLevel)
    EVT_COMMAND_RANGE(LXSFFId::kProcessedLevel1, LXSFFId::kProcessedLevel3, wxEVT_CHOICE, lxSFFDialog::OnProcessedLevel)
    EVT_COMMAND_RANGE(LXSFFId::kLowResLevel1, LXSFFId::kLowResLevel3, wxEVT_CHOICE, lxSFFDialog::OnLowResLevel)
    EVT_BUTTON(LXSFFId::kAutoToAll, lxSFFDialog::OnAutoToAll)
    EVT_CHOICE(LXSFFId::kProcessedFormat, lxSFFDialog::OnControlChange)
    EVT_CHOICE(LXSFFId::kProcessedQuality, lxSFFDialog::OnControlChange)
    EVT_CHOICE(LXSFFId::kLowResMode, lxSFFDialog::OnControlChange)
    EVT_COMMAND_RANGE(LXSFFId::kLowResFormat, LXSFFId::kLowResQuality, wxEVT_CHOICE, lxSFFDialog::OnControlChange)
    EVT_CHOICE(LXSFFId::kClientMode, lxSFFDialog::OnControlChange)
    EVT_COMMAND_RANGE(LXSFFId::kClientPart1, LXSFFId::kClientPart2, wxEVT_CHOICE, lxSFFDialog::OnControlChange)
    EVT_COMMAND_RANGE(LXSFFId::kFilePart1, LXSFFId::kFilePart2, wxEVT_CHOICE, lxSFFDialog::OnControlChange)
    EVT_TEXT(LXSFFId::kReflectance, lxSFFDialog::OnControlChange)
    EVT_TEXT(LXSFFId::kClient, lxSFFDialog::OnControlChange)
    EVT_COMMAND_RANGE(LXSFFId::kClientChars1, LXSFFId::kClientChars2, wxEVT_TEXT, lxSFFDialog::OnControlChange)
    EVT_TEXT(LXSFFId::kFileName, lxSFFDialog::OnControlChange)
    EVT_COMMAND_RANGE(LXSFFId::kFileChars1, LXSFFId::kFileChars2, wxEVT_TEXT, lxSFFDialog::OnControlChange)
    EVT_TEXT(LXSFFId::kFileNumber, lxSFFDialog::OnControlChange)
    EVT_TEXT(LXSFFId::kDigits, lxSFFDialog::OnControlChange)
    EVT_COMBOBOX(LXSFFId::kClient, lxSFFDialog::OnClientSelected)
    EVT_BUTTON(LXSFFId::kImportPicker, lxSFFDialog::OnImportFile)
    EVT_BUTTON(LXSFFId::kIptcDialog, lxSFFDialog::OnControlChange)
    EVT_BUTTON(LXSFFId::kToday, lxSFFDialog::OnToday)
    EVT_COMMAND_RANGE(LXSFFId::kFirstTile, LXSFFId::kLastTile, wxEVT_BUTTON, lxSFFDialog::OnTileButton)
    EVT_COMMAND_RANGE(LXSFFId::kTileSubFolder, LXSFFId::kTileSwapColRow, wxEVT_CHECKBOX, lxSFFDialog::OnControlChange)
    EVT_COMMAND_RANGE(LXSFFId::kTileRows, LXSFFId::kTileColumns, wxEVT_CHOICE, lxSFFDialog::OnControlChange)
    EVT_BUTTON(LXSFFId::kClearTiles, lxSFFDialog::OnControlChange)
    EVT_CHOICE(LXSFFId::kColorCalibration, lxSFFDialog::OnControlChange)
    EVT_CHECKBOX(LXSFFId::kWhiteBalance, lxSFFDialog::OnControlChange)
    EVT_CHOICE(LXSFFId::kWhiteBalanceFile, lxSFFDialog::OnControlChange)
    EVT_CHECKBOX(LXSFFId::kCaptureTargets, lxSFFDialog::OnControlChange)
    EVT_CHECKBOX(LXSFFId::kDevelopOnCapture, lxSFFDialog::OnControlChange)
    EVT_CHECKBOX(LXSFFId::kMultispectralDisplay, lxSFFDialog::OnControlChange)
    EVT_CHECKBOX(LXSFFId::kUseFilePrefix, lxSFFDialog::OnControlChange)
    EVT_CHECKBOX(LXSFFId::kMultispectral16Bit, lxSFFDialog::OnControlChange)
    EVT_COMMAND_RANGE(LXSFFId::kOutputFormat, LXSFFId::kOutputQuality, wxEVT_CHOICE, lxSFFDialog::OnControlChange)
    EVT_BUTTON(LXSFFId::kWhiteBalancePicker, lxSFFDialog::OnSelectFolder)
    EVT_BUTTON(LXSFFId::kTargetPicker, lxSFFDialog::OnSelectFolder)
    EVT_BUTTON(LXSFFId::kColorFolderPicker, lxSFFDialog::OnSelectFolder)
    EVT_COMMAND_RANGE(LXSFFId::kTargetLevel1, LXSFFId::kTargetLevel3, wxEVT_CHOICE, lxSFFDialog::OnTargetLevel)
    EVT_CHECKLISTBOX(LXSFFId::kWavelengths, lxSFFDialog::OnWavelengthToggled)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// These gigabyte values are both the text and the client data of the threshold choice. Init finds
// the stored value by comparing numbers and OnOK reads the number back from the item, so the order
// may change freely; the length may not, as Init's search runs to a literal 6.
constexpr int kThresholds[6] = {2, 20, 30, 40, 50, 60};
const char* const kCaption = "Files and Folders";

// Measures UTF-8 bytes and not characters, because the settings keep their text in byte arrays. A
// folder of 200 characters that take two bytes each needs 400 bytes and fails a limit of 255. The
// limit leaves out the terminator, as the working-folder check shows by passing the field's size
// less one.
bool FitsBytes(const wxString& text, std::size_t bytes)
{
    return std::string(text.utf8_str()).size() <= bytes;
}

// A stored base folder as the dialog starts from it: an empty or relative base (a path of
// another system, "C:\Shots\") stands for the pictures root; it ends in one separator and,
// when asked, is created.
wxString LoadBase(const char* field, std::size_t size, bool create)
{
    const LXApp& app = wxGetApp();
    wxString base = LXLoadNarrow(field, size);
    if (base.empty() || !HasDrivePrefix(base))
        base = app.m_picturesRoot;
    EnsureTrailingBackslash(base);
    // The five base folders of the file settings ask for creation; the target base does not. A
    // base that cannot be created is still returned, because the result of the call is not looked
    // at.
    if (create)
        MakeDirectories(base);
    return base;
}

// A text of the copy cut to a field's characters and UTF-8 bytes.
wxString Cut(const wxString& text, std::size_t chars)
{
    // The one number serves as both limits, so for text outside ASCII the bytes decide: with 63, a
    // text of two-byte characters is cut to 31 of them, 62 bytes.
    return LXCutToField(text, chars, chars);
}

std::uint8_t Checked(const wxCheckBox* box)
{
    return box->GetValue() ? 1 : 0;
}

// The stored IPTC lengths are bytes but are read as signed numbers: 255 becomes -1, which
// ClampCounts then turns into 0 instead of into the whole limit.
std::int8_t Signed(std::uint8_t byte)
{
    return static_cast<std::int8_t>(byte);
}

// The two IPTC part lengths as loading keeps them: a first length of 0 takes what the second
// leaves, the first stays within 0..limit and the two together within the limit.
void ClampCounts(int& first, int& second, int limit)
{
    // With a limit of 31, the pair 0 and 10 becomes 21 and 10, 0 and 0 becomes 31 and 0, and 25
    // and 10 becomes 25 and 6, as the second length is the one that gives way. The negative test
    // comes last because the second length may arrive negative and still pass the sum test.
    if (first == 0)
        first = limit - second;
    first = std::clamp(first, 0, limit);
    if (first + second > limit)
        second = limit - first;
    if (second < 0)
        second = 0;
}

// The largest counter a digit count allows, within the 16-bit counter.
int CounterMax(int digits)
{
    // A digit count outside 2 to 5 counts as one digit. Five digits would allow 99999, which the
    // final minimum lowers to 32767, the largest value of the 16-bit counter.
    int max = 9;
    switch (digits) {
    case 2: max = 99; break;
    case 3: max = 999; break;
    case 4: max = 9999; break;
    case 5: max = 99999; break;
    default: break;
    }
    return std::min(max, 32767);
}

// Clearing a wxChoice drops its selection too, so a caller that goes on showing the list has to
// select an item again, as ShowFolderScheme does through SelectFolderScheme.
void FillChoice(wxChoice* choice, std::initializer_list<wxString> items)
{
    choice->Clear();
    for (const wxString& item : items)
        choice->Append(item);
}

}  // namespace

// Sets the window up and gives the copy starting values; the child controls are made later by
// Init, which reports failure through its result, something a constructor could not do without
// throwing.
lxSFFDialog::lxSFFDialog(wxWindow* parent, const wxString& title, int mode, int eventValue)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog")
{
    const LXApp& app = wxGetApp();
    m_mode = mode;
    m_eventValue = eventValue;
    // Folders start at the data folder until the settings are loaded.
    for (wxString* folder : {&m_captureFolderBase, &m_processedFolderBase, &m_lowResFolderBase, &m_flatsFolderBase,
                             &m_flatsFolder, &m_flattenedFolderBase, &m_targetFolderBase, &m_targetFolder})
        *folder = app.m_dataFolder;
    // This prefix stands unless BuildWavelengthsFromPictures finds a picture that supplies a
    // better one; LoadCalibrateSettings then derives the output file name from it.
    m_filePrefix = app.m_untitledName;
    m_outputColorFile = app.m_untitledName + "_LXC";
    SetSize(wxSize(740, 775));
    SetBackgroundColour(app.m_pageColour);
    Centre(wxBOTH);
    // Where the toolkit's fonts need more room than the drawn places give, the dialog grows.
    LXFitWhenShown(*this);
}

lxSFFDialog::~lxSFFDialog() = default;

// The order matters: wavelength lists and field labels first, then the settings, then the
// controls, and the fillers last, since each stage reads what the one before it left.
// m_initialising is cleared only on success at the very end, so OnControlChange, OnLevel and
// OnClientSelected drop the events that filling raises. After false the dialog is not ready to be
// shown.
bool lxSFFDialog::Init()
{
    LXApp& app = wxGetApp();
    m_diskSpaceWarning = app.m_diskSpaceWarning;
    m_diskSpaceThresholdGB = app.m_diskSpaceThresholdGB;
    m_fileSavingLog = app.m_fileSavingLog;
    m_fileProcessingLog = app.m_fileProcessingLog;
    m_workingFolder = app.m_workingFolder;
    // Starts with 64 numbered lines so that the two builders can write to a line by its index.
    // They then remove the unused tail; in a mode that calls neither builder the plain numbers
    // stay.
    m_wavelengthItems.Clear();
    for (int i = 1; i <= 64; ++i)
        m_wavelengthItems.Add(wxString::Format("%4d", i));
    // The output name is made from the file prefix while the settings load, so the lists come first.
    if (m_mode == 0)
        BuildWavelengthsFromNShot();
    else if (m_mode == 2)
        BuildWavelengthsFromPictures();
    m_customFieldNames.Clear();
    app.GetCustomFieldLabels(m_customFieldNames);
    // The file settings are loaded in mode 0 alone. In the other modes their copy holds no loaded
    // values, which is why OnOK leaves StoreFileSettings out there. The restore comes before the
    // load so that the copy is taken from the settings it leaves behind.
    if (m_mode == 0) {
        app.RestoreCaptureSettings(true);
        LoadFileSettings();
    }
    LoadCalibrateSettings();
    if (!CreateControls()) {
        LXMessageBox("Creating Controls", kCaption, wxOK | wxCENTRE, this);
        return false;
    }
    m_diskWarning->SetValue(m_diskSpaceWarning == 1);
    // The stored threshold loses its fraction before the search, so 30.5 finds 30. A value that is
    // not on offer, such as 25, selects the first item, and OK then stores that item's 2.
    const int threshold = static_cast<int>(m_diskSpaceThresholdGB);
    int item = 0;
    for (int i = 0; i < 6; ++i)
        if (kThresholds[i] == threshold)
            item = i;
    m_diskThreshold->SetSelection(item);
    FillControls();
    FillTilePage();
    // LoadFileSettings makes m_clientModePrevious equal to m_clientFolderMode, so
    // UpdateClientFolder, run by FillControls, sees no switch into the imported list and does not
    // fill the drop-down. This call does it for the opening state and returns at once when the
    // mode is not 2.
    FillImportList();
    FillCalibratePage();
    // The keyboard starts on the page shown: the toolkit's first choice would be a control of a
    // page the develop set-up hides, and then no key (Escape neither) reaches the dialog.
    if (m_mode == 2)
        m_tabs->m_developOnCapture->SetFocus();
    m_initialising = false;
    return true;
}

// Makes the row of buttons and disk options itself and leaves the pages to lxSFFTabs, which sits
// on its own panel below them. False from CreatePages goes straight back to Init, which shows the
// message.
bool lxSFFDialog::CreateControls()
{
    const LXApp& app = wxGetApp();
    const wxFont font = LXDialogFont();
    auto dark = [&](wxWindow* w) {
        w->SetFont(font);
        w->SetBackgroundColour(app.m_tabColour);
        w->SetForegroundColour(app.m_textColour);
    };
    auto light = [&](wxWindow* w) {
        w->SetFont(font);
        w->SetBackgroundColour(app.m_pageColour);
        w->SetForegroundColour(app.m_textColour);
    };
    m_okButton = new wxButton(this, LXSFFId::kOk, m_mode == 2 ? "Develop Multispectral" : "OK", wxPoint(10, 10),
                              wxSize(140, -1));
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(160, 10), wxSize(140, -1));
    m_diskWarning = new wxCheckBox(this, wxID_ANY, "Display warning if free disk space less than:", wxPoint(320, 14),
                                   wxSize(300, -1));
    m_diskThreshold = new wxChoice(this, wxID_ANY, wxPoint(625, 10), wxSize(65, -1));
    // The number itself is stored in the pointer value, so nothing is allocated and nothing has to
    // be freed. OnOK casts it back the same way.
    for (int gb : kThresholds)
        m_diskThreshold->Append(wxString::Format("%d GB", gb), reinterpret_cast<void*>(static_cast<wxIntPtr>(gb)));
    m_savingLog = new wxCheckBox(this, wxID_ANY, "File saving log", wxPoint(10, 40));
    m_processingLog = new wxCheckBox(this, wxID_ANY, "File processing log", wxPoint(160, 40));
    m_panel = new wxPanel(this, wxID_ANY, wxPoint(10, 50), wxSize(710, 680),
                          wxTAB_TRAVERSAL | wxBORDER_NONE | wxCLIP_CHILDREN);
    m_tabs = new lxSFFTabs(m_panel, wxID_ANY, wxPoint(0, 0), wxSize(710, 680));
    dark(m_okButton);
    dark(m_cancelButton);
    dark(m_diskThreshold);
    light(m_diskWarning);
    light(m_savingLog);
    light(m_processingLog);
    light(m_panel);
    if (!m_tabs->CreatePages(m_mode, m_eventValue))
        return false;
    if (m_mode == 2) {
        // The develop set-up's page is shorter by the lifted band (the fitting still grows the
        // dialog where the toolkit's fonts need room).
        const wxSize lift(0, lxSFFTabs::kDevelopLift);
        // Panel, tabs and dialog lose the same height, so the margins around the page stay as they
        // were; shrinking one alone would cut the page off or leave an empty strip.
        m_panel->SetSize(m_panel->GetSize() - lift);
        m_tabs->SetSize(m_tabs->GetSize() - lift);
        SetSize(GetSize() - lift);
        // SetSize keeps the top left corner in place, so the shorter dialog has to be centred
        // again.
        Centre(wxBOTH);
    }
    return true;
}

// ---- Settings transfer ------------------------------------------------------------------

bool lxSFFDialog::LoadFileSettings()
{
    // Both names are references to the application's live settings, not copies. Most lines read
    // from them, but the daily folder name and the clamped IPTC lengths are written back during
    // loading.
    LXApp& app = wxGetApp();
    LXfileSettings& s = app.m_fileSettings;
    LXflatsSettings& f = s.flats;
    m_tileAppendToFileName = s.tileNaming;
    m_tileSubFolder = s.tileFolders;
    m_tileAppendToAutoFolder = s.tileInFolderName;
    m_tileSwapColRow = s.tileRowFirst;
    // Tiles count from 1, so a stored 0 becomes 1. The upper ends come later: ValidateCurrentTile
    // limits the current tile to column 18 and row 6, and FillTilePage limits just the items it
    // selects for the grid size.
    m_tileColumns = std::max<std::uint8_t>(s.tileColumns, 1);
    m_tileRows = std::max<std::uint8_t>(s.tileRows, 1);
    m_tileColumn = std::max<std::uint8_t>(s.tileColumn, 1);
    m_tileRow = std::max<std::uint8_t>(s.tileRow, 1);
    m_compress = s.m_compress;

    m_captureFolderBase = LoadBase(s.captureBase, sizeof s.captureBase, true);
    m_captureAutoFolders = s.captureAuto;
    std::copy(std::begin(s.captureParts), std::end(s.captureParts), m_captureSubFolders);
    m_captureFlats = s.flatsCapture;
    m_spectralReflectance = f.m_spectralReflectance;
    // The reflectance is stored as a whole number of hundredths: 113 is shown as 1.13, and
    // StoreFileSettings multiplies by 100 again.
    m_reflectance = f.m_reflectancePercent / 100.0;

    m_flatsFolderBase = LoadBase(f.flatsBase, sizeof f.flatsBase, true);
    // Two flats paths are kept. The base is where new flats captures are filed; m_flatsFolder is a
    // chosen folder of existing flats, shown while flats capture is off. A chosen folder that is
    // empty or no longer exists gives way to the base.
    m_flatsFolder = LXLoadNarrow(f.flatsFolderPath);
    if (m_flatsFolder.empty() || !FolderExists(m_flatsFolder))
        m_flatsFolder = m_flatsFolderBase;
    m_flatsAutoFolders = f.flatsAuto;
    std::copy(std::begin(f.flatsParts), std::end(f.flatsParts), m_flatsSubFolders);
    m_flattenOnCapture = s.m_flattenOnCapture;
    m_flattenedFolderBase = LoadBase(f.flattenedBase, sizeof f.flattenedBase, true);
    m_flattenedAutoFolders = f.flattenedAuto;
    std::copy(std::begin(f.flattenedParts), std::end(f.flattenedParts), m_flattenedSubFolders);
    m_flatsMsb = f.m_flatsMsb;

    m_processedFolderBase = LoadBase(s.processedBase, sizeof s.processedBase, true);
    m_processedFolder = LXLoadNarrow(s.processedPath);
    m_processOnCapture = s.m_processOnCapture;
    m_processFlattened = s.m_processFlattened;
    m_processedAutoFolders = s.processedAuto;
    std::copy(std::begin(s.processedParts), std::end(s.processedParts), m_processedSubFolders);
    m_processedJpegQuality = s.processedFormat;
    m_processed16Bit = s.m_processed16Bit;

    m_lowResFolderBase = LoadBase(s.lowresBase, sizeof s.lowresBase, true);
    m_lowResMode = s.m_lowResMode;
    m_lowResAutoFolders = s.lowresAuto;
    std::copy(std::begin(s.lowresParts), std::end(s.lowresParts), m_lowResSubFolders);
    m_lowResJpegQuality = s.lowresFormat;

    m_clientFolderMode = s.clientNameSource;
    m_clientModePrevious = m_clientFolderMode;
    m_clientIptcField1 = s.clientIptcFields[0];
    m_clientIptcField2 = s.clientIptcFields[1];
    // 255 marks a position that has not been found. If the lookup leaves it so, fillParts in
    // FillControls replaces it by 1, as it does with values outside 1 to 127.
    m_clientOrder1 = m_clientOrder2 = 255;
    app.GetCustomFieldOrder(m_clientIptcField1, m_clientOrder1);
    app.GetCustomFieldOrder(m_clientIptcField2, m_clientOrder2);
    m_clientIptcChars1 = Signed(s.clientIptcLengths[0]);
    m_clientIptcChars2 = Signed(s.clientIptcLengths[1]);
    ClampCounts(m_clientIptcChars1, m_clientIptcChars2, 31);
    // The clamped lengths go back to the live settings because StoreFileSettings compares the copy
    // with them. Left unclamped, they would differ from the copy and look like an edit, which can
    // restart the file counter.
    s.clientIptcLengths[0] = static_cast<std::uint8_t>(m_clientIptcChars1);
    s.clientIptcLengths[1] = static_cast<std::uint8_t>(m_clientIptcChars2);

    m_fileNameFromIptc = s.fileIptcSource;
    m_fileNameIptcField1 = s.fileIptcFields[0];
    m_fileNameIptcField2 = s.fileIptcFields[1];
    m_fileNameOrder1 = m_fileNameOrder2 = 255;
    app.GetCustomFieldOrder(m_fileNameIptcField1, m_fileNameOrder1);
    app.GetCustomFieldOrder(m_fileNameIptcField2, m_fileNameOrder2);
    m_fileNameIptcChars1 = Signed(s.fileIptcLengths[0]);
    m_fileNameIptcChars2 = Signed(s.fileIptcLengths[1]);
    ClampCounts(m_fileNameIptcChars1, m_fileNameIptcChars2, 63);
    s.fileIptcLengths[0] = static_cast<std::uint8_t>(m_fileNameIptcChars1);
    s.fileIptcLengths[1] = static_cast<std::uint8_t>(m_fileNameIptcChars2);

    m_fileNumberAlpha = s.letterSuffix != 0 ? 1 : 0;
    m_fileNumberDigits = s.digitCount;
    m_resetOnNewName = s.restartSuffix;
    m_appendDateTime = s.stampTagOn;
    // Takes a run of neighbouring bytes from m_entryField1Shown on as one block, as long as
    // m_entryFields; StoreFileSettings writes it back to the same place. The members covered must
    // therefore stay next to each other and in order in LXfileSettings. Bytes 2 and 3 of the block
    // are used there as the IPTC fields behind the two client parts.
    std::memcpy(m_entryFields.data(), reinterpret_cast<const char*>(&s) + offsetof(LXfileSettings, m_entryField1Shown),
                m_entryFields.size());

    if (LXLoadNarrow(s.dailyFolderName).empty())
        LXStoreNarrow(s.dailyFolderName, app.m_dailyPrefix + DateStamp());
    // The two names start equal, so StoreFileSettings sees no change of the daily folder until
    // OnToday sets them apart. Reading the name back from the settings gives the text as its field
    // holds it, also when it was made up just above.
    m_dailyFolder = m_previousDailyFolder = LXLoadNarrow(s.dailyFolderName);
    m_clientFolder = LXLoadNarrow(s.clientName);
    m_clientFolderIptc = LXLoadNarrow(s.iptcClientName);
    m_fileName = LXLoadNarrow(s.fileBaseName);
    m_fileNameIptc = LXLoadNarrow(s.iptcFileBaseName);
    m_fileNumber = s.suffixNumber;
    m_fileLetter = s.suffixLetter;
    m_importListFile = LXLoadNarrow(app.m_importListFile);
    m_importHeader = LXLoadNarrow(f.m_importHeader);
    m_importSelection = LXLoadNarrow(f.m_importSelection);
    return true;
}

// Init calls this in whatever mode the dialog was opened, so it reads the application's settings
// directly and does not rely on LoadFileSettings having run. It does rely on the wavelength lists:
// m_bandPictured and m_filePrefix are filled while they are built.
bool lxSFFDialog::LoadCalibrateSettings()
{
    LXApp& app = wxGetApp();
    const LXfileSettings& s = app.m_fileSettings;
    LXcalibrateSettings& c = app.m_calibrateSettings;
    m_captureTargets = s.targetCapture;
    m_targetFolderBase = LoadBase(c.targetBase, sizeof c.targetBase, false);
    m_targetFolder = LXLoadNarrow(c.targetFolderPath);
    if (m_targetFolder.empty() || !FolderExists(m_targetFolder))
        m_targetFolder = m_targetFolderBase;
    m_targetAutoFolders = c.targetAuto;
    std::copy(std::begin(c.targetParts), std::end(c.targetParts), m_targetSubFolders);

    m_developOnCapture = c.m_developOnCapture;
    m_multispectralDisplay = app.m_multispectralDisplay;
    m_colorCalibrationFile = LXLoadNarrow(c.m_colorCalibrationFile);
    // A stored value other than 1 counts as off, so the copy holds 0 or 1 from here on.
    m_whiteBalance = c.m_whiteBalance == 1 ? 1 : 0;
    m_multispectral16Bit = c.m_multispectral16Bit == 1 ? 1 : 0;
    m_whiteBalanceFolder = LXLoadNarrow(c.whiteBalanceFolder);
    m_whiteBalanceFile = LXLoadNarrow(c.whiteBalanceFile);
    m_whiteBalanceNote = LXLoadNarrow(c.bandNamePrefix);
    // The flags of the 64 bands are copied whatever the length of the list; StoreCalibrateSettings
    // later clears the ones past its end.
    for (int i = 0; i < 64; ++i)
        m_wavelengthFlags[i] = c.bandSelection[i];
    // Opened by an N-shot run's "Multispectral develop on capture": the run's bands, the
    // pictures that carry a band number, are the ones to develop, and come ticked.
    if (m_mode == 2 && m_eventValue == 1)
        for (int i = 0; i < 64; ++i)
            m_wavelengthFlags[i] = m_bandPictured[i];

    // The folder is chosen in steps, a later one overriding an earlier one. The stored picture
    // folder is the start; a develop set-up opened with event value 0 takes its own stored output
    // folder instead, and if the current picture names a processed folder, that one wins.
    m_colorFolder = LXLoadNarrow(s.processedPath);
    if (m_mode == 2 && m_eventValue == 0) {
        m_colorFolder = LXLoadNarrow(c.m_outputFolder);
        if (app.PictureCount() > 0) {
            if (LXpicture* current = app.GetPicture(app.m_currentPicture)) {
                wxString folder = FolderPart(LXLoadNarrow(current->m_header.m_fileSettings.processedPath));
                if (!folder.empty())
                    m_colorFolder = folder;
            }
        }
    }
    m_outputColorSpace = c.m_outputColorSpace;
    m_outputJpegQuality = c.m_outputJpegQuality;
    m_useFilePrefix = c.m_useFilePrefix;

    // Removing the suffix before adding it keeps it from doubling: "Page_LXC" becomes "Page" and
    // then "Page_LXC" again. A prefix that was nothing but the suffix ends up empty and is
    // replaced by the untitled name. The result goes to the live settings here already, not just
    // at OK.
    wxString name = m_filePrefix;
    name.Replace("_LXC", wxString());
    if (name.empty())
        name = app.m_untitledName;
    name += "_LXC";
    m_outputColorFile = name;
    LXStoreNarrow(c.m_outputColorFile, m_outputColorFile);
    return true;
}

// Writes the copy to the live settings in the numbered steps. The comparisons have to come before
// the first write, as they need the old values. Later steps rely on earlier ones: the tile numbers
// and the import selection must be stored before the client name is built from them, and that name
// must exist before the client folder is stored. OnOK has refused folders that are too long by the
// time this runs.
bool lxSFFDialog::StoreFileSettings()
{
    LXApp& app = wxGetApp();
    LXfileSettings& s = app.m_fileSettings;
    LXflatsSettings& f = s.flats;
    // A group whose Autofolders are off is stored with three zeros, although the copy may still
    // hold its former codes: off with 1, 3, 0 gives 0, 0, 0. The capture comparison below uses the
    // same rule, so leftover codes of a group that was off before do not count as a change.
    const auto levels = [](std::uint8_t on, const std::uint8_t (&parts)[3], int i) -> std::uint8_t {
        return on ? parts[i] : 0;
    };

    // What changed, before anything is written.
    const bool counterSet = (m_fileNumber != s.suffixNumber || m_fileLetter != s.suffixLetter) &&
                            (m_fileNumber == 1 || m_fileLetter == 'A');
    const bool tilePositionChanged = m_tileColumn != s.tileColumn || m_tileRow != s.tileRow;
    bool tileChanged = false;
    if (m_clientFolderMode == 2) {
        // What follows "-V-" or "-R-" is cut off before the search for "-D", so a "-D" found only
        // behind such a marker does not count. "Page-V-D1" is searched as "Page", has no "-D" left
        // and has its name built anew.
        wxString client = m_clientFolder;
        const int v = client.Find("-V-");
        if (v != wxNOT_FOUND)
            client = client.Left(v);
        const int r = client.Find("-R-");
        if (r != wxNOT_FOUND)
            client = client.Left(r);
        tileChanged = m_importSelection != LXLoadNarrow(f.m_importSelection) ||
                      m_importHeader != LXLoadNarrow(f.m_importHeader) || !client.Contains("-D") ||
                      tilePositionChanged || counterSet;
    }
    bool captureLevelsChanged = m_captureAutoFolders != s.captureAuto;
    for (int i = 0; i < 3; ++i)
        captureLevelsChanged |= levels(m_captureAutoFolders, m_captureSubFolders, i) != s.captureParts[i];
    // Gathers what changes the place of the captures, while fileNameChanged gathers what changes
    // their names. The two serve one decision, whether step 10 restarts the counter.
    const bool nameChanged =
        m_captureFolderBase != LXLoadNarrow(s.captureBase) || captureLevelsChanged ||
        m_captureFlats != s.flatsCapture || m_captureTargets != s.targetCapture || tileChanged ||
        m_clientFolder != LXLoadNarrow(s.clientName) || m_clientFolderMode != s.clientNameSource ||
        m_dailyFolder != m_previousDailyFolder || m_clientIptcChars1 != Signed(s.clientIptcLengths[0]) ||
        m_clientIptcChars2 != Signed(s.clientIptcLengths[1]) || m_clientIptcField1 != s.clientIptcFields[0] ||
        m_clientIptcField2 != s.clientIptcFields[1];
    const bool fileNameChanged =
        m_fileName != LXLoadNarrow(s.fileBaseName) || m_fileNameFromIptc != s.fileIptcSource ||
        m_fileNameIptcChars1 != Signed(s.fileIptcLengths[0]) || m_fileNameIptcChars2 != Signed(s.fileIptcLengths[1]) ||
        m_fileNameIptcField1 != s.fileIptcFields[0] || m_fileNameIptcField2 != s.fileIptcFields[1];

    // 1-2. Tiles, compression, base folders.
    const auto storeTiles = [&] {
        s.tileNaming = m_tileAppendToFileName;
        s.tileFolders = m_tileSubFolder;
        s.tileInFolderName = m_tileAppendToAutoFolder;
        s.tileRowFirst = m_tileSwapColRow;
        s.tileColumns = m_tileColumns;
        s.tileRows = m_tileRows;
        s.tileColumn = m_tileColumn;
        s.tileRow = m_tileRow;
    };
    // BuildTileClientName reads the tile numbers from the settings and not from the copy, so they
    // must be stored before it is called.
    storeTiles();
    s.m_compress = m_compress;
    LXStoreNarrow(s.captureBase, m_captureFolderBase);
    LXStoreNarrow(s.processedBase, m_processedFolderBase);
    LXStoreNarrow(s.lowresBase, m_lowResFolderBase);
    LXStoreNarrow(f.flatsBase, m_flatsFolderBase);
    LXStoreNarrow(f.flattenedBase, m_flattenedFolderBase);
    LXStoreNarrow(f.flatsFolderPath, m_flatsFolder);

    // 3-5. Switches and levels of the folder groups.
    s.captureAuto = m_captureAutoFolders;
    // Goes through the same rule as the comparison above, so a capture scheme stored now compares
    // equal the next time the dialog opens and is left alone.
    for (int i = 0; i < 3; ++i)
        s.captureParts[i] = levels(m_captureAutoFolders, m_captureSubFolders, i);
    s.flatsCapture = m_captureFlats;
    f.m_spectralReflectance = m_spectralReflectance;
    // Rounded: a two-decimal value such as 1.13 is not exactly representable, and truncation
    // would store one hundredth less.
    f.m_reflectancePercent = static_cast<std::int16_t>(std::lround(m_reflectance * 100.0));
    f.flatsAuto = m_flatsAutoFolders;
    for (int i = 0; i < 3; ++i)
        f.flatsParts[i] = levels(m_flatsAutoFolders, m_flatsSubFolders, i);
    // The time is renewed on each OK while flats capture is on and otherwise stays as it was;
    // StoreCalibrateSettings treats the target time alike.
    if (m_captureFlats)
        s.flatsFolderTime = static_cast<std::int32_t>(GetTimeStamp());
    s.m_flattenOnCapture = m_flattenOnCapture;
    f.flattenedAuto = m_flattenedAutoFolders;
    for (int i = 0; i < 3; ++i)
        f.flattenedParts[i] = levels(m_flattenedAutoFolders, m_flattenedSubFolders, i);
    f.m_flatsMsb = m_flatsMsb;
    f.m_flatsOptionA = 1;
    f.m_flatsOptionB = 1;
    s.m_processOnCapture = m_processOnCapture;
    s.m_processFlattened = m_processFlattened;
    s.processedAuto = m_processedAutoFolders;
    for (int i = 0; i < 3; ++i)
        s.processedParts[i] = levels(m_processedAutoFolders, m_processedSubFolders, i);
    s.processedFormat = m_processedJpegQuality;
    s.m_processed16Bit = m_processed16Bit;
    s.m_lowResMode = m_lowResMode;
    s.lowresAuto = m_lowResAutoFolders;
    for (int i = 0; i < 3; ++i)
        s.lowresParts[i] = levels(m_lowResAutoFolders, m_lowResSubFolders, i);
    s.lowresFormat = m_lowResJpegQuality;

    // 6. A tile capture from the imported list gets its client name.
    if (m_clientFolderMode == 2 && tileChanged) {
        // The name is built from the stored selection, so these three go to the settings first.
        // When nothing about the tile has changed, the whole step is left out and the client name
        // keeps its old tags.
        LXStoreNarrow(f.m_importHeader, m_importHeader);
        LXStoreNarrow(f.m_importSelection, m_importSelection);
        LXStoreNarrow(app.m_importListFile, m_importListFile);
        storeTiles();
        BuildTileClientName(s);
    }

    // 7-9. Client folder and file name parts.
    if (m_clientFolderMode == 1) {
        // The copy holds the positions in the field lists, and the settings want the IPTC field
        // numbers, so the positions are translated here. In the other client modes the lengths and
        // fields are zeroed, which also makes step 13 pass over both parts.
        s.clientIptcLengths[0] = static_cast<std::uint8_t>(m_clientIptcChars1);
        s.clientIptcLengths[1] = static_cast<std::uint8_t>(m_clientIptcChars2);
        app.GetCustomFieldIndex(m_clientOrder1, s.clientIptcFields[0]);
        app.GetCustomFieldIndex(m_clientOrder2, s.clientIptcFields[1]);
    } else {
        s.clientIptcLengths[0] = s.clientIptcLengths[1] = 0;
        s.clientIptcFields[0] = s.clientIptcFields[1] = 0;
    }
    s.clientNameSource = m_clientFolderMode;
    // In imported-list mode m_clientFolder may have been replaced by BuildTileClientName a moment
    // ago, so this line has to stay behind step 6.
    LXStoreNarrow(s.clientName, m_clientFolder);
    LXStoreNarrow(s.dailyFolderName, m_dailyFolder);
    LXStoreNarrow(s.iptcClientName, m_clientFolderIptc);
    s.fileIptcSource = m_fileNameFromIptc;
    // Unlike the client parts, the file-name parts are left in the settings when the switch is
    // off, so turning it on again finds the former fields and lengths.
    if (m_fileNameFromIptc) {
        s.fileIptcLengths[0] = static_cast<std::uint8_t>(m_fileNameIptcChars1);
        s.fileIptcLengths[1] = static_cast<std::uint8_t>(m_fileNameIptcChars2);
        app.GetCustomFieldIndex(m_fileNameOrder1, s.fileIptcFields[0]);
        app.GetCustomFieldIndex(m_fileNameOrder2, s.fileIptcFields[1]);
    }
    LXStoreNarrow(s.fileBaseName, m_fileName);
    LXStoreNarrow(s.iptcFileBaseName, m_fileNameIptc);

    // 10. The counter.
    if (((nameChanged || fileNameChanged) && m_resetOnNewName) || tilePositionChanged) {
        // A move to another tile restarts the counter even when "reset on new name" is off; a
        // changed folder or file name does so just when it is on. Number and letter are reset
        // together, so whichever of the two is in use begins at its start.
        m_fileNumber = 1;
        m_fileLetter = 'A';
    }
    s.suffixNumber = m_fileNumber;
    // The letter is stored as 'A' when the copy has none, so the settings do not receive a zero
    // letter from here.
    s.suffixLetter = m_fileLetter != 0 ? m_fileLetter : 'A';
    s.letterSuffix = m_fileNumberAlpha;
    s.digitCount = m_fileNumberDigits;
    s.restartSuffix = m_resetOnNewName;

    // 11. Day Entered (only after "Today"; otherwise the field keeps its date) and the IPTC set.
    if (!m_dayEntered.empty())
        app.SetIptcField(app.m_iptcMeta, 6, m_dayEntered);
    // A failure here does not undo or stop the OK: the message is shown and the remaining steps
    // follow.
    if (!app.StoreCurrentIptcSet(&app.m_iptcMeta))
        LXMessageBox("The IPTC sets file could not be written; the current IPTC set is kept in memory only.",
                     kCaption, wxOK | wxICON_ERROR | wxCENTRE, this);

    // 12. Date and time in the name; the entry-field bytes as they were.
    if (m_tabs != nullptr)
        m_appendDateTime = m_tabs->m_appendDateTime->GetValue() ? 1 : 0;
    // The date and time box has no entry in the event table, so its state is fetched from the
    // control just above, at the moment of storing.
    s.stampTagOn = m_appendDateTime;
    std::memcpy(reinterpret_cast<char*>(&s) + offsetof(LXfileSettings, m_entryField1Shown), m_entryFields.data(),
                m_entryFields.size());

    // 13. An IPTC-derived client part whose field is empty: the capture bar's entry field that
    // fills it gets "untitled", unless the user typed something there.
    if (m_clientFolderMode != 0) {
        const std::uint8_t clientFields[2] = {s.clientIptcFields[0], s.clientIptcFields[1]};
        const int counts[2] = {Signed(s.clientIptcLengths[0]), Signed(s.clientIptcLengths[1])};
        // Imported-list mode comes here as well, but step 7 has set its two lengths to 0, so the
        // test on the count skips both parts. With an IPTC client folder, a part with a length
        // above 0 and no text goes on to its entry field.
        for (int i = 0; i < 2; ++i) {
            wxString part;
            app.GetNameComponent(app.m_iptcMeta, clientFields[i], part);
            if (!part.empty() || counts[i] <= 0)
                continue;
            const int entryField = m_entryFields[2 + i];
            wxString typed;
            app.GetNameComponent(app.m_iptcMeta, entryField, typed);
            if (entryField < kLXIptcFieldCount && typed.empty())
                app.SetIptcField(app.m_iptcMeta, entryField, app.m_untitledName);
        }
    }
    return true;
}

// Builds the client folder from selection, tile and tags: "Box1-" with column 3 and row 2 gives
// the prefix "Box1-C03-R02-", and a selection containing "Fg000" gets "C00-R00-" whatever the tile
// is. The prefix is cut at 31 bytes, so a selection of up to 23 leaves the eight characters of the
// tile whole. Prefix and tags together are cut at 63. The result is left in m_clientFolder, for
// StoreFileSettings to store.
void lxSFFDialog::BuildTileClientName(LXfileSettings& settings)
{
    const LXflatsSettings& f = settings.flats;
    const wxString selection = LXLoadNarrow(f.m_importSelection);
    wxString column = "C00", row = "R00";
    if (!selection.Contains("Fg000")) {
        column = wxString::Format("C%02d", settings.tileColumn);
        row = wxString::Format("R%02d", settings.tileRow);
    }
    const wxString prefix = Cut(selection + column + "-" + row + "-", 31);
    LXStoreNarrow(settings.msPrefix, prefix);
    wxString tags;
    DateTimeTags(0, tags);
    m_clientFolder = Cut(prefix + tags, 63);
}

// OnOK calls this in each mode, after StoreFileSettings in mode 0 and alone otherwise. It writes
// to the calibration settings, to the target switch in the file settings and to the display option
// of the application.
bool lxSFFDialog::StoreCalibrateSettings()
{
    LXApp& app = wxGetApp();
    LXfileSettings& s = app.m_fileSettings;
    LXcalibrateSettings& c = app.m_calibrateSettings;
    const auto storeTarget = [&] {
        c.targetAuto = m_targetAutoFolders;
        for (int i = 0; i < 3; ++i)
            c.targetParts[i] = m_targetAutoFolders ? m_targetSubFolders[i] : 0;
    };
    s.targetCapture = m_captureTargets;
    storeTarget();
    if (m_captureTargets)
        s.targetFolderTime = static_cast<std::int32_t>(GetTimeStamp());
    c.m_developOnCapture = m_developOnCapture;
    app.m_multispectralDisplay = m_multispectralDisplay;
    LXStoreNarrow(c.m_colorCalibrationFile, m_colorCalibrationFile);
    c.m_whiteBalance = m_whiteBalance;
    c.m_multispectral16Bit = m_multispectral16Bit == 1 ? 1 : 0;
    LXStoreNarrow(c.whiteBalanceFolder, m_whiteBalanceFolder);
    LXStoreNarrow(c.whiteBalanceFile, m_whiteBalanceFile);
    // Bands past the end of the list are stored as 0. With eight bands listed, flags 8 to 63 are
    // cleared, so bands ticked for a longer list earlier do not stay selected out of sight.
    for (int i = 0; i < 64; ++i)
        c.bandSelection[i] = i < m_wavelengthCount ? m_wavelengthFlags[i] : 0;
    LXStoreNarrow(c.targetBase, m_targetFolderBase);
    LXStoreNarrow(c.targetFolderPath, m_targetFolder);
    storeTarget();
    c.m_outputColorSpace = m_outputColorSpace;
    c.m_outputJpegQuality = m_outputJpegQuality;
    c.m_useFilePrefix = m_useFilePrefix;
    // OnOK puts the same name together to check its length, so a change to the rule has to be made
    // in both places. The suffix is added when it is missing: "Page" is stored as "Page_LXC", and
    // "Page_LXC" stays as it is.
    wxString name = m_useFilePrefix ? m_filePrefix : m_outputColorFile;
    if (!name.Contains("_LXC"))
        name += "_LXC";
    LXStoreNarrow(c.m_outputColorFile, name);
    // The output folder belongs to the develop set-up opened with event value 0. It is loaded,
    // length-checked and stored under this same condition, and otherwise the stored folder is left
    // alone.
    if (m_mode == 2 && m_eventValue == 0)
        LXStoreNarrow(c.m_outputFolder, m_colorFolder);
    return true;
}

// ---- OK -----------------------------------------------------------------------------------

bool lxSFFDialog::CheckFolderFits(const wxString& folder, std::size_t bytes, const wxString& what)
{
    // The message is shown here, so callers just return on false. OnOK joins its checks with "or",
    // which stops at the first failure, so the user gets one message at a time.
    if (FitsBytes(folder, bytes))
        return true;
    LXMessageBox(wxString::Format("The %s is too long to be stored (at most %zu bytes):\n", what, bytes) + folder,
                 kCaption, wxOK | wxICON_ERROR | wxCENTRE, this);
    return false;
}

// Works in three stages. The checks come first, and a failed one returns with the dialog open and
// the settings as they were. Then the copy is stored. Last, in mode 0, the folders are resolved
// from the stored settings and created, and the dialog ends with kReadFolder.
void lxSFFDialog::OnOK(wxCommandEvent&)
{
    LXApp& app = wxGetApp();
    // Nothing is stored while a folder of the copy does not fit its field.
    if (m_mode == 0 &&
        (!CheckFolderFits(m_captureFolderBase, 2007, "capture folder") ||
         !CheckFolderFits(m_processedFolderBase, 2007, "picture folder") ||
         !CheckFolderFits(m_lowResFolderBase, 2007, "low-res folder") ||
         !CheckFolderFits(m_flatsFolderBase, 255, "flats folder") || !CheckFolderFits(m_flatsFolder, 511, "flats folder") ||
         !CheckFolderFits(m_flattenedFolderBase, 255, "flattened folder") ||
         !CheckFolderFits(m_importListFile, 1023, "import file")))
        return;
    if (!CheckFolderFits(m_targetFolderBase, 255, "target folder") || !CheckFolderFits(m_targetFolder, 511, "target folder"))
        return;
    // No handler follows the typing in this field, so the name is taken from it here. Blanks at
    // both ends are dropped first, so a name of blanks alone counts as empty and is refused below.
    // With the prefix in use the field shows a placeholder and must not be read.
    if (m_tabs != nullptr && !m_useFilePrefix)
        m_outputColorFile = m_tabs->m_outputFileText->GetValue().Strip(wxString::both);
    if (!m_useFilePrefix && m_outputColorFile.empty()) {
        LXMessageBox("Please enter a name for the output color file.", kCaption, wxOK | wxICON_ERROR | wxCENTRE, this);
        return;
    }
    {
        // The name is checked with its suffix, as it will be stored: 252 bytes without the suffix
        // become 256 and are refused, 251 just fit.
        wxString name = m_useFilePrefix ? m_filePrefix : m_outputColorFile;
        if (!name.Contains("_LXC"))
            name += "_LXC";
        if (!CheckFolderFits(name, 255, "output color file name") ||
            !CheckFolderFits(m_whiteBalanceFolder, 767, "white balance folder") ||
            (m_mode == 2 && m_eventValue == 0 && !CheckFolderFits(m_colorFolder, 255, "color folder")))
            return;
    }

    app.m_diskSpaceWarning = m_diskWarning->GetValue() ? 1 : 0;
    const int item = m_diskThreshold->GetSelection();
    if (item != wxNOT_FOUND)
        app.m_diskSpaceThresholdGB =
            static_cast<double>(reinterpret_cast<wxIntPtr>(m_diskThreshold->GetClientData(static_cast<unsigned>(item))));
    app.m_fileSavingLog = m_savingLog->GetValue() ? 1 : 0;
    app.m_fileProcessingLog = m_processingLog->GetValue() ? 1 : 0;
    // The tile table lies at an odd place of the packed preferences: its states are reached by
    // index, never through a reference or pointer to one.
    bool selected = false;
    // Keeps the first selected tile and clears later ones, so the states 1, 0, 1, 2 become 1, 0,
    // 0, 2. Tiles that are done keep their state.
    for (std::size_t i = 0; i < sizeof(app.m_tileStates) / sizeof(app.m_tileStates[0]); ++i) {
        if (app.m_tileStates[i] != 1)
            continue;
        if (selected)
            app.m_tileStates[i] = 0;
        selected = true;
    }

    // In these modes the file settings were not loaded into the copy, and storing them would
    // overwrite the real ones with starting values. So the calibration part alone is stored and no
    // folder is resolved or created.
    if (m_mode != 0) {
        StoreCalibrateSettings();
        app.CopyMetadataBlocks(true);
        EndModal(kDevelopMultispectral);
        return;
    }

    StoreFileSettings();
    StoreCalibrateSettings();
    // These calls work on the application's own settings and so must follow both stores. The
    // client name can be a level of a folder path, so the names are built before the folders are
    // resolved.
    app.BuildIptcClientName(nullptr, nullptr);
    app.BuildIptcBaseName(nullptr, nullptr);
    app.ResolveProcessedFolder(nullptr);
    app.ResolveCaptureFolder(nullptr);
    // The flats and target folders are resolved just when their capture is on; the short-circuit
    // leaves the call out otherwise, and the result then counts as not resolved.
    const bool flats = m_captureFlats != 0, targets = m_captureTargets != 0;
    const bool flatsResolved = flats && app.ResolveFlatsFolder(nullptr, nullptr);
    app.ResolveFlattenedFolder(nullptr, nullptr);
    const bool targetsResolved = targets && app.ResolveTargetFolder(nullptr);

    // A folder that cannot be made, or whose path the working folder cannot hold, is named; it is
    // not made and the working folder stays where it was.
    const auto makeWorking = [&](const wxString& folder) {
        // The length is tested with the closing separator added and one byte kept back for the
        // terminator. Testing before creating means that a path too long to be used leaves no
        // folder behind.
        wxString working = folder;
        EnsureTrailingBackslash(working);
        if (!CheckFolderFits(working, sizeof app.m_workingPath - 1, "working folder"))
            return;
        if (!MakeDirectories(folder)) {
            LXMessageBox("The folder could not be created:\n" + folder, kCaption, wxOK | wxICON_ERROR | wxCENTRE, this);
            return;
        }
        app.SetWorkingFolder(folder);
    };
    makeWorking(app.m_captureFolderPath);
    app.CopyMetadataBlocks(false);
    // Runs after the capture folder, so a flats or target folder that can be made takes over from
    // it as the working folder. If it cannot be made, the capture folder remains.
    if (flatsResolved)
        makeWorking(app.m_flatsFolderPath);
    if (targetsResolved)
        makeWorking(app.m_targetFolderPath);
    // The dialog closes even when a folder could not be made, because the settings are stored by
    // now and the user has been told.
    EndModal(kReadFolder);
}

// ---- Control changes ----------------------------------------------------------------------

void lxSFFDialog::OnControlChange(wxCommandEvent& event)
{
    // Setting controls during Init can raise events while the copy and the controls do not yet
    // agree; they are dropped here.
    if (m_initialising || m_tabs == nullptr)
        return;
    const int id = event.GetId();
    // Each phase takes the ids of its own controls and leaves the others to the next.
    using Phase = bool (lxSFFDialog::*)(int);
    // A phase returns true when the id was its own, which ends the search. A new control therefore
    // needs an entry in the event table and a phase that answers for it; without the second its
    // events arrive here and have no effect.
    static constexpr Phase kPhases[] = {&lxSFFDialog::StoreSwitch,      &lxSFFDialog::ChangeFolderGroup,
                                        &lxSFFDialog::ChangeOutputFormat, &lxSFFDialog::ChangeClientFolder,
                                        &lxSFFDialog::ChangeNamePart,   &lxSFFDialog::ChangeFileName,
                                        &lxSFFDialog::ChangeFileNumber, &lxSFFDialog::ChangeCalibrate,
                                        &lxSFFDialog::ChangeTileGrid};
    for (Phase phase : kPhases)
        if ((this->*phase)(id))
            return;
}

bool lxSFFDialog::StoreSwitch(int id)
{
    // The check boxes whose state the copy takes and nothing else follows from.
    struct Switch {
        int id;
        std::uint8_t lxSFFDialog::*value;
        wxCheckBox* lxSFFTabs::*box;
    };
    // Each row ties an id to a byte of the copy and to its box through member pointers, so a
    // further check box without side effects needs no more code than a row. A box that affects
    // other controls belongs in one of the later phases.
    static const Switch kSwitches[] = {
        {LXSFFId::kCompress, &lxSFFDialog::m_compress, &lxSFFTabs::m_compress},
        {LXSFFId::kMsb, &lxSFFDialog::m_flatsMsb, &lxSFFTabs::m_msb},
        {LXSFFId::kSpectralReflectance, &lxSFFDialog::m_spectralReflectance, &lxSFFTabs::m_spectralReflectance},
        {LXSFFId::kProcessed16Bit, &lxSFFDialog::m_processed16Bit, &lxSFFTabs::m_processed16Bit},
        {LXSFFId::kResetOnNewName, &lxSFFDialog::m_resetOnNewName, &lxSFFTabs::m_resetOnNewName},
        {LXSFFId::kDevelopOnCapture, &lxSFFDialog::m_developOnCapture, &lxSFFTabs::m_developOnCapture},
        {LXSFFId::kMultispectralDisplay, &lxSFFDialog::m_multispectralDisplay, &lxSFFTabs::m_multispectralDisplay},
        {LXSFFId::kTileSubFolder, &lxSFFDialog::m_tileSubFolder, &lxSFFTabs::m_tileSubFolder},
        {LXSFFId::kTileAppendToAutoFolder, &lxSFFDialog::m_tileAppendToAutoFolder,
         &lxSFFTabs::m_tileAppendToAutoFolder},
        {LXSFFId::kTileAppendToFileName, &lxSFFDialog::m_tileAppendToFileName, &lxSFFTabs::m_tileAppendToFileName},
        {LXSFFId::kTileSwapColRow, &lxSFFDialog::m_tileSwapColRow, &lxSFFTabs::m_tileSwapColRow},
    };
    for (const Switch& s : kSwitches) {
        if (s.id == id) {
            this->*s.value = Checked((*m_tabs).*s.box);
            return true;
        }
    }
    if (id == LXSFFId::kReflectance) {
        // The range of 1 to 99 also keeps the stored value small: 99.00 becomes 9900 hundredths,
        // well within the 16 bits it is cast to.
        m_reflectance = GetTextDouble(m_tabs->m_reflectanceText, 1.0, 99.0, "%.2f");
        return true;
    }
    return false;
}

bool lxSFFDialog::ChangeFolderGroup(int id)
{
    lxSFFTabs& t = *m_tabs;
    // A group's Autofolders box (the target group's is set by the program only).
    for (const FolderGroup& g : kFolderGroups) {
        if (id == g.autoId && g.update != nullptr) {
            // The copy is set before the update is called, as the group updates read the copy and
            // not the box. RunGroupUpdates follows because the scheme just switched may have been
            // the one that needed the client or daily name.
            this->*g.autoFolders = Checked(t.*g.autoBox);
            (this->*g.update)();
            RunGroupUpdates();
            return true;
        }
    }
    switch (id) {
    case LXSFFId::kCaptureFlats:
        m_captureFlats = Checked(t.m_captureFlats);
        // Flats and target captures exclude each other, so switching one on switches the other
        // off. The other group's update has to run as well: it unticks the box and puts that
        // group's folder levels back to their idle state.
        if (m_captureFlats && m_captureTargets) {
            m_captureTargets = 0;
            UpdateTargetGroup();
        }
        UpdateFlatsGroup();
        RunGroupUpdates();
        return true;
    case LXSFFId::kFlattenOnCapture:
        m_flattenOnCapture = Checked(t.m_flattenOnCapture);
        UpdateFlattenedGroup();
        RunGroupUpdates();
        return true;
    case LXSFFId::kProcessOnCapture:
        m_processOnCapture = Checked(t.m_processOnCapture);
        // Processing on capture and processing flattened files exclude each other, though both may
        // be off. SetValue raises no event for a check box, so the copy of the other switch has to
        // be cleared by hand.
        if (m_processOnCapture) {
            m_processFlattened = 0;
            t.m_processFlattened->SetValue(false);
        }
        UpdateProcessedGroup();
        RunGroupUpdates();
        return true;
    case LXSFFId::kProcessFlattened:
        m_processFlattened = Checked(t.m_processFlattened);
        if (m_processFlattened) {
            m_processOnCapture = 0;
            t.m_processOnCapture->SetValue(false);
        }
        UpdateProcessedGroup();
        return true;
    case LXSFFId::kLowResMode:
        // GetSelection gives -1 when nothing is selected, which would become 255 in the byte; the
        // maximum turns it into 0, low-res off.
        m_lowResMode = static_cast<std::uint8_t>(std::max(0, t.m_lowResMode->GetSelection()));
        UpdateLowResGroup();
        RunGroupUpdates();
        return true;
    case LXSFFId::kCaptureTargets:
        m_captureTargets = Checked(t.m_captureTargets);
        if (m_captureTargets && m_captureFlats) {
            m_captureFlats = 0;
            t.m_captureFlats->SetValue(false);
            UpdateFlatsGroup();
        }
        UpdateTargetGroup();
        RunGroupUpdates();
        return true;
    default:
        return false;
    }
}

// One byte holds format and quality together: 0 means not "Jpg", and 1 to 10 is the "Jpg" quality,
// one more than the item's index. Choosing "Jpg" sets 10 and item 9; choosing the first quality
// item stores 1. Leaving "Jpg" forgets the quality, so coming back starts at 10 again.
bool lxSFFDialog::ChangeOutputFormat(int id)
{
    // The PICTURE and LOW RES groups' format and quality choices: "Jpg" starts at quality 10.
    struct Output {
        int formatId, qualityId;
        wxChoice* lxSFFTabs::*format;
        wxChoice* lxSFFTabs::*quality;
        std::uint8_t lxSFFDialog::*value;
    };
    static const Output kOutputs[] = {
        {LXSFFId::kProcessedFormat, LXSFFId::kProcessedQuality, &lxSFFTabs::m_processedFormat,
         &lxSFFTabs::m_processedQuality, &lxSFFDialog::m_processedJpegQuality},
        {LXSFFId::kLowResFormat, LXSFFId::kLowResQuality, &lxSFFTabs::m_lowResFormat, &lxSFFTabs::m_lowResQuality,
         &lxSFFDialog::m_lowResJpegQuality},
    };
    for (const Output& o : kOutputs) {
        wxChoice* quality = (*m_tabs).*o.quality;
        if (id == o.formatId) {
            const bool jpeg = ((*m_tabs).*o.format)->GetSelection() == 1;
            this->*o.value = jpeg ? 10 : 0;
            if (jpeg)
                quality->SetSelection(9);
            // The quality list is shown just for "Jpg" and just in mode 0, the same rule that
            // ShowInSetup applies to the other controls.
            quality->Show(jpeg && m_mode == 0);
            quality->Refresh();
            return true;
        }
        if (id == o.qualityId) {
            this->*o.value = static_cast<std::uint8_t>(quality->GetSelection() + 1);
            return true;
        }
    }
    return false;
}

bool lxSFFDialog::ChangeClientFolder(int id)
{
    lxSFFTabs& t = *m_tabs;
    switch (id) {
    case LXSFFId::kClient:
        // Filling or clearing the combo box can raise text events. FillImportList and
        // UpdateClientFolder hold m_fillingClient meanwhile, so those events do not overwrite the
        // client folder.
        if (!m_fillingClient) {
            m_fillingClient = 1;
            const wxString text = t.m_clientCombo->GetValue();
            m_clientFolder = Cut(text, 63);
            // The text is put back into the field only when it was really cut; replacing it after
            // each keystroke would disturb the caret while the user types.
            if (m_clientFolder != text)
                t.m_clientCombo->ChangeValue(m_clientFolder);
            m_fillingClient = 0;
        }
        return true;
    case LXSFFId::kClientMode:
        // The old mode is noted before the new one is read. UpdateClientFolder compares the two to
        // tell a switch into or out of the imported list, where the drop-down has to be filled or
        // emptied.
        m_clientModePrevious = m_clientFolderMode;
        m_clientFolderMode = static_cast<std::uint8_t>(std::max(0, t.m_clientMode->GetSelection()));
        UpdateClientFolder();
        return true;
    default:
        return false;
    }
}

bool lxSFFDialog::ChangeNamePart(int id)
{
    // The two IPTC parts of the client folder and of the file name: each a field choice and a
    // count of characters, the two counts together within the name's limit.
    struct Part {
        int choiceId, charsId;
        wxChoice* (lxSFFTabs::*choices)[2];
        wxTextCtrl* (lxSFFTabs::*chars)[2];
        std::uint8_t lxSFFDialog::*order;
        std::uint8_t lxSFFDialog::*field;
        int lxSFFDialog::*count;
        int lxSFFDialog::*otherCount;
        int index, limit;
    };
    // Each row names its own count and the count of its partner, so one piece of code serves the
    // four parts. The rows of a pair mirror each other, and a row that named the wrong partner
    // would let the two together exceed the limit.
    static const Part kParts[] = {
        {LXSFFId::kClientPart1, LXSFFId::kClientChars1, &lxSFFTabs::m_clientPart, &lxSFFTabs::m_clientChars,
         &lxSFFDialog::m_clientOrder1, &lxSFFDialog::m_clientIptcField1, &lxSFFDialog::m_clientIptcChars1,
         &lxSFFDialog::m_clientIptcChars2, 0, 31},
        {LXSFFId::kClientPart2, LXSFFId::kClientChars2, &lxSFFTabs::m_clientPart, &lxSFFTabs::m_clientChars,
         &lxSFFDialog::m_clientOrder2, &lxSFFDialog::m_clientIptcField2, &lxSFFDialog::m_clientIptcChars2,
         &lxSFFDialog::m_clientIptcChars1, 1, 31},
        {LXSFFId::kFilePart1, LXSFFId::kFileChars1, &lxSFFTabs::m_filePart, &lxSFFTabs::m_fileChars,
         &lxSFFDialog::m_fileNameOrder1, &lxSFFDialog::m_fileNameIptcField1, &lxSFFDialog::m_fileNameIptcChars1,
         &lxSFFDialog::m_fileNameIptcChars2, 0, 59},
        {LXSFFId::kFilePart2, LXSFFId::kFileChars2, &lxSFFTabs::m_filePart, &lxSFFTabs::m_fileChars,
         &lxSFFDialog::m_fileNameOrder2, &lxSFFDialog::m_fileNameIptcField2, &lxSFFDialog::m_fileNameIptcChars2,
         &lxSFFDialog::m_fileNameIptcChars1, 1, 59},
    };
    for (const Part& p : kParts) {
        if (id == p.choiceId) {
            wxChoice* choice = ((*m_tabs).*p.choices)[p.index];
            // Positions in the field list count from 1, so the first item is position 1.
            // GetCustomFieldIndex then translates the position into the IPTC field, which is what
            // the settings keep.
            this->*p.order = static_cast<std::uint8_t>(choice->GetSelection() + 1);
            wxGetApp().GetCustomFieldIndex(this->*p.order, this->*p.field);
            return true;
        }
        if (id == p.charsId) {
            wxTextCtrl* field = ((*m_tabs).*p.chars)[p.index];
            // An emptied field stays empty while the user types; the copy keeps its count.
            if (m_fillingChars || field->GetValue().empty())
                return true;
            m_fillingChars = 1;
            // A part may use what its partner leaves: with 10 characters in the second client
            // part, the first may have 0 to 21 of the 31. The maximum keeps the upper bound from
            // going below 0 when the partner alone exceeds the limit.
            this->*p.count = GetTextInt(field, 0, std::max(0, p.limit - this->*p.otherCount));
            m_fillingChars = 0;
            return true;
        }
    }
    return false;
}

bool lxSFFDialog::ChangeFileName(int id)
{
    lxSFFTabs& t = *m_tabs;
    switch (id) {
    case LXSFFId::kIptcDialog:
        // The end code does not matter here: this dialog reads nothing back from File Info.
        LXRunFileInfoDialog(this, 1);
        return true;
    case LXSFFId::kFileName:
        // UpdateClientFolder, FillImportList and the capture and flattened group updates hold this
        // flag while they change the field, so a text they place there is not taken for a name
        // typed by the user.
        if (!m_fillingFileName) {
            m_fillingFileName = 1;
            wxString text = t.m_fileNameText->GetValue();
            if (text != "(generated)") {
                // Typed names stay within 59 characters and the 63 bytes of their field.
                const wxString cut = LXCutToField(text, 59, 63);
                if (cut != text) {
                    text = cut;
                    t.m_fileNameText->ChangeValue(text);
                    // Replacing the text puts the caret at the start, and the next character typed
                    // would land in front of the name, so it is moved back to the end.
                    t.m_fileNameText->SetInsertionPointEnd();
                }
            }
            m_fileName = Cut(text, 63);
            m_fillingFileName = 0;
        }
        return true;
    case LXSFFId::kFileNameIptc:
        m_fileNameFromIptc = Checked(t.m_fileNameIptc);
        UpdateFileNameIptc();
        return true;
    default:
        return false;
    }
}

bool lxSFFDialog::ChangeFileNumber(int id)
{
    if (id != LXSFFId::kFileNumber && id != LXSFFId::kAlpha && id != LXSFFId::kDigits)
        return false;
    if (m_fillingNumber)
        return true;
    lxSFFTabs& t = *m_tabs;
    // The number, letter and digits controls share this flag, because reading one of them can
    // rewrite another. A way out of the method from here on has to clear it again, or later edits
    // of the counter would be ignored.
    m_fillingNumber = 1;
    if (id == LXSFFId::kAlpha) {
        m_fileNumberAlpha = Checked(t.m_alpha);
        // Switching between letter and number changes what the field shows, not the counter: the
        // copy keeps a letter and a number side by side, and the one now in use is displayed.
        UpdateFileNumber();
        m_fillingNumber = 0;
        return true;
    }
    if (id == LXSFFId::kDigits && !m_fileNumberAlpha && !m_readingDigits) {
        const wxString digits = t.m_digitsText->GetValue();
        if (!digits.empty() && !digits.IsNumber()) {
            // Not a number: the field shows the digits as they were, the counter keeps its
            // value, and the user is told why.
            t.m_digitsText->ChangeValue(wxString::Format("%d", m_fileNumberDigits));
            t.m_digitsText->SetInsertionPointEnd();
            m_fillingNumber = 0;
            LXMessageBox("Digits takes a number from 2 to 5.", "File Number", wxOK | wxICON_INFORMATION, this);
            return true;
        }
        if (!digits.empty()) {
            m_readingDigits = 1;
            // ReadCounter, called below, then limits the counter to the new width: a change from
            // four digits to two brings a counter of 1234 down to 99. An empty field skips this
            // step and leaves the old digit count in force.
            m_fileNumberDigits = static_cast<std::int16_t>(GetTextInt(t.m_digitsText, 2, 5));
            m_readingDigits = 0;
        }
    }
    ReadCounter();
    m_fillingNumber = 0;
    return true;
}

bool lxSFFDialog::ChangeCalibrate(int id)
{
    lxSFFTabs& t = *m_tabs;
    switch (id) {
    case LXSFFId::kColorCalibration:
        // The list items are the file names themselves, so the selected text is stored as it is,
        // without a lookup.
        m_colorCalibrationFile = t.m_colorCalibration->GetStringSelection();
        return true;
    case LXSFFId::kWhiteBalance:
        m_whiteBalance = Checked(t.m_whiteBalance);
        UpdateWhiteBalance();
        return true;
    case LXSFFId::kWhiteBalanceFile:
        m_whiteBalanceFile = t.m_whiteBalanceFile->GetStringSelection();
        return true;
    case LXSFFId::kUseFilePrefix:
        // The name typed while the prefix was off is kept for when it is off again.
        if (!m_useFilePrefix)
            m_outputColorFile = t.m_outputFileText->GetValue();
        m_useFilePrefix = Checked(t.m_useFilePrefix);
        UpdateOutputFileName();
        return true;
    case LXSFFId::kMultispectral16Bit:
        m_multispectral16Bit = Checked(t.m_multispectral16Bit);
        // Ticking the 16-bit box takes the output off JPEG: quality 0, the first format item, and
        // no choice of quality. Unticking it does not bring an earlier JPEG setting back; the
        // quality list opens just when the format item is the second one.
        if (m_multispectral16Bit) {
            m_outputJpegQuality = 0;
            t.m_outputQuality->SetSelection(0);
            t.m_outputQuality->Disable();
            t.m_outputFormat->SetSelection(0);
        } else {
            t.m_outputQuality->Enable(t.m_outputFormat->GetSelection() == 1);
        }
        t.m_outputQuality->Refresh();
        Refresh();
        return true;
    case LXSFFId::kOutputFormat: {
        const bool jpeg = t.m_outputFormat->GetSelection() == 1;
        // Uses the same coding as the picture and low-res groups, 0 for no JPEG and 1 to 10 for
        // the quality, but the quality list here is disabled instead of hidden.
        m_outputJpegQuality = jpeg ? 10 : 0;
        t.m_outputQuality->SetSelection(jpeg ? 9 : 0);
        t.m_outputQuality->Enable(jpeg);
        t.m_outputQuality->Refresh();
        Refresh();
        return true;
    }
    case LXSFFId::kOutputColorSpace:
        m_outputColorSpace = static_cast<std::uint8_t>(std::max(0, t.m_outputColorSpace->GetSelection()));
        return true;
    case LXSFFId::kOutputQuality:
        m_outputJpegQuality = static_cast<std::uint8_t>(t.m_outputQuality->GetSelection() + 1);
        return true;
    default:
        return false;
    }
}

bool lxSFFDialog::ChangeTileGrid(int id)
{
    lxSFFTabs& t = *m_tabs;
    switch (id) {
    case LXSFFId::kTileRows:
    case LXSFFId::kTileColumns: {
        const bool columns = id == LXSFFId::kTileColumns;
        // With no item selected the count stays as it was. Adding 1 to -1 would give a grid of 0,
        // and UpdateTileButtons would then disable the whole field of tiles.
        const int item = (columns ? t.m_tileColumns : t.m_tileRows)->GetSelection();
        if (item == wxNOT_FOUND)
            return true;
        (columns ? m_tileColumns : m_tileRows) = static_cast<std::uint8_t>(item + 1);
        UpdateTileButtons();
        return true;
    }
    case LXSFFId::kClearTiles: {
        LXApp& app = wxGetApp();
        // The states are the preferences' own: clearing them stands even after Cancel.
        for (std::size_t i = 0; i < sizeof(app.m_tileStates) / sizeof(app.m_tileStates[0]); ++i)
            app.m_tileStates[i] = 0;
        // The current tile goes back to column 1, row 1. If that differs from the stored tile,
        // StoreFileSettings sees a move and restarts the counter.
        m_tileColumn = 1;
        m_tileRow = 1;
        FillTilePage();
        return true;
    }
    default:
        return false;
    }
}

// Moves the counter field into the copy, as a letter or as a number depending on the Alpha box.
// ChangeFileNumber calls it with m_fillingNumber set, so a correction of the field made while
// reading is not handled as new typing. With three digits the number may run from 1 to 999.
void lxSFFDialog::ReadCounter()
{
    wxTextCtrl* field = m_tabs->m_fileNumberText;
    // An emptied field stays empty while the user types; the copy keeps its counter.
    if (field->GetValue().empty())
        return;
    if (m_fileNumberAlpha) {
        GetTextCounter(field, true, m_fileNumberDigits, m_fileLetter, m_fileNumber);
        return;
    }
    // The counter is 16 bits: a larger number would wrap, so the field stops at 32767.
    m_fileNumber = static_cast<std::int16_t>(GetTextInt(field, 1, CounterMax(m_fileNumberDigits)));
}

// The client and daily names are enabled as long as some folder group uses them, so a change to
// one group means testing them again over the whole table.
void lxSFFDialog::RunGroupUpdates()
{
    UpdateClientFolder();
    UpdateDailyFolder();
}

// Brings the controls in line after several parts of the copy have changed at once, as "Auto to
// all" does. The group updates come before the daily and client ones, since they can reset level
// codes that those two then test. UpdateFileNameIptc follows UpdateClientFolder, which may switch
// the IPTC file name off.
void lxSFFDialog::RunFullUpdate()
{
    UpdateTileButtons();
    ValidateCurrentTile();
    UpdateCaptureGroup();
    UpdateFlatsGroup();
    UpdateFlattenedGroup();
    UpdateProcessedGroup();
    UpdateLowResGroup();
    UpdateTargetGroup();
    UpdateDailyFolder();
    UpdateClientFolder();
    UpdateFileNameIptc();
    UpdateFileNumber();
    UpdateWhiteBalance();
    UpdateOutputFileName();
    Refresh();
}

// ---- Fillers ------------------------------------------------------------------------------

void lxSFFDialog::ShowFolder(wxTextCtrl* field, const wxString& folder)
{
    // ChangeValue raises no text event, unlike SetValue, so showing a folder is not mistaken for
    // input.
    field->ChangeValue(folder);
}

void lxSFFDialog::FillControls()
{
    LXApp& app = wxGetApp();
    lxSFFTabs& t = *m_tabs;
    m_savingLog->SetValue(m_fileSavingLog != 0);
    m_processingLog->SetValue(m_fileProcessingLog != 0);
    // The two log boxes are hidden but still hold their settings, and OnOK reads them back from
    // the boxes. They must therefore be filled, even though nobody sees them.
    m_savingLog->Hide();
    m_processingLog->Hide();
    // Several of the setters below raise events, SetValue on the combo box among them. The flags
    // stay up through the naming controls, so a half-filled page does not write back into the
    // copy.
    m_fillingClient = m_fillingFileName = m_fillingNumber = m_readingDigits = m_fillingChars = 1;
    t.m_dailyText->ChangeValue(m_dailyFolder);
    t.m_clientCombo->SetValue(m_clientFolder);
    t.m_clientMode->SetSelection(std::min<int>(m_clientFolderMode, 2));
    // Fills both lists of a pair with the field labels and selects by position. An unknown
    // position, such as 255, becomes 1 and selects item 0; position 5 selects item 4, or the last
    // item of a shorter list. The corrected position goes back to the copy through the references,
    // since StoreFileSettings derives the IPTC field from it.
    const auto fillParts = [&](wxChoice* const (&choices)[2], std::uint8_t field1, std::uint8_t field2,
                               std::uint8_t& order1, std::uint8_t& order2) {
        std::uint8_t* orders[2] = {&order1, &order2};
        const std::uint8_t fields[2] = {field1, field2};
        for (int i = 0; i < 2; ++i) {
            choices[i]->Clear();
            for (const wxString& name : m_customFieldNames)
                choices[i]->Append(name);
            std::uint8_t order = 255;
            app.GetCustomFieldOrder(fields[i], order);
            if (order < 1 || order > 127)
                order = 1;
            *orders[i] = order;
            if (choices[i]->GetCount() > 0)
                choices[i]->SetSelection(std::min<int>(order - 1, static_cast<int>(choices[i]->GetCount()) - 1));
        }
    };
    fillParts(t.m_clientPart, m_clientIptcField1, m_clientIptcField2, m_clientOrder1, m_clientOrder2);
    t.m_clientChars[0]->ChangeValue(wxString::Format("%d", m_clientIptcChars1));
    t.m_clientChars[1]->ChangeValue(wxString::Format("%d", m_clientIptcChars2));
    t.m_fileNameText->ChangeValue(m_fileName);
    t.m_fileNameText->SetFocus();
    t.m_fileNameText->SelectAll();
    t.m_fileNameIptc->SetValue(m_fileNameFromIptc != 0);
    fillParts(t.m_filePart, m_fileNameIptcField1, m_fileNameIptcField2, m_fileNameOrder1, m_fileNameOrder2);
    t.m_fileChars[0]->ChangeValue(wxString::Format("%d", m_fileNameIptcChars1));
    t.m_fileChars[1]->ChangeValue(wxString::Format("%d", m_fileNameIptcChars2));
    t.m_resetOnNewName->SetValue(m_resetOnNewName != 0);
    t.m_alpha->SetValue(m_fileNumberAlpha != 0);
    t.m_digitsText->ChangeValue(wxString::Format("%d", m_fileNumberDigits));
    t.m_appendDateTime->SetValue(m_appendDateTime == 1);
    m_fillingClient = m_fillingFileName = m_fillingNumber = m_readingDigits = m_fillingChars = 0;

    t.m_compress->SetValue(m_compress != 0);
    ShowFolder(t.m_captureFolderText, m_captureFolderBase);
    t.m_captureAuto->SetValue(m_captureAutoFolders != 0);
    t.m_captureFlats->SetValue(m_captureFlats != 0);
    t.m_spectralReflectance->SetValue(m_spectralReflectance != 0);
    t.m_reflectanceText->ChangeValue(wxString::Format("%.2f", m_reflectance));
    ShowFolder(t.m_flatsFolderText, m_flatsFolderBase);
    t.m_flatsAuto->SetValue(m_flatsAutoFolders != 0);
    t.m_flattenOnCapture->SetValue(m_flattenOnCapture != 0);
    ShowFolder(t.m_flattenedFolderText, m_flattenedFolderBase);
    t.m_flattenedAuto->SetValue(m_flattenedAutoFolders != 0);
    t.m_msb->SetValue(m_flatsMsb == 1);
    t.m_processOnCapture->SetValue(m_processOnCapture != 0);
    t.m_processFlattened->SetValue(m_processFlattened != 0);
    ShowFolder(t.m_processedFolderText, m_processedFolderBase);
    t.m_processedAuto->SetValue(m_processedAutoFolders != 0);
    t.m_processed16Bit->SetValue(m_processed16Bit != 0);
    // Undoes the coding of ChangeOutputFormat: 0 selects the first format and hides the quality,
    // 10 selects "Jpg" and item 9. A stored value above 10 still means "Jpg" but shows the first
    // quality item.
    const auto fillFormat = [&](wxChoice* format, wxChoice* quality, std::uint8_t value) {
        format->SetSelection(value > 0 ? 1 : 0);
        quality->Show(value > 0 && m_mode == 0);
        quality->SetSelection(value >= 1 && value <= 10 ? value - 1 : 0);
    };
    fillFormat(t.m_processedFormat, t.m_processedQuality, m_processedJpegQuality);
    t.m_lowResAuto->SetValue(m_lowResAutoFolders != 0);
    ShowFolder(t.m_lowResFolderText, m_lowResFolderBase);
    t.m_lowResMode->SetSelection(std::min<int>(m_lowResMode, 3));
    fillFormat(t.m_lowResFormat, t.m_lowResQuality, m_lowResJpegQuality);

    // Keeps the order of RunFullUpdate. The target group, the white balance and the output name
    // are missing here because FillCalibratePage updates them once it has filled its own controls.
    UpdateTileButtons();
    ValidateCurrentTile();
    UpdateCaptureGroup();
    UpdateFlatsGroup();
    UpdateFlattenedGroup();
    UpdateProcessedGroup();
    UpdateLowResGroup();
    UpdateDailyFolder();
    UpdateClientFolder();
    UpdateFileNameIptc();
    UpdateFileNumber();
}

void lxSFFDialog::FillTilePage()
{
    lxSFFTabs& t = *m_tabs;
    // The items start at 1, so a count of 18 columns is item 17. Only the selection is limited
    // here; the copy keeps the stored numbers.
    t.m_tileColumns->SetSelection(std::clamp<int>(m_tileColumns, 1, 18) - 1);
    t.m_tileRows->SetSelection(std::clamp<int>(m_tileRows, 1, 6) - 1);
    t.m_tileSubFolder->SetValue(m_tileSubFolder == 1);
    t.m_tileAppendToAutoFolder->SetValue(m_tileAppendToAutoFolder == 1);
    t.m_tileAppendToFileName->SetValue(m_tileAppendToFileName == 1);
    t.m_tileSwapColRow->SetValue(m_tileSwapColRow == 1);
    // The tiles are stored row by row, 6 rows of 18 columns, which makes 108 buttons and as many
    // states.
    for (int i = 0; i < 108; ++i)
        ShowTileState(i);
    t.m_tilesPage->Refresh();
}

// Takes the first line as the header and the following lines as entries, then adds "Testing-" as
// the last one. A file with the lines "Head", "A" and "B" gives the header "Head" and the entries
// "A", "B" and "Testing-". A file that does not exist still gives "Testing-" and true; false means
// that an existing file could not be opened, and the entries are then empty.
bool lxSFFDialog::ReadImportList()
{
    wxBusyCursor busy;
    m_importEntries.Clear();
    if (FileExists(m_importListFile)) {
        std::FILE* file = std::fopen(m_importListFile.fn_str(), "rb");
        if (file == nullptr)
            return false;
        char* line = GetTextLineBuffer();
        int result = ReadTextLine(file, line);
        if (result == 0)
            m_importHeader = Cut(wxString::FromUTF8(line), 31);
        while (result == 0) {
            result = ReadTextLine(file, line);
            // A last line without a line end counts too.
            if (result == 0 || (result == -1 && line[0] != 0))
                m_importEntries.Add(wxString::FromUTF8(line));
        }
        std::fclose(file);
    }
    m_importEntries.Add("Testing-");
    return true;
}

void lxSFFDialog::FillImportList()
{
    if (m_clientFolderMode != 2 || m_tabs == nullptr)
        return;
    LXApp& app = wxGetApp();
    lxSFFTabs& t = *m_tabs;
    const bool read = ReadImportList();
    t.m_today->Hide();
    const int count = static_cast<int>(m_importEntries.GetCount());
    // The flag is saved and put back, not simply cleared, because UpdateClientFolder calls this
    // method with it already set and still relies on it afterwards.
    const std::uint8_t filling = m_fillingClient;
    m_fillingClient = 1;
    t.m_clientCombo->Clear();
    if (count > 0) {
        LXProgress progress("Progress", "Adding entries to drop down list", count, this,
                            wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME |
                                wxPD_ESTIMATED_TIME | wxPD_REMAINING_TIME);
        // The progress is redrawn about twenty times a second at most: the entries between two
        // updates go into the list in one call. A press of the abort button is not acted upon.
        using Clock = std::chrono::steady_clock;
        auto next = Clock::now();
        int from = 0;
        for (int i = 0; i < count; ++i) {
            // The second condition makes the last pass go through whatever the clock says. Without
            // it, the entries gathered since the last update would not reach the list.
            if (Clock::now() < next && i + 1 < count)
                continue;
            wxArrayString batch;
            batch.Alloc(static_cast<std::size_t>(i + 1 - from));
            for (int k = from; k <= i; ++k)
                batch.Add(m_importEntries[k]);
            t.m_clientCombo->Append(batch);
            from = i + 1;
            // After an abort the wxWidgets progress dialog stays in its cancelled state, and
            // Resume takes it out of it so that the display goes on.
            if (!progress.Update(i, m_importEntries[i]))
                progress.Resume();
            next = Clock::now() + std::chrono::milliseconds(50);
        }
    }
    if (m_mode == 0)
        t.m_today->Show();
    if (read && count > 0) {
        // The stored selection is looked for without regard to case, and the first entry is taken
        // when it is missing. The selection then takes the spelling of the list, so with no import
        // file it becomes "Testing-".
        int selection = 0;
        for (int i = 0; i < count; ++i) {
            if (m_importEntries[i].CmpNoCase(m_importSelection) == 0) {
                selection = i;
                break;
            }
        }
        t.m_clientCombo->SetSelection(selection);
        m_importSelection = Cut(t.m_clientCombo->GetString(static_cast<unsigned>(selection)), 63);
    } else {
        // A list that cannot be read offers nothing and keeps the selection.
        t.m_clientCombo->SetValue(m_importSelection);
    }
    m_fillingClient = filling;
    m_fillingFileName = 1;
    // In this edition the field shows a placeholder and is locked. m_fileName is left alone, so
    // the placeholder is not what StoreFileSettings stores.
    if (app.m_edition == 2) {
        t.m_fileNameLabel->Disable();
        t.m_fileNameText->Disable();
        t.m_fileNameText->ChangeValue("(generated)");
    } else {
        if (m_fileName.empty())
            m_fileName = app.m_untitledName;
        t.m_fileNameText->ChangeValue(m_fileName);
    }
    m_fillingFileName = 0;
}

// ---- Group updates ------------------------------------------------------------------------

namespace {

// Holds in one place the rule that set-up controls are visible in mode 0 alone. In the other modes
// the control is hidden whatever the caller asks for.
void ShowInSetup(wxWindow* w, bool on, int mode)
{
    w->Show(on && mode == 0);
}

}  // namespace

// Turns a displayed folder name into its code; "None" and a name it does not know give 0. The
// comparison is exact, and if two of the configurable names were the same, the earlier one in the
// list would win.
int lxSFFDialog::FolderSchemeCode(const wxString& name) const
{
    const LXApp& app = wxGetApp();
    const std::pair<const wxString*, int> names[] = {
        {&app.m_autoFolderClient, 1}, {&app.m_autoFolderDaily, 2},   {&app.m_rawFolderName, 3},
        {&app.m_flatsFolderName, 6},  {&app.m_lowresFolderName, 4},  {&app.m_processedFolderName, 5},
        {&app.m_flattenedFolderName, 7}, {&app.m_targetFolderName, 8}};
    for (const auto& [text, code] : names)
        if (name == *text)
            return code;
    return 0;
}

void lxSFFDialog::SelectFolderScheme(wxChoice* choice, std::uint8_t& code)
{
    const LXApp& app = wxGetApp();
    // The index in this array is the code, so its order must agree with FolderSchemeCode and with
    // the own codes in kFolderGroups: 1 client, 2 daily, 3 raw, 4 low-res, 5 processed, 6 flats, 7
    // flattened, 8 target.
    const wxString names[9] = {app.m_autoFolderNone,  app.m_autoFolderClient,    app.m_autoFolderDaily,
                               app.m_rawFolderName,   app.m_lowresFolderName,    app.m_processedFolderName,
                               app.m_flatsFolderName, app.m_flattenedFolderName, app.m_targetFolderName};
    const wxString name = code >= 1 && code <= 8 ? names[code] : names[0];
    int item = choice->FindString(name, true);
    if (item == wxNOT_FOUND)
        item = 0;
    // The code is read back from the item really selected, so copy and display cannot differ. If
    // level 1 is "Daily", level 2 does not offer "Daily" again; a leftover code 2 there is not
    // found, the first item "None" is selected and the code becomes 0. An empty list also gives 0.
    if (choice->GetCount() > 0) {
        choice->SetSelection(item);
        code = static_cast<std::uint8_t>(FolderSchemeCode(choice->GetString(static_cast<unsigned>(item))));
    } else {
        code = 0;
    }
}

// The three levels of a group's folder scheme, one below the other: level 1 shows its code; a
// level naming the group's own folder (ownCode, ownName) or "None" ends the scheme, and the
// levels below it are cleared and hidden, so that no hidden code still adds a folder. Level 2
// offers the other of "Client" and "Daily" than level 1 holds.
void lxSFFDialog::ShowFolderScheme(wxChoice* const* L, std::uint8_t* code, std::uint8_t ownCode,
                                   const wxString& ownName)
{
    const LXApp& app = wxGetApp();
    // The levels are settled from the top down, because selecting level 1 may change its code, and
    // the code decides what level 2 may offer.
    SelectFolderScheme(L[0], code[0]);
    ShowInSetup(L[0], true, m_mode);
    if (code[0] == ownCode || code[0] == 0) {
        if (code[0] == 0)
            FillChoice(L[1], {app.m_autoFolderNone});
        code[1] = code[2] = 0;
        L[1]->Hide();
        L[2]->Hide();
        return;
    }
    FillChoice(L[1],
           {app.m_autoFolderNone, code[0] == 1 ? app.m_autoFolderDaily : app.m_autoFolderClient, ownName});
    SelectFolderScheme(L[1], code[1]);
    ShowInSetup(L[1], true, m_mode);
    // With the flattened scheme 1, 7, 0, level 1 is "Client" and level 2 the group's own folder,
    // so the scheme ends there and level 3 is cleared and hidden. Had level 2 been "Daily", level
    // 3 would be shown.
    if (code[1] == 0 || code[1] == ownCode) {
        code[2] = 0;
        L[2]->Hide();
    } else {
        SelectFolderScheme(L[2], code[2]);
        ShowInSetup(L[2], true, m_mode);
    }
}

// clang-format off
const lxSFFDialog::FolderGroup lxSFFDialog::kFolderGroups[6] = {
    // switch, levels, Autofolders box and its id, level choices, first level id, updater,
    // own code and name, refill level 1, daily, needs low-res mode, follows CAPTURE, edition-2 scheme
    {&lxSFFDialog::m_captureAutoFolders, &lxSFFDialog::m_captureSubFolders, &lxSFFTabs::m_captureAuto,
     LXSFFId::kCaptureAuto, &lxSFFTabs::m_captureLevels, LXSFFId::kCaptureLevel1,
     &lxSFFDialog::UpdateCaptureGroup,
     3, &LXApp::m_rawFolderName, false, true, false, false, 1, {1, 3, 0}},
    {&lxSFFDialog::m_flatsAutoFolders, &lxSFFDialog::m_flatsSubFolders, &lxSFFTabs::m_flatsAuto,
     LXSFFId::kFlatsAuto, &lxSFFTabs::m_flatsLevels, LXSFFId::kFlatsLevel1,
     &lxSFFDialog::UpdateFlatsGroup,
     6, &LXApp::m_flatsFolderName, false, true, false, true, 0, {0, 0, 0}},
    {&lxSFFDialog::m_flattenedAutoFolders, &lxSFFDialog::m_flattenedSubFolders, &lxSFFTabs::m_flattenedAuto,
     LXSFFId::kFlattenedAuto, &lxSFFTabs::m_flattenedLevels, LXSFFId::kFlattenedLevel1,
     &lxSFFDialog::UpdateFlattenedGroup,
     7, &LXApp::m_flattenedFolderName, true, false, false, true, 1, {1, 7, 0}},
    {&lxSFFDialog::m_processedAutoFolders, &lxSFFDialog::m_processedSubFolders, &lxSFFTabs::m_processedAuto,
     LXSFFId::kProcessedAuto, &lxSFFTabs::m_processedLevels, LXSFFId::kProcessedLevel1,
     &lxSFFDialog::UpdateProcessedGroup,
     5, &LXApp::m_processedFolderName, true, true, false, true, 1, {1, 5, 0}},
    {&lxSFFDialog::m_lowResAutoFolders, &lxSFFDialog::m_lowResSubFolders, &lxSFFTabs::m_lowResAuto,
     LXSFFId::kLowResAuto, &lxSFFTabs::m_lowResLevels, LXSFFId::kLowResLevel1,
     &lxSFFDialog::UpdateLowResGroup,
     4, &LXApp::m_lowresFolderName, false, true, true, true, 1, {1, 4, 0}},
    {&lxSFFDialog::m_targetAutoFolders, &lxSFFDialog::m_targetSubFolders, &lxSFFTabs::m_targetAuto,
     LXSFFId::kTargetAuto, &lxSFFTabs::m_targetLevels, LXSFFId::kTargetLevel1,
     nullptr,
     8, &LXApp::m_targetFolderName, false, true, false, false, 0, {3, 0, 0}},
};
// clang-format on

// A group's levels while its Autofolders are on: level 1 refilled where the group asks for it,
// then the scheme from level 1 down. Off: the three levels are hidden.
void lxSFFDialog::ShowGroupLevels(const FolderGroup& group, bool on)
{
    wxChoice* const* L = (*m_tabs).*group.choices;
    if (!on) {
        // The choices are hidden, but the codes stay in the copy, so ticking Autofolders again
        // brings the former scheme back. The store methods write zeros for as long as the box is
        // off.
        for (int i = 0; i < 3; ++i)
            L[i]->Hide();
        return;
    }
    const LXApp& app = wxGetApp();
    const wxString& own = app.*group.ownName;
    if (group.refillFirstLevel)
        FillChoice(L[0], {app.m_autoFolderDaily, app.m_autoFolderClient, own});
    ShowFolderScheme(L, this->*group.levels, group.ownCode, own);
}

// The file-name controls a capture or flattened scheme gives back to the user; the caller holds
// m_fillingFileName so that showing the name is not taken for typing.
void lxSFFDialog::EnableFileNameControls()
{
    // In RunFullUpdate and FillControls, UpdateClientFolder comes later and disables these
    // controls again when the client name is taken from the imported list.
    lxSFFTabs& t = *m_tabs;
    t.m_fileNameIptc->Enable();
    t.m_appendDateTime->Enable(!m_captureFlats);
    t.m_fileNameText->ChangeValue(m_fileName);
    t.m_fileNameText->Enable();
}

void lxSFFDialog::UpdateCaptureGroup()
{
    const FolderGroup& group = kFolderGroups[kCaptureGroup];
    m_fillingFileName = 1;
    // Has to come before the test below, since selecting the first level may correct its code.
    ShowGroupLevels(group, m_captureAutoFolders != 0);
    // A scheme that starts with the raw folder leaves the file-name controls as they are.
    const bool rawFirst = m_captureAutoFolders && m_captureSubFolders[0] == group.ownCode;
    if (!rawFirst)
        EnableFileNameControls();
    m_fillingFileName = 0;
    m_tabs->m_captureBox->Refresh();
}

// "Append date / time to file name" stays disabled while flats are captured: flats are named by
// their own time tag.
void lxSFFDialog::UpdateFlatsGroup()
{
    const LXApp& app = wxGetApp();
    lxSFFTabs& t = *m_tabs;
    wxChoice* const* L = t.m_flatsLevels;
    t.m_captureFlats->SetValue(m_captureFlats != 0);
    if (m_captureFlats) {
        // While flats are captured the scheme is fixed to the single flats level, code 6. The
        // lists are reduced to one item, so that selecting by code finds just that item and no
        // other choice is on offer.
        m_flatsAutoFolders = 1;
        m_flatsSubFolders[0] = 6;
        m_flatsSubFolders[1] = m_flatsSubFolders[2] = 0;
        FillChoice(L[0], {app.m_flatsFolderName});
        FillChoice(L[1], {app.m_autoFolderNone});
        FillChoice(L[2], {app.m_autoFolderNone});
        for (int i = 0; i < 3; ++i)
            SelectFolderScheme(L[i], m_flatsSubFolders[i]);
        ShowInSetup(L[0], true, m_mode);
        L[1]->Hide();
        L[2]->Hide();
        t.m_appendDateTime->Disable();
        ShowFolder(t.m_flatsFolderText, m_flatsFolderBase);
    } else {
        // With flats capture off, the field shows the chosen folder of existing flats instead of
        // the base for new ones, and the levels have no use.
        m_flatsAutoFolders = 0;
        for (int i = 0; i < 3; ++i)
            L[i]->Hide();
        ShowFolder(t.m_flatsFolderText, m_flatsFolder);
    }
    t.m_flatsAuto->SetValue(m_flatsAutoFolders != 0);
    // The box reports the state that follows from flats capture and is not for the user to change,
    // so it stays disabled in both cases.
    t.m_flatsAuto->Disable();
    t.m_flatsBox->Refresh();
}

void lxSFFDialog::UpdateFlattenedGroup()
{
    ShowGroupLevels(kFolderGroups[kFlattenedGroup], m_flattenedAutoFolders != 0);
    if (!m_flattenedAutoFolders)
        return;
    m_fillingFileName = 1;
    EnableFileNameControls();
    m_fillingFileName = 0;
    m_tabs->m_flattenedBox->Refresh();
}

void lxSFFDialog::UpdateProcessedGroup()
{
    lxSFFTabs& t = *m_tabs;
    ShowGroupLevels(kFolderGroups[kProcessedGroup], m_processedAutoFolders != 0);
    ShowInSetup(t.m_processedFormat, true, m_mode);
    ShowInSetup(t.m_processedQuality, m_processedJpegQuality >= 1, m_mode);
    t.m_pictureBox->Refresh();
}

void lxSFFDialog::UpdateLowResGroup()
{
    lxSFFTabs& t = *m_tabs;
    // Mode 0 means that no low-res files are made. The group's folder, levels and format are then
    // hidden, while the mode choice itself is not touched, as it is the way to switch the group on
    // again.
    const bool on = m_lowResMode > 0;
    for (wxWindow* w : {static_cast<wxWindow*>(t.m_lowResLabel), static_cast<wxWindow*>(t.m_lowResFolderText),
                        static_cast<wxWindow*>(t.m_lowResPicker), static_cast<wxWindow*>(t.m_lowResAuto)})
        ShowInSetup(w, on, m_mode);
    ShowGroupLevels(kFolderGroups[kLowResGroup], on && m_lowResAutoFolders);
    ShowInSetup(t.m_lowResFormat, on, m_mode);
    ShowInSetup(t.m_lowResQuality, on && m_lowResJpegQuality >= 1, m_mode);
    t.m_lowResBox->Refresh();
}

void lxSFFDialog::UpdateTargetGroup()
{
    // Target captures always file into the target base folder under the fixed "Target" and "Raw"
    // levels; the user cannot change them.
    if (m_captureTargets) {
        m_targetAutoFolders = 1;
        m_targetSubFolders[0] = 8;
        m_targetSubFolders[1] = 3;
        m_targetSubFolders[2] = 0;
    } else {
        m_targetAutoFolders = 0;
    }
    // The copy is settled before this return, so the fixed scheme is in force even when there are
    // no controls to show it.
    if (m_tabs == nullptr)
        return;
    const LXApp& app = wxGetApp();
    lxSFFTabs& t = *m_tabs;
    const bool on = m_captureTargets != 0;
    t.m_captureTargets->SetValue(on);
    t.m_targetAuto->SetValue(on);
    t.m_targetAuto->Disable();
    // With target capture on, the field shows the base that new captures go to; with it off, the
    // target folder chosen before. FillCalibratePage relies on this and calls the update last.
    ShowFolder(t.m_targetFolderText, on ? m_targetFolderBase : m_targetFolder);
    if (on) {
        FillChoice(t.m_targetLevels[0], {app.m_targetFolderName});
        FillChoice(t.m_targetLevels[1], {app.m_rawFolderName});
        t.m_targetLevels[0]->SetSelection(0);
        t.m_targetLevels[1]->SetSelection(0);
    }
    ShowInSetup(t.m_targetLevels[0], on, m_mode);
    ShowInSetup(t.m_targetLevels[1], on, m_mode);
    t.m_targetLevels[2]->Hide();
    t.m_targetBox->Refresh();
}

// Tells whether the client name is part of some folder path. A capture group with Autofolders on
// and the scheme 1, 3, 0 is enough; the same kind of scheme in the low-res group does not count
// while low-res is off.
bool lxSFFDialog::ClientConditionHolds() const
{
    return std::any_of(std::begin(kFolderGroups), std::end(kFolderGroups), [this](const FolderGroup& g) {
        return (!g.needsLowResMode || m_lowResMode > 0) && GroupUsesLevel(g, 1);
    });
}

// Whether a group's Autofolders are on with level 1 or 2 naming the code.
bool lxSFFDialog::GroupUsesLevel(const FolderGroup& group, int code) const
{
    // Level 3 is not looked at. A group whose Autofolders are off does not count, even though its
    // codes may still be in the copy.
    const std::uint8_t(&levels)[3] = this->*group.levels;
    return this->*group.autoFolders && (levels[0] == code || levels[1] == code);
}

// Settles three things in turn: which client controls are visible and usable, whether the
// drop-down has to be filled or emptied because the mode has changed, and whether the file-name
// controls are free or locked by the imported list. It is run after most group changes, so it must
// be harmless to repeat.
void lxSFFDialog::UpdateClientFolder()
{
    lxSFFTabs& t = *m_tabs;
    const bool client = ClientConditionHolds();
    const bool iptc = m_mode == 0 && m_clientFolderMode == 1;
    t.m_clientLabel->Enable(client);
    t.m_clientMode->Enable(client);
    t.m_clientCombo->Enable(client);
    ShowInSetup(t.m_importPicker, client && m_clientFolderMode == 2, m_mode);
    // The combo box gives way to the IPTC parts just when a group uses the client name and the
    // mode is IPTC. When no group uses it, the combo box stays visible but disabled.
    ShowInSetup(t.m_clientCombo, !(client && iptc), m_mode);
    for (int i = 0; i < 2; ++i) {
        ShowInSetup(t.m_clientPart[i], client && iptc, m_mode);
        ShowInSetup(t.m_clientChars[i], client && iptc, m_mode);
    }
    ShowInSetup(t.m_clientChrsLabel, client && iptc, m_mode);
    // The button serves the client parts and the file-name parts alike. UpdateFileNameIptc applies
    // the same condition, so whichever of the two runs last leaves it right.
    ShowInSetup(t.m_iptcDialog, iptc || m_fileNameFromIptc, m_mode);

    m_fillingClient = 1;
    if (m_clientFolderMode == 2 && m_clientModePrevious != 2) {
        FillImportList();
    } else if (m_clientFolderMode != 2 && m_clientModePrevious == 2) {
        t.m_clientCombo->Clear();
        t.m_clientCombo->SetValue(m_clientFolder);
    }
    m_fillingClient = 0;
    m_fillingFileName = 1;
    // Noted after the comparison above, so that a repeated call in the same mode does not read the
    // import file again.
    m_clientModePrevious = m_clientFolderMode;
    if (m_clientFolderMode == 2) {
        // The imported list makes up the names, so the IPTC source and the date tag are switched
        // off in the copy as well as on the page. Changing to another client mode later does not
        // switch them on again.
        m_fileNameFromIptc = 0;
        t.m_fileNameIptc->SetValue(false);
        t.m_fileNameIptc->Disable();
        m_appendDateTime = 0;
        t.m_appendDateTime->SetValue(false);
        t.m_appendDateTime->Disable();
        // The name in the field is saved before the field is emptied. On a repeated call the field
        // is empty or shows the placeholder, and the saved name must survive that, so both are
        // passed over.
        const wxString shown = t.m_fileNameText->GetValue();
        if (shown != "(generated)" && !shown.empty())
            m_fileName = Cut(shown, 63);
        t.m_fileNameText->ChangeValue(wxString());
        t.m_fileNameText->Disable();
    } else {
        t.m_fileNameIptc->SetValue(m_fileNameFromIptc != 0);
        t.m_fileNameIptc->Enable();
        t.m_appendDateTime->SetValue(m_appendDateTime == 1);
        t.m_appendDateTime->Enable(!m_captureFlats);
        t.m_fileNameText->ChangeValue(m_fileName);
        t.m_fileNameText->Enable();
        t.m_fileNameLabel->Enable();
    }
    m_fillingFileName = 0;
    t.m_autoFoldersBox->Refresh();
}

// The daily name is usable when a group that counts for it has code 2 on level 1 or 2. The
// flattened group is marked as not counting in kFolderGroups, so "Daily" there does not enable the
// field.
void lxSFFDialog::UpdateDailyFolder()
{
    lxSFFTabs& t = *m_tabs;
    const bool on = std::any_of(std::begin(kFolderGroups), std::end(kFolderGroups), [this](const FolderGroup& g) {
        return g.countsForDaily && GroupUsesLevel(g, 2);
    });
    t.m_dailyLabel->Enable(on);
    t.m_dailyText->Enable(on);
    t.m_today->Enable(on);
}

void lxSFFDialog::UpdateFileNameIptc()
{
    lxSFFTabs& t = *m_tabs;
    const bool iptc = m_fileNameFromIptc != 0;
    // The typed name and the two IPTC parts take turns in the same role: one side is shown, the
    // other hidden.
    ShowInSetup(t.m_fileNameText, !iptc, m_mode);
    for (int i = 0; i < 2; ++i) {
        ShowInSetup(t.m_filePart[i], iptc, m_mode);
        ShowInSetup(t.m_fileChars[i], iptc, m_mode);
    }
    ShowInSetup(t.m_fileChrsLabel, iptc, m_mode);
    ShowInSetup(t.m_iptcDialog, iptc || (m_mode == 0 && m_clientFolderMode == 1), m_mode);
}

void lxSFFDialog::UpdateFileNumber()
{
    lxSFFTabs& t = *m_tabs;
    ShowInSetup(t.m_digitsLabel, !m_fileNumberAlpha, m_mode);
    ShowInSetup(t.m_digitsText, !m_fileNumberAlpha, m_mode);
    // Saved and restored because ChangeFileNumber calls this with the flag already set; clearing
    // it here would open the guard before that method has finished.
    const std::uint8_t filling = m_fillingNumber;
    m_fillingNumber = 1;
    if (m_fileNumberAlpha)
        t.m_fileNumberText->ChangeValue(m_fileLetter != 0 ? wxString(m_fileLetter) : wxString());
    else
        t.m_fileNumberText->ChangeValue(wxString::Format("%d", m_fileNumber));
    m_fillingNumber = filling;
}

void lxSFFDialog::UpdateWhiteBalance()
{
    if (m_tabs == nullptr)
        return;
    lxSFFTabs& t = *m_tabs;
    t.m_whiteBalanceFolderText->Enable(!m_cameraSerial.empty());
    t.m_whiteBalancePicker->Enable(m_whiteBalance != 0);
    t.m_whiteBalanceFile->Enable(m_whiteBalance != 0);
}

void lxSFFDialog::UpdateOutputFileName()
{
    if (m_tabs == nullptr)
        return;
    wxTextCtrl* field = m_tabs->m_outputFileText;
    // The placeholder is for display only: m_outputColorFile keeps the typed name. ChangeCalibrate
    // and OnOK read the field just when the prefix is off, so the placeholder does not get into
    // the name.
    field->ChangeValue(m_useFilePrefix ? wxString("(Use File Prefix)") : m_outputColorFile);
    field->Refresh();
}

void lxSFFDialog::ValidateCurrentTile()
{
    // A current tile outside the field is moved to its nearest edge: column 25 becomes 18 and row
    // 0 becomes 1. The size of the grid in use plays no part here.
    m_tileColumn = static_cast<std::uint8_t>(std::clamp<int>(m_tileColumn, 1, 18));
    m_tileRow = static_cast<std::uint8_t>(std::clamp<int>(m_tileRow, 1, 6));
}

void lxSFFDialog::UpdateTileButtons()
{
    if (m_tabs == nullptr)
        return;
    // A tile outside the used grid is disabled and shows the empty square; its state is kept.
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 18; ++c)
            m_tabs->m_tiles[18 * (r - 1) + (c - 1)]->Enable(c <= m_tileColumns && r <= m_tileRows);
}

void lxSFFDialog::ShowTileState(int index)
{
    static const char* const kStateBitmaps[3] = {"tileNormal", "tileCheck", "tileDone"};
    const int state = wxGetApp().m_tileStates[index];
    // A value that is no state leaves the button as it is.
    if (state < 0 || state > 2)
        return;
    wxBitmapButton* tile = m_tabs->m_tiles[index];
    // A bitmap already loaded by the application is preferred. The resource is the fallback when
    // the name has no slot or the bitmap in the slot is not usable.
    const int slot = LXAppBitmaps::BitmapSlotOfName(kStateBitmaps[state]);
    const wxBitmap bitmap = slot >= 0 && wxGetApp().m_bitmaps[slot].IsOk() ? wxGetApp().m_bitmaps[slot]
                                                                           : LXLoadBitmapResource(kStateBitmaps[state]);
    tile->SetBitmapLabel(bitmap);
    tile->Refresh();
}

void lxSFFDialog::OnTileButton(wxCommandEvent& event)
{
    if (m_tabs == nullptr)
        return;
    LXApp& app = wxGetApp();
    const int id = event.GetId();
    if (id < LXSFFId::kFirstTile || id > LXSFFId::kLastTile)
        return;
    const int index = id - LXSFFId::kFirstTile;
    // The state lives in the preferences and is moved on there, whatever the button shows:
    // Not selected -> Selected -> Done -> Not selected. A value that is no state counts as
    // Not selected.
    const std::int16_t state = app.m_tileStates[index];
    app.m_tileStates[index] = state == 1 ? 2 : state == 2 ? 0 : 1;
    ShowTileState(index);
    // The reverse of the index used in UpdateTileButtons: index 20 is row 20 / 18 + 1 = 2 and
    // column 20 % 18 + 1 = 3. The pressed tile becomes the current one whichever state it moves
    // to.
    m_tileRow = static_cast<std::uint8_t>(index / 18 + 1);
    m_tileColumn = static_cast<std::uint8_t>(index % 18 + 1);
    int selected = 0;  // counted by index: the preferences are a packed record
    for (std::size_t t = 0; t < std::extent_v<decltype(app.m_tileStates)>; ++t)
        selected += app.m_tileStates[t] == 1 ? 1 : 0;
    // More than one selected tile brings a warning and is not prevented here; OnOK later keeps the
    // first and clears the others. The text is emptied as soon as at most one is left.
    m_tabs->m_tileMessage->ChangeValue(selected > 1 ? wxString(TileWarning()) : wxString());
}

// ---- Level choices, "Today", client selection, "Auto to all" ------------------------------

void lxSFFDialog::OnLevel(wxCommandEvent& event, const FolderGroup& group)
{
    if (m_initialising || m_tabs == nullptr)
        return;
    // The level is the distance from the group's first id, so the three ids of a group have to be
    // consecutive: the second choice gives 1. The range test guards the three-element arrays
    // below.
    const int level = event.GetId() - group.firstLevelId;
    if (level < 0 || level > 2)
        return;
    wxChoice* choice = ((*m_tabs).*group.choices)[level];
    (this->*group.levels)[level] = static_cast<std::uint8_t>(FolderSchemeCode(choice->GetStringSelection()));
    // The new code is stored before the update, which reads it and may clear the levels beneath.
    // The daily and client tests come last and so see the final codes.
    if (group.update != nullptr)
        (this->*group.update)();
    UpdateDailyFolder();
    UpdateClientFolder();
}

void lxSFFDialog::OnCaptureLevel(wxCommandEvent& event)
{
    OnLevel(event, kFolderGroups[kCaptureGroup]);
}

void lxSFFDialog::OnFlatsLevel(wxCommandEvent& event)
{
    OnLevel(event, kFolderGroups[kFlatsGroup]);
}

void lxSFFDialog::OnFlattenedLevel(wxCommandEvent& event)
{
    OnLevel(event, kFolderGroups[kFlattenedGroup]);
}

void lxSFFDialog::OnProcessedLevel(wxCommandEvent& event)
{
    OnLevel(event, kFolderGroups[kProcessedGroup]);
}

void lxSFFDialog::OnLowResLevel(wxCommandEvent& event)
{
    OnLevel(event, kFolderGroups[kLowResGroup]);
}

void lxSFFDialog::OnToday(wxCommandEvent&)
{
    const LXApp& app = wxGetApp();
    m_previousDailyFolder = Cut(m_dailyFolder, 63);
    const wxString stamp = DateStamp();
    m_dailyFolder = Cut(app.m_dailyPrefix + stamp, 63);
    if (m_tabs != nullptr) {
        m_tabs->m_dailyText->ChangeValue(m_dailyFolder);
        m_tabs->m_dailyText->Refresh();
    }
    // This is the one place here that sets the day, so StoreFileSettings changes the IPTC field
    // just when the button was pressed. The first eight characters of the stamp are taken.
    m_dayEntered = stamp.Left(8);
}

void lxSFFDialog::OnClientSelected(wxCommandEvent& event)
{
    if (m_initialising || m_tabs == nullptr)
        return;
    wxComboBox* combo = m_tabs->m_clientCombo;
    // Where the event carries no index, the selection of the combo box itself is asked; if that is
    // missing too, the next test leaves the method with nothing changed.
    const int index = event.GetInt() >= 0 ? event.GetInt() : combo->GetSelection();
    if (index < 0 || index >= static_cast<int>(combo->GetCount()))
        return;
    combo->SetSelection(index);
    m_importSelection = Cut(combo->GetString(static_cast<unsigned>(index)), 63);
}

// Both ways change mainly the copy, and RunFullUpdate then brings the page in line with it. When
// the fixed scheme is refused because a folder is too long, the update finds the copy unchanged
// and does no harm.
void lxSFFDialog::OnAutoToAll(wxCommandEvent&)
{
    if (wxGetApp().m_edition == 2)
        ApplyFixedScheme();
    else
        CopyCaptureScheme();
    RunFullUpdate();
}

void lxSFFDialog::CopyCaptureScheme()
{
    // The capture scheme is the model. First its on/off switch goes to the groups marked as
    // following it, which leaves out the capture group itself and the target group.
    const FolderGroup& capture = kFolderGroups[kCaptureGroup];
    for (const FolderGroup& g : kFolderGroups) {
        if (!g.followsCaptureSwitch)
            continue;
        this->*g.autoFolders = m_captureAutoFolders;
        if (m_tabs != nullptr)
            ((*m_tabs).*g.autoBox)->SetValue(m_captureAutoFolders != 0);
    }
    // "None", "Client" and "Daily" are copied as they are; the raw folder becomes each group's own.
    for (int i = 0; i < 3; ++i) {
        // A capture scheme of 1, 3, 0 gives the processed group 1, 5, 0, the low-res group 1, 4, 0
        // and the flattened group 1, 7, 0. Codes above 3 are not copied, and the other groups keep
        // what they had on that level. RunFullUpdate afterwards puts flats and target back to the
        // schemes their capture switches demand.
        const std::uint8_t code = m_captureSubFolders[i];
        if (code > capture.ownCode)
            continue;
        for (const FolderGroup& g : kFolderGroups)
            if (&g != &capture)
                (this->*g.levels)[i] = code == capture.ownCode ? g.ownCode : code;
    }
}

void lxSFFDialog::ApplyFixedScheme()
{
    // The base folders come first: a base that would not fit its field changes nothing.
    wxString capture = m_captureFolderBase;
    // A capture base that ends in a separator is used for the flats as it is; otherwise the folder
    // above it is taken.
    wxString flats = capture;
    if (!flats.EndsWith(wxString(kLXSep)))
        flats = FolderPart(flats);
    EnsureTrailingBackslash(flats);
    EnsureTrailingBackslash(capture);
    if (!CheckFolderFits(flats, 255, "flats folder") || !CheckFolderFits(capture, 255, "flattened folder") ||
        !CheckFolderFits(capture, 2007, "capture folder"))
        return;

    // The old mode is kept so that UpdateClientFolder, run from RunFullUpdate, notices a switch to
    // the imported list and fills the drop-down. If the list was in use before, it is not read
    // again.
    m_clientModePrevious = m_clientFolderMode;
    m_clientFolderMode = 2;
    m_flattenOnCapture = 1;
    m_flatsFolderBase = flats;
    // The four groups can share one base because the second level of their fixed schemes differs:
    // raw, flattened, processed and low-res files go to folders of their own.
    m_captureFolderBase = m_flattenedFolderBase = m_processedFolderBase = m_lowResFolderBase = capture;
    for (const FolderGroup& g : kFolderGroups) {
        this->*g.autoFolders = g.fixedAuto;
        std::copy(std::begin(g.fixedScheme), std::end(g.fixedScheme), this->*g.levels);
    }
    m_tileAppendToFileName = m_tileSubFolder = m_tileAppendToAutoFolder = m_tileSwapColRow = 0;
    m_tileColumns = m_tileRows = m_tileColumn = m_tileRow = 1;
    m_developOnCapture = 1;
    m_multispectralDisplay = 1;
    m_useFilePrefix = 1;
    if (m_tabs == nullptr)
        return;
    lxSFFTabs& t = *m_tabs;
    ShowInSetup(t.m_importPicker, true, m_mode);
    t.m_clientMode->SetSelection(2);
    t.m_flattenOnCapture->SetValue(true);
    ShowFolder(t.m_captureFolderText, m_captureFolderBase);
    ShowFolder(t.m_flatsFolderText, m_flatsFolderBase);
    ShowFolder(t.m_flattenedFolderText, m_flattenedFolderBase);
    ShowFolder(t.m_processedFolderText, m_processedFolderBase);
    ShowFolder(t.m_lowResFolderText, m_lowResFolderBase);
    // The target box is left out because UpdateTargetGroup sets it, from the target capture
    // switch.
    for (const FolderGroup& g : kFolderGroups)
        if (&g != &kFolderGroups[kTargetGroup])
            (t.*g.autoBox)->SetValue(g.fixedAuto != 0);
}

// ---- Pickers ------------------------------------------------------------------------------

void lxSFFDialog::OnSelectFolder(wxCommandEvent& event)
{
    if (m_tabs == nullptr)
        return;
    const LXApp& app = wxGetApp();
    lxSFFTabs& t = *m_tabs;
    const wxString sep(kLXSep);
    // The separators on both sides make the marker match a whole folder name, so a folder whose
    // name merely begins with the flats name is not taken for it.
    const wxString flatsMarker = sep + app.m_flatsFolderName + sep;
    const int id = event.GetId();
    wxString title, start;
    switch (id) {
    case LXSFFId::kProcessedPicker: title = "Select Picture Folder"; start = m_processedFolderBase; break;
    case LXSFFId::kCapturePicker: title = "Select Raw Folder"; start = m_captureFolderBase; break;
    case LXSFFId::kFlatsPicker: title = "Select Flats Folder"; start = m_captureFlats ? m_flatsFolderBase : m_flatsFolder; break;
    case LXSFFId::kFlattenedPicker: title = "Select Flattened Folder"; start = m_flattenedFolderBase; break;
    case LXSFFId::kLowResPicker: title = "Select Low-res Folder"; start = m_lowResFolderBase; break;
    case LXSFFId::kTargetPicker: title = "Select Target Folder"; start = m_targetFolderBase; break;
    case LXSFFId::kWhiteBalancePicker: title = "Select Folder"; start = m_whiteBalanceFolder; break;
    case LXSFFId::kColorFolderPicker: title = "Select Folder"; start = m_colorFolder; break;
    default: return;
    }
    // The first switch sets just the title and the starting folder, so the folder chooser is
    // called in one place. An empty result means that nothing was chosen, and the copy stays as it
    // is.
    const wxString path = LXChooseFolder(title, start, 0, this);
    if (path.empty())
        return;
    // A case checks the length against its own field before it touches the copy or the control, so
    // a refused folder changes neither. The limits differ with the fields: 2007 bytes for the
    // large base folders, 255 to 767 for the others.
    switch (id) {
    case LXSFFId::kProcessedPicker:
        if (!CheckFolderFits(path, 2007, "picture folder"))
            return;
        m_processedFolderBase = path;
        ShowFolder(t.m_processedFolderText, path);
        UpdateProcessedGroup();
        break;
    case LXSFFId::kCapturePicker:
        if (!CheckFolderFits(path, 2007, "capture folder"))
            return;
        m_captureFolderBase = path;
        ShowFolder(t.m_captureFolderText, path);
        UpdateCaptureGroup();
        break;
    case LXSFFId::kFlatsPicker: {
        // A folder inside an automatic flats folder is kept for flattening, and the part above
        // the marker becomes the base of later flats captures.
        wxString whole = path, base, full;
        SplitAtText(whole, flatsMarker, m_captureFlats != 0, base, full);
        if (!CheckFolderFits(base, 255, "flats folder") || (!m_captureFlats && !CheckFolderFits(path, 511, "flats folder")))
            return;
        // The base is taken over in both cases. The full path is kept as the folder of existing
        // flats just when flats capture is off, and it has the longer limit of 511 bytes.
        m_flatsFolderBase = base;
        if (m_captureFlats) {
            ShowFolder(t.m_flatsFolderText, base);
        } else {
            m_flatsFolder = path;
            ShowFolder(t.m_flatsFolderText, path);
        }
        UpdateFlatsGroup();
        break;
    }
    case LXSFFId::kFlattenedPicker:
        if (!CheckFolderFits(path, 255, "flattened folder"))
            return;
        m_flattenedFolderBase = path;
        ShowFolder(t.m_flattenedFolderText, path);
        UpdateFlattenedGroup();
        break;
    case LXSFFId::kLowResPicker:
        if (!CheckFolderFits(path, 2007, "low-res folder"))
            return;
        m_lowResFolderBase = path;
        ShowFolder(t.m_lowResFolderText, path);
        UpdateLowResGroup();
        break;
    case LXSFFId::kTargetPicker: {
        wxString base = path;
        EnsureTrailingBackslash(base);
        if (!CheckFolderFits(base, 255, "target folder"))
            return;
        // The field is not set here, because UpdateTargetGroup decides whether it shows the base
        // or the folder chosen before.
        m_targetFolderBase = base;
        UpdateTargetGroup();
        break;
    }
    case LXSFFId::kWhiteBalancePicker: {
        wxString folder = path;
        EnsureTrailingBackslash(folder);
        if (!CheckFolderFits(folder, 767, "white balance folder"))
            return;
        m_whiteBalanceFolder = folder;
        ShowFolder(t.m_whiteBalanceFolderText, folder);
        // The file list belongs to the folder, so it is read again; a stored file name that the
        // new folder lacks gives way to its first file.
        FillWhiteBalanceList();
        break;
    }
    case LXSFFId::kColorFolderPicker:
        if (!CheckFolderFits(path, 255, "color folder"))
            return;
        m_colorFolder = path;
        ShowFolder(t.m_colorFolderText, path);
        break;
    default:
        break;
    }
}

void lxSFFDialog::OnImportFile(wxCommandEvent&)
{
    // The list file may be named in any case: "list.txt", "LIST.TXT".
    const wxString path = LXChooseFile("Select import file", wxGetApp().m_dataFolder, wxString(),
                                       "Text Files (*.txt)|*.[tT][xX][tT]", wxFD_OPEN, this);
    if (path.empty())
        return;
    if (!CheckFolderFits(path, 1023, "import file"))
        return;
    m_importListFile = path;
    // Reads the new file at once. In another client mode the call does nothing, and the file is
    // read when the user switches to the imported list.
    FillImportList();
}

// ---- Calibrate + Multispectral ------------------------------------------------------------

namespace {

// The plain files of a folder (no sub-folders, no hidden files) whose names end in "txt" in any
// case, sorted by name ignoring case.
wxArrayString ListTextFiles(const wxString& folder)
{
    wxArrayString names;
    if (!FolderExists(folder) || !LXListMatching(folder, "*txt", names))
        return {};
    std::vector<wxString> sorted(names.begin(), names.end());
    // The sort is stable, so names that differ in case alone keep the order in which the folder
    // listing gave them.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const wxString& a, const wxString& b) { return a.CmpNoCase(b) < 0; });
    wxArrayString result;
    for (const wxString& name : sorted)
        result.Add(name);
    return result;
}

// The item of a list matching a stored name: the exact spelling first, then ignoring case;
// the first item when none matches.
int MatchStoredName(const wxArrayString& items, const wxString& stored)
{
    // Two passes are needed: in a list of "a.txt" and "A.txt" a single pass ignoring case would
    // find the first for a stored "A.txt". The result is 0 for an empty list too, so callers test
    // for that before they use it as an index.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == stored)
            return static_cast<int>(i);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].CmpNoCase(stored) == 0)
            return static_cast<int>(i);
    return 0;
}

}  // namespace

void lxSFFDialog::FillColorCalibrationList()
{
    wxChoice* choice = m_tabs->m_colorCalibration;
    choice->Clear();
    // Without files the stored name is kept, so a folder that is absent for a while does not lose
    // the choice. With files, the copy takes the item shown, even when that is the first one by
    // default.
    const wxArrayString names = ListTextFiles(wxGetApp().m_colorCalFolder);
    if (names.empty())
        return;
    choice->Append(names);
    const int item = MatchStoredName(names, m_colorCalibrationFile);
    choice->SetSelection(item);
    m_colorCalibrationFile = names[static_cast<size_t>(item)];
}

void lxSFFDialog::FillWhiteBalanceList()
{
    wxChoice* choice = m_tabs->m_whiteBalanceFile;
    choice->Clear();
    m_whiteSetMissing = false;
    // A missing folder is reported and the stored file name kept; a folder without files clears
    // the name and says nothing. m_whiteSetMissing is set in both cases.
    if (!FolderExists(m_whiteBalanceFolder)) {
        LXMessageBox(m_whiteBalanceFolder, "Folder does not exist", wxOK | wxCENTRE, this);
        m_whiteSetMissing = true;
        return;
    }
    const wxArrayString names = ListTextFiles(m_whiteBalanceFolder);
    if (names.empty()) {
        m_whiteBalanceFile.clear();
        m_whiteSetMissing = true;
        return;
    }
    choice->Append(names);
    const int item = MatchStoredName(names, m_whiteBalanceFile);
    choice->SetSelection(item);
    m_whiteBalanceFile = names[static_cast<size_t>(item)];
}

void lxSFFDialog::BuildWavelengthsFromNShot()
{
    const LXApp& app = wxGetApp();
    m_cameraSerial.clear();
    if (const PMTRS_STX* params = zpCurrentParams())
        m_cameraSerial = LXLoadNarrow(params->achCameraSN);
    // If no table is marked as current, the walk starts at the last one. Among several marked
    // tables the first wins.
    int table = kNShotTableCount - 1;
    for (int i = 0; i < kNShotTableCount; ++i) {
        if (app.m_nshotTables[i].isCurrent == 1) {
            table = i;
            break;
        }
    }
    int n = 0;
    // At most every table once: a chain that loops ends, and a next number outside the tables
    // ends the walk.
    for (int walked = 0; walked < kNShotTableCount && n < 64; ++walked) {
        const NShotTable& t = app.m_nshotTables[table];
        for (int j = 0; j < kNShotShots && n < 64; ++j) {
            if (!t.shotEnabled[j])
                continue;
            // A light number counts through the panels channel by channel, so the division gives
            // the panel and the remainder the channel. If a panel had 8 channels, light 10 would
            // be panel 1, channel 2. A number outside the table leaves the name empty, but the
            // shot still takes its place in the list.
            const int light = t.shotLight[j].colorSelect[0];
            wxString name;
            if (light >= 0 && light < kNShotPanels * kNShotChannels)
                name = LXLoadNarrow(t.channel[light / kNShotChannels][light % kNShotChannels].name);
            m_wavelengthItems[static_cast<size_t>(n)] = wxString::Format("%4d     (%s)", n + 1, name);
            ++n;
        }
        // Table numbers in the chain count from 1, so a next table of 3 is index 2, and 0 ends the
        // chain. The band numbers run on across the tables in the order of the enabled shots.
        const int next = t.nextTable;
        if (next < 1 || next > kNShotTableCount)
            break;
        table = next - 1;
    }
    m_wavelengthCount = n;
    m_wavelengthItems.RemoveAt(static_cast<size_t>(n), m_wavelengthItems.size() - static_cast<size_t>(n));
}

void lxSFFDialog::BuildWavelengthsFromPictures()
{
    LXApp& app = wxGetApp();
    m_cameraSerial.clear();
    m_wavelengthCount = 0;
    std::fill(std::begin(m_bandPictured), std::end(m_bandPictured), 0);
    bool serialTaken = false;
    for (int i = 0; i < app.PictureCount(); ++i) {
        const LXpicture* picture = app.GetPicture(i);
        if (picture == nullptr)
            continue;
        // The band comes from the number in the picture's name. Pictures without a number from 1
        // to 64 are left out, which also keeps the index within the 64 lines and flags.
        const int band = picture->NameNumber();
        if (band < 1 || band > 64)
            continue;
        // The count is the highest band found, not the number of pictures. Bands 2 and 5 give a
        // list of five lines, of which 1, 3 and 4 keep their plain number and have no mark in
        // m_bandPictured. If two pictures share a band, the later one supplies the line.
        m_wavelengthCount = std::max(m_wavelengthCount, band);
        m_bandPictured[band - 1] = 1;
        const wxString lighting = LXLoadNarrow(picture->m_header.m_exif.m_exifSpectralLighting);
        wxString lightingText;
        // A raw file without lighting holds blanks in its place: that is no lighting either.
        if (!wxString(lighting).Trim().empty())
            lightingText = lighting.BeforeFirst(',') + ")";
        wxString name = LXLoadNarrow(picture->m_fileName);
        if (name.Contains("."))
            name = name.BeforeLast('.');
        if (m_eventValue == 1) {
            const wxString flattened = LXLoadNarrow(picture->m_header.m_fileSettings.flats.flattenedFileName);
            if (!flattened.empty())
                name = flattened;
        }
        m_wavelengthItems[static_cast<size_t>(band - 1)] = wxString::Format("%03d       %s   %s", band, name, lightingText);
        const wxString model = LXLoadNarrow(picture->m_header.m_model);
        // The first picture whose model text contains "SN:" supplies the camera serial, up to 12
        // characters after the first colon, and the file prefix; later ones are ignored. The
        // prefix loses its last "+" and what follows, so "Page+F" gives "Page". An empty prefix
        // leaves the untitled name in place.
        if (!serialTaken && model.Contains("SN:")) {
            serialTaken = true;
            m_cameraSerial = model.AfterFirst(':').Left(12);
            wxString prefix = wxString::FromUTF8(picture->NamePrefix());
            if (prefix.Contains("+"))
                prefix = prefix.BeforeLast('+');
            if (!prefix.empty())
                m_filePrefix = prefix;
        }
    }
    m_wavelengthItems.RemoveAt(static_cast<size_t>(m_wavelengthCount),
                               m_wavelengthItems.size() - static_cast<size_t>(m_wavelengthCount));
}

// Fills the calibration and multispectral controls from the copy. The three updates at the end
// have to come last, because they override some of what is set before them, such as the target
// folder shown and the white balance controls.
void lxSFFDialog::FillCalibratePage()
{
    const LXApp& app = wxGetApp();
    lxSFFTabs& t = *m_tabs;
    t.m_captureTargets->SetValue(m_captureTargets != 0);
    ShowFolder(t.m_targetFolderText, m_targetFolder);
    t.m_targetAuto->SetValue(m_targetAutoFolders != 0);
    if (m_mode == 2)
        ShowFolder(t.m_captureFolderText, m_workingFolder);
    t.m_developOnCapture->SetValue(m_developOnCapture != 0);
    t.m_multispectralDisplay->SetValue(m_multispectralDisplay != 0);
    FillColorCalibrationList();

    // The white-set files live where start-up makes their folder; it is made again when missing,
    // but never without a colour calibration folder to hold it (it would land at the root).
    m_whiteBalanceFolder = app.m_colorCalFolder;
    EnsureTrailingBackslash(m_whiteBalanceFolder);
    m_whiteBalanceFolder += app.m_whiteBalanceFolderName;
    EnsureTrailingBackslash(m_whiteBalanceFolder);
    if (!app.m_colorCalFolder.empty() && !FolderExists(m_whiteBalanceFolder))
        MakeDirectories(m_whiteBalanceFolder);
    if (FolderExists(m_whiteBalanceFolder))
        ShowFolder(t.m_whiteBalanceFolderText, m_whiteBalanceFolder);
    FillWhiteBalanceList();
    t.m_whiteBalance->Enable();
    // With a known camera but no white-set file, the switch is turned off in the copy too, so OK
    // stores it as off, and the list shows a hint in place of a file. As the switch is off,
    // UpdateWhiteBalance then disables the list, and the hint cannot be chosen as a file.
    if (t.m_whiteBalanceFile->IsEmpty() && !m_cameraSerial.empty()) {
        m_whiteBalance = 0;
        t.m_whiteBalanceFile->Append("No files found. Please create file using White Balance.");
        t.m_whiteBalanceFile->SetSelection(0);
        t.m_whiteBalance->Disable();
    }
    t.m_whiteBalance->SetValue(m_whiteBalance != 0);
    t.m_whiteBalance->Refresh();

    if (m_mode == 2 && m_eventValue == 0)
        ShowFolder(t.m_colorFolderText, m_colorFolder);
    if (!m_outputColorFile.Contains("_LXC"))
        m_outputColorFile += "_LXC";
    t.m_useFilePrefix->SetValue(m_useFilePrefix != 0);
    t.m_multispectral16Bit->SetValue(m_multispectral16Bit != 0);
    // The item is limited to the fifth, but the copy keeps its value until the user chooses
    // another.
    t.m_outputColorSpace->SetSelection(std::min<int>(m_outputColorSpace, 4));
    const bool jpeg = m_outputJpegQuality != 0;
    t.m_outputFormat->SetSelection(jpeg ? 1 : 0);
    t.m_outputQuality->Enable(jpeg);
    // Quality 1 to 10 is item 0 to 9; a larger stored value shows the last item, and without JPEG
    // the first item is selected in the disabled list.
    t.m_outputQuality->SetSelection(jpeg ? std::clamp<int>(m_outputJpegQuality, 1, 10) - 1 : 0);

    t.m_wavelengths->Clear();
    t.m_wavelengths->Append(m_wavelengthItems);
    // Line and flag share the index, band number less one. The second bound guards against a count
    // larger than the list really holds.
    for (int i = 0; i < m_wavelengthCount && i < static_cast<int>(t.m_wavelengths->GetCount()); ++i)
        t.m_wavelengths->Check(static_cast<unsigned>(i), m_wavelengthFlags[i] == 1);

    UpdateTargetGroup();
    UpdateWhiteBalance();
    UpdateOutputFileName();
}

void lxSFFDialog::OnTargetLevel(wxCommandEvent& event)
{
    // The levels are fixed while target capture is on; a choice reaching here changes nothing
    // but keeps the copy on the item shown.
    OnLevel(event, kFolderGroups[kTargetGroup]);
}

void lxSFFDialog::OnWavelengthToggled(wxCommandEvent& event)
{
    if (m_tabs == nullptr)
        return;
    const int item = event.GetInt();
    // The flags are a fixed array of 64, so the index is tested against that as well as against
    // the length of the list.
    if (item < 0 || item >= 64 || item >= static_cast<int>(m_tabs->m_wavelengths->GetCount()))
        return;
    m_wavelengthFlags[item] = m_tabs->m_wavelengths->IsChecked(static_cast<unsigned>(item)) ? 1 : 0;
}
