// CPU spent while a filter wheel is waited for: FilterWheel::WaitReady polling the busy line of a
// slow simulated wheel (one latch read about every millisecond) against a plain sleep for the
// same time, and against bare 1 ms sleeps (the floor of any such poll). The counter "cpu" is the
// share of one core used during the wait (CPU time / wall time); the target for WaitReady is
// under 5 %.
//
// Run by hand: build/bench/devices_wheels
#include <time.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "engine/devices/FilterWheel.h"
#include "ground/platform/LXComPorts.h"
#include "ground/platform/LXCp210x.h"
#include "ground/platform/LXLensPtyHost.h"
#include "ground/platform/LXWheelSim.h"

namespace {

constexpr int kWaitMs = 500;

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void Report(benchmark::State& state, double cpu, double wall)
{
    state.counters["cpu"] = wall > 0 ? cpu / wall : 0;
}

void BM_WaitReadySlowWheel(benchmark::State& state)
{
    LXPtyPair pty;
    std::string error;
    if (!pty.Open(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string folder = std::filesystem::temp_directory_path() / ("lorvex-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(pty.SlavePath(), folder + "/COM1");
    LXSetSerialFolderOverride(folder);
    auto wheel = std::make_shared<LXSimWheel>();
    LXAttachSimulatedWheel(pty.SlavePath(), wheel);
    {
        FilterWheel w(1, nullptr);
        double cpu = 0, wall = 0;
        for (auto _ : state) {
            state.PauseTiming();
            // A turn that takes kWaitMs longer than a step: the wait below polls all of it.
            wheel->SetSlowMs(kWaitMs - LXSimWheel::kStepMs + 1000);
            w.Advance();
            state.ResumeTiming();
            const double c0 = ThreadCpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(w.WaitReady(kWaitMs));
            wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            cpu += ThreadCpuSeconds() - c0;
            state.PauseTiming();
            wheel->SetSlowMs(0);
            wheel->SetPosition(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            state.ResumeTiming();
        }
        Report(state, cpu, wall);
    }
    LXDetachAllSimulatedWheels();
    LXSetSerialFolderOverride(std::string());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WaitReadySlowWheel)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_PlainSleep(benchmark::State& state)
{
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double c0 = ThreadCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += ThreadCpuSeconds() - c0;
    }
    Report(state, cpu, wall);
}
BENCHMARK(BM_PlainSleep)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The floor of any 1 ms poll: the same wait in sleeps of 1 ms with nothing done between them.
void BM_OneMillisecondSleeps(benchmark::State& state)
{
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double c0 = ThreadCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        const auto end = t0 + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += ThreadCpuSeconds() - c0;
    }
    Report(state, cpu, wall);
}
BENCHMARK(BM_OneMillisecondSleeps)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
