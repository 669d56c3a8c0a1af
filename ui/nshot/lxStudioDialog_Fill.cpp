// Putting the editor's copy of the tables on the screen: the whole edited table, the columns of
// the selected panel, wheel and N-light entry, the table choices, the light names and the
// aperture pairs. Texts are written with ChangeValue, and under m_refreshing or m_building, so
// that no fill is ever taken for an edit.

#include <cstdlib>
#include <cstring>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "engine/nshot/NShotApertures.h"
#include "ui/nshot/lxStudioChoiceItems.h"
#include "ui/nshot/lxStudioDialog.h"
#include "ground/platform/LXNarrowText.h"

namespace {

// Raises a flag for a scope and gives it back its value afterwards, so that nested fills do not
// lower the flag of the fill that called them.
class FlagScope {
public:
    // The old value is copied before the flag is raised. When FillControls (0 to 1) calls
    // FillDurationColumn, the inner scope saves 1 and gives back 1, and only the outer one returns
    // the flag to 0.
    explicit FlagScope(std::uint8_t& flag) : m_flag(flag), m_saved(flag) { m_flag = 1; }
    ~FlagScope() { m_flag = m_saved; }
    // A copy would give the saved value back a second time, at the end of its own life, and could
    // lower the flag too early.
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    std::uint8_t& m_flag;
    std::uint8_t m_saved;
};

// The whole name is compared without regard to case: "None" counts, a name that merely contains
// the word does not.
bool IsNone(const wxString& name)
{
    return name.IsSameAs("none", false);
}

// An index outside the list, or one into an empty list, clears the selection instead of reaching
// SetSelection as an invalid item.
void SelectIfListed(wxChoice* choice, int n)
{
    choice->SetSelection(n >= 0 && n < static_cast<int>(choice->GetCount()) ? n : wxNOT_FOUND);
}

// The leading number of a text (blanks first allowed); false when it has none.
bool LeadingNumber(const wxString& text, double& value)
{
    // The text is held in a local because end points into it. Whatever follows the number is
    // ignored, so "12.5s" gives 12.5.
    const std::string s = text.utf8_string();
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str())
        return false;
    value = v;
    return true;
}

}  // namespace

// Drops the blanks that the padded formats produce and keeps the first five characters. The cut
// does not round: 123.456 under "%6.2f" is "123.46" and is shown as "123.4".
wxString lxStudioDialog::FormatCellText(const wxString& text)
{
    wxString out;
    for (wxUniChar c : text)
        if (c != ' ')
            out += c;
    return out.Left(5);
}

// Refills what depends on the edited table or the selected panel. The flag is held for the whole
// run, so fills without a scope of their own, such as FillStopColumn, are covered too when called
// from here.
bool lxStudioDialog::FillControls()
{
    if (m_tableIndex < 0)
        return false;
    FlagScope refreshing(m_refreshing);
    const int panel = m_panelIndex;
    // The panel's tag is looked up without regard to case, and an unknown tag falls back to the
    // first item.
    int tag = m_panelTagChoice->FindString(m_panelTags[panel], false);
    if (tag == wxNOT_FOUND)
        tag = 0;
    SelectIfListed(m_panelTagChoice, tag);
    // The selected text is written back, so after an unknown tag the stored one agrees with what
    // the choice shows.
    m_panelTags[panel] = m_panelTagChoice->GetStringSelection();

    // The ticks that show the edited table's flags follow the table too.
    const NShotTable& t = m_tables[m_tableIndex];
    m_tripleCheck->SetValue(t.tripleShot != 0);
    // CreateControls makes tick boxes for attached panels only, hence the test of each pointer.
    for (int p = 0; p < kNShotPanels; ++p)
        if (m_panelChecks[p])
            m_panelChecks[p]->SetValue(t.panelChecked[p] != 0);

    FillStopColumn();
    FillNextChoice();
    FillShotChecks();
    EnableShotTestButtons();
    FillColorChoices();
    FillDurationColumn();
    FillPowerColumn();
    FillSpeedColumn();
    FillDelayColumn();
    FillFilterColumns();
    // This result can stand for the whole run: the fills fail only on a negative m_tableIndex,
    // which was ruled out at the top.
    return FillViewingLightChecks();
}

