// The QHYCCD live preview keeping pace with the camera: the real capture worker, CallAfter and
// the main window's frame callback, over simulated 8-bit streams of 3000 x 2000 at 60 frames per
// second and 9576 x 6388 at 6, for 30 s each (LORVEX_BENCH_SECONDS changes the length). The
// simulator stamps each frame with its number; the frame callback's copy into the live image is
// timed and its stamp read back, so that each shown frame gives its latency from the moment the
// sensor had it ready to the end of its copy.
//
// Counters: shown_ratio (frames shown / frames produced), latency_median and latency_p95 (in
// frame intervals), gui_us (GUI time per frame callback), sim_cost (the simulator's time to hand
// out one frame, in frame intervals).
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/qhy_live

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/evtloop.h>
#include <wx/timer.h>

#include "engine/app/LXApp.h"
#include "engine/capture/QHYCamera.h"
#include "engine/capture/QHYCaptureData.h"
#include "ui/frame/LXFrame.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXQhySdk.h"

#include "BenchHarness.h"

namespace {

LXFrame* g_frame = nullptr;

int Seconds()
{
    const char* text = std::getenv("LORVEX_BENCH_SECONDS");
    const int s = text != nullptr ? std::atoi(text) : 0;
    return s > 0 ? s : 30;
}

std::string Register(const std::string& id, std::uint32_t width, std::uint32_t height, double fps)
{
    LXQhyDevice d;
    d.id = id;
    d.width = width;
    d.height = height;
    d.binningModes = {1, 2};
    d.liveFps = fps;
    // A repetition of the benchmark registers the same camera again: it starts from this fresh
    // record, never from what the earlier run left in the simulator.
    if (!LXQhyUpdateDevice(id, [&d](LXQhyDevice& known) { known = d; }))
        LXQhyAddDevice(d);
    const std::vector<std::string> ids = LXQhyListDevices();
    const auto index = static_cast<std::uint32_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
    wxGetApp().SetQHYCamera(QHYCamera::Open(index));
    return id;
}

void RunStream(benchmark::State& state, std::uint32_t width, std::uint32_t height, double fps)
{
    LXApp& app = wxGetApp();
    const std::string id = Register("QHY294M-bench" + std::to_string(width), width, height, fps);
    QHYCamera* camera = app.GetQHYCamera();
    if (camera == nullptr) {
        state.SkipWithError("the simulated camera was not registered");
        return;
    }
    for (auto _ : state) {
        std::vector<double> latencies;
        double guiSeconds = 0.0;
        std::uint64_t calls = 0, lastShown = 0, shown = 0;
        LXQhyLiveTiming timing;
        bool timed = false;

        g_frame->m_qhyCapture = std::make_unique<QHYCaptureData>(*camera);
        g_frame->m_qhyLiveSettings = std::make_unique<LXcaptureSettings>();
        app.m_livePreview = 1;
        bool ended = false;
        g_frame->m_qhyCapture->StartLive(
            1, 1, [](int w, int h, int b) { g_frame->QHYLiveSetup(w, h, b); },
            [&] {
                const auto begin = std::chrono::steady_clock::now();
                g_frame->QHYLiveFrame();
                const LXDeviceTimePoint copied = LXDeviceNow();
                guiSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
                ++calls;
                if (!timed)
                    timed = LXQhyGetLiveTiming(id, timing);
                const LXimage& image = *g_frame->m_qhyLiveSettings->m_frame;
                if (!timed || image.m_pixels == nullptr || image.m_pixelBytes < 8)
                    return;
                std::uint64_t number = 0;
                for (int i = 7; i >= 0; --i)
                    number = (number << 8) | image.m_pixels[i];
                if (number == lastShown)
                    return;
                lastShown = number;
                ++shown;
                const LXDeviceTimePoint ready = timing.start + timing.interval * static_cast<std::int64_t>(number);
                latencies.push_back(std::chrono::duration<double>(copied - ready).count() /
                                    std::chrono::duration<double>(timing.interval).count());
            },
            [&](const std::string& error) {
                ended = true;
                if (!error.empty())
                    std::fprintf(stderr, "live preview failed: %s\n", error.c_str());
            });

        // The program's own event loop runs for the length of the stream.
        wxGUIEventLoop loop;
        wxTimer stop;
        stop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            LXQhyLiveTiming end;
            if (LXQhyGetLiveTiming(id, end))
                timing.framesReady = end.framesReady;
            g_frame->QHYStopLive();
        });
        wxTimer quit;
        quit.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (ended)
                loop.Exit();
        });
        stop.StartOnce(Seconds() * 1000);
        quit.Start(50);
        loop.Run();
        quit.Stop();
        app.m_livePreview = 0;

        const double produced = static_cast<double>(timing.framesReady);
        state.counters["produced"] = produced;
        state.counters["shown"] = static_cast<double>(shown);
        state.counters["shown_ratio"] = produced > 0 ? static_cast<double>(shown) / produced : 0.0;
        state.counters["latency_median"] = LXBenchPercentile(latencies, 0.5);
        state.counters["latency_p95"] = LXBenchPercentile(latencies, 0.95);
        state.counters["gui_us"] = calls > 0 ? guiSeconds * 1e6 / static_cast<double>(calls) : 0.0;
        g_frame->m_qhyCapture.reset();
    }

    // The simulator's cost of handing out one frame, against the frame interval: a stream so fast
    // that a new frame is always ready.
    {
        LXQhyUpdateDevice(id, [](LXQhyDevice& d) { d.liveFps = 1e6; });
        camera->StartLive(1, 1);
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(width) * height);
        const int rounds = 20;
        int got = 0;
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i)
            got += camera->GetLiveFrame(buffer.data()) ? 1 : 0;
        const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() / rounds;
        camera->StopLive();
        LXQhyUpdateDevice(id, [fps](LXQhyDevice& d) { d.liveFps = fps; });
        state.counters["sim_cost"] = got == rounds ? each * fps : -1.0;
    }
    app.SetQHYCamera(nullptr);
}

void BM_Live3000x2000At60(benchmark::State& state)
{
    RunStream(state, 3000, 2000, 60.0);
}
BENCHMARK(BM_Live3000x2000At60)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_Live9576x6388At6(benchmark::State& state)
{
    RunStream(state, 9576, 6388, 6.0);
}
BENCHMARK(BM_Live9576x6388At6)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

bool Prepare()
{
    LXApp& app = wxGetApp();
    app.CreateCaptureList();
    app.CreatePictureList();
    g_frame = new LXFrame(nullptr, wxID_ANY, "qhy live", wxDefaultPosition, wxSize(800, 600));
    app.m_frame = g_frame;
    return true;
}

void Finish()
{
    LXApp& app = wxGetApp();
    app.m_frame = nullptr;
    g_frame->m_qhyCapture.reset();
    g_frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    app.SetQHYCamera(nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    return LXBenchMain(argc, argv, {Prepare, "The main window could not be made.", Finish});
}
