// The light balance's reading of a set of band pictures: the sample box of each of twenty
// 6,000 x 4,000 16-bit band DNGs (lossless-JPEG tiles, as the capture writes them) against
// libtiff reading the first directory of the same files (TIFFOpen, which reads it, and
// TIFFClose). The files are made in a folder of this run at start and removed at the end.
//
// - BM_SampleBands: what the job does per picture before it computes (LXSampleBandPicture: the
//   file's header and the samples of the box around the point, averaged and checked).
// - BM_SampleBandsWholePictures: the same boxes from the whole pictures (every tile decoded),
//   for comparison.
// - BM_LibtiffHeaders: libtiff's header read of the same twenty files.
// - BM_LightBalanceJob: the whole job once per run (sampling, power solving, the balance point
//   written into every file's header, the report, ended with Cancel), for the record.
//
//   xvfb-run -a build/bench/batch_lightbalance --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true; uptime

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <wx/filename.h>
#include <wx/timer.h>

#include "BenchFrames.h"
#include "BenchHarness.h"
#include "engine/batch/LXBalanceSampling.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXTiffReader.h"
#include "ui/frame/LXFrame.h"
#include "engine/nshot/NShotRecords.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXSampleCheck.h"
#include "ui/settings/lxErrorDialog.h"

#ifdef LORVEX_BENCH_LIBTIFF
#include <tiffio.h>
#endif

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kBands = 20;
constexpr int kSampleX = 3001;  // the point the user clicked
constexpr int kSampleY = 1999;
constexpr int kSampleSize = 20;

struct Set {
    wxString folder;
    std::vector<wxString> bands;
    LXFrame* frame = nullptr;
} g;

// A band DNG with the lighting text of its shot: one group per marked panel.
bool WriteBand(const wxString& path, const std::vector<std::uint16_t>& scene, int band)
{
    LXheader header;
    header.Init(static_cast<std::int16_t>(kWidth), static_cast<std::int16_t>(kHeight));
    header.m_compression = 7;
    header.m_params = LXNewParams();
    PMTRS_STX& p = *header.m_params;
    p.siCameraHbin = p.siCameraVbin = 1;
    p.siCntPxlsX = static_cast<std::int16_t>(kWidth);
    p.siCntPxlsY = static_cast<std::int16_t>(kHeight);
    p.a2fdMatRGBmFromRGBf_Basic[0][0] = p.a2fdMatRGBmFromRGBf_Basic[1][1] = p.a2fdMatRGBmFromRGBf_Basic[2][2] = 1;
    p.afdWhtPtResetRGB[0] = p.afdWhtPtResetRGB[1] = p.afdWhtPtResetRGB[2] = 1;
    header.m_settingsSize = static_cast<std::int32_t>(kLXfileSettingsSize);
    header.m_fileSettings.versionMark = 1;
    std::strcpy(header.m_make, "Zephra");
    std::strcpy(header.m_model, "Bench Back");
    std::snprintf(header.m_exif.m_exifSpectralLighting, sizeof header.m_exif.m_exifSpectralLighting,
                  "(Band %d, 1.000s, 50.0%%) (Band %d, 1.000s, 50.0%%) ", band, band);
    LXimage image(true);
    if (image.SetupFromHeader(header, false, true) != 0)
        return false;
    auto* samples = reinterpret_cast<std::uint16_t*>(image.m_pixels);
    const double gain = 0.5 + 0.025 * band;
    for (std::size_t i = 0; i < scene.size(); ++i)
        samples[i] = static_cast<std::uint16_t>(std::min(4095.0, 200 + scene[i] * gain));
    return WriteDng(path, &image, &header) == LXFE_OK;
}

// The active N-shot table: two marked panels, shot k lit by the light named "Band k+1".
void ActiveTable()
{
    LXApp& app = wxGetApp();
    for (NShotTable& table : app.m_nshotTables)
        table.isCurrent = 0;
    NShotTable t{};
    t.isCurrent = 1;
    for (int p = 0; p < 2; ++p) {
        t.panelChecked[p] = 1;
        for (int c = 0; c < kNShotShots; ++c)
            std::snprintf(t.channel[p][c].name, sizeof t.channel[p][c].name, "Band %d", c + 1);
    }
    for (int k = 0; k < kNShotShots; ++k) {
        t.speed[k] = 0.5;
        t.delay[k] = 0.1;
        for (int p = 0; p < 2; ++p) {
            t.shotLight[k].colorSelect[p] = static_cast<std::int16_t>(k);
            t.shotLight[k].duration[p] = 1.0;
            t.shotLight[k].power[p] = 50.0;
        }
    }
    app.m_nshotTables[0] = t;
    app.m_panelCount = 2;
    app.balanceAdjust = 1;
    app.balancePower = 50.0;
    app.balanceDuration = 1.0;
    app.balanceLightLevel = 50;
}

