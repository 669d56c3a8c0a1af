// The central view on a 50-megapixel picture (8,688 x 5,792, a raw colour-filter frame made
// here) in a pane of 1,280 x 960 pixels: one paint fitted and at 25, 100 and 800 %, with colour
// management on and off, with nothing changed and after new pixels, one 64-pixel pan step, and
// one zoom step through the view menu.
// A paint blits the view's bitmap, rendered anew when what it shows changed; the reference is a
// plain blit of a ready bitmap of the pane on the same window in the same run. Both end with a
// round trip to the display server, so that its drawing counts. Counter cpu_ms: the processor
// time of a step over every thread of the program (the work the view spreads over the workers
// costs a loaded machine all the same). The paints after new pixels, the zoom steps and the blit
// also run with two processes spinning beside them for each processor (their last argument 2):
// what the user waits for on a loaded machine.
// Also: the view of the picture file from its stored preview against a rebuild from the whole
// frame, and LibRaw's dcraw_emu -h (a half-size develop) of the same file.
//
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/viewer_paint [--benchmark_filter=...]
//
// Files are made in the program's folder (BenchFolder.h; about 100 MB); LORVEX_BENCH_KEEP keeps
// them there, and a later run given the same folder reuses them.

#include <benchmark/benchmark.h>

#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXMonitorProfile.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFile_View.h"
#include "formats/files/LXTiffWriter.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/lxHorizWindow.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "formats/processing/LXPreview.h"
#include "formats/processing/LXToneCurves.h"
#include "formats/processing/LXlutBlock.h"
#include "ui/viewer/lxViewWindow.h"

#include "BenchFrames.h"
#include "BenchHarness.h"

