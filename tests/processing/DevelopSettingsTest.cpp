/*
 * Checks how a develop preset is carried into a parameter record and when that makes the lookup
 * tables be rebuilt. MakePreset and SettledRecord start out in agreement on everything the tables
 * depend on, so a test changes one setting and uses Built to see whether the call filled a fresh
 * block. ApplyDevelopSettings and its twin ApplyAppDevelopSettings are run on the same input
 * because they differ in precision, in the gamma they move and in what they do without a block.
 * Further tests cover the functions that change the white point, name colour sectors, or compare
 * two records, including what must stay untouched after a failure.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "DevelopFixtures.h"
#include "formats/processing/LXDevelopSettings.h"
#include "formats/processing/LXToneCurves.h"

namespace {

LXdevelopPreset MakePreset()
{
    LXdevelopPreset p;
    p.mode = 0x0101;
    p.iso = 400;
    // Both bytes of hbin and intent are non-zero. ExpectCopied wants 2 from 0x0202 and 3 from
    // 0x0103, so a copy of the whole value would fail.
    p.hbin = 0x0202;
    p.vbin = 2;
    // The lengths of these copies leave out the terminating zero. The string comparisons further
    // down therefore count on the rest of each field being zero already.
    std::memcpy(p.parName, "Nn2710", 6);
    std::memcpy(p.parColor, "Ln", 2);
    p.parDens = 2.7;
    p.parPush = 1.0;
    p.parGamma = 2.2;
    p.parFactory = kToneFromDensityPush;
    std::memcpy(p.inputProfile, "Camera In", 9);
    p.options.nobrightenAuto = 1;
    std::memcpy(p.options.identify, "AU", 2);
    // A different field from p.parFactory above, which selects the tone mode. The value 77 must
    // arrive in AutoDevelopOptions and must not be taken for a mode.
    p.options.parFactory = 77;
    p.cropFlag = 1;
    p.changeResFlag = 1;
    p.resolution = 300.0;
    p.resolutionUnit = 2;
    std::memcpy(p.sharpName, "Fine", 4);
    p.sharpBlur = 1;
    p.sharpSharp = 5;
    p.sharpGain = 180;
    p.sharpRadius = 3;
    std::memcpy(p.outputProfile, "Work Out", 8);
    p.intent = 0x0103;
    p.toneFile = "curve.amp";
    return p;
}

// A record already in step with MakePreset's table-relevant settings.
PMTRS_STX SettledRecord()
{
    // Gamma and colour setting are not assigned here, so MakeDevelopRecord has to agree with the
    // preset on them already. If it stopped doing so, the tests that expect no rebuild would fail.
    PMTRS_STX rec = MakeDevelopRecord();
    rec.parDens = 2.7;
    rec.parPush = 1.0;
    rec.parFactory = kToneFromDensityPush;
    // The curve must belong to the density and push set above, as the tone tests compare the whole
    // array with a freshly computed one.
    ComputeToneLut(2.7, 1.0, rec.asiToneLut);
    return rec;
}

// Uses one entry of the log table as the sign of a build, so it works only on a block that did not
// hold 2500 there before. A block once built keeps answering true, which is why a test that
// expects no rebuild needs a fresh block or one not built so far.
bool Built(const LXlutBlock& b)
{
    return b.logTable[2] == 2500;
}

// Covers the plain settings, which are copied even when the tables need no rebuild. Name, density,
// push, gamma and colour setting are left out because they follow rules of their own, tested
// separately.
void ExpectCopied(const PMTRS_STX& rec)
{
    EXPECT_EQ(rec.AutoDevelopOptions.nobrightenAuto, 1);
    EXPECT_EQ(rec.AutoDevelopOptions.parFactory, 77);
    EXPECT_EQ(rec.siCameraIso, 400);
    EXPECT_EQ(rec.siDevelopMono, 1);
    EXPECT_EQ(rec.performCropSize, 1);
    EXPECT_EQ(rec.performNewRes, 1);
    // The unary plus passes a temporary copy instead of a reference to the member, which matters
    // if the record's layout leaves the double unaligned.
    EXPECT_EQ(+rec.xyResValue, 300.0);
    EXPECT_EQ(rec.xyResUnit, 2);
    EXPECT_EQ(rec.siCameraHbin, 2);
    EXPECT_EQ(rec.siCameraVbin, 2);
    EXPECT_STREQ(rec.toneFilename, "curve.amp");
    EXPECT_STREQ(rec.sharp, "Fine");
    EXPECT_EQ(rec.sharpBlur, 1);
    EXPECT_EQ(rec.sharpSharp, 5);
    EXPECT_EQ(rec.sharpGain, 180);
    EXPECT_EQ(rec.sharpRadius, 3);
    EXPECT_STREQ(rec.pictProfile, "Camera In");
    EXPECT_STREQ(rec.workProfile, "Work Out");
    EXPECT_EQ(rec.workRender, 3);
}

} // namespace

// Without a block ApplyDevelopSettings returns 0 before it copies anything, even with both flags
// set. The twin still copies the settings and returns true, and it returns false when the preset
// is null.
TEST(DevelopSettings, MissingBlockChangesNothingButTheTwinCopies)
{
    const LXdevelopPreset preset = MakePreset();
    PMTRS_STX rec = MakeDevelopRecord();
    const PMTRS_STX before = rec;
    EXPECT_EQ(ApplyDevelopSettings(&preset, &rec, nullptr, true, true), 0);
    EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0);

    EXPECT_TRUE(ApplyAppDevelopSettings(&preset, &rec, nullptr, false));
    ExpectCopied(rec);
    EXPECT_STREQ(rec.parName, "Nn2710");
    EXPECT_FALSE(ApplyAppDevelopSettings(nullptr, &rec, nullptr, true));
}

// The fourth argument asks for the tone curve, the fifth forces a rebuild. The settled record
// differs from the preset in its name, yet that alone does not trigger a rebuild.
TEST(DevelopSettings, CopiesAndRebuildsOnlyOnChange)
{
    LXdevelopPreset preset = MakePreset();
    PMTRS_STX rec = SettledRecord();
    auto block = NewBlock();
    // Nothing the tables depend on differs: the plain settings are copied, no rebuild.
    EXPECT_EQ(ApplyDevelopSettings(&preset, &rec, block.get(), true, false), 0);
    ExpectCopied(rec);
    EXPECT_FALSE(Built(*block));
    EXPECT_EQ(rec.parName[0], 0);  // the name follows only a change

    // A forced call rebuilds and takes the preset's name.
    EXPECT_EQ(ApplyDevelopSettings(&preset, &rec, block.get(), true, true), 0);
    EXPECT_TRUE(Built(*block));
    EXPECT_STREQ(rec.parName, "Nn2710");

    // A failing rebuild reports its code.
    rec.afdWhtPtResetRGB[1] = 0.0;
    // The zero in the white point makes the build fail, and the force flag makes sure that a build
    // is tried at all.
    EXPECT_EQ(ApplyDevelopSettings(&preset, &rec, block.get(), true, true), 10);
}

// The tenths are cut off, not rounded: 2.24 gives 22 like the record's 2.2, while 2.19 gives 21
// and counts as a change although it lies nearer to 2.2. When no change is seen, the record keeps
// its own 2.2 and does not take the preset's value.
TEST(DevelopSettings, GammaIsComparedInTenths)
{
    struct Case {
        double preset;
        bool change;
    };
    for (const Case& c : {Case{2.24, false}, Case{2.3, true}, Case{2.19, true}}) {
        LXdevelopPreset preset = MakePreset();
        preset.parGamma = c.preset;
        PMTRS_STX rec = SettledRecord();
        auto block = NewBlock();
        ApplyDevelopSettings(&preset, &rec, block.get(), true, false);
        EXPECT_EQ(Built(*block), c.change) << c.preset;
        EXPECT_EQ(+rec.parGamma, c.change ? c.preset : 2.2);
        EXPECT_EQ(+rec.fdGammaMntr, 2.2) << "the display gamma stays";

        // The twin gets its own record and block: after a change rec already agrees with the
        // preset, and the first block would still read as built.
        PMTRS_STX app = SettledRecord();
        auto appBlock = NewBlock();
        EXPECT_EQ(ApplyAppDevelopSettings(&preset, &app, appBlock.get(), false), c.change) << c.preset;
        EXPECT_EQ(+app.fdGammaMntr, c.change ? c.preset : 2.2) << "the twin moves the display gamma";
        EXPECT_EQ(Built(*appBlock), c.change);
    }
}

// The same pair of densities is no change for one function and a change for the other.
// ApplyDevelopSettings compares tenths, its twin hundredths, so 2.45 against 2.4 is seen only by
// the twin.
TEST(DevelopSettings, DensityAndPushResolution)
{
    LXdevelopPreset preset = MakePreset();
    preset.parDens = 2.45;
    preset.parPush = 1.0;
    PMTRS_STX rec = SettledRecord();
    rec.parDens = 2.4;
    // Density and curve are moved together so that the record stays consistent at 2.4.
    ComputeToneLut(2.4, 1.0, rec.asiToneLut);

    auto block = NewBlock();
    ApplyDevelopSettings(&preset, &rec, block.get(), true, false);
    EXPECT_FALSE(Built(*block)) << "24 and 24";
    EXPECT_EQ(+rec.parDens, 2.4);

    // This copy still holds 2.4 only because the call above found no change, so the order of the
    // two calls matters.
    PMTRS_STX app = rec;
    EXPECT_TRUE(ApplyAppDevelopSettings(&preset, &app, block.get(), false)) << "245 and 240";
    EXPECT_EQ(+app.parDens, 2.45);
    std::uint16_t want[4096];
    ComputeToneLut(2.45, 1.0, want);
    // The twin must also recompute the curve from the density it has just taken over, not from the
    // old 2.4.
    EXPECT_EQ(std::memcmp(app.asiToneLut, want, sizeof want), 0);
}

TEST(DevelopSettings, ToneModes)
{
    // Mode 0: the curve of the record's density and push; recomputed on every call with tone.
    LXdevelopPreset preset = MakePreset();
    PMTRS_STX rec = SettledRecord();
    // Spoils one entry of an otherwise correct curve. No setting differs and nothing is forced, so
    // the entry is put right only if the curve is recomputed regardless of a change.
    rec.asiToneLut[100] = 9;
    auto block = NewBlock();
    ApplyDevelopSettings(&preset, &rec, block.get(), true, false);
    std::uint16_t want[4096];
    ComputeToneLut(2.7, 1.0, want);
    EXPECT_EQ(std::memcmp(rec.asiToneLut, want, sizeof want), 0);

    // Without the tone flag the curve is left alone.
    rec.asiToneLut[100] = 9;
    ApplyDevelopSettings(&preset, &rec, block.get(), false, false);
    EXPECT_EQ(rec.asiToneLut[100], 9);

    // Mode 2: the stored curve named by the record; a mode change takes density and push along.
    preset.parFactory = kToneStoredCurve;
    preset.parDens = 2.5;
    preset.parPush = 1.5;
    // The record is named differently from the preset, which says "Nn2710". The curve expected
    // below is the one for the record's name. The length of 5 includes the terminating zero, which
    // cuts off any longer name left in the field.
    std::memcpy(rec.parName, "2515", 5);
    EXPECT_EQ(ApplyDevelopSettings(&preset, &rec, block.get(), true, false), 0);
    EXPECT_EQ(rec.parFactory, kToneStoredCurve);
    EXPECT_EQ(+rec.parDens, 2.5);
    EXPECT_EQ(+rec.parPush, 1.5);
    BuildToneLut("2515", want);
    EXPECT_EQ(std::memcmp(rec.asiToneLut, want, sizeof want), 0);
    EXPECT_EQ(rec.asiToneLut[4095], 4095);  // continued with its last value

    // Any other mode leaves the curve.
    preset.parFactory = 1;
    // The tone flag is set and the mode has just changed from the stored curve to 1, so a
    // surviving 1234 shows that the mode alone keeps the curve from being written.
    rec.asiToneLut[10] = 1234;
    ApplyDevelopSettings(&preset, &rec, block.get(), true, false);
    EXPECT_EQ(rec.asiToneLut[10], 1234);
}

TEST(DevelopSettings, ColourSettings)
{
    // A stored setting follows the preset.
    LXdevelopPreset preset = MakePreset();
    // The record gets both the name "Nn" and the sectors that belong to it. Its sectors are thus a
    // stored setting, which the preset may replace, in contrast to the custom ones below.
    std::memcpy(preset.parColor, "Sw", 2);
    PMTRS_STX rec = SettledRecord();
    SetColorSectors("Nn", rec);
    std::memcpy(rec.parColor, "Nn", 3);
    auto block = NewBlock();
    ApplyDevelopSettings(&preset, &rec, block.get(), true, false);
    EXPECT_STREQ(rec.parColor, "Sw");
    EXPECT_TRUE(IsStandardColorSetting(rec));
    // Sector 31 starts at hue 310. Its turn shows that the sector values were replaced along with
    // the name.
    EXPECT_EQ(+rec.afdSectHueShift[31], 36.0);
    EXPECT_TRUE(Built(*block));

    // Custom sectors (a parameter file's own) are never wiped: only the name is set.
    // MatchColorSetting compares turns and chromas only (so does IsStandardColorSetting).
    struct Custom {
        // One way in which a record's sectors differ from the stored settings. The field matched
        // is the name MatchColorSetting must give, and standard is what IsStandardColorSetting
        // must answer once that name is set.
        const char* what;
        void (*make)(PMTRS_STX&);
        const char* matched;
        bool standard;
    };
    const Custom customs[] = {
        {"other values", [](PMTRS_STX& r) { r.afdSectHueShift[3] = 2.5; }, "Ln", false},
        {"lightness", [](PMTRS_STX& r) { SetColorSectors("Nn", r); r.afdSectLight[7] = 0.1; }, "Nn", true},
        {"12 sectors", [](PMTRS_STX& r) {
             // All turns and chromas stay zero, so the record matches "Ln" and counts as standard
             // although it has only 12 sectors. HasStoredColorSectors still refuses it.
             r.siCntSect = 12;
             for (int i = 0; i < 12; ++i)
                 r.afdSectHue[i] = 30.0 * i;
         }, "Ln", true},
    };
    for (const Custom& c : customs) {
        PMTRS_STX custom = SettledRecord();
        c.make(custom);
        const PMTRS_STX before = custom;
        auto b = NewBlock();
        ApplyDevelopSettings(&preset, &custom, b.get(), true, false);
        EXPECT_STREQ(custom.parColor, "Sw") << c.what;
        // Compares the bytes from siCntSect up to shotTotal, so it depends on the order of the
        // record's members. A member moved into or out of that range changes what is protected
        // here.
        EXPECT_EQ(std::memcmp(&custom.siCntSect, &before.siCntSect,
                              offsetof(PMTRS_STX, shotTotal) - offsetof(PMTRS_STX, siCntSect)),
                  0)
            << c.what;
        // Starts again from the state before the first call, because custom already carries the
        // new name.
        PMTRS_STX app = before;
        ApplyAppDevelopSettings(&preset, &app, b.get(), false);
        EXPECT_EQ(std::memcmp(&app.siCntSect, &before.siCntSect,
                              offsetof(PMTRS_STX, shotTotal) - offsetof(PMTRS_STX, siCntSect)),
                  0)
            << c.what;

        PMTRS_STX named = before;
        // Returns true even when no named setting fits: the first case falls back to "Ln", and its
        // sector values must survive that.
        EXPECT_TRUE(MatchColorSetting(named));
        EXPECT_STREQ(named.parColor, c.matched) << c.what;
        EXPECT_EQ(std::memcmp(&named.siCntSect, &before.siCntSect,
                              offsetof(PMTRS_STX, shotTotal) - offsetof(PMTRS_STX, siCntSect)),
                  0)
            << c.what;
        EXPECT_EQ(IsStandardColorSetting(named), c.standard) << c.what;
        EXPECT_FALSE(HasStoredColorSectors(named)) << c.what;
    }
}

// A round trip: SetColorSectors writes the 36 sectors of a name, and MatchColorSetting must find
// the same name from the values alone. The starts are 10 degrees apart, so sector 35 begins at
// 350.
TEST(DevelopSettings, NamedSectorsAndRecognition)
{
    PMTRS_STX rec = MakeDevelopRecord();
    for (const char* name : {"Nn", "Ns", "Sn", "Sw", "Ss"}) {
        SetColorSectors(name, rec);
        EXPECT_EQ(rec.siCntSect, 36);
        EXPECT_EQ(+rec.afdSectHue[35], 350.0);
        EXPECT_TRUE(MatchColorSetting(rec));
        EXPECT_STREQ(rec.parColor, name);
        EXPECT_TRUE(IsStandardColorSetting(rec)) << name;
        EXPECT_TRUE(HasStoredColorSectors(rec)) << name;
    }
    EXPECT_EQ(+rec.afdSectHueShift[30], -7.5);  // "Ss"

    for (const char* name : {"Ln", "Nnx", "N", "xx"}) {
        // The record still holds the sectors of "Ss", or zeros from the round before. An unknown
        // name, or one that is too long or too short, must therefore write zeros and not just
        // return.
        SetColorSectors(name, rec);
        for (int i = 0; i < 36; ++i) {
            ASSERT_EQ(+rec.afdSectHueShift[i], 0.0) << name;
            ASSERT_EQ(+rec.afdSectChroma[i], 0.0) << name;
        }
    }
    // The loop above left all turns and chromas at zero. That agrees with "Ln" but not with "Nn",
    // and "Qq" is no known name.
    std::memcpy(rec.parColor, "Ln", 3);
    EXPECT_TRUE(IsStandardColorSetting(rec));
    std::memcpy(rec.parColor, "Nn", 3);
    EXPECT_FALSE(IsStandardColorSetting(rec));
    std::memcpy(rec.parColor, "Qq", 3);
    EXPECT_FALSE(IsStandardColorSetting(rec));
}

TEST(DevelopSettings, WhiteBalance)
{
    PMTRS_STX rec = MakeCameraRecord();
    auto block = NewBlock();
    ASSERT_EQ(BuildDevelopLuts(&rec, block.get()), 0);

    // Below a tenth in every channel: nothing happens, not even a rebuild.
    std::memset(block->toneRatio, 0, sizeof block->toneRatio);
    // The differences are 0.05, 0.09 and 0. The tone ratios were cleared beforehand, so a zero at
    // entry 100 afterwards shows that no rebuild took place.
    EXPECT_EQ(SetWhiteBalance(&rec, block.get(), 1900.05, 3600.09, 2500.0), 0);
    EXPECT_EQ(+rec.afdWhtPtResetRGB[0], 1900.0);
    EXPECT_EQ(block->toneRatio[100], 0);

    EXPECT_EQ(SetWhiteBalance(&rec, block.get(), 3600.0, 3600.0, 1800.0), 0);
    EXPECT_EQ(+rec.afdWhtPtResetRGB[2], 1800.0);
    EXPECT_EQ(block->whiteLevels[2], 1920);  // 3839 / 2 = 1919.5 rounds up
    EXPECT_NE(block->toneRatio[100], 0);

    // A white point the builder refuses is replaced by the old one, tables rebuilt with it.
    EXPECT_EQ(SetWhiteBalance(&rec, block.get(), 3600.0, 3600.0, 1.0), 0);
    EXPECT_EQ(+rec.afdWhtPtResetRGB[2], 1800.0);
    EXPECT_EQ(block->whiteLevels[2], 1920);

    PMTRS_STX* none = nullptr;
    EXPECT_EQ(SetWhiteBalance(none, block.get(), 1, 1, 1), 0);
}

TEST(DevelopSettings, CopyWhitePoint)
{
    PMTRS_STX source = MakeCameraRecord();
    source.afdWhtPtResetRGB[0] = 2000;
    source.afdWhtPtResetRGB[1] = 1000;
    source.afdWhtPtResetRGB[2] = 500;
    PMTRS_STX target = MakeCameraRecord();
    auto block = NewBlock();
    ASSERT_EQ(CopyWhitePoint(&source, &target, block.get()), 0);
    // One source field fills three in the target: the reset, captured and changed white points all
    // take the source's reset values.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(+target.afdWhtPtResetRGB[k], +source.afdWhtPtResetRGB[k]);
        EXPECT_EQ(+target.afdWhtPtCapturedRGBf[k], +source.afdWhtPtResetRGB[k]);
        EXPECT_EQ(+target.afdWhtPtChangedRGBf[k], +source.afdWhtPtResetRGB[k]);
    }
    EXPECT_EQ(block->whiteLevels[2], 960);  // 3839 / 4 rounded

    // A zero component: code 10, the target's white point and tables as they were.
    auto before = std::make_unique<LXlutBlock>(*block);
    // Only the green component differs from what the target now holds, so the refusal is due to
    // the zero alone.
    PMTRS_STX bad = source;
    bad.afdWhtPtResetRGB[1] = 0.0;
    const PMTRS_STX targetBefore = target;
    EXPECT_EQ(CopyWhitePoint(&bad, &target, block.get()), 10);
    EXPECT_EQ(std::memcmp(&target, &targetBefore, sizeof target), 0);
    EXPECT_EQ(std::memcmp(block->whiteLevels, before->whiteLevels, sizeof before->whiteLevels), 0);
    EXPECT_EQ(std::memcmp(block->sectorMatrices, before->sectorMatrices, sizeof before->sectorMatrices), 0);

    // The codes tell the missing arguments apart: 1 for the source, 2 for the block.
    EXPECT_EQ(CopyWhitePoint(nullptr, &target, block.get()), 1);
    EXPECT_EQ(CopyWhitePoint(&source, &target, nullptr), 2);
}

TEST(DevelopSettings, NoLutTwinReplacesTheBlockOnlyWhenComplete)
{
    LXdevelopPreset preset = MakePreset();
    PMTRS_STX rec = SettledRecord();
    auto luts = NewBlock();
    EXPECT_TRUE(ApplyDevelopSettingsNoLut(preset, rec, *luts, true));
    EXPECT_TRUE(Built(*luts));
    // expCentre points into the block's own expTable. If a finished block is copied over the
    // caller's, the pointer has to be set anew or it would still refer to the block it came from.
    EXPECT_EQ(luts->expCentre, luts->expTable + 32766);

    // A build that fails at the hue sectors leaves the caller's block untouched.
    auto fresh = NewBlock();
    // With no sectors the build cannot finish, and the new gamma makes sure that one is started.
    // The function still returns true and the record keeps 2.6, so the result reports a change of
    // settings and not a successful build.
    rec.siCntSect = 0;
    preset.parGamma = 2.6;
    EXPECT_TRUE(ApplyDevelopSettingsNoLut(preset, rec, *fresh, false));
    EXPECT_FALSE(Built(*fresh));
    EXPECT_EQ(+rec.fdGammaMntr, 2.6);
}

TEST(DevelopSettings, EqualityForViewRebuild)
{
    const PMTRS_STX a = SettledRecord();
    PMTRS_STX b = a;
    EXPECT_TRUE(DevelopSettingsEqual(a, b));
    // Matrix and white point are compared in tenths, so an added 0.07 here and a white of 1.05
    // against 1.0 pass as equal.
    b.a2fdMatRGBmFromRGBf_Basic[1][2] = a.a2fdMatRGBmFromRGBf_Basic[1][2] + 0.07;  // same tenth
    b.afdWhtPtResetRGB[0] = 1.05;
    b.asiToneLut[5] = 999;  // not compared
    EXPECT_TRUE(DevelopSettingsEqual(a, b));

    struct Case {
        const char* what;
        void (*change)(PMTRS_STX&);
    };
    // Each change on its own must make the records unequal. Gamma is compared more finely than in
    // ApplyDevelopSettings: 2.2000001 differs from 2.2 here, while both give 22 there.
    const Case cases[] = {
        {"density 1.0 vs 1.05", [](PMTRS_STX& r) { r.parDens += 0.05; }},
        {"push", [](PMTRS_STX& r) { r.parPush = 1.01; }},
        {"gamma", [](PMTRS_STX& r) { r.parGamma = 2.2000001; }},
        {"mode", [](PMTRS_STX& r) { r.parFactory = 2; }},
        {"name", [](PMTRS_STX& r) { std::memcpy(r.parName, "X", 2); }},
        {"colour", [](PMTRS_STX& r) { std::memcpy(r.parColor, "Nn", 3); }},
        {"black", [](PMTRS_STX& r) { r.siLit4095LvlDark = 1; }},
        {"mosaic", [](PMTRS_STX& r) { r.siXOfstMosaic = 1; }},
        {"matrix", [](PMTRS_STX& r) { r.a2fdMatXYZcieFromRGBm[2][2] += 0.1; }},
        {"white", [](PMTRS_STX& r) { r.afdWhtPtResetRGB[2] = 1.1; }},
    };
    for (const Case& c : cases) {
        PMTRS_STX d = a;
        c.change(d);
        EXPECT_FALSE(DevelopSettingsEqual(a, d)) << c.what;
    }
}
