// The capture keys act whatever last had the keyboard focus. The main window on a simulated back
// is shown under the window manager and used with the real keys and pointer: after a menu item,
// F4, a click on a folder in the tree and F4 again, and after Develop Multispectral Color with
// the box that ends it, F8 takes a capture and F7 starts the live preview. (In both cases the
// pane or dialog that had the focus went away and took the window's keys with it until a click
// in the window.) During the dark signature series, which owns the camera, F8 and F7 say in the
// status line why they do nothing (they were dropped without a word), and so do they in every
// other state that stops them: no camera, a camera back whose records are missing, an N-shot run
// under way or paused, a live preview still stopping.
#include <unistd.h>
#include <sstream>
#include <gtest/gtest.h>
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXSaving.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <wx/checklst.h>
#include <wx/evtloop.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include "MainWindowFixture.h"
#include "ReceptionTestSupport.h"
#include "common/LXBoxAnswers.h"
#include "common/LXRealMenu.h"
#include "common/LXTypeKeys.h"
#include "engine/capture/LXPressWait.h"
#include "ground/platform/LXSimDetectionHold.h"
#include "ground/platform/LXSimSwitches.h"
#include "ui/dialogs/lxSFFDialog.h"
#include "ui/dialogs/lxSFFTabs.h"
#include "ui/frame/LXFrame.h"
#include "ui/viewer/LXFileTree.h"
#include "ui/viewer/lxControlWindow.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

bool StatusSays(const std::vector<wxString>& status, const wxString& part)
{
    return std::any_of(status.begin(), status.end(), [&](const wxString& s) { return s.Contains(part); });
}

// A step of a user's keys: once its condition holds, it acts.
struct KeyStep {
    const char* what;
    std::function<bool()> when;
    std::function<void()> act;
};

// Keys pressed through the X server by xdotool, as the keyboard presses them: the window gets
// them in whichever of the program's loops takes its events then (the window's own, the pause of
// an N-shot step, a camera's wait), and this program handles no event meanwhile.
void PressKeys(const std::vector<std::string>& keys)
{
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "0"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    LXRunTool(argv);
}

}  // namespace

class CaptureKeysTest : public OnMainWindow<ReceptionTest> {
protected:
    // The window shown as a user has it, with a click into the picture view.
    void ShowWindow()
    {
        LXApp& app = wxGetApp();
        app.m_cameraOpened = 1;  // as the connection of the back leaves it
        m_frame->SetupAccelerators();
        m_frame->InitLayout();
        m_frame->SetSize(wxSize(app.m_frameWidth, app.m_frameHeight));
        m_frame->Show();
        ASSERT_TRUE(LXWaitUntilPlaced(*m_frame));
        ASSERT_TRUE(LXRealClickAt(*m_frame->m_viewWindow, wxPoint(20, 20)));
        ASSERT_TRUE(LXPumpPendingEvents());
    }

