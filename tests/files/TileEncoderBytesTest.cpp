// The lossless-JPEG encoder keeps making the same streams for every layout it accepts (one to
// four components, pixels packed or spread out, lines with gaps, every precision) and for data
// that reaches every corner of its coding: small differences, category 16, runs of 1-bits that
// need stuffing, flat tiles, single samples. The hashes were recorded from the encoder as it
// stood before its single-pass rewrite; any change of a byte fails here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "formats/files/LXLosslessJpeg.h"

namespace {

std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

enum class Data { Noise12, Random16, Flat, Ramp, Ones };

std::vector<std::uint16_t> MakeSamples(std::size_t count, Data data, unsigned seed)
{
    std::vector<std::uint16_t> s(count);
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 40.0f);
    for (std::size_t i = 0; i < count; ++i) {
        switch (data) {
        case Data::Noise12:
            s[i] = static_cast<std::uint16_t>(std::clamp(1800.0f + 300.0f * (i & 3) + noise(rng), 0.0f, 4095.0f));
            break;
        case Data::Random16:
            s[i] = static_cast<std::uint16_t>(rng());
            break;
        case Data::Flat:
            s[i] = 0x0800;
            break;
        case Data::Ramp:
            s[i] = static_cast<std::uint16_t>(i * 131);
            break;
        case Data::Ones:
            // Each component steps by 0x7FFF: a one-bit code and fifteen extra 1-bits per sample,
            // so every other byte of the scan is a stuffed 0xFF.
            s[i] = static_cast<std::uint16_t>((i / 2) * 0x7FFF);
            break;
        }
    }
    return s;
}

struct Layout {
    const char* name;
    int lines, samplesPerLine, components, precision, lineDistance, pixelDistance;
    Data data;
    std::uint64_t hash;
};

}  // namespace

TEST(TileEncoderBytes, StreamsHashAsBeforeForEveryLayout)
{
    const Layout layouts[] = {
        {"CFA tile of 12-bit noise", 64, 32, 2, 16, 64, 2, Data::Noise12, 0xc816bf847902da3full},
        {"CFA tile inside a wider picture", 40, 24, 2, 16, 100, 2, Data::Noise12, 0x5414754233f0d132ull},
        {"CFA tile of random 16-bit samples", 32, 32, 2, 16, 64, 2, Data::Random16, 0x9c3b1905160e230dull},
        {"CFA tile full of stuffed bytes", 16, 64, 2, 16, 128, 2, Data::Ones, 0xb6523a1081ba4961ull},
        {"flat CFA tile", 16, 16, 2, 16, 32, 2, Data::Flat, 0x307a08454efcfc65ull},
        {"ramp at precision 12", 8, 50, 2, 12, 100, 2, Data::Ramp, 0xa992920ebc6f28bbull},
        {"one component", 30, 70, 1, 16, 70, 1, Data::Noise12, 0x690aa24efd5932e1ull},
        {"one component of every other sample", 30, 35, 1, 16, 70, 2, Data::Noise12, 0x46d68727cbb66eceull},
        {"three components", 20, 20, 3, 16, 60, 3, Data::Noise12, 0x406d7f601802e294ull},
        {"three components spread over four", 20, 20, 3, 16, 80, 4, Data::Random16, 0x23644021fa8be7dull},
        {"four components", 20, 20, 4, 16, 80, 4, Data::Noise12, 0xf411df68dec7d5cbull},
        {"four components of random samples", 12, 12, 4, 16, 48, 4, Data::Random16, 0x72f682c60ff43e77ull},
        {"precision 8", 10, 10, 2, 8, 20, 2, Data::Ramp, 0xb89b9b0f36fbbac3ull},
        {"precision 2", 10, 10, 1, 2, 10, 1, Data::Ramp, 0x14c845f44ac9fbc3ull},
        {"one line", 1, 100, 2, 16, 200, 2, Data::Noise12, 0x2456c0b232b97df0ull},
        {"one sample", 1, 1, 1, 16, 1, 1, Data::Random16, 0xabc0eb37daed7d60ull},
        {"one pixel of two components", 1, 1, 2, 16, 2, 2, Data::Ones, 0x99abecc18384ba88ull},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        const std::size_t count = static_cast<std::size_t>(l.lines) * l.lineDistance;
        const auto samples = MakeSamples(count, l.data, static_cast<unsigned>(l.lines * 7 + l.samplesPerLine));
        LosslessJpegEncoder encoder(samples.data(), l.lines, l.samplesPerLine, l.components, l.precision,
                                    l.lineDistance, l.pixelDistance);
        std::vector<std::uint8_t> stream;
        ASSERT_TRUE(encoder.Encode(stream));
        EXPECT_EQ(Fnv1a(stream), l.hash) << std::hex << "0x" << Fnv1a(stream) << "ull";
    }
}
