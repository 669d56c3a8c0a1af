// N-shot runs on the program's own rig: a simulated camera back released by the simulated serial
// lens's flash contact, a simulated filter wheel on a CP210x bridge, simulated MCP2210 bridges
// with light panels, and the real reception and saving of every picture. The simulators' own
// records (the lens transcript, the bridge transfers, the wheel's moves, all on the device
// clock) are merged into one timeline, which shows what each shot did to every device.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "DevicesTestSupport.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXSaving.h"
#include "engine/capture/QHYCaptureData.h"
#include "capture/MainWindowFixture.h"
#include "capture/SavingTestSupport.h"
#include "engine/app/LXDialogOpeners.h"
#include "ui/frame/LXProgramOpeners.h"
#include "engine/devices/LXDeviceRig.h"
#include "engine/devices/MCP2210v1.h"
#include "common/LXCaptureFileSettings.h"
#include "common/LXQhyTestCamera.h"
#include "common/LXScreenShots.h"
#include "common/LXTypeKeys.h"
#include "formats/files/LXFile.h"
#include "engine/app/LXFrameIds.h"
#include "engine/nshot/NShotRecords.h"
#include "ui/nshot/lxStudioDialog.h"
#include "ground/platform/LXCp210x.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXLensPtyHost.h"
#include "ground/platform/LXMcp2210Sim.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXQhySdk.h"
#include "ground/platform/LXSimRigLight.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXWheelSim.h"
#include "ground/platform/LXZpdevSim.h"

namespace {

// One thing a simulated device saw, at its device time.
struct RigEvent {
    double ms = 0;
    std::string what;
};

// A simulated wheel that notes each move it starts, with the position it moves to.
class NotingWheel : public LXSimWheel {
public:
    using LXSimWheel::LXSimWheel;
    int WriteLatch(std::uint16_t mask, std::uint16_t value) override
    {
        const int advances = Advances(), homings = Homings();
        const int rc = LXSimWheel::WriteLatch(mask, value);
        if (Advances() != advances || Homings() != homings) {
            std::lock_guard<std::mutex> guard(m_noteLock);
            m_moves.push_back({LXDeviceMilliseconds(), "wheel " + std::to_string(Position())});
        }
        return rc;
    }
    std::vector<RigEvent> Moves() const
    {
        std::lock_guard<std::mutex> guard(m_noteLock);
        return m_moves;
    }

private:
    mutable std::mutex m_noteLock;
    std::vector<RigEvent> m_moves;
};

// The bridges of the rig. A trigger box's output is wired to every camera back: its timed
// pulse releases them, as the lens's flash contact does.
class WiredBridges : public LXMcp2210Sim {
public:
    std::shared_ptr<LXSimBridge> trigger;
    int TransferSpi(LXMcp2210Handle handle, const std::uint8_t* transmit, std::uint8_t* receive, std::uint32_t* wordA,
                    std::uint32_t* wordB, std::uint32_t last) override
    {
        const std::size_t before = trigger ? trigger->transcript.size() : 0;
        const int rc = LXMcp2210Sim::TransferSpi(handle, transmit, receive, wordA, wordB, last);
        if (trigger && rc == 0 && trigger->transcript.size() > before && trigger->transcript.back().command == 0xAC)
            LXZpSimReleaseAll(static_cast<int>(trigger->ticks * 1000.0 / 210.7481559536354));
        return rc;
    }
};

// The program's rig, which notes the capture state shown when a shot starts (its disarm) and
// when the capture phase ends (the lasers' step), so that no state of a quick run goes unseen.
class NotingRig : public LXDeviceRig {
public:
    NotingRig(LXFrame& frame, std::function<void()> note) : LXDeviceRig(frame), m_note(std::move(note)) {}
    // Runs at the start of each shot (1, 2, ...) before its disarm: what a test does mid-run.
    std::function<void(int shot)> onShot;
    int shots = 0;

    bool DisarmSerialShutter() override
    {
        m_note();
        ++shots;
        if (onShot)
            onShot(shots);
        return LXDeviceRig::DisarmSerialShutter();
    }
    int PanelGpioStep(bool on) override
    {
        m_note();
        return LXDeviceRig::PanelGpioStep(on);
    }

private:
    std::function<void()> m_note;
};

// What the run of a test is made of.
struct ShotPlan {
    int table;       // table index
    int shot;        // shot index in the table
    std::int16_t fStop;
    double speed;
    double delay;
    int wheel;       // position of wheel 1 (0: none)
};

class NShotRig : public OnMainWindow<SavingTest> {
protected:
    // The device clock's speed on a rig without a serial lens.
    static constexpr double kRigSpeed = 50;

    void SetUp() override
    {
        OnMainWindow<SavingTest>::SetUp();
        LXApp& app = wxGetApp();
        m_prefs = static_cast<lxStatePrefs&>(app);
        m_dialogs.Install();
        // A camera library left open by an earlier test would hand this test's window the
        // back's arrival as a second queued capture, which the run's waits then wait out.
        ASSERT_FALSE(LXZpLibraryThreadRunning());
        LXZpSimReset();
        // The bridges, wheels and cameras answer within the call or wait on the device clock, so
        // their time can run fast; a serial lens slows it to the pace its replies need.
        m_speed = std::make_unique<LXClockSpeed>(kRigSpeed);
        app.m_dataFolder = m_root + "/ZP Data Files/";
        MakeDirectories(app.m_dataFolder);
        app.CreateCaptureList();
        app.m_cameraRoute = LXcameraRoute{};
        LXSetFreeMemoryProvider([] { return std::uint64_t{64} << 30; });
        LXSetFreeDiskProvider([](const wxString&) { return std::uint64_t{500} << 30; });

        LXUseCaptureFileSettings(app, m_root + "/shoot/", m_root);
        LXStoreNarrow(app.m_workingPath, app.m_workingFolder);
        app.m_zepCaptureFormat = 0;
        app.m_diagnosticBits = 0;
        app.dynamicDark = 0;
        app.clampOnCapture = 0;
        app.autoDark = 0;
        app.saveRawOnCapture = 0;
        LXSession().runState.tripleShot = 0;
        app.m_calibrationCapture = 0;
        app.m_diskSpaceWarning = 0;
        app.m_monitorOffDuringNShot = 0;
        app.m_pauseBetweenSets = 0;
        app.m_viewingLightAfterCapture = 0;
        app.m_viewingLightOn = 0;
        app.m_promptAfterWheelTurn = 0;
        app.m_calibrateSettings.m_developOnCapture = 0;
        app.m_detectDevices = 1;
        app.spiBitRate = 3000000;
        app.m_tolmLog = 0;
        ResetRun();
        wxString err;
        app.InitShutterTables(err);
        app.ResetDeviceTables(err);
        m_rig = std::make_unique<NotingRig>(*m_frame, [this] { Note(); });
        LXInstallNShotRig(m_rig.get());
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        LXInstallNShotRig(nullptr);
        LXSimRigStudioFromEnvironment();
        // A QHYCCD worker ends before its camera goes.
        m_frame->m_qhyCapture.reset();
        LXPumpEventsUntil([] { return false; }, 30);
        app.SetQHYCamera(nullptr);
        LXQhyClearDevices();
        m_frame->StopSavingThread();
        zpCloseFirewire();
        EXPECT_FALSE(LXZpLibraryThreadRunning());
        LXPumpEventsUntil([] { return false; }, 50);
        LXZpSimReset();
        app.m_cameraRoute = LXcameraRoute{};
        app.DestroyCaptureList();
        app.m_shutterPort.reset();
        app.m_shutterCom = -1;
        app.m_shutterArmed = 0;
        m_lens.Stop();
        LXDetachAllSimulatedWheels();
        m_wheelPorts.clear();
        LXSetSerialFolderOverride(std::string());
        delete app.m_spiBridge;
        app.m_spiBridge = nullptr;
        wxString err;
        app.ResetDeviceTables(err);
        if (m_savedBridges)
            LXInstallMcp2210(m_savedBridges);
        ResetRun();
        static_cast<lxStatePrefs&>(app) = m_prefs;
        LXSetFreeMemoryProvider(nullptr);
        m_dialogs.Uninstall();
        m_speed.reset();
        OnMainWindow<SavingTest>::TearDown();
    }

