// Finishing steps of a developed picture: sharpening, the tone file, the elapsed-time stamp and
// the crop with its sizing. Every step works in place on the developed picture, steps over its
// pixels by their own size, and never reads or writes outside it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <wx/filename.h>

#include "ground/records/LXDates.h"
#include "ground/records/LXPictureBuffer.h"
#include "engine/develop/LXDevelop.h"
#include "engine/develop/LXDevelopPixels.h"
#include "ground/platform/LXNarrowText.h"
#include "formats/processing/LXSharpen.h"

namespace {

LXpixelView ViewOf(LXimage& picture)
{
    LXpixelView v;
    v.data = LXDevelopedData(picture);
    v.width = picture.m_width;
    v.height = picture.m_height;
    v.bytesPerPixel = LXDevelopedPixelBytes(picture);
    v.rowBytes = std::size_t(v.width) * v.bytesPerPixel;
    return v;
}

// Draws text with its first glyph's top-left pixel at (x0, y0), one glyph every 46 columns;
// only pixels inside the picture are written, each channel of an RGB pixel alike.
void DrawStamp(LXimage& picture, const wxString& text, int x0, int y0)
{
    if (picture.m_bytesPerSample != 1)
        return;
    std::uint8_t* data = LXDevelopedData(picture);
    const int pixelBytes = LXDevelopedPixelBytes(picture);
    if (!data || pixelBytes <= 0)
        return;
    const int channels = picture.m_samplesPerPixel == 1 ? 1 : 3;
    const int w = picture.m_width, h = picture.m_height;
    for (std::size_t i = 0; i < text.length(); ++i) {
        const wxUniChar ch = text[i];
        const std::uint8_t* glyph = ch.IsAscii() ? LXStampGlyph(static_cast<char>(ch.GetValue())) : nullptr;
        if (!glyph)
            continue;  // its place stays as it was
        const int gx0 = x0 + kLXstampGlyphWidth * static_cast<int>(i);
        for (int gy = 0; gy < kLXstampGlyphHeight; ++gy) {
            const int y = y0 + gy;
            if (y < 0 || y >= h)
                continue;
            for (int gx = 0; gx < kLXstampGlyphWidth; ++gx) {
                const int x = gx0 + gx;
                if (x < 0 || x >= w)
                    continue;
                std::uint8_t* p = data + (std::size_t(y) * w + x) * pixelBytes;
                std::memset(p, glyph[gy * kLXstampGlyphWidth + gx], channels);
            }
        }
    }
}

void Stamp(LXimage& picture, const LXheader& header, int rightOffset)
{
    if (!LXDevelop::StampChanges(header))
        return;
    const std::int32_t start = header.m_fileSettings.m_startTime;
    const std::int32_t end = header.m_fileSettings.captureTime;
    const wxString text = FormatElapsed(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end));
    DrawStamp(picture, text, picture.m_width - rightOffset, picture.m_height - kLXstampGlyphHeight);
}

// A rectangle of the picture: first column and row, columns and rows.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

