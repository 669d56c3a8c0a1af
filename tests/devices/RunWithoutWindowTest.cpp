// The run's rules, counts and end, and the wheels it turns, carried out by the capture session and
// the device layer with no main window at all: what the window would show is recorded from the
// session's notices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DevicesTestSupport.h"
#include "NShotRecordingRig.h"
#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXSavingRun.h"
#include "engine/devices/LXDeviceRig.h"
#include "engine/devices/LXNShotRun.h"
#include "engine/devices/LXNShotStep.h"
#include "engine/devices/LXRigCalls.h"
#include "ground/platform/LXComPorts.h"
#include "ground/platform/LXWheelSim.h"

namespace {

// Every notice of the session as one line: "status 7: text", "end" for the notice that ends a run
// (capture state, menus and bar at once), "bar" for the capture bar alone, "state N" for another
// change of the capture state.
class NoticeLines final : public LXCaptureNotices {
public:
    void Status(int field, const wxString& text) override
    {
        lines.push_back("status " + std::to_string(field) + ": " + text.utf8_string());
    }
    void ShowPicture(const LXpicture*) override { lines.push_back("picture"); }
    void RunChanged(LXRunChange changes) override
    {
        const LXRunChange end = LXRunChange::CaptureState | LXRunChange::MenusOn | LXRunChange::BarControls;
        if (changes == end)
            lines.push_back("end");
        else if (changes == LXRunChange::BarControls)
            lines.push_back("bar");
        else if (changes == LXRunChange::CaptureState)
            lines.push_back("state " + std::to_string(LXSession().CaptureState()));
        else
            lines.push_back("changes " + std::to_string(static_cast<unsigned>(changes)));
    }
    void Message(const wxString&, const wxString& caption, long, bool) override
    {
        lines.push_back("message " + caption.utf8_string());
    }

    int Count(const std::string& line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }

    std::vector<std::string> lines;
};

// The session with no window: app.m_frame stays null, and the session is told of none.
class RunWithoutWindow : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        LXApp& app = wxGetApp();
        ASSERT_EQ(app.MainWindow(), nullptr) << "a window test program: these cases need none";
        m_prefs = static_cast<lxStatePrefs&>(app);
        m_baseFolder = app.m_baseFolder;
        app.m_baseFolder = m_programFolder + "/";
        m_dialogs.Install();
        LXCaptureSession& session = LXSession();
        session.Reset();
        session.SetWindow(nullptr);
        session.SetNotices(&m_notices);
        ClearRun();
        // After a table's run no capture is queued for the camera's next shot (a trigger box
        // releases it).
        app.m_triggerCount = 1;
        app.m_useNShotTable = 0;
        LXSession().runState.tripleShot = 0;
        app.m_calibrateSettings.m_developOnCapture = 0;
        app.m_monitorOffDuringNShot = 0;
    }
    void TearDown() override
    {
        LXApp& app = wxGetApp();
        LXInstallNShotRig(nullptr);
        EXPECT_TRUE(LXPumpPendingEvents());
        LXCaptureSession& session = LXSession();
        session.SetNotices(nullptr);
        session.Reset();
        ClearRun();
        app.m_savingRunning = 0;
        app.m_triggerCount = 0;
        static_cast<lxStatePrefs&>(app) = m_prefs;
        app.m_baseFolder = m_baseFolder;
        m_dialogs.Uninstall();
        LXTempDirTest::TearDown();
    }

    static void ClearRun()
    {
        LXRunState& runState = LXSession().runState;
        runState.capturing = 0;
        runState.nshotActive = 0;
        runState.nshotSavePending = 0;
        runState.nshotEarlierUnsaved = 0;
        runState.nshotTotal = 0;
        runState.nshotTaken = 0;
        runState.nshotSaved = 0;
        runState.nshotCancelled = 0;
        runState.nshotStop = 0;
    }

    // A run under way: shots planned and started, in capture state `state`.
    void StartRun(int shots, int state, bool table)
    {
        LXApp& app = wxGetApp();
        LXRunState& runState = LXSession().runState;
        app.m_useNShotTable = table ? 1 : 0;
        runState.nshotActive = table ? 1 : 0;
        runState.nshotTotal = shots;
        runState.nshotTaken = shots;
        runState.nshotSaved = 0;
        LXSession().SetCaptureState(state);
        m_notices.lines.clear();
    }

    NoticeLines m_notices;
    lxStatePrefs m_prefs{};
    wxString m_baseFolder;
};

}  // namespace

