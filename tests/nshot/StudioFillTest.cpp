// The N-shot table editor's fills: what each control shows of the edited table, the selected
// panel, wheel and N-light entry, and the column ranges the column editor starts from.

#include <set>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include "StudioTestSupport.h"
#include "engine/nshot/NShotApertures.h"
#include "ui/nshot/lxStudioChoiceItems.h"

namespace {

using Strings = std::vector<std::string>;

Strings Items(wxChoice* c)
{
    Strings out;
    for (const wxString& s : c->GetStrings())
        out.push_back(s.utf8_string());
    return out;
}

wxString Tip(wxWindow* w)
{
    return w->GetToolTipText();
}

class StudioFill : public StudioTest {};

// The aperture pair: full stops of the lens's range, the tenths the first and last stops allow,
// and the f-number as tooltip; a code the list cannot show selects nothing.
TEST_F(StudioFill, TheAperturePairShowsTheStoredCode)
{
    struct Case {
        const char* name;
        int minIndex, maxIndex;
        int code;
        int full;          // selection of the full-stop choice
        int tenths;        // selection of the tenths choice
        const char* tip;   // tooltip of the tenths choice
        std::vector<int> emptyTenths;  // tenths items shown empty
    } cases[] = {
        {"between the stops", 50, 110, 25, 2, 5, "13.5", {}},
        {"the last stop keeps no tenths", 50, 110, 60, 6, 0, "45", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"the first stop starts at the lens's tenth", 53, 110, 1, 0, 3, "6.32", {1, 2}},
        {"a full stop beyond the lens", 50, 110, 75, wxNOT_FOUND, wxNOT_FOUND, "?", {}},
        {"a negative code", 50, 110, -3, wxNOT_FOUND, wxNOT_FOUND, "?", {}},
        {"an f-number past the list", 50, 130, 71, wxNOT_FOUND, wxNOT_FOUND, "?", {}},
    };
    LXApp& app = wxGetApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.m_lensMinFIndex = static_cast<std::int16_t>(c.minIndex);
        app.m_lensMaxFIndex = static_cast<std::int16_t>(c.maxIndex);
        auto d = Open();
        NShotTable& t = d->m_tables[d->m_tableIndex];
        t.fStop[4] = static_cast<std::int16_t>(c.code);
        ASSERT_TRUE(d->FillStopColumn());
        if (c.maxIndex == 110) {
            EXPECT_EQ(Items(d->m_fstopChoices[4]),
                      (c.minIndex == 50 ? Strings{"5.6", "8", "11", "16", "22", "32", "45"}
                                        : Items(d->m_fstopChoices[0])));
        }
        EXPECT_EQ(d->m_fstopChoices[4]->GetSelection(), c.full);
        EXPECT_EQ(d->m_fstopStepChoices[4]->GetSelection(), c.tenths);
        EXPECT_EQ(Tip(d->m_fstopStepChoices[4]), c.tip);
        for (int k = 1; k <= 9; ++k) {
            const bool empty = std::find(c.emptyTenths.begin(), c.emptyTenths.end(), k) != c.emptyTenths.end();
            EXPECT_EQ(d->m_fstopStepChoices[4]->GetString(k), empty ? wxString() : wxString::Format("%d", k)) << k;
        }
        EXPECT_EQ(t.fStop[4], c.code) << "the fill never changes the stored code";
    }
}

