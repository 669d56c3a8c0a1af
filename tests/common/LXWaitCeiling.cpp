#include "common/LXWaitCeiling.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

namespace {

using LXHeldClock = std::chrono::steady_clock;

// A small file of /proc read in one go ("" when it is gone).
std::string LXReadProcFile(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    // These files are read whole by one read when they fit the buffer.
    char buf[1024];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < sizeof buf)
            break;
    }
    ::close(fd);
    return text;
}

// Each thread's time in the run queue (ns) of process pid and of the processes it started, down
// the tree. A process that ends meanwhile simply drops out.
void LXCollectRunQueueWaits(pid_t pid, LXRunQueueWaits& waits, int depth)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (dir == nullptr)
        return;
    std::vector<pid_t> children;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9')
            continue;
        const pid_t tid = static_cast<pid_t>(std::atoi(e->d_name));
        const std::string task = tasks + "/" + e->d_name;
        // "<ns on a processor> <ns ready without one> <time slices>"
        unsigned long long running = 0, waiting = 0;
        if (std::sscanf(LXReadProcFile(task + "/schedstat").c_str(), "%llu %llu", &running, &waiting) == 2)
            waits[tid] = waiting;
        const std::string started = LXReadProcFile(task + "/children");
        for (const char* p = started.c_str(); *p != '\0';) {
            char* end = nullptr;
            const long child = std::strtol(p, &end, 10);
            if (end == p)
                break;
            children.push_back(static_cast<pid_t>(child));
            p = end;
        }
    }
    ::closedir(dir);
    if (depth < 16)
        for (const pid_t child : children)
            LXCollectRunQueueWaits(child, waits, depth + 1);
}

struct LXHeldBackClock {
    std::mutex lock;
    LXRunQueueWaits waits;  // at the last look
    LXHeldClock::time_point lastLook{};
    bool looked = false;
    double heldMs = 0;
};

LXHeldBackClock& LXTheHeldBackClock()
{
    static LXHeldBackClock clock;
    return clock;
}

}  // namespace

double LXHeldBackOver(const LXRunQueueWaits& before, const LXRunQueueWaits& after, double intervalMs)
{
    unsigned long long most = 0;
    for (const auto& [tid, waited] : after) {
        // A thread first seen now (or a new one under the id of one that ended, whose count
        // starts again) waited all of its time since its start within the interval or before
        // it; the interval bounds it either way.
        const auto was = before.find(tid);
        const unsigned long long since = was == before.end() || waited < was->second ? waited : waited - was->second;
        most = std::max(most, since);
    }
    return std::min(intervalMs, static_cast<double>(most) / 1e6);
}

int LXTestProcessRoot()
{
    // with-own-display names itself; it counts only while it is this program's parent (a
    // program this one starts inherits the variable, but not the screen's processes).
    static const pid_t root = [] {
        const char* display = std::getenv("LORVEX_DISPLAY_PROCESS");
        const pid_t parent = display != nullptr ? static_cast<pid_t>(std::atoi(display)) : 0;
        return parent > 0 && parent == ::getppid() ? parent : ::getpid();
    }();
    return root;
}

double LXHeldBackMs(std::chrono::milliseconds fresh)
{
    LXHeldBackClock& c = LXTheHeldBackClock();
    const std::lock_guard<std::mutex> guard(c.lock);
    const LXHeldClock::time_point now = LXHeldClock::now();
    if (c.looked && now - c.lastLook < fresh)
        return c.heldMs;
    LXRunQueueWaits waits;
    LXCollectRunQueueWaits(LXTestProcessRoot(), waits, 0);
    if (c.looked)
        c.heldMs += LXHeldBackOver(c.waits, waits, std::chrono::duration<double, std::milli>(now - c.lastLook).count());
    c.waits = std::move(waits);
    c.lastLook = now;
    c.looked = true;
    return c.heldMs;
}

LXWaitCeiling::LXWaitCeiling(int ceilingMs)
    : m_start(LXHeldClock::now()), m_heldAtStart(LXHeldBackMs()), m_ceilingMs(ceilingMs)
{
}

bool LXWaitCeiling::Passed()
{
    const double onClock = std::chrono::duration<double, std::milli>(LXHeldClock::now() - m_start).count();
    // Looks during the wait keep each interval short, so that the most one thread waited in it
    // stays close to what held the test back.
    const double held = LXHeldBackMs() - m_heldAtStart;
    return onClock - held >= m_ceilingMs;
}

std::string LXWaitCeiling::Account()
{
    const double onClock = std::chrono::duration<double, std::milli>(LXHeldClock::now() - m_start).count();
    const double held = std::min(onClock, LXHeldBackMs(std::chrono::milliseconds(0)) - m_heldAtStart);
    return fmt::format("{:.1f} s on the clock, {:.1f} s of it held back by other work on the machine", onClock / 1000,
                       held / 1000);
}