// The saving reports, kept pictures and lost shots count the run down; the last one ends it
// through the session: capture state 0, one end notice, and the run's line in the status line.
TEST_F(RunWithoutWindow, TheCountsEndTheRunThroughTheSession)
{
    enum Event { Saved, Kept, Lost };
    struct Case {
        const char* name;
        int shots;
        int state;
        bool table;
        int earlierUnsaved;
        bool cancelled;
        std::vector<Event> events;  // the run ends with the last one, not before
        const char* status;         // field 7 at the end ("" none)
    };
    const Case cases[] = {
        {"single capture", 1, 1, false, 0, false, {Saved}, ""},
        {"table run", 3, 4, true, 0, false, {Saved, Saved, Saved}, "N-shot run done: 3 shots taken, 3 saved"},
        {"a shot lost last", 3, 1, true, 0, false, {Saved, Saved, Lost}, "N-shot run done: 2 shots taken, 2 saved"},
        {"a shot lost first", 2, 1, true, 0, false, {Lost, Saved}, "N-shot run done: 1 shots taken, 1 saved"},
        {"an earlier run's picture saved first", 1, 1, false, 1, false, {Saved, Saved}, ""},
        {"an earlier run's picture kept in memory", 1, 1, false, 1, false, {Kept, Saved}, ""},
        {"cancelled capture", 1, 3, false, 0, true, {Saved}, "Capture cancelled; 1 saved"},
    };
    LXRunState& runState = LXSession().runState;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartRun(c.shots, c.state, c.table);
        runState.nshotEarlierUnsaved = c.earlierUnsaved;
        runState.nshotCancelled = c.cancelled ? 1 : 0;
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            const bool last = i + 1 == c.events.size();
            switch (c.events[i]) {
            case Saved:
                EXPECT_EQ(LXCountSavedRunShot(false), last) << "report " << i + 1;
                break;
            case Kept:
                LXCountKeptRunShot();
                break;
            case Lost:
                LXCountLostShot();
                break;
            }
            EXPECT_EQ(LXSession().CaptureState(), last ? 0 : c.state) << "after event " << i + 1;
        }
        EXPECT_EQ(runState.nshotActive, 0);
        EXPECT_EQ(runState.nshotCancelled, 0);
        EXPECT_EQ(m_notices.Count("end"), 1);
        const std::string status = std::string("status 7: ") + c.status;
        EXPECT_EQ(m_notices.Count(status), *c.status != '\0' ? 1 : 0) << testing::PrintToString(m_notices.lines);
        // A run that has ended is not ended again by a late call.
        EXPECT_FALSE(LXCheckRunComplete());
        EXPECT_EQ(m_notices.Count("end"), 1);
        ClearRun();
    }
}

// What a press carries over from the run before: the pictures still to be saved, counted from the
// session's capture state, not a window's.
TEST_F(RunWithoutWindow, UnsavedShotsOfTheRunUnderWay)
{
    struct Case {
        const char* name;
        int state;
        int taken, saved, earlier;
        int unsaved;
    };
    const Case cases[] = {
        {"capturing", 1, 3, 1, 0, 2},
        {"saving, with an earlier run's picture", 4, 2, 0, 1, 3},
        {"idle", 0, 3, 1, 0, 0},
        {"live view", 6, 3, 1, 0, 0},
    };
    LXRunState& runState = LXSession().runState;
    for (const Case& c : cases) {
        LXSession().SetCaptureState(c.state);
        runState.nshotTaken = c.taken;
        runState.nshotSaved = c.saved;
        runState.nshotEarlierUnsaved = c.earlier;
        EXPECT_EQ(LXUnsavedShotsOfRun(), c.unsaved) << c.name;
    }
}

