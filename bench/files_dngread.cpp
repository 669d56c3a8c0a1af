// DNG read of one 8,000 x 6,000 16-bit CFA frame (768 lossless-JPEG tiles) against LibRaw.
//
// Whole process on one core, the comparison that counts: BM_WholeReadOneCore runs this program
// as `files_dngread --read FILE OUT.pgm` (the file services read FILE and write its samples as
// the 16-bit PGM that LibRaw's `unprocessed_raw FILE` writes), BM_UnprocessedRawOneCore runs
// `unprocessed_raw FILE`; both pinned to the same processor (LORVEX_BENCH_CORE, else the last
// one this program may use). The ratio is the first's real time over the second's; run them
// interleaved to compare under the same load:
//
//   build/bench/files_dngread --benchmark_filter=OneCore --benchmark_repetitions=9
//       --benchmark_enable_random_interleaving=true
//
// Each reports the child's CPU seconds (cpu_s) and the one-minute load average (load1); the
// first run whose two PGMs both exist compares them, and differing samples are an error.
//
// In process: the TIFF/DNG reader (header and every tile into a buffer kept between runs, one
// thread and all cores), the file services' whole read (header, a fresh picture buffer, tiles),
// and LibRaw's open_file + unpack of the same file. For LibRaw per core, run with
// OMP_NUM_THREADS=1 (the Debian build decodes on OpenMP threads).
//
// The DNG is written at start into the program's folder (BenchFolder.h; LORVEX_BENCH_KEEP keeps
// it there).

#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXTiffReader.h"
#include "formats/files/LXTiffWriter.h"

#ifdef LORVEX_BENCH_LIBRAW
#include <libraw/libraw.h>
#endif

#include "BenchFolder.h"
#include "BenchFrames.h"

namespace {

constexpr int kWidth = 8000;
constexpr int kHeight = 6000;

wxString DngPath()
{
    static const wxString path = [] {
        const wxString p = wxString::FromUTF8(LXBenchFile("read.dng"));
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
        const std::uint8_t* const pixels = image.m_pixels;  // a copy: the image is packed
        benchmark::DoNotOptimize(pixels);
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

// The processor both whole-process runs are pinned to.
int BenchCore()
{
    if (const char* core = std::getenv("LORVEX_BENCH_CORE"))
        return std::atoi(core);
    cpu_set_t set;
    CPU_ZERO(&set);
    int last = 0;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set))
                last = c;
    return last;
}

// Runs a command pinned to one processor and waits for it; the child's CPU seconds are added
// to cpuSeconds. False when it cannot be started or fails.
bool RunPinned(const std::vector<std::string>& args, int core, double& cpuSeconds)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(core, &set);
        if (sched_setaffinity(0, sizeof(set), &set) != 0)
            _exit(126);
        if (std::freopen("/dev/null", "w", stdout) == nullptr)
            _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    cpuSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compares our PGM with LibRaw's once both exist: false when they differ.
bool SamePgms(const std::string& dng)
{
    static bool compared = false;
    static bool same = true;
    if (compared)
        return same;
    const std::string ours = ReadWhole(dng + ".ours.pgm"), theirs = ReadWhole(dng + ".pgm");
    if (ours.empty() || theirs.empty())
        return true;
    compared = true;
    same = ours == theirs;
    return same;
}

void WholeProcess(benchmark::State& state, const std::vector<std::string>& args, const char* failure)
{
    const std::string dng(DngPath().fn_str());
    const int core = BenchCore();
    double cpu = 0;
    for (auto _ : state)
        if (!RunPinned(args, core, cpu)) {
            state.SkipWithError(failure);
            return;
        }
    if (!SamePgms(dng))
        state.SkipWithError("our samples differ from unprocessed_raw's");
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
    state.counters["load1"] = load[0];
    state.counters["core"] = core;
    Bytes(state);
}

// This program reading the DNG through the file services and writing its samples as a PGM.
void BM_WholeReadOneCore(benchmark::State& state)
{
    const std::string dng(DngPath().fn_str());
    WholeProcess(state, {"/proc/self/exe", "--read", dng, dng + ".ours.pgm"}, "our whole read failed");
}
BENCHMARK(BM_WholeReadOneCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// LibRaw's unprocessed_raw on the same file (it writes FILE.pgm).
void BM_UnprocessedRawOneCore(benchmark::State& state)
{
    const std::string dng(DngPath().fn_str());
    WholeProcess(state, {"unprocessed_raw", dng}, "unprocessed_raw cannot run (package libraw-bin)");
}
BENCHMARK(BM_UnprocessedRawOneCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
