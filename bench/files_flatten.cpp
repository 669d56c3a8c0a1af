// Flattening of one 7,216 x 5,412 16-bit capture, as the saving thread runs it (the flats file
// read, the division, the flattened file written beside, read back and renamed into place),
// against the DNG write of the same frame alone and against ImageMagick dividing the same two
// frames (-compose Divide_Src), started as a program on TIFF copies of them. The ratios of
// interest are Flatten / WriteDng and Flatten / Magick; the flattened file is flushed to the disk
// before it replaces anything, so the write with its flush is given too. The files go to the
// program's folder (BenchFolder.h), which goes with the program unless LORVEX_BENCH_KEEP keeps it.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/filefn.h>

#include "engine/app/LXApp_WUtils.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFlatten.h"
#include "ground/platform/LXNarrowText.h"

#include "BenchFolder.h"
#include "BenchFrames.h"

extern char** environ;

namespace {

constexpr int kWidth = 7216;
constexpr int kHeight = 5412;

wxString Folder()
{
    static const wxString folder = [] {
        const wxString f = wxString::FromUTF8(LXBenchDir()) + "/";
        MakeDirectories(f + "flats");
        MakeDirectories(f + "out");
        return f;
    }();
    return folder;
}

void SetupHeader(LXheader& header, int compression)
{
    header.Init(kWidth, kHeight);
    header.m_compression = static_cast<std::int16_t>(compression);
    header.m_params = LXNewParams();
    header.m_params->a2fdMatRGBmFromRGBf_Basic[0][0] = 1;
    header.m_params->a2fdMatRGBmFromRGBf_Basic[1][1] = 1;
    header.m_params->a2fdMatRGBmFromRGBf_Basic[2][2] = 1;
    header.m_settingsSize = static_cast<std::int32_t>(kLXfileSettingsSize);
}

// The capture (its frame and header) and the files both benchmarks use, made once: the flats
// file, and TIFF copies of capture and flats for ImageMagick.
struct Frames {
    LXheader header;
    LXimage capture{true};
    Frames()
    {
        SetupHeader(header, 7);
        capture.SetupFromHeader(header, false, true);
        const std::vector<std::uint16_t> frame = LXBenchCfaFrame(kWidth, kHeight);
        std::copy(frame.begin(), frame.end(), capture.Samples16());
        LXStoreNarrow(capture.m_name, Folder() + "capture.dng");

        LXheader flatsHeader;
        SetupHeader(flatsHeader, 1);
        LXimage flats(true);
        flats.SetupFromHeader(flatsHeader, false, true);
        for (int i = 0; i < kWidth * kHeight; ++i)
            flats.Samples16()[i] = static_cast<std::uint16_t>(1800 + (i % kWidth) / 16 + (i / kWidth) / 24);
        WriteDng(Folder() + "flats/Flat_1.tif", &flats, &flatsHeader);

        LXheader plain;
        SetupHeader(plain, 1);
        WriteDng(Folder() + "capture.tif", &capture, &plain);
    }
};

Frames& TheFrames()
{
    static Frames frames;
    return frames;
}

void BM_FlattenPicture(benchmark::State& state)
{
    Frames& f = TheFrames();
    LXfileSettings& fs = f.header.m_fileSettings;
    fs.m_flattenOnCapture = 1;
    LXStoreNarrow(fs.flats.flatsFolderPath, Folder() + "flats");
    LXStoreNarrow(fs.flats.m_flatsFile, "Flat_1.tif");
    LXStoreNarrow(fs.flats.flattenedFolderPath, Folder() + "out/");
    LXStoreNarrow(fs.flats.flattenedFileName, "capture_F.tif");
    for (auto _ : state) {
        const auto result = FlattenPicture(f.capture, f.header, nullptr);
        if (!result || result->code != 0)
            state.SkipWithError("flattening failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 2);
}

void BM_WriteDng(benchmark::State& state)
{
    Frames& f = TheFrames();
    const wxString path = Folder() + "out/capture.dng";
    for (auto _ : state) {
        if (WriteDng(path, &f.capture, &f.header) != LXFE_OK)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 2);
}

// The same write flushed to the disk, as every saved file of the program is.
void BM_WriteDngAndFlush(benchmark::State& state)
{
    Frames& f = TheFrames();
    const wxString path = Folder() + "out/capture.dng";
    for (auto _ : state) {
        if (WriteDng(path, &f.capture, &f.header) != LXFE_OK)
            state.SkipWithError("write failed");
        const int fd = ::open(path.fn_str(), O_RDONLY);
        if (fd < 0 || ::fsync(fd) != 0)
            state.SkipWithError("flush failed");
        if (fd >= 0)
            ::close(fd);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 2);
}

// ImageMagick's division of the same frames, started as a program (as a user would run it).
void BM_MagickDivide(benchmark::State& state)
{
    TheFrames();
    const std::string folder(Folder().utf8_str());
    std::vector<std::string> args = {"convert",    folder + "capture.tif", folder + "flats/Flat_1.tif",
                                     "-compose",   "Divide_Src",            "-composite",
                                     "-depth",     "16",                    folder + "out/magick.tif"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "convert", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("ImageMagick's convert is not installed");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("convert failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 2);
}

}  // namespace

BENCHMARK(BM_FlattenPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteDng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteDngAndFlush)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagickDivide)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
