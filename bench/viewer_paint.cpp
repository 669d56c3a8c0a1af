// The central view on a 50-megapixel picture (8,688 x 5,792, a raw colour-filter frame made
// here) in a pane of 1,280 x 960 pixels: one paint fitted and at 25, 100 and 800 %, with colour
// management on and off, and one 64-pixel pan step. Each paint renders the view and draws it on
// the window; the reference is a plain blit of a ready bitmap of the pane on the same window in
// the same run. Both end with a round trip to the display server, so that its drawing counts.
// Also: the view of the picture file from its stored preview against a rebuild from the whole
// frame, and LibRaw's dcraw_emu -h (a half-size develop) of the same file.
//
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/viewer_paint [--benchmark_filter=...]
//
// Files are made once in the system temp folder (about 100 MB).

#include <benchmark/benchmark.h>

#include <lcms2.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "app/LXApp.h"
#include "app/LXAppPrefs.h"
#include "app/LXMonitorProfile.h"
#include "files/LXFile.h"
#include "files/LXFile_View.h"
#include "files/LXTiffWriter.h"
#include "frame/LXFrame.h"
#include "platform/LXNarrowText.h"
#include "platform/LXSystem.h"
#include "processing/LXPreview.h"
#include "processing/LXToneCurves.h"
#include "processing/LXlutBlock.h"
#include "viewer/lxViewWindow.h"

