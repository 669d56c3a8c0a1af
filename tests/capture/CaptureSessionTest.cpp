// The capture session without a window: a simulated back delivers real frames to the session,
// which queues the presses, receives and names each frame, hands its picture to the real saving
// thread, takes the saving reports and ends the run; every N-shot step goes through the program's
// rig. What the window would show is recorded from the session's notices.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "SessionTestSupport.h"
#include "TempFoldersInMemory.h"
#include "common/LXCaptureFileSettings.h"
#include "common/LXStandInWindow.h"
#include "common/LXTestSupport.h"
#include "engine/app/LXApp.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureMetadata.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXSaving.h"
#include "engine/devices/LXDeviceRig.h"
#include "engine/devices/LXNShotStep.h"
#include "engine/nshot/NShotRecords.h"
#include "ground/platform/LXBeep.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXZpdevSim.h"

namespace {

std::string SessionUtf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// The changes of a notice as words, in the order the flags are listed.
std::string ChangeNames(LXRunChange changes)
{
    static const std::pair<LXRunChange, const char*> names[] = {
        {LXRunChange::CaptureState, "state"},  {LXRunChange::MenusOff, "menus off"},
        {LXRunChange::MenusOn, "menus on"},    {LXRunChange::BarControls, "bar"},
        {LXRunChange::CaptureButton, "button"}, {LXRunChange::FocusView, "focus"},
        {LXRunChange::BarTimer, "timer"},      {LXRunChange::Thumbnails, "thumbnails"},
        {LXRunChange::DevelopQueue, "develop"}, {LXRunChange::DiskSpace, "disk"},
        {LXRunChange::CloseAfterSaving, "close"},
    };
    std::string out;
    for (const auto& [change, name] : names)
        if (LXHasChange(changes, change))
            out += (out.empty() ? "" : "+") + std::string(name);
    return out;
}

// The window as a recording: every notice as one line, in order ("state" lines carry the state
// the session holds when it tells).
class RecordingNotices final : public LXCaptureNotices, public LXCaptureBarReads {
public:
    void Status(int field, const wxString& text) override
    {
        seen.push_back("status " + std::to_string(field) + ": " + SessionUtf8(text));
    }
    void ShowPicture(const LXpicture* listed) override
    {
        seen.push_back(listed != nullptr ? "picture " + SessionUtf8(wxFileName(LXLoadNarrow(listed->m_path)).GetFullName())
                                         : std::string("picture none"));
    }
    void RunChanged(LXRunChange changes) override
    {
        std::string line = ChangeNames(changes);
        if (LXHasChange(changes, LXRunChange::CaptureState))
            line += " " + std::to_string(LXSession().CaptureState());
        seen.push_back(line);
    }
    void Message(const wxString&, const wxString& caption, long, bool notice) override
    {
        seen.push_back(std::string(notice ? "notice " : "box ") + SessionUtf8(caption));
    }
    void DescribeFromBar(LXCaptureDescription&) override { seen.push_back("bar read"); }
    bool ShutterToggleOn() override { return false; }

    // The lines that begin with prefix, in order.
    std::vector<std::string> Starting(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : seen)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
    bool Saw(const std::string& line) const { return std::find(seen.begin(), seen.end(), line) != seen.end(); }

    std::vector<std::string> seen;
};

// The program's rig over the stand-in window, with the wheels and monitors (none here) recorded
// instead of asked of the window; the camera's actions are the program's.
class SessionRecordingRig final : public LXDeviceRig {
public:
    explicit SessionRecordingRig(LXMainWindow& window) : LXDeviceRig(window) {}

    int QueueShot(int ms) override
    {
        calls.push_back("shot " + std::to_string(ms));
        return LXDeviceRig::QueueShot(ms);
    }
    bool SetColorWheels(int shot, bool) override
    {
        calls.push_back("wheels " + std::to_string(shot));
        return true;
    }
    bool ChkColorWheel(int) override { return true; }
    void SetColorWheelHome(int, bool) override { calls.push_back("wheels home"); }
    void MonitorPower(bool) override {}

