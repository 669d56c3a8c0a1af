// Saving one captured 50-megapixel frame (8176 x 6132, the largest camera back): the raw DNG as
// the saving thread writes it (header, the picture, the preview appended; all through the
// safe-write helper: a temporary file, fdatasync, the rename and the folder sync), against its
// reference, write() and fdatasync() of as many bytes into a new file of the same folder.
//
// BM_SaveDng/<tiled>/<threads>: tiled 0 is the DNG the saving job writes by default (the capture
// setting "compress" off: the samples uncompressed, about 102 MB with the preview), the speed
// table's row; tiled 1 the lossless-JPEG tiles the setting "compress" gives, coded on all cores
// (threads 0) or one (threads 1) while the coded ones are written. BM_WriteAndSync writes as many
// bytes as the default DNG. BM_CodeTiles codes the tiles alone; for scale, BM_Memcpy copies as
// many bytes as the default DNG. MB/s count the bytes of the file. Each iteration writes a new
// file; removing it is not timed.
//
// Run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=N so that ours
// and the reference share the machine's load, and give `uptime` with the figures. The files go
// to the program's folder (BenchFolder.h) and are removed.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "formats/files/LXTileCoding.h"
#include "formats/files/LXTiffStripWriter.h"
#include "formats/files/LXTiffWriter.h"
#include "ground/platform/LXSafeWrite.h"

#include "BenchCpu.h"
#include "BenchFolder.h"
#include "BenchFrames.h"

namespace {

constexpr int kWidth = 8176;
constexpr int kHeight = 6132;
// The preview mosaic appended behind the tiles: 627 x 470 pixels of three 16-bit samples.
constexpr std::size_t kPreviewBytes = 627 * 470 * 6;

const std::vector<std::uint16_t>& Frame()
{
    static const std::vector<std::uint16_t> frame = LXBenchCfaFrame(kWidth, kHeight);
    return frame;
}

const std::vector<std::uint8_t>& Preview()
{
    static const std::vector<std::uint8_t> preview = [] {
        std::vector<std::uint8_t> p(kPreviewBytes);
        for (std::size_t i = 0; i < p.size(); ++i)
            p[i] = static_cast<std::uint8_t>(i * 7 + (i >> 11));
        return p;
    }();
    return preview;
}

wxString PathOf(const char* name)
{
    return wxString::FromUTF8(LXBenchFile(name));
}

std::int64_t SizeOf(const wxString& path)
{
    const wxULongLong n = wxFileName::GetSize(path);
    return n == wxInvalidSize ? -1 : static_cast<std::int64_t>(n.GetValue());
}

// The raw file as the saving thread writes it, uncompressed (compression 1, the default) or in
// lossless-JPEG tiles (7); its size, or -1 when a step failed.
std::int64_t SaveDng(const wxString& path, bool tiled, int threads)
{
    LXheader header;
    header.Init(kWidth, kHeight);
    header.m_compression = tiled ? 7 : 1;
    header.m_params = LXNewParams();
    header.m_params->a2fdMatRGBmFromRGBf_Basic[0][0] = 1;
    header.m_params->a2fdMatRGBmFromRGBf_Basic[1][1] = 1;
    header.m_params->a2fdMatRGBmFromRGBf_Basic[2][2] = 1;
    const bool saved = LXReplaceFileWith(path, [&](const wxString& temp) {
        LXtiffWriter writer(header, Frame().data(), false);
        writer.SetThreads(threads);
        return writer.WriteHeader(temp) == LXFE_OK && writer.WritePicture(temp, nullptr, false) == LXFE_OK &&
               AppendData(writer, temp, Preview().data(), writer.ImageBytes(),
                          static_cast<std::int64_t>(kPreviewBytes)) == LXFE_OK;
    });
    return saved ? SizeOf(path) : -1;
}

std::int64_t DngBytes()
{
    static const std::int64_t bytes = [] {
        const wxString path = PathOf("size.dng");
        const std::int64_t n = SaveDng(path, false, 0);
        wxRemoveFile(path);
        return n;
    }();
    return bytes;
}

// The CPU time of the process per iteration, and how many cores that is over the wall time of
// the timed part: on a loaded machine the scheduler's share for this process, not the core
// count, limits the save.
class CpuMeter {
public:
    void Start()
    {
        m_cpuAt = LXBenchProcessCpuMs();
        m_wallAt = std::chrono::steady_clock::now();
    }
    void Stop()
    {
        m_cpu += LXBenchProcessCpuMs() - m_cpuAt;
        m_wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_wallAt).count();
    }
    void Report(benchmark::State& state) const
    {
        state.counters["cpu_ms"] = m_cpu / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
        state.counters["cores"] = m_wall > 0 ? m_cpu / m_wall : 0.0;
    }

private:
    double m_cpuAt = 0, m_cpu = 0, m_wall = 0;
    std::chrono::steady_clock::time_point m_wallAt;
};

