// Device detection on a private COM table: the simulated lens, a silent port, names that are not
// COM ports, simulated QHYCCD cameras, stops, the shut-down, overlapping starts and the
// installation of the wheel table.
#include <fcntl.h>
#include <stdlib.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <set>

#include <wx/timer.h>

#include "DevicesTestSupport.h"
#include "engine/capture/QHYCamera.h"
#include "engine/devices/LXDeviceDetection.h"
#include "engine/devices/LXShutterBlocks.h"
#include "ground/platform/LXQhySdk.h"
#include "ground/platform/LXWheelSim.h"

namespace {

// A simulated QHYCCD camera; failCall names the SDK call that fails with failCode.
LXQhyDevice Qhy(const std::string& id, int failCode = 0, const std::string& failCall = std::string())
{
    // Sensor size and binning modes are the same for all simulated cameras here; tests vary the
    // identifier and the failure.
    LXQhyDevice d;
    d.id = id;
    d.width = 4144;
    d.height = 2822;
    d.binningModes = {1, 2};
    d.failCode = failCode;
    d.failCall = failCall;
    return d;
}

// The far side of a pseudo-terminal that never answers.
class SilentPty {
public:
    // The path is set only when the terminal has been opened, granted and unlocked. After a
    // failure at any step it stays empty, which the fixture's SetUp() checks for the silent port
    // and LinkRig() for the wheel's port. O_NOCTTY keeps the terminal from becoming the test
    // program's controlling terminal.
    SilentPty()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_slave = ::ptsname(m_master);
    }
    ~SilentPty()
    {
        if (m_master >= 0)
            ::close(m_master);
    }
    const std::string& SlavePath() const { return m_slave; }

private:
    int m_master = -1;
    std::string m_slave;
};

// A temporary folder of symbolic links plays the machine's COM table: the link's name is the port,
// its target a pseudo-terminal. A detection probes these ports on its own thread and hands its
// result to the GUI thread through the event queue, where it is installed in the app. Tests
// therefore join the run, let events through, and then look at the app's fields and the hardware
// log.
class DeviceDetection : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        LXApp& app = wxGetApp();
        app.m_baseFolder = m_programFolder + "/";
        wxString err;
        app.InitShutterTables(err);
        app.m_shuttingDown = 0;
        ::unsetenv("LORVEX_DISABLE_QHY");
        LXQhyClearDevices();
        m_lens.Simulator().SetProgram(LXDefaultShutterProgramBytes());
        std::string error;
        ASSERT_TRUE(m_lens.Start(error)) << error;
        ASSERT_FALSE(m_silent.SlavePath().empty());
        m_ports = TempPath("ports").utf8_string();
        std::filesystem::create_directories(m_ports);
        // From here on, detection lists this folder's links, so the ports of the machine running
        // the test play no part.
        LXSetSerialFolderOverride(m_ports);
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        // Whatever a test left running ends before the next one starts.
        app.StartDeviceDetection([] {}).request_stop();
        // A result that is already queued is dealt with now, before the fields below are reset, so
        // that it cannot be installed over them later.
        app.ProcessPendingEvents();
        // Test hooks may refer to local variables of the test, so they are dropped once no run can
        // call them.
        LXDetectionTestHooks() = LXDetectionHooks();
        // The kept port is closed before the simulated lens on its other end is stopped.
        app.m_shutterPort.reset();
        app.m_shutterCom = -1;
        app.m_shuttingDown = 0;
        app.SetQHYCamera(nullptr);
        LXQhyClearDevices();
        ::unsetenv("LORVEX_DISABLE_QHY");
        m_lens.Stop();
        LXSetSerialFolderOverride(std::string());
        LXDetachAllSimulatedWheels();
        LXSetDeviceClockSpeed(1.0);
        LXTempDirTest::TearDown();
    }

    // The target need not exist. LinkRig() uses that for COM4, a port that is listed but cannot be
    // opened.
    void Link(const std::string& name, const std::string& target)
    {
        std::filesystem::create_symlink(target, m_ports + "/" + name);
    }

    // The rig of the golden run: a silent terminal on COM2, the lens on COM3, a link to nothing
    // on COM4, a filter wheel's bridge on COM5, and the names COM0, COM and LPT1.
    void LinkRig()
    {
        Link("COM2", m_silent.SlavePath());
        Link("COM3", m_lens.SlavePath());
        Link("COM4", m_ports + "/gone");
        ASSERT_FALSE(m_wheelPort.SlavePath().empty());
        // The wheel is attached under the terminal's own path, not under the name COM5 that links
        // to it.
        LXAttachSimulatedWheel(m_wheelPort.SlavePath(), m_wheel);
        Link("COM5", m_wheelPort.SlavePath());
        for (const char* name : {"COM0", "COM", "LPT1"})
            Link(name, m_silent.SlavePath());
    }

    // Runs one detection to its end; true when its completion ran.
    bool Detect(std::atomic<int>* completions = nullptr)
    {
        // Written by the completion and read by the pumping loop below.
        std::atomic<bool> done{false};
        std::jthread run = wxGetApp().StartDeviceDetection([&] {
            done = true;
            if (completions)
                ++*completions;
        });
        run.join();
        // Joining the thread is not enough, because the completion runs on the GUI thread when its
        // event is handled. A run that was stopped or discarded never sets the flag, and the wait
        // ends after two seconds with false.
        LXPumpEventsUntil([&] { return done.load(); }, 2000);
        wxGetApp().ProcessPendingEvents();
        return done;
    }

    // Runs of the same day append to one file. Tests with several cases note its size first and
    // read only what was added.
    std::string HardwareLog() const
    {
        wxString folder;
        GetDailyLogsFolder(folder, wxGetApp().m_baseFolder);
        return LXReadFile(folder + "ZPhardware.txt");
    }

    // The log's lines with every "<digits>ms" masked, split into the camera search's lines
    // and the others (the two threads interleave).
    static void SplitLog(const std::string& log, std::vector<std::string>& serial, std::set<std::string>& camera)
    {
        // Times and error numbers differ between runs and machines: "12ms" becomes "Nms" and
        // "error 2" becomes "error N". A code that does not directly follow the word "error", as
        // in the camera's "error opening camera QHY294M-9: -1", is kept.
        const std::string masked = std::regex_replace(std::regex_replace(log, std::regex("[0-9]+ms"), "Nms"),
                                                      std::regex("error -?[0-9]+"), "error N");
        std::istringstream in(masked);
        std::string line;
        // The serial lines keep their order, because one thread writes them in sequence. The
        // camera lines go into a set, since the point at which they fall among the others is left
        // to chance.
        while (std::getline(in, line)) {
            if (line.find("QHY") != std::string::npos || line.rfind("=== Found \"", 0) == 0)
                camera.insert(line);
            else
                serial.push_back(line);
        }
    }

    LXLensPtyHost m_lens;
    SilentPty m_silent;
    SilentPty m_wheelPort;
    std::shared_ptr<LXSimWheel> m_wheel = std::make_shared<LXSimWheel>("SIMW0005", "Lorvex Studio Simulated Filter Wheel", 4);
    std::string m_ports;
};

