// The real backends' bytes on the wire, through recording links: the MCP2210's HID reports and
// the CP210x's vendor requests, against tables worked out by hand from the chips' documents.
#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/devices/MCP2210v1.h"
#include "ground/platform/LXCp210xUsb.h"
#include "ground/platform/LXMcp2210Hid.h"

namespace {

using Bytes = std::vector<int>;

// The first bytes of a report (the rest must be zero).
Bytes Head(const LXMcpReport& r, std::size_t n)
{
    for (std::size_t i = n; i < r.size(); ++i)
        EXPECT_EQ(r[i], 0) << "byte " << i << " of command " << int(r[0]);
    return Bytes(r.begin(), r.begin() + static_cast<long>(n));
}

// A chip that answers every report as the data sheet says, and records them.
class ScriptedChip : public LXHidLink {
public:
    std::vector<LXMcpReport>* sent;
    std::deque<std::uint8_t> statuses;  // status bytes to answer with before 0x00
    int transferRounds = 2;             // answers until the SPI engine reports it has finished
    int round = 0;

    bool Exchange(const LXMcpReport& out, LXMcpReport& in) override
    {
        sent->push_back(out);
        in.fill(0);
        in[0] = out[0];
        if (!statuses.empty()) {
            in[1] = statuses.front();
            statuses.pop_front();
            return true;
        }
        switch (out[0]) {
        case 0x20:
            in[17] = 0x05;  // the chip's own switches, which the set must keep
            in[18] = 0x00;
            break;
        case 0x42:
            ++round;
            in[2] = round == transferRounds ? 2 : 0;
            in[3] = round == transferRounds ? 0x10 : 0x20;
            in[4] = 0xAA;
            in[5] = 0x55;
            break;
        case 0x12:
            in[4] = 0x03;
            in[5] = 0x01;
            break;
        case 0x30:
            in[4] = out[4];
            in[5] = out[5];
            break;
        default:
            break;
        }
        return true;
    }
    bool Manufacturer(std::u16string& text) override
    {
        text = u"Maker 4CV";
        return true;
    }
    bool Product(std::u16string& text) override
    {
        text = u"Vantik Panel";
        return true;
    }
};

class OneChip : public LXHidProvider {
public:
    std::vector<LXMcpReport> sent;
    ScriptedChip* chip = nullptr;
    int Count() override { return 1; }
    std::unique_ptr<LXHidLink> Open(int index, int& error) override
    {
        if (index != 0) {
            error = -101;
            return nullptr;
        }
        auto c = std::make_unique<ScriptedChip>();
        c->sent = &sent;
        chip = c.get();
        return c;
    }
};

TEST(RealBridgeEncoding, TheDriverReachesTheChipAsItsReportsSay)
{
    auto provider = std::make_shared<OneChip>();
    auto library = LXMakeMcp2210OverHid(provider);
    MCP2210v1 driver(*library);
    ASSERT_EQ(driver.Open(3000000), 0);
    const std::uint8_t index[1] = {0};
    ASSERT_EQ(driver.LightsOff(1, index), 0);
    ASSERT_EQ(provider->sent.size(), 5u);
    // Get the chip settings, then set them: GP0 GPIO, GP6 its interrupt function, the others chip
    // selects; default output and direction 0x01FE (nine pins); bytes 17-18 as the chip had them.
    EXPECT_EQ(Head(provider->sent[0], 1), (Bytes{0x20}));
    EXPECT_EQ(Head(provider->sent[1], 19),
              (Bytes{0x21, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 1, 1, 0xFE, 0x01, 0xFE, 0x01, 0x05, 0x00}));
    // SPI settings: 3,000,000 bit/s = 0x002DC6C0, idle chip selects 0x01FF, active 0x01EF, no
    // delays, two bytes per transfer, mode 0.
    EXPECT_EQ(Head(provider->sent[2], 21), (Bytes{0x40, 0, 0, 0, 0xC0, 0xC6, 0x2D, 0x00, 0xFF, 0x01, 0xEF, 0x01, 0, 0,
                                                  0, 0, 0, 0, 0x02, 0x00, 0x00}));
    // The switch-off: two data bytes, then an empty report until the engine has finished.
    EXPECT_EQ(Head(provider->sent[3], 6), (Bytes{0x42, 2, 0, 0, 0xA0, 0x00}));
    EXPECT_EQ(Head(provider->sent[4], 2), (Bytes{0x42, 0}));

    provider->sent.clear();
    const std::uint8_t values[1] = {1};
    ASSERT_EQ(driver.SetGpio(1, index, values), 0);
    ASSERT_EQ(provider->sent.size(), 2u);
    EXPECT_EQ(Head(provider->sent[0], 6), (Bytes{0x32, 0, 0, 0, 0x00, 0x00})) << "every pin an output";
    EXPECT_EQ(Head(provider->sent[1], 6), (Bytes{0x30, 0, 0, 0, 0x01, 0x00}));

    provider->sent.clear();
    std::uint32_t count = 0;
    ASSERT_EQ(library->InterruptCount(driver.m_handles[0].Get(), &count, 0), 0);
    EXPECT_EQ(count, 0x0103u);
    EXPECT_EQ(Head(provider->sent[0], 2), (Bytes{0x12, 0x00})) << "read, then count afresh";

    char16_t text[64];
    ASSERT_EQ(library->Product(driver.m_handles[0].Get(), text), 0);
    EXPECT_EQ(std::u16string(text), u"Vantik Panel");
}

TEST(RealBridgeEncoding, BusyAndRefusedAnswers)
{
    auto provider = std::make_shared<OneChip>();
    auto library = LXMakeMcp2210OverHid(provider);
    MCP2210v1 driver(*library);
    ASSERT_EQ(driver.Open(100000), 0);
    const std::uint8_t index[1] = {0};
    // A busy engine gets the same report again; a bus held by another master is a failure.
    provider->chip->statuses = {0xF8, 0xF8};
    ASSERT_EQ(driver.PanelsOn(1, index, 1), 0);
    ASSERT_GE(provider->sent.size(), 3u);
    EXPECT_EQ(Head(provider->sent[2], 6), (Bytes{0x42, 2, 0, 0, 0xA8, 0x00}));
    provider->chip->statuses = {0xF7};
    EXPECT_EQ(driver.PanelsOn(1, index, 1), -1);
    EXPECT_EQ(library->TransferSpi(nullptr, nullptr, nullptr, nullptr, nullptr, 0), kLXMcpInvalidHandle);
}

// A USB device's control requests, recorded, with scripted answers.
class RecordingUsb : public LXUsbControlLink {
public:
    struct Request {
        int type, request, value, index, length;
        bool operator==(const Request&) const = default;
    };
    std::vector<Request>* log;
    int result = -1;  // -1: the full length
    std::uint8_t byte = 0;

