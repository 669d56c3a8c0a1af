// Built-in contents of the N-shot table and N-light records.

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "engine/nshot/NShotRecords.h"

// Fills a built-in N-shot table and an N-light entry over memory preset to 0x5A, then checks the
// result field by field, so that a field the fill functions leave alone shows up as a leftover
// value and not as a lucky zero. The unary plus hands the comparison macros, which take
// references, a temporary copy of the field, and turns byte fields into ints that print as
// numbers.
TEST(NShotRecords, BuiltInTableFields)
{
    auto t = std::make_unique<NShotTable>();
    std::memset(t.get(), 0x5A, sizeof *t);  // every byte not set must come back zero
    LXFillDefaultNShotTable(*t, 7);
    EXPECT_STREQ(t->name, "Set  7");
    EXPECT_EQ(+t->isCurrent, 0);
    EXPECT_EQ(+t->reserved2, 0);
    EXPECT_EQ(+t->reserved36, 3);
    EXPECT_EQ(t->tripleShot, 0);
    for (int s = 0; s < kNShotShots; ++s) {
        EXPECT_EQ(t->shotEnabled[s], s < 6 ? 1 : 0) << s;
        EXPECT_EQ(+t->speed[s], 1.0);
        EXPECT_EQ(+t->delay[s], 0.0);
        EXPECT_EQ(+t->fStop[s], 0);
        for (int p = 0; p < kNShotPanels; ++p) {
            EXPECT_EQ(+t->shotLight[s].duration[p], 1.0);
            EXPECT_EQ(+t->shotLight[s].power[p], 100.0);
            // Shot index 3 selects colour 3, while index 6 and up select 31, the row named "none"
            // below.
            EXPECT_EQ(+t->shotLight[s].colorSelect[p], s < 6 ? s : 31);
            EXPECT_EQ(t->viewingLight[s][p], 0);
        }
        for (int w = 0; w < kNShotWheels; ++w)
            EXPECT_EQ(+t->wheelPosition[s][w], 0);
    }
    // Shots 1 to 6 select bands ZL477RB to ZL627RD on every panel.
    EXPECT_STREQ(t->colorChoice[11][t->shotLight[5].colorSelect[11]], "ZL627RD");
    for (int p = 0; p < kNShotPanels; ++p) {
        EXPECT_EQ(t->panelChecked[p], 0);
        EXPECT_STREQ(t->channel[p][0].name, "ZL477RB");
        EXPECT_STREQ(t->channel[p][8].altName, "ZL850IR");
        // Eight rows share a byte: row 8 gives byte 8 / 8 = 1 with mask 1 << 0 = 1, and row 31
        // gives byte 3 with mask 1 << 7 = 128.
        EXPECT_EQ(+t->channel[p][8].byteIndex, 1);
        EXPECT_EQ(+t->channel[p][8].bitMask, 1);
        EXPECT_STREQ(t->channel[p][31].name, "none");
        EXPECT_EQ(+t->channel[p][31].byteIndex, 3);
        EXPECT_EQ(+t->channel[p][31].bitMask, 128);
        EXPECT_STREQ(t->colorChoice[p][9], "none");
    }
    const char* const wheelNames[4] = {"none", "R25", "G61", "B47"};
    for (int w = 0; w < kNShotWheels; ++w)
        for (int k = 0; k < kNShotWheelSlots; ++k)
            EXPECT_STREQ(t->wheelPositionName[w][k], wheelNames[k]);
    EXPECT_EQ(+t->viewingPower, 50.0);
    EXPECT_EQ(+t->nextTable, 0);
    for (std::uint8_t b : t->reserved43929)
        ASSERT_EQ(b, 0);
    for (std::uint8_t b : t->shotLight[19].reserved216)
        ASSERT_EQ(b, 0);
    // Bytes after each name's terminator are zero.
    EXPECT_EQ(t->name[6], 0);
    // A plain string copy would end at index 6 and leave 0x5A here.
    EXPECT_EQ(t->name[31], 0);
    EXPECT_EQ(t->channel[3][2].name[31], 0);

    // A two-digit number takes the place of the padding blank, so the name keeps its six
    // characters.
    LXFillDefaultNShotTable(*t, 26);
    EXPECT_STREQ(t->name, "Set 26");
}

TEST(NShotRecords, BuiltInNLightSet)
{
    NLightSet s;
    std::memset(&s, 0x5A, sizeof s);
    LXFillDefaultNLightSet(s, 37);
    EXPECT_EQ(+s.isCurrent, 0);
    EXPECT_EQ(+s.reserved2, 0);
    EXPECT_EQ(+s.panel, 3);
    EXPECT_STREQ(s.name, "none");
    EXPECT_STREQ(s.comment, "");
    EXPECT_EQ(s.comment[31], 0);
    for (int r = 0; r < kNShotChannels; ++r) {
        // Row 10 has byte index 1 and mask 1 << 2 = 4.
        EXPECT_EQ(+s.row[r].byteIndex, r / 8);
        EXPECT_EQ(+s.row[r].bitMask, 1 << (r % 8));
        EXPECT_STREQ(s.row[r].name, kNShotBandNames[r]);
        EXPECT_STREQ(s.row[r].altName, kNShotBandNames[r]);
    }
    // Ratios count 10000 to the percent, so 1000000 is 100 percent and 830000 is 83.
    EXPECT_EQ(+s.ratio[4], 1000000);
    EXPECT_EQ(+s.ratio[5], 0);
    EXPECT_EQ(+s.ratio[6], 830000);
    EXPECT_EQ(+s.ratio[7], 0);
    EXPECT_EQ(+s.ratio[31], 0);
    EXPECT_EQ(+s.factor, 0.45);
}