TEST_F(DeviceDetection, GoldenRunOverTheRigInstallsTheLensAndTheCamera)
{
    // The lens is identified after the scan through its kept port, within the serial time-outs of
    // the device clock: at 10 times the pace a busy machine still answers within them.
    LXClockSpeed fast(10);
    LinkRig();
    // Two cameras are attached to show that the first one is used and the second is merely counted
    // in the log.
    LXQhyAddDevice(Qhy("QHY600M-1a2b"));
    LXQhyAddDevice(Qhy("QHY268C-77"));
    LXApp& app = wxGetApp();
    app.m_wheelCount = 2;  // the previous run's wheels: a run that finds none leaves none
    ASSERT_TRUE(Detect());

    std::vector<std::string> serial;
    std::set<std::string> camera;
    SplitLog(HardwareLog(), serial, camera);
    const std::vector<std::string> expectedStart = {
        "=== Starting serial devices detection ===",
        "!!! Ignoring COM port with unexpected name: COM0",
        "--- No lens detected on COM2",
        "--- No wheel detected on COM2",
        "Found serial lens on COM3",
        "--- No wheel detected on COM3",
        "!!! COM4: Failed to open serial port COM4: error N",
        "Found wheel model CP2104 with product=\"Lorvex Studio Simulated Filter Wheel\" serial=\"SIMW0005\" on COM5",
        "Successfully initialized wheel on COM5",
        "=== Serial devices detection finished in Nms ===",
    };
    ASSERT_GE(serial.size(), expectedStart.size()) << HardwareLog();
    // The comparison covers the ten lines up to the end of the scan. The lens is identified after
    // that, so the log may go on.
    EXPECT_EQ(std::vector<std::string>(serial.begin(), serial.begin() + expectedStart.size()), expectedStart)
        << HardwareLog();
    EXPECT_EQ(camera, (std::set<std::string>{"*** Found 2 QHY cameras, only using the first one.",
                                             "=== Found \"QHY600M-1a2b\" in Nms ==="}));

    EXPECT_EQ(app.m_shutterCom, 3);
    EXPECT_EQ(LXLoadNarrow(app.m_shutterName), "Copal-0 AutoStop") << "identified through the kept port";
    // The wheel found on COM5 replaces the previous run's two, and was sent home.
    EXPECT_EQ(app.m_wheelCount, 1);
    EXPECT_EQ(app.m_wheelComs[0], 5);
    EXPECT_EQ(app.m_wheelSerials[0], "SIMW0005");
    // Installing the wheel sends it home exactly once, to position 0, which is also the position
    // the app records for a new wheel.
    EXPECT_EQ(m_wheel->Homings(), 1);
    EXPECT_EQ(m_wheel->Position(), 0);
    ASSERT_NE(app.GetQHYCamera(), nullptr);
    EXPECT_EQ(app.GetQHYCamera()->CameraId(), "QHY600M-1a2b");
}

