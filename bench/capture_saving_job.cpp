// The saving job of one capture as the program runs it: a 50-megapixel frame of the simulated
// K4 back (8176 x 6132 of an 8320 x 6224 readout) received by the main window, named into a
// capture folder with a low-resolution JPEG companion, and handed to the program's own saving
// thread at the priority the program gives it. The camera is connected as the program connects
// it, with the dark signature its large sensor takes (captured once before the benchmarks), the
// gain map and the capture settings of the active preset (an uncompressed DNG, the program's
// own). The job corrects the frame with the signature and the gain map, makes the preview, view
// and thumbnail, writes the raw DNG with its preview and the companion, and puts both on the
// disk (the safe-write helper: temporary file, fdatasync, rename, folder sync).
//
// BM_CaptureSavingJob times it from the frame handed over (the job pushed onto the capture stack)
// to the saving report on the window's thread, which comes once every file is durable. Its
// reference, BM_CaptureFilesWriteAndSync, writes as many bytes as the job wrote into new files of
// the same folders, one a file, each with write() and fdatasync(). Counters: cpu_ms, the
// processor time of every thread of the program over the job; MB, the bytes the job wrote.
//
// Beside them the companion alone: our JPEG writer on the job's view against cjpeg on the same
// view (a PPM, the same quality), each run as a whole.
//
// Run under a display (scripts/with-own-display, or xvfb-run): the main window receives the
// frames. Files go to the program's folder (BenchFolder.h).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/capture/LXSaving.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXJpegFile.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXUserDialogs.h"
#include "ground/platform/LXZpdevSim.h"

#include "BenchCamera.h"
#include "BenchHarness.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kJpegLevel = 10;  // the companion's level; quality 100

struct {
    LXFrame* frame = nullptr;
    wxString captures;  // the capture folder, with a trailing separator
    wxString lowres;    // the companions' folder, likewise
    std::vector<int> arrived;
    // The job in hand: when it was handed over and the processor time then, when its report came.
    bool handedOver = false;
    Clock::time_point handedAt;
    double cpuAt = 0;
    bool reported = false;
    Clock::time_point reportedAt;
    double cpuReported = 0;
    wxString savedPath;
    int failedStep = 0;
    std::shared_ptr<LXSavingResult> last;  // the last saved picture's hand-back
    // The sizes of the files the last job wrote: the reference writes as many.
    std::int64_t dngBytes = 0;
    std::int64_t jpegBytes = 0;
} g;

std::int64_t SizeOf(const wxString& path)
{
    const wxULongLong n = wxFileName::GetSize(path);
    return n == wxInvalidSize ? -1 : static_cast<std::int64_t>(n.GetValue());
}

// The files of a folder (without its sub-folders).
std::vector<wxString> FilesOf(const wxString& folder)
{
    std::vector<wxString> files;
    wxArrayString names;
    wxDir::GetAllFiles(folder, &names, wxEmptyString, wxDIR_FILES);
    for (const wxString& n : names)
        files.push_back(n);
    return files;
}

// Queues a released capture and waits for its frame; the capture's number, or -1.
int ArrivedFrame()
{
    g.frame->DropQueuedCaptures();
    g.arrived.clear();
    g.frame->QueueCapture(true);
    return LXBenchPumpUntil([] { return !g.arrived.empty(); }, 120000) ? g.arrived.front() : -1;
}

// Everything a finished job left: its files, its picture in the list, its hand-back.
void ClearJob()
{
    LXApp& app = wxGetApp();
    while (app.PictureCount() > 0)
        app.RemovePictureAt(0);
    for (const wxString& folder : {g.captures, g.lowres})
        for (const wxString& file : FilesOf(folder))
            wxRemoveFile(file);
    g.last.reset();
}

