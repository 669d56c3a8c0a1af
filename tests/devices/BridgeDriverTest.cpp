// The USB-SPI bridge driver against simulated bridges: what each operation sends, byte for byte,
// how it waits, and how each failure becomes a result code.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DevicesTestSupport.h"
#include "engine/devices/MCP2210v1.h"
#include "ground/platform/LXMcp2210Sim.h"

namespace {

// A driver over its own simulated bridges, each a panel with `groups` groups.
class BridgeDriver : public LXTempDirTest {
protected:
    void SetUp() override
    {
        // The clock speed is set through a free function, so it outlives the fixture object.
        // TearDown therefore puts it back to 1, or later tests in the same process would run at
        // 50.
        LXTempDirTest::SetUp();
        LXSetDeviceClockSpeed(50);
    }
    void TearDown() override
    {
        // The driver goes first, while the simulated bridges, the temporary directory and the
        // raised clock speed are all still there for whatever its destructor does.
        m_driver.reset();
        LXSetDeviceClockSpeed(1);
        LXTempDirTest::TearDown();
    }

    // Adds the bridges before the driver opens, because Open counts what is attached at that
    // moment. A second call in one test would add to the bridges already in m_sim, so call it
    // once. The returned reference is valid until TearDown.
    MCP2210v1& Open(int bridges)
    {
        for (int i = 0; i < bridges; ++i)
            m_sim.AddBridge(u"Vantik Panel", u"Maker");
        m_driver = std::make_unique<MCP2210v1>(m_sim);
        EXPECT_EQ(m_driver->Open(100000), 0);
        return *m_driver;
    }
    // The transfers since the last ClearTranscripts as hex pairs of command and data, so level 20
    // on channel 1 reads "F1 14". A bridge that was sent nothing gives an empty string.
    std::string Sent(int bridge) const { return m_sim.Bridge(bridge)->TranscriptText(); }

