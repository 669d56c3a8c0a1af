// The monitor profile: the colour folder, the standard profiles made when missing, the screen's
// profile, and the "ZPiccProfileTweak.icc" override. Profiles are made with LittleCMS here.
#include <climits>
#include <cstring>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "MonitorProfileSupport.h"

// SetUp leaves the screen's profile empty and the profile members cleared, so what is found
// afterwards in the application and in the colour folder comes from this one call.
TEST_F(MonitorProfileTest, MissingStandardProfilesAreMadeAndAPlainScreenIsSrgb)
{
    LXApp& app = wxGetApp();
    // The text is set beforehand so that an empty string afterwards proves SetupMonitorProfile
    // clears it on success and does not merely leave it alone.
    wxString err = "stale";
    app.SetupMonitorProfile(err);
    EXPECT_TRUE(err.empty());
    EXPECT_EQ(app.m_colorFolder, m_colorFolder);

    const wxString srgbPath = m_colorFolder + kLXSrgbProfileName;
    const wxString grayPath = m_colorFolder + kLXGrayProfileName;
    ASSERT_TRUE(wxFileExists(srgbPath));
    ASSERT_TRUE(wxFileExists(grayPath));
    LXKeepTestFile(srgbPath);
    LXKeepTestFile(grayPath);

    cmsHPROFILE srgb = cmsOpenProfileFromFile(srgbPath.fn_str(), "r");
    ASSERT_NE(srgb, nullptr);
    EXPECT_EQ(cmsGetColorSpace(srgb), cmsSigRgbData);
    EXPECT_EQ(cmsGetDeviceClass(srgb), cmsSigDisplayClass);
    // Mid grey of sRGB is about 21.4 % luminance.
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    // With the DBL formats RGB runs from 0 to 1 and Y is 1 for white. The sRGB curve turns 0.5
    // into ((0.5 + 0.055) / 1.055)^2.4, about 0.214. A linear curve would give 0.5 and a gamma of
    // 1.8 about 0.287, both far outside the tolerance.
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_NE(t, nullptr);
    const double grey[3] = {0.5, 0.5, 0.5};
    cmsCIEXYZ out{};
    cmsDoTransform(t, grey, &out, 1);
    EXPECT_NEAR(out.Y, 0.214, 0.01);
    cmsDeleteTransform(t);
    cmsCloseProfile(xyz);
    cmsCloseProfile(srgb);

    cmsHPROFILE gray = cmsOpenProfileFromFile(grayPath.fn_str(), "r");
    ASSERT_NE(gray, nullptr);
    EXPECT_EQ(cmsGetColorSpace(gray), cmsSigGrayData);
    // The curve belongs to the open profile: it must not be freed here, and it can be read only
    // until cmsCloseProfile below.
    auto* trc = static_cast<cmsToneCurve*>(cmsReadTag(gray, cmsSigGrayTRCTag));
    ASSERT_NE(trc, nullptr);
    // LittleCMS returns -1 when the curve strays too far from a pure power law for the given
    // precision, so this checks the shape of the curve as well as its exponent.
    EXPECT_NEAR(cmsEstimateGamma(trc, 0.01), 2.2, 0.02);
    cmsCloseProfile(gray);

    EXPECT_EQ(app.m_rgbProfileName, kLXSrgbProfileName);
    EXPECT_EQ(app.m_srgbProfileName, "") << "the monitor profile already is the sRGB profile";
    EXPECT_EQ(app.m_grayProfileName, kLXGrayProfileName);
    const std::vector<std::uint8_t> srgbBytes = ReadBytes(srgbPath);
    EXPECT_EQ(app.m_profileData, srgbBytes);
    EXPECT_EQ(app.m_rgbProfileSize, static_cast<std::int32_t>(srgbBytes.size()));
    // In an ICC header the device class starts at byte 12, followed by the colour space and the
    // connection space, four bytes each, and the creation date. The 24 bytes compared here run to
    // the end of that date; the next check spells out the first twelve.
    EXPECT_EQ(std::memcmp(app.m_profileHeaders[1], srgbBytes.data() + 12, 24), 0);
    EXPECT_EQ(std::memcmp(app.m_profileHeaders[1], "mntrRGB XYZ ", 12), 0);
}

TEST_F(MonitorProfileTest, StandardProfilesAreCheckedByAnOutsideReader)
{
    LX_REQUIRE_TOOL("exiftool");
    wxString err;
    wxGetApp().SetupMonitorProfile(err);
    for (const char* name : {kLXSrgbProfileName, kLXGrayProfileName}) {
        const wxString path = m_colorFolder + name;
        // With -s3 exiftool prints bare values, one to a line, so the expected text depends on the
        // order in which the tags are asked for.
        const LXToolResult r = LXRunTool({"exiftool", "-s3", "-ProfileClass", "-ColorSpaceData",
                                          "-ProfileDescription", "-ProfileVersion", std::string(path.utf8_str())});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // The loop variable is a plain char pointer, so the text has to be compared; == would only
        // compare addresses.
        if (std::strcmp(name, kLXSrgbProfileName) == 0)
            EXPECT_EQ(r.output, "Display Device Profile\nRGB\nsRGB Color Space Profile\n2.1.0\n");
        else
            EXPECT_EQ(r.output, "Display Device Profile\nGRAY\nGray Gamma 2.2\n2.1.0\n");
    }
}

