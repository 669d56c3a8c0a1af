// How long the main window stops answering while it captures, as a user feels it: the built
// program (`lorvex`, copied into a program folder of its own) started as a user starts it, with
// the simulated 50-megapixel back (K4) on the real device clock and the simulated rig, on the
// display it is given under its window manager; F8 pressed in its main window through XTest.
//
// The window's answers are timed as a window manager times them: a thread of this program, on an
// X connection of its own, sends the main window the window manager's ping (_NET_WM_PING in a
// WM_PROTOCOLS client message, its timestamp field a serial number of ours) every 10 ms; the
// toolkit answers each one from the window's thread, by sending the message back to the root
// window, where the thread sees it (SubstructureNotifyMask). A ping stays unanswered for as long
// as the window's thread is kept from its events. The figure is the longest time any ping sent
// from the first F8 to the end of the capture stayed unanswered (one still unanswered at the end
// counts to the end). The same thread times its own round trips to the X server, so that a slow
// server is not taken for a slow window.
//
// BM_CaptureWindow/<scenario>/<pictures>:
//   scenario 0  one F8;
//   scenario 1  five F8, one second apart;
//   scenario 2  one F8 with "Use N-Shot Table" on: the first built-in table (six shots on the
//               simulated rig's lens, wheels and light panels), in the darkened studio the
//               built-in tables are made for;
//   scenario 3  one F8 with the device clock a thousand times as fast (LORVEX_SIM_CLOCK=1000):
//               the rig's own waits (the viewing lights' 200 ms, the panels' bridge steps, the
//               shutter's commands, the exposure and readout) pass in next to no time, so F8 to
//               the picture is the program's own time plus the simulated back's making and
//               handing over of its frame (which holds the device clock while it works);
//   pictures    0 or 1,000 small DNGs of our own in the working folder (the pictures root, as at
//               a fresh start), which the program lists and makes views of before F8.
// Each iteration is one program: its home and program folder copied from a seed (one first start
// of this program on the same back, its boxes answered, the dark signature the back offers
// taken; every program runs in the folder the seed was made in, as its preferences name the
// folders of that start by their whole path; files of 8 MB and more, which the program only
// reads, are linked rather than copied), started, waited for until its device detection has ended, its start windows are gone
// and it has settled (its processor time grows by less than 5 % of one processor over a second),
// pinged for a second at rest, then F8; the capture ends when every DNG it makes has its final
// name (the safe-write's rename, after its fdatasync), and the pings go on for a second more. Then
// SIGTERM. The iteration's time is the longest gap; counters:
//   longest_gap_ms   as above;
//   idle_gap_ms      the longest gap over the second at rest before F8 (the method's floor);
//   frame_ms         F8 (the first) to the back's first frame delivered (the simulated back notes
//                    each frame in LORVEX_SIM_FRAME_LOG as it hands it over; the back's part);
//   picture_ms       F8 (the first) to the main window's title naming the new picture, which the
//                    window sets as it shows the received picture in the view and the strip;
//   durable_ms       F8 (the first) to the last DNG of the capture under its final name;
//   first_durable_ms F8 to the first one;
//   server_rtt_ms    the longest round trip of the pinging connection to the X server;
//   pings, late_pings the pings sent over the capture, and those answered after 100 ms or never.
//
//   scripts/with-own-display build-bench/bench/capture_window --benchmark_filter='/0/0'
//
// With LORVEX_BENCH_PERF=FILE, perf samples the window's thread from a second before F8 to the
// end of the capture (FILE for `perf report`; the last iteration's is kept).
//
// The program is found beside the bench folder (build-bench/lorvex) or at LORVEX_PROGRAM. Its
// environment is made here, not inherited: HOME, XDG_RUNTIME_DIR, DISPLAY, XAUTHORITY, PATH,
// TMPDIR, the device switches and the back's frame log (LORVEX_SIM_FRAME_LOG, a line a frame);
// no GLIBC_TUNABLES, as a user's program runs. Files go to the
// program's bench folder (BenchFolder.h); the seed is kept there with LORVEX_BENCH_KEEP.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/LXPrefsBlocks.h"
#include "ground/platform/LXSafeWrite.h"

