// The develop tables kept across pictures: the working block they fill holds what a build of the
// record's own setting gives, byte for byte, whatever other code did to it meanwhile; a block
// handed out never changes; a failing build fails as the plain build does. Then a capture preset
// applied to the application's develop record, which takes its tables from them.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/app/LXApp.h"
#include "engine/app/LXDevelopTables.h"
#include "engine/settings/LXCaptureSet.h"
#include "formats/processing/LXlutBlock.h"
#include "processing/DevelopFixtures.h"

namespace {

// Develop settings of pictures, each building other tables.
PMTRS_STX TablesRecord(char setting)
{
    PMTRS_STX r = MakeCameraRecord();
    switch (setting) {
    case 'B': r.afdWhtPtResetRGB[2] = 3100.0; break;   // another white balance
    case 'C': r.fdGammaMntr = 1.8; break;
    case 'D': r.siLit4095LvlDark = 37; break;          // a capture's own black level
    case 'F': r.afdWhtPtResetRGB[0] = 0.0; break;      // a white point the builder refuses
    default: break;
    }
    return r;
}

std::unique_ptr<LXlutBlock> FreshTables(const PMTRS_STX& record)
{
    auto block = NewBlock();
    EXPECT_EQ(BuildDevelopLuts(&record, block.get()), 0);
    return block;
}

}  // namespace

// Pictures of several settings in an order that comes back to earlier ones, some of them kept (a
// setting applied), with the working block rebuilt by other code between some of them (as the
// view and the calibration do): after each fill the block is what a fresh build of that
// picture's setting gives, copied when the setting is among the few kept, built in place when not.
TEST(KeptDevelopTables, EachFillGivesTheFreshTablesOfItsSettingWhateverTheWorkingBlockHeld)
{
    struct Step {
        bool kept;           // the setting is applied (its block kept) rather than only filled
        char setting;
        char rebuiltBefore;  // the working block built for this setting by other code first (0: no)
        std::size_t builds;  // builds made so far
    };
    const Step steps[] = {
        {false, 'A', 0, 1},    // nothing kept: built in the working block
        {true, 'A', 0, 2},
        {false, 'A', 'B', 2},  // the same setting again after the block was rebuilt for another one
        {true, 'B', 0, 3},
        {false, 'A', 0, 3},
        {true, 'C', 0, 4},     // two kept: B goes
        {false, 'B', 'A', 5},
        {false, 'A', 'C', 5},
        {false, 'D', 'A', 6},  // only the black level differs
        {false, 'C', 'D', 6},
    };
    LXDevelopTables tables(2);
    auto working = NewBlock();
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "step " << ++n << " setting " << s.setting);
        if (s.rebuiltBefore != 0) {
            const PMTRS_STX other = TablesRecord(s.rebuiltBefore);
            ASSERT_EQ(BuildDevelopLuts(&other, working.get()), 0);
        }
        const PMTRS_STX record = TablesRecord(s.setting);
        if (s.kept) {
            const std::shared_ptr<const LXlutBlock> block = tables.Tables(record);
            ASSERT_TRUE(block);
            EXPECT_TRUE(SameDevelopTables(*block, *FreshTables(record)));
        } else {
            EXPECT_EQ(tables.Fill(record, *working), 0);
            EXPECT_TRUE(SameDevelopTables(*working, *FreshTables(record)));
        }
        EXPECT_EQ(tables.Builds(), s.builds);
    }
    // The settings do build different tables: the comparisons above could fail.
    EXPECT_FALSE(SameDevelopTables(*FreshTables(TablesRecord('A')), *FreshTables(TablesRecord('D'))));
}

