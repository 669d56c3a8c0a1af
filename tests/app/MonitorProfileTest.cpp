// The monitor profile: the colour folder, the standard profiles made when missing, the screen's
// profile, and the "ZPiccProfileTweak.icc" override. Profiles are made with LittleCMS here.
#include <dlfcn.h>

#include <climits>
#include <cstring>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "PrefsTestSupport.h"
#include "app/LXMonitorProfile.h"

namespace {

std::vector<std::uint8_t> SaveToBytes(cmsHPROFILE profile)
{
    std::vector<std::uint8_t> bytes;
    cmsUInt32Number n = 0;
    if (profile && cmsSaveProfileToMem(profile, nullptr, &n)) {
        bytes.resize(n);
        cmsSaveProfileToMem(profile, bytes.data(), &n);
    }
    if (profile)
        cmsCloseProfile(profile);
    return bytes;
}

// An RGB display profile with wide primaries and gamma 1.8, clearly not sRGB.
std::vector<std::uint8_t> MakeWideRgbProfile(double gamma)
{
    const cmsCIExyYTRIPLE primaries = {{0.7347, 0.2653, 1.0}, {0.1152, 0.8264, 1.0}, {0.1566, 0.0177, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves);
    cmsFreeToneCurve(curve);
    return SaveToBytes(p);
}

class MonitorProfileTest : public PrefsTest {
protected:
    void SetUp() override
    {
        PrefsTest::SetUp();
        m_screen.clear();
        LXSetScreenProfileProvider([this] { return m_screen; });
        m_colorFolder = m_home + "/.local/share/icc/";
        ResetProfileMembers();
    }
    void TearDown() override
    {
        LXSetScreenProfileProvider({});
        ResetProfileMembers();
        PrefsTest::TearDown();
    }
    static void ResetProfileMembers()
    {
        LXApp& app = wxGetApp();
        app.m_rgbProfileName.clear();
        app.m_grayProfileName.clear();
        app.m_srgbProfileName.clear();
        app.m_rgbProfileSize = 0;
        app.m_profileData.clear();
    }
    static std::string ProfileDescription(const wxString& path)
    {
        cmsHPROFILE p = cmsOpenProfileFromFile(path.fn_str(), "r");
        if (p == nullptr)
            return "(unreadable)";
        char text[256] = {};
        cmsGetProfileInfoASCII(p, cmsInfoDescription, "en", "US", text, sizeof text);
        cmsCloseProfile(p);
        return text;
    }

    std::vector<std::uint8_t> m_screen;
    wxString m_colorFolder;
};

}  // namespace

TEST_F(MonitorProfileTest, MissingStandardProfilesAreMadeAndAPlainScreenIsSrgb)
{
    LXApp& app = wxGetApp();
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
    auto* trc = static_cast<cmsToneCurve*>(cmsReadTag(gray, cmsSigGrayTRCTag));
    ASSERT_NE(trc, nullptr);
    EXPECT_NEAR(cmsEstimateGamma(trc, 0.01), 2.2, 0.02);
    cmsCloseProfile(gray);

    EXPECT_EQ(app.m_rgbProfileName, kLXSrgbProfileName);
    EXPECT_EQ(app.m_srgbProfileName, "") << "the monitor profile already is the sRGB profile";
    EXPECT_EQ(app.m_grayProfileName, kLXGrayProfileName);
    const std::vector<std::uint8_t> srgbBytes = ReadBytes(srgbPath);
    EXPECT_EQ(app.m_profileData, srgbBytes);
    EXPECT_EQ(app.m_rgbProfileSize, static_cast<std::int32_t>(srgbBytes.size()));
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
        const LXToolResult r = LXRunTool({"exiftool", "-s3", "-ProfileClass", "-ColorSpaceData",
                                          "-ProfileDescription", "-ProfileVersion", std::string(path.utf8_str())});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        if (std::strcmp(name, kLXSrgbProfileName) == 0)
            EXPECT_EQ(r.output, "Display Device Profile\nRGB\nsRGB Color Space Profile\n2.1.0\n");
        else
            EXPECT_EQ(r.output, "Display Device Profile\nGRAY\nGray Gamma 2.2\n2.1.0\n");
    }
}