// The QHYCCD shot counts and a camera back lost mid-run: the session counts them and ends the run;
// a shot of an N-shot run on its way has its panels switched off and ends the capture phase
// through the rig.
TEST_F(RunWithoutWindow, QHYShotsAndALostCameraEndTheRun)
{
    RecordingRig rig;
    LXInstallNShotRig(&rig);
    LXRunState& runState = LXSession().runState;
    LXCaptureSession& session = LXSession();

    // A saved QHYCCD picture and a failed one: the run of two ends with the second.
    StartRun(2, 1, false);
    runState.nshotSaved = 1;
    session.CountQHYShot();
    EXPECT_EQ(session.CaptureState(), 0);
    EXPECT_EQ(m_notices.Count("end"), 1);
    ClearRun();

    StartRun(1, 1, false);
    runState.capturing = 1;
    session.EndFailedQHYShot();
    EXPECT_EQ(runState.capturing, 0);
    EXPECT_EQ(runState.nshotTaken, 0);
    EXPECT_EQ(session.CaptureState(), 0);
    EXPECT_EQ(m_notices.Count("end"), 1);
    ClearRun();

    // A single capture released a moment ago: its shot is lost and the run is over.
    StartRun(1, 1, false);
    session.CameraLost();
    EXPECT_EQ(runState.nshotTotal, 0);
    EXPECT_EQ(session.CaptureState(), 0);
    EXPECT_EQ(m_notices.Count("end"), 1);
    EXPECT_TRUE(rig.calls.empty()) << testing::PrintToString(rig.calls);
    ClearRun();

    // The second shot of a table's run on its way: panels off, capture phase ended (state 4),
    // the lost shot counted; the first shot's picture, saved, ends the run.
    StartRun(2, 1, true);
    runState.capturing = 1;
    session.CameraLost();
    ASSERT_FALSE(rig.calls.empty());
    EXPECT_EQ(rig.calls.front(), "PanelsOff " + std::to_string(runState.nshotTableIndex));
    EXPECT_EQ(runState.capturing, 0);
    EXPECT_EQ(runState.nshotTaken, 1);
    EXPECT_EQ(session.CaptureState(), 4);
    EXPECT_EQ(m_notices.Count("end"), 0);
    EXPECT_TRUE(LXCountSavedRunShot(false));
    EXPECT_EQ(session.CaptureState(), 0);
    EXPECT_EQ(m_notices.Count("end"), 1);
}

// Capture > Use N-Shot Table without a window: the flag flips, the bar is told, and a Triple-Shot
// table coming on stops the saving thread (its pictures are combined on the GUI thread) once the
// command has returned; the Triple-Shot buffers go when the table goes off.
TEST_F(RunWithoutWindow, TogglingTheTable)
{
    LXApp& app = wxGetApp();
    LXCaptureSession& session = LXSession();
    LXSession().runState.tripleShot = 1;
    app.m_savingRunning = 1;  // no thread: the stop has none to join
    session.ToggleNShot();
    EXPECT_EQ(app.m_useNShotTable, 1);
    EXPECT_EQ(app.m_savingRunning, 1) << "stopped while the command was still under way";
    ASSERT_TRUE(LXPumpPendingEvents());
    EXPECT_EQ(app.m_savingRunning, 0);
    EXPECT_EQ(m_notices.lines, std::vector<std::string>{"bar"});

    // Off again, with Triple-Shot data kept: the data goes at once, and the saving thread is
    // started after the command (one runs here, so the start leaves it as it is).
    session.run.darkBuffer.assign(16, 7);
    session.run.gainBuffer.assign(16, 7);
    app.m_savingRunning = 1;
    m_notices.lines.clear();
    session.ToggleNShot();
    EXPECT_EQ(app.m_useNShotTable, 0);
    EXPECT_TRUE(session.run.darkBuffer.empty());
    EXPECT_TRUE(session.run.gainBuffer.empty());
    ASSERT_TRUE(LXPumpPendingEvents());
    EXPECT_EQ(app.m_savingRunning, 1);
    EXPECT_EQ(m_notices.lines, std::vector<std::string>{"bar"});
}

