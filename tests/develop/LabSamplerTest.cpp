// The Lab sample grid: image size, line and grid geometry, boxes, averaging and the conversion
// of Lab pictures to Adobe RGB.
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "common/LXTestSupport.h"
#include "engine/develop/LXTryAlloc.h"
#include "engine/develop/LabSampler.h"

namespace {

// The four edges are pixel positions that belong to the box, so a 1 x 1 box has left == right and
// top == bottom. rowStart is 1 on the sample that begins a row and 0 on the others. The defaulted
// comparison lets whole geometries be compared as vectors.
struct Box {
    std::uint8_t rowStart;
    std::uint32_t left, top, right, bottom;
    bool operator==(const Box&) const = default;
};

// Gathers the five parallel arrays of GetSamples into one list. It is empty when there is no
// geometry; the count is tested first because GetSamples refuses to copy zero samples.
std::vector<Box> Boxes(const LabSampler& s)
{
    const std::uint32_t n = s.SampleCount();
    std::vector<std::uint8_t> rs(n);
    std::vector<std::uint32_t> l(n), t(n), r(n), b(n);
    std::vector<Box> out;
    if (n == 0 || s.GetSamples(rs.data(), l.data(), t.data(), r.data(), b.data(), n) != 0)
        return out;
    for (std::uint32_t i = 0; i < n; ++i)
        out.push_back({rs[i], l[i], t[i], r[i], b[i]});
    return out;
}

// Centres of a geometry laid with 1 x 1 boxes (each box is its centre).
std::vector<std::array<std::uint32_t, 2>> Centres(const LabSampler& s)
{
    // With larger boxes left and top would be the box's corner, not its centre, so this helper is
    // no use for them.
    std::vector<std::array<std::uint32_t, 2>> out;
    for (const Box& b : Boxes(s))
        out.push_back({b.left, b.top});
    return out;
}

// Each test gets its own sampler, without an image size until Make is called, so no geometry
// passes from one test to the next.
class LabSamplerTest : public LXTempDirTest {
protected:
    void TearDown() override
    {
        // Removes a refusal that a test left in place because an ASSERT ended it early; it would
        // otherwise hit the allocations of later tests.
        LXSetAllocationRefusal({});
        LXTempDirTest::TearDown();
    }
    // A sampler for a width x height picture (the tables are the process's shared set).
    void Make(std::uint32_t width, std::uint32_t height)
    {
        ASSERT_EQ(sampler.SetImageSize(width, height), 0);
    }
    LabSampler sampler;
};

}  // namespace

TEST_F(LabSamplerTest, ImageSizeChecksItsArgumentsAndGeometryNeedsIt)
{
    // The line calls use the first two points of these arrays, the grid calls all four.
    const std::uint32_t x[4] = {1, 5, 5, 1}, y[4] = {1, 1, 5, 5};
    // Before an image size is set, the geometry calls and the conversion alike answer 1, even
    // though their arguments are in order.
    EXPECT_EQ(sampler.SetLineSamples(x, y, 0, 3, 1, 1), 1);
    EXPECT_EQ(sampler.SetGridSamples(x, y, 0, 2, 2, 1, 1), 1);
    std::uint8_t lab[3] = {0, 0, 0}, rgb[3];
    EXPECT_EQ(sampler.LabToAdobeRgb(rgb, lab), 1);

    // Width and height must lie in 1..65535, and the largest box in 1..the image's own side: 11
    // for a picture 10 wide gives 16. Codes from 14 on name the faulty argument by its position,
    // 14 being the first, so 16 is the third.
    struct Case {
        std::uint32_t w, h, mw, mh;
        int code;
    } cases[] = {
        {0, 10, 1, 1, 14},      {65536, 10, 1, 1, 14}, {10, 0, 1, 1, 15},  {10, 65536, 1, 1, 15},
        {10, 10, 0, 1, 16},     {10, 10, 11, 1, 16},   {10, 10, 1, 0, 17}, {10, 10, 1, 11, 17},
        {65535, 65535, 65535, 65535, 0}, {10, 10, 10, 10, 0},
    };
    for (const auto& c : cases) {
        // A new sampler for each case, so that a size accepted earlier can't influence the result.
        LabSampler s;
        EXPECT_EQ(s.SetImageSize(c.w, c.h, c.mw, c.mh), c.code) << c.w << "x" << c.h << " " << c.mw << "x" << c.mh;
    }
    int status = -1;
    LabSampler sized(8, 6, status);
    EXPECT_EQ(status, 0);
    // Without explicit limits the largest box is the picture itself: 8 x 6 is accepted here and a
    // width of 9 is refused below.
    EXPECT_EQ(sized.SetLineSamples(x, y, 0, 3, 8, 6), 0);
    EXPECT_EQ(sized.SetLineSamples(x, y, 0, 3, 9, 6), 18);
    LabSampler refused(0, 6, status);
    EXPECT_EQ(status, 14);
}

