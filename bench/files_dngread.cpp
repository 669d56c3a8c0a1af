// DNG read of one 8,000 x 6,000 16-bit CFA frame (768 lossless-JPEG tiles) against LibRaw.
//
// In process: the TIFF/DNG reader (header and every tile into a buffer kept between runs, one
// thread and all cores), the file services' whole read (header, a fresh picture buffer, tiles),
// and LibRaw's open_file + unpack of the same file. For LibRaw per core, run with
// OMP_NUM_THREADS=1 (the Debian build decodes on OpenMP threads).
//
// Whole process: `files_dngread --read FILE OUT.pgm` reads FILE through the file services and
// writes its samples as the 16-bit PGM that LibRaw's `unprocessed_raw FILE` writes, so the two
// commands can be timed side by side (/usr/bin/time, or any timer of whole commands).
//
// The DNG is written to /tmp at start (LORVEX_BENCH_KEEP names another path and keeps it).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "records/LXPictureRecords.h"
#include "records/PMTRS_STX.h"
#include "files/LXFile.h"
#include "files/LXTiffReader.h"
#include "files/LXTiffWriter.h"

#ifdef LORVEX_BENCH_LIBRAW
#include <libraw/libraw.h>
#endif

#include "BenchFrames.h"

namespace {

constexpr int kWidth = 8000;
constexpr int kHeight = 6000;

wxString DngPath()
{
    static const wxString path = [] {
        const char* keep = std::getenv("LORVEX_BENCH_KEEP");
        const wxString p = keep ? wxString::FromUTF8(keep)
                                : wxString::Format("/tmp/lorvex-bench-read-%d.dng", static_cast<int>(getpid()));
        const std::vector<std::uint16_t> frame = LXBenchCfaFrame(kWidth, kHeight);
        LXheader header;
        header.Init(kWidth, kHeight);
        header.m_compression = 7;
        header.m_params = LXNewParams();
        header.m_params->a2fdMatRGBmFromRGBf_Basic[0][0] = 1;
        header.m_params->a2fdMatRGBmFromRGBf_Basic[1][1] = 1;
        header.m_params->a2fdMatRGBmFromRGBf_Basic[2][2] = 1;
        LXtiffWriter writer(header, frame.data(), false);
        if (writer.WriteHeader(p) != LXFE_OK || writer.WritePicture(p, nullptr, false) != LXFE_OK)
            std::fprintf(stderr, "the benchmark DNG could not be written\n");
        if (!keep) {
            static std::string remove;
            remove = std::string(p.fn_str());
            std::atexit([] { std::remove(remove.c_str()); });
        }
        return p;
    }();
    return path;
}

void Bytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 2);
}

// Header and every tile into a buffer kept between runs: the decoding itself.
void BM_ReaderKeptBuffer(benchmark::State& state)
{
    const wxString path = DngPath();
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        LXheader header;
        LXtiffReader reader(path);
        reader.SetThreads(static_cast<int>(state.range(0)));
        if (reader.ReadHeader(header) != LXFE_OK || reader.ReadSamples(samples.data(), samples.size() * 2) != LXFE_OK)
            state.SkipWithError("read failed");
    }
    state.counters["exact"] = samples == LXBenchCfaFrame(kWidth, kHeight) ? 1 : 0;
    Bytes(state);
}

// What a caller gets: header, a fresh picture buffer, every tile (all cores).
void BM_ServicesFreshBuffer(benchmark::State& state)
{
    const wxString path = DngPath();
    for (auto _ : state) {
        LXimage image(true);
        if (ReadPictureFile(path, &image) != LXFE_OK)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(image.m_pixels);
    }
    Bytes(state);
}

#ifdef LORVEX_BENCH_LIBRAW
// LibRaw on the same file: open_file and unpack (the raw samples, no processing).
void BM_LibRawUnpack(benchmark::State& state)
{
    const std::string path(DngPath().fn_str());
    for (auto _ : state) {
        LibRaw raw;
        if (raw.open_file(path.c_str()) != LIBRAW_SUCCESS || raw.unpack() != LIBRAW_SUCCESS)
            state.SkipWithError("LibRaw failed");
        benchmark::DoNotOptimize(raw.imgdata.rawdata.raw_image);
    }
    Bytes(state);
}
BENCHMARK(BM_LibRawUnpack)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// One whole read for timing as a process: the file services' read, then a PGM as LibRaw's
// unprocessed_raw writes it (16-bit big-endian samples).
int ReadOnce(const char* in, const char* out)
{
    LXimage image(true);
    const LXFileError rc = ReadPictureFile(wxString::FromUTF8(in), &image);
    if (rc != LXFE_OK)
        return rc;
    std::FILE* f = std::fopen(out, "wb");
    if (!f)
        return 39;
    std::fprintf(f, "P5\n%d %d\n65535\n", image.m_width, image.m_height);
    const std::uint16_t* s = image.Samples16();
    const std::size_t n = static_cast<std::size_t>(image.m_width) * image.m_height;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.m_width) * 2);
    for (std::size_t i = 0; i < n; i += static_cast<std::size_t>(image.m_width)) {
        for (int x = 0; x < image.m_width; ++x) {
            row[2 * static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(s[i + static_cast<std::size_t>(x)] >> 8);
            row[2 * static_cast<std::size_t>(x) + 1] = static_cast<std::uint8_t>(s[i + static_cast<std::size_t>(x)]);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0 ? 0 : 44;
}

}  // namespace

BENCHMARK(BM_ReaderKeptBuffer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServicesFreshBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--read") == 0)
        return ReadOnce(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
