// The N-shot step runner on a real main window with a recording rig: the order of the device
// and camera actions of each shot, the capture state and its counter, the end of the run after
// its last saved picture, and the fault rows (pause, cancel, stale cancel, failing devices, the
// camera back removed, a close during a pause, a table without enabled shot, F8 during a run).
// The arrival of a picture is what the capture handler does with it: the next step, or the end
// of the capture phase when a stop was asked.
#include <wx/statusbr.h>
#include <wx/timer.h>

#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXSavingRun.h"
#include "NShotRecordingRig.h"
#include "engine/devices/LXNShotRig.h"
#include "engine/devices/LXNShotRun.h"
#include "frame/FrameTestSupport.h"
#include "ui/frame/LXCaptureStateText.h"
#include "engine/app/LXFrameIds.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

class NShotRunner : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXApp& app = wxGetApp();
        app.m_baseFolder = m_programFolder + "/";
        wxString err;
        app.InitShutterTables(err);
        ResetRun();
        for (NShotTable& t : app.m_nshotTables)
            std::memset(static_cast<void*>(&t), 0, sizeof t);
        MakeFrame(true);
        LXInstallNShotRig(&m_rig);
        m_dialogs.Install();
    }

    void TearDown() override
    {
        m_dialogs.Uninstall();
        LXInstallNShotRig(nullptr);
        ResetRun();
        LXFrameTest::TearDown();
    }

    static void ResetRun()
    {
        LXApp& app = wxGetApp();
        LXRunState& runState = LXSession().runState;
        runState.capturing = runState.nshotActive = runState.nshotStop = runState.nshotCancelled = 0;
        runState.nshotSavePending = runState.nshotPaused = app.m_viewingLightOn = 0;
        runState.nshotTotal = runState.nshotSaved = runState.nshotTaken = runState.nshotEarlierUnsaved = 0;
        runState.nshotTableIndex = runState.shotIndex = 0;
        app.m_cameraOpened = 0;
        app.m_useNShotTable = 0;
        app.m_monitorOffDuringNShot = 0;
        app.m_pauseBetweenSets = 0;
        app.m_viewingLightAfterCapture = 0;
        app.m_calibrationCapture = 0;
        app.m_liveStopping = 0;
        app.m_livePreview = 0;
        app.m_shutterCom = -1;
        app.m_triggerCount = 0;
        app.m_panelCount = 0;
        app.m_wheelCount = 0;
        app.m_calibrateSettings.m_developOnCapture = 0;
        app.m_workingFolder.clear();
        app.SetQHYCamera(nullptr);
    }

    // Table A (index 0, current): shots 0, 2, 5, chained to table B (index 1): shots 1, 3, 4.
    // A wheel turns in table A; panel 0 lights "+D50_2" for 0.5 s at 40 %, panel 1 for 0.001 s.
    void BuildRig()
    {
        LXApp& app = wxGetApp();
        NShotTable& a = app.m_nshotTables[0];
        NShotTable& b = app.m_nshotTables[1];
        a.isCurrent = 1;
        std::strcpy(a.name, "Table A");
        std::strcpy(b.name, "Table B");
        const int shotsA[] = {0, 2, 5};
        const int shotsB[] = {1, 3, 4};
        const std::int16_t fStopsA[] = {3, 9, 28};
        const std::int16_t fStopsB[] = {69, 75, 80};
        const double delaysA[] = {0.25, -0.25, 0.0};
        for (int i = 0; i < 3; ++i) {
            a.shotEnabled[shotsA[i]] = 1;
            a.fStop[shotsA[i]] = fStopsA[i];
            a.delay[shotsA[i]] = delaysA[i];
            a.speed[shotsA[i]] = 1.0 / 60;
            a.wheelPosition[shotsA[i]][0] = static_cast<std::int16_t>(i + 1);
            b.shotEnabled[shotsB[i]] = 1;
            b.fStop[shotsB[i]] = fStopsB[i];
            b.speed[shotsB[i]] = 0.5;
        }
        a.nextTable = 2;
        for (NShotTable* t : {&a, &b}) {
            t->panelChecked[0] = 1;
            t->panelChecked[1] = 1;
            std::strcpy(t->channel[0][3].name, "+D50_2");
            std::strcpy(t->channel[1][0].name, "UV365");
            for (int s = 0; s < kNShotShots; ++s) {
                t->shotLight[s].duration[0] = 0.5;
                t->shotLight[s].power[0] = 40.0;
                t->shotLight[s].colorSelect[0] = 3;
                t->shotLight[s].duration[1] = 0.001;
            }
        }
        app.m_panelCount = 2;
        std::memcpy(app.m_panelCodes[0], "D5\0", 4);
        std::memcpy(app.m_panelCodes[1], "UV\0", 4);
        app.m_wheelCount = 1;
        app.m_cameraOpened = 1;
        app.m_shutterCom = 3;
        app.m_useNShotTable = 1;
    }

    // The capture handler's part when a picture of the run arrives.
    void Arrive()
    {
        if (LXSession().runState.nshotStop != 0)
            m_frame->EndNShotCapture();
        else
            m_frame->RunNShotStep(true);
    }

    void Capture()
    {
        wxCommandEvent event(wxEVT_MENU, 10175);
        m_frame->OnCaptureCommand(event);
    }

    // The actions between two markers of the record (from the first "Disarm" on, one shot).
    std::vector<std::vector<std::string>> Shots() const
    {
        std::vector<std::vector<std::string>> shots;
        for (const std::string& c : m_rig.calls) {
            if (c == "Disarm")
                shots.emplace_back();
            if (!shots.empty())
                shots.back().push_back(c);
        }
        return shots;
    }

    wxString Status(int field) const { return m_frame->GetStatusBar()->GetStatusText(field); }

    RecordingRig m_rig;
    LXDialogRecorder m_dialogs;
};

