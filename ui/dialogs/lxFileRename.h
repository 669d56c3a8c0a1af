#pragma once
// The "Rename selected files" dialog and the command that runs it: it asks for a new base name
// for the current and the selected pictures, and whether that name also becomes the base name of
// future captures. The application object renames the files (LXApp::RenamePictureFiles).
//
// The name field keeps at most 62 - digits characters (the digits of the file number; 0 counts
// as 3, a count outside 2-5 as none) and at most 63 bytes of UTF-8, so the name that
// "Save filename" stores in its 64-byte field is the name shown.
//
// GUI thread only.

#include <cstdint>

#include <wx/dialog.h>

class LXFrame;
class wxButton;
class wxCheckBox;
class wxTextCtrl;

class lxFileRename : public wxDialog {
public:
    enum : int { kNameId = 7001, kSaveNameId = 7002 };

    lxFileRename(wxWindow* parent, const wxString& title);

    // Builds the controls with the proposed name, all of it selected. Always true.
    bool CreateControls(const wxString& defaultName);

    // The most characters the name may hold for a digit count.
    static int NameLimit(std::int16_t digits);

    void OnOK(wxCommandEvent& event);
    void OnNameText(wxCommandEvent& event);
    void OnNameEnter(wxCommandEvent& event);
    void OnSaveName(wxCommandEvent& event);

    wxString m_newName;        // the name accepted by OK or Enter
    std::uint8_t m_saveName = 0;

    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxCheckBox* m_saveBox = nullptr;
    wxTextCtrl* m_nameField = nullptr;

private:
    // Cuts the field to the limit (insertion point at the end) when it holds more.
    void LimitField();

    int m_limit = 59;
    bool m_limiting = false;
    wxDECLARE_EVENT_TABLE();
};

// The name proposed for the picture file name: the name without its extension, up to its last
// "_"; empty when it has no "_" (plate_007.tif gives plate).
wxString LXRenameProposal(const wxString& fileName);

// Command 10038: with a current picture, asks for the new name and renames the current and the
// selected pictures' files when it differs from the proposal (compared exactly, as file names
// are); "Save filename" makes it the base name of future captures.
void LXRenameSelectedPictures(LXFrame& frame);
