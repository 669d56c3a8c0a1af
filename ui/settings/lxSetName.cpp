/*
 * Provides a menu of set commands and the dialog that takes a set's name for saving, renaming or
 * deleting. The menu offers the commands its flags allow and records the one chosen. The dialog's
 * mode, fixed at construction, decides the button label, the visible controls and what OK checks.
 * Setup must run before the dialog is shown: it creates the controls and fills the list of names,
 * which OnOK searches to tell an existing set from a new one. The results stay in members for the
 * caller.
 */
#include "ui/settings/lxSetName.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/settings/LXDialogLook.h"

// ---------------------------------------------------------------------------------------------
// The set-edit menu

// clang-format off
wxBEGIN_EVENT_TABLE(lxSetEdit, wxMenu)
    EVT_MENU(lxSetEdit::kRename, lxSetEdit::OnMenu)
    EVT_MENU(lxSetEdit::kSaveAs, lxSetEdit::OnMenu)
    EVT_MENU(lxSetEdit::kDelete, lxSetEdit::OnMenu)
    EVT_MENU(lxSetEdit::kClose, lxSetEdit::OnMenu)
    EVT_MENU(lxSetEdit::kCopy, lxSetEdit::OnMenu)
wxEND_EVENT_TABLE()
// clang-format on

lxSetEdit::lxSetEdit(const wxString& title) : wxMenu(title) {}

lxSetEdit::~lxSetEdit() = default;

void lxSetEdit::AppendItems()
{
    // The flags are read only here, so they must be set before this call; changing them later does
    // not alter the menu.
    if (m_canRename)
        Append(kRename, "Change set name to");
    if (m_canSaveAs)
        Append(kSaveAs, "Save As");
    if (m_canDelete)
        Append(kDelete, "Delete");
    if (m_canCopy)
        Append(kCopy, "Copy set data to");
    AppendSeparator();
    Append(kClose, "Close");
}

void lxSetEdit::OnMenu(wxCommandEvent& event)
{
    m_command = event.GetId();
    // The choice goes on to the window that popped the menu up: the toolkit's popup reports
    // the item chosen only when the window sees its event.
    event.Skip();
}

// ---------------------------------------------------------------------------------------------
// The set name dialog

// clang-format off
wxBEGIN_EVENT_TABLE(lxSetName, wxDialog)
    EVT_BUTTON(wxID_OK, lxSetName::OnOK)
    EVT_BUTTON(wxID_CANCEL, lxSetName::OnCancel)
    EVT_CHOICE(lxSetName::kPositionChoiceId, lxSetName::OnPositionChoice)
    EVT_TEXT(lxSetName::kNameTextId, lxSetName::OnNameText)
wxEND_EVENT_TABLE()
// clang-format on

lxSetName::lxSetName(wxWindow* parent, const wxString& title, std::int32_t mode, bool hidePosition)
{
    LXCreateSetDialog(*this, parent, title);
    m_mode = mode;
    m_hidePosition = hidePosition;
    LXPlaceSetDialog(*this, wxSize(550, 170), wxPoint(0, 0));
}

lxSetName::~lxSetName() = default;

bool lxSetName::CreateControls()
{
    const wxFont font = LXDialogFont();
    const wxString okLabel = m_mode == kModeSaveAs ? "Save As" : m_mode == kModeDelete ? "Delete" : "Save";
    m_okButton = new wxButton(this, wxID_OK, okLabel, wxPoint(25, 18), wxSize(65, -1));
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(100, 18), wxSize(65, -1));
    m_cancelButton->SetDefault();
    m_fixedLabel = new wxStaticText(this, wxID_ANY, wxString(), wxPoint(25, 68), wxSize(200, -1));
    m_nameLabel = new wxStaticText(this, wxID_ANY, "Set Name", wxPoint(245, 22));
    m_nameText = new wxTextCtrl(this, kNameTextId, wxString(), wxPoint(300, 20), wxSize(200, 18), wxBORDER_SIMPLE);
    // wxRB_GROUP starts a new group and the next radio button joins it, so choosing one clears the
    // other.
    m_beforeRadio = new wxRadioButton(this, wxID_ANY, "Save before selection below", wxPoint(300, 55),
                                      wxSize(200, -1), wxRB_GROUP);
    m_afterRadio = new wxRadioButton(this, wxID_ANY, "Save after selection below", wxPoint(300, 73),
                                     wxSize(200, -1));
    m_afterRadio->SetValue(true);
    m_positionChoice = new wxChoice(this, kPositionChoiceId, wxPoint(300, 95), wxSize(200, -1));
    for (wxWindow* control : {static_cast<wxWindow*>(m_okButton), static_cast<wxWindow*>(m_cancelButton),
                              static_cast<wxWindow*>(m_fixedLabel), static_cast<wxWindow*>(m_nameLabel),
                              static_cast<wxWindow*>(m_nameText), static_cast<wxWindow*>(m_beforeRadio),
                              static_cast<wxWindow*>(m_afterRadio), static_cast<wxWindow*>(m_positionChoice)})
        LXStyleControl(control, font);
    // The position controls are created in every mode and only hidden, because FindEntry looks
    // names up in the choice even when a set is being deleted.
    const bool showPosition = m_mode == kModeSaveAs && !m_hidePosition;
    m_beforeRadio->Show(showPosition);
    m_afterRadio->Show(showPosition);
    m_positionChoice->Show(showPosition);
    return true;
}

