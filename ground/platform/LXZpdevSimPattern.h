#pragma once
// The fixed dark pattern of a simulated camera back's sensor: every readout pixel has its own
// small offset and its own dark-current rate, the same in every frame of that back (they depend
// only on the back's seed and the pixel's place), so that a dark frame or a dark signature can
// learn them and remove them from later frames. Frame noise comes on top of it.

#include <array>
#include <cstdint>

struct LXZpSimPixelPattern {
    float offset;         // levels added to the pixel's dark level, within +-kOffsetRange
    float currentFactor;  // the pixel's dark current over the sensor's, 0.5 .. 1.5
};

constexpr float kLXZpSimPatternOffsetRange = 6.0f;

// A 64-bit mix of seed and place (splitmix finaliser): cheap, and without visible structure. Its
// low 16 bits give the pixel's offset, the next 16 its current factor.
inline std::uint64_t LXZpSimPatternMix(std::uint32_t seed, int x, int y)
{
    std::uint64_t z = (static_cast<std::uint64_t>(seed) << 40) ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) << 20) ^
                      static_cast<std::uint32_t>(x);
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The pattern of the 16-bit values u and v of a mix.
inline float LXZpSimPatternOffset(std::uint32_t u16)
{
    const float u = static_cast<float>(u16) / 65535.0f;  // 0 .. 1
    return (2.0f * u - 1.0f) * kLXZpSimPatternOffsetRange;
}
inline float LXZpSimPatternCurrentFactor(std::uint32_t v16)
{
    const float v = static_cast<float>(v16) / 65535.0f;  // 0 .. 1
    return 0.5f + v;
}

// The pattern of readout pixel (x, y) of a back with that seed.
inline LXZpSimPixelPattern LXZpSimPatternAt(std::uint32_t seed, int x, int y)
{
    const std::uint64_t z = LXZpSimPatternMix(seed, x, y);
    return {LXZpSimPatternOffset(static_cast<std::uint32_t>(z & 0xFFFF)),
            LXZpSimPatternCurrentFactor(static_cast<std::uint32_t>((z >> 16) & 0xFFFF))};
}

// Both functions of the 16-bit values once for all, for code that looks up millions of pixels
// (two divisions a pixel cost a frame's renderer more than the rest of a dark pixel): the same
// floats, bit for bit.
struct LXZpSimPatternTables {
    std::array<float, 65536> offset;
    std::array<float, 65536> currentFactor;
};
inline const LXZpSimPatternTables& LXZpSimPatternTable()
{
    struct Filled : LXZpSimPatternTables {
        Filled()
        {
            for (std::uint32_t i = 0; i < 65536; ++i) {
                offset[i] = LXZpSimPatternOffset(i);
                currentFactor[i] = LXZpSimPatternCurrentFactor(i);
            }
        }
    };
    static const Filled tables;
    return tables;
}
