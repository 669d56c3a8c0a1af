// The built-in contents of the tables, checked in the written files at their offsets, and the
// table-specific operations.
#include <sys/stat.h>

#include "ground/platform/LXNarrowText.h"
#include "engine/settings/LXCaptureSet.h"
#include "engine/settings/LXCropSet.h"
#include "engine/settings/LXCustomMeta.h"
#include "engine/settings/LXDeveloperSet.h"
#include "engine/settings/LXFolderSet.h"
#include "engine/settings/LXGraphicSet.h"
#include "engine/settings/LXIptcMetaList.h"
#include "engine/settings/LXMeasureSet.h"
#include "engine/settings/LXRangeSet.h"
#include "engine/settings/LXSharpenSet.h"
#include "tests/settings/SetTestSupport.h"

TEST_F(SetFilesTest, DeveloperCatalogueOrderToneCodesAndFind)
{
    LXDeveloperSetList t(m_prefs);
    ASSERT_TRUE(t.Load());
    // Name and tone code of each of the 30 sets, in catalogue order.
    const char* const expected[30][2] = {
        {"Standard", "2710"}, {"Commercial", "2010"}, {"World Wide Web", "2510"},
        {"ICC - Linear", "4010"}, {"ICC - Lo Density", "1810"}, {"ICC - Md Density", "2010"},
        {"ICC - Hi Density", "2610"}, {"Portrait 2.5 : 1 Cool", "2510"},
        {"Portrait 2.5 : 1 Warm", "2510"}, {"Portrait 2.5 : 1", "2510"},
        {"Portrait 2.2 : 1 Monochrome", "2210"}, {"Print Press - Newsprint", "1510"},
        {"Print Press - Calendared", "1610"}, {"Print Press - Coated Web", "2010"},
        {"Print Press - Sheet Fed", "1810"}, {"RA4 Printer - Glossy", "2510"},
        {"RA4 Printer - Matte", "2510"}, {"InkJet - Glossy", "2510"}, {"InkJet - Matte", "2510"},
        {"InkJet - Watercolor", "2010"}, {"Fuji Pictro - Glossy", "2510"},
        {"Fuji Pictro - Matte", "2510"}, {"DyeSub - Glossy", "2510"}, {"DyeSub - Matte", "2510"},
        {"Fundus - RF", "2015"}, {"Fundus - FA", "1322"}, {"Fundus - RGB", "2506"},
        {"Mono - Studio", "2506"}, {"Mono - Field", "2810"}, {"Mono - Linear", "30-5"}};
    const std::vector<std::uint8_t> file = ReadBytes(PrefsFile("ZP_Factory_V00Data.bin"));
    ASSERT_EQ(file.size(), 30u * 246);
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(expected[i][0]);
        EXPECT_EQ(TextAt(file, 246 * i, 32), expected[i][0]);
        EXPECT_EQ(TextAt(file, 246 * i + 32, 16), expected[i][1]);
        EXPECT_EQ(TextAt(file, 246 * i + 48, 16), "");  // tone-curve name empty
        EXPECT_EQ(At<double>(file, 246 * i + 94), 1.0);
        EXPECT_EQ(At<double>(file, 246 * i + 94 + 32), 3.0);
        EXPECT_EQ(At<double>(file, 246 * i + 134), 0.0);
        EXPECT_EQ(At<double>(file, 246 * i + 134 + 32), 3.0);
    }
    // Set 10: "Portrait 2.5 : 1", colour "Ln", density 2.5, medium alternatives 2.5 and 1.0.
    EXPECT_EQ(TextAt(file, 246 * 9 + 64, 4), "Ln");
    EXPECT_EQ(At<double>(file, 246 * 9 + 68), 2.5);
    EXPECT_EQ(At<double>(file, 246 * 9 + 84), 2.2);
    // "Mono - Linear": density 4.0 in use with medium 3.0, push 0.0, gamma 1.0.
    EXPECT_EQ(At<double>(file, 246 * 29 + 68), 4.0);
    EXPECT_EQ(At<double>(file, 246 * 29 + 76), 0.0);
    EXPECT_EQ(At<double>(file, 246 * 29 + 84), 1.0);
    EXPECT_EQ(At<double>(file, 246 * 29 + 94 + 16), 3.0);
    EXPECT_EQ(At<double>(file, 246 * 29 + 134 + 16), -0.5);

    EXPECT_EQ(t.Find("Standard"), t.Item(0));
    EXPECT_EQ(t.Find("standard"), nullptr);
    EXPECT_EQ(t.Find("Portrait 2.5:1"), nullptr);
    EXPECT_EQ(t.Find("Portrait 2.5 : 1"), t.Item(9));
    EXPECT_EQ(t.Item(30), nullptr);
    EXPECT_EQ(t.Item(-1), nullptr);
}

