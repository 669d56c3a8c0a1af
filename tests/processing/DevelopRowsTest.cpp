#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/processing/LXDevelopRows.h"
#include "formats/processing/LXDevelopSettings.h"
#include "formats/processing/LXPreview.h"

#include "DevelopFixtures.h"

namespace {

// Pixels that go around the colour circle in small steps at several chroma and levels (so that
// runs of neighbours stay in one hue sector and others straddle a sector's start), then the
// corners of the sample range: black, each channel at and just above its white level, 65535,
// and pseudo-random pixels over the whole range.
std::vector<std::uint16_t> SweepPixels()
{
    std::vector<std::uint16_t> s;
    auto put = [&](double r, double g, double b) {
        for (const double v : {r, g, b})
            s.push_back(static_cast<std::uint16_t>(std::clamp(v, 0.0, 65535.0)));
    };
    for (const double level : {300.0, 1500.0, 3200.0})
        for (const double chroma : {40.0, 400.0, 1400.0})
            for (int step = 0; step < 720; ++step) {
                const double t = step * 3.14159265358979 / 360.0;
                put(level + chroma * std::cos(t), level + chroma * std::cos(t - 2.0944),
                    level + chroma * std::cos(t + 2.0944));
            }
    for (const int r : {0, 1, 1899, 1900, 1901, 4095, 4096, 65535})
        for (const int g : {0, 3599, 3600, 3601, 4095, 65535})
            for (const int b : {0, 2499, 2500, 2501, 4095, 65535})
                put(r, g, b);
    std::uint32_t state = 99;
    for (int k = 0; k < 3000; ++k) {
        state = state * 1664525u + 1013904223u;
        put((state >> 4) % 70000, (state >> 9) % 4600, (state >> 15) % 4600);
    }
    return s;
}

int GreySource(int separation)
{
    return separation >= 1 && separation <= 3 ? separation - 1 : 3;
}

}  // namespace

