/*
 * Judges a box of pixels before it serves as a white reference, and applies tone curves to display
 * buffers. Both checks clip their box through ClipBox, stop at the first sample outside the limits
 * and test the averages only after the whole box has passed, so a code names the first problem met
 * in row order. Their nonzero codes do not overlap, which lets WhiteSampleErrorText serve both
 * from one table. ReadToneFile shares no state with the checks.
 */
#include "formats/processing/LXSampleCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <wx/filename.h>

#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "ground/platform/LXNarrowText.h"

namespace {

// The box clipped to a width x height image whose buffer holds `available` elements of
// `perPixel` each.
struct Box {
    int x0, x1, y0, y1;
};

Box ClipBox(int x0, int x1, int y0, int y1, int width, int height, std::size_t available,
            int perPixel)
{
    // Trims the height to the whole rows the buffer holds: 950 elements at width 100 and one per
    // pixel leave 9 rows. The callers pass 0 elements for an absent buffer, which leaves no rows,
    // so their loops visit nothing and they report the pixels as absent.
    if (width > 0 && perPixel > 0)
        height = std::min<std::size_t>(static_cast<std::size_t>(std::max(height, 0)),
                                       available / perPixel / static_cast<std::size_t>(width));
    // A box wholly outside the image comes out with its start at or past its end. The callers'
    // loops treat that as empty, so the bounds are not reordered here.
    Box b{std::max(x0, 0), std::min(x1, std::max(width, 0)), std::max(y0, 0),
          std::min(y1, std::max(height, 0))};
    return b;
}

}  // namespace

int CheckSampleRaw(const LXpicture& picture, const LXimage& raw, int x0, int x1, int y0, int y1,
                   double& mean)
{
    if (y0 >= y1)
        return 12;
    const bool plain = picture.IsPlainTiff();
    const std::uint16_t* s = raw.Samples16();
    const std::size_t available = s && raw.m_pixelBytes > 0 ? raw.m_pixelBytes / 2 : 0;
    const Box b = ClipBox(x0, x1, y0, y1, raw.m_width, raw.m_height, available, 1);
    double sum = 0;
    std::size_t count = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            // Plain TIFF samples count with all 16 bits; for other pictures only the low 12 bits
            // are taken, whatever the upper four hold.
            const int v = plain ? s[static_cast<std::size_t>(y) * raw.m_width + x]
                                : (s[static_cast<std::size_t>(y) * raw.m_width + x] & 4095);
            // An early return leaves mean as the caller passed it; it is written only once the
            // whole box has passed.
            if (v < 35)
                return 4;
            if (plain && v > 65500)
                return 8;
            sum += v;
            ++count;
        }
    if (count == 0)
        return 12;
    mean = sum / static_cast<double>(count);
    // For a plain TIFF this needs every sample to be exactly 65500, since a higher one has already
    // returned 8. For other pictures it is the only upper limit.
    if (mean >= (plain ? 65500.0 : 4090.0))
        return 20;
    return 0;
}

int CheckSampleRgb(const LXpicture& picture, const LXimage& preview, int x0, int x1, int y0, int y1,
                   double& red, double& green, double& blue)
{
    red = green = blue = 0;
    if (y0 >= y1)
        return 9;
    const PMTRS_STX* rec = picture.m_header.m_params;
    // The ceiling drops by the record's dark value: 60 gives 4000. Without a record it stays at
    // 4060.
    const int limit = 4060 - (rec ? rec->siLit4095LvlDark : 0);
    const auto* s = reinterpret_cast<const std::uint16_t*>(preview.m_colourPixels);
    // The size comes from the picture but the buffer from the preview image; passing both to
    // ClipBox keeps the loops inside the buffer if they disagree.
    const int width = picture.m_previewWidth;
    const std::size_t available = s && preview.m_colourBytes > 0 ? preview.m_colourBytes / 2 : 0;
    const Box b = ClipBox(x0, x1, y0, y1, width, picture.m_previewHeight, available, 3);
    std::uint32_t sum[3] = {};
    std::uint32_t count = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            const std::uint16_t* p = s + (static_cast<std::size_t>(y) * width + x) * 3;
            const int r = p[0] & 4095, g = p[1] & 4095, bl = p[2] & 4095;
            if (r < 35)
                return 1;
            if (g < 35)
                return 2;
            if (bl < 35)
                return 3;
            if (r > limit)
                return 5;
            if (g > limit)
                return 6;
            if (bl > limit)
                return 7;
            sum[0] += static_cast<std::uint32_t>(r);
            sum[1] += static_cast<std::uint32_t>(g);
            sum[2] += static_cast<std::uint32_t>(bl);
            ++count;
        }
    if (count == 0)
        return 9;
    red = static_cast<double>(sum[0]) / count;
    green = static_cast<double>(sum[1]) / count;
    blue = static_cast<double>(sum[2]) / count;
    if (red >= 4090)
        return 17;
    if (green >= 4090)
        return 18;
    if (blue >= 4090)
        return 19;
    // A sample whose weakest colour is a small share of its strongest (a picture lit by one
    // narrow band of light) cannot be balanced: its weak colours would be raised far into their
    // noise, and the whole picture would come out one flat grey.
    const double strongest = std::max({red, green, blue});
    // With a strongest average of 1600, a red of 200 passes because 200 * 8 is not below 1600,
    // while 199 gives 1592 and fails. The means stay set for the caller even then.
    if (red * kLXBalanceRange < strongest)
        return 13;
    if (green * kLXBalanceRange < strongest)
        return 14;
    if (blue * kLXBalanceRange < strongest)
        return 15;
    return 0;
}