bool lxStudioDialog::FillTableChoice()
{
    if (m_tableIndex < 0)
        return false;
    FlagScope refreshing(m_refreshing);
    wxArrayString names;
    // The names go in by table order with nothing skipped, so the item number is the table index
    // and m_tableIndex can be selected directly.
    for (int i = 0; i < kNShotTableCount - 1; ++i)
        names.Add(LXLoadNarrow(m_tables[i].name));
    NShotSetChoiceItems(m_tableChoice, names);
    // The backup table (26) is never listed: when it is the edited one nothing is selected.
    SelectIfListed(m_tableChoice, m_tableIndex);
    m_tableChoice->Refresh();
    return true;
}

// Item 0 is "none", so table i stands at item i + 1. nextTable holds the item number: 0 means no
// next table and 3 means m_tables[2].
bool lxStudioDialog::FillNextChoice()
{
    if (m_tableIndex < 0)
        return false;
    wxArrayString names;
    names.Add("none");
    // The edited table keeps its place under another text. Leaving it out would shift the items
    // after it and break their match with nextTable.
    for (int i = 0; i < kNShotTableCount - 1; ++i)
        names.Add(i == m_tableIndex ? wxString("(unavailable)") : LXLoadNarrow(m_tables[i].name));
    NShotSetChoiceItems(m_nextChoice, names);
    m_nextTable = m_tables[m_tableIndex].nextTable;
    SelectIfListed(m_nextChoice, m_nextTable);
    m_nextChoice->Refresh();
    return true;
}

bool lxStudioDialog::FillShotChecks()
{
    if (m_tableIndex < 0)
        return false;
    for (int s = 0; s < kNShotShots; ++s)
        m_shotChecks[s]->SetValue(m_tables[m_tableIndex].shotEnabled[s] != 0);
    return true;
}

// This depends on attached panels and not on a table, so it needs no table index.
bool lxStudioDialog::EnableShotTestButtons()
{
    const bool on = wxGetApp().m_panelCount > 0;
    for (wxButton* b : m_shotTestButtons)
        b->Enable(on);
    return true;
}

bool lxStudioDialog::FillViewingLightChecks()
{
    if (m_tableIndex < 0)
        return false;
    const NShotTable& t = m_tables[m_tableIndex];
    // Each shot has a tick per panel and only the selected panel's is shown, so a change of panel
    // needs this fill again. The viewing power below is one value for the whole table.
    for (int s = 0; s < kNShotShots; ++s)
        m_viewingLightChecks[s]->SetValue(t.viewingLight[s][m_panelIndex] != 0);
    FlagScope refreshing(m_refreshing);
    m_viewingPowerText->ChangeValue(wxString::Format("%3d", static_cast<int>(t.viewingPower)));
    return true;
}

// Rebuilds the selected panel's list of lights: its named channels first, then its N-light entries
// whose names begin with "+", then "none" up to kNShotChannels. This fill also writes to the
// edited table, into colorChoice. With three named channels and one "+" entry, items 0 to 2 are
// the channels, item 3 is the entry and the rest are "none".
bool lxStudioDialog::BuildLightNames()
{
    if (m_tableIndex < 0)
        return false;
    NShotTable& t = m_tables[m_tableIndex];
    const int panel = m_panelIndex;
    int count = 0;
    // Puts a name at the same position in the dialog's list and in the table's. Once the list is
    // full, further names are dropped, so "+" entries are the first to lose their place.
    auto add = [&](const wxString& name) {
        if (count >= kNShotChannels)
            return;
        m_colorChoiceNames[count] = name;
        // The field is cleared first so that no bytes of a longer earlier name can remain behind
        // the new one.
        std::memset(t.colorChoice[panel][count], 0, sizeof t.colorChoice[panel][count]);
        LXStoreNarrow(t.colorChoice[panel][count], name);
        ++count;
    };
    for (int r = 0; r < kNShotChannels; ++r) {
        const wxString name = LXLoadNarrow(t.channel[panel][r].name);
        if (!IsNone(name))
            add(name);
    }
    for (const NLightSet& e : m_nlights) {
        const wxString name = LXLoadNarrow(e.name);
        if (e.panel == panel && name.StartsWith("+"))
            add(name);
    }
    // Padding overwrites the names left from another panel. The loop ends because each add below
    // the limit raises count.
    while (count < kNShotChannels)
        add("none");
    return true;
}