TEST_F(NShotRunner, ARunOverTwoChainedTablesTakesEachShotInItsOrder)
{
    BuildRig();
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    // A lens from f/2.8 (index 30) to f/45 (index 110): the f-stop codes count from f/2.8.
    app.m_lensMinFIndex = 30;
    app.m_lensMaxFIndex = 110;
    std::vector<wxString> states;
    std::vector<wxString> lighting;
    Capture();
    states.push_back(m_frame->m_captureMessage);
    lighting.push_back(runState.shotLighting + "|" + runState.shotPanelCodes);
    for (int i = 0; i < 6; ++i) {
        Arrive();
        states.push_back(m_frame->m_captureMessage);
        lighting.push_back(runState.shotLighting + "|" + runState.shotPanelCodes);
    }
    EXPECT_EQ(states, (std::vector<wxString>{"Capturing shot 1/6...", "Capturing shot 2/6...", "Capturing shot 3/6...",
                                             "Capturing shot 4/6...", "Capturing shot 5/6...", "Capturing shot 6/6...",
                                             "Saving..."}));
    EXPECT_TRUE(m_frame->m_captureMessageCancel == false) << "Saving... has no Cancel button";
    EXPECT_EQ(lighting[0], "(D50, 0.500s, 40.0%) |D5") << "panel 1's 0.001 s is left out";

    const auto shots = Shots();
    ASSERT_EQ(shots.size(), 6u);
    auto prefix = [](const std::vector<std::string>& v, std::size_t n) {
        return std::vector<std::string>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size())));
    };
    // Shot 1 of table A: lights lead the release by 250 ms; once the exposure is over the lights
    // go off and the wheel turns to the next shot.
    EXPECT_EQ(prefix(shots[0], 10), (std::vector<std::string>{"Disarm", "Aperture 3", "Time 16", "PanelsBeg 0", "PanelsOn 0",
                                                  "Sleep 250", "Fire 16", "WaitCaptureState", "LightsOff 0",
                                                  "SetColorWheels 2"}));
    // Shot 2 (delay -0.25 s): the release leads the lights by 250 ms.
    EXPECT_EQ(prefix(shots[1], 10), (std::vector<std::string>{"Disarm", "Aperture 9", "Time 16", "PanelsBeg 0", "Fire 16",
                                                  "Sleep 250", "PanelsOn 0", "WaitCaptureState", "LightsOff 0",
                                                  "SetColorWheels 5"}));
    // The last shot of table A sends the wheel home after its exposure.
    EXPECT_EQ(shots[2].back(), "SetColorWheels 0 wait");
    EXPECT_EQ(shots[2][1], "Aperture 28");
    // Entering table B: no wheel is used there, so nothing turns; shots of 0.5 s.
    EXPECT_EQ(shots[3], (std::vector<std::string>{"Disarm", "Aperture 69", "Time 500", "PanelsBeg 1", "PanelsOn 1",
                                                  "Sleep 0", "Fire 500", "WaitCaptureState", "LightsOff 1"}));
    EXPECT_EQ(shots[4][1], "Aperture 75");
    EXPECT_EQ(shots[5][1], "Aperture 80") << "code 80 is f/45, the lens's narrowest";
    // Between shots 3 and 4 the wheel was turned for table A's first shot on entering it.
    const auto first = std::find(m_rig.calls.begin(), m_rig.calls.end(), "Disarm");
    EXPECT_NE(std::find(m_rig.calls.begin(), first, "SetColorWheels 0 wait"), first);
    EXPECT_EQ(m_rig.lit, 0);
    EXPECT_EQ(std::count(m_rig.calls.begin(), m_rig.calls.end(), "Monitor off"), 0) << "the option is off";

    // The run ends with its sixth saved picture.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(LXCountSavedRunShot(false));
    EXPECT_EQ(m_frame->m_captureMessage, "Saving...");
    EXPECT_TRUE(LXCountSavedRunShot(false));
    EXPECT_EQ(m_frame->CaptureState(), 0);
    EXPECT_EQ(m_frame->m_captureMessage, "");
    EXPECT_EQ(runState.nshotActive, 0);
    EXPECT_EQ(Status(7), "N-shot run done: 6 shots taken, 6 saved") << "the end of the run is said on screen";
}

