// Editing the N-shot tables in the dialog's cells, check boxes and choices: what typing and
// Enter store, what a refused text leaves, the shutter change carried to the checked panels,
// and the selections of next table, panel and table.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "StudioEditSupport.h"
#include "common/LXTypeKeys.h"

namespace {

class StudioCells : public StudioTest {};

enum class Cell { Duration, Power, Speed, Delay, Viewing };

// One table for the commits of the value cells: the text typed, the value stored and the text
// and tooltip the cell shows afterwards. A refused text keeps the stored 2.5 and says why.
TEST_F(StudioCells, EnterStoresTheValueWithinItsLimits)
{
    struct Case {
        Cell cell;
        const char* typed;
        double stored;
        const char* shown;
        const char* tip;  // nullptr: not checked
        bool refused;
    } cases[] = {
        {Cell::Duration, "75", 60, "60.00", " 60.0000", false},
        {Cell::Duration, "-3", 0, "0.00", nullptr, false},
        {Cell::Duration, "1/125", 0.008, "0.01", "  0.0080", false},
        {Cell::Duration, "12s", 12, "12.00", nullptr, false},
        {Cell::Duration, "1/0", 60, "60.00", nullptr, false},
        {Cell::Duration, "-1/0", 0, "0.00", nullptr, false},
        {Cell::Speed, "0.005", 0.01, "0.01", nullptr, false},
        {Cell::Speed, "1/2", 0.5, "0.50", nullptr, false},
        {Cell::Speed, "1/60", 1.0 / 60, "0.02", "  0.0167", false},
        {Cell::Speed, "2/60", 1.0 / 60, "0.02", "  0.0167", false},
        {Cell::Delay, "-100", -60, "-60.0", nullptr, false},
        {Cell::Delay, "-1/4", -0.25, "-0.25", nullptr, false},
        {Cell::Power, "150", 100, "100.0", "100.00000", false},
        {Cell::Duration, "abc", 2.5, "2.50", nullptr, true},
        {Cell::Duration, "1/x", 2.5, "2.50", nullptr, true},
        {Cell::Speed, "", 2.5, "2.50", nullptr, true},
        {Cell::Power, "inf", 2.5, "2.5", nullptr, true},
        {Cell::Delay, "-", 2.5, "2.50", nullptr, true},
        {Cell::Viewing, "", 1, "1.0", nullptr, false},
        {Cell::Viewing, "0", 1, "1.0", nullptr, false},
        {Cell::Viewing, "abc", 1, "1.0", nullptr, false},
        {Cell::Viewing, "50x", 50, "50.0", nullptr, false},
        {Cell::Viewing, "0.5", 1, "1.0", nullptr, false},
        {Cell::Viewing, "250", 100, "100.0", nullptr, false},
    };
    AttachPanels(2);
    auto d = Open();
    d->m_panelIndex = 1;
    const LXApp& app = wxGetApp();
    const int s = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.typed << "\" cell " << int(c.cell));
        m_dialogs.Clear();
        NShotTable& t = d->m_tables[d->m_tableIndex];
        t.shotLight[s].duration[1] = t.shotLight[s].power[1] = t.speed[s] = t.delay[s] = 2.5;
        t.shotLight[s].duration[0] = 7;
        t.viewingPower = 2.5;
        const NShotTable before = t;
        wxTextCtrl* cell = nullptr;
        switch (c.cell) {
        case Cell::Duration:
            cell = d->m_durationTexts[s];
            break;
        case Cell::Power:
            cell = d->m_powerTexts[s];
            break;
        case Cell::Speed:
            cell = d->m_speedTexts[s];
            break;
        case Cell::Delay:
            cell = d->m_delayTexts[s];
            break;
        case Cell::Viewing:
            cell = d->m_viewingPowerText;
            break;
        }
        cell->SetForegroundColour(app.m_textColour);
        Type(cell, c.typed);
        EXPECT_EQ(cell->GetForegroundColour(), app.m_warningColour) << "typing marks the cell";
        EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0) << "nothing is stored while typing";
        Enter(cell);
        EXPECT_EQ(cell->GetForegroundColour(), app.m_textColour) << "Enter commits the cell";
        EXPECT_EQ(cell->GetValue(), c.shown);
        if (c.tip) {
            EXPECT_EQ(cell->GetToolTipText(), c.tip);
        }
        double stored = 0;
        switch (c.cell) {
        case Cell::Duration:
            stored = t.shotLight[s].duration[1];
            break;
        case Cell::Power:
            stored = t.shotLight[s].power[1];
            break;
        case Cell::Speed:
            stored = t.speed[s];
            break;
        case Cell::Delay:
            stored = t.delay[s];
            break;
        case Cell::Viewing:
            stored = t.viewingPower;
            break;
        }
        EXPECT_DOUBLE_EQ(stored, c.stored);
        EXPECT_EQ(LXField(t.shotLight[s].duration[0]), 7) << "another panel's duration stays";
        if (c.refused) {
            EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0) << "a refused text stores nothing";
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(Boxes()[0].substr(0, 14), "Error Message|");
        } else {
            EXPECT_TRUE(Boxes().empty());
        }
    }
}

