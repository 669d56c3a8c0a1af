/*
 * Shows the output paths, formats and develop settings stored in the current picture's header and
 * writes back the ones the user changes. Init has to run before the dialog is shown: it builds the
 * controls, fills them from the picture and keeps a snapshot of what they then say. While the
 * dialog is open, the handlers keep a few members in step with the controls. OnChange reads the
 * controls again and compares them with the snapshot. It puts only the differences into a copy of
 * the header, and that copy is what gets written to the picture's file. The dialog then ends with
 * a result that tells the caller which button was pressed.
 */
#include "ui/batch/lxChangeDialog.h"

#include <cstring>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/batch/LXBatchJob.h"
#include "engine/batch/LXChangeProps.h"
#include "engine/batch/LXPictureUpdate.h"
#include "ui/batch/lxConvertDialog.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/settings/LXDialogLook.h"
#include "ui/frame/LXPushText.h"

// clang-format off
wxBEGIN_EVENT_TABLE(lxChangeDialog, wxDialog)
    EVT_BUTTON(lxChangeDialog::kChangeSelected, lxChangeDialog::OnChange)
    EVT_BUTTON(lxChangeDialog::kChangeAll, lxChangeDialog::OnChange)
    EVT_BUTTON(lxChangeDialog::kPictureFolderButton, lxChangeDialog::OnSelectFolder)
    EVT_CHOICE(lxChangeDialog::kPictureFormat, lxChangeDialog::OnControl)
    EVT_CHOICE(lxChangeDialog::kPictureQuality, lxChangeDialog::OnControl)
    EVT_BUTTON(lxChangeDialog::kLowResFolderButton, lxChangeDialog::OnSelectFolder)
    EVT_CHOICE(lxChangeDialog::kLowResFormat, lxChangeDialog::OnControl)
    EVT_CHOICE(lxChangeDialog::kLowResQuality, lxChangeDialog::OnControl)
    EVT_CHECKBOX(lxChangeDialog::kAutoColour, lxChangeDialog::OnControl)
    EVT_CHECKBOX(lxChangeDialog::kSixteenBit, lxChangeDialog::OnControl)
    EVT_BUTTON(lxChangeDialog::kToneButton, lxChangeDialog::OnSelectToneFile)
    EVT_CHECKBOX(lxChangeDialog::kMonochrome, lxChangeDialog::OnMonochrome)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// Shared by the message boxes of this dialog, both the refusals that leave it open and the write
// failure that closes it.
const char* const kChangeCaption = "Change Properties Dialog";

// The entry of choice whose text equals text ignoring case; -1 when none.
int FindNoCase(const wxChoice* choice, const wxString& text)
{
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        if (choice->GetString(i).CmpNoCase(text) == 0)
            return static_cast<int>(i);
    return -1;
}

// The entry that equals text (ignoring case), else the first.
void SelectNoCaseOrFirst(wxChoice* choice, const wxString& text)
{
    // A stored value that no entry matches is shown as the first entry, which is then not what the
    // record holds. This does no harm to the record: the snapshot is taken with that same entry,
    // so OnChange sees no difference unless the user picks another one.
    const int at = FindNoCase(choice, text);
    choice->SetSelection(at >= 0 ? at : 0);
}

// With nothing selected the result is an empty text, so callers that parse it as a number get a
// failed conversion and leave their field alone.
wxString SelectedText(const wxChoice* choice)
{
    const int at = choice->GetSelection();
    return at == wxNOT_FOUND ? wxString() : choice->GetString(static_cast<unsigned>(at));
}

// The quality entry (1-10) of a JPEG format byte.
int QualityIndex(std::uint8_t format)
{
    // The lists hold the texts "1" to "10" at indexes 0 to 9, so byte 7 gives index 6. Byte 0,
    // which stands for Tiff here, and bytes above 10 give index 9, the entry "10". OnControl goes
    // the other way by adding 1 to the index.
    return format < 1 ? 9 : format > 10 ? 9 : format - 1;
}

}  // namespace

// Only the empty dialog is made here. The controls wait for Init, because the mode given there
// decides the title, the size and which rows stay visible.
lxChangeDialog::lxChangeDialog(wxWindow* parent)
{
    LXCreateSetDialog(*this, parent, "Change Developer Properties");
    // The dialog grows when shown where the toolkit's controls need more room than their rows.
    LXPlaceSetDialog(*this, wxSize(590, 500), wxPoint(20, 40));
}

