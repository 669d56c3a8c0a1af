// Develop tables and the per-pixel colour path against LittleCMS at its fastest for the same
// transform.
//
//   build/bench/processing_develop [--benchmark_filter=...]
//
// The picture is 7,216 x 5,412 RGB of 12-bit camera values above black: a smooth scene (hue
// sweep across, brightness down) with sensor-like noise. Multi-threaded runs split the rows over
// all cores; their output is checked to be identical to the single-threaded one.

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "BenchFrames.h"
#include "ground/records/LXCores.h"
#include "ground/records/PMTRS_STX.h"
#include "formats/processing/LXDevelopSettings.h"
#include "formats/processing/LXHueSectors.h"
#include "formats/processing/LXToneCurves.h"
#include "formats/processing/LXlutBlock.h"

namespace {

constexpr int kWidth = 7216;
constexpr int kHeight = 5412;
constexpr std::size_t kPixels = std::size_t(kWidth) * kHeight;

PMTRS_STX MakeRecord()
{
    PMTRS_STX rec = LXBenchDevelopRecord(256, 1900.0, 3600.0, 2500.0);
    SetColorSectors("Sw", rec);
    return rec;
}

struct Scene {
    std::vector<std::uint16_t> rgb12;  // camera values above black, 0..3839
    std::vector<std::uint16_t> rgb16;  // the same scaled to 16 bits for LittleCMS
    Scene() : rgb12(kPixels * 3), rgb16(kPixels * 3)
    {
        std::mt19937 gen(7);
        std::normal_distribution<float> noise(0.0f, 1.0f);
        for (int y = 0; y < kHeight; ++y) {
            const double light = 0.05 + 0.95 * (1.0 - double(y) / kHeight);
            for (int x = 0; x < kWidth; ++x) {
                const double hue = 6.283185307179586 * x / kWidth;
                const double base[3] = {0.55 + 0.4 * std::cos(hue), 0.55 + 0.4 * std::cos(hue - 2.094),
                                        0.55 + 0.4 * std::cos(hue + 2.094)};
                std::uint16_t* p = &rgb12[(std::size_t(y) * kWidth + x) * 3];
                for (int c = 0; c < 3; ++c) {
                    const double v = 3839.0 * light * base[c];
                    const double n = v + std::sqrt(v + 16.0) * noise(gen);  // shot and read noise
                    p[c] = static_cast<std::uint16_t>(std::clamp(n, 0.0, 3839.0));
                }
            }
        }
        for (std::size_t i = 0; i < rgb12.size(); ++i)
            rgb16[i] = static_cast<std::uint16_t>(std::min(65535.0, rgb12[i] * 65535.0 / 3839.0));
    }
};

const Scene& TheScene()
{
    static const Scene scene;
    return scene;
}

const LXlutBlock& TheLuts()
{
    static const LXlutBlock* luts = [] {
        auto* b = new LXlutBlock();
        const PMTRS_STX rec = MakeRecord();
        if (BuildDevelopLuts(&rec, b) != 0)
            std::abort();
        return b;
    }();
    return *luts;
}

template <class RowFn>
void ForRows(int threads, RowFn fn)
{
    if (threads <= 1) {
        fn(0, kHeight);
        return;
    }
    std::vector<std::thread> pool;
    const int per = (kHeight + threads - 1) / threads;
    for (int t = 0; t < threads; ++t) {
        const int y0 = t * per, y1 = std::min(kHeight, y0 + per);
        if (y0 < y1)
            pool.emplace_back(fn, y0, y1);
    }
    for (auto& th : pool)
        th.join();
}

void DevelopAll(const LXlutBlock& luts, const std::uint16_t* in, std::uint8_t* out, int threads)
{
    ForRows(threads, [&](int y0, int y1) {
        const std::size_t off = std::size_t(y0) * kWidth * 3;
        LXDevelopColorPixels(luts, in + off, out + off, std::size_t(y1 - y0) * kWidth);
    });
}

int Cores()
{
    return LXUsableCores();
}

void BM_BuildDevelopLuts(benchmark::State& state)
{
    const PMTRS_STX rec = MakeRecord();
    auto block = std::make_unique<LXlutBlock>();
    for (auto _ : state) {
        const auto r = BuildDevelopLuts(&rec, block.get());
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildDevelopLuts)->Unit(benchmark::kMillisecond);

void BM_ColourPath(benchmark::State& state)
{
    const int threads = state.range(0) == 0 ? Cores() : int(state.range(0));
    const Scene& scene = TheScene();
    const LXlutBlock& luts = TheLuts();
    std::vector<std::uint8_t> out(kPixels * 3);
    if (threads > 1) {  // rows are independent: the spread result must equal the serial one
        std::vector<std::uint8_t> serial(kPixels * 3);
        DevelopAll(luts, scene.rgb12.data(), serial.data(), 1);
        DevelopAll(luts, scene.rgb12.data(), out.data(), threads);
        if (serial != out) {
            state.SkipWithError("multi-threaded output differs from single-threaded output");
            return;
        }
    }
    for (auto _ : state) {
        DevelopAll(luts, scene.rgb12.data(), out.data(), threads);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = threads;
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(kPixels) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ColourPath)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Outside reference: LittleCMS on the same transform, 16-bit camera RGB (linear, the basic
// matrix's primaries, a matrix-shaper profile) to 8-bit sRGB in blue, green, red order, set up
// for its best speed: with cmsFLAGS_FORCE_CLUT LittleCMS samples the whole pipeline into a
// prelinearised table and interpolates it, which for 16-bit input runs about eight times as
// fast as evaluating the matrix-shaper pipeline (argument 2 = 0 shows that default set-up for
// comparison). Threads share one transform without its one-pixel cache (cmsFLAGS_NOCACHE).
cmsHTRANSFORM MakeLcmsTransform(bool noCache, bool fastest)
{
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.68, 0.31, 1.0}, {0.26, 0.69, 1.0}, {0.14, 0.05, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE camera = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const cmsUInt32Number flags = (noCache ? cmsFLAGS_NOCACHE : 0) | (fastest ? cmsFLAGS_FORCE_CLUT : 0);
    cmsHTRANSFORM t = cmsCreateTransform(camera, TYPE_RGB_16, srgb, TYPE_BGR_8, INTENT_PERCEPTUAL, flags);
    cmsCloseProfile(camera);
    cmsCloseProfile(srgb);
    cmsFreeToneCurve(linear);
    return t;
}

void BM_LcmsTransform(benchmark::State& state)
{
    const int threads = state.range(0) == 0 ? Cores() : int(state.range(0));
    const Scene& scene = TheScene();
    cmsHTRANSFORM t = MakeLcmsTransform(threads > 1, state.range(1) != 0);
    if (!t) {
        state.SkipWithError("LittleCMS transform not created");
        return;
    }
    std::vector<std::uint8_t> out(kPixels * 3);
    for (auto _ : state) {
        ForRows(threads, [&](int y0, int y1) {
            const std::size_t off = std::size_t(y0) * kWidth * 3;
            cmsDoTransform(t, scene.rgb16.data() + off, out.data() + off,
                           static_cast<cmsUInt32Number>(std::size_t(y1 - y0) * kWidth));
        });
        benchmark::ClobberMemory();
    }
    cmsDeleteTransform(t);
    state.counters["threads"] = threads;
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(kPixels) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
// (threads: 1 or 0 for all cores, set-up: 1 fastest, 0 default)
BENCHMARK(BM_LcmsTransform)->Args({1, 1})->Args({0, 1})->Args({1, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
