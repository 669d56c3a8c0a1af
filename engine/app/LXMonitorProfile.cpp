#include "engine/app/LXMonitorProfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include <lcms2.h>
#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "ground/records/LXIccHeader.h"
#include "ground/records/LXPaths.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXSystem.h"
#include "engine/settings/LXSetTable.h"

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

std::vector<std::uint8_t> SaveProfile(cmsHPROFILE profile, const char* description,
                                      cmsProfileClassSignature deviceClass = cmsSigDisplayClass)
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
    cmsSetDeviceClass(profile, deviceClass);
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

// An open RGB profile of a white point, primaries and one tone curve for all three channels
// (which it frees); null on failure.
cmsHPROFILE OpenRgbProfile(const cmsCIExyY& white, const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve)
{
    if (curve == nullptr)
        return nullptr;
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return profile;
}

// The same profile's bytes, under that description.
std::vector<std::uint8_t> MakeRgbProfile(const cmsCIExyY& white, const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve,
                                         const char* description)
{
    return SaveProfile(OpenRgbProfile(white, primaries, curve), description);
}

// The D50 white as its chromaticity.
cmsCIExyY D50White()
{
    return *cmsD50_xyY();
}

// Each profile the program makes under its name, and the colour model a profile of that name
// must have to serve in its place.
struct MadeProfile {
    const char* name;
    std::vector<std::uint8_t> (*make)();
    std::uint32_t colourSpace;
};
const MadeProfile kMadeProfiles[] = {
    {kLXSrgbProfileName, LXMakeSrgbProfile, cmsSigRgbData},
    {kLXAdobeRgbProfileName, LXMakeAdobeRgbProfile, cmsSigRgbData},
    {kLXWideGamutProfileName, LXMakeWideGamutProfile, cmsSigRgbData},
    {kLXProPhotoProfileName, LXMakeProPhotoProfile, cmsSigRgbData},
    {kLXLabProfileName, LXMakeLabD50Profile, cmsSigLabData},
};

// The whole bytes of a plain file of at most the largest profile size; empty for anything else
// (a pipe, a device, a folder), which is never read and so never waits or runs on.
std::vector<std::uint8_t> PlainFileBytes(const wxString& path)
{
    std::vector<std::uint8_t> bytes;
    const int fd = ::open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(kLXIccHeaderSize) &&
        st.st_size <= static_cast<off_t>(kLXIccMaxProfileSize)) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return bytes;
}

std::uint32_t BigEndian32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Every tag of the profile's table lies within the profile, and the profile within the bytes.
bool TagTableWhole(const std::vector<std::uint8_t>& bytes)
{
    LXIccHeaderInfo info;
    if (LXParseIccHeader(bytes.data(), bytes.size(), info) != 0 || bytes.size() < kLXIccHeaderSize + 4)
        return false;
    const std::uint64_t size = info.size;
    const std::uint64_t count = BigEndian32(bytes.data() + kLXIccHeaderSize);
    if (kLXIccHeaderSize + 4 + 12 * count > size)
        return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = bytes.data() + kLXIccHeaderSize + 4 + 12 * i;
        const std::uint64_t offset = BigEndian32(entry + 4), length = BigEndian32(entry + 8);
        if (offset < kLXIccHeaderSize || offset + length > size)
            return false;
    }
    return true;
}

// The CIELAB (D50) of a set of colours through a profile: for an RGB profile the 27 colours of
// its cube at 0, half and full, for a CIELAB profile the picture values of the same grid of L*,
// a* and b*. Empty when LittleCMS cannot read every tag of the profile or links no transform.
std::vector<cmsCIELab> ColoursThrough(cmsContext ctx, cmsHPROFILE profile, std::uint32_t colourSpace)
{
    std::vector<cmsCIELab> out;
    if (profile == nullptr || cmsGetColorSpace(profile) != static_cast<cmsColorSpaceSignature>(colourSpace))
        return out;
    for (cmsInt32Number i = 0, n = cmsGetTagCount(profile); i < n; ++i)
        if (cmsReadTag(profile, cmsGetTagSignature(profile, static_cast<cmsUInt32Number>(i))) == nullptr)
            return out;
    const bool lab = colourSpace == cmsSigLabData;
    cmsHPROFILE labD50 = cmsCreateLab4ProfileTHR(ctx, nullptr);
    cmsHTRANSFORM t = labD50 ? cmsCreateTransformTHR(ctx, profile, lab ? TYPE_Lab_DBL : TYPE_RGB_DBL, labD50,
                                                     TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE)
                             : nullptr;
    if (labD50)
        cmsCloseProfile(labD50);
    if (t == nullptr)
        return out;
    for (int i = 0; i < 27; ++i) {
        const int k[3] = {i % 3, i / 3 % 3, i / 9};
        double in[3];
        for (int c = 0; c < 3; ++c)
            in[c] = lab ? (c == 0 ? 50.0 * k[0] : 60.0 * (k[c] - 1)) : 0.5 * k[c];
        cmsCIELab v{};
        cmsDoTransform(t, in, &v, 1);
        out.push_back(v);
    }
    cmsDeleteTransform(t);
    return out;
}

