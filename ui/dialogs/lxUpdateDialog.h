#pragma once
// The help dialog "Overview": four pages of fixed text in a notebook, and "Save to txt file",
// which writes the page on show into the data root as "<page file name>.txt" with CRLF line
// ends, through a temporary file renamed over the old one.
//
// GUI thread only.

#include <wx/dialog.h>

class lxUpdateTabs;
class wxButton;
class wxPanel;

class lxUpdateDialog : public wxDialog {
public:
    enum : int { kSaveId = 8000 };

    lxUpdateDialog(wxWindow* parent, const wxString& title);
    ~lxUpdateDialog() override;

    // Builds the buttons, the notebook and its four pages, and fills them. Always true.
    bool CreateControls();

    void OnSaveToTxt(wxCommandEvent& event);

    int m_width = 900;
    int m_height = 520;
    wxButton* m_okButton = nullptr;
    wxButton* m_saveButton = nullptr;
    wxPanel* m_panel = nullptr;
    lxUpdateTabs* m_tabs = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};

// Writes lines, each followed by "\r\n", to path through a temporary file beside it that is then
// renamed over it. 1 when the temporary file cannot be made (the folder is missing or not
// writable), 2 when writing or the rename fails (the old file stays as it was), 0 on success.
int LXWriteHelpLines(const wxString& path, const wxArrayString& lines);
