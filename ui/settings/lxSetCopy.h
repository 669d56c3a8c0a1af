#pragma once
// The set copy dialog: asks which set the data of the current set is to be copied into. It only
// returns the chosen index (m_selection); the sets editor copies the data and keeps the
// target's name. "Copy to" ends the dialog with wxID_OK, Cancel (the default button), Escape
// and the close box with wxID_CANCEL.
//
// GUI thread only.

#include <cstdint>

#include <wx/arrstr.h>
#include <wx/dialog.h>

class wxButton;
class wxChoice;
class wxStaticText;

class lxSetCopy : public wxDialog {
public:
    enum : int { kTargetChoiceId = 3021 };

    // title names the source set ("Copy data FROM SET: '%s'").
    lxSetCopy(wxWindow* parent, const wxString& title);
    ~lxSetCopy() override;

    // Builds the controls and lists the names (in table order), the first one selected. False
    // when the controls could not be made.
    bool Setup(const wxArrayString& names);
    bool CreateControls();

    void OnTargetChoice(wxCommandEvent& event);

    std::int32_t m_selection = 0;  // index of the target set
    wxButton* m_copyButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxStaticText* m_toSetLabel = nullptr;
    wxChoice* m_targetChoice = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};