TEST_F(LabSamplerTest, LineCentresAndRows)
{
    Make(100, 60);
    using C = std::vector<std::array<std::uint32_t, 2>>;
    // A line at least as wide as it is tall gives one column and a row for each sample; a taller
    // one gives a single row. The line from (10, 5) to (13, 9) spans 3 by 4, so its two samples
    // are 2 columns in 1 row. Order 1 swaps the ends, and a single sample sits in the middle: (10
    // + 13) / 2 = 11.5 becomes 12.
    struct Case {
        const char* name;
        std::uint32_t x0, y0, x1, y1, order, count;
        C centres;
        std::uint32_t columns, rows;
    } cases[] = {
        {"one sample: the midpoint rounded up", 10, 5, 13, 5, 0, 1, {{12, 5}}, 1, 1},
        {"two samples: exactly the ends", 10, 5, 13, 9, 0, 2, {{10, 5}, {13, 9}}, 2, 1},
        {"horizontal, five: a column of one-sample rows", 0, 7, 8, 7, 0, 5,
         {{0, 7}, {2, 7}, {4, 7}, {6, 7}, {8, 7}}, 1, 5},
        {"vertical, five: one row", 3, 0, 3, 8, 0, 5, {{3, 0}, {3, 2}, {3, 4}, {3, 6}, {3, 8}}, 5, 1},
        {"order 1 starts at the second end", 0, 7, 8, 7, 1, 3, {{8, 7}, {4, 7}, {0, 7}}, 1, 3},
        {"between points rounded half up", 0, 0, 10, 1, 0, 4, {{0, 0}, {3, 0}, {7, 1}, {10, 1}}, 1, 4},
        {"as wide as tall counts as wide", 0, 0, 4, 4, 0, 3, {{0, 0}, {2, 2}, {4, 4}}, 1, 3},
    };
    // The calls share one sampler on purpose: each accepted geometry has to replace the one before
    // it completely.
    for (const auto& c : cases) {
        const std::uint32_t x[2] = {c.x0, c.x1}, y[2] = {c.y0, c.y1};
        ASSERT_EQ(sampler.SetLineSamples(x, y, c.order, c.count, 1, 1), 0) << c.name;
        EXPECT_EQ(Centres(sampler), c.centres) << c.name;
        // Columns times rows equals the number of samples in each of these cases.
        EXPECT_EQ(sampler.Columns(), c.columns) << c.name;
        EXPECT_EQ(sampler.Rows(), c.rows) << c.name;
    }

    // Row starts: every sample of a horizontal line, only the first of a vertical one.
    const std::uint32_t hx[2] = {0, 8}, hy[2] = {7, 7}, vx[2] = {3, 3}, vy[2] = {0, 8};
    ASSERT_EQ(sampler.SetLineSamples(hx, hy, 0, 5, 1, 1), 0);
    for (const Box& b : Boxes(sampler))
        EXPECT_EQ(b.rowStart, 1);
    ASSERT_EQ(sampler.SetLineSamples(vx, vy, 0, 5, 1, 1), 0);
    std::vector<int> starts;
    for (const Box& b : Boxes(sampler))
        starts.push_back(b.rowStart);
    // Five samples in one row: the row starts once, at the first.
    EXPECT_EQ(starts, (std::vector<int>{1, 0, 0, 0, 0}));
}

