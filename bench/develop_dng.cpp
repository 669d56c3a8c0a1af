// Developing a 50-megapixel raw DNG into a 16-bit TIFF, against LibRaw's dcraw_emu doing the
// same job on the same file.
//
//   build/bench/develop_dng [--benchmark_filter=...]
//
// The frame is 8,176 x 6,132 (the largest sensor the program knows), a seeded synthetic scene as
// an RGGB mosaic with shot and read noise, written once by the program's DNG writer (lossless-
// JPEG tiles). A develop reads that DNG, develops it and writes the 16-bit TIFF (our develop
// thread's per-picture step); dcraw_emu -6 -T -w -o 1 -q 0 does the same (16-bit TIFF, camera
// white balance, sRGB, bilinear). Both are whole jobs from file to file.
//
// BM_DevelopDngProcess is what the user waits for: the first develop after the program's start.
// This program is started again to develop the DNG once and end: its tables are built, its
// buffers and workers new, as in a program that has just started. Its picture is developed for
// the first time: the file the run before wrote is removed first (outside the figure), as is
// dcraw_emu's before each of its runs; otherwise each run would also wait for the file system to
// free the 300 MB file it replaces (70-150 ms on a disk that discards freed blocks). Its time is the whole
// process's, from its start to its end (its loading, the develop, its exit), as the reference's
// is: dcraw_emu's whole process (BM_DcrawEmu, from its start to its end). The argument is the
// threads (0 all cores, 1 one thread for reading and developing). The ratio is
// BM_DevelopDngProcess/0 / BM_DcrawEmu, the speed-up develop_ms of BM_DevelopDngProcess/1 over
// that of /0. Counters: cpu_ms, the processor time of the whole process; develop_ms, the develop
// alone inside it, from the developer made to its run ended.
//
// BM_DevelopDng16 develops in this process again and again (warm tables and buffers): threads
// as above, and whether the TIFF is written while its rows are developed (1, the program's way) or
// once the picture is finished (0, for comparison). Every variant, in this process or its own,
// must write the file of the first one byte for byte, or the benchmark reports an error.
// BM_DevelopRows16 times the developer alone, on the frame in memory. BM_WriteDeveloped16 is the
// disk's part alone: the developed file, already in memory, put on the disk the way the develop
// writes it (header, then the rows in bands of 16 past the page cache, fdatasync, rename, folder
// sync); no develop can end sooner than that.
// The files go to the program's folder (BenchFolder.h); LORVEX_BENCH_KEEP keeps them.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "BenchCpu.h"
#include "BenchFolder.h"
#include "BenchFrames.h"
#include "ground/records/LXCores.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "engine/develop/LXDevelop.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXTiffStripWriter.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSafeWrite.h"
#include "formats/processing/LXDevelopSettings.h"
#include "formats/processing/LXToneCurves.h"
#include "formats/processing/LXlutBlock.h"

extern char** environ;