TEST_F(DeviceDetection, TheCameraSearchCanBeSwitchedOffOrFail)
{
    LXClockSpeed fast(50);
    struct Case {
        const char* name;
        // Null removes the variable; the first two rows show that setting it is what counts, not
        // the value it is given.
        const char* disable;  // LORVEX_DISABLE_QHY, null: unset
        bool cameraAttached;
        bool failOpen;
        bool failThreadStart;
        std::set<std::string> lines;
        bool cameraInstalled;
    } cases[] = {
        {"disabled by an empty value", "", true, false, false,
         {"=== QHY cameras detection disabled by environment variable."}, false},
        {"disabled by a value", "1", true, false, false,
         {"=== QHY cameras detection disabled by environment variable."}, false},
        {"no camera", nullptr, false, false, false, {"--- No QHY cameras detected"}, false},
        {"a camera that refuses to open", nullptr, true, true, false,
         {"!!! QHY cameras detection failed: QHY error opening camera QHY294M-9: -1"}, false},
        {"a search thread that cannot start", nullptr, true, false, true,
         {"!!! QHY cameras detection failed: thread creation failed: Resource temporarily unavailable"}, false},
    };
    for (const Case& c : cases) {
        // Each case runs a full detection with no serial ports linked, so only the camera search
        // differs between them.
        SCOPED_TRACE(c.name);
        LXQhyClearDevices();
        // The simulated open fails with -5, yet the expected log line ends in -1, so the line does
        // not carry the simulated code through.
        if (c.cameraAttached)
            LXQhyAddDevice(Qhy("QHY294M-9", c.failOpen ? -5 : 0, c.failOpen ? "OpenQHYCCD" : ""));
        if (c.disable)
            ::setenv("LORVEX_DISABLE_QHY", c.disable, 1);
        else
            ::unsetenv("LORVEX_DISABLE_QHY");
        // Makes the start of the search thread itself fail, before any camera is looked for.
        LXDetectionTestHooks().failCameraSearchStart = c.failThreadStart;
        const std::size_t before = HardwareLog().size();
        // A failed camera search must not cost the run its completion, so this has to be true in
        // every case.
        EXPECT_TRUE(Detect()) << "the serial part goes on";
        std::vector<std::string> serial;
        std::set<std::string> camera;
        SplitLog(HardwareLog().substr(before), serial, camera);
        EXPECT_EQ(camera, c.lines);
        EXPECT_EQ(wxGetApp().GetQHYCamera() != nullptr, c.cameraInstalled);
        LXDetectionTestHooks().failCameraSearchStart = false;
    }
}

