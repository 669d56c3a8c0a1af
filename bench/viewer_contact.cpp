// The contact sheet of a folder of 2,000 of our own DNG files (480 x 320, made here):
//   - ContactStoredViews: views and thumbnails made from the files' stored views, as a contact
//     run makes them (LXContactMaker: pictures side by side, handed in order);
//   - ContactViewsAbsent: the first 100 pictures without stored views, the same way (each view
//     is built from the whole frame and written back; the files are put back between runs,
//     untimed);
//   - ReadStoredViewBytes: a plain read of the same stored-view bytes, the floor of the first;
//   - ContactDevelopRows: the develop of one stored view alone, as the first makes it, with the
//     pictures' own neutral hue sectors (0) and with turned ones (1, every pixel reads the
//     hue-sector map); items are pixels;
//   - ContactRunGuiWait: the real contact thread over the 2,000 pictures while a 10 ms timer runs
//     on the GUI thread; the counter longest_wait_ms is the longest gap between two timer
//     events (the window never freezes while it stays well under 50 ms);
//   - StripScrollRepaint: one row of scrolling of the thumbnail strip with 2,000 pictures, and
//     the paint that follows, against BlitStrip, a plain blit of a ready bitmap of the strip
//     through the same paint cycle.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/viewer_contact
//
// Files are made once in the program's folder (BenchFolder.h; about 2 GB; LORVEX_BENCH_KEEP keeps
// them for the next run given the same folder) and read once before the first benchmark, so that
// each finds them in the page cache.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include <wx/dcclient.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/timer.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXAppPrefs.h"
#include "ground/records/PMTRS_STX.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFile_View.h"
#include "formats/files/LXTiffWriter.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXFrameThreads.h"
#include "ground/platform/LXNarrowText.h"
#include "formats/processing/LXDevelopSettings.h"
#include "formats/processing/LXPictureProcessing.h"
#include "formats/processing/LXPreview.h"
#include "formats/processing/LXToneCurves.h"
#include "ui/viewer/lxSideThumb.h"
#include "ui/viewer/lxSideWindow.h"

#include "BenchFrames.h"
#include "BenchHarness.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 320;
constexpr int kPictures = 2000;
constexpr int kAbsent = 100;

struct Setup {
    wxString folder;   // files with stored views
    wxString plain;    // originals without stored views
    wxString absent;   // working copies without stored views
    std::vector<wxString> stored;
    LXFrame* frame = nullptr;
};
Setup g;

wxString Name(const wxString& folder, int i)
{
    return folder + wxString::Format("/bench_%04d.dng", i + 1);
}

void Fill(LXpicture& p, const wxString& path)
{
    LXNamePicture(p, path);
}

// Reads the stored-view bytes of every file with one, as a plain program would; how many.
std::int64_t ReadStoredViews()
{
    const LXstoredViewGeometry geometry = StoredViewGeometry(kWidth, kHeight, wxGetApp().m_applPane, false);
    std::vector<char> buffer(static_cast<std::size_t>(geometry.bytes));
    std::int64_t read = 0;
    for (const wxString& path : g.stored) {
        std::ifstream in(path.fn_str().data(), std::ios::binary);
        in.seekg(-static_cast<std::streamoff>(buffer.size()), std::ios::end);
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
        ++read;
    }
    return read;
}

bool Prepare()
{
    LXApp& app = LXBenchViewerApp(1280, 1024);
    app.CreatePictureList();
    const wxString base = wxString::FromUTF8(LXBenchDir());
    g.folder = base + "/stored";
    g.plain = base + "/plain";
    g.absent = base + "/absent";
    for (const wxString& f : {g.folder, g.plain, g.absent})
        wxFileName::Mkdir(f, 0755, wxPATH_MKDIR_FULL);
    LXFile file(g.folder + "/", app.m_colorFolder, app.m_toneFolder, app.m_thumbMaxSize,
                static_cast<std::int16_t>(app.m_applPane), 0);
    LXcontactScratch scratch;
    for (int i = 0; i < kPictures; ++i) {
        const wxString plain = Name(g.plain, i);
        const wxString stored = Name(g.folder, i);
        if (!wxFileName::FileExists(plain) && !LXBenchWriteViewFrame(plain, kWidth, kHeight, i))
            return false;
        if (!wxFileName::FileExists(stored)) {
            if (!wxCopyFile(plain, stored))
                return false;
            LXpicture p;
            Fill(p, stored);
            if (LXMakeContactView(p, file, scratch) != 0)  // writes the stored view
                return false;
        }
        g.stored.push_back(stored);
    }
    // Every benchmark starts with the files in the page cache, whatever ran before this program.
    ReadStoredViews();
    g.frame = new LXFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1000, 900));
    app.m_frame = g.frame;
    g.frame->SetupAccelerators();
    g.frame->InitLayout();
    g.frame->Show();
    wxYield();
    return true;
}