TEST_F(SetFilesTest, DeveloperLoadReplacesWhateverTheFileHeld)
{
    const wxString path = PrefsFile("ZP_Factory_V00Data.bin");
    WriteBytes(path, std::vector<std::uint8_t>(1000, 'x'));
    {
        LXDeveloperSetList t(m_prefs);
        ASSERT_TRUE(t.Load());
        EXPECT_EQ(t.Count(), 30);
        WriteBytes(path, {});
    }
    // Released: the file is written again.
    EXPECT_EQ(FileSize(path), 7380);
}

TEST_F(SetFilesTest, CaptureDefaultsCarryTheirPresets)
{
    LXCaptureProfileNames profiles;
    profiles.monitor = "Screen.icc";
    profiles.grey = "Gray Gamma 22.icc";
    profiles.defaultOutput = "sRGB Color Space Profile.icm";
    {
        LXCaptureSetList t(m_prefs, profiles);
        ASSERT_TRUE(t.Load());
        EXPECT_EQ(t.DeveloperCount(), 30);
    }
    const std::vector<std::uint8_t> f = ReadBytes(PrefsFile("ZP_Capture_V00Data.bin"));
    ASSERT_EQ(f.size(), 10422u);
    const char* const setNames[6] = {"Default", "Fundus", "Printing", "Portrait", "Mono",
                                     "Multispectral"};
    for (int s = 0; s < 6; ++s) {
        EXPECT_EQ(TextAt(f, 1737 * s, 32), setNames[s]);
        EXPECT_EQ(At<std::int16_t>(f, 1737 * s + 32), s == 0 ? 1 : 0);
        EXPECT_EQ(At<std::int16_t>(f, 1737 * s + 34), 0);
    }
    // "Default" / "Linear", the active preset: RGB, ISO 100, 1 x 1, the scene as it is: the
    // identity tone curve (density 3.0, push -0.5) and neutral colour.
    const std::size_t p = 36;
    EXPECT_EQ(TextAt(f, p, 8), "Linear");
    EXPECT_EQ(At<std::int16_t>(f, p + 8), 0);
    EXPECT_EQ(At<std::int16_t>(f, p + 10), 100);
    EXPECT_EQ(At<std::int16_t>(f, p + 12), 1);
    EXPECT_EQ(At<std::int16_t>(f, p + 14), 1);
    EXPECT_EQ(TextAt(f, p + 16, 32), "ICC - Linear");
    EXPECT_EQ(TextAt(f, p + 16 + 32, 16), "30-5");
    EXPECT_EQ(TextAt(f, p + 16 + 48, 16), "30-5");
    EXPECT_EQ(TextAt(f, p + 16 + 64, 4), "Ln");
    EXPECT_EQ(At<double>(f, p + 16 + 68), 3.0);
    EXPECT_EQ(At<double>(f, p + 16 + 76), -0.5);
    EXPECT_EQ(At<double>(f, p + 16 + 84), 2.2);
    EXPECT_EQ(At<std::int16_t>(f, p + 16 + 92), 0);
    EXPECT_EQ(TextAt(f, p + 190, 36), "Screen.icc");
    EXPECT_EQ(TextAt(f, p + 226, 36), "None");
    EXPECT_EQ(At<double>(f, p + 282), 1.0);
    EXPECT_EQ(TextAt(f, p + 308, 32), "ICC - Linear");
    EXPECT_EQ(At<std::int16_t>(f, p + 345), 0);
    EXPECT_EQ(At<double>(f, p + 347), 12.0);
    EXPECT_EQ(f[p + 355], 2);
    EXPECT_EQ(TextAt(f, p + 356, 32), "None");
    EXPECT_EQ(TextAt(f, p + 393, 36), "sRGB Color Space Profile.icm");
    EXPECT_EQ(TextAt(f, p + 429, 36), "None");
    EXPECT_EQ(TextAt(f, p + 465, 36), "None");
    EXPECT_EQ(TextAt(f, p + 503, 32), "None");
    // "Comm": "Commercial" with the tone-curve name 2010.
    EXPECT_EQ(TextAt(f, 603, 8), "Comm");
    EXPECT_EQ(TextAt(f, 603 + 16, 32), "Commercial");
    EXPECT_EQ(TextAt(f, 603 + 16 + 48, 16), "2010");
    EXPECT_EQ(TextAt(f, 603 + 16 + 64, 4), "Nn");
    EXPECT_EQ(TextAt(f, 603 + 308, 32), "Commercial");
    // "Port" copies developer set "Portrait 2.5 : 1" but carries the colour code "Sn".
    EXPECT_EQ(TextAt(f, 1170, 8), "Port");
    EXPECT_EQ(TextAt(f, 1170 + 16, 32), "Portrait 2.5 : 1");
    EXPECT_EQ(TextAt(f, 1170 + 16 + 64, 4), "Sn");
    // "Fundus" / "RF": grey, ISO 200, presetFlag 1.
    const std::size_t rf = 1737 + 603;
    EXPECT_EQ(TextAt(f, rf, 8), "RF");
    EXPECT_EQ(At<std::int16_t>(f, rf + 8), 1);
    EXPECT_EQ(At<std::int16_t>(f, rf + 10), 200);
    EXPECT_EQ(f[rf + 340], 1);
    // "Mono" / "Studio": input grey is the grey profile.
    EXPECT_EQ(TextAt(f, 1737 * 4 + 36 + 226, 36), "Gray Gamma 22.icc");
    // The three "Multispectral" presets: change 1, 600 pixels per inch.
    for (int k = 0; k < 3; ++k) {
        const std::size_t m = 1737 * 5 + 36 + 567 * k;
        EXPECT_EQ(At<std::int16_t>(f, m + 345), 1);
        EXPECT_EQ(At<double>(f, m + 347), 600.0);
        EXPECT_EQ(f[m + 355], 0);
        EXPECT_EQ(TextAt(f, m + 308, 32), "Multispectral");
    }
}