bool Prepare()
{
    LXApp& app = LXBenchViewerApp(1280, 1024);
    g.folder = LXBenchRunFolder("lightbalance");
    if (!wxFileName::Mkdir(g.folder + "bands", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
        return false;
    app.m_baseFolder = g.folder;
    app.m_dataFolder = g.folder;
    app.m_workingFolder = g.folder + "bands";
    app.m_sampleSize = kSampleSize;
    app.logData = 0;
    std::fprintf(stderr, "Writing %d band DNGs of %d x %d ...\n", kBands, kWidth, kHeight);
    const std::vector<std::uint16_t> scene = LXBenchCfaFrame(kWidth, kHeight);
    app.CreatePictureList();
    for (int k = 0; k < kBands; ++k) {
        const wxString path = g.folder + wxString::Format("bands/Balance_%03d.dng", k + 1);
        if (!WriteBand(path, scene, k + 1))
            return false;
        LXpicture picture;
        if (!LXNamePicture(picture, path) || ReadHeaderOnly(&picture, &picture.m_header) != LXFE_OK)
            return false;
        app.AppendPicture(picture, 0);
        g.bands.push_back(path);
    }
    app.m_currentPicture = 0;
    ActiveTable();
    LXSetDialogSink([](const LXDialogRequest& r) {
        if (r.kind == LXDialogKind::Message)
            std::fprintf(stderr, "message: %s: %s\n", static_cast<const char*>(r.caption.utf8_str()),
                         static_cast<const char*>(r.text.utf8_str()));
        return LXDialogAnswer{};
    });
    g.frame = new LXFrame(nullptr, wxID_ANY, "light balance", wxDefaultPosition, wxSize(1000, 750));
    app.m_frame = g.frame;
    return true;
}

void Finish()
{
    LXApp& app = wxGetApp();
    app.DestroyPictureList();
    app.m_frame = nullptr;
    if (g.frame != nullptr)
        g.frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    LXSetDialogSink(nullptr);
    wxFileName::Rmdir(g.folder, wxPATH_RMDIR_RECURSIVE);
}

void Pictures(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBands);
}

void BM_SampleBands(benchmark::State& state)
{
    LXApp& app = wxGetApp();
    const LXSampleBox box = LXBalanceSampleBox(kSampleX, kSampleY, kSampleSize, kWidth, kHeight);
    double sum = 0;
    for (auto _ : state)
        for (int k = 0; k < kBands; ++k) {
            double mean = 0;
            wxString error;
            if (LXSampleBandPicture(*app.GetPicture(k), box, mean, error) != 0)
                state.SkipWithError("a band could not be sampled");
            sum += mean;
        }
    benchmark::DoNotOptimize(sum);
    Pictures(state);
}
BENCHMARK(BM_SampleBands)->Unit(benchmark::kMillisecond)->UseRealTime();

// For comparison, the same boxes from whole pictures: header, every tile, then the box.
void BM_SampleBandsWholePictures(benchmark::State& state)
{
    LXApp& app = wxGetApp();
    const LXSampleBox box = LXBalanceSampleBox(kSampleX, kSampleY, kSampleSize, kWidth, kHeight);
    double sum = 0;
    for (auto _ : state)
        for (int k = 0; k < kBands; ++k) {
            LXpicture copy;
            copy.CopyFrom(*app.GetPicture(k));
            LXtiffReader reader(g.bands[static_cast<std::size_t>(k)]);
            LXimage image;
            double mean = 0;
            if (reader.ReadHeader(copy, copy.m_header) != LXFE_OK || image.SetupFromHeader(copy.m_header, false, true) != 0 ||
                reader.ReadPicture(copy, image) != LXFE_OK ||
                CheckSampleRaw(copy, image, box.xo, box.xf, box.yo, box.yf, mean) != 0)
                state.SkipWithError("a band could not be sampled");
            sum += mean;
        }
    benchmark::DoNotOptimize(sum);
    Pictures(state);
}
BENCHMARK(BM_SampleBandsWholePictures)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef LORVEX_BENCH_LIBTIFF
void BM_LibtiffHeaders(benchmark::State& state)
{
    TIFFSetWarningHandler(nullptr);  // the private tags are unknown to it
    for (auto _ : state)
        for (const wxString& band : g.bands) {
            TIFF* tif = TIFFOpen(band.fn_str(), "r");
            if (tif == nullptr) {
                state.SkipWithError("libtiff failed");
                break;
            }
            std::uint32_t width = 0;
            TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
            benchmark::DoNotOptimize(width);
            TIFFClose(tif);
        }
    Pictures(state);
}
BENCHMARK(BM_LibtiffHeaders)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// Ends the job's report with Cancel once it is shown (the table stays as it was).
class ReportCloser : public wxTimer {
public:
    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* report = dynamic_cast<lxErrorDialog*>(w); report != nullptr && report->IsModal()) {
                report->EndModal(wxID_CANCEL);
                ended = true;
            }
    }
    bool ended = false;
};

void BM_LightBalanceJob(benchmark::State& state)
{
    ReportCloser closer;
    for (auto _ : state) {
        closer.ended = false;
        closer.Start(5);
        g.frame->LightBalance(kSampleX, kSampleY);
        closer.Stop();
        if (!closer.ended)
            state.SkipWithError("no report was shown");
    }
    Pictures(state);
}
BENCHMARK(BM_LightBalanceJob)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return LXBenchMain(argc, argv, {Prepare, "The band files could not be made.", Finish});
}
