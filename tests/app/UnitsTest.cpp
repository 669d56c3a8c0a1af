// Units of measure, both ways: internal values to texts in the user's units, and typed texts back.
#include <gtest/gtest.h>

#include "PrefsTestSupport.h"

namespace {

// The tests run against the one application object that wxGetApp() returns, so the unit
// preferences they set are shared state. SetUp loads the unit names and puts the preferences back
// to their fixed defaults before each body, and many expected values rest on those defaults.
// Resolutions are passed in pixels per millimetre: at 9.5 an inch is 9.5 x 25.4 = 241.3 pixels,
// the figure behind most of the tables.
class UnitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wxString err;
        // A fatal failure here makes gtest skip the test body, so no test runs without the names
        // that UnitName and ResolutionUnitName return.
        ASSERT_TRUE(app().SetupNames(err)) << err;  // the unit names
        LXAppPrefs::FillFixedDefaults(app(), app());
    }
    // Undoes a test's changes to m_dimensionUnit, m_resolutionUnit and the like, which would
    // otherwise reach later tests in the same process.
    void TearDown() override { LXAppPrefs::FillFixedDefaults(app(), app()); }
    static LXApp& app() { return wxGetApp(); }
};

}  // namespace

TEST_F(UnitsTest, LengthToPixels)
{
    struct Case {
        double length, resolution;
        int unit;
        std::int32_t want;
    };
    const Case cases[] = {
        {1.0, 9.5, 0, 241},     // 241.3 truncated
        {12.0, 9.5, 4, 40},     // 12 points: 40.2
        {2.0, 10.0, 1, 200},    // centimetres
        {7.0, 3.0, 2, 21},      // millimetres
        {1.0, 12.0, 3, 50},     // one pica: 50.8
        {123.9, 9.5, 5, 123},   // pixels
        {-0.0029, 9.5, 0, 0},   // -0.7 pixels truncates toward zero
        {-0.7, 9.5, 5, 0},
        {-1.0, 9.5, 0, -241},
        {1.0, 10.0, 0, 254},    // 10 x 25.4 is 253.99999999999997 in binary: still 254
        {1.0, -1.0, 0, 241},    // negative resolution: the preference's 9.5
        {1.0, 9.5, 9, 1},       // another unit: the length as it is
    };
    for (const Case& c : cases)
        EXPECT_EQ(app().LengthToPixels(c.length, c.resolution, c.unit), c.want)
            << c.length << " in unit " << c.unit << " at " << c.resolution;
    // With centimetres as the preference, 1.0 x 9.5 x 10 = 95; inches would give 241.
    app().m_dimensionUnit = 1;
    EXPECT_EQ(app().LengthToPixels(1.0, 9.5, -1), 95) << "negative unit: the preference";
}

// One value is read in two ways. As pixels, 95 at 9.5 per millimetre is 1.00 cm; as inches, 95 x
// 2.54 is 241.30 cm. In unit 5, pixels given as pixels lose their fraction (241.9 shows 241),
// while inches turned to pixels keep two decimals.
TEST_F(UnitsTest, FormatLengthAndInchLength)
{
    struct Case {
        double value, resolution;
        int unit;
        const char* fromPixels;
        const char* fromInches;
    };
    // fromPixels formats `value` pixels; fromInches formats `value` inches.
    const Case cases[] = {
        {241.0, 9.5, 0, "1.00", "241.00"},
        {241.0, 9.5, 5, "241", "58153.30"},
        {241.9, 9.5, 5, "241", "58370.47"},
        {95.0, 9.5, 1, "1.00", "241.30"},
        {19.0, 9.5, 2, "2.00", "482.60"},
        {24.13, 9.5, 3, "0.60", "144.78"},
        {241.3, 9.5, 4, "72.00", "17373.60"},
        {0.231 * 241.3, 9.5, 0, "0.23", "55.74"},  // plain two-decimal rounding: no 0.005 added
        {8.5, 9.5, 0, "0.04", "8.50"},
    };
    for (const Case& c : cases) {
        wxString text;
        app().FormatLength(c.value, c.resolution, c.unit, text);
        EXPECT_EQ(text, c.fromPixels) << c.value << " px, unit " << c.unit;
        // The unit comes before the resolution here, the reverse of FormatLength. Both are
        // numbers, so a swap would still compile.
        app().FormatInchLength(c.value, c.unit, c.resolution, text);
        EXPECT_EQ(text, c.fromInches) << c.value << " in, unit " << c.unit;
    }

    // No resolution given and a negative stored one: 9.5; no unit and a negative stored one: inches.
    app().m_displayResolution = -3.0;
    app().m_dimensionUnit = -1;
    wxString text;
    app().FormatLength(241.0, -1, -1, text);
    EXPECT_EQ(text, "1.00");
}