namespace {

constexpr int kWidth = 8176;
constexpr int kHeight = 6132;

std::string Folder()
{
    return LXBenchDir();
}

std::string DngPath()
{
    return Folder() + "/bench50.dng";
}

// A camera-like develop record: black 64, a real colour matrix and white point, a tone curve.
PMTRS_STX MakeRecord()
{
    PMTRS_STX rec = LXBenchDevelopRecord(64, 2200.0, 3900.0, 2800.0);
    rec.siCntPxlsX = kWidth;
    rec.siCntPxlsY = kHeight;
    rec.siXEndGood = kWidth - 1;
    rec.siYEndGood = kHeight - 1;
    rec.siCameraHbin = rec.siCameraVbin = 1;
    rec.parGamma = 2.2;
    SetColorSectors("Nn", rec);
    std::int32_t cells[2][2];
    GetUnitMosaic(0, 0, cells);
    std::memcpy(rec.a2ptypeUnitMosaic, cells, sizeof cells);
    rec.sixteenbits = 1;
    return rec;
}

// Writes the DNG once per process.
bool EnsureDng()
{
    static const bool ok = [] {
        LXheader header;
        header.Init(kWidth, kHeight);
        header.m_compression = 7;
        PMTRS_STX rec = MakeRecord();
        header.m_params = LXNewParams(&rec);
        LXfileSettings& fs = header.m_fileSettings;
        LXStoreNarrow(fs.processedPath, wxString::FromUTF8(Folder() + "/bench50.tif"));
        LXStoreNarrow(fs.processedBase, wxString::FromUTF8(Folder() + "/"));
        fs.versionMark = 1;
        header.m_settingsSize = static_cast<std::int32_t>(sizeof(LXfileSettings));
        LXimage image(true);
        if (image.SetupFromHeader(header, false, true) != 0)
            return false;
        const std::vector<std::uint16_t> frame = LXBenchCfaFrame(kWidth, kHeight);
        std::memcpy(image.m_pixels, frame.data(), frame.size() * 2);
        return WriteDng(wxString::FromUTF8(DngPath()), &image, &header) == 0;
    }();
    return ok;
}

// The work's CPU per iteration and how many cores it had on average: on a busy machine the
// second shows what share of the processor the figure was measured with.
void CpuCounters(benchmark::State& state, double cpuMs, double wallMs)
{
    const double n = double(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["cpuMs"] = cpuMs / n;
    state.counters["cores"] = wallMs > 0 ? cpuMs / wallMs : 0.0;
}

double WallMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

std::vector<char> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Every variant of the develop writes the same file: true when the developed file is the one
// the first develop of this program wrote.
bool SameAsFirstDevelop()
{
    static std::vector<char> first;
    const std::vector<char> now = ReadFile(Folder() + "/bench50.tif");
    if (first.empty())
        first = now;
    return !now.empty() && now == first;
}

// The folders of the develop: all the benchmark's own.
LXdevelopFolders DevelopFolders()
{
    LXdevelopFolders folders;
    folders.profileFolder = wxString::FromUTF8(Folder() + "/");
    folders.baseFolder = folders.profileFolder;
    folders.toneFolder = folders.profileFolder;
    folders.picturesRoot = folders.profileFolder;
    return folders;
}

// Where a develop in a process of its own leaves its time, in milliseconds.
std::string DevelopTimePath()
{
    return Folder() + "/develop-once.ms";
}

// This program started again as the develop of one picture (LORVEX_BENCH_DEVELOP_ONE holds the
// threads): the DNG developed once, as the develop thread develops the first picture of a run
// after the program's start, and the process ended. The develop's time, from the develop made
// to its run ended (the replaced file let go), goes to DevelopTimePath(). 0 when the picture was
// developed.
int DevelopOnceInThisProcess(int threads)
{
    const double start = WallMs();
    auto develop = std::make_shared<LXDevelop>(nullptr, false, DevelopFolders());
    develop->m_statusSink = [](const wxString&) {};
    develop->m_messageSink = [](const wxString&, const wxString&, long) {};
    develop->m_rowThreads = threads;
    develop->BeginRun();
    bool read = false;
    const int rc = develop->DevelopPicture(wxString::FromUTF8(DngPath()), read);
    develop->EndRun();
    const double ms = WallMs() - start;
    std::FILE* f = std::fopen(DevelopTimePath().c_str(), "w");
    const bool told = f != nullptr && std::fprintf(f, "%.3f\n", ms) > 0;
    if (f != nullptr)
        std::fclose(f);
    return rc == 0 && told ? 0 : 1;
}

// Runs a program (found on the search path) to its end: the wall time from its start to its end and its processor time, in
// milliseconds. False when it could not be started or did not end with status 0.
bool RunWhole(const char* program, std::vector<std::string> args, char** env, double& wallMs, double& cpuMs)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const double wall0 = WallMs();
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv.data(), env) != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    wallMs = WallMs() - wall0;
    cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
            (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_DevelopDngProcess(benchmark::State& state)
{
    if (!EnsureDng()) {
        state.SkipWithError("the DNG could not be written");
        return;
    }
    // This program again, with the folder and the threads in its environment.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "LORVEX_BENCH_DEVELOP_ONE=", 25) != 0)
            environment.emplace_back(*e);
    environment.push_back("LORVEX_BENCH_DEVELOP_ONE=" + std::to_string(state.range(0)));
    std::vector<char*> env;
    for (std::string& e : environment)
        env.push_back(e.data());
    env.push_back(nullptr);
    double cpuMs = 0, developTotalMs = 0;
    for (auto _ : state) {
        double wall = 0, cpu = 0, developMs = 0;
        std::remove(DevelopTimePath().c_str());
        std::remove((Folder() + "/bench50.tif").c_str());
        // Under this program's own name, so that it finds this program's folder.
        const bool ran = RunWhole("/proc/self/exe", {program_invocation_name}, env.data(), wall, cpu);
        std::FILE* f = std::fopen(DevelopTimePath().c_str(), "r");
        const bool timed = f != nullptr && std::fscanf(f, "%lf", &developMs) == 1;
        if (f != nullptr)
            std::fclose(f);
        if (!ran || !timed) {
            state.SkipWithError("the develop's process failed");
            return;
        }
        state.SetIterationTime(wall / 1e3);
        cpuMs += cpu;
        developTotalMs += developMs;
    }
    const double n = double(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["cpu_ms"] = cpuMs / n;
    state.counters["develop_ms"] = developTotalMs / n;
    if (!SameAsFirstDevelop())
        state.SkipWithError("the variants of the develop wrote different files");
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_DevelopDngProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_DevelopDng16(benchmark::State& state)
{
    if (!EnsureDng()) {
        state.SkipWithError("the DNG could not be written");
        return;
    }
    auto develop = std::make_shared<LXDevelop>(nullptr, false, DevelopFolders());
    develop->m_statusSink = [](const wxString&) {};
    develop->m_messageSink = [](const wxString&, const wxString&, long) {};
    develop->m_rowThreads = static_cast<int>(state.range(0));
    develop->m_writeWhileDeveloping = state.range(1) != 0;
    develop->BeginRun();
    const wxString dng = wxString::FromUTF8(DngPath());
    const double cpu0 = LXBenchProcessCpuMs(), wall0 = WallMs();
    for (auto _ : state) {
        bool read = false;
        if (develop->DevelopPicture(dng, read) != 0) {
            state.SkipWithError("the develop failed");
            return;
        }
    }
    develop->EndRun(); // the last replaced file is let go within the figure
    CpuCounters(state, LXBenchProcessCpuMs() - cpu0, WallMs() - wall0);
    if (!SameAsFirstDevelop())
        state.SkipWithError("the variants of the develop wrote different files");
    state.counters["rowThreads"] =
        state.range(0) == 0 ? double(LXUsableCores()) : double(state.range(0));
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_DevelopDng16)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The developer alone on the frame in memory (no file read or written): the rows' arithmetic
// on one thread (first argument 1) or on all cores (0), upright or turned (second argument: the
// orientation code).
void BM_DevelopRows16(benchmark::State& state)
{
    PMTRS_STX rec = MakeRecord();
    auto luts = std::make_unique<LXlutBlock>();
    if (BuildDevelopLuts(&rec, luts.get()) != 0) {
        state.SkipWithError("the tables could not be built");
        return;
    }
    LXheader header;
    header.Init(kWidth, kHeight);
    LXimage source(true);
    if (source.SetupFromHeader(header, false, true) != 0) {
        state.SkipWithError("no memory for the frame");
        return;
    }
    const std::vector<std::uint16_t> frame = LXBenchCfaFrame(kWidth, kHeight);
    std::memcpy(source.m_pixels, frame.data(), frame.size() * 2);
    LXimage out(true);
    for (auto _ : state) {
        if (LXDevelop::DevelopColor16(source, rec, *luts, int(state.range(1)), out, int(state.range(0))) !=
            0) {
            state.SkipWithError("the develop failed");
            return;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_DevelopRows16)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A little-endian TIFF's first-directory value of a SHORT or LONG tag, 0 when it is missing.
std::uint32_t FirstDirectoryValue(const std::vector<char>& file, std::uint16_t tag)
{
    auto u = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | std::uint8_t(file[at + std::size_t(i)]);
        return v;
    };
    if (file.size() < 8)
        return 0;
    const std::size_t ifd = u(4, 4);
    if (ifd + 2 > file.size())
        return 0;
    const std::size_t entries = u(ifd, 2);
    for (std::size_t e = 0; e < entries && ifd + 2 + 12 * (e + 1) <= file.size(); ++e) {
        const std::size_t at = ifd + 2 + 12 * e;
        if (u(at, 2) == tag)
            return u(at, 2 + 2) == 3 ? u(at + 8, 2) : u(at + 8, 4);
    }
    return 0;
}

void BM_WriteDeveloped16(benchmark::State& state)
{
    const std::vector<char> file = ReadFile(Folder() + "/bench50.tif");
    const std::size_t dataAt = FirstDirectoryValue(file, 273);
    const std::size_t band = std::size_t(FirstDirectoryValue(file, 256)) * 6 * 16;
    if (dataAt == 0 || dataAt >= file.size() || band == 0) {
        state.SkipWithError("no developed file: run BM_DevelopDng16 first");
        return;
    }
    const std::string out = Folder() + "/bench50-written.tif";
    double appendMs = 0, commitMs = 0;
    for (auto _ : state) {
        const double t0 = WallMs();
        LXReplacementFile target(wxString::FromUTF8(out));
        LXTiffDataStream stream;
        bool ok = target.Write(file.data(), dataAt) && stream.Open(target.TempPath()) == LXFE_OK;
        for (std::size_t at = dataAt; ok && at < file.size(); at += band)
            ok = stream.Append(file.data() + at, std::min(band, file.size() - at));
        ok = stream.Close() == LXFE_OK && ok;
        const double t1 = WallMs();
        ok = ok && target.Commit();
        const double t2 = WallMs();
        if (!ok) {
            state.SkipWithError("the developed file could not be written");
            return;
        }
        appendMs += t1 - t0;
        commitMs += t2 - t1;
        state.PauseTiming();
        if (ReadFile(out) != file)
            state.SkipWithError("the file written differs from the developed one");
        std::remove(out.c_str()); // the next one replaces nothing, as in the develop
        state.ResumeTiming();
    }
    const double n = double(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["appendMs"] = appendMs / n;
    state.counters["syncRenameMs"] = commitMs / n;
    state.SetBytesProcessed(state.iterations() * std::int64_t(file.size()));
}
BENCHMARK(BM_WriteDeveloped16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The reference: dcraw_emu's whole process on the same DNG, from its start to its end.
void BM_DcrawEmu(benchmark::State& state)
{
    if (!EnsureDng()) {
        state.SkipWithError("the DNG could not be written");
        return;
    }
    double cpuMs = 0;
    for (auto _ : state) {
        double wall = 0, cpu = 0;
        std::remove((DngPath() + ".tiff").c_str());
        if (!RunWhole("dcraw_emu", {"dcraw_emu", "-6", "-T", "-w", "-o", "1", "-q", "0", DngPath()}, environ, wall, cpu)) {
            state.SkipWithError("dcraw_emu failed on the DNG (package libraw-bin)");
            return;
        }
        state.SetIterationTime(wall / 1e3);
        cpuMs += cpu;
    }
    state.counters["cpu_ms"] = cpuMs / double(std::max<std::int64_t>(state.iterations(), 1));
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_DcrawEmu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // Started by BM_DevelopDngProcess as the develop of one picture.
    if (const char* threads = std::getenv("LORVEX_BENCH_DEVELOP_ONE"))
        return DevelopOnceInThisProcess(std::atoi(threads));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
