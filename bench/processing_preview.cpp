// The reduced preview of a capture, as the fitted view shows it right after the capture.
//
//   build/bench/processing_preview [--benchmark_filter=...]
//
// The frame is the simulated R746 back's chart (4,008 x 2,672, green-blue / red-green, noise on)
// sampled at step 7, the step of a 640-pixel pane (572 x 381 preview pixels). The reference is the
// sampling the preview had before: each preview pixel one interpolated site (InterpolateSite).
// The preview as built now (MakePreviewMosaic) takes each pixel from the whole cells of the mosaic
// about its site. Both run on the same frame in the same run; the machine's one-minute load is
// given with each.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ground/platform/LXZpdevSim.h"
#include "formats/processing/LXPreview.h"
#include "ground/records/PMTRS_STX.h"

namespace {

constexpr int kStep = 7;

struct Frame {
    std::vector<std::uint16_t> raw;
    int width = 0, height = 0;
    PMTRS_STX record{};
};

const Frame& ChartFrame()
{
    static const Frame frame = [] {
        Frame f;
        LXZpSimFrameShape shape;
        shape.model = "R746";
        LXZpSimFrameSize(shape, f.width, f.height);
        f.raw = LXZpSimRenderFrame(shape);
        // The R746's mosaic starts with a green-blue row (red one row down); the black left in
        // the samples is the back's dark level.
        f.record.siXOfstMosaic = 0;
        f.record.siYOfstMosaic = 1;
        f.record.siLit4095LvlDark = LXZpSimFindModel(shape.model)->darkLevel;
        return f;
    }();
    return frame;
}

void Counters(benchmark::State& state, const LXpreview& preview)
{
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["load1"] = load[0];
    state.counters["preview_w"] = preview.width;
    state.counters["preview_h"] = preview.height;
}

// The reference: one interpolated site per preview pixel, as the preview was sampled before.
void BM_PreviewOneSitePerPixel(benchmark::State& state)
{
    const Frame& f = ChartFrame();
    PMTRS_STX record = f.record;
    UpdateUnitMosaic(record);
    const int black = LXBlackLeftIn(record);
    std::int32_t mosaic[2][2];  // a copy: the record is packed
    std::memcpy(mosaic, record.a2ptypeUnitMosaic, sizeof mosaic);
    LXpreview preview;
    for (auto _ : state) {
        const LXpreviewGrid grid = PreviewGrid(f.width, f.height, kStep);
        preview.width = grid.width;
        preview.height = grid.height;
        preview.samples.assign(std::size_t(grid.width) * grid.height * 3, 0);
        std::uint16_t* out = preview.samples.data();
        for (int py = 0; py < grid.height; ++py)
            for (int px = 0; px < grid.width; ++px) {
                int rgb[3];
                InterpolateSite(f.raw.data(), f.width, grid.border + px * kStep, grid.border + py * kStep,
                                mosaic, rgb, black);
                for (const int v : rgb)
                    *out++ = static_cast<std::uint16_t>(std::min(v, 65535));
            }
        benchmark::ClobberMemory();
    }
    Counters(state, preview);
}
BENCHMARK(BM_PreviewOneSitePerPixel)->Unit(benchmark::kMillisecond)->UseRealTime();

// The preview as the program makes it.
void BM_PreviewByCells(benchmark::State& state)
{
    const Frame& f = ChartFrame();
    PMTRS_STX record = f.record;
    LXpreview preview;
    for (auto _ : state) {
        MakePreviewMosaic(f.raw.data(), f.width, f.height, record, kStep, preview);
        benchmark::ClobberMemory();
    }
    Counters(state, preview);
}
BENCHMARK(BM_PreviewByCells)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