TEST(CaptureStateText, TextAndCancelButtonOfEachState)
{
    struct Case {
        int state;
        bool active;
        int total, number;
        const char* text;
        bool cancel;
    } cases[] = {
        {0, false, 0, 0, "", false},
        {1, false, 5, 3, "Capturing...", false},
        {1, true, 1, 1, "Capturing...", false},
        {1, true, 5, 3, "Capturing shot 3/5...", true},
        {2, true, 5, 3, "Paused, press Ctrl-R to resume", false},
        {3, true, 5, 3, "Cancelling...", false},
        {4, true, 5, 3, "Saving...", false},
        {5, false, 0, 0, "Live preview starting...", false},
        {6, false, 0, 0, "Live preview", false},
        {7, false, 0, 0, "Stopping live preview...", false},
        {8, false, 0, 0, "", false},
        {-1, false, 0, 0, "", false},
    };
    for (const Case& c : cases) {
        bool cancel = !c.cancel;
        EXPECT_EQ(LXCaptureStateText(c.state, c.active, c.total, c.number, cancel), c.text) << c.state;
        EXPECT_EQ(cancel, c.cancel) << c.state;
    }
}

TEST_F(NShotRunner, CancelChangesOnlyCapturingAndPausedStates)
{
    LXRunState& runState = LXSession().runState;
    // A picture of the run is still to be saved: the run goes on after the cancel.
    LXSession().run.jobsUnreported = 1;
    for (int state = 0; state <= 7; ++state) {
        runState.nshotStop = runState.nshotCancelled = 0;
        m_frame->SetCaptureState(state);
        m_frame->CancelCapture();
        EXPECT_EQ(runState.nshotStop, 1);
        EXPECT_EQ(runState.nshotCancelled, 1);
        EXPECT_EQ(m_frame->CaptureState(), state == 1 || state == 2 ? 3 : state) << state;
    }
    // With nothing on its way and nothing to save, a cancel ends a capture or run at once: its
    // menus come back, and a later capture is not stopped by it.
    LXSession().run.jobsUnreported = 0;
    for (int state = 1; state <= 4; ++state) {
        runState.nshotStop = runState.nshotCancelled = 0;
        m_frame->SetCaptureState(state);
        m_frame->EnableTopMenus(false, true);
        m_frame->CancelCapture();
        EXPECT_EQ(m_frame->CaptureState(), 0) << state;
        EXPECT_EQ(runState.nshotStop, 0) << state;
        EXPECT_TRUE(m_frame->GetMenuBar()->IsEnabledTop(0)) << state;
    }
}

