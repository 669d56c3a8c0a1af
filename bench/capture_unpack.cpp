// Unpacking one packed frame of the 7216 x 5412 sensor (12-bit samples, two in three bytes), as
// the camera library's thread does for every unbinned capture, against a plain memcpy of the same
// packed bytes (the least any hand-over of the frame costs). Throughput in MB/s of unpacked
// samples.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ground/platform/LXZpdevLibrary.h"
#include "ground/platform/LXZpdevSim.h"

namespace {

constexpr std::size_t kSamples = 7216u * 5412u;

const std::vector<std::uint8_t>& Packed()
{
    static const std::vector<std::uint8_t> packed = [] {
        LXZpSimFrameShape shape;
        shape.model = "K0";
        const std::vector<std::uint16_t> frame = LXZpSimRenderFrame(shape);
        std::vector<std::uint8_t> p(ZpdevPackedBytes(frame.size()));
        ZpdevPackSamples(frame.data(), frame.size(), p.data());
        return p;
    }();
    return packed;
}

void BM_UnpackK0Frame(benchmark::State& state)
{
    const std::vector<std::uint8_t>& packed = Packed();
    std::vector<std::uint16_t> out(kSamples);
    for (auto _ : state) {
        std::uint32_t bytes = static_cast<std::uint32_t>(kSamples * 2);
        ZpdevUnpackImage(packed.data(), out.data(), &bytes, 0);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSamples * 2);
}
BENCHMARK(BM_UnpackK0Frame)->Unit(benchmark::kMillisecond);

void BM_MemcpyPackedK0Frame(benchmark::State& state)
{
    const std::vector<std::uint8_t>& packed = Packed();
    std::vector<std::uint8_t> out(packed.size());
    for (auto _ : state) {
        std::memcpy(out.data(), packed.data(), packed.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSamples * 2);
}
BENCHMARK(BM_MemcpyPackedK0Frame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