    static void ResetRun()
    {
        LXApp& app = wxGetApp();
        LXRunState& runState = LXSession().runState;
        runState.capturing = runState.nshotActive = runState.nshotStop = runState.nshotCancelled = 0;
        runState.nshotSavePending = runState.nshotPaused = 0;
        runState.nshotTotal = runState.nshotSaved = runState.nshotTaken = 0;
        runState.nshotTableIndex = runState.shotIndex = 0;
        app.m_cameraOpened = 0;
        app.m_useNShotTable = 0;
        app.m_livePreview = 0;
        app.m_liveStopping = 0;
        app.m_triggerCount = 0;
        app.m_wheelCount = 0;
        app.SetQHYCamera(nullptr);
    }

    // ---- The rig ----

    // The serial folder with the lens on COM1.
    void AttachLens()
    {
        LXApp& app = wxGetApp();
        m_speed.reset();
        m_speed = std::make_unique<LXClockSpeed>(kLXReplySpeed);
        std::string error;
        m_lens.Simulator().SetFireHook([](int ms) { LXZpSimReleaseAll(ms); });
        ASSERT_TRUE(m_lens.Start(error)) << error;
        m_ports = TempPath("ports").utf8_string();
        std::filesystem::create_directories(m_ports);
        std::filesystem::create_symlink(m_lens.SlavePath(), m_ports + "/COM1");
        LXSetSerialFolderOverride(m_ports);
        app.m_shutterCom = 1;
        app.OpenSerialShutter();
        ASSERT_NE(app.m_shutterPort, nullptr);
        // The simulated lens opens from f/2.8 (index 30) to f/45 (index 110).
        app.m_lensMinFIndex = 30;
        app.m_lensMaxFIndex = 110;
    }

    // A wheel on its own CP210x bridge behind COM2.
    void AttachWheel()
    {
        LXApp& app = wxGetApp();
        if (m_ports.empty()) {
            m_ports = TempPath("ports").utf8_string();
            std::filesystem::create_directories(m_ports);
            LXSetSerialFolderOverride(m_ports);
        }
        auto pair = std::make_unique<LXPtyPair>();
        std::string error;
        ASSERT_TRUE(pair->Open(error)) << error;
        std::filesystem::create_symlink(pair->SlavePath(), m_ports + "/COM2");
        m_wheel = std::make_shared<NotingWheel>("SIMW0001");
        LXAttachSimulatedWheel(pair->SlavePath(), m_wheel);
        m_wheelPorts.push_back(std::move(pair));
        app.m_wheelCount = 1;
        app.m_wheelComs[0] = 2;
        app.m_wheelPositions[0] = 0;
        app.m_wheelPositionUnknown[0] = 0;
    }

    // Two light panels (A is panel 1, B panel 2), and a trigger box when asked; scanned.
    void AttachBridges(bool triggerBox)
    {
        LXApp& app = wxGetApp();
        m_bridges = std::make_shared<WiredBridges>();
        m_panelA = m_bridges->AddBridge(u"Vantik A.........1", u"Lights");
        m_panelB = m_bridges->AddBridge(u"Vantik B.........1", u"Lights");
        if (triggerBox)
            m_bridges->trigger = m_bridges->AddBridge(u"Trigger Box", u"Timing");
        m_savedBridges = LXInstallMcp2210(m_bridges);
        wxString err;
        ASSERT_EQ(app.ScanSpiDevices(err), 0) << err;
        ASSERT_EQ(app.m_panelCount, 2);
        ASSERT_EQ(app.m_triggerCount, triggerBox ? 1 : 0);
        std::memcpy(app.m_panelCodes[0], "D5\0", 4);
        std::memcpy(app.m_panelCodes[1], "UV\0", 4);
        m_bridges->ClearTranscripts();
    }

    // The camera back, connected, with its first capture waiting for a release.
    void AttachBack(bool queueFirst = true)
    {
        LXApp& app = wxGetApp();
        m_back = LXZpSimAttach("R8068", "SIM0001", 3);
        ASSERT_GE(m_back, 0);
        ASSERT_EQ(zpOpenCamera(), 0);
        zpParamCamera();
        ASSERT_NE(zpCurrentParams(), nullptr);
        m_dialogs.Clear();
        m_frame->StartSavingThread();
        ASSERT_EQ(app.m_savingRunning, 1);
        app.m_cameraOpened = 1;
        if (queueFirst) {
            ASSERT_EQ(m_frame->QueueCapture(false), 0);
        }
    }

    // A simulated QHYCCD camera (a small grey sensor), registered as the program's camera.
    void AttachQhy()
    {
        LXQhyClearDevices();
        LXQhyDevice d;
        d.id = "QHY294M-11";
        d.width = 96;
        d.height = 64;
        d.binningModes = {1, 2};
        d.liveFps = 200.0;
        LXQhyAddDevice(d);
        wxGetApp().SetQHYCamera(LXOpenSimulatedQhy(d.id));
        ASSERT_NE(wxGetApp().GetQHYCamera(), nullptr);
    }

    // The files written under the capture folder, in name order.
    std::vector<wxString> CaptureFiles() const
    {
        std::vector<wxString> out;
        const std::string base = (m_root + "/shoot/").utf8_string();
        if (std::filesystem::exists(base))
            for (const auto& e : std::filesystem::recursive_directory_iterator(base))
                if (e.is_regular_file())
                    out.push_back(wxString::FromUTF8(e.path().string()));
        std::sort(out.begin(), out.end());
        return out;
    }

    // ---- The tables ----

    // Table A (index 0, current) chained to table B (index 1). Panel A lights the N-light set
    // "+D50_2" for 0.5 s at 40 % in table A; panel B lights its UV row for 0.5 s at full power
    // in table B.
    void BuildTables(const std::vector<ShotPlan>& plan)
    {
        LXApp& app = wxGetApp();
        for (int i = 0; i < kNShotTableCount; ++i)
            LXFillDefaultNShotTable(app.m_nshotTables[i], i + 1);
        for (int i = 0; i < kNLightSetCount; ++i)
            LXFillDefaultNLightSet(app.m_nlightSets[i], i);
        LXStoreNarrow(app.m_nlightSets[0].name, "+D50_2");
        NShotTable& a = app.m_nshotTables[0];
        NShotTable& b = app.m_nshotTables[1];
        a.isCurrent = 1;
        LXStoreNarrow(a.name, "Table A");
        LXStoreNarrow(b.name, "Table B");
        a.nextTable = 2;
        for (NShotTable* t : {&a, &b}) {
            std::memset(t->shotEnabled, 0, sizeof t->shotEnabled);
            std::memset(t->panelChecked, 0, sizeof t->panelChecked);
            std::memset(t->wheelPosition, 0, sizeof t->wheelPosition);
            LXStoreNarrow(t->channel[0][3].name, "+D50_2");
            LXStoreNarrow(t->colorChoice[0][3], "+D50_2");
        }
        a.panelChecked[0] = 1;
        b.panelChecked[1] = 1;
        for (int s = 0; s < kNShotShots; ++s) {
            a.shotLight[s].colorSelect[0] = 3;
            a.shotLight[s].duration[0] = 0.5;
            a.shotLight[s].power[0] = 40.0;
            b.shotLight[s].colorSelect[1] = 7;  // ZL365UV
            b.shotLight[s].duration[1] = 0.5;
            b.shotLight[s].power[1] = 100.0;
        }
        for (const ShotPlan& p : plan) {
            NShotTable& t = app.m_nshotTables[p.table];
            t.shotEnabled[p.shot] = 1;
            t.fStop[p.shot] = p.fStop;
            t.speed[p.shot] = p.speed;
            t.delay[p.shot] = p.delay;
            t.wheelPosition[p.shot][0] = static_cast<std::int16_t>(p.wheel);
        }
        app.m_useNShotTable = 1;
    }

    // The lighting text and the light code each shot's picture should carry.
    static std::string LightingOf(int table)
    {
        return table == 0 ? "(D50, 0.500s, 40.0%)" : "(ZL365UV, 0.500s, 100.0%)";
    }
    static std::string CodeOf(int table) { return table == 0 ? "D5" : "UV"; }

