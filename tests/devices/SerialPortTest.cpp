// The serial port layer on pseudo-terminal pairs: the reply reader, timed writes, line settings,
// exclusive opens and the COM table.
#include <cstdlib>
#include <filesystem>

#include "PtyPortSupport.h"

namespace {

namespace fs = std::filesystem;

class SerialPortLayer : public LXPtyPortTest {
protected:
    void TearDown() override
    {
        LXSetSerialFolderOverride(std::string());
        LXPtyPortTest::TearDown();
    }

    // A private serial folder whose links name the given targets (COM name -> path).
    void Links(const std::vector<std::pair<std::string, std::string>>& links)
    {
        const std::string folder = TempPath("ports").utf8_string();
        fs::create_directories(folder);
        for (const auto& [name, target] : links)
            fs::create_symlink(target, folder + "/" + name);
        LXSetSerialFolderOverride(folder);
    }
};

struct ReadCase {
    const char* name;
    std::string input;     // what the device sends, all of it before the read starts
    const char* end;
    int result;            // of ReadUntilEnd
    std::string stored;    // the bytes handed back
    std::string leftover;  // what the next read finds
};

TEST_F(SerialPortLayer, ReadUntilEndTable)
{
    // Every byte is on the line before the read begins; a time-out still leaves real time enough to
    // read 700 bytes one at a time on a loaded machine.
    LXClockSpeed speed(kLXReplySpeed);
    const ReadCase cases[] = {
        {"CR LF reply: the carriage return is data, a byte after the line feed stays unread",
         "5: AB\r\nX", "\n", 1, "5: AB\r", "X"},
        {"more than 512 bytes without an end string arrive whole until the time-out",
         std::string(700, 'a'), "\n", 0, std::string(700, 'a'), ""},
        {"two-character end string: a partial first character is dropped, the next byte read again",
         "\rx\r\n", "\r\n", 1, "x", ""},
        {"a repeated first character restarts the match", "a\r\r\nb", "\r\n", 1, "a", "b"},
        {"a zero byte (quote 0) makes a following line feed data; the read ends by time-out",
         std::string("ab\0c\nd", 6), "\n", 0, std::string("ab\0c\nd", 6), ""},
        {"a second zero byte ends the quote", std::string("a\0b\0\nz", 6), "\n", 1, std::string("a\0b\0", 4), "z"},
        {"a silent device", "", "\n", 0, "", ""},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_port.Purge();
        LXWriteMaster(m_pty.Master(), c.input);
        std::string out = "old contents";
        EXPECT_EQ(m_port.ReadUntilEnd(out, c.end, 1000, '\0'), c.result);
        EXPECT_EQ(out, c.stored);
        EXPECT_EQ(out.c_str()[out.size()], '\0');
        std::string rest;
        m_port.ReadUntilEnd(rest, "\n", 100, '\x01');
        EXPECT_EQ(rest, c.leftover);
    }
}

TEST_F(SerialPortLayer, HangUpEndsReadsAndWritesAtOnce)
{
    // An unplugged adapter: the far side goes away. Neither call waits out its time-out or loops
    // (the fast clock only bounds the test if one did).
    LXClockSpeed speed(1000);
    m_pty.Close();
    std::string out;
    EXPECT_EQ(m_port.ReadUntilEnd(out, "\n", 1000000, '\0'), -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(m_port.WriteTimed("050540\n", 7, -1), 0);
}

TEST_F(SerialPortLayer, TimedWritesReachTheDevice)
{
    struct Case {
        long timeoutMs;
        const char* what;
    } cases[] = {{-1, "no time-out"}, {0, "0 allows 1 ms"}, {1000, "1000 ms"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m_port.WriteTimed("050540\n", 7, c.timeoutMs), 7);
        EXPECT_EQ(LXReadMaster(m_pty.Master()), "050540\n");
    }
}

TEST_F(SerialPortLayer, SettingsAndBaudRates)
{
    wxSerialPort fresh;
    EXPECT_STREQ(fresh.DescribeSettings(), "8N1 19200");
    EXPECT_STREQ(fresh.TypeName(), "wxSerialPort");

    EXPECT_EQ(m_port.SetBaud(14400), -1);
    EXPECT_EQ(m_port.Settings().baud, 19200) << "a refused rate leaves the port unchanged";
    EXPECT_EQ(m_port.SetBaud(9600), 0);
    EXPECT_STREQ(m_port.DescribeSettings(), "8N1 9600");
    EXPECT_EQ(m_port.SetBaud(921600), 0);

    SerialSettings odd;
    odd.parity = 2;
    odd.stopBits = 2;
    odd.wordLength = 7;
    wxSerialPort other;
    EXPECT_EQ(other.OpenPort(m_pty.SlavePath().c_str(), &odd), -1) << "the device is held";
    EXPECT_STREQ(other.DescribeSettings(), "7E2 19200") << "the settings were copied before the open";
}

TEST_F(SerialPortLayer, LinesBreakAndPurgeOnAPseudoTerminalNeverEndThePort)
{
    LXClockSpeed speed(kLXReplySpeed);
    EXPECT_EQ(m_port.RaiseLines(0x020), -1) << "bits that name neither DTR nor RTS";
    EXPECT_EQ(m_port.ToggleLines(LineCts), -1);
    // A pseudo-terminal has no modem lines and may refuse each of these; the port lives on.
    m_port.RaiseLines(LineDtr | LineRts);
    m_port.ClearLines(LineRts);
    m_port.ToggleLines(LineDtr);
    m_port.QueryLines();
    m_port.HoldBreak(0);
    EXPECT_EQ(m_port.Purge(), 0);
    EXPECT_TRUE(m_port.IsPortOpen());
    LXWriteMaster(m_pty.Master(), "5: \r\n");
    std::string out;
    EXPECT_EQ(m_port.ReadUntilEnd(out, "\n", 1000, '\0'), 1);
    EXPECT_EQ(out, "5: \r");
}

TEST_F(SerialPortLayer, FifoHolds255BytesAndDropsTheRest)
{
    fifo f(256);
    std::vector<std::uint8_t> bytes(300);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(f.PutBytes(bytes.data(), bytes.size()), 255u);
    EXPECT_EQ(f.PutBack(7), 0);
    std::uint8_t b = 0;
    EXPECT_EQ(f.TakeByte(b), 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(f.PutBack(7), 1) << "room again after a take";
    std::vector<std::uint8_t> out(400);
    EXPECT_EQ(f.TakeBytes(out.data(), out.size()), 255u);
    EXPECT_EQ(out[253], 254);
    EXPECT_EQ(out[254], 7);
    EXPECT_EQ(f.TakeByte(b), 0);
}

TEST_F(SerialPortLayer, OpenByComNumber)
{
    LXClockSpeed speed(50);
    m_port.ClosePort();
    Links({{"COM1", m_pty.SlavePath()}, {"COM2", TempPath("nothing-here").utf8_string()}});
    struct Case {
        int com;
        const char* error;  // empty: opens
    } cases[] = {
        {1, ""},
        {2, "Failed to open serial port COM2: error -1"},
        {7, "Failed to open serial port COM7: error -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.com);
        try {
            auto port = SerialDevice::Open(c.com);
            EXPECT_STREQ(c.error, "");
            EXPECT_TRUE(port->IsPortOpen());
            EXPECT_EQ(port->Settings().baud, 9600);
            // A held port refuses a second holder, in this process too (root included).
            try {
                SerialDevice::Open(c.com);
                ADD_FAILURE() << "a held port opened twice";
            } catch (const SerialDevice::Error& e) {
                EXPECT_STREQ(e.what(), "Failed to open serial port COM1: error -1");
            }
        } catch (const SerialDevice::Error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    // Released, it opens again.
    EXPECT_NO_THROW(SerialDevice::Open(1));
}

TEST_F(SerialPortLayer, ComTable)
{
    m_port.ClosePort();
    Links({{"COM10", m_pty.SlavePath()},
           {"COM3", m_pty.SlavePath()},
           {"COM1", m_pty.SlavePath()},
           {"COM0", m_pty.SlavePath()},
           {"COMx", m_pty.SlavePath()},
           {"ttyUSB0", m_pty.SlavePath()}});
    std::vector<std::string> names;
    for (const LXComPort& p : LXListComPorts())
        names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"COM1", "COM3", "COM10"}));
    EXPECT_EQ(LXComPortPath(2), "");
    EXPECT_EQ(LXSerialDevicePath("\\\\.\\COM3"), (TempPath("ports") + "/COM3").utf8_string());
    EXPECT_EQ(LXSerialDevicePath("\\\\.\\COM4"), "");
    EXPECT_EQ(LXSerialDevicePath("/dev/null"), "/dev/null");

    struct NameCase {
        const char* name;
        int number;
    } nameCases[] = {{"\\\\.\\COM12", 12}, {"COM3", 3}, {"COM0", -1}, {"COM", -1}, {"COM3a", -1}, {"/dev/ttyUSB0", -1}};
    for (const NameCase& c : nameCases)
        EXPECT_EQ(LXComNumberOfName(c.name), c.number) << c.name;

    // Without a serial folder, the USB adapters in number order, ttyUSB before ttyACM.
    const std::string dev = TempPath("dev").utf8_string();
    fs::create_directories(dev);
    for (const char* n : {"ttyACM0", "ttyUSB10", "ttyS0", "ttyUSB2", "ttyUSB", "ttyACM1"})
        std::ofstream(dev + "/" + n).put('x');
    std::vector<std::string> adapters;
    for (const std::string& p : LXUsbSerialAdapters(dev))
        adapters.push_back(fs::path(p).filename().string());
    EXPECT_EQ(adapters, (std::vector<std::string>{"ttyUSB2", "ttyUSB10", "ttyACM0", "ttyACM1"}));

    // The environment's folder counts when no override is set.
    LXSetSerialFolderOverride(std::string());
    const char* old = std::getenv("LORVEX_SERIAL_DIR");
    const std::string saved = old ? old : "";
    ::setenv("LORVEX_SERIAL_DIR", TempPath("ports").utf8_str(), 1);
    EXPECT_EQ(LXListComPorts().size(), 3u);
    if (old)
        ::setenv("LORVEX_SERIAL_DIR", saved.c_str(), 1);
    else
        ::unsetenv("LORVEX_SERIAL_DIR");
}

}  // namespace
