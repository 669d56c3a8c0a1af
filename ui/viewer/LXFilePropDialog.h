#pragma once
// The properties dialog of the folder tree: a file's or folder's name (editable), size and
// creation, modification and access times.

#include <wx/dialog.h>

class wxButton;
class wxStaticText;
class wxTextCtrl;

class LXFilePropDialog : public wxDialog {
public:
    LXFilePropDialog(wxWindow* parent, const wxString& path);
    ~LXFilePropDialog() override = default;

    void OnButton(wxCommandEvent& event);

    wxTextCtrl* m_nameCtrl = nullptr;
    wxStaticText* m_nameLabel = nullptr;
    wxStaticText* m_sizeText = nullptr;
    wxStaticText* m_createdText = nullptr;
    wxStaticText* m_modifiedText = nullptr;
    wxStaticText* m_accessedText = nullptr;
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};

// "1,234,567": a byte count with a comma before every group of three digits.
wxString LXFormatByteCount(unsigned long long bytes);

// The size and times the dialog shows, read without following a link. Times are seconds since
// the epoch; created is -1 when the file system keeps no birth time.
struct LXPathTimes {
    bool ok = false;
    unsigned long long size = 0;
    long long created = -1;
    long long modified = 0;
    long long accessed = 0;
};
LXPathTimes LXReadPathTimes(const wxString& path);

// A time as the dialog shows it: local time in the locale's date and time form ("%c"); "unknown"
// for -1.
wxString LXFormatFileTime(long long seconds);