lxChangeDialog::~lxChangeDialog() = default;

// Null when no picture is open or the current one holds no develop settings. The pointer is not
// kept: FillControls, FillProfiles and OnChange each ask again, so each has to cope with null.
LXpicture* lxChangeDialog::CurrentPicture() const
{
    LXApp& app = wxGetApp();
    if (app.PictureCount() <= 0)
        return nullptr;
    LXpicture* picture = app.GetPicture(app.m_currentPicture);
    // A developed picture carries no develop settings; the blank record its header holds in
    // their place is none to show or change.
    return picture != nullptr && LXHoldsDevelopSettings(picture->m_header) ? picture : nullptr;
}

// Mode 1 is the short folder dialog, and FillControls shows the quality lists at the start only in
// mode 2. The steps depend on their order: the sharpen sets are fetched first because
// CreateControls builds a list from them, and the controls must exist before they are filled.
bool lxChangeDialog::Init(int mode)
{
    m_mode = mode;
    if (mode == 1) {
        SetTitle("Change Folder Properties");
        LXPlaceSetDialog(*this, wxSize(590, 200), wxPoint(20, 40));
    }
    m_sharpenSets = wxGetApp().GetSharpenSets();
    if (!CreateControls()) {
        LXMessageBox("Creating Controls", kChangeCaption, wxOK | wxCENTRE, this);
        return false;
    }
    FillControls();
    // The folder mode shows the folder and file-type rows only; the develop rows stay filled, and
    // OK leaves what they hold as it is.
    if (mode == 1)
        for (wxWindow* row : m_developRows)
            row->Hide();
    return true;
}