// One capture received and saved. False (with the reason) when it was not saved whole.
bool SaveOneCapture(const char*& failure)
{
    ClearJob();
    const int number = ArrivedFrame();
    if (number < 0) {
        failure = "no frame arrived";
        return false;
    }
    g.handedOver = false;
    g.reported = false;
    g.frame->OnCaptureReceived(number);
    if (!g.handedOver) {
        failure = "the capture was not handed to the saving thread";
        return false;
    }
    if (!LXBenchPumpUntil([] { return g.reported; }, 600000)) {
        failure = "the saving thread never reported";
        return false;
    }
    if (g.failedStep != 0 || g.savedPath.empty()) {
        failure = "a step of the saving failed";
        return false;
    }
    const std::vector<wxString> low = FilesOf(g.lowres);
    g.dngBytes = SizeOf(g.savedPath);
    g.jpegBytes = low.size() == 1 ? SizeOf(low.front()) : -1;
    if (g.dngBytes <= 0 || g.jpegBytes <= 0) {
        failure = "the DNG or its JPEG companion is missing";
        return false;
    }
    return true;
}

void BM_CaptureSavingJob(benchmark::State& state)
{
    double cpuMs = 0;
    const char* failure = "";
    for (auto _ : state) {
        if (!SaveOneCapture(failure)) {
            state.SkipWithError(failure);
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(g.reportedAt - g.handedAt).count());
        cpuMs += g.cpuReported - g.cpuAt;
    }
    state.counters["cpu_ms"] = cpuMs / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["MB"] = static_cast<double>(g.dngBytes + g.jpegBytes) / 1e6;
}

