// Lossless-JPEG tile codec on one 8,000 x 6,000 16-bit CFA frame (tiles of 256 x 256):
// encoding and decoding, single-threaded and over all cores, in MB/s of raw samples, with the
// peak resident memory of the process. BM_Encode collects every stream in a vector of its own;
// BM_EncodeInOrder hands them over in runs as the DNG writer takes them (no copy); BM_Memcpy,
// the reference, copies the frame's samples once. Run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=N so that all three
// share the machine's load; the _min rows show what the code does when it is not crowded out.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "formats/files/LXTileCoding.h"

#include "BenchCpu.h"
#include "BenchFrames.h"

namespace {

constexpr int kWidth = 8000;
constexpr int kHeight = 6000;
constexpr int kTile = 256;

const std::vector<std::uint16_t>& Frame()
{
    static const std::vector<std::uint16_t> frame = LXBenchCfaFrame(kWidth, kHeight);
    return frame;
}

void Report(benchmark::State& state)
{
    const double bytes = static_cast<double>(kWidth) * kHeight * 2;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["peak_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}

void BM_Encode(benchmark::State& state)
{
    const auto& frame = Frame();
    const int threads = static_cast<int>(state.range(0));
    std::vector<std::vector<std::uint8_t>> streams;
    for (auto _ : state) {
        LXEncodeTiles(frame.data(), kWidth, kHeight, kTile, kTile, 16, threads, streams);
        benchmark::DoNotOptimize(streams.data());
    }
    std::size_t total = 0;
    for (const auto& s : streams)
        total += s.size();
    state.counters["tiles"] = static_cast<double>(streams.size());
    state.counters["ratio"] = static_cast<double>(kWidth) * kHeight * 2 / static_cast<double>(total);
    // Byte-identical output whatever the thread count.
    std::vector<std::vector<std::uint8_t>> single;
    LXEncodeTiles(frame.data(), kWidth, kHeight, kTile, kTile, 16, 1, single);
    state.counters["identical"] = single == streams ? 1 : 0;
    Report(state);
}

void BM_EncodeInOrder(benchmark::State& state)
{
    const auto& frame = Frame();
    const int threads = static_cast<int>(state.range(0));
    std::size_t total = 0;
    const double cpu0 = LXBenchProcessCpuMs();
    for (auto _ : state) {
        total = 0;
        const bool ok = LXEncodeTilesInOrder(frame.data(), kWidth, kHeight, kTile, kTile, 16, threads,
                                             [&](int, const LXtileStream* tiles, int count) {
                                                 for (int k = 0; k < count; ++k)
                                                     total += tiles[k].size;
                                                 return true;
                                             });
        if (!ok)
            state.SkipWithError("a tile could not be coded");
    }
    state.counters["ratio"] = static_cast<double>(kWidth) * kHeight * 2 / static_cast<double>(total);
    // The coding's processor time, every thread.
    state.counters["cpu_ms"] = (LXBenchProcessCpuMs() - cpu0) / static_cast<double>(state.iterations());
    Report(state);
}

void BM_Memcpy(benchmark::State& state)
{
    const auto& frame = Frame();
    std::vector<std::uint16_t> copy(frame.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.data(), frame.size() * 2);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}

void BM_Decode(benchmark::State& state)
{
    const auto& frame = Frame();
    const int threads = static_cast<int>(state.range(0));
    std::vector<std::vector<std::uint8_t>> streams;
    LXEncodeTiles(frame.data(), kWidth, kHeight, kTile, kTile, 16, 0, streams);
    std::vector<LXtileStream> tiles;
    for (const auto& s : streams)
        tiles.push_back({s.data(), s.size()});
    std::vector<std::uint16_t> out(frame.size());
    for (auto _ : state) {
        const int rc = LXDecodeTiles(tiles, out.data(), kWidth, kHeight, kTile, kTile, threads);
        benchmark::DoNotOptimize(rc);
    }
    state.counters["exact"] = out == frame ? 1 : 0;
    Report(state);
}

}  // namespace

double Fastest(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_Encode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Fastest);
BENCHMARK(BM_EncodeInOrder)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Fastest);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Fastest);
BENCHMARK(BM_Decode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