    // Runs the steps in the window's own event loop, each as soon as its condition holds, and
    // then until done holds. Empty when all went so, else what was waited for in vain.
    std::string RunKeySteps(const std::vector<KeyStep>& steps, const std::function<bool()>& done, int timeoutMs)
    {
        LXRunState& runState = LXSession().runState;
        std::size_t next = 0;
        std::string failed;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        wxGUIEventLoop loop;
        wxTimer tick;
        tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!failed.empty())
                return;
            if (next < steps.size() && steps[next].when()) {
                steps[next++].act();
            } else if (next == steps.size() && done()) {
                loop.ScheduleExit();
            } else if (std::chrono::steady_clock::now() > deadline) {
                failed = next < steps.size() ? steps[next].what : "the end";
                // A run is ended so that the loop can end.
                runState.nshotStop = 1;
                runState.nshotPaused = 0;
                loop.ScheduleExit();
            }
        });
        tick.Start(20);
        loop.Run();
        tick.Stop();
        return failed;
    }

    // The first N-shot table in use: four shots of 30 s (0.6 s at the fixture's device clock), no
    // panel, no delay, no wheel.
    void UseFourShotTable()
    {
        LXApp& app = wxGetApp();
        for (int t = 0; t < kNShotTableCount; ++t)
            app.m_nshotTables[t].isCurrent = t == 0 ? 1 : 0;
        NShotTable& table = app.m_nshotTables[0];
        for (int s = 0; s < kNShotShots; ++s) {
            table.shotEnabled[s] = s < 4 ? 1 : 0;
            table.speed[s] = 30.0;
            table.delay[s] = 0.0;
            for (int w = 0; w < kNShotWheels; ++w)
                table.wheelPosition[s][w] = 0;
        }
        for (int p = 0; p < kNShotPanels; ++p)
            table.panelChecked[p] = 0;
        table.nextTable = 0;
        table.tripleShot = 0;
        app.m_useNShotTable = 1;
    }

    // F8 pressed: a capture is taken and saved.
    ::testing::AssertionResult F8Captures()
    {
        LXApp& app = wxGetApp();
        const int pictures = app.PictureCount();
        const std::size_t saved = SavedReports();
        LXPressKey(WXK_F8);
        if (!LXPumpEventsUntil([&] { return app.PictureCount() > pictures; }, 30000))
            return ::testing::AssertionFailure() << "F8 took no capture";
        if (!LXPumpEventsUntil([&] { return SavedReports() > saved; }, 60000))
            return ::testing::AssertionFailure() << "the capture of F8 was not saved";
        return ::testing::AssertionSuccess();
    }

    // F7 pressed: the live preview starts (and is stopped again here once it runs).
    ::testing::AssertionResult F7StartsTheLivePreview()
    {
        LXApp& app = wxGetApp();
        bool started = false;
        wxTimer stop;
        stop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (app.m_livePreview == 0 || started)
                return;
            started = true;
            wxCommandEvent again(wxEVT_MENU, LXId::kAccLivePreview);
            m_frame->GetEventHandler()->AddPendingEvent(again);
        });
        stop.Start(20);
        LXPressKey(WXK_F7);
        LXPumpEventsUntil([&] { return started && app.m_livePreview == 0 && app.m_liveStopping == 0; }, 30000);
        stop.Stop();
        if (!started)
            return ::testing::AssertionFailure() << "F7 started no live preview";
        if (app.m_livePreview != 0 || app.m_liveStopping != 0)
            return ::testing::AssertionFailure() << "the live preview did not stop";
        return ::testing::AssertionSuccess();
    }

    // A menu item, F4 (the tree shows), a click on the working folder in the tree, F4 (the tree
    // goes, with the focus its click gave it).
    void TreeShownClickedAndHidden()
    {
        // The captures before are saved first: on a busy machine their saving, on every core,
        // holds back the window's events for seconds.
        ASSERT_TRUE(LXPumpEventsUntil([] { return !LXSavingWorkLeft(); }, 60000)) << "the captures were not saved";
        ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Thumbnails", "Filenames under Thumbnails"}));
        LXPressKey(WXK_F4);
        ASSERT_TRUE(LXPumpEventsUntil([&] {
            return m_frame->m_controlWindow->Tree() != nullptr && m_frame->m_controlWindow->Tree()->IsShownOnScreen();
        }, 10000)) << "F4 showed no tree";
        LXFileTree* tree = m_frame->m_controlWindow->Tree();
        ASSERT_TRUE(LXWaitUntilPlaced(*m_frame));
        const wxTreeItemId folder = tree->GetSelection();
        ASSERT_TRUE(folder.IsOk());
        // On a busy machine the window manager may have given the activation to no window when
        // the menu closed, and a click into a window that is not active gives no focus: the main
        // window is activated first, as a click on its title bar would.
        if (!m_frame->IsActive()) {
            std::istringstream shown(
                LXRunTool({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(::getpid()), "--name", "."})
                    .output);
            for (std::string id; std::getline(shown, id);)
                if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos)
                    LXRunTool({"xdotool", "windowactivate", "--sync", id});
            ASSERT_TRUE(LXPumpEventsUntil([&] { return m_frame->IsActive(); }, 10000)) << "the main window is not active";
        }
        wxRect row;
        ASSERT_TRUE(tree->GetBoundingRect(folder, row, true));
        ASSERT_TRUE(LXRealClickAt(*tree, wxPoint(row.x + row.width / 2, row.y + row.height / 2)));
        // What the keys must survive is the tree hidden while it holds the focus. A click that
        // gave it none (a busy machine's window manager can still be handing the activation
        // back) is followed by giving the tree the focus as the click would have.
        if (!LXPumpEventsUntil([&] { return wxWindow::FindFocus() == tree; }, 5000))
            tree->SetFocus();
        ASSERT_TRUE(LXPumpEventsUntil([&] { return wxWindow::FindFocus() == tree; }, 10000))
            << "the tree did not take the focus";
        ASSERT_TRUE(LXPumpPendingEvents());
        LXPressKey(WXK_F4);
        ASSERT_TRUE(LXPumpEventsUntil([&] { return m_frame->m_controlWindow->Tree() == nullptr; }, 10000))
            << "F4 left the tree";
        ASSERT_TRUE(LXPumpPendingEvents());
    }

    // Pictures > Develop Multispectral Color on the last two pictures, "Develop Multispectral"
    // clicked, and the box that ends it answered with Return.
    void MultispectralDevelopRun()
    {
        bool clicked = false;
        wxTimer driver;
        driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (wxWindow* w : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<lxSFFDialog*>(w);
                if (dialog == nullptr || !dialog->IsModal() || !dialog->IsShownOnScreen())
                    continue;
                driver.Stop();
                wxCheckListBox* bands = dialog->m_tabs->m_wavelengths;
                for (unsigned i = 0; i < bands->GetCount(); ++i) {
                    bands->Check(i, true);
                    wxCommandEvent toggled(wxEVT_CHECKLISTBOX, bands->GetId());
                    toggled.SetEventObject(bands);
                    toggled.SetInt(static_cast<int>(i));
                    bands->ProcessWindowEvent(toggled);
                }
                clicked = LXRealClick(*dialog->m_okButton);
                return;
            }
        });
        driver.Start(50);
        std::vector<LXRealBox> boxes;
        const ::testing::AssertionResult answered = LXAnswerRealBoxes(
            [&] { ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Pictures", "Develop Multispectral Color"})); },
            {LXBoxAction::Return}, &boxes);
        driver.Stop();
        ASSERT_TRUE(clicked) << "the develop set-up did not show";
        ASSERT_TRUE(answered);
        ASSERT_TRUE(LXPumpPendingEvents());
    }
};

