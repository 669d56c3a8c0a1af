// The "Edit all" editor of the N-shot table dialog: its controls by kind, the value filter, the
// aperture pair and the confirmation asked before a change is applied.

#include "ui/nshot/lxStudioEdit.h"

#include <algorithm>
#include <charconv>
#include <string>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ui/nshot/lxStudioDialog.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/settings/LXDialogLook.h"

namespace {

// True when the whole text is one decimal number.
bool WhollyNumber(const wxString& text)
{
    const std::string s = text.utf8_string();
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size();
}

const char kNote[] = "\n\nNote: the data is only saved when 'OK'\nis selected on exit from the N-Shot Dialog";
const char kCopyNote[] = "\n\nNote: the data is only saved when 'OK'\n is selected on exit from the N-Shot Dialog";

}  // namespace

wxString lxStudioEdit::KindTitle(int kind)
{
    static const char* const kTitles[] = {"Light Duration", "Light Power", "Exposure Speed", "Exposure Delay",
                                          "Exposure FStop", "N-Shot", "N-Light"};
    return kind >= 0 && kind <= kNLight ? wxString(kTitles[kind]) : wxString();
}

lxStudioEdit::lxStudioEdit(wxWindow* parent, int kind, double lowerBound, double upperBound)
    : m_lowerBound(lowerBound), m_upperBound(upperBound), m_kind(kind)
{
    Create(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog");
    LXCompactStudioRows(this);
    const bool low = kind == kSpeed || kind == kDelay || kind == kFStop;
    SetSize(460, low ? 85 : 160);
    SetBackgroundColour(wxGetApp().m_dialogColour);
    CentreOnScreen(wxBOTH);
    // Where the toolkit's fonts need more room than the drawn places give, the editor grows.
    LXFitWhenShown(*this);
    m_title = KindTitle(kind);
    SetTitle(m_title);

    Bind(wxEVT_TEXT, &lxStudioEdit::OnValueText, this, kValueText);
    Bind(wxEVT_TEXT_ENTER, &lxStudioEdit::OnValueEnter, this, kValueText);
    Bind(wxEVT_CHOICE, &lxStudioEdit::OnStopChoice, this, kStopChoice);
    Bind(wxEVT_CHOICE, &lxStudioEdit::OnTenthsChoice, this, kTenthsChoice);
    Bind(wxEVT_BUTTON, &lxStudioEdit::OnButton, this, kReplaceAll, kCopyPanel);
}

lxStudioEdit::~lxStudioEdit() = default;

bool lxStudioEdit::CreateControls()
{
    LXApp& app = wxGetApp();
    const wxFont font8(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    auto look = [&](wxWindow* w, bool shown) {
        w->SetBackgroundColour(app.m_dialogColour);
        w->SetForegroundColour(app.m_textColour);
        w->SetFont(font8);
        w->Show(shown);
        return w;
    };
    const bool values = m_kind >= kDuration && m_kind <= kDelay;
    const bool stops = m_kind == kFStop;

    m_replaceButton = new wxButton(this, kReplaceAll, "Replace all", wxPoint(40, 10), wxSize(70, -1));
    look(m_replaceButton, values || stops);
    m_addButton = new wxButton(this, kAddToAll, "Add to all", wxPoint(116, 10), wxSize(70, -1));
    look(m_addButton, values);
    m_multiplyButton = new wxButton(this, kMultiplyAll, "Multiply all", wxPoint(192, 10), wxSize(70, -1));
    look(m_multiplyButton, values);
    m_boundsText = new wxStaticText(this, wxID_ANY, wxString::Format("min=%.2f max=%.2f", m_lowerBound, m_upperBound),
                                    wxPoint(182, 33), wxSize(70, -1));
    look(m_boundsText, values);

    // The full stops of the lens: every tenth f-number from the lens's first full stop.
    wxArrayString fullStops;
    const int names = static_cast<int>(app.m_fNumbers.GetCount());
    const int first = app.m_lensMinFIndex / 10;
    for (int k = 0; k <= app.m_lensMaxFIndex / 10 - first && (first + k) * 10 < names; ++k)
        fullStops.Add(app.m_fNumbers[(first + k) * 10]);
    m_stopChoice = new wxChoice(this, kStopChoice, wxPoint(192, 10), wxSize(70, -1), fullStops);
    look(m_stopChoice, stops);
    if (!fullStops.empty())
        m_stopChoice->SetSelection(0);

    m_valueText = new wxTextCtrl(this, kValueText, "0.0", wxPoint(268, 11), wxSize(70, 20),
                                 wxBORDER_SIMPLE | wxTE_PROCESS_ENTER);
    look(m_valueText, values);
    m_valueText->SetMaxLength(31);

    wxArrayString tenths;
    tenths.Add(" ");
    for (int k = 1; k <= 9; ++k)
        tenths.Add(wxString::Format("%d", k));
    m_tenthsChoice = new wxChoice(this, kTenthsChoice, wxPoint(268, 10), wxSize(70, -1), tenths);
    look(m_tenthsChoice, stops);
    m_tenthsChoice->SetSelection(0);

    m_cancelButton = new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(344, 10), wxSize(70, -1));
    look(m_cancelButton, true);
    m_copyButton = new wxButton(this, kCopyPanel, "Copy from left panel ...................... to right panel",
                                wxPoint(40, 60), wxSize(375, -1));
    look(m_copyButton, true);

    wxArrayString panels;
    const int count = std::clamp<int>(app.m_panelCount, 0, kNShotPanels);
    for (int p = 0; p < count; ++p)
        panels.Add(app.m_panelNames[p]);
    m_fromChoice = new wxChoice(this, kFromPanel, wxPoint(40, 90), wxSize(180, -1), panels);
    look(m_fromChoice, true);
    if (m_kind == kNLight && count > 1)
        panels.Add("All Panels");
    m_toChoice = new wxChoice(this, kToPanel, wxPoint(235, 90), wxSize(180, -1), panels);
    look(m_toChoice, true);
    if (m_fromPanel < static_cast<int>(m_fromChoice->GetCount()))
        m_fromChoice->SetSelection(m_fromPanel);
    if (m_toPanel < static_cast<int>(m_toChoice->GetCount()))
        m_toChoice->SetSelection(m_toPanel);

    // The short editors of the exposure columns have the copy row below their visible area; the
    // toolkit's taller buttons would show a cut strip of it, so it is hidden outright.
    if (m_kind == kSpeed || m_kind == kDelay || m_kind == kFStop)
        for (wxWindow* w : {static_cast<wxWindow*>(m_copyButton), static_cast<wxWindow*>(m_fromChoice),
                            static_cast<wxWindow*>(m_toChoice)})
            w->Hide();

    wxCommandEvent none;
    OnStopChoice(none);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Value text

// Only what may become a number can be typed: a text that is no number and does not begin with
// "-" or "." goes back to the last one accepted. An emptied field is left alone but never
// accepted, so its last accepted text stays.
void lxStudioEdit::OnValueText(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioEdit::OnValueText", event);
    const wxString text = m_valueText->GetValue();
    if (!text.empty()) {
        if (WhollyNumber(text) || text.StartsWith("-") || text.StartsWith(".")) {
            m_lastValidText = text;
        } else {
            m_valueText->ChangeValue(m_lastValidText);
            m_valueText->SetInsertionPointEnd();
        }
    }
    m_valueText->SetForegroundColour(wxGetApp().m_warningColour);
    m_valueText->Refresh();
}

void lxStudioEdit::OnValueEnter(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioEdit::OnValueEnter", event);
    m_valueText->SetForegroundColour(wxGetApp().m_textColour);
    m_valueText->Refresh();
}

// ---------------------------------------------------------------------------------------------
// Aperture pair

int lxStudioEdit::RelabelForStop()
{
    const int count = static_cast<int>(m_stopChoice->GetCount());
    const int stop = m_stopChoice->GetSelection();
    int t = std::max(m_tenthsChoice->GetSelection(), 0);
    if (count <= 0 || stop < 0)
        return t;
    t = lxStudioDialog::LabelTenths(m_tenthsChoice, stop, count - 1, t, true);
    m_tenthsChoice->SetSelection(t);
    m_tenthsChoice->Refresh();
    return t;
}

void lxStudioEdit::OnStopChoice(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioEdit::OnStopChoice", event);
    RelabelForStop();
}

// At the last full stop there are no tenths; at the first, none below the lens's smallest.
void lxStudioEdit::OnTenthsChoice(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioEdit::OnTenthsChoice", event);
    const int count = static_cast<int>(m_stopChoice->GetCount());
    const int stop = m_stopChoice->GetSelection();
    const int m = wxGetApp().m_lensMinFIndex % 10;
    int t = m_tenthsChoice->GetSelection();
    if (count <= 0 || stop < 0 || t < 0)
        return;
    if (stop == count - 1)
        t = 0;
    else if (stop == 0 && t < m)
        t = m;
    m_tenthsChoice->SetSelection(t);
}

// ---------------------------------------------------------------------------------------------
// Buttons

void lxStudioEdit::OnButton(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioEdit::OnButton", event);
    switch (event.GetId()) {
    case kReplaceAll:
        m_operation = kReplace;
        break;
    case kAddToAll:
        m_operation = kAdd;
        break;
    case kMultiplyAll:
        m_operation = kMultiply;
        break;
    default:
        m_operation = kCopy;
        break;
    }
    // Read afresh at each press: a text without a number counts as 0.
    double value = 0;
    m_value = lxStudioDialog::ReadLeadingNumber(m_valueText->GetValue(), value) ? value : 0;

    if (m_kind == kFStop && m_operation == kReplace) {
        // The last full stop has no tenths, whatever the tenths choice shows.
        const int stop = std::max(m_stopChoice->GetSelection(), 0);
        const int last = static_cast<int>(m_stopChoice->GetCount()) - 1;
        const int tenths = stop == last ? 0 : std::max(m_tenthsChoice->GetSelection(), 0);
        m_stopIndex = stop * 10 + tenths;
        EndModal(wxID_OK);
        return;
    }

    wxString question;
    switch (m_operation) {
    case kReplace:
        question = wxString::Format("Are you sure you want the values in %s be replaced by %.2f?", m_title, m_value) + kNote;
        break;
    case kAdd:
        question =
            wxString::Format("Are you sure you want the values in %s to be incremented by %.2f?", m_title, m_value) +
            kNote;
        break;
    case kMultiply:
        // Raised to the lower bound first, then lowered to the upper one.
        m_value = std::min(std::max(m_value, m_lowerBound), m_upperBound);
        question =
            wxString::Format("Are you sure you want the values in %s to be multiplied by %.2f?", m_title, m_value) +
            kNote;
        break;
    default:
        m_fromName = m_fromChoice->GetStringSelection();
        m_toName = m_toChoice->GetStringSelection();
        m_fromPanel = m_fromChoice->GetSelection();
        m_toPanel = m_toChoice->GetSelection();
        question = wxString::Format("Are you sure that values are to be copied from \n%s to \n%s?", m_fromName, m_toName) +
                   kCopyNote;
        break;
    }
    const int answer = LXMessageBox(question, "Are you sure?", wxYES_NO | wxICON_QUESTION | wxCENTRE, this);
    if (answer == wxYES)
        EndModal(wxID_OK);
    else if (answer == wxNO)
        EndModal(wxID_CANCEL);
}