// Every aperture the editor offers, for lenses with and without a whole stop at their widest:
// the f-number the tenths choice shows for the stored code is the one the lens stands at when
// the run sends it that code's position (positions count tenths of a stop from the lens's
// widest f-number), and the position lies within the lens's range.
TEST_F(StudioFill, EveryApertureOfferedIsTheOneTheLensIsSetTo)
{
    struct Lens {
        const char* name;
        int minIndex, maxIndex;
    } lenses[] = {
        {"f/5.6 to f/45, the range a reset assumes", 50, 110},
        {"f/2.8 to f/45, the shutter's default program", 30, 110},
        {"from f/6.32, between two full stops", 53, 110},
        {"from f/2.64 (an index ending in 8) to f/38.5", 28, 105},
    };
    LXApp& app = wxGetApp();
    for (const Lens& lens : lenses) {
        SCOPED_TRACE(lens.name);
        app.m_lensMinFIndex = static_cast<std::int16_t>(lens.minIndex);
        app.m_lensMaxFIndex = static_cast<std::int16_t>(lens.maxIndex);
        auto d = Open();
        wxChoice* full = d->m_fstopChoices[7];
        wxChoice* tenths = d->m_fstopStepChoices[7];
        const NShotTable& t = d->m_tables[d->m_tableIndex];
        std::set<wxString> shown;
        for (int f = 0; f < static_cast<int>(full->GetCount()); ++f)
            for (int k = 0; k <= 9; ++k) {
                Choose(full, f);
                Choose(tenths, k);
                const int code = t.fStop[7];
                const int position = LXFStopAperture(code, lens.minIndex, lens.maxIndex);
                SCOPED_TRACE(testing::Message() << "full stop " << f << ", tenths " << k << ": code " << code
                                                << ", lens position " << position);
                EXPECT_GE(position, 0);
                EXPECT_LE(position, lens.maxIndex - lens.minIndex);
                EXPECT_EQ(Tip(tenths), app.m_fNumbers[static_cast<std::size_t>(lens.minIndex + position)]);
                // Where the widest index ends in 8, the position is the code less 8.
                if (lens.minIndex % 10 == 8) {
                    EXPECT_EQ(position, code - 8);
                }
                shown.insert(Tip(tenths));
            }
        // The whole range is offered, from the widest aperture to the last full stop.
        EXPECT_EQ(shown.count(app.m_fNumbers[static_cast<std::size_t>(lens.minIndex)]), 1u);
        EXPECT_EQ(shown.count(app.m_fNumbers[static_cast<std::size_t>(lens.maxIndex / 10 * 10)]), 1u);
        EXPECT_EQ(static_cast<int>(shown.size()), lens.maxIndex / 10 * 10 - lens.minIndex + 1);
    }
}

// Relabelling after a change of the full stop: the last stop takes no tenths, the first only
// those of the lens, a middle stop keeps the tenths.
TEST_F(StudioFill, RelabellingTheTenthsFollowsTheFullStop)
{
    LXApp& app = wxGetApp();
    app.m_lensMinFIndex = 53;
    app.m_lensMaxFIndex = 110;
    auto d = Open();
    wxChoice* full = d->m_fstopChoices[0];
    wxChoice* tenths = d->m_fstopStepChoices[0];
    struct Step {
        int full, tenthsBefore, tenthsAfter;
    } steps[] = {{3, 7, 7}, {6, 7, 0}, {0, 1, 3}, {0, 5, 5}};
    for (const Step& s : steps) {
        full->SetSelection(s.full);
        tenths->SetSelection(s.tenthsBefore);
        EXPECT_EQ(d->RelabelTenths(full, tenths), s.tenthsAfter) << s.full << "/" << s.tenthsBefore;
        EXPECT_EQ(tenths->GetSelection(), s.tenthsAfter);
    }
}