bool lxStudioDialog::FillColorChoices()
{
    // The names must be rebuilt first, because the list below is taken from m_colorChoiceNames.
    if (!BuildLightNames())
        return false;
    wxArrayString names;
    for (const wxString& n : m_colorChoiceNames)
        names.Add(n);
    const NShotTable& t = m_tables[m_tableIndex];
    // All shots get the same list, and colorSelect is a position in it. A change in the order that
    // BuildLightNames uses would therefore change which light a stored number means.
    for (int s = 0; s < kNShotShots; ++s) {
        NShotSetChoiceItems(m_colorChoices[s], names);
        SelectIfListed(m_colorChoices[s], t.shotLight[s].colorSelect[m_panelIndex]);
    }
    return true;
}

namespace {

// Shows each value twice: in the tip with more decimals, in the cell shortened by FormatCellText.
// A duration of 1.2345 has the tip "  1.2345" and the cell "1.23". Each format must take exactly
// one double.
void FillCells(wxTextCtrl* const* cells, const char* tipFormat, const char* textFormat,
               const std::function<double(int)>& value)
{
    for (int s = 0; s < kNShotShots; ++s) {
        const double v = value(s);
        cells[s]->SetToolTip(wxString::Format(tipFormat, v));
        cells[s]->ChangeValue(lxStudioDialog::FormatCellText(wxString::Format(textFormat, v)));
    }
}

}  // namespace

bool lxStudioDialog::FillDurationColumn()
{
    if (m_tableIndex < 0)
        return false;
    // The column raises the flag itself, so it can also be refilled without FillControls.
    FlagScope refreshing(m_refreshing);
    const NShotTable& t = m_tables[m_tableIndex];
    FillCells(m_durationTexts, "%8.4f", "%6.2f", [&](int s) { return t.shotLight[s].duration[m_panelIndex]; });
    return true;
}

bool lxStudioDialog::FillPowerColumn()
{
    if (m_tableIndex < 0)
        return false;
    FlagScope refreshing(m_refreshing);
    const NShotTable& t = m_tables[m_tableIndex];
    FillCells(m_powerTexts, "%9.5f", "%7.1f", [&](int s) { return t.shotLight[s].power[m_panelIndex]; });
    return true;
}

bool lxStudioDialog::FillSpeedColumn()
{
    if (m_tableIndex < 0)
        return false;
    FlagScope refreshing(m_refreshing);
    const NShotTable& t = m_tables[m_tableIndex];
    // Speed and delay belong to the shot alone, while duration and power are also indexed by
    // panel. A change of panel leaves these two columns as they are.
    FillCells(m_speedTexts, "%8.4f", "%7.2f", [&](int s) { return t.speed[s]; });
    return true;
}

bool lxStudioDialog::FillDelayColumn()
{
    if (m_tableIndex < 0)
        return false;
    FlagScope refreshing(m_refreshing);
    const NShotTable& t = m_tables[m_tableIndex];
    // A minus sign takes one of the five characters, so -12.345 is shown as "-12.3" while the tip
    // keeps four decimals.
    FillCells(m_delayTexts, "%8.4f", "%7.2f", [&](int s) { return t.delay[s]; });
    return true;
}