// A block handed out stays as it was built while others are filled, built and forgotten; a block
// another thread built and handed over is taken for its setting without a build.
TEST(KeptDevelopTables, HandedOutBlocksNeverChangeAndAHandedOverBlockIsTakenAsBuilt)
{
    LXDevelopTables tables(2);
    const PMTRS_STX a = TablesRecord('A');
    const std::shared_ptr<const LXlutBlock> held = tables.Tables(a);
    ASSERT_TRUE(held);
    auto working = NewBlock();
    for (char setting : {'B', 'C', 'D', 'B'}) {
        ASSERT_TRUE(tables.Tables(TablesRecord(setting)));
        ASSERT_EQ(tables.Fill(TablesRecord(setting), *working), 0);
    }
    EXPECT_TRUE(SameDevelopTables(*held, *FreshTables(a)));
    const std::shared_ptr<const LXlutBlock> again = tables.Tables(a);  // forgotten: built anew
    EXPECT_NE(again.get(), held.get());
    EXPECT_TRUE(SameDevelopTables(*again, *held));

    // Handed over: a block of setting C built elsewhere replaces the kept one of C.
    const PMTRS_STX c = TablesRecord('C');
    std::shared_ptr<const LXlutBlock> built = FreshTables(c);
    const std::size_t builds = tables.Builds();
    tables.Keep(LXlutKey::Of(c), built);
    EXPECT_EQ(tables.Tables(c).get(), built.get());
    ASSERT_EQ(tables.Fill(c, *working), 0);
    EXPECT_EQ(tables.Builds(), builds);
    EXPECT_TRUE(SameDevelopTables(*working, *built));
    // A capture whose black level differs is another setting: not the handed-over block, and
    // built in the working block, not kept.
    PMTRS_STX dark = c;
    dark.siLit4095LvlDark = 12;
    ASSERT_EQ(tables.Fill(dark, *working), 0);
    EXPECT_EQ(tables.Builds(), builds + 1);
    EXPECT_TRUE(SameDevelopTables(*working, *FreshTables(dark)));
    EXPECT_EQ(tables.Tables(c).get(), built.get());
}

// A setting whose build fails: the fill fails with the build's code and leaves in the working
// block what the failing build leaves there; a later good setting fills it whole again.
TEST(KeptDevelopTables, AFailingBuildFailsAsThePlainBuildDoes)
{
    LXDevelopTables tables(2);
    const PMTRS_STX bad = TablesRecord('F');
    const PMTRS_STX before = TablesRecord('B');
    auto working = FreshTables(before);
    auto plain = FreshTables(before);
    const std::int16_t code = BuildDevelopLuts(&bad, plain.get());
    ASSERT_NE(code, 0);
    EXPECT_EQ(tables.Fill(bad, *working), code);
    EXPECT_TRUE(SameDevelopTables(*working, *plain));
    EXPECT_FALSE(tables.Tables(bad));

    const PMTRS_STX good = TablesRecord('A');
    EXPECT_EQ(tables.Fill(good, *working), 0);
    EXPECT_TRUE(SameDevelopTables(*working, *FreshTables(good)));
}

// A capture preset applied to the application's develop record: a setting that changes gives the
// record's new tables (also when the kept tables were made for the record before), one applied
// again unchanged leaves the working tables as they are, and a density that changes only in a
// way the record does not keep changes nothing.
TEST(KeptDevelopTables, APresetAppliedGivesTheRecordsTablesOnlyWhenItChangedASetting)
{
    LXApp& app = wxGetApp();
    const PMTRS_STX savedParams = app.m_developParams;
    const auto savedTables = std::make_unique<LXlutBlock>(app.m_developLuts);
    app.m_developParams = MakeCameraRecord();

    LXcapturePreset preset;
    std::memset(static_cast<void*>(&preset), 0, sizeof preset);
    preset.developer.gamma = app.m_developParams.parGamma;
    preset.developer.toneSource = app.m_developParams.parFactory;
    preset.developer.density = 0.5;
    preset.developer.push = 0.0;

    struct Case {
        const char* name;
        std::function<void(LXcapturePreset&)> change;
        bool tablesFollow;
    };
    const Case cases[] = {
        {"first application", [](LXcapturePreset&) {}, true},
        {"the same again", [](LXcapturePreset&) {}, false},
        {"density", [](LXcapturePreset& p) { p.developer.density = 1.3; }, true},
        {"density within a hundredth", [](LXcapturePreset& p) { p.developer.density += 0.001; }, false},
        {"push", [](LXcapturePreset& p) { p.developer.push = -0.7; }, true},
        {"back to the first density", [](LXcapturePreset& p) { p.developer.density = 0.5; }, true},
    };
    const PMTRS_STX marker = TablesRecord('B');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(preset);
        // Other code left the working tables of another setting.
        ASSERT_EQ(BuildDevelopLuts(&marker, &app.m_developLuts), 0);
        ASSERT_TRUE(app.ApplyPresetToPicture(&preset, 0, true, false));
        if (c.tablesFollow) {
            EXPECT_TRUE(SameDevelopTables(app.m_developLuts, *FreshTables(app.m_developParams)));
            EXPECT_FALSE(SameDevelopTables(app.m_developLuts, *FreshTables(marker)));
        } else {
            EXPECT_TRUE(SameDevelopTables(app.m_developLuts, *FreshTables(marker)));
        }
    }
    app.m_developParams = savedParams;
    app.m_developLuts = *savedTables;
}