// The position names of the shown wheel: at most seven bytes, never half a character; the
// twenty position choices show the new name at once.
TEST_F(StudioCells, PositionNamesAreCutToSevenBytes)
{
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"Red", "Red"},
        {"Infrared", "Infrare"},
        {"Gr\xc3\xbcnfilt", "Gr\xc3\xbcnfi"},        // seven characters typed, eight bytes
        {"Gr\xc3\xbcnd\xe2\x82\xac", "Gr\xc3\xbcnd"},  // € would need bytes 7 to 9
    };
    auto d = Open();
    d->m_wheelIndex = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(d->m_filterNameTexts[1], wxString::FromUTF8(c.typed));
        Enter(d->m_filterNameTexts[1]);
        const NShotTable& t = d->m_tables[d->m_tableIndex];
        EXPECT_STREQ(t.wheelPositionName[2][1], c.stored);
        EXPECT_EQ(t.wheelPositionName[2][1][7], 0);
        EXPECT_EQ(d->m_filterChoices[13]->GetString(1), wxString::FromUTF8(c.stored));
        EXPECT_STRNE(t.wheelPositionName[1][1], c.stored) << "only the shown wheel";
    }
}

// Speed or delay carried to the checked panels' light time of the same shot, kept in 0..60;
// the duration cell shows the selected panel's own stored duration.
TEST_F(StudioCells, AShutterChangeSetsTheCheckedPanelsDurations)
{
    struct Case {
        const char* name;
        bool option;
        int selected;
        Cell typedIn;
        const char* typed;
        double otherValue;  // the delay when the speed is typed, the speed when the delay is
        double durations[4];
        const char* cellShows;
    } cases[] = {
        {"speed 2, delay 0.5", true, 1, Cell::Speed, "2", 0.5, {9, 3, 9, 3}, "3.00"},
        {"delay typed", true, 3, Cell::Delay, "0.25", 0.5, {9, 1, 9, 1}, "1.00"},
        {"a long negative delay gives 0", true, 1, Cell::Speed, "0.5", -1, {9, 0, 9, 0}, "0.00"},
        {"more than 60 gives 60", true, 1, Cell::Delay, "40", 2, {9, 60, 9, 60}, "60.00"},
        {"the selected panel is not checked", true, 0, Cell::Speed, "2", 0.5, {9, 3, 9, 3}, "9.00"},
        {"the option is off", false, 1, Cell::Speed, "2", 0.5, {9, 9, 9, 9}, "9.00"},
    };
    AttachPanels(4);
    LXApp& app = wxGetApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.m_shutterToCheckedPanels = c.option ? 1 : 0;
        auto d = Open();
        NShotTable& t = d->m_tables[d->m_tableIndex];
        for (int p = 0; p < kNShotPanels; ++p) {
            t.panelChecked[p] = p == 1 || p == 3 ? 1 : 0;
            t.shotLight[4].duration[p] = 9;
            t.shotLight[5].duration[p] = 9;
        }
        Choose(d->m_panelChoice, c.selected);
        ASSERT_EQ(d->m_panelIndex, c.selected);
        wxTextCtrl* cell = c.typedIn == Cell::Speed ? d->m_speedTexts[4] : d->m_delayTexts[4];
        if (c.typedIn == Cell::Speed)
            t.delay[4] = c.otherValue;
        else
            t.speed[4] = c.otherValue;
        Type(cell, c.typed);
        Enter(cell);
        for (int p = 0; p < 4; ++p)
            EXPECT_DOUBLE_EQ(t.shotLight[4].duration[p], c.durations[p]) << "panel " << p;
        for (int p = 4; p < kNShotPanels; ++p)
            EXPECT_EQ(LXField(t.shotLight[4].duration[p]), 9) << "panel " << p;
        EXPECT_EQ(LXField(t.shotLight[5].duration[1]), 9) << "only the shot typed in";
        EXPECT_EQ(d->m_durationTexts[4]->GetValue(), c.cellShows);
        EXPECT_EQ(d->m_durationTexts[4]->GetForegroundColour(), app.m_textColour) << "no edit is marked";
    }
    app.m_shutterToCheckedPanels = 0;
}

