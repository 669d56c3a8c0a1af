#pragma once
// The synthetic sensor frame the file benchmarks share: a smooth scene (gradients and soft
// blobs) as an RGGB mosaic with shot and read noise, in 12 bits of a 16-bit sample, as a sensor
// delivers it. Seeded, so every run codes the same data.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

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