// Writes `bytes` bytes with write() in blocks of 8 MiB into a new file, then fdatasync(). False
// when a step failed.
bool WriteAndSync(const wxString& path, const std::vector<std::uint8_t>& data, std::int64_t bytes)
{
    const int fd = ::open(path.fn_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::int64_t done = 0;
    while (fd >= 0 && done < bytes) {
        const ssize_t n = ::write(fd, data.data() + done, static_cast<std::size_t>(std::min<std::int64_t>(bytes - done, 8 << 20)));
        if (n <= 0)
            break;
        done += n;
    }
    const bool ok = fd >= 0 && done == bytes && ::fdatasync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// The reference: the bytes of the job's files, each into a new file of its folder, written and
// flushed to the disk one after the other.
void BM_CaptureFilesWriteAndSync(benchmark::State& state)
{
    const std::vector<std::uint8_t> data(static_cast<std::size_t>(std::max(g.dngBytes, g.jpegBytes)), 0x5A);
    const wxString dng = g.captures + "plain.raw", jpeg = g.lowres + "plain.raw";
    for (auto _ : state) {
        state.PauseTiming();
        ClearJob();
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        if (!WriteAndSync(dng, data, g.dngBytes) || !WriteAndSync(jpeg, data, g.jpegBytes)) {
            state.SkipWithError("the reference write failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["MB"] = static_cast<double>(g.dngBytes + g.jpegBytes) / 1e6;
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
    const char* failure = "";
    if (!g.last && !SaveOneCapture(failure)) {
        state.SkipWithError(failure);
        return;
    }
    LXheader header;
    const LXimage* view = nullptr;
    if (!ViewOfLastJob(header, view)) {
        state.SkipWithError("the saving job made no view");
        return;
    }
    const wxString path = g.lowres + "ours.jpg";
    for (auto _ : state) {
        LXjpegFile writer;
        if (writer.WriteJpegPicture(path, header, *view, g.lowres, kJpegLevel, false, true) != LXFE_OK) {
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
    const char* failure = "";
    if (!g.last && !SaveOneCapture(failure)) {
        state.SkipWithError(failure);
        return;
    }
    LXheader header;
    const LXimage* view = nullptr;
    if (!ViewOfLastJob(header, view)) {
        state.SkipWithError("the saving job made no view");
        return;
    }
    const int w = view->m_width, h = view->m_height;
    const std::size_t stride = static_cast<std::size_t>(view->m_colourBytes) / static_cast<std::size_t>(h);
    const std::string ppm = LXBenchFile("view.ppm");
    const std::string out = LXBenchFile("cjpeg.jpg");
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
    const wxString folder = LXBenchRunFolder("saving");
    g.captures = folder + "captures/";
    g.lowres = folder + "lowres/";
    app.m_prefsFolder = folder + "prefs/";
    for (const wxString& f : {folder, g.captures, g.lowres, app.m_prefsFolder})
        if (!wxFileName::Mkdir(f, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
            return false;
    app.m_dataFolder = folder;
    app.m_baseFolder = folder;
    app.m_workingFolder = folder;
    app.m_thumbMaxSize = 192;
    app.m_diskSpaceWarning = 0;
    app.CreatePictureList();
    app.CreateCaptureList();
    LXSetDialogSink([](const LXDialogRequest& request) {
        LXDialogAnswer answer;
        answer.button = (request.style & wxYES_NO) != 0 ? wxYES : wxOK;
        return answer;
    });
    LXSetFreeMemoryProvider([] { return std::uint64_t{64} << 30; });
    // Every capture is named into the capture folder, with a JPEG companion in its own folder.
    LXfileSettings& fs = app.m_lastFileSettings;
    LXStoreNarrow(fs.captureBase, g.captures);
    LXStoreNarrow(fs.lowresBase, g.lowres);
    fs.m_lowResMode = 1;
    fs.lowresFormat = kJpegLevel;
    app.m_cameraRoute = LXcameraRoute{};
    app.m_cameraRoute.captureReceived = [](int number) { g.arrived.push_back(number); };
    // The job is pushed right before the window says so.
    app.m_statusObserver = [](int field, const wxString& text) {
        if (field == 7 && text == "Capture to thread" && !g.handedOver) {
            g.handedAt = Clock::now();
            g.cpuAt = LXBenchProcessCpuMs();
            g.handedOver = true;
        }
    };
    LXSetSavingReportObserver([](const LXSavingThreadData& d) {
        if (d.code != kLXSavedPicture && d.code != kLXSavingKept)
            return;
        g.reportedAt = Clock::now();
        g.cpuReported = LXBenchProcessCpuMs();
        g.savedPath = d.code == kLXSavedPicture ? d.text : wxString();
        g.failedStep = d.result ? d.result->failedStep : -1;
        if (d.code == kLXSavedPicture)
            g.last = d.result;
        g.reported = true;
    });
    if (LXBenchOpenCameraWindow("saving", g.frame) == nullptr)
        return false;
    // The camera develops by the active capture preset, as at the program's start, and is
    // connected as the program connects it: its parameter file, and for its large sensor the
    // adaptive dark signature that corrects every capture, captured here once (the question
    // whether to capture it is answered yes) with the device clock and the dark exposures hurried.
    app.ApplyStartupPreset();
    LXSetDeviceClockSpeed(1000);
    LXZpSimSetDarkExposureWait(0);
    g.frame->OnZephConnect();
    LXSetDeviceClockSpeed(50);
    if (!app.dynamicDark) {
        std::fprintf(stderr, "The camera was connected without its dark signature.\n");
        return false;
    }
    // One capture before the benchmarks: the first of a run reads what the later ones reuse, and
    // the reference learns the sizes of the files.
    const char* failure = "";
    if (!SaveOneCapture(failure)) {
        std::fprintf(stderr, "The first capture was not saved: %s\n", failure);
        return false;
    }
    return true;
}

void Finish()
{
    ClearJob();  // every job has reported: nothing is left to save
    LXBenchCloseCameraWindow(g.frame);
    LXSetSavingReportObserver(nullptr);
}

}  // namespace

BENCHMARK(BM_CaptureSavingJob)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_CaptureFilesWriteAndSync)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_CompanionJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return LXBenchMain(argc, argv, {Prepare, "The simulated camera could not be connected.", Finish});
}
