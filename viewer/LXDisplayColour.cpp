#include "viewer/LXDisplayColour.h"

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/LXApp.h"
#include "app/LXMonitorProfile.h"
#include "viewer/LXBandWorkers.h"

namespace {

// Adobe RGB (1998): D65 white, its primaries and a gamma of 563/256.
cmsHPROFILE CreateAdobeRgbProfile()
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.6400, 0.3300, 1.0}, {0.2100, 0.7100, 1.0}, {0.1500, 0.0600, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    return profile;
}

// Pixels of one task of the band workers (a fraction of a millisecond of conversion).
constexpr std::size_t kPixelsPerTask = 8192;

}  // namespace

int LXLcmsIntent(int preferenceIntent)
{
    switch (preferenceIntent) {
    case 1: return INTENT_SATURATION;
    case 2: return INTENT_RELATIVE_COLORIMETRIC;
    case 3: return INTENT_ABSOLUTE_COLORIMETRIC;
    default: return INTENT_PERCEPTUAL;
    }
}

LXDisplayColour::~LXDisplayColour()
{
    Release();
}

void LXDisplayColour::Release()
{
    if (m_transform != nullptr)
        cmsDeleteTransform(static_cast<cmsHTRANSFORM>(m_transform));
    m_transform = nullptr;
}

bool LXDisplayColour::Prepare(const wxString& monitorPath, bool monitorIsSrgb, int intent, LXViewSpace space)
{
    if (m_prepared && monitorPath == m_path && monitorIsSrgb == m_monitorIsSrgb && intent == m_intent &&
        space == m_space)
        return Active();
    Release();
    m_prepared = true;
    m_path = monitorPath;
    m_monitorIsSrgb = monitorIsSrgb;
    m_intent = intent;
    m_space = space;
    if (monitorPath.empty() || (monitorIsSrgb && space == LXViewSpace::Srgb))
        return false;

    cmsHPROFILE monitor = cmsOpenProfileFromFile(monitorPath.fn_str(), "r");
    if (monitor == nullptr)
        return false;
    cmsHPROFILE source = space == LXViewSpace::AdobeRgb ? CreateAdobeRgbProfile() : cmsCreate_sRGBProfile();
    // No cache: the transform is then safe to run on several threads at once.
    if (source != nullptr)
        m_transform = cmsCreateTransform(source, TYPE_BGR_8, monitor, TYPE_BGR_8, LXLcmsIntent(intent),
                                         cmsFLAGS_NOCACHE);
    if (source != nullptr)
        cmsCloseProfile(source);
    cmsCloseProfile(monitor);
    return Active();
}

void LXDisplayColour::Apply(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) const
{
    if (pixels == 0)
        return;
    if (m_transform == nullptr) {
        if (in != out)
            std::memmove(out, in, pixels * 3);
        return;
    }
    const auto transform = static_cast<cmsHTRANSFORM>(m_transform);
    const std::size_t parts = std::clamp<std::size_t>(pixels / kPixelsPerTask, 1, 1024);
    const std::size_t each = (pixels + parts - 1) / parts;
    LXRunBands(static_cast<int>((pixels + each - 1) / each), [&](int p) {
        const std::size_t first = static_cast<std::size_t>(p) * each;
        const std::size_t count = std::min(each, pixels - first);
        cmsDoTransform(transform, in + first * 3, out + first * 3, static_cast<cmsUInt32Number>(count));
    });
}

namespace {

// Converts rows [first, last) of a band, each transform call given only what differs: a row equal
// to the one above it in the band is a copy of that row's converted pixels, and a run of equal
// pixels in a row is converted once. A zoomed view's source is made of such blocks (each picture
// pixel repeated over the rung's block of view pixels); the result is the same as converting
// every pixel, since each pixel's conversion depends on that pixel alone. in and out must not
// overlap.
void ConvertBand(cmsHTRANSFORM transform, const std::uint8_t* in, std::size_t inStride, std::uint8_t* out,
                 std::size_t outStride, int width, int first, int last)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    // The first pixel of each run, then their conversions (the band's own buffers).
    thread_local std::vector<std::uint8_t> runs, converted;
    runs.resize(rowBytes);
    converted.resize(rowBytes);
    for (int y = first; y < last; ++y) {
        const std::uint8_t* src = in + y * inStride;
        std::uint8_t* dst = out + y * outStride;
        if (y > first && std::memcmp(src, src - inStride, rowBytes) == 0) {
            std::memcpy(dst, dst - outStride, rowBytes);
            continue;
        }
        std::size_t count = 0;
        for (int x = 0; x < width; ++x)
            if (x == 0 || std::memcmp(src + x * 3, src + (x - 1) * 3, 3) != 0) {
                std::memcpy(runs.data() + count * 3, src + x * 3, 3);
                ++count;
            }
        // A row of few repeats is converted as it is.
        if (count * 4 > static_cast<std::size_t>(width) * 3) {
            cmsDoTransform(transform, src, dst, static_cast<cmsUInt32Number>(width));
            continue;
        }
        cmsDoTransform(transform, runs.data(), converted.data(), static_cast<cmsUInt32Number>(count));
        const std::uint8_t* value = converted.data();
        for (int x = 0; x < width; ++x) {
            if (x > 0 && std::memcmp(src + x * 3, src + (x - 1) * 3, 3) != 0)
                value += 3;
            std::memcpy(dst + x * 3, value, 3);
        }
    }
}

}  // namespace

void LXDisplayColour::ApplyRows(const std::uint8_t* in, std::size_t inStride, std::uint8_t* out,
                                std::size_t outStride, int width, int rows) const
{
    if (width <= 0 || rows <= 0)
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    if (m_transform == nullptr) {
        for (int y = 0; y < rows; ++y)
            std::memmove(out + y * outStride, in + y * inStride, rowBytes);
        return;
    }
    const auto transform = static_cast<cmsHTRANSFORM>(m_transform);
    const int each = static_cast<int>(std::max<std::size_t>(kPixelsPerTask / static_cast<std::size_t>(width), 1));
    LXRunBands((rows + each - 1) / each, [&](int p) {
        const int first = p * each, last = std::min(rows, first + each);
        ConvertBand(transform, in, inStride, out, outStride, width, first, last);
    });
}

LXDisplayColour& LXAppDisplayColour(LXViewSpace space)
{
    static LXDisplayColour srgb;
    static LXDisplayColour adobe;
    LXApp& app = wxGetApp();
    LXDisplayColour& colour = space == LXViewSpace::AdobeRgb ? adobe : srgb;
    const wxString monitor = app.m_rgbProfileName.empty() ? wxString() : app.m_colorFolder + app.m_rgbProfileName;
    colour.Prepare(monitor, app.m_rgbProfileName == kLXSrgbProfileName, app.m_renderingIntent, space);
    return colour;
}