    int Control(std::uint8_t type, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                std::uint8_t* data, std::uint16_t length) override
    {
        log->push_back({type, request, value, index, length});
        if (data != nullptr && length > 0)
            data[0] = byte;
        return result == -1 ? length : result;
    }
};

TEST(RealBridgeEncoding, CP210xVendorRequests)
{
    std::vector<RecordingUsb::Request> log;
    auto link = std::make_unique<RecordingUsb>();
    RecordingUsb* usb = link.get();
    usb->log = &log;
    LXCp210xUsb bridge(std::move(link), "Wheel", "W123");

    usb->byte = 0x0E;  // GPIO1-3 high, the busy line among them
    std::uint16_t latch = 0;
    ASSERT_EQ(bridge.ReadLatch(latch), 0);
    EXPECT_EQ(latch, 0x000E);
    ASSERT_EQ(bridge.WriteLatch(0x0002, 0x0000), 0);
    ASSERT_EQ(bridge.WriteLatch(0x0008, 0x0008), 0);
    usb->byte = 4;
    std::uint8_t part = 0;
    ASSERT_EQ(bridge.PartNumber(part), 0);
    EXPECT_EQ(part, 4);
    using R = RecordingUsb::Request;
    EXPECT_EQ(log, (std::vector<R>{{0xC0, 0xFF, 0x00C2, 0, 1},
                                   {0x40, 0xFF, 0x37E1, 0x0002, 0},
                                   {0x40, 0xFF, 0x37E1, 0x0808, 0},
                                   {0xC0, 0xFF, 0x370B, 0, 1}}));

    const std::pair<int, int> failures[] = {{-9, 9}, {-255, 255}, {-3, 3}, {0, 3}};
    for (auto [result, status] : failures) {
        usb->result = result;
        EXPECT_EQ(bridge.ReadLatch(latch), status) << result;
        EXPECT_EQ(bridge.PartNumber(part), status) << result;
    }
    std::string text;
    bridge.SerialString(text);
    EXPECT_EQ(text, "W123");
}

TEST(RealBridgeEncoding, TheUsbDeviceBehindATty)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("lorvex-sys-" + std::to_string(::getpid()));
    const std::filesystem::path device = root / "devices/pci0000:00/usb1/1-2";
    std::filesystem::create_directories(device / "1-2:1.0/ttyUSB3");
    std::filesystem::create_directories(root / "class/tty/ttyUSB3");
    std::ofstream(device / "idVendor") << "10c4\n";
    std::ofstream(device / "busnum") << "1\n";
    std::filesystem::create_directory_symlink(device / "1-2:1.0/ttyUSB3", root / "class/tty/ttyUSB3/device");
    EXPECT_EQ(LXUsbDeviceOfTty("/dev/ttyUSB3", root.string()), std::filesystem::canonical(device).string());
    EXPECT_EQ(LXUsbDeviceOfTty("/dev/ttyUSB4", root.string()), "");
    std::filesystem::remove_all(root);
}

}  // namespace