    std::vector<std::string> calls;
};

}  // namespace

class CaptureSessionTest : public CaptureSessionFixture {
protected:
    CaptureSessionTest() : CaptureSessionFixture(m_notices, m_notices) {}

    void SetUp() override
    {
        CaptureSessionFixture::SetUp();
        m_rig = std::make_unique<SessionRecordingRig>(m_window);
        LXInstallNShotRig(m_rig.get());
    }

    void OnReport(const LXSavingThreadData& data) override
    {
        if (data.code == kLXSavedPicture)
            m_saved.push_back(SessionUtf8(wxFileName(data.text).GetFullName()));
    }
    void OnBeep() override { m_notices.seen.push_back("beep"); }

    void Connect(const std::string& model = "R8068") { CaptureSessionFixture::Connect(model); }

    // Waits until count pictures are listed and saved, and the run waits for nothing more.
    void WaitForSaved(std::size_t count)
    {
        LXApp& app = wxGetApp();
        ASSERT_TRUE(LXPumpEventsUntil(
            [&] { return m_saved.size() >= count && LXSession().CaptureState() == 0 && !LXSavingWorkLeft(); }, 60000))
            << app.PictureCount() << " pictures, " << m_saved.size() << " saved, state " << LXSession().CaptureState();
        EXPECT_TRUE(LXPumpPendingEvents());
    }

    RecordingNotices m_notices;
    std::unique_ptr<SessionRecordingRig> m_rig;
    std::vector<std::string> m_saved;
};

// ---------------------------------------------------------------------------------------------
// One capture

// A press takes one capture: its frame is received, named, shown and handed to the saving thread
// in the reception's order, and once its report came the run is over (state 0, menus back). The
// picture is on the disk under the name the window was shown.
TEST_F(CaptureSessionTest, APressIsReceivedNamedHandedOnAndEndedInOrder)
{
    Connect();
    LXApp& app = wxGetApp();
    EXPECT_EQ(LXSession().Press(*m_rig), LXPressOutcome::Started);
    ASSERT_NO_FATAL_FAILURE(WaitForSaved(1));

    ASSERT_EQ(app.PictureCount(), 1);
    const wxString path = LXLoadNarrow(app.GetPicture(0)->m_path);
    EXPECT_TRUE(wxFileName::FileExists(path)) << path;
    EXPECT_TRUE(path.StartsWith(m_root + "/shoot/")) << path;
    const std::string name = SessionUtf8(wxFileName(path).GetFullName());
    EXPECT_EQ(m_saved, std::vector<std::string>{name});

    // The reception's steps as the window is told them, in order.
    const std::vector<std::string> order = {"state+bar 1",
                                            "focus",
                                            "beep",
                                            "status 7: Capture Received",
                                            "timer",
                                            "status 7: Capture Queued",
                                            "bar read",
                                            "status 7: Capture to thread",
                                            "picture " + name,
                                            "state+menus on+bar 0",
                                            "thumbnails+develop"};
    std::vector<std::string> seen;
    for (const std::string& line : m_notices.seen)
        if (std::find(order.begin(), order.end(), line) != order.end() && std::find(seen.begin(), seen.end(), line) == seen.end())
            seen.push_back(line);
    EXPECT_EQ(seen, order);
    EXPECT_EQ(LXSession().run.capture, nullptr);
    EXPECT_EQ(LXSession().run.jobsUnreported, 0);
    EXPECT_EQ(LXSession().runState.nshotSaved, 1);
}