TEST_F(MonitorProfileTest, PresentProfilesAreNeverReplaced)
{
    wxFileName::Mkdir(m_colorFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const std::vector<std::uint8_t> own = MakeWideRgbProfile(1.8);
    WriteBytes(m_colorFolder + kLXGrayProfileName, own);  // whatever the user keeps under that name
    wxString err;
    wxGetApp().SetupMonitorProfile(err);
    EXPECT_EQ(ReadBytes(m_colorFolder + kLXGrayProfileName), own);
}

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
    app.SetupMonitorProfile(err);
    EXPECT_EQ(app.m_rgbProfileName, kLXSrgbProfileName);
    EXPECT_EQ(app.m_profileData, ReadBytes(m_colorFolder + kLXSrgbProfileName));
}

TEST_F(MonitorProfileTest, TheOverrideReplacesNameAndBytes)
{
    LXApp& app = wxGetApp();
    m_screen = MakeWideRgbProfile(1.8);
    const std::vector<std::uint8_t> tweak = MakeWideRgbProfile(2.6);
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
    app.SetupMonitorProfile(err);
    EXPECT_TRUE(err.empty());
    EXPECT_EQ(app.m_rgbProfileName, kLXProfileTweakName);
    EXPECT_EQ(app.m_rgbProfileSize, 0);
    EXPECT_TRUE(app.m_profileData.empty());
}

// The real display path: the profile is published on the X server's root window, as colour
// managers do, and read back without any stand-in.
TEST_F(MonitorProfileTest, ProfilePublishedOnTheXDisplayIsFound)
{
    void* lib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (lib == nullptr)
        GTEST_SKIP() << "no X library";
    struct Display;
    auto openDisplay = reinterpret_cast<Display* (*)(const char*)>(::dlsym(lib, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<int (*)(Display*)>(::dlsym(lib, "XCloseDisplay"));
    auto internAtom = reinterpret_cast<unsigned long (*)(Display*, const char*, int)>(::dlsym(lib, "XInternAtom"));
    auto rootWindow = reinterpret_cast<unsigned long (*)(Display*)>(::dlsym(lib, "XDefaultRootWindow"));
    auto changeProperty = reinterpret_cast<int (*)(Display*, unsigned long, unsigned long, unsigned long, int, int,
                                                   const unsigned char*, int)>(::dlsym(lib, "XChangeProperty"));
    auto deleteProperty =
        reinterpret_cast<int (*)(Display*, unsigned long, unsigned long)>(::dlsym(lib, "XDeleteProperty"));
    auto sync = reinterpret_cast<int (*)(Display*, int)>(::dlsym(lib, "XSync"));
    ASSERT_TRUE(openDisplay && closeDisplay && internAtom && rootWindow && changeProperty && deleteProperty && sync);
    Display* display = openDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const unsigned long atom = internAtom(display, "_ICC_PROFILE", 0);
    const std::vector<std::uint8_t> published = MakeWideRgbProfile(2.0);
    const unsigned long cardinal = 6;  // XA_CARDINAL
    changeProperty(display, rootWindow(display), atom, cardinal, 8, 0 /* PropModeReplace */, published.data(),
                   static_cast<int>(published.size()));
    sync(display, 0);

    LXSetScreenProfileProvider({});
    EXPECT_EQ(LXScreenIccProfile(), published);
    LXApp& app = wxGetApp();
    wxString err;
    app.SetupMonitorProfile(err);
    EXPECT_EQ(app.m_rgbProfileName, kLXDisplayProfileName);
    EXPECT_EQ(app.m_profileData, published);

    deleteProperty(display, rootWindow(display), atom);
    sync(display, 0);
    closeDisplay(display);
    ::dlclose(lib);
    EXPECT_TRUE(LXScreenIccProfile().empty());
}