TEST_F(LabSamplerTest, LineRefusalsChangeNothing)
{
    Make(100, 60);
    const std::uint32_t gx[2] = {0, 8}, gy[2] = {7, 7};
    ASSERT_EQ(sampler.SetLineSamples(gx, gy, 0, 5, 3, 3), 0);
    // The geometry that has to survive. Its five samples and 3 x 3 boxes differ from what the
    // refused calls ask for, so a partial change would show.
    const std::vector<Box> before = Boxes(sampler);
    // Each case breaks one thing and keeps the rest valid. Positions count from 0, so column 100
    // of a picture 100 wide is already outside, as is row 60 of 60. An end outside the picture
    // gives 3 and coinciding ends give 5; these concern the points together, not a single
    // parameter.
    struct Case {
        const char* name;
        std::uint32_t x0, y0, x1, y1, order, count, w, h;
        bool nullX, nullY;
        int code;
    } cases[] = {
        {"x missing", 0, 0, 9, 9, 0, 3, 1, 1, true, false, 8},
        {"y missing", 0, 0, 9, 9, 0, 3, 1, 1, false, true, 9},
        {"end 0 outside", 100, 0, 9, 9, 0, 3, 1, 1, false, false, 3},
        {"end 1 outside", 0, 0, 9, 60, 0, 3, 1, 1, false, false, 3},
        {"order 2", 0, 0, 9, 9, 2, 3, 1, 1, false, false, 16},
        {"count 0", 0, 0, 9, 9, 0, 0, 1, 1, false, false, 17},
        {"count 100001", 0, 0, 9, 9, 0, 100001, 1, 1, false, false, 17},
        {"width 0", 0, 0, 9, 9, 0, 3, 0, 1, false, false, 18},
        {"width above the image", 0, 0, 9, 9, 0, 3, 101, 1, false, false, 18},
        {"height 0", 0, 0, 9, 9, 0, 3, 1, 0, false, false, 19},
        {"height above the image", 0, 0, 9, 9, 0, 3, 1, 61, false, false, 19},
        {"coinciding ends", 4, 4, 4, 4, 0, 3, 1, 1, false, false, 5},
    };
    for (const auto& c : cases) {
        const std::uint32_t x[2] = {c.x0, c.x1}, y[2] = {c.y0, c.y1};
        EXPECT_EQ(sampler.SetLineSamples(c.nullX ? nullptr : x, c.nullY ? nullptr : y, c.order, c.count, c.w, c.h),
                  c.code)
            << c.name;
        // Checked after each refusal, so the case that did the damage is the one named.
        EXPECT_EQ(Boxes(sampler), before) << c.name;
    }
    const std::uint32_t x[2] = {0, 99}, y[2] = {0, 0};
    // The highest count allowed. The line covers 100 pixels, so many samples share a centre, which
    // is no error.
    EXPECT_EQ(sampler.SetLineSamples(x, y, 0, 100000, 1, 1), 0);
    EXPECT_EQ(sampler.SampleCount(), 100000u);
}

TEST_F(LabSamplerTest, BoxesAreCutAtTheBorderNeverMoved)
{
    Make(20, 10);
    // Before the cut a box runs from centre - (size - 1) / 2 to centre + size / 2 in whole
    // numbers. Width 4 at column 10 gives 9..12, with the spare column on the right. Width 5 at
    // column 0 gives -2..2, which is cut to 0..2: the box gets smaller instead of sliding inwards.
    // The 20 x 10 box at (10, 5) gives 1..20 by 1..10 and loses its last column and row.
    struct Case {
        const char* name;
        std::uint32_t cx, cy, w, h;
        Box box;
    } cases[] = {
        {"width 5 at column 0", 0, 5, 5, 1, {1, 0, 5, 2, 5}},
        {"width 5 at the last column", 19, 5, 5, 1, {1, 17, 5, 19, 5}},
        {"even width reaches one further right", 10, 5, 4, 4, {1, 9, 4, 12, 7}},
        {"height 5 at the top row", 10, 0, 1, 5, {1, 10, 0, 10, 2}},
        {"height 5 at the bottom row", 10, 9, 1, 5, {1, 10, 7, 10, 9}},
        {"as large as the picture", 10, 5, 20, 10, {1, 1, 1, 19, 9}},
    };
    for (const auto& c : cases) {
        // The first box of a two-sample line is centred on its start.
        const std::uint32_t x[2] = {c.cx, c.cx == 0 ? 1u : c.cx - 1}, y[2] = {c.cy, c.cy};
        // The second end is the left neighbour, or column 1 when the centre is at column 0. That
        // keeps it inside the picture and apart from the first, and avoids an unsigned 0 - 1.
        ASSERT_EQ(sampler.SetLineSamples(x, y, 0, 2, c.w, c.h), 0) << c.name;
        EXPECT_EQ(Boxes(sampler).at(0), c.box) << c.name;
    }
}