TEST_F(CaptureKeysTest, F8AndF7ActAfterTheFocusWentAwayWithATreeOrADialog)
{
    Connect("R746", "KEYS0001");
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_TRUE(F8Captures()) << "before anything";
    ASSERT_TRUE(F8Captures()) << "a second picture for the band set";
    struct Case {
        const char* name;
        std::function<void()> takeFocus;
        bool f8;  // else F7
    };
    const Case cases[] = {
        {"menu item, F4, a folder clicked in the tree, F4; F8", [&] { TreeShownClickedAndHidden(); }, true},
        {"menu item, F4, a folder clicked in the tree, F4; F7", [&] { TreeShownClickedAndHidden(); }, false},
        {"Develop Multispectral Color and its box; F8", [&] { MultispectralDevelopRun(); }, true},
        {"Develop Multispectral Color and its box; F7", [&] { MultispectralDevelopRun(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.takeFocus());
        if (c.f8) {
            EXPECT_TRUE(F8Captures());
        } else {
            EXPECT_TRUE(F7StartsTheLivePreview());
        }
    }
}

// During the series F8 and F7 take nothing from the camera, and say so in the status line.
TEST_F(CaptureKeysTest, DuringTheSignatureSeriesF8AndF7SayWhyTheyDoNothing)
{
    LXApp& app = wxGetApp();
    Connect("K4", "KEYSIG01");
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    // Each dark exposure of the series waits a little real time: the series lasts while the keys
    // are pressed.
    LXZpSimSetDarkExposureWait(200);
    const int pictures = app.PictureCount();
    int pressed = 0;
    wxTimer keys;
    keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!StatusSays(m_status, "Capturing dark signature") || pressed == 2)
            return;
        LXPressKey(pressed == 0 ? WXK_F8 : WXK_F7);
        ++pressed;
    });
    keys.Start(200);
    m_dialogs.QueueButton(wxYES);  // "Capture Dark Signature file now?"
    ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Capture", "Capture Dynamic Signature"}));
    keys.Stop();
    LXZpSimSetDarkExposureWait(0);
    ASSERT_EQ(pressed, 2) << "the series ended before the keys were pressed";
    EXPECT_TRUE(StatusSays(m_status, "F8: no capture while the dark signature series runs"));
    EXPECT_TRUE(StatusSays(m_status, "F7: no live preview while the dark signature series runs"));
    EXPECT_EQ(app.m_livePreview, 0);
    EXPECT_EQ(app.PictureCount(), pictures) << "a key took a capture during the series";
}