// Check boxes and choices of the shot area store into the edited table.
TEST_F(StudioCells, ChecksAndChoicesEditTheTable)
{
    AttachPanels(3);
    LXApp& app = wxGetApp();
    app.m_lensMinFIndex = 53;
    app.m_lensMaxFIndex = 110;
    app.m_wheelCount = 2;
    auto d = Open();
    NShotTable& t = d->m_tables[d->m_tableIndex];
    Choose(d->m_panelChoice, 2);

    Tick(d->m_shotChecks[7], true);
    EXPECT_EQ(t.shotEnabled[7], 1);
    Tick(d->m_shotChecks[7], false);
    EXPECT_EQ(t.shotEnabled[7], 0);

    // One viewing-light box changed: all twenty are read for the selected panel.
    d->m_viewingLightChecks[3]->SetValue(true);
    t.viewingLight[3][2] = 0;
    const std::uint8_t otherPanel = t.viewingLight[11][0];
    Tick(d->m_viewingLightChecks[11], true);
    EXPECT_EQ(t.viewingLight[3][2], 1);
    EXPECT_EQ(t.viewingLight[11][2], 1);
    EXPECT_EQ(t.viewingLight[11][0], otherPanel) << "other panels stay";

    // The colour: its index for the selected panel, its name into the same slot of the list.
    Choose(d->m_colorChoices[5], 4);
    EXPECT_EQ(LXField(t.shotLight[5].colorSelect[2]), 4);
    EXPECT_EQ(LXLoadNarrow(t.colorChoice[2][4]), d->m_colorChoices[5]->GetString(4));

    // Aperture: the full stop then the tenths; none at the last stop, none below the lens's
    // smallest at the first; the tooltip is the f-number.
    struct Stop {
        bool full;
        int selection;
        int code;
        int tenthsShown;
    } stops[] = {{true, 2, 20, 0}, {false, 4, 24, 4}, {true, 6, 60, 0}, {false, 5, 60, 0},
                 {true, 0, 3, 3},  {false, 1, 3, 3},  {false, 8, 8, 8}};
    d->m_fstopStepChoices[9]->SetSelection(0);
    for (const Stop& st : stops) {
        SCOPED_TRACE(testing::Message() << st.full << " " << st.selection);
        Choose(st.full ? d->m_fstopChoices[9] : d->m_fstopStepChoices[9], st.selection);
        EXPECT_EQ(LXField(t.fStop[9]), st.code);
        EXPECT_EQ(d->m_fstopStepChoices[9]->GetSelection(), st.tenthsShown);
        EXPECT_EQ(d->m_fstopStepChoices[9]->GetToolTipText(), app.m_fNumbers[50 + st.code]);
    }

    // The wheel shown, then a position of it.
    LXStoreNarrow(t.wheelPositionName[1][2], "Blue");
    Choose(d->m_wheelChoice, 1);
    EXPECT_EQ(d->m_wheelIndex, 1);
    EXPECT_EQ(d->m_filterNameTexts[2]->GetValue(), "Blue");
    const std::int16_t firstWheel = t.wheelPosition[6][0];
    Choose(d->m_filterChoices[6], 2);
    EXPECT_EQ(LXField(t.wheelPosition[6][1]), 2);
    EXPECT_EQ(LXField(t.wheelPosition[6][0]), firstWheel) << "only the shown wheel";

    // Ctrl+A and Ctrl+Z: all twenty shots and their boxes.
    for (int command : {7003, 7004}) {
        wxCommandEvent e(wxEVT_MENU, command);
        d->ProcessWindowEvent(e);
        for (int s = 0; s < kNShotShots; ++s) {
            EXPECT_EQ(t.shotEnabled[s], command == 7003 ? 1 : 0) << s;
            EXPECT_EQ(d->m_shotChecks[s]->GetValue(), command == 7003) << s;
        }
    }

    // Panel ticks and "Triple".
    Tick(d->m_panelChecks[1], true);
    EXPECT_EQ(t.panelChecked[1], 1);
    Tick(d->m_tripleCheck, true);
    EXPECT_EQ(t.tripleShot, 1);
    Tick(d->m_tripleCheck, false);
    EXPECT_EQ(t.tripleShot, 0);
}