    // ---- Running ----

    void Capture()
    {
        wxCommandEvent event(wxEVT_MENU, 10175);
        m_frame->OnCaptureCommand(event);
    }

    // Pumps events until the run has ended (capture state 0 with no run active), noting every
    // capture state and message shown; `during` runs between events.
    bool RunToEnd(const std::function<void()>& during = nullptr, int timeoutMs = 120000)
    {
        LXRunState& runState = LXSession().runState;
        return LXPumpEventsUntil(
            [&] {
                Note();
                if (during)
                    during();
                return m_frame->CaptureState() == 0 && runState.nshotActive == 0 && runState.capturing == 0;
            },
            timeoutMs);
    }

    void Note()
    {
        const std::string shown = std::to_string(m_frame->CaptureState()) + " " + m_frame->m_captureMessage.utf8_string();
        if (m_states.empty() || m_states.back() != shown)
            m_states.push_back(shown);
    }

    std::size_t SavedReports() const
    {
        return static_cast<std::size_t>(std::count_if(m_reports.begin(), m_reports.end(),
                                                      [](const SavingReportSeen& r) { return r.code == kLXSavedPicture; }));
    }

    // The saved pictures, in the order of their names (their capture numbers).
    std::vector<wxString> SavedPaths() const
    {
        std::vector<wxString> out;
        for (const SavingReportSeen& r : m_reports)
            if (r.code == kLXSavedPicture)
                out.push_back(r.text);
        std::sort(out.begin(), out.end());
        return out;
    }

    // Every simulated light is off.
    bool AllLightsOff() const
    {
        for (int i = 0; i < m_bridges->BridgeCount(); ++i)
            if (m_bridges->Bridge(i)->Lit() || m_bridges->Bridge(i)->on != LXSimBridge::On::Off)
                return false;
        return true;
    }

    // ---- The timeline ----

    std::vector<RigEvent> Timeline()
    {
        std::vector<RigEvent> all;
        if (m_lens.Running()) {
            EXPECT_TRUE(m_lens.WaitIdle());
            for (const LXLensTranscriptEntry& e : m_lens.Simulator().Transcript()) {
                const std::string& c = e.command;
                std::string what = "lens " + c;
                if (c == "\x1B")
                    what = "disarm";
                else if (c.size() == 6 && c.compare(0, 2, "02") == 0)
                    what = "aperture " + std::to_string(std::stoi(c.substr(2, 2), nullptr, 16) - 1);
                else if (c.size() == 6 && c.compare(0, 2, "0B") == 0)
                    what = "time " + std::to_string(std::stoi(c.substr(2), nullptr, 16));
                else if (c.size() == 6 && c.compare(0, 2, "07") == 0)
                    what = "fire " + std::to_string(std::stoi(c.substr(2), nullptr, 16));
                all.push_back({e.ms, what});
            }
        }
        if (m_bridges) {
            const std::map<const LXSimBridge*, std::string> names = {
                {m_panelA.get(), "panel A"}, {m_panelB.get(), "panel B"}, {m_bridges->trigger.get(), "trigger"}};
            for (int i = 0; i < m_bridges->BridgeCount(); ++i) {
                const auto bridge = m_bridges->Bridge(i);
                const auto name = names.find(bridge.get());
                for (const LXSimSpiTransfer& t : bridge->transcript) {
                    const char* what = t.command == 0xAC ? " on" : t.command == 0xA8 ? " held on"
                                       : t.command == 0xA0                          ? " off"
                                                                                    : nullptr;
                    if (what != nullptr && name != names.end())
                        all.push_back({t.ms, name->second + what});
                }
            }
        }
        if (m_wheel)
            for (const RigEvent& e : m_wheel->Moves())
                all.push_back(e);
        std::stable_sort(all.begin(), all.end(), [](const RigEvent& x, const RigEvent& y) { return x.ms < y.ms; });
        return all;
    }

    // The timeline cut into shots: a shot starts with its first lens command, the disarm (the
    // reception arms the shutter for each camera-back capture) or, for a QHYCCD camera, whose
    // captures leave the shutter unarmed, the aperture. What comes before the first is `before`.
    static std::vector<std::vector<RigEvent>> Shots(const std::vector<RigEvent>& timeline, std::vector<RigEvent>& before,
                                                    const std::string& marker = "disarm")
    {
        std::vector<std::vector<RigEvent>> shots;
        bool inMarker = false;
        for (const RigEvent& e : timeline) {
            const bool starts = e.what.rfind(marker, 0) == 0;
            if (starts && !inMarker)
                shots.emplace_back();
            inMarker = starts;
            (shots.empty() ? before : shots.back()).push_back(e);
        }
        return shots;
    }

    static int IndexOf(const std::vector<RigEvent>& shot, const std::string& what)
    {
        for (std::size_t i = 0; i < shot.size(); ++i)
            if (shot[i].what == what)
                return static_cast<int>(i);
        return -1;
    }

    static std::string Text(const std::vector<RigEvent>& events)
    {
        std::string out;
        for (const RigEvent& e : events)
            out += wxString::Format("  %9.1f %s\n", e.ms, e.what).utf8_string();
        return out;
    }

    // The header of a saved picture, through our own reader.
    static bool ReadHeader(const wxString& path, LXheader& header)
    {
        LXimage image;
        return ReadPictureFile(path, &image, &header) == LXFE_OK;
    }

    // No device or capture failure was put before the user. (The simulated back has no dark
    // frame file in the test's data folder, which the saving tells; that is no device's fault.)
    void ExpectNoDeviceBoxes() const
    {
        for (const LXDialogRequest& r : m_dialogs.Requests())
            if (r.caption != "Dark Correct file")
                ADD_FAILURE() << r.caption << ": " << r.text;
    }