    // Declared before m_driver, which refers to it: members are destroyed in reverse order, so the
    // driver can never outlive its bridges.
    LXMcp2210Sim m_sim;
    std::unique_ptr<MCP2210v1> m_driver;
};

TEST_F(BridgeDriver, OpenCountsAndOpensEveryBridgeUpToTwenty)
{
    struct Case {
        const char* name;
        int bridges;
        int countError;
        // Index of the bridge whose open fails with failCode; -1 lets them all open.
        int failOpen;
        int failCode;
        int want;
        int openAfter;
    };
    // In the case that fails at #2, bridges 0 and 1 are already open, hence two handles left, and
    // -103 comes back as 101. The code -7777 has no entry in the error map and comes back as -1.
    const Case cases[] = {
        {"no bridge", 0, 0, -1, 0, 11, 0},
        {"twenty bridges", 20, 0, -1, 0, 0, 20},
        {"twenty-one bridges", 21, 0, -1, 0, 12, 0},
        {"failing count", 3, -101, -1, 0, 101, 0},
        {"failed open of #2", 4, 0, 2, -103, 101, 2},
        {"open failing with an unknown code", 2, 0, 0, -7777, -1, 0},
    };
    for (const Case& c : cases) {
        // Each case has its own simulation, as the injected errors and the handle count must not
        // carry over to the next one.
        LXMcp2210Sim sim;
        for (int i = 0; i < c.bridges; ++i)
            sim.AddBridge(u"Vantik", u"");
        sim.countError = c.countError;
        sim.failOpenIndex = c.failOpen;
        sim.failOpenCode = c.failCode;
        {
            // The inner scope ends the driver's life before the last check, which counts the
            // handles its destructor leaves open.
            MCP2210v1 driver(sim);
            EXPECT_EQ(driver.Open(3000000), c.want) << c.name;
            EXPECT_EQ(driver.m_bitRate, 3000000) << c.name;
            EXPECT_EQ(sim.OpenHandles(), c.openAfter) << c.name << ": bridges opened before a failure stay open";
        }
        EXPECT_EQ(sim.OpenHandles(), 0) << c.name << ": deleting the driver closes every handle";
    }
}

TEST_F(BridgeDriver, LibraryErrorsMapOntoResultCodes)
{
    // Pairs of library code and program code. The last four have no entry of their own and fall to
    // -1, among them a positive value, so only 0 counts as success.
    const std::pair<int, int> cases[] = {
        {0, 0},      {-2, 201},   {-3, 201},   {-10, 201},  {-30, 201},  {-400, 201}, {-401, 201}, {-100, 101},
        {-101, 101}, {-103, 101}, {-105, 101}, {-108, 101}, {-110, 100}, {-111, 100}, {-201, 13},  {-207, 8},
        {-301, 601}, {-350, 502}, {-351, 503}, {-352, 504}, {-1, -1},    {-104, -1},  {-9999, -1}, {5, -1},
    };
    for (auto [library, program] : cases)
        EXPECT_EQ(MapMcp2210Error(library), program) << library;
    EXPECT_STREQ(Zephra::MCP2210::Exception("opening the device #2", -103).what(),
                 "MCP2210 error opening the device #2: -103");
}

TEST_F(BridgeDriver, EveryUseOfABridgeConfiguresItAsTheLightsNeed)
{
    MCP2210v1& d = Open(1);
    const std::uint8_t index[1] = {0};
    ASSERT_EQ(d.LightsOff(1, index), 0);
    const auto b = m_sim.Bridge(0);
    EXPECT_EQ(b->gpioConfigs, 1);
    EXPECT_EQ(b->spiConfigs, 1);
    const std::uint8_t designations[9] = {0, 1, 1, 1, 1, 1, 2, 1, 1};
    EXPECT_TRUE(std::equal(designations, designations + 9, b->designations));
    EXPECT_EQ(b->interruptMode, 2);
    EXPECT_EQ(b->gpioValues, 0xFFFEu);
    EXPECT_EQ(b->bitRate, 100000u);
    // The idle and active values differ in bit 4 alone (0x1FF against 0x1EF), so a transfer pulls
    // just that one select line low. Two bytes per transfer are one command and its data.
    EXPECT_EQ(b->idleChipSelect, 0x1FFu);
    EXPECT_EQ(b->activeChipSelect, 0x1EFu);
    EXPECT_EQ(b->bytesPerTransfer, 2u);
}

TEST_F(BridgeDriver, LoadingSkipsZeroLevelsAndAbsentGroups)
{
    MCP2210v1& d = Open(4);
    // Each bridge: channel 1 at 20, channel 9 at 21, channel 17 at 22, channel 25 at 23; every
    // other level zero; all masks set.
    std::uint8_t levels[4][32] = {};
    // Channels 1, 9, 17 and 25 are the second channel of each run of eight, which is why the mask
    // value 2 (bit 1) selects them in all four groups.
    for (auto& l : levels) {
        l[1] = 20;
        l[9] = 21;
        l[17] = 22;
        l[25] = 23;
    }
    const std::uint8_t idx[4] = {0, 1, 2, 3};
    const std::uint8_t groups[4] = {1, 2, 3, 4};
    const std::uint8_t m0[4] = {2, 2, 2, 2}, m1[4] = {2, 2, 2, 2}, m2[4] = {2, 2, 2, 2}, m3[4] = {2, 2, 2, 2};
    const std::uint8_t hi[4] = {2, 2, 2, 2}, lo[4] = {15, 15, 15, 15};
    ASSERT_EQ(d.PanelsBeg(4, idx, groups, m0, m1, m2, m3, hi, lo, levels), 0);
    // The pairs B0 and C0 carry the high and low byte of the duration, E0 and D0 the first two
    // masks. One group gives the same transfers as two: the first 16 channels and both masks go
    // out either way. A third group adds 91 and 80, a fourth 99 and 70.
    EXPECT_EQ(Sent(0), "F1 14, F9 15, B0 02, C0 0F, E0 02, D0 02");
    EXPECT_EQ(Sent(1), "F1 14, F9 15, B0 02, C0 0F, E0 02, D0 02");
    EXPECT_EQ(Sent(2), "F1 14, F9 15, 91 16, B0 02, C0 0F, E0 02, D0 02, 80 02");
    EXPECT_EQ(Sent(3), "F1 14, F9 15, 91 16, 99 17, B0 02, C0 0F, E0 02, D0 02, 80 02, 70 02");
    EXPECT_TRUE(m_sim.Bridge(3)->LitChannels().empty()) << "loading switches nothing on";

    m_sim.ClearTranscripts();
    // The shifted pointers pick bridges 2 and 3 with 3 and 4 groups. LightsBeg sends no duration
    // and ends with A8 00, which lights the channels at once, whereas PanelsBeg only loads them.
    ASSERT_EQ(d.LightsBeg(2, idx + 2, groups + 2, m0, m1, m2, m3, levels), 0);
    EXPECT_EQ(Sent(2), "F1 14, F9 15, 91 16, E0 02, D0 02, 80 02, A8 00");
    EXPECT_EQ(Sent(3), "F1 14, F9 15, 91 16, 99 17, E0 02, D0 02, 80 02, 70 02, A8 00");
    EXPECT_EQ(m_sim.Bridge(3)->LitChannels(), (std::vector<int>{1, 9, 17, 25}));
    EXPECT_EQ(m_sim.Bridge(2)->LitChannels(), (std::vector<int>{1, 9, 17}));
}

TEST_F(BridgeDriver, ComboOnSendsEveryLevelOfThePresentGroups)
{
    MCP2210v1& d = Open(1);
    std::uint8_t levels[32] = {};
    levels[3] = 40;
    ASSERT_EQ(d.ComboOn(0, 2, 0x08, 0, 0, 0, levels), 0);
    std::string want;
    // Two groups make 16 channels, and the zero levels are sent as well, unlike in PanelsBeg and
    // LightsBeg. Channel 3 goes out as "F3 28", since 40 is 0x28, and mask 0x08 (bit 3) lights it
    // alone.
    for (int c = 0; c < 16; ++c) {
        char item[8];
        std::snprintf(item, sizeof item, "%02X %02X", c < 8 ? 0xF0 + c : 0xF8 + c - 8, c == 3 ? 40 : 0);
        want += std::string(want.empty() ? "" : ", ") + item;
    }
    want += ", E0 08, D0 00, A8 00";
    EXPECT_EQ(Sent(0), want);
    EXPECT_EQ(m_sim.Bridge(0)->LitChannels(), (std::vector<int>{3}));
}

TEST_F(BridgeDriver, TriggerPulse)
{
    MCP2210v1& d = Open(1);
    EXPECT_EQ(d.TriggerOn(0, 0), 0);
    EXPECT_EQ(d.TriggerOn(-1, 527), 0);
    EXPECT_EQ(d.TriggerOff(0, 0), 0);
    EXPECT_EQ(Sent(0), "") << "no ticks, no trigger or no duration touch nothing";

    ASSERT_EQ(d.TriggerOn(0, 527), 0);
    // The duration is split into two bytes: 527 = 2 * 256 + 15 gives B0 02 and C0 0F. AC 00 then
    // starts the pulse on channel 0.
    EXPECT_EQ(Sent(0), "F0 EF, E0 01, B0 02, C0 0F, AC 00");
    EXPECT_EQ(m_sim.Bridge(0)->LitChannels(), (std::vector<int>{0}));
    ASSERT_EQ(d.TriggerOff(0, 2500), 0);
    EXPECT_EQ(Sent(0), "F0 EF, E0 01, B0 02, C0 0F, AC 00, A0 00");
    EXPECT_TRUE(m_sim.Bridge(0)->LitChannels().empty());
    EXPECT_GT(d.m_triggerOffTick, 0u);

    m_sim.ClearTranscripts();
    // 70000 does not fit in 16 bits. Wrapped, it would be 4464 (11 70), a much shorter pulse, so
    // the limit of 65535 (FF FF) is expected instead.
    EXPECT_EQ(d.TriggerOn(0, 70000), 0);
    EXPECT_EQ(Sent(0), "F0 EF, E0 01, B0 FF, C0 FF, AC 00") << "a longer pulse is limited, never wrapped";
}

TEST_F(BridgeDriver, RefusalsSendNothing)
{
    MCP2210v1& d = Open(2);
    const std::uint8_t both[2] = {0, 1};
    // With two bridges open, index 2 is the first one past the end. It stands second in the list,
    // so an operation that checks only as it goes would already have touched bridge 0.
    const std::uint8_t past[2] = {0, 2};
    const std::uint8_t values[2] = {1, 1};
    std::uint8_t levels[2][32] = {};
    levels[0][0] = levels[1][0] = 5;
    const std::uint8_t g[2] = {1, 1}, m[2] = {1, 1};
    EXPECT_EQ(d.PanelsOn(2, both, 2), 201);
    EXPECT_EQ(d.PanelsOn(2, past, 0), 101);
    EXPECT_EQ(d.TriggerOn(2, 100), 101);
    EXPECT_EQ(d.TriggerOff(2, 100), 101);
    EXPECT_EQ(d.SetGpio(2, past, values), 101);
    EXPECT_EQ(d.ComboOn(2, 1, 1, 0, 0, 0, levels[0]), 101);
    EXPECT_EQ(Sent(0) + Sent(1), "");
    EXPECT_EQ(m_sim.Bridge(0)->gpioValues, 0u) << "no GPIO write reached bridge 0 either";
    // Operations that configure each bridge in turn stop at the missing one.
    EXPECT_EQ(d.LightsBeg(2, past, g, m, m, m, m, levels), 101);
    // Bridge 0 has had its whole sequence, A8 00 included, by the time 101 is returned. A caller
    // that gets an error from LightsBeg must reckon with lights that are already on.
    EXPECT_EQ(Sent(0), "F0 05, E0 01, D0 01, A8 00");
}

TEST_F(BridgeDriver, AFailedTransferEndsTheOperationThere)
{
    MCP2210v1& d = Open(3);
    // The second transfer, F1 09, is the one that fails. The simulation leaves a failed transfer
    // out of its transcript, so only F0 09 shows for this bridge, and -207 is returned as 8.
    m_sim.Bridge(1)->failTransferAt = 2;
    m_sim.Bridge(1)->failTransferCode = -207;
    std::uint8_t levels[3][32] = {};
    for (auto& l : levels)
        l[0] = l[1] = 9;
    const std::uint8_t idx[3] = {0, 1, 2}, g[3] = {1, 1, 1}, m[3] = {3, 3, 3}, z[3] = {};
    EXPECT_EQ(d.PanelsBeg(3, idx, g, m, z, z, z, z, m, levels), 8);
    EXPECT_EQ(Sent(0), "F0 09, F1 09, B0 00, C0 03, E0 03, D0 00") << "the bridge before stays loaded";
    EXPECT_EQ(Sent(1), "F0 09");
    EXPECT_EQ(Sent(2), "") << "bridges after the failure are skipped";
}

TEST_F(BridgeDriver, SwitchOffsGoOnAfterAFailedBridge)
{
    MCP2210v1& d = Open(3);
    const std::uint8_t idx[3] = {0, 1, 2};
    ASSERT_EQ(d.PanelsOn(3, idx, 1), 0);
    m_sim.ClearTranscripts();
    // The count runs over the bridge's whole life, not from ClearTranscripts, so one more than the
    // transfers so far makes the very next one fail.
    m_sim.Bridge(0)->failTransferAt = m_sim.Bridge(0)->transfers + 1;
    m_sim.Bridge(0)->failTransferCode = -106;
    m_sim.Bridge(1)->failTransferAt = m_sim.Bridge(1)->transfers + 1;
    m_sim.Bridge(1)->failTransferCode = -207;
    // The two failures map to different codes, -1 and 8, which tells the first from the last.
    // Loading stops at a failure, but switching off must still reach bridge 2.
    EXPECT_EQ(d.LightsOff(3, idx), -1) << "the first failure (-106 is not in the map) is returned";
    EXPECT_EQ(Sent(2), "A0 00");
    EXPECT_EQ(m_sim.Bridge(2)->on, LXSimBridge::On::Off);
}

TEST_F(BridgeDriver, PanelsOffSharesOneBudgetOverAllBridges)
{
    MCP2210v1& d = Open(3);
    const std::uint8_t idx[3] = {0, 1, 2};
    std::uint8_t levels[3][32] = {};
    const std::uint8_t g[3] = {1, 1, 1}, m[3] = {1, 1, 1}, z[3] = {}, lo[3] = {21, 21, 21};  // 0.1 s
    for (auto& l : levels)
        l[0] = 10;
    ASSERT_EQ(d.PanelsBeg(3, idx, g, m, z, z, z, z, lo, levels), 0);
    m_sim.Bridge(0)->neverSignals = true;
    ASSERT_EQ(d.PanelsOn(3, idx, 0), 0);
    m_sim.ClearTranscripts();
    // The budget is 200 ms more than the time passed in: 100 gives 300 here, and 300 gives the 500
    // of DevicesOff. It is spent once for the whole list, so one silent bridge cannot make the
    // wait grow with the number of bridges.
    EXPECT_EQ(d.PanelsOff(3, idx, 100), 0);
    // Bridge 0 never signals: its wait uses up the whole budget of 300 ms in 30 ms steps, and the
    // bridges after it are switched off without being waited for.
    EXPECT_EQ(m_sim.Bridge(0)->interruptReads, 10);
    EXPECT_EQ(m_sim.Bridge(1)->interruptReads, 0);
    EXPECT_EQ(m_sim.Bridge(2)->interruptReads, 0);
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(Sent(b), "A0 00") << b;
        EXPECT_TRUE(m_sim.Bridge(b)->LitChannels().empty()) << b;
    }
    EXPECT_GT(d.m_panelsOffTick, 0u);
}