// Captures are named one after another: three presses, one after the other's report, give three
// files of consecutive names, each the name the window was shown.
TEST_F(CaptureSessionTest, CapturesAreNamedOneAfterAnother)
{
    Connect();
    LXApp& app = wxGetApp();
    for (std::size_t k = 1; k <= 3; ++k) {
        ASSERT_EQ(LXSession().Press(*m_rig), LXPressOutcome::Started);
        ASSERT_NO_FATAL_FAILURE(WaitForSaved(k));
    }
    ASSERT_EQ(app.PictureCount(), 3);
    std::vector<std::string> shown;
    for (const std::string& line : m_notices.Starting("picture "))
        shown.push_back(line.substr(8));
    EXPECT_EQ(shown, m_saved);
    ASSERT_EQ(m_saved.size(), 3u);
    EXPECT_LT(m_saved[0], m_saved[1]);
    EXPECT_LT(m_saved[1], m_saved[2]);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(wxFileName::FileExists(LXLoadNarrow(app.GetPicture(k)->m_path)));
}

// ---------------------------------------------------------------------------------------------
// The press queue

// Presses given while the capture of the first is being taken wait for it (and say so), each is
// released by the reception before it, and every press gives its picture.
TEST_F(CaptureSessionTest, PressesWaitForTheCaptureUnderWayAndEachGivesItsPicture)
{
    Connect();
    LXApp& app = wxGetApp();
    EXPECT_EQ(LXSession().Press(*m_rig), LXPressOutcome::Started);
    EXPECT_EQ(LXSession().Press(*m_rig), LXPressOutcome::Waiting);
    EXPECT_EQ(LXSession().Press(*m_rig), LXPressOutcome::Waiting);
    EXPECT_EQ(LXSession().run.waitingPresses, 2);
    EXPECT_TRUE(m_notices.Saw("status 7: Capture waiting (1 waiting)"));
    EXPECT_TRUE(m_notices.Saw("status 7: Capture waiting (2 waiting)"));
    ASSERT_NO_FATAL_FAILURE(WaitForSaved(3));
    EXPECT_EQ(app.PictureCount(), 3);
    EXPECT_EQ(LXSession().run.waitingPresses, 0);
    // The reception released each waiting press at once (the camera releases itself).
    EXPECT_TRUE(m_notices.Saw("status 7: Capture Queued (1 waiting)"));
    EXPECT_TRUE(m_notices.Saw("status 7: Capture Queued (0 waiting)"));
    for (const LXDialogRequest& r : m_dialogs.Requests())
        EXPECT_NE(r.caption, "Error queuing capture") << SessionUtf8(r.text);
}

// Cancel takes back the presses still waiting; only the capture under way is taken, and the end
// of the run says what became of all of them.
TEST_F(CaptureSessionTest, CancelTakesBackTheWaitingPressesAndTheEndSaysSo)
{
    Connect();
    LXApp& app = wxGetApp();
    for (int k = 0; k < 3; ++k)
        LXSession().Press(*m_rig);
    ASSERT_EQ(LXSession().run.waitingPresses, 2);
    LXSession().Cancel();
    EXPECT_EQ(LXSession().run.waitingPresses, 0);
    EXPECT_EQ(LXSession().cancelledPresses, 2);
    EXPECT_TRUE(m_notices.Saw("status 7: 2 waiting captures cancelled"));
    EXPECT_TRUE(m_notices.Saw("state 3"));
    ASSERT_NO_FATAL_FAILURE(WaitForSaved(1));
    EXPECT_EQ(app.PictureCount(), 1);
    EXPECT_TRUE(m_notices.Saw("status 7: Capture cancelled; 1 saved; 2 waiting captures not taken"));
    EXPECT_EQ(LXSession().cancelledPresses, 0);
}