// Value cells: the cell text rule on the fill formats, the longer tooltip.
TEST_F(StudioFill, ValueCellsShowShortTextsAndLongTooltips)
{
    auto d = Open();
    NShotTable& t = d->m_tables[d->m_tableIndex];
    const int p = d->m_panelIndex;
    t.speed[0] = 0.016;
    t.delay[1] = -12.5;
    t.shotLight[2].power[p] = 100;
    t.shotLight[3].duration[p] = 12.5;
    t.viewingPower = 49.9;
    ASSERT_TRUE(d->FillControls());
    struct Case {
        wxTextCtrl* cell;
        const char* text;
        const char* tip;
    } cases[] = {
        {d->m_speedTexts[0], "0.02", "  0.0160"},
        {d->m_delayTexts[1], "-12.5", "-12.5000"},
        {d->m_powerTexts[2], "100.0", "100.00000"},
        {d->m_durationTexts[3], "12.50", " 12.5000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.cell->GetValue(), c.text);
        EXPECT_EQ(Tip(c.cell), c.tip);
    }
    EXPECT_EQ(d->m_viewingPowerText->GetValue(), " 49");
    EXPECT_EQ(lxStudioDialog::FormatCellText(" 1 2 3 4 5 6"), "12345");
}

// The table choices: 25 tables, the edited one unavailable as its own next, the backup table
// listed nowhere (and selected nowhere when it is the one stored current).
TEST_F(StudioFill, TheTableChoicesListTablesOneTo25)
{
    struct Case {
        int current;
        int tableSelection;
    } cases[] = {{2, 2}, {25, wxNOT_FOUND}};
    LXApp& app = wxGetApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        for (int i = 0; i < kNShotTableCount; ++i)
            app.m_nshotTables[i].isCurrent = i == c.current ? 1 : 0;
        app.m_nshotTables[c.current].nextTable = 5;
        auto d = Open();
        EXPECT_EQ(d->m_tableChoice->GetCount(), 25u);
        EXPECT_EQ(d->m_tableChoice->GetSelection(), c.tableSelection);
        ASSERT_EQ(d->m_nextChoice->GetCount(), 26u);
        EXPECT_EQ(d->m_nextChoice->GetString(0), "none");
        EXPECT_EQ(d->m_nextChoice->GetSelection(), 5);
        EXPECT_EQ(d->m_nextTable, 5);
        for (int i = 1; i <= 25; ++i)
            EXPECT_EQ(d->m_nextChoice->GetString(i),
                      i - 1 == c.current ? wxString("(unavailable)") : wxString::Format("Set %2d", i));
        app.m_nshotTables[c.current].nextTable = 0;
    }
}

// A choice is refilled only when the entries it holds differ from the ones asked for, in number,
// text or order; otherwise it keeps its rows and its selection.
TEST_F(StudioFill, AChoiceIsRefilledOnlyWithOtherEntries)
{
    struct Case {
        const char* name;
        Strings held;
        Strings wanted;
        bool refilled;
    } cases[] = {
        {"the same entries", {"none", "Red", "Blue"}, {"none", "Red", "Blue"}, false},
        {"no entries either way", {}, {}, false},
        {"one text differs", {"none", "Red", "Blue"}, {"none", "Red", "Green"}, true},
        {"a case differs", {"none", "Red"}, {"none", "red"}, true},
        {"the order differs", {"Red", "Blue"}, {"Blue", "Red"}, true},
        {"one entry fewer", {"none", "Red", "Blue"}, {"none", "Red"}, true},
        {"one entry more", {"none", "Red"}, {"none", "Red", "Blue"}, true},
        {"an empty choice", {}, {"none"}, true},
        {"emptied", {"none"}, {}, true},
    };
    auto d = Open();
    wxChoice* choice = d->m_wheelChoice;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        choice->Clear();
        for (const std::string& s : c.held)
            choice->Append(wxString::FromUTF8(s));
        choice->SetSelection(c.held.empty() ? wxNOT_FOUND : 1 % static_cast<int>(c.held.size()));
        const int selected = choice->GetSelection();
        wxArrayString wanted;
        for (const std::string& s : c.wanted)
            wanted.Add(wxString::FromUTF8(s));
        EXPECT_EQ(NShotSetChoiceItems(choice, wanted), c.refilled);
        EXPECT_EQ(Items(choice), c.wanted);
        EXPECT_EQ(choice->GetSelection(), c.refilled ? wxNOT_FOUND : selected);
    }
}

