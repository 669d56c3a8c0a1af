// Editing the N-shot tables in the dialog: the value cells and their commits, the choices and
// check boxes of the shots, the selections of table, next table, panel and tag, the copies
// between panels, "Edit all" and the backup table of the N-shot menu.
//
// Everything works on the dialog's copy of the edited table (m_tables[m_tableIndex]); nothing
// reaches the application object before OK or Ctrl+S. Cells the program writes are written
// with ChangeValue or under m_refreshing, so no fill or bulk write is taken for an edit.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ui/nshot/lxStudioDialog.h"
#include "ui/nshot/lxStudioEdit.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

// Raises a flag for a scope and gives it back its value afterwards.
class RaisedFlag {
public:
    explicit RaisedFlag(std::uint8_t& flag) : m_flag(flag), m_saved(flag) { m_flag = 1; }
    ~RaisedFlag() { m_flag = m_saved; }
    RaisedFlag(const RaisedFlag&) = delete;
    RaisedFlag& operator=(const RaisedFlag&) = delete;

private:
    std::uint8_t& m_flag;
    std::uint8_t m_saved;
};

// Below the lower bound gives the lower, above the upper the upper (infinities included).
double Limit(double v, double lower, double upper)
{
    if (v < lower)
        v = lower;
    if (v > upper)
        v = upper;
    return v;
}

bool ValidShot(int s)
{
    return s >= 0 && s < kNShotShots;
}

bool ValidPanel(int p)
{
    return p >= 0 && p < kNShotPanels;
}

// Writes a value into a cell as the cells show it: the text format with its blanks removed and
// cut to five characters, the tooltip in its own format.
void ShowCellValue(wxTextCtrl* cell, double value, const char* tipFormat, const char* textFormat)
{
    if (tipFormat != nullptr)
        cell->SetToolTip(wxString::Format(tipFormat, value));
    cell->ChangeValue(lxStudioDialog::FormatCellText(wxString::Format(textFormat, value)));
    cell->SetInsertionPointEnd();
}

void ShowCommitted(wxWindow* cell)
{
    cell->SetForegroundColour(wxGetApp().m_textColour);
    cell->Refresh();
}

// The first shot of a family of ids, or -1 when id is not one of them.
int ShotOf(int id, int first)
{
    return id >= first && id < first + kNShotShots ? id - first : -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading numbers

bool lxStudioDialog::ReadLeadingNumber(const wxString& text, double& value)
{
    const std::string s = text.utf8_string();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    if (i < s.size() && s[i] == '+')
        ++i;
    // A number starts with a digit or a point, after its sign: so "inf" and "nan" are no numbers.
    const std::size_t digit = i < s.size() && s[i] == '-' ? i + 1 : i;
    if (digit >= s.size() || !(std::isdigit(static_cast<unsigned char>(s[digit])) || s[digit] == '.'))
        return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v);
    if (ec != std::errc() || std::isnan(v))
        return false;
    value = v;
    return true;
}