TEST_F(BridgeDriver, PanelsOffWaitsForTheEndOfEachExposure)
{
    MCP2210v1& d = Open(1);
    const std::uint8_t idx[1] = {0};
    std::uint8_t levels[1][32] = {};
    levels[0][0] = 10;
    const std::uint8_t g[1] = {1}, m[1] = {1}, z[1] = {}, lo[1] = {105};  // about 0.5 s
    ASSERT_EQ(d.PanelsBeg(1, idx, g, m, z, z, z, z, lo, levels), 0);
    ASSERT_EQ(d.PanelsOn(1, idx, 0), 0);
    EXPECT_EQ(d.PanelsOff(1, idx, 500), 0);
    const auto& t = m_sim.Bridge(0)->transcript;
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t.back().command, 0xA0);
    // The switch-off came after the end of the exposure on the device clock.
    const double lit = t.back().ms - t[t.size() - 2].ms;
    EXPECT_GE(lit, 498.0);
}

TEST_F(BridgeDriver, DevicesOffPollsUntilTheBudgetIsSpent)
{
    MCP2210v1& d = Open(2);
    const std::uint8_t idx[2] = {0, 1};
    ASSERT_EQ(d.TriggerOn(1, 2), 0);  // about 10 ms
    std::uint8_t levels[1][32] = {};
    levels[0][0] = 1;
    const std::uint8_t g[1] = {1}, m[1] = {1}, z[1] = {}, lo[1] = {2};
    ASSERT_EQ(d.PanelsBeg(1, idx, g, m, z, z, z, z, lo, levels), 0);
    ASSERT_EQ(d.PanelsOn(1, idx, 0), 0);
    // Sleeps past both pulses of about 10 ms, the trigger on bridge 1 and the panel on bridge 0,
    // so that both ends are signalled before DevicesOff looks.
    LXDeviceSleepMs(20);
    m_sim.ClearTranscripts();
    EXPECT_EQ(d.DevicesOff(2, idx, 1, 300), 0);
    // Both signalled before the first pass, yet every pass of the 500 ms budget ran.
    EXPECT_EQ(m_sim.Bridge(0)->interruptReads, 10);
    EXPECT_EQ(m_sim.Bridge(1)->interruptReads, 10);
    EXPECT_EQ(m_sim.Bridge(0)->gpioConfigs, 11) << "configured once by loading, then in every pass";
    // Ten passes ran, yet each bridge gets a single switch-off.
    EXPECT_EQ(Sent(0), "A0 00");
    EXPECT_EQ(Sent(1), "A0 00");
    EXPECT_GT(d.m_triggerOffTick, 0u);
    EXPECT_GT(d.m_panelsOffTick, 0u);
}