// Every built-in preset's density and push, in use and as its low, medium and high steps, lie
// within the capture bar's ranges: density 1.0 to 3.0, stored push -0.5 to 3.0. Once the "Linear"
// preset carried the low and high density steps 0.0 of "ICC - Linear" (its buttons set density
// 0.0), and the presets of "Mono - Linear" its density 4.0.
TEST_F(SetFilesTest, BuiltInPresetsLieWithinTheBarsRanges)
{
    LXCaptureSetList t(m_prefs);
    ASSERT_TRUE(t.Load());
    ASSERT_EQ(t.Count(), 6);
    for (std::int16_t s = 0; s < t.Count(); ++s)
        for (const LXcapturePreset& p : t.Item(s)->preset) {
            SCOPED_TRACE(std::string(t.Item(s)->name) + " / " + p.name);
            const LXdeveloperSet& d = p.developer;
            EXPECT_TRUE(LXDensityInRange(d.density)) << d.density;
            EXPECT_TRUE(LXPushInRange(d.push)) << d.push;
            for (int k = 1; k <= 3; ++k) {
                EXPECT_TRUE(LXDensityInRange(d.densityGroup[k])) << "density step " << k << ": " << d.densityGroup[k];
                EXPECT_TRUE(LXPushInRange(d.pushGroup[k])) << "push step " << k << ": " << d.pushGroup[k];
            }
        }
    // The "Linear" preset keeps the scene as it is: its steps are its medium one.
    const LXdeveloperSet& linear = t.Item(0)->preset[0].developer;
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(LXField(linear.densityGroup[k]), 3.0);
}

