// The application object's light methods on simulated bridges: the scan and its report, the
// panel command of a shot, viewing lights, N-light tests, the trigger, the lasers and the
// result messages.
#include <regex>

#include "DevicesTestSupport.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/devices/MCP2210v1.h"
#include "engine/nshot/NShotRecords.h"
#include "ground/platform/LXMcp2210Sim.h"
#include "ground/platform/LXNarrowText.h"

namespace {

// Fills with blanks on the right to match the log's columns. Text at or over the width comes back
// uncut, which also keeps the unsigned subtraction from wrapping round.
std::string Pad(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Fixture that puts a simulated MCP2210 library under the shared application object. A test adds
// bridges to m_sim, scans them, calls the light methods and then compares the bytes each bridge
// received, the message boxes and the log files. The application object outlives each test, so
// SetUp and TearDown both reset its device state.
class Lights : public LXTempDirTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because the program folder is read just below.
        LXTempDirTest::SetUp();
        LXApp& app = wxGetApp();
        // The slash is needed: HardwareLog appends its relative path directly to this folder.
        app.m_baseFolder = m_programFolder + "/";
        app.m_detectDevices = 1;
        app.spiBitRate = 3000000;
        app.m_tolmLog = 0;
        app.m_viewingLightOn = 0;
        LXSession().runState.shotIndex = 0;
        wxString err;
        app.ResetDeviceTables(err);
        // The built-in tables and N-light sets, whatever the set files of the test folder hold.
        for (int i = 0; i < kNShotTableCount; ++i)
            LXFillDefaultNShotTable(app.m_nshotTables[i], i + 1);
        // The refilled tables need one marked as current; the tests edit that table through
        // Active().
        app.m_nshotTables[0].isCurrent = 1;
        for (int i = 0; i < kNLightSetCount; ++i)
            LXFillDefaultNLightSet(app.m_nlightSets[i], i);
        m_sim = std::make_shared<LXMcp2210Sim>();
        // Installing hands back the library that was in place, which TearDown needs to restore it.
        m_saved = LXInstallMcp2210(m_sim);
        // A faster device clock for the waits in these tests; TearDown sets it back to 1, since
        // the setting is not part of the fixture.
        LXSetDeviceClockSpeed(50);
    }
    void TearDown() override
    {
        LXApp& app = wxGetApp();
        // The driver goes before the simulated library it was opened on is swapped out. After a
        // scan that made no driver the pointer is null and delete does nothing; clearing it keeps
        // the next test from using a dead object.
        delete app.m_spiBridge;
        app.m_spiBridge = nullptr;
        wxString err;
        app.ResetDeviceTables(err);
        app.m_viewingLightOn = 0;
        LXInstallMcp2210(m_saved);
        LXSetDeviceClockSpeed(1);
        LXTempDirTest::TearDown();
    }

    // Two panels: A with three groups and 128 levels, B with one group; a trigger and two lasers.
    void StandardRig()
    {
        // The USB order differs from the sorted order on purpose: panel 0 is bridge 3, panel 1 is
        // bridge 1, laser 1 is bridge 0 and laser 2 is bridge 4. The last digit of a panel's
        // product string is its group count, and "4CV" in the maker string gives it 128 levels
        // instead of 64.
        m_sim->AddBridge(u"Laser Red", u"Maker");               // 0
        m_sim->AddBridge(u"Vantik B.........1", u"Maker");      // 1
        m_sim->AddBridge(u"Trigger Box", u"Maker");             // 2
        m_sim->AddBridge(u"Vantik A.........3", u"Maker 4CV");  // 3
        m_sim->AddBridge(u"Laser Blue", u"Maker");              // 4
        wxString err;
        // A failed ASSERT leaves only this helper, not the test that called it, so the test would
        // go on with an incomplete rig.
        ASSERT_EQ(wxGetApp().ScanSpiDevices(err), 0);
        ASSERT_EQ(wxGetApp().m_panelCount, 2);
        // Drops the traffic of the scan, so that Sent() shows only what the test itself causes.
        m_sim->ClearTranscripts();
    }
    // Takes the USB bridge number, not the panel number. The text grows until ClearTranscripts and
    // is empty for a bridge that received nothing.
    std::string Sent(int bridge) const { return m_sim->Bridge(bridge)->TranscriptText(); }
    std::string HardwareLog() const { return LXReadFile(wxGetApp().m_baseFolder + "ZP Daily Logs/ZPhardware.txt"); }
    // Gives a reference into the application's own tables, so edits made through it reach the
    // light methods without a further step.
    NShotTable& Active() { return wxGetApp().m_nshotTables[wxGetApp().GetActiveNShotIndex()]; }
    // Joins caption and text with a bar, so one comparison covers the number, order and wording of
    // the boxes shown since the last Clear.
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> out;
        for (const LXDialogRequest& r : m_dialogs.Requests())
            out.push_back((r.caption + "|" + r.text).utf8_string());
        return out;
    }

    std::shared_ptr<LXMcp2210Sim> m_sim;
    std::shared_ptr<LXMcp2210Library> m_saved;
};