#include "BenchFolder.h"
#include "BenchFrames.h"

// Last: Xlib's macros (None, Bool, Status) would change what the toolkit's headers say.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kModel = "K4";
constexpr int kPingPeriodMs = 10;
constexpr int kFolderPictures = 1000;
constexpr int kMasters = 16;
constexpr const char* kScanEnd = "*** END OF SCANNING FOR CAMERAS ***";
// A serial number of ours in the ping's timestamp field, far from the X server's times (which a
// window manager's own pings carry).
constexpr long kPingBase = 0x7A000000L;

double NowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void SleepMs(double ms)
{
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(ms * 1000.0)));
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

bool EndsWithDng(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".dng";
}

// The processor time of every thread of a process, in ms (-1 once it cannot be read).
double ProcessCpuMs(pid_t pid)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::vector<std::string> fields;
    std::size_t at = close + 2;
    while (at < stat.size() && fields.size() < 15) {
        const std::size_t end = stat.find(' ', at);
        fields.push_back(stat.substr(at, end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    if (fields.size() < 13)
        return -1;
    // utime and stime are the 14th and 15th fields, the 12th and 13th after the name.
    return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) * 1e3 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

bool Ended(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

// ---------------------------------------------------------------------------------------------
// The display, seen from outside the program.

class Screen {
public:
    Screen() : m_dpy(XOpenDisplay(nullptr))
    {
        if (m_dpy == nullptr)
            return;
        m_root = DefaultRootWindow(m_dpy);
        for (const char* name : {"_NET_CLIENT_LIST", "_NET_WM_PID", "_NET_WM_NAME", "UTF8_STRING",
                                 "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_SPLASH"})
            m_atoms.push_back(XInternAtom(m_dpy, name, False));
    }
    ~Screen()
    {
        if (m_dpy != nullptr)
            XCloseDisplay(m_dpy);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool Open() const { return m_dpy != nullptr; }
    Display* Dpy() const { return m_dpy; }

    struct Client {
        Window id = 0;
        std::string title;
        bool box = false, splash = false;
    };

    // The top-level windows of the process that the window manager manages.
    std::vector<Client> ClientsOf(pid_t pid)
    {
        std::vector<Client> clients;
        const XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        for (const long w : Property(m_root, At(0), XA_WINDOW)) {
            const std::vector<long> owner = Property(static_cast<Window>(w), At(1), XA_CARDINAL);
            if (owner.empty() || owner[0] != pid)
                continue;
            Client c;
            c.id = static_cast<Window>(w);
            c.title = Title(c.id);
            for (const long type : Property(c.id, At(4), XA_ATOM)) {
                c.box = c.box || static_cast<Atom>(type) == At(5);
                c.splash = c.splash || static_cast<Atom>(type) == At(6);
            }
            clients.push_back(c);
        }
        XSync(m_dpy, False);
        XSetErrorHandler(old);
        return clients;
    }

    // The main window: the program's window titled "lorvex - ...".
    Window MainWindowOf(pid_t pid)
    {
        for (const Client& c : ClientsOf(pid))
            if (!c.box && !c.splash && c.title.rfind("lorvex - ", 0) == 0)
                return c.id;
        return 0;
    }

    std::string Title(Window w)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(m_dpy, w, At(2), 0, 4096, False, At(3), &type, &format, &count, &after, &data) ==
                Success &&
            data != nullptr) {
            title.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        return title;
    }

    // Gives the window the input focus and checks that it holds it.
    bool Focus(Window w)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
            XRaiseWindow(m_dpy, w);
            XSetInputFocus(m_dpy, w, RevertToParent, CurrentTime);
            XSync(m_dpy, False);
            XSetErrorHandler(old);
            SleepMs(20);
            Window focused = 0;
            int revert = 0;
            XGetInputFocus(m_dpy, &focused, &revert);
            if (focused == w)
                return true;
        }
        return false;
    }

    // Presses and releases the keys in order (the first ones held: "alt", "y").
    void Press(const std::vector<KeySym>& keys)
    {
        for (const KeySym k : keys)
            XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, k), True, CurrentTime);
        for (auto k = keys.rbegin(); k != keys.rend(); ++k)
            XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, *k), False, CurrentTime);
        XFlush(m_dpy);
    }