// Creates the controls at fixed positions and leaves them empty of picture data, which
// FillControls adds. Creation order matters here, because the rows hidden in folder mode are found
// by their place among the dialog's children.
bool lxChangeDialog::CreateControls()
{
    const LXApp& app = wxGetApp();
    const wxFont font = LXDialogFont();
    auto label = [&](const wxString& text, int x, int y) {
        auto* t = new wxStaticText(this, wxID_ANY, text, wxPoint(x, y));
        LXStyleControl(t, font);
        return t;
    };
    auto choice = [&](int id, int x, int y, int w, const wxArrayString& items) {
        auto* c = new wxChoice(this, id, wxPoint(x, y), wxSize(w, -1), items);
        LXStyleControl(c, font);
        return c;
    };
    auto check = [&](int id, const wxString& text, int x, int y) {
        auto* c = new wxCheckBox(this, id, text, wxPoint(x, y));
        LXStyleControl(c, font);
        return c;
    };
    wxArrayString formats;
    formats.Add("Tiff");
    formats.Add("Jpeg");
    // Entry i reads i + 1, which QualityIndex and the quality cases of OnControl rely on when they
    // turn a stored byte into an index and back.
    wxArrayString qualities;
    for (int q = 1; q <= 10; ++q)
        qualities.Add(wxString::Format("%d", q));

    // The buttons, then the folder and file-type rows: all inside the folder mode's short dialog.
    auto* change = new wxButton(this, kChangeSelected, "Change Selected", wxPoint(150, 8), wxSize(120, -1));
    auto* all = new wxButton(this, kChangeAll, "Change All", wxPoint(280, 8), wxSize(100, -1));
    auto* cancel = new wxButton(this, kCancel, "Cancel", wxPoint(390, 8), wxSize(90, -1));
    for (wxWindow* b : {static_cast<wxWindow*>(change), static_cast<wxWindow*>(all), static_cast<wxWindow*>(cancel)})
        LXStyleControl(b, font);
    label("Picture Path", 10, 50);
    m_pictureText = new wxTextCtrl(this, wxID_ANY, wxString(), wxPoint(95, 46), wxSize(320, -1),
                                   wxTE_READONLY | wxBORDER_SIMPLE);
    LXStyleControl(m_pictureText, font);
    m_pictureButton = LXMakeFolderButton(this, kPictureFolderButton, wxPoint(420, 50), "Select Picture Folder");
    m_formatChoice = choice(kPictureFormat, 446, 46, 65, formats);
    m_qualityChoice = choice(kPictureQuality, 515, 46, 60, qualities);
    m_lowResCheck = check(wxID_ANY, "Create Lows Res File", 10, 82);
    label("Low Res Path", 10, 116);
    m_lowResText = new wxTextCtrl(this, wxID_ANY, wxString(), wxPoint(95, 112), wxSize(320, -1), wxBORDER_SIMPLE);
    LXStyleControl(m_lowResText, font);
    m_lowResButton = LXMakeFolderButton(this, kLowResFolderButton, wxPoint(420, 116), "Select Low-res Folder");
    m_lowFormatChoice = choice(kLowResFormat, 446, 112, 65, formats);
    m_lowQualityChoice = choice(kLowResQuality, 515, 112, 60, qualities);

    // The develop rows follow at once.
    const std::size_t firstDevelop = GetChildren().GetCount();
    // From here on, each control created counts as a develop row and disappears in folder mode. A
    // new control that must stay visible there has to be created above the point where the
    // children were counted, and placed within the short dialog's height of 200.
    m_monoCheck = check(kMonochrome, "Develop color as monochrome", 10, 150);
    m_sixteenCheck = check(kSixteenBit, "Develop 16-bit (Tiff only)", 220, 150);
    m_autoCheck = check(kAutoColour, "Auto color develop", 420, 150);
    label("Change Chip Matrix", 10, 184);
    wxArrayString chips;
    // The order of the entries carries meaning: the index of the first four is 2 times the X
    // offset plus the Y offset, and index 4 is the monochrome chip. FillControls and OnChange both
    // compute with it.
    for (const char* c : {"0,0", "0,1", "1,0", "1,1", "Mono"})
        chips.Add(c);
    m_chipChoice = choice(wxID_ANY, 140, 180, 80, chips);
    const char* headings[] = {"Color", "Contrast", "Push", "Gamma", "Type"};
    // Headings stand 95 apart from x = 10, giving 10, 105, 200, 295 and 390, the same x positions
    // as the five lists below them.
    for (int i = 0; i < 5; ++i)
        label(headings[i], 10 + 95 * i, 216);
    m_colourChoice = choice(kColour, 10, 234, 85, app.m_colorModes);
    m_contrastChoice = choice(kContrast, 105, 234, 85, app.m_contrastSteps);
    m_pushChoice = choice(kPush, 200, 234, 85, app.m_pushSteps);
    m_gammaChoice = choice(kGamma, 295, 234, 85, app.m_gammaSteps);
    wxArrayString types;
    types.Add("1");
    types.Add("2");
    m_typeChoice = choice(kType, 390, 234, 70, types);
    // The type is for display only: the list stays disabled, and neither the snapshot nor OnChange
    // includes it.
    m_typeChoice->Disable();
    label("Crop/Size", 10, 276);
    m_cropCheck = check(kCropSize, "Using crop/size data assigned to image", 140, 274);
    label("Tone (enter 'None' for none)", 10, 308);
    m_toneText = new wxTextCtrl(this, kTone, wxString(), wxPoint(200, 304), wxSize(200, -1), wxBORDER_SIMPLE);
    LXStyleControl(m_toneText, font);
    m_toneButton = LXMakeFolderButton(this, kToneButton, wxPoint(405, 308), "Select File");
    label(" Sharpen", 10, 340);
    wxArrayString sharpen;
    // "None" takes index 0, so the set at index n of m_sharpenSets is entry n + 1. OnChange
    // subtracts the 1 again.
    sharpen.Add("None");
    for (const LXsharpenSet& s : m_sharpenSets)
        sharpen.Add(LXLoadNarrow(s.name));
    m_sharpenChoice = choice(kSharpen, 140, 336, 170, sharpen);
    m_filterCheck = check(wxID_ANY, "Filter", 320, 340);
    label("Picture Profile", 10, 372);
    // Both profile lists start empty because their contents depend on whether the picture is grey
    // or RGB, which FillProfiles is told later.
    m_pictProfileChoice = choice(kPictureProfile, 140, 368, 270, wxArrayString());
    m_pictRgb = new wxRadioButton(this, kPictureRgb, "RGB", wxPoint(420, 372), wxDefaultSize, wxRB_GROUP);
    m_pictGry = new wxRadioButton(this, kPictureGry, "GRY", wxPoint(480, 372));
    label(" Working Space (8-bit only)", 10, 404);
    m_workProfileChoice = choice(kWorkProfile, 180, 400, 230, wxArrayString());
    m_workRgb = new wxRadioButton(this, kWorkRgb, "RGB", wxPoint(420, 404), wxDefaultSize, wxRB_GROUP);
    m_workGry = new wxRadioButton(this, kWorkGry, "GRY", wxPoint(480, 404));
    // The RGB and GRY buttons only display which kind of profile is listed. FillProfiles sets
    // them, and the user cannot. The wxRB_GROUP style on each RGB button starts a separate pair,
    // so setting one pair does not clear the other.
    for (wxRadioButton* r : {m_pictRgb, m_pictGry, m_workRgb, m_workGry}) {
        LXStyleControl(r, font);
        r->Disable();
    }
    label("Rendering", 10, 436);
    m_renderChoice = choice(kRendering, 140, 432, 180, app.m_renderingIntents);
    // wxWidgets keeps children in the order they were created, so skipping the first firstDevelop
    // of them leaves exactly the controls made after the count.
    std::size_t k = 0;
    for (wxWindow* child : GetChildren())
        if (k++ >= firstDevelop)
            m_developRows.push_back(child);
    return m_renderChoice != nullptr;
}

