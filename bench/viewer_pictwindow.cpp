// A picture window's paint of an 8,000 x 6,000 colour picture in an image pane of 1,280 x 960
// pixels: fitted and at 1.0, each a render of the pane and its blit on the window; the reference
// is a plain blit of a ready bitmap of the pane through the same paint cycle. Both end with a
// round trip to the display server, so that its drawing counts.
//
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/viewer_pictwindow

#include <benchmark/benchmark.h>

#include <wx/frame.h>
#include <wx/laywin.h>

#include "engine/app/LXApp.h"
#include "ui/viewer/lxPictFrame.h"
#include "ui/viewer/lxPictImage.h"

#include "BenchHarness.h"

wxFrame* LXCreatePictureWindow(wxWindow* parent, int windowIndex, const wxString& title, LXpicture* picture,
                               int reduced);

namespace {

constexpr int kWidth = 8000;
constexpr int kHeight = 6000;
constexpr int kPaneWidth = 1280;
constexpr int kPaneHeight = 960;

lxPictFrame* g_window = nullptr;
LXpicture g_picture;
wxBitmap g_ready;

bool Prepare()
{
    LXApp& app = LXBenchViewerApp(1600, 1200);
    app.CreateWindowList();
    app.m_pictureWindowList.m_mode = 0;
    app.m_multipleTiles = 0;
    app.m_tileWidth = kPaneWidth + 20;
    app.m_tileHeight = kPaneHeight + 200;
    LXpictureWindowEntry* entry = app.NewPictureWindowEntry();
    LXimage& image = entry->m_image;
    image.m_width = kWidth;
    image.m_height = kHeight;
    image.m_samplesPerPixel = 3;
    image.m_bits = 24;
    image.m_bytesPerSample = 1;
    image.m_colourBytes = kWidth * kHeight * 3;
    image.m_colourPixels = new std::uint8_t[static_cast<std::size_t>(image.m_colourBytes)];
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = image.m_colourPixels + 3 * (static_cast<std::size_t>(y) * kWidth + x);
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x ^ y);
        }
    image.SetupBitmapInfo(false);
    g_window = static_cast<lxPictFrame*>(LXCreatePictureWindow(nullptr, 0, "bench", &g_picture, 0));
    entry->m_window = g_window;
    g_window->Show();
    g_window->SetClientSize(kPaneWidth, kPaneHeight);
    wxLayoutAlgorithm layout;
    layout.LayoutFrame(g_window);
    wxYield();
    if (g_window->m_imagePane->GetClientSize() != wxSize(kPaneWidth, kPaneHeight))
        return false;
    g_window->m_imagePane->FitToWindow(true);
    g_window->m_imagePane->RenderView();
    g_ready = g_window->m_imagePane->m_offscreen;
    return g_ready.IsOk();
}

void BM_BlitReadyBitmap(benchmark::State& state)
{
    LXBenchBlitReadyBitmap(state, g_ready, wxSize(kPaneWidth, kPaneHeight));
}
BENCHMARK(BM_BlitReadyBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();

// A paint with a render: fitted (0) or at 1.0 (1), about the picture's centre.
void BM_PictPaint(benchmark::State& state)
{
    lxPictImage* pane = g_window->m_imagePane;
    pane->FitToWindow(true);
    if (state.range(0) == 1) {
        pane->m_zoomIndex = 22;
        pane->m_zoom = kLXPictLadder[22];
        pane->m_centreX = kWidth / 2.0;
        pane->m_centreY = kHeight / 2.0;
        pane->UpdateLayout();
    }
    for (auto _ : state) {
        pane->m_redraw = true;
        LXBenchPaint(pane);
        if (pane->m_redraw)
            state.SkipWithError("the pane did not render");
    }
    state.SetLabel(wxString::Format("zoom %.3f", pane->m_zoom).utf8_string());
}
BENCHMARK(BM_PictPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void Finish()
{
    g_window->Destroy();
}

}  // namespace

int main(int argc, char** argv)
{
    return LXBenchMain(argc, argv, {Prepare, "The picture window could not be made.", Finish});
}
