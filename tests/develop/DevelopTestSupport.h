#pragma once
// Shared pieces of the develop tests: raw frames in memory, a lookup-table block whose colour
// path can be worked by hand, and readers of developed pixels.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <memory>
#include <vector>

#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "formats/processing/LXlutBlock.h"
#include "formats/files/LXFile.h"

#include <wx/string.h>

// A raw frame of w x h pixels with spp 16-bit samples each, sample(x, y, c) giving each value.
inline void FillRawImage(LXimage& image, int w, int h, int spp,
                         const std::function<std::uint16_t(int x, int y, int c)>& sample)
{
    image.Clear();
    image.m_width = static_cast<std::int16_t>(w);
    image.m_height = static_cast<std::int16_t>(h);
    image.m_samplesPerPixel = static_cast<std::int16_t>(spp);
    image.m_bytesPerSample = 2;
    image.m_bits = static_cast<std::int16_t>(16 * spp);
    image.m_pixelBytes = w * h * spp * 2;
    image.m_pixels = new std::uint8_t[static_cast<std::size_t>(image.m_pixelBytes)];
    std::uint16_t* s = image.Samples16();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < spp; ++c)
                s[(std::size_t(y) * w + x) * spp + c] = sample(x, y, c);
}

// A record for a w x h frame: sensor size, good area the whole frame, colour-filter offsets.
inline PMTRS_STX FrameRecord(int w, int h, int xOffset = 0, int yOffset = 0)
{
    PMTRS_STX p{};
    p.siCntPxlsX = static_cast<std::int16_t>(w);
    p.siCntPxlsY = static_cast<std::int16_t>(h);
    p.siXBegGood = 0;
    p.siYBegGood = 0;
    p.siXEndGood = static_cast<std::int16_t>(w - 1);
    p.siYEndGood = static_cast<std::int16_t>(h - 1);
    p.siXOfstMosaic = static_cast<std::int16_t>(xOffset);
    p.siYOfstMosaic = static_cast<std::int16_t>(yOffset);
    return p;
}

// Tables whose colour path is the identity: no clipping below 4095, every pixel in sector 0,
// whose matrix passes R, G, B through and gives the luminance (R + G + B) / 3; tone gain 1;
// 8-bit outputs are the value / 16, 16-bit outputs the value x 16.
inline std::unique_ptr<LXlutBlock> PlainLuts()
{
    auto b = std::make_unique<LXlutBlock>();
    for (int k = 0; k < 3; ++k)
        b->whiteLevels[k] = 4095;
    for (int k = 0; k < 3; ++k) {
        b->sectorMatrices[0][k][k] = 4096;
        b->sectorMatrices[0][3][k] = k == 1 ? 1366 : 1365;
    }
    for (int i = 0; i < kLutLevels; ++i) {
        b->toneRatio[i] = 4096;
        b->gamma8[i] = static_cast<std::uint8_t>(i >> 4);
        b->gamma16[i] = static_cast<std::uint16_t>(i << 4);
        b->toneGamma8[i] = static_cast<std::uint8_t>(i >> 4);
        b->toneGamma16[i] = static_cast<std::uint16_t>(i << 4);
    }
    return b;
}

// Pixels of a developed picture.
inline const std::uint8_t* PixelAt(const LXimage& out, int x, int y)
{
    const bool rgb = out.m_samplesPerPixel == 3;
    const std::int64_t bytes = rgb ? out.m_colourBytes : out.m_pixelBytes;
    const std::int64_t px = bytes / (std::int64_t(out.m_width) * out.m_height);
    const std::uint8_t* base = rgb ? out.m_colourPixels : out.m_pixels;
    return base + (std::int64_t(y) * out.m_width + x) * px;
}

inline std::uint16_t Sample16At(const LXimage& out, int x, int y, int c)
{
    std::uint16_t v;
    std::memcpy(&v, PixelAt(out, x, y) + 2 * c, 2);
    return v;
}

inline std::vector<std::uint8_t> Bytes(const LXimage& out)
{
    const bool rgb = out.m_samplesPerPixel == 3;
    const std::uint8_t* p = rgb ? out.m_colourPixels : out.m_pixels;
    return std::vector<std::uint8_t>(p, p + (rgb ? out.m_colourBytes : out.m_pixelBytes));
}

// Develop parameters that crop and size only: xLen x yLen pixels at (xOff, yOff) of the picture
// as turned by flip, sized by scale.
inline PMTRS_STX CropParams(int flip, int xOff, int yOff, int xLen, int yLen, float scale)
{
    PMTRS_STX p{};
    p.performCropSize = 1;
    p.siDevelopFlip = static_cast<std::uint8_t>(flip);
    p.xCropOff = static_cast<std::int16_t>(xOff);
    p.yCropOff = static_cast<std::int16_t>(yOff);
    p.xCropLen = static_cast<std::int16_t>(xLen);
    p.yCropLen = static_cast<std::int16_t>(yLen);
    p.xyScale = scale;
    return p;
}

// A developed picture of w x h pixels of pixelBytes bytes (grey when spp is 1), every byte from
// value(x, y, byte).
inline void FillDeveloped(LXimage& image, int w, int h, int spp, int bytesPerSample, int pixelBytes,
                          const std::function<std::uint8_t(int x, int y, int b)>& value)
{
    image.Clear();
    image.m_width = image.m_cropWidth = static_cast<std::int16_t>(w);
    image.m_height = image.m_cropHeight = static_cast<std::int16_t>(h);
    image.m_samplesPerPixel = static_cast<std::int16_t>(spp);
    image.m_bytesPerSample = static_cast<std::int16_t>(bytesPerSample);
    image.m_bits = static_cast<std::int16_t>(spp * 8 * bytesPerSample);
    const std::size_t size = std::size_t(w) * h * pixelBytes;
    auto* data = new std::uint8_t[size];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < pixelBytes; ++b)
                data[(std::size_t(y) * w + x) * pixelBytes + b] = value(x, y, b);
    if (spp == 1) {
        image.m_pixels = data;
        image.m_pixelBytes = static_cast<std::int32_t>(size);
    } else {
        image.m_colourPixels = data;
        image.m_colourBytes = static_cast<std::int32_t>(size);
    }
}

// A whole file's bytes (empty when it cannot be read), and small text files.
inline std::vector<std::uint8_t> LXReadBytes(const wxString& path)
{
    std::ifstream f(std::string(path.utf8_str()), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::string LXReadText(const wxString& path)
{
    std::ifstream f(std::string(path.utf8_str()), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void LXWriteText(const wxString& path, const char* text)
{
    std::ofstream f(std::string(path.utf8_str()), std::ios::binary);
    f << text;
}

// An 8 x 8 grey TIFF as the developed-picture writer makes it: it carries no parameter record.
inline bool LXWritePlainTiff(const wxString& path)
{
    LXheader h;
    h.Init(8, 8);
    h.m_bitsPerPixel = 8;
    h.m_bytesPerSample = 1;
    h.m_imageBytes = 64;
    LXimage image(true);
    if (image.SetupFromHeaderPlanes(h, false, true) != 0)
        return false;
    std::memset(image.m_pixels, 90, 64);
    const wxString folder = path.BeforeLast('/');
    return LXFile(folder, folder, folder, 128, 640, 0).WriteTiff(path, &h, &image) == 0;
}
