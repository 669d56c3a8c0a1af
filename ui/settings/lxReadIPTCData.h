#pragma once
// The dialog that starts reading an IPTC data text file: the user picks the file and sets one
// option, to put a few characters in front of the file's name after a successful read. The
// option and the characters live in the preferences (lxStatePrefs::m_iptcPrependAfterRead and
// m_iptcPrependChars), so they persist; only OK stores them.
//
// The characters field keeps at most 15 bytes of UTF-8 text, cut at a character boundary, so
// what it shows is what the preferences keep.
//
// Calling order: construct (on the stack), CreateControls, and when it returned true ShowModal;
// on wxID_OK read m_path, m_prependCheck and m_prependText. GUI thread only.

#include <wx/dialog.h>

class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

class lxReadIPTCData : public wxDialog {
public:
    enum : int { kPrependTextId = 3022, kBrowseId = 8001 };
    // The characters field's limit in bytes (the 16-byte field less its terminating zero).
    static constexpr int kPrependBytes = 15;

    explicit lxReadIPTCData(wxWindow* parent);
    ~lxReadIPTCData() override;

    bool CreateControls();

    void OnOK(wxCommandEvent& event);
    void OnSelectFile(wxCommandEvent& event);
    void OnPrependText(wxCommandEvent& event);

    wxCheckBox* m_prependCheck = nullptr;
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxTextCtrl* m_prependText = nullptr;
    wxStaticText* m_fileLabel = nullptr;
    wxTextCtrl* m_fileText = nullptr;
    wxBitmapButton* m_browseButton = nullptr;
    wxString m_path;  // the chosen file, empty until one is chosen

private:
    wxDECLARE_EVENT_TABLE();
};