void WhiteSampleErrorText(int code, wxString& text)
{
    // The index is the code itself, so the order must not change. Neither check here returns 10,
    // 11 or 16.
    static const char* const kTexts[21] = {
        nullptr,
        "Red pixel value too low",
        "Green pixel value too low",
        "Blue pixel value too low",
        "Raw pixel value too low",
        "Red pixel value too high",
        "Green pixel value too high",
        "Blue pixel value too high",
        "Raw pixel value too high",
        "Red pixel value absent",
        "Green pixel value absent",
        "Blue pixel value absent",
        "Raw pixel value absent",
        "Red average too low",
        "Green average too low",
        "Blue average too low",
        "Raw average too low",
        "Red average too high",
        "Green average too high",
        "Blue average too high",
        "Raw average too high",
    };
    text = "Undefined";
    if (code >= 1 && code <= 20)
        text = kTexts[code];
}

int ReadToneFile(const LXpicture* picture, LXimage& display, const wxString& toneFolder)
{
    if (!picture || !picture->m_header.m_params)
        return 0;
    const PMTRS_STX& rec = *picture->m_header.m_params;
    const wxString name = LXLoadNarrow(rec.toneFilename);
    if (name.empty())
        return 0;
    const wxString path = toneFolder + name;
    if (!wxFileName::FileExists(path))
        return 0;
    std::FILE* f = std::fopen(path.fn_str(), "r+b");
    if (!f)
        return 0;
    std::uint8_t tables[kLXToneFileSize];
    const std::size_t got = std::fread(tables, 1, sizeof tables, f);
    std::fclose(f);
    // Tested before any buffer is touched, so a short file cannot leave the display partly
    // converted.
    if (got < sizeof tables)
        return 0;

    auto identity = [&](int t) {
        for (int i = 0; i < 256; ++i)
            if (tables[t * 256 + i] != i)
                return false;
        return true;
    };
    const std::uint8_t* curve[3];  // red, green, blue
    // Table 0 serves all three colours only if tables 1 to 3 map every value to itself and table 0
    // does not. Otherwise the separate curves apply and table 0 is ignored.
    if (identity(1) && identity(2) && identity(3) && !identity(0)) {
        curve[0] = curve[1] = curve[2] = tables;
    } else {
        curve[0] = tables + 256;
        curve[1] = tables + 512;
        curve[2] = tables + 768;
    }
    // The grey buffer has no colours to tell apart and takes the green curve.
    if (display.m_pixels && display.m_pixelBytes > 0)
        for (std::int32_t i = 0; i < display.m_pixelBytes; ++i)
            display.m_pixels[i] = curve[1][display.m_pixels[i]];
    if (display.m_colourPixels && display.m_colourBytes > 0) {
        std::uint8_t* c = display.m_colourPixels;
        // Sending every byte through one curve keeps equal channels equal, so a grey pixel gains
        // no tint even where the three curves differ.
        if (rec.siCameraMono != 0 || rec.diagBytes != 0) {
            for (std::int32_t i = 0; i < display.m_colourBytes; ++i)
                c[i] = curve[1][c[i]];
        } else {
            // Leaves out an incomplete last pixel: 10 bytes give n = 9. Pixels here are stored
            // blue first, unlike the red-first samples CheckSampleRgb reads.
            const std::int32_t n = display.m_colourBytes / 3 * 3;
            for (std::int32_t i = 0; i < n; i += 3) {
                c[i] = curve[2][c[i]];          // blue
                c[i + 1] = curve[1][c[i + 1]];  // green
                c[i + 2] = curve[0][c[i + 2]];  // red
            }
        }
    }
    return 0;
}
