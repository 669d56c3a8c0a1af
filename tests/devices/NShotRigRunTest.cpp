// N-shot runs on the program's own rig: a simulated camera back released by the simulated serial
// lens's flash contact, a simulated filter wheel on a CP210x bridge, simulated MCP2210 bridges
// with light panels, and the real reception and saving of every picture. The simulators' own
// records (the lens transcript, the bridge transfers, the wheel's moves, all on the device
// clock) are merged into one timeline, which shows what each shot did to every device.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "DevicesTestSupport.h"
#include "capture/LXCameraGlue.h"
#include "capture/LXSaving.h"
#include "capture/SavingTestSupport.h"
#include "devices/LXNShotRig.h"
#include "devices/MCP2210v1.h"
#include "files/LXFile.h"
#include "frame/LXFrameIds.h"
#include "nshot/NShotRecords.h"
#include "platform/LXCp210x.h"
#include "platform/LXDeviceClock.h"
#include "platform/LXLensPtyHost.h"
#include "platform/LXMcp2210Sim.h"
#include "platform/LXNarrowText.h"
#include "platform/LXSystem.h"
#include "platform/LXWheelSim.h"
#include "platform/LXZpdevSim.h"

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
    bool DisarmSerialShutter() override
    {
        m_note();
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

class NShotRig : public SavingTest {
protected:
    void SetUp() override
    {
        SavingTest::SetUp();
        LXApp& app = wxGetApp();
        m_prefs = static_cast<lxStatePrefs&>(app);
        m_dialogs.Install();
        LXZpSimReset();
        m_speed = std::make_unique<LXClockSpeed>(kLXReplySpeed);
        app.m_dataFolder = m_root + "/ZP Data Files/";
        MakeDirectories(app.m_dataFolder);
        app.CreateCaptureList();
        app.m_cameraRoute = LXcameraRoute{};
        LXSetFreeMemoryProvider([] { return std::uint64_t{64} << 30; });
        LXSetFreeDiskProvider([](const wxString&) { return std::uint64_t{500} << 30; });

        app.m_fileSettings = LXfileSettings{};
        LXfileSettings& s = app.m_fileSettings;
        s.digitCount = 3;
        s.suffixNumber = 1;
        s.suffixLetter = 'A';
        s.tileColumn = 1;
        s.tileRow = 1;
        LXStoreNarrow(s.captureBase, m_root + "/shoot/");
        LXStoreNarrow(s.processedBase, m_root + "/processed/");
        LXStoreNarrow(s.lowresBase, m_root + "/lowres/");
        app.m_lastFileSettings = s;
        LXStoreNarrow(app.m_workingPath, app.m_workingFolder);
        app.m_zepCaptureFormat = 0;
        app.m_diagnosticBits = 0;
        app.dynamicDark = 0;
        app.clampOnCapture = 0;
        app.autoDark = 0;
        app.saveRawOnCapture = 0;
        app.m_tripleShot = 0;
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
        SavingTest::TearDown();
    }

    static void ResetRun()
    {
        LXApp& app = wxGetApp();
        app.m_captureRunning = app.m_nshotRunActive = app.m_nshotStop = app.m_nshotCancelled = 0;
        app.m_nshotSavePending = app.m_nshotPaused = 0;
        app.m_nshotTotal = app.m_nshotSaved = app.m_nshotTaken = 0;
        app.m_nshotTableIndex = app.m_nshotShotIndex = 0;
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
        LXApp& app = wxGetApp();
        return LXPumpEventsUntil(
            [&] {
                Note();
                if (during)
                    during();
                return m_frame->m_captureState == 0 && app.m_nshotRunActive == 0 && app.m_captureRunning == 0;
            },
            timeoutMs);
    }

    void Note()
    {
        const std::string shown = std::to_string(m_frame->m_captureState) + " " + m_frame->m_captureMessage.utf8_string();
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

    // The timeline cut into shots: a shot starts with its disarm (or, with a trigger box and no
    // lens, with its lights' or trigger's first event after the previous shot's trigger).
    static std::vector<std::vector<RigEvent>> Shots(const std::vector<RigEvent>& timeline, std::vector<RigEvent>& before)
    {
        std::vector<std::vector<RigEvent>> shots;
        bool inDisarm = false;
        for (const RigEvent& e : timeline) {
            const bool disarm = e.what == "disarm";
            if (disarm && !inDisarm)
                shots.emplace_back();
            inDisarm = disarm;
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

    const int apertures[] = {0, 1, 20, 61, 62};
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
        const int on = IndexOf(s, panel + " on");
        const int off = IndexOf(s, panel + " off");
        EXPECT_EQ(disarm, 0);
        EXPECT_GT(aperture, disarm) << "the aperture of f-stop " << plan.fStop;
        EXPECT_GT(fired, aperture);
        ASSERT_GE(on, 0);
        EXPECT_GT(off, on) << "the shot's lights go off";
        EXPECT_EQ(IndexOf(s, other + " on"), -1) << "a panel the table does not check stays dark";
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

}  // namespace