// Shutter notation: "a/b" is 1/b with the sign of a, so "2/60" is 1/60 s as "1/60" is. A zero
// after the '/' gives an infinite value, which the cell's limits turn into a bound.
bool lxStudioDialog::ReadCellValue(const wxString& text, double& value)
{
    const int slash = text.Find('/');
    if (slash == wxNOT_FOUND)
        return ReadLeadingNumber(text, value);
    double a = 0;
    double b = 0;
    if (!ReadLeadingNumber(text.Left(slash), a) || !ReadLeadingNumber(text.Mid(slash + 1), b))
        return false;
    const double sign = std::trunc(a) < 0 ? -1.0 : 1.0;
    const double whole = std::trunc(b);
    value = whole == 0 ? sign * std::numeric_limits<double>::infinity() : sign / whole;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Commits

bool lxStudioDialog::CommitValue(wxTextCtrl* cell, double stored, double lower, double upper,
                                 const char* tipFormat, const char* textFormat, double& result)
{
    const wxString typed = cell->GetValue();
    double v = 0;
    if (!ReadCellValue(typed, v)) {
        ShowCellValue(cell, stored, tipFormat, textFormat);
        ShowCommitted(cell);
        LXMessageBox(wxString::Format("\"%s\" is not a number: the cell keeps its value.", typed), "Error Message",
                     wxOK | wxICON_ERROR | wxCENTRE, this);
        return false;
    }
    result = Limit(v, lower, upper);
    ShowCellValue(cell, result, tipFormat, textFormat);
    ShowCommitted(cell);
    return true;
}

bool lxStudioDialog::CommitDuration(wxTextCtrl* cell, int shot, double lower, double upper)
{
    if (m_tableIndex < 0 || cell == nullptr || !ValidShot(shot) || !ValidPanel(m_panelIndex))
        return false;
    NShotLighting& light = m_tables[m_tableIndex].shotLight[shot];
    double v = 0;
    if (!CommitValue(cell, light.duration[m_panelIndex], lower, upper, "%8.4f", "%7.2f", v))
        return false;
    light.duration[m_panelIndex] = v;
    return true;
}

bool lxStudioDialog::CommitPower(wxTextCtrl* cell, int shot, double lower, double upper)
{
    if (m_tableIndex < 0 || cell == nullptr || !ValidShot(shot) || !ValidPanel(m_panelIndex))
        return false;
    NShotLighting& light = m_tables[m_tableIndex].shotLight[shot];
    double v = 0;
    if (!CommitValue(cell, light.power[m_panelIndex], lower, upper, "%9.5f", "%7.1f", v))
        return false;
    light.power[m_panelIndex] = v;
    return true;
}

bool lxStudioDialog::CommitSpeed(wxTextCtrl* cell, int shot, double lower, double upper)
{
    if (m_tableIndex < 0 || cell == nullptr || !ValidShot(shot))
        return false;
    NShotTable& t = m_tables[m_tableIndex];
    double v = 0;
    if (!CommitValue(cell, t.speed[shot], lower, upper, "%8.4f", "%6.2f", v))
        return false;
    t.speed[shot] = v;
    return true;
}

bool lxStudioDialog::CommitDelay(wxTextCtrl* cell, int shot, double lower, double upper)
{
    if (m_tableIndex < 0 || cell == nullptr || !ValidShot(shot))
        return false;
    NShotTable& t = m_tables[m_tableIndex];
    double v = 0;
    if (!CommitValue(cell, t.delay[shot], lower, upper, "%8.4f", "%7.2f", v))
        return false;
    t.delay[shot] = v;
    return true;
}

// The viewing level is forgiving: an empty text, "0" or a text without a number give the
// lowest level, and a stray last character is dropped.
bool lxStudioDialog::CommitViewingLevel(wxTextCtrl* cell, double lower, double upper)
{
    if (m_tableIndex < 0 || cell == nullptr)
        return false;
    wxString text = cell->GetValue();
    if (text.empty() || text == "0")
        text = "1";
    if (text.length() > 1) {
        const wxUniChar last = text.Last();
        if (!(last >= '0' && last <= '9') && last != '.')
            text.RemoveLast();
    }
    double v = 0;
    if (!ReadLeadingNumber(text, v))
        v = 0;
    v = Limit(v, lower, upper);
    m_tables[m_tableIndex].viewingPower = v;
    cell->ChangeValue(wxString::Format("%.1f", v));
    ShowCommitted(cell);
    return true;
}

bool lxStudioDialog::CommitPositionName(wxTextCtrl* cell, int position)
{
    if (m_tableIndex < 0 || cell == nullptr || position < 0 || position >= kNShotWheelSlots)
        return false;
    const int wheel = std::clamp<int>(m_wheelIndex, 0, kNShotWheels - 1);
    // Seven bytes and a NUL, cut at a character boundary.
    LXStoreNarrow(m_tables[m_tableIndex].wheelPositionName[wheel][position], cell->GetValue());
    ShowCommitted(cell);
    FillFilterColumns();
    return true;
}

bool lxStudioDialog::ApplyShutterToPanels(wxTextCtrl* durationCell, int shot)
{
    if (m_tableIndex < 0 || !ValidShot(shot) || wxGetApp().m_shutterToCheckedPanels == 0)
        return false;
    NShotTable& t = m_tables[m_tableIndex];
    // A light time outside 0..60 s cannot be sent to a panel: a long negative delay gives 0.
    const double x = Limit(t.speed[shot] + 2 * t.delay[shot], 0, 60);
    for (int p = 0; p < kNShotPanels; ++p)
        if (t.panelChecked[p] != 0)
            t.shotLight[shot].duration[p] = x;
    if (durationCell != nullptr && ValidPanel(m_panelIndex)) {
        // The cell shows the selected panel's duration, which stays as it was when that panel
        // is not checked.
        RaisedFlag refreshing(m_refreshing);
        ShowCellValue(durationCell, t.shotLight[shot].duration[m_panelIndex], "%8.4f", "%6.2f");
    }
    return true;
}

void lxStudioDialog::MarkCellEdited(wxWindow* cell)
{
    if (cell == nullptr)
        return;
    cell->SetForegroundColour(wxGetApp().m_warningColour);
    cell->Refresh();
}

bool lxStudioDialog::SetAllShots(bool on)
{
    if (m_tableIndex < 0)
        return false;
    NShotTable& t = m_tables[m_tableIndex];
    for (int s = 0; s < kNShotShots; ++s) {
        t.shotEnabled[s] = on ? 1 : 0;
        m_shotChecks[s]->SetValue(on);
        m_shotChecks[s]->Refresh();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Copies between panels

bool lxStudioDialog::CopyPanelDuration(int shot, int from, int to)
{
    if (m_tableIndex < 0 || !ValidShot(shot) || !ValidPanel(from) || !ValidPanel(to))
        return false;
    NShotLighting& light = m_tables[m_tableIndex].shotLight[shot];
    light.duration[to] = light.duration[from];
    return true;
}

bool lxStudioDialog::CopyPanelPower(int shot, int from, int to)
{
    if (m_tableIndex < 0 || !ValidShot(shot) || !ValidPanel(from) || !ValidPanel(to))
        return false;
    NShotLighting& light = m_tables[m_tableIndex].shotLight[shot];
    light.power[to] = light.power[from];
    return true;
}

// The shot's colour selection and the channel row of the same number: both names, byte and bit.
bool lxStudioDialog::CopyPanelColor(int shot, int from, int to)
{
    if (m_tableIndex < 0 || !ValidShot(shot) || !ValidPanel(from) || !ValidPanel(to))
        return false;
    NShotTable& t = m_tables[m_tableIndex];
    t.shotLight[shot].colorSelect[to] = t.shotLight[shot].colorSelect[from];
    std::memcpy(static_cast<void*>(&t.channel[to][shot]), &t.channel[from][shot], sizeof(NChannelRow));
    return true;
}

std::vector<int> lxStudioDialog::CopyNLights(const wxString& fromName, const wxString& toName)
{
    std::vector<int> targets;
    const LXApp& app = wxGetApp();
    const int panels = std::clamp<int>(app.m_panelCount, 0, kNShotPanels);
    int source = -1;
    for (int k = 0; k < panels && source < 0; ++k)
        if (app.m_panelNames[k] == fromName)
            source = k;
    if (source < 0)
        return targets;
    const bool all = toName.Contains("All");
    for (int k = 0; k < panels; ++k) {
        const bool target = all ? app.m_panelNames[k] != fromName : app.m_panelNames[k] == toName;
        if (!target || k == source)
            continue;
        for (int i = 0; i < kNLightSetsPerPanel; ++i) {
            NLightSet& e = m_nlights[k * kNLightSetsPerPanel + i];
            std::memcpy(static_cast<void*>(&e), &m_nlights[source * kNLightSetsPerPanel + i], sizeof(NLightSet));
            e.panel = static_cast<std::int16_t>(k);
        }
        targets.push_back(k);
    }
    return targets;
}

// The list is built for the selected panel; it is built for another panel by selecting that
// one for the moment, and then again for the selected one, whose names the choices show.
void lxStudioDialog::RebuildColorChoice(int panel)
{
    if (m_tableIndex < 0 || !ValidPanel(panel))
        return;
    const std::int16_t shown = m_panelIndex;
    m_panelIndex = static_cast<std::int16_t>(panel);
    BuildLightNames();
    m_panelIndex = shown;
    BuildLightNames();
}

// ---------------------------------------------------------------------------------------------
// Cell writers of "Edit all"

void lxStudioDialog::ReplaceCell(wxTextCtrl* cell, double value, const char* format)
{
    cell->ChangeValue(wxString::Format(format, value));
}

void lxStudioDialog::AddToCell(wxTextCtrl* cell, double value, const char* format)
{
    double v = 0;
    if (!ReadLeadingNumber(cell->GetValue(), v))
        v = 0;
    cell->ChangeValue(wxString::Format(format, v + value));
}

// A cell of (nearly) zero counts as 1, so that a column of zeros can be set by a factor. A
// negative value is multiplied as it is: a delay of -2 s times 2 is -4 s, and the order of
// light and exposure stays.
void lxStudioDialog::MultiplyCell(wxTextCtrl* cell, double value, const char* format)
{
    double v = 0;
    if (!ReadLeadingNumber(cell->GetValue(), v) || std::fabs(v) < 0.0001)
        v = 1;
    cell->ChangeValue(wxString::Format(format, v * value));
}

bool lxStudioDialog::SetFStopCells(wxChoice* fullStop, wxChoice* tenths, int shot, int code)
{
    if (m_tableIndex < 0 || !ValidShot(shot) || fullStop == nullptr || tenths == nullptr || code < 0)
        return false;
    const int count = static_cast<int>(fullStop->GetCount());
    const int d = code / 10;
    if (d >= count)
        return false;
    const int t = LabelTenths(tenths, d, count - 1, code % 10, true);
    fullStop->SetSelection(d);
    tenths->SetSelection(t);
    fullStop->Refresh();
    tenths->Refresh();
    m_tables[m_tableIndex].fStop[shot] = static_cast<std::int16_t>(d * 10 + t);
    tenths->SetToolTip(FStopText(d * 10 + t));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Handlers of the shot area

void lxStudioDialog::OnCellText(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnCellText", event);
    if (m_refreshing)
        return;
    const int id = event.GetId();
    MarkCellEdited(FindWindow(id));
    if (std::find(m_pendingCells.begin(), m_pendingCells.end(), id) == m_pendingCells.end())
        m_pendingCells.push_back(id);
}

void lxStudioDialog::OnCellEnter(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnCellEnter", event);
    if (m_refreshing)
        return;
    CommitCell(event.GetId());
}

// Takes the text of one field into the edited table or entry, limited to its column's range, as
// Return does. False when the text gives no number: the field then shows its value again and a
// box says so.
bool lxStudioDialog::CommitCell(int id)
{
    std::erase(m_pendingCells, id);
    int s = -1;
    if ((s = ShotOf(id, LXStudioId::kDurationFirst)) >= 0)
        return CommitDuration(m_durationTexts[s], s, 0, 60);
    if ((s = ShotOf(id, LXStudioId::kPowerFirst)) >= 0)
        return CommitPower(m_powerTexts[s], s, 0, 100);
    if ((s = ShotOf(id, LXStudioId::kSpeedFirst)) >= 0) {
        if (!CommitSpeed(m_speedTexts[s], s, 0.01, 60))
            return false;
        ApplyShutterToPanels(m_durationTexts[s], s);
        return true;
    }
    if ((s = ShotOf(id, LXStudioId::kDelayFirst)) >= 0) {
        if (!CommitDelay(m_delayTexts[s], s, -60, 60))
            return false;
        ApplyShutterToPanels(m_durationTexts[s], s);
        return true;
    }
    if (id == LXStudioId::kCell7053)
        return CommitViewingLevel(m_viewingPowerText, 1, 100);
    if (id >= LXStudioId::kCell7264 && id < LXStudioId::kCell7264 + kNShotWheelSlots)
        return CommitPositionName(m_filterNameTexts[id - LXStudioId::kCell7264], id - LXStudioId::kCell7264);
    if (id >= LXStudioId::kBandValueFirst && id <= LXStudioId::kBandValueLast)
        return CommitBandValue(id - LXStudioId::kBandValueFirst);
    if (id == LXStudioId::kFactorText)
        return CommitFactor();
    return true;
}

// Every field typed into and not yet taken is taken now; false when one of them held no number
// (its box has been shown).
bool lxStudioDialog::CommitPendingCells()
{
    bool all = true;
    while (!m_pendingCells.empty())
        all = CommitCell(m_pendingCells.front()) && all;
    return all;
}

// Whether a field's text can be taken without a word: the viewing level and the position names
// take any text, the others a number.
bool lxStudioDialog::CellReadable(int id) const
{
    auto* cell = dynamic_cast<wxTextCtrl*>(FindWindow(id));
    if (cell == nullptr || id == LXStudioId::kCell7053 ||
        (id >= LXStudioId::kCell7264 && id < LXStudioId::kCell7264 + kNShotWheelSlots))
        return true;
    double v = 0;
    if (id == LXStudioId::kFactorText || (id >= LXStudioId::kBandValueFirst && id <= LXStudioId::kBandValueLast))
        return ReadLeadingNumber(cell->GetValue(), v);
    return ReadCellValue(cell->GetValue(), v);
}

// A field left with Tab or a click elsewhere takes its typed text as Return does. A text that
// gives no number is refused once the focus has settled: a box shown while the toolkit moves the
// focus would take it from where the user put it. OK or Cancel may come first; they take or drop
// the text themselves.
void lxStudioDialog::OnCellLeave(wxFocusEvent& event)
{
    event.Skip();
    const int id = event.GetId();
    if (m_refreshing || m_closing || std::find(m_pendingCells.begin(), m_pendingCells.end(), id) == m_pendingCells.end())
        return;
    if (CellReadable(id)) {
        CommitCell(id);
        return;
    }
    CallAfter([this, id] {
        if (!m_closing && std::find(m_pendingCells.begin(), m_pendingCells.end(), id) != m_pendingCells.end())
            CommitCell(id);
    });
}

void lxStudioDialog::OnShotCheck(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnShotCheck", event);
    const int s = ShotOf(event.GetId(), 7054);
    if (m_tableIndex < 0 || s < 0)
        return;
    m_tables[m_tableIndex].shotEnabled[s] = m_shotChecks[s]->GetValue() ? 1 : 0;
}

// Any one box: all twenty are read for the selected panel.
void lxStudioDialog::OnViewShotCheck(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnViewShotCheck", event);
    if (m_tableIndex < 0 || !ValidPanel(m_panelIndex))
        return;
    NShotTable& t = m_tables[m_tableIndex];
    for (int s = 0; s < kNShotShots; ++s)
        t.viewingLight[s][m_panelIndex] = m_viewingLightChecks[s]->GetValue() ? 1 : 0;
}

// The index, and the chosen name into the same slot of the panel's list, so that list and
// selection stay in step.
void lxStudioDialog::OnColorChoice(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnColorChoice", event);
    const int s = ShotOf(event.GetId(), 7096);
    if (m_tableIndex < 0 || s < 0 || !ValidPanel(m_panelIndex))
        return;
    const int item = m_colorChoices[s]->GetSelection();
    if (item < 0 || item >= kNShotChannels)
        return;
    NShotTable& t = m_tables[m_tableIndex];
    t.shotLight[s].colorSelect[m_panelIndex] = static_cast<std::int16_t>(item);
    LXStoreNarrow(t.colorChoice[m_panelIndex][item], m_colorChoices[s]->GetString(item));
}

void lxStudioDialog::OnStopChoice(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnStopChoice", event);
    const int id = event.GetId();
    const bool fullStopChanged = ShotOf(id, 7183) >= 0;
    const int s = fullStopChanged ? id - 7183 : ShotOf(id, 7203);
    if (m_tableIndex < 0 || s < 0)
        return;
    wxChoice* full = m_fstopChoices[s];
    wxChoice* tenths = m_fstopStepChoices[s];
    const int f = full->GetSelection();
    const int count = static_cast<int>(full->GetCount());
    if (f < 0 || count <= 0)
        return;
    const LXApp& app = wxGetApp();
    int t = 0;
    if (fullStopChanged) {
        t = RelabelTenths(full, tenths);
    } else {
        const int m = app.m_lensMinFIndex % 10;
        t = std::max(tenths->GetSelection(), 0);
        if (f == count - 1)
            t = 0;
        else if (f == 0 && t < m)
            t = m;
        tenths->SetSelection(t);
    }
    m_tables[m_tableIndex].fStop[s] = static_cast<std::int16_t>(f * 10 + t);
    tenths->SetToolTip(FStopText(f * 10 + t));
}

void lxStudioDialog::OnWheelChoice(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnWheelChoice", event);
    // Typed position names belong to the wheel shown until now.
    CommitPendingCells();
    const int w = m_wheelChoice->GetSelection();
    if (w < 0 || w >= kNShotWheels)
        return;
    m_wheelIndex = static_cast<std::int16_t>(w);
    FillFilterColumns();
}

void lxStudioDialog::OnFilterChoice(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnFilterChoice", event);
    const int s = ShotOf(event.GetId(), 7244);
    if (m_tableIndex < 0 || s < 0)
        return;
    const int item = m_filterChoices[s]->GetSelection();
    if (item < 0)
        return;
    const int wheel = std::clamp<int>(m_wheelIndex, 0, kNShotWheels - 1);
    m_tables[m_tableIndex].wheelPosition[s][wheel] = static_cast<std::int16_t>(item);
}

void lxStudioDialog::ShowPanelTag()
{
    if (!ValidPanel(m_panelIndex) || m_panelTagChoice->GetCount() == 0)
        return;
    int tag = m_panelTagChoice->FindString(m_panelTags[m_panelIndex], false);
    if (tag == wxNOT_FOUND)
        tag = 0;
    m_panelTagChoice->SetSelection(tag);
    m_panelTags[m_panelIndex] = m_panelTagChoice->GetStringSelection();
}

void lxStudioDialog::OnSelection(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnSelection", event);
    // What was typed belongs to the table, panel or entry shown until now.
    CommitPendingCells();
    if (m_tableIndex < 0)
        return;
    const int id = event.GetId();
    NShotTable& t = m_tables[m_tableIndex];
    if (id == 7338) {
        const int table = m_tableChoice->GetSelection();
        if (table >= 0 && table < kNShotTableCount) {
            m_tableIndex = static_cast<std::int16_t>(table);
            FillControls();
        }
    } else if (id == 7339) {
        // The table itself, shown as "(unavailable)", cannot follow itself: the choice goes back.
        const int s = m_nextChoice->GetSelection();
        if (s >= 0 && m_nextChoice->GetString(s) != "(unavailable)" && s - 1 != m_tableIndex) {
            m_nextTable = static_cast<std::int16_t>(s);
            t.nextTable = static_cast<std::int16_t>(s);
        } else {
            m_nextChoice->SetSelection(m_nextTable >= 0 && m_nextTable < static_cast<int>(m_nextChoice->GetCount())
                                           ? m_nextTable
                                           : wxNOT_FOUND);
        }
    } else if (id == 7340) {
        if (ValidPanel(m_panelIndex) && m_panelTagChoice->GetSelection() >= 0)
            m_panelTags[m_panelIndex] = m_panelTagChoice->GetStringSelection();
    } else if (id == 7341) {
        t.tripleShot = m_tripleCheck->GetValue() ? 1 : 0;
    } else if (id == 7031) {
        const int panel = m_panelChoice->GetSelection();
        if (ValidPanel(panel)) {
            m_panelIndex = static_cast<std::int16_t>(panel);
            {
                RaisedFlag refreshing(m_refreshing);
                FillColorChoices();
                FillDurationColumn();
                FillPowerColumn();
                FillViewingLightChecks();
                m_panelChoice->SetSelection(panel);
                ShowPanelTag();
            }
            FillNLightChoice();
            FillBandRows();
        }
    } else if (id >= 7011 && id < 7011 + kNShotPanels) {
        wxCheckBox* box = m_panelChecks[id - 7011];
        t.panelChecked[id - 7011] = (box != nullptr ? box->GetValue() : event.IsChecked()) ? 1 : 0;
    }
    m_okButton->SetDefault();
    m_okButton->SetFocus();
    m_okButton->Refresh();
}

// ---------------------------------------------------------------------------------------------
// "Edit all"

void lxStudioDialog::OnEditAll(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnEditAll", event);
    CommitPendingCells();
    if (m_tableIndex < 0)
        return;
    const int id = event.GetId();
    const int kind = id - 7136;
    if (kind < lxStudioEdit::kDuration || kind > lxStudioEdit::kNLight)
        return;

    // Bounds of a multiplier: the factor that takes the column's largest value to the column's
    // limit (and its smallest to the speed's least). A value of (nearly) zero counts as 1.
    double smallest = 100;
    double largest = 0;
    GetColumnRange(id, smallest, largest);
    if (smallest < 0.0001)
        smallest = 1;
    if (largest < 0.0001)
        largest = 1;
    double lower = 1;
    double upper = 1;
    switch (kind) {
    case lxStudioEdit::kDuration:
        lower = 0;
        upper = 60 / largest;
        break;
    case lxStudioEdit::kPower:
        lower = 0;
        upper = 100;
        break;
    case lxStudioEdit::kSpeed:
        lower = 0.016 / smallest;
        upper = 60 / largest;
        break;
    case lxStudioEdit::kDelay:
        lower = -60 / smallest;
        upper = 60 / largest;
        break;
    case lxStudioEdit::kNLight:
        lower = upper = m_panelIndex;
        break;
    default:
        break;
    }

    lxStudioEdit editor(this, kind, lower, upper);
    if (!editor.CreateControls())
        return;
    if (editor.ShowModal() != wxID_OK)
        return;

    const int op = editor.m_operation;
    const double v = editor.m_value;
    RaisedFlag refreshing(m_refreshing);

    if (op == lxStudioEdit::kCopy) {
        const int from = editor.m_fromPanel;
        const int to = editor.m_toPanel;
        const bool twoPanels = ValidPanel(from) && ValidPanel(to);
        switch (kind) {
        case lxStudioEdit::kDuration:
            if (twoPanels) {
                for (int s = 0; s < kNShotShots; ++s)
                    CopyPanelDuration(s, from, to);
                FillDurationColumn();
            }
            break;
        case lxStudioEdit::kPower:
            if (twoPanels) {
                for (int s = 0; s < kNShotShots; ++s)
                    CopyPanelPower(s, from, to);
                FillPowerColumn();
            }
            break;
        case lxStudioEdit::kColor:
            if (twoPanels) {
                for (int s = 0; s < kNShotShots; ++s)
                    CopyPanelColor(s, from, to);
                // The target's list follows its new rows, so that a run finds their names.
                RebuildColorChoice(to);
                FillColorChoices();
            }
            break;
        case lxStudioEdit::kNLight: {
            const std::vector<int> targets = CopyNLights(editor.m_fromName, editor.m_toName);
            for (int k : targets)
                RebuildColorChoice(k);
            if (!targets.empty()) {
                FillNLightChoice();
                FillBandRows();
            }
            break;
        }
        default:
            break;  // speeds, delays and apertures are the table's own, not a panel's
        }
        return;
    }

    if (kind == lxStudioEdit::kFStop) {
        if (op == lxStudioEdit::kReplace)
            for (int s = 0; s < kNShotShots; ++s)
                SetFStopCells(m_fstopChoices[s], m_fstopStepChoices[s], s, editor.m_stopIndex);
        return;
    }
    if (kind > lxStudioEdit::kDelay)
        return;

    wxTextCtrl* const* cells[] = {m_durationTexts, m_powerTexts, m_speedTexts, m_delayTexts};
    const char* format = kind == lxStudioEdit::kPower ? "%7.3f" : "%7.2f";
    for (int s = 0; s < kNShotShots; ++s) {
        wxTextCtrl* cell = cells[kind][s];
        if (op == lxStudioEdit::kReplace)
            ReplaceCell(cell, v, format);
        else if (op == lxStudioEdit::kAdd)
            AddToCell(cell, v, format);
        else
            MultiplyCell(cell, v, format);
        switch (kind) {
        case lxStudioEdit::kDuration:
            CommitDuration(cell, s, 0, 60);
            break;
        case lxStudioEdit::kPower:
            CommitPower(cell, s, 0, 100);
            break;
        case lxStudioEdit::kSpeed:
            CommitSpeed(cell, s, 0.01, 60);
            break;
        default:
            CommitDelay(cell, s, -60, 60);
            break;
        }
    }
    if ((kind == lxStudioEdit::kSpeed || kind == lxStudioEdit::kDelay) && wxGetApp().m_shutterToCheckedPanels != 0) {
        for (int s = 0; s < kNShotShots; ++s)
            ApplyShutterToPanels(m_durationTexts[s], s);
        FillDurationColumn();
    }
}

// ---------------------------------------------------------------------------------------------
// Commands of the N-shot menu

void lxStudioDialog::OnTableCommand(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnTableCommand", event);
    CommitPendingCells();
    const int command = event.GetId();
    if (m_tableIndex < 0 || command == 0)
        return;
    constexpr int kBackup = kNShotTableCount - 1;
    switch (command) {
    case LXStudioId::kTableToBackup:  // the edited table becomes the backup
        if (m_tableIndex != kBackup)
            std::memcpy(static_cast<void*>(&m_tables[kBackup]), &m_tables[m_tableIndex], sizeof(NShotTable));
        break;
    case LXStudioId::kBackupToTable:  // the backup's data into the edited table, which keeps its name, flag and next table
        if (m_tableIndex != kBackup) {
            NShotTable& t = m_tables[m_tableIndex];
            const std::int16_t current = t.isCurrent;
            const std::int16_t next = t.nextTable;
            char name[sizeof t.name];
            std::memcpy(name, t.name, sizeof name);
            std::memcpy(static_cast<void*>(&t), &m_tables[kBackup], sizeof(NShotTable));
            t.isCurrent = current;
            t.nextTable = next;
            std::memcpy(t.name, name, sizeof name);
            FillControls();
        }
        break;
    default:
        // The five text files (7326-7335).
        if (command >= 7326 && command <= 7335)
            TextFileCommand(command);
        break;
    }
}
