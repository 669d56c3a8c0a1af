#pragma once
// The "File Info" dialog: the IPTC information the following captures receive, entered in the
// fields of the current custom set. OK stores the entries as set 0 "Current" of the IPTC sets file
// and as the working and last-capture IPTC blocks, and renews the names and folders built from
// them. Opening the dialog puts the last capture's settings back in force (Cancel keeps that).
//
// Calling order: construct, Init (false: the reason is in InitError(); do not show), run it
// modally (LXRunModal), destroy. End codes: 5100 OK, 10083 OK in mode 0 when the capture folder
// changed, 5101 Cancel. GUI thread only.

#include <wx/dialog.h>

#include "engine/metadata/LXFileInfoOpeners.h"
#include "ground/records/LXIptcMeta.h"

class lxDataTabs;
class wxBitmapButton;
class wxButton;
class wxChoice;
class wxPanel;

class lxIPTCDialog : public wxDialog {
public:
    enum : int {
        kOkId = 5100,
        kCancelId = 5101,
        kFunctionsId = 3003,
        kClearAllId = 3005,
        kClearPartId = 3006,
        kDataSetsId = 3007,
        kEditSetsId = 3008,
        kReadFolderCode = kLXFileInfoReadFolder,
    };
    // The items of the "Data Functions" menu.
    enum : int { kEntryFieldsItem = 7002, kFromPictureItem = 7004, kLoadTextItem = 7005, kSaveTextItem = 7006,
                 kCloseItem = 7007 };

    lxIPTCDialog(wxWindow* parent, int mode);
    ~lxIPTCDialog() override;

    bool Init();
    const wxString& InitError() const { return m_initError; }

    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnFunctions(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    // Runs one item of the "Data Functions" menu.
    void RunFunction(int item);
    // The text-file exchange; both true when a file was written or an approved one read.
    bool WriteIptcTextFile(const LXiptcMeta& record);
    bool ReadIptcTextFile(LXiptcMeta& record);

    int m_mode;
    wxString m_captureFolder;
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxButton* m_clearAll = nullptr;
    wxButton* m_clearPart = nullptr;
    wxButton* m_functions = nullptr;
    wxChoice* m_dataSets = nullptr;
    wxBitmapButton* m_editSets = nullptr;
    wxPanel* m_panel = nullptr;
    lxDataTabs* m_tabs = nullptr;

private:
    bool CreateControls();
    // Stores the entries (set 0, working and last-capture blocks, names and folders). False, with
    // a message, when an entry is incomplete or the sets file cannot be written: nothing changed.
    bool StoreEntries();
    // Shows one message naming the fields whose entries are incomplete.
    void ShowIncomplete(const wxArrayString& labels);

    wxString m_initError;
    wxDECLARE_EVENT_TABLE();
};

// Opens the File Info dialog from the main window or the control bar (mode 0) or the Files and
// Folders dialog (mode 1). A dialog that cannot be built is not shown: its reason is shown in a
// message and the result is 5101.
int LXRunFileInfoDialog(wxWindow* parent, int mode);