// Selections: the next table refuses "(unavailable)" and the table itself; a change of panel
// refreshes its columns, its N-light entries and its tag; a table change refills; each leaves
// OK as the default button.
TEST_F(StudioCells, SelectionsRefuseTheTableItselfAndRefreshThePanel)
{
    AttachPanels(3);
    auto d = Open();
    const int edited = d->m_tableIndex;
    NShotTable& t = d->m_tables[edited];
    t.nextTable = 0;
    d->FillNextChoice();

    // Next table.
    Choose(d->m_nextChoice, 5);
    EXPECT_EQ(LXField(t.nextTable), 5);
    EXPECT_EQ(d->m_nextTable, 5);
    Choose(d->m_nextChoice, edited + 1);  // the table itself, listed as "(unavailable)"
    EXPECT_EQ(d->m_nextChoice->GetString(edited + 1), "(unavailable)");
    EXPECT_EQ(LXField(t.nextTable), 5);
    EXPECT_EQ(d->m_nextChoice->GetSelection(), 5) << "the choice goes back";
    Choose(d->m_nextChoice, 0);
    EXPECT_EQ(LXField(t.nextTable), 0);

    // Panel: durations, powers, viewing lights, tag and N-light entries of the new panel.
    t.shotLight[0].duration[2] = 4.25;
    t.shotLight[0].power[2] = 33;
    t.viewingLight[1][2] = 1;
    t.viewingLight[1][0] = 0;
    d->m_panelTags[0] = "RL";
    d->m_panelTags[2] = "MR";
    LXStoreNarrow(d->m_nlights[20].name, "+Panel3");
    LXStoreNarrow(d->m_nlights[21].name, "+Second");
    d->m_nlights[21].panel = 2;
    d->m_nlights[20].panel = 2;
    Choose(d->m_panelTagChoice, d->m_panelTagChoice->FindString("RL"));
    d->SetDefaultItem(d->m_cancelButton);
    Choose(d->m_panelChoice, 2);
    EXPECT_EQ(d->m_panelIndex, 2);
    EXPECT_EQ(d->m_durationTexts[0]->GetValue(), "4.25");
    EXPECT_EQ(d->m_powerTexts[0]->GetValue(), "33.0");
    EXPECT_TRUE(d->m_viewingLightChecks[1]->GetValue());
    EXPECT_EQ(d->m_panelTagChoice->GetStringSelection(), "MR") << "the new panel's tag";
    EXPECT_EQ(d->m_panelTags[0], "RL") << "the old panel keeps its own";
    ASSERT_EQ(d->m_nlightChoice->GetCount(), 2u);
    EXPECT_EQ(d->m_nlightChoice->GetString(0), "+Panel3");
    EXPECT_EQ(d->m_nlightIndex, 20);
    EXPECT_NE(d->m_colorChoices[0]->FindString("+Second"), wxNOT_FOUND) << "the colour lists name its entries";
    EXPECT_EQ(d->GetDefaultItem(), d->m_okButton);
    EXPECT_EQ(d->m_durationTexts[0]->GetForegroundColour(), wxGetApp().m_textColour) << "a refill is no edit";

    // Tag of the selected panel.
    Choose(d->m_panelTagChoice, d->m_panelTagChoice->FindString("RR"));
    EXPECT_EQ(d->m_panelTags[2], "RR");

    // Another table: the cells follow it.
    d->m_tables[7].speed[3] = 8.5;
    Choose(d->m_tableChoice, 7);
    EXPECT_EQ(d->m_tableIndex, 7);
    EXPECT_EQ(d->m_speedTexts[3]->GetValue(), "8.50");
    EXPECT_EQ(d->m_nextChoice->GetString(8), "(unavailable)");
}

