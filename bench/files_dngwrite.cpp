// Whole-file DNG write of one 8,000 x 6,000 16-bit CFA frame to disk (768 lossless-JPEG tiles),
// single-threaded and over all cores, in MB/s of raw samples; and for reference a plain fwrite
// of the same samples. Each iteration writes a new file (removing it is not timed), without a
// flush to the disk (capture_saving measures the save with its fdatasync). Run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=N. The DNG goes to the
// program's folder (BenchFolder.h); LORVEX_BENCH_KEEP keeps it there (for timing other readers on
// it). Reading is measured by files_dngread.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <wx/filefn.h>

#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "formats/files/LXTiffWriter.h"

#include "BenchFolder.h"
#include "BenchFrames.h"

namespace {

constexpr int kWidth = 8000;
constexpr int kHeight = 6000;

const std::vector<std::uint16_t>& Frame()
{
    static const std::vector<std::uint16_t> frame = LXBenchCfaFrame(kWidth, kHeight);
    return frame;
}

wxString OutputPath()
{
    return wxString::FromUTF8(LXBenchFile("write.dng"));
}

void BM_WriteDng(benchmark::State& state)
{
    const auto& frame = Frame();
    LXheader header;
    header.Init(kWidth, kHeight);
    header.m_compression = 7;
    header.m_params = LXNewParams();
    header.m_params->a2fdMatRGBmFromRGBf_Basic[0][0] = 1;
    header.m_params->a2fdMatRGBmFromRGBf_Basic[1][1] = 1;
    header.m_params->a2fdMatRGBmFromRGBf_Basic[2][2] = 1;
    const wxString path = OutputPath();
    for (auto _ : state) {
        LXtiffWriter writer(header, frame.data(), false);
        writer.SetThreads(static_cast<int>(state.range(0)));
        LXFileError rc = writer.WriteHeader(path);
        if (rc == LXFE_OK)
            rc = writer.WritePicture(path, nullptr, false);
        if (rc != LXFE_OK)
            state.SkipWithError("write failed");
        state.PauseTiming();
        wxRemoveFile(path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 2);
}

void BM_PlainFwrite(benchmark::State& state)
{
    const auto& frame = Frame();
    const wxString path = OutputPath() + ".raw";
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.fn_str(), "wb");
        std::fwrite(frame.data(), 2, frame.size(), f);
        std::fclose(f);
        state.PauseTiming();
        wxRemoveFile(path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 2);
    wxRemoveFile(path);
}

double Fastest(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

}  // namespace

BENCHMARK(BM_WriteDng)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Fastest);
BENCHMARK(BM_PlainFwrite)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Fastest);
BENCHMARK_MAIN();
