#pragma once
// "White Balance": the band pictures of a whitening run and the white-set file it writes. The
// open pictures whose names end in a band number 1-64 ("Leaf_05.tif" is band 5 of the set
// "Leaf") give one line per band up to the highest; a band with no open picture has a line of its
// number only. " Perform White Balance" stores the ticked bands (bandSelection entry k - 1 is band
// k), the folder, the file name and the set's name prefix in the calibrate settings and ends with
// 5100; Cancel stores nothing.
//
// GUI thread only.

#include <array>
#include <cstdint>

#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/string.h>

class wxBitmapButton;
class wxButton;
class wxCheckListBox;
class wxStaticText;
class wxTextCtrl;
struct LXpicture;

class lxWhiteDialog : public wxDialog {
public:
    enum { kBandListId = 7002, kFolderId = 7003, kFolderButtonId = 7004, kFileId = 7005 };

    explicit lxWhiteDialog(wxWindow* parent);

    bool Init();
    bool CreateControls(const wxArrayString& lines);
    void ComposeFileName();

    void OnPerform(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnSelectFolder(wxCommandEvent& event);
    void OnImageChecked(wxCommandEvent& event);

    // The line of a band picture: its number, file name and lighting (up to its first ")").
    static wxString BandLine(int band, const LXpicture& picture);

    wxCheckListBox* BandList() const { return m_bandList; }
    wxTextCtrl* FolderField() const { return m_folderField; }
    wxTextCtrl* FileField() const { return m_fileField; }
    wxBitmapButton* FolderButton() const { return m_folderButton; }
    const wxString& Prefix() const { return m_prefix; }
    int MaxBand() const { return m_maxBand; }

private:
    wxString m_folder;
    wxString m_fileName;
    wxString m_prefix;
    std::array<std::int16_t, 64> m_bandFlags{};
    int m_maxBand = 0;
    wxButton* m_performButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxStaticText* m_listLabel = nullptr;
    wxCheckListBox* m_bandList = nullptr;
    wxStaticText* m_folderLabel = nullptr;
    wxTextCtrl* m_folderField = nullptr;
    wxBitmapButton* m_folderButton = nullptr;
    wxStaticText* m_fileLabel = nullptr;
    wxTextCtrl* m_fileField = nullptr;

    wxDECLARE_EVENT_TABLE();
};
