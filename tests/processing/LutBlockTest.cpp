/*
 * Checks the lookup tables that BuildDevelopLuts fills in an LXlutBlock from a PMTRS_STX develop
 * record, and the DisplayGamma curve. The tests start from the fixture's record, change a few
 * fields, build, and compare single entries or whole tables with hand-worked numbers or with
 * LittleCMS. Much of the expected data rests on the working range W = 4095 - siLit4095LvlDark, the
 * number of levels above black. The builder returns 0 on success and a code for the kind of
 * failure, so tables are read after an asserted 0 except where a failure itself is under test. A
 * DisplayGamma likewise needs a successful Setup before its values are read.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "DevelopFixtures.h"
#include "formats/processing/LXlutBlock.h"

TEST(LutBlock, LogAndExpTables)
{
    const PMTRS_STX rec = MakeDevelopRecord();
    auto block = NewBlock();
    ASSERT_EQ(BuildDevelopLuts(&rec, block.get()), 0);

    // Entries are 2500 x log2(x), so 2500 units make one stop: 2500 x log2(3) = 3962.4, stored as
    // 3962. Zero has no logarithm and holds -7500, three stops below level 1; a one-stop gain
    // brings it to -5000, still in the part of the exponent table that reads 0.
    EXPECT_EQ(block->logTable[0], -7500);
    EXPECT_EQ(block->logTable[1], 0);
    EXPECT_EQ(block->logTable[2], 2500);
    EXPECT_EQ(block->logTable[3], 3962);
    EXPECT_EQ(block->logTable[4095], 29999);

    const std::int16_t* e = block->expCentre;
    // The centre pointer lets the table be indexed by signed exponents from -32766 to 32766. This
    // is an ASSERT because the negative indexes below would leave the table if the centre were
    // elsewhere.
    ASSERT_EQ(e, block->expTable + 32766);
    // Results are rounded to the nearest level: exponent -2500 is 2^-1 = 0.5 and rounds up to 1,
    // while -2501 falls just below one half and gives 0.
    EXPECT_EQ(e[-2501], 0);
    EXPECT_EQ(e[-2500], 1);
    EXPECT_EQ(e[0], 1);
    EXPECT_EQ(e[2500], 2);
    EXPECT_EQ(e[29999], 4095);
    EXPECT_EQ(e[32766], 4095);
    EXPECT_EQ(e[-32766], 0);

    // A sample goes through log and back within one level; a one-stop gain doubles it.
    for (int x = 1; x < 4096; ++x) {
        ASSERT_NEAR(e[block->logTable[x]], x, 1) << x;
        // Doubling stays within range only up to 2047, which gives 4094; from 2048 on the result
        // would saturate.
        if (x < 2048) {
            ASSERT_NEAR(LXApplyLogGain(*block, x, 2500), 2 * x, 1) << x;
        }
    }
    EXPECT_EQ(LXApplyLogGain(*block, 3000, 2500), 4095);  // saturates at the top
    EXPECT_EQ(LXApplyLogGain(*block, 4095, 40000), 4095); // exponent sums clamp to the table
}

TEST(LutBlock, BlackLevelSetsTheWorkingRange)
{
    auto block = NewBlock();
    PMTRS_STX rec = MakeDevelopRecord();
    ASSERT_EQ(BuildDevelopLuts(&rec, block.get()), 0);
    EXPECT_EQ(block->gamma8[0], 0);
    EXPECT_EQ(block->gamma8[4095], 255);
    EXPECT_EQ(block->gamma16[4095], 65535);

    rec.siLit4095LvlDark = 4094;  // W = 1: everything above black is full white
    ASSERT_EQ(BuildDevelopLuts(&rec, block.get()), 0);
    EXPECT_EQ(block->gamma8[0], 0);
    for (int i : {1, 2, 100, 4095})
        EXPECT_EQ(block->gamma8[i], 255) << i;

    // The accepted black levels end at 4094, because 4095 would leave W = 0 and the tables divide
    // by W.
    for (int black : {-1, 4095}) {
        rec.siLit4095LvlDark = static_cast<std::int16_t>(black);
        EXPECT_EQ(BuildDevelopLuts(&rec, block.get()), 20) << black;
    }
    // The black level is made valid again first. Both refusals return 20, so a leftover bad level
    // would hide whether the gamma limits of 1.0 and 3.0 work.
    rec.siLit4095LvlDark = 0;
    for (double g : {0.99, 3.01}) {
        rec.fdGammaMntr = g;
        EXPECT_EQ(BuildDevelopLuts(&rec, block.get()), 20) << g;
    }
}

TEST(LutBlock, LinearGammaIsProportional)
{
    auto block = NewBlock();
    for (int black : {0, 256, 1000}) {
        PMTRS_STX rec = MakeDevelopRecord();
        rec.fdGammaMntr = 1.0;
        rec.siLit4095LvlDark = static_cast<std::int16_t>(black);
        ASSERT_EQ(BuildDevelopLuts(&rec, block.get()), 0);
        const int w = 4095 - black;
        // With gamma 1.0 an entry is the index's share of W, rounded to the nearest code, and
        // stays at 255 from index W on. For black 1000, W is 3095 and index 1000 gives 255 x 1000
        // / 3095 + 0.5 = 82.89, truncated to 82.
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ(block->gamma8[i], static_cast<int>(std::trunc(255.0 * std::min(i, w) / w + 0.5)))
                << "black " << black << " index " << i;
    }
}

TEST(LutBlock, GammaCurveSegmentsMeet)
{
    struct Case {
        double gamma, exponent, breakPoint;
    };
    const Case cases[] = {
        {1.0, 1.0, 0.00304},
        {1.52, 1.5464, 0.00304},  // between rows: 1.524 + 0.4 x (1.580 - 1.524)
        {2.2, 2.4, 0.00304},
        {3.0, 4.566, 0.00811},
    };
    for (const Case& c : cases) {
        PMTRS_STX rec = MakeDevelopRecord();
        rec.fdGammaMntr = c.gamma;
        DisplayGamma g;
        ASSERT_EQ(g.Setup(rec), 0) << c.gamma;
        EXPECT_NEAR(g.Exponent(), c.exponent, 1e-9) << c.gamma;
        EXPECT_NEAR(g.BreakPoint(), c.breakPoint, 1e-12) << c.gamma;
        // Equal value and equal slope where the linear part meets the power part.
        const double t0 = g.BreakPoint(), h = 1e-7;
        EXPECT_NEAR(g.Evaluate(t0), g.Slope() * t0, 1e-12) << c.gamma;
        // The forward difference takes its second point on the power side. Dividing by h = 1e-7
        // also magnifies any jump in value at the joint, so a gap far too small to see in a table
        // would still break the slope check.
        EXPECT_NEAR((g.Evaluate(t0 + h) - g.Evaluate(t0)) / h, g.Slope(), 1e-3 * g.Slope()) << c.gamma;
        EXPECT_NEAR(g.Evaluate(1.0), 1.0, 1e-12) << c.gamma;
        EXPECT_EQ(g.Evaluate(0.0), 0.0);
    }
    // Gamma 1.0 is the identity.
    PMTRS_STX rec = MakeDevelopRecord();
    rec.fdGammaMntr = 1.0;
    DisplayGamma g;
    ASSERT_EQ(g.Setup(rec), 0);
    for (double x : {0.001, 0.1, 0.5, 0.9})
        EXPECT_NEAR(g.Evaluate(x), x, 1e-12);
}

TEST(LutBlock, Gamma22MatchesTheSrgbCurveOfLittleCms)
{
    PMTRS_STX rec = MakeDevelopRecord();
    rec.fdGammaMntr = 2.2;
    DisplayGamma g;
    ASSERT_EQ(g.Setup(rec), 0);
    // Exponent 2.4 with the break at 0.00304 has to lead to the familiar sRGB constants, offset
    // 0.055 and slope 12.92. They come out only approximately, hence the tolerances.
    EXPECT_NEAR(g.Offset(), 0.055, 5e-4);
    EXPECT_NEAR(g.Slope(), 12.92, 0.02);

    // LittleCMS's parametric sRGB curve (type 4) maps encoded to linear; its reverse encodes.
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* decode = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    ASSERT_NE(decode, nullptr);
    cmsToneCurve* encode = cmsReverseToneCurve(decode);
    ASSERT_NE(encode, nullptr);
    double worst = 0.0;
    for (int i = 0; i <= 1000; ++i) {
        const double x = i / 1000.0;
        worst = std::max(worst, std::fabs(g.Evaluate(x) - cmsEvalToneCurveFloat(encode, static_cast<cmsFloat32Number>(x))));
    }
    EXPECT_LT(worst, 1e-3);  // a quarter of an 8-bit code

    auto block = NewBlock();
    ASSERT_EQ(BuildDevelopLuts(&rec, block.get()), 0);
    for (int i = 0; i < 4096; ++i) {
        // Dividing by 4095 is right because the fixture's record has W = 4095. The reference is
        // left unrounded, so the tolerance of one code has to cover up to 0.5 from rounding plus
        // about 0.26 from the curve difference allowed above.
        const double ref = 255.0 * cmsEvalToneCurveFloat(encode, static_cast<cmsFloat32Number>(i / 4095.0));
        ASSERT_NEAR(block->gamma8[i], ref, 1.0) << i;
    }
    // The reversed curve is a separate object from the one it was made from, so each is freed.
    cmsFreeToneCurve(encode);
    cmsFreeToneCurve(decode);
}

TEST(LutBlock, WhiteLevels)
{
    auto block = NewBlock();
    PMTRS_STX rec = MakeDevelopRecord();
    ASSERT_EQ(BuildDevelopLuts(&rec, block.get()), 0);
    EXPECT_EQ(block->whiteLevels[0], 4095);
    EXPECT_EQ(block->whiteLevels[1], 4095);
    EXPECT_EQ(block->whiteLevels[2], 4095);

    // The largest white component gets the full W and the others keep their ratio to it: 4095 x
    // 1000 / 2000 = 2047.5 and 4095 x 500 / 2000 = 1023.75.
    rec.afdWhtPtResetRGB[0] = 2000;
    rec.afdWhtPtResetRGB[1] = 1000;
    rec.afdWhtPtResetRGB[2] = 500;
    ASSERT_EQ(BuildDevelopLuts(&rec, block.get()), 0);
    EXPECT_EQ(block->whiteLevels[0], 4095);
    EXPECT_EQ(block->whiteLevels[1], 2048);  // 2047.5 rounded
    EXPECT_EQ(block->whiteLevels[2], 1024);  // 1023.75 rounded

    rec.siLit4095LvlDark = 95;  // W = 4000
    ASSERT_EQ(BuildDevelopLuts(&rec, block.get()), 0);
    EXPECT_EQ(block->whiteLevels[0], 4000);
    EXPECT_EQ(block->whiteLevels[1], 2000);
    EXPECT_EQ(block->whiteLevels[2], 1000);

    // 2000 / 1.99 is about 1005, just over the permitted ratio of 1000. A component of exactly
    // zero is reported as 10 instead, so callers can tell a missing white from one that is too
    // uneven.
    rec.afdWhtPtResetRGB[2] = 1.99;  // largest more than 1000 x the smallest
    EXPECT_EQ(BuildDevelopLuts(&rec, block.get()), 20);
    rec.afdWhtPtResetRGB[2] = 0.0;
    EXPECT_EQ(BuildDevelopLuts(&rec, block.get()), 10);
}

TEST(LutBlock, ToneTables)
{
    auto block = NewBlock();
    PMTRS_STX rec = MakeDevelopRecord();
    rec.siLit4095LvlDark = 200;
    ASSERT_EQ(BuildDevelopLuts(&rec, block.get()), 0);
    // The identity curve changes nothing.
    for (int i = 0; i < 4096; ++i) {
        ASSERT_EQ(block->toneGamma8[i], block->gamma8[i]) << i;
        ASSERT_EQ(block->toneGamma16[i], block->gamma16[i]) << i;
        // Ratios are fixed point with 4096 standing for 1.0, so an unchanged level reads 4096 and
        // a doubled one 8192.
        ASSERT_EQ(block->toneRatio[i], 4096) << i;
    }
    // Entries past 4095 repeat entry 4095.
    for (int i : {4096, 5000, 65535}) {
        // The tables can be indexed by any 16-bit sample, so a value above the 12-bit range reads
        // white without a bounds check.
        EXPECT_EQ(block->gamma8[i], block->gamma8[4095]);
        EXPECT_EQ(block->gamma16[i], block->gamma16[4095]);
        EXPECT_EQ(block->toneGamma8[i], block->toneGamma8[4095]);
        EXPECT_EQ(block->toneGamma16[i], block->toneGamma16[4095]);
    }

    // A curve that doubles every level up to the top: ratio 2 below half of the range.
    for (int k = 0; k < 4096; ++k)
        rec.asiToneLut[k] = static_cast<std::uint16_t>(std::min(4095, 2 * k));
    rec.siLit4095LvlDark = 0;
    ASSERT_EQ(BuildDevelopLuts(&rec, block.get()), 0);
    // Index 0 would be 0 / 0 and is given the neutral ratio. Index 1000 maps to 2000, giving 2000
    // x 4096 / 1000 = 8192, and index 4095 is capped at 4095, which brings the ratio back to 1.
    EXPECT_EQ(block->toneRatio[0], 4096);
    EXPECT_EQ(block->toneRatio[1000], 8192);
    EXPECT_EQ(block->toneRatio[4095], 4096);
    EXPECT_EQ(block->toneGamma8[1000], block->gamma8[2000]);

    // Tone values above 4095 are clamped to white, never pushed past the codes' range.
    for (int k = 0; k < 4096; ++k)
        rec.asiToneLut[k] = 65535;
    ASSERT_EQ(BuildDevelopLuts(&rec, block.get()), 0);
    for (int i = 1; i < 4096; ++i) {
        ASSERT_EQ(block->toneGamma8[i], 255) << i;
        ASSERT_EQ(block->toneGamma16[i], 65535) << i;
    }
}

// The builder works in steps and stops at the first that fails, leaving the tables of earlier
// steps filled. A block from a failed build is therefore partly new and must not be used for
// developing.
TEST(LutBlock, FailingStepKeepsEarlierTablesRebuilt)
{
    struct Case {
        const char* what;
        void (*spoil)(PMTRS_STX&);
        int code;
    };
    const Case cases[] = {
        {"no sectors", [](PMTRS_STX& r) { r.siCntSect = 0; }, 40},
        {"73 sectors", [](PMTRS_STX& r) { r.siCntSect = 73; }, 40},
        {"hue 360", [](PMTRS_STX& r) { r.afdSectHue[35] = 360.0; }, 40},
        {"one sector", [](PMTRS_STX& r) { r.siCntSect = 1; }, 50},
        {"gamma", [](PMTRS_STX& r) { r.fdGammaMntr = 3.5; }, 20},
        {"zero white", [](PMTRS_STX& r) { r.afdWhtPtResetRGB[1] = 0.0; }, 10},
        {"matrix kills white", [](PMTRS_STX& r) { r.a2fdMatRGBmFromRGBf_Basic[2][2] = -1.0; }, 10},
    };
    // Record and block are new for each case, so spoiled fields do not add up and the log entry
    // checked below can only come from this call.
    for (const Case& c : cases) {
        PMTRS_STX rec = MakeDevelopRecord();
        c.spoil(rec);
        auto block = NewBlock();
        // The fill pattern marks slots the builder has not written; the last slot must still hold
        // it after the failure.
        std::memset(block->sectorMatrices, 0x7F, sizeof block->sectorMatrices);
        EXPECT_EQ(BuildDevelopLuts(&rec, block.get()), c.code) << c.what;
        EXPECT_EQ(block->logTable[2], 2500) << c.what;  // step 2 ran before the failure
        EXPECT_EQ(block->sectorMatrices[71][3][2], 0x7F7F7F7F) << c.what;  // never reached slot 71
    }
    PMTRS_STX rec = MakeDevelopRecord();
    LXlutBlock* none = nullptr;
    // A null block or a null record is reported as 1, distinct from the codes for bad settings.
    EXPECT_EQ(BuildDevelopLuts(&rec, none), 1);
    auto block = NewBlock();
    EXPECT_EQ(BuildDevelopLuts(nullptr, block.get()), 1);
}

// expCentre points into the block's own expTable, so a plain memberwise copy would keep pointing
// into the source and dangle once that is destroyed. Copy construction and assignment are both
// checked, the latter onto a block whose pointer was still null.
TEST(LutBlock, CopyKeepsItsOwnExpCentre)
{
    PMTRS_STX rec = MakeDevelopRecord();
    auto a = NewBlock();
    ASSERT_EQ(BuildDevelopLuts(&rec, a.get()), 0);
    auto b = std::make_unique<LXlutBlock>(*a);
    EXPECT_EQ(b->expCentre, b->expTable + 32766);
    EXPECT_EQ(b->expCentre[2500], 2);
    auto c = NewBlock();
    *c = *a;
    EXPECT_EQ(c->expCentre, c->expTable + 32766);
    EXPECT_EQ(std::memcmp(c->hueSectorMap, a->hueSectorMap, sizeof a->hueSectorMap), 0);
    EXPECT_EQ(NewBlock()->expCentre, nullptr);  // an unbuilt block has none
}
