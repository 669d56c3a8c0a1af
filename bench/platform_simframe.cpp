// Rendering one lit frame of the largest simulated sensor (8176 x 6132, two taps), as a simulated
// back does for every capture and live frame: the chart, the flat field and the chart with the
// sensor's fall-off, with noise, against a dark frame (whose rows take no signal at all). The
// frame's rows are rendered on every processor, so the process's processor time is measured as
// well as the wall time. Throughput in MB/s of delivered samples.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "ground/platform/LXZpdevSim.h"

namespace {

enum class Kind { Chart, Flat, ChartFalloff, Dark };

void BM_RenderK4Frame(benchmark::State& state, Kind kind)
{
    LXZpSimFrameShape shape;
    shape.model = "K4";
    shape.seed = 7;
    shape.iso = 200;
    shape.exposureMs = 60;
    shape.scene = kind == Kind::Flat ? LXZpScene::Flat : LXZpScene::Chart;
    shape.falloff = kind == Kind::ChartFalloff ? 0.3 : 0.0;
    shape.closedShutter = kind == Kind::Dark;
    std::vector<std::uint16_t> frame;
    LXZpSimRenderFrame(shape, frame);  // the buffer, as a back keeps it from frame to frame
    for (auto _ : state) {
        ++shape.frameNumber;
        LXZpSimRenderFrame(shape, frame);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(frame.size() * sizeof(std::uint16_t)));
}
BENCHMARK_CAPTURE(BM_RenderK4Frame, chart, Kind::Chart)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_RenderK4Frame, flat, Kind::Flat)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_RenderK4Frame, chart_falloff, Kind::ChartFalloff)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RenderK4Frame, dark, Kind::Dark)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
