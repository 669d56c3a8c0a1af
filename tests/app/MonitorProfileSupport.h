#pragma once
// The fixture of the monitor-profile tests: the screen's profile given by the test, the colour
// folder in the test's home, the application's profile members cleared; and display profiles
// made with LittleCMS.

#include <cstdint>
#include <string>
#include <vector>

#include <lcms2.h>

#include "PrefsTestSupport.h"
#include "engine/app/LXMonitorProfile.h"

inline std::vector<std::uint8_t> SaveToBytes(cmsHPROFILE profile)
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
inline std::vector<std::uint8_t> MakeWideRgbProfile(double gamma)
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
