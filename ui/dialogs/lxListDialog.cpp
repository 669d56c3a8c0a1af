/*
 * Offers the stored folder history and its size for editing and applies both on OK. Init builds
 * the controls and fills them from the application, OnChange moves edits into m_path, m_selection
 * and m_count, and OnOK writes those values back. m_inTextEvent keeps the count field's text
 * events from being read while the code itself works on that field. Init has to succeed before the
 * dialog is shown, which LXShowRecentFolders sees to.
 */
#include "engine/app/LXFrameIds.h"
#include "ui/dialogs/lxListDialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "ui/app/LXTextFields.h"
#include "ui/frame/LXFrame.h"
#include "ui/settings/LXDialogLook.h"
#include "ui/settings/LXSetChoices.h"

// clang-format off
wxBEGIN_EVENT_TABLE(lxListDialog, wxDialog)
    EVT_BUTTON(wxID_OK, lxListDialog::OnOK)
    EVT_CHOICE(lxListDialog::kFolderChoiceId, lxListDialog::OnChange)
    EVT_TEXT(lxListDialog::kCountId, lxListDialog::OnChange)
wxEND_EVENT_TABLE()
// clang-format on

lxListDialog::lxListDialog(wxWindow* parent)
{
    // The wxDialog base was default-constructed, so child controls can be made only after this
    // call.
    LXCreateSetDialog(*this, parent, "Recent Folders List");
}

bool lxListDialog::CreateControls()
{
    const wxFont font = LXDialogFont();
    m_okButton = new wxButton(this, wxID_OK, "OK", wxPoint(10, 10), wxSize(70, 24));
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(85, 10), wxSize(70, 24));
    auto* listCaption = new wxStaticText(this, wxID_ANY, "Recent Folders List", wxPoint(20, 50));
    m_folderChoice = new wxChoice(this, kFolderChoiceId, wxPoint(20, 70), wxSize(560, -1));
    auto* countCaption = new wxStaticText(this, wxID_ANY, "Number of Folders in List", wxPoint(330, 124));
    m_countField = new wxTextCtrl(this, kCountId, wxString(), wxPoint(490, 118), wxSize(44, -1), wxBORDER_SIMPLE);
    auto* range = new wxStaticText(this, wxID_ANY, "(1-100)", wxPoint(542, 124));
    for (wxWindow* w : {static_cast<wxWindow*>(m_okButton), static_cast<wxWindow*>(m_cancelButton),
                        static_cast<wxWindow*>(listCaption), static_cast<wxWindow*>(m_folderChoice),
                        static_cast<wxWindow*>(countCaption), static_cast<wxWindow*>(m_countField),
                        static_cast<wxWindow*>(range)})
        LXStyleControl(w, font);
    m_okButton->SetDefault();
    LXPlaceSetDialog(*this, wxSize(635, 220), wxPoint(20, 40));
    return m_folderChoice != nullptr && m_countField != nullptr;
}

bool lxListDialog::Init()
{
    m_inTextEvent = 1;
    if (!CreateControls()) {
        wxGetApp().ShowMessage("Recent Folders List", "Creating Controls", 0);
        return false;
    }
    LXApp& app = wxGetApp();
    m_path = app.m_captureFolderPath;
    m_selection = 0;
    m_folderChoice->Clear();
    int current = 0;
    LXFillFolderChoice(app, m_folderChoice, &current, 10135);
    // Folders are told apart as the file system tells them: by their exact spelling.
    const int found = m_folderChoice->FindString(m_path, true);
    // A capture folder missing from the list falls back to entry 0, and m_path is then read back
    // from the list, so that it names the entry shown and not the folder looked for.
    m_selection = found != wxNOT_FOUND ? found : 0;
    if (m_folderChoice->GetCount() > 0)
        m_folderChoice->SetSelection(m_selection);
    m_path = m_folderChoice->GetCount() > 0 ? m_folderChoice->GetString(static_cast<unsigned>(m_selection))
                                            : wxString();
    m_count = app.m_recentFolderCount;
    m_countField->ChangeValue(wxString::Format("%d", m_count));
    m_inTextEvent = 0;
    return true;
}

void lxListDialog::OnChange(wxCommandEvent& event)
{
    if (event.GetId() == kFolderChoiceId) {
        const int selection = event.GetSelection();
        if (selection >= 0 && static_cast<unsigned>(selection) < m_folderChoice->GetCount()) {
            m_selection = selection;
            m_path = m_folderChoice->GetString(static_cast<unsigned>(selection));
        }
        return;
    }
    if (m_inTextEvent)
        return;
    // A text event raised while GetTextInt works on the field returns at the test above instead of
    // reading the field again.
    m_inTextEvent = 1;
    // An emptied field keeps the count it had; the user is still typing.
    if (!m_countField->GetValue().empty())
        m_count = GetTextInt(m_countField, 1, 100);
    m_inTextEvent = 0;
}

void lxListDialog::OnOK(wxCommandEvent&)
{
    LXApp& app = wxGetApp();
    app.m_recentFolderCount = static_cast<std::int16_t>(m_count);
    // A folder that SetWorkingFolder refuses ends the dialog as a plain OK; the count is stored by
    // then.
    if (!m_path.empty() && m_path != app.m_captureFolderPath && app.SetWorkingFolder(m_path)) {
        EndModal(kReadFolder);
        return;
    }
    EndModal(wxID_OK);
}

void LXShowRecentFolders(LXFrame& frame)
{
    lxListDialog dialog(&frame);
    // Queueing lets the frame handle the command after this dialog has closed and been destroyed;
    // QueueEvent takes ownership of the event.
    if (dialog.Init() && dialog.ShowModal() == lxListDialog::kReadFolder)
        frame.GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_MENU, LXId::kReadFolder));
}