TEST_F(NShotRunner, PauseFromCtrlPUntilCtrlRThenTheShot)
{
    BuildRig();
    LXRunState& runState = LXSession().runState;
    Capture();
    ASSERT_EQ(m_frame->m_captureMessage, "Capturing shot 1/6...");
    // Ctrl+P while a shot is being taken: the run says at once that it is paused.
    wxCommandEvent ctrlP(wxEVT_MENU, LXId::kAccPauseNShot);
    m_frame->GetEventHandler()->ProcessEvent(ctrlP);
    ASSERT_EQ(runState.nshotPaused, 1);
    EXPECT_EQ(m_frame->m_captureMessage, "Paused, press Ctrl-R to resume");
    wxString shownWhilePaused;
    wxString statusWhilePaused;
    std::size_t callsWhilePaused = 0;
    wxTimer resume;
    resume.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        shownWhilePaused = m_frame->m_captureMessage;
        statusWhilePaused = Status(8);
        callsWhilePaused = m_rig.calls.size();
        // F8 during the pause starts nothing.
        wxCommandEvent f8(wxEVT_MENU, 10362);
        m_frame->GetEventHandler()->ProcessEvent(f8);
        EXPECT_EQ(m_rig.calls.size(), callsWhilePaused);
        wxCommandEvent ctrlR(wxEVT_MENU, LXId::kAccResumeNShot);
        m_frame->GetEventHandler()->ProcessEvent(ctrlR);
    });
    resume.StartOnce(400);
    Arrive();
    EXPECT_EQ(shownWhilePaused, "Paused, press Ctrl-R to resume");
    EXPECT_EQ(statusWhilePaused, "--PAUSED--");
    EXPECT_EQ(runState.nshotPaused, 0);
    EXPECT_EQ(Shots().size(), 2u) << "the paused step took its shot after Ctrl+R";
    EXPECT_EQ(m_frame->m_captureMessage, "Capturing shot 2/6...");
}

TEST_F(NShotRunner, CtrlQDuringAPauseTakesThePausedShotThenStops)
{
    BuildRig();
    Capture();
    LXSession().runState.nshotPaused = 1;
    wxTimer cancel;
    cancel.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxCommandEvent ctrlQ(wxEVT_MENU, LXId::kAccCancelCapture);
        m_frame->GetEventHandler()->ProcessEvent(ctrlQ);
    });
    cancel.StartOnce(300);
    Arrive();
    EXPECT_EQ(Shots().size(), 2u) << "the paused step took its shot";
    EXPECT_EQ(m_frame->m_captureMessage, "Cancelling...");
    Arrive();
    EXPECT_EQ(m_frame->m_captureMessage, "Saving...");
    EXPECT_EQ(Shots().size(), 2u);
    LXCountSavedRunShot(false);
    LXCountSavedRunShot(false);
    EXPECT_EQ(m_frame->CaptureState(), 0);
}

TEST_F(NShotRunner, ChainedTablesPauseBeforeTheirFirstShotWhenAsked)
{
    BuildRig();
    LXApp& app = wxGetApp();
    app.m_pauseBetweenSets = 1;
    Capture();
    Arrive();
    Arrive();
    int pauses = 0;
    wxTimer resume;
    resume.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ++pauses;
        LXSession().runState.nshotPaused = 0;
    });
    resume.StartOnce(300);
    Arrive();  // the first shot of table B
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(Shots().size(), 4u);
}