// The tenths labels for full stop d of 0..lastStop: none at the last stop, only m..9 at the
// first (m = the lens's smallest f-number index modulo 10), all digits between. Returns the
// tenths to select: t, raised to m at the first stop; at the last stop t, or 0 unless keepAtLast.
namespace {

// The rule of LabelTenths, writing each label it changes through label(k, text).
template <class Label>
int ApplyTenthsLabelRule(const Label& label, int d, int lastStop, int t, bool keepAtLast)
{
    // With a smallest index of 53, m is 3: the first full stop is listed from 50, but the lens
    // begins at tenth 3.
    const int m = wxGetApp().m_lensMinFIndex % 10;
    // The last stop is tested before the first, so a lens with a single full stop (d and lastStop
    // both 0) is handled here.
    if (d == lastStop) {
        for (int k = 1; k <= 9; ++k)
            label(k, wxString());
        return keepAtLast ? t : 0;
    }
    if (d != 0) {
        for (int k = 1; k <= 9; ++k)
            label(k, wxString::Format("%d", k));
        return t;
    }
    // Labels below m are blanked but their items stay, so item k remains tenth k. With m = 3,
    // items 1 and 2 are blank, a t of 1 is raised to 3 and a t of 5 stays.
    for (int k = 0; k <= 9; ++k)
        if (k >= m)
            label(k, wxString::Format("%d", k));
        else if (k >= 1)
            label(k, wxString());
    return t < m ? m : t;
}

}  // namespace

// Applies the rule to the live choice, whose ten items must already be there because SetString
// only replaces texts. FillStopColumn applies the same rule to an array before filling.
int lxStudioDialog::LabelTenths(wxChoice* tenths, int d, int lastStop, int t, bool keepAtLast)
{
    return ApplyTenthsLabelRule([tenths](int k, const wxString& text) { tenths->SetString(k, text); }, d,
                                lastStop, t, keepAtLast);
}

// An index outside the list of f-numbers gives "?".
wxString lxStudioDialog::FStopText(int code)
{
    const LXApp& app = wxGetApp();
    const int index = LXFStopIndex(code, app.m_lensMinFIndex, app.m_lensMaxFIndex);
    return index >= 0 && index < static_cast<int>(app.m_fNumbers.GetCount()) ? app.m_fNumbers[index] : wxString("?");
}

bool lxStudioDialog::FillStopColumn()
{
    if (m_tableIndex < 0)
        return false;
    LXApp& app = wxGetApp();
    const int minIndex = app.m_lensMinFIndex;
    // The lens's smallest index is rounded down to a full stop. For indices 53 to 87, first is 50
    // and lastStop is 3, which lists the stops at 50, 60, 70 and 80. A shorter f-number list ends
    // them sooner.
    const int first = (minIndex / 10) * 10;
    const int lastStop = app.m_lensMaxFIndex / 10 - minIndex / 10;
    const int names = static_cast<int>(app.m_fNumbers.GetCount());
    wxArrayString stops;
    for (int k = 0; k <= lastStop && first + 10 * k < names; ++k)
        stops.Add(app.m_fNumbers[first + 10 * k]);
    wxArrayString tenthItems;
    tenthItems.Add(" ");
    for (int k = 1; k <= 9; ++k)
        tenthItems.Add(wxString::Format("%d", k));

    const NShotTable& t = m_tables[m_tableIndex];
    for (int s = 0; s < kNShotShots; ++s) {
        wxChoice* full = m_fstopChoices[s];
        wxChoice* tenths = m_fstopStepChoices[s];
        NShotSetChoiceItems(full, stops);
        const int v = t.fStop[s];
        // The code counts tenths from first: 27 is item 2 and tenth 7. Division cuts towards zero,
        // so -3 would also give stop 0, which is why negative codes are tested separately.
        const int d = v / 10;
        // A code that the lens's list cannot show: no selection; the table keeps its code.
        if (v < 0 || d >= static_cast<int>(stops.GetCount()) || first + v >= names) {
            // The plain labels are put back, since an earlier fill may have blanked some for
            // another stop.
            NShotSetChoiceItems(tenths, tenthItems);
            full->SetSelection(wxNOT_FOUND);
            tenths->SetSelection(wxNOT_FOUND);
            tenths->SetToolTip("?");
            continue;
        }
        full->SetSelection(d);
        // The tenths are labelled for the full stop before they go into the choice.
        wxArrayString labels = tenthItems;
        // Here tenths at the last stop are kept, although their labels are blank: with lastStop 3,
        // code 34 selects item 4 and the tip names the f-number. A tenth raised at the first stop
        // changes only the display; the table is not written.
        const int shown = ApplyTenthsLabelRule([&labels](int k, const wxString& text) { labels[k] = text; }, d,
                                               static_cast<int>(stops.GetCount()) - 1, v % 10, true);
        NShotSetChoiceItems(tenths, labels);
        tenths->SetSelection(shown);
        tenths->Refresh();
        tenths->SetToolTip(FStopText(d * 10 + shown));
    }
    return true;
}