TEST_F(Lights, TheScanOrdersPanelsByProductAndReportsEachBridge)
{
    m_sim->AddBridge(u"Vantik B.........2", u"Lights 4CV");   // 0
    m_sim->AddBridge(u"Laser Alpha", u"Optics");              // 1
    m_sim->AddBridge(u"Vantik A.........3", u"Lights");       // 2
    m_sim->AddBridge(u"Trigger Box", u"Timing");              // 3
    m_sim->AddBridge(u"Vantik C.........1", u"Lights");       // 4
    m_sim->AddBridge(u"Laser Beta", u"Optics");               // 5
    m_sim->AddBridge(u"Unknown gadget", u"Nobody");           // 6
    LXApp& app = wxGetApp();
    // A value the scan never writes, so the check further down proves that it sets all twelve
    // entries in each table.
    for (NShotTable& t : app.m_nshotTables)
        std::fill(std::begin(t.panelChecked), std::end(t.panelChecked), 7);

    // Old text that a successful scan has to clear.
    wxString err = "stale";
    EXPECT_EQ(app.ScanSpiDevices(err), 0);
    EXPECT_TRUE(err.empty());
    ASSERT_NE(app.m_spiBridge, nullptr);
    EXPECT_TRUE(app.m_spiBridgesOpen);
    EXPECT_TRUE(app.m_panelsPresent);
    ASSERT_EQ(app.m_panelCount, 3);
    const char* names[3] = {"Vantik A.........3", "Vantik B.........2", "Vantik C.........1"};
    // Bridge numbers in sorted panel order: "Vantik A" was added third and so sits on bridge 2,
    // yet becomes panel 0.
    const int bridges[3] = {2, 0, 4};
    // Highest level, one less than the number of levels. Only panel B has "4CV" in its maker
    // string, hence 127 there and 63 for the others.
    const int levels[3] = {63, 127, 63};
    const int groups[3] = {3, 2, 1};
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(app.m_panelNames[p], names[p]);
        EXPECT_EQ(app.m_panelBridges[p], bridges[p]);
        EXPECT_EQ(app.m_panelMaxLevels[p], levels[p]);
        EXPECT_EQ(app.GetPanelGroupCount(p), groups[p]);
    }
    EXPECT_EQ(app.m_panelMakers[1], "Lights 4CV");
    for (const NShotTable& t : app.m_nshotTables)
        EXPECT_EQ(std::vector<int>(std::begin(t.panelChecked), std::end(t.panelChecked)),
                  (std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The laser whose product string sorts last is laser 1, whatever the USB order.
    ASSERT_EQ(app.m_laserCount, 2);
    EXPECT_EQ(app.m_laserNames[0], "Laser Beta");
    EXPECT_EQ(app.m_laserBridges[0], 5);
    EXPECT_EQ(app.m_laserNames[1], "Laser Alpha");
    EXPECT_EQ(app.m_laserBridges[1], 1);
    EXPECT_EQ(app.m_triggerCount, 1);
    EXPECT_EQ(app.m_triggerBridge, 3);
    EXPECT_EQ(m_sim->Bridge(5)->gpioValues, 0u) << "the scan switches the lasers off";

    // The log shows two orders. Descriptor and laser lines follow the USB order, so Laser Alpha is
    // logged with index 0 although it ends up as laser 2; the "Sorted" lines give the final panel
    // number and then the bridge. The sorted lines use columns of 48 characters, the earlier ones
    // 32.
    const std::string want =
        "*** SCANNING PARAMETERS ***\n"
        "Find ports=1\n"
        "\n*** SCANNING MCP2210 DEVICES ***\n"
        "SetupSPIbus\n"
        "MCPOpen baud=3000000\n"
        "Descriptor:  0  7 " + Pad("Vantik B.........2", 32) + "\n"
        "Descriptor:  1  7 " + Pad("Laser Alpha", 32) + "\n"
        "Descriptor:  2  7 " + Pad("Vantik A.........3", 32) + "\n"
        "Descriptor:  3  7 " + Pad("Trigger Box", 32) + "\n"
        "Descriptor:  4  7 " + Pad("Vantik C.........1", 32) + "\n"
        "Descriptor:  5  7 " + Pad("Laser Beta", 32) + "\n"
        "Descriptor:  6  7 " + Pad("Unknown gadget", 32) + "\n"
        "Trigger:     1  3 " + Pad("Trigger Box", 32) + " " + Pad("Timing", 32) + "\n"
        "Trigger:     0  1 " + Pad("Laser Alpha", 32) + " " + Pad("Optics", 32) + "\n"
        "Trigger:     1  5 " + Pad("Laser Beta", 32) + " " + Pad("Optics", 32) + "\n"
        "\nNumber of SPI Panels = 3\n"
        "Sorted:      0  2 " + Pad("Vantik A.........3", 48) + " " + Pad("Lights", 48) + "\n"
        "Sorted:      1  0 " + Pad("Vantik B.........2", 48) + " " + Pad("Lights 4CV", 48) + "\n"
        "Sorted:      2  4 " + Pad("Vantik C.........1", 48) + " " + Pad("Lights", 48) + "\n"
        "*** END OF SCANNING MCP2210 DEVICES ***\n\n";
    EXPECT_EQ(HardwareLog(), want);
}

TEST_F(Lights, AScanWithoutBridgesLeavesNoDriverAndTheLightsDoNothing)
{
    LXApp& app = wxGetApp();
    wxString err;
    // The same code 11 that ReportDeviceResult turns into "No panels found".
    EXPECT_EQ(app.ScanSpiDevices(err), 11);
    EXPECT_EQ(app.m_spiBridge, nullptr);
    EXPECT_FALSE(app.m_spiBridgesOpen);
    EXPECT_EQ(HardwareLog(), "*** SCANNING PARAMETERS ***\nFind ports=1\n\n*** SCANNING MCP2210 DEVICES ***\n"
                             "No panels found\nMCPOpen baud=3000000\n*** END OF SCANNING MCP2210 DEVICES ***\n\n");
    EXPECT_TRUE(Boxes().empty()) << "the scan shows no message box";

    NShotTable& t = Active();
    struct Case {
        const char* name;
        int got;
        int want;
    };
    // The calls run while this table is being built, from top to bottom, because the items of a
    // braced list are evaluated in order. Without a driver, loading or lighting panels gives -1,
    // and so does LightsOff; PanelsOff, DevicesOff and both trigger calls give 0.
    const Case cases[] = {
        {"PanelsBeg", app.PanelsBeg(&t, app.m_nlightSets), -1},
        {"PanelsOn", app.PanelsOn(&t, 0), -1},
        {"LightsBeg", app.LightsBeg(&t, app.m_nlightSets), -1},
        {"LightsOff", app.LightsOff(&t), -1},
        {"ComboOn", app.ComboOn(0, &app.m_nlightSets[0]), -1},
        {"PanelGpioStep", app.PanelGpioStep(2), -1},
        {"PanelsOff", app.PanelsOff(&t), 0},
        {"TiggerOn", app.TiggerOn(1000), 0},
        {"TiggerOff", app.TiggerOff(1000), 0},
        {"DevicesOff", app.DevicesOff(&t, 1000), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

TEST_F(Lights, WithDetectionOffTheScanTouchesNoBridge)
{
    m_sim->AddBridge(u"Vantik A.........1", u"");
    LXApp& app = wxGetApp();
    app.m_detectDevices = 0;
    wxString err;
    // Success, although no driver exists afterwards: a caller cannot take 0 to mean that devices
    // are ready.
    EXPECT_EQ(app.ScanSpiDevices(err), 0);
    EXPECT_EQ(app.m_spiBridge, nullptr);
    // One sum for two conditions: no GPIO setup was done and no handle was left open.
    EXPECT_EQ(m_sim->Bridge(0)->gpioConfigs + m_sim->OpenHandles(), 0);
    EXPECT_EQ(HardwareLog(), "*** SCANNING PARAMETERS ***\nFind ports=0\n");
}

TEST_F(Lights, SlotsBeyondTheTableAreIgnoredWithAWarning)
{
    // Thirteen panels, "Vantik A" to "Vantik M", for a table of twelve. Index 7 is the letter in
    // the product string, so M lands on bridge 12 and is the one too many.
    for (int i = 0; i < 13; ++i) {
        std::u16string product = u"Vantik A.........1";
        product[7] = static_cast<char16_t>(u'A' + i);
        m_sim->AddBridge(product, u"");
    }
    // Three lasers on bridges 13 to 15, for two places.
    for (int i = 0; i < 3; ++i) {
        std::u16string product = u"Laser 0";
        product[6] = static_cast<char16_t>(u'0' + i);
        m_sim->AddBridge(product, u"");
    }
    LXApp& app = wxGetApp();
    wxString err;
    // Devices left out do not make the scan fail; they show only in the log.
    EXPECT_EQ(app.ScanSpiDevices(err), 0);
    EXPECT_EQ(app.m_panelCount, 12);
    EXPECT_EQ(app.m_laserCount, 2);
    const std::string log = HardwareLog();
    EXPECT_NE(log.find("*** Light panel Vantik M.........1 on bridge 12 ignored"), std::string::npos) << log;
    // "Laser 2" would sort as laser 1, yet it is the one dropped: the limit applies in USB order,
    // before the lasers are put in their final order.
    EXPECT_NE(log.find("*** Laser Laser 2 on bridge 15 ignored"), std::string::npos) << log;
}

TEST_F(Lights, AnUnreadableProductLeavesTheBridgeOut)
{
    // The two strings fail differently. Without a product string nothing tells what the bridge is,
    // so it is left out; without a maker string the panel stays, but falls back to 63 as highest
    // level even though "4CV" would have given 127.
    m_sim->AddBridge(u"Vantik A.........1", u"Maker")->productUnreadable = true;
    m_sim->AddBridge(u"Vantik B.........1", u"Maker 4CV")->makerUnreadable = true;
    LXApp& app = wxGetApp();
    wxString err;
    EXPECT_EQ(app.ScanSpiDevices(err), 0);
    ASSERT_EQ(app.m_panelCount, 1);
    // The remaining panel moves up to index 0, while its bridge number stays 1.
    EXPECT_EQ(app.m_panelBridges[0], 1);
    EXPECT_EQ(app.m_panelMaxLevels[0], 63) << "without a manufacturer string the panel has 64 levels";
    const std::string log = HardwareLog();
    EXPECT_NE(log.find("MCP2210 error getting product from USB descriptor: -107\n"), std::string::npos) << log;
    EXPECT_NE(log.find("MCP2210 error getting manufacturer from USB descriptor: -107\n"), std::string::npos) << log;
}

TEST_F(Lights, ResultMessages)
{
    // The tag works both ways: it goes in as the last line of the box and comes back as the first
    // line of the error text. The code comes back without its sign, so -101 returns 101.
    struct Case {
        int code;
        const char* tag;
        int want;
        const char* text;
        const char* tagAfter;
    };
    const Case cases[] = {
        {11, "PanelsBeg", 11, "ERROR: No panels found\nN/A\nPanelsBeg\n", "No panels found\n"},
        {-101, "LightsOff", 101, "ERROR: Board not connected\nCheck connection and device enumeration\nLightsOff\n",
         "Board not connected\n"},
        {504, "TiggerOn", 504,
         "ERROR: Password attempt failed, ?5 tries\nPassword mechanism is now temporarily blocked.\n"
         "Must power-cycle the device to unlock for further attempts at accessing the device.\nTiggerOn\n",
         "Password attempt failed, ?5 tries\n"},
        {100, "", 100, "ERROR: UsbSpi->Settings->GetConnectionStatus () is false\n\n\n",
         "UsbSpi->Settings->GetConnectionStatus () is false\n"},
        {-1, "ComboOn", 1, "ERROR: Unknown\nN/A\nComboOn\n", "Unknown\n"},
        {7, "PanelsOn", 7, "ERROR: Unknown\nN/A\nPanelsOn\n", "Unknown\n"},
    };
    LXApp& app = wxGetApp();
    for (const Case& c : cases) {
        m_dialogs.Clear();
        wxString tag = c.tag;
        EXPECT_EQ(app.ReportDeviceResult(c.code, tag, true), c.want) << c.code;
        EXPECT_EQ(tag, c.tagAfter) << c.code;
        EXPECT_EQ(Boxes(), (std::vector<std::string>{std::string("MPC2210 Error Message|") + c.text})) << c.code;
    }
    m_dialogs.Clear();
    wxString tag = "SetupSPIbus\n";
    // Code 0 is success: the tag keeps its text and no box appears, even with showing switched on.
    EXPECT_EQ(app.ReportDeviceResult(0, tag, true), 0);
    EXPECT_EQ(tag, "SetupSPIbus\n");
    EXPECT_TRUE(Boxes().empty());
    // With showing switched off the code still loses its sign, but nothing is displayed.
    EXPECT_EQ(app.ReportDeviceResult(-101, tag, false), 101);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Lights, AShotLoadsLevelsMasksAndDurationOfEachPanel)
{
    StandardRig();
    LXApp& app = wxGetApp();
    NShotTable& t = Active();
    // Shot 2: panel A (bridge 3, 128 levels, three groups) and panel B (bridge 1, one group) at
    // 50 % power for 2.5 s on band 0 (group 0, channel 0).
    LXSession().runState.shotIndex = 2;
    // A reference into the table, so the edits below count for each later PanelsBeg of this test.
    NShotLighting& light = t.shotLight[2];
    for (int p = 0; p < 2; ++p) {
        light.colorSelect[p] = 0;
        light.power[p] = 50;
        light.duration[p] = 2.5;
    }
    EXPECT_EQ(app.PanelsBeg(&t, app.m_nlightSets), 0);
    // Each pair is a register and its value. F0 is the level of row 0: 50 % of 127 is 63.5, sent
    // as 64 (hex 40). B0 and C0 are the high and low byte of the duration: hex 020F is 527 ticks
    // for 2500 ms, about 4.74 ms each. E0, D0 and 80 are the channel masks of groups 0, 1 and 2.
    EXPECT_EQ(Sent(3), "F0 40, B0 02, C0 0F, E0 01, D0 00, 80 00");
    // Half of 63 is 31.5, sent as 32 (hex 20). This one-group panel gets no register 80.
    EXPECT_EQ(Sent(1), "F0 20, B0 02, C0 0F, E0 01, D0 00");
    EXPECT_EQ(app.m_panelDurationMs, 2500);

    // A band in group 2 reaches the three-group panel only.
    LXStoreNarrow(t.channel[0][17].name, "DEEPUV");
    // A shot names its band by an index into colorChoice; the text found there is then matched
    // against the channel names. Both therefore need the same name, on each panel.
    LXStoreNarrow(t.colorChoice[0][5], "DEEPUV");
    LXStoreNarrow(t.channel[1][17].name, "DEEPUV");
    LXStoreNarrow(t.colorChoice[1][5], "DEEPUV");
    light.colorSelect[0] = light.colorSelect[1] = 5;
    m_sim->ClearTranscripts();
    EXPECT_EQ(app.PanelsBeg(&t, app.m_nlightSets), 0);
    // Row 17 is group 2, bit 1 (17 = 2 x 8 + 1), hence level register 91 and mask value 02 in
    // register 80.
    EXPECT_EQ(Sent(3), "91 40, B0 02, C0 0F, E0 00, D0 00, 80 02");
    // The duration is still loaded, but with empty masks and no level, so this panel lights
    // nothing.
    EXPECT_EQ(Sent(1), "B0 02, C0 0F, E0 00, D0 00");

    // A panel that does not take part is not loaded; its slot goes to the next panel.
    t.panelChecked[0] = 0;
    m_sim->ClearTranscripts();
    EXPECT_EQ(app.PanelsBeg(&t, app.m_nlightSets), 0);
    EXPECT_EQ(Sent(3), "");
    EXPECT_EQ(Sent(1), "B0 02, C0 0F, E0 00, D0 00");
    // Slots of the panel command are not panel numbers: with panel 0 left out, slot 0 holds bridge
    // 1.
    EXPECT_EQ(app.m_panelCommand.bridge[0], 1);
}

TEST_F(Lights, UnusableShotEntriesLightNothing)
{
    StandardRig();
    LXApp& app = wxGetApp();
    NShotTable& t = Active();
    NShotLighting& light = t.shotLight[0];
    // The wanted text is for panel 0 on bridge 3. A null band leaves the table's default choices
    // in place, and a null log text means that nothing is checked there.
    struct Case {
        const char* name;
        std::int16_t select;
        const char* band;
        double seconds;
        const char* wantA;
        const char* logged;
    };
    // A band that cannot be found still loads the duration, 1 s as hex 00D3 or 211 ticks, with all
    // masks 0. A combination whose set is missing sends nothing at all. 400 s would need more than
    // 84000 ticks, over the 16-bit limit, and is held at hex FFFF.
    const Case cases[] = {
        {"band index past the list", 40, nullptr, 1.0, "B0 00, C0 D3, E0 00, D0 00, 80 00", "*** Panel 1: band 40"},
        {"negative band index", -1, nullptr, 1.0, "B0 00, C0 D3, E0 00, D0 00, 80 00", "*** Panel 1: band -1"},
        {"band matching no row", 3, "NOSUCH", 1.0, "B0 00, C0 D3, E0 00, D0 00, 80 00", nullptr},
        {"combination without its set", 3, "+missing", 1.0, "", nullptr},
        {"duration past 16 bits", 0, nullptr, 400.0, "F0 7F, B0 FF, C0 FF, E0 01, D0 00, 80 00",
         "*** Panel exposure: 400.00 s"},
    };
    for (const Case& c : cases) {
        // Refilled on each pass so that a band or duration of the case before cannot carry over.
        // The refill also replaces the panel selection, which is why it is set again here.
        LXFillDefaultNShotTable(t, 1);
        t.isCurrent = 1;
        std::fill(std::begin(t.panelChecked), std::begin(t.panelChecked) + 2, 1);
        light.colorSelect[0] = c.select;
        light.duration[0] = c.seconds;
        if (c.band != nullptr)
            LXStoreNarrow(t.colorChoice[0][c.select], c.band);
        m_sim->ClearTranscripts();
        // None of these entries counts as an error: PanelsBeg returns 0 and only the log tells of
        // the problem.
        EXPECT_EQ(app.PanelsBeg(&t, app.m_nlightSets), 0) << c.name;
        EXPECT_EQ(Sent(3), c.wantA) << c.name;
        if (c.logged != nullptr) {
            EXPECT_NE(HardwareLog().find(c.logged), std::string::npos) << c.name;
        }
    }
}

TEST_F(Lights, AnNLightCombinationMixesItsRows)
{
    StandardRig();
    LXApp& app = wxGetApp();
    NShotTable& t = Active();
    NLightSet& set = app.m_nlightSets[3];  // the fourth set of panel 0
    // The leading plus marks a combination, and the same text in colorChoice below ties the shot
    // to this set.
    LXStoreNarrow(set.name, "+warm");
    std::memset(set.ratio, 0, sizeof set.ratio);  // a packed record: no references into it
    set.ratio[0] = 500000;  // 50 % of the multiplier
    // Row 9 is bit 1 of group 1 (9 = 8 + 1), so it uses level register F9 and mask D0 02; at
    // 1000000 for the whole, this is 20 %.
    set.ratio[9] = 200000;  // group 1, bit 1
    set.ratio[20] = 900000; // rows past 15 never light
    set.factor = 1;
    LXStoreNarrow(t.colorChoice[0][4], "+warm");
    t.shotLight[0].colorSelect[0] = 4;
    t.shotLight[0].power[0] = 50;
    t.shotLight[0].duration[0] = 0.5;
    EXPECT_EQ(app.PanelsBeg(&t, app.m_nlightSets), 0);
    // 50 % power x 50 = 25; 50 % power x 20 = 10.
    EXPECT_EQ(Sent(3), "F0 19, F9 0A, B0 00, C0 69, E0 01, D0 02, 80 00");

    // The N-shot editor's test lights a combination at full power.
    m_sim->ClearTranscripts();
    EXPECT_EQ(app.ComboOn(0, &set), 0);
    const std::string sent = Sent(3);
    // Full power gives 50 (hex 32) and 20 (hex 14), twice the shot's levels. Row 1 is unlit and
    // gets an explicit 0 here, which the shot's command does not send.
    EXPECT_NE(sent.find("F0 32, F1 00"), std::string::npos) << sent;
    EXPECT_NE(sent.find("F9 14"), std::string::npos) << sent;
    // A8 follows the masks directly: this light stays on until switched off.
    EXPECT_NE(sent.find("E0 01, D0 02, 80 00, A8 00"), std::string::npos) << sent;
    EXPECT_EQ(m_sim->Bridge(3)->LitChannels(), (std::vector<int>{0, 9}));

    m_sim->ClearTranscripts();
    // Without the plus the set is no combination. That and a null set are accepted with 0, but
    // send nothing.
    LXStoreNarrow(set.name, "warm");
    EXPECT_EQ(app.ComboOn(0, &set), 0);
    EXPECT_EQ(app.ComboOn(0, nullptr), 0);
    EXPECT_EQ(Sent(3), "");
}

// A combination lit on panels the table leaves out of its shots still goes off with "X": the
// switch-off reaches every attached panel.
TEST_F(Lights, TheLightsGoOffOnEveryAttachedPanelWhetherTheTableTakesItOrNot)
{
    StandardRig();
    LXApp& app = wxGetApp();
    NShotTable& t = Active();
    std::fill(std::begin(t.panelChecked), std::end(t.panelChecked), 0);
    t.panelChecked[1] = 1;  // only panel 1 (bridge 1) takes part in the shots
    for (int panel : {0, 1}) {
        // The sets lie panel after panel, so this is the first set of each panel.
        NLightSet& set = app.m_nlightSets[panel * kNLightSetsPerPanel];
        // The plus is needed: ComboOn sends nothing for a set without it, and the Lit checks below
        // would then fail.
        LXStoreNarrow(set.name, "+combo");
        ASSERT_EQ(app.ComboOn(panel, &set), 0);
    }
    ASSERT_TRUE(m_sim->Bridge(3)->Lit()) << "panel 0";
    ASSERT_TRUE(m_sim->Bridge(1)->Lit()) << "panel 1";
    m_sim->ClearTranscripts();
    EXPECT_EQ(app.LightsOff(&t), 0);
    EXPECT_FALSE(m_sim->Bridge(3)->Lit()) << "the panel the table leaves out";
    EXPECT_FALSE(m_sim->Bridge(1)->Lit());
    // A0 is the switch-off command. One to each panel is enough, and the masks and levels are not
    // touched.
    EXPECT_EQ(Sent(3), "A0 00");
    EXPECT_EQ(Sent(1), "A0 00");
    for (int other : {0, 2, 4})
        EXPECT_EQ(Sent(other), "") << "lasers and trigger are no panels: bridge " << other;
}

TEST_F(Lights, SwitchingOnAndOffTheTakingPartPanels)
{
    StandardRig();
    LXApp& app = wxGetApp();
    NShotTable& t = Active();
    t.shotLight[0].duration[0] = t.shotLight[0].duration[1] = 0.2;
    ASSERT_EQ(app.PanelsBeg(&t, app.m_nlightSets), 0);
    m_sim->ClearTranscripts();
    EXPECT_EQ(app.PanelsOn(&t, 2), 0) << "an unknown mode counts as timed";
    // AC starts a light that ends by itself after the loaded duration, unlike A8, which holds it
    // on.
    EXPECT_EQ(Sent(3), "AC 00");
    EXPECT_EQ(Sent(1), "AC 00");
    EXPECT_EQ(app.PanelsOff(&t), 0);
    // The switch-off is sent even though a timed light ends by itself.
    EXPECT_EQ(Sent(3), "AC 00, A0 00");
    EXPECT_EQ(Sent(1), "AC 00, A0 00");
    EXPECT_FALSE(m_sim->Bridge(3)->Lit());
    // Equal ticks are allowed, as both may fall on the same count of the clock.
    EXPECT_GE(app.m_panelsOffTick, app.m_panelsOnTick);
}

// The N-shot runner loads its shots with a guard: a panel meant to light the whole exposure is
// switched on until switched off (it cannot know when a late release will end the exposure),
// while a panel lit for part of the exposure still times its own light; without a guard (the
// table editor's panel test) both time themselves. A held panel stays lit past its duration.
TEST_F(Lights, ThePanelsThatLightAShotsWholeExposureAreHeldOnTheOthersTimed)
{
    StandardRig();
    LXApp& app = wxGetApp();
    NShotTable& t = Active();
    // The exposure of shot 0 in seconds. Panel 0 has the same duration and counts as lighting all
    // of it; panel 1 with 0.05 s does not.
    t.speed[0] = 0.5;
    t.shotLight[0].duration[0] = 0.5;   // panel 0 (bridge 3): the whole exposure
    t.shotLight[0].duration[1] = 0.05;  // panel 1 (bridge 1): a tenth of it
    struct Case {
        int guardMs;
        const char* panel0;
        const char* panel1;
    };
    for (const Case& c : {Case{1000, "A8 00", "AC 00"}, Case{0, "AC 00", "AC 00"}}) {
        SCOPED_TRACE("guard " + std::to_string(c.guardMs));
        // The guard is handed over when the shot is loaded, while the choice between A8 and AC
        // shows only in PanelsOn. Each case therefore has to load again first.
        ASSERT_EQ(app.PanelsBeg(&t, app.m_nlightSets, c.guardMs), 0);
        m_sim->ClearTranscripts();
        EXPECT_EQ(app.PanelsOn(&t, 0), 0);
        EXPECT_EQ(Sent(3), c.panel0);
        EXPECT_EQ(Sent(1), c.panel1);
        // Longer than the half-second light and the 1000 ms guard together, so a panel still lit
        // here is really held and not just timed a little longer.
        LXDeviceSleepMs(2000);
        EXPECT_EQ(m_sim->Bridge(3)->Lit(), c.guardMs > 0) << "two seconds after a half-second light";
        EXPECT_FALSE(m_sim->Bridge(1)->Lit());
        EXPECT_EQ(app.LightsOff(&t), 0);
        EXPECT_FALSE(m_sim->Bridge(3)->Lit());
    }
}

TEST_F(Lights, TriggerPulse)
{
    StandardRig();
    LXApp& app = wxGetApp();
    // At about 4.74 ms a tick the pulse would have no length, so it is refused before anything is
    // sent.
    EXPECT_EQ(app.TiggerOn(2), -1) << "2 ms is 0 ticks";
    EXPECT_EQ(Sent(2), "");
    EXPECT_EQ(app.TiggerOn(2500), 0);
    // 2500 ms gives the same hex 020F as on a panel. Level, mask and duration are all loaded
    // before AC starts the pulse.
    EXPECT_EQ(Sent(2), "F0 EF, E0 01, B0 02, C0 0F, AC 00");
    EXPECT_EQ(app.TiggerOff(2500), 0);
    EXPECT_EQ(Sent(2), "F0 EF, E0 01, B0 02, C0 0F, AC 00, A0 00");
    // A zero duration is accepted when switching off, although TiggerOn refuses a pulse of 0
    // ticks.
    EXPECT_EQ(app.TiggerOff(0), 0);
    EXPECT_EQ(app.m_triggerOnTick, app.m_spiBridge->m_triggerOnTick);
    EXPECT_GE(app.m_triggerOffTick, app.m_triggerOnTick);
}

TEST_F(Lights, DevicesOffWaitsForTriggerAndPanelsTogether)
{
    StandardRig();
    LXApp& app = wxGetApp();
    // The elapsed times checked at the end are written to the diagnostics log, so it has to be on
    // before the first light call.
    app.m_tolmLog = 1;
    NShotTable& t = Active();
    t.shotLight[0].duration[0] = t.shotLight[0].duration[1] = 0.1;
    ASSERT_EQ(app.PanelsBeg(&t, app.m_nlightSets), 0);
    ASSERT_EQ(app.TiggerOn(100), 0);
    ASSERT_EQ(app.PanelsOn(&t, 0), 0);
    EXPECT_EQ(app.DevicesOff(&t, 100), 0);
    for (int b : {1, 2, 3}) {
        EXPECT_FALSE(m_sim->Bridge(b)->Lit()) << b;
        // Six reads on each of the three bridges show that trigger and panels are polled in the
        // same passes. Waiting for one after the other would add up their times.
        EXPECT_EQ(m_sim->Bridge(b)->interruptReads, 6) << b << ": every pass of the 300 ms budget";
    }
    wxString path;
    BuildTolmLogPath(path, app.m_baseFolder, app.m_edition);
    const std::string log = LXReadFile(path);
    // Rebuilt from the stored ticks, because the measured times differ from run to run. The casts
    // match the %d of the format.
    EXPECT_NE(log.find(wxString::Format("ELAPSED TIME: Trigger=>%d Panels=>%d\n\n",
                                        int(app.m_triggerOffTick - app.m_triggerOnTick),
                                        int(app.m_panelsOffTick - app.m_panelsOnTick))
                           .utf8_string()),
              std::string::npos)
        << log;
}

TEST_F(Lights, TheDiagnosticsLogOfAShot)
{
    StandardRig();
    LXApp& app = wxGetApp();
    app.m_tolmLog = 1;
    NShotTable& t = Active();
    // Leaves one panel in the shot, so that the log has a single block of register lines.
    t.panelChecked[1] = 0;
    t.shotLight[0].power[0] = 100;
    t.shotLight[0].duration[0] = 0.1;
    ASSERT_EQ(app.PanelsBeg(&t, app.m_nlightSets), 0);
    ASSERT_EQ(app.PanelsOn(&t, 0), 0);
    ASSERT_EQ(app.PanelsOff(&t), 0);
    wxString path;
    BuildTolmLogPath(path, app.m_baseFolder, app.m_edition);
    // The tick counts and the time waited differ from run to run.
    const std::string log = std::regex_replace(LXReadFile(path), std::regex("(:|=>|=) *[0-9]+"), "$1#");
    // Only numbers that follow a colon, an equals sign or an arrow became "#". Register names and
    // the index in TxData[0] stay, so the order of the registers, F0, B0, C0, E0, D0, 80, is still
    // checked.
    EXPECT_EQ(log, "Start of PanelsBeg nPanel=# iPanel=#\n"
                   "              0xF0 TxData[0]=# TxData[1]=#  error=#\n"
                   "              0xB0 TxData[0]=# TxData[1]=#  error=#\n"
                   "              0xC0 TxData[0]=# TxData[1]=#  error=#\n"
                   "              0xE0 TxData[0]=# TxData[1]=#  error=#\n"
                   "              0xD0 TxData[0]=# TxData[1]=#  error=#\n"
                   "              0x80 TxData[0]=# TxData[1]=#  error=#\n"
                   "Start of PanelsOn(timed)\n"
                   "PANELS ON:#\n"
                   "Start of PanelsOff\n"
                   "              interrupt=# counted=# timeout=#\n"
                   "PANELS OFF:#\n"
                   "ELAPSED TIME: Panels=>#\n\n");
}

TEST_F(Lights, ViewingLightsToggleAndRefuse)
{
    LXApp& app = wxGetApp();
    m_sim->AddBridge(u"Laser Red", u"");
    wxString err;
    ASSERT_EQ(app.ScanSpiDevices(err), 0);
    // Mode 2 toggles, 0 switches off and 1 switches on. The scan found a laser but no panel, so
    // the driver exists and the refusal comes from the missing panels.
    EXPECT_EQ(app.ViewingLights(2), -1);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Lorvex Error Message|There are no light panels attached"}));
    // The second half needs a fresh simulator. The driver that belongs to the first one is removed
    // before that simulator is replaced.
    delete app.m_spiBridge;
    app.m_spiBridge = nullptr;

    m_sim = std::make_shared<LXMcp2210Sim>();
    LXInstallMcp2210(m_sim);
    StandardRig();
    m_dialogs.Clear();
    NShotTable& t = Active();
    EXPECT_EQ(app.ViewingLights(2), -1);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           "Lorvex Error Message|No viewing lights have been selected\nin the N-shot Table dialog."}));
    // A refused toggle must not change the wanted state, or the next one would try to switch off
    // lights that never came on.
    EXPECT_EQ(app.m_viewingLightOn, 0);

    t.viewingLight[0][0] = 1;  // panel A, band 0, at the table's viewing power of 50 %
    EXPECT_EQ(app.ViewingLights(2), 0);
    EXPECT_EQ(app.m_viewingLightOn, 1);
    // No B0 or C0 is sent: viewing lights are started with A8 and need no duration. Half of 127 is
    // sent as 64, hex 40.
    EXPECT_EQ(Sent(3), "F0 40, E0 01, D0 00, 80 00, A8 00");
    EXPECT_EQ(m_sim->Bridge(3)->LitChannels(), (std::vector<int>{0}));
    EXPECT_EQ(Sent(1), "E0 00, D0 00, A8 00") << "panel B takes part but has no viewing light";

    // Modes 0 and 1 leave the wanted state alone.
    EXPECT_EQ(app.ViewingLights(0), 0);
    EXPECT_FALSE(m_sim->Bridge(3)->Lit());
    EXPECT_EQ(app.m_viewingLightOn, 1);
    EXPECT_EQ(app.ViewingLights(1), 0);
    EXPECT_TRUE(m_sim->Bridge(3)->Lit());

    // With the light on and the selection gone, the toggle still switches it off.
    t.viewingLight[0][0] = 0;
    m_dialogs.Clear();
    // The check for a selection applies only when switching on; otherwise clearing it would leave
    // the lights on with no way to toggle them off.
    EXPECT_EQ(app.ViewingLights(2), 0);
    EXPECT_EQ(app.m_viewingLightOn, 0);
    EXPECT_FALSE(m_sim->Bridge(3)->Lit());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Lights, LaserStepsCycleThroughTheFourPatterns)
{
    StandardRig();
    LXApp& app = wxGetApp();
    // Laser 1 is "Laser Red" (bridge 0), laser 2 "Laser Blue" (bridge 4).
    ASSERT_EQ(app.m_laserBridges[0], 0);
    ASSERT_EQ(app.m_laserBridges[1], 4);
    // The pairs are laser 1 and laser 2, in the order that repeated mode 2 calls produce. The
    // fourth pattern, laser 1 alone, is reached as the step returns to 0.
    const std::pair<int, int> want[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (const auto& [laser1, laser2] : want) {
        EXPECT_EQ(app.PanelGpioStep(2), 0);
        EXPECT_EQ(m_sim->Bridge(0)->gpioValues, unsigned(laser1)) << app.m_laserGpioStep;
        EXPECT_EQ(m_sim->Bridge(4)->gpioValues, unsigned(laser2)) << app.m_laserGpioStep;
    }
    EXPECT_EQ(app.m_laserGpioStep, 0);
    // Mode 0 darkens the lasers but keeps the step, so mode 1 can bring back the pattern of step
    // 0, laser 1 alone.
    EXPECT_EQ(app.PanelGpioStep(0), 0);
    EXPECT_EQ(m_sim->Bridge(0)->gpioValues, 0u);
    EXPECT_EQ(app.m_laserGpioStep, 0) << "switching off keeps the step";
    EXPECT_EQ(app.PanelGpioStep(1), 0);
    EXPECT_EQ(m_sim->Bridge(0)->gpioValues, 1u);
    // A mode other than those used above is refused.
    EXPECT_EQ(app.PanelGpioStep(4), -1);
}

TEST_F(Lights, AFailedSwitchOffIsShownAndTheOtherPanelsGoOff)
{
    StandardRig();
    LXApp& app = wxGetApp();
    NShotTable& t = Active();
    ASSERT_EQ(app.PanelsOn(&t, 1), 0);
    auto a = m_sim->Bridge(3);
    // The count is relative because the scan and PanelsOn have already used transfers. The next
    // one on this bridge is the switch-off.
    a->failTransferAt = a->transfers + 1;
    a->failTransferCode = -207;
    m_dialogs.Clear();
    // The result is 8, not the -207 of the failed transfer; the cause is given in the box.
    EXPECT_EQ(app.LightsOff(&t), 8);
    // The failure on bridge 3 does not end the work: panel 1 still gets its switch-off.
    EXPECT_EQ(m_sim->Bridge(1)->on, LXSimBridge::On::Off);
    EXPECT_EQ(Boxes(),
              (std::vector<std::string>{"MPC2210 Error Message|ERROR: SPI transfer in progress\nN/A\nLightsOff\n"}));
}

}  // namespace