// The light names: channel rows not named "none" in any case, then the panel's "+" entries;
// the rest "none"; written into the edited table's list of the panel too.
TEST_F(StudioFill, LightNamesLeaveOutNoneInAnyCase)
{
    AttachPanels(2);
    LXApp& app = wxGetApp();
    LXStoreNarrow(app.m_nlightSets[11].name, "+Mix");  // panel 1
    LXStoreNarrow(app.m_nlightSets[14].name, "NONE");
    app.m_selectedPanel = 1;
    NShotTable& stored = app.m_nshotTables[0];
    for (int r = 0; r < kNShotChannels; ++r)
        LXStoreNarrow(stored.channel[1][r].name, "none");
    LXStoreNarrow(stored.channel[1][0].name, "ZL505CN");
    LXStoreNarrow(stored.channel[1][1].name, "NONE");
    LXStoreNarrow(stored.channel[1][2].name, "None");
    LXStoreNarrow(stored.channel[1][5].name, "ZL850IR");
    auto d = Open();
    std::vector<wxString> want{"ZL505CN", "ZL850IR", "+Mix"};
    want.resize(kNShotChannels, "none");
    const NShotTable& t = d->m_tables[d->m_tableIndex];
    for (int n = 0; n < kNShotChannels; ++n) {
        EXPECT_EQ(d->m_colorChoiceNames[n], want[n]) << n;
        EXPECT_EQ(LXLoadNarrow(t.colorChoice[1][n]), want[n]) << n;
        EXPECT_EQ(d->m_colorChoices[7]->GetString(n), want[n]) << n;
    }
    EXPECT_EQ(Items(d->m_nlightChoice), Strings{"+Mix"});

    // A panel with nothing but "none": 32 times "none".
    for (int r = 0; r < kNShotChannels; ++r)
        LXStoreNarrow(d->m_tables[d->m_tableIndex].channel[1][r].name, "none");
    LXStoreNarrow(d->m_nlights[11].name, "none");
    ASSERT_TRUE(d->FillColorChoices());
    for (int n = 0; n < kNShotChannels; ++n)
        EXPECT_EQ(d->m_colorChoices[0]->GetString(n), "none");
}

// The shot test buttons need a panel; a tag outside the list shows (and becomes) the first.
TEST_F(StudioFill, TestButtonsAndPanelTags)
{
    for (int panels : {0, 3}) {
        SCOPED_TRACE(panels);
        AttachPanels(panels);
        LXStoreNarrow(wxGetApp().m_panelCodes[0], "XYZ");
        auto d = Open();
        for (wxButton* b : d->m_shotTestButtons)
            EXPECT_EQ(b->IsEnabled(), panels > 0);
        EXPECT_EQ(d->m_panelTagChoice->GetStringSelection(), "ML");
        EXPECT_EQ(d->m_panelTags[0], "ML");
        d->m_panelTags[0] = "rr";
        ASSERT_TRUE(d->FillControls());
        EXPECT_EQ(d->m_panelTagChoice->GetStringSelection(), "RR") << "tags are found whatever their case";
        d.reset();
        TearDown();
        SetUp();
    }
}

// The ticks of "Triple" and of the panels follow the edited table.
TEST_F(StudioFill, ATableChangeRefillsTripleAndThePanelTicks)
{
    AttachPanels(3);
    LXApp& app = wxGetApp();
    app.m_nshotTables[0].tripleShot = 1;
    app.m_nshotTables[0].panelChecked[1] = 1;
    app.m_nshotTables[4].tripleShot = 0;
    std::fill(std::begin(app.m_nshotTables[4].panelChecked), std::end(app.m_nshotTables[4].panelChecked), 0);
    app.m_nshotTables[4].panelChecked[2] = 1;
    auto d = Open();
    EXPECT_TRUE(d->m_tripleCheck->GetValue());
    EXPECT_TRUE(d->m_panelChecks[1]->GetValue());
    EXPECT_EQ(Tip(d->m_panelChecks[1]), "Vantik B.........1");
    d->m_tableIndex = 4;
    ASSERT_TRUE(d->FillControls());
    EXPECT_FALSE(d->m_tripleCheck->GetValue());
    EXPECT_FALSE(d->m_panelChecks[1]->GetValue());
    EXPECT_TRUE(d->m_panelChecks[2]->GetValue());
}