private:
    Atom At(int i) const { return m_atoms[static_cast<std::size_t>(i)]; }

    std::vector<long> Property(Window w, Atom name, Atom kind)
    {
        std::vector<long> values;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_dpy, w, name, 0, 1024, False, kind, &type, &format, &count, &after, &data) == Success &&
            data != nullptr) {
            if (format == 32)
                values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
            XFree(data);
        }
        return values;
    }

    Display* m_dpy;
    Window m_root = 0;
    std::vector<Atom> m_atoms;
};

// Sends the window manager's ping to a window every 10 ms and notes when each is answered.
class Pinger {
public:
    explicit Pinger(Window target) : m_target(target) {}
    ~Pinger() { Stop(); }

    bool Start()
    {
        m_dpy = XOpenDisplay(nullptr);
        if (m_dpy == nullptr)
            return false;
        m_thread = std::thread([this] { Run(); });
        return true;
    }

    void Stop()
    {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
        }
        if (m_dpy != nullptr) {
            XCloseDisplay(m_dpy);
            m_dpy = nullptr;
        }
    }

    struct Gaps {
        double longest = 0;
        int pings = 0, late = 0;
    };

    // Over the pings sent from `from` (and the one before it, which may still be out) to `to`:
    // the longest time one stayed unanswered, an unanswered one counting to `to`.
    Gaps Between(double from, double to)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        Gaps g;
        for (std::size_t i = 0; i < m_sent.size(); ++i) {
            if (m_sent[i] < from - kPingPeriodMs || m_sent[i] > to)
                continue;
            const double answered = m_answered[i] < 0 || m_answered[i] > to ? to : m_answered[i];
            const double gap = answered - m_sent[i];
            g.longest = std::max(g.longest, gap);
            ++g.pings;
            g.late += gap > 100.0 ? 1 : 0;
        }
        return g;
    }

    double LongestServerTrip() const { return m_serverTrip.load(); }
    int Answered()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return static_cast<int>(std::count_if(m_answered.begin(), m_answered.end(), [](double a) { return a >= 0; }));
    }

