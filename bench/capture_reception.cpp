// The reception of one 50-megapixel camera-back frame (the simulated K4 back, 8176 x 6132) by
// the main window: from the frame's arrival to the camera being queued again, and to the quick
// preview being in the view and the picture listed. Beside it a plain copy of the same frame,
// the least any handling of the frame costs.
//
// The capture is left unnamed so that nothing is handed to the saving thread: the figure is the
// reception's own work. Run under xvfb-run. Message boxes are answered at once.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "engine/capture/LXCameraGlue.h"
#include "ui/frame/LXFrame.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXUserDialogs.h"
#include "ground/platform/LXZpdevSim.h"

#include "BenchCamera.h"
#include "BenchHarness.h"

namespace {

using Clock = std::chrono::steady_clock;

struct {
    LXFrame* frame = nullptr;
    std::vector<int> arrived;
    Clock::time_point requeued;
    bool sawRequeue = false;
} g;

// Queues a released capture and waits for its frame; the capture's number, or -1.
int ArrivedFrame()
{
    LXApp& app = wxGetApp();
    g.frame->DropQueuedCaptures();
    while (app.PictureCount() > 0)
        app.RemovePictureAt(0);
    g.arrived.clear();
    g.frame->QueueCapture(true);
    return LXBenchPumpUntil([] { return !g.arrived.empty(); }, 120000) ? g.arrived.front() : -1;
}

void BM_Reception(benchmark::State& state)
{
    double requeueMs = 0.0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int number = ArrivedFrame();
        if (number < 0) {
            state.SkipWithError("no frame arrived");
            break;
        }
        g.sawRequeue = false;
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        g.frame->OnCaptureReceived(number);
        state.PauseTiming();
        if (g.sawRequeue) {
            requeueMs += LXBenchMilliseconds(start, g.requeued);
            ++runs;
        }
        if (wxGetApp().PictureCount() != 1)
            state.SkipWithError("the picture was not listed");
        state.ResumeTiming();
    }
    state.counters["requeue_ms"] = runs > 0 ? requeueMs / runs : 0.0;
}

void BM_PlainCopy(benchmark::State& state)
{
    LXZpSimFrameShape shape;
    shape.model = "K4";
    const std::vector<std::uint16_t> frame = LXZpSimRenderFrame(shape);
    std::vector<std::uint16_t> copy(frame.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.data(), frame.size() * 2);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.counters["MB"] = static_cast<double>(frame.size() * 2) / 1e6;
}

bool Prepare()
{
    LXApp& app = wxGetApp();
    const wxString folder = LXBenchRunFolder("reception");
    if (!wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
        return false;
    app.m_dataFolder = folder;
    app.m_baseFolder = folder;
    app.m_workingFolder = folder;
    app.m_thumbMaxSize = 192;
    app.m_diskSpaceWarning = 0;
    app.CreatePictureList();
    app.CreateCaptureList();
    LXSetDialogSink([](const LXDialogRequest&) { return LXDialogAnswer{}; });
    LXSetFreeMemoryProvider([] { return std::uint64_t{64} << 30; });
    // A capture folder that no path can hold: the capture stays unnamed and is not saved.
    LXStoreNarrow(app.m_lastFileSettings.captureBase, folder + wxString('d', 400) + "/");
    app.m_cameraRoute = LXcameraRoute{};
    app.m_cameraRoute.captureReceived = [](int number) { g.arrived.push_back(number); };
    app.m_statusObserver = [](int field, const wxString& text) {
        if (field == 7 && text == "Capture Queued" && !g.sawRequeue) {
            g.requeued = Clock::now();
            g.sawRequeue = true;
        }
    };
    LXSetDeviceClockSpeed(50);
    return LXBenchOpenCameraWindow("reception", g.frame) != nullptr;
}

void Finish()
{
    LXBenchCloseCameraWindow(g.frame);
}

}  // namespace

BENCHMARK(BM_Reception)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return LXBenchMain(argc, argv, {Prepare, "The simulated camera could not be connected.", Finish});
}