TEST_F(SetFilesTest, AnInvalidCaptureFileIsKeptAsBadBeforeTheDefaultsAreWritten)
{
    const wxString path = PrefsFile("ZP_Capture_V00Data.bin");
    // An earlier damaged file is already kept: the new one takes the next name.
    const std::vector<std::uint8_t> earlier(100, 0x5A);
    WriteBytes(path + ".bad", earlier);
    std::vector<std::uint8_t> user(1737 * 3 + 1);
    std::memcpy(user.data(), "My own set", 10);
    WriteBytes(path, user);
    {
        LXCaptureSetList t(m_prefs);
        EXPECT_TRUE(t.Load());
        EXPECT_EQ(t.Count(), 6);
    }
    EXPECT_EQ(FileSize(path), 10422);
    EXPECT_EQ(ReadBytes(path + ".bad"), earlier);
    EXPECT_EQ(ReadBytes(path + ".bad1"), user);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Settings File");
    EXPECT_TRUE(m_dialogs.Requests()[0].text.Contains("ZP_Capture_V00Data.bin.bad1"));
    // The rebuilt file is then read as it is.
    m_dialogs.Clear();
    LXCaptureSetList again(m_prefs);
    EXPECT_TRUE(again.Load());
    EXPECT_TRUE(m_dialogs.Requests().empty());

    // Damaged and read-only: the user's file stays where it is and nothing is written.
    WriteBytes(path, user);
    ASSERT_EQ(::chmod(path.fn_str(), 0444), 0);
    LXCaptureSetList readOnly(m_prefs);
    EXPECT_FALSE(readOnly.Load());
    EXPECT_EQ(ReadBytes(path), user);
    EXPECT_FALSE(wxFileExists(path + ".bad2"));
}

TEST_F(SetFilesTest, CaptureTableRefusesToLoadWithoutDeveloperSets)
{
    // The developer file cannot be written (a folder is in its place): no capture file at all.
    ASSERT_TRUE(wxMkdir(PrefsFile("ZP_Factory_V00Data.bin")));
    LXCaptureSetList t(m_prefs);
    EXPECT_FALSE(t.Load());
    EXPECT_EQ(t.Count(), 0);
    EXPECT_FALSE(wxFileExists(PrefsFile("ZP_Capture_V00Data.bin")));
}

