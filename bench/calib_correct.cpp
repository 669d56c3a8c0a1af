// One full correction pass of a 7216 x 5412 capture (dark, gain map, flaws) against a plain
// memory copy of the same frame, plus the clamped full-frame variant and the row clamp.
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "ground/records/PMTRS_STX.h"
#include "formats/processing/LXCaptureCorrect.h"
#include "formats/processing/LXRowClamp.h"
#include "formats/processing/LXlutBlock.h"

namespace {

// Picture size in the record and the gain map: 39,052,992 samples, or 78,105,984 bytes at two
// bytes each. Both sides fit the record's 16-bit fields.
constexpr std::size_t kW = 7216, kH = 5412;

// Synthetic input for the two correction benchmarks. raw stays untouched as the master copy,
// because each pass corrects a separate buffer in place.
struct Setup {
    PMTRS_STX rec{};
    std::unique_ptr<LXlutBlock> luts = std::make_unique<LXlutBlock>();
    std::vector<std::uint16_t> raw;
    std::vector<std::int16_t> dark, gain;

    // frameW and frameH size only the raw and dark data. The record and the gain map keep kW x kH,
    // even for the larger 7359 x 5519 frame.
    Setup(std::size_t frameW, std::size_t frameH)
    {
        rec.siCntPxlsX = static_cast<std::int16_t>(kW);
        rec.siCntPxlsY = static_cast<std::int16_t>(kH);
        rec.siCameraHbin = rec.siCameraVbin = 1;
        rec.fdGammaMntr = 2.2;
        rec.parGamma = 2.2;
        // rec starts zeroed, so setting the diagonals to 1 gives identity matrices, and the white
        // point is neutral as well.
        for (int k = 0; k < 3; ++k) {
            rec.afdWhtPtResetRGB[k] = 1.0;
            rec.a2fdMatRGBmFromRGBf_Basic[k][k] = 1.0;
            rec.a2fdMatXYZcieFromRGBm[k][k] = 1.0;
        }
        for (int k = 0; k < kPmtrsToneLutSize; ++k)
            rec.asiToneLut[k] = static_cast<std::uint16_t>(k);
        SetNeutralHueSectors(rec);
        // Runs after the matrices, tone curve and hue sectors are filled in, since the tables are
        // built from the record.
        BuildDevelopLuts(&rec, luts.get());
        // Twenty flaw columns of the kind a sensor record lists.
        rec.siCntFlaws = 20;
        // Single-column flaws at x = 300, 600, up to 6000, all inside the 7216 columns, from row
        // 10 to row 5402.
        for (int i = 0; i < 20; ++i) {
            rec.asiFlawType[i] = 2;
            rec.asiFlawXBeg[i] = rec.asiFlawXEnd[i] = static_cast<std::int16_t>(300 + 300 * i);
            rec.asiFlawYBeg[i] = 10;
            rec.asiFlawYEnd[i] = static_cast<std::int16_t>(kH - 10);
        }
        // The fixed seed gives the same data on every run, so timings stay comparable. A raw
        // sample can be as low as 200 and its dark value as high as 300.
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> sample(200, 3800), d(0, 300), g(-800, 800);
        raw.resize(frameW * frameH);
        for (auto& v : raw)
            v = static_cast<std::uint16_t>(sample(rng));
        dark.resize(frameW * frameH);
        for (auto& v : dark)
            v = static_cast<std::int16_t>(d(rng));
        gain.resize(kW * kH);
        for (auto& v : gain)
            v = static_cast<std::int16_t>(g(rng));
    }
};

void BM_MemoryCopy(benchmark::State& state)
{
    std::vector<std::uint16_t> a(kW * kH, 1000), b(kW * kH);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 2);
        benchmark::DoNotOptimize(b.data());
        // Makes the compiler treat the copied bytes as used, so the copy is not optimized away.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * a.size() * 2));
}
BENCHMARK(BM_MemoryCopy)->Unit(benchmark::kMillisecond);

void BM_CorrectCapture(benchmark::State& state)
{
    Setup s(kW, kH);
    auto* pixels = new std::uint8_t[s.raw.size() * 2];
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(pixels, s.raw.data(), s.raw.size() * 2);
        // Fresh samples and cleared marks go together: each pass must start from an uncorrected
        // frame. This is untimed.
        s.rec.darkDone = s.rec.gainDone = s.rec.flawDone = 0;
        std::size_t count = s.raw.size();
        state.ResumeTiming();
        const int r = CorrectCapture(s.rec, *s.luts, {s.dark.data(), s.dark.size()},
                                     {s.gain.data(), s.gain.size()}, &pixels, count, "K9", false);
        benchmark::DoNotOptimize(r);
    }
    delete[] pixels;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kW * kH * 2));
}
BENCHMARK(BM_CorrectCapture)->Unit(benchmark::kMillisecond);

void BM_CorrectCaptureClampedFullFrame(benchmark::State& state)
{
    Setup s(7359, 5519);
    for (auto _ : state) {
        state.PauseTiming();
        // CorrectCapture gets the pointer's address and may change it, so each run allocates a
        // full-size buffer and frees whatever pointer is left.
        auto* pixels = new std::uint8_t[s.raw.size() * 2];
        std::memcpy(pixels, s.raw.data(), s.raw.size() * 2);
        s.rec.darkDone = s.rec.gainDone = s.rec.flawDone = 0;
        std::size_t count = s.raw.size();
        state.ResumeTiming();
        const int r = CorrectCapture(s.rec, *s.luts, {s.dark.data(), s.dark.size()},
                                     {s.gain.data(), s.gain.size()}, &pixels, count, "K0", true);
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        delete[] pixels;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CorrectCaptureClampedFullFrame)->Unit(benchmark::kMillisecond);

void BM_RowClamp(benchmark::State& state)
{
    std::vector<std::uint16_t> frame(7359 * 5519, 300);
    RowClamp clamp;
    clamp.Setup("K0");
    for (auto _ : state) {
        // The frame is not refilled between runs, so later runs work on what the previous one
        // left.
        const int r = clamp.Apply(frame.data(), 1);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_RowClamp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
