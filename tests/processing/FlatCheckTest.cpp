// The check of a flat-field capture at its edges: the upper third of the 12-bit range in the
// brightest colour-filter phase, and saturation beyond a few single pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "formats/processing/LXFlatCheck.h"

namespace {

struct FlatCase {
    const char* name;
    std::uint16_t green;    // the two green phases of a 2 x 2 cell
    std::uint16_t other;    // red and blue
    std::size_t saturated;  // samples at 4095 instead, spread over the frame
    bool fit;
    int black = 0;          // the sensor's black level, still in the samples
};

}  // namespace

TEST(FlatCheckTest, AFlatMustLieInTheUpperThirdAndBeSaturatedNowhere)
{
    constexpr std::size_t kWidth = 200, kHeight = 100;
    const FlatCase cases[] = {
        {"black", 0, 0, 0, false},
        {"just below two thirds", 2729, 2729, 0, false},
        {"two thirds", 2730, 2730, 0, true},
        // The exposure is judged by the brightest channel: a white under warm light is fit.
        {"green bright, red and blue weaker", 3000, 1500, 0, true},
        {"every channel in the middle third", 2500, 2000, 0, false},
        {"one saturated sample in 10,000 (a hot pixel)", 3000, 3000, 2, true},
        {"more saturated samples", 3000, 3000, 3, false},
        {"saturated throughout", 4095, 4095, 0, false},
        // The four bits above the twelve are not part of the sample.
        {"upper bits ignored", 0xF000 | 100, 0xF000 | 100, 0, false},
        // The upper third lies above the black level: with black at 300, two thirds of the
        // range above it is 300 + 2530 = 2830. A frame at 2730 is only 64 % of the way up.
        {"two thirds of the samples, less above black", 2730, 2730, 0, false, 300},
        {"just below two thirds above black", 2829, 2829, 0, false, 300},
        {"two thirds above black", 2830, 2830, 0, true, 300},
    };
    for (const FlatCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint16_t> frame(kWidth * kHeight);
        for (std::size_t y = 0; y < kHeight; ++y)
            for (std::size_t x = 0; x < kWidth; ++x)
                frame[y * kWidth + x] = ((x + y) & 1) != 0 ? c.green : c.other;
        for (std::size_t i = 0; i < c.saturated; ++i)
            frame[i * (frame.size() / c.saturated)] = 4095;
        const LXFlatCheck check = LXCheckFlatField(frame.data(), kWidth, kHeight, c.black);
        EXPECT_EQ(check.fit, c.fit) << check.level << " " << check.saturated;
        EXPECT_EQ(check.reason.empty(), c.fit) << check.reason;
    }
    EXPECT_FALSE(LXCheckFlatField(nullptr, 10, 10).fit);
    EXPECT_FALSE(LXCheckFlatField(std::vector<std::uint16_t>(4, 3000).data(), 0, 2).fit);
}