// Loads every control from the picture's record. Without a picture it returns early with m_filled
// still unset, and OnChange then does nothing. The setters used here raise no events, so the
// handlers do not run while the controls are being filled.
void lxChangeDialog::FillControls()
{
    LXpicture* picture = CurrentPicture();
    if (picture == nullptr || picture->m_header.m_params == nullptr)
        return;
    const LXheader& h = picture->m_header;
    const PMTRS_STX& p = *h.m_params;
    const LXfileSettings& s = h.m_fileSettings;

    m_oldDevelopMono = p.siDevelopMono;
    m_monoCamera = p.siCameraMono == 1 ? 1 : 0;
    m_diagonal = p.diagBytes != 0 ? 1 : 0;
    m_oldXOffset = p.siXOfstMosaic;
    m_oldYOffset = p.siYOfstMosaic;
    const bool onePlane = p.siDevelopMono != 0 || m_monoCamera || m_diagonal;

    // The paths are split so that the folder can be replaced on its own. OnChange joins the kept
    // name and an extension fitting the format to whatever folder is then set.
    const LXpathParts processed = LXSplitPath(LXLoadNarrow(s.processedPath));
    const LXpathParts lowres = LXSplitPath(LXLoadNarrow(s.lowresPath));
    m_pictureFolder = processed.folder;
    m_pictureName = processed.name;
    m_pictureExt = processed.ext;
    m_lowResFolder = lowres.folder;
    m_lowResName = lowres.name;
    m_lowResExt = lowres.ext;
    // The develop-time companion is bit 2 of the mode (2 on develop, 3 always).
    m_lowResCheck->SetValue((s.m_lowResMode & 2) != 0);
    m_pictureText->ChangeValue(m_pictureFolder);
    m_lowResText->ChangeValue(m_lowResFolder);

    // The formats show the stored format bytes.
    m_pictureQuality = s.processedFormat;
    // These two members hold the format byte itself: 0 for Tiff, otherwise the Jpeg quality. A
    // stored byte outside the list's range stays as it is unless the user touches the format or
    // quality.
    m_lowResQuality = s.lowresFormat;
    m_formatChoice->SetSelection(m_pictureQuality != 0 ? 1 : 0);
    m_qualityChoice->SetSelection(QualityIndex(s.processedFormat));
    m_qualityChoice->Show(m_pictureQuality != 0 && m_mode == 2);
    m_lowFormatChoice->SetSelection(m_lowResQuality != 0 ? 1 : 0);
    m_lowQualityChoice->SetSelection(QualityIndex(s.lowresFormat));
    m_lowQualityChoice->Show(m_lowResQuality != 0 && m_mode == 2);

    m_monoCheck->Show(!m_monoCamera);
    m_autoCheck->Show(!m_monoCamera);
    m_monoCheck->SetValue(!m_monoCamera && p.siDevelopMono > 0);
    // Offsets X = 1 and Y = 0 give 2 * 1 + 0 = 2, the entry "1,0". A monochrome camera shows entry
    // 4 whatever its offsets are.
    m_chipChoice->SetSelection(m_monoCamera ? 4 : 2 * (p.siXOfstMosaic != 0) + (p.siYOfstMosaic != 0));
    m_cropCheck->SetValue(p.performCropSize == 1);

    // A copy, because EnsureTrailingBackslash changes the string it is given and the application's
    // own folder setting must stay as it is.
    wxString toneFolder = wxGetApp().m_toneFolder;
    const wxString tone = LXLoadNarrow(p.toneFilename);
    // A tone file missing from the tone folder is shown as "None", but the record keeps its name
    // as long as the field is not changed, since the snapshot also says "None".
    m_toneText->ChangeValue(!tone.empty() && FileExists(EnsureTrailingBackslash(toneFolder) + tone) ? tone
                                                                                                : wxString("None"));
    SelectNoCaseOrFirst(m_sharpenChoice, LXLoadNarrow(p.sharp));
    m_filterCheck->SetValue(p.sharpFilter == 1);
    m_filterCheck->Show(onePlane);

    SelectNoCaseOrFirst(m_colourChoice, LXLoadNarrow(p.parColor));
    SelectNoCaseOrFirst(m_contrastChoice, wxString::Format("%3.1f", p.parDens));
    SelectNoCaseOrFirst(m_pushChoice, LXPushText(p.parPush));
    SelectNoCaseOrFirst(m_gammaChoice, wxString::Format("%3.1f", p.parGamma));
    m_typeChoice->SetSelection(p.parFactory >= 0 && p.parFactory < 2 ? p.parFactory : wxNOT_FOUND);

    // The picture is treated as grey when it is developed as monochrome, comes from a monochrome
    // camera or has diagonal data. OnMonochrome repeats this test with the check box in place of
    // the stored flag.
    FillProfiles(onePlane);
    m_renderChoice->SetSelection(p.workRender < m_renderChoice->GetCount() ? p.workRender : wxNOT_FOUND);

    // The whole field must equal "AU", terminator included, which is why OnChange clears the field
    // before it writes the two letters.
    m_autoColor = std::strcmp(p.AutoDevelopOptions.identify, "AU") == 0 ? 1 : 0;
    m_autoCheck->SetValue(m_autoColor != 0);
    m_sixteenBit = p.sixteenbits > 0 ? 1 : 0;
    m_sixteenCheck->SetValue(m_sixteenBit != 0);
    EnableSixteenBit();

    // The snapshot has to come after the last control is set. Taken earlier, the remaining fills
    // would look like changes made by the user and would be written to the file.
    m_shown = ReadControls();
    m_filled = true;
}