TEST_F(DeviceDetection, StopsDuringAndAfterTheLastPortDeliverNothing)
{
    LXClockSpeed fast(50);
    Link("COM3", m_lens.SlavePath());
    // COM5 is the last port and never answers, so the run is still busy there after the lens on
    // COM3 has been found.
    Link("COM5", m_silent.SlavePath());
    LXQhyAddDevice(Qhy("QHY600M-1a2b"));
    struct Case {
        const char* name;
        const char* point;   // where the stop is requested
        const char* port;    // at which port ("" any)
        const char* aborted; // the run's last serial line
    } cases[] = {
        {"while the last port is probed", "port", "COM5", "Serial devices detection aborted after Nms"},
        {"after the last port", "finished", "", "=== Serial devices detection finished in Nms ==="},
    };
    LXApp& app = wxGetApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so that a lens installed by a stopped run would show as 3.
        app.m_shutterCom = -1;
        const std::size_t before = HardwareLog().size();
        std::mutex lock;
        // A source without a state ignores a stop request. The real one can be put in only after
        // the start has returned the thread it belongs to.
        std::stop_source stopper{std::nostopstate};
        // The hook is called from the detection thread while the test thread stores the stop
        // source, hence the lock on both sides.
        LXDetectionTestHooks().at = [&](const std::string& point, const std::string& name) {
            if (point == c.point && (std::string(c.port).empty() || name == c.port)) {
                std::lock_guard<std::mutex> guard(lock);
                stopper.request_stop();
            }
        };
        std::atomic<bool> completed{false};
        std::jthread run = app.StartDeviceDetection([&] { completed = true; });
        {
            std::lock_guard<std::mutex> guard(lock);
            stopper = run.get_stop_source();
        }
        run.join();
        // If the stopped run had queued a result, it would be delivered here, before the checks
        // below.
        app.ProcessPendingEvents();
        // The hook refers to this pass's lock and stop source, so it is removed before they go out
        // of scope.
        LXDetectionTestHooks().at = nullptr;
        EXPECT_FALSE(completed);
        EXPECT_EQ(app.m_shutterCom, -1) << "nothing installed";
        EXPECT_EQ(app.GetQHYCamera(), nullptr);
        std::vector<std::string> serial;
        std::set<std::string> camera;
        SplitLog(HardwareLog().substr(before), serial, camera);
        ASSERT_FALSE(serial.empty());
        // A stop during the last probe ends the log with the aborted line. A stop after the scan
        // leaves the finished line in place, and still the lens that was found is not installed.
        EXPECT_EQ(serial.back(), c.aborted);
        EXPECT_EQ(std::count(serial.begin(), serial.end(), "=== Serial devices detection finished in Nms ==="),
                  std::string(c.point) == "finished" ? 1 : 0);
    }
}

TEST_F(DeviceDetection, AResultArrivingDuringShutDownIsDiscarded)
{
    LXClockSpeed fast(50);
    Link("COM3", m_lens.SlavePath());
    LXApp& app = wxGetApp();
    std::atomic<bool> completed{false};
    std::jthread run = app.StartDeviceDetection([&] { completed = true; });
    run.join();
    // The run has ended and its result is queued but not yet delivered. Setting the flag at this
    // point shows that it is looked at on delivery, not only while probing.
    app.m_shuttingDown = 1;
    app.ProcessPendingEvents();
    app.m_shuttingDown = 0;
    EXPECT_FALSE(completed);
    EXPECT_EQ(app.m_shutterCom, -1);
    // The discarded result leaves a trace in the log, which tells it apart from a run that never
    // delivered anything.
    EXPECT_NE(HardwareLog().find("Not calling the callback as shutdown in progress.\n"), std::string::npos);
}

TEST_F(DeviceDetection, TwoOverlappingStartsInstallOneResultWhileTheGuiRuns)
{
    LXClockSpeed fast(50);
    Link("COM3", m_lens.SlavePath());
    Link("COM5", m_silent.SlavePath());
    LXApp& app = wxGetApp();
    // The GUI thread keeps ticking while the runs probe: nothing waits for them on it.
    wxTimer timer;
    std::atomic<int> ticks{0};
    // The ticks are counted by the GUI thread's own event loop. Had a start waited there for a run
    // to end, the timer could not have fired in the meantime.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++ticks; });
    timer.Start(20);

    std::atomic<int> firstDone{0};
    std::atomic<int> secondDone{0};
    std::jthread first = app.StartDeviceDetection([&] { ++firstDone; });
    // Started while the first run may still be probing. The newer start stops the older run and
    // takes its place.
    std::jthread second = app.StartDeviceDetection([&] { ++secondDone; });
    EXPECT_TRUE(LXPumpEventsUntil([&] { return secondDone.load() > 0; }, 60000));
    first.join();
    second.join();
    // The condition is never met, so events are handled for the full 200 ms, which gives a late
    // completion of the first run time to show itself.
    LXPumpEventsUntil([] { return false; }, 200);
    timer.Stop();
    EXPECT_EQ(firstDone, 0) << "the first run was stopped by the second";
    EXPECT_EQ(secondDone, 1);
    EXPECT_GT(ticks, 3);
    EXPECT_EQ(app.m_shutterCom, 3);
    // The second run probed only after the first had ended: every lens probe found the lens.
    const std::string log = HardwareLog();
    // Two runs probing COM3 at once could disturb each other, and one of them would log a failed
    // open or a missing lens.
    EXPECT_EQ(log.find("!!! COM3: "), std::string::npos) << log;
    EXPECT_EQ(log.find("--- No lens detected on COM3"), std::string::npos) << log;
}

