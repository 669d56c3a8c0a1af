// The whole saving job of one captured 50-megapixel frame (8176 x 6132) through the saving
// thread: correction, preview, view and thumbnail, the raw DNG with its preview, the
// low-resolution JPEG companion and both flushed to the disk, timed from the push to the
// report. Beside it the companion alone: our JPEG writer on the job's view against cjpeg on the
// same view (a PPM, the same quality), each run as a whole.
//
// Run under xvfb-run (the application object needs the GUI toolkit). Set LORVEX_BENCH_DIR to the
// folder to write into (default /tmp); the files are removed.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "app/LXApp.h"
#include "app/LXApp_WUtils.h"
#include "records/LXFileSettings.h"
#include "capture/LXSaving.h"
#include "files/LXFile.h"
#include "files/LXJpegFile.h"
#include "platform/LXNarrowText.h"
#include "tests/processing/DevelopFixtures.h"

#include "BenchFrames.h"
#include "BenchHarness.h"

extern char** environ;

namespace {

constexpr int kWidth = 8176;
constexpr int kHeight = 6132;
constexpr int kJpegLevel = 10;  // the companion's level; quality 100

struct {
    wxString folder;  // with a trailing separator
    std::vector<std::uint16_t> frame;
    std::shared_ptr<LXSaving> thread;
    std::atomic<int> reports{0};
    std::shared_ptr<LXSavingResult> last;  // the last saved picture's hand-back (GUI thread)
} g;

PMTRS_STX Record()
{
    PMTRS_STX rec = MakeCameraRecord();
    rec.siCntPxlsX = kWidth;
    rec.siCntPxlsY = kHeight;
    rec.siXBegGood = 0;
    rec.siYBegGood = 0;
    rec.siXEndGood = kWidth - 1;
    rec.siYEndGood = kHeight - 1;
    rec.siCameraHbin = 1;
    rec.siCameraVbin = 1;
    rec.siCameraMono = 0;
    return rec;
}

std::unique_ptr<LXSavingJob> MakeJob(const wxString& path)
{
    static const PMTRS_STX rec = Record();
    auto job = std::make_unique<LXSavingJob>();
    LXpicture& p = job->picture;
    if (!LXNamePicture(p, path))
        return nullptr;
    LXheader& header = p.m_header;
    header.Init(kWidth, kHeight);
    header.m_compression = 7;
    header.m_params = LXNewParams(&rec);
    header.m_settingsSize = static_cast<std::int32_t>(kLXfileSettingsSize);
    header.m_exifSize = static_cast<std::int32_t>(kLXexifBlockSize);
    std::strcpy(header.m_make, "Zephra");
    std::strcpy(header.m_model, "Bench Back");
    header.m_exif.m_exifPixelX = kWidth;
    header.m_exif.m_exifPixelY = kHeight;
    LXfileSettings& fs = header.m_fileSettings;
    fs.m_lowResMode = 1;
    fs.lowresFormat = kJpegLevel;
    LXStoreNarrow(fs.lowresPath, g.folder + "low.jpg");
    job->params = rec;
    LXimage& image = job->image;
    image.m_samplesPerPixel = 1;
    image.m_bits = 16;
    image.m_bytesPerSample = 2;
    image.m_width = kWidth;
    image.m_height = kHeight;
    image.m_pixelBytes = static_cast<std::int32_t>(g.frame.size() * 2);
    image.m_pixels = new std::uint8_t[g.frame.size() * 2];
    std::memcpy(image.m_pixels, g.frame.data(), g.frame.size() * 2);
    return job;
}

// Runs the application's events until the report count reaches `count`.
bool WaitReports(int count)
{
    return LXBenchPumpUntil([count] { return g.reports.load() >= count; }, 600000);
}

void BM_SavingJob(benchmark::State& state)
{
    LXApp& app = wxGetApp();
    const wxString path = g.folder + "job.dng";
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<LXSavingJob> job = MakeJob(path);
        const int before = g.reports.load();
        state.ResumeTiming();
        if (!job || !app.PushSavingJob(job.get())) {
            state.SkipWithError("the job could not be made or pushed");
            break;
        }
        job.release();
        if (!WaitReports(before + 1) || !g.last || g.last->failedStep != 0) {
            state.SkipWithError("the job was not saved whole");
            break;
        }
    }
    state.counters["MB"] = static_cast<double>(wxFileName::GetSize(path).GetValue()) / 1e6;
    wxRemoveFile(path);
    wxRemoveFile(g.folder + "low.jpg");
}