TEST_F(UnitsTest, ResolutionAndSizeTexts)
{
    wxString text;
    app().FormatResolutionValue(12.0, 0, text);
    EXPECT_EQ(text, "304.80");
    app().FormatResolutionValue(12.0, 1, text);
    EXPECT_EQ(text, "120.00");
    app().FormatResolutionValue(12.0, 2, text);
    EXPECT_EQ(text, "12.00");
    // A unit outside 0 to 2 must leave the caller's text alone, so the text starts with something
    // no conversion could produce.
    text = "unchanged";
    app().FormatResolutionValue(12.0, 3, text);
    EXPECT_EQ(text, "unchanged");
    // Converts from unit 0 to unit 1: 300 per inch / 2.54 = 118.11 per centimetre.
    app().FormatResolution(300.0, 0, 1, text);
    EXPECT_EQ(text, "118.11");

    // A letter page in inches at 12 pixels per millimetre, shown per millimetre.
    app().FormatSizeFromLengths(8.5, 11.0, text, 0, 12.0, 2);
    EXPECT_EQ(text, "8.50 x 11.00 @ 12.00");
    // The same page from its pixels: 2591 / 120 per centimetre = 21.59, and 12 x 25.4 = 304.80 per
    // inch.
    app().FormatSize(2591, 3353, 12.0, text, 1, 0);
    EXPECT_EQ(text, "21.59 x 27.94 @ 304.80");
    app().m_dimensionUnit = 5;
    app().m_resolutionUnit = 1;
    // With both units left out, the preferences decide: pixels for the size, per centimetre for
    // the resolution.
    app().FormatSize(640, 480, 9.5, text);
    EXPECT_EQ(text, "640 x 480 @ 95.00");
}

// Mode 0 is an inverted percentage (level 0 is 100, level 255 is 0), mode 1 the level held to
// 0-255, mode 2 a zone. Zone tenths are cut, not rounded: 76 x 10 / 255 = 2.98 shows as 2.9. The
// fixed form is padded on the left to four characters.
TEST_F(UnitsTest, Levels)
{
    struct Case {
        int level;
        int mode;
        const char* text;
        const char* fixed;
    };
    const Case cases[] = {
        {0, 0, "100", " 100"},  {0, 1, "0", "   0"},      {0, 2, "0.0", " 0.0"},
        {255, 0, "0", "   0"},  {255, 1, "255", " 255"},  {255, 2, "10.0", "10.0"},
        {128, 0, "50", "  50"}, {128, 1, "128", " 128"},  {128, 2, "5.0", " 5.0"},
        {76, 2, "2.9", " 2.9"}, {300, 1, "255", " 255"},  {-5, 0, "100", " 100"},
        {300, 2, "10.0", "10.0"},  // zone is held to 0-10
        {300, 7, "11.7", "11.7"},  // another mode: as zone, unheld
    };
    for (const Case& c : cases) {
        wxString text;
        app().FormatLevel(c.level, text, false, c.mode);
        EXPECT_EQ(text, c.text) << c.level << " mode " << c.mode;
        app().FormatLevel(c.level, text, true, c.mode);
        EXPECT_EQ(text, c.fixed) << c.level << " mode " << c.mode << " fixed width";
    }
    // Without a mode argument the preference applies: 17 stays 17, where a percentage would show
    // 93.
    app().m_intensityUnit = 1;
    wxString text;
    app().FormatLevel(17, text);
    EXPECT_EQ(text, "17");
}

