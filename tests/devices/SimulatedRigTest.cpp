// Without serial hardware the program attaches a simulated lens behind a private COM1, and the
// start-up detection finds it, identifies it and drives it.
#include <cstdlib>
#include <fstream>
#include <optional>

#include "DevicesTestSupport.h"
#include "common/LXStartupDetection.h"
#include "engine/devices/FilterWheel.h"
#include "ground/platform/LXSimBandCalibration.h"
#include "ground/platform/LXSimSwitches.h"

namespace {

// Fixture for the simulated rig. It works on the one LXApp object of the process and on one
// environment variable, so SetUp saves what the tests will disturb and TearDown puts the program
// back to no port, no simulated devices and switches that attach nothing. A test picks its
// switches with Mode or LXSetSimSwitches, then attaches, then reads the results from the app and
// from the end of the hardware log.
class SimulatedRig : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        LXApp& app = wxGetApp();
        app.m_baseFolder = m_programFolder + "/";
        wxString err;
        app.InitShutterTables(err);
        // The value is copied into a string before unsetenv, which may invalidate the pointer
        // getenv returned. The optional keeps a variable that was unset apart from one that was
        // set to an empty text, so TearDown can restore either.
        if (const char* dir = std::getenv("LORVEX_SERIAL_DIR"))
            m_savedDir = dir;
        ::unsetenv("LORVEX_SERIAL_DIR");
    }
    void TearDown() override
    {
        LXApp& app = wxGetApp();
        // The detection leaves its port open on the simulated lens, so the port is dropped before
        // the devices behind it are detached.
        app.m_shutterPort.reset();
        app.m_shutterCom = -1;
        app.m_scanDone = 0;
        app.DetachSimulatedDevices();
        LXSimSwitchValues none;
        // With LXDeviceMode::None the attach call returns false, as the "test programs" case
        // shows, so a test that runs later in the same process gets no rig it did not ask for.
        none.devices = LXDeviceMode::None;
        none.cameraSimModel.clear();
        LXSetSimSwitches(none);
        if (m_savedDir)
            ::setenv("LORVEX_SERIAL_DIR", m_savedDir->c_str(), 1);
        else
            ::unsetenv("LORVEX_SERIAL_DIR");
        LXTempDirTest::TearDown();
    }
    static void Mode(LXDeviceMode mode)
    {
        // Starts from fresh switch values on each call, so nothing carries over from an earlier
        // mode. The model list is emptied to keep camera backs out of these tests.
        LXSimSwitchValues v;
        v.devices = mode;
        v.cameraSimModel.clear();
        LXSetSimSwitches(v);
    }
    std::string HardwareLog() const
    {
        // The folder is derived from the base folder set in SetUp. The log grows through a whole
        // test, so callers that want only the newest lines take its size first and cut there with
        // substr.
        wxString folder;
        GetDailyLogsFolder(folder, wxGetApp().m_baseFolder);
        return LXReadFile(folder + "ZPhardware.txt");
    }
    std::optional<std::string> m_savedDir;
};