lxChangeDialog::Shown lxChangeDialog::ReadControls() const
{
    Shown s;
    s.pictureFolder = m_pictureFolder;
    s.lowResFolder = m_lowResFolder;
    s.format = m_formatChoice->GetSelection();
    s.quality = m_qualityChoice->GetSelection();
    s.lowFormat = m_lowFormatChoice->GetSelection();
    s.lowQuality = m_lowQualityChoice->GetSelection();
    s.lowRes = m_lowResCheck->GetValue();
    s.mono = m_monoCheck->GetValue();
    // The 16-bit and auto colour states come from the members, which OnControl keeps in step with
    // the two check boxes whenever one switches the other off.
    s.sixteen = m_sixteenBit != 0;
    s.autoColour = m_autoColor != 0;
    s.crop = m_cropCheck->GetValue();
    s.filter = m_filterCheck->GetValue();
    s.chip = m_chipChoice->GetSelection();
    s.colour = m_colourChoice->GetSelection();
    s.contrast = m_contrastChoice->GetSelection();
    s.push = m_pushChoice->GetSelection();
    s.gamma = m_gammaChoice->GetSelection();
    s.sharpen = m_sharpenChoice->GetSelection();
    s.render = m_renderChoice->GetSelection();
    s.tone = m_toneText->GetValue();
    // Profiles are compared by name and not by index, because OnMonochrome refills the lists and
    // the same index may then stand for another profile.
    s.pictProfile = SelectedText(m_pictProfileChoice);
    s.workProfile = SelectedText(m_workProfileChoice);
    return s;
}

// Lists the profiles of one colour space, grey or RGB, and selects the names stored in the
// picture. It starts from the stored names each time, so a refill drops a profile chosen in the
// dialog but not yet written.
void lxChangeDialog::FillProfiles(bool grey)
{
    LXpicture* picture = CurrentPicture();
    if (picture == nullptr || picture->m_header.m_params == nullptr)
        return;
    const PMTRS_STX& p = *picture->m_header.m_params;
    wxString folder = wxGetApp().m_colorFolder;
    // ICC colour space signatures are four characters long, so the blank after RGB is part of the
    // value.
    const std::uint32_t space = grey ? LXIccSig('G', 'R', 'A', 'Y') : LXIccSig('R', 'G', 'B', ' ');
    auto fill = [&](wxChoice* choice, const char* stored) {
        wxArrayString list;
        ListIccProfiles(EnsureTrailingBackslash(folder) + "*", list, "None", space);
        choice->Set(list);
        // The match is case-sensitive, and a stored profile that is not in the list leaves the
        // list without a selection.
        const int at = list.Index(LXLoadNarrow(stored, 36), true);
        choice->SetSelection(at);
    };
    fill(m_pictProfileChoice, p.pictProfile);
    (grey ? m_pictGry : m_pictRgb)->SetValue(true);
    fill(m_workProfileChoice, p.workProfile);
    (grey ? m_workGry : m_workRgb)->SetValue(true);
}

