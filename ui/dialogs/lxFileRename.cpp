/*
 * Asks for a new base name and applies it to picture files. LXRenameSelectedPictures derives a
 * proposal from the current picture's file name, lets CreateControls show it, runs the dialog
 * modally and passes the accepted name to the application object. While the user types, OnNameText
 * keeps the field within m_limit, which CreateControls must set from the file settings before it
 * fills the field. Both ways of accepting, the OK button and Enter, store the text in m_newName,
 * which the command reads once the dialog has closed.
 */
#include "ui/dialogs/lxFileRename.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "ui/frame/LXFrame.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/records/LXPaths.h"
#include "ui/settings/LXDialogLook.h"
#include "ui/viewer/lxSideWindow.h"

// clang-format off
wxBEGIN_EVENT_TABLE(lxFileRename, wxDialog)
    EVT_BUTTON(wxID_OK, lxFileRename::OnOK)
    EVT_TEXT(lxFileRename::kNameId, lxFileRename::OnNameText)
    EVT_TEXT_ENTER(lxFileRename::kNameId, lxFileRename::OnNameEnter)
    EVT_CHECKBOX(lxFileRename::kSaveNameId, lxFileRename::OnSaveName)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// The base name field of the file settings holds 63 bytes and its terminating zero.
constexpr std::size_t kNameBytes = 63;

}  // namespace

lxFileRename::lxFileRename(wxWindow* parent, const wxString& title)
{
    LXCreateSetDialog(*this, parent, title);
}

// Leaves room for the file number: 3 digits give 59 characters, 5 give 57, and a count of 7 takes
// nothing off and gives 62.
int lxFileRename::NameLimit(std::int16_t digits)
{
    if (digits == 0)
        digits = 3;
    return digits >= 2 && digits <= 5 ? 62 - digits : 62;
}

bool lxFileRename::CreateControls(const wxString& defaultName)
{
    m_limit = NameLimit(wxGetApp().m_fileSettings.digitCount);
    const wxFont font = LXDialogFont();
    m_okButton = new wxButton(this, wxID_OK, "OK", wxPoint(10, 10), wxSize(55, 24));
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(70, 10), wxSize(55, 24));
    auto* caption = new wxStaticText(this, wxID_ANY, "New filename", wxPoint(140, 15));
    // wxTE_PROCESS_ENTER makes Enter in this field reach OnNameEnter; without it Enter would press
    // the default button, which is Cancel.
    m_nameField = new wxTextCtrl(this, kNameId, wxString(), wxPoint(225, 10), wxSize(375, -1),
                                 wxBORDER_SIMPLE | wxTE_PROCESS_ENTER);
    m_saveBox = new wxCheckBox(this, kSaveNameId, "Save filename", wxPoint(225, 48));
    for (wxWindow* w : {static_cast<wxWindow*>(m_okButton), static_cast<wxWindow*>(m_cancelButton),
                        static_cast<wxWindow*>(caption), static_cast<wxWindow*>(m_nameField),
                        static_cast<wxWindow*>(m_saveBox)})
        LXStyleControl(w, font);
    m_nameField->SetForegroundColour(wxGetApp().m_warningColour);
    m_cancelButton->SetDefault();
    LXPlaceSetDialog(*this, wxSize(635, 140), wxPoint(20, 40));
    // The proposal goes through the same limit as typed text.
    m_nameField->ChangeValue(LXCutToField(defaultName, static_cast<std::size_t>(m_limit), kNameBytes));
    m_nameField->SetSelection(-1, -1);
    m_nameField->SetFocus();
    return true;
}

void lxFileRename::LimitField()
{
    const wxString text = m_nameField->GetValue();
    // Both limits count: 40 characters of two bytes each pass a limit of 59 characters but not one
    // of 63 bytes.
    const wxString cut = LXCutToField(text, static_cast<std::size_t>(m_limit), kNameBytes);
    // Text within the limits is left alone, since rewriting it would move the insertion point to
    // the end at each key.
    if (cut == text)
        return;
    m_limiting = true;
    m_nameField->ChangeValue(cut);
    m_nameField->SetInsertionPointEnd();
    m_limiting = false;
}

void lxFileRename::OnNameText(wxCommandEvent&)
{
    if (!m_limiting)
        LimitField();
}

void lxFileRename::OnNameEnter(wxCommandEvent&)
{
    LimitField();
    m_newName = m_nameField->GetValue();
    EndModal(wxID_OK);
}

void lxFileRename::OnOK(wxCommandEvent&)
{
    LimitField();
    m_newName = m_nameField->GetValue();
    EndModal(wxID_OK);
}

void lxFileRename::OnSaveName(wxCommandEvent&)
{
    m_saveName = m_saveBox->GetValue() ? 1 : 0;
}

wxString LXRenameProposal(const wxString& fileName)
{
    // The extension goes first, so an underscore inside it cannot count. set_a_012.tif gives
    // set_a, while _012.tif gives an empty proposal.
    const wxString name = StripExtension(fileName);
    const std::size_t underscore = name.rfind('_');
    return underscore == wxString::npos ? wxString() : name.substr(0, underscore);
}

void LXRenameSelectedPictures(LXFrame& frame)
{
    LXApp& app = wxGetApp();
    const LXpicture* current = app.PictureCount() > 0 ? app.GetPicture(app.m_currentPicture) : nullptr;
    if (current == nullptr)
        return;
    const wxString proposal = LXRenameProposal(LXLoadNarrow(current->m_fileName));
    auto* dialog = new lxFileRename(&frame, "Rename selected files");
    dialog->CreateControls(proposal);
    const int result = dialog->ShowModal();
    // The results are copied first, because Destroy hands the dialog over for deletion.
    const wxString name = dialog->m_newName;
    const bool save = dialog->m_saveName != 0;
    dialog->Destroy();
    // Names compare as the file system compares them: a change of case alone is a new name.
    if (result != wxID_OK || name == proposal)
        return;
    if (save)
        app.SetSavedFileName(name);
    app.RenamePictureFiles(name);
    if (frame.m_sideWindow != nullptr)
        frame.m_sideWindow->RefreshThumbnails(false);
}
