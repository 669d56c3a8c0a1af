// The working copy of a custom set behind "Setup Custom File Info": moves, adds, deletes, what a
// store writes and when the dialog counts as changed.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MetadataFixtures.h"
#include "engine/metadata/LXCustomSetEdit.h"

namespace {

// Five fields whose numbers differ from their rows, so a row mix-up shows.
const std::vector<int> kFive = {0, 2, 4, 7, 9};

LXcustomMeta FiveFieldSet()
{
    return LXSetShowing({0, 2, 4, 7, 9});
}

std::vector<int> RowsAsOldRows(const LXCustomSetEdit& edit)
{
    std::vector<int> out;
    for (int f : edit.Rows())
        for (std::size_t r = 0; r < kFive.size(); ++r)
            if (kFive[r] == f)
                out.push_back(static_cast<int>(r) + 1);
    return out;
}

bool SameBytes(const LXcustomField& a, const LXcustomField& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(CustomSetEdit, MovesBlocksOfSelectedRows)
{
    struct Case {
        const char* name;
        bool down;
        std::vector<int> selected;  // rows from 1, as the user sees them
        std::vector<int> order;     // the old rows in their new order
        std::vector<int> after;     // the selection afterwards, rows from 1
        int position;               // where the last moved row now stands; 0 = nothing moved
    };
    const Case cases[] = {
        {"block down", true, {2, 3}, {1, 4, 2, 3, 5}, {3, 4}, 4},
        {"last row down", true, {5}, {1, 2, 3, 4, 5}, {5}, 0},
        {"every row down", true, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 0},
        {"two single rows down", true, {1, 3}, {2, 1, 4, 3, 5}, {2, 4}, 4},
        {"two single rows up", false, {2, 4}, {2, 1, 4, 3, 5}, {1, 3}, 3},
        {"first row up", false, {1}, {1, 2, 3, 4, 5}, {1}, 0},
        {"block up", false, {2, 3}, {2, 3, 1, 4, 5}, {1, 2}, 2},
        {"every row up", false, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXCustomSetEdit edit;
        edit.Load(FiveFieldSet());
        std::vector<int> rows;
        for (int r : c.selected)
            rows.push_back(r - 1);
        const int position = c.down ? edit.MoveDown(rows) : edit.MoveUp(rows);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(RowsAsOldRows(edit), c.order);
        std::vector<int> after;
        for (int r : rows)
            after.push_back(r + 1);
        EXPECT_EQ(after, c.after);
        // The positions stay 1..n, one row each.
        for (int r = 0; r < edit.RowCount(); ++r)
            EXPECT_EQ(edit.Entry(edit.FieldAt(r)).position, r + 1);
    }
}

TEST(CustomSetEdit, AddAndDeleteKeepThePositionsOneToN)
{
    LXCustomSetEdit edit;
    edit.Load(FiveFieldSet());

    // "Keyword 3" at position 1: first row, its own name and length, the others one down.
    ASSERT_TRUE(edit.Insert(18, 0));
    EXPECT_EQ(edit.Rows(), (std::vector<int>{18, 0, 2, 4, 7, 9}));
    EXPECT_EQ(edit.Name(18), "Keyword 3");
    EXPECT_EQ(edit.Entry(18).maxChars, 32);
    EXPECT_EQ(edit.Entry(18).fieldIndex, 18);
    // A field that is in the set is not added twice; an unknown field not at all.
    EXPECT_FALSE(edit.Insert(2, 0));
    EXPECT_FALSE(edit.Insert(25, 0));
    EXPECT_FALSE(edit.Insert(-1, 0));
    EXPECT_EQ(edit.RowCount(), 6);
    // No position chosen, or one past the end: after the last row.
    ASSERT_TRUE(edit.Insert(5, -1));
    ASSERT_TRUE(edit.Insert(6, 99));
    EXPECT_EQ(edit.Rows(), (std::vector<int>{18, 0, 2, 4, 7, 9, 5, 6}));
    EXPECT_EQ(edit.Entry(5).maxChars, 128);

    // Deleting rows 2 and 4 closes the list up; the removed field keeps its rules.
    edit.SetFlag({1}, LXCustomFlag::Required, true);
    edit.Delete({1, 3});
    EXPECT_EQ(edit.Rows(), (std::vector<int>{18, 2, 7, 9, 5, 6}));
    EXPECT_EQ(edit.RowOf(0), -1);
    EXPECT_EQ(edit.Entry(0).position, 0);
    EXPECT_EQ(edit.Entry(0).required, 1);
    for (int r = 0; r < edit.RowCount(); ++r)
        EXPECT_EQ(edit.Entry(edit.FieldAt(r)).position, r + 1);
}

// Stored orders that are not 1..n (duplicates, gaps, negatives): every field keeps a row of its
// own, in the stored order, ties by field number.
TEST(CustomSetEdit, StoredOrdersAreRenumberedWithoutMixingFields)
{
    LXcustomMeta set = LXSetShowing({});
    set.fields[3].Order = 7;
    set.fields[1].Order = 3;
    set.fields[0].Order = 3;
    set.fields[8].Order = -2;
    set.fields[12].Order = 1;
    LXStoreNarrow(set.fields[1].Label, "Second of three");
    LXCustomSetEdit edit;
    edit.Load(set);
    EXPECT_EQ(edit.Rows(), (std::vector<int>{12, 0, 1, 3}));
    EXPECT_EQ(edit.Name(1), "Second of three");
    EXPECT_TRUE(edit.HasChanges(set));
    LXcustomMeta stored = set;
    edit.Store(stored);
    EXPECT_EQ(+stored.fields[12].Order, 1);
    EXPECT_EQ(+stored.fields[0].Order, 2);
    EXPECT_EQ(+stored.fields[1].Order, 3);
    EXPECT_EQ(+stored.fields[3].Order, 4);
    EXPECT_EQ(+stored.fields[8].Order, 0);
    EXPECT_FALSE(edit.HasChanges(stored));
}

TEST(CustomSetEdit, StoreWritesFieldsZeroToTwentyFourOnly)
{
    LXcustomMeta set = LXDefaultCustomSet();
    // What the file holds for "Keyword 10" to "Keyword 12" and the set's own head.
    set.fields[25].Order = 3;
    set.fields[26].Reqd = 1;
    LXStoreNarrow(set.fields[27].Label, "Lot");
    set.assignDate = 1;
    set.current = 1;
    const LXcustomMeta before = set;

    LXCustomSetEdit edit;
    edit.Load(set);
    EXPECT_FALSE(edit.HasChanges(set));
    const wxString name31 = "abcdefghijklmnopqrstuvwxyz01234";
    ASSERT_EQ(name31.length(), 31u);
    edit.Rename({0}, name31);
    edit.Rename({1}, wxString::FromUTF8("Überschrift des Bildes und mehr"));  // 31 characters, 32 bytes
    edit.Delete({4});
    edit.SetFlag({2, 3}, LXCustomFlag::Column, true);
    edit.m_elapsedTime = true;
    EXPECT_TRUE(edit.HasChanges(set));
    edit.Store(set);

    for (int j = 25; j < 28; ++j)
        EXPECT_TRUE(SameBytes(set.fields[j], before.fields[j])) << j;
    EXPECT_EQ(std::memcmp(set.Name, before.Name, sizeof set.Name), 0);
    EXPECT_EQ(set.assignDate, 1);
    EXPECT_EQ(set.current, 1);
    EXPECT_EQ(set.builtIn, before.builtIn);
    EXPECT_EQ(set.elapsedTime, 1);
    // A 31-character name fills the slot with its terminator; a longer UTF-8 one is cut at a
    // character boundary to fit.
    EXPECT_EQ(std::string(set.fields[0].Label, 32), std::string(name31.utf8_str()) + '\0');
    EXPECT_EQ(LXLoadNarrow(set.fields[1].Label), wxString::FromUTF8("Überschrift des Bildes und meh"));
    EXPECT_EQ(+set.fields[2].Column, 1);
    EXPECT_EQ(+set.fields[3].Column, 1);
    // The deleted field (row 5 = "Object Name") has position 0 and keeps its label.
    EXPECT_EQ(+set.fields[4].Order, 0);
    EXPECT_EQ(LXLoadNarrow(set.fields[4].Label), "Object Name");
    EXPECT_EQ(+set.fields[5].Order, 5);
    EXPECT_EQ(+set.fields[24].Order, 24);
    // Stored as the dialog shows it: nothing left to save, as the slot holds the cut name.
    EXPECT_FALSE(edit.HasChanges(set));
}

TEST(CustomSetEdit, WhatCountsAsAChange)
{
    struct Case {
        const char* name;
        void (*edit)(LXCustomSetEdit&);
        bool changed;
    };
    const Case cases[] = {
        {"nothing", [](LXCustomSetEdit&) {}, false},
        {"a rule", [](LXCustomSetEdit& e) { e.SetFlag({2}, LXCustomFlag::Keep, true); }, true},
        {"a rule set back", [](LXCustomSetEdit& e) {
             e.SetFlag({2}, LXCustomFlag::Radio, true);
             e.SetFlag({2}, LXCustomFlag::Radio, false);
         }, false},
        {"a name", [](LXCustomSetEdit& e) { e.Rename({0}, "Photographer"); }, true},
        {"the same name", [](LXCustomSetEdit& e) { e.Rename({0}, "Byline"); }, false},
        {"an empty name changes nothing", [](LXCustomSetEdit& e) { e.Rename({0}, ""); }, false},
        {"the elapsed-time flag", [](LXCustomSetEdit& e) { e.m_elapsedTime = true; }, true},
        {"a move", [](LXCustomSetEdit& e) {
             std::vector<int> rows{0};
             e.MoveDown(rows);
         }, true},
        {"a move and back", [](LXCustomSetEdit& e) {
             std::vector<int> rows{0};
             e.MoveDown(rows);
             e.MoveUp(rows);
         }, false},
        {"a deleted row", [](LXCustomSetEdit& e) { e.Delete({3}); }, true},
    };
    const LXcustomMeta set = LXDefaultCustomSet();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXCustomSetEdit edit;
        edit.Load(set);
        c.edit(edit);
        EXPECT_EQ(edit.HasChanges(set), c.changed);
    }
}