// 16-bit output needs Tiff and no auto colour. The method only enables or greys the box, so a
// caller that makes 16-bit impossible must also clear m_sixteenBit and the check mark.
void lxChangeDialog::EnableSixteenBit()
{
    m_sixteenCheck->Enable(m_autoColor == 0 && m_pictureQuality == 0);
}

void lxChangeDialog::OnControl(wxCommandEvent& event)
{
    const int value = event.GetInt();
    switch (event.GetId()) {
    case kPictureFormat:
        if (value == 1) {
            // Switching to Jpeg starts at the best quality: format byte 10, which is index 9. The
            // 16-bit choice goes with it, since it is for Tiff only.
            m_pictureQuality = 10;
            m_qualityChoice->SetSelection(9);
            m_qualityChoice->Show();
            m_sixteenBit = 0;
            m_sixteenCheck->SetValue(false);
        } else {
            m_pictureQuality = 0;
            m_qualityChoice->Hide();
        }
        EnableSixteenBit();
        break;
    // Entry "7" has index 6, and 6 + 1 restores the byte 7 that is stored as the format.
    case kPictureQuality: m_pictureQuality = static_cast<std::int16_t>(value + 1); break;
    case kLowResFormat:
        m_lowResQuality = value == 1 ? 10 : 0;
        m_lowQualityChoice->SetSelection(9);
        m_lowQualityChoice->Show(value == 1);
        break;
    case kLowResQuality: m_lowResQuality = static_cast<std::int16_t>(value + 1); break;
    case kSixteenBit:
        m_sixteenBit = value != 0 ? 1 : 0;
        // 16-bit and auto colour exclude each other, so switching either one on clears the other's
        // member and check mark together.
        if (m_sixteenBit) {
            m_autoColor = 0;
            m_autoCheck->SetValue(false);
        }
        EnableSixteenBit();
        break;
    case kAutoColour:
        m_autoColor = value != 0 ? 1 : 0;
        if (m_autoColor) {
            m_sixteenBit = 0;
            m_sixteenCheck->SetValue(false);
        }
        EnableSixteenBit();
        break;
    default: break;
    }
}

void lxChangeDialog::OnSelectFolder(wxCommandEvent& event)
{
    const bool picture = event.GetId() == kPictureFolderButton;
    // A reference, so the assignment below reaches the member that ReadControls and OnChange use.
    // Cancelling the chooser returns before it and keeps the old folder.
    wxString& folder = picture ? m_pictureFolder : m_lowResFolder;
    wxString chosen = LXChooseFolder(picture ? "Select Picture Folder" : "Select Low-res Folder", folder, 0, this);
    if (chosen.empty())
        return;
    EnsureTrailingBackslash(chosen);
    folder = chosen;
    (picture ? m_pictureText : m_lowResText)->ChangeValue(folder);
}

void lxChangeDialog::OnSelectToneFile(wxCommandEvent&)
{
    const wxString chosen = LXChooseFile("Select Tone File", wxGetApp().m_toneFolder, wxString(),
                                         "Tone Files (*.amp)|*.amp", wxFD_OPEN, this);
    // Only the file name is kept, without its folder, because FillControls looks the stored name
    // up in the tone folder.
    if (!chosen.empty())
        m_toneText->ChangeValue(FileNamePart(chosen));
}

void lxChangeDialog::OnMonochrome(wxCommandEvent&)
{
    FillProfiles(m_monoCheck->GetValue() || m_monoCamera || m_diagonal);
}