    lxStatePrefs m_prefs{};
    std::unique_ptr<LXClockSpeed> m_speed;
    LXLensPtyHost m_lens;
    std::string m_ports;
    std::vector<std::unique_ptr<LXPtyPair>> m_wheelPorts;
    std::shared_ptr<NotingWheel> m_wheel;
    std::shared_ptr<WiredBridges> m_bridges;
    std::shared_ptr<LXMcp2210Library> m_savedBridges;
    std::shared_ptr<LXSimBridge> m_panelA, m_panelB;
    int m_back = -1;
    std::vector<std::string> m_states;
    std::unique_ptr<NotingRig> m_rig;
};

// Five enabled shots over two chained tables: three in table A (the wheel turns, lights lead
// the release by 0.4 s, then lag it by 0.4 s, then neither), two in table B (no wheel).
const std::vector<ShotPlan> kTwoTables = {
    {0, 0, 3, 1.0 / 60, 0.4, 1},
    {0, 2, 9, 1.0 / 60, -0.4, 2},
    {0, 5, 28, 1.0 / 60, 0.0, 3},
    {1, 1, 69, 0.5, 0.0, 0},
    {1, 4, 75, 0.5, 0.0, 0},
};

TEST_F(NShotRig, TwoChainedTablesOnTheSimulatedRigTakeEachShotWithItsDevicesAndSaveItsLighting)
{
    AttachLens();
    AttachWheel();
    AttachBridges(false);
    AttachBack();
    BuildTables(kTwoTables);
    LXApp& app = wxGetApp();
    m_lens.Simulator().ClearTranscript();
    m_bridges->ClearTranscripts();

    Capture();
    ASSERT_TRUE(RunToEnd()) << "states:\n" << ::testing::PrintToString(m_states);

    // The capture states: the command's own "Capturing..." until the step has planned the run,
    // then one shot after the other, then the saving, then nothing.
    EXPECT_EQ(m_states, (std::vector<std::string>{"1 Capturing...", "1 Capturing shot 1/5...", "1 Capturing shot 2/5...",
                                                  "1 Capturing shot 3/5...", "1 Capturing shot 4/5...",
                                                  "1 Capturing shot 5/5...", "4 Saving...", "0 "}));

    const std::vector<RigEvent> timeline = Timeline();
    std::vector<RigEvent> before;
    const auto shots = Shots(timeline, before);
    ASSERT_EQ(shots.size(), 5u) << Text(timeline);
    // Entering table A turns the wheel to the first shot's position; nothing is lit or fired
    // before the first shot.
    EXPECT_GE(IndexOf(before, "wheel 1"), 0) << Text(before);
    for (const RigEvent& e : before)
        EXPECT_TRUE(e.what.find(" on") == std::string::npos && e.what.rfind("fire", 0) != 0) << Text(before);

    // The codes count tenths of a stop from f/2.8, the lens's widest aperture.
    const int apertures[] = {3, 9, 28, 69, 75};
    for (std::size_t i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE("shot " + std::to_string(i + 1) + "\n" + Text(shots[i]));
        const ShotPlan& plan = kTwoTables[i];
        const std::vector<RigEvent>& s = shots[i];
        const std::string panel = plan.table == 0 ? "panel A" : "panel B";
        const std::string other = plan.table == 0 ? "panel B" : "panel A";
        const std::string fire = plan.table == 0 ? "fire 16" : "fire 500";
        const int disarm = IndexOf(s, "disarm");
        const int aperture = IndexOf(s, "aperture " + std::to_string(apertures[i]));
        const int fired = IndexOf(s, fire);
        // Every panel of these shots lights the whole exposure: it is held on until switched off.
        const int on = IndexOf(s, panel + " held on");
        const int off = IndexOf(s, panel + " off");
        EXPECT_EQ(disarm, 0);
        EXPECT_GT(aperture, disarm) << "the aperture of f-stop " << plan.fStop;
        EXPECT_GT(fired, aperture);
        ASSERT_GE(on, 0);
        EXPECT_GT(off, on) << "the shot's lights go off";
        EXPECT_EQ(IndexOf(s, other + " on"), -1) << "a panel the table does not check stays dark";
        EXPECT_EQ(IndexOf(s, other + " held on"), -1) << "a panel the table does not check stays dark";
        if (plan.delay > 0) {
            EXPECT_LT(on, fired) << "the lights lead the exposure";
            EXPECT_GE(s[fired].ms - s[on].ms, plan.delay * 1000);
        } else if (plan.delay < 0) {
            EXPECT_GT(on, fired) << "the lights lag the exposure";
            EXPECT_GE(s[on].ms - s[fired].ms, -plan.delay * 1000);
        } else {
            EXPECT_LT(on, fired);
        }
        // The wheel turns after the exposure to the next shot of table A, and home after its
        // last; table B's shots leave it where it is.
        std::vector<std::string> wheel;
        for (std::size_t k = 0; k < s.size(); ++k)
            if (s[k].what.rfind("wheel ", 0) == 0) {
                wheel.push_back(s[k].what);
                EXPECT_GT(static_cast<int>(k), fired) << "the wheel moved during the exposure";
            }
        const std::vector<std::vector<std::string>> wheelMoves = {{"wheel 2"}, {"wheel 3"}, {"wheel 0"}, {}, {}};
        EXPECT_EQ(wheel, wheelMoves[i]);
    }
    // The time goes to the lens between the aperture and the release, when it changes: 1/60 s
    // as 16 ms for table A's first shot, 0.5 s for table B's.
    for (const auto& [shot, time] : {std::pair{0, "time 16"}, std::pair{3, "time 500"}}) {
        const int set = IndexOf(shots[shot], time);
        EXPECT_GT(set, 0) << Text(shots[shot]);
        EXPECT_LT(set, IndexOf(shots[shot], shot == 0 ? "fire 16" : "fire 500"));
    }
    EXPECT_EQ(m_wheel->Position(), 0) << "the wheel is home";
    EXPECT_TRUE(AllLightsOff());

    // Every picture saved, each with its own shot's lighting text and light code.
    ASSERT_EQ(SavedReports(), 5u);
    EXPECT_EQ(app.PictureCount(), 5);
    const std::vector<wxString> paths = SavedPaths();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i].utf8_string());
        LXheader header;
        ASSERT_TRUE(ReadHeader(paths[i], header));
        EXPECT_EQ(LXLoadNarrow(header.m_exif.m_exifSpectralLighting).utf8_string(), LightingOf(kTwoTables[i].table));
        EXPECT_EQ(std::string(header.m_fileSettings.sessionTag, 2), CodeOf(kTwoTables[i].table));
        EXPECT_EQ(header.m_exif.m_exifFlash, 1);
        if (LXHaveTool("exiftool")) {
            const LXToolResult r = LXRunTool({"exiftool", "-s3", "-SpectralSensitivity", paths[i].utf8_string()});
            EXPECT_EQ(r.exitCode, 0) << r.output;
            EXPECT_EQ(r.output, LightingOf(kTwoTables[i].table) + "\n");
        }
    }
    ExpectNoDeviceBoxes();
}

// ---------------------------------------------------------------------------------------------
// Faults during a run: each ends with every simulated light off and every picture taken saved.

enum class RigFault { StuckWheel, FailingLightOff, BackRemoved, CtrlQ };

struct FaultCase {
    const char* name;
    RigFault fault;
    int atShot;        // the fault comes at the start of this shot (1-based)
    int pictures;      // pictures taken, and so saved
    const char* status;  // a text of the status line's first field afterwards ("" none)
};

class NShotRigFault : public NShotRig, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(NShotRigFault, EndsWithEveryLightOffAndEveryPictureTakenSaved)
{
    const FaultCase& c = GetParam();
    AttachLens();
    AttachWheel();
    AttachBridges(false);
    AttachBack();
    BuildTables(kTwoTables);
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    std::size_t shotStart = 0;  // panel A's transfers when shot 1 started
    m_rig->onShot = [&](int shot) {
        if (shot == 1)
            shotStart = m_panelA->transcript.size();
        if (shot != c.atShot)
            return;
        switch (c.fault) {
        case RigFault::StuckWheel:
            m_wheel->SetStuckBusy(true);
            break;
        case RigFault::FailingLightOff: {
            // Shot 1 showed how many transfers panel A takes to its switch-off; this shot, the
            // last of table A, takes as many, and its switch-off fails.
            int toOff = 0;
            for (std::size_t k = shotStart; k < m_panelA->transcript.size(); ++k)
                if (m_panelA->transcript[k].command == 0xA0) {
                    toOff = static_cast<int>(k - shotStart) + 1;
                    break;
                }
            ASSERT_GT(toOff, 0) << m_panelA->TranscriptText();
            m_panelA->failTransferAt = m_panelA->transfers + toOff;
            m_panelA->failTransferCode = -106;
            break;
        }
        case RigFault::BackRemoved:
            ASSERT_TRUE(LXZpSimDetach(m_back));
            break;
        case RigFault::CtrlQ: {
            wxCommandEvent ctrlQ(wxEVT_MENU, LXId::kAccCancelCapture);
            m_frame->GetEventHandler()->ProcessEvent(ctrlQ);
            Note();
            break;
        }
        }
    };

    Capture();
    ASSERT_TRUE(RunToEnd()) << ::testing::PrintToString(m_states);
    // Whatever reports are still on their way arrive.
    LXPumpEventsUntil([] { return false; }, 200);

    EXPECT_TRUE(AllLightsOff()) << "panel A: " << m_panelA->TranscriptText() << "\npanel B: " << m_panelB->TranscriptText();
    EXPECT_EQ(app.PictureCount(), c.pictures);
    EXPECT_EQ(SavedReports(), static_cast<std::size_t>(c.pictures));
    EXPECT_EQ(m_frame->CaptureState(), 0);
    EXPECT_EQ(runState.nshotActive, 0);
    EXPECT_EQ(runState.capturing, 0);
    const wxString status = m_frame->GetStatusBar()->GetStatusText(0);
    if (*c.status != 0) {
        EXPECT_TRUE(status.Contains(c.status)) << status;
    }
    if (c.fault == RigFault::CtrlQ) {
        EXPECT_NE(std::find(m_states.begin(), m_states.end(), "3 Cancelling..."), m_states.end())
            << ::testing::PrintToString(m_states);
        EXPECT_EQ(m_wheel->Position(), 0) << "the stopped run sends the wheel home";
        EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(7), "N-shot stopped after 2 of 5 shots; 2 saved");
    }
}

