/*
 * Asks for a flats folder, a flattened folder and an MSB flag, starting from the settings of the
 * application's first picture. Init must run before the dialog is shown: it reads those settings,
 * builds the controls and fills them. Browsing and ticking write straight into the members, and
 * OnOK only checks the folders and ends the modal loop. Nothing is written back to the picture
 * here, so the caller takes the members, and only after a result of 5100, since they keep the
 * user's edits after Cancel as well.
 */
#include "ui/batch/lxFlatsDialog.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "ui/batch/lxConvertDialog.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/settings/LXDialogLook.h"

// clang-format off
wxBEGIN_EVENT_TABLE(lxFlatsDialog, wxDialog)
    EVT_BUTTON(wxID_OK, lxFlatsDialog::OnOK)
    EVT_BUTTON(lxFlatsDialog::kFlatsBrowseId, lxFlatsDialog::OnBrowse)
    EVT_BUTTON(lxFlatsDialog::kFlattenedBrowseId, lxFlatsDialog::OnBrowse)
    EVT_CHECKBOX(lxFlatsDialog::kMsbId, lxFlatsDialog::OnMsb)
wxEND_EVENT_TABLE()
// clang-format on

lxFlatsDialog::lxFlatsDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Flatten selected pictures", wxPoint(20, 40), wxSize(740, 270),
               wxDEFAULT_DIALOG_STYLE)
{
    SetBackgroundColour(wxColour(228, 228, 228));
    // Escape and the close box act like a click on the button with this id, so they end the dialog
    // as Cancel does.
    SetEscapeId(5101);
    CentreOnScreen(wxBOTH);
}

lxFlatsDialog::~lxFlatsDialog() = default;

// Returns false before any control exists when there is no first picture; the dialog is then empty
// and not fit to show. Call it once, as each successful call creates a new set of controls.
bool lxFlatsDialog::Init()
{
    LXApp& app = wxGetApp();
    const LXpicture* first = app.PictureCount() > 0 ? app.GetPicture(0) : nullptr;
    if (first == nullptr)
        return false;
    const LXflatsSettings& flats = first->m_header.m_fileSettings.flats;
    m_flatsFolder = LXLoadNarrow(flats.flatsFolderPath);
    m_flattenedFolder = LXLoadNarrow(flats.flattenedFolderPath);
    m_msb = flats.m_flatsMsb;
    CreateControls();
    m_flatsText->ChangeValue(m_flatsFolder);
    m_flattenedText->ChangeValue(m_flattenedFolder);
    // Only the value 1 shows a tick. Setting the box from code sends no event, so m_msb keeps the
    // value read until the user clicks.
    m_msbCheck->SetValue(m_msb == 1);
    return true;
}

void lxFlatsDialog::CreateControls()
{
    const wxFont font = LXDialogFont();
    const wxFont bold = LXHeadingFont();
    const wxColour field(233, 233, 233);
    // The ids equal wxID_OK and wxID_CANCEL, which ties this button to the wxID_OK entry of the
    // event table.
    m_okButton = new wxButton(this, 5100, "OK", wxPoint(20, 15), wxSize(70, 22));
    m_cancelButton = new wxButton(this, 5101, "Cancel", wxPoint(100, 15), wxSize(70, 22));
    m_flatsLabel = new wxStaticText(this, wxID_ANY, "FLATS", wxPoint(20, 60));
    m_flatsText = new wxTextCtrl(this, kFlatsTextId, wxString(), wxPoint(20, 78), wxSize(640, -1), wxTE_READONLY);
    m_flatsBrowse = LXMakeFolderButton(this, kFlatsBrowseId, wxPoint(668, 80), "Select Flats Folder");
    m_flattenedLabel = new wxStaticText(this, wxID_ANY, "FLATTENED", wxPoint(20, 118));
    m_flattenedText =
        new wxTextCtrl(this, kFlattenedTextId, wxString(), wxPoint(20, 136), wxSize(640, -1), wxTE_READONLY);
    m_flattenedBrowse = LXMakeFolderButton(this, kFlattenedBrowseId, wxPoint(668, 138), "Select Flattened Folder");
    m_msbCheck = new wxCheckBox(this, kMsbId, "MSB", wxPoint(600, 176));
    for (wxWindow* control : {static_cast<wxWindow*>(m_okButton), static_cast<wxWindow*>(m_cancelButton),
                              static_cast<wxWindow*>(m_flatsText), static_cast<wxWindow*>(m_flattenedText),
                              static_cast<wxWindow*>(m_flatsBrowse), static_cast<wxWindow*>(m_flattenedBrowse),
                              static_cast<wxWindow*>(m_msbCheck)})
        LXStyleControl(control, font);
    LXStyleControl(m_flatsLabel, bold);
    LXStyleControl(m_flattenedLabel, bold);
    // Set after the styling loop, so this colour is the one that stays on the two path fields.
    m_flatsText->SetBackgroundColour(field);
    m_flattenedText->SetBackgroundColour(field);
    m_okButton->SetDefault();
}

void lxFlatsDialog::OnBrowse(wxCommandEvent& event)
{
    const bool flats = event.GetId() == kFlatsBrowseId;
    // A reference to the member, so the assignment below updates the dialog's own folder. Its old
    // value also serves as the chooser's start folder.
    wxString& folder = flats ? m_flatsFolder : m_flattenedFolder;
    const wxString chosen =
        LXChooseFolder(flats ? "Select Flats Folder" : "Select Flattened Folder", folder, 0, this);
    // Nothing was chosen, so folder and text stay as they were.
    if (chosen.empty())
        return;
    folder = chosen;
    (flats ? m_flatsText : m_flattenedText)->ChangeValue(chosen);
}

void lxFlatsDialog::OnMsb(wxCommandEvent& event)
{
    m_msb = event.IsChecked() ? 1 : 0;
}

void lxFlatsDialog::OnOK(wxCommandEvent&)
{
    // Only these copies are trimmed: the check treats a folder of blanks as empty, while the
    // members keep their text exactly as picked or loaded.
    wxString flats = m_flatsFolder;
    wxString flattened = m_flattenedFolder;
    // An empty folder would become the root folder: neither searched nor written to.
    if (flats.Trim(true).empty() || flattened.Trim(true).empty()) {
        LXMessageBox("Please choose both the flats folder and the flattened folder.", GetTitle(),
                     wxOK | wxICON_INFORMATION, this);
        return;
    }
    EndModal(5100);
}
