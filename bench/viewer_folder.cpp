// The first showing of a folder of pictures without stored views, as the whole program does it,
// and the close right after it. BM_FirstShowing/N starts the program (this executable as the
// program: the program's own start, event loop and close, with a probe added) in a fresh home
// and program folder, with the simulated devices and no camera; once its start-up has settled,
// it reads a folder of N of our own DNGs (480 x 320, made here, no stored view) as the
// read-folder command does and waits until every view has been made, stored in its file and
// installed in the list. Then the program is sent SIGTERM, as at a logout.
//
// Each iteration is one program (LORVEX_BENCH_FOLDER in its environment makes this executable
// the program). Its time is the showing's, from the read-folder command to the
// last view installed; counters:
//   per_picture_ms    the showing's time over N;
//   longest_gap_ms    the longest gap between two ticks of a 10 ms timer on the GUI thread
//                     during the showing (the window answers while it stays well under 100 ms);
//   rss_per_picture_kB the growth of the program's resident memory over the showing, over N;
//   rss_MB            the program's resident memory after the showing;
//   close_ms          from SIGTERM, sent right after the showing, to the program's end.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/viewer_folder
//       --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//
// The pictures are made once in the program's folder (BenchFolder.h; LORVEX_BENCH_KEEP keeps them
// for a later run given the same folder) and copied afresh for every program, which rewrites them
// with their views; each program's copies, home and program folder go when it has ended.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <wx/app.h>
#include <wx/log.h>
#include <wx/timer.h>

#include "engine/app/LXApp.h"
#include "ui/frame/LXProgramOpeners.h"

#include "BenchFolder.h"
#include "BenchFrames.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 320;
// Distinct pictures made once; a folder holds copies of them in turn.
constexpr int kMasters = 16;
constexpr int kReportFd = 3;

double MonotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The resident memory of this process in kB (0 when it cannot be read).
long ResidentKb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The program side: the application with a probe on a 10 ms timer of the GUI thread.

class FolderProbe : public wxTimer {
public:
    explicit FolderProbe(wxString folder) : m_folder(std::move(folder)) {}

    void Notify() override
    {
        LXApp& app = wxGetApp();
        const double now = MonotonicMs();
        if (m_stage == Stage::Showing)
            m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        switch (m_stage) {
        case Stage::Settling:
            // Start-up is over once the device scan has ended and nothing is being shown; then a
            // second more, for what start-up left queued.
            if (!app.m_scanDone || app.m_contactRunning || app.m_frame == nullptr) {
                m_quietSince = now;
            } else if (now - m_quietSince > 1000.0) {
                m_threadsBefore = app.RegisteredThreadCount();
                m_rssBefore = ResidentKb();
                m_start = MonotonicMs();
                m_last = m_start;
                app.m_workingFolder = m_folder;
                app.MainWindow()->Frame().GetEventHandler()->AddPendingEvent(wxCommandEvent(wxEVT_MENU, 10083));
                m_stage = Stage::Showing;
            }
            break;
        case Stage::Showing:
            if (Shown()) {
                const double end = MonotonicMs();
                Report(end);
                m_stage = Stage::Closing;
                Stop();
                // The close as at a logout, right after the showing.
                ::kill(::getpid(), SIGTERM);
            }
            break;
        case Stage::Closing:
            break;
        }
    }

private:
    enum class Stage { Settling, Showing, Closing };

    // Every listed picture has its view and nothing of the run is left to handle: the contact
    // thread has ended (it leaves the registry after its end report) and its reports are handled.
    bool Shown()
    {
        LXApp& app = wxGetApp();
        if (app.m_contactRunning || app.RegisteredThreadCount() > m_threadsBefore || wxTheApp->HasPendingEvents() ||
            app.PictureCount() == 0)
            return false;
        for (const LXpicture& p : *app.m_pictures)
            if (p.m_state == 0)
                return false;
        return true;
    }

    void Report(double end)
    {
        LXApp& app = wxGetApp();
        char line[512];
        const int n = std::snprintf(line, sizeof line,
                                    "pictures=%d showing_ms=%.3f longest_gap_ms=%.3f rss_before_kB=%ld "
                                    "rss_after_kB=%ld closing_at_ms=%.3f\n",
                                    app.PictureCount(), end - m_start, m_longest, m_rssBefore, ResidentKb(),
                                    MonotonicMs());
        if (n > 0 && ::write(kReportFd, line, static_cast<std::size_t>(n)) != n)
            std::fprintf(stderr, "the report could not be written\n");
        ::close(kReportFd);
    }

    wxString m_folder;
    Stage m_stage = Stage::Settling;
    double m_quietSince = MonotonicMs();
    double m_start = 0, m_last = 0, m_longest = 0;
    long m_rssBefore = 0;
    std::size_t m_threadsBefore = 0;
};

class FolderBenchApp : public LXApp {
public:
    bool OnInit() override
    {
        if (!LXApp::OnInit())
            return false;
        m_probe = std::make_unique<FolderProbe>(wxString::FromUTF8(std::getenv("LORVEX_BENCH_FOLDER")));
        m_probe->Start(10);
        return true;
    }
    int OnExit() override
    {
        m_probe.reset();
        return LXApp::OnExit();
    }

private:
    std::unique_ptr<FolderProbe> m_probe;
};

