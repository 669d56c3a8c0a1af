#pragma once
// The "Edit all" editor of the N-shot table dialog: a small modal dialog that collects one change
// for a whole column of the edited table (replace, add to or multiply every cell, pick one
// aperture, or copy a column between two light panels). It only collects the choice; the
// N-shot dialog applies it after ShowModal returns 5100 (wxID_OK). 5101 (wxID_CANCEL) comes
// from "Cancel", the close box and a "No" to the confirmation.
//
// Life: constructed on the caller's stack, CreateControls (the editor is shown only when it
// returns true), ShowModal once, then the caller reads the results below. GUI thread only.
// Members are public so that the caller and the tests read the results and reach the controls.

#include <wx/dialog.h>
#include <wx/string.h>

class wxButton;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

class lxStudioEdit : public wxDialog {
public:
    // The cell editor's controls.
    enum : int {
        kStopChoice = 8001,
        kTenthsChoice = 8002,
        kReplaceAll = 8003,
        kAddToAll = 8004,
        kMultiplyAll = 8005,
        kCopyPanel = 8006,
        kValueText = 8007,
        kFromPanel = 8008,
        kToPanel = 8009,
    };

    // Kinds, one per "Edit all" button of the N-shot dialog (button id - 7136).
    enum : int { kDuration = 0, kPower = 1, kSpeed = 2, kDelay = 3, kFStop = 4, kColor = 5, kNLight = 6 };
    // Operations, as m_operation holds them.
    enum : int { kAdd = 0, kReplace = 1, kMultiply = 2, kCopy = 3 };

    lxStudioEdit(wxWindow* parent, int kind, double lowerBound, double upperBound);
    ~lxStudioEdit() override;

    // Builds the controls of the kind; the ones the kind does not use are built and hidden.
    bool CreateControls();

    void OnValueText(wxCommandEvent& event);
    void OnValueEnter(wxCommandEvent& event);
    void OnStopChoice(wxCommandEvent& event);
    void OnTenthsChoice(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);

    // The title of a kind ("Light Duration" ...); empty for an unknown kind.
    static wxString KindTitle(int kind);

    // ---- Results ----------------------------------------------------------------------------
    int m_operation = kAdd;
    double m_value = 0;           // the value text's leading number at the press (0: none)
    double m_lowerBound = 0;      // a multiplier is limited to these
    double m_upperBound = 0;
    int m_stopIndex = 0;          // aperture: tenths of a stop from the lens's first full stop
    int m_kind = 0;
    int m_fromPanel = 0;          // selections of the two panel choices at a copy
    int m_toPanel = 0;            // the panel count when "All Panels" is chosen
    wxString m_fromName;
    wxString m_toName;
    wxString m_lastValidText;     // last accepted content of the value text
    wxString m_title;

    // ---- Controls -----------------------------------------------------------------------------
    wxButton* m_replaceButton = nullptr;   // 8003
    wxButton* m_addButton = nullptr;       // 8004
    wxButton* m_multiplyButton = nullptr;  // 8005
    wxStaticText* m_boundsText = nullptr;
    wxChoice* m_stopChoice = nullptr;      // 8001
    wxTextCtrl* m_valueText = nullptr;     // 8007
    wxChoice* m_tenthsChoice = nullptr;    // 8002
    wxButton* m_cancelButton = nullptr;    // 5101
    wxButton* m_copyButton = nullptr;      // 8006
    wxChoice* m_fromChoice = nullptr;      // 8008
    wxChoice* m_toChoice = nullptr;        // 8009

private:
    // Relabels the tenths for the chosen full stop and returns the tenths selection it keeps.
    int RelabelForStop();
};