// The N-light area: the current entry stays current across refills while its panel lists it;
// the rows show its shares, the slider in half-percent steps.
TEST_F(StudioFill, TheNLightAreaShowsTheCurrentEntry)
{
    AttachPanels(2);
    LXApp& app = wxGetApp();
    LXStoreNarrow(app.m_nlightSets[1].name, "+A");
    LXStoreNarrow(app.m_nlightSets[4].name, "+B");
    app.m_nlightSets[4].isCurrent = 1;
    app.m_nlightSets[4].ratio[0] = 730000;
    app.m_nlightSets[4].ratio[1] = 5;
    app.m_nlightSets[4].factor = 0.45;
    LXStoreNarrow(app.m_nlightSets[4].row[0].altName, "ZL477RB");
    app.m_nlightSets[4].row[0].byteIndex = 0;
    app.m_nlightSets[4].row[0].bitMask = 1;
    LXStoreNarrow(app.m_nlightSets[17].name, "+C");  // panel 1
    auto d = Open();
    EXPECT_EQ(Items(d->m_nlightChoice), (Strings{"+A", "+B"}));
    EXPECT_EQ(d->m_nlightIndex, 4);
    EXPECT_EQ(d->m_nlightChoice->GetSelection(), 1);
    EXPECT_EQ(d->m_bandSliders[0]->GetValue(), 146);
    EXPECT_TRUE(d->m_bandSliders[0]->IsEnabled());
    EXPECT_EQ(d->m_bandValueTexts[0]->GetValue(), "73.0");
    EXPECT_EQ(d->m_bandValueTexts[1]->GetValue(), "0.0");
    EXPECT_EQ(d->m_bandNameTexts[0]->GetValue(), "ZL477RB");
    EXPECT_EQ(Tip(d->m_bandNameTexts[0]), "0,1");
    EXPECT_EQ(d->m_factorText->GetValue(), "0.45");

    d->FillNLightChoice();
    EXPECT_EQ(d->m_nlightIndex, 4) << "a refill keeps the current entry";
    d->m_panelIndex = 1;
    d->FillNLightChoice();
    EXPECT_EQ(d->m_nlightIndex, 17) << "another panel makes its first entry current";
    EXPECT_EQ(d->m_nlightName, "+C");
    EXPECT_EQ(d->m_colorChoiceNames[kNShotChannels - 1], "none");
    d->m_panelIndex = 5;  // not attached: no entry
    d->FillNLightChoice();
    d->FillBandRows();
    EXPECT_EQ(d->m_nlightIndex, -1);
    EXPECT_FALSE(d->m_bandSliders[0]->IsEnabled());
    EXPECT_EQ(d->m_factorText->GetValue(), "");
}

// Wheel names from their 15th character, the selected wheel's positions in every shot.
TEST_F(StudioFill, TheFilterColumnShowsTheSelectedWheel)
{
    LXApp& app = wxGetApp();
    app.m_wheelCount = 2;
    app.m_wheelProducts[0] = "CP2102 Bridge Filter Six   ";
    app.m_wheelProducts[1] = "CP2102 Bridge Color Wheel ";
    NShotTable& stored = app.m_nshotTables[0];
    LXStoreNarrow(stored.wheelPositionName[1][2], "Red");
    stored.wheelPosition[6][1] = 2;
    stored.wheelPosition[7][1] = 9;
    auto d = Open();
    EXPECT_EQ(Items(d->m_wheelChoice), (Strings{"Filter Six", "Color Wheel"}));
    EXPECT_EQ(d->m_wheelChoice->GetSelection(), 0);
    d->m_wheelIndex = 1;
    ASSERT_TRUE(d->FillFilterColumns());
    EXPECT_EQ(d->m_filterNameTexts[2]->GetValue(), "Red");
    EXPECT_EQ(d->m_filterChoices[6]->GetStringSelection(), "Red");
    EXPECT_EQ(d->m_filterChoices[7]->GetSelection(), wxNOT_FOUND) << "a position outside 0..3 selects nothing";
}

// The range of a column over its cell texts: a cell without a number counts as the cell before
// it, and the first cells count for nothing until a number comes.
TEST_F(StudioFill, ColumnRangesReadTheLeadingNumbers)
{
    auto d = Open();
    const char* texts[kNShotShots] = {"", "abc", "5", "x", "-2", "12.5x", "1/4"};
    for (int s = 0; s < kNShotShots; ++s)
        d->m_delayTexts[s]->ChangeValue(texts[s] ? texts[s] : "");
    double lo = 100, hi = 0;
    d->GetColumnRange(7139, lo, hi);
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 12.5);
    double lo2 = 100, hi2 = 0;
    d->GetColumnRange(7140, lo2, hi2);
    EXPECT_EQ(lo2, 100) << "the f-stop column has no range";
    EXPECT_EQ(hi2, 0);
}

}  // namespace
