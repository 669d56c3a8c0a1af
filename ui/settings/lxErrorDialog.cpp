/*
 * Shows a list of report lines in a modal dialog and ends with the button pressed. The constructor
 * only keeps a pointer to the lines; CreateControls builds everything in one pass and copies them
 * into the list box. Whether there were fatal errors decides the buttons, their places and the
 * heading's text, and from these follows the room left for the heading.
 */
#include "ui/settings/lxErrorDialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include "ui/settings/LXDialogLook.h"

// clang-format off
wxBEGIN_EVENT_TABLE(lxErrorDialog, wxDialog)
    EVT_BUTTON(wxID_OK, lxErrorDialog::OnOK)
    EVT_BUTTON(wxID_CANCEL, lxErrorDialog::OnCancel)
wxEND_EVENT_TABLE()
// clang-format on

lxErrorDialog::lxErrorDialog(wxWindow* parent, const wxString& title, const wxArrayString* lines)
{
    LXCreateSetDialog(*this, parent, title);
    m_lines = lines;
    LXPlaceSetDialog(*this, wxSize(640, 400), wxPoint(40, 20));
}

lxErrorDialog::~lxErrorDialog() = default;

bool lxErrorDialog::CreateControls(const wxString&, std::int32_t fatalErrors)
{
    const wxFont controlFont = LXDialogFont();
    const bool fatal = fatalErrors != 0;
    m_okButton = new wxButton(this, wxID_OK, "OK", wxPoint(25, 15), wxSize(90, -1));
    LXStyleControl(m_okButton, controlFont);
    m_okButton->SetDefault();
    // The button is hidden, not left out, so m_okButton stays valid; Cancel then takes its place
    // at x = 25.
    if (fatal)
        m_okButton->Hide();
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(fatal ? 25 : 125, 15), wxSize(90, -1));
    LXStyleControl(m_cancelButton, controlFont);
    // This comes after the same call for OK, so Cancel ends up as the default button in both
    // cases.
    m_cancelButton->SetDefault();

    wxString heading = "PROCESS REPORT";
    if (fatal)
        heading += " --- Fatal error --- CANCEL is the only option.";
    // The heading keeps its right edge at 560; a text wider than its 340 pixels (the fatal one
    // in bold) grows to the left, as far as the end of the buttons, then to the right, as far
    // as the list's right edge.
    const wxFont headingFont = LXHeadingFont();
    int textWidth = 0;
    {
        wxClientDC dc(this);
        dc.SetFont(headingFont);
        textWidth = dc.GetTextExtent(heading).x + 8;
    }
    int width = std::max(340, textWidth);
    int left = 560 - width;
    // Without a fatal error the limit is 125 + 90 + 5 = 220, just where a 340-pixel heading starts
    // (560 - 340). With one it is 25 + 90 + 5 = 120: a text of 460 would start at 100, so it
    // starts at 120 and ends at 580.
    const int leftLimit = (fatal ? 25 : 125) + 90 + 5;
    if (left < leftLimit) {
        left = leftLimit;
        width = std::min(width, 615 - leftLimit);
    }
    m_heading = new wxStaticText(this, wxID_ANY, heading, wxPoint(left, 19), wxSize(width, -1),
                                 wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    LXStyleControl(m_heading, headingFont);

    m_listBox = new wxListBox(this, wxID_ANY, wxPoint(25, 50), wxSize(590, 300), 0, nullptr, wxLB_SINGLE);
    LXStyleControl(m_listBox, LXListFont(), true);
    if (m_lines != nullptr && !m_lines->empty())
        m_listBox->Append(*m_lines);
    return true;
}

void lxErrorDialog::OnOK(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

void lxErrorDialog::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}