void CropAndSize(LXimage& picture, LXheader& header, PMTRS_STX& params)
{
    if (!LXDevelop::CropChanges(picture, params))
        return;
    const int W = picture.m_width, H = picture.m_height;
    const int xLen = params.xCropLen, yLen = params.yCropLen;
    const int flip = params.siDevelopFlip;
    const bool quarter = flip == 1 || flip == 2;
    const float s = params.xyScale;
    const int c = static_cast<int>(xLen * s);
    const int r = static_cast<int>(yLen * s);
    const bool resample = !(c == xLen && r == yLen);
    const int xOff = params.xCropOff, yOff = params.yCropOff;
    Rect crop;
    switch (flip) {
    case 1: crop = {yOff, H - xOff - c, r, c}; break;
    case 2: crop = {W - yOff - r, xOff, r, c}; break;
    case 4: crop = {W - xOff - c, H - yOff - r, c, r}; break;
    default: crop = {xOff, yOff, c, r}; break;
    }
    int finalW = quarter ? yLen : xLen;
    int finalH = quarter ? xLen : yLen;
    // A side at least as long as the picture's is not cut: the crop takes all of it, and a
    // resampled picture shrinks along it as along the other side.
    if (finalW >= W) {
        if (resample)
            finalW = std::max(1, static_cast<int>(std::int64_t(finalW) * W / std::max(crop.w, 1)));
        crop.x = 0;
        crop.w = W;
    }
    if (finalH >= H) {
        if (resample)
            finalH = std::max(1, static_cast<int>(std::int64_t(finalH) * H / std::max(crop.h, 1)));
        crop.y = 0;
        crop.h = H;
    }
    crop.x = std::max(crop.x, 0);
    crop.y = std::max(crop.y, 0);
    // A crop reaching past the picture is cut to it; the final size shrinks in proportion.
    const int keptW = std::min(crop.w, W - crop.x), keptH = std::min(crop.h, H - crop.y);
    if (keptW <= 0 || keptH <= 0)
        return;
    if (keptW != crop.w)
        finalW = std::max(1, static_cast<int>(std::int64_t(finalW) * keptW / crop.w));
    if (keptH != crop.h)
        finalH = std::max(1, static_cast<int>(std::int64_t(finalH) * keptH / crop.h));
    crop.w = keptW;
    crop.h = keptH;
    if (!resample) {
        finalW = crop.w;
        finalH = crop.h;
    }

    const int px = LXDevelopedPixelBytes(picture);
    const std::uint8_t* src = LXDevelopedData(picture);
    if (!src || px <= 0)
        return;
    const std::size_t size = std::size_t(finalW) * finalH * px;
    auto* out = LXNewPictureBuffer(static_cast<std::int64_t>(size));
    if (!out)
        return;
    const std::size_t srcRow = std::size_t(W) * px;
    for (int y = 0; y < finalH; ++y) {
        const int sy = crop.y + (resample ? static_cast<int>(std::int64_t(y) * crop.h / finalH) : y);
        const std::uint8_t* row = src + std::size_t(sy) * srcRow;
        std::uint8_t* dst = out + std::size_t(y) * finalW * px;
        if (!resample) {
            std::memcpy(dst, row + std::size_t(crop.x) * px, std::size_t(finalW) * px);
            continue;
        }
        for (int x = 0; x < finalW; ++x) {
            const int sx = crop.x + static_cast<int>(std::int64_t(x) * crop.w / finalW);
            std::memcpy(dst + std::size_t(x) * px, row + std::size_t(sx) * px, px);
        }
    }

    if (picture.m_samplesPerPixel == 1) {
        delete[] picture.m_pixels;
        picture.m_pixels = out;
        picture.m_pixelBytes = static_cast<std::int32_t>(size);
    } else {
        delete[] picture.m_colourPixels;
        picture.m_colourPixels = out;
        picture.m_colourBytes = static_cast<std::int32_t>(size);
    }
    const auto w16 = static_cast<std::int16_t>(finalW), h16 = static_cast<std::int16_t>(finalH);
    picture.m_width = picture.m_cropWidth = w16;
    picture.m_height = picture.m_cropHeight = h16;
    picture.m_cropX = picture.m_cropY = 0;
    header.m_width = header.m_cropWidth = w16;
    header.m_height = header.m_cropHeight = h16;
    header.m_cropX = header.m_cropY = 0;
    header.m_scale = 1.0f;
    params.siCntPxlsX = params.xCropLen = w16;
    params.siCntPxlsY = params.yCropLen = h16;
    params.siXBegGood = params.siYBegGood = 0;
    params.siXEndGood = static_cast<std::int16_t>(finalW - 1);
    params.siYEndGood = static_cast<std::int16_t>(finalH - 1);
    params.bTrim = 0;
    params.xCropOff = params.yCropOff = 0;
    params.xyScale = 1.0f;
}

}  // namespace

bool LXDevelop::SharpenChanges(const PMTRS_STX& params, bool sixteen)
{
    // The sharpen routines work on 8-bit samples only.
    return !sixteen && (params.sharpBlur != 0 || params.sharpSharp != 0 || params.sharpGain != 0 ||
                        params.sharpRadius != 0);
}

bool LXDevelop::StampChanges(const LXheader& header)
{
    return header.m_fileSettings.m_startTime != 0 && header.m_fileSettings.captureTime != 0;
}

bool LXDevelop::CropChanges(const LXimage& picture, const PMTRS_STX& params)
{
    if (!params.performCropSize)
        return false;
    const int W = picture.m_width, H = picture.m_height;
    const int xLen = params.xCropLen, yLen = params.yCropLen;
    const bool quarter = params.siDevelopFlip == 1 || params.siDevelopFlip == 2;
    // The picture is already turned: a quarter turn measures the crop's x length along its
    // height. A side the crop does not shorten stays whole, the other one is still cut: a crop
    // of the full height (often a few rows more than the developed picture holds) that narrows
    // the width is a crop.
    return xLen > 0 && yLen > 0 && (xLen < (quarter ? H : W) || yLen < (quarter ? W : H));
}

