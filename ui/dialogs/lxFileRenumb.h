#pragma once
// The "Renumber selected files" dialog and the command that runs it: it asks for the starting
// number, or the starting letter when the file settings number files with letters, and the
// application object renumbers the current and the selected pictures' files
// (LXApp::RenumberPictureFiles).
//
// Number mode keeps the field between 1 and the largest number of the digit count (0 counts as
// 3; a count outside 2-5 allows 9). Letter mode keeps one letter. An untouched or emptied field
// passes nothing, and nothing is renumbered.
//
// GUI thread only.

#include <cstdint>

#include <wx/dialog.h>

class LXFrame;
class wxButton;
class wxRadioButton;
class wxTextCtrl;

class lxFileRenumb : public wxDialog {
public:
    enum : int { kStartId = 7001 };

    lxFileRenumb(wxWindow* parent, const wxString& title);

    // Builds the controls with the field's first text (the command passes an empty one).
    bool CreateControls(const wxString& initial);

    void OnStartText(wxCommandEvent& event);

    wxString m_value;          // the starting number or letter last read; empty until typed
    std::uint8_t m_busy = 0;   // changes of the field are ignored while set

    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxTextCtrl* m_startField = nullptr;
    wxRadioButton* m_alphaRadio = nullptr;
    wxRadioButton* m_numericRadio = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};

// Command 10039: with pictures open, asks for the starting value and renumbers.
void LXRenumberSelectedPictures(LXFrame& frame);
