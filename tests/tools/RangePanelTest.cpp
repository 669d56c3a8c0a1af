// The range panel in the main window: opening on the range sets, typing levels and colours in
// each level unit, the set "Untitled", the view's palette and range switches, the legend's
// pixels, and set files that are empty or cannot be read.

#include <cstring>

#include <wx/checkbox.h>
#include <wx/file.h>
#include <wx/image.h>
#include <wx/stopwatch.h>

#include "engine/settings/LXRangeSet.h"
#include "ui/tools/LXImageRange.h"
#include "ui/tools/LXRangeMap.h"
#include "tools/RealSetMenuSupport.h"
#include "tools/ToolsTestSupport.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

constexpr int kRangePanel = 10385;

class RangePanelTest : public LXToolsTest {
protected:
    void SetUp() override
    {
        LXToolsTest::SetUp();
        MakeMainWindow();
        // Start-up selects the range set of the active preset's look; these cases are written
        // against "Standard", whose fourth range is 113-126.
        wxGetApp().SelectRangeSet("Standard");
    }

    LXImageRange* OpenPanel()
    {
        m_frame->ShowHorizPanel(kRangePanel);
        Drain();
        return static_cast<LXImageRange*>(m_frame->m_horizWindow->m_rangePanel);
    }

    void ClosePanel()
    {
        m_frame->ShowHorizPanel(kRangePanel);  // asking for the shown panel hides it
        Drain();
        wxTheApp->ProcessIdle();  // the pane deletes the panel once the event has been dealt with
    }

    static wxTextCtrl* Low(LXImageRange* p, int range) { return p->m_levels[2 * range]; }
    static wxTextCtrl* High(LXImageRange* p, int range) { return p->m_levels[2 * range + 1]; }
};

}  // namespace

TEST_F(RangePanelTest, OpensOnRangeFourOfTheCurrentSetWithTheColoursOn)
{
    wxGetApp().RangePrefs().coloursOn = 0;
    LXImageRange* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->m_currentRange, 3);
    EXPECT_EQ(panel->m_rangeChoice->GetSelection(), 3);
    EXPECT_TRUE(panel->m_coloursOn->GetValue());
    EXPECT_EQ(wxGetApp().RangePrefs().coloursOn, 1);
    // The built-in sets were written; the first ("Standard") is the working copy.
    EXPECT_EQ(wxFileName::GetSize(SetFile(kLXFileMeter)), 26u * sizeof(LXrangeSet));
    EXPECT_EQ(panel->m_setChoice->GetSelection(), panel->m_sets->CurrentIndex());
    EXPECT_EQ(panel->m_currentSet, panel->m_sets->CurrentIndex());
    // The fourth range of the current set (Standard, or Commercial which start-up selects by the
    // active preset): 113-126 in scheme 1's green (0, 255, 0): black text on green.
    const wxColour green(0, 255, 0);
    EXPECT_EQ(Low(panel, 3)->GetBackgroundColour(), green);
    EXPECT_EQ(Low(panel, 3)->GetForegroundColour(), *wxBLACK);
    EXPECT_EQ(High(panel, 2)->GetBackgroundColour(), wxColour(225, 225, 225));
    // The working copy's ranges are what the view draws with.
    EXPECT_EQ(std::memcmp(wxGetApp().m_meterRange, panel->m_record->low, sizeof wxGetApp().m_meterRange), 0);
    EXPECT_EQ(wxGetApp().m_meterRange[3], 113);
    EXPECT_EQ(wxGetApp().m_meterRange[10], 126);
}