namespace {

constexpr int kWidth = 8688;
constexpr int kHeight = 5792;
constexpr int kPaneWidth = 1280;
constexpr int kPaneHeight = 960;

struct Setup {
    LXFrame* frame = nullptr;
    lxViewWindow* view = nullptr;
    wxBitmap ready;
    wxString folder;
    wxString dng;      // our file with its stored view
    wxString plain;    // the same without a stored view (rebuilt at every showing)
    bool ok = false;
};
Setup g;

PMTRS_STX MakeRecord()
{
    PMTRS_STX rec{};
    rec.siTypeCam = 3;
    rec.siCntPxlsX = kWidth;
    rec.siCntPxlsY = kHeight;
    rec.siXEndGood = kWidth - 1;
    rec.siYEndGood = kHeight - 1;
    rec.fdGammaMntr = rec.parGamma = 2.2;
    const double m[3][3] = {{1.62, -0.45, -0.17}, {-0.21, 1.48, -0.27}, {0.03, -0.52, 1.49}};
    const double xyz[3][3] = {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
    std::memcpy(rec.a2fdMatRGBmFromRGBf_Basic, m, sizeof m);
    std::memcpy(rec.a2fdMatXYZcieFromRGBm, xyz, sizeof xyz);
    rec.afdWhtPtResetRGB[0] = 1900.0;
    rec.afdWhtPtResetRGB[1] = 3600.0;
    rec.afdWhtPtResetRGB[2] = 2500.0;
    rec.parDens = 2.5;
    ComputeToneLut(rec.parDens, rec.parPush, rec.asiToneLut);
    SetNeutralHueSectors(rec);
    std::memcpy(rec.parColor, "Ln", 3);
    ComposeParName(rec);
    rec.xCropLen = kWidth;
    rec.yCropLen = kHeight;
    rec.xyScale = 1.0f;
    rec.siCameraHbin = rec.siCameraVbin = 1;
    UpdateUnitMosaic(rec);
    return rec;
}

// A smooth colour scene with fine detail, mosaicked red-green / green-blue, 12-bit.
bool WriteFrame(const wxString& path)
{
    LXheader header;
    header.Init(kWidth, kHeight);
    header.m_compression = 7;
    const PMTRS_STX rec = MakeRecord();
    header.m_params = LXNewParams(&rec);
    std::strcpy(header.m_make, "Zephra");
    std::strcpy(header.m_model, "Bench");
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int r = 300 + 3000 * x / kWidth, g = 300 + 3000 * y / kHeight;
            const int b = 2000 + ((x / 37 + y / 41) % 2) * 1200 - ((x ^ y) & 63);
            const int cell = rec.a2ptypeUnitMosaic[y & 1][x & 1];
            samples[static_cast<std::size_t>(y) * kWidth + x] =
                static_cast<std::uint16_t>(cell == 0 ? r : cell == 3 ? b : g);
        }
    LXtiffWriter writer(header, samples.data(), false);
    return writer.WriteHeader(path) == LXFE_OK && writer.WritePicture(path, nullptr, false) == LXFE_OK;
}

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

// The display server has drawn everything asked of it once a request with a reply returns.
void Sync()
{
    benchmark::DoNotOptimize(wxGetMousePosition());
}

LXpicture* ShowFile(const wxString& path)
{
    LXApp& app = wxGetApp();
    app.m_pictures->clear();
    LXpicture& picture = app.m_pictures->emplace_back();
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
    LXApp& app = wxGetApp();
    LXAppPrefs::FillFixedDefaults(app, app);
    wxString err;
    app.SetupNames(err);
    app.SetDisplaySize(1600, 1200);
    app.CreatePictureList();
    g.folder = wxFileName::GetTempDir() + "/lorvex-bench-view";
    wxFileName::Mkdir(g.folder, 0755, wxPATH_MKDIR_FULL);
    g.dng = g.folder + "/frame50.dng";
    g.plain = g.folder + "/frame50-plain.dng";
    if (!wxFileName::FileExists(g.dng) || !wxFileName::FileExists(g.plain)) {
        if (!WriteFrame(g.plain) || !wxCopyFile(g.plain, g.dng))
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
    g.view->SetSize(0, 0, kPaneWidth, kPaneHeight);
    wxYield();
    if (g.view->GetClientSize() != wxSize(kPaneWidth, kPaneHeight))
        return false;
    // The first showing stores the view in the file; the benchmarks show it again.
    if (ShowFile(g.dng) == nullptr)
        return false;
    if (!g.view->RenderView())
        return false;
    g.ready = g.view->Rendered();
    return true;
}

// One paint of a window as the toolkit makes it: the window is invalidated and its paint
// handler runs at once.
void Paint(wxWindow* window)
{
    window->Refresh(false);
    window->Update();
    Sync();
}

int g_blits = 0;

// A plain blit of a ready bitmap of the pane, through the same paint cycle, in a window of the
// same size whose paint does nothing else.
void BM_BlitReadyBitmap(benchmark::State& state)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "blit", wxPoint(0, 0), wxSize(kPaneWidth + 40, kPaneHeight + 80));
    wxWindow* pane = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(kPaneWidth, kPaneHeight));
    pane->SetBackgroundStyle(wxBG_STYLE_PAINT);
    pane->Bind(wxEVT_PAINT, [pane](wxPaintEvent&) {
        wxPaintDC dc(pane);
        dc.DrawBitmap(g.ready, 0, 0, false);
        ++g_blits;
    });
    frame->Show();
    wxYield();
    Paint(pane);
    g_blits = 0;
    for (auto _ : state)
        Paint(pane);
    if (g_blits < state.iterations())
        state.SkipWithError("the window was not painted at every Update");
    frame->Destroy();
    wxYield();
}
BENCHMARK(BM_BlitReadyBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();

// Paints at a zoom level (0 fitted; 1 25 %, 3 100 %, 10 800 % for this picture), colour
// management on (1) or off (0).
void BM_Paint(benchmark::State& state)
{
    LXApp& app = wxGetApp();
    const int level = static_cast<int>(state.range(0));
    app.m_zoomLevel = level;
    app.m_viewFit = level == 0;
    app.m_zephZoomX = kWidth / 2;
    app.m_zephZoomY = kHeight / 2;
    app.m_colorManagementOn = static_cast<std::uint8_t>(state.range(1));
    g.view->SyncColorManagement();
    Paint(g.view);
    const wxObjectRefData* before = g.view->Rendered().GetRefData();
    for (auto _ : state)
        Paint(g.view);
    if (g.view->Rendered().GetRefData() == before)
        state.SkipWithError("the view was not painted");
    const int percent = level == 0 ? app.m_viewZoomP : app.m_zephDupl * 100 / app.m_zephSkip;
    state.SetLabel(wxString::Format("%d %%, colour management %s", percent, state.range(1) ? "on" : "off")
                       .ToStdString());
}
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
    Paint(g.view);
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
        // The drag invalidated the view; the toolkit paints it (the readout's status line may
        // already have had it painted).
        g.view->Update();
        Sync();
    }
    wxMouseEvent release(wxEVT_LEFT_UP);
    g.view->GetEventHandler()->ProcessEvent(release);
}
BENCHMARK(BM_PanStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "No DISPLAY: run under xvfb-run.\n");
        return 2;
    }
    static LXApp& (*volatile keepApp)() = &wxGetApp;
    static_cast<void>(keepApp);
    wxLog::SetLogLevel(wxLOG_Warning);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "The GUI toolkit could not start.\n");
        return 2;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    if (!Prepare()) {
        std::fprintf(stderr, "The picture could not be made or shown.\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    wxGetApp().m_frame = nullptr;
    g.frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    wxEntryCleanup();
    return 0;
}
