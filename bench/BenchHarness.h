#pragma once
// The frame of the benchmark programs that run the GUI toolkit and the application object: the
// program's start and end under a display, the round trip to the display server that makes its
// drawing count, one paint of a window, the plain blit of a ready bitmap that paints are
// measured against, the folder the programs write into (BenchFolder.h), and the timing helpers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXAppPrefs.h"

#include "BenchCpu.h"
#include "BenchFolder.h"

// What a program does around the benchmarks: prepare (false: the benchmarks cannot run, and
// `failure` is printed) and finish (after the last benchmark, while the toolkit still runs).
struct LXBenchProgram {
    std::function<bool()> prepare;
    const char* failure = "The benchmarks could not be prepared.";
    std::function<void()> finish;
};

// The program's main: the benchmark options, a display (2 without one), the toolkit with the
// application object and warnings on stderr, the program's preparation (1 when it fails), the
// benchmarks asked for, the program's finish and the events it left. 0 when the benchmarks ran.
inline int LXBenchMain(int argc, char** argv, const LXBenchProgram& program)
{
    benchmark::Initialize(&argc, argv);
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "No DISPLAY: run under xvfb-run.\n");
        return 2;
    }
    // The application object lives in the program's library; this reference keeps the linker
    // from leaving it out.
    static LXApp& (*volatile keepApp)() = &wxGetApp;
    static_cast<void>(keepApp);
    wxLog::SetLogLevel(wxLOG_Warning);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "The GUI toolkit could not start.\n");
        return 2;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    if (program.prepare && !program.prepare()) {
        std::fprintf(stderr, "%s\n", program.failure);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    if (program.finish)
        program.finish();
    wxTheApp->ProcessPendingEvents();  // what the finish left, such as windows to delete
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}

// The application as the viewer benchmarks start it: its fixed defaults, the names of its
// folders and a display of the given size.
inline LXApp& LXBenchViewerApp(int displayWidth, int displayHeight)
{
    LXApp& app = wxGetApp();
    LXAppPrefs::FillFixedDefaults(app, app);
    wxString err;
    app.SetupNames(err);
    app.SetDisplaySize(displayWidth, displayHeight);
    return app;
}

// The display server has drawn everything asked of it once a request with a reply returns.
inline void LXBenchSync()
{
    benchmark::DoNotOptimize(wxGetMousePosition());
}

// One paint of a window as the toolkit makes it: the window is invalidated and its paint
// handler runs; then the round trip to the display server. The toolkit paints at once on
// Update, except while the window waits for the display server (just shown, or its frame clock
// held): then the events are handled until the paint has come, for at most five seconds.
// True when the window was painted.
inline bool LXBenchPaint(wxWindow* window)
{
    bool painted = false;
    const auto count = [&painted](wxPaintEvent& event) {
        painted = true;
        event.Skip();  // the window's own paint handler draws
    };
    window->Bind(wxEVT_PAINT, count);
    window->Refresh(false);
    window->Update();
    for (int i = 0; !painted && i < 5000; ++i) {
        wxTheApp->Yield(true);
        if (!painted) {
            window->Update();
            if (!painted)
                wxMilliSleep(1);
        }
    }
    window->Unbind(wxEVT_PAINT, count);
    LXBenchSync();
    return painted;
}

// The reference of a paint: a plain blit of a ready bitmap through the same paint cycle, in a
// window of the pane's size whose paint does nothing else. Fails the benchmark when the window
// was not painted at every Update.
inline void LXBenchBlitReadyBitmap(benchmark::State& state, const wxBitmap& ready, const wxSize& pane)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "blit", wxPoint(0, 0), pane + wxSize(40, 80));
    wxWindow* window = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), pane);
    window->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Shared with the paint handler, which may still run while the window goes away.
    auto blits = std::make_shared<std::int64_t>(0);
    window->Bind(wxEVT_PAINT, [window, ready, blits](wxPaintEvent&) {
        wxPaintDC dc(window);
        dc.DrawBitmap(ready, 0, 0, false);
        ++*blits;
    });
    frame->Show();
    wxYield();
    // The window is measured once it has been shown and painted.
    if (!LXBenchPaint(window)) {
        state.SkipWithError("the window was never painted");
        frame->Destroy();
        wxYield();
        return;
    }
    *blits = 0;
    for (auto _ : state)
        LXBenchPaint(window);
    if (*blits < static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("the window was not painted at every Update");
    frame->Destroy();
    wxYield();
}

// Runs the application's pending events, with a sleep of a millisecond between rounds, until
// done() holds or `rounds` rounds have gone by; done() as it last was.
inline bool LXBenchPumpUntil(const std::function<bool()>& done, int rounds)
{
    for (int i = 0; i < rounds && !done(); ++i) {
        wxTheApp->ProcessPendingEvents();
        if (!done())
            wxMilliSleep(1);
    }
    return done();
}

// A folder of this program's folder (BenchFolder.h) for the files of a part of it, with a
// trailing separator: <LXBenchDir()>/<stem>/. It is not made here.
inline wxString LXBenchRunFolder(const char* stem)
{
    return wxString::FromUTF8(LXBenchFile(stem)) + "/";
}

// Milliseconds from one point of the steady clock to another.
inline double LXBenchMilliseconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The p-quantile (0 to 1) of the values, the nearest one by rank; 0 for none.
inline double LXBenchPercentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t i =
        std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
    return values[i];
}