TEST_F(BridgeDriver, LasersTakeTheirGpioValues)
{
    MCP2210v1& d = Open(2);
    // The order is reversed on purpose of the check: values[i] belongs to bridge idx[i], not to
    // bridge i, so bridge 1 gets 1 and bridge 0 gets 2.
    const std::uint8_t idx[2] = {1, 0};
    const std::uint8_t values[2] = {1, 2};
    ASSERT_EQ(d.SetGpio(2, idx, values), 0);
    EXPECT_EQ(m_sim.Bridge(1)->gpioValues, 1u);
    EXPECT_EQ(m_sim.Bridge(0)->gpioValues, 2u);
    EXPECT_EQ(m_sim.Bridge(0)->gpioDirection, 0u) << "every pin an output";
}

TEST_F(BridgeDriver, LogLinesOnlyWhileLoggingIsOn)
{
    MCP2210v1& d = Open(1);
    const wxString path = TempPath("tolm.log");
    // The path is set while logging is still off, so the missing file below is due to the flag and
    // not to an empty path.
    d.m_logPath = path;
    const std::uint8_t idx[1] = {0};
    std::uint8_t levels[1][32] = {};
    levels[0][2] = 7;
    const std::uint8_t g[1] = {1}, m[1] = {4}, z[1] = {}, hi[1] = {2}, lo[1] = {15};
    ASSERT_EQ(d.PanelsBeg(1, idx, g, m, z, z, z, hi, lo, levels), 0);
    ASSERT_EQ(d.PanelsOn(1, idx, 1), 0);
    EXPECT_FALSE(std::filesystem::exists(path.utf8_string())) << "logging off opens no file";

    d.m_logEnabled = true;
    ASSERT_EQ(d.PanelsBeg(1, idx, g, m, z, z, z, hi, lo, levels), 0);
    ASSERT_EQ(d.PanelsOn(1, idx, 1), 0);
    // The label is the first command of the run of eight, while TxData[0] is the command really
    // sent: channel 2 logs 0xF0 with 242, which is 0xF0 + 2. The second operation adds its lines
    // to the same file.
    const std::string want = "Start of PanelsBeg nPanel=1 iPanel=0\n"
                             "              0xF0 TxData[0]=242 TxData[1]=7  error=0\n"
                             "              0xB0 TxData[0]=176 TxData[1]=2  error=0\n"
                             "              0xC0 TxData[0]=192 TxData[1]=15  error=0\n"
                             "              0xE0 TxData[0]=224 TxData[1]=4  error=0\n"
                             "              0xD0 TxData[0]=208 TxData[1]=0  error=0\n"
                             "Start of PanelsOn(manual)\n"
                             "PANELS ON:    " +
                             std::to_string(d.m_panelsOnTick) + "\n";
    EXPECT_EQ(LXReadFile(path), want);
}

