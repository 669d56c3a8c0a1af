// Saving a crop into ten 60 MB DNG files (the header update the crop panel's Save makes on each
// selected picture), against copying the same ten files in the same run (what cp does). The
// update writes a few hundred bytes in place, so it should stay far below the copy; the goal is
// at most 1.5 times the copy. The files are made in the program's folder (BenchFolder.h), which
// goes with the program unless LORVEX_BENCH_KEEP keeps it.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/files/LXFile.h"
#include "formats/files/LXTiffReader.h"
#include "formats/files/LXTiffWriter.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"

#include "BenchFolder.h"
#include "BenchFrames.h"

namespace {

// 5,500 x 5,500 16-bit samples in strips: 60.5 MB of samples per file.
constexpr int kSide = 5500;
constexpr int kFiles = 10;

std::string Folder()
{
    return LXBenchDir();
}

std::string FilePath(int i)
{
    return Folder() + "/picture_" + std::to_string(i) + ".dng";
}

bool MakeFiles()
{
    std::filesystem::create_directories(Folder());
    const std::vector<std::uint16_t> frame = LXBenchCfaFrame(kSide, kSide);
    LXheader header;
    header.Init(kSide, kSide);
    header.m_compression = 1;
    header.m_params = LXNewParams();
    header.m_params->siCntPxlsX = header.m_params->siCntPxlsY = kSide;
    header.m_params->a2fdMatRGBmFromRGBf_Basic[0][0] = 1;
    header.m_params->a2fdMatRGBmFromRGBf_Basic[1][1] = 1;
    header.m_params->a2fdMatRGBmFromRGBf_Basic[2][2] = 1;
    for (int i = 0; i < kFiles; ++i) {
        const wxString path = wxString::FromUTF8(FilePath(i));
        LXtiffWriter writer(header, frame.data(), false);
        LXFileError rc = writer.WriteHeader(path);
        if (rc == LXFE_OK)
            rc = writer.WritePicture(path, nullptr, false);
        if (rc != LXFE_OK)
            return false;
    }
    return true;
}

void BM_SaveCropIntoTenFiles(benchmark::State& state)
{
    if (!MakeFiles()) {
        state.SkipWithError("the DNG files could not be made");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < kFiles; ++i) {
            const wxString path = wxString::FromUTF8(FilePath(i));
            LXpicture picture;
            LXNamePicture(picture, path);
            LXheader header;
            if (ReadHeaderOnly(&picture, &header) != LXFE_OK || header.m_params == nullptr) {
                state.SkipWithError("a header could not be read");
                return;
            }
            // A different crop each round, so every round writes.
            header.m_cropX = header.m_params->xCropOff = static_cast<std::int16_t>(100 + round % 50);
            header.m_cropWidth = header.m_params->xCropLen = 4000;
            header.m_params->performCropSize = 1;
            LXtiffReader updater(path);
            if (updater.UpdateHeader(path, header) != LXFE_OK) {
                state.SkipWithError("a header could not be updated");
                return;
            }
        }
    }
    state.counters["files"] = kFiles;
}

void BM_CopyTenFiles(benchmark::State& state)
{
    if (!std::filesystem::exists(FilePath(0)) && !MakeFiles()) {
        state.SkipWithError("the DNG files could not be made");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kFiles; ++i) {
            const std::string copy = FilePath(i) + ".copy";
            std::filesystem::copy_file(FilePath(i), copy, std::filesystem::copy_options::overwrite_existing);
            // As cp leaves it: on the disk.
            if (std::FILE* f = std::fopen(copy.c_str(), "rb+")) {
                fdatasync(fileno(f));
                std::fclose(f);
            }
        }
    }
}

}  // namespace

BENCHMARK(BM_SaveCropIntoTenFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyTenFiles)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