namespace {

constexpr int kWidth = 8688;
constexpr int kHeight = 5792;
constexpr int kPaneWidth = 1280;
constexpr int kPaneHeight = 960;

struct Setup {
    LXFrame* frame = nullptr;
    lxViewWindow* view = nullptr;
    wxSize viewSize;  // the view's size (scroll bars included) with the pane's client size
    wxBitmap ready;
    wxString folder;
    wxString dng;      // our file with its stored view
    wxString plain;    // the same without a stored view (rebuilt at every showing)
    bool ok = false;
};
Setup g;

// A monitor profile that is not sRGB (wide primaries, gamma 1.8), so that colour management
// has work to do.
bool WriteMonitorProfile(const wxString& path)
{
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 5003);
    const cmsCIExyYTRIPLE primaries = {{0.7347, 0.2653, 1.0}, {0.1152, 0.8264, 1.0}, {0.1566, 0.0177, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    const bool ok = cmsSaveProfileToFile(profile, path.fn_str()) != 0;
    cmsCloseProfile(profile);
    return ok;
}

LXpicture* ShowFile(const wxString& path)
{
    LXApp& app = wxGetApp();
    app.m_pictures->clear();
    LXpicture& picture = app.m_pictures->emplace_back();
    app.NotePictureListChanged();
    LXNamePicture(picture, path);
    app.m_currentPicture = 0;
    LXFile files = wxGetApp().FileServices();
    if (files.ChangeZephView(&picture, nullptr) != 0)
        return nullptr;
    LXpicture copy;
    LXNamePicture(copy, path);
    if (files.ReadPicture(&copy, &app.m_developImage) != LXFE_OK)
        return nullptr;
    if (BuildDevelopLuts(picture.m_header.m_params, &app.m_developLuts) != 0)
        return nullptr;
    return &picture;
}

bool Prepare()
{
    LXApp& app = LXBenchViewerApp(1600, 1200);
    app.CreatePictureList();
    g.folder = wxString::FromUTF8(LXBenchDir());
    g.dng = g.folder + "/frame50.dng";
    g.plain = g.folder + "/frame50-plain.dng";
    if (!wxFileName::FileExists(g.dng) || !wxFileName::FileExists(g.plain)) {
        if (!LXBenchWriteViewFrame(g.plain, kWidth, kHeight) || !wxCopyFile(g.plain, g.dng))
            return false;
    }
    app.m_colorFolder = g.folder + "/";
    if (!WriteMonitorProfile(g.folder + "/monitor.icc"))
        return false;
    app.m_rgbProfileName = "monitor.icc";
    app.m_renderingIntent = 0;

    g.frame = new LXFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(kPaneWidth + 100, kPaneHeight + 200));
    app.m_frame = g.frame;
    g.frame->SetupAccelerators();
    g.frame->InitLayout();
    g.frame->Show();
    g.view = g.frame->m_viewWindow;
    // The side pane is hidden; the horizontal pane above the view stays, as a refresh of the
    // panes shows it again in the program. The frame is sized so that its layout gives the view
    // the pane's size.
    for (wxWindow* child : g.frame->GetChildren())
        if (child != g.view && child != g.frame->GetStatusBar() && child != g.frame->m_horizWindow)
            child->Hide();
    const wxSize pane(kPaneWidth, kPaneHeight);
    for (int i = 0; i < 4 && g.view->GetClientSize() != pane; ++i) {
        g.frame->SetSize(g.frame->GetSize() + pane - g.view->GetClientSize());
        g.frame->LayoutPanes();
        wxYield();
    }
    if (g.view->GetClientSize() != pane)
        return false;
    g.viewSize = g.view->GetSize();
    // The first showing stores the view in the file; the benchmarks show it again.
    if (ShowFile(g.dng) == nullptr)
        return false;
    if (!g.view->RenderView())
        return false;
    g.ready = g.view->Rendered();
    return true;
}

// A plain blit of a ready bitmap of the pane, through the same paint cycle; the argument: the
// processes spinning beside it for each processor (0, or 2: 16 beside it on 8 processors).
void BM_BlitReadyBitmap(benchmark::State& state)
{
    const LXBenchSpinners spinners(static_cast<int>(state.range(0)));
    const double cpu0 = LXBenchProcessCpuMs();
    LXBenchBlitReadyBitmap(state, g.ready, wxSize(kPaneWidth, kPaneHeight));
    if (state.iterations() > 0)
        state.counters["cpu_ms"] = (LXBenchProcessCpuMs() - cpu0) / static_cast<double>(state.iterations());
    state.counters["spinning"] = spinners.Count();
}
BENCHMARK(BM_BlitReadyBitmap)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// New pixels about the zoom centre: one sample of the full picture goes one level up (from 4095
// back to 0), as a develop or a read brings new ones; the picture holds none of its earlier
// states for thousands of steps, so nothing drawn before may be shown again.
void ChangeSampleAtCentre()
{
    LXApp& app = wxGetApp();
    LXimage& full = app.m_developImage;
    if (full.m_pixels == nullptr || full.m_bytesPerSample != 2)
        return;
    auto* samples = reinterpret_cast<std::uint16_t*>(full.m_pixels);
    const int x = std::clamp(app.m_zephZoomX, 0, full.m_width - 1), y = std::clamp(app.m_zephZoomY, 0, full.m_height - 1);
    std::uint16_t& sample = samples[static_cast<std::size_t>(y) * full.m_width + x];
    sample = static_cast<std::uint16_t>((sample + 1) & 0x0FFF);
}

// Paints at a zoom level (0 fitted; 1 25 %, 3 100 %, 10 800 % for this picture), colour
// management on (1) or off (0). BM_Paint: paints with nothing changed (an expose, a status
// line's redraw); BM_PaintNewPixels: every paint after new pixels (one sample about the centre
// changed) and RefreshView, as after a develop or a picture read: it renders anew. Its third
// argument: the processes spinning beside the paints for each processor (0, or 2).
void Paints(benchmark::State& state, bool newPixels)
{
    LXApp& app = wxGetApp();
    const int level = static_cast<int>(state.range(0));
    app.m_zoomLevel = level;
    app.m_viewFit = level == 0;
    app.m_zephZoomX = kWidth / 2;
    app.m_zephZoomY = kHeight / 2;
    app.m_colorManagementOn = static_cast<std::uint8_t>(state.range(1));
    g.view->SyncColorManagement();
    LXBenchPaint(g.view);
    const LXBenchSpinners spinners(newPixels ? static_cast<int>(state.range(2)) : 0);
    bool painted = true;
    const double cpu0 = LXBenchProcessCpuMs();
    for (auto _ : state) {
        if (newPixels) {
            ChangeSampleAtCentre();
            g.view->RefreshView();
        }
        painted = LXBenchPaint(g.view) && painted;
    }
    // The processor time of a paint, every thread of the program (the display server's not).
    state.counters["cpu_ms"] = (LXBenchProcessCpuMs() - cpu0) / static_cast<double>(state.iterations());
    state.counters["spinning"] = spinners.Count();
    if (!painted)
        state.SkipWithError("the view was not painted");
    const int percent = level == 0 ? app.m_viewZoomP : app.m_zephDupl * 100 / app.m_zephSkip;
    state.SetLabel(wxString::Format("%d %%, colour management %s", percent, state.range(1) ? "on" : "off")
                       .ToStdString());
}
void BM_Paint(benchmark::State& state)
{
    Paints(state, false);
}
void BM_PaintNewPixels(benchmark::State& state)
{
    Paints(state, true);
}
BENCHMARK(BM_PaintNewPixels)
    ->ArgsProduct({{0, 3}, {0, 1}, {0, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Paint)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One step of a pan at 100 %: the mouse moves 64 pixels with the button down, and the view
// follows with the next paint.
void BM_PanStep(benchmark::State& state)
{
    LXApp& app = wxGetApp();
    app.m_zoomLevel = 3;
    app.m_viewFit = 0;
    app.m_zephZoomX = kWidth / 2;
    app.m_zephZoomY = kHeight / 2;
    app.m_colorManagementOn = static_cast<std::uint8_t>(state.range(0));
    g.view->SyncColorManagement();
    LXBenchPaint(g.view);
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.m_x = 400;
    press.m_y = 400;
    press.m_leftDown = true;
    g.view->GetEventHandler()->ProcessEvent(press);
    int x = 400;
    int step = 64;
    for (auto _ : state) {
        x += step;
        step = -step;
        wxMouseEvent move(wxEVT_MOTION);
        move.m_x = x;
        move.m_y = 400;
        move.m_leftDown = true;
        g.view->GetEventHandler()->ProcessEvent(move);
        // The drag invalidated the view; the toolkit paints it.
        if (!LXBenchPaint(g.view))
            state.SkipWithError("the view was not painted");
    }
    wxMouseEvent release(wxEVT_LEFT_UP);
    g.view->GetEventHandler()->ProcessEvent(release);
}
BENCHMARK(BM_PanStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One zoom step as the menu gives it (View > Zoom in / Zoom out about the view's middle): fitted
// in to the deepest level and back out, a step at a time, colour management on (1) or off (0);
// the view keeps the loupes it drew and shows a rung again from them. With the second argument
// 1, every step comes after new pixels (one sample about the centre changed): each rung is then
// drawn anew, as the first time it is shown.
// Each step ends with the view painted and the display server done. Counters renders_a_step:
// the renders each command made (one: the status line's new zoom draws nothing by itself);
// paints_a_step: the view's paints (one). The commands must leave the pane the reference's
// size. The third argument: the processes spinning beside the steps for each processor (0, 2).
void BM_ZoomStep(benchmark::State& state)
{
    LXApp& app = wxGetApp();
    app.m_zoomLevel = 0;
    app.m_viewFit = 1;
    app.m_zoomOutMode = 0;
    app.m_colorManagementOn = static_cast<std::uint8_t>(state.range(0));
    g.view->SyncColorManagement();
    g.view->ComputeGeometry();
    LXBenchPaint(g.view);
    constexpr int kZoomIn = 10239, kZoomOut = 10240, kDeepest = 10;
    // One step in and back out before the measured ones: what only the first zoom of a shown
    // picture does (the side pane's first histogram, a picture not yet read for the view) is
    // not a step's cost.
    for (const int id : {kZoomIn, kZoomOut}) {
        wxCommandEvent command(wxEVT_MENU, id);
        g.frame->GetEventHandler()->ProcessEvent(command);
        LXBenchPaint(g.view);
    }
    bool in = true;
    const std::uint64_t rendersBefore = g.view->RenderCount();
    bool painted = true;
    int paints = 0;
    const auto countPaint = [&paints](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    };
    g.view->Bind(wxEVT_PAINT, countPaint);
    const LXBenchSpinners spinners(static_cast<int>(state.range(2)));
    const double cpu0 = LXBenchProcessCpuMs();
    for (auto _ : state) {
        if (app.m_zoomLevel >= kDeepest)
            in = false;
        else if (app.m_zoomLevel == 0)
            in = true;
        if (state.range(1) != 0)
            ChangeSampleAtCentre();
        wxCommandEvent command(wxEVT_MENU, in ? kZoomIn : kZoomOut);
        const int paintsBefore = paints;
        g.frame->GetEventHandler()->ProcessEvent(command);
        // The command paints the view itself (its refresh lets the toolkit paint); a paint
        // asked for again here would blit the same bitmap a second time. Only a command that
        // left the view unpainted has it painted.
        if (paints == paintsBefore)
            painted = LXBenchPaint(g.view) && painted;
        else
            LXBenchSync();
    }
    state.counters["cpu_ms"] = (LXBenchProcessCpuMs() - cpu0) / static_cast<double>(state.iterations());
    state.counters["spinning"] = spinners.Count();
    if (!painted)
        state.SkipWithError("the view was not painted");
    if (g.view->GetSize() != g.viewSize)
        state.SkipWithError("the commands changed the pane's size: not comparable with the blit");
    state.counters["renders_a_step"] =
        static_cast<double>(g.view->RenderCount() - rendersBefore) / static_cast<double>(state.iterations());
    g.view->Unbind(wxEVT_PAINT, countPaint);
    state.counters["paints_a_step"] = static_cast<double>(paints) / static_cast<double>(state.iterations());
    state.SetLabel(std::string(state.range(0) ? "colour management on" : "colour management off") +
                   (state.range(1) ? ", new pixels at every step" : ""));
    app.m_zoomLevel = 0;
    app.m_viewFit = 1;
    g.view->ComputeGeometry();
}
BENCHMARK(BM_ZoomStep)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The view of the file: from its stored preview, and rebuilt from the whole frame.
void UpdateView(benchmark::State& state, const wxString& path)
{
    LXApp& app = wxGetApp();
    LXpicture picture;
    LXNamePicture(picture, path);
    LXFile files = wxGetApp().FileServices();
    for (auto _ : state) {
        LXimage full;
        const LXFileError rc =
            files.UpdateView(&picture, &app.m_previewImage, &app.m_displayImage, &full, nullptr, 0);
        if (rc != LXFE_OK)
            state.SkipWithError("the view could not be made");
    }
}
void BM_UpdateViewStored(benchmark::State& state)
{
    UpdateView(state, g.dng);
}
void BM_UpdateViewRebuilt(benchmark::State& state)
{
    // The file gets no stored view: the disk reports no room for the rewrite, so every
    // showing rebuilds the view from the whole frame.
    LXSetFreeDiskProvider([](const wxString&) { return std::uint64_t{0}; });
    wxLogLevel level = wxLog::GetLogLevel();
    wxLog::SetLogLevel(wxLOG_Error);  // each showing notes that the view was not stored
    UpdateView(state, g.plain);
    wxLog::SetLogLevel(level);
    LXSetFreeDiskProvider(nullptr);
}
BENCHMARK(BM_UpdateViewStored)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpdateViewRebuilt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// LibRaw's half-size develop of the same file, as a program (start-up and output included).
void BM_DcrawEmuHalfSize(benchmark::State& state)
{
    const std::string command = "dcraw_emu -h '" + std::string(g.dng.utf8_str()) + "' >/dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("dcraw_emu failed (package libraw-bin)");
}
BENCHMARK(BM_DcrawEmuHalfSize)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void Finish()
{
    wxGetApp().m_frame = nullptr;
    g.frame->Destroy();
}

}  // namespace

int main(int argc, char** argv)
{
    return LXBenchMain(argc, argv, {Prepare, "The picture could not be made or shown.", Finish});
}