// Each fault ends with every light off and the run ended once the pictures taken are saved.
TEST_F(NShotRunner, FaultRowsEndWithLightsOffAndEveryPictureTakenSaved)
{
    enum class Fault { CtrlQ, StuckWheel, FailingLight, CameraRemoved, ReleaseFails };
    struct Case {
        const char* name;
        Fault fault;          // after the second shot was released
        int picturesTaken;    // pictures that arrive
        bool deleteQuestion;
    } cases[] = {
        {"Ctrl+Q mid-run", Fault::CtrlQ, 2, true},
        {"a stuck wheel", Fault::StuckWheel, 6, false},
        {"a failing light transfer", Fault::FailingLight, 6, false},
        {"the camera back removed", Fault::CameraRemoved, 1, false},
        {"a release that fails at once", Fault::ReleaseFails, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRun();
        BuildRig();
        m_rig = RecordingRig();
        LXApp& app = wxGetApp();
        LXRunState& runState = LXSession().runState;
        app.m_monitorOffDuringNShot = 1;
        app.m_calibrateSettings.m_developOnCapture = 1;
        m_dialogs.Clear();
        m_dialogs.QueueButton(wxNO);
        Capture();
        Arrive();
        switch (c.fault) {
        case Fault::CtrlQ: {
            wxCommandEvent ctrlQ(wxEVT_MENU, LXId::kAccCancelCapture);
            m_frame->GetEventHandler()->ProcessEvent(ctrlQ);
            EXPECT_EQ(m_frame->m_captureMessage, "Cancelling...");
            Arrive();  // shot 2 arrives: the capture phase ends
            break;
        }
        case Fault::StuckWheel:
            m_rig.wheelsOk = false;
            for (int i = 0; i < 5; ++i)
                Arrive();
            EXPECT_TRUE(Status(0).Contains("SetColorWheels failed")) << Status(0);
            break;
        case Fault::FailingLight:
            m_rig.panelsOnResult = 5;
            for (int i = 0; i < 5; ++i)
                Arrive();
            EXPECT_TRUE(Status(0).Contains("PanelsOn failed (5)")) << Status(0);
            break;
        case Fault::CameraRemoved: {
            m_rig.deviceStatus = 2;
            wxCommandEvent removed(wxEVT_MENU, 10150);
            removed.SetInt(77);
            m_frame->GetEventHandler()->ProcessEvent(removed);
            EXPECT_EQ(m_rig.calls.back(), "PanelsOff 0");
            EXPECT_EQ(m_frame->CaptureState(), 4);
            break;
        }
        case Fault::ReleaseFails:
            app.m_shutterCom = -1;  // the camera back releases through its queue, which refuses
            m_rig.queueResult = -1;
            Arrive();
            EXPECT_TRUE(Status(0).Contains("QueueCapture failed")) << Status(0);
            break;
        }
        EXPECT_EQ(m_rig.lit, 0) << "every light is off";
        EXPECT_EQ(runState.capturing, 0);
        EXPECT_EQ(runState.nshotTaken, c.picturesTaken);
        for (int i = 0; i < c.picturesTaken; ++i)
            LXCountSavedRunShot(false);
        EXPECT_EQ(m_frame->CaptureState(), 0) << "the run ended with its last saved picture";
        EXPECT_EQ(runState.nshotActive, 0);
        EXPECT_EQ(m_rig.calls.back(), "Monitor on");
        bool asked = false;
        for (const LXDialogRequest& r : m_dialogs.Requests()) {
            if (r.caption != "N-SHOT TABLE TERMINATED")
                continue;
            asked = true;
            // Delete all pictures acts on the whole folder: the question says so, and No is its
            // default.
            EXPECT_TRUE(r.text.Contains("Delete all pictures of the folder\n" + app.m_workingFolder)) << r.text;
            EXPECT_TRUE(r.text.Contains("not only this run's")) << r.text;
            EXPECT_EQ(r.style & wxNO_DEFAULT, wxNO_DEFAULT);
        }
        EXPECT_EQ(asked, c.deleteQuestion);
    }
}

TEST_F(NShotRunner, AnIdleCtrlQDoesNotStopTheNextRun)
{
    BuildRig();
    LXApp& app = wxGetApp();
    app.m_calibrateSettings.m_developOnCapture = 1;
    m_frame->CancelCapture();
    EXPECT_EQ(m_frame->CaptureState(), 0) << "nothing shown while idle";
    Capture();
    for (int i = 0; i < 6; ++i)
        Arrive();
    EXPECT_EQ(Shots().size(), 6u);
    for (int i = 0; i < 6; ++i)
        LXCountSavedRunShot(false);
    EXPECT_EQ(m_frame->CaptureState(), 0);
    EXPECT_TRUE(m_dialogs.Requests().empty()) << "no \"Delete pictures and reset?\"";
}

TEST_F(NShotRunner, ClosingDuringAPauseStopsTheRunAndClosesAfterTheLoop)
{
    BuildRig();
    LXRunState& runState = LXSession().runState;
    Capture();
    runState.nshotPaused = 1;
    int closes = 0;
    m_frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& e) {
        ++closes;
        if (closes == 1)
            e.Skip();  // the frame's own handler: a close during the pause
        else
            e.Veto();  // the close the step sends after its loop: kept from the test's frame
    });
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { m_frame->Close(); });
    closer.StartOnce(300);
    Arrive();
    EXPECT_EQ(Shots().size(), 1u) << "the paused shot is not taken";
    EXPECT_EQ(m_rig.lit, 0);
    EXPECT_EQ(closes, 1);
    Drain();
    EXPECT_EQ(closes, 2) << "the window is closed again once the step has left its loop";
    EXPECT_EQ(m_frame->CaptureState(), 4);
    EXPECT_EQ(runState.nshotTaken, 1);
    LXCountSavedRunShot(false);
    EXPECT_EQ(m_frame->CaptureState(), 0);
}