// Without an edited table nothing is stored anywhere.
TEST_F(StudioCells, WithoutAnEditedTableNothingIsStored)
{
    AttachPanels(2);
    auto d = Open();
    d->m_tableIndex = -1;
    const std::vector<NShotTable> before(d->m_tables, d->m_tables + kNShotTableCount);
    Type(d->m_durationTexts[0], "5");
    Enter(d->m_durationTexts[0]);
    Tick(d->m_shotChecks[0], true);
    Choose(d->m_colorChoices[0], 1);
    Choose(d->m_panelChoice, 1);
    EXPECT_FALSE(d->SetAllShots(true));
    EXPECT_FALSE(d->CopyPanelDuration(0, 0, 1));
    EXPECT_EQ(std::memcmp(d->m_tables, before.data(), sizeof d->m_tables), 0);
}

// Real keys in the shown editor. Ctrl+A in a value cell selects its text, so that what is typed
// next replaces it; the speed edit then changes that speed and no Shot box, also when the editor
// is opened again after OK. Outside a text field Ctrl+A still switches every shot on.
TEST_F(StudioCells, CtrlAInACellSelectsItsTextAndElsewhereSwitchesEveryShotOn)
{
    LXApp& app = wxGetApp();
    NShotTable& stored = app.m_nshotTables[app.GetActiveNShotIndex()];
    std::fill(std::begin(stored.shotEnabled), std::end(stored.shotEnabled), 0);
    for (int s : {0, 2, 4, 6, 8, 10})
        stored.shotEnabled[s] = 1;
    const std::vector<std::uint8_t> ticks(std::begin(stored.shotEnabled), std::end(stored.shotEnabled));
    {
        auto d = Open();
        const int code = RunModal(*d, [&] {
            wxTextCtrl* cell = d->m_speedTexts[3];
            EXPECT_EQ(LXTypeOver(cell, "2.5"), "2.5") << "Ctrl+A selects the text, and typing replaces it";
            LXPressKey(WXK_RETURN);
            EXPECT_DOUBLE_EQ(d->m_tables[d->m_tableIndex].speed[3], 2.5) << cell->GetValue();
            Press(d->m_okButton);
        });
        EXPECT_EQ(code, wxID_OK);
    }
    EXPECT_DOUBLE_EQ(stored.speed[3], 2.5);
    EXPECT_EQ(std::vector<std::uint8_t>(std::begin(stored.shotEnabled), std::end(stored.shotEnabled)), ticks)
        << "the edit changed no Shot box";

    auto d = Open();
    for (int s = 0; s < kNShotShots; ++s)
        EXPECT_EQ(d->m_shotChecks[s]->GetValue(), ticks[static_cast<std::size_t>(s)] != 0) << "shot " << s + 1;
    RunModal(*d, [&] {
        ASSERT_TRUE(LXFocusOn(d->m_shotChecks[1]));
        LXPressKey('a', wxMOD_CONTROL);
        for (int s = 0; s < kNShotShots; ++s)
            EXPECT_TRUE(d->m_shotChecks[s]->GetValue()) << "shot " << s + 1;
        Press(d->m_cancelButton);
    });
    EXPECT_EQ(std::vector<std::uint8_t>(std::begin(stored.shotEnabled), std::end(stored.shotEnabled)), ticks)
        << "Cancel keeps the stored ticks";
}

