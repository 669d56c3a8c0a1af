// lorvex_lenssim: the simulated serial lens on standard input and output, for socat:
//
//   socat PTY,link=/tmp/ports/COM1,raw,echo=0 EXEC:"lorvex_lenssim --programmed"
//
// Options:
//   --identity=TEXT   the identity text (default "Serial lens simulator")
//   --programmed      start with the default shutter program (else unprogrammed, all 0xFF)
//   --silent          answer nothing;  --err  answer "Err";  --lf-only  end replies in "\n" only
//   --late=MS         answer MS milliseconds late
//   --idle-exit=MS    end after MS milliseconds without input (default: run until end of input)
// It ends at the end of its input. Exit status 0, or 2 for an unknown option.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "engine/devices/LXShutterBlocks.h"
#include "ground/platform/LXLensSimulator.h"

namespace {

bool WriteAll(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(1, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    LXLensSimulator sim;
    LXLensFaults faults;
    double idleExitMs = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--identity=", 0) == 0)
            sim.SetIdentity(a.substr(11));
        else if (a == "--programmed")
            sim.SetProgram(LXDefaultShutterProgramBytes());
        else if (a == "--silent")
            faults.silent = true;
        else if (a == "--err")
            faults.replyErr = true;
        else if (a == "--lf-only")
            faults.lfOnly = true;
        else if (a.rfind("--late=", 0) == 0)
            faults.lateMs = std::atof(a.c_str() + 7);
        else if (a.rfind("--idle-exit=", 0) == 0)
            idleExitMs = std::atof(a.c_str() + 12);
        else {
            std::fprintf(stderr, "lorvex_lenssim: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    sim.SetFaults(faults);

    auto lastInput = std::chrono::steady_clock::now();
    bool inputOpen = true;
    for (;;) {
        int timeoutMs = 20;
        if (const auto due = sim.NextDue()) {
            const auto left = LXDeviceToReal(*due) - std::chrono::steady_clock::now();
            timeoutMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count());
            timeoutMs = timeoutMs < 0 ? 0 : (timeoutMs > 20 ? 20 : timeoutMs);
        }
        pollfd p{0, POLLIN, 0};
        const int r = inputOpen ? ::poll(&p, 1, timeoutMs) : 0;
        if (r < 0 && errno != EINTR)
            return 1;
        if (r > 0) {
            char buf[4096];
            const ssize_t n = ::read(0, buf, sizeof buf);
            if (n > 0) {
                sim.Receive(buf, static_cast<std::size_t>(n));
                lastInput = std::chrono::steady_clock::now();
            } else if (n == 0 || errno != EINTR) {
                inputOpen = false;
            }
        }
        if (!WriteAll(sim.TakeDue()))
            return 0;
        if (!inputOpen && !sim.NextDue())
            return 0;
        if (sim.HungUp())
            return 0;
        if (idleExitMs >= 0 && !sim.NextDue() &&
            std::chrono::steady_clock::now() - lastInput > std::chrono::duration<double, std::milli>(idleExitMs))
            return 0;
        if (!inputOpen)
            ::usleep(1000);
    }
}
