// The quick preview's dark subtraction, spread over the workers in bands of rows, against the
// same arithmetic done plainly one sample after another: one level, one level per readout region
// (regions of unequal size, one overlapping the next, one part of the picture in none), and the
// plain copy of a frame that is narrower or shorter than the picture. The buffer it fills holds
// another picture's samples first, as a buffer kept from the last capture does.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/capture/LXPreviewDark.h"

namespace {

std::uint16_t PlainDarkOff(std::uint16_t sample, int level)
{
    const int v = static_cast<std::int16_t>(static_cast<int>(sample) - level);
    return v <= 0 ? 0 : static_cast<std::uint16_t>(v);
}

// The subtraction written out plainly: a zeroed picture, then each sample the plan reaches.
std::vector<std::uint16_t> PlainPreview(const LXPreviewDark& p, const std::vector<std::uint16_t>& frame)
{
    std::vector<std::uint16_t> out(static_cast<std::size_t>(p.width) * p.height, 0);
    auto at = [&](int x, int y) { return frame[static_cast<std::size_t>(p.originY + y) * p.stride + p.originX + x]; };
    switch (p.kind) {
    case LXPreviewDark::Kind::Copy:
        for (int y = 0; y < p.copyHeight; ++y)
            for (int x = 0; x < p.copyWidth; ++x)
                out[static_cast<std::size_t>(y) * p.width + x] = at(x, y);
        break;
    case LXPreviewDark::Kind::Level:
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                out[static_cast<std::size_t>(y) * p.width + x] = PlainDarkOff(at(x, y), p.level);
        break;
    case LXPreviewDark::Kind::Regions:
        for (const LXPreviewRegion& r : p.regions)
            for (int y = r.y0; y <= r.y1; ++y)
                for (int x = r.x0; x <= r.x1; ++x)
                    out[static_cast<std::size_t>(y) * p.width + x] = PlainDarkOff(at(x, y), r.level);
        break;
    }
    return out;
}

}  // namespace

TEST(PreviewDark, EveryPlanGivesThePlainArithmeticInAReusedBuffer)
{
    // A frame wider and taller than the picture, the picture placed inside it: 517 rows cross
    // several bands, none of them whole at the end.
    constexpr int kStride = 331, kRows = 530, kWidth = 300, kHeight = 517;
    std::vector<std::uint16_t> frame(static_cast<std::size_t>(kStride) * kRows);
    std::mt19937 random(7);
    for (auto& s : frame)
        s = static_cast<std::uint16_t>(random() % 4096);

    auto plan = [](LXPreviewDark::Kind kind) {
        LXPreviewDark p;
        p.kind = kind;
        p.width = kWidth;
        p.height = kHeight;
        p.originX = 17;
        p.originY = 9;
        p.stride = kStride;
        p.copyWidth = kWidth;
        p.copyHeight = kHeight;
        return p;
    };
    struct Case {
        std::string name;
        LXPreviewDark plan;
    };
    std::vector<Case> cases;
    {
        LXPreviewDark p = plan(LXPreviewDark::Kind::Level);
        p.level = 2000;  // half the samples floor at 0
        cases.push_back({"one level", p});
    }
    {
        LXPreviewDark p = plan(LXPreviewDark::Kind::Regions);
        // Two taps side by side over the top 250 rows, one below them over most of the rest,
        // a band across the seam that overlaps both (the later region wins), and rows 500 on
        // and columns 290 on in no region at all.
        p.regions = {{0, 149, 0, 249, 100},   {150, 289, 0, 249, 3000}, {0, 289, 250, 499, 55},
                     {140, 160, 95, 305, 4095}};
        cases.push_back({"regions", p});
    }
    {
        LXPreviewDark p = plan(LXPreviewDark::Kind::Copy);
        p.originX = p.originY = 0;
        p.copyWidth = 280;   // the frame's rows are shorter than the picture's
        p.copyHeight = 401;  // and it ends before the picture does
        cases.push_back({"copy of a short frame", p});
    }
    {
        LXPreviewDark p = plan(LXPreviewDark::Kind::Copy);
        cases.push_back({"whole copy", p});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint16_t> out(static_cast<std::size_t>(kWidth) * kHeight, 0xBEEF);
        LXSubtractPreviewDark(c.plan, frame.data(), out.data());
        const std::vector<std::uint16_t> expected = PlainPreview(c.plan, frame);
        std::size_t differing = 0, first = out.size();
        for (std::size_t i = 0; i < out.size(); ++i)
            if (out[i] != expected[i] && differing++ == 0)
                first = i;
        EXPECT_EQ(differing, 0u) << "first at row " << first / kWidth << ", column " << first % kWidth << ": "
                                 << (first < out.size() ? out[first] : 0) << " instead of "
                                 << (first < out.size() ? expected[first] : 0);
    }
}
