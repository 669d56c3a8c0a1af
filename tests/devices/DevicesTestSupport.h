#pragma once
// Shared pieces of the device tests: a device clock speed-up that is undone, raw pseudo-terminal
// pairs, a simulated lens behind a COM link, and the hardware log.

#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXLogs.h"
#include "common/LXTestSupport.h"
#include "ground/platform/LXComPorts.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXLensPtyHost.h"
#include "ground/platform/LXNarrowText.h"

// The clock speed of tests that wait for the simulator's replies: a 1000 ms time-out leaves 250 ms
// of real time for a reply, enough on a loaded machine. Tests that only wait out time-outs run
// faster.
constexpr double kLXReplySpeed = 4;

// Runs the device clock at a speed for the scope's life.
class LXClockSpeed {
public:
    explicit LXClockSpeed(double speed) { LXSetDeviceClockSpeed(speed); }
    ~LXClockSpeed() { LXSetDeviceClockSpeed(1.0); }
    LXClockSpeed(const LXClockSpeed&) = delete;
    LXClockSpeed& operator=(const LXClockSpeed&) = delete;
};

// Writes bytes to the far side of a pseudo-terminal.
inline void LXWriteMaster(int master, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
        ASSERT_GT(n, 0) << "the pseudo-terminal took nothing";
        done += static_cast<std::size_t>(n);
    }
}

// Reads what has reached the far side, waiting up to waitMs of real time for the first byte.
inline std::string LXReadMaster(int master, int waitMs = 2000)
{
    std::string got;
    pollfd p{master, POLLIN, 0};
    int wait = waitMs;
    while (::poll(&p, 1, wait) > 0 && (p.revents & POLLIN)) {
        char buf[1024];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, static_cast<std::size_t>(n));
        wait = 50;
    }
    return got;
}

inline std::string LXReadFile(const wxString& path)
{
    std::ifstream f(path.fn_str(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A lens's program: 16 blocks of text, each filled with 0xFF to 16 bytes.
inline LXLensSimulator::Program ProgramOf(const std::vector<std::string>& texts)
{
    LXLensSimulator::Program p;
    p.fill(0xFF);
    for (std::size_t b = 0; b < texts.size(); ++b)
        for (std::size_t i = 0; i < texts[b].size() && i < 16; ++i)
            p[b * 16 + i] = static_cast<std::uint8_t>(texts[b][i]);
    return p;
}

// The texts of the simulated lens's default program, block by block.
inline const std::vector<std::string> kDefaultTexts = {
    "Copal-0", "AutoStop", "390525", "0000001600060000", "00ABf45", "0D11f2.8", "HyperSpectral",
    "UV-IR_APOCHROMAT", "390525", "120", "", "", "", "", "", "ZPAS"};

// A simulated lens behind the link COM1 of a private serial folder, and the application's
// device state as start-up leaves it. The hardware log goes to the test's program folder.
class LXLensTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        LXApp& app = wxGetApp();
        app.m_baseFolder = m_programFolder + "/";
        wxString err;
        app.InitShutterTables(err);
        app.m_triggerCount = 0;
        app.m_shutterArmed = 0;
        app.m_holdShutterOpen = 0;
        app.m_useNShotTable = 0;
        app.shutterCount = 0;
        std::string error;
        ASSERT_TRUE(m_host.Start(error)) << error;
        m_ports = TempPath("ports");
        std::filesystem::create_directories(m_ports.utf8_string());
        std::filesystem::create_symlink(m_host.SlavePath(), (m_ports + "/COM1").utf8_string());
        LXSetSerialFolderOverride(m_ports.utf8_string());
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        app.m_shutterPort.reset();
        app.m_shutterCom = -1;
        app.m_triggerCount = 0;
        app.m_shutterArmed = 0;
        app.m_holdShutterOpen = 0;
        m_host.Stop();
        LXSetSerialFolderOverride(std::string());
        LXSetDeviceClockSpeed(1.0);
        LXTempDirTest::TearDown();
    }

    LXLensSimulator& Sim() { return m_host.Simulator(); }

    // Forgets the commands received so far (once every byte written has arrived).
    void Clear()
    {
        EXPECT_TRUE(m_host.WaitIdle());
        Sim().ClearTranscript();
    }

    // The commands the simulator received, in order (once every byte written has arrived).
    std::vector<std::string> Commands()
    {
        EXPECT_TRUE(m_host.WaitIdle());
        std::vector<std::string> out;
        for (const auto& e : m_host.SharedSimulator()->Transcript())
            out.push_back(e.command);
        return out;
    }

    int Count(const std::string& command)
    {
        int n = 0;
        for (const std::string& c : Commands())
            n += c == command ? 1 : 0;
        return n;
    }

    std::string HardwareLog() const
    {
        wxString folder;
        if (!GetDailyLogsFolder(folder, wxGetApp().m_baseFolder))
            return std::string();
        return LXReadFile(folder + "ZPhardware.txt");
    }

    LXLensPtyHost m_host;
    wxString m_ports;
};
