#pragma once
// The process-report dialog: shows the report of a finished batch operation (light balance,
// conversion, flattening) or of the all-preferences load and save, line by line under the
// heading "PROCESS REPORT", and asks for OK (accept the outcome) or Cancel. After a fatal error
// only Cancel is offered, so the dialog cannot return wxID_OK.
//
// Calling order: construct (on the stack), CreateControls, and when it returned true ShowModal;
// then destroy. GUI thread only.

#include <cstdint>

#include <wx/arrstr.h>
#include <wx/dialog.h>

class wxButton;
class wxListBox;
class wxStaticText;

class lxErrorDialog : public wxDialog {
public:
    // lines is the caller's report; it is read by CreateControls and must live until then.
    lxErrorDialog(wxWindow* parent, const wxString& title, const wxArrayString* lines);
    ~lxErrorDialog() override;

    // Builds the controls and lists the report. text is not shown (callers pass what the report
    // is about); fatalErrors other than 0 leaves Cancel as the only button and says so in the heading.
    bool CreateControls(const wxString& text, std::int32_t fatalErrors);

    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxStaticText* m_heading = nullptr;
    wxListBox* m_listBox = nullptr;
    const wxArrayString* m_lines = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};