const FaultCase kFaultCases[] = {
    {"StuckWheel", RigFault::StuckWheel, 2, 5, "SetColorWheels failed"},
    {"FailingLightOff", RigFault::FailingLightOff, 3, 5, "LightsOff failed"},
    {"BackRemoved", RigFault::BackRemoved, 3, 2, ""},
    {"CtrlQ", RigFault::CtrlQ, 2, 2, ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, NShotRigFault, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The main window paused in a run, as the user sees it.

TEST_F(NShotRig, CtrlPPausesTheRunBeforeItsNextShotUntilCtrlR)
{
    AttachLens();
    AttachWheel();
    AttachBridges(false);
    AttachBack();
    BuildTables(kTwoTables);
    m_frame->SetupAccelerators();
    m_frame->InitLayout();
    m_frame->SetSize(40, 40, 1000, 700);
    m_frame->Show();
    LXPumpEventsUntil([] { return false; }, 300);

    m_rig->onShot = [&](int shot) {
        if (shot != 2)
            return;
        wxCommandEvent ctrlP(wxEVT_MENU, LXId::kAccPauseNShot);
        m_frame->GetEventHandler()->ProcessEvent(ctrlP);
    };
    // While paused: what the window shows, its picture, then Ctrl+R.
    wxString shown, status8;
    int shotsWhilePaused = -1;
    bool litWhilePaused = true;
    wxTimer resume;
    resume.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (m_frame->CaptureState() != 2) {
            resume.StartOnce(20);
            return;
        }
        shown = m_frame->m_captureMessage;
        status8 = m_frame->GetStatusBar()->GetStatusText(8);
        shotsWhilePaused = m_rig->shots;
        litWhilePaused = !AllLightsOff();
        m_frame->Refresh();
        m_frame->Update();
        const wxImage screen = LXShootSettled([this] { return m_frame->GetScreenRect(); });
        EXPECT_TRUE(screen.IsOk());
        wxRect rect = m_frame->GetScreenRect();
        rect.Intersect(wxRect(0, 0, screen.GetWidth(), screen.GetHeight()));
        if (screen.IsOk() && !rect.IsEmpty()) {
            const wxString path = TempPath("nshot-paused.png");
            if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
                wxImage::AddHandler(new wxPNGHandler);
            EXPECT_TRUE(screen.GetSubImage(rect).SaveFile(path, wxBITMAP_TYPE_PNG));
            LXKeepTestFile(path, "nshot-paused.png");
        }
        wxCommandEvent ctrlR(wxEVT_MENU, LXId::kAccResumeNShot);
        m_frame->GetEventHandler()->ProcessEvent(ctrlR);
    });
    resume.StartOnce(20);

    Capture();
    ASSERT_TRUE(RunToEnd()) << ::testing::PrintToString(m_states);
    EXPECT_EQ(shown, "Paused, press Ctrl-R to resume");
    EXPECT_EQ(status8, "--PAUSED--");
    EXPECT_EQ(shotsWhilePaused, 2) << "the pause holds the third shot back";
    EXPECT_FALSE(litWhilePaused) << "nothing is lit during a pause";
    EXPECT_EQ(LXSession().runState.nshotPaused, 0);
    EXPECT_EQ(SavedReports(), 5u) << "after Ctrl+R the run goes on to its end";
    EXPECT_TRUE(AllLightsOff());
    m_frame->Hide();
}

// ---------------------------------------------------------------------------------------------
// The other rigs: a trigger box in place of the lens, a QHYCCD camera, no camera at all.

// The n-th event named `what` (counted from 0), or -1.
int NthIndex(const std::vector<RigEvent>& events, const std::string& what, int n)
{
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].what == what && n-- == 0)
            return static_cast<int>(i);
    return -1;
}

// The first event named `what` after index `from`, or -1.
int FirstAfter(const std::vector<RigEvent>& events, const std::string& what, int from)
{
    if (from < 0)
        return -1;
    for (std::size_t i = static_cast<std::size_t>(from) + 1; i < events.size(); ++i)
        if (events[i].what == what)
            return static_cast<int>(i);
    return -1;
}

TEST_F(NShotRig, ATriggerBoxReleasesEachShotAndIsOffAfterTheRun)
{
    AttachWheel();
    AttachBridges(true);
    AttachBack();
    BuildTables(kTwoTables);
    LXApp& app = wxGetApp();
    ASSERT_EQ(app.m_shutterCom, -1);
    m_bridges->ClearTranscripts();

    Capture();
    ASSERT_TRUE(RunToEnd()) << ::testing::PrintToString(m_states);
    LXPumpEventsUntil([] { return false; }, 100);

    const std::vector<RigEvent> timeline = Timeline();
    int seenA = 0, seenB = 0;
    for (std::size_t i = 0; i < kTwoTables.size(); ++i) {
        SCOPED_TRACE("shot " + std::to_string(i + 1) + "\n" + Text(timeline));
        const ShotPlan& plan = kTwoTables[i];
        const int trigger = NthIndex(timeline, "trigger on", static_cast<int>(i));
        const int on = plan.table == 0 ? NthIndex(timeline, "panel A held on", seenA++)
                                       : NthIndex(timeline, "panel B held on", seenB++);
        ASSERT_GE(trigger, 0);
        ASSERT_GE(on, 0);
        const int triggerOff = FirstAfter(timeline, "trigger off", trigger);
        const int next = NthIndex(timeline, "trigger on", static_cast<int>(i) + 1);
        EXPECT_GT(triggerOff, trigger) << "the trigger's output goes off with its shot";
        if (next >= 0) {
            EXPECT_LT(triggerOff, next);
        }
        if (plan.delay < 0) {
            EXPECT_LT(trigger, on) << "the lights lag the exposure";
            EXPECT_GE(timeline[on].ms - timeline[trigger].ms, -plan.delay * 1000);
        } else {
            EXPECT_LT(on, trigger) << "the lights lead the exposure";
            EXPECT_GE(timeline[trigger].ms - timeline[on].ms, plan.delay * 1000);
        }
    }
    EXPECT_EQ(NthIndex(timeline, "trigger on", 5), -1) << "one pulse a shot";
    EXPECT_EQ(SavedReports(), 5u);
    const std::vector<wxString> paths = SavedPaths();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        LXheader header;
        ASSERT_TRUE(ReadHeader(paths[i], header));
        EXPECT_EQ(LXLoadNarrow(header.m_exif.m_exifSpectralLighting).utf8_string(), LightingOf(kTwoTables[i].table));
    }
    EXPECT_TRUE(AllLightsOff()) << "trigger: " << m_bridges->trigger->TranscriptText();
    EXPECT_EQ(m_wheel->Position(), 0);
    ExpectNoDeviceBoxes();
}

TEST_F(NShotRig, AQhyCameraBehindTheLensTakesEachShotWithHeldLights)
{
    // Table B gets a third shot of f-stop 80, the lens's narrowest aperture f/45.
    std::vector<ShotPlan> plan = kTwoTables;
    plan.push_back({1, 6, 80, 0.5, 0.0, 0});
    AttachLens();
    AttachBridges(false);
    AttachQhy();
    BuildTables(plan);
    m_lens.Simulator().ClearTranscript();
    m_bridges->ClearTranscripts();

    Capture();
    ASSERT_TRUE(RunToEnd()) << ::testing::PrintToString(m_states);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return CaptureFiles().size() >= 6; }, 30000));

    EXPECT_EQ(m_states.back(), "0 ");
    EXPECT_NE(std::find(m_states.begin(), m_states.end(), "1 Capturing shot 6/6..."), m_states.end())
        << ::testing::PrintToString(m_states);
    const std::vector<RigEvent> timeline = Timeline();
    std::vector<RigEvent> before;
    const auto shots = Shots(timeline, before, "aperture ");
    ASSERT_EQ(shots.size(), 6u) << Text(timeline);
    const int apertures[] = {3, 9, 28, 69, 75, 80};
    for (std::size_t i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE("shot " + std::to_string(i + 1) + "\n" + Text(shots[i]));
        const std::vector<RigEvent>& s = shots[i];
        const std::string panel = plan[i].table == 0 ? "panel A" : "panel B";
        EXPECT_EQ(IndexOf(s, "aperture " + std::to_string(apertures[i])), 0) << "f-stop " << plan[i].fStop;
        // The camera times the exposure: the lens only opens for it, and the lights are held on
        // from before the request (a QHYCCD exposure has no lag) until the picture is there.
        const int open = IndexOf(s, "lens 080001");
        const int on = IndexOf(s, panel + " held on");
        EXPECT_GE(on, 0);
        EXPECT_GT(open, on);
        EXPECT_GT(IndexOf(s, panel + " off"), open);
        EXPECT_EQ(IndexOf(s, "fire 16"), -1);
        EXPECT_EQ(IndexOf(s, "fire 500"), -1);
    }
    const std::vector<wxString> files = CaptureFiles();
    ASSERT_EQ(files.size(), 6u);
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].utf8_string());
        LXheader header;
        ASSERT_TRUE(ReadHeader(files[i], header));
        // A QHYCCD shot's lighting text gives the exposure time.
        EXPECT_EQ(LXLoadNarrow(header.m_exif.m_exifSpectralLighting).utf8_string(),
                  plan[i].table == 0 ? "(D50, 0.017s, 40.0%)" : "(ZL365UV, 0.500s, 100.0%)");
    }
    EXPECT_EQ(LXSession().runState.nshotActive, 0);
    EXPECT_TRUE(AllLightsOff());
    ExpectNoDeviceBoxes();
}

