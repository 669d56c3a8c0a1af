#pragma once
// The four ways the tests damage a settings file: cut half a record short, lengthened by half a
// record (of 0x5A bytes), zeroed, and random bytes of its length.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

enum class LXFileDamage { Truncated, Extended, Zeroed, Random };

struct LXFileDamageCase {
    LXFileDamage damage;
    const char* name;
};

inline constexpr LXFileDamageCase kLXFileDamages[] = {{LXFileDamage::Truncated, "truncated"},
                                                      {LXFileDamage::Extended, "extended"},
                                                      {LXFileDamage::Zeroed, "zeroed"},
                                                      {LXFileDamage::Random, "random"}};

// good damaged as asked; record is the size of one record of the file (half of it is cut or added).
inline std::vector<std::uint8_t> LXDamagedBytes(const std::vector<std::uint8_t>& good, LXFileDamage damage,
                                                std::size_t record, std::mt19937& rng)
{
    const std::size_t half = std::max<std::size_t>(record / 2, 1);
    std::vector<std::uint8_t> bad = good;
    switch (damage) {
    case LXFileDamage::Truncated: bad.resize(good.size() - std::min(half, good.size())); break;
    case LXFileDamage::Extended: bad.resize(good.size() + half, 0x5A); break;
    case LXFileDamage::Zeroed: std::fill(bad.begin(), bad.end(), 0); break;
    case LXFileDamage::Random:
        for (std::uint8_t& b : bad)
            b = static_cast<std::uint8_t>(rng());
        break;
    }
    return bad;
}
