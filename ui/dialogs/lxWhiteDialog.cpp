/*
 * Lets the user tick bands and choose a folder and a file name, and carries the choice into the
 * application's calibrate settings. The constructor makes only an empty window; Init has to run
 * before the dialog is shown, because the handlers use controls that are null until then. Init
 * works from the open pictures and the stored settings to the list lines and start texts, and then
 * builds the controls. While the dialog is open the choice lives in its own members, and OnPerform
 * alone writes it back, after its checks have passed. Row k of the list stands for band k + 1
 * throughout.
 */
#include "ui/dialogs/lxWhiteDialog.h"

#include <cstring>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "ground/records/LXDates.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/settings/LXDialogLook.h"

namespace {

// Has to agree with the length of m_bandFlags in the header, which the loops here index up to
// kBands - 1.
constexpr int kBands = 64;

// Length in bytes, not characters, since the settings fields are limited in bytes: a name with an
// accented letter needs more bytes than it has letters.
std::size_t Utf8Bytes(const wxString& text)
{
    return std::strlen(text.utf8_str());
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(lxWhiteDialog, wxDialog)
    EVT_BUTTON(wxID_OK, lxWhiteDialog::OnPerform)
    EVT_BUTTON(wxID_CANCEL, lxWhiteDialog::OnCancel)
    EVT_BUTTON(lxWhiteDialog::kFolderButtonId, lxWhiteDialog::OnSelectFolder)
    EVT_CHECKLISTBOX(lxWhiteDialog::kBandListId, lxWhiteDialog::OnImageChecked)
wxEND_EVENT_TABLE()
// clang-format on

lxWhiteDialog::lxWhiteDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "White Balance", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    SetSize(565, 610);
    CentreOnScreen();
    // Where the toolkit's fonts need more room than the drawn places give, the dialog grows.
    LXFitWhenShown(*this);
    SetBackgroundColour(wxGetApp().m_dialogColour);
}

wxString lxWhiteDialog::BandLine(int band, const LXpicture& picture)
{
    // The text is cut before its first ")" and the format puts one back, so "A (b) c" ends as "A
    // (b)". A text without any ")" is kept whole and still gets one at the end.
    wxString lighting = LXLoadNarrow(picture.m_header.m_exif.m_exifSpectralLighting);
    const int close = lighting.Find(')');
    if (close != wxNOT_FOUND)
        lighting.Truncate(static_cast<std::size_t>(close));
    // The number has to come first, without leading spaces: OnPerform reads the text before the
    // first space, "005" for band 5.
    return wxString::Format("%03d       %s        %s)", band, LXLoadNarrow(picture.m_fileName), lighting);
}

bool lxWhiteDialog::Init()
{
    LXApp& app = wxGetApp();
    const LXcalibrateSettings& stored = app.m_calibrateSettings;
    for (int k = 0; k < kBands; ++k)
        m_bandFlags[static_cast<std::size_t>(k)] = stored.bandSelection[k];
    wxArrayString lines;
    // Padded with spaces, not zeros: band 5 starts as "   5", and that leading space is how
    // OnPerform tells a band without a picture.
    for (int band = 1; band <= kBands; ++band)
        lines.Add(wxString::Format("%4d", band));
    m_maxBand = 0;
    for (int i = 0; i < app.PictureCount(); ++i) {
        const LXpicture* picture = app.GetPicture(i);
        if (picture == nullptr)
            continue;
        const int band = picture->NameNumber();
        if (band < 1 || band > kBands)
            continue;
        // Pictures come in any band order, so the highest is kept as they pass. The prefix is the
        // first one found that is not empty, and of two pictures with the same band the later one
        // gives the line.
        m_maxBand = std::max(m_maxBand, band);
        if (m_prefix.empty())
            m_prefix = wxString::FromUTF8(picture->NamePrefix());
        lines[static_cast<std::size_t>(band - 1)] = BandLine(band, *picture);
    }
    // The folder is made when missing, but never the white sets' folder without a colour
    // calibration folder to hold it (it would land at the root).
    bool makeFolder = true;
    if (m_maxBand == 0) {
        m_folder = LXLoadNarrow(stored.whiteBalanceFolder);
        m_fileName = LXLoadNarrow(stored.whiteBalanceFile);
    } else {
        // The white sets' own folder among the colour calibration files, which start-up makes.
        makeFolder = !app.m_colorCalFolder.empty();
        m_folder = app.m_colorCalFolder;
        EnsureTrailingBackslash(m_folder);
        m_folder += app.m_whiteBalanceFolderName;
        EnsureTrailingBackslash(m_folder);
        // Needs the prefix, the highest band and the flags, so it comes after the loop over the
        // pictures.
        ComposeFileName();
    }
    if (makeFolder && !m_folder.empty())
        MakeDirectories(m_folder);
    while (static_cast<int>(lines.size()) > m_maxBand)
        lines.RemoveAt(lines.size() - 1);
    if (!CreateControls(lines)) {
        LXInfoMessage("Creating Controls", "White Balance");
        return false;
    }
    // Check sends no event, so OnImageChecked does not run for these ticks.
    for (int k = 0; k < m_maxBand; ++k)
        if (m_bandFlags[static_cast<std::size_t>(k)] == 1)
            m_bandList->Check(static_cast<unsigned>(k), true);
    m_folderField->ChangeValue(m_folder);
    m_fileField->ChangeValue(m_fileName);
    return true;
}

bool lxWhiteDialog::CreateControls(const wxArrayString& lines)
{
    LXApp& app = wxGetApp();
    const wxFont font = LXDialogFont();
    const auto button = [&](int id, const wxString& label, int x) {
        auto* b = new wxButton(this, id, label, wxPoint(x, 15), wxSize(150, 25), wxBORDER_SIMPLE);
        b->SetFont(font);
        b->SetForegroundColour(app.m_textColour);
        b->SetBackgroundColour(app.m_tabColour);
        return b;
    };
    const auto label = [&](const wxString& text, int y) {
        auto* l = new wxStaticText(this, wxID_ANY, text, wxPoint(20, y));
        LXStyleControl(l, font);
        return l;
    };
    const auto field = [&](int id, int y) {
        auto* f = new wxTextCtrl(this, id, wxString(), wxPoint(20, y), wxSize(500, -1),
                                 wxBORDER_SIMPLE | wxTE_PROCESS_ENTER);
        f->SetFont(font);
        f->SetForegroundColour(app.m_textColour);
        f->SetBackgroundColour(app.m_tabColour);
        return f;
    };
    m_performButton = button(wxID_OK, " Perform White Balance", 20);
    m_performButton->SetDefault();
    m_cancelButton = button(wxID_CANCEL, "Cancel", 180);
    m_listLabel = label(" Select images to be used", 65);
    m_bandList = new wxCheckListBox(this, kBandListId, wxPoint(20, 81), wxSize(500, 370), lines, wxLB_EXTENDED);
    m_bandList->SetFont(font);
    m_bandList->SetForegroundColour(app.m_textColour);
    m_folderLabel = label(" White balance file folder", 471);
    m_folderField = field(kFolderId, 488);
    // A slot without a valid bitmap gives a 20 x 20 one, the size of the button.
    const auto bitmap = [&app](int slot) {
        const wxBitmap& b = app.m_bitmaps[slot];
        return b.IsOk() ? b : wxBitmap(20, 20);
    };
    m_folderButton = new wxBitmapButton(this, kFolderButtonId, bitmap(252), wxPoint(525, 489), wxSize(20, 20),
                                        wxBORDER_NONE);
    m_folderButton->SetBitmapCurrent(bitmap(250));
    m_folderButton->SetBitmapPressed(bitmap(251));
    m_folderButton->SetBitmapDisabled(bitmap(1));
    m_fileLabel = label(" White balance file", 518);
    m_fileField = field(kFileId, 535);
    return true;
}

// Sets only m_fileName; the caller puts it in the field. With the prefix "Leaf" the name is
// "Leaf", the tag made from the flags, and ".txt".
void lxWhiteDialog::ComposeFileName()
{
    wxString tag;
    FormatIndexListTag(m_maxBand, m_bandFlags.data(), tag);
    m_fileName = m_prefix + tag + ".txt";
}

void lxWhiteDialog::OnImageChecked(wxCommandEvent& event)
{
    const int line = event.GetInt();
    if (line < 0 || line >= m_maxBand)
        return;
    // The flag has to change before the name is composed from it. The new name replaces whatever
    // was typed in the file field.
    m_bandFlags[static_cast<std::size_t>(line)] = m_bandList->IsChecked(static_cast<unsigned>(line)) ? 1 : 0;
    ComposeFileName();
    m_fileField->Clear();
    m_fileField->SetValue(m_fileName);
}

void lxWhiteDialog::OnSelectFolder(wxCommandEvent&)
{
    const wxString chosen = LXChooseFolder("Select Folder", m_folder, 0, this);
    // An empty answer keeps the present folder.
    if (chosen.empty())
        return;
    m_folder = chosen;
    m_folderField->SetValue(m_folder);
}

// Checks everything before storing anything, so a refusal leaves the settings as they were. A
// wrong ticked line ends the dialog as cancelled; a text that is too long leaves it open for
// editing.
void lxWhiteDialog::OnPerform(wxCommandEvent&)
{
    const int lines = static_cast<int>(m_bandList->GetCount());
    for (int k = 0; k < lines; ++k) {
        if (!m_bandList->IsChecked(static_cast<unsigned>(k)))
            continue;
        const wxString text = m_bandList->GetString(static_cast<unsigned>(k));
        const wxString token = text.BeforeFirst(' ');
        // Row 4 with a picture gives "005", which contains "5". Without one, "   5" gives an empty
        // token and the run is refused.
        if (!token.Contains(wxString::Format("%d", k + 1))) {
            LXInfoMessage("Checked file incorrect: " + token, "Balance Cancelled");
            EndModal(wxID_CANCEL);
            return;
        }
    }
    // Both fields can be edited by hand, so their text is taken here, before the table below
    // refers to these members.
    m_folder = m_folderField->GetValue();
    m_fileName = m_fileField->GetValue();
    LXcalibrateSettings& stored = wxGetApp().m_calibrateSettings;
    // A name is stored whole or not at all: one that does not fit its field is refused.
    const struct {
        const wxString& text;
        std::size_t size;
        const char* what;
    } names[] = {{m_folder, sizeof stored.whiteBalanceFolder, "folder"},
                 {m_fileName, sizeof stored.whiteBalanceFile, "file name"},
                 {m_prefix, sizeof stored.bandNamePrefix, "band name prefix"}};
    // One byte of each field is kept for the closing zero: a field of 100 bytes would take 99. The
    // sizes come from sizeof, so the fields have to remain arrays.
    for (const auto& n : names)
        if (Utf8Bytes(n.text) > n.size - 1) {
            LXInfoMessage(wxString::Format("The white balance %s is longer than %d bytes:\n%s", n.what,
                                     static_cast<int>(n.size - 1), n.text),
                    "White Balance");
            return;
        }
    // Entries beyond the last row keep their stored values.
    for (int k = 0; k < lines && k < kBands; ++k)
        stored.bandSelection[k] = m_bandList->IsChecked(static_cast<unsigned>(k)) ? 1 : 0;
    LXStoreNarrow(stored.whiteBalanceFolder, m_folder);
    LXStoreNarrow(stored.whiteBalanceFile, m_fileName);
    LXStoreNarrow(stored.bandNamePrefix, m_prefix);
    EndModal(wxID_OK);
}

// A folder that Init made stays on disk.
void lxWhiteDialog::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}
