#pragma once
// The "Folders" dialog: the list of default output folders ("ZP_Output_V00Data.bin"), trimmed to
// the number of names to keep, from which one is marked current; folders are added with a folder
// chooser and the current one deleted from the "Folder Setup" menu.
//
// Every change lives in the dialog's copy of the list until OK writes it through a temporary file
// renamed over the old one; Cancel drops it. A failed write is reported and the dialog stays open
// with its list. A folder longer than the record's 255 bytes is refused, never cut.
//
// GUI thread only.

#include <cstdint>
#include <memory>

#include <wx/dialog.h>

class LXFolderSetList;
class LXFrame;
class wxBitmapButton;
class wxButton;
class wxChoice;
class wxTextCtrl;

class lxFoldDialog : public wxDialog {
public:
    enum : int {
        kCountId = 5001,
        kOutputChoiceId = 5005,
        kAddFolderId = 5006,
        kDeleteFolderId = 5007,
        kInputButtonId = 5008,
        kOutputButtonId = 5009,
    };

    explicit lxFoldDialog(wxWindow* parent);
    ~lxFoldDialog() override;

    // Builds the controls and loads the list; false when the list cannot be loaded, or (after
    // "Creating Controls") when the controls could not be made.
    bool Init();
    // The validator puts the count into its field; the list is trimmed to it at once.
    bool TransferDataToWindow() override;

    void OnOK(wxCommandEvent& event);
    void OnCountText(wxCommandEvent& event);
    void OnOutputChoice(wxCommandEvent& event);
    void OnFolderButton(wxCommandEvent& event);
    void OnAddFolder(wxCommandEvent& event);
    void OnDeleteFolder(wxCommandEvent& event);

    // The "Folder Setup" menu a button opens (the input button's has no items).
    std::unique_ptr<wxMenu> MakeFolderMenu(int buttonId) const;

    wxString m_countText;
    std::int16_t m_count = 15;
    std::uint8_t m_updating = 0;
    std::unique_ptr<LXFolderSetList> m_folderList;

    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxTextCtrl* m_countField = nullptr;
    wxChoice* m_inputChoice = nullptr;
    wxBitmapButton* m_inputButton = nullptr;
    wxChoice* m_outputChoice = nullptr;
    wxBitmapButton* m_outputButton = nullptr;

private:
    bool CreateControls();
    void FillOutputList();
    // Removes records, oldest first and never the current one, until at most m_count remain
    // (one at least).
    void TrimToCount();
    void SelectCurrent();
    wxDECLARE_EVENT_TABLE();
};

// Command 10096: shows the dialog, then repaints the frame.
void LXShowDefaultFolders(LXFrame& frame);
