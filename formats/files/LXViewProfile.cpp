/*
 * Converts a loaded picture's pixels in place from the ICC profile embedded in its TIFF file to
 * sRGB, or to grey on the sRGB curve for one-channel pictures. The path-based entry point fetches
 * the profile bytes and hands them to the pixel routine, which checks the buffer's layout, builds
 * one Little CMS transform, probes whether it changes anything and only then runs it over the
 * rows. A returned text is the reason why the profile could not be applied, and the pixels are
 * then untouched.
 */
#include "formats/files/LXViewProfile.h"

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include <wx/filename.h>

#include "ground/records/LXWorkers.h"
#include "formats/files/LXTiffReader.h"
#include "ground/platform/LXNarrowText.h"

namespace {

// Little CMS handles are plain void pointers, so a unique_ptr with this closer releases the
// profile on each early return.
struct ViewProfileCloser {
    void operator()(void* p) const
    {
        if (p != nullptr)
            cmsCloseProfile(p);
    }
};
using ViewProfile = std::unique_ptr<void, ViewProfileCloser>;

struct ViewTransformDeleter {
    void operator()(void* t) const
    {
        if (t != nullptr)
            cmsDeleteTransform(t);
    }
};
using ViewTransform = std::unique_ptr<void, ViewTransformDeleter>;

// Grey of the sRGB curve: what a grey value means on the program's displays.
cmsHPROFILE CreateSrgbGrey()
{
    // Parametric type 4 takes gamma, a, b, c, d: (a*x + b)^gamma from d upwards and c*x below it.
    // An input of 0.04 is under 0.04045 and gives 0.04 / 12.92, about 0.0031.
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    cmsHPROFILE profile = curve != nullptr ? cmsCreateGrayProfile(cmsD50_xyY(), curve) : nullptr;
    // The profile holds its own copy of the curve, so the curve is freed whether or not the
    // profile was made.
    if (curve != nullptr)
        cmsFreeToneCurve(curve);
    return profile;
}

// True when the transform gives every probed value back as it was: the profile says what sRGB
// says, and the pixels stay as they are.
bool LeavesAsItIs(cmsHTRANSFORM transform, int channels, int bytes)
{
    std::vector<std::uint8_t> probe;
    const auto put = [&](int v) {
        if (bytes == 2) {
            // Multiplying by 257 spreads 0-255 over the full 16-bit range: 128 becomes 32896 and
            // 255 becomes 65535.
            const auto w = static_cast<std::uint16_t>(v * 257);
            probe.insert(probe.end(), reinterpret_cast<const std::uint8_t*>(&w),
                         reinterpret_cast<const std::uint8_t*>(&w) + 2);
        } else {
            probe.push_back(static_cast<std::uint8_t>(v));
        }
    };
    for (int v = 0; v < 256; ++v) {
        if (channels == 1) {
            put(v);
            continue;
        }
        // The grey ramp, each primary's ramp and two mixtures.
        const int pixels[6][3] = {{v, v, v}, {v, 0, 0},         {0, v, 0},
                                  {0, 0, v}, {v, 255 - v, 128}, {64, v, 255 - v}};
        for (const auto& p : pixels)
            for (int c : p)
                put(c);
    }
    std::vector<std::uint8_t> out(probe.size());
    const std::size_t pixelBytes = static_cast<std::size_t>(channels * bytes);
    cmsDoTransform(transform, probe.data(), out.data(),
                   static_cast<cmsUInt32Number>(probe.size() / pixelBytes));
    // The comparison is exact: one sample that differs by one is enough to have the picture
    // converted.
    return out == probe;
}

} // namespace

std::string LXPixelsToSrgb(const std::vector<std::uint8_t>& bytes, LXimage& image)
{
    if (bytes.empty())
        return std::string();
    const bool colour = image.m_samplesPerPixel == 3;
    // Colour samples count as one byte whatever m_bytesPerSample says; for grey, a size of 0 is
    // taken as 1.
    const int sampleBytes = colour ? 1 : std::max<int>(image.m_bytesPerSample, 1);
    std::uint8_t* pixels = colour ? image.m_colourPixels : image.m_pixels;
    const std::int64_t total = colour ? image.m_colourBytes : image.m_pixelBytes;
    if (pixels == nullptr || image.m_width <= 0 || image.m_height <= 0 ||
        (!colour && image.m_samplesPerPixel != 1) || sampleBytes > 2)
        return std::string();
    // The stride comes from the buffer size, so padded rows work: 101 colour pixels need 303
    // bytes, and a 304-byte stride leaves one spare.
    const std::size_t stride = static_cast<std::size_t>(total / image.m_height);
    const std::size_t rowBytes = static_cast<std::size_t>(image.m_width) * (colour ? 3 : sampleBytes);
    if (stride < rowBytes)
        return std::string();

    const ViewProfile source(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
    if (!source)
        return "its colour profile cannot be read";
    const cmsColorSpaceSignature space = cmsGetColorSpace(source.get());
    if (space != (colour ? cmsSigRgbData : cmsSigGrayData))
        return colour ? "its colour profile is not one of red, green and blue"
                      : "its colour profile is not one of grey";
    const ViewProfile target(colour ? cmsCreate_sRGBProfile() : CreateSrgbGrey());
    // Colour pixels lie blue first. Using one format for input and output is what allows
    // converting in place.
    const cmsUInt32Number format = colour ? TYPE_BGR_8 : (sampleBytes == 2 ? TYPE_GRAY_16 : TYPE_GRAY_8);
    // No cache: the one transform runs on several threads at once.
    const ViewTransform transform(target ? cmsCreateTransform(source.get(), format, target.get(), format,
                                                              INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE)
                                         : nullptr);
    if (!transform)
        return "its colour profile cannot convert its colours";
    if (LeavesAsItIs(transform.get(), colour ? 3 : 1, sampleBytes))
        return std::string();
    LXRunOnWorkers(image.m_height, 0, [&](int y) {
        // Each call touches one row only, so threads never share bytes, and padding after the last
        // pixel is left alone.
        std::uint8_t* row = pixels + static_cast<std::size_t>(y) * stride;
        cmsDoTransform(transform.get(), row, row, static_cast<cmsUInt32Number>(image.m_width));
    });
    return std::string();
}

std::string LXPictureToSrgb(const LXpicture& picture, LXimage& image)
{
    const wxString path = LXLoadNarrow(picture.m_path);
    const wxString extension = wxFileName(path).GetExt().Lower();
    if (extension != "tif" && extension != "tiff")
        return std::string();
    std::vector<std::uint8_t> profile;
    // A file without a readable profile is no error: its pixels stay as loaded.
    if (!LXtiffReader(path).ReadEmbeddedProfile(profile))
        return std::string();
    return LXPixelsToSrgb(profile, image);
}