TEST_F(SimulatedRig, TheSwitchesDecide)
{
    LXApp& app = wxGetApp();
    // What Auto does depends on the machine that runs the test: with a USB serial adapter plugged
    // in it must not attach the rig. The expected value is therefore asked from the system instead
    // of being fixed.
    const bool noAdapter = LXUsbSerialAdapters().empty();
    struct Case {
        const char* name;
        LXDeviceMode mode;
        bool serialDir;
        bool attached;
    } cases[] = {
        {"sim forces it", LXDeviceMode::Sim, false, true},
        {"sim forces it over a serial folder", LXDeviceMode::Sim, true, true},
        {"auto without adapters or serial folder", LXDeviceMode::Auto, false, noAdapter},
        {"auto with a serial folder", LXDeviceMode::Auto, true, false},
        {"real", LXDeviceMode::Real, false, false},
        {"test programs", LXDeviceMode::None, false, false},
    };
    const std::string userDir = TempPath("user-ports").utf8_string();
    std::filesystem::create_directories(userDir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mode(c.mode);
        if (c.serialDir)
            ::setenv("LORVEX_SERIAL_DIR", userDir.c_str(), 1);
        else
            ::unsetenv("LORVEX_SERIAL_DIR");
        const std::size_t logBefore = HardwareLog().size();
        EXPECT_EQ(app.AttachSimulatedDevices(), c.attached);
        const std::vector<LXComPort> ports = LXListComPorts();
        if (c.attached) {
            ASSERT_NE(app.SimulatedLens(), nullptr);
            // This is an ASSERT because the next lines index three entries. A failure leaves the
            // loop with the rig still attached, and TearDown then detaches it.
            ASSERT_EQ(ports.size(), 3u) << "the simulated rig forms the whole COM table";
            EXPECT_EQ(ports[0].name, "COM1");
            EXPECT_EQ(ports[1].name, "COM2");
            EXPECT_EQ(ports[2].name, "COM3");
            // canonical follows the links, so the entry is compared by the pseudo-terminal it
            // finally leads to and not by its own path.
            EXPECT_EQ(std::filesystem::canonical(ports[0].path), std::filesystem::path(app.SimulatedLens()->SlavePath()));
            const std::string log = HardwareLog().substr(logBefore);
            EXPECT_EQ(log, "*** Simulated serial lens on COM1 (" + app.SimulatedLens()->SlavePath() +
                               "): no real serial device is used\n"
                               "*** Simulated filter wheel on COM2 (" + std::filesystem::canonical(ports[1].path).string() +
                               ")\n"
                               "*** Simulated filter wheel on COM3 (" + std::filesystem::canonical(ports[2].path).string() +
                               ")\n");
            // The wheels answer as CP2104 bridges, the lens's port as no bridge at all.
            const FilterWheel::PartInfo wheel = FilterWheel(3, nullptr).GetPartInfo();
            EXPECT_EQ(wheel.model, "CP2104");
            // COM1 is the lens, so COM3 carries the second wheel and its serial ends in 2.
            EXPECT_EQ(wheel.serial, "SIMW0002");
            EXPECT_TRUE(wheel.ready);
            EXPECT_EQ(FilterWheel(1, nullptr).GetPartInfo().model, "");
            // Here the path is taken without resolving links: its parent is the private folder
            // that must vanish on detach, while the resolved path would lead to the folder of the
            // pseudo-terminals.
            const std::string folder = std::filesystem::path(ports[0].path).parent_path().string();
            app.DetachSimulatedDevices();
            EXPECT_FALSE(std::filesystem::exists(folder));
            EXPECT_EQ(app.SimulatedLens(), nullptr);
        } else {
            EXPECT_EQ(app.SimulatedLens(), nullptr);
            EXPECT_EQ(HardwareLog().size(), logBefore);
        }
        // Checked after the detach in the attached cases. For "sim forces it over a serial folder"
        // the lookup must fall back to the user's folder, which the rig had only covered for a
        // while.
        EXPECT_EQ(LXSerialFolder(), c.serialDir ? userDir : std::string()) << "the private folder is gone";
    }
}