// Fits the tenths to the full stop now selected and returns the tenth that results. Unlike the
// fill, it sets the tenths to 0 at the last stop. Without a selected full stop the labels stay,
// and a missing tenth counts as 0.
int lxStudioDialog::RelabelTenths(wxChoice* fullStop, wxChoice* tenths)
{
    const int count = static_cast<int>(fullStop->GetCount());
    const int c = fullStop->GetSelection();
    int t = tenths->GetSelection();
    if (t < 0)
        t = 0;
    if (count <= 0 || c < 0)
        return t;
    t = LabelTenths(tenths, c, count - 1, t, false);
    tenths->SetSelection(t);
    tenths->Refresh();
    return t;
}

bool lxStudioDialog::FillFilterColumns()
{
    if (m_tableIndex < 0)
        return false;
    LXApp& app = wxGetApp();
    const NShotTable& t = m_tables[m_tableIndex];
    // The clamped index is only for reading the arrays. The choice below is given m_wheelIndex
    // itself, so an index outside the list selects nothing.
    const int wheel = std::clamp<int>(m_wheelIndex, 0, kNShotWheels - 1);
    {
        FlagScope refreshing(m_refreshing);
        for (int k = 0; k < kNShotWheelSlots; ++k)
            m_filterNameTexts[k]->ChangeValue(LXLoadNarrow(t.wheelPositionName[wheel][k]));
    }
    wxArrayString wheels;
    for (int w = 0; w < std::clamp<int>(app.m_wheelCount, 0, kNShotWheels); ++w) {
        // The first 14 characters of the product text are dropped; a shorter text leaves an empty
        // name.
        wxString name = app.m_wheelProducts[w].Mid(14);
        name.Trim(true);
        wheels.Add(name);
    }
    NShotSetChoiceItems(m_wheelChoice, wheels);
    SelectIfListed(m_wheelChoice, m_wheelIndex);
    wxArrayString positions;
    for (int k = 0; k < kNShotWheelSlots; ++k)
        positions.Add(LXLoadNarrow(t.wheelPositionName[wheel][k]));
    for (int s = 0; s < kNShotShots; ++s) {
        NShotSetChoiceItems(m_filterChoices[s], positions);
        SelectIfListed(m_filterChoices[s], t.wheelPosition[s][wheel]);
        m_filterChoices[s]->Refresh();
    }
    return true;
}

// Lists the selected panel's named N-light entries and settles which entry is current, so
// m_nlightIndex and m_nlightName can change here.
void lxStudioDialog::FillNLightChoice()
{
    if (m_tableIndex < 0)
        return;
    {
        FlagScope building(m_building);
        m_nlightChoice->Clear();
        // Each panel owns a block of kNLightSetsPerPanel consecutive entries, starting at this
        // index.
        const int first = m_panelIndex * kNLightSetsPerPanel;
        int firstListed = -1;
        int selection = wxNOT_FOUND;
        // Entries are copied only for attached panels; another panel lists none.
        if (m_panelIndex < wxGetApp().m_panelCount) {
            for (int e = first; e < first + kNLightSetsPerPanel; ++e) {
                const wxString name = LXLoadNarrow(m_nlights[e].name);
                if (IsNone(name))
                    continue;
                // Entries named "none" are skipped, so item and entry numbers differ. If only the
                // second and third entries of the block are named, they become items 0 and 1, and
                // the third as current entry selects item 1.
                const int item = m_nlightChoice->Append(name);
                if (firstListed < 0)
                    firstListed = e;
                if (e == m_nlightIndex)
                    selection = item;
            }
        }
        // The current entry stays current while its panel lists it; otherwise the panel's first
        // listed entry becomes current, and a panel without one has no current entry.
        if (selection == wxNOT_FOUND) {
            // firstListed is still -1 when nothing was listed, and that is the value that means no
            // current entry.
            m_nlightIndex = static_cast<std::int16_t>(firstListed);
            selection = firstListed < 0 ? wxNOT_FOUND : 0;
        }
        m_nlightName = m_nlightIndex >= 0 ? LXLoadNarrow(m_nlights[m_nlightIndex].name) : wxString();
        m_nlightChoice->SetSelection(selection);
        m_nlightChoice->Refresh();
    }
    // The colour lists contain the "+" entries and follow once the current entry is settled. The
    // building scope has ended by then.
    FillColorChoices();
}

