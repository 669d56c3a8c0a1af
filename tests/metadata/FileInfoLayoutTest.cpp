// Where the File Info notebook puts the fields of a custom set.

#include <set>

#include <gtest/gtest.h>

#include "MetadataFixtures.h"
#include "engine/metadata/LXFileInfoLayout.h"

namespace {

// The first count of IPTC fields 0-24 other than Caption, each with a one-line box (at most 32
// characters); Caption keeps its 2000 characters and stays hidden.
LXcustomMeta OneLineFields(int count)
{
    LXcustomMeta set = LXSetShowing({});
    int order = 0;
    for (int n = 0; n < 25 && order < count; ++n) {
        if (n == 2)
            continue;
        if (set.fields[n].Nchr > 32)
            set.fields[n].Nchr = 32;
        set.fields[n].Order = static_cast<std::int16_t>(++order);
    }
    return set;
}

struct Spot {
    int page, x, y;
};

Spot SpotOf(const LXFileInfoLayout& layout, int place)
{
    const LXLaidField& f = layout.fields.at(static_cast<std::size_t>(place - 1));
    return {f.page, f.x, f.y};
}

TEST(FileInfoLayout, OneLineFieldsFlowDownTwoColumnsAndOntoPageTwo)
{
    const struct {
        const char* name;
        int fields;
        int place;
        Spot at;
        int pages;
    } cases[] = {
        {"first row", 11, 1, {0, 5, 25}, 1},
        {"eleventh row closes the column", 11, 11, {0, 5, 305}, 1},
        {"twelfth field starts column two", 12, 12, {0, 325, 25}, 1},
        {"22 fields fill page 1", 22, 22, {0, 325, 305}, 1},
        {"23rd field opens Page 2", 23, 23, {1, 5, 25}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LXcustomMeta set = OneLineFields(c.fields);
        const LXFileInfoLayout layout = LXLayoutFileInfo(set.fields);
        ASSERT_EQ(layout.fields.size(), static_cast<std::size_t>(c.fields));
        const Spot s = SpotOf(layout, c.place);
        EXPECT_EQ(s.page, c.at.page);
        EXPECT_EQ(s.x, c.at.x);
        EXPECT_EQ(s.y, c.at.y);
        EXPECT_EQ(layout.pages, c.pages);
    }
}

TEST(FileInfoLayout, BoxSizesFollowTheFieldLimit)
{
    // Caption (2000), Object Name (64) and Byline (32) under the default limits.
    const LXcustomMeta set = LXSetShowing({2, 4, 0});
    const LXFileInfoLayout layout = LXLayoutFileInfo(set.fields);
    ASSERT_EQ(layout.fields.size(), 3u);
    EXPECT_TRUE(layout.fields[0].multiLine);
    EXPECT_EQ(layout.fields[0].boxWidth, 208);
    EXPECT_EQ(layout.fields[0].boxHeight, 48);
    EXPECT_EQ(layout.fields[1].boxHeight, 30);
    EXPECT_EQ(layout.fields[1].boxWidth, 208);
    EXPECT_FALSE(layout.fields[2].multiLine);
    EXPECT_EQ(layout.fields[2].boxWidth, 190);
    EXPECT_EQ(layout.fields[2].boxHeight, 18);
    // Rows: 25, then 25 + 48 + 10, then that + 30 + 10.
    EXPECT_EQ(layout.fields[1].y, 83);
    EXPECT_EQ(layout.fields[2].y, 123);
}

TEST(FileInfoLayout, ColumnFlagAndTallFieldsStartTheNextColumn)
{
    LXcustomMeta set = OneLineFields(3);
    set.fields[0].Column = 1;
    LXFileInfoLayout layout = LXLayoutFileInfo(set.fields);
    EXPECT_EQ(SpotOf(layout, 2).x, 325);
    EXPECT_EQ(SpotOf(layout, 2).y, 25);

    // Ten one-line rows leave y at 305; a 48-pixel caption does not fit and moves over.
    set = OneLineFields(10);
    set.fields[2].Order = 11;
    layout = LXLayoutFileInfo(set.fields);
    EXPECT_EQ(SpotOf(layout, 11).x, 325);
    EXPECT_EQ(SpotOf(layout, 11).y, 25);

    // 21 one-line rows leave the second column at y = 305; a last, tall field there opens a
    // page of its own.
    set = OneLineFields(21);
    set.fields[2].Order = 22;
    layout = LXLayoutFileInfo(set.fields);
    const LXLaidField& last = layout.fields.back();
    EXPECT_EQ(last.entry, 2);
    EXPECT_EQ(last.page, 1);
    EXPECT_EQ(last.x, 5);
    EXPECT_EQ(last.y, 25);
    EXPECT_EQ(layout.pages, 2);
}

TEST(FileInfoLayout, DefaultSetShowsTwentyFiveFieldsOnTwoPages)
{
    const LXcustomMeta set = LXDefaultCustomSet();
    const LXFileInfoLayout layout = LXLayoutFileInfo(set.fields);
    ASSERT_EQ(layout.fields.size(), 25u);  // keywords 10-12 are never laid out
    EXPECT_EQ(layout.pages, 2);
    EXPECT_EQ(layout.fields[15].control, LXFieldControl::Urgency);
    EXPECT_EQ(layout.fields[15].firstId, kLXUrgencyChoiceId);
    EXPECT_EQ(layout.fields[0].firstId, 3009);
    EXPECT_EQ(layout.fields[24].firstId, LXTextBoxId(25));
    EXPECT_EQ(layout.fields.back().page, layout.pages - 1);  // no empty last page
}

TEST(FileInfoLayout, DuplicateOrdersAndTwoChoiceFieldsKeepTheirOwnControls)
{
    // Byline and City both at order 1, Credit and Source both two-choice fields.
    LXcustomMeta set = LXSetShowing({0, 10, 11, 3});
    set.fields[7].Order = 1;
    set.fields[10].Radio = 1;
    set.fields[11].Radio = 1;
    const LXFileInfoLayout layout = LXLayoutFileInfo(set.fields);
    ASSERT_EQ(layout.fields.size(), 5u);
    EXPECT_EQ(layout.fields[0].entry, 0);
    EXPECT_EQ(layout.fields[1].entry, 7);  // same order: table order
    std::set<int> ids;
    for (const LXLaidField& f : layout.fields) {
        const int count = f.control == LXFieldControl::Text ? 3 : f.control == LXFieldControl::Choice ? 2 : 1;
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(ids.insert(f.firstId + i).second) << "id " << f.firstId + i << " used twice";
    }
    EXPECT_EQ(layout.fields[2].control, LXFieldControl::Choice);
    EXPECT_EQ(layout.fields[2].firstId, 3094);
    EXPECT_EQ(layout.fields[3].firstId, 3096);
}

TEST(FileInfoLayout, OnlyLaidOutFieldsAreCounted)
{
    // 22 fields fill page 1 exactly; keywords 10-12 and an order above 25 are shown nowhere, so
    // no second page is opened for them.
    LXcustomMeta set = OneLineFields(22);
    set.fields[24].Order = 26;
    set.fields[25].Order = 23;
    set.fields[26].Order = 24;
    set.fields[27].Order = 25;
    const LXFileInfoLayout layout = LXLayoutFileInfo(set.fields);
    EXPECT_EQ(layout.fields.size(), 22u);
    EXPECT_EQ(layout.pages, 1);
}

}  // namespace