// A capture key that cannot act now says why in the status line and does nothing else: F8 and F7
// pressed for real in the shown window, in each state that stops them, and the status line's
// capture field read. (They returned without a word.)
TEST_F(CaptureKeysTest, AKeyThatCannotActNowSaysWhyInTheStatusLine)
{
    LX_REQUIRE_TOOL("xdotool");
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    auto said = [this](const wxString& text) { return [this, text] { return StatusSays(m_status, text); }; };
    auto press = [](std::vector<std::string> keys) { return [keys] { PressKeys(keys); }; };
    auto always = [] { return true; };
    int runStart = 0;
    // The run of four shots has ended with its four pictures saved.
    auto runEnded = [&] {
        return runState.nshotActive == 0 && runState.capturing == 0 && m_frame->CaptureState() == 0 &&
               app.PictureCount() == runStart + 4;
    };
    const char* const underWay = "N-shot run under way (Ctrl+Q stops it)";
    const char* const paused = "N-shot run paused (Ctrl+R resumes it)";
    struct Case {
        const char* name;
        std::function<void()> into;  // brings the window into the state
        std::vector<KeyStep> steps;
        std::function<bool()> done;
        std::vector<wxString> told;  // texts the capture field showed
        int pictures;                // pictures taken meanwhile
        bool stable;                 // the field still shows the last text told at the end
    };
    const Case cases[] = {
        {"no camera connected", [&] { app.m_cameraOpened = 0; },
         {{"F8", always, press({"F8"})}, {"F7", said("No capture: no camera connected"), press({"F7"})}},
         said("No live preview: no camera connected"),
         {"No capture: no camera connected", "No live preview: no camera connected"}, 0, true},
        {"a camera back connected whose records are missing", [&] { app.m_cameraOpened = 1; },
         {{"F8", always, press({"F8"})}, {"F7", said("No capture: no camera back attached"), press({"F7"})}},
         said("No live preview: no camera back attached"),
         {"No capture: no camera back attached", "No live preview: no camera back attached"}, 0, true},
        {"an N-shot run under way",
         [&] {
             Connect("R746", "KEYWHY01");
             UseFourShotTable();
         },
         {{"F8 starting the run", always, press({"F8"})},
          {"F8 during the run", [&] { return runState.capturing != 0; }, press({"F8"})},
          {"F7 during the run", said(wxString("No capture: ") + underWay), press({"F7"})}},
         [&] { return StatusSays(m_status, wxString("No live preview: ") + underWay) && runEnded(); },
         {wxString("No capture: ") + underWay, wxString("No live preview: ") + underWay}, 4, false},
        {"an N-shot run paused with Ctrl+P", [&] { UseFourShotTable(); },
         {{"Ctrl+P", always, press({"ctrl+p"})},
          {"F8 starting the run", [&] { return runState.nshotPaused != 0; }, press({"F8"})},
          {"F8 while paused", [&] { return m_frame->CaptureState() == 2; }, press({"F8"})},
          {"F7 while paused", said(wxString("No capture: ") + paused), press({"F7"})},
          {"Ctrl+R", said(wxString("No live preview: ") + paused), press({"ctrl+r"})}},
         runEnded, {wxString("No capture: ") + paused, wxString("No live preview: ") + paused}, 4, false},
        {"a live preview still stopping",
         [&] {
             app.m_useNShotTable = 0;
             // Live focus at the user's pace: the stop and the key after it come while it winds down.
             LXSetDeviceClockSpeed(1);
         },
         {{"F7 starting the live preview", always, press({"F7"})},
          {"F7 twice", [&] { return app.m_livePreview != 0 && m_frame->CaptureState() == 6; }, press({"F7", "F7"})}},
         [&] {
             return StatusSays(m_status, "No live preview: the last one is still stopping") && app.m_livePreview == 0 &&
                    app.m_liveStopping == 0 && m_frame->CaptureState() == 0;
         },
         {"No live preview: the last one is still stopping"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.into();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(LXPumpPendingEvents());
        m_status.clear();
        runStart = app.PictureCount();
        const std::string waited = RunKeySteps(c.steps, c.done, 60000);
        EXPECT_EQ(waited, "") << "waited in vain for " << waited << "; the capture field said:"
                              << [&] {
                                     std::string all;
                                     for (const wxString& t : m_status)
                                         all += " \"" + Utf8(t) + "\"";
                                     return all;
                                 }();
        for (const wxString& text : c.told)
            EXPECT_TRUE(StatusSays(m_status, text)) << text;
        if (c.stable) {
            EXPECT_EQ(Utf8(m_frame->GetStatusBar()->GetStatusText(7)), Utf8(c.told.back()));
        }
        EXPECT_EQ(app.PictureCount(), runStart + c.pictures) << "pictures taken";
        EXPECT_EQ(app.m_livePreview, 0) << "a live preview runs";
    }
    LXSetDeviceClockSpeed(50);
}

// F8 and F7 pressed for real the moment the window shows, while the start-up's device detection
// has not answered (its answer held, kLXSimDetectionHoldVariable) and the start's folder listing
// is still to come: once that listing has ended, each press has either acted or the status line
// still says that it waits; once the detection has answered, F8 has taken its capture and F7 has
// started the live preview after it. (F7 started the live preview at once and the waiting F8,
// given afterwards, only stopped it: no picture, and the listing's folder count had already
// replaced the word that F8 waited. Before the camera scan F7 said "no camera connected", and
// the count replaced that too.)
TEST_F(CaptureKeysTest, F8AndF7PressedBeforeTheDevicesAreKnownActOnceTheyAre)
{
    LXApp& app = wxGetApp();
    Connect("R746", "EARLY001");
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    // The start-up's detection on simulated devices, its answer held until the file exists.
    const LXSimSwitchValues switches = LXSimSwitches();
    LXSimSwitchValues sim;
    sim.devices = LXDeviceMode::Sim;
    sim.cameraSimModel.clear();
    LXSetSimSwitches(sim);
    const std::string answerMayCome = Utf8(TempPath("detection-answer-may-come"));
    ::setenv(kLXSimDetectionHoldVariable, answerMayCome.c_str(), 1);
    const std::uint8_t scanDone = app.m_scanDone.load();
    app.m_scanDone = 0;
    app.m_detectThread = app.StartDeviceDetection([&app] { app.OnStartupDetectionDone(); });
    struct Cleanup {
        LXApp& app;
        LXSimSwitchValues switches;
        std::uint8_t scanDone;
        ~Cleanup()
        {
            ::unsetenv(kLXSimDetectionHoldVariable);
            if (app.m_detectThread.joinable()) {
                app.m_detectThread.request_stop();
                app.m_detectThread.join();
            }
            app.ProcessPendingEvents();
            app.m_scanDone = scanDone;
            LXSetSimSwitches(switches);
        }
    } cleanup{app, switches, scanDone};
    ASSERT_TRUE(LXDevicesStillDetected());

    // The folder the start lists: the capture folder.
    ASSERT_TRUE(wxFileName::Mkdir(Base(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    app.m_workingFolder = Base();
    LXStoreNarrow(app.m_workingPath, app.m_workingFolder);
    const int pictures = app.PictureCount();
    const std::size_t saved = SavedReports();
    m_status.clear();
    // What the window shows once the listing has ended, the detection still held.
    wxString told, shownAtListing;
    bool liveAtListing = false;
    int picturesAtListing = 0;
    bool liveSeen = false;
    const std::vector<KeyStep> steps = {
        {"the window shown", [] { return true; },
         [&] {
             // The start's folder listing, as the start posts it, and the two keys right behind.
             m_frame->SetStatusField(8, wxString());
             m_frame->GetEventHandler()->AddPendingEvent(wxCommandEvent(wxEVT_MENU, LXId::kReadFolder));
             PressKeys({"F8", "F7"});
         }},
        {"the folder listing's end, both keys handled",
         [&] {
             const wxString folder = m_frame->GetStatusBar()->GetStatusText(8);
             const bool listed = !folder.empty() && folder == app.m_workingFolder && app.m_contactRunning == 0;
             // A key is handled once its press waits or its live preview runs.
             return listed && LXPressesWaitingForDevices() + (app.m_livePreview != 0 ? 1 : 0) >= 2;
         },
         [&] {
             told = m_status.empty() ? wxString() : m_status.back();
             shownAtListing = m_frame->GetStatusBar()->GetStatusText(7);
             liveAtListing = app.m_livePreview != 0;
             picturesAtListing = app.PictureCount();
             std::ofstream(answerMayCome).flush();
         }},
    };
    const std::string waited = RunKeySteps(
        steps,
        [&] {
            // The live preview, once it runs, is stopped again here.
            if (app.m_livePreview != 0 && !liveSeen) {
                liveSeen = true;
                m_frame->GetEventHandler()->AddPendingEvent(wxCommandEvent(wxEVT_MENU, LXId::kAccLivePreview));
            }
            return SavedReports() > saved && liveSeen && app.m_livePreview == 0 && app.m_liveStopping == 0;
        },
        90000);
    std::string said;
    for (const wxString& t : m_status)
        said += " \"" + Utf8(t) + "\"";
    EXPECT_EQ(waited, "") << "waited in vain for " << waited << "; the status line said:" << said;
    // After the listing, with the devices still unknown: F8 has taken a picture or the status line
    // says that it waits, and so for F7 and the live preview.
    EXPECT_TRUE(picturesAtListing > pictures || told.Contains("Capture")) << Utf8(told) << "; the status line said:" << said;
    EXPECT_TRUE(liveAtListing || told.Lower().Contains("live preview")) << Utf8(told);
    // The folder count of the listing's end did not take the place of what the presses said.
    EXPECT_FALSE(shownAtListing.StartsWith(app.m_workingFolder)) << Utf8(shownAtListing);
    // Once the devices are known: the capture of F8, saved, and the live preview of F7.
    EXPECT_EQ(app.PictureCount(), pictures + 1) << "the status line said:" << said;
    EXPECT_TRUE(liveSeen) << "F7 started no live preview; the status line said:" << said;
}