TEST_F(SetFilesTest, CustomDefaults)
{
    LXCustomMetaList t(m_prefs);
    ASSERT_TRUE(t.Load());
    const std::vector<std::uint8_t> f = ReadBytes(PrefsFile("ZP_Custom_V00Data.bin"));
    ASSERT_EQ(f.size(), 6485u);
    const char* const names[5] = {"File Info Default", "Portrait Photographer ",
                                  "Commercial Photographer ", "Fundus Photographer",
                                  "Cultural Heritage Default"};
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(TextAt(f, 1297 * s + 2, 32), names[s]);
        EXPECT_EQ(At<std::int16_t>(f, 1297 * s), s == 0 ? 1 : 0);
        EXPECT_EQ(f[1297 * s + 34], 1);  // built-in
        EXPECT_EQ(f[1297 * s + 35], 1);  // Assign Date
        EXPECT_EQ(f[1297 * s + 36], 0);  // Elapsed Time
    }
    // Entry 2 "Caption" allows 2000 characters, entry 15 "Urgency" one.
    EXPECT_EQ(TextAt(f, 37 + 45 * 2 + 4, 32), "Caption");
    EXPECT_EQ(At<std::int16_t>(f, 37 + 45 * 2 + 2), 2000);
    EXPECT_EQ(At<std::int16_t>(f, 37 + 45 * 15), 15);
    EXPECT_EQ(At<std::int16_t>(f, 37 + 45 * 15 + 2), 1);
    // The "Fundus Photographer" set shows these nine labels in positions 1 to 9.
    const LXcustomMeta* fundus = t.Item(3);
    ASSERT_NE(fundus, nullptr);
    const char* const firstNine[9] = {"Patient Last Name", "Patient First Name", "Patient ID#",
                                      "Physician", "Notes", "Diagnosis", "Procedure Date",
                                      "Instructions", "Institution"};
    for (int order = 1; order <= 9; ++order) {
        int found = -1;
        for (int e = 0; e < 28; ++e)
            if (fundus->fields[e].Order == order)
                found = e;
        ASSERT_GE(found, 0) << order;
        EXPECT_STREQ(fundus->fields[found].Label, firstNine[order - 1]);
    }
    EXPECT_EQ(fundus->fields[16].Keep, 1);
    EXPECT_EQ(fundus->fields[14].Phone, 1);
}

TEST_F(SetFilesTest, IptcWorkingSetSlotRuleAndCurrentIndex)
{
    const wxString path = PrefsFile("ZP_IPTC_V00Data.bin");
    LXIptcMetaList t(m_prefs);
    ASSERT_TRUE(t.Load());
    std::vector<std::uint8_t> f = ReadBytes(path);
    ASSERT_EQ(f.size(), 3486u);
    EXPECT_EQ(At<std::int16_t>(f, 32), 1);
    EXPECT_EQ(TextAt(f, 34, 32), "Current");
    EXPECT_EQ(At<std::int16_t>(f, 66), 1);
    for (std::size_t i = 68; i < f.size(); ++i)
        ASSERT_EQ(f[i], 0) << i;

    LXiptcMeta& rec = *t.Item(0);
    const wxString byline(32, 'B');
    LXSetIptcField(rec, 1, "Title");
    LXSetIptcField(rec, 0, byline);  // fills its slot: no terminator
    LXSetIptcField(rec, 12, wxString(300, 'H'));
    LXSetIptcField(rec, 6, "2026");
    rec.m_urgency = 5;
    LXSetIptcField(rec, 15, "9");  // not a text field: ignored
    ASSERT_TRUE(t.Write());
    f = ReadBytes(path);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[68]), 32), std::string(32, 'B'));
    EXPECT_EQ(TextAt(f, 100, 32), "Title");
    EXPECT_EQ(TextAt(f, 2556, 256), std::string(254, 'H'));
    EXPECT_EQ(f[2556 + 254], 0);
    EXPECT_EQ(TextAt(f, 2356, 8), "2026");
    EXPECT_EQ(At<std::int16_t>(f, 3100), 5);
    EXPECT_EQ(LXGetIptcField(rec, 0), byline);
    EXPECT_EQ(LXGetIptcField(rec, 1), "Title");
    EXPECT_EQ(LXGetIptcField(rec, 12).length(), 254u);
    // A Day Entered slot full of 8 characters followed by the City reads as 8 characters.
    LXSetIptcField(rec, 6, "123456789");
    LXSetIptcField(rec, 7, "Town");
    EXPECT_EQ(LXGetIptcField(rec, 6), "12345678");
    EXPECT_EQ(LXGetIptcField(rec, 27), "");

    // Named sets: FindByName is exact; CurrentIndex flags record 0 when none is flagged.
    LXiptcMeta named = rec;
    LXStoreNarrow(named.m_name, "Studio A");
    named.m_current = 0;
    t.Append(named);
    EXPECT_EQ(t.FindByName("Studio A"), 1);
    EXPECT_EQ(t.FindByName("studio a"), -1);
    t.Item(0)->m_current = 0;
    EXPECT_EQ(t.CurrentIndex(), 0);
    EXPECT_EQ(+t.Item(0)->m_current, 1);
    t.SetCurrent(1);
    EXPECT_EQ(t.CurrentIndex(), 1);
    EXPECT_EQ(+t.Item(0)->m_current, 0);
}

