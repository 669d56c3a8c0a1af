// The range legend's arithmetic: which range lies under the pointer, the bounds of a drag, the
// legend's columns, and the press-drag-release steps.

#include <gtest/gtest.h>

#include "ui/tools/LXRangeMap.h"

namespace {

LXrangeSet Ranges(std::initializer_list<std::pair<int, int>> levels)
{
    LXrangeSet r{};
    int k = 0;
    for (auto [lo, hi] : levels) {
        r.low[k] = static_cast<std::uint16_t>(lo);
        r.high[k] = static_cast<std::uint16_t>(hi);
        r.red[k] = static_cast<std::uint16_t>(10 * (k + 1));
        r.green[k] = static_cast<std::uint16_t>(20 * (k + 1));
        r.blue[k] = static_cast<std::uint16_t>(30 * (k + 1));
        ++k;
    }
    return r;
}

// Seven ascending ranges with gaps between them.
LXrangeSet Standard()
{
    return Ranges({{0, 14}, {20, 50}, {60, 100}, {110, 130}, {150, 180}, {200, 230}, {240, 255}});
}

}  // namespace

TEST(RangeMap, TheRangeUnderThePointerIsTheFirstThatHoldsIt)
{
    const LXrangeSet r = Standard();
    LXrangeSet overlap = Ranges({{0, 50}, {40, 80}, {90, 90}, {95, 96}, {97, 98}, {99, 100}, {200, 255}});
    struct Case {
        const LXrangeSet* ranges;
        int x;
        int range;
    };
    const Case cases[] = {
        {&r, 0, 0},          // column 0 is level 0: the first range when it starts at 0
        {&r, 14, 0},         {&r, 15, -1},  // a gap selects nothing
        {&r, 20, 1},         {&r, 255, 6},  {&r, 256, -1},
        {&overlap, 45, 0},   // overlapping ranges: the earlier one is found
        {&overlap, 60, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LXRangeAt(*c.ranges, c.x), c.range) << c.x;
}

TEST(RangeMap, LegendColumnsAreLevelPlusOneAndTheLaterRangeWins)
{
    LXrangeSet r = Ranges({{0, 50}, {40, 80}, {90, 90}, {1, 0}, {300, 400}, {5, 3}, {250, 255}});
    r.red[1] = 0x1FF;  // only the low byte of a component is drawn
    std::uint32_t columns[kLXLegendWidth];
    LXRangeLegendColumns(r, columns);
    auto colour = [&](int k) {
        return static_cast<std::uint32_t>(((r.red[k] & 0xFF) << 16) | ((r.green[k] & 0xFF) << 8) | (r.blue[k] & 0xFF));
    };
    EXPECT_EQ(columns[0], 0u) << "left border";
    EXPECT_EQ(columns[257], 0u) << "right border";
    EXPECT_EQ(columns[1], colour(0)) << "level 0 in column 1";
    EXPECT_EQ(columns[40], colour(0));
    EXPECT_EQ(columns[41], colour(1)) << "level 40: the later range over the earlier";
    EXPECT_EQ(columns[81], colour(1));
    EXPECT_EQ(columns[82], 0u) << "level 81 lies in no range";
    EXPECT_EQ(columns[91], colour(2));
    EXPECT_EQ(columns[4], colour(0)) << "a range whose lowest level is above its highest draws nothing";
    EXPECT_EQ(columns[251], colour(6));
    EXPECT_EQ(columns[256], colour(6)) << "level 255";
}

TEST(RangeMap, DragBoundsLieBetweenTheNeighbours)
{
    const LXrangeSet r = Ranges({{1, 50}, {60, 100}, {110, 120}, {130, 140}, {150, 160}, {170, 180}, {190, 254}});
    EXPECT_EQ(LXRangeBoundsOf(r, 0).minLevel, 0);
    EXPECT_EQ(LXRangeBoundsOf(r, 0).maxLevel, 59);
    EXPECT_EQ(LXRangeBoundsOf(r, 1).minLevel, 51);
    EXPECT_EQ(LXRangeBoundsOf(r, 1).maxLevel, 109);
    EXPECT_EQ(LXRangeBoundsOf(r, 6).minLevel, 181);
    EXPECT_EQ(LXRangeBoundsOf(r, 6).maxLevel, 255);
}

// One press, moves with the button down and the release; the levels of the current range after.
struct DragCase {
    const char* name;
    int press;
    bool alt;
    std::vector<int> moves;
    int current;  // the current range after the press
    int low, high;
};

TEST(RangeMap, DragsKeepTheRangeStrictlyInsideItsBounds)
{
    const LXrangeSet start = Ranges({{1, 50}, {60, 100}, {110, 120}, {130, 140}, {150, 160}, {170, 180}, {190, 254}});
    const DragCase cases[] = {
        // Range 2 selected, its lowest level dragged left: the bound 51 is exclusive.
        {"low end stops above the previous range", 70, false, {65, 60, 55, 52, 51, 40}, 1, 52, 100},
        {"high end follows the pointer", 90, false, {95, 105, 108}, 1, 60, 108},
        {"high end stops below the next range", 90, false, {95, 108, 109, 150}, 1, 60, 108},
        {"first range's low end never reaches 0", 10, false, {5, 1, 0}, 0, 1, 50},
        {"seventh range's high end never reaches 255", 240, false, {250, 254, 255}, 6, 190, 254},
        // An Alt-drag keeps the width and centres the range on the pointer while both ends stay
        // strictly inside the bounds (51 .. 109).
        {"alt shifts the whole range", 80, true, {80, 85, 88, 100}, 1, 68, 108},
        {"alt shift stops at the bounds", 80, true, {80, 40}, 1, 60, 100},
        // A press in a gap keeps the current range (range 4 at the start) but arms no bounds:
        // both are 0, so nothing moves.
        {"gap press moves nothing", 55, false, {54, 53}, 3, 130, 140},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        LXrangeSet r = start;
        std::int16_t current = 3;
        LXRangeDrag drag;
        drag.Press(r, current, c.press, c.alt);
        EXPECT_EQ(current, c.current);
        for (int x : c.moves)
            drag.Move(r, current, x, true);
        EXPECT_NE(drag.Release() & LXRangeDrag::kEnded, 0);
        EXPECT_EQ(r.low[c.current], c.low);
        EXPECT_EQ(r.high[c.current], c.high);
        EXPECT_EQ(drag.dragState, 0);
        EXPECT_EQ(drag.shiftMode, 3);
    }
}

TEST(RangeMap, AReleaseOutsideIsNotSeenSoTheNextPressGoesOnDragging)
{
    LXrangeSet r = Ranges({{1, 50}, {60, 100}, {110, 120}, {130, 140}, {150, 160}, {170, 180}, {190, 254}});
    std::int16_t current = 3;
    LXRangeDrag drag;
    drag.Press(r, current, 70, false);
    drag.Move(r, current, 65, true);  // arms the low end
    drag.Move(r, current, 62, true);
    // No release: the next press inside selects nothing new and the drag goes on.
    EXPECT_EQ(drag.Press(r, current, 130, false) & LXRangeDrag::kSelected, 0);
    EXPECT_EQ(current, 1);
    drag.Move(r, current, 58, true);
    EXPECT_EQ(r.low[1], 58);
}
