// Outside programs judge the port: stty reads the line settings the port programmed, and socat
// carries the bytes between the port and the lens simulator program and dumps every one of them.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "DevicesTestSupport.h"
#include "engine/devices/LXShutterProtocol.h"
#include "ground/platform/LXSystem.h"

namespace {

// The bytes socat's -x dump shows travelling from its first address (the port's side) to its
// second (the simulator).
std::string BytesToSimulator(const std::string& dump)
{
    std::string bytes;
    bool toSimulator = false;
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("> ", 0) == 0 || line.rfind("< ", 0) == 0) {
            toSimulator = line[0] == '>';
            continue;
        }
        if (!toSimulator || line.empty() || line[0] != ' ')
            continue;
        std::istringstream hex(line);
        std::string pair;
        while (hex >> pair)
            bytes.push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
    }
    return bytes;
}

class OutsideJudges : public LXLensTest {};

TEST_F(OutsideJudges, SttyReadsTheLineTheOpenProgrammed)
{
    LX_REQUIRE_TOOL("stty");
    LXClockSpeed fast(20);
    auto port = SerialDevice::Open(1);
    // The port holds the device exclusively; stty, run as root as the tests are, may still look.
    const LXToolResult r = LXRunTool({"stty", "-F", m_host.SlavePath(), "-a"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* setting : {"speed 9600 baud", " cs8", "-parenb", "-cstopb", "-icanon", "-echo ", "-isig",
                                "-opost", "-icrnl", "-ixon", "-crtscts", "min = 0", "time = 0"})
        EXPECT_NE(r.output.find(setting), std::string::npos) << setting << " in\n" << r.output;
}

TEST_F(OutsideJudges, SocatCarriesEachCommandByteForByte)
{
    LX_REQUIRE_TOOL("socat");
    const std::string simulator = (std::filesystem::path(LXExecutablePath().utf8_string()).parent_path().parent_path() /
                                   "lorvex_lenssim").string();
    ASSERT_TRUE(std::filesystem::exists(simulator)) << simulator;
    const std::string ports = TempPath("socat-ports").utf8_string();
    std::filesystem::create_directories(ports);
    LXSetSerialFolderOverride(ports);

    // socat ends when the simulator does: 1.5 s after the last byte it received.
    LXToolResult dump;
    std::thread socat([&] {
        dump = LXRunTool({"socat", "-x", "PTY,link=" + ports + "/COM1,raw,echo=0",
                          "EXEC:" + simulator + " --programmed --idle-exit=1500"});
    });
    const bool linked = LXPumpEventsUntil([&] { return std::filesystem::exists(ports + "/COM1"); }, 20000);
    // The link appears before the simulator program runs: probe until it answers.
    int warmUp = 0;
    if (linked) {
        wxSerialPort port;
        ASSERT_EQ(port.OpenPort("\\\\.\\COM1", nullptr), 0);
        while (warmUp < 20 && LXShutterExchange(port, "050540").okAt < 0)
            ++warmUp;
        ++warmUp;
    }
    if (linked) {
        LXClockSpeed replies(kLXReplySpeed);
        LXApp& app = wxGetApp();
        EXPECT_TRUE(app.CheckforSerialLens(1, "\\\\.\\COM1"));
        EXPECT_EQ(LXLoadNarrow(app.m_shutterName), "Copal-0 AutoStop");
        app.OpenSerialShutter();
        app.SetSerialAperture(0, false);
        app.ArmSerialShutter(0);
        app.DisarmSerialShutter();
        app.DisarmSerialShutter();
        app.ArmSerialShutter(115);
        app.DisarmSerialShutter();
        app.SetSerialShutterTime(5, false);
        app.SetSerialShutterTime(5, false);
        app.FireSerialShutter(5, false);
        app.m_triggerCount = 1;
        app.ArmSerialShutter(0);
        app.FireSerialShutter(5, false);
        app.SetSerialShutterTime(9, false);
        app.SetSerialAperture(9, true);
        app.m_triggerCount = 0;
        app.CloseSerialShutter();
    }
    socat.join();
    ASSERT_TRUE(linked) << dump.output;
    std::string expected;
    for (int i = 0; i < warmUp; ++i)
        expected += "050540\n";
    expected = expected + "050540\n050580\n050700\n050600\n" +                       // probe and identification
                                 "080000\n" +                                         // opened
                                 "020100\n" +                                         // aperture position 0
                                 "0A0100\n" + "\x1B\x1B\x1B" +                        // code 0, disarmed once
                                 "0A6F00\n" + "\x1B\x1B\x1B" +                        // code 115
                                 "0B0010\n" +                                         // 5 ms, once for two
                                 "070010\n" +                                         // fire 5 ms
                                 "080000\n";                                          // closed; the trigger
                                                                                      // silenced the rest
    EXPECT_EQ(BytesToSimulator(dump.output), expected) << dump.output;
}

}  // namespace
