// The quick preview's dark subtraction, in bands of rows on the workers.
#include "engine/capture/LXPreviewDark.h"

#include <algorithm>
#include <cstring>

#include "ground/records/LXWorkers.h"

namespace {

// Dark subtraction floored at 0 (as a signed 16-bit result, as the saved correction does).
inline std::uint16_t PreviewDarkOff(std::uint16_t sample, int level)
{
    const int v = static_cast<std::int16_t>(static_cast<int>(sample) - level);
    return v <= 0 ? 0 : static_cast<std::uint16_t>(v);
}

// Rows of a band: enough bands for every worker to take several (a band of a 50-MP picture is
// about 100 rows), none thinner than 16 rows.
constexpr int kPreviewBandRows = 96;

void FillPreviewRows(const LXPreviewDark& p, const std::uint16_t* src, std::uint16_t* dst, int first, int end)
{
    const std::size_t w = static_cast<std::size_t>(p.width);
    auto in = [&](int y) { return src + static_cast<std::int64_t>(p.originY + y) * p.stride + p.originX; };
    auto out = [&](int y) { return dst + static_cast<std::int64_t>(y) * p.width; };
    switch (p.kind) {
    case LXPreviewDark::Kind::Level:
        for (int y = first; y < end; ++y) {
            const std::uint16_t* s = in(y);
            std::uint16_t* d = out(y);
            for (std::size_t x = 0; x < w; ++x)
                d[x] = PreviewDarkOff(s[x], p.level);
        }
        return;
    case LXPreviewDark::Kind::Copy: {
        std::memset(out(first), 0, static_cast<std::size_t>(end - first) * w * 2);
        const int last = std::min(end, p.copyHeight);
        const std::size_t n = static_cast<std::size_t>(std::clamp(p.copyWidth, 0, p.width));
        for (int y = first; y < last; ++y)
            std::memcpy(out(y), in(y), n * 2);
        return;
    }
    case LXPreviewDark::Kind::Regions:
        std::memset(out(first), 0, static_cast<std::size_t>(end - first) * w * 2);
        for (const LXPreviewRegion& r : p.regions) {
            const int y0 = std::max(r.y0, first), y1 = std::min(r.y1 + 1, end);
            for (int y = y0; y < y1; ++y) {
                const std::uint16_t* s = in(y);
                std::uint16_t* d = out(y);
                for (int x = r.x0; x <= r.x1; ++x)
                    d[x] = PreviewDarkOff(s[x], r.level);
            }
        }
        return;
    }
}

}  // namespace

void LXSubtractPreviewDark(const LXPreviewDark& plan, const std::uint16_t* src, std::uint16_t* dst)
{
    if (plan.width <= 0 || plan.height <= 0 || dst == nullptr)
        return;
    const int bands = (plan.height + kPreviewBandRows - 1) / kPreviewBandRows;
    LXRunOnWorkers(bands, 0, [&](int band) {
        const int first = band * kPreviewBandRows;
        FillPreviewRows(plan, src, dst, first, std::min(first + kPreviewBandRows, plan.height));
    });
}