TEST_F(UnitsTest, ParsingTypedValues)
{
    struct LevelCase {
        const char* text;
        int mode;
        int want;  // the level before is 77
    };
    // Parsing does not exactly reverse formatting: level 128 shows as 50 percent, but 50 percent
    // reads back as 127, while zone 5 gives 128. Numbers beyond the range are held to 0-255, and
    // text that is no number leaves the level as it was.
    const LevelCase levels[] = {
        {"100", 0, 0},  {"0", 0, 255}, {"50", 0, 127}, {"-5", 1, 0},  {"300", 1, 255},
        {"12.9", 1, 12}, {"5", 2, 128}, {"10", 2, 255}, {"abc", 1, 77}, {"", 0, 77},
        {"5", 9, 77},    // another mode leaves the level
        {" 5 ", 2, 128},
    };
    for (const LevelCase& c : levels) {
        // Reset for every case, because an unreadable text is recognised by this value surviving.
        int level = 77;
        app().ParseLevel(c.text, level, c.mode);
        EXPECT_EQ(level, c.want) << "'" << c.text << "' mode " << c.mode;
    }

    struct LengthCase {
        const char* text;
        double resolution;
        int unit;
        bool ok;
        double want;  // value before is -1
    };
    // Unlike LengthToPixels, the parsed length keeps its fraction: 1 inch gives 241.3. The return
    // value tells only whether the text was a number, so "3" in the unknown unit 8 returns true
    // and still leaves the value at -1. A decimal comma is refused outright instead of being read
    // as 2.
    const LengthCase lengths[] = {
        {"2.5", 10.0, 1, true, 250.0}, {"1", 9.5, 0, true, 241.3},  {"72", 9.5, 4, true, 241.3},
        {"6", 9.5, 3, true, 241.3},    {"4", 9.5, 2, true, 38.0},   {"33.5", 9.5, 5, true, 33.5},
        {"abc", 9.5, 0, false, -1.0},  {"2,5", 9.5, 0, false, -1.0}, {"3", 9.5, 8, true, -1.0},
        {"1", -1.0, 0, true, 241.3},
    };
    for (const LengthCase& c : lengths) {
        double value = -1.0;
        EXPECT_EQ(app().ParseLength(c.text, value, c.resolution, c.unit), c.ok) << c.text;
        EXPECT_NEAR(value, c.want, 1e-9) << c.text << " unit " << c.unit;
    }

    double r = -1.0;
    // Typed resolutions are turned into pixels per millimetre: 254 per inch / 25.4 = 10.
    EXPECT_TRUE(app().ParseResolution("254", r, 0));
    EXPECT_NEAR(r, 10.0, 1e-12);
    EXPECT_TRUE(app().ParseResolution("95", r, 1));
    EXPECT_NEAR(r, 9.5, 1e-12);
    r = 3.0;
    EXPECT_FALSE(app().ParseResolution("x", r, 2));
    EXPECT_EQ(r, 3.0);
}

TEST_F(UnitsTest, SizeToPixelsUsesThePreferenceUnits)
{
    app().m_dimensionUnit = 0;
    app().m_resolutionUnit = 0;
    double w = 8.5, h = 11.0, r = 254.0;
    // All three arguments are converted in place. The lengths need the converted resolution: 8.5 x
    // 25.4 x 10 = 2159, whereas the typed 254 would give a width 25.4 times too large.
    app().SizeToPixels(w, h, r);
    EXPECT_NEAR(r, 10.0, 1e-12);
    EXPECT_NEAR(w, 2159.0, 1e-9);
    EXPECT_NEAR(h, 2794.0, 1e-9);

    app().m_dimensionUnit = 5;  // pixels: lengths stay, the resolution is still converted
    app().m_resolutionUnit = 1;
    w = 100.0, h = 50.0, r = 95.0;
    app().SizeToPixels(w, h, r);
    EXPECT_EQ(w, 100.0);
    EXPECT_EQ(h, 50.0);
    EXPECT_NEAR(r, 9.5, 1e-12);
}

TEST_F(UnitsTest, UnitNames)
{
    wxString text = "Width in ";
    // With true the name is appended to the text, with false it replaces it; the return value is
    // the name alone either way. An unknown unit has an empty name, so replacing clears the text.
    EXPECT_EQ(app().UnitName(text, 3, true), "picas");
    EXPECT_EQ(text, "Width in picas");
    EXPECT_EQ(app().UnitName(text, 7, false), "");
    EXPECT_EQ(text, "");
    app().m_dimensionUnit = 1;
    EXPECT_EQ(app().UnitName(text), "cms");
    const char* resolutionNames[] = {"pixels/in", "pixels/cm", "pixels/mm", ""};
    for (int unit = 0; unit < 4; ++unit) {
        // Starts non-empty so that the last case, which has no name, shows that the old text is
        // really replaced.
        wxString t = "x";
        app().ResolutionUnitName(t, unit, false);
        EXPECT_EQ(t, resolutionNames[unit]);
    }
    const char* lengthNames[] = {"ins", "cms", "mms", "picas", "points", "pixels"};
    for (int unit = 0; unit < 6; ++unit) {
        wxString t;
        EXPECT_EQ(app().UnitName(t, unit, false), lengthNames[unit]);
    }
}