void LXDevelop::Sharpen(LXimage& picture, const PMTRS_STX& params)
{
    if (!SharpenChanges(params, picture.m_bytesPerSample != 1))
        return;
    LXpixelView view = ViewOf(picture);
    SharpenBuffers buffers;
    if (buffers.Allocate(view) != 0 || SharpenMask(buffers, view, 2 * params.sharpRadius) != 0 ||
        SharpenApply(buffers, view, params.sharpBlur, params.sharpSharp, params.sharpGain) != 0)
        return;
    if (params.sharpFilter == 0 || picture.m_samplesPerPixel != 1)
        return;
    std::vector<std::uint8_t> copy(view.data, view.data + view.rowBytes * view.height);
    LXpixelView source = view;
    source.data = copy.data();
    if (NeighbourhoodFilter(1, source, view) != 0)
        std::memcpy(view.data, copy.data(), copy.size());
}

void LXDevelop::ApplyToneFile(LXimage& picture, const PMTRS_STX& params) const
{
    const wxString name = LXLoadNarrow(params.toneFilename);
    if (name.empty() || picture.m_samplesPerPixel != 3 || picture.m_bytesPerSample != 1)
        return;
    const wxString path = wxFileName(m_toneFolder, name).GetFullPath();
    // Read only: a tone file the user cannot write to still applies.
    std::FILE* f = std::fopen(path.fn_str(), "rb");
    if (!f)
        return;
    std::uint8_t tables[5][256];
    const std::size_t n = std::fread(tables, 1, sizeof tables, f);
    std::fclose(f);
    // A short file is skipped: its tables are incomplete.
    if (n != sizeof tables)
        return;
    auto identity = [](const std::uint8_t* t) {
        for (int i = 0; i < 256; ++i)
            if (t[i] != i)
                return false;
        return true;
    };
    const bool masterOnly = identity(tables[1]) && identity(tables[2]) && identity(tables[3]) && !identity(tables[0]);
    const std::uint8_t* red = masterOnly ? tables[0] : tables[1];
    const std::uint8_t* green = masterOnly ? tables[0] : tables[2];
    const std::uint8_t* blue = masterOnly ? tables[0] : tables[3];
    std::uint8_t* p = LXDevelopedData(picture);
    const int px = LXDevelopedPixelBytes(picture);
    if (!p || px < 3)
        return;
    const std::size_t pixels = std::size_t(picture.m_width) * picture.m_height;
    for (std::size_t i = 0; i < pixels; ++i, p += px) {
        p[0] = red[p[0]];
        p[1] = green[p[1]];
        p[2] = blue[p[2]];
    }
}

void LXDevelop::StampElapsedGrey(LXimage& picture, const LXheader& header)
{
    Stamp(picture, header, 655);
}

void LXDevelop::StampElapsedRgb(LXimage& picture, const LXheader& header)
{
    Stamp(picture, header, 355);
}

void LXDevelop::CropAndSizeGrey(LXimage& picture, LXheader& header, PMTRS_STX& params)
{
    if (picture.m_samplesPerPixel == 1)
        CropAndSize(picture, header, params);
}

void LXDevelop::CropAndSizeRgb(LXimage& picture, LXheader& header, PMTRS_STX& params)
{
    if (picture.m_samplesPerPixel == 3)
        CropAndSize(picture, header, params);
}

// ---- The stamp's glyphs ----------------------------------------------------------------------
// Seven-segment digits, a colon and a point, drawn once into 46 x 64 cells.

namespace {

struct GlyphTable {
    std::uint8_t cells[12][kLXstampGlyphWidth * kLXstampGlyphHeight] = {};

    static void Fill(std::uint8_t* cell, int x0, int y0, int x1, int y1)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                cell[y * kLXstampGlyphWidth + x] = 127;
    }

    GlyphTable()
    {
        // Segments a (top), b (top right), c (bottom right), d (bottom), e (bottom left),
        // f (top left), g (middle), as rectangles x0, y0, x1, y1.
        static const int kSegments[7][4] = {{11, 6, 35, 12},  {33, 9, 39, 32},  {33, 32, 39, 55}, {11, 52, 35, 58},
                                            {7, 32, 13, 55},  {7, 9, 13, 32},   {11, 29, 35, 35}};
        // Segments lit per digit, bit 0 = a.
        static const int kDigits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
        for (int d = 0; d < 10; ++d)
            for (int s = 0; s < 7; ++s)
                if (kDigits[d] & (1 << s))
                    Fill(cells[d], kSegments[s][0], kSegments[s][1], kSegments[s][2], kSegments[s][3]);
        Fill(cells[10], 19, 18, 27, 26);
        Fill(cells[10], 19, 40, 27, 48);
        Fill(cells[11], 19, 50, 27, 58);
    }
};

}  // namespace

const std::uint8_t* LXStampGlyph(char c)
{
    static const GlyphTable table;
    if (c >= '0' && c <= '9')
        return table.cells[c - '0'];
    if (c == ':')
        return table.cells[10];
    if (c == '.')
        return table.cells[11];
    return nullptr;
}
