#include "ui/settings/lxCheckDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include "ui/settings/LXDialogLook.h"

// clang-format off
wxBEGIN_EVENT_TABLE(lxCheckDialog, wxDialog)
    EVT_BUTTON(wxID_OK, lxCheckDialog::OnOK)
    EVT_BUTTON(wxID_CANCEL, lxCheckDialog::OnCancel)
wxEND_EVENT_TABLE()
// clang-format on

lxCheckDialog::lxCheckDialog(wxWindow* parent, const wxString& title, const wxString& checkText)
{
    LXCreateSetDialog(*this, parent, title);
    m_checkText = checkText;
    LXPlaceSetDialog(*this, wxSize(400, 710), wxPoint(40, 20));
}

lxCheckDialog::~lxCheckDialog() = default;

bool lxCheckDialog::CreateControls(const wxString& heading)
{
    const wxFont controlFont = LXDialogFont();
    m_okButton = new wxButton(this, wxID_OK, "OK", wxPoint(5, 15), wxSize(50, -1));
    m_okButton->SetDefault();
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(58, 15), wxSize(50, -1));
    m_checkBox = new wxCheckBox(this, wxID_ANY, m_checkText, wxPoint(115, 19), wxDefaultSize, wxALIGN_RIGHT);
    LXStyleControl(m_okButton, controlFont);
    LXStyleControl(m_cancelButton, controlFont);
    LXStyleControl(m_checkBox, controlFont);
    m_checkBox->Show(!m_checkText.empty());

    // The heading stands right-aligned against the dialog's right edge on the row of the
    // buttons, right of the check box. Where the check box leaves it too little room, it moves
    // to a strip above that row, still right-aligned, so it is seen whole and clear of the box.
    const wxFont headingFont = LXHeadingFont();
    const int rightEdge = GetClientSize().x - 5;
    int textWidth = 0;
    {
        wxClientDC dc(this);
        dc.SetFont(headingFont);
        textWidth = dc.GetTextExtent(heading).x + 4;
    }
    int left = 115;
    if (m_checkBox->IsShown()) {
        m_checkBox->SetSize(m_checkBox->GetBestSize());
        left = m_checkBox->GetRect().GetRight() + 10;
    }
    int top = 19;
    if (rightEdge - left < textWidth) {
        left = 115;
        top = 1;
    }
    m_heading = new wxStaticText(this, wxID_ANY, heading, wxPoint(left, top), wxSize(rightEdge - left, -1),
                                 wxALIGN_RIGHT | wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_START);
    LXStyleControl(m_heading, headingFont);

    m_listBox = new wxListBox(this, wxID_ANY, wxPoint(5, 50), wxSize(390, 630), 0, nullptr,
                              wxLB_SINGLE | wxLB_HSCROLL);
    LXStyleControl(m_listBox, LXListFont(), true);
    return true;
}

bool lxCheckDialog::SetLines(wxArrayString lines)
{
    m_listBox->Clear();
    if (!lines.empty())
        m_listBox->Append(lines);
    return true;
}

void lxCheckDialog::OnOK(wxCommandEvent&)
{
    m_checkState = m_checkBox->GetValue();
    EndModal(wxID_OK);
}

void lxCheckDialog::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}
