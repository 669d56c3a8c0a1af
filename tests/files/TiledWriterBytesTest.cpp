// The tiled raw writer keeps writing the same bytes: files of pictures of every tile layout and
// sample range, on one thread and on all, hash to what the writer wrote before its pipeline and
// its faster coder (values recorded from that writer).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXTiffWriter.h"
#include "ground/platform/LXNarrowText.h"

namespace {

// 64-bit FNV-1a of a file's bytes.
std::uint64_t HashFile(const wxString& path)
{
    std::uint64_t h = 1469598103934665603ull;
    std::FILE* f = std::fopen(path.fn_str(), "rb");
    if (f == nullptr)
        return 0;
    std::vector<unsigned char> buffer(1 << 16);
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
        for (std::size_t i = 0; i < n; ++i) {
            h ^= buffer[i];
            h *= 1099511628211ull;
        }
    std::fclose(f);
    return h;
}

enum class Pattern { Noise, Extremes, Flat };

std::vector<std::uint16_t> MakePicture(int w, int h, Pattern pattern)
{
    std::vector<std::uint16_t> s(static_cast<std::size_t>(w) * h);
    std::mt19937 rng(static_cast<unsigned>(w * 31 + h));
    std::normal_distribution<float> noise(0.0f, 1.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint16_t v = 0;
            switch (pattern) {
            case Pattern::Noise: {
                const float base = 500.0f + 2500.0f * x / w + 600.0f * ((x & 1) + (y & 1));
                v = static_cast<std::uint16_t>(std::clamp(base + noise(rng) * 30.0f, 0.0f, 4095.0f));
                break;
            }
            case Pattern::Extremes:
                // Largest jumps (category 16), runs of ones that need stuffing, and 16-bit values.
                v = static_cast<std::uint16_t>((rng() & 3) == 0 ? 0 : (rng() & 1) ? 65535 : (rng() & 0xFFFF));
                break;
            case Pattern::Flat:
                v = 1234;
                break;
            }
            s[static_cast<std::size_t>(y) * w + x] = v;
        }
    return s;
}

struct Case {
    const char* name;
    int w, h;
    Pattern pattern;
    std::uint64_t hash;
};

}  // namespace

class TiledWriterBytes : public LXTempDirTest {};

TEST_F(TiledWriterBytes, FilesHashAsTheyDidBefore)
{
    // The hashes were taken again when the raw directory gained CalibrationIlluminant1, and when
    // UniqueCameraModel became the maker and model alone and ColorMatrix1 the whole XYZ-to-camera
    // matrix (CameraCalibration1 the identity): only those tags, and the offsets behind them,
    // changed.
    const Case cases[] = {
        {"one small tile", 64, 48, Pattern::Noise, 0x8eb3a4357e0b58e0ull},
        {"two exact columns", 320, 240, Pattern::Noise, 0xba6be2bf9a7d6c90ull},
        {"two narrow columns", 200, 120, Pattern::Noise, 0xc7ddd4b7b46c76a3ull},
        {"edge tiles both ways", 600, 300, Pattern::Noise, 0xb988aee9cc17c8daull},
        {"extremes", 600, 300, Pattern::Extremes, 0x21358d51378f4ac5ull},
        {"flat", 600, 300, Pattern::Flat, 0xba0c1c86695be55aull},
        {"a tall strip", 64, 1000, Pattern::Noise, 0xce664e7642f7adcfull},
        {"the largest camera back", 8176, 6132, Pattern::Noise, 0x48a82c2f77eb7bacull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto samples = MakePicture(c.w, c.h, c.pattern);
        LXheader header;
        header.Init(static_cast<std::int16_t>(c.w), static_cast<std::int16_t>(c.h));
        header.m_compression = 7;
        header.m_params = LXNewParams();
        header.m_params->a2fdMatRGBmFromRGBf_Basic[0][0] = 1;
        header.m_params->a2fdMatRGBmFromRGBf_Basic[1][1] = 1;
        header.m_params->a2fdMatRGBmFromRGBf_Basic[2][2] = 1;
        for (int threads : {1, 0}) {
            const wxString path = TempPath(wxString::Format("bytes_%d.dng", threads));
            LXtiffWriter writer(header, samples.data(), false);
            writer.SetThreads(threads);
            ASSERT_EQ(writer.WriteHeader(path), LXFE_OK);
            ASSERT_EQ(writer.WritePicture(path, nullptr, false), LXFE_OK);
            EXPECT_EQ(HashFile(path), c.hash) << threads << " threads";
        }
    }
}