// A profile file serves for the one the program makes of that name: a plain file that LittleCMS
// opens whole (every tag inside it and read) and that gives the made profile's colours, within a
// CIEDE2000 difference of 2, which allows another maker's rendering of the same space and no
// other space.
bool ServesAs(const wxString& path, const MadeProfile& made)
{
    const std::vector<std::uint8_t> bytes = PlainFileBytes(path);
    if (bytes.empty() || !TagTableWhole(bytes))
        return false;
    const std::vector<std::uint8_t> ours = made.make();
    if (ours.empty())
        return false;
    // A context of its own: LittleCMS says nothing of the damaged file anywhere.
    cmsContext ctx = cmsCreateContext(nullptr, nullptr);
    if (ctx == nullptr)
        return false;
    cmsSetLogErrorHandlerTHR(ctx, [](cmsContext, cmsUInt32Number, const char*) {});
    cmsHPROFILE kept = cmsOpenProfileFromMemTHR(ctx, bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    cmsHPROFILE reference = cmsOpenProfileFromMemTHR(ctx, ours.data(), static_cast<cmsUInt32Number>(ours.size()));
    const std::vector<cmsCIELab> seen = ColoursThrough(ctx, kept, made.colourSpace);
    const std::vector<cmsCIELab> wanted = ColoursThrough(ctx, reference, made.colourSpace);
    if (kept)
        cmsCloseProfile(kept);
    if (reference)
        cmsCloseProfile(reference);
    cmsDeleteContext(ctx);
    if (seen.empty() || seen.size() != wanted.size())
        return false;
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (!(cmsCIE2000DeltaE(&seen[i], &wanted[i], 1, 1, 1) <= 2.0))
            return false;
    return true;
}

// Moves a file that stands under the name and does not serve out of the way, to "<name>.damaged"
// (or "<name>.damaged-2" and so on, never over an earlier one), so that it is not lost when the
// profile is made anew. False when it cannot be moved, and for a folder of that name, which is
// not a profile and is left where it is.
bool KeepAside(const wxString& path)
{
    struct stat st {};
    if (::lstat(path.fn_str(), &st) != 0)
        return true;
    if (S_ISDIR(st.st_mode))
        return false;
    for (int k = 1; k < 1000; ++k) {
        const wxString aside = path + ".damaged" + (k == 1 ? wxString() : wxString::Format("-%d", k));
        if (::lstat(aside.fn_str(), &st) == 0)
            continue;
        return std::rename(path.fn_str(), aside.fn_str()) == 0;
    }
    return false;
}

}  // namespace

wxString LXColorFolder()
{
    wxFileName folder = wxFileName::DirName(LXHomeFolder());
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

void* LXOpenAdobeRgbProfile()
{
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    return OpenRgbProfile(d65, primaries, cmsBuildGamma(nullptr, 563.0 / 256.0));
}

std::vector<std::uint8_t> LXMakeAdobeRgbProfile()
{
    return SaveProfile(LXOpenAdobeRgbProfile(), "Adobe RGB (1998)");
}

std::vector<std::uint8_t> LXMakeWideGamutProfile()
{
    const cmsCIExyYTRIPLE primaries = {{0.7350, 0.2650, 1.0}, {0.1150, 0.8260, 1.0}, {0.1570, 0.0180, 1.0}};
    return MakeRgbProfile(D50White(), primaries, cmsBuildGamma(nullptr, 563.0 / 256.0), "Wide Gamut RGB");
}

std::vector<std::uint8_t> LXMakeProPhotoProfile()
{
    const cmsCIExyYTRIPLE primaries = {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
    // Decoding: v / 16 below 1/32 (the encoded 1/512), v^1.8 from there (type 4: (a v + b)^g from
    // d on, c v below d).
    const double params[5] = {1.8, 1.0, 0.0, 1.0 / 16.0, 1.0 / 32.0};
    return MakeRgbProfile(D50White(), primaries, cmsBuildParametricToneCurve(nullptr, 4, params), "ProPhoto RGB");
}

std::vector<std::uint8_t> LXMakeLabD50Profile()
{
    // A colour-space profile: the picture's own numbers are CIELAB of the D50 white.
    return SaveProfile(cmsCreateLab2Profile(cmsD50_xyY()), "CIELAB D50", cmsSigColorSpaceClass);
}

wxString LXProfileFolderFor(const wxString& name, const wxString& colorFolder, const wxString& ownFolder,
                            wxString& why)
{
    why.clear();
    const MadeProfile* made = nullptr;
    for (const MadeProfile& p : kMadeProfiles)
        if (name == p.name)
            made = &p;
    if (made == nullptr) {
        why = "The program makes no profile named " + name + ".";
        return wxString();
    }
    // A profile installed in the colour folder is the user's: used when it serves, else passed
    // over and left as it is.
    wxString folder = colorFolder;
    EnsureTrailingBackslash(folder);
    if (ServesAs(folder + name, *made))
        return folder;
    folder = ownFolder;
    EnsureTrailingBackslash(folder);
    if (ServesAs(folder + name, *made))
        return folder;
    const std::vector<std::uint8_t> bytes = made->make();
    if (bytes.empty()) {
        why = "The profile " + name + " cannot be made.";
        return wxString();
    }
    // The program's own copy that does not serve (cut, damaged, of another space) is made anew;
    // what stood there is kept beside it.
    if (!MakeDirectories(folder) || !KeepAside(folder + name) ||
        !LXReplaceFileBytes(folder + name, bytes.data(), bytes.size())) {
        why = "The profile " + name + " cannot be written into " + folder + ".";
        return wxString();
    }
    return folder;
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