TEST_F(SimulatedRig, TheStartUpDetectionFindsIdentifiesAndDrivesTheLens)
{
    LXClockSpeed replies(kLXReplySpeed);
    LXApp& app = wxGetApp();
    Mode(LXDeviceMode::Sim);
    // Without the rig the detection would run against whatever else the COM table holds, so the
    // test stops here if the attach fails.
    ASSERT_TRUE(app.AttachSimulatedDevices());
    ASSERT_TRUE(LXRunStartupDetection(app));

    EXPECT_EQ(app.m_shutterCom, 1);
    EXPECT_EQ(LXLoadNarrow(app.m_shutterName), "Copal-0 AutoStop");
    EXPECT_EQ(LXLoadNarrow(app.m_lensName), "HyperSpectral UV-IR_APOCHROMAT");
    ASSERT_NE(app.m_shutterPort, nullptr) << "the kept port is open";
    std::vector<std::string> sent;
    for (const auto& e : app.SimulatedLens()->Simulator().Transcript())
        sent.push_back(e.command);
    // The whole command list is compared in order, so an extra, missing or repeated command fails
    // as well as a wrong one.
    EXPECT_EQ(sent, (std::vector<std::string>{"050540", "050580", "050700", "050600", "080000"}));
    EXPECT_EQ(app.m_scanDone, 1);
    const std::string log = HardwareLog();
    // The "finished in" line is cut before the duration, which differs from run to run.
    for (const char* line : {"=== Starting serial devices detection ===\n", "Found serial lens on COM1\n",
                             "=== Serial devices detection finished in ", "Shutter Name Copal-0 AutoStop\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// The simulated rig brings the colour calibration of its band set on each back it attaches, into
// the colour-calibration folder, where the develop's dialog lists it; a file of that name already
// there is the user's and is kept as it is. Nothing made one before: the folder stayed empty. One
// the rig wrote earlier, which did not name the back and binning it serves, is brought up to date:
// it let a colour back's unbinned bands be developed with the calibration of its binned ones.
TEST_F(SimulatedRig, TheRigBringsTheCalibrationOfItsBandsAndKeepsTheUsersOwn)
{
    LXApp& app = wxGetApp();
    const wxString folder = TempPath("ZP Color Calibration Files/");
    std::filesystem::create_directories(folder.utf8_string());
    app.m_colorCalFolder = folder;
    const std::string mine = "COLOR-CALIBRATION DATA\nnote, line 1: measured on our own rig\n";
    // The stream is a temporary, so the file is closed and complete at the end of this statement,
    // before the rig looks at the folder.
    std::ofstream((folder + "Simulated rig R9M.txt").utf8_string()) << mine;
    // The rig's calibration of the K4 as an earlier program wrote it: without its back and binning.
    std::string earlier = LXSimRigCalibrationText("K4");
    for (const char* key : {"back: ", "binning: "}) {
        const std::size_t at = earlier.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        // Erases one whole line with its newline. In "a\nback: x\nb" the key is at 2 and the
        // newline at 9, so 9 + 1 - 2 = 8 characters go and "a\nb" remains.
        earlier.erase(at, earlier.find('\n', at) + 1 - at);
    }
    std::ofstream((folder + "Simulated rig K4.txt").utf8_string()) << earlier;
    LXSimSwitchValues v;
    v.devices = LXDeviceMode::Sim;
    // One model for each outcome: R746 has no file yet, R9M has the user's, K4 has the outdated
    // one, and NOSUCH is not a known model and must leave no file.
    v.cameraSimModel = "R746,R9M,K4,NOSUCH";
    LXSetSimSwitches(v);
    const std::size_t logBefore = HardwareLog().size();
    ASSERT_TRUE(app.AttachSimulatedDevices());
    // The app outlives this test and TearDown does not touch this member, so it is emptied once
    // the attach has used it. The checks below go by the local folder.
    app.m_colorCalFolder.clear();

    const std::string made = LXReadFile(folder + "Simulated rig R746.txt");
    EXPECT_EQ(made, LXSimRigCalibrationText("R746"));
    // rfind with start position 0 can match only at the very beginning, which makes this a test
    // for the first line.
    EXPECT_EQ(made.rfind("COLOR-CALIBRATION DATA\n", 0), 0u) << made;
    EXPECT_NE(made.find("band count: 6\n"), std::string::npos) << made;
    EXPECT_EQ(LXReadFile(folder + "Simulated rig R9M.txt"), mine);
    EXPECT_EQ(LXReadFile(folder + "Simulated rig K4.txt"), LXSimRigCalibrationText("K4"));
    EXPECT_FALSE(wxFileExists(folder + "Simulated rig NOSUCH.txt"));
    const std::string log = HardwareLog().substr(logBefore);
    EXPECT_NE(log.find("*** Color calibration of the simulated rig written: " + (folder + "Simulated rig R746.txt").utf8_string()),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("R9M.txt"), std::string::npos) << log;
}

TEST_F(SimulatedRig, AShutterThatCannotBeReopenedIsLoggedNotThrown)
{
    LXApp& app = wxGetApp();
    // No device was attached on COM5, so reopening it must fail. The failure has to end in a null
    // port and a log line, not in an exception.
    app.m_shutterCom = 5;
    EXPECT_NO_THROW(app.OnStartupDetectionDone());
    EXPECT_EQ(app.m_shutterPort, nullptr);
    EXPECT_NE(HardwareLog().find("!!! Failed to open serial port COM5: error -1\n"), std::string::npos);
}

}  // namespace