void lxChangeDialog::OnChange(wxCommandEvent& event)
{
    LXpicture* picture = CurrentPicture();
    if (!m_filled || picture == nullptr || picture->m_header.m_params == nullptr)
        return;
    // Both buttons change only the current picture here. The result handed to EndModal is what
    // distinguishes "Change All" from "Change Selected" for the caller.
    const int result = event.GetId() == kChangeAll ? int(kChangeAllResult) : int(kChangeSelected);
    const Shown now = ReadControls();
    const Shown& was = m_shown;

    // The new values go into a copy; the picture takes them only once its file holds them.
    LXheader header;
    header.CopyFrom(picture->m_header);
    LXfileSettings& s = header.m_fileSettings;
    PMTRS_STX& p = *header.m_params;
    // A refusal returns with the dialog still open and the copy discarded, so neither the picture
    // nor its file has been touched and the user can correct the entry.
    auto refuse = [&](const wxString& text) { LXMessageBox(text, kChangeCaption, wxOK | wxICON_ERROR | wxCENTRE, this); };

    // Only bit 2 is switched and the other bits are kept: mode 1 becomes 3 when the box is ticked,
    // and mode 3 becomes 1 when it is cleared.
    if (now.lowRes != was.lowRes)
        s.m_lowResMode = static_cast<std::uint8_t>(now.lowRes ? (s.m_lowResMode | 2) : (s.m_lowResMode & ~2));
    if (now.format != was.format || now.quality != was.quality)
        s.processedFormat = static_cast<std::uint8_t>(m_pictureQuality);
    if (now.lowFormat != was.lowFormat || now.lowQuality != was.lowQuality)
        s.lowresFormat = static_cast<std::uint8_t>(m_lowResQuality);
    // A path is rebuilt when its folder or its format changed; it must fit its field whole.
    if (now.pictureFolder != was.pictureFolder || now.format != was.format) {
        // The extension follows the format byte in the copy, so that byte has to be set before the
        // path is built. A change of quality alone leaves the path as it is.
        const wxString path =
            LXJoinPath(m_pictureFolder, m_pictureName, LXExtensionForFormat(m_pictureExt, s.processedFormat));
        if (!LXStoreWhole(s.processedPath, kLXprocessedPathRoom, path))
            return refuse("The picture path is too long:\n" + path);
    }
    if (now.lowResFolder != was.lowResFolder || now.lowFormat != was.lowFormat) {
        const wxString path = LXJoinPath(m_lowResFolder, m_lowResName, LXExtensionForFormat(m_lowResExt, s.lowresFormat));
        if (!LXStoreWhole(s.lowresPath, kLXlowresPathRoom, path))
            return refuse("The low-res path is too long:\n" + path);
    }
    if (now.tone != was.tone) {
        if (!LXStoreWhole(p.toneFilename, sizeof p.toneFilename - 1, now.tone))
            return refuse(wxString::Format("The tone file name is too long (at most %d bytes):\n%s",
                                           int(sizeof p.toneFilename - 1), now.tone));
    }

    // Tells LXWritePictureHeader whether the mosaic or monochrome layout changed. The monochrome
    // step assigns the flag and the chip step can only raise it, so the chip step has to come
    // second.
    m_layoutChanged = 0;
    if (now.mono != was.mono && m_monoCheck->IsShown()) {
        p.siDevelopMono = now.mono ? 1 : 0;
        m_layoutChanged = p.siDevelopMono != m_oldDevelopMono;
    }
    // Without the test for no selection, index -1 would go through the division below and give
    // offsets 0 and -1.
    if (now.chip != was.chip && now.chip != wxNOT_FOUND) {
        if (now.chip == 4) {
            p.siXOfstMosaic = p.siYOfstMosaic = 0;
            std::memset(p.a2ptypeUnitMosaic, 0, sizeof p.a2ptypeUnitMosaic);
            m_monoCamera = 1;
        } else {
            // The unit follows the offsets by the developer's own rule.
            p.siXOfstMosaic = static_cast<std::int16_t>(now.chip / 2);
            // Entry "1,0" has index 2: 2 / 2 = 1 for X and 2 % 2 = 0 for Y, the reverse of the sum
            // in FillControls.
            p.siYOfstMosaic = static_cast<std::int16_t>(now.chip % 2);
            GetUnitMosaic(p.siXOfstMosaic, p.siYOfstMosaic, p.a2ptypeUnitMosaic);
        }
        // The flag is derived from the record, so this must follow the new offsets and mosaic
        // unit.
        p.siCameraMono = DeriveCameraMono(p);
        m_layoutChanged = 1;
    }
    if (now.autoColour != was.autoColour || now.sixteen != was.sixteen) {
        // The two states are written together because switching one on switches the other off.
        // Clearing the field first also supplies the terminator that the two-byte copy leaves out.
        std::memset(p.AutoDevelopOptions.identify, 0, sizeof p.AutoDevelopOptions.identify);
        if (m_autoColor)
            std::memcpy(p.AutoDevelopOptions.identify, "AU", 2);
        p.sixteenbits = m_sixteenBit;
    }
    if (now.crop != was.crop)
        p.performCropSize = now.crop ? 1 : 0;
    if (now.sharpen != was.sharpen) {
        const int k = now.sharpen;
        // Entry 3 takes set 2 of the vector. Entry 0 and an index with no set behind it both store
        // "None" with all the sharpening values at 0.
        if (k > 0 && static_cast<std::size_t>(k - 1) < m_sharpenSets.size()) {
            const LXsharpenSet& set = m_sharpenSets[static_cast<std::size_t>(k - 1)];
            LXStoreNarrow(p.sharp, LXLoadNarrow(set.name));
            p.sharpBlur = static_cast<std::uint8_t>(set.blur);
            p.sharpSharp = static_cast<std::uint8_t>(set.sharp);
            p.sharpGain = set.gain;
            p.sharpRadius = static_cast<std::uint8_t>(set.kernel);
        } else {
            LXStoreNarrow(p.sharp, "None");
            p.sharpBlur = p.sharpSharp = p.sharpRadius = 0;
            p.sharpGain = 0;
        }
    }
    if (now.filter != was.filter && m_filterCheck->IsShown())
        p.sharpFilter = now.filter ? 1 : 0;
    double number = 0;
    if (now.colour != was.colour)
        LXStoreNarrow(p.parColor, SelectedText(m_colourChoice));
    // The conversion comes second in the test, so an entry that is not a number leaves the stored
    // value unchanged. Push and gamma work the same way.
    if (now.contrast != was.contrast && SelectedText(m_contrastChoice).ToCDouble(&number))
        p.parDens = number;
    // The record holds push one higher than the entry says: the entry 0.5 is stored as 1.5.
    if (now.push != was.push && SelectedText(m_pushChoice).ToCDouble(&number))
        p.parPush = number + 1.0;
    if (now.gamma != was.gamma && SelectedText(m_gammaChoice).ToCDouble(&number)) {
        // The monitor rendering follows the develop gamma, as the other pictures' change does.
        p.parGamma = number;
        p.fdGammaMntr = number;
    }
    // A new colour setting, density or push gives the record the curve, name and hue sectors
    // they make; the picture is then shown and developed with what the dialog says.
    const PMTRS_STX& stored = *picture->m_header.m_params;
    // The test compares the values with the picture's own record, not the list positions, so an
    // entry that stores the same value again causes no rebuild. Gamma is not part of the test.
    if (std::strncmp(p.parColor, stored.parColor, sizeof p.parColor) != 0 || p.parDens != stored.parDens ||
        p.parPush != stored.parPush)
        LXRebuildToneAndColour(p);
    if (now.pictProfile != was.pictProfile)
        LXStoreNarrow(p.pictProfile, now.pictProfile);
    if (now.workProfile != was.workProfile)
        LXStoreNarrow(p.workProfile, now.workProfile);
    // No selection is -1, which the cast to a byte would turn into 255, so it is left out.
    if (now.render != was.render && now.render != wxNOT_FOUND)
        p.workRender = static_cast<std::uint8_t>(now.render);

    // Nothing changed: the file stays as it is.
    const bool changed = std::memcmp(&header.m_fileSettings, &picture->m_header.m_fileSettings, sizeof s) != 0 ||
                         std::memcmp(&p, picture->m_header.m_params, sizeof p) != 0;
    if (changed) {
        const LXFileError rc = LXWritePictureHeader(*picture, header, m_layoutChanged != 0);
        if (rc != LXFE_OK) {
            LXMessageBox(wxString::Format("The picture %s was not changed:\n%s", LXLoadNarrow(picture->m_fileName),
                                          LXPictureWriteFailure(LXLoadNarrow(picture->m_path), rc)),
                         kChangeCaption, wxOK | wxICON_ERROR | wxCENTRE, this);
            // The file was not changed, so the flag must not report a new layout, and the dialog
            // ends as cancelled even though a change button was pressed.
            m_layoutChanged = 0;
            EndModal(kCancel);
            return;
        }
    }
    // Also reached when nothing differed and no file was written, so "Change All" still returns
    // its own result for an unchanged picture.
    EndModal(result);
}
