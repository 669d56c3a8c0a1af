// Lossless-JPEG tile codec on one 8,000 x 6,000 16-bit CFA frame (tiles of 256 x 256):
// encoding and decoding, single-threaded and over all cores, in MB/s of raw samples, with the
// peak resident memory of the process.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "files/LXTileCoding.h"

namespace {

constexpr int kWidth = 8000;
constexpr int kHeight = 6000;
constexpr int kTile = 256;

// A smooth scene (gradients and soft blobs) as an RGGB mosaic with shot and read noise, in
// 12 bits of a 16-bit sample, as a sensor delivers it.
const std::vector<std::uint16_t>& Frame()
{
    static const std::vector<std::uint16_t> frame = [] {
        std::vector<std::uint16_t> f(static_cast<std::size_t>(kWidth) * kHeight);
        std::mt19937 rng(1);
        std::normal_distribution<float> noise(0.0f, 1.0f);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const float u = static_cast<float>(x) / kWidth, v = static_cast<float>(y) / kHeight;
                float s = 600 + 1800 * u * v + 900 * std::sin(6.0f * u) * std::cos(4.0f * v) +
                          700 * std::exp(-40 * ((u - 0.3f) * (u - 0.3f) + (v - 0.6f) * (v - 0.6f)));
                const int colour = (y & 1) * 2 + (x & 1);
                s *= colour == 0 ? 0.55f : colour == 3 ? 0.7f : 1.0f;
                s = std::max(s, 0.0f);
                s += noise(rng) * std::sqrt(s * 0.8f + 9.0f);
                f[static_cast<std::size_t>(y) * kWidth + x] =
                    static_cast<std::uint16_t>(std::clamp(s + 64.0f, 0.0f, 4095.0f));
            }
        return f;
    }();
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

BENCHMARK(BM_Encode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Decode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