void lxStudioDialog::FillBandRows()
{
    if (m_tableIndex < 0)
        return;
    FlagScope building(m_building);
    // Without a current entry the rows are emptied and disabled, and m_nlights is not indexed.
    const bool entry = m_nlightIndex >= 0 && m_nlightIndex < kNLightSetCount;
    for (int j = 0; j < kNLightLitRows; ++j) {
        m_bandNameTexts[j]->Enable(entry);
        m_bandValueTexts[j]->Enable(entry);
        m_bandSliders[j]->Enable(entry);
        if (!entry) {
            m_bandNameTexts[j]->ChangeValue(wxString());
            m_bandNameTexts[j]->UnsetToolTip();
            m_bandValueTexts[j]->ChangeValue(wxString());
            m_bandSliders[j]->SetValue(0);
            continue;
        }
        const NLightSet& e = m_nlights[m_nlightIndex];
        const NChannelRow& row = e.row[j];
        m_bandNameTexts[j]->ChangeValue(LXLoadNarrow(row.altName));
        m_bandNameTexts[j]->SetToolTip(wxString::Format("%d,%d", int(row.byteIndex), int(row.bitMask)));
        // 10000 units of ratio are one percent, and the slider moves in half percents. A ratio of
        // 253000 shows "25.3" and puts the slider at 50, since 50.6 is cut to a whole step.
        const double percent = e.ratio[j] / 10000.0;
        m_bandValueTexts[j]->ChangeValue(wxString::Format("%.1f", percent));
        m_bandSliders[j]->SetValue(static_cast<int>(percent * 2));
    }
    m_factorText->Enable(entry);
    m_factorText->ChangeValue(entry ? wxString::Format("%.2f", m_nlights[m_nlightIndex].factor) : wxString());
}

// Widens the caller's smallest and largest by the numbers in one column, so both must hold
// starting values. Another button id, or a column without numbers, leaves them unchanged. The
// cells are read as displayed, so the range has their shortened precision and not the table's.
void lxStudioDialog::GetColumnRange(int buttonId, double& smallest, double& largest)
{
    wxTextCtrl* const* cells = nullptr;
    switch (buttonId) {
    case LXStudioId::kEditDuration:
        cells = m_durationTexts;
        break;
    case LXStudioId::kEditPower:
        cells = m_powerTexts;
        break;
    case LXStudioId::kEditSpeed:
        cells = m_speedTexts;
        break;
    case LXStudioId::kEditDelay:
        cells = m_delayTexts;
        break;
    default:
        return;
    }
    // A cell without a number counts as the cell before it; the first cell has none before it
    // and then counts for nothing.
    bool have = false;
    double value = 0;
    for (int s = 0; s < kNShotShots; ++s) {
        double v = 0;
        // With the cells "x", "3", "" and "7", the first is skipped, the blank repeats 3, and the
        // column contributes 3 and 7.
        if (LeadingNumber(cells[s]->GetValue(), v)) {
            value = v;
            have = true;
        }
        if (!have)
            continue;
        smallest = std::min(smallest, value);
        largest = std::max(largest, value);
    }
}