TEST_F(DeviceDetection, AFailedListingLeavesTheSerialTablesAndStillCompletes)
{
    LXApp& app = wxGetApp();
    // The folder does not exist, so listing the ports fails with ENOENT, the number expected in
    // the log line.
    LXSetSerialFolderOverride(m_ports + "/missing");
    // Values that no scan here would produce. An empty but successful scan sets the wheel count to
    // 0, so a 2 that survives shows that a failed listing is treated differently from finding
    // nothing.
    app.m_shutterCom = 7;
    app.m_wheelCount = 2;
    std::atomic<int> completions{0};
    EXPECT_TRUE(Detect(&completions));
    // The caller is told exactly once, even though nothing could be listed.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(app.m_shutterCom, 7);
    EXPECT_EQ(app.m_wheelCount, 2);
    EXPECT_NE(HardwareLog().find(wxString::Format("!!! QueryDosDeviceW failed with error %d\n", ENOENT).utf8_string()),
              std::string::npos)
        << HardwareLog();
}

TEST_F(DeviceDetection, AtMostThreeWheelsAreInstalled)
{
    LXApp& app = wxGetApp();
    struct Case {
        const char* name;
        int found;
        int installed;
        int tooManyLines;
    } cases[] = {
        {"none: the count drops, the slots keep their values", 0, 0, 0},
        {"three", 3, 3, 0},
        {"four: one line names the fourth", 4, 3, 1},
        {"five: only the first extra wheel is named", 5, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxString err;
        app.InitShutterTables(err);
        // Old values to be replaced or kept: slot 0 holds COM42 at position 2, and slot 3, just
        // past the last one detection may fill, holds 99 as a marker.
        app.m_wheelCount = 1;
        app.m_wheelComs[0] = 42;
        app.m_wheelComs[3] = 99;
        app.m_wheelPositions[0] = 2;
        DetectionResult result;
        // Wheel i sits on COM 10 + i, so the first three are COM10 to COM12 and the fourth, the
        // one named in the log, is COM13. With five, COM14 is dropped without a line of its own.
        for (int i = 0; i < c.found; ++i)
            result.wheels.push_back({10 + i, wxString::Format("SN%d", i), "CP2103 Wheel"});
        bool done = false;
        result.completion = [&] { done = true; };
        // The result must carry the number of the latest run, or it would be taken for an outdated
        // one and dropped.
        result.run = LXLatestDetectionRun();
        const std::size_t before = HardwareLog().size();
        // Delivered directly on this thread, so the installation is tested without ports, probing
        // or waiting.
        DeliverDetectionResult(result);
        const std::string log = HardwareLog().substr(before);
        EXPECT_TRUE(done);
        EXPECT_EQ(app.m_wheelCount, c.installed);
        for (int i = 0; i < c.installed; ++i) {
            EXPECT_EQ(app.m_wheelComs[i], 10 + i);
            EXPECT_EQ(app.m_wheelSerials[i], wxString::Format("SN%d", i));
            EXPECT_EQ(app.m_wheelProducts[i], "CP2103 Wheel");
            EXPECT_EQ(app.m_wheelPositions[i], 0);
        }
        if (c.installed == 0) {
            // With no wheel found only the count changes; the port and position in slot 0 stay as
            // they were.
            EXPECT_EQ(app.m_wheelComs[0], 42);
            EXPECT_EQ(app.m_wheelPositions[0], 2);
        }
        EXPECT_EQ(app.m_wheelComs[3], 99) << "detection fills at most three slots";
        std::size_t lines = 0;
        // Each search starts one character after the last match, so every occurrence is counted
        // once.
        for (std::size_t at = log.find("*** Too many wheels"); at != std::string::npos;
             at = log.find("*** Too many wheels", at + 1))
            ++lines;
        EXPECT_EQ(lines, static_cast<std::size_t>(c.tooManyLines)) << log;
        if (c.tooManyLines == 1) {
            EXPECT_NE(log.find("*** Too many wheels detected, ignoring wheel on COM13\n"), std::string::npos);
        }
    }

    // The result of a run that a newer start replaced is discarded.
    DetectionResult stale;
    stale.wheels.push_back({20, "SN", "P"});
    bool done = false;
    stale.completion = [&] { done = true; };
    // The number is current when it is taken and becomes outdated with the start on the next line.
    stale.run = LXLatestDetectionRun();
    // The returned thread is a temporary: it is asked to stop and is joined at the end of this
    // statement, so the new run has ended before the stale result is delivered.
    app.StartDeviceDetection([] {}).request_stop();
    // Had the stale result been installed, its one wheel would have made this 1.
    app.m_wheelCount = 0;
    DeliverDetectionResult(stale);
    EXPECT_FALSE(done);
    EXPECT_EQ(app.m_wheelCount, 0);
}

}  // namespace
