#pragma once
// The "Recent Folders List" dialog: the working-folder history, from which the user picks the
// next working folder, and the number of folders the history keeps (1-100).
//
// The folder of new captures is preselected when the history holds it spelt exactly the same;
// otherwise the first entry is. OK stores the count and, when the chosen folder differs from the
// capture folder, makes it the working folder (recorded in the history) and ends with 10083, so
// that the opener reads the folder. Cancel changes nothing.
//
// GUI thread only.

#include <cstdint>

#include <wx/dialog.h>

class LXFrame;
class wxButton;
class wxChoice;
class wxTextCtrl;

class lxListDialog : public wxDialog {
public:
    enum : int { kFolderChoiceId = 6001, kCountId = 6002, kReadFolder = 10083 };

    explicit lxListDialog(wxWindow* parent);

    // Builds the controls and fills them; false (after "Creating Controls") when they could not
    // be made.
    bool Init();

    void OnOK(wxCommandEvent& event);
    void OnChange(wxCommandEvent& event);

    wxString m_path;               // the chosen folder
    int m_selection = 0;
    int m_count = 60;              // the history size being edited
    std::uint8_t m_inTextEvent = 0;

    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxChoice* m_folderChoice = nullptr;
    wxTextCtrl* m_countField = nullptr;

private:
    bool CreateControls();
    wxDECLARE_EVENT_TABLE();
};

// Command 10095: shows the dialog and queues 10083 to the frame when it chose a new folder.
void LXShowRecentFolders(LXFrame& frame);