private:
    void Run()
    {
        const Window root = DefaultRootWindow(m_dpy);
        const Atom protocols = XInternAtom(m_dpy, "WM_PROTOCOLS", False);
        const Atom ping = XInternAtom(m_dpy, "_NET_WM_PING", False);
        XSelectInput(m_dpy, root, SubstructureNotifyMask);
        XSync(m_dpy, False);
        double next = NowMs(), nextTrip = next;
        while (!m_stop.load()) {
            double now = NowMs();
            if (now >= next) {
                XEvent e{};
                e.xclient.type = ClientMessage;
                e.xclient.window = m_target;
                e.xclient.message_type = protocols;
                e.xclient.format = 32;
                e.xclient.data.l[0] = static_cast<long>(ping);
                {
                    std::lock_guard<std::mutex> hold(m_lock);
                    e.xclient.data.l[1] = kPingBase + static_cast<long>(m_sent.size());
                    m_sent.push_back(now);
                    m_answered.push_back(-1);
                }
                e.xclient.data.l[2] = static_cast<long>(m_target);
                XSendEvent(m_dpy, m_target, False, NoEventMask, &e);
                XFlush(m_dpy);
                next += kPingPeriodMs;
                if (next < now)
                    next = now + kPingPeriodMs;
            }
            if (now >= nextTrip) {
                const double t0 = NowMs();
                XSync(m_dpy, False);
                const double trip = NowMs() - t0;
                if (trip > m_serverTrip.load())
                    m_serverTrip = trip;
                nextTrip = t0 + 100.0;
            }
            while (XPending(m_dpy) > 0) {
                XEvent e{};
                XNextEvent(m_dpy, &e);
                if (e.type != ClientMessage || e.xclient.message_type != protocols ||
                    static_cast<Atom>(e.xclient.data.l[0]) != ping)
                    continue;
                const long serial = e.xclient.data.l[1] - kPingBase;
                const double at = NowMs();
                std::lock_guard<std::mutex> hold(m_lock);
                if (serial >= 0 && serial < static_cast<long>(m_answered.size()) &&
                    m_answered[static_cast<std::size_t>(serial)] < 0)
                    m_answered[static_cast<std::size_t>(serial)] = at;
            }
            now = NowMs();
            pollfd p{ConnectionNumber(m_dpy), POLLIN, 0};
            ::poll(&p, 1, std::max(0, static_cast<int>(std::min(next, nextTrip) - now)));
        }
    }

    Window m_target;
    Display* m_dpy = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_serverTrip{0};
    std::mutex m_lock;
    std::vector<double> m_sent, m_answered;
};

// The new DNGs of a folder under their final names (the rename that ends a safe write), with the
// time each came; the names of `before` (pictures the program rewrites with their views) are not
// new.
class FinalNames {
public:
    FinalNames(const fs::path& folder, std::set<std::string> before) : m_before(std::move(before))
    {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~FinalNames()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FinalNames(const FinalNames&) = delete;
    FinalNames& operator=(const FinalNames&) = delete;

    bool Ok() const { return m_fd >= 0; }

    // Reads what came; the times of the names seen so far, in order.
    const std::vector<double>& Poll()
    {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            const double at = NowMs();
            for (ssize_t i = 0; i < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + i);
                const std::string name = e->len > 0 ? std::string(e->name) : std::string();
                if (EndsWithDng(name) && m_before.count(name) == 0 && !LXIsWriteLeftover(wxString::FromUTF8(name)) &&
                    m_names.insert(name).second)
                    m_times.push_back(at);
                i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return m_times;
    }
    const std::set<std::string>& Names() const { return m_names; }

private:
    int m_fd = -1;
    std::set<std::string> m_before, m_names;
    std::vector<double> m_times;
};

// ---------------------------------------------------------------------------------------------
// The program's folders and its start.

fs::path Root()
{
    return fs::path(LXBenchDir());
}

fs::path BuiltProgram()
{
    if (const char* given = std::getenv("LORVEX_PROGRAM"); given != nullptr && *given != '\0')
        return given;
    return fs::canonical("/proc/self/exe").parent_path().parent_path() / "lorvex";
}

struct Place {
    fs::path root, home, program, runtime;
    fs::path Pictures() const { return home / "ZUZozorivo"; }
    fs::path HardwareLog() const { return program / "ZP Daily Logs" / "ZPhardware.txt"; }
    fs::path Prefs() const { return program / "ZP Prefs Files_7_1" / "ZPdataPrefs" / "ZP_Options_V03Data.bin"; }
};

Place PlaceAt(const fs::path& root)
{
    return Place{root, root / "home", root / "program", root / "run"};
}

pid_t StartProgram(const Place& place, const std::vector<std::string>& extra, const fs::path& log)
{
    std::vector<std::string> env = {"HOME=" + place.home.string(), "XDG_RUNTIME_DIR=" + place.runtime.string(),
                                    "LORVEX_DEVICES=sim", "LORVEX_DISABLE_QHY=1",
                                    std::string("LORVEX_CAMERA_SIM=") + kModel};
    for (const char* keep : {"DISPLAY", "XAUTHORITY", "PATH", "TMPDIR"})
        if (const char* v = std::getenv(keep))
            env.push_back(std::string(keep) + "=" + v);
    env.insert(env.end(), extra.begin(), extra.end());
    const std::string exe = (place.program / "lorvex").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
        ::execve(exe.c_str(), argv, envp.data());
        ::_exit(127);
    }
    return pid;
}

