// The N-shot listings (Ctrl+1 to Ctrl+5): the lines of each record, one approval dialog per
// record that is not named "none", Cancel ending the listing, and the panels listed.

#include "NLightTestSupport.h"
#include "engine/nshot/NShotListings.h"

namespace {

// Checks the N-shot listings at two levels. The first test calls the line builders directly on
// default records and compares exact text at fixed positions. The others send menu commands to an
// open dialog and read what the approval recorder in m_approvals.shown collected, so it has to be
// cleared between commands. Answers are queued before a command when a test needs Cancel.
class StudioListings : public NLightTest {
protected:
    void Command(lxStudioDialog& d, int id)
    {
        // The command is processed synchronously, so each approval dialog it raises is already
        // recorded when this returns.
        wxCommandEvent e(wxEVT_MENU, id);
        d.GetEventHandler()->ProcessEvent(e);
    }
};

TEST_F(StudioListings, RecordLines)
{
    NShotTable t;
    LXFillDefaultNShotTable(t, 3);
    // Index 1 is shot 2, so the value must appear in the second exposure row, as -2.50.
    t.delay[1] = -2.5;
    NLightSet e;
    LXFillDefaultNLightSet(e, 24);
    LXStoreNarrow(e.name, "+D50");
    LXStoreNarrow(e.comment, "Left");

    const wxArrayString nshot = NShotTableListingLines(t, 0, "ZEPHRA_NSHOT_WAVELENGTHS");
    // Five heading lines and 32 channel rows, so row n stands at index n + 4.
    ASSERT_EQ(nshot.size(), 37u);
    EXPECT_EQ(nshot[0], "Panel: 0");
    EXPECT_EQ(nshot[1], "Set:   Set  3");
    EXPECT_EQ(nshot[2], "  ");
    EXPECT_EQ(nshot[3], "ZEPHRA_NSHOT_WAVELENGTHS");
    EXPECT_EQ(nshot[4], " # NAME       Fields Comment");
    EXPECT_EQ(nshot[5], " 1 ZL477RB     0   1");
    // Row 32 has zero-based index 31: 31 / 8 = 3 for the field, and bit 31 % 8 = 7 gives 128.
    EXPECT_EQ(nshot[36], "32 none        3 128");

    const wxArrayString panels = NShotPanelsListingLines(t, 1, "ZEPHRA_NSHOT_LIGHTING");
    ASSERT_EQ(panels.size(), 25u);
    EXPECT_EQ(panels[0], "Panel: 1");
    EXPECT_EQ(panels[4], "Numb SELECT DURATION   POWER");
    EXPECT_EQ(panels[5], " 1     0        1.00  100.00");
    EXPECT_EQ(panels[24], "20    31        1.00  100.00");

    const wxArrayString exposure = NShotExposureListingLines(t, "ZEPHRA_NSHOT_EXPOSURE");
    ASSERT_EQ(exposure.size(), 24u);
    EXPECT_EQ(exposure[0], "Set: Set  3");
    EXPECT_EQ(exposure[1], "   ");
    EXPECT_EQ(exposure[3], "Numb SPEED  DELAY");
    EXPECT_EQ(exposure[5], " 2   1.00  -2.50");

    const wxArrayString filters = NShotFiltersListingLines(t, "ZEPHRA_NSHOT_FILTER");
    // Four heading lines, 20 shot rows at 4 to 23, then one line per filter wheel from 24.
    ASSERT_EQ(filters.size(), 28u);
    EXPECT_EQ(filters[3], "Numb WHEEL1 WHEEL2 WHEEL3 WHEEL4");
    EXPECT_EQ(filters[4], " 1        0      0      0      0");
    EXPECT_EQ(filters[24], "Wheel 1   none   R25   G61   B47");

    const wxArrayString nlight = NShotNLightListingLines(e, 2, 4, "ZEPHRA_NSHOT_NLIGHTS");
    ASSERT_EQ(nlight.size(), 38u);
    EXPECT_EQ(nlight[0], "Panel:     2 (2/4)");
    EXPECT_EQ(nlight[1], "Comment:  Left");
    EXPECT_EQ(nlight[4], "N-Light: +D50");
    EXPECT_EQ(nlight[5], " # NAME      Fields   Ratio");
    // Shares are stored in ten-thousandths of a percent: the default 730000 prints as 73.00.
    EXPECT_EQ(nlight[6], " 1 ZL477RB    0   1   73.00");
}

// One dialog per table not named "none" (in any case), Cancel ends the listing; the selected
// panel is listed.
TEST_F(StudioListings, OneDialogPerRecordAndCancelStops)
{
    AttachPanels(2);
    auto d = Open();
    // Different spellings of "none" make the skip test depend on a comparison that ignores case.
    LXStoreNarrow(d->m_tables[4].name, "None");
    LXStoreNarrow(d->m_tables[9].name, "NONE");
    const struct {
        int command;
        const char* title;
        const char* firstLine;
        const char* lastTable;  // the line that names the last table
    } listings[] = {
        {7005, "N-Shot", "Panel: 0", "Set:   Set 26"},
        {7006, "Panels", "Panel: 0", "Set:   Set 26"},
        {7007, "Exposure", "Set: Set  1", "Set: Set 26"},
        {7008, "Filters", "Set: Set  1", "Set: Set 26"},
    };
    for (const auto& l : listings) {
        m_approvals.shown.clear();
        Command(*d, l.command);
        // Must be fatal, because entry 23 is read below.
        ASSERT_EQ(m_approvals.shown.size(), 24u) << l.title << ": 26 tables, two named none";
        EXPECT_EQ(m_approvals.shown[0].title, l.title);
        EXPECT_EQ(m_approvals.shown[0].heading, l.title);
        EXPECT_EQ(m_approvals.shown[0].checkText, "");
        EXPECT_EQ(m_approvals.shown[0].lines[0], l.firstLine);
        // Searched for rather than indexed, since the set's line comes second in the per-panel
        // listings but first in the other two.
        EXPECT_NE(m_approvals.shown[23].lines.Index(l.lastTable), wxNOT_FOUND) << l.title << ": the last table";
    }
    m_approvals.shown.clear();
    m_approvals.answers = {wxID_OK, wxID_CANCEL};
    Command(*d, 7007);
    EXPECT_EQ(m_approvals.shown.size(), 2u) << "Cancel in the second dialog ends the listing";

    // The selected panel's rows are listed.
    m_approvals.shown.clear();
    // Cancelling the first dialog keeps this to one record, enough to see which panel was used.
    m_approvals.answers = {wxID_CANCEL};
    d->m_panelIndex = 1;
    Command(*d, 7005);
    ASSERT_EQ(m_approvals.shown.size(), 1u);
    EXPECT_EQ(m_approvals.shown[0].lines[0], "Panel: 1");
}

TEST_F(StudioListings, TablesAllNamedNoneShowNothing)
{
    auto d = Open();
    for (NShotTable& t : d->m_tables)
        LXStoreNarrow(t.name, "none");
    Command(*d, 7005);
    Command(*d, 7008);
    EXPECT_TRUE(m_approvals.shown.empty());
}

// The N-Light Sets listing lists the attached panels' entries only; without a panel nothing.
TEST_F(StudioListings, NLightSetsOfTheAttachedPanels)
{
    {
        // Opened before any panel is attached, in its own scope; the named entry shows that a name
        // alone does not get a record listed.
        auto d = Open();
        LXStoreNarrow(d->m_nlights[0].name, "+Stray");
        Command(*d, 7009);
        EXPECT_TRUE(m_approvals.shown.empty()) << "no panel attached";
    }
    AttachPanels(2);
    auto d = Open();
    // With ten entries per panel, index 14 is panel 1, slot 4, hence "(1/4)" below. It is named
    // after Open because panel 1 gets its default +D50 only while all ten of its slots are "none".
    LXStoreNarrow(d->m_nlights[14].name, "+Warm");
    LXStoreNarrow(d->m_nlights[35].name, "+Beyond");  // panel 3, not attached
    Command(*d, 7009);
    // Records follow entry order: indexes 0, 10 and 14.
    ASSERT_EQ(m_approvals.shown.size(), 3u) << "+D50 of panels 0 and 1, and +Warm";
    EXPECT_EQ(m_approvals.shown[0].title, "N-Light Sets");
    EXPECT_EQ(m_approvals.shown[0].lines[0], "Panel:     0 (0/0)");
    EXPECT_EQ(m_approvals.shown[2].lines[0], "Panel:     1 (1/4)");
    EXPECT_EQ(m_approvals.shown[2].lines[4], "N-Light: +Warm");
}

}  // namespace
