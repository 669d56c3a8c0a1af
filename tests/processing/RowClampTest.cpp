/*
 * Checks RowClamp on synthetic full frames whose reference columns hold chosen levels. Setup has
 * to accept the code before Apply will work on a frame. Apply then takes a level for each row and
 * half from twelve reference columns, smooths it down the rows, and raises the samples of each
 * half by the distance to the highest level found. When that level is over the limit, it returns 4
 * and leaves the frame as it was.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "formats/processing/LXRowClamp.h"

namespace {

// These must match the frame size that Setup("K0") reports. One frame is about 40.6 million
// samples, or 81 MB, so the tests reuse frames where they can.
constexpr std::size_t kClampW = 7359, kClampH = 5519;
// Both sets lie outside columns 76 to 7291, the ones that get raised, so the clamp never changes
// its own references. Each right column is the left one plus 7280.
const int kLeftRef[12] = {33, 34, 38, 39, 40, 41, 42, 43, 44, 45, 49, 50};
const int kRightRef[12] = {7313, 7314, 7318, 7319, 7320, 7321, 7322, 7323, 7324, 7325, 7329, 7330};

// A full frame: samples 1000, reference columns at the given level per half.
std::vector<std::uint16_t> MakeFrame(std::uint16_t left, std::uint16_t right)
{
    // Both halves start with the same picture level, so any difference after Apply comes from the
    // reference levels.
    std::vector<std::uint16_t> f(kClampW * kClampH, 1000);
    for (std::size_t y = 0; y < kClampH; ++y)
        for (int k = 0; k < 12; ++k) {
            f[y * kClampW + kLeftRef[k]] = left;
            f[y * kClampW + kRightRef[k]] = right;
        }
    return f;
}

std::uint16_t At(const std::vector<std::uint16_t>& f, std::size_t x, std::size_t y)
{
    return f[y * kClampW + x];
}

}  // namespace

TEST(RowClamp, SetupAcceptsOnlyK0)
{
    RowClamp clamp;
    EXPECT_EQ(clamp.FirstColumn(), 0u);
    EXPECT_EQ(clamp.FrameWidth(), 0u);
    // Sixteen samples are enough here, because each Apply in this test has to refuse before it
    // reads a frame.
    std::vector<std::uint16_t> frame(16);
    EXPECT_EQ(clamp.Apply(frame.data(), 1), 3) << "Apply before Setup";
    for (const char* code : {"K0 ", "K", "K4", ""})
        EXPECT_EQ(clamp.Setup(code), 1) << code;
    EXPECT_EQ(clamp.Setup(nullptr), 1);
    EXPECT_EQ(clamp.FrameWidth(), 0u) << "a refused Setup changes nothing";

    ASSERT_EQ(clamp.Setup("K0"), 0);
    // First column 76 plus width 7216 ends at column 7291, and first row 38 plus height 5412 ends
    // at row 5449.
    EXPECT_EQ(clamp.FirstColumn(), 76u);
    EXPECT_EQ(clamp.FirstRow(), 38u);
    EXPECT_EQ(clamp.FrameWidth(), 7359u);
    EXPECT_EQ(clamp.FrameHeight(), 5519u);
    EXPECT_EQ(clamp.ImageWidth(), 7216u);
    EXPECT_EQ(clamp.ImageHeight(), 5412u);
    EXPECT_EQ(clamp.Apply(nullptr, 1), 1);
    EXPECT_EQ(clamp.Apply(frame.data(), 3), 1) << "gain factor 3";
    EXPECT_EQ(clamp.Apply(frame.data(), 0), 1);
}

TEST(RowClamp, LimitIs320TimesTheGainFactor)
{
    RowClamp clamp;
    ASSERT_EQ(clamp.Setup("K0"), 0);
    struct Case {
        int factor;
        std::uint16_t level;
        int want;
    };
    // Each pair sits on the limit and one above it: for factor 2, 640 passes and 641 is refused.
    const Case cases[] = {{1, 320, 0}, {1, 321, 4}, {2, 640, 0}, {2, 641, 4}, {4, 1280, 0}, {4, 1281, 4}};
    auto before = MakeFrame(100, 100);
    std::vector<std::uint16_t> frame;
    for (const Case& c : cases) {
        // Only the right references change; the left ones stay at 100, so the right level is the
        // highest in each case.
        for (std::size_t y = 0; y < kClampH; ++y)
            for (int k = 0; k < 12; ++k)
                before[y * kClampW + kRightRef[k]] = c.level;
        // Apply works in place, so each case starts from a fresh copy.
        frame = before;
        EXPECT_EQ(clamp.Apply(frame.data(), c.factor), c.want) << c.factor << " " << c.level;
        if (c.want == 4)
            EXPECT_TRUE(frame == before) << "a refused clamp leaves the frame unchanged";
        else
            EXPECT_EQ(clamp.TargetLevel(), c.level);
    }
}

TEST(RowClamp, RaisesRowsToTheHighestLevel)
{
    RowClamp clamp;
    ASSERT_EQ(clamp.Setup("K0"), 0);
    // The right half sets the highest level, so d is 130 - 100 = 30 for the left half and 0 for
    // the right.
    auto frame = MakeFrame(100, 130);
    frame[50 * kClampW + 80] = 4080;    // within d = 30 of the top: becomes 4095
    frame[50 * kClampW + 81] = 4065;    // exactly 4095 - d: 4095 by addition
    const auto before = frame;
    ASSERT_EQ(clamp.Apply(frame.data(), 1), 0);
    EXPECT_EQ(clamp.HighestLevel(), 130);
    EXPECT_EQ(At(frame, 76, 38), 1030) << "left half raised by 30";
    // Column 3681 is the last of the left half and row 5449 the last clamped row; the right half
    // begins at 3682.
    EXPECT_EQ(At(frame, 3681, 5449), 1030);
    EXPECT_EQ(At(frame, 3682, 38), 1000) << "right half at the highest level is unchanged";
    EXPECT_EQ(At(frame, 7291, 5449), 1000);
    EXPECT_EQ(At(frame, 80, 50), 4095);
    EXPECT_EQ(At(frame, 81, 50), 4095);
    // Outside the halves and the clamped rows nothing changes.
    for (std::size_t x : {0ul, 42ul, 75ul, 7292ul, 7321ul, 7358ul})
        EXPECT_EQ(At(frame, x, 100), At(before, x, 100)) << x;
    for (std::size_t y : {0ul, 37ul, 5450ul, 5518ul})
        EXPECT_EQ(At(frame, 100, y), At(before, 100, y)) << y;
}

TEST(RowClamp, LevelsAreRoundedAndSmoothedDownTheRows)
{
    RowClamp clamp;
    ASSERT_EQ(clamp.Setup("K0"), 0);
    auto frame = MakeFrame(100, 100);
    // Row 38: sum 12 x 100 + 7 -> 1207 / 12 = 100 r 7: rounds to 101.
    frame[38 * kClampW + kLeftRef[0]] = 107;
    // Row 39: level 200 unsmoothed; smoothed (200 + 3 x 101 + 2) / 4 = 126.
    for (int k = 0; k < 12; ++k)
        frame[39 * kClampW + kLeftRef[k]] = 200;
    ASSERT_EQ(clamp.Apply(frame.data(), 1), 0);
    // Row 38 is the first clamped row and has no row above to be smoothed with, so its rounded
    // level stands.
    EXPECT_EQ(clamp.RowLevel(0, 38), 101);
    EXPECT_EQ(clamp.RowLevel(0, 39), 126);
    // Gives 480 / 4 = 120: the raised row above still shows in this one, although its own
    // references are back at 100.
    EXPECT_EQ(clamp.RowLevel(0, 40), (100 + 3 * 126 + 2) / 4);
    // The highest level is taken after smoothing, so it is 126 and not the 200 in the reference
    // columns.
    EXPECT_EQ(clamp.HighestLevel(), 126);
    EXPECT_EQ(At(frame, 100, 39), 1000) << "the highest row is not changed";
    // The distance is taken row by row: 126 - 101 = 25.
    EXPECT_EQ(At(frame, 100, 38), 1025);
    EXPECT_EQ(At(frame, 4000, 39), 1026) << "right half rows at 100 rise by 26";
}
