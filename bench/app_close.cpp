// The close of the whole program with nothing to save: from the termination request (SIGTERM,
// which runs the close of "Exit") to the process's end. Each run starts the built program
// (LORVEX_PROGRAM, default: the "lorvex" beside this folder) in a fresh HOME under the display of
// the caller (run under xvfb-run), waits until its devices are known, and only then times the
// close. One program a repetition: run with --benchmark_repetitions=N for the median of N closes.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::string Program()
{
    if (const char* given = std::getenv("LORVEX_PROGRAM"))
        return given;
    return (fs::canonical("/proc/self/exe").parent_path().parent_path() / "lorvex").string();
}

// True once the process catches SIGTERM (its handler is installed with the main window).
bool Up(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1ULL;
    return false;
}

void BM_CloseWithNothingPending(benchmark::State& state)
{
    const fs::path root = fs::temp_directory_path() / ("lorvex-close-" + std::to_string(::getpid()));
    fs::create_directories(root / "home");
    fs::create_directories(root / "program");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    const std::string program = (root / "program" / "lorvex").string();
    fs::copy_file(Program(), program, fs::copy_options::overwrite_existing);
    for (auto _ : state) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("HOME", (root / "home").c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
            ::setenv("LORVEX_DEVICES", "sim", 1);
            ::setenv("LORVEX_CAMERA_SIM", "none", 1);
            ::setenv("LORVEX_DISABLE_QHY", "1", 1);
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        while (!Up(pid))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Start-up's own work (device detection) settles first.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const Clock::time_point start = Clock::now();
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("the program did not end normally");
    }
    fs::remove_all(root);
}
BENCHMARK(BM_CloseWithNothingPending)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