// Ends the program as a logout does; false when it had to be killed.
bool EndProgram(pid_t pid)
{
    ::kill(pid, SIGTERM);
    const double deadline = NowMs() + 180000.0;
    int status = 0;
    while (NowMs() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        SleepMs(50);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return false;
}

std::string Windows(Screen& screen, pid_t pid)
{
    std::string text;
    for (const Screen::Client& c : screen.ClientsOf(pid))
        text += std::string(text.empty() ? "" : ", ") + (c.box ? "box" : c.splash ? "splash" : "window") + " \"" +
                c.title + "\"";
    return text.empty() ? std::string("none") : text;
}

// Waits until the program is ready for F8: its serial devices are known and its camera scan has
// ended (the hardware log's lines since `logBefore`), and no box or splash of its start shows.
// Boxes are answered: the offer of a dark signature with its Yes, any other with Return (a first
// start's "new file created"). The main window, or 0 (why in `failure`).
Window WaitReady(Screen& screen, pid_t pid, const Place& place, std::size_t lensBefore, std::size_t scansBefore,
                 double patienceMs, std::string& failure)
{
    const double deadline = NowMs() + patienceMs;
    double nextLook = 0;
    while (NowMs() < deadline) {
        if (Ended(pid)) {
            failure = "the program ended before it was ready";
            return 0;
        }
        const std::string log = ReadFile(place.HardwareLog());
        const bool up = Occurrences(log, "Lens Focal") > lensBefore && Occurrences(log, kScanEnd) > scansBefore;
        if (!up && NowMs() < nextLook) {
            SleepMs(100);
            continue;
        }
        nextLook = NowMs() + 500.0;
        bool shown = false;
        for (const Screen::Client& c : screen.ClientsOf(pid)) {
            if (c.splash)
                shown = true;
            if (!c.box)
                continue;
            shown = true;
            if (screen.Focus(c.id)) {
                if (c.title.find("Dynamic Dark") != std::string::npos)
                    screen.Press({XK_Alt_L, XK_y});
                else
                    screen.Press({XK_Return});
            }
        }
        if (up && !shown)
            if (const Window main = screen.MainWindowOf(pid))
                return main;
        SleepMs(100);
    }
    failure = "the program was not ready in time; its windows: " + Windows(screen, pid);
    return 0;
}

// Waits until the program's processor time grows by less than 10 % of one processor over two
// seconds (what its start or the folder's views left to do is done; at rest the program's window
// thread alone takes about 5 %), for at most patienceMs.
bool WaitSettled(pid_t pid, double patienceMs)
{
    const double deadline = NowMs() + patienceMs;
    double before = ProcessCpuMs(pid);
    while (NowMs() < deadline) {
        SleepMs(2000);
        const double now = ProcessCpuMs(pid);
        if (now < 0)
            return false;
        if (now - before < 200.0)
            return true;
        before = now;
    }
    return false;
}

// What the benchmark is doing, on its standard error.
void Say(const char* what, double since)
{
    std::fprintf(stderr, "capture_window: %s (%.1f s)\n", what, (NowMs() - since) / 1e3);
}

// Copies a folder: files of 8 MB and more (the program, the dark signature, which the program
// only reads) are linked, the rest copied.
void CopyTree(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(from)) {
        const fs::path target = to / fs::relative(e.path(), from);
        if (e.is_directory()) {
            fs::create_directories(target);
        } else if (e.is_regular_file()) {
            std::error_code linked;
            if (e.file_size() >= (8u << 20))
                fs::create_hard_link(e.path(), target, linked);
            if (e.file_size() < (8u << 20) || linked)
                fs::copy_file(e.path(), target, fs::copy_options::overwrite_existing);
        }
    }
}