TEST_F(LabSamplerTest, GridCornersMustTurnClockwiseAroundAConvexShape)
{
    Make(200, 100);
    // Rows are counted downwards, so clockwise is meant as seen on the picture: there the cross
    // product of neighbouring edges is positive at each corner. The reflex shape has 80 * 10 = 800
    // at corner 1 but -50 * 40 + 10 * 30 = -1700 at corner 2. Three corners in one line and equal
    // neighbours give 0, which is refused too. Any corner may come first.
    struct Case {
        const char* name;
        std::array<std::uint32_t, 4> x, y;
        int code;
    } cases[] = {
        {"clockwise rectangle", {10, 90, 90, 10}, {10, 10, 60, 60}, 0},
        {"clockwise, another first corner", {90, 90, 10, 10}, {10, 60, 60, 10}, 0},
        {"clockwise trapezium", {30, 70, 90, 10}, {10, 10, 60, 60}, 0},
        {"counter-clockwise", {10, 10, 90, 90}, {10, 60, 60, 10}, 6},
        {"reflex corner", {10, 90, 40, 10}, {10, 10, 20, 60}, 6},
        {"three corners in one line", {10, 50, 90, 10}, {10, 10, 10, 60}, 6},
        {"crossed outline", {10, 90, 10, 90}, {10, 10, 60, 60}, 6},
        {"equal neighbours", {10, 10, 90, 10}, {10, 10, 60, 60}, 6},
        {"corner 2 outside", {10, 90, 200, 10}, {10, 10, 60, 60}, 4},
        {"corner 3 outside", {10, 90, 90, 10}, {10, 10, 60, 100}, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sampler.SetGridSamples(c.x.data(), c.y.data(), 0, 2, 2, 1, 1), c.code) << c.name;

    const std::uint32_t x[4] = {10, 90, 90, 10}, y[4] = {10, 10, 60, 60};
    // The corners are valid here, so each code comes from the numbers. A grid needs at least 2
    // columns and 2 rows and holds at most 100000 samples. When the product is too large, the rows
    // are blamed: 2 x 50001 = 100002 gives 18. In 32 bits 65536 * 65536 would wrap to 0 and look
    // harmless, so that case must be refused as well.
    struct Limit {
        const char* name;
        std::uint32_t start, columns, rows, w, h;
        int code;
    } limits[] = {
        {"start corner 4", 4, 2, 2, 1, 1, 16},   {"one column", 0, 1, 2, 1, 1, 17},
        {"100001 columns", 0, 100001, 2, 1, 1, 17}, {"one row", 0, 2, 1, 1, 1, 18},
        {"2 x 50000 fits", 0, 2, 50000, 1, 1, 0}, {"2 x 50001 is too many", 0, 2, 50001, 1, 1, 18},
        {"product beyond 32 bits", 0, 65536, 65536, 1, 1, 18}, {"box width 0", 0, 2, 2, 0, 1, 19},
        {"box wider than allowed", 0, 2, 2, 201, 1, 19}, {"box height 0", 0, 2, 2, 1, 0, 20},
        {"box taller than allowed", 0, 2, 2, 1, 101, 20},
    };
    for (const auto& c : limits)
        EXPECT_EQ(sampler.SetGridSamples(x, y, c.start, c.columns, c.rows, c.w, c.h), c.code) << c.name;
    // Null arrays are told apart by code: 8 for the first parameter, 9 for the second.
    EXPECT_EQ(sampler.SetGridSamples(nullptr, y, 0, 2, 2, 1, 1), 8);
    EXPECT_EQ(sampler.SetGridSamples(x, nullptr, 0, 2, 2, 1, 1), 9);
}

TEST_F(LabSamplerTest, GridRowsRunFromTheStartCorner)
{
    Make(200, 100);
    // Corners top-left, top-right, bottom-right, bottom-left; 4 columns and 6 rows.
    const std::uint32_t x[4] = {10, 60, 60, 10}, y[4] = {10, 10, 40, 40};
    // A row runs from the start corner to the corner before it in the list, here from corner 0 to
    // corner 3, and the rows advance towards the next corner, 1. The steps are 30 / 3 = 10 along a
    // row and 50 / 5 = 10 from row to row.
    ASSERT_EQ(sampler.SetGridSamples(x, y, 0, 4, 6, 1, 1), 0);
    EXPECT_EQ(sampler.SampleCount(), 24u);
    // Samples are stored row after row, so sample i of row r has index r * 4 + i; index 4 is the
    // first of row 1.
    const auto c = Centres(sampler);
    // Start corner 0: row 0 runs down the left edge, the rows follow to the right.
    EXPECT_EQ(c[0], (std::array<std::uint32_t, 2>{10, 10}));  // A1, top-left
    EXPECT_EQ(c[1], (std::array<std::uint32_t, 2>{10, 20}));  // A2
    EXPECT_EQ(c[3], (std::array<std::uint32_t, 2>{10, 40}));  // A4, bottom-left
    EXPECT_EQ(c[4], (std::array<std::uint32_t, 2>{20, 10}));  // B1, right of A1
    EXPECT_EQ(c[23], (std::array<std::uint32_t, 2>{60, 40})); // F4, bottom-right
    std::vector<int> starts;
    for (const Box& b : Boxes(sampler))
        starts.push_back(b.rowStart);
    EXPECT_EQ(starts, (std::vector<int>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));

    // Start corner 1: row 0 runs from the top-right corner to the top-left one, rows go down.
    ASSERT_EQ(sampler.SetGridSamples(x, y, 1, 6, 4, 1, 1), 0);
    const auto d = Centres(sampler);
    EXPECT_EQ(d[0], (std::array<std::uint32_t, 2>{60, 10}));
    EXPECT_EQ(d[5], (std::array<std::uint32_t, 2>{10, 10}));
    // With 6 columns now, index 6 begins row 1, one step of 30 / 3 = 10 further down.
    EXPECT_EQ(d[6], (std::array<std::uint32_t, 2>{60, 20}));
    EXPECT_EQ(d[23], (std::array<std::uint32_t, 2>{10, 40}));

    // A skewed grid: rows between rounded row starts and ends, the points between rounded.
    const std::uint32_t sx[4] = {0, 10, 13, 1}, sy[4] = {0, 1, 8, 7};
    ASSERT_EQ(sampler.SetGridSamples(sx, sy, 0, 3, 3, 1, 1), 0);
    // Rounding happens twice. Row 1 starts halfway between (0, 0) and (10, 1), at (5, 0.5),
    // rounded to (5, 1), and ends halfway between (1, 7) and (13, 8), at (7, 7.5), rounded to (7,
    // 8). Its middle is then (6, 4.5), rounded to (6, 5). Without the first rounding the middle
    // would be (6, 4).
    const std::vector<std::array<std::uint32_t, 2>> skew = {
        {0, 0}, {1, 4}, {1, 7}, {5, 1}, {6, 5}, {7, 8}, {10, 1}, {12, 5}, {13, 8}};
    EXPECT_EQ(Centres(sampler), skew);
}

TEST_F(LabSamplerTest, ANewImageSizeDropsTheGeometryTheSameSizeKeepsIt)
{
    Make(50, 40);
    const std::uint32_t x[2] = {5, 30}, y[2] = {5, 5};
    ASSERT_EQ(sampler.SetLineSamples(x, y, 0, 6, 9, 9), 0);
    // Width and height are unchanged and only the largest box differs, which applies to later
    // geometry calls and not to the boxes already laid.
    EXPECT_EQ(sampler.SetImageSize(50, 40, 3, 3), 0);
    EXPECT_EQ(sampler.SampleCount(), 6u);  // kept, even with boxes beyond the new maximum
    // One column more makes it another picture, so positions laid for the old one are dropped.
    EXPECT_EQ(sampler.SetImageSize(51, 40), 0);
    EXPECT_EQ(sampler.SampleCount(), 0u);
    std::uint8_t rs[1];
    std::uint32_t l[1], t[1], r[1], b[1];
    EXPECT_EQ(sampler.GetSamples(rs, l, t, r, b, 1), 2);
    // Without a geometry the export stops with the same code 2 and doesn't create its file.
    EXPECT_EQ(sampler.WriteLabCgats(TempPath("m.txt").utf8_str(), rs, nullptr), 2);
    EXPECT_FALSE(wxFileExists(TempPath("m.txt")));
}

TEST_F(LabSamplerTest, GetSamplesChecksItsArgumentsAndCopiesTheFirstN)
{
    Make(50, 40);
    const std::uint32_t x[2] = {0, 40}, y[2] = {3, 3};
    ASSERT_EQ(sampler.SetLineSamples(x, y, 0, 5, 1, 1), 0);
    // The value 9 can't be a row start, which is 0 or 1, so an element that was written by mistake
    // would be noticed.
    std::uint8_t rs[5] = {9, 9, 9, 9, 9};
    std::uint32_t l[5] = {}, t[5] = {}, r[5] = {}, b[5] = {};
    EXPECT_EQ(sampler.GetSamples(nullptr, l, t, r, b, 5), 8);
    EXPECT_EQ(sampler.GetSamples(rs, nullptr, t, r, b, 5), 9);
    EXPECT_EQ(sampler.GetSamples(rs, l, nullptr, r, b, 5), 10);
    EXPECT_EQ(sampler.GetSamples(rs, l, t, nullptr, b, 5), 11);
    EXPECT_EQ(sampler.GetSamples(rs, l, t, r, nullptr, 5), 12);
    EXPECT_EQ(sampler.GetSamples(rs, l, t, r, b, 0), 19);
    // Asking for fewer samples than there are is allowed: of the centres 0, 10, 20, 30, 40 the
    // first two are copied.
    ASSERT_EQ(sampler.GetSamples(rs, l, t, r, b, 2), 0);
    EXPECT_EQ(l[0], 0u);
    EXPECT_EQ(l[1], 10u);
    EXPECT_EQ(l[2], 0u);   // beyond n: untouched
    EXPECT_EQ(rs[2], 9);
}

TEST_F(LabSamplerTest, AGeometryWithoutItsArraysIsNoGeometry)
{
    Make(50, 40);
    const std::uint32_t x[4] = {1, 40, 40, 1}, y[4] = {1, 1, 30, 30};
    ASSERT_EQ(sampler.SetGridSamples(x, y, 0, 2, 2, 1, 1), 0);
    // The position arrays of a 200 x 400 grid are 320,000 bytes each: refuse them.
    LXSetAllocationRefusal([](std::size_t bytes) { return bytes == 200u * 400u * 4u; });
    // The 80000 samples are within the limit, so memory is the one thing that can fail here.
    EXPECT_EQ(sampler.SetGridSamples(x, y, 0, 200, 400, 1, 1), 22);
    // Unlike a refused argument, which keeps the old geometry, a failed allocation leaves none:
    // the 2 x 2 grid laid above is gone too. Callers must lay the geometry again after a 22.
    EXPECT_EQ(sampler.SampleCount(), 0u);
    std::uint8_t rs[1];
    std::uint32_t l[1], t[1], r[1], b[1];
    EXPECT_EQ(sampler.GetSamples(rs, l, t, r, b, 1), 2);
    const std::uint32_t lx[2] = {0, 40}, ly[2] = {3, 3};
    // The same for a line: seven positions of 4 bytes each, 28 bytes.
    LXSetAllocationRefusal([](std::size_t bytes) { return bytes == 7u * 4u; });
    EXPECT_EQ(sampler.SetLineSamples(lx, ly, 0, 7, 1, 1), 22);
    EXPECT_EQ(sampler.SampleCount(), 0u);
    LXSetAllocationRefusal({});
    // Nothing lasting remains of the failure; the same call succeeds once memory is granted.
    EXPECT_EQ(sampler.SetLineSamples(lx, ly, 0, 7, 1, 1), 0);
    EXPECT_EQ(sampler.SampleCount(), 7u);
}

TEST_F(LabSamplerTest, AverageLabRoundsAndChecksItsRectangle)
{
    Make(4, 2);
    // Row 0: (128, -128, 127), (0, -2, 2), (0, -3, 3), (255, 127, -128); row 1: white.
    const std::uint8_t lab[] = {128, 0x80, 127, 0, 0xFE, 2, 0, 0xFD, 3, 255, 127, 0x80,
                                255, 0,    0,   255, 0, 0, 255, 0,    0, 255, 0,   0};
    // Both ends of the rectangle are included. L is scaled from 0..255 to 0..100, so byte 128 is
    // 50.2 and gives 50, while a and b are signed bytes. Pixels 1 and 2 have a = -2 and -3, mean
    // -2.5, which becomes -3. Column 3 has a = 127 and 0, mean 63.5, which becomes 64. An end
    // outside the picture and a reversed pair have codes of their own.
    struct Case {
        const char* name;
        std::uint32_t x0, x1, y0, y1;
        int code, L, a, b;
    } cases[] = {
        {"one pixel", 0, 0, 0, 0, 0, 50, -128, 127},
        {"means -2.5 and 2.5 round away from zero", 1, 2, 0, 0, 0, 0, -3, 3},
        {"whole row 1: white", 0, 3, 1, 1, 0, 100, 0, 0},
        {"column 3", 3, 3, 0, 1, 0, 100, 64, -64},
        {"x1 outside", 0, 4, 0, 0, 16, 0, 0, 0},
        {"x0 above x1", 2, 1, 0, 0, 15, 0, 0, 0},
        {"y1 outside", 0, 1, 0, 2, 18, 0, 0, 0},
        {"y0 above y1", 0, 1, 1, 0, 17, 0, 0, 0},
    };
    for (const auto& c : cases) {
        int L = 0, a = 0, b = 0;
        EXPECT_EQ(sampler.AverageLab(lab, c.x0, c.x1, c.y0, c.y1, L, a, b), c.code) << c.name;
        // After a refusal the three results are not looked at, so the zeros in those cases are
        // mere fillers.
        if (c.code == 0) {
            EXPECT_EQ(L, c.L) << c.name;
            EXPECT_EQ(a, c.a) << c.name;
            EXPECT_EQ(b, c.b) << c.name;
        }
    }
    int L, a, b;
    EXPECT_EQ(sampler.AverageLab(nullptr, 0, 0, 0, 0, L, a, b), 8);
    LabSampler empty;
    // Without an image size no column is inside the picture, so even pixel (0, 0) is refused, with
    // the code for x1 outside.
    EXPECT_EQ(empty.AverageLab(lab, 0, 0, 0, 0, L, a, b), 16);
}

TEST_F(LabSamplerTest, ConvertsLabPixelsToAdobeRgbBlueFirst)
{
    Make(3, 2);
    // Worked entries (L, a, b bytes -> R, G, B), the output written blue, green, red.
    const std::uint8_t lab[] = {255, 0, 0, 0, 0, 0, 128, 0, 0, 64, 0, 0, 128, 60, 40, 255, 128, 0};
    // Equal a and b of 0 give greys: L byte 128 becomes 119 in the three channels. (128, 60, 40)
    // appears as 59, 63, 185. In the last pixel the a byte 128 means -128, a green beyond the
    // gamut, so its red ends at 0 and its green at 255.
    const std::uint8_t bgr[] = {255, 255, 255, 0, 0, 0, 119, 119, 119, 62, 62, 62, 59, 63, 185, 253, 255, 0};
    std::uint8_t out[18] = {};
    // The call takes no length: the 3 x 2 image size decides that 6 pixels, 18 bytes, are read and
    // written, so both buffers must be that large.
    ASSERT_EQ(sampler.LabToAdobeRgb(out, lab), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 18), std::vector<std::uint8_t>(bgr, bgr + 18));
    EXPECT_EQ(sampler.LabToAdobeRgb(nullptr, lab), 8);
    EXPECT_EQ(sampler.LabToAdobeRgb(out, nullptr), 9);
}

TEST(LabSamplerText, ErrorTexts)
{
    // The texts are compared letter for letter, so a changed spelling fails here. The codes run in
    // groups: null pointers reach 13 for parameter 6, illegal values go from 14 for parameter 1 to
    // 20 for parameter 7. Numbers outside the known codes, such as 26 or -1, get a text as well
    // instead of a null pointer.
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {0, "No error"},
        {1, "Object not inititiaized"},
        {2, "Sample geometry not determined"},
        {6, "Illegal configuration of corner sample centers"},
        {7, "Illegal file path in parameter 1"},
        {13, "Null pointer in parameter 6"},
        {14, "Illegal value in parameter 1"},
        {20, "Illegal value in parameter 7"},
        {21, "String too long in parameter 3"},
        {22, "Memory allocation failure"},
        {25, "Error writng file"},
        {26, "Undefined error code"},
        {-1, "Undefined error code"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(LabSampler::ErrorText(c.code), c.text) << c.code;
}