// The view of the last saved job as its companion is written: header and image.
bool ViewOfLastJob(LXheader& header, const LXimage*& view)
{
    if (!g.last || g.last->view.m_colourPixels == nullptr)
        return false;
    view = &g.last->view;
    header.Init(view->m_width, view->m_height);
    header.m_exifSize = static_cast<std::int32_t>(kLXexifBlockSize);
    std::strcpy(header.m_make, "Zephra");
    std::strcpy(header.m_model, "Bench Back");
    return true;
}

void BM_CompanionJpeg(benchmark::State& state)
{
    LXheader header;
    const LXimage* view = nullptr;
    if (!ViewOfLastJob(header, view)) {
        state.SkipWithError("no view: run the saving job first");
        return;
    }
    const wxString path = g.folder + "ours.jpg";
    for (auto _ : state) {
        LXjpegFile writer;
        if (writer.WriteJpegPicture(path, header, *view, g.folder, kJpegLevel, false, true) != LXFE_OK) {
            state.SkipWithError("the JPEG could not be written");
            break;
        }
    }
    state.counters["px"] = static_cast<double>(view->m_width) * view->m_height;
    wxRemoveFile(path);
}

// The reference: cjpeg at the same quality on the same view, as a PPM (process start included).
void BM_Cjpeg(benchmark::State& state)
{
    LXheader header;
    const LXimage* view = nullptr;
    if (!ViewOfLastJob(header, view)) {
        state.SkipWithError("no view: run the saving job first");
        return;
    }
    const int w = view->m_width, h = view->m_height;
    const std::size_t stride = static_cast<std::size_t>(view->m_colourBytes) / static_cast<std::size_t>(h);
    const std::string ppm = std::string((g.folder + "view.ppm").utf8_str());
    const std::string out = std::string((g.folder + "cjpeg.jpg").utf8_str());
    if (std::FILE* f = std::fopen(ppm.c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", w, h);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* s = view->m_colourPixels + stride * static_cast<std::size_t>(y);
            for (int x = 0; x < w; ++x) {  // the view is blue, green, red
                row[3 * x] = s[3 * x + 2];
                row[3 * x + 1] = s[3 * x + 1];
                row[3 * x + 2] = s[3 * x];
            }
            std::fwrite(row.data(), 1, row.size(), f);
        }
        std::fclose(f);
    }
    const std::string quality = std::to_string(LXJpegQuality(kJpegLevel));
    for (auto _ : state) {
        const char* argv[] = {"cjpeg", "-quality", quality.c_str(), "-outfile", out.c_str(), ppm.c_str(), nullptr};
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "cjpeg", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("cjpeg failed (is it installed?)");
            break;
        }
    }
    std::remove(ppm.c_str());
    std::remove(out.c_str());
}

bool Prepare()
{
    LXApp& app = wxGetApp();
    g.folder = LXBenchRunFolder("saving");
    if (!MakeDirectories(g.folder))
        return false;
    app.m_baseFolder = g.folder;
    app.m_dataFolder = g.folder;
    app.m_picturesFolderName = "Pictures";
    app.m_rawFolderName = "Raw";
    app.m_toneFolder = g.folder;
    app.m_workingFolder = g.folder;
    app.m_thumbMaxSize = 192;
    app.CreatePictureList();
    g.frame = LXBenchCfaFrame(kWidth, kHeight);
    LXSetSavingReportObserver([](const LXSavingThreadData& d) {
        if (d.code == kLXSavedPicture)
            g.last = d.result;
        ++g.reports;
    });
    LXSavingSetup setup = LXMakeSavingSetup();
    setup.colourFolder = g.folder;
    setup.sensorCode.clear();
    setup.calibrationFolder.clear();
    setup.thumbSide = 192;
    // The program runs the thread at the lowest priority; here it runs as the benchmark does,
    // so that the figure is the job's work and not the machine's other load.
    LXSetSavingNice(0);
    g.thread = std::make_shared<LXSaving>(setup);
    app.m_savingRunning = 1;
    return LXStartThread(g.thread);
}

void Finish()
{
    g.thread->RequestStop();
    g.thread->Join();
    g.thread.reset();
    wxTheApp->ProcessPendingEvents();
    wxGetApp().ReapEndedThreads();
    LXSetSavingReportObserver(nullptr);
    g.last.reset();
    wxGetApp().DestroyPictureList();
    wxFileName::Rmdir(g.folder, wxPATH_RMDIR_RECURSIVE);
}

}  // namespace

BENCHMARK(BM_SavingJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CompanionJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return LXBenchMain(argc, argv, {Prepare, "The saving thread could not be started.", Finish});
}
