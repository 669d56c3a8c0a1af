#pragma once
// The synthetic sensor frame the file benchmarks share: a smooth scene (gradients and soft
// blobs) as an RGGB mosaic with shot and read noise, in 12 bits of a 16-bit sample, as a sensor
// delivers it. Seeded, so every run codes the same data.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "records/PMTRS_STX.h"
#include "processing/LXToneCurves.h"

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
