/*
 * Reads an entry's size and times once, while the dialog is built, and shows them as fixed lines
 * below an editable name. The constructor hands the path to LXReadPathTimes and turns the result
 * into text with LXFormatByteCount and LXFormatFileTime. Nothing on disk is changed here: a button
 * ends the modal loop with OK or Cancel, and the caller then reads the new name from m_nameCtrl.
 */
#include "ui/viewer/LXFilePropDialog.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"

namespace {
const wxColour kPaneText(92, 92, 92);
}

wxBEGIN_EVENT_TABLE(LXFilePropDialog, wxDialog)
    EVT_BUTTON(wxID_ANY, LXFilePropDialog::OnButton)
wxEND_EVENT_TABLE()

wxString LXFormatByteCount(unsigned long long bytes)
{
    const wxString digits = wxString::Format("%llu", bytes);
    wxString out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        // n - i digits are still to come, so a comma goes in where that number is a multiple of
        // three. With 1234567, n is 7 and commas precede i = 1 (six left) and i = 4 (three left);
        // i > 0 keeps 123456 from starting with one.
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

LXPathTimes LXReadPathTimes(const wxString& path)
{
    LXPathTimes t;
    struct statx sx;
    // On failure the defaults go back with ok false, which the constructor shows as "unknown".
    if (::statx(AT_FDCWD, path.fn_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return t;
    t.ok = true;
    // A folder's own size is that of its directory entry, not of its contents, so it is given as
    // 0.
    t.size = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
    // statx can succeed without a birth time; only the returned mask tells whether stx_btime was
    // filled in.
    t.created = (sx.stx_mask & STATX_BTIME) != 0 ? static_cast<long long>(sx.stx_btime.tv_sec) : -1;
    t.modified = sx.stx_mtime.tv_sec;
    t.accessed = sx.stx_atime.tv_sec;
    return t;
}

wxString LXFormatFileTime(long long seconds)
{
    if (seconds < 0)
        return "unknown";
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (::localtime_r(&when, &local) == nullptr)
        return "unknown";
    char buffer[128];
    // strftime gives 0 when the text does not fit, which makes an empty string. Its bytes are in
    // the C locale's encoding, hence wxConvLibc.
    const size_t n = std::strftime(buffer, sizeof buffer, "%c", &local);
    return wxString(buffer, wxConvLibc, n);
}

LXFilePropDialog::LXFilePropDialog(wxWindow* parent, const wxString& path)
    : wxDialog(parent, wxID_ANY, "Properties", wxPoint(40, 20), wxSize(500, 220),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog")
{
    const wxColour pane = wxGetApp().m_paneColour.IsOk() ? wxGetApp().m_paneColour : wxColour(225, 225, 225);
    SetBackgroundColour(pane);
    const wxFont font(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    auto look = [&](wxWindow* w) {
        w->SetBackgroundColour(pane);
        w->SetForegroundColour(kPaneText);
        w->SetFont(font);
    };
    const LXPathTimes t = LXReadPathTimes(path);

    m_cancelButton = new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(15, 12), wxSize(65, -1));
    look(m_cancelButton);
    m_cancelButton->SetDefault();
    m_okButton = new wxButton(this, wxID_OK, "OK", wxPoint(100, 12), wxSize(65, -1));
    look(m_okButton);
    // This replaces Cancel as the default button, so Return accepts the dialog.
    m_okButton->SetDefault();

    m_nameLabel = new wxStaticText(this, wxID_ANY, "Name", wxPoint(15, 60));
    look(m_nameLabel);
    // A path without a slash is shown whole.
    const size_t slash = path.rfind('/');
    const wxString name = slash == wxString::npos ? path : path.substr(slash + 1);
    m_nameCtrl = new wxTextCtrl(this, wxID_ANY, name, wxPoint(45, 57), wxSize(430, -1), wxBORDER_SIMPLE);
    look(m_nameCtrl);

    // Without a readable entry the lines say so rather than show made-up values.
    const wxString size = t.ok ? LXFormatByteCount(t.size) + " Bytes" : wxString("unknown");
    m_sizeText = new wxStaticText(this, wxID_ANY, "Size:             " + size, wxPoint(15, 100));
    m_createdText = new wxStaticText(this, wxID_ANY,
                                     "Created:        " + (t.ok ? LXFormatFileTime(t.created) : wxString("unknown")),
                                     wxPoint(15, 115));
    m_modifiedText = new wxStaticText(this, wxID_ANY,
                                      "Modified:       " + (t.ok ? LXFormatFileTime(t.modified) : wxString("unknown")),
                                      wxPoint(15, 130));
    m_accessedText = new wxStaticText(this, wxID_ANY,
                                      "Accessed:    " + (t.ok ? LXFormatFileTime(t.accessed) : wxString("unknown")),
                                      wxPoint(15, 145));
    for (wxWindow* w : {static_cast<wxWindow*>(m_sizeText), static_cast<wxWindow*>(m_createdText),
                        static_cast<wxWindow*>(m_modifiedText), static_cast<wxWindow*>(m_accessedText)})
        look(w);
    Centre(wxBOTH);
}

void LXFilePropDialog::OnButton(wxCommandEvent& event)
{
    // The event table sends every button of the dialog here; whatever is not OK counts as Cancel.
    EndModal(event.GetEventObject() == m_okButton ? wxID_OK : wxID_CANCEL);
}