// Every way of running rows gives, for every pixel, the bytes LXColourPath gives it: with neutral
// sectors (one matrix, the map skipped), with sectors that turn and saturate hues (the map read,
// blocks of neighbours in one sector and blocks across a sector's start), with a block that does
// not tell its sector count, and with tables whose sums need 64 bits; for every grey source and
// for rows cut at every length from 1 to 17 (the pixels left over after the blocks of eight
// or sixteen).
TEST(DevelopRows, EveryWayGivesTheColourPathOfEveryPixel)
{
    struct Setting {
        const char* name;
        PMTRS_STX record;
        bool oneMatrix;
        bool fits32;
        bool tellCount;
    };
    PMTRS_STX turned = MakeCameraRecord();
    SetColorSectors("Ss", turned);
    PMTRS_STX uneven = MakeCameraRecord();  // few sectors, odd starts, each with its own light
    uneven.siCntSect = 5;
    const double starts[] = {17.0, 80.5, 131.0, 250.0, 301.0};
    for (int i = 0; i < 5; ++i) {
        uneven.afdSectHue[i] = starts[i];
        uneven.afdSectHueShift[i] = 4.0 * (i - 2);
        uneven.afdSectChroma[i] = 0.15 * (i - 2);
        uneven.afdSectLight[i] = 0.05 * (2 - i);
    }
    PMTRS_STX steep = MakeCameraRecord();  // tone ratios far beyond 32-bit products
    for (int k = 1; k < kPmtrsToneLutSize; ++k)
        steep.asiToneLut[k] = 4095;
    SetColorSectors("Ns", steep);
    const Setting settings[] = {
        {"neutral sectors", MakeCameraRecord(), true, true, true},
        {"neutral sectors, count not told", MakeCameraRecord(), false, true, false},
        {"turned sectors", turned, false, true, true},
        {"five uneven sectors", uneven, false, true, true},
        {"steep tone", steep, false, false, true},
    };
    const std::vector<std::uint16_t> samples = SweepPixels();
    const int pixels = static_cast<int>(samples.size() / 3);

    for (const Setting& setting : settings) {
        auto luts = NewBlock();
        ASSERT_EQ(BuildDevelopLuts(&setting.record, luts.get()), 0) << setting.name;
        if (!setting.tellCount)
            luts->sectorCount = 0;

        // The sweep must reach many sectors, and in runs of eight both one sector and several.
        if (!setting.oneMatrix && setting.tellCount) {
            std::vector<int> sector(pixels);
            for (int j = 0; j < pixels; ++j) {
                const std::uint16_t* p = &samples[std::size_t(j) * 3];
                auto chroma = [&](const std::int32_t* axis) {
                    long long c = 0;
                    for (int k = 0; k < 3; ++k)
                        c += (long long)axis[k] * std::min<int>(p[k], luts->whiteLevels[k]);
                    return std::clamp<long long>((c + 2048) >> 12, -255, 255);
                };
                sector[j] = luts->hueSectorMap[chroma(luts->chromaAxes[0]) + 255][chroma(luts->chromaAxes[1]) + 255];
            }
            std::vector<bool> seen(kMaxSectors, false);
            int single = 0, mixed = 0;
            for (int j = 0; j + 8 <= pixels; j += 8) {
                const bool one = std::all_of(&sector[j], &sector[j + 8], [&](int s) { return s == sector[j]; });
                (one ? single : mixed) += 1;
            }
            for (const int s : sector)
                seen[s] = true;
            EXPECT_EQ(std::count(seen.begin(), seen.end(), true), setting.record.siCntSect) << setting.name;
            EXPECT_GT(single, 100) << setting.name;
            EXPECT_GT(mixed, 100) << setting.name;
        }

        std::vector<std::uint8_t> wantBgr(std::size_t(pixels) * 3);
        std::vector<std::uint8_t> wantGrey[4];
        for (int g = 0; g < 4; ++g)
            wantGrey[g].resize(pixels);
        for (int j = 0; j < pixels; ++j) {
            const std::uint16_t* p = &samples[std::size_t(j) * 3];
            for (const int separation : {1, 2, 3, 0})
                LXColourPath(*luts, p[0], p[1], p[2], separation, &wantBgr[std::size_t(j) * 3],
                             wantGrey[GreySource(separation)][j]);
        }

        for (const LXcolourRowWay way : {LXcolourRowWay::Portable, LXcolourRowWay::Avx2, LXcolourRowWay::Avx512}) {
            if (!LXColourRowWayRuns(way))
                continue;
            const LXcolourRows plan = LXPlanColourRows(*luts, way);
            EXPECT_EQ(plan.oneMatrix != nullptr, setting.oneMatrix) << setting.name;
            EXPECT_EQ(plan.fits32, setting.fits32) << setting.name;
            EXPECT_EQ(plan.way, setting.fits32 ? way : LXcolourRowWay::Portable) << setting.name;
            for (int greySource = 0; greySource < 4; ++greySource)
                for (const bool cut : {false, true}) {
                    std::vector<std::uint8_t> bgr(wantBgr.size(), 0xEE), grey(pixels, 0xEE);
                    for (int j = 0, length = 1; j < pixels; j += length, length = length % 17 + 1) {
                        const int n = cut ? std::min(length, pixels - j) : pixels;
                        LXColourRow(*luts, plan, &samples[std::size_t(j) * 3], n, &bgr[std::size_t(j) * 3],
                                    &grey[j], greySource);
                        if (!cut)
                            break;
                    }
                    const std::string where = std::string(setting.name) + (way == LXcolourRowWay::Avx512 ? ", avx512" : way == LXcolourRowWay::Avx2 ? ", avx2" : ", portable") +
                                              ", grey source " + std::to_string(greySource) + (cut ? ", cut rows" : "");
                    for (int j = 0; j < pixels; ++j) {
                        const std::uint16_t* p = &samples[std::size_t(j) * 3];
                        const std::string pixel = where + ", pixel " + std::to_string(j) + " (" + std::to_string(p[0]) +
                                                  "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + ")";
                        ASSERT_EQ(grey[j], wantGrey[greySource][j]) << pixel;
                        for (int c = 0; c < 3; ++c)
                            ASSERT_EQ(bgr[std::size_t(j) * 3 + c], wantBgr[std::size_t(j) * 3 + c]) << pixel;
                    }
                }
        }
    }
}
