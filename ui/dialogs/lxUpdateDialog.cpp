/*
 * Shows fixed help text in a notebook and saves the page on show to a text file. The constructor
 * makes only the window; CreateControls must follow it to add the buttons and the notebook and to
 * have the notebook fill its pages. A click on the save button takes the lines back out of the
 * selected page's list box, passes them to LXWriteHelpLines and turns its return code into a
 * message.
 */
#include "ui/dialogs/lxUpdateDialog.h"

#include <string>

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/panel.h>

#include "engine/app/LXApp.h"
#include "ui/dialogs/lxUpdateTabs.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXUserDialogs.h"
#include "ground/records/LXPaths.h"
#include "ui/settings/LXDialogLook.h"
#include "engine/settings/LXSetTable.h"

// clang-format off
wxBEGIN_EVENT_TABLE(lxUpdateDialog, wxDialog)
    EVT_BUTTON(lxUpdateDialog::kSaveId, lxUpdateDialog::OnSaveToTxt)
wxEND_EVENT_TABLE()
// clang-format on

lxUpdateDialog::lxUpdateDialog(wxWindow* parent, const wxString& title)
{
    Create(parent, wxID_ANY, title, wxPoint(40, 20), wxSize(m_width, m_height), wxDEFAULT_DIALOG_STYLE);
    SetBackgroundColour(wxGetApp().m_dialogColour);
    CentreOnScreen(wxBOTH);
    // Where the toolkit's fonts need more room than the drawn places give, the dialog grows.
    LXFitWhenShown(*this);
}

lxUpdateDialog::~lxUpdateDialog() = default;

bool lxUpdateDialog::CreateControls()
{
    const wxFont font = LXDialogFont();
    m_okButton = new wxButton(this, wxID_OK, "OK", wxPoint(10, 16), wxSize(70, -1));
    m_saveButton = new wxButton(this, kSaveId, "Save to txt file", wxPoint(795, 16));
    LXStyleControl(m_okButton, font);
    LXStyleControl(m_saveButton, font);
    // The toolkit's buttons are wider than the place allows for: keep it inside the dialog.
    const int saveWidth = m_saveButton->GetBestSize().x;
    // The right margin is 20. With m_width at 900, a button wider than 85 is moved left: a width
    // of 110 puts it at 770, so that it ends at 880.
    if (795 + saveWidth > m_width - 20)
        m_saveButton->Move(m_width - 20 - saveWidth, 16);
    m_panel = new wxPanel(this, wxID_ANY, wxPoint(10, 60), wxSize(m_width - 25, m_height - 50),
                          wxCLIP_CHILDREN | wxBORDER_NONE);
    m_panel->SetBackgroundColour(wxGetApp().m_dialogColour);
    m_tabs = new lxUpdateTabs(m_panel, wxSize(m_width - 25, m_height - 100));
    m_tabs->AddPages();
    m_tabs->SetSelection(0);
    return true;
}

int LXWriteHelpLines(const wxString& path, const wxArrayString& lines)
{
    // The whole text is gathered as UTF-8 first, so that a single Write carries it.
    std::string bytes;
    for (const wxString& line : lines) {
        bytes += line.utf8_str().data();
        bytes += "\r\n";
    }
    LXReplacementFile file(path);
    if (!file.Ok())
        return 1;
    // Commit runs only after a Write that succeeded, so half a text does not replace the old file.
    return file.Write(bytes.data(), bytes.size()) && file.Commit() ? 0 : 2;
}

void lxUpdateDialog::OnSaveToTxt(wxCommandEvent&)
{
    // GetSelection gives -1 when no page is selected, and the number is used as an index into
    // m_lists below.
    const int page = m_tabs->GetSelection();
    if (page < 0 || page >= lxUpdateTabs::kPageCount)
        return;
    wxString folder = wxGetApp().m_baseFolder;
    const wxString path = EnsureTrailingBackslash(folder) + LXHelpPageFileName(page) + ".txt";
    const wxArrayString lines = m_tabs->m_lists[page]->GetStrings();
    switch (LXWriteHelpLines(path, lines)) {
    case 1:
        LXMessageBox(path, "Cannot open file.", wxOK | wxCENTRE, this);
        break;
    case 2:
        LXMessageBox(path, "Error on writing file.", wxOK | wxCENTRE, this);
        break;
    default:
        LXMessageBox(path, "File written successfully.", wxOK | wxCENTRE, this);
        break;
    }
}