namespace {

// Two simulated wheels on COM2 and COM3 (slots 0 and 1 of the wheel table), and no window.
class WheelsWithoutWindow : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        LXApp& app = wxGetApp();
        ASSERT_EQ(app.MainWindow(), nullptr);
        m_prefs = static_cast<lxStatePrefs&>(app);
        m_baseFolder = app.m_baseFolder;
        app.m_baseFolder = m_programFolder + "/";
        m_dialogs.Install();
        wxString err;
        app.InitShutterTables(err);
        const wxString ports = TempPath("ports");
        std::filesystem::create_directories(ports.utf8_string());
        for (int k = 0; k < 2; ++k) {
            m_pairs[k] = std::make_unique<LXPtyPair>();
            std::string error;
            ASSERT_TRUE(m_pairs[k]->Open(error)) << error;
            std::filesystem::create_symlink(m_pairs[k]->SlavePath(),
                                            (ports + wxString::Format("/COM%d", k + 2)).utf8_string());
            m_wheels[k] = std::make_shared<LXSimWheel>("SERIAL" + std::to_string(k));
            LXAttachSimulatedWheel(m_pairs[k]->SlavePath(), m_wheels[k]);
            app.m_wheelComs[k] = k + 2;
            app.m_wheelSerials[k] = wxString::Format("SERIAL%d", k);
        }
        app.m_wheelCount = 2;
        app.m_wheelsHomeNext = 0;
        app.m_promptAfterWheelTurn = 0;
        LXSetSerialFolderOverride(ports.utf8_string());
        LXSetDeviceClockSpeed(50);
        LXInstallNShotRig(nullptr);
    }
    void TearDown() override
    {
        LXApp& app = wxGetApp();
        wxString err;
        app.InitShutterTables(err);
        LXDetachAllSimulatedWheels();
        for (auto& p : m_pairs)
            p.reset();
        LXSetSerialFolderOverride(std::string());
        LXSetDeviceClockSpeed(1);
        static_cast<lxStatePrefs&>(app) = m_prefs;
        app.m_baseFolder = m_baseFolder;
        m_dialogs.Uninstall();
        LXTempDirTest::TearDown();
    }

    LXSimWheel& Sim(int k) { return *m_wheels[k]; }

    std::unique_ptr<LXPtyPair> m_pairs[2];
    std::shared_ptr<LXSimWheel> m_wheels[2];
    lxStatePrefs m_prefs{};
    wxString m_baseFolder;
};

}  // namespace

// The runner's rig turns the wheels to a shot's positions through the device layer: a wheel whose
// position is unknown is homed first, a position outside the wheel leaves it and fails the turn,
// and the pause box after the turn is asked with no window to sit on.
TEST_F(WheelsWithoutWindow, TheProgramsRigTurnsTheWheelsForAShot)
{
    LXApp& app = wxGetApp();
    NShotTable& table = app.m_nshotTables[LXSession().runState.nshotTableIndex];
    LXNShotRig& rig = LXProgramRig();
    ASSERT_NE(dynamic_cast<LXDeviceRig*>(&rig), nullptr) << "the program's own rig, not one a test installed";

    table.wheelPosition[2][0] = 3;
    table.wheelPosition[2][1] = 1;
    EXPECT_TRUE(rig.SetColorWheels(2, true));
    EXPECT_EQ(Sim(0).Position(), 3);
    EXPECT_EQ(Sim(1).Position(), 1);
    EXPECT_EQ(app.m_wheelPositions[0], 3);
    EXPECT_EQ(app.m_wheelPositions[1], 1);
    EXPECT_TRUE(rig.ChkColorWheel(0));
    EXPECT_TRUE(rig.ChkColorWheel(1));

    // Wheel 2 was moved by hand: its position is unknown, and it is homed before it turns.
    Sim(1).SetPosition(2);
    app.m_wheelPositionUnknown[1] = 1;
    table.wheelPosition[3][0] = 3;
    table.wheelPosition[3][1] = 3;
    EXPECT_TRUE(rig.SetColorWheels(3, true));
    EXPECT_EQ(Sim(1).Homings(), 1);
    EXPECT_EQ(Sim(1).Position(), 3);
    EXPECT_EQ(app.m_wheelPositionUnknown[1], 0);
    EXPECT_EQ(Sim(0).Advances(), 3) << "a wheel already there is not turned";

    // A position no wheel has: that wheel stays, the other turns, the turn fails.
    table.wheelPosition[4][0] = 4;
    table.wheelPosition[4][1] = 0;
    EXPECT_FALSE(rig.SetColorWheels(4, true));
    EXPECT_EQ(Sim(0).Position(), 3);
    EXPECT_EQ(Sim(1).Position(), 0);

    // The pause after the turn, with no wheel to turn.
    EXPECT_TRUE(m_dialogs.Requests().empty());
    app.m_wheelCount = 0;
    app.m_promptAfterWheelTurn = 1;
    EXPECT_TRUE(rig.SetColorWheels(0, true));
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "COLOR WHEEL PAUSE");
    EXPECT_EQ(m_dialogs.Requests()[0].text, "Hit Ok to continue");
}