void RemoveUntimed(benchmark::State& state, const wxString& path)
{
    state.PauseTiming();
    wxRemoveFile(path);
    state.ResumeTiming();
}

void BM_SaveDng(benchmark::State& state)
{
    const wxString path = PathOf("save.dng");
    Frame();  // made before the clock starts
    Preview();
    std::int64_t bytes = 0;
    CpuMeter meter;
    for (auto _ : state) {
        meter.Start();
        bytes = SaveDng(path, state.range(0) != 0, static_cast<int>(state.range(1)));
        meter.Stop();
        if (bytes < 0)
            state.SkipWithError("the DNG could not be written");
        RemoveUntimed(state, path);
    }
    meter.Report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// The reference: as many bytes with write() in blocks of 8 MiB into a new file, then fdatasync().
void BM_WriteAndSync(benchmark::State& state)
{
    const std::int64_t bytes = DngBytes();
    const std::vector<std::uint8_t> data(static_cast<std::size_t>(bytes), 0x5A);
    const wxString path = PathOf("plain.raw");
    CpuMeter meter;
    for (auto _ : state) {
        meter.Start();
        const int fd = ::open(path.fn_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::size_t done = 0;
        while (fd >= 0 && done < data.size()) {
            const ssize_t n = ::write(fd, data.data() + done, std::min<std::size_t>(data.size() - done, 8u << 20));
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        if (fd < 0 || done != data.size() || ::fdatasync(fd) != 0)
            state.SkipWithError("the reference write failed");
        if (fd >= 0)
            ::close(fd);
        meter.Stop();
        RemoveUntimed(state, path);
    }
    meter.Report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

// The coding part of the tiled save: the same frame's tiles coded as the save codes them (same
// tile size and precision, all cores, in tile order), handed over and dropped instead of written.
// Its cpu_ms splits BM_SaveDng/1/0's into the coding and all else (the writing and the syncs, the
// header, the preview, the temporary file and its rename, the hand-over between coders and
// writer), which the speed table sets beside BM_WriteAndSync's.
void BM_CodeTiles(benchmark::State& state)
{
    LXheader header;
    header.Init(kWidth, kHeight);
    header.m_compression = 7;
    const LXtiffWriter layout(header, Frame().data(), false);
    std::size_t total = 0;
    CpuMeter meter;
    for (auto _ : state) {
        meter.Start();
        total = 0;
        const bool ok = LXEncodeTilesInOrder(Frame().data(), kWidth, kHeight, layout.TileWidth(), layout.TileHeight(), 16, 0,
                                             [&total](int, const LXtileStream* tiles, int count) {
                                                 for (int k = 0; k < count; ++k)
                                                     total += tiles[k].size;
                                                 return true;
                                             });
        meter.Stop();
        if (!ok)
            state.SkipWithError("a tile could not be coded");
    }
    meter.Report(state);
    state.counters["MB"] = static_cast<double>(total) / 1e6;
}

// For scale: copying as many bytes in memory.
void BM_Memcpy(benchmark::State& state)
{
    const std::int64_t bytes = DngBytes();
    const std::vector<std::uint8_t> data(static_cast<std::size_t>(bytes), 0x5A);
    std::vector<std::uint8_t> copy(data.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), data.data(), data.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

double Fastest(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

}  // namespace

BENCHMARK(BM_SaveDng)->Args({0, 0})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Fastest);
BENCHMARK(BM_CodeTiles)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Fastest);
BENCHMARK(BM_WriteAndSync)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Fastest);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Fastest);
BENCHMARK_MAIN();