// Where every program runs, one at a time: its preferences keep the folders of its first start
// (the working folder, the data folders) by their whole path, so the seed is made there too.
Place Live()
{
    return PlaceAt(Root() / "live");
}

// The seed: the program after one first start on the back, made once.
bool EnsureSeed(Screen& screen, std::string& failure)
{
    if (fs::exists(Root() / "seed" / "ready"))
        return true;
    fs::remove_all(Root() / "seed");
    const Place seed = Live();
    fs::remove_all(seed.root);
    fs::create_directories(seed.Pictures());
    fs::create_directories(seed.program);
    fs::create_directories(seed.runtime);
    fs::permissions(seed.runtime, fs::perms::owner_all);
    const fs::path built = BuiltProgram();
    if (!fs::exists(built)) {
        failure = "the program is not built: " + built.string();
        return false;
    }
    fs::copy_file(built, seed.program / "lorvex");
    // The first start's dark signature series passes at once on a faster device clock: only the
    // seed is started so.
    const pid_t pid = StartProgram(seed, {"LORVEX_SIM_CLOCK=10", "LORVEX_SIM_DARK_EXPOSURE_WAIT=0"},
                                   seed.root / "first-start.log");
    Window main = WaitReady(screen, pid, seed, 0, 0, 20 * 60000.0, failure);
    // The dark signature it took is written whole before the program is ended.
    if (main != 0 && !WaitSettled(pid, 20 * 60000.0)) {
        failure = "the first start did not settle";
        main = 0;
    }
    const bool ended = EndProgram(pid);
    if (main == 0)
        return false;
    if (!ended) {
        failure = "the first start did not end normally";
        return false;
    }
    fs::remove_all(seed.runtime);
    std::ofstream(seed.root / "ready") << "seed\n";
    fs::rename(seed.root, Root() / "seed");
    return true;
}

fs::path MasterPath(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "m%02d.dng", i);
    return Root() / "masters" / name;
}

bool EnsureMasters()
{
    fs::create_directories(Root() / "masters");
    for (int i = 0; i < kMasters; ++i)
        if (!fs::exists(MasterPath(i)) && !LXBenchWriteViewFrame(wxString::FromUTF8(MasterPath(i).string()), 480, 320, i))
            return false;
    return true;
}

struct CaptureRun {
    std::string failure;
    double longestGap = 0, idleGap = 0, frame = -1, picture = -1, durable = 0, firstDurable = 0, serverTrip = 0;
    int pings = 0, late = 0;
};

