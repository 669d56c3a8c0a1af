#include "app/LXMonitorProfile.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include <lcms2.h>
#include <wx/filename.h>

#include "app/LXApp.h"
#include "app/LXApp_WUtils.h"
#include "records/LXIccHeader.h"
#include "platform/LXSystem.h"
#include "settings/LXSetTable.h"

namespace {

std::mutex g_providerLock;
LXScreenProfileProvider g_provider;

// The window library installs the reader while the test programs start (static initialisation),
// so it lives in a function: it is made before its first use, whatever the order of the files.
LXScreenProfileProvider& DisplayReader()
{
    static LXScreenProfileProvider reader;
    return reader;
}

std::vector<std::uint8_t> SaveProfile(cmsHPROFILE profile, const char* description)
{
    std::vector<std::uint8_t> bytes;
    if (profile == nullptr)
        return bytes;
    if (cmsMLU* mlu = cmsMLUalloc(nullptr, 1)) {
        cmsMLUsetASCII(mlu, "en", "US", description);
        cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
        cmsMLUfree(mlu);
    }
    // Version 2 profiles are the ones every reader understands.
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigDisplayClass);
    cmsUInt32Number needed = 0;
    if (cmsSaveProfileToMem(profile, nullptr, &needed) && needed > 0) {
        bytes.resize(needed);
        if (!cmsSaveProfileToMem(profile, bytes.data(), &needed))
            bytes.clear();
        else
            bytes.resize(needed);
    }
    cmsCloseProfile(profile);
    return bytes;
}

}  // namespace

wxString LXColorFolder()
{
    wxFileName folder = wxFileName::DirName(LXDriveRoot());
    folder.AppendDir(".local");
    folder.AppendDir("share");
    folder.AppendDir("icc");
    folder.Mkdir(wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return folder.GetPath(wxPATH_GET_SEPARATOR);
}

void LXSetScreenProfileProvider(LXScreenProfileProvider provider)
{
    std::lock_guard<std::mutex> lock(g_providerLock);
    g_provider = std::move(provider);
}

void LXSetDisplayProfileReader(LXScreenProfileProvider reader)
{
    std::lock_guard<std::mutex> lock(g_providerLock);
    DisplayReader() = std::move(reader);
}

std::vector<std::uint8_t> LXScreenIccProfile()
{
    LXScreenProfileProvider reader;
    {
        std::lock_guard<std::mutex> lock(g_providerLock);
        if (g_provider)
            return g_provider();
        reader = DisplayReader();
    }
    return reader ? reader() : std::vector<std::uint8_t>();
}

std::vector<std::uint8_t> LXMakeSrgbProfile()
{
    return SaveProfile(cmsCreate_sRGBProfile(), "sRGB Color Space Profile");
}

std::vector<std::uint8_t> LXMakeGrayGamma22Profile()
{
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    if (gamma == nullptr)
        return {};
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsFreeToneCurve(gamma);
    return SaveProfile(profile, "Gray Gamma 2.2");
}

void LXEnsureStandardProfiles(const wxString& colorFolder)
{
    const struct {
        const char* name;
        std::vector<std::uint8_t> (*make)();
    } profiles[] = {{kLXSrgbProfileName, LXMakeSrgbProfile}, {kLXGrayProfileName, LXMakeGrayGamma22Profile}};
    for (const auto& p : profiles) {
        const wxString path = colorFolder + p.name;
        if (FileExists(path))
            continue;
        const std::vector<std::uint8_t> bytes = p.make();
        if (!bytes.empty())
            LXWriteFileReplacing(path, bytes.data(), bytes.size());
    }
}

// ---------------------------------------------------------------------------------------------

void LXAppPrefs::SetupMonitorProfile(wxString& err)
{
    wxString& colorFolder = static_cast<LXApp&>(*this).m_colorFolder;
    colorFolder = LXColorFolder();
    LXEnsureStandardProfiles(colorFolder);
    std::memset(m_profileHeaders, 0, sizeof m_profileHeaders);

    // The screen's profile: the one the display publishes (kept in the colour folder so that it
    // can be loaded by name like any other), else sRGB.
    wxString monitorPath;
    const std::vector<std::uint8_t> screen = LXScreenIccProfile();
    LXIccHeaderInfo info;
    if (!screen.empty() && LXParseIccHeader(screen.data(), screen.size(), info) == 0) {
        const wxString path = colorFolder + kLXDisplayProfileName;
        std::int32_t size = 0;
        std::vector<std::uint8_t> stored;
        if ((ReadIccProfileHeader(path, size, nullptr, &stored, true) == 0 && stored == screen) ||
            LXWriteFileReplacing(path, screen.data(), screen.size()))
            monitorPath = path;
    }
    if (monitorPath.empty() && FileExists(colorFolder + kLXSrgbProfileName))
        monitorPath = colorFolder + kLXSrgbProfileName;

    // "ZPiccProfileTweak.icc" in the colour folder replaces the screen's profile, name and bytes.
    wxString loadPath = monitorPath;
    if (FileExists(colorFolder + kLXProfileTweakName)) {
        m_rgbProfileName = kLXProfileTweakName;
        loadPath = colorFolder + kLXProfileTweakName;
    } else {
        m_rgbProfileName = FileNamePart(monitorPath);
    }
    if (FileExists(colorFolder + kLXGrayProfileName))
        m_grayProfileName = kLXGrayProfileName;
    // Exact comparison, with case: "srgb color space profile.icm" is another profile.
    m_srgbProfileName = m_rgbProfileName == kLXSrgbProfileName ? wxString() : wxString(kLXSrgbProfileName);

    // Load the profile whole; a failed load leaves no profile in memory and the set-up goes on.
    m_rgbProfileSize = 0;
    m_profileData.clear();
    if (!loadPath.empty())
        ReadIccProfileHeader(loadPath, m_rgbProfileSize, m_profileHeaders[1], &m_profileData, true);
    err.clear();
}