// An RGB profile is put under the grey profile's name. Its colour space is wrong for that name,
// and still the file must come back byte for byte: being present is enough to be kept.
TEST_F(MonitorProfileTest, PresentProfilesAreNeverReplaced)
{
    // The setup call has not run yet, so the test makes the folder itself, with the missing
    // parents.
    wxFileName::Mkdir(m_colorFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const std::vector<std::uint8_t> own = MakeWideRgbProfile(1.8);
    WriteBytes(m_colorFolder + kLXGrayProfileName, own);  // whatever the user keeps under that name
    wxString err;
    wxGetApp().SetupMonitorProfile(err);
    EXPECT_EQ(ReadBytes(m_colorFolder + kLXGrayProfileName), own);
}

// Two calls in a row on the same application: the second must replace the name and bytes that the
// first one left behind, not just fill empty members.
TEST_F(MonitorProfileTest, TheDisplaysOwnProfileDescribesTheMonitor)
{
    LXApp& app = wxGetApp();
    m_screen = MakeWideRgbProfile(1.8);
    ASSERT_FALSE(m_screen.empty());
    wxString err;
    app.SetupMonitorProfile(err);
    EXPECT_EQ(app.m_rgbProfileName, kLXDisplayProfileName);
    EXPECT_EQ(app.m_srgbProfileName, kLXSrgbProfileName);
    EXPECT_EQ(ReadBytes(m_colorFolder + kLXDisplayProfileName), m_screen)
        << "the screen's profile can be loaded by name from the colour folder";
    EXPECT_EQ(app.m_profileData, m_screen);
    EXPECT_EQ(app.m_rgbProfileSize, static_cast<std::int32_t>(m_screen.size()));

    // A display publishing something that is no ICC profile counts as sRGB.
    m_screen.assign(300, 0x41);
    // The 300 bytes are more than the 128 of an ICC header, so it is their content that rules them
    // out. The display name of the first call gives way to the sRGB name.
    app.SetupMonitorProfile(err);
    EXPECT_EQ(app.m_rgbProfileName, kLXSrgbProfileName);
    EXPECT_EQ(app.m_profileData, ReadBytes(m_colorFolder + kLXSrgbProfileName));
}

TEST_F(MonitorProfileTest, TheOverrideReplacesNameAndBytes)
{
    LXApp& app = wxGetApp();
    // The screen has a valid profile of its own here, so the override must win over it and not
    // just fill a gap.
    m_screen = MakeWideRgbProfile(1.8);
    const std::vector<std::uint8_t> tweak = MakeWideRgbProfile(2.6);
    // If both profiles had the same bytes, the checks below could not tell which of them was
    // loaded.
    ASSERT_NE(tweak, m_screen);
    wxFileName::Mkdir(m_colorFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    WriteBytes(m_colorFolder + kLXProfileTweakName, tweak);

    wxString err;
    app.SetupMonitorProfile(err);
    EXPECT_TRUE(err.empty());
    EXPECT_EQ(app.m_rgbProfileName, kLXProfileTweakName);
    EXPECT_EQ(app.m_srgbProfileName, kLXSrgbProfileName);
    EXPECT_EQ(app.m_profileData, tweak) << "the override's own bytes, not the screen's";
    EXPECT_EQ(app.m_rgbProfileSize, static_cast<std::int32_t>(tweak.size()));

    // An override that is no profile: its name still stands, but nothing is loaded.
    WriteBytes(m_colorFolder + kLXProfileTweakName, std::vector<std::uint8_t>(200, 7));
    // The bytes of the first call must go as well. There is no fallback to the screen's profile,
    // which is still valid, and the error text stays empty, so a caller sees this case only by the
    // size of 0.
    app.SetupMonitorProfile(err);
    EXPECT_TRUE(err.empty());
    EXPECT_EQ(app.m_rgbProfileName, kLXProfileTweakName);
    EXPECT_EQ(app.m_rgbProfileSize, 0);
    EXPECT_TRUE(app.m_profileData.empty());
}

// The screen is read through the reader the window library installs; a program without one (no
// display) has no screen profile, and a test's provider stands before the reader.
TEST_F(MonitorProfileTest, TheScreenIsReadThroughTheInstalledReader)
{
    // The two sources differ in gamma, so the returned bytes show which of them was asked.
    const std::vector<std::uint8_t> fromReader = MakeWideRgbProfile(2.2);
    m_screen = MakeWideRgbProfile(1.8);
    struct Case {
        const char* what;
        bool provider, reader;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {"neither: no screen profile", false, false, {}},
        {"the reader alone", false, true, fromReader},
        {"the provider before the reader", true, true, m_screen},
        {"the provider alone", true, false, m_screen},
    };
    // Both hooks are set again on every pass, an empty function standing for none, so a case
    // cannot inherit a hook from the one before.
    for (const Case& c : cases) {
        LXSetScreenProfileProvider(c.provider ? LXScreenProfileProvider([this] { return m_screen; })
                                              : LXScreenProfileProvider());
        LXSetDisplayProfileReader(c.reader ? LXScreenProfileProvider([&fromReader] { return fromReader; })
                                           : LXScreenProfileProvider());
        EXPECT_EQ(LXScreenIccProfile(), c.expected) << c.what;
    }
    LXSetDisplayProfileReader({});

    // With the reader's profile the application describes the monitor by the display's own name.
    LXSetScreenProfileProvider({});
    LXSetDisplayProfileReader([&fromReader] { return fromReader; });
    LXApp& app = wxGetApp();
    wxString err;
    app.SetupMonitorProfile(err);
    // TearDown clears only the provider, so the test has to take the reader out itself. The lambda
    // also refers to a local vector, which is gone once the test returns.
    LXSetDisplayProfileReader({});
    EXPECT_EQ(app.m_rgbProfileName, kLXDisplayProfileName);
    EXPECT_EQ(app.m_profileData, fromReader);
}