wxAppConsole* CreateFolderBenchApp()
{
    return new FolderBenchApp;
}

// As the program's main does.
int ProgramMain(int argc, char** argv)
{
    wxApp::SetInitializerFunction(CreateFolderBenchApp);
    LXInstallProgramOpeners();
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}

// ---------------------------------------------------------------------------------------------
// The benchmark side.

fs::path BenchRoot()
{
    return fs::path(LXBenchDir());
}

fs::path MasterPath(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "m%02d.dng", i);
    return BenchRoot() / "masters" / name;
}

// The distinct pictures, made once.
bool EnsureMasters()
{
    fs::create_directories(BenchRoot() / "masters");
    for (int i = 0; i < kMasters; ++i) {
        const fs::path path = MasterPath(i);
        if (!fs::exists(path) && !LXBenchWriteViewFrame(wxString::FromUTF8(path.string()), kWidth, kHeight, i))
            return false;
    }
    return true;
}

struct ShowingRun {
    bool ok = false;
    const char* failure = "";
    int pictures = 0;
    double showingMs = 0, longestGapMs = 0, closeMs = 0;
    long rssBefore = 0, rssAfter = 0;
};

// Reads the report line of the program (at most 15 minutes).
std::string ReadReport(int fd)
{
    std::string text;
    char buffer[512];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(15);
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

double Field(const std::string& report, const char* name)
{
    const std::string key = std::string(name) + "=";
    const std::size_t at = report.find(key);
    return at == std::string::npos ? -1.0 : std::atof(report.c_str() + at + key.size());
}

ShowingRun ShowFolder(int pictures, int run)
{
    ShowingRun result;
    char runName[48];
    std::snprintf(runName, sizeof runName, "run-%d-%d", static_cast<int>(::getpid()), run);
    const fs::path root = BenchRoot() / runName;
    fs::remove_all(root);
    const fs::path home = root / "home", program = root / "program", runtime = root / "run";
    const fs::path folder = home / "ZUZozorivo" / "folder";
    fs::create_directories(folder);
    fs::create_directories(program);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    for (int i = 0; i < pictures; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "pic_%05d.dng", i + 1);
        fs::copy_file(MasterPath(i % kMasters), folder / name);
    }
    // The program keeps its settings beside itself: a program folder of its own.
    const fs::path exe = program / "viewer_folder";
    std::error_code linked;
    fs::create_hard_link(fs::canonical("/proc/self/exe"), exe, linked);
    if (linked)
        fs::copy_file(fs::canonical("/proc/self/exe"), exe);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        result.failure = "no pipe";
        return result;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], kReportFd);
        if (pipeFds[0] != kReportFd)
            ::close(pipeFds[0]);
        if (pipeFds[1] != kReportFd)
            ::close(pipeFds[1]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("LORVEX_DEVICES", "sim", 1);
        ::setenv("LORVEX_CAMERA_SIM", "none", 1);
        ::setenv("LORVEX_DISABLE_QHY", "1", 1);
        ::setenv("LORVEX_BENCH_FOLDER", (folder.string() + "/").c_str(), 1);
        ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    const std::string report = ReadReport(pipeFds[0]);
    ::close(pipeFds[0]);
    if (report.find('\n') == std::string::npos) {
        ::kill(pid, SIGKILL);
        result.failure = "the program never reported the end of the showing";
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double ended = MonotonicMs();
    fs::remove_all(root);
    if (*result.failure != '\0')
        return result;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        static char ending[96];
        std::snprintf(ending, sizeof ending, "the program did not end normally at the close (%s %d)",
                      WIFEXITED(status) ? "status" : "signal", WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        result.failure = ending;
        return result;
    }
    result.pictures = static_cast<int>(Field(report, "pictures"));
    result.showingMs = Field(report, "showing_ms");
    result.longestGapMs = Field(report, "longest_gap_ms");
    result.rssBefore = static_cast<long>(Field(report, "rss_before_kB"));
    result.rssAfter = static_cast<long>(Field(report, "rss_after_kB"));
    result.closeMs = ended - Field(report, "closing_at_ms");
    result.ok = result.pictures == pictures;
    if (!result.ok)
        result.failure = "the program did not list every picture";
    return result;
}

void BM_FirstShowing(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("No DISPLAY: run under xvfb-run.");
        return;
    }
    if (!EnsureMasters()) {
        state.SkipWithError("the pictures could not be made");
        return;
    }
    const int pictures = static_cast<int>(state.range(0));
    static int runs = 0;
    ShowingRun last;
    for (auto _ : state) {
        last = ShowFolder(pictures, ++runs);
        if (!last.ok) {
            state.SkipWithError(last.failure);
            return;
        }
        state.SetIterationTime(last.showingMs / 1e3);
    }
    state.counters["per_picture_ms"] = last.showingMs / pictures;
    state.counters["longest_gap_ms"] = last.longestGapMs;
    state.counters["rss_per_picture_kB"] = static_cast<double>(last.rssAfter - last.rssBefore) / pictures;
    state.counters["rss_MB"] = static_cast<double>(last.rssAfter) / 1024.0;
    state.counters["close_ms"] = last.closeMs;
}
BENCHMARK(BM_FirstShowing)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    // Started by the benchmark as the program.
    if (std::getenv("LORVEX_BENCH_FOLDER") != nullptr)
        return ProgramMain(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