// Real keys in the shown editor. Ctrl+Z in a value cell undoes the typing there: the cell gets
// back the text it held when it took the focus (a second Ctrl+Z brings the typed text again),
// and no Shot box changes. Outside a text field Ctrl+Z still switches every shot off.
TEST_F(StudioCells, CtrlZInACellUndoesItsTypingAndElsewhereSwitchesEveryShotOff)
{
    LXApp& app = wxGetApp();
    NShotTable& stored = app.m_nshotTables[app.GetActiveNShotIndex()];
    std::fill(std::begin(stored.shotEnabled), std::end(stored.shotEnabled), 0);
    for (int s : {0, 2, 4})
        stored.shotEnabled[s] = 1;
    stored.speed[3] = 1.25;
    const std::vector<std::uint8_t> ticks(std::begin(stored.shotEnabled), std::end(stored.shotEnabled));
    {
        auto d = Open();
        const int code = RunModal(*d, [&] {
            wxTextCtrl* cell = d->m_speedTexts[3];
            const wxString shown = cell->GetValue();
            EXPECT_EQ(LXTypeOver(cell, "7"), "7");
            LXPressKey('z', wxMOD_CONTROL);
            EXPECT_EQ(cell->GetValue(), shown) << "the cell's text before the typing";
            LXPressKey('z', wxMOD_CONTROL);
            EXPECT_EQ(cell->GetValue(), "7") << "a second Ctrl+Z brings the typing back";
            LXPressKey('z', wxMOD_CONTROL);
            EXPECT_EQ(cell->GetValue(), shown);
            for (int s = 0; s < kNShotShots; ++s)
                EXPECT_EQ(d->m_shotChecks[s]->GetValue(), ticks[static_cast<std::size_t>(s)] != 0) << "shot " << s + 1;
            LXPressKey(WXK_RETURN);
            Press(d->m_okButton);
        });
        EXPECT_EQ(code, wxID_OK);
    }
    EXPECT_DOUBLE_EQ(stored.speed[3], 1.25);
    EXPECT_EQ(std::vector<std::uint8_t>(std::begin(stored.shotEnabled), std::end(stored.shotEnabled)), ticks)
        << "the undo changed no Shot box";

    auto d = Open();
    RunModal(*d, [&] {
        ASSERT_TRUE(LXFocusOn(d->m_shotChecks[1]));
        LXPressKey('z', wxMOD_CONTROL);
        for (int s = 0; s < kNShotShots; ++s)
            EXPECT_FALSE(d->m_shotChecks[s]->GetValue()) << "shot " << s + 1;
        Press(d->m_cancelButton);
    });
}

}  // namespace
