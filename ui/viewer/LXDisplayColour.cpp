#include "ui/viewer/LXDisplayColour.h"

#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "engine/app/LXApp.h"
#include "engine/app/LXMonitorProfile.h"
#include "ui/viewer/LXBandWorkers.h"

namespace {

// Pixels of one task of the band workers (a fraction of a millisecond of conversion).
constexpr std::size_t kPixelsPerTask = 8192;

// Counts the transforms made: a thread's conversions kept from one are no use for another, even
// one made later at the same address.
std::atomic<std::uint64_t> g_transformsMade{0};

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
    cmsHPROFILE source = space == LXViewSpace::AdobeRgb ? static_cast<cmsHPROFILE>(LXOpenAdobeRgbProfile())
                                                        : cmsCreate_sRGBProfile();
    // No cache: the transform is then safe to run on several threads at once.
    if (source != nullptr)
        m_transform = cmsCreateTransform(source, TYPE_BGR_8, monitor, TYPE_BGR_8, LXLcmsIntent(intent),
                                         cmsFLAGS_NOCACHE);
    ++g_transformsMade;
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

// The conversions a thread made last, by pixel: each slot holds a pixel (with kKept set) and its
// conversion, both in the low three bytes, blue first. Pixels repeat over a view (a smooth part of
// a picture, a zoomed pixel's block), and a pixel converted once is then looked up. A conversion
// depends on the pixel alone, so what is looked up is what converting it again gives.
struct KeptColourConversions {
    static constexpr int kBits = 16;
    static constexpr std::uint32_t kKept = 1u << 24;
    const void* transform = nullptr;
    std::uint64_t made = 0;
    std::vector<std::uint32_t> pixels, converted;

    static std::uint32_t Slot(std::uint32_t pixel) { return (pixel * 0x9E3779B1u) >> (32 - kBits); }
    // Empties the slots when they were filled for another transform.
    void For(const void* t, std::uint64_t m)
    {
        if (pixels.empty()) {
            pixels.assign(std::size_t{1} << kBits, 0);
            converted.assign(std::size_t{1} << kBits, 0);
        } else if (t != transform || m != made) {
            std::fill(pixels.begin(), pixels.end(), 0);
        }
        transform = t;
        made = m;
    }
};

// The pixel of three bytes at p as one number: a read of four bytes with the last one dropped
// where the byte after the pixel may be read (wide), else three reads.
inline std::uint32_t ColourPixelAt(const std::uint8_t* p, bool wide)
{
    if (!wide)
        return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v & 0xFFFFFFu;
}

// Writes a pixel's three bytes at p: as four where the byte after it is written later (wide).
inline void PutColourPixel(std::uint8_t* p, std::uint32_t v, bool wide)
{
    if (wide) {
        std::memcpy(p, &v, 4);
        return;
    }
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
}

// Converts rows [first, last) of a band, each transform call given only what it has not
// converted before: a row equal to the one above it in the band is a copy of that row's
// converted pixels, a pixel equal to the one before it takes its conversion, and a pixel the
// thread converted before (KeptColourConversions) is looked up. A zoomed view's source is made of
// blocks of one pixel, and a smooth picture repeats its pixels; the result is the same as
// converting every pixel, since each pixel's conversion depends on that pixel alone. in and
// out must not overlap.
void ConvertBand(cmsHTRANSFORM transform, std::uint64_t made, const std::uint8_t* in, std::size_t inStride,
                 std::uint8_t* out, std::size_t outStride, int width, int first, int last)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    thread_local KeptColourConversions kept;
    kept.For(transform, made);
    std::uint32_t* const keptPixels = kept.pixels.data();
    std::uint32_t* const keptConverted = kept.converted.data();
    // The pixels of a row not found, each once (with a byte to spare: each is written as four
    // bytes), their conversions, and for every pixel of the row not found, where it is and which
    // of them it is (the band's own buffers).
    thread_local std::vector<std::uint8_t> missBuffer, convertedBuffer;
    thread_local std::vector<int> placeBuffer, whichBuffer;
    missBuffer.resize(rowBytes + 1);
    convertedBuffer.resize(rowBytes + 1);
    placeBuffer.resize(static_cast<std::size_t>(width));
    whichBuffer.resize(static_cast<std::size_t>(width));
    std::uint8_t* const misses = missBuffer.data();
    std::uint8_t* const converted = convertedBuffer.data();
    int* const place = placeBuffer.data();
    int* const which = whichBuffer.data();
    for (int y = first; y < last; ++y) {
        const std::uint8_t* src = in + y * inStride;
        std::uint8_t* dst = out + y * outStride;
        if (y > first && std::memcmp(src, src - inStride, rowBytes) == 0) {
            std::memcpy(dst, dst - outStride, rowBytes);
            continue;
        }
        int missing = 0, unplaced = 0;
        std::uint32_t previous = ~0u, previousConverted = 0;
        bool previousFound = false;
        for (int x = 0; x < width; ++x) {
            const bool wide = x + 1 < width;
            const std::uint32_t v = ColourPixelAt(src + x * 3, wide);
            if (v != previous) {
                previous = v;
                const std::uint32_t slot = KeptColourConversions::Slot(v);
                previousFound = keptPixels[slot] == (v | KeptColourConversions::kKept);
                if (previousFound) {
                    previousConverted = keptConverted[slot];
                } else {
                    std::memcpy(misses + missing * 3, &v, 4);
                    ++missing;
                }
            }
            if (previousFound) {
                PutColourPixel(dst + x * 3, previousConverted, wide);
            } else {
                place[unplaced] = x;
                which[unplaced] = missing - 1;
                ++unplaced;
            }
        }
        if (missing == 0)
            continue;
        cmsDoTransform(transform, misses, converted, static_cast<cmsUInt32Number>(missing));
        for (int i = 0; i < missing; ++i) {
            const std::uint32_t v = ColourPixelAt(misses + i * 3, true);
            const std::uint32_t slot = KeptColourConversions::Slot(v);
            keptPixels[slot] = v | KeptColourConversions::kKept;
            keptConverted[slot] = ColourPixelAt(converted + i * 3, true);
        }
        // Three bytes each: the pixel after one may have been placed already.
        for (int i = 0; i < unplaced; ++i)
            PutColourPixel(dst + place[i] * 3, ColourPixelAt(converted + which[i] * 3, true), false);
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
    const std::uint64_t made = g_transformsMade.load();
    const int each = static_cast<int>(std::max<std::size_t>(kPixelsPerTask / static_cast<std::size_t>(width), 1));
    LXRunBands((rows + each - 1) / each, [&](int p) {
        const int first = p * each, last = std::min(rows, first + each);
        ConvertBand(transform, made, in, inStride, out, outStride, width, first, last);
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