bool lxSetName::Setup(const wxString& name, std::int16_t maxLength, std::int16_t, std::int16_t fixed,
                      const wxArrayString& names)
{
    m_name = name;
    m_newName = name;
    // The limit must be stored before any text goes into the field, because OnNameText cuts to it.
    m_maxLength = maxLength;
    if (!CreateControls())
        return false;
    // A value change that sends the text event, so that a name longer than the field's limit
    // is cut as a typed one would be.
    m_nameText->SetValue(name);
    m_position = 0;
    if (!names.empty()) {
        m_positionChoice->Append(names);
        // The last entry is preselected and "after" is the preset radio button, so a new set goes
        // to the end by default: with four names m_position is 3.
        m_position = static_cast<std::int32_t>(names.size()) - 1;
    }
    m_positionChoice->SetSelection(names.empty() ? wxNOT_FOUND : m_position);
    if (m_mode != kModeSaveAs)
        m_nameText->SetValue(name);
    // A fixed value blocks the modes that act on the set itself; Save As stays possible.
    if (fixed != 0 && m_mode != kModeSaveAs) {
        m_okButton->Disable();
        m_fixedLabel->SetLabel("Value fixed; cannot be changed.");
    } else {
        m_fixedLabel->SetLabel(wxString());
    }
    m_fixedLabel->Refresh();
    return true;
}

void lxSetName::OnNameText(wxCommandEvent&)
{
    if (m_nameText == nullptr)
        return;
    // A limit of zero or less counts as 0 and empties the field; a negative number cast straight
    // to size_t would become a huge limit. The same number bounds characters and bytes: with 16,
    // ten two-byte characters are cut to eight.
    const std::size_t limit = m_maxLength > 0 ? static_cast<std::size_t>(m_maxLength) : 0;
    const wxString text = m_nameText->GetValue();
    const wxString cut = LXCutToField(text, limit, limit);
    if (cut.length() == text.length())
        return;
    // No text event follows from ChangeValue, so the cut does not start this handler again.
    m_nameText->ChangeValue(cut);
    m_nameText->SetInsertionPointEnd();
}

void lxSetName::OnPositionChoice(wxCommandEvent&)
{
    m_position = m_positionChoice->GetSelection();
}

// Looks for an exact, case-sensitive match and returns the first one's index, or -1. The search
// starts at 1, so the first entry is never reported: with A, B and C in the list, "C" gives 2 and
// "A" gives -1.
int lxSetName::FindEntry(const wxString& name) const
{
    const int count = static_cast<int>(m_positionChoice->GetCount());
    for (int i = 1; i < count; ++i)
        if (m_positionChoice->GetString(static_cast<unsigned>(i)) == name)
            return i;
    return -1;
}

void lxSetName::OnOK(wxCommandEvent&)
{
    // Both results are reset on each press, because a refused delete leaves the dialog open for
    // another try; -1 and 0 stand for no match.
    m_existingIndex = -1;
    m_deleteIndex = 0;
    m_newName = m_nameText->GetValue();
    switch (m_mode) {
    case kModeSaveAs:
        m_existingIndex = FindEntry(m_newName);
        // Before or after matters only for a new entry; when the name exists, m_existingIndex
        // names the set and m_after keeps its former value.
        if (m_existingIndex < 0)
            m_after = m_afterRadio->GetValue();
        EndModal(wxID_OK);
        break;
    case kModeDelete: {
        // Only a name that matches a set beyond the first confirms the delete; otherwise the
        // dialog stays open.
        const int found = FindEntry(m_newName);
        // FindEntry gives -1 or an index from 1 up, so m_deleteIndex can never name the first set.
        if (found >= 1) {
            m_deleteIndex = found;
            EndModal(wxID_OK);
        }
        break;
    }
    default:
        EndModal(wxID_OK);
        break;
    }
}

void lxSetName::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}