TEST_F(NShotRunner, ARunWithoutEnabledShotIsRefusedBeforeAnythingIsSwitched)
{
    BuildRig();
    LXApp& app = wxGetApp();
    std::memset(app.m_nshotTables[0].shotEnabled, 0, sizeof app.m_nshotTables[0].shotEnabled);
    Capture();
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "N-Shot Table");
    EXPECT_TRUE(m_rig.calls.empty());
    EXPECT_EQ(LXSession().runState.capturing, 0);
    EXPECT_EQ(m_frame->CaptureState(), 0);
}

TEST_F(NShotRunner, F8DuringARunStartsNothing)
{
    BuildRig();
    Capture();
    const std::size_t calls = m_rig.calls.size();
    PostMenu(10362);
    PostMenu(10175);
    EXPECT_EQ(m_rig.calls.size(), calls);
    EXPECT_EQ(m_frame->m_captureMessage, "Capturing shot 1/6...");
}

TEST_F(NShotRunner, SingleCapturesThroughTheTriggerBoxAndTheQhyCamera)
{
    LXApp& app = wxGetApp();
    app.m_speedCode = 10;
    const int ms = static_cast<int>(app.ShutterSpeedMs(10));
    struct Case {
        const char* name;
        int shutterCom, triggers;
        bool cameraBack;
        std::vector<std::string> expected;
    } cases[] = {
        {"camera back alone", -1, 0, true, {"DropQueuedCaptures", "PanelGpioStep off", "QueueCapture release"}},
        {"serial shutter", 3, 0, true,
         {"ViewingLights off", "PanelGpioStep off", "Disarm", "Aperture 0", "Time 10 code", "Fire 10 code"}},
        {"trigger box", -1, 1, true,
         {"ViewingLights off", "PanelGpioStep off", "Disarm", "TiggerOn " + std::to_string(ms),
          "TiggerOff " + std::to_string(ms)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRun();
        m_rig = RecordingRig();
        app.m_cameraOpened = c.cameraBack ? 1 : 0;
        app.m_shutterCom = c.shutterCom;
        app.m_triggerCount = c.triggers;
        app.m_apertureCode = 0;
        Capture();
        EXPECT_EQ(m_rig.calls, c.expected);
        EXPECT_EQ(LXSession().runState.capturing, 0);
        EXPECT_EQ(m_frame->m_captureMessage, "Capturing...");
        EXPECT_TRUE(LXCountSavedRunShot(false));
        EXPECT_EQ(m_frame->CaptureState(), 0);
    }
}

// A capture pressed while the pictures of the last one are still being saved: the first
// picture's saving report is not the new capture's, so the new capture stays in progress (a
// close waits for it) until its own picture is saved. Counting the earlier report as the new
// capture's ended it at once, and a close then dropped the frame on its way.
TEST_F(NShotRunner, ACaptureStartedWhileTheLastOneIsSavedEndsAfterItsOwnPicture)
{
    LXApp& app = wxGetApp();
    struct Case {
        const char* name;
        int shutterCom;
    } cases[] = {{"camera back alone", -1}, {"serial shutter", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRun();
        m_rig = RecordingRig();
        app.m_cameraOpened = 1;
        app.m_shutterCom = c.shutterCom;
        Capture();
        Capture();
        EXPECT_FALSE(LXCountSavedRunShot(false)) << "the first picture's report ended the second capture";
        EXPECT_EQ(m_frame->CaptureState(), 1);
        EXPECT_EQ(m_frame->m_captureMessage, "Capturing...");
        EXPECT_TRUE(LXCountSavedRunShot(false));
        EXPECT_EQ(m_frame->CaptureState(), 0);
        // The next capture, with nothing left to save, ends with its own picture.
        Capture();
        EXPECT_TRUE(LXCountSavedRunShot(false));
        EXPECT_EQ(m_frame->CaptureState(), 0);
    }

    // The earlier picture could not be written (it stays in memory): the new capture still ends
    // with its own picture.
    ResetRun();
    m_rig = RecordingRig();
    app.m_cameraOpened = 1;
    Capture();
    Capture();
    LXCountKeptRunShot();
    EXPECT_EQ(m_frame->CaptureState(), 1);
    EXPECT_TRUE(LXCountSavedRunShot(false)) << "a kept earlier picture held the new capture";
    EXPECT_EQ(m_frame->CaptureState(), 0);

    // An N-shot run started while the last run's pictures are saved counts only its own.
    ResetRun();
    m_rig = RecordingRig();
    BuildRig();
    Capture();
    for (int i = 0; i < 6; ++i)
        Arrive();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(LXCountSavedRunShot(false));
    Capture();
    EXPECT_EQ(m_frame->m_captureMessage, "Capturing shot 1/6...");
    for (int i = 0; i < 6; ++i)
        Arrive();
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(LXCountSavedRunShot(false)) << "report " << i + 1 << " of 8 ended the run";
    EXPECT_EQ(m_frame->m_captureMessage, "Saving...");
    EXPECT_TRUE(LXCountSavedRunShot(false));
    EXPECT_EQ(m_frame->CaptureState(), 0);
    EXPECT_EQ(Status(7), "N-shot run done: 6 shots taken, 6 saved");
}

TEST_F(NShotRunner, TheTriggerOnlyTableRunsWithoutCamera)
{
    BuildRig();
    LXApp& app = wxGetApp();
    app.m_cameraOpened = 0;
    app.m_triggerCount = 1;
    app.m_shutterCom = -1;
    Capture();
    const std::vector<std::string> expected = {
        "ViewingLights off", "PanelGpioStep off",
        "PanelsBeg 0", "PanelsOn 0", "Sleep 250", "TiggerOn 16", "DevicesOff 0 16", "LightsOff 0",
        "PanelsBeg 0", "TiggerOn 16", "Sleep 250", "PanelsOn 0", "DevicesOff 0 16", "LightsOff 0",
        "PanelsBeg 0", "PanelsOn 0", "Sleep 0", "TiggerOn 16", "DevicesOff 0 16", "LightsOff 0",
        "PanelGpioStep on"};
    EXPECT_EQ(m_rig.calls, expected);
    EXPECT_EQ(m_frame->CaptureState(), 0) << "no capture state, counters or pause";
}

TEST_F(NShotRunner, AltHeldTogglesTheTableInsteadOfCapturing)
{
    BuildRig();
    LXApp& app = wxGetApp();
    app.m_useNShotTable = 0;
    lxViewWindow* view = m_frame->m_viewWindow;
    ASSERT_NE(view, nullptr);
    wxKeyEvent alt(wxEVT_KEY_DOWN);
    alt.m_keyCode = WXK_ALT;
    view->OnKeyDown(alt);
    ASSERT_NE(view->KeyState(), 0);
    Capture();
    EXPECT_EQ(app.m_useNShotTable, 1);
    EXPECT_EQ(view->KeyState(), 0);
    EXPECT_TRUE(Shots().empty());
    Drain();
    m_frame->StopSavingThread();
}

}  // namespace
