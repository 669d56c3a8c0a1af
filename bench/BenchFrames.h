#pragma once
// The synthetic frames and records the benchmarks share. The sensor frame: a smooth scene
// (gradients and soft blobs) as an RGGB mosaic with shot and read noise, in 12 bits of a 16-bit
// sample, as a sensor delivers it. Seeded, so every run codes the same data.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <wx/string.h>

#include "ground/records/PMTRS_STX.h"
#include "formats/files/LXTiffWriter.h"
#include "formats/processing/LXPreview.h"
#include "formats/processing/LXToneCurves.h"

inline std::vector<std::uint16_t> LXBenchCfaFrame(int width, int height)
{
    std::vector<std::uint16_t> f(static_cast<std::size_t>(width) * height);
    std::mt19937 rng(1);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) / width, v = static_cast<float>(y) / height;
            float s = 600 + 1800 * u * v + 900 * std::sin(6.0f * u) * std::cos(4.0f * v) +
                      700 * std::exp(-40 * ((u - 0.3f) * (u - 0.3f) + (v - 0.6f) * (v - 0.6f)));
            const int colour = (y & 1) * 2 + (x & 1);
            s *= colour == 0 ? 0.55f : colour == 3 ? 0.7f : 1.0f;
            s = std::max(s, 0.0f);
            s += noise(rng) * std::sqrt(s * 0.8f + 9.0f);
            f[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint16_t>(std::clamp(s + 64.0f, 0.0f, 4095.0f));
        }
    return f;
}

// The develop record the benchmarks share: a camera-like colour matrix, the XYZ matrix of sRGB,
// the given black level and white point, a monitor gamma of 2.2 and the tone curve of density
// 2.7 and push 1. Hue sectors and the rest are left to each benchmark.
inline PMTRS_STX LXBenchDevelopRecord(std::int16_t black, double whiteR, double whiteG, double whiteB)
{
    PMTRS_STX rec{};
    rec.siLit4095LvlDark = black;
    rec.fdGammaMntr = 2.2;
    const double m[3][3] = {{1.62, -0.45, -0.17}, {-0.21, 1.48, -0.27}, {0.03, -0.52, 1.49}};
    const double xyz[3][3] = {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            rec.a2fdMatRGBmFromRGBf_Basic[i][j] = m[i][j];
            rec.a2fdMatXYZcieFromRGBm[i][j] = xyz[i][j];
        }
    rec.afdWhtPtResetRGB[0] = whiteR;
    rec.afdWhtPtResetRGB[1] = whiteG;
    rec.afdWhtPtResetRGB[2] = whiteB;
    ComputeToneLut(2.7, 1.0, rec.asiToneLut);
    return rec;
}

// The record of the viewer benchmarks' pictures: the develop record above with the white point
// (1900, 3600, 2500) and a black level of 0, for a width x height red-green / green-blue mosaic
// of camera type 3, density 2.5, linear colour, the whole frame as its crop.
inline PMTRS_STX LXBenchViewRecord(int width, int height)
{
    PMTRS_STX rec = LXBenchDevelopRecord(0, 1900.0, 3600.0, 2500.0);
    rec.siTypeCam = 3;
    rec.siCntPxlsX = static_cast<std::int16_t>(width);
    rec.siCntPxlsY = static_cast<std::int16_t>(height);
    rec.siXEndGood = static_cast<std::int16_t>(width - 1);
    rec.siYEndGood = static_cast<std::int16_t>(height - 1);
    rec.parGamma = 2.2;
    rec.parDens = 2.5;
    ComputeToneLut(rec.parDens, rec.parPush, rec.asiToneLut);
    SetNeutralHueSectors(rec);
    std::memcpy(rec.parColor, "Ln", 3);
    ComposeParName(rec);
    rec.xCropLen = static_cast<std::int16_t>(width);
    rec.yCropLen = static_cast<std::int16_t>(height);
    rec.xyScale = 1.0f;
    rec.siCameraHbin = rec.siCameraVbin = 1;
    UpdateUnitMosaic(rec);
    return rec;
}

// Writes a picture file of our own with that record: a smooth colour scene with fine detail,
// 12-bit, tiled and compressed, without a stored view. The seed shifts the scene, so that
// pictures of a folder differ. False when the file could not be written.
inline bool LXBenchWriteViewFrame(const wxString& path, int width, int height, int seed = 0)
{
    LXheader header;
    header.Init(width, height);
    header.m_compression = 7;
    const PMTRS_STX rec = LXBenchViewRecord(width, height);
    header.m_params = LXNewParams(&rec);
    std::strcpy(header.m_make, "Zephra");
    std::strcpy(header.m_model, "Bench");
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int r = 300 + 3000 * ((x + seed * 7) % width) / width, g = 300 + 3000 * y / height;
            const int b = 2000 + ((x / 37 + y / 41 + seed) % 2) * 1200 - ((x ^ y) & 63);
            const int cell = rec.a2ptypeUnitMosaic[y & 1][x & 1];
            samples[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint16_t>(cell == 0 ? r : cell == 3 ? b : g);
        }
    LXtiffWriter writer(header, samples.data(), false);
    return writer.WriteHeader(path) == LXFE_OK && writer.WritePicture(path, nullptr, false) == LXFE_OK;
}