TEST_F(SetFilesTest, RangeDefaultsAndSelectByName)
{
    const wxString path = PrefsFile("ZP_Meter_V00Data.bin");
    std::uint16_t out[kLXMeterRangeValues] = {};
    {
        LXRangeSetList t(m_prefs);
        ASSERT_TRUE(t.Load());
        for (std::int16_t i = 0; i < t.Count(); ++i) {
            EXPECT_EQ(+t.Item(i)->current, 0);
            EXPECT_EQ(+t.Item(i)->fixed, 1);
        }
        EXPECT_EQ(t.CurrentIndex(), 0);
        EXPECT_FALSE(t.SelectByName("", out));
        EXPECT_FALSE(t.SelectByName("standard", out));
        // A second set of the same name: the first one is selected.
        LXrangeSet dup = *t.Item(3);
        LXStoreNarrow(dup.name, "Standard");
        t.Append(dup);
        EXPECT_TRUE(t.SelectByName("Standard", out));
        EXPECT_EQ(t.CurrentIndex(), 0);
        EXPECT_EQ(+t.Item(26)->current, 0);
        t.Clear();
        ASSERT_TRUE(t.Read());  // drop the duplicate; the selection is made again below
        EXPECT_TRUE(t.SelectByName("Standard", out));
    }
    const std::uint16_t low[7] = {1, 15, 58, 113, 186, 232, 241};
    const std::uint16_t high[7] = {14, 28, 68, 126, 196, 240, 255};
    const std::uint16_t blue[7] = {255, 255, 255, 0, 0, 0, 0};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(out[i], low[i]);
        EXPECT_EQ(out[7 + i], high[i]);
        EXPECT_EQ(out[28 + i], blue[i]);
    }
    // The release stored the selection: current 1 on set 1 only.
    const std::vector<std::uint8_t> f = ReadBytes(path);
    ASSERT_EQ(f.size(), 2756u);
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(At<std::int16_t>(f, 106 * i), i == 0 ? 1 : 0) << i;
    EXPECT_EQ(TextAt(f, 106 * 9 + 2, 32), "Portrait 2.5 : 1");
    EXPECT_EQ(At<std::uint16_t>(f, 106 * 9 + 64 + 2 * 2), 48);  // scheme 3
    EXPECT_EQ(TextAt(f, 106 * 25 + 2, 32), "Multispectral");
}

TEST_F(SetFilesTest, MeasureDefaultsAndGridCorners)
{
    LXMeasureSetList t(m_prefs);
    ASSERT_TRUE(t.Load());
    EXPECT_STREQ(t.Item(0)->name, "Set 1");
    EXPECT_STREQ(t.Item(9)->name, "Set 10");
    EXPECT_EQ(+t.Item(0)->current, 1);
    EXPECT_EQ(+t.Item(1)->current, 0);

    std::int32_t xs[4] = {}, ys[4] = {};
    EXPECT_EQ(t.GetGridCorners(0, 1000, 750, xs, ys), kLXNoNextSet);
    const std::int32_t ex[4] = {80, 920, 920, 80}, ey[4] = {60, 60, 690, 690};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(xs[i], ex[i]);
        EXPECT_EQ(ys[i], ey[i]);
    }
    struct Case {
        std::int16_t stored;
        int result;
    };
    // A next-set value of 1 names the first set; 0 or below names none.
    for (const Case& c : {Case{3, 2}, Case{1, 0}, Case{0, kLXNoNextSet}, Case{-4, kLXNoNextSet}}) {
        t.Item(1)->nextSet = c.stored;
        EXPECT_EQ(t.GetGridCorners(1, 10, 10, xs, ys), c.result) << c.stored;
    }
    // Exactly x.5 pixels rounds up.
    t.Item(2)->ax = 0.25;
    t.Item(2)->ay = 0.75;
    EXPECT_EQ(t.GetGridCorners(2, 10, 10, xs, ys), kLXNoNextSet);
    EXPECT_EQ(xs[0], 3);
    EXPECT_EQ(ys[0], 8);
    // An index out of range leaves the outputs alone.
    xs[0] = -7;
    EXPECT_EQ(t.GetGridCorners(10, 100, 100, xs, ys), kLXNoNextSet);
    EXPECT_EQ(xs[0], -7);
}