TEST_F(RangePanelTest, TypedLevelsAreReadInTheLevelUnitAndKeptInOrder)
{
    struct Case {
        const char* name;
        int unit;  // 0 ink, 1 actual, 2 zone
        bool low;
        const char* typed;
        int level;
        const char* shown;
    };
    const Case cases[] = {
        {"a trailing letter is dropped", 1, true, "37a", 37, "37"},
        {"an empty field is 0", 1, true, "", 0, "0"},
        {"a lowest level above the highest is the highest", 1, true, "200", 126, "126"},
        {"ink 100 is level 0, held at the lowest level", 0, false, "100", 113, "56"},
        {"no number keeps the level", 1, true, "a-b", 113, "113"},
        {"zone", 2, true, "4.5", 115, "4.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxGetApp().m_intensityUnit = static_cast<std::int16_t>(c.unit);
        LXImageRange* panel = OpenPanel();
        ASSERT_NE(panel, nullptr);
        wxTextCtrl* field = c.low ? Low(panel, 3) : High(panel, 3);
        field->SetValue(c.typed);  // typing marks the field
        EXPECT_EQ(field->GetForegroundColour(), wxColour(255, 64, 64));
        Enter(field, c.typed);
        EXPECT_EQ(c.low ? panel->m_record->low[3] : panel->m_record->high[3], c.level);
        EXPECT_EQ(field->GetValue(), c.shown);
        // Enter rewrote every field in the panel's colours (the current range's contrast).
        EXPECT_NE(field->GetForegroundColour(), wxColour(255, 64, 64));
        ClosePanel();
        // Restart from the built-in sets for the next case.
        wxRemoveFile(SetFile(kLXFileMeter));
    }
}

TEST_F(RangePanelTest, ColoursShowAndTakeZeroTo255InEveryUnitWithTheirContrastText)
{
    wxGetApp().m_intensityUnit = 2;  // Zone: levels show as 0.0-10.0, colours still as 0-255
    LXImageRange* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    struct Case {
        const char* red;
        const char* green;
        const char* blue;
        int r, g, b;
        wxColour text;
    };
    const Case cases[] = {
        {"0", "0", "255", 0, 0, 255, *wxWHITE},
        {"100", "200", "100", 100, 200, 100, *wxBLACK},  // green above 196
        {"150", "150", "150", 150, 150, 150, *wxBLACK},  // mean 150
        {"300", "12", "40", 255, 12, 40, *wxWHITE},      // above 255 stored as 255
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.red);
        Enter(panel->m_colours[0], c.red);
        Enter(panel->m_colours[1], c.green);
        Enter(panel->m_colours[2], c.blue);
        EXPECT_EQ(panel->m_record->red[3], c.r);
        EXPECT_EQ(panel->m_record->green[3], c.g);
        EXPECT_EQ(panel->m_record->blue[3], c.b);
        EXPECT_EQ(panel->m_colours[0]->GetValue(), wxString::Format("%d", c.r));
        EXPECT_EQ(Low(panel, 3)->GetForegroundColour(), c.text);
        EXPECT_EQ(panel->m_swatch->GetBackgroundColour(), wxColour(c.r, c.g, c.b));
    }
    EXPECT_EQ(Low(panel, 3)->GetValue(), "4.4") << "level 113 in Zone";
}

TEST_F(RangePanelTest, ChangesToABuiltInSetGoOnInUntitled)
{
    LXImageRange* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    const int builtIns = panel->m_sets->Count();
    Choose(panel->m_rangeChoice, 1);  // choosing range 2 is a change
    EXPECT_EQ(panel->m_sets->Count(), builtIns + 1);
    EXPECT_EQ(panel->m_currentSet, builtIns);
    EXPECT_EQ(panel->m_setChoice->GetStringSelection(), "Untitled");
    EXPECT_EQ(panel->m_sets->Item(builtIns)->low[3], 113) << "Untitled holds the built-in set's values";
    EXPECT_EQ(panel->m_sets->Item(builtIns)->fixed, 0);
    wxGetApp().m_intensityUnit = 1;
    Enter(Low(panel, 1), "17");
    EXPECT_EQ(panel->m_sets->Count(), builtIns + 1) << "a second change goes on in Untitled";
    EXPECT_EQ(panel->m_currentSet, builtIns);
    EXPECT_EQ(panel->m_record->low[1], 17);
    EXPECT_EQ(panel->m_sets->Item(0)->low[1], 15) << "the built-in set keeps its values";
    // Choosing a set takes it as the working copy again and names it in the active preset.
    Choose(panel->m_setChoice, 2);
    EXPECT_EQ(panel->m_record->low[1], 9);
    ClosePanel();
    // Closing writes the table with "Untitled".
    LXRangeSetList stored(wxGetApp().SetsFolder());
    ASSERT_TRUE(stored.Load());
    EXPECT_EQ(stored.Count(), builtIns + 1);
}

