#pragma once
// The dialog of the raw-to-DNG conversion: the folder of the raw ".zep" files, the folder that
// receives the DNG files, and the list of the raw files found. OK stores both folders in the
// application (for this run of the program only). GUI thread only.

#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/string.h>

class wxBitmapButton;
class wxPanel;
class wxButton;
class wxListBox;
class wxStaticText;
class wxTextCtrl;

// The notebook of the dialog: one page with the list of raw files.
class lxConvertTabs : public wxNotebook {
public:
    lxConvertTabs(wxWindow* parent, const wxPoint& at, const wxSize& size);
    ~lxConvertTabs() override;

    wxPanel* m_page = nullptr;
    wxStaticText* m_zepLabel = nullptr;
    wxListBox* m_zepList = nullptr;
};

class lxConvertDialog : public wxDialog {
public:
    static constexpr int kZepBrowseId = 8002;
    static constexpr int kDngBrowseId = 8004;

    lxConvertDialog(wxWindow* parent, const wxString& title);
    ~lxConvertDialog() override;

    // Builds the controls and fills them (Init). True.
    bool CreateControls();
    // Starts from the folders confirmed last, when they still exist.
    void Init();
    // Lists the folder's ".zep" files (any letter case) in the application's file list and shows
    // their names.
    void FillZepList(const wxString& folder);

    void OnBrowse(wxCommandEvent& event);
    // Stores both folders in the application and ends the dialog with 5100; an empty folder is
    // refused with a message and the dialog stays.
    void OnOK(wxCommandEvent& event);

    wxString m_zepFolder;
    wxString m_dngFolder;
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxStaticText* m_zepLabel = nullptr;
    wxTextCtrl* m_zepText = nullptr;
    wxBitmapButton* m_zepBrowse = nullptr;
    wxStaticText* m_dngLabel = nullptr;
    wxTextCtrl* m_dngText = nullptr;
    wxBitmapButton* m_dngBrowse = nullptr;
    lxConvertTabs* m_tabs = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};

// The bitmap button of the batch dialogs' folder choosers (bitmap table entries 252 normal,
// 250 under the pointer, 251 pressed, 1 disabled).
wxBitmapButton* LXMakeFolderButton(wxWindow* parent, int id, const wxPoint& at, const wxString& tip);