// A press while a step runs, or while a capture of a run is being taken, is refused in words and
// changes nothing of the run.
TEST_F(CaptureSessionTest, APressDuringARunIsRefusedInWords)
{
    Connect();
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    runState.capturing = 1;
    EXPECT_EQ(LXSession().Press(*m_rig), LXPressOutcome::Refused);
    runState.capturing = 0;
    EXPECT_EQ(m_notices.Starting("status 7: No capture: ").size(), 1u);
    EXPECT_EQ(LXSession().CaptureState(), 0);
    EXPECT_EQ(app.CaptureCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Reception

// Two frames reported at once: the second comes during the first reception's yield and waits
// until the first is done: never two beeps before the first reception went on.
TEST_F(CaptureSessionTest, AFrameArrivingDuringAReceptionWaitsForIt)
{
    Connect();
    LXApp& app = wxGetApp();
    app.CallAfter([] { LXSession().OnCaptureReceived(30001); });
    LXSession().OnCaptureReceived(30000);
    EXPECT_TRUE(LXPumpPendingEvents());
    std::vector<std::string> order;
    for (const std::string& line : m_notices.seen)
        if (line == "beep" || line == "status 7: Capture Received")
            order.push_back(line);
    const std::vector<std::string> expected = {"beep", "status 7: Capture Received", "beep",
                                               "status 7: Capture Received"};
    EXPECT_EQ(order, expected);
}

// A saving thread that is not running is started for the picture of a reception: the frame is
// not left unsaved.
TEST_F(CaptureSessionTest, AStoppedSavingThreadIsStartedForThePicture)
{
    Connect();
    LXApp& app = wxGetApp();
    LXSession().StopSavingThread();
    ASSERT_EQ(app.m_savingRunning, 0);
    ASSERT_EQ(LXSession().Press(*m_rig), LXPressOutcome::Started);
    ASSERT_NO_FATAL_FAILURE(WaitForSaved(1));
    EXPECT_EQ(app.m_savingRunning, 1);
    EXPECT_TRUE(wxFileName::FileExists(LXLoadNarrow(app.GetPicture(0)->m_path)));
}

// ---------------------------------------------------------------------------------------------
// N-shot runs

// A run of a table with three enabled shots on an interline back (no shutter or trigger: the back
// times each shot itself): each step queues its shot at the table's speed, each reception takes
// the next step, the capture phase ends after the last shot (saving), and the end of the run says
// how it went once the three pictures are saved.
TEST_F(CaptureSessionTest, AnNShotRunStepsThroughItsShotsAndEnds)
{
    Connect("R746");
    LXApp& app = wxGetApp();
    for (int i = 0; i < kNShotTableCount; ++i)
        LXFillDefaultNShotTable(app.m_nshotTables[i], i + 1);
    NShotTable& table = app.m_nshotTables[0];
    table.isCurrent = 1;
    table.nextTable = 0;
    table.tripleShot = 0;
    std::memset(table.shotEnabled, 0, sizeof table.shotEnabled);
    std::memset(table.panelChecked, 0, sizeof table.panelChecked);
    const double speeds[] = {0.05, 0.1, 0.2};
    for (int s = 0; s < 3; ++s) {
        table.shotEnabled[s] = 1;
        table.speed[s] = speeds[s];
        table.delay[s] = 0.0;
    }
    app.m_useNShotTable = 1;

    EXPECT_EQ(LXSession().Press(*m_rig), LXPressOutcome::Started);
    ASSERT_NO_FATAL_FAILURE(WaitForSaved(3));
    EXPECT_EQ(app.PictureCount(), 3);

    std::vector<std::string> shots;
    for (const std::string& call : m_rig->calls)
        if (call.rfind("shot ", 0) == 0)
            shots.push_back(call);
    EXPECT_EQ(shots, (std::vector<std::string>{"shot 50", "shot 100", "shot 200"}));
    // The run took the menus for its steps, went to saving after its last shot, and ended.
    const std::vector<std::string> states = m_notices.Starting("state");
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), "state+menus on+bar 0");
    EXPECT_NE(std::find(states.begin(), states.end(), "state 4"), states.end());
    EXPECT_TRUE(m_notices.Saw("menus off"));
    // The run's words come first; shots the studio's light clipped are named after them.
    const std::vector<std::string> ends = m_notices.Starting("status 7: N-shot run");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].substr(0, ends[0].find(';')), "status 7: N-shot run done: 3 shots taken, 3 saved") << ends[0];
    EXPECT_EQ(LXSession().run.step.nextShot, 0);
    EXPECT_FALSE(LXSession().Stepping());
}
