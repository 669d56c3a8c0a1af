/*
 * Checks how gains are turned into stored log units, how a camera code selects the frame size and
 * region count, and how a map is filled from given gains or from a flat frame. The expected map
 * values follow from the conversion tested first, with 2500 units for each doubling and gains
 * limited to 0.4 to 2.1.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "formats/processing/LXGainMap.h"

TEST(GainMap, LogUnitsOfGains)
{
    struct Case {
        double gain;
        int stored;
    };
    // 1.5 gives 2500 * log2(1.5) = 1462.4, stored as 1462. 0.3 is raised to 0.4 and 3.0 lowered to
    // 2.1 first, so each pair shares one result.
    const Case cases[] = {{0.3, -3305}, {0.4, -3305}, {3.0, 2676}, {2.1, 2676}, {1.0, 0},
                          {2.0, 2500},  {0.5, -2500}, {1.5, 1462}};
    for (const Case& c : cases)
        EXPECT_EQ(LXGainToLogUnits(c.gain), c.stored) << c.gain;
}

TEST(GainMap, ModelsByEitherCode)
{
    struct Case {
        const char* code;
        int want;
        std::uint32_t width, height, regions;
    };
    const Case cases[] = {
        {"K746x", 0, 4008, 2672, 2}, {"XK7564_67M", 0, 4008, 2672, 2}, {"K746", 0, 4008, 2672, 1},
        {"K0", 0, 7216, 5412, 2},    {"4637_65M", 0, 7216, 5412, 2},   {"K4", 0, 8176, 6132, 2},
        {"K8x", 0, 1600, 1200, 1},   {"K07x", 5, 0, 0, 0},             {"K99", 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Starts at -1, so a constructor that sets no code fails the test.
        int code = -1;
        GainMap map(c.code, code);
        EXPECT_EQ(code, c.want) << c.code;
        EXPECT_EQ(map.Initialised(), c.want == 0) << c.code;
        EXPECT_EQ(map.Width(), c.width) << c.code;
        EXPECT_EQ(map.Height(), c.height) << c.code;
        EXPECT_EQ(map.RegionCount(), c.regions) << c.code;
    }
    int code = -1;
    GainMap none(nullptr, code);
    EXPECT_EQ(code, 1);

    GainMap unsupported("K07x", code);
    std::vector<std::int16_t> m(4);
    const double g = 1.0;
    // On a map that was not initialised both calls return 3, whatever the other arguments are.
    EXPECT_EQ(unsupported.SetRegionGains(m.data(), 0, 0, &g, 0), 3);
    EXPECT_EQ(unsupported.Measure(m.data(), nullptr, 0, 0), 3);
}

TEST(GainMap, SetRegionGainsFillsEachRegion)
{
    int code = -1;
    GainMap map("K746x", code);
    ASSERT_EQ(code, 0);
    const std::uint32_t w = 4008, h = 2672;
    std::vector<std::int16_t> m(w * h, 77);
    const double one = 2.0;
    EXPECT_EQ(map.SetRegionGains(m.data(), w, h, &one, 1), 1) << "one gain for two regions";
    EXPECT_EQ(map.SetRegionGains(m.data(), w - 1, h, &one, 1), 1);
    EXPECT_EQ(map.SetRegionGains(nullptr, w, h, &one, 1), 1);
    EXPECT_EQ(m[0], 77) << "a failing call leaves the map untouched";

    const double gains[2] = {2.0, 0.3};
    ASSERT_EQ(map.SetRegionGains(m.data(), w, h, gains, 2), 0);
    EXPECT_EQ(m[0], 2500);
    EXPECT_EQ(m[1999], 2500);
    // The second region starts at column 2000, not at half the width, which would be 2004.
    EXPECT_EQ(m[2000], -3305);
    EXPECT_EQ(m[(h - 1) * w + w - 1], -3305);
    EXPECT_EQ(m[(h - 1) * w + 1999], 2500);
}

TEST(GainMap, MeasureBringsEachPhaseToItsMean)
{
    int code = -1;
    GainMap map("K8x", code);
    ASSERT_EQ(code, 0);
    const std::uint32_t w = 1600, h = 1200;
    // Phase levels 1000, 2000 (red row) and 500, 1000 (blue row); a few pixels differ.
    std::vector<std::uint16_t> flat(w * h);
    // Indexed by 2 * (y % 2) + (x % 2), the position of a pixel in its 2 x 2 cell. Each phase is
    // levelled to its own mean.
    const std::uint16_t level[4] = {1000, 2000, 500, 1000};
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            flat[y * w + x] = level[2 * (y % 2) + (x % 2)];
    flat[0] = 0;           // a zero sample: ratio 1
    flat[2] = 2000;        // twice its phase: a negative gain
    flat[w + 1] = 250;     // a quarter of its phase: clamped to 2.1
    std::vector<std::int16_t> m(w * h, 5);
    EXPECT_EQ(map.Measure(m.data(), flat.data(), w, h + 1), 1);
    ASSERT_EQ(map.Measure(m.data(), flat.data(), w, h), 0);
    const double n0 = w / 2.0 * h / 2.0;
    // The zero and the 2000 cancel out, so the mean stays 1000. Pixel 2 then gets the gain 0.5, or
    // -2500 units.
    const double mean0 = (1000.0 * (n0 - 2) + 2000.0) / n0;  // phase 0 with the zero and the 2000
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[2], LXGainToLogUnits(mean0 / 2000.0));
    EXPECT_LT(m[2], -2490);
    EXPECT_EQ(m[w + 1], 2676);
    EXPECT_EQ(m[4], LXGainToLogUnits(mean0 / 1000.0));
    EXPECT_EQ(m[3], 0) << "a pixel at its phase mean gets no gain";
}