TEST_F(RangePanelTest, RangeMarksStayAsTheUserSetThemThroughEditsAndTheBoxSwitchesTheColours)
{
    // A current picture, so that the view command runs.
    LXApp& app = wxGetApp();
    AddPicture("range_001.dng");
    app.m_currentPicture = 0;
    for (const int key : {0, 1}) {
        SCOPED_TRACE(key);
        app.m_rangeKey = static_cast<std::uint8_t>(key);
        app.m_rangeOn = static_cast<std::uint8_t>(key);
        LXImageRange* panel = OpenPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(app.RangeMarksOn());
        Enter(Low(panel, 2), "57");
        Drain();
        EXPECT_EQ(app.m_rangeKey, key) << "one edit";
        Enter(Low(panel, 2), "56");
        Drain();
        EXPECT_EQ(app.m_rangeKey, key) << "two edits";
        panel->m_coloursOn->SetValue(false);
        wxCommandEvent box(wxEVT_CHECKBOX, LXImageRange::kColoursOn);
        box.SetInt(0);
        panel->m_coloursOn->GetEventHandler()->ProcessEvent(box);
        Drain();
        EXPECT_FALSE(app.RangeMarksOn()) << "the picture shows in plain grey";
        ClosePanel();
        EXPECT_EQ(app.RangeMarksOn(), key == 1) << "the view's own switches rule again";
    }
}

TEST_F(RangePanelTest, ThePaletteAndTheLegendColourLevelVInEntryVAndColumnVPlusOne)
{
    LXImageRange* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    // The palette the view draws through while the panel is shown.
    LXimage image(false);
    ASSERT_TRUE(m_frame->m_viewWindow->PreparePalette(image));
    const LXrangeSet& r = *panel->m_record;
    const LXrgbQuad* palette = image.m_bitmapInfo->colors;
    for (int v : {0, 14, 15, 58, 113, 126, 127, 255}) {
        SCOPED_TRACE(v);
        const int k = LXRangeAt(r, v);
        const int red = k < 0 ? v : r.red[k], green = k < 0 ? v : r.green[k], blue = k < 0 ? v : r.blue[k];
        EXPECT_EQ(palette[v].red, red) << "range " << k;
        EXPECT_EQ(palette[v].green, green);
        EXPECT_EQ(palette[v].blue, blue);
    }
    // The legend as drawn.
    panel->m_rangeMap->Draw();
    const wxImage legend = panel->m_rangeMap->Bitmap()->ConvertToImage();
    ASSERT_EQ(legend.GetWidth(), kLXLegendWidth);
    for (int v : {1, 14, 15, 58, 113, 126, 127, 255}) {
        SCOPED_TRACE(v);
        const int k = LXRangeAt(r, v);
        const int x = v + 1, y = 10;
        EXPECT_EQ(legend.GetRed(x, y), k < 0 ? 0 : r.red[k]);
        EXPECT_EQ(legend.GetGreen(x, y), k < 0 ? 0 : r.green[k]);
        EXPECT_EQ(legend.GetBlue(x, y), k < 0 ? 0 : r.blue[k]);
    }
    for (int y : {0, 21})
        EXPECT_EQ(legend.GetGreen(127, y), 0) << "black border row " << y;
    EXPECT_EQ(legend.GetGreen(0, 10), 0) << "left border";
    EXPECT_EQ(legend.GetBlue(1, 10), 0) << "level 0 lies in no range of Standard";
}