TEST_F(NShotRig, TheTriggerOnlyTableLightsAndTriggersEachShotWithoutCamera)
{
    AttachBridges(true);
    BuildTables(kTwoTables);
    LXApp& app = wxGetApp();
    m_bridges->ClearTranscripts();
    Capture();
    EXPECT_EQ(m_frame->CaptureState(), 0) << "no capture state";
    const std::vector<RigEvent> timeline = Timeline();
    // Table A alone: its three shots, each lit, triggered and switched off.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("shot " + std::to_string(i + 1) + "\n" + Text(timeline));
        const int trigger = NthIndex(timeline, "trigger on", i);
        const int on = NthIndex(timeline, "panel A held on", i);
        const int triggerOff = FirstAfter(timeline, "trigger off", trigger);
        const int off = FirstAfter(timeline, "panel A off", on);
        ASSERT_GE(trigger, 0);
        ASSERT_GE(on, 0);
        EXPECT_GT(triggerOff, trigger);
        EXPECT_GT(off, on);
        if (kTwoTables[i].delay < 0)
            EXPECT_LT(trigger, on);
        else
            EXPECT_LT(on, trigger);
        const int next = NthIndex(timeline, "panel A held on", i + 1);
        if (next >= 0) {
            EXPECT_LT(off, next) << "each shot ends before the next";
            EXPECT_LT(triggerOff, next);
        }
    }
    EXPECT_EQ(NthIndex(timeline, "trigger on", 3), -1) << "table B is not chained in";
    EXPECT_EQ(NthIndex(timeline, "panel B on", 0), -1);
    EXPECT_EQ(NthIndex(timeline, "panel B held on", 0), -1);
    EXPECT_TRUE(AllLightsOff());
    EXPECT_EQ(app.PictureCount(), 0);
    ExpectNoDeviceBoxes();
}

TEST_F(NShotRig, ASingleCaptureWithTriggerBoxAndQhyCamera)
{
    AttachBridges(true);
    AttachQhy();
    LXApp& app = wxGetApp();
    app.m_useNShotTable = 0;
    app.m_speedCode = 10;
    const int ms = static_cast<int>(app.ShutterSpeedMs(10));
    m_bridges->ClearTranscripts();
    Capture();
    ASSERT_TRUE(LXPumpEventsUntil([&] { return CaptureFiles().size() == 1 && m_frame->CaptureState() == 0; }, 30000))
        << m_frame->m_captureMessage;
    const std::vector<RigEvent> timeline = Timeline();
    std::vector<std::string> trigger;
    for (const RigEvent& e : timeline)
        if (e.what.rfind("trigger", 0) == 0)
            trigger.push_back(e.what);
    EXPECT_EQ(trigger, (std::vector<std::string>{"trigger on", "trigger off"})) << Text(timeline);
    EXPECT_EQ(m_bridges->trigger->ticks, static_cast<std::uint16_t>(ms * 0.2107481559536354 + 0.5));
    LXheader header;
    ASSERT_TRUE(ReadHeader(CaptureFiles()[0], header));
    EXPECT_EQ(LXLoadNarrow(header.m_exif.m_exifSpectralLighting), "") << "a single capture has no lighting text";
    EXPECT_TRUE(AllLightsOff());
    ExpectNoDeviceBoxes();
}

}  // namespace

// An N-shot run on the simulated rig, whose backs see its lens, lights and wheels: each shot is
// exposed through the lens and by the lights its table sets, and none is clipped.
TEST_F(NShotRig, ALitRunOnTheSimulatedRigExposesEveryShotWithoutClipping)
{
    AttachLens();
    AttachWheel();
    AttachBridges(false);
    AttachBack();
    // The panels' light is judged against the stray light of the darkened studio.
    LXSimRigSetStudio(LXSimStudio::Dark);
    LXSimRigWire(&m_lens.Simulator(), 2.8, {m_wheel}, m_bridges.get());
    BuildTables(kTwoTables);
    Capture();
    ASSERT_TRUE(RunToEnd()) << "states:\n" << ::testing::PrintToString(m_states);
    LXSimRigReset();
    // The last shot was exposed through the lens as the run set it (code 75: f/2.8 and 7.5
    // stops), by the light of its panel.
    LXZpSimFrameShape last;
    ASSERT_TRUE(LXZpSimLastFrame(m_back, last));
    EXPECT_NEAR(last.fNumber, 2.8 * std::pow(2.0, 75 / 20.0), 0.01);
    EXPECT_GT(last.light, kLXSimStrayLight) << "a panel of the table lit the shot";
    const std::vector<wxString> paths = SavedPaths();
    ASSERT_EQ(paths.size(), kTwoTables.size());
    LX_REQUIRE_TOOL("unprocessed_raw");
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i].utf8_string());
        const LXToolResult r = LXRunTool({"unprocessed_raw", "-q", paths[i].utf8_string()});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        int w = 0, h = 0;
        std::vector<std::uint16_t> samples;
        ASSERT_TRUE(LXReadPgm16(paths[i] + ".pgm", w, h, samples));
        const std::size_t clipped = static_cast<std::size_t>(std::count(samples.begin(), samples.end(), 4095));
        EXPECT_LT(clipped, samples.size() / 100);
    }
}

namespace {

// What a saved shot holds, read back by LibRaw's unprocessed_raw.
struct ShotFigures {
    wxString path;
    double mean = 0;                 // of every sample
    double clipped = 0;              // the share of samples at the top of the range
    std::array<double, 4> sites{};   // the mean of each site of the 2 x 2 cell, (0,0) (1,0) (0,1) (1,1)
};

std::vector<ShotFigures> ReadShots(const std::vector<wxString>& paths)
{
    std::vector<ShotFigures> out;
    for (const wxString& path : paths) {
        ShotFigures f;
        f.path = path;
        const LXToolResult r = LXRunTool({"unprocessed_raw", "-q", path.utf8_string()});
        int w = 0, h = 0;
        std::vector<std::uint16_t> samples;
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(LXReadPgm16(path + ".pgm", w, h, samples)) << path;
        if (samples.empty() || w < 2 || h < 2) {
            out.push_back(f);
            continue;
        }
        std::array<double, 4> sums{};
        std::array<std::size_t, 4> counts{};
        std::size_t top = 0;
        double sum = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint16_t v = samples[static_cast<std::size_t>(y) * w + x];
                const std::size_t site = static_cast<std::size_t>((y & 1) * 2 + (x & 1));
                sums[site] += v;
                ++counts[site];
                sum += v;
                top += v >= 4095 ? 1 : 0;
            }
        f.mean = sum / static_cast<double>(samples.size());
        f.clipped = static_cast<double>(top) / static_cast<double>(samples.size());
        for (std::size_t k = 0; k < 4; ++k)
            f.sites[k] = sums[k] / static_cast<double>(counts[k]);
        out.push_back(f);
    }
    return out;
}

}  // namespace

