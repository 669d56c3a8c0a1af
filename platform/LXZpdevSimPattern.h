#pragma once
// The fixed dark pattern of a simulated camera back's sensor: every readout pixel has its own
// small offset and its own dark-current rate, the same in every frame of that back (they depend
// only on the back's seed and the pixel's place), so that a dark frame or a dark signature can
// learn them and remove them from later frames. Frame noise comes on top of it.

#include <cstdint>

struct LXZpSimPixelPattern {
    float offset;         // levels added to the pixel's dark level, within +-kOffsetRange
    float currentFactor;  // the pixel's dark current over the sensor's, 0.5 .. 1.5
};

constexpr float kLXZpSimPatternOffsetRange = 6.0f;

// The pattern of readout pixel (x, y) of a back with that seed.
inline LXZpSimPixelPattern LXZpSimPatternAt(std::uint32_t seed, int x, int y)
{
    // A 64-bit mix of seed and place (splitmix finaliser): cheap, and without visible structure.
    std::uint64_t z = (static_cast<std::uint64_t>(seed) << 40) ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) << 20) ^
                      static_cast<std::uint32_t>(x);
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const float u = static_cast<float>(z & 0xFFFF) / 65535.0f;          // 0 .. 1
    const float v = static_cast<float>((z >> 16) & 0xFFFF) / 65535.0f;  // 0 .. 1
    return {(2.0f * u - 1.0f) * kLXZpSimPatternOffsetRange, 0.5f + v};
}
