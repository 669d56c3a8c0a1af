// The develop view of a stored capture preset.
#include <cstring>

#include <gtest/gtest.h>

#include "ground/platform/LXNarrowText.h"
#include "engine/settings/LXPresetDevelop.h"

// Checks the conversion of a stored capture preset into the record used for developing. The first
// test fills the preset by hand and follows each value to its place in the result, where many
// fields have other names; the second fills it with text that has no end, to check the bounds of
// the copies. Several numbers are larger than a byte, so a field copied too narrowly gives a wrong
// value.
TEST(PresetDevelop, TakesEveryDevelopFieldFromItsPlaceInThePreset)
{
    LXcapturePreset p;
    // Fields not set below are zero, so a result taken from the wrong one of them shows up as 0 or
    // as empty text. The cast to void pointer tells the compiler that overwriting the object's raw
    // bytes is meant.
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    p.mode = 0x0101;
    p.iso = 800;
    p.binningX = 2;
    p.binningY = 3;
    LXStoreNarrow(p.developer.name, "Developer name");
    LXStoreNarrow(p.developer.toneCode, "2710");
    LXStoreNarrow(p.developer.toneCurveName, "Curve A");
    LXStoreNarrow(p.developer.colorCode, "Sw");
    p.developer.density = 2.7;
    p.developer.push = 1.3;
    p.developer.gamma = 2.4;
    p.developer.toneSource = 2;
    LXStoreNarrow(p.developer.inputRgb, "Camera In");
    LXStoreNarrow(p.developer.inputGrey, "Grey In");
    p.noAutoBrighten = 1;
    p.unused263 = 1;  // the record's 16-bit output flag
    p.setDarkness = 1;
    p.median3x3 = 1;
    // Two bytes without a terminator, which is why the result is compared with memcmp and not as a
    // string.
    std::memcpy(p.autoCode, "AU", 2);
    p.brightness = 1.75;
    p.interpolation = 3;
    // 257 is 0x0101; cut to one byte it would come out as 1.
    p.darkness = 257;
    p.saturation = 16000;
    p.wavelet = 12;
    p.medianPasses = 4;
    p.developerType = 9;
    p.useAssignedCrop = 1;
    p.change = 1;
    p.resolution = 240.5;
    p.units = 1;
    LXStoreNarrow(p.sharpenName, "Fine");
    p.sharpenBlur = 11;
    p.sharpenAmount = 12;
    p.sharpenGain = 13;
    p.sharpenKernel = 14;
    LXStoreNarrow(p.outputRgb, "Wide RGB");
    LXStoreNarrow(p.outputGry, "Grey Out");
    p.render = 0x0103;
    LXStoreNarrow(p.toneFile, "tone.txt");

    const LXdevelopPreset d = LXDevelopPresetFromCapture(p);
    EXPECT_EQ(d.mode, 0x0101);
    EXPECT_EQ(d.iso, 800);
    EXPECT_EQ(d.hbin, 2);
    EXPECT_EQ(d.vbin, 3);
    // The record's parameter name is the developer set's tone-curve name, not the set's name.
    EXPECT_STREQ(d.parName, "Curve A");
    EXPECT_STREQ(d.parColor, "Sw");
    EXPECT_DOUBLE_EQ(d.parDens, 2.7);
    EXPECT_DOUBLE_EQ(d.parPush, 1.3);
    EXPECT_DOUBLE_EQ(d.parGamma, 2.4);
    // Two results are called parFactory: this one comes from the tone source (2), the one in the
    // options from the developer type (9).
    EXPECT_EQ(d.parFactory, 2);
    // The RGB name is expected; the grey one is filled differently so that a mix-up of the two
    // would show.
    EXPECT_STREQ(d.inputProfile, "Camera In");
    EXPECT_EQ(d.options.nobrightenAuto, 1);
    EXPECT_EQ(d.options.outputSixteen, 1);
    // Stays 0 although the brightness is 1.75: a value alone does not switch its flag on.
    EXPECT_EQ(d.options.brightenessSet, 0);
    EXPECT_EQ(d.options.darknessSet, 1);
    EXPECT_EQ(d.options.medianFilter, 1);
    EXPECT_EQ(std::memcmp(d.options.identify, "AU", 2), 0);
    // The macros take their arguments by reference, so the option fields are first copied into
    // ordinary, aligned variables.
    const double brightness = d.options.brightnessValue;
    const std::int16_t darkness = d.options.darknessValue;
    const std::int16_t saturation = d.options.saturationValue;
    // The threshold is the preset's wavelet value.
    const std::int16_t threshold = d.options.thresholdValue;
    const std::int16_t last = d.options.parFactory;
    EXPECT_DOUBLE_EQ(brightness, 1.75);
    EXPECT_EQ(d.options.interpolationValue, 3);
    EXPECT_EQ(darkness, 257);
    EXPECT_EQ(saturation, 16000);
    EXPECT_EQ(threshold, 12);
    EXPECT_EQ(d.options.medianValue, 4);
    EXPECT_EQ(last, 9);
    EXPECT_EQ(d.cropFlag, 1);
    EXPECT_EQ(d.changeResFlag, 1);
    EXPECT_DOUBLE_EQ(d.resolution, 240.5);
    EXPECT_EQ(d.resolutionUnit, 1);
    EXPECT_STREQ(d.sharpName, "Fine");
    EXPECT_EQ(d.sharpBlur, 11);
    EXPECT_EQ(d.sharpSharp, 12);
    EXPECT_EQ(d.sharpGain, 13);
    // The radius comes from the preset's kernel and sharpSharp from its amount; the four values 11
    // to 14 differ so that a swap is noticed.
    EXPECT_EQ(d.sharpRadius, 14);
    EXPECT_STREQ(d.outputProfile, "Wide RGB");
    EXPECT_EQ(d.intent, 0x0103);
    EXPECT_EQ(d.toneFile, "tone.txt");
}

TEST(PresetDevelop, FullLengthTextsStayTerminated)
{
    LXcapturePreset p;
    // With every byte an 'x' there is no terminator in any text field, so a copy that looked for
    // one would run on into the next field.
    std::memset(static_cast<void*>(&p), 'x', sizeof p);
    const LXdevelopPreset d = LXDevelopPresetFromCapture(p);
    // A fixed array keeps one byte for the terminator, so strlen must be exactly one less than its
    // size: more means it is not ended in time, less means text was lost.
    EXPECT_EQ(std::strlen(d.parName), sizeof d.parName - 1);
    EXPECT_EQ(std::strlen(d.parColor), sizeof d.parColor - 1);
    EXPECT_EQ(std::strlen(d.inputProfile), sizeof d.inputProfile - 1);
    EXPECT_EQ(std::strlen(d.sharpName), sizeof d.sharpName - 1);
    EXPECT_EQ(std::strlen(d.outputProfile), sizeof d.outputProfile - 1);
    // This text goes into a string object, which needs no room for a terminator, so the full width
    // of the field is kept.
    EXPECT_EQ(d.toneFile.size(), sizeof p.toneFile);
}