// The built-in N-shot tables on the simulated rig, as a new user runs them: six shots of 1 s at
// the lens's widest aperture, each lighting one channel of every panel the scan found (the scan
// checks them all, at full power), in the darkened studio of a rig with lights. Every shot is
// exposed and none clipped; with no panel checked the stray light alone leaves the same shots far
// darker; the wheel's filters take from each camera channel what the simulated filters pass of it.
TEST_F(NShotRig, TheDefaultTablesOnTheSimulatedRigExposeEveryShotAndFollowItsPanelAndWheel)
{
    LX_REQUIRE_TOOL("unprocessed_raw");
    LXApp& app = wxGetApp();
    for (int i = 0; i < kNShotTableCount; ++i)
        LXFillDefaultNShotTable(app.m_nshotTables[i], i + 1);
    for (int i = 0; i < kNLightSetCount; ++i)
        LXFillDefaultNLightSet(app.m_nlightSets[i], i);
    AttachLens();
    AttachWheel();
    AttachBridges(false);
    AttachBack();
    // The panels' light is judged against the stray light of the darkened studio.
    LXSimRigSetStudio(LXSimStudio::Dark);
    LXSimRigWire(&m_lens.Simulator(), 2.8, {m_wheel}, m_bridges.get());
    NShotTable& table = app.m_nshotTables[0];
    table.isCurrent = 1;
    app.m_useNShotTable = 1;
    ASSERT_EQ(table.panelChecked[0], 1) << "the scan checks the panels it found";
    ASSERT_EQ(table.panelChecked[1], 1);
    const NShotTable builtIn = table;

    // One run of the current table; the figures of the shots it saved, in shot order.
    auto run = [&](const char* name) {
        SCOPED_TRACE(name);
        const std::size_t before = SavedPaths().size();
        m_states.clear();
        Capture();
        EXPECT_TRUE(RunToEnd()) << "states:\n" << ::testing::PrintToString(m_states);
        std::vector<wxString> paths = SavedPaths();
        paths.erase(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(std::min(before, paths.size())));
        return ReadShots(paths);
    };

    // The built-in table: each shot lit by one channel of both panels at their full level (63 of
    // 255), through the widest aperture.
    const std::vector<ShotFigures> lit = run("the built-in table");
    ASSERT_EQ(lit.size(), 6u);
    LXZpSimFrameShape last;
    ASSERT_TRUE(LXZpSimLastFrame(m_back, last));
    EXPECT_NEAR(last.fNumber, 2.8, 1e-9);
    EXPECT_EQ(last.exposureMs, 1000);
    EXPECT_GT(last.light, kLXSimStrayLight) << "the panels lit the shot";
    EXPECT_LE(last.light, kLXSimStrayLight + kLXSimChannelLight * 2 * 63 / 255.0 + 1e-12);
    // The dark level of these shots, without noise: the signal is what lies above it.
    LXZpSimFrameShape closed = last;
    closed.closedShutter = true;
    closed.noise = false;
    std::array<double, 4> black{};
    {
        const std::vector<std::uint16_t> frame = LXZpSimRenderFrame(closed);
        int w = 0, h = 0;
        ASSERT_TRUE(LXZpSimFrameSize(closed, w, h));
        std::array<std::size_t, 4> counts{};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t site = static_cast<std::size_t>((y & 1) * 2 + (x & 1));
                black[site] += frame[static_cast<std::size_t>(y) * w + x];
                ++counts[site];
            }
        for (std::size_t k = 0; k < 4; ++k)
            black[k] /= static_cast<double>(counts[k]);
    }
    for (const ShotFigures& f : lit) {
        SCOPED_TRACE(f.path.utf8_string());
        EXPECT_LT(f.clipped, 0.01);
        // Exposed: the sites whose channel sees the shot's band best hold the chart well above
        // black.
        double best = 0;
        for (std::size_t k = 0; k < 4; ++k)
            best = std::max(best, f.sites[k] - black[k]);
        EXPECT_GT(best, 200.0) << "mean " << f.mean;
    }

    // The same shots with no panel checked: the stray light alone, far darker, and not clipped.
    std::memset(table.panelChecked, 0, sizeof table.panelChecked);
    const std::vector<ShotFigures> dark = run("no panel checked");
    ASSERT_EQ(dark.size(), lit.size());
    ASSERT_TRUE(LXZpSimLastFrame(m_back, last));
    EXPECT_NEAR(last.light, kLXSimStrayLight, 1e-12);
    for (std::size_t i = 0; i < dark.size(); ++i) {
        SCOPED_TRACE(dark[i].path.utf8_string());
        EXPECT_GT(lit[i].mean, dark[i].mean * 1.1) << "the panels' light adds to the stray light";
        EXPECT_LT(dark[i].clipped, 0.01);
    }

    // The built-in table again, its first four shots through the wheel's slots 0 to 3.
    table = builtIn;
    for (int s = 0; s < kNShotShots; ++s)
        table.shotEnabled[s] = s < 4 ? 1 : 0;
    for (int s = 0; s < 4; ++s)
        table.wheelPosition[s][0] = static_cast<std::int16_t>(s);
    // The back notes the rig's light each frame saw; the panels' switch-off may fall either side
    // of the exposure's end, so the shots may differ in light; each is compared at its own.
    const std::string frameLog = TempPath("filtered-frames.txt").utf8_string();
    setenv(kLXSimFrameLogVariable, frameLog.c_str(), 1);
    const std::vector<ShotFigures> filtered = run("through the wheel's filters");
    unsetenv(kLXSimFrameLogVariable);
    ASSERT_EQ(filtered.size(), 4u);
    std::vector<LXZpSimFrameShape> shapes;
    {
        std::ifstream in(frameLog);
        for (std::string line; std::getline(in, line);) {
            LXZpSimFrameShape shape;
            if (LXZpSimParseShapeLine(line, shape))
                shapes.push_back(shape);
        }
    }
    ASSERT_EQ(shapes.size(), filtered.size());
    for (std::size_t slot = 0; slot < filtered.size(); ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const LXZpSimFrameShape& shape = shapes[slot];
        // Shot s lights channel s of the panels (LEDs): the stray light and that band, through
        // the slot's filter, is what the back saw of the chart.
        LXSimSpectrum light = LXSimRoomLightOf(kLXSimStrayLight).spectrum;
        const LXSimSpectrum& band = LXSimChannelSpectrum(static_cast<int>(slot), false);
        for (std::size_t i = 0; i < light.size(); ++i)
            light[i] = (light[i] + (shape.light - kLXSimStrayLight) * band[i]) * LXSimFilterTransmission(static_cast<int>(slot))[i];
        const auto seen = LXSimSeenValues(shape.seen), want = LXSimSeenValues(LXSimSeenUnder(light, shape.light));
        for (std::size_t k = 0; k < seen.size(); ++k)
            EXPECT_NEAR(seen[k], want[k], 1e-6 * (1 + std::fabs(want[k]))) << "seen " << k;
        // And the saved picture holds what the back rendered of it: each site's mean as the
        // rendered frame's without noise.
        LXZpSimFrameShape clean = shape;
        clean.noise = false;
        const std::vector<std::uint16_t> frame = LXZpSimRenderFrame(clean);
        int w = 0, h = 0;
        ASSERT_TRUE(LXZpSimFrameSize(clean, w, h));
        std::array<double, 4> sums{}, counts{};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t site = static_cast<std::size_t>((y & 1) * 2 + (x & 1));
                sums[site] += frame[static_cast<std::size_t>(y) * w + x];
                counts[site] += 1;
            }
        for (std::size_t k = 0; k < 4; ++k) {
            const double rendered = sums[k] / counts[k] - black[k], saved = filtered[slot].sites[k] - black[k];
            EXPECT_NEAR(saved, rendered, 1.0 + 0.01 * rendered) << "site " << k;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A table edited in the N-shot editor, as the user edits it, then run on the simulated rig.

namespace {

// What the editor shows of one shot when OK is pressed.
struct ShownShot {
    int shot = 0;
    double speed = 0;       // seconds, as the speed cell reads
    double duration = 0;    // the light time of the selected panel, seconds
    wxString power;         // the power cell of the selected panel
    wxString fNumber;       // the f-number the aperture pair shows
};

// Chooses an entry of a choice as the user does.
void ChooseEntry(wxChoice* choice, int index)
{
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    choice->ProcessWindowEvent(event);
}

// The f-number, exposure time and lighting text of a picture as exiftool reads them.
struct ExifShot {
    double fNumber = 0, exposure = 0;
    std::string lighting;
};

ExifShot ReadExif(const wxString& path)
{
    ExifShot e;
    const LXToolResult r = LXRunTool({"exiftool", "-s3", "-n", "-FNumber", "-ExposureTime", "-SpectralSensitivity",
                                      path.utf8_string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::istringstream in(r.output);
    in >> e.fNumber >> e.exposure;
    in >> std::ws;
    std::getline(in, e.lighting);
    return e;
}

}  // namespace

// One table edited through the real editor with the keyboard (a speed, a power, two shots
// unticked) and its apertures chosen at both ends of the lens's range and between; OK, then the
// run. The frame log of the simulated back, the saved files' EXIF as exiftool reads it and the
// editor agree shot for shot: which shots were taken, f-number, exposure time and lighting.
TEST_F(NShotRig, ATableEditedInTheEditorIsTakenShotForShotAsTheEditorShowsIt)
{
    LX_REQUIRE_TOOL("exiftool");
    LXApp& app = wxGetApp();
    const wxString frameLog = TempPath("frames.txt");
    setenv(kLXSimFrameLogVariable, frameLog.utf8_string().c_str(), 1);
    const wxString savedSets = app.m_setsEnv.folder;
    struct Restore {
        wxString sets;
        ~Restore()
        {
            unsetenv(kLXSimFrameLogVariable);
            LXSimRigReset();
            wxGetApp().m_setsEnv.folder = sets;
        }
    } restore{savedSets};
    app.m_setsEnv.folder = TempPath("sets");
    ASSERT_TRUE(MakeDirectories(app.m_setsEnv.folder));
    wxString err;
    app.SetupNames(err);
    app.LoadBitmaps(err);

    AttachLens();
    AttachBridges(false);
    AttachBack();
    ASSERT_FALSE(HasFatalFailure());
    LXSimRigWire(&m_lens.Simulator(), 2.8, {}, m_bridges.get());
    std::vector<ShotPlan> plan;
    for (int s = 0; s < 6; ++s)
        plan.push_back({0, s, 0, 0.1, 0.0, 0});
    BuildTables(plan);
    app.m_nshotTables[0].nextTable = 0;
    app.m_selectedPanel = 0;  // panel A, which table A lights

    // The editor, opened from the Capture menu and worked with keys and choices.
    LXInstallProgramOpeners();
    std::vector<ShownShot> shown;
    int editorsSeen = 0;
    auto work = [&](lxStudioDialog& d) {
        wxUIActionSimulator pointer;
        pointer.MouseMove(d.GetScreenPosition() + wxPoint(40, 40));
        LXPumpEventsUntil([] { return false; }, 100);
        // Shots 2 and 4 unticked with the space bar.
        for (int s : {1, 3}) {
            ASSERT_TRUE(LXFocusOn(d.m_shotChecks[s]));
            LXPressKey(WXK_SPACE);
        }
        ASSERT_EQ(LXTypeOver(d.m_speedTexts[0], "0.25"), "0.25");
        LXPressKey(WXK_RETURN);
        ASSERT_EQ(LXTypeOver(d.m_powerTexts[2], "70"), "70");
        LXPressKey(WXK_RETURN);
        // Shot 1 at the lens's widest aperture, shot 5 between, shot 6 at its narrowest.
        ChooseEntry(d.m_fstopChoices[0], 0);
        ChooseEntry(d.m_fstopStepChoices[0], 0);
        ChooseEntry(d.m_fstopChoices[4], 2);
        ChooseEntry(d.m_fstopStepChoices[4], 5);
        ChooseEntry(d.m_fstopChoices[5], static_cast<int>(d.m_fstopChoices[5]->GetCount()) - 1);
        for (int s = 0; s < kNShotShots; ++s) {
            if (!d.m_shotChecks[s]->GetValue())
                continue;
            ShownShot one;
            one.shot = s;
            d.m_speedTexts[s]->GetValue().ToCDouble(&one.speed);
            d.m_durationTexts[s]->GetValue().ToCDouble(&one.duration);
            one.power = d.m_powerTexts[s]->GetValue();
            one.fNumber = d.m_fstopStepChoices[s]->GetToolTipText();
            shown.push_back(one);
        }
        ASSERT_TRUE(LXFocusOn(d.m_okButton));
        LXPressKey(WXK_SPACE);
    };
    wxTimer watcher;
    watcher.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        lxStudioDialog* d = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* s = dynamic_cast<lxStudioDialog*>(w); s != nullptr && s->IsModal())
                d = s;
        if (d == nullptr)
            return;
        watcher.Stop();
        ++editorsSeen;
        work(*d);
        // An editor the work could not end is cancelled, so that the test goes on to report why.
        if (d->IsModal())
            d->EndModal(wxID_CANCEL);
    });
    watcher.Start(50);
    wxCommandEvent setup(wxEVT_MENU, 10166);
    m_frame->GetEventHandler()->ProcessEvent(setup);
    watcher.Stop();
    ASSERT_EQ(editorsSeen, 1);
    ASSERT_FALSE(HasFailure()) << "the editor was not worked as planned";
    // What the editor showed: four shots, the edited values, both ends of the lens's range.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].shot, 0);
    EXPECT_EQ(shown[1].shot, 2);
    EXPECT_DOUBLE_EQ(shown[0].speed, 0.25);
    EXPECT_EQ(shown[1].power, "70.0");
    EXPECT_EQ(shown[0].fNumber, "2.8");
    EXPECT_EQ(shown[3].fNumber, "45");
    EXPECT_EQ(LXSession().runState.nshotTotal, 4) << "OK planned the run again";

    Capture();
    ASSERT_TRUE(RunToEnd()) << ::testing::PrintToString(m_states);
    LXSimRigReset();

    std::vector<LXZpSimFrameShape> frames;
    {
        std::ifstream in(frameLog.utf8_string());
        for (std::string line; std::getline(in, line);) {
            LXZpSimFrameShape shape;
            if (LXZpSimParseShapeLine(line, shape))
                frames.push_back(shape);
        }
    }
    const std::vector<wxString> paths = SavedPaths();
    ASSERT_EQ(frames.size(), shown.size()) << "frames the back delivered";
    ASSERT_EQ(paths.size(), shown.size()) << "pictures saved";
    std::vector<ExifShot> exif;
    for (const wxString& p : paths)
        exif.push_back(ReadExif(p));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const ShownShot& s = shown[i];
        SCOPED_TRACE(testing::Message() << "shot " << s.shot + 1 << " at f/" << s.fNumber << ", " << s.speed << " s, "
                                        << s.power << " %");
        double f = 0;
        ASSERT_TRUE(s.fNumber.ToCDouble(&f)) << s.fNumber;
        // The lens stood at the f-number shown (the list's texts round to two or three digits)...
        EXPECT_NEAR(frames[i].fNumber, f, f * 0.03) << "the lens, as the frame saw it";
        // ... and the file states it, with the shot's time and lighting.
        EXPECT_NEAR(exif[i].fNumber, f, 0.005) << paths[i];
        EXPECT_EQ(frames[i].exposureMs, static_cast<int>(s.speed * 1000));
        EXPECT_NEAR(exif[i].exposure, s.speed, 1e-6);
        EXPECT_EQ(exif[i].lighting, wxString::Format("(D50, %.3fs, %s%%)", s.duration, s.power).utf8_string());
        EXPECT_GT(frames[i].light, kLXSimStrayLight) << "the shot's panel lit it";
    }
    EXPECT_TRUE(AllLightsOff());
    // (Its shots at 1/4 s in the lit studio clip, which the line names after these words.)
    EXPECT_TRUE(m_frame->GetStatusBar()->GetStatusText(7).StartsWith("N-shot run done: 4 shots taken, 4 saved"))
        << std::string(m_frame->GetStatusBar()->GetStatusText(7).utf8_str());
    ExpectNoDeviceBoxes();
}