TEST_F(RangePanelTest, TheLegendFollowsARealDragAndTheFieldsARealEnter)
{
    wxGetApp().m_intensityUnit = 1;
    LXImageRange* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    m_frame->Raise();
    LXRangeMap* legend = panel->m_rangeMap;
    ASSERT_TRUE(LXPumpEventsUntil([&] { return legend->IsShownOnScreen(); }, 30000));
    wxUIActionSimulator sim;
    // Range 3 of Standard is 58-68, its bounds 29 .. 112: drag its high end from 66 to 90.
    const wxPoint at = legend->ClientToScreen(wxPoint(66, 10));
    sim.MouseMove(at);
    LXPumpEventsUntil([] { return false; }, 200);
    sim.MouseDown();
    ASSERT_TRUE(LXPumpEventsUntil([&] { return panel->m_currentRange == 2; }, 30000));
    for (int x = 67; x <= 90; x += 4) {
        sim.MouseMove(legend->ClientToScreen(wxPoint(x, 10)));
        LXPumpEventsUntil([&] { return panel->m_record->high[2] >= x || x == 67; }, 2000);
    }
    sim.MouseMove(legend->ClientToScreen(wxPoint(90, 10)));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return panel->m_record->high[2] == 90; }, 30000));
    sim.MouseUp();
    ASSERT_TRUE(LXPumpEventsUntil([&] { return legend->m_drag.dragState == 0; }, 30000));
    EXPECT_EQ(panel->m_record->low[2], 58);
    EXPECT_EQ(High(panel, 2)->GetValue(), "90") << "the fields follow when the drag ends";

    // Typing into a level field and Enter.
    wxTextCtrl* field = Low(panel, 5);
    field->SetFocus();
    field->SelectAll();
    ASSERT_TRUE(LXPumpEventsUntil([&] { return field->HasFocus(); }, 30000));
    sim.Text("205");
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return panel->m_record->low[5] == 205; }, 30000));
}

TEST_F(RangePanelTest, SetFilesWithoutARecordAreRebuiltAndUnreadableOnesAreLeftAlone)
{
    // No whole record: the built-in sets, written.
    {
        wxFile f(SetFile(kLXFileMeter), wxFile::write);
        f.Write("short", 5);
    }
    LXImageRange* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->m_sets->Count(), 26);
    EXPECT_EQ(wxFileName::GetSize(SetFile(kLXFileMeter)), 26u * sizeof(LXrangeSet));
    ClosePanel();

    // Levels above 255 in a file are limited in the working copy.
    {
        LXRangeSetList t(wxGetApp().SetsFolder());
        ASSERT_TRUE(t.Load());
        t.Item(0)->high[6] = 300;
        t.Item(0)->red[6] = 400;
        ASSERT_TRUE(t.Write());
    }
    panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->m_record->high[6], 255);
    EXPECT_EQ(panel->m_record->red[6], 255);
    ClosePanel();

    // A file that cannot be read: Open fails with a message naming it; nothing is written.
    ASSERT_TRUE(wxRemoveFile(SetFile(kLXFileMeter)));
    ASSERT_TRUE(wxFileName::Mkdir(SetFile(kLXFileMeter)));
    m_dialogs.Clear();
    panel = OpenPanel();
    EXPECT_EQ(panel, nullptr) << "the pane took the panel off again";
    ASSERT_FALSE(m_dialogs.Requests().empty());
    EXPECT_TRUE(m_dialogs.Requests().back().text.Contains(SetFile(kLXFileMeter)));
    EXPECT_TRUE(wxDirExists(SetFile(kLXFileMeter)));
}

TEST_F(RangePanelTest, ClosingRewritesTheSetFileEvenUnchanged)
{
    ASSERT_NE(OpenPanel(), nullptr);
    ASSERT_TRUE(wxRemoveFile(SetFile(kLXFileMeter)));
    ClosePanel();
    EXPECT_EQ(wxFileName::GetSize(SetFile(kLXFileMeter)), 26u * sizeof(LXrangeSet));
}

TEST_F(RangePanelTest, Screenshot)
{
    AddPicture("range_001.dng");
    LXImageRange* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    Choose(panel->m_rangeChoice, 2);
    Photograph(m_frame->m_horizWindow, "tools-range-panel");
    Photograph(panel->m_rangeMap, "tools-range-legend");
}

// The set button's popup is the toolkit's own menu: its "Save As" reaches the editor.
TEST_F(RangePanelTest, TheRealPopupOfTheSetButtonSavesASet)
{
    LXImageRange* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    LXRangeSetList stored(wxGetApp().SetsFolder());
    LXExpectRealSaveAs(panel->m_setsButton, panel->m_setChoice, stored, "Night ranges");
}
