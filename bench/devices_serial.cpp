// The serial port layer's cost.
//
//  - Waiting out a reply time-out on a silent pseudo-terminal: ReadUntilEnd (one-byte reads with
//    10 ms sleeps on the device clock) against a blocking poll() for the same time (CPU time).
//  - One shot command (the aperture command with its reply) against the simulated lens, against a
//    plain write of the same command and a blocking read of its reply on a raw descriptor.
//
// Run by hand: build/bench/devices_serial
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include <benchmark/benchmark.h>

#include "engine/devices/LXAppDevices.h"
#include "engine/devices/SerialPort.h"
#include "ground/platform/LXLensPtyHost.h"

namespace {

constexpr long kTimeoutMs = 100;

void BM_ReadUntilEndSilent(benchmark::State& state)
{
    LXPtyPair pty;
    std::string error;
    if (!pty.Open(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    wxSerialPort port;
    port.OpenPort(pty.SlavePath().c_str(), nullptr);
    std::string out;
    for (auto _ : state)
        benchmark::DoNotOptimize(port.ReadUntilEnd(out, "\n", kTimeoutMs, '\0'));
}
BENCHMARK(BM_ReadUntilEndSilent)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BlockingPollSilent(benchmark::State& state)
{
    LXPtyPair pty;
    std::string error;
    if (!pty.Open(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    for (auto _ : state) {
        pollfd p{fd, POLLIN, 0};
        benchmark::DoNotOptimize(::poll(&p, 1, static_cast<int>(kTimeoutMs)));
    }
    ::close(fd);
}
BENCHMARK(BM_BlockingPollSilent)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ShotCommand(benchmark::State& state)
{
    LXLensPtyHost host;
    std::string error;
    if (!host.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    LXAppDevices devices;
    devices.m_shutterPort = std::make_unique<wxSerialPort>();
    devices.m_shutterPort->OpenPort(host.SlavePath().c_str(), nullptr);
    std::int16_t position = 0;
    for (auto _ : state) {
        if (!devices.SetSerialAperture(position, true))
            state.SkipWithError("no reply");
        position = static_cast<std::int16_t>((position + 1) % 60);
    }
    devices.m_shutterPort.reset();
}
BENCHMARK(BM_ShotCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainWriteAndRead(benchmark::State& state)
{
    LXLensPtyHost host;
    std::string error;
    if (!host.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int fd = ::open(host.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    for (auto _ : state) {
        if (::write(fd, "020100\n", 7) != 7)
            state.SkipWithError("write failed");
        std::string reply;
        char c = 0;
        while (::read(fd, &c, 1) == 1 && c != '\n')
            reply.push_back(c);
        benchmark::DoNotOptimize(reply);
    }
    ::close(fd);
}
BENCHMARK(BM_PlainWriteAndRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
