#pragma once
// The approval dialog: shows lines of data the program has read or prepared (a text table
// before it is applied, a listing of N-shot tables, sampler results) and asks for OK or Cancel,
// optionally with one check box that qualifies the approval ("Load to all panels"). The caller
// applies what it read only on wxID_OK, and reads m_checkState only then.
//
// Calling order: construct (on the stack), CreateControls, and when it returned true SetLines
// and ShowModal; then read and destroy. GUI thread only.

#include <wx/arrstr.h>
#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxListBox;
class wxStaticText;

class lxCheckDialog : public wxDialog {
public:
    // checkText is the check box's label; empty means no check box.
    lxCheckDialog(wxWindow* parent, const wxString& title, const wxString& checkText);
    ~lxCheckDialog() override;

    // Builds the controls; heading names what is being approved (the file format's keyword, the
    // listing's name) and shows right-aligned at the top right, clear of the check box.
    bool CreateControls(const wxString& heading);
    // Replaces the list's lines.
    bool SetLines(wxArrayString lines);

    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    wxString m_checkText;
    bool m_checkState = false;  // the check box's state when OK was pressed
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxCheckBox* m_checkBox = nullptr;
    wxStaticText* m_heading = nullptr;
    wxListBox* m_listBox = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};