// One program: started from the seed, settled, captured with, ended.
CaptureRun Capture(Screen& screen, int scenario, int pictures)
{
    CaptureRun result;
    const Place place = Live();
    fs::remove_all(place.root);
    const Place seed = PlaceAt(Root() / "seed");
    CopyTree(seed.home, place.home);
    CopyTree(seed.program, place.program);
    fs::create_directories(place.Pictures());
    fs::create_directories(place.runtime);
    fs::permissions(place.runtime, fs::perms::owner_all);
    std::set<std::string> before;
    for (const fs::directory_entry& e : fs::directory_iterator(place.Pictures()))
        before.insert(e.path().filename().string());
    for (int i = 0; i < pictures; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "pic_%05d.dng", i + 1);
        fs::copy_file(MasterPath(i % kMasters), place.Pictures() / name);
        before.insert(name);
    }
    // The simulated back notes each frame it delivers in this file, a line a frame, as it hands
    // the frame over: F8 to the frame is the back's part, the rest the program's.
    const fs::path frameLog = place.root / "frames.txt";
    std::ofstream(frameLog).flush();
    std::vector<std::string> extra = {"LORVEX_SIM_FRAME_LOG=" + frameLog.string()};
    if (scenario == 3)
        extra.push_back("LORVEX_SIM_CLOCK=1000");
    int expected = scenario == 1 ? 5 : 1;
    if (scenario == 2) {
        // Capture > Use N-Shot Table, as the program keeps it; the built-in tables are made for
        // the darkened studio.
        std::string prefs = ReadFile(place.Prefs());
        if (prefs.size() <= offsetof(lxStatePrefs, m_useNShotTable)) {
            result.failure = "the seed has no preferences";
            return result;
        }
        prefs[offsetof(lxStatePrefs, m_useNShotTable)] = 1;
        std::ofstream(place.Prefs(), std::ios::binary | std::ios::trunc) << prefs;
        extra.push_back("LORVEX_SIM_STUDIO=dark");
        expected = 6;
    }
    const std::string log = ReadFile(place.HardwareLog());
    const double started = NowMs();
    const pid_t pid = StartProgram(place, extra, place.root / "program.log");
    const Window main = WaitReady(screen, pid, place, Occurrences(log, "Lens Focal"), Occurrences(log, kScanEnd),
                                  10 * 60000.0, result.failure);
    auto finish = [&] {
        if (!EndProgram(pid) && result.failure.empty())
            result.failure = "the program did not end normally at SIGTERM";
        if (!result.failure.empty()) {
            const std::string out = ReadFile(place.root / "program.log");
            result.failure += "; the end of its output: " + out.substr(out.size() > 600 ? out.size() - 600 : 0);
        }
        // A failed program's folder stays for a look until the next one starts.
        if (result.failure.empty())
            fs::remove_all(place.root);
    };
    if (main == 0) {
        finish();
        return result;
    }
    Say("the program is ready for F8", started);
    if (!WaitSettled(pid, 10 * 60000.0)) {
        result.failure = "the program did not settle";
        finish();
        return result;
    }
    Say("the program has settled", started);
    FinalNames names(place.Pictures(), before);
    Pinger pinger(main);
    if (!names.Ok() || !pinger.Start() || !screen.Focus(main)) {
        result.failure = "no watch on the pictures, no pinging connection, or no focus for the main window";
        finish();
        return result;
    }
    // LORVEX_BENCH_PERF=FILE: where the window's thread spends the capture, recorded by perf
    // (sampled call stacks of that thread alone) into FILE, for `perf report -i FILE`.
    pid_t perf = 0;
    if (const char* out = std::getenv("LORVEX_BENCH_PERF"); out != nullptr && *out != '\0') {
        perf = ::fork();
        if (perf == 0) {
            const std::string tid = std::to_string(pid);
            ::execlp("perf", "perf", "record", "-q", "-F", "997", "--call-graph", "dwarf,16384", "-t", tid.c_str(),
                     "-o", out, static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    const double restFrom = NowMs();
    SleepMs(1000);
    const std::string titleBefore = screen.Title(main);
    std::error_code sized;
    const std::uintmax_t framesBefore = fs::file_size(frameLog, sized);
    const double f8 = NowMs();
    result.idleGap = pinger.Between(restFrom + 50.0, f8).longest;
    const int presses = scenario == 1 ? 5 : 1;
    int pressed = 0;
    const double deadline = f8 + 10 * 60000.0;
    double lastSeen = -1;
    while (NowMs() < deadline && !Ended(pid)) {
        const double now = NowMs();
        if (pressed < presses && now >= f8 + 1000.0 * pressed) {
            if (pressed > 0 && !screen.Focus(main)) {
                result.failure = "the main window lost the focus between the presses";
                break;
            }
            screen.Press({XK_F8});
            ++pressed;
        }
        if (result.frame < 0 && fs::file_size(frameLog, sized) > framesBefore && !sized)
            result.frame = NowMs() - f8;
        if (result.picture < 0) {
            const std::string title = screen.Title(main);
            const std::string shown = title.substr(title.find_last_of('/') == std::string::npos ? 0 : title.find_last_of('/') + 1);
            if (title != titleBefore && EndsWithDng(shown) && before.count(shown) == 0)
                result.picture = NowMs() - f8;
        }
        const std::vector<double>& durable = names.Poll();
        if (static_cast<int>(durable.size()) >= expected && pressed == presses) {
            if (lastSeen < 0)
                lastSeen = durable.back();
            // A second more of pings after the last; a title that never names the picture is
            // given half a minute.
            if ((result.picture >= 0 && now > lastSeen + 1000.0) || now > lastSeen + 30000.0)
                break;
        }
        SleepMs(2);
    }
    const double end = NowMs();
    Say("the capture has ended", f8);
    const Pinger::Gaps gaps = pinger.Between(f8, end);
    const int answered = pinger.Answered();
    result.serverTrip = pinger.LongestServerTrip();
    pinger.Stop();
    if (perf > 0) {
        ::kill(perf, SIGINT);
        ::waitpid(perf, nullptr, 0);
    }
    const std::vector<double>& durable = names.Poll();
    if (result.failure.empty() && static_cast<int>(durable.size()) < expected)
        result.failure = "the capture made " + std::to_string(durable.size()) + " of " + std::to_string(expected) +
                         " DNGs; its windows: " + Windows(screen, pid);
    else if (result.failure.empty() && result.picture < 0)
        result.failure = "the main window's title never named the new picture (it is \"" + screen.Title(main) + "\")";
    else if (result.failure.empty() && answered == 0)
        result.failure = "the window answered no ping";
    if (result.failure.empty()) {
        result.longestGap = gaps.longest;
        result.pings = gaps.pings;
        result.late = gaps.late;
        result.firstDurable = durable.front() - f8;
        result.durable = durable[static_cast<std::size_t>(expected) - 1] - f8;
    }
    finish();
    return result;
}

void BM_CaptureWindow(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("No DISPLAY: run under scripts/with-own-display.");
        return;
    }
    Screen screen;
    if (!screen.Open()) {
        state.SkipWithError("the display could not be opened");
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(screen.Dpy(), &event, &error, &major, &minor)) {
        state.SkipWithError("the display has no XTest");
        return;
    }
    std::string failure;
    if (!EnsureSeed(screen, failure)) {
        state.SkipWithError(("the seed could not be made: " + failure).c_str());
        return;
    }
    if (!EnsureMasters()) {
        state.SkipWithError("the pictures could not be made");
        return;
    }
    const int scenario = static_cast<int>(state.range(0));
    const int pictures = static_cast<int>(state.range(1));
    CaptureRun last;
    for (auto _ : state) {
        last = Capture(screen, scenario, pictures);
        if (!last.failure.empty()) {
            state.SkipWithError(last.failure.c_str());
            return;
        }
        state.SetIterationTime(last.longestGap / 1e3);
    }
    state.counters["longest_gap_ms"] = last.longestGap;
    state.counters["idle_gap_ms"] = last.idleGap;
    state.counters["frame_ms"] = last.frame;
    state.counters["picture_ms"] = last.picture;
    state.counters["durable_ms"] = last.durable;
    state.counters["first_durable_ms"] = last.firstDurable;
    state.counters["server_rtt_ms"] = last.serverTrip;
    state.counters["pings"] = last.pings;
    state.counters["late_pings"] = last.late;
}
BENCHMARK(BM_CaptureWindow)
    ->ArgsProduct({{0, 1, 2, 3}, {0, kFolderPictures}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    // Two connections on two threads; an error on either (a window gone while it is looked at
    // or pinged) is not fatal to the benchmark: what it finds or misses is checked.
    XInitThreads();
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