// A contact run's jobs for the files.
std::vector<LXcontactJob> Jobs(const std::vector<wxString>& paths)
{
    std::vector<LXcontactJob> jobs;
    for (const wxString& path : paths) {
        LXpicture p;
        Fill(p, path);
        jobs.push_back(LXcontactJob::Of(p));
        jobs.back().key = nullptr;  // no listed record stands behind it
    }
    return jobs;
}

// Makes the views of the jobs as a contact run does (a maker of its own, its threads), checking
// that every one was made and handed in order; the count made, or -1.
std::int64_t MakeViews(const wxString& folder, const std::vector<LXcontactJob>& jobs)
{
    LXcontactSnapshot settings = LXcontactSnapshot::FromApp();
    settings.workingFolder = folder + "/";
    settings.greyView = 0;
    LXContactMaker maker(settings);
    std::size_t handed = 0;
    bool ordered = true;
    maker.Make(jobs, std::stop_token(), nullptr, [&](std::shared_ptr<LXcontactResult> r) {
        ordered = ordered && r->result == 0 && r->picture &&
                  std::strcmp(r->picture->m_path, jobs[handed].path) == 0 && r->picture->m_thumbnail != nullptr;
        ++handed;
    });
    return ordered && handed == jobs.size() ? static_cast<std::int64_t>(handed) : -1;
}

void ContactStoredViews(benchmark::State& state)
{
    const std::vector<LXcontactJob> jobs = Jobs(g.stored);
    std::int64_t made = 0;
    for (auto _ : state) {
        const std::int64_t n = MakeViews(g.folder, jobs);
        if (n < 0) {
            state.SkipWithError("a view was not made, or not handed in order");
            return;
        }
        made += n;
    }
    state.SetItemsProcessed(made);
}
BENCHMARK(ContactStoredViews)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void ContactViewsAbsent(benchmark::State& state)
{
    std::vector<wxString> paths;
    for (int i = 0; i < kAbsent; ++i)
        paths.push_back(Name(g.absent, i));
    const std::vector<LXcontactJob> jobs = Jobs(paths);
    std::int64_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kAbsent; ++i)
            wxCopyFile(Name(g.plain, i), Name(g.absent, i), true);
        state.ResumeTiming();
        const std::int64_t n = MakeViews(g.absent, jobs);
        if (n < 0) {
            state.SkipWithError("a view was not made, or not handed in order");
            return;
        }
        made += n;
    }
    state.SetItemsProcessed(made);
}
BENCHMARK(ContactViewsAbsent)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void ReadStoredViewBytes(benchmark::State& state)
{
    std::int64_t read = 0;
    for (auto _ : state)
        read += ReadStoredViews();
    state.SetItemsProcessed(read);
}
BENCHMARK(ReadStoredViewBytes)->Unit(benchmark::kMillisecond)->Iterations(2);

