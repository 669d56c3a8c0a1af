// Carrying settings to many pictures: per picture, the develop group of the capture bar's apply
// option (its record written back through the file services) and a contrast-only change of the
// change dialog's developer mode (header read, settings carried, header written back), against
// libtiff opening the same file and reading its first directory and parameter record (tag
// 37407). The files lie in /dev/shm (tmpfs) unless LORVEX_BENCH_DIR names another folder, so
// that a run on a disk can be compared.
//
// The view of the current picture (ChangeZephView), which the develop group rebuilds once per
// command, is not part of the per-picture work: BM_ChangeZephView measures it apart, once per
// command.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/init.h>

#include "engine/batch/LXApplySettings.h"
#include "engine/batch/LXChangeProps.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXNarrowText.h"
#include "formats/processing/LXDevelopSettings.h"
#include "formats/processing/LXToneCurves.h"
#include "ground/records/LXPaths.h"

#ifdef LORVEX_BENCH_LIBTIFF
#include <tiffio.h>
#endif

#include "BenchFrames.h"

namespace {

constexpr int kPictures = 500;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Pictures {
    wxString folder;
    std::vector<wxString> paths;
};

const Pictures& Files()
{
    static const Pictures files = [] {
        Pictures f;
        const char* dir = std::getenv("LORVEX_BENCH_DIR");
        f.folder = wxString::Format("%s/lorvex-bench-change-%d", dir ? dir : "/dev/shm", static_cast<int>(getpid()));
        MakeDirectories(f.folder);
        const std::vector<std::uint16_t> frame = LXBenchCfaFrame(kWidth, kHeight);
        LXimage image(true);
        LXheader header;
        header.Init(kWidth, kHeight);
        header.m_compression = 7;
        header.m_params = LXNewParams();
        header.m_params->a2fdMatRGBmFromRGBf_Basic[0][0] = 1;
        header.m_params->a2fdMatRGBmFromRGBf_Basic[1][1] = 1;
        header.m_params->a2fdMatRGBmFromRGBf_Basic[2][2] = 1;
        {
            // Develop settings a view can be made with.
            PMTRS_STX& p = *header.m_params;
            p.siCameraHbin = p.siCameraVbin = 1;
            p.a2ptypeUnitMosaic[0][1] = 1;
            p.a2ptypeUnitMosaic[1][0] = 2;
            p.a2ptypeUnitMosaic[1][1] = 3;
            p.afdWhtPtResetRGB[0] = p.afdWhtPtResetRGB[1] = p.afdWhtPtResetRGB[2] = 1;
            std::strcpy(p.parColor, "Nn");
            p.parDens = 2.0;
            p.parPush = 1.0;
            p.parGamma = p.fdGammaMntr = 2.2;
            std::strcpy(p.toneFilename, "None");
            std::strcpy(p.sharp, "None");
            SetColorSectors(p.parColor, p);
            ComputeToneLut(p.parDens, p.parPush, p.asiToneLut);
            ComposeParName(p);
        }
        header.m_settingsSize = static_cast<std::int32_t>(kLXfileSettingsSize);
        LXStoreNarrow(header.m_fileSettings.processedPath, f.folder + "/dev/x.tif");
        image.SetupFromHeader(header, false, true);
        std::copy(frame.begin(), frame.end(), image.Samples16());
        for (int i = 0; i < kPictures; ++i) {
            const wxString path = wxString::Format("%s/P%03d.dng", f.folder, i);
            if (WriteDng(path, &image, &header) != LXFE_OK)
                std::fprintf(stderr, "%s could not be written\n", static_cast<const char*>(path.utf8_str()));
            f.paths.push_back(path);
        }
        return f;
    }();
    return files;
}

void PerPicture(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPictures);
}

