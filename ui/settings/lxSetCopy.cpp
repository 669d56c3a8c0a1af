/*
 * Asks for a target set and keeps its index in m_selection. Setup builds the controls itself and
 * then fills the choice, so it is the one call needed before the dialog is shown. The buttons have
 * no handlers here: their standard ids let wxDialog end the modal loop.
 */
#include "ui/settings/lxSetCopy.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include "ui/settings/LXDialogLook.h"

// clang-format off
wxBEGIN_EVENT_TABLE(lxSetCopy, wxDialog)
    EVT_CHOICE(lxSetCopy::kTargetChoiceId, lxSetCopy::OnTargetChoice)
wxEND_EVENT_TABLE()
// clang-format on

lxSetCopy::lxSetCopy(wxWindow* parent, const wxString& title)
{
    LXCreateSetDialog(*this, parent, title);
    LXPlaceSetDialog(*this, wxSize(550, 100), wxPoint(0, 0));
}

lxSetCopy::~lxSetCopy() = default;

bool lxSetCopy::CreateControls()
{
    const wxFont font = LXDialogFont();
    m_copyButton = new wxButton(this, wxID_OK, "Copy to", wxPoint(25, 18), wxSize(65, -1));
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(100, 18), wxSize(65, -1));
    m_cancelButton->SetDefault();
    m_toSetLabel = new wxStaticText(this, wxID_ANY, "TO SET: ", wxPoint(270, 23));
    m_targetChoice = new wxChoice(this, kTargetChoiceId, wxPoint(320, 20), wxSize(200, -1));
    for (wxWindow* control : {static_cast<wxWindow*>(m_copyButton), static_cast<wxWindow*>(m_cancelButton),
                              static_cast<wxWindow*>(m_toSetLabel), static_cast<wxWindow*>(m_targetChoice)})
        LXStyleControl(control, font);
    return true;
}

bool lxSetCopy::Setup(const wxArrayString& names)
{
    if (!CreateControls())
        return false;
    // Without names the choice stays empty and m_selection keeps its value, so 0 does not prove
    // that a set was there to pick.
    if (!names.empty()) {
        m_targetChoice->Append(names);
        m_targetChoice->SetSelection(m_selection);
    }
    return true;
}

void lxSetCopy::OnTargetChoice(wxCommandEvent&)
{
    // SetSelection in Setup sends no event, so this runs only when the user picks an item.
    m_selection = m_targetChoice->GetSelection();
}