void ContactDevelopRows(benchmark::State& state)
{
    LXApp& app = wxGetApp();
    LXFile file(g.folder + "/", app.m_colorFolder, app.m_toneFolder, app.m_thumbMaxSize,
                static_cast<std::int16_t>(app.m_applPane), 0);
    LXcontactScratch scratch;
    LXpicture p;
    Fill(p, g.stored[0]);
    if (LXMakeContactView(p, file, scratch) != 0 || p.m_header.m_params == nullptr) {
        state.SkipWithError("the view could not be made");
        return;
    }
    PMTRS_STX record = *p.m_header.m_params;
    if (state.range(0) == 1)
        SetColorSectors("Ss", record);
    const auto luts = std::make_unique<LXlutBlock>();
    if (BuildDevelopLuts(&record, luts.get()) != 0) {
        state.SkipWithError("the tables could not be built");
        return;
    }
    for (auto _ : state) {
        DevelopPreviewWith(scratch.display, p, scratch.preview, record, *luts, 0);
        benchmark::DoNotOptimize(scratch.display.m_colourPixels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{scratch.preview.m_width} * scratch.preview.m_height);
}
BENCHMARK(ContactDevelopRows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The longest gap between two ticks of a 10 ms timer on the GUI thread while the real contact
// thread goes through the folder.
class GapTimer : public wxTimer {
public:
    void Notify() override
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_started)
            m_longest = std::max(m_longest, LXBenchMilliseconds(m_last, now));
        m_started = true;
        m_last = now;
    }
    double m_longest = 0.0;
    bool m_started = false;
    std::chrono::steady_clock::time_point m_last;
};

void ContactRunGuiWait(benchmark::State& state)
{
    LXApp& app = wxGetApp();
    double longest = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        app.m_workingFolder = g.folder + "/";
        state.ResumeTiming();
        GapTimer timer;
        timer.Start(10);
        wxCommandEvent read(wxEVT_MENU, 10083);
        g.frame->GetEventHandler()->ProcessEvent(read);
        // Until the run has ended and every report has been handled.
        while (app.m_contactRunning || wxTheApp->HasPendingEvents()) {
            wxTheApp->ProcessPendingEvents();
            wxYield();
            wxMilliSleep(1);
        }
        timer.Stop();
        longest = std::max(longest, timer.m_longest);
    }
    state.counters["longest_wait_ms"] = longest;
    state.counters["pictures"] = app.PictureCount();
}
BENCHMARK(ContactRunGuiWait)->Unit(benchmark::kMillisecond)->Iterations(1);

lxSideThumb* StripWithPictures()
{
    LXApp& app = wxGetApp();
    if (app.PictureCount() != kPictures) {
        app.m_pictures->clear();
        for (int i = 0; i < kPictures; ++i) {
            LXpicture& p = app.m_pictures->emplace_back();
            Fill(p, g.stored[i]);
            const PMTRS_STX rec = LXBenchViewRecord(kWidth, kHeight);
            p.m_header.m_params = LXNewParams(&rec);
            p.m_thumbBytes = app.m_thumbMaxSize * app.m_thumbMaxSize * 3;
            p.m_thumbnail = new std::uint8_t[p.m_thumbBytes];
            std::memset(p.m_thumbnail, 40 + i % 150, p.m_thumbBytes);
        }
        app.NotePictureListChanged();
    }
    g.frame->m_sideWindow->SetSize(256, 900);
    lxSideThumb* strip = g.frame->m_sideWindow->Thumbnails();
    strip->SetSize(0, 0, 256, 900);
    strip->SyncSettings();
    return strip;
}

void StripScrollRepaint(benchmark::State& state)
{
    lxSideThumb* strip = StripWithPictures();
    strip->Layout();
    int direction = 1;
    for (auto _ : state) {
        if (strip->m_scrollPos + strip->m_rowPitch > strip->m_scrollMax)
            direction = -1;
        else if (strip->m_scrollPos - strip->m_rowPitch < 0)
            direction = 1;
        // The scroll invalidates the strip; the toolkit paints it.
        strip->ScrollBy(direction * strip->m_rowPitch);
        if (!LXBenchPaint(strip))
            state.SkipWithError("the strip was not painted");
    }
}
BENCHMARK(StripScrollRepaint)->Unit(benchmark::kMicrosecond);

void BlitStrip(benchmark::State& state)
{
    lxSideThumb* strip = StripWithPictures();
    strip->Layout();
    // Through the same paint cycle as the scroll's paint, on a window of the strip's size.
    LXBenchBlitReadyBitmap(state, strip->StripBitmap(), strip->GetClientSize());
}
BENCHMARK(BlitStrip)->Unit(benchmark::kMicrosecond);

void Finish()
{
    LXApp& app = wxGetApp();
    g.frame->StopContactThread();
    app.StopAllThreads();
    app.m_frame = nullptr;
    g.frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    app.DestroyPictureList();
}

}  // namespace

int main(int argc, char** argv)
{
    return LXBenchMain(argc, argv, {Prepare, "The pictures could not be made.", Finish});
}