// The develop group (10196) on every picture: group applied, record and settings written back.
void BM_DevelopGroup(benchmark::State& state)
{
    const Pictures& files = Files();
    PMTRS_STX app{};
    std::strcpy(app.parColor, "Ns");
    app.parGamma = 2.2;
    LXFile services(wxString(), wxString(), wxString(), 0, 0, 0);
    // Each round carries another density, so that every round writes (a value the file holds
    // already is not written again); the count goes on from one repetition to the next.
    static int round = 0;
    for (auto _ : state) {
        app.parDens = 2.0 + 0.1 * (++round % 5);
        app.parPush = 1.0;
        for (const wxString& path : files.paths) {
            LXpicture picture;
            LXNamePicture(picture, path);
            if (ReadHeaderOnly(&picture, &picture.m_header) != LXFE_OK)
                state.SkipWithError("header read failed");
            LXApplySettingsGroup(10196, app, picture.m_header);
            if (services.SaveZephParam(&picture) != LXFE_OK)
                state.SkipWithError("record write failed");
        }
    }
    PerPicture(state);
}

// A contrast-only change in developer mode carried to every picture.
void BM_ContrastChange(benchmark::State& state)
{
    const Pictures& files = Files();
    LXheader reference;
    reference.m_params = LXNewParams();
    std::strcpy(reference.m_params->parColor, "Nn");
    reference.m_params->parPush = 1.0;
    reference.m_params->parGamma = 2.2;
    LXStoreNarrow(reference.m_fileSettings.processedPath, files.folder + "/dev/x.tif");
    static int round = 0;  // as in BM_DevelopGroup
    for (auto _ : state) {
        reference.m_params->parDens = 1.5 + 0.1 * (++round % 5);
        const LXchangeReference carried = LXMakeChangeReference(reference);
        for (const wxString& path : files.paths) {
            LXpicture picture;
            LXNamePicture(picture, path);
            wxString why;
            if (ReadHeaderOnly(&picture, &picture.m_header) != LXFE_OK ||
                !LXCarryChange(carried, 2, false, picture.m_header, why) ||
                UpdateFileHeader(path, &picture.m_header) != LXFE_OK)
                state.SkipWithError("change failed");
        }
    }
    PerPicture(state);
}

// The current picture's view made again after a change (once per command): header read, view
// from the stored preview developed at view size.
void BM_ChangeZephView(benchmark::State& state)
{
    const Pictures& files = Files();
    LXimage preview(true), display(true), develop(true);
    LXcropRect geometry{};
    LXViewImages views;
    views.preview = &preview;
    views.display = &display;
    views.develop = &develop;
    views.geometry = &geometry;
    views.side = 640;
    views.thumbSide = 128;
    LXFile services(files.folder, files.folder, files.folder, 128, 640, 0, views);
    for (auto _ : state) {
        LXpicture picture;
        LXNamePicture(picture, files.paths.front());
        const int read = ReadHeaderOnly(&picture, &picture.m_header);
        const int view = read == LXFE_OK ? services.ChangeZephView(&picture, nullptr) : -1;
        if (view != 0) {
            const std::string why = "view failed: " + std::to_string(read) + " " + std::to_string(view);
            state.SkipWithError(why.c_str());
            break;
        }
    }
}

#ifdef LORVEX_BENCH_LIBTIFF
// libtiff: open, first directory, the parameter record's bytes.
void BM_LibtiffFirstDirectory(benchmark::State& state)
{
    const Pictures& files = Files();
    TIFFSetWarningHandler(nullptr);
    for (auto _ : state) {
        for (const wxString& path : files.paths) {
            TIFF* tif = TIFFOpen(path.fn_str(), "r");
            if (tif == nullptr) {
                state.SkipWithError("libtiff cannot open the file");
                break;
            }
            std::uint32_t count = 0;
            void* data = nullptr;
            if (TIFFGetField(tif, 37407, &count, &data) != 1 || count != kPmtrsRecordSize)
                state.SkipWithError("no parameter record");
            benchmark::DoNotOptimize(data);
            TIFFClose(tif);
        }
    }
    PerPicture(state);
}
BENCHMARK(BM_LibtiffFirstDirectory)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_DevelopGroup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContrastChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeZephView)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    wxInitializer toolkit;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const wxString& path : Files().paths)
        std::remove(path.fn_str());
    std::remove(Files().folder.fn_str());
    return 0;
}
