// The report pages against hand-written golden files, the Serial Status page on the simulated rig
// (its lines, the rescan and its life against the dialog's), the serial terminal, and the Dual
// Cameras page.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <thread>

#include <wx/image.h>

#include "common/LXProgramProcess.h"
#include "common/LXScreenShots.h"
#include "common/LXWaitCeiling.h"
#include "BackDialogSupport.h"
#include "engine/app/LXLogs.h"
#include "devices/DevicesTestSupport.h"
#include "engine/devices/LXShutterProtocol.h"
#include "engine/devices/MCP2210v1.h"
#include "ui/dialogs/lxBackReports.h"
#include "ground/platform/LXComPorts.h"
#include "ground/platform/LXCp210x.h"
#include "ground/platform/LXMcp2210.h"
#include "ground/platform/LXMcp2210Sim.h"
#include "ground/platform/LXSimSwitches.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXWheelSim.h"

namespace {

// Reads the file in binary, so its line ends reach the comparison unchanged, and decodes it as
// UTF-8. Without LORVEX_TEST_DATA the path is relative, so the tests must then be started from the
// folder that holds tests/data. A file that cannot be opened gives an empty string, which shows up
// as a mismatch against a report that has lines.
wxString Golden(const char* name)
{
    const char* root = std::getenv("LORVEX_TEST_DATA");
    std::ifstream f(std::string(root ? root : "tests/data") + "/dialogs/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return wxString::FromUTF8(s.str());
}

// Puts a line feed after the last line too, so a golden file must end with one. An empty array
// gives an empty string.
wxString Joined(const wxArrayString& lines)
{
    wxString out;
    for (const wxString& l : lines)
        out += l + "\n";
    return out;
}

// The size has to be that of the destination, and the callers take it with sizeof, so a field
// passed here must be a real array and not a pointer.
void Text(char* field, std::size_t size, const char* text)
{
    LXStoreNarrow(field, size, text);
}

// The fixture camera of the golden files: flag word 8 (Bayer data alone), ISO 100, 200, 400,
// binning 1 x 1 and 2 x 2, two flaws.
CameraRecord FixtureRecord()
{
    // Value-initialised, so a field not set below is zero or empty and the report text cannot
    // depend on leftover memory. A new field printed by the reports needs a value here and a
    // matching change in the golden files.
    CameraRecord r{};
    r.openStatus = 0;
    Text(r.modelName, sizeof r.modelName, "R746");
    Text(r.subtypeName, sizeof r.subtypeName, "Default");
    Text(r.make, sizeof r.make, "Zephra");
    Text(r.model, sizeof r.model, "R746");
    Text(r.serial, sizeof r.serial, "SIM0001");
    r.width = 4008;
    r.height = 2672;
    r.largeWidth = 4096;
    r.largeHeight = 2703;
    r.tapsX = r.tapsY = 1;
    Text(r.versionText, sizeof r.versionText, "3.12");
    Text(r.infoText, sizeof r.infoText, "REV B");
    Text(r.dateText, sizeof r.dateText, "2024-05-01");
    // The flag word and its separate Bayer flag are both set by hand, since nothing here works one
    // out from the other; change them together.
    r.cameraFlags = 8;
    r.flagBayerData = 1;
    r.isoCount = 3;
    r.isoValues[0] = 100;
    r.isoValues[1] = 200;
    r.isoValues[2] = 400;
    r.binCount = 2;
    // With a count of 2, entries 0 and 1 are in use and the later ones stay zero.
    r.binH[0] = r.binV[0] = 1;
    r.binH[1] = r.binV[1] = 2;
    PMTRS_STX& h = r.headRecord;
    h.siXOfstMosaic = 0;
    h.siYOfstMosaic = 1;
    // Copied as raw bytes, so the header's mosaic table must hold four 32-bit integers row by row:
    // the first row is 2, 3 and the second 0, 1.
    const std::int32_t cells[2][2] = {{2, 3}, {0, 1}};
    std::memcpy(h.a2ptypeUnitMosaic, cells, sizeof cells);
    h.siLit4095LvlDark = 296;
    const double matrix[3][3] = {{1.84, -0.78, -0.02}, {-0.19, 1.62, -0.54}, {-0.05, -0.95, 2.44}};
    std::memcpy(h.a2fdMatRGBmFromRGBf_Basic, matrix, sizeof matrix);
    const float gains[2] = {1.0f, 1.04f};
    // Fills just the first two floats of the header's parameter array; what follows them stays
    // zero.
    std::memcpy(h.afHeadParam, gains, sizeof gains);
    h.siCntFlaws = 2;
    // One row per flaw: type, first x, first y, last x, last y. The first is a type 1 flaw in
    // column 100 from y 200 to 260; the second, of type 2, spans columns 1500 to 1502 and ends at
    // 2671, the last row of a picture 2672 high.
    const std::int16_t flaws[2][5] = {{1, 100, 200, 100, 260}, {2, 1500, 7, 1502, 2671}};
    for (int k = 0; k < 2; ++k) {
        h.asiFlawType[k] = flaws[k][0];
        h.asiFlawXBeg[k] = flaws[k][1];
        h.asiFlawYBeg[k] = flaws[k][2];
        h.asiFlawXEnd[k] = flaws[k][3];
        h.asiFlawYEnd[k] = flaws[k][4];
    }
    r.deviceStatus = 0;
    r.deviceHandle = 0;
    Text(r.boxName, sizeof r.boxName, "GLINK");
    Text(r.deviceTypeName, sizeof r.deviceTypeName, "RSERIES_GL");
    Text(r.deviceText, sizeof r.deviceText, "ZP-R746");
    Text(r.deviceSerial, sizeof r.deviceSerial, "SIM0001");
    // Two numbers followed by two texts. The numbers are repeated at the start of the first text,
    // 2 and 5 beside "2.5 driver", so keep the two in step.
    r.deviceGroup[0] = {2, 5, "2.5 driver", "2023-01-02"};
    r.deviceGroup[1] = {1, 7, "1.7 device", "2022-12-24"};
    r.libraryVersion = {4, 0, "4.0 lib", "2024-02-03"};
    return r;
}

TEST(BackReports, LinesMatchTheGoldenFilesByteForByte)
{
    const CameraRecord r = FixtureRecord();
    EXPECT_EQ(Joined(LXCameraStatusLines(r)), Golden("camera_status.txt"));
    EXPECT_EQ(Joined(LXInterfaceStatusLines(r)), Golden("interface_status.txt"));

    // The zeroed block is reported first, to pin down the text for a shutter and lens nobody has
    // entered. The same block is then filled in and reported again.
    lxStatePrefs p{};
    EXPECT_EQ(Joined(LXShutterLensLines(p)), Golden("shutter_lens_empty.txt"));
    Text(p.m_shutterName, sizeof p.m_shutterName, "Copal-0 AutoStop");
    Text(p.m_shutterSerial, sizeof p.m_shutterSerial, "CS1234");
    Text(p.m_lensMinFText, sizeof p.m_lensMinFText, "f2.8");
    Text(p.m_lensMaxFText, sizeof p.m_lensMaxFText, "f45");
    p.m_lensMinF = 2.8;
    p.m_lensMaxF = 45;
    p.m_irisMin = 3;
    p.m_irisMax = 110;
    Text(p.m_lensName, sizeof p.m_lensName, "APO-DIGITAR 5.6/100");
    Text(p.m_lensSerial, sizeof p.m_lensSerial, "L998");
    p.m_lensFocal = 100;
    p.shutterCount = 12345;
    EXPECT_EQ(Joined(LXShutterLensLines(p)), Golden("shutter_lens.txt"));
}

// Raises the counts far past the entries the fixture fills in. The report may list no more than
// its tables hold: 300 ISO values become 16 lines, 17 binning modes become 16, just one over the
// limit, and 1000 flaws become 128.
TEST(BackReports, CountsStopAtTheirTables)
{
    CameraRecord r = FixtureRecord();
    r.isoCount = 300;
    r.binCount = 17;
    r.headRecord.siCntFlaws = 1000;
    const wxArrayString lines = LXCameraStatusLines(r);
    int iso = 0, modes = 0, flaws = 0;
    for (const wxString& l : lines) {
        // Lines are told apart by how they begin. The prefix "ISO value" with its padding and dash
        // does not match the "ISO values:" line, which carries the count and must not be added to
        // the total.
        iso += l.StartsWith("ISO value                - ") ? 1 : 0;
        modes += l.StartsWith("Mode - H, V:") ? 1 : 0;
        flaws += l.StartsWith("Flaw ") ? 1 : 0;
    }
    EXPECT_EQ(iso, 16);
    EXPECT_EQ(modes, 16);
    EXPECT_EQ(flaws, 128);
    EXPECT_TRUE(lines.Index("ISO values:              300") != wxNOT_FOUND) << "the count itself is shown";
    // A count of 0 gives the non-programmable line, directly followed by the binning modes.
    r.isoCount = 0;
    const wxArrayString none = LXCameraStatusLines(r);
    const int at = none.Index("ISO:                     Non-programmable");
    // Has to stop the test on failure: wxNOT_FOUND is -1, so the lines below would otherwise look
    // at index 0 and report a misleading mismatch.
    ASSERT_NE(at, wxNOT_FOUND);
    EXPECT_EQ(none[at + 1], "ISO values:              0");
    EXPECT_TRUE(none[at + 2].StartsWith("Binning modes:"));
}

// ---- Serial Status on the simulated rig ---------------------------------------------------------

class SerialStatusTest : public BackDialogTest {
protected:
    // Puts the whole device side on simulation before a dialog is made: the environment first,
    // then the simulation switches, then the simulated light rig in place of the installed USB-SPI
    // library. TearDown undoes this, so a setting added here needs its counterpart there.
    void SetUp() override
    {
        BackDialogTest::SetUp();
        if (const char* dir = std::getenv("LORVEX_SERIAL_DIR"))
            m_savedDir = dir;
        ::unsetenv("LORVEX_SERIAL_DIR");
        ::setenv("LORVEX_DISABLE_QHY", "1", 1);
        LXSimSwitchValues sim;
        sim.devices = LXDeviceMode::Sim;
        sim.cameraSimModel.clear();
        LXSetSimSwitches(sim);
        LXApp& app = wxGetApp();
        app.m_detectDevices = 1;
        app.spiBitRate = 3000000;
        // Installing a library hands back the one that was in place, which is kept so that
        // TearDown can reinstall it.
        m_savedMcp = LXInstallMcp2210(LXMakeSimulatedLightRig());
        LXSetDeviceClockSpeed(kLXReplySpeed);
    }
    void TearDown() override
    {
        LXApp& app = wxGetApp();
        LXSetDeviceClockSpeed(1);
        // The condition is never true, so this simply runs the event loop for 50 ms. Events still
        // queued by a test are handled while the bridge and the simulated devices exist.
        LXPumpEventsUntil([] { return false; }, 50);
        // The bridge is deleted while the simulated library is still installed, and the pointer is
        // cleared before the device tables are reset, so nothing reaches a deleted bridge through
        // it.
        delete app.m_spiBridge;
        app.m_spiBridge = nullptr;
        wxString err;
        app.ResetDeviceTables(err);
        LXInstallMcp2210(m_savedMcp);
        app.m_shutterPort.reset();
        app.m_shutterCom = -1;
        app.DetachSimulatedDevices();
        LXSimSwitchValues none;
        none.devices = LXDeviceMode::None;
        none.cameraSimModel.clear();
        LXSetSimSwitches(none);
        ::unsetenv("LORVEX_DISABLE_QHY");
        // An empty saved value stands for a variable that was not set, and it is then left unset.
        if (!m_savedDir.empty())
            ::setenv("LORVEX_SERIAL_DIR", m_savedDir.c_str(), 1);
        BackDialogTest::TearDown();
    }

    // The rig as start-up leaves it: the USB-SPI devices scanned, the serial ports not yet.
    void StartRig()
    {
        LXApp& app = wxGetApp();
        // A failed assertion leaves just this helper, not the test that called it, so the test's
        // own checks still run on a rig that was not attached.
        ASSERT_TRUE(app.AttachSimulatedDevices());
        wxString err;
        app.ResetDeviceTables(err);
        app.ScanSpiDevices(err);
    }

    // Returns the whole hardware log of the day, which may hold text from earlier tests. A test
    // that cares about new text remembers the length first and looks at what follows it.
    std::string HardwareLog() const
    {
        wxString folder;
        GetDailyLogsFolder(folder, wxGetApp().m_baseFolder);
        return LXReadFile(folder + "ZPhardware.txt");
    }

    // True while the device list holds nothing but its placeholder, which a rescan puts there in
    // place of the old lines.
    static bool Scanning(const lxBackDialog& d)
    {
        return d.m_tabs->m_deviceList->GetCount() == 1 &&
               d.m_tabs->m_deviceList->GetString(0) == "Scanning for devices...";
    }

    // LORVEX_SERIAL_DIR as it was before SetUp removed it, or empty if there was none.
    std::string m_savedDir;
    std::shared_ptr<LXMcp2210Library> m_savedMcp;
};

// The lines the simulated USB-SPI devices give, compared blanks included. Their order counts as
// well: the panels come before the lasers, and SIM-B before SIM-A. Several tests also use the
// number of lines here to work out how long the whole list must be.
const wxArrayString kRigPanels = [] {
    wxArrayString a;
    a.Add("Panel:          Vantik Panel SIM-1 Top            Lorvex Simulated Lights");
    a.Add("Panel:          Vantik Panel SIM-2 Right          Lorvex Simulated Lights 4CV");
    a.Add("Panel:          Vantik Panel SIM-4 Left           Lorvex Simulated Lights");
    a.Add("Laser:          Laser SIM-B                       Lorvex Simulated Lights");
    a.Add("Laser:          Laser SIM-A                       Lorvex Simulated Lights");
    return a;
}();

// Follows one full rescan. The press starts the detection and returns, m_updating stays set while
// it runs, and its completion arrives through the event loop, fills the list and clears the flag.
TEST_F(SerialStatusTest, ScanPortsFillsTheListFromTheRig)
{
    StartRig();
    LXApp& app = wxGetApp();
    auto dialog = MakeDialog();
    lxBackTabs& t = *dialog->m_tabs;
    // Before any serial detection: the USB-SPI devices of the start-up scan only.
    EXPECT_EQ(Lines(t.m_deviceList), kRigPanels);
    EXPECT_EQ(t.m_baudText->GetValue(), "3000000");
    EXPECT_NE(t.m_baudText->GetForegroundColour(), app.m_warningColour);

    Press(t.m_scanPortsButton);
    // Checked before the event loop runs again, so the completion has had no chance to replace the
    // placeholder yet.
    EXPECT_TRUE(Scanning(*dialog));
    EXPECT_TRUE(dialog->m_updating);
    // The two minutes are a ceiling, not a delay; the wait ends as soon as the flag drops. It must
    // stop the test on failure, since the lists compared below would still be the old ones.
    ASSERT_TRUE(LXPumpEventsUntil([&] { return !dialog->m_updating; }, 120000));
    wxArrayString expected;
    // The devices on serial ports are listed first, in the order of their ports, followed by the
    // same USB-SPI lines as before the scan.
    expected.Add("Lens:    COM 1  HyperSpectral UV-IR_APOCHROMAT");
    expected.Add("Filter:  COM 2  SIMW0001  Lorvex Studio Simulated Filter Wheel");
    expected.Add("Filter:  COM 3  SIMW0002  Lorvex Studio Simulated Filter Wheel");
    for (const wxString& l : kRigPanels)
        expected.Add(l);
    EXPECT_EQ(Lines(t.m_deviceList), expected);
    EXPECT_TRUE(t.m_portText->GetValue().empty());
    // Shutter/Lens shows the identity the rescan read.
    EXPECT_EQ(t.m_shutterLensList->GetString(0), "Shutter Name:       Copal-0 AutoStop");
    EXPECT_EQ(t.m_shutterLensList->GetString(6), "Lens Name:          HyperSpectral UV-IR_APOCHROMAT");
    // The shutter's port stays released while the dialog is open, and comes back at its end.
    EXPECT_EQ(app.m_shutterPort, nullptr);
    // Destroying the dialog is what reopens the shutter's port, so the check has to come after
    // this. The reference t is dangling from here on.
    dialog.reset();
    EXPECT_NE(app.m_shutterPort, nullptr);
}

TEST_F(SerialStatusTest, ATriggerLineInARigWithoutTheLens)
{
    StartRig();
    LXApp& app = wxGetApp();
    // The trigger is written straight into the application's fields instead of being found by a
    // scan. The count is set back to 0 at the end because the application object outlives the
    // test.
    app.m_triggerCount = 1;
    app.m_triggerName = "ZephTrig SIM";
    app.m_triggerMaker = "Lorvex Simulated Lights";
    auto dialog = MakeDialog();
    const wxArrayString lines = Lines(dialog->m_tabs->m_deviceList);
    ASSERT_EQ(lines.size(), kRigPanels.size() + 1);
    // Index 3, because the three panels come before the trigger and the two lasers after it.
    EXPECT_EQ(lines[3], "Trigger:        ZephTrig SIM                      Lorvex Simulated Lights");
    // A double-click on the trigger opens nothing and says nothing.
    dialog->m_tabs->m_deviceList->SetSelection(3);
    // The handler is called directly with a hand-made event. The row goes into the event with
    // SetInt, as a real double-click on the list would deliver it.
    wxCommandEvent dclick(wxEVT_LISTBOX_DCLICK, kBackDeviceListId);
    dclick.SetInt(3);
    dialog->OnDeviceDoubleClick(dclick);
    EXPECT_EQ(dialog->m_tabs->m_terminalPort, nullptr);
    EXPECT_TRUE(m_dialogs.Requests().empty());
    EXPECT_FALSE(dialog->m_tabs->m_commandText->IsEnabled());
    // A panel line: panels hang on USB-SPI bridges.
    dclick.SetInt(0);
    dialog->OnDeviceDoubleClick(dclick);
    // Exactly one request also shows that the trigger's double-click above added none, and it
    // guards the indexing that follows.
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Panel Selection Error");
    EXPECT_EQ(m_dialogs.Requests()[0].text, "Zephra panel not on a COM port");
    app.m_triggerCount = 0;
}

TEST_F(SerialStatusTest, TwoQuickScansAndClosingMidScan)
{
    StartRig();
    LXApp& app = wxGetApp();
    {
        auto dialog = MakeDialog();
        Press(dialog->m_tabs->m_scanPortsButton);
        // The second click stops the first detection before it starts its own.
        Press(dialog->m_tabs->m_scanPortsButton);
        EXPECT_TRUE(Scanning(*dialog));
        ASSERT_TRUE(LXPumpEventsUntil([&] { return !dialog->m_updating; }, 120000));
        // Five USB-SPI lines and three serial ones make eight. A first detection that still
        // delivered its result would show up here as extra lines.
        EXPECT_EQ(dialog->m_tabs->m_deviceList->GetCount(), kRigPanels.size() + 3);
    }
    // Closing mid-scan: the destructor stops and joins the detection; a completion still on
    // its way never reaches the gone dialog.
    for (int i = 0; i < 3; ++i) {
        auto dialog = MakeDialog();
        Press(dialog->m_tabs->m_scanPortsButton);
        // Waits 0, 20 and 40 ms in the three rounds, so the dialog is closed at different points
        // of the detection.
        LXPumpEventsUntil([] { return false; }, 20 * i);
        dialog.reset();
        // Keeps the event loop going after the dialog has gone, so that a completion posted late
        // would be delivered within the test.
        LXPumpEventsUntil([] { return false; }, 100);
    }
    EXPECT_NE(HardwareLog().find("Serial devices detection aborted after"), std::string::npos);
    app.m_shutterPort.reset();
}

TEST_F(SerialStatusTest, AScanThatCannotStartIsToldAndLeavesThePageWorking)
{
    StartRig();
    auto dialog = MakeDialog();
    // Stands in for the start of the thread and throws what the std::jthread constructor throws
    // when the system has no thread to give. The page must then drop the placeholder, clear
    // m_updating and show the earlier list again.
    dialog->m_startDetection = [](std::function<void()>) -> std::jthread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    Press(dialog->m_tabs->m_scanPortsButton);
    EXPECT_FALSE(dialog->m_updating);
    EXPECT_EQ(Lines(dialog->m_tabs->m_deviceList), kRigPanels);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Scan Ports");
    // The fields work again.
    BackDialogTest::Type(dialog->m_tabs->m_csdtText, "250");
    BackDialogTest::Enter(dialog->m_tabs->m_csdtText);
    // The 250 typed is stored as 100. The unary plus passes a copy of the value, as a plain
    // number, instead of a reference to the field.
    EXPECT_EQ(+wxGetApp().spiCsToDataDelay, 100);
}

// Clears the tick box, then imitates a restart: the bridge is deleted, the tables are reset and
// the scan of start-up is run again with the stored switch.
TEST_F(SerialStatusTest, ScanOnStartUpClearedSkipsTheBridgeScanAtTheNextStart)
{
    StartRig();
    LXApp& app = wxGetApp();
    const int code = OpenThroughMenu([](lxBackDialog& d) {
        Tick(d.m_tabs->m_scanOnStartupCheck, false);
        Press(d.m_okButton);
    });
    EXPECT_EQ(code, 5100);
    EXPECT_EQ(app.m_detectDevices, 0);
    // The next start's bridge scan reads the stored switch.
    delete app.m_spiBridge;
    app.m_spiBridge = nullptr;
    wxString err;
    app.ResetDeviceTables(err);
    // The length before the scan, so that the search below sees only what the scan itself wrote
    // and not the bridge scan of StartRig.
    const std::size_t before = HardwareLog().size();
    app.ScanSpiDevices(err);
    const std::string log = HardwareLog().substr(before);
    EXPECT_NE(log.find("Find ports=0\n"), std::string::npos) << log;
    EXPECT_EQ(app.m_panelCount, 0);
}

// The shutter opened again while its port is still held (the start-up detection's completion
// ran while the dialog was open): the held port is released first, so the exclusive open works.
TEST_F(SerialStatusTest, TheShutterReopensOverAPortItStillHolds)
{
    StartRig();
    LXApp& app = wxGetApp();
    // Identifies the lens on port 1 by its Windows device path, which reads \\.\COM1 once the
    // escapes are resolved.
    ASSERT_TRUE(app.CheckforSerialLens(1, "\\\\.\\COM1"));
    auto dialog = MakeDialog();
    EXPECT_EQ(app.m_shutterPort, nullptr);
    // Opens the shutter behind the dialog's back, so the dialog's end finds the port already held
    // when it comes to reopen it.
    app.OpenSerialShutter();
    ASSERT_NE(app.m_shutterPort, nullptr);
    const std::size_t before = HardwareLog().size();
    dialog.reset();
    LXPumpEventsUntil([] { return false; }, 50);
    ASSERT_NE(app.m_shutterPort, nullptr);
    EXPECT_TRUE(app.m_shutterPort->IsPortOpen());
    EXPECT_EQ(HardwareLog().substr(before).find("!!!"), std::string::npos) << HardwareLog().substr(before);
    EXPECT_NO_THROW(app.OpenSerialShutter());
}

// ---- The serial terminal ------------------------------------------------------------------------

TEST_F(SerialStatusTest, TheTerminalTalksToTheLensAndSetsAWheelsPin)
{
    StartRig();
    LXApp& app = wxGetApp();
    // The identified lens on COM1, a wheel on COM2, as a detection leaves them.
    ASSERT_TRUE(app.CheckforSerialLens(1, "\\\\.\\COM1"));
    // Four fields describe one wheel: the count, then its port, serial number and product at index
    // 0. The list built by the dialog takes its wheel line from them.
    app.m_wheelCount = 1;
    app.m_wheelComs[0] = 2;
    app.m_wheelSerials[0] = "SIMW0001";
    app.m_wheelProducts[0] = "Lorvex Studio Simulated Filter Wheel";
    LXLensSimulator& lens = app.SimulatedLens()->Simulator();
    app.OpenSerialShutter();
    // Waits until the simulator has dealt with what opening the port sent. Clearing the transcript
    // earlier could let such a command land in it and spoil the exact comparison below.
    ASSERT_TRUE(app.SimulatedLens()->WaitIdle());
    lens.ClearTranscript();
    auto dialog = MakeDialog();
    lxBackTabs& t = *dialog->m_tabs;
    ASSERT_TRUE(app.SimulatedLens()->WaitIdle());
    // Opening released the shutter with "080000".
    std::vector<std::string> sent;
    // Only the command texts are collected, and the comparison is with a list of one, so an extra
    // command sent on opening fails as surely as a missing one.
    for (const auto& e : lens.Transcript())
        sent.push_back(e.command);
    EXPECT_EQ(sent, std::vector<std::string>{"080000"});
    EXPECT_FALSE(t.m_commandText->IsEnabled());

    wxCommandEvent dclick(wxEVT_LISTBOX_DCLICK, kBackDeviceListId);
    // Row 0 is the lens and row 1 the wheel, as the serial devices come before the USB-SPI ones.
    dclick.SetInt(0);
    dialog->OnDeviceDoubleClick(dclick);
    ASSERT_NE(t.m_terminalPort, nullptr);
    EXPECT_EQ(t.m_portText->GetValue(), "COM1");
    EXPECT_TRUE(t.m_commandText->IsEnabled());
    EXPECT_TRUE(t.m_replyText->IsEnabled());
    t.m_commandText->ChangeValue("050540");
    BackDialogTest::Enter(t.m_commandText);
    EXPECT_EQ(t.m_terminalPort->Settings().baud, 9600);
    const wxString reply = t.m_replyText->GetValue();
    EXPECT_TRUE(reply.Contains("5:")) << reply;
    // The line end of the answer is not part of what the field shows.
    EXPECT_FALSE(reply.EndsWith("\r"));

    // A wheel line: "2" writes the advance pin high, once, on the wheel's bridge.
    dclick.SetInt(1);
    dialog->OnDeviceDoubleClick(dclick);
    ASSERT_NE(t.m_terminalPort, nullptr);
    EXPECT_EQ(t.m_portText->GetValue(), "COM2");
    std::uint16_t latch = 0;
    t.m_commandText->ChangeValue("2");
    BackDialogTest::Enter(t.m_commandText);
    EXPECT_EQ(t.m_replyText->GetValue(), "2");
    // Reads the pin state back from the simulated bridge through the terminal's own handle, so the
    // check does not rest on the "2" echoed in the reply field.
    ASSERT_EQ(LXCp210xReadLatch(t.m_terminalPort->Handle(), &latch), 0);
    // Masks the one pin that matters, leaving the other bits of the latch free to have any value.
    EXPECT_EQ(latch & kLXGpio1, kLXGpio1);
    t.m_commandText->ChangeValue("7");
    BackDialogTest::Enter(t.m_commandText);
    EXPECT_TRUE(t.m_replyText->GetValue().empty()) << "any other text writes nothing";

    // The end of the dialog closes the terminal and gives the shutter back with "080000".
    lens.ClearTranscript();
    dialog.reset();
    ASSERT_TRUE(app.SimulatedLens()->WaitIdle());
    sent.clear();
    for (const auto& e : lens.Transcript())
        sent.push_back(e.command);
    EXPECT_EQ(sent, std::vector<std::string>{"080000"});
    EXPECT_NE(app.m_shutterPort, nullptr);
}

TEST_F(SerialStatusTest, APortThatWillNotOpenIsTold)
{
    StartRig();
    LXApp& app = wxGetApp();
    // Setting the number alone is enough to give the list a lens line in row 0, whose port can
    // then fail to open.
    app.m_shutterCom = 9;  // no such port
    auto dialog = MakeDialog();
    wxCommandEvent dclick(wxEVT_LISTBOX_DCLICK, kBackDeviceListId);
    dclick.SetInt(0);
    dialog->OnDeviceDoubleClick(dclick);
    EXPECT_EQ(dialog->m_tabs->m_terminalPort, nullptr);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Serial Terminal");
    EXPECT_EQ(m_dialogs.Requests()[0].text, "COM9 could not be opened.");
    // Reset while the dialog still exists, because its destructor runs at the end of the test and
    // would otherwise try to give this port back.
    app.m_shutterCom = -1;
}

// The terminal judged from outside: socat carries the bytes between the port and the lens
// simulator program and dumps them; stty reads the line speed the terminal set.
std::string BytesOneWay(const std::string& dump, char direction)
{
    std::string bytes;
    bool wanted = false;
    std::istringstream in(dump);
    std::string line;
    // A line starting with "> " or "< " names the direction of the data lines after it, which
    // start with a blank and hold hex pairs. With '>' wanted, a "> " line followed by " 30 35 0a"
    // gives the characters 0 and 5 and a line feed. Data before the first direction line is
    // dropped, as wanted starts out false.
    while (std::getline(in, line)) {
        if (line.rfind("> ", 0) == 0 || line.rfind("< ", 0) == 0) {
            wanted = line[0] == direction;
            continue;
        }
        // Skips the other direction's data and also socat's own messages, which StartSocat sends
        // into the same file.
        if (!wanted || line.empty() || line[0] != ' ')
            continue;
        std::istringstream hex(line);
        std::string pair;
        // std::stoi throws on text that is not hexadecimal, so a line accepted above has to
        // consist of hex pairs alone.
        while (hex >> pair)
            bytes.push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
    }
    return bytes;
}

// Starts socat with these arguments, its output (the dump of what it carries) going into the
// file `dump` as it goes; its process id, or -1.
pid_t StartSocat(const std::vector<std::string>& argv, const std::string& dump)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, dump.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order they were added, so descriptor 1 already points to the file
    // when 2 is made a copy of it. Both streams then share one file position and do not overwrite
    // each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    // posix_spawnp wants pointers to non-const characters. They point into the caller's strings,
    // which live until the call returns, so nothing is copied. The list must end with a null
    // pointer, added after the loop.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // Looks the program up in PATH and returns an error number instead of setting errno; 0 means
    // that the process was started. The caller has to end it and wait for it.
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

TEST_F(SerialStatusTest, SocatSeesTheTerminalsCommandAndItsReply)
{
    LX_REQUIRE_TOOL("socat");
    LX_REQUIRE_TOOL("stty");
    // Going up twice from the test program's own path leads to the folder above the one it lies
    // in, where the simulator program is expected.
    const std::string simulator =
        (std::filesystem::path(LXExecutablePath().utf8_string()).parent_path().parent_path() / "lorvex_lenssim").string();
    ASSERT_TRUE(std::filesystem::exists(simulator)) << simulator;
    const std::string ports = TempPath("socat-ports").utf8_string();
    std::filesystem::create_directories(ports);
    LXSetSerialFolderOverride(ports);
    LXApp& app = wxGetApp();
    app.m_shutterCom = 1;
    // socat runs until the test has seen what it carried, and is then ended; the simulator
    // program ends with its input.
    const std::string dumpFile = TempPath("socat-dump.txt").utf8_string();
    const pid_t socat = StartSocat({"socat", "-x", "PTY,link=" + ports + "/COM1,raw,echo=0",
                                    "EXEC:" + simulator + " --programmed"},
                                   dumpFile);
    ASSERT_GT(socat, 0) << "socat could not be started";
    std::string socatEnd;
    // The wait ends when the link appears or when socat has ended by itself. In the second case
    // socatEnd holds a text, and the check after the wait turns that into "not linked" without
    // using up the 20 seconds.
    const bool linked = LXPumpEventsUntil([&] {
        return std::filesystem::exists(ports + "/COM1") || !(socatEnd = LXProcessEnd(socat)).empty();
    }, 20000) && socatEnd.empty();
    wxString reply;
    std::string speed;
    if (linked) {
        auto dialog = MakeDialog();
        lxBackTabs& t = *dialog->m_tabs;
        wxCommandEvent dclick(wxEVT_LISTBOX_DCLICK, kBackDeviceListId);
        dclick.SetInt(0);
        dialog->OnDeviceDoubleClick(dclick);
        if (t.m_terminalPort) {
            // The simulator program may start after the link appears: ask until it answers.
            LXWaitCeiling asking(20000);
            // Each round types the command anew, so it may go out several times. The checks on the
            // dump below have to allow for such repeats.
            do {
                t.m_commandText->ChangeValue("050540");
                BackDialogTest::Enter(t.m_commandText);
            } while (!t.m_replyText->GetValue().Contains("5:") && !asking.Passed());
            reply = t.m_replyText->GetValue();
            // Asked while the terminal still has the port open, so that stty reports the speed in
            // use during the conversation.
            speed = LXRunTool({"stty", "-F", ports + "/COM1"}).output;
        }
        app.m_shutterCom = -1;  // nothing to give back at the dialog's end
    }
    // Once the dump holds the reply shown, everything the test looks at has passed through socat.
    std::string dump;
    if (reply.Contains("5:"))
        LXPumpEventsUntil([&] {
            dump = LXReadFileBytes(dumpFile);
            return BytesOneWay(dump, '<').find(reply.utf8_string()) != std::string::npos;
        }, 20000);
    ::kill(socat, SIGTERM);
    int status = 0;
    // Polls without blocking, so a socat that ignores the signal fails this check instead of
    // hanging the test. The successful call also reaps the process.
    EXPECT_TRUE(LXWaitFor([&] { return ::waitpid(socat, &status, WNOHANG) == socat; }, 20000)) << "socat did not end";
    // Read again now that socat has ended and can write nothing more.
    dump = LXReadFileBytes(dumpFile);
    // Removed before the assertions that can leave the test early, as the override would otherwise
    // stay in force for the tests that follow.
    LXSetSerialFolderOverride(std::string());
    ASSERT_TRUE(linked) << "socat made no link to its port" << (socatEnd.empty() ? "" : "; it " + socatEnd) << ":\n"
                        << dump;
    const std::string sent = BytesOneWay(dump, '>');
    const std::string answered = BytesOneWay(dump, '<');
    EXPECT_NE(sent.find("050540\n"), std::string::npos) << sent;
    // The argument is a set of characters, not a text to match. Each byte sent must be one that
    // occurs in the command or its line feed, whatever the number of repeats.
    EXPECT_EQ(sent.find_first_not_of("050540\n"), std::string::npos) << "only the typed command went out";
    EXPECT_NE(speed.find("speed 9600 baud"), std::string::npos) << speed;
    ASSERT_TRUE(reply.Contains("5:")) << reply;
    EXPECT_FALSE(reply.Contains("\r"));
    EXPECT_FALSE(reply.Contains("\n"));
    // What the simulator answered last, without its line end, is the reply shown.
    std::string last = answered.substr(0, answered.size() - 1);
    last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
    if (!last.empty() && last.back() == '\r')
        last.pop_back();
    EXPECT_EQ(reply.utf8_string(), last);
}

TEST_F(SerialStatusTest, ASilentDeviceGivesAnEmptyReply)
{
    // A pair of pseudo-terminal ends: the terminal opens one under the name COM1, by way of the
    // link made below, and the test holds the other and writes nothing to it.
    LXPtyPair silent;
    std::string error;
    ASSERT_TRUE(silent.Open(error)) << error;
    const std::string ports = TempPath("silent-ports").utf8_string();
    std::filesystem::create_directories(ports);
    std::filesystem::create_symlink(silent.SlavePath(), ports + "/COM1");
    LXSetSerialFolderOverride(ports);
    LXApp& app = wxGetApp();
    app.m_shutterCom = 1;
    LXSetDeviceClockSpeed(50);
    {
        auto dialog = MakeDialog();
        lxBackTabs& t = *dialog->m_tabs;
        wxCommandEvent dclick(wxEVT_LISTBOX_DCLICK, kBackDeviceListId);
        dclick.SetInt(0);
        dialog->OnDeviceDoubleClick(dclick);
        ASSERT_NE(t.m_terminalPort, nullptr);
        // Old text is put in first, so an empty field afterwards proves that the failed exchange
        // cleared it.
        t.m_replyText->ChangeValue("old");
        t.m_commandText->ChangeValue("050540");
        BackDialogTest::Enter(t.m_commandText);
        EXPECT_TRUE(t.m_replyText->GetValue().empty());
        // The command did go out, ended by a line feed alone, so the empty reply comes from the
        // silence and not from a command left unsent.
        EXPECT_EQ(LXReadMaster(silent.Master()), "050540\n");
        app.m_shutterCom = -1;
    }
    LXSetSerialFolderOverride(std::string());
}

// ---- Dual Cameras --------------------------------------------------------------------------------

TEST_F(BackDialogTest, DualCamerasShowAndStoreTheEntries)
{
    AttachBacks({"R746", "K4"});
    LXApp& app = wxGetApp();
    // As the checks below show, the first value is the capture set, the third the N-shot set and
    // the fourth whether that set is used. Entry 1 holds 999, which no list can show, and 25, the
    // last of the 26 N-shot choices.
    app.dualCamera[0] = {1, 0, 3, 1, {}};
    app.dualCamera[1] = {999, 0, 25, 0, {}};
    const int code = OpenThroughMenu([](lxBackDialog& d) {
        lxBackTabs& t = *d.m_tabs;
        ASSERT_NE(t.m_dualCamerasPage, nullptr);
        EXPECT_EQ(t.m_camModelLabel[0]->GetLabel(), "CAMERA MODEL:   R746");
        EXPECT_EQ(t.m_camModelLabel[1]->GetLabel(), "CAMERA MODEL:   K4");
        EXPECT_EQ(t.m_captureSetChoice[0]->GetSelection(), 1);
        EXPECT_EQ(t.m_captureSetChoice[1]->GetSelection(), wxNOT_FOUND) << "an index beyond the sets";
        EXPECT_EQ(t.m_nshotSetChoice[0]->GetSelection(), 3);
        EXPECT_EQ(t.m_nshotSetChoice[1]->GetSelection(), 25);
        EXPECT_TRUE(t.m_nshotUseCheck[0]->GetValue());
        EXPECT_FALSE(t.m_nshotUseCheck[1]->GetValue());
        EXPECT_EQ(t.m_nshotSetChoice[0]->GetCount(), 26u);
        t.m_nshotUseCheck[1]->SetValue(true);
        t.m_nshotSetChoice[1]->SetSelection(2);
        Press(d.m_okButton);
    });
    EXPECT_EQ(code, 5100);
    // Reads the stored block by byte offset, which checks its layout as well as the values. The
    // entries start at 53333 and 53881, 548 bytes apart. Both offsets are odd, so the values are
    // copied out with memcpy instead of being read through a 16-bit pointer.
    const std::uint8_t* prefs = reinterpret_cast<const std::uint8_t*>(&static_cast<lxStatePrefs&>(app));
    std::int16_t e0[4], e1[4];
    std::memcpy(e0, prefs + 53333, sizeof e0);
    std::memcpy(e1, prefs + 53881, sizeof e1);
    EXPECT_EQ(std::vector<std::int16_t>(e0, e0 + 4), (std::vector<std::int16_t>{1, 0, 3, 1}));
    // The 999 that matched no choice comes back as -1, even though that choice was not touched;
    // the 2 and the 1 are what the test selected.
    EXPECT_EQ(std::vector<std::int16_t>(e1, e1 + 4), (std::vector<std::int16_t>{-1, 0, 2, 1}));
}

TEST_F(BackDialogTest, DualCamerasWithoutRecordsLeaveTheEntriesAsStored)
{
    AttachBacks({"R746", "K4"});
    LXApp& app = wxGetApp();
    app.dualCamera[0] = {1, 0, 3, 1, {}};
    app.dualCamera[1] = {0, 0, 5, 0, {}};
    // Copies taken before the dialog exists, to be compared with the stored entries byte for byte
    // after OK.
    const lxDualCameraPrefs before[2] = {app.dualCamera[0], app.dualCamera[1]};
    // Two backs listed, none current.
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    zpGetDeviceRecords(&devices, &record, &params, false);
    // The call above hands out a pointer to the live device list, so this changes what the dialog
    // will see. It is put back to 0 at the end for the tests that follow.
    devices->current = -1;
    auto dialog = MakeDialog();
    lxBackTabs& t = *dialog->m_tabs;
    ASSERT_NE(t.m_dualCamerasPage, nullptr);
    EXPECT_EQ(t.m_camModelLabel[0]->GetLabel(), "CAMERA 1 - model ");
    // With no record there are no sets to offer, so the choice is empty. OK must not take that for
    // a selection and overwrite the entry.
    EXPECT_EQ(t.m_captureSetChoice[0]->GetCount(), 0u);
    EXPECT_EQ(RunOk(*dialog), 5100);
    EXPECT_EQ(std::memcmp(before, app.dualCamera, sizeof before), 0);
    devices->current = 0;
}

}  // namespace

namespace {

// Every page draws: with two backs the dialog shows six pages; each, once selected, is what the
// screen shows (ImageMagick's import photographs the display), each picture differs from the
// others and holds more than the background. With LORVEX_KEEP_TEST_FILES set, the pictures are
// kept there for a person to look at.
TEST_F(BackDialogTest, EveryPageDraws)
{
    AttachBacks({"R746", "K4"});
    LXApp& app = wxGetApp();
    LXStoreNarrow(app.m_shutterName, "Copal-0 AutoStop");
    LXStoreNarrow(app.m_lensName, "HyperSpectral UV-IR_APOCHROMAT");
    auto dialog = MakeDialog();
    dialog->Show();
    dialog->Raise();
    const char* keep = std::getenv("LORVEX_KEEP_TEST_FILES");
    std::set<std::string> pictures;
    for (std::size_t page = 0; page < dialog->m_tabs->GetPageCount(); ++page) {
        SCOPED_TRACE(page);
        dialog->m_tabs->SetSelection(page);
        const wxImage screen = LXShootSettled([&dialog] { return dialog->GetScreenRect(); });
        ASSERT_TRUE(screen.IsOk());
        // Cut down to the part that lies on the screen, because GetSubImage needs a rectangle
        // inside the picture it is taken from.
        const wxRect rect = dialog->GetScreenRect().Intersect(wxRect(0, 0, screen.GetWidth(), screen.GetHeight()));
        const wxImage image = screen.GetSubImage(rect);
        std::set<std::uint32_t> colours;
        // Looks at every second pixel in both directions, from row 90 of the dialog's picture
        // down. A colour is packed as red, green and blue into one number, so red 1, green 2, blue
        // 3 counts as 0x010203.
        for (int y = 90; y < image.GetHeight(); y += 2)
            for (int x = 0; x < image.GetWidth(); x += 2)
                colours.insert((std::uint32_t{image.GetRed(x, y)} << 16) | (image.GetGreen(x, y) << 8) |
                               image.GetBlue(x, y));
        EXPECT_GT(colours.size(), 4u);
        // The raw pixels, three bytes each, are the key. Two pages that look the same fall
        // together in the set, and its size then stays below the number of pages.
        pictures.insert(std::string(reinterpret_cast<const char*>(image.GetData()),
                                    static_cast<std::size_t>(image.GetWidth() * image.GetHeight() * 3)));
        if (keep != nullptr)
            image.SaveFile(wxString::Format("%s/back_page%zu.png", keep, page + 1), wxBITMAP_TYPE_PNG);
    }
    EXPECT_EQ(pictures.size(), dialog->m_tabs->GetPageCount()) << "each page shows something of its own";
    dialog->Hide();
}

}  // namespace