TEST_F(BridgeDriver, AFailingTransferIsLoggedBeforeItEndsTheLoad)
{
    MCP2210v1& d = Open(1);
    d.m_logPath = TempPath("tolm.log");
    d.m_logEnabled = true;
    m_sim.Bridge(0)->failTransferAt = 2;
    m_sim.Bridge(0)->failTransferCode = -201;
    const std::uint8_t idx[1] = {0};
    std::uint8_t levels[1][32] = {};
    levels[0][0] = 1;
    const std::uint8_t g[1] = {1}, m[1] = {1}, z[1] = {};
    // The caller gets the mapped code 13, while the log keeps the library's own -201. The failed
    // B0 is the last line, as C0 and the masks are never tried.
    EXPECT_EQ(d.PanelsBeg(1, idx, g, m, z, z, z, z, z, levels), 13);
    EXPECT_EQ(LXReadFile(d.m_logPath), "Start of PanelsBeg nPanel=1 iPanel=0\n"
                                       "              0xF0 TxData[0]=240 TxData[1]=1  error=0\n"
                                       "              0xB0 TxData[0]=176 TxData[1]=0  error=-201\n");
}

}  // namespace

// A program started by a test hands its bridges' transfers over in the file the environment
// names: one line each, "<bridge> <command> <data>", in the order they were sent.
TEST_F(BridgeDriver, TransfersAreAppendedToTheFileTheEnvironmentNames)
{
    const std::string file = std::string(TempPath("bridges.txt").utf8_str());
    ::setenv(kLXSimBridgeTranscriptVariable, file.c_str(), 1);
    MCP2210v1& d = Open(2);
    std::uint8_t levels[32] = {};
    levels[1] = 90;
    // Bridge 1 is used before bridge 0, so the file shows the order of sending and not that of the
    // bridge numbers. The results are checked only after the variable is unset, because a failing
    // ASSERT returns at once and would leave it set for later tests.
    const int lit = d.ComboOn(1, 1, 0x02, 0, 0, 0, levels);
    const int other = d.ComboOn(0, 1, 0x01, 0, 0, 0, levels);
    ::unsetenv(kLXSimBridgeTranscriptVariable);
    ASSERT_EQ(lit, 0);
    ASSERT_EQ(other, 0);
    ASSERT_FALSE(Sent(1).empty());

    std::string want;
    for (const auto& [bridge, sent] : {std::pair{1, Sent(1)}, std::pair{0, Sent(0)}}) {
        // Each item takes five characters and its separator two, so steps of 7 land on the start
        // of every pair, the last one included.
        for (std::size_t at = 0; at < sent.size(); at += 7)  // "F0 20, "
            want += std::to_string(bridge) + " " + sent.substr(at, 5) + "\n";
    }
    std::ifstream in(file);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written, want);
    // A literal line (90 is 0x5A) ties the file to known bytes, as the expected text above is
    // itself built from the simulation's transcript.
    EXPECT_NE(written.find("1 F1 5A\n"), std::string::npos) << written;
}
