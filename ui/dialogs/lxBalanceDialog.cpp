/*
 * Runs the editor for the six balance settings held by the application object. CreateControls
 * copies the settings into the controls, and OnOK copies them back once both number fields hold
 * accepted values, so the application object is not touched while the user edits. The number
 * fields go through NormalizeValue, on Enter or on OK, which reads the text with ReadValue, limits
 * the number and writes it back. Init has to succeed before the dialog is used, because the event
 * handlers use the control pointers without testing them.
 */
#include "ui/dialogs/lxBalanceDialog.h"

#include <charconv>
#include <cmath>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/settings/LXDialogLook.h"

namespace {

// Three characters are enough for "100", "1/4" or ".25".
constexpr int kTypedCharacters = 3;
constexpr double kPowerLow = 10, kPowerHigh = 100;
constexpr double kDurationLow = 0.01, kDurationHigh = 100;

// The number at the start of text (blanks and a sign before it taken), as from_chars reads it
// with the given format; null when there is none, else where it ends.
template <class Number, class Format>
const char* LeadingValue(const char* p, const char* end, Number& value, Format format)
{
    // from_chars skips no blanks, and the dialog's own texts can start with them: "%7.2f" turns 50
    // into "  50.00".
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    bool negative = false;
    // from_chars accepts a minus but no plus, so the sign is taken here and applied after the
    // digits are read.
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const auto [next, ec] = std::from_chars(p, end, value, format);
    // Text after the number is no error: "12ab" gives 12 and a pointer to the "a". No digits at
    // all, or a number outside the type's range, gives null.
    if (ec != std::errc() || next == p)
        return nullptr;
    if (negative)
        value = -value;
    return next;
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(lxBalanceDialog, wxDialog)
    EVT_BUTTON(wxID_OK, lxBalanceDialog::OnOK)
    EVT_BUTTON(wxID_CANCEL, lxBalanceDialog::OnCancel)
    EVT_RADIOBUTTON(lxBalanceDialog::kWhiteId, lxBalanceDialog::OnKindRadio)
    EVT_RADIOBUTTON(lxBalanceDialog::kLightId, lxBalanceDialog::OnKindRadio)
    EVT_COMMAND_SCROLL(lxBalanceDialog::kLevelId, lxBalanceDialog::OnLevelScroll)
    EVT_TEXT(lxBalanceDialog::kPowerId, lxBalanceDialog::OnValueText)
    EVT_TEXT(lxBalanceDialog::kDurationId, lxBalanceDialog::OnValueText)
    EVT_TEXT_ENTER(lxBalanceDialog::kPowerId, lxBalanceDialog::OnValueEnter)
    EVT_TEXT_ENTER(lxBalanceDialog::kDurationId, lxBalanceDialog::OnValueEnter)
wxEND_EVENT_TABLE()
// clang-format on

lxBalanceDialog::lxBalanceDialog(wxWindow* parent, std::uint8_t flag)
    : wxDialog(parent, wxID_ANY, "Balance Options", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "dialog"),
      m_flag(flag)
{
    SetSize(420, 190);
    CentreOnScreen(wxBOTH);
    // Where the toolkit's fonts need more room than the drawn places give, the dialog grows.
    LXFitWhenShown(*this);
    SetBackgroundColour(wxGetApp().m_dialogColour);
}

// Builds the controls in a step apart from the constructor, so that a failure can be shown and
// returned to the caller.
bool lxBalanceDialog::Init()
{
    if (!CreateControls()) {
        LXMessageBox("Creating Controls", "Balance Options", wxOK | wxICON_INFORMATION | wxCENTRE);
        return false;
    }
    return true;
}

wxString lxBalanceDialog::LevelText(int level, bool changed)
{
    // The percent sign sits in the argument and not in the format, so it needs no doubling. Level
    // 5 with changed set gives "  5% full scale".
    return wxString::Format("%3d%s", level, changed ? "% full scale" : "% full scale light level");
}

bool lxBalanceDialog::ReadValue(const wxString& text, double& value)
{
    // begin and end point into this UTF-8 copy, so it has to live as long as they are used.
    const std::string s(text.utf8_str());
    const char* begin = s.data();
    const char* end = begin + s.size();
    const std::size_t slash = s.find('/');
    // The fixed format takes no exponent, so "1e2" reads as 1.
    if (slash == std::string::npos)
        return LeadingValue(begin, end, value, std::chars_format::fixed) != nullptr;
    // "n/d" is the fraction n / d, each side read by its leading digits.
    long n = 0, d = 0;
    // The numerator's range stops at the slash. Both sides are read as whole numbers, so "1.5/2"
    // counts as 1/2 = 0.5, and a side without digits, as in "/4", fails like a zero divisor.
    if (LeadingValue(begin, begin + slash, n, 10) == nullptr ||
        LeadingValue(begin + slash + 1, end, d, 10) == nullptr || d == 0)
        return false;
    // Both sides become double before the division; as long values 1 / 4 would give 0.
    value = static_cast<double>(n) / static_cast<double>(d);
    return true;
}

// Binds a key filter to the field itself, so the filter does not outlive the pointer it captures.
// A key that is not passed on with Skip does not reach the field.
void lxBalanceDialog::LimitTyping(wxTextCtrl* field)
{
    // Only typing is limited: the texts the dialog writes itself are longer.
    field->Bind(wxEVT_CHAR, [field](wxKeyEvent& e) {
        const int key = e.GetKeyCode();
        // Backspace, Delete, the arrows and Ctrl or Alt combinations do not count as printable, so
        // a full field can still be edited.
        const bool printable = key >= WXK_SPACE && key != WXK_DELETE && key < WXK_START && !e.HasModifiers();
        long from = 0, to = 0;
        field->GetSelection(&from, &to);
        // Selected characters are about to be replaced and are not counted: with "  50.00" wholly
        // selected the count is 0 and the key passes, with nothing selected it is 7 and the key is
        // swallowed.
        if (printable && field->GetValue().length() - static_cast<std::size_t>(to - from) >= kTypedCharacters)
            return;
        e.Skip();
    });
}

bool lxBalanceDialog::CreateControls()
{
    LXApp& app = wxGetApp();
    const wxFont font = LXDialogFont();
    // Styles a control and hands back the same pointer type, so that creating, styling and
    // assigning fit in one expression.
    const auto look = [&font](auto* w) {
        LXStyleControl(w, font);
        return w;
    };
    // wxRB_GROUP starts a group that takes in the radio buttons created after it, up to the next
    // wxRB_GROUP. White and Light form the first group and the three adjust buttons the second, so
    // Light has to be created before Auto Adjust.
    m_whiteRadio = look(new wxRadioButton(this, kWhiteId, " White Balance", wxPoint(10, 10), wxSize(190, -1),
                                          wxRB_GROUP));
    m_logBox = look(new wxCheckBox(this, wxID_ANY, "Log data", wxPoint(210, 14)));
    m_okButton = look(new wxButton(this, wxID_OK, "OK", wxPoint(280, 10), wxSize(55, 22), wxBORDER_SIMPLE));
    m_cancelButton = look(new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(345, 10), wxSize(55, 22), wxBORDER_SIMPLE));
    m_lightRadio = look(new wxRadioButton(this, kLightId, " Light Balance", wxPoint(10, 70), wxSize(100, -1)));
    m_levelLabel = look(new wxStaticText(this, wxID_ANY, "50% full scale light level", wxPoint(120, 70), wxSize(150, -1)));
    m_levelSlider = new wxSlider(this, kLevelId, 0, 0, 100, wxPoint(130, 90), wxSize(100, -1),
                                 wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    // The toolkit's own background: the dialog's grey, given to a slider here, paints its thumb
    // over in the same grey, and only the track is left to see.
    LXStyleControl(m_levelSlider, font, true);
    m_autoRadio = look(new wxRadioButton(this, kAutoAdjustId, " Auto Adjust", wxPoint(265, 70), wxSize(100, -1),
                                         wxRB_GROUP));
    m_powerRadio = look(new wxRadioButton(this, kFixPowerId, " Fix Power", wxPoint(265, 95), wxSize(80, -1)));
    m_powerField = look(new wxTextCtrl(this, kPowerId, wxString(), wxPoint(350, 91), wxSize(50, -1),
                                       wxBORDER_SIMPLE | wxTE_PROCESS_ENTER));
    m_durationRadio = look(new wxRadioButton(this, kFixDurationId, " Fix Duration", wxPoint(265, 120), wxSize(80, -1)));
    m_durationField = look(new wxTextCtrl(this, kDurationId, wxString(), wxPoint(350, 116), wxSize(50, -1),
                                          wxBORDER_SIMPLE | wxTE_PROCESS_ENTER));
    m_okButton->SetDefault();
    m_levelSlider->SetPageSize(1);
    m_levelSlider->SetLineSize(1);
    m_levelSlider->SetTickFreq(10);
    LimitTyping(m_powerField);
    LimitTyping(m_durationField);

    // Filling a text field raises EVT_TEXT. OnValueText ignores it while this is set, so the
    // stored values do not come up in the warning colour.
    m_initialising = 1;
    // The balance sample proposes a light balance; the stored kind changes only with OK.
    const int kind = m_flag == 0 ? 1 : app.balanceKind;
    // 1 selects Fix Power, 2 Fix Duration and any other value Auto Adjust; OnOK writes the same
    // numbers back.
    const int adjust = app.balanceAdjust;
    (adjust == 1 ? m_powerRadio : adjust == 2 ? m_durationRadio : m_autoRadio)->SetValue(true);
    (kind == 1 ? m_lightRadio : m_whiteRadio)->SetValue(true);
    m_levelSlider->SetValue(app.balanceLightLevel);
    m_levelLabel->SetLabel(LevelText(app.balanceLightLevel, false));
    m_acceptedPower = wxString::Format("%7.2f", app.balancePower);
    m_acceptedDuration = wxString::Format("%7.2f", app.balanceDuration);
    // NormalizeValue replaces the accepted texts but leaves these two alone, so OnOK can tell an
    // untouched field from an edited one. A stored 33.333 shows as "  33.33" and, left alone,
    // stays 33.333.
    m_filledPower = m_acceptedPower;
    m_filledDuration = m_acceptedDuration;
    m_powerField->SetValue(m_acceptedPower);
    m_durationField->SetValue(m_acceptedDuration);
    // The stored switch shows as it is, so that OK keeps it unless the user changes it.
    m_logBox->SetValue(app.logData == 1);
    // A kind other than 0 or 1 leaves the group enabled, as the controls were created, with White
    // Balance selected.
    if (kind == 0)
        EnableLightGroup(false);
    else if (kind == 1)
        EnableLightGroup(true);
    m_initialising = 0;
    return true;
}

// Switches the controls that belong to a light balance. The two kind buttons are redrawn but not
// disabled, so the user can still change the kind.
void lxBalanceDialog::EnableLightGroup(bool on)
{
    for (wxWindow* w : {static_cast<wxWindow*>(m_levelLabel), static_cast<wxWindow*>(m_levelSlider),
                        static_cast<wxWindow*>(m_autoRadio), static_cast<wxWindow*>(m_powerRadio),
                        static_cast<wxWindow*>(m_durationRadio), static_cast<wxWindow*>(m_powerField),
                        static_cast<wxWindow*>(m_durationField)}) {
        w->Enable(on);
        w->Refresh();
    }
    m_whiteRadio->Refresh();
    m_lightRadio->Refresh();
}

void lxBalanceDialog::OnKindRadio(wxCommandEvent& event)
{
    EnableLightGroup(event.GetId() == kLightId);
}

void lxBalanceDialog::OnLevelScroll(wxScrollEvent& event)
{
    // Only the end of a scroll action shows the new level; the label does not follow a drag.
    if (event.GetEventType() != wxEVT_SCROLL_CHANGED)
        return;
    m_levelLabel->SetLabel(LevelText(m_levelSlider->GetValue(), true));
}

// Marks a field whose text has changed and has not been accepted yet; NormalizeValue sets the
// normal text colour again.
void lxBalanceDialog::OnValueText(wxCommandEvent& event)
{
    if (m_initialising != 0)
        return;
    auto* field = event.GetId() == kPowerId ? m_powerField : m_durationField;
    field->SetForegroundColour(wxGetApp().m_warningColour);
    field->Refresh();
}

// Accepts or restores one field. In the duration field "1/4" becomes "  0.250", while "500" is
// limited to 100 and becomes "100.000".
bool lxBalanceDialog::NormalizeValue(wxTextCtrl* field, double low, double high)
{
    wxString& accepted = field == m_powerField ? m_acceptedPower : m_acceptedDuration;
    double value = 0;
    // Kept because the message below quotes the text after the field has been overwritten.
    const wxString typed = field->GetValue();
    // from_chars reads "nan" as a number, and it would pass through min and max unlimited, so it
    // is refused here.
    const bool ok = ReadValue(typed, value) && !std::isnan(value);
    if (ok) {
        value = std::min(std::max(value, low), high);
        accepted = wxString::Format("%7.3f", value);
    }
    field->SetValue(accepted);
    field->SetInsertionPointEnd();
    // This has to follow SetValue, which raises EVT_TEXT and so makes OnValueText set the warning
    // colour.
    field->SetForegroundColour(wxGetApp().m_textColour);
    field->Refresh();
    if (!ok)
        LXMessageBox(wxString::Format("\"%s\" is not a number. Enter a number from %g to %g, or a fraction such as 1/4.",
                                      typed, low, high),
                     "Balance Options", wxOK | wxICON_INFORMATION | wxCENTRE);
    return ok;
}

// wxTE_PROCESS_ENTER brings Enter here instead of to the default button, so Enter accepts the one
// field and the dialog stays open.
void lxBalanceDialog::OnValueEnter(wxCommandEvent& event)
{
    if (m_initialising != 0)
        return;
    if (event.GetId() == kPowerId)
        NormalizeValue(m_powerField, kPowerLow, kPowerHigh);
    else
        NormalizeValue(m_durationField, kDurationLow, kDurationHigh);
}

void lxBalanceDialog::OnOK(wxCommandEvent&)
{
    LXApp& app = wxGetApp();
    // Both fields are read as Enter reads them; a field without a number keeps the dialog open.
    // A field still showing the text it was filled with keeps the stored value.
    const bool powerKept = m_powerField->GetValue() == m_filledPower && app.balancePower >= kPowerLow &&
                           app.balancePower <= kPowerHigh;
    const bool durationKept = m_durationField->GetValue() == m_filledDuration &&
                              app.balanceDuration >= kDurationLow && app.balanceDuration <= kDurationHigh;
    // Nothing has been stored yet, so returning here leaves the settings as they were. A bad power
    // returns before the duration is looked at, which gives the user one message at a time.
    if ((!powerKept && !NormalizeValue(m_powerField, kPowerLow, kPowerHigh)) ||
        (!durationKept && !NormalizeValue(m_durationField, kDurationLow, kDurationHigh)))
        return;
    // Kept values pass through unchanged. The others are read back from the accepted text, so the
    // stored number is the one displayed: a duration of 1/3 is stored as 0.333.
    double power = app.balancePower, duration = app.balanceDuration;
    if (!powerKept)
        ReadValue(m_acceptedPower, power);
    if (!durationKept)
        ReadValue(m_acceptedDuration, duration);
    // There is no early return from here on, so the six settings change together.
    app.logData = m_logBox->GetValue() ? 1 : 0;
    app.balanceKind = m_lightRadio->GetValue() ? 1 : 0;
    // The slider runs from 0 to 100, so the narrowing loses nothing.
    app.balanceLightLevel = static_cast<std::int16_t>(m_levelSlider->GetValue());
    app.balanceAdjust = m_powerRadio->GetValue() ? 1 : m_durationRadio->GetValue() ? 2 : 0;
    app.balancePower = power;
    app.balanceDuration = duration;
    EndModal(wxID_OK);
}

void lxBalanceDialog::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}
