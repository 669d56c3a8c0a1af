// The GUI thread's stall when "Scan Ports" of the camera information dialog is pressed a second
// time while the first detection probes a silent port, against the time one lens probe of such a
// port takes. The second press stops the running detection and waits for it; the detection looks
// at its stop request between the probe's attempts, so the stall should stay well below a whole
// probe (at most 1.2 of it).
//
// Both run on the same device clock, sped up 10 times so that one probe takes about a second.
// The port's folder lies in the program's folder (BenchFolder.h).
// Run by hand under a display: xvfb-run -a build/bench/dialogs_rescan
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stop_token>
#include <thread>

#include <benchmark/benchmark.h>
#include <wx/button.h>

#include "BenchHarness.h"
#include "engine/devices/LXDeviceDetection.h"
#include "engine/devices/SerialPort.h"
#include "ui/dialogs/lxBackDialog.h"
#include "ui/dialogs/lxBackTabs.h"
#include "ground/platform/LXComPorts.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXLensPtyHost.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

constexpr double kClockSpeed = 10;

struct Rig {
    LXPtyPair silent;  // a port whose far side never answers
    std::string folder;
} g;

bool Prepare()
{
    std::string error;
    if (!g.silent.Open(error))
        return false;
    // The serial ports the detection finds: COM1, the silent port.
    g.folder = LXBenchFile("ports");
    std::error_code ec;
    std::filesystem::create_directories(g.folder, ec);
    if (ec)
        return false;
    std::filesystem::remove(g.folder + "/COM1", ec);  // a kept run's link names a port now gone
    std::filesystem::create_symlink(g.silent.SlavePath(), g.folder + "/COM1", ec);
    if (ec)
        return false;
    LXSetSerialFolderOverride(g.folder);
    ::setenv("LORVEX_DISABLE_QHY", "1", 1);
    LXSetDeviceClockSpeed(kClockSpeed);
    LXSetDialogSink([](const LXDialogRequest&) { return LXDialogAnswer{}; });
    return true;
}

void Press(wxWindow* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

void BM_OneSilentProbe(benchmark::State& state)
{
    for (auto _ : state) {
        auto port = SerialDevice::Open(1);
        std::stop_source never;
        benchmark::DoNotOptimize(ProbeSerialLens(*port, "COM1", never.get_token()));
    }
}
BENCHMARK(BM_OneSilentProbe)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SecondScanStall(benchmark::State& state)
{
    lxBackDialog dialog(nullptr, "Camera Information");
    dialog.CreateControls();
    wxWindow* scan = dialog.m_tabs->m_scanPortsButton;
    for (auto _ : state) {
        state.PauseTiming();
        Press(scan);
        // Well inside the first detection's lens probe of the silent port.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        state.ResumeTiming();
        Press(scan);  // the stall: stop the running detection and wait for it
        state.PauseTiming();
        dialog.m_rescanThread.request_stop();
        dialog.m_rescanThread.join();
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SecondScanStall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void Finish()
{
    LXSetSerialFolderOverride(std::string());
    LXSetDialogSink(nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    return LXBenchMain(argc, argv, {Prepare, "The silent port could not be made.", Finish});
}