TEST_F(SetFilesTest, SmallTableDefaults)
{
    {
        LXCropSetList t(m_prefs);
        ASSERT_TRUE(t.Load());
        const double lengths[10][2] = {{8, 10}, {8, 10}, {8, 10}, {5, 7},  {3, 5},
                                       {11, 14}, {10, 8}, {7, 5},  {5, 3}, {14, 11}};
        for (std::int32_t i = 0; i < 10; ++i) {
            EXPECT_EQ(+t.Item(i)->current, i == 0 ? 1 : 0);
            EXPECT_EQ(+t.Item(i)->widthLength, lengths[i][0]);
            EXPECT_EQ(+t.Item(i)->heightLength, lengths[i][1]);
        }
        const std::vector<std::uint8_t> f = ReadBytes(PrefsFile("ZP_Crop_V00Data.bin"));
        EXPECT_EQ(At<std::int16_t>(f, 34), 1);
        EXPECT_EQ(At<std::int16_t>(f, 36), 2048);
        EXPECT_EQ(At<double>(f, 60), 1.0);
        EXPECT_EQ(At<double>(f, 84), 12.0);
    }
    {
        LXSharpenSetList t(m_prefs);
        ASSERT_TRUE(t.Load());
        const std::vector<std::uint8_t> f = ReadBytes(PrefsFile("ZP_Sharpen_V00Data.bin"));
        EXPECT_EQ(TextAt(f, 2, 32), "Default 0/4/200/4");
        EXPECT_EQ(At<std::int16_t>(f, 0), 1);
        EXPECT_EQ(At<std::int16_t>(f, 44 + 38), 400);
        EXPECT_EQ(At<std::int16_t>(f, 88 + 40), 6);
        EXPECT_EQ(At<std::int16_t>(f, 88), 0);
    }
    {
        LXGraphicSetList t(m_prefs);
        ASSERT_TRUE(t.Load());
        const std::vector<std::uint8_t> f = ReadBytes(PrefsFile("ZP_Overlay_V00Data.bin"));
        EXPECT_EQ(At<std::int16_t>(f, 0), 1);
        EXPECT_EQ(TextAt(f, 2, 32), "Default");
        EXPECT_EQ(At<std::int16_t>(f, 34), 480);
        EXPECT_EQ(f[42], 1);
        EXPECT_EQ(TextAt(f, 44, 64), "Default");
    }
    {
        LXFolderSetList t(m_prefs);
        ASSERT_TRUE(t.Load(kLXFileFolders));
        const wxString root = LXDefaultPicturesRoot();
        EXPECT_TRUE(root.EndsWith("/ZUZozorivo/"));
        EXPECT_EQ(LXLoadNarrow(t.Item(0)->folder), root);
        EXPECT_EQ(+t.Item(0)->current, 1);
        // The name slot holds at most 31 bytes and stays terminated.
        EXPECT_LT(std::strlen(t.Item(0)->name), 32u);
        EXPECT_TRUE(root.StartsWith(LXLoadNarrow(t.Item(0)->name)));
    }
}
