// The capture control bar in the real main window: its controls are driven with their own
// events, and the tests check the application state, the commands that reach the frame, the
// texts, the pictures (by bitmap-table entry) and the enabled and shown states.
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "FrameTestSupport.h"
#include "engine/capture/LXCaptureSession.h"
#include "ground/records/LXDates.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/QHYCamera.h"
#include "common/LXQhyTestCamera.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "common/LXRealMenu.h"
#include "formats/files/LXTiffStripWriter.h"
#include "engine/settings/LXSetTable.h"
#include "ui/viewer/lxSideThumb.h"
#include "ui/viewer/lxSideWindow.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXQhySdk.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXZpdevSim.h"
#include "engine/settings/LXCaptureSet.h"

namespace {

constexpr double kGiB = 1073741824.0;

} // namespace

class CaptureBarTest : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXApp& app = wxGetApp();
        wxString err;
        app.InitShutterTables(err);
        m_savedDataFolder = app.m_dataFolder;
        m_savedBaseFolder = app.m_baseFolder;
        app.m_dataFolder = m_root + "/ZP Data Files/";
        app.m_baseFolder = m_root + "/base/";
        app.m_scanDone = 1;
        app.m_cameraScanDone = 1;
        // The named sets live in the test's own folder (the built-in sets are made there).
        m_savedSetsFolder = app.m_setsEnv.folder;
        app.m_setsEnv.folder = m_root + "/sets";
        wxFileName::Mkdir(app.m_setsEnv.folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        app.m_showTimer = 0;
        app.m_stopwatchState = 2;
        app.m_stopwatchReset = 0;
        LXSession().runState.capturing = 0;
        app.m_livePreview = 0;
        app.m_startAsPanel = 0;
        app.m_holdShutterOpen = 0;
        app.m_zoomInMode = app.m_zoomOutMode = 0;
        std::memset(&app.m_lastFileSettings.m_entryField1Shown, 0, 4);
        std::memset(&app.m_fileSettings.m_entryField1Shown, 0, 4);
        LXZpSimReset();
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        DestroyFrame();
        app.SetQHYCamera(nullptr);
        LXQhyClearDevices();
        zpCloseFirewire();
        LXZpSimReset();
        LXSetFreeDiskProvider({});
        app.m_dataFolder = m_savedDataFolder;
        app.m_baseFolder = m_savedBaseFolder;
        app.m_setsEnv.folder = m_savedSetsFolder;
        app.m_livePreview = 0;
        app.m_showTimer = 0;
        app.m_rangeOn = app.m_rangeKey = app.m_meterHistogram = app.m_meterBox = 0;
        LXFrameTest::TearDown();
    }

    lxHorizWindow* Pane() const { return m_frame->m_horizWindow; }
    LXHorzZeph* Bar() const { return Pane()->CaptureBar(); }

    // Builds the frame with the bar; records every handler that runs from then on.
    LXHorzZeph* Open()
    {
        MakeFrame();
        Drain(); // what the opening posted (a requeue for the preset's ISO) is not counted
        Record(false);
        return Bar();
    }

    // Rebuilds the bar (the frame hides it, then shows it again).
    LXHorzZeph* Reopen()
    {
        m_frame->ShowHorizPanel(10058);
        m_frame->ShowHorizPanel(10058);
        Drain();
        return Bar();
    }

    // A click of a bar control, sent from the control itself, then the posted commands run.
    void Click(wxWindow* control, wxEventType type = wxEVT_BUTTON)
    {
        ASSERT_NE(control, nullptr);
        wxCommandEvent event(type, control->GetId());
        event.SetEventObject(control);
        if (type == wxEVT_CHECKBOX)
            event.SetInt(1);
        control->ProcessWindowEvent(event);
        Drain();
    }

    void Scroll(wxSlider* slider, wxEventType type, int position)
    {
        ASSERT_NE(slider, nullptr);
        slider->SetValue(position);
        wxScrollEvent event(type, slider->GetId(), position, wxHORIZONTAL);
        event.SetEventObject(slider);
        slider->ProcessWindowEvent(event);
        Drain();
    }

    int Posted(int id) const { return static_cast<int>(HandlersFor(wxEVT_MENU, id).size()); }

    // Attaches simulated camera backs and opens the camera library on them.
    void AttachBacks(std::initializer_list<const char*> models)
    {
        int n = 0;
        for (const char* model : models)
            ASSERT_GE(LXZpSimAttach(model, "SN" + std::to_string(++n)), 0);
        ASSERT_EQ(zpOpenCamera(), 0);
    }

    void AttachQhy(const std::string& id = "QHY600M-sim01")
    {
        LXQhyDevice device;
        device.id = id;
        device.width = 640;
        device.height = 480;
        device.binningModes = {1, 2, 3, 4};
        device.temperature = -12.25;
        LXQhyAddDevice(device);
        wxGetApp().SetQHYCamera(LXOpenSimulatedQhy(id));
    }

    wxString m_savedDataFolder, m_savedBaseFolder, m_savedSetsFolder;
};

// --- The pane ----------------------------------------------------------------------------

TEST_F(CaptureBarTest, ACropPanelOverTheBarLeavesOneHandlerThenTheBarAgain)
{
    Open();
    ASSERT_NE(Bar(), nullptr);
    // The crop panel fails to open (no picture and no camera to crop for) and is taken off
    // again: the bar is back, alone.
    m_frame->ShowHorizPanel(10393);
    Drain();
    EXPECT_NE(Bar(), nullptr);
    EXPECT_EQ(Pane()->GetEventHandler(), Bar());
    EXPECT_EQ(Bar()->GetNextHandler(), Pane());
    EXPECT_EQ(Pane()->m_cropPanel, nullptr);
    EXPECT_EQ(m_frame->m_shownPanel, 10058);
    EXPECT_EQ(m_frame->m_previousPanel, 10393);
    wxTheApp->ProcessIdle();
    // The graphic and range panels open over the bar, alone on the pane's chain; restoring brings
    // the bar back, alone.
    LXApp& app = wxGetApp();
    const wxString savedSets = app.m_setsEnv.folder;
    app.m_setsEnv.folder = TempPath("sets");
    ASSERT_TRUE(wxFileName::Mkdir(app.m_setsEnv.folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    for (int id : {10395, 10385}) {
        m_frame->ShowHorizPanel(id);
        Drain();
        EXPECT_EQ(m_frame->m_shownPanel, id);
        EXPECT_EQ(Bar(), nullptr) << id;
        ASSERT_NE(Pane()->GetEventHandler(), Pane()) << id;
        EXPECT_EQ(Pane()->GetEventHandler()->GetNextHandler(), Pane()) << id;
        m_frame->RestoreHorizPanel();
        Drain();
        wxTheApp->ProcessIdle();
        ASSERT_NE(Bar(), nullptr) << id;
        EXPECT_EQ(Pane()->GetEventHandler(), Bar()) << id;
        EXPECT_EQ(Bar()->GetNextHandler(), Pane()) << id;
        EXPECT_EQ(Pane()->m_graphicPanel, nullptr);
        EXPECT_EQ(Pane()->m_rangePanel, nullptr);
    }
    app.m_setsEnv.folder = savedSets;
    // Hiding the range panel sent the view back to all channels.
    EXPECT_GE(Posted(10245), 1);
}

TEST_F(CaptureBarTest, AnIdWithoutPanelShowsAnEmptyPaneWhereBarCommandsDoNothing)
{
    Open();
    m_frame->ShowHorizPanel(10394);
    Drain();
    EXPECT_EQ(Bar(), nullptr);
    EXPECT_EQ(Pane()->GetEventHandler(), Pane());
    EXPECT_TRUE(Pane()->IsShown());
    const int shown = m_frame->m_shownPanel;
    for (int id : {10206, 10224}) {
        m_calls.clear();
        Pane()->GetEventHandler()->AddPendingEvent(wxCommandEvent(wxEVT_MENU, id));
        Drain();
        EXPECT_EQ(HandlersFor(wxEVT_MENU, id), std::vector<std::string>{"lxHorizWindow::OnBarButton"});
    }
    EXPECT_EQ(m_frame->m_shownPanel, shown);
    // Hiding an id whose slot is empty pops nothing.
    Pane()->HidePanel(10058);
    Pane()->HidePanel(10393);
    EXPECT_EQ(Pane()->GetEventHandler(), Pane());
}

TEST_F(CaptureBarTest, TheBarsControlsGoWithTheBar)
{
    Open();
    const size_t withBar = Pane()->GetChildren().size();
    EXPECT_EQ(withBar, 52u) << "one child per control of the bar";
    m_frame->ShowHorizPanel(10058);
    EXPECT_EQ(Pane()->GetChildren().size(), 0u);
    m_frame->ShowHorizPanel(10058);
    EXPECT_EQ(Pane()->GetChildren().size(), withBar);
}

// --- Density and push ----------------------------------------------------------------------

TEST_F(CaptureBarTest, ThePushPresetButtonsStepToTheirAlternatives)
{
    LXHorzZeph* bar = Open();
    ASSERT_NE(bar->m_preset, nullptr);
    bar->m_preset->developer.pushGroup[1] = 0.5;
    Click(bar->m_pushPreset[0]);
    EXPECT_EQ(bar->m_pushText->GetLabel(), "-0.5");
    EXPECT_DOUBLE_EQ(bar->m_preset->developer.push, 0.5);
    EXPECT_EQ(bar->m_pushSlider->GetValue(), 10);
    EXPECT_EQ(Posted(10190), 1);
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10190), std::vector<std::string>{"LXFrame::ApplyBalanceToSelected"});

    // The density presets do the same with the density, posting 10189.
    bar->m_preset->developer.densityGroup[3] = 2.8;
    Click(bar->m_densityPreset[2]);
    EXPECT_EQ(bar->m_densityText->GetLabel(), "2.8");
    EXPECT_EQ(bar->m_densitySlider->GetValue(), 18);
    EXPECT_EQ(Posted(10189), 1);
    // The preset's change is stored in the active capture set.
    LXcaptureSet stored{};
    ASSERT_TRUE(wxGetApp().GetActiveCaptureSet(&stored));
    EXPECT_DOUBLE_EQ(stored.preset[stored.activePreset].developer.density, 2.8);
}

// A step outside the bar's range is not offered. Capture sets written before the built-in
// "Linear" preset had its steps mended hold 0.0 as its low and high density steps: those buttons
// set density 0.0, outside 1.0 to 3.0. Such a button is disabled and does nothing; the others
// keep working.
TEST_F(CaptureBarTest, AStepOutsideTheRangeIsNotOffered)
{
    LXHorzZeph* bar = Open();
    ASSERT_NE(bar->m_preset, nullptr);
    LXdeveloperSet& dev = bar->m_preset->developer;
    dev.densityGroup[1] = 0.0;
    dev.densityGroup[3] = 0.0;
    dev.pushGroup[3] = 3.5;
    bar->UpdateControls();
    EXPECT_FALSE(bar->m_densityPreset[0]->IsEnabled());
    EXPECT_TRUE(bar->m_densityPreset[1]->IsEnabled());
    EXPECT_FALSE(bar->m_densityPreset[2]->IsEnabled());
    EXPECT_TRUE(bar->m_pushPreset[0]->IsEnabled());
    EXPECT_FALSE(bar->m_pushPreset[2]->IsEnabled());
    const double density = dev.density, push = dev.push;
    Click(bar->m_densityPreset[0]);
    Click(bar->m_pushPreset[2]);
    EXPECT_EQ(LXField(dev.density), density);
    EXPECT_EQ(LXField(dev.push), push);
    EXPECT_EQ(Posted(10189) + Posted(10190), 0);
    Click(bar->m_densityPreset[1]);
    EXPECT_EQ(LXField(dev.density), LXField(dev.densityGroup[2]));
    EXPECT_EQ(Posted(10189), 1);
}

TEST_F(CaptureBarTest, APushBelowMinusOneSetsTheHighestDensity)
{
    LXHorzZeph* bar = Open();
    ASSERT_NE(bar->m_preset, nullptr);
    bar->m_preset->developer.density = 2.2;

    // Dragging changes nothing until the thumb is let go.
    Scroll(bar->m_pushSlider, wxEVT_SCROLL_THUMBTRACK, 3);
    EXPECT_EQ(Posted(10190) + Posted(10191), 0);
    EXPECT_DOUBLE_EQ(bar->m_preset->developer.density, 2.2);

    Scroll(bar->m_pushSlider, wxEVT_SCROLL_CHANGED, 3);
    EXPECT_NEAR(bar->m_preset->developer.push, -0.2, 1e-12);
    EXPECT_EQ(bar->m_pushText->GetLabel(), "-1.2");
    EXPECT_DOUBLE_EQ(bar->m_preset->developer.density, 3.0);
    EXPECT_EQ(bar->m_densityText->GetLabel(), "3.0");
    EXPECT_EQ(bar->m_densitySlider->GetValue(), 20);
    EXPECT_EQ(Posted(10191), 1);
    EXPECT_EQ(Posted(10190), 0);

    // The same position again changes nothing; a push at or above -1.0 posts 10190.
    Scroll(bar->m_pushSlider, wxEVT_SCROLL_CHANGED, 3);
    EXPECT_EQ(Posted(10191), 1);
    Scroll(bar->m_pushSlider, wxEVT_SCROLL_CHANGED, 12);
    EXPECT_NEAR(bar->m_preset->developer.push, 0.7, 1e-12);
    EXPECT_EQ(bar->m_pushText->GetLabel(), "-0.3");
    EXPECT_EQ(Posted(10190), 1);

    // The density slider divides in real numbers too.
    Scroll(bar->m_densitySlider, wxEVT_SCROLL_THUMBTRACK, 7);
    EXPECT_EQ(Posted(10189), 0);
    Scroll(bar->m_densitySlider, wxEVT_SCROLL_CHANGED, 7);
    EXPECT_NEAR(bar->m_preset->developer.density, 1.7, 1e-12);
    EXPECT_EQ(bar->m_densityText->GetLabel(), "1.7");
    EXPECT_EQ(Posted(10189), 1);
}

TEST_F(CaptureBarTest, ChoosingAPresetChecksItsBoxAloneAndAppliesItsMediumValues)
{
    LXApp& app = wxGetApp();
    app.m_presetChangeSelected = 0;
    app.m_presetChangeAll = 1;
    LXHorzZeph* bar = Open();
    Click(bar->m_presetBox[2], wxEVT_CHECKBOX);
    EXPECT_EQ(bar->m_captureSet->activePreset, 2);
    EXPECT_EQ(bar->m_preset, &bar->m_captureSet->preset[2]);
    EXPECT_FALSE(bar->m_presetBox[0]->GetValue());
    EXPECT_FALSE(bar->m_presetBox[1]->GetValue());
    const LXdeveloperSet& dev = bar->m_preset->developer;
    EXPECT_DOUBLE_EQ(dev.density, dev.densityGroup[2]);
    EXPECT_DOUBLE_EQ(dev.push, dev.pushGroup[2]);
    EXPECT_EQ(bar->m_densityText->GetLabel(), wxString::Format("%3.1f", dev.densityGroup[2]));
    EXPECT_EQ(Posted(10197), 1);
    EXPECT_EQ(Posted(10196), 0);
    app.m_presetChangeSelected = 1;
    Click(bar->m_presetBox[0], wxEVT_CHECKBOX);
    EXPECT_EQ(Posted(10196), 1);
    LXcaptureSet stored{};
    ASSERT_TRUE(app.GetActiveCaptureSet(&stored));
    EXPECT_EQ(stored.activePreset, 0);
}

// --- ISO ------------------------------------------------------------------------------------

TEST_F(CaptureBarTest, TheIsoButtonCyclesTheBacksListBelow800)
{
    AttachBacks({"R746"});
    LXHorzZeph* bar = Open();
    ASSERT_NE(bar->m_preset, nullptr);
    bar->m_preset->iso = 100;
    const struct {
        int iso, normal, current;
    } steps[] = {{200, 166, 165}, {400, 170, 169}, {100, 163, 162}};
    int posted = 0;
    for (const auto& s : steps) {
        Click(bar->m_isoButton);
        EXPECT_EQ(bar->m_preset->iso, s.iso);
        EXPECT_EQ(zpCurrentParams()->siCameraIso, s.iso);
        EXPECT_EQ(bar->m_isoButton->GetPicture(lxZephButton::kNormal), s.normal) << s.iso;
        EXPECT_EQ(bar->m_isoButton->GetPicture(lxZephButton::kCurrent), s.current) << s.iso;
        EXPECT_EQ(Posted(10188), ++posted) << s.iso;
    }
    // A value that is not in the list stays.
    bar->m_preset->iso = 250;
    Click(bar->m_isoButton);
    EXPECT_EQ(bar->m_preset->iso, 250);
    EXPECT_EQ(bar->m_isoButton->GetPicture(lxZephButton::kNormal), 1);
}

TEST_F(CaptureBarTest, OnAQhyCameraTheIsoButtonStepsTheBinningAndPostsNothing)
{
    AttachQhy();
    LXHorzZeph* bar = Open();
    ASSERT_NE(bar->m_preset, nullptr);
    bar->m_preset->iso = 100;
    EXPECT_EQ(bar->m_isoButton->GetToolTipText(), "Click to rotate through 1x,2x,3x,4x binning.");
    const int pictures[] = {174, 176, 178, 172};
    for (int normal : pictures) {
        Click(bar->m_isoButton);
        EXPECT_EQ(bar->m_isoButton->GetPicture(lxZephButton::kNormal), normal);
    }
    EXPECT_EQ(Posted(10188), 0);
}

// --- Stopwatch ------------------------------------------------------------------------------

TEST_F(CaptureBarTest, TheStopwatchStates)
{
    LXApp& app = wxGetApp();
    app.m_showTimer = 1;
    app.m_stopwatchState = 1; // whatever was stored, an opened bar starts stopped
    LXHorzZeph* bar = Open();
    auto pictures = [&] {
        return std::vector<int>{bar->m_stopwatchButton->GetPicture(lxZephButton::kNormal),
                                bar->m_stopwatchButton->GetPicture(lxZephButton::kCurrent),
                                bar->m_stopwatchButton->GetPicture(lxZephButton::kPressed)};
    };
    EXPECT_EQ(app.m_stopwatchState, 0);
    EXPECT_EQ(pictures(), (std::vector<int>{46, 44, 45}));
    EXPECT_EQ(bar->m_stopwatchText->GetValue(), "00:00.0");
    EXPECT_TRUE(bar->m_stopwatchText->IsShown());
    EXPECT_FALSE(bar->m_cameraInfoText->IsShown());

    // Reset: the mark is set, the text shows zero, the stopwatch is stopped.
    Click(bar->m_stopwatchReset);
    EXPECT_EQ(bar->m_stopwatchText->GetValue(), "0:00.0");
    EXPECT_EQ(app.m_stopwatchReset, 1);
    EXPECT_EQ(app.m_stopwatchState, 0);

    // Armed: waits for the next capture.
    Click(bar->m_stopwatchButton);
    EXPECT_EQ(app.m_stopwatchState, 1);
    EXPECT_EQ(pictures(), (std::vector<int>{49, 47, 48}));
    EXPECT_TRUE(bar->m_stopwatchReset->IsEnabled());
    EXPECT_TRUE(HandlersFor(wxEVT_MENU, 10082).empty());

    // The next capture starts it from zero: the start time becomes now and the mark is cleared.
    const int before = static_cast<int>(GetTimeStamp());
    bar->StartTimerAfterCapture();
    EXPECT_EQ(app.m_stopwatchState, 0);
    EXPECT_EQ(app.m_stopwatchReset, 0);
    EXPECT_GE(app.m_stopwatchStart, before);
    EXPECT_EQ(bar->m_stopwatchText->GetValue(), "00:00.0");
    EXPECT_EQ(pictures(), (std::vector<int>{52, 50, 51}));
    EXPECT_FALSE(bar->m_stopwatchReset->IsEnabled());
    EXPECT_TRUE(bar->m_stopwatchButton->IsEnabled());
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10082), std::vector<std::string>{"LXFrame::StartTimerThread"});

    // A capture while it is not armed does not toggle it.
    bar->StartTimerAfterCapture();
    EXPECT_EQ(pictures(), (std::vector<int>{52, 50, 51}));

    // Without the stopwatch shown, the camera info text takes its place and nothing toggles.
    app.m_showTimer = 0;
    bar = Reopen();
    EXPECT_FALSE(bar->m_stopwatchText->IsShown());
    EXPECT_TRUE(bar->m_cameraInfoText->IsShown());
    Click(bar->m_stopwatchButton);
    EXPECT_EQ(app.m_stopwatchState, 0);
}

// --- Light meter ----------------------------------------------------------------------------

TEST_F(CaptureBarTest, TheLightMeterCyclesThroughItsThreeStates)
{
    LXApp& app = wxGetApp();
    LXHorzZeph* bar = Open();
    EXPECT_EQ(bar->m_meterButton->GetPicture(lxZephButton::kNormal), 102);
    const struct {
        int normal, current;
        const char* tip;
        int flags[4];
        int posted;
        bool balance;
    } steps[] = {
        {100, 99, "Histogram", {1, 1, 1, 1}, 10249, false},
        {97, 96, "Off", {1, 0, 1, 1}, 10245, false},
        {102, 101, "Range + Histogram", {0, 0, 0, 0}, 10245, true},
    };
    for (const auto& s : steps) {
        m_calls.clear();
        Click(bar->m_meterButton);
        EXPECT_EQ(bar->m_meterButton->GetPicture(lxZephButton::kNormal), s.normal);
        EXPECT_EQ(bar->m_meterButton->GetPicture(lxZephButton::kCurrent), s.current);
        EXPECT_EQ(bar->m_meterButton->GetToolTipText(), s.tip);
        EXPECT_EQ((std::vector<int>{app.m_rangeOn, app.m_rangeKey, app.m_meterHistogram, app.m_meterBox}),
                  (std::vector<int>(s.flags, s.flags + 4)));
        EXPECT_EQ(HandlersFor(wxEVT_MENU, s.posted), std::vector<std::string>{"LXFrame::OnViewCommand"});
        EXPECT_EQ(bar->m_balanceButton->IsEnabled(), s.balance) << s.tip;
    }
    // A bar built while the meter is on shows the picture of its state.
    Click(bar->m_meterButton);
    bar = Reopen();
    EXPECT_EQ(bar->m_meterButton->GetPicture(lxZephButton::kNormal), 100);
}

// --- Camera selection -----------------------------------------------------------------------

TEST_F(CaptureBarTest, KeyIRequeuesOnTheOtherBackAndTheCurrentBackOnlyChangesTheSets)
{
    LXApp& app = wxGetApp();
    AttachBacks({"R746", "K4"});
    app.dualCamera[0].useNShot = 0;
    app.dualCamera[1].useNShot = 1;
    zpSelectDevice(1);
    LXHorzZeph* bar = Open();

    wxCommandEvent choose(wxEVT_RADIOBUTTON, 10225);
    bar->OnButton(choose);
    Drain();
    EXPECT_EQ(zpCurrentDevice(), 0);
    EXPECT_EQ(app.m_useNShotTable, 0);
    const auto requeued = HandlersFor(wxEVT_MENU, 10188);
    ASSERT_FALSE(requeued.empty());
    EXPECT_EQ(requeued[0], "LXFrame::OnRequeueCapture");

    // Camera 0 is current now: choosing it again changes only the sets.
    m_calls.clear();
    app.dualCamera[0].useNShot = 1;
    bar->OnButton(choose);
    Drain();
    EXPECT_EQ(zpCurrentDevice(), 0);
    EXPECT_EQ(app.m_useNShotTable, 1);
    EXPECT_EQ(Posted(10188), 0);

    // And key I for camera 1 goes back.
    wxCommandEvent other(wxEVT_RADIOBUTTON, 10226);
    bar->OnButton(other);
    Drain();
    EXPECT_EQ(zpCurrentDevice(), 1);
    EXPECT_EQ(Posted(10188), 1);
}

// --- Texts ------------------------------------------------------------------------------------

TEST_F(CaptureBarTest, CameraTexts)
{
    LXApp& app = wxGetApp();
    LXHorzZeph* bar = Open();
    EXPECT_EQ(bar->m_cameraText->GetLabel(), "No attached camera");
    EXPECT_EQ(bar->m_cameraInfoText->GetLabel(), "");

    AttachBacks({"R746"});
    bar = Reopen();
    const CameraRecord* record = app.GetCurrentCamera().first;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(bar->m_cameraText->GetLabel(), "MODEL: R746");
    EXPECT_EQ(LXLoadNarrow(record->modelName), "R746");
    EXPECT_EQ(bar->m_cameraInfoText->GetLabel(), "SN: " + LXLoadNarrow(zpCurrentParams()->achCameraSN));

    // With the meter on, the camera text names the preset's range set.
    app.m_rangeOn = 1;
    bar->UpdateControls();
    EXPECT_EQ(bar->m_cameraText->GetLabel(), LXLoadNarrow(bar->m_preset->range));
    EXPECT_EQ(bar->m_cameraInfoText->GetLabel(), "");
    app.m_rangeOn = 0;

    // Until the start-up scans are done nothing is written.
    app.m_cameraScanDone = 0;
    bar->m_cameraText->SetLabel("unchanged");
    bar->UpdateControls();
    EXPECT_EQ(bar->m_cameraText->GetLabel(), "unchanged");
}

// The camera text names the camera's whole model, and the whole text fits its field: the
// monochrome R9M is no "R9" (the name of its camera type), a QHY600M no "Q6" (the key of its
// settings). A back whose own model does not extend its type's name keeps the type's name (the K0
// back is an "R0 85M").
TEST_F(CaptureBarTest, TheCameraTextNamesTheWholeModelWithinItsField)
{
    struct Case {
        const char* back;  // a simulated camera back's model, or null
        const char* qhy;   // a simulated QHYCCD camera's id, or null
        const char* shown;
    };
    const Case cases[] = {
        {"R9M", nullptr, "MODEL: R9M"},
        {"R746", nullptr, "MODEL: R746"},
        {"K0", nullptr, "MODEL: R0 85M"},
        {"K4", nullptr, "MODEL: K4"},
        {"R8068", nullptr, "MODEL: R8068 85M"},
        {nullptr, "QHY600M-sim01", "MODEL: QHY600M"},
        {nullptr, "QHY4110-9", "MODEL: QHY4110"},
        {nullptr, "QHY268C-sim7", "MODEL: QHY268C"},
    };
    LXApp& app = wxGetApp();
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.back != nullptr ? c.back : c.qhy);
        app.SetQHYCamera(nullptr);
        LXQhyClearDevices();
        zpCloseFirewire();
        LXZpSimReset();
        if (c.back != nullptr)
            AttachBacks({c.back});
        else
            AttachQhy(c.qhy);
        if (HasFatalFailure())
            return;
        LXHorzZeph* bar = Reopen();
        ASSERT_NE(bar, nullptr);
        const wxString label = bar->m_cameraText->GetLabel();
        EXPECT_EQ(label, c.shown);
        EXPECT_LE(bar->m_cameraText->GetTextExtent(label).x, bar->m_cameraText->GetSize().x)
            << "the field cuts the text short";
    }
}

TEST_F(CaptureBarTest, TheQhyTemperatureIsRefreshedOncePerTick)
{
    AttachQhy("QHY268C-sim7");
    LXHorzZeph* bar = Open();
    EXPECT_EQ(bar->m_cameraText->GetLabel(), "MODEL: QHY268C");
    EXPECT_EQ(bar->m_cameraText->GetToolTipText(), "Serial number: sim7");
    // The binning button promises a click only where a click changes the binning; this camera
    // bins 1x to 4x, and the button takes the click.
    ASSERT_NE(bar->m_isoButton, nullptr);
    EXPECT_TRUE(bar->m_isoButton->IsEnabled());
    EXPECT_EQ(bar->m_isoButton->GetToolTipText().Contains("Click"), bar->m_isoButton->IsEnabled())
        << bar->m_isoButton->GetToolTipText();
    EXPECT_EQ(bar->m_cameraInfoText->GetLabel(), wxString::FromUTF8("-12.2\u00b0C"));
    EXPECT_TRUE(bar->m_timer.IsRunning());
    // Refreshing the camera data again keeps the one running timer.
    for (int i = 0; i < 5; ++i)
        bar->RefreshCameraInfo();
    EXPECT_TRUE(bar->m_timer.IsRunning());
    EXPECT_EQ(bar->m_timer.GetInterval(), 1000);
    // The camera goes: the next tick shows "N/A".
    wxGetApp().SetQHYCamera(nullptr);
    wxTimerEvent tick(bar->m_timer);
    bar->ProcessEvent(tick);
    EXPECT_EQ(bar->m_cameraInfoText->GetLabel(), "N/A");
}

// --- Readouts -------------------------------------------------------------------------------

TEST_F(CaptureBarTest, DiskSpaceIsRedBelowTheThreshold)
{
    LXApp& app = wxGetApp();
    app.m_diskSpaceThresholdGB = 2.0;
    app.m_workingFolder = m_root;
    std::uint64_t free = static_cast<std::uint64_t>(2 * kGiB);
    LXSetFreeDiskProvider([&](const wxString&) { return free; });
    LXHorzZeph* bar = Open();
    bar->ShowDiskSpace();
    EXPECT_EQ(bar->m_diskText->GetLabel(), "Diskspace    2.000 GB");
    EXPECT_EQ(bar->m_diskText->GetForegroundColour(), app.m_textColour);
    free -= 1;
    bar->ShowDiskSpace();
    EXPECT_EQ(bar->m_diskText->GetForegroundColour(), app.m_warningColour);
    // A failed query counts as no space.
    free = 0;
    bar->ShowDiskSpace();
    EXPECT_EQ(bar->m_diskText->GetLabel(), "Diskspace    0.000 GB");
}

TEST_F(CaptureBarTest, ApertureAndShutterReadouts)
{
    LXApp& app = wxGetApp();
    LXHorzZeph* bar = Open();
    struct Case {
        int base, position;
        const char* fnumber;
        const char* tenths;
        const char* exact;
    };
    const Case apertures[] = {
        {0, 0, "1.0", "  ", "(1.0)"},
        {0, 15, "1.4", "5", "(1.7)"},
        {50, 0, "5.6", "  ", "(5.6)"},
        {110, 15, "", "5", ""}, // past the list's 121 entries: empty texts
    };
    for (const Case& c : apertures) {
        app.m_lensMinFIndex = static_cast<std::int16_t>(c.base);
        app.m_lensMaxFIndex = static_cast<std::int16_t>(c.base + 20);  // the slider spans the lens's range
        app.m_apertureCode = static_cast<std::int16_t>(c.position);
        app.m_liveAperture = static_cast<std::int16_t>(c.position);
        bar->ShowCaptureAperture();
        bar->ShowFocusAperture();
        const wxString entry = c.base + c.position <= 120 ? app.m_fNumbers[(c.base + c.position) / 10 * 10] : "";
        EXPECT_EQ(bar->m_captureFNumber->GetLabel(), c.fnumber) << c.base << "+" << c.position;
        EXPECT_EQ(bar->m_captureFNumber->GetLabel(), entry);
        EXPECT_EQ(bar->m_captureTenths->GetLabel(), c.tenths);
        EXPECT_EQ(bar->m_captureExact->GetLabel(), c.exact);
        EXPECT_EQ(bar->m_focusExact->GetLabel(), c.exact);
        EXPECT_EQ(bar->m_captureSlider->GetValue(), c.position);
    }

    const struct {
        int position;
        const char* label;
        const char* tenths;
        int slider;
    } shutters[] = {{120, "1min  ", "   ", 120}, {65, "   1  ", "5", 65}, {0, "1/60  ", "   ", 0},
                    {130, "1min  ", "   ", 120}, {-5, "1/60  ", "   ", 0}};
    for (const auto& s : shutters) {
        app.m_speedCode = s.position;
        bar->ShowShutterSpeed();
        EXPECT_EQ(bar->m_shutterLabel->GetLabel(), s.label) << s.position;
        EXPECT_EQ(bar->m_shutterTenths->GetLabel(), s.tenths) << s.position;
        EXPECT_EQ(bar->m_shutterSlider->GetValue(), s.slider) << s.position;
    }
    app.m_speedCode = 65;
    bar->ShowShutterSpeed();
    EXPECT_EQ(bar->m_shutterSeconds->GetLabel(), wxString::Format("(%.3fs)", app.ShutterSpeedMs(65) / 1000.0));
}

TEST_F(CaptureBarTest, TheShutterSliderKeepsTenWithoutALens)
{
    LXApp& app = wxGetApp();
    app.m_speedCode = 40;
    LXHorzZeph* bar = Open();
    Scroll(bar->m_shutterSlider, wxEVT_SCROLL_THUMBTRACK, 4);
    EXPECT_EQ(app.m_speedCode, 10);
    EXPECT_EQ(bar->m_shutterSlider->GetValue(), 10);
    Scroll(bar->m_shutterSlider, wxEVT_SCROLL_THUMBTRACK, 75);
    EXPECT_EQ(app.m_speedCode, 75);
    EXPECT_EQ(bar->m_shutterTenths->GetLabel(), "5");
    // Its final change goes to the shared handler, which leaves it alone.
    Scroll(bar->m_shutterSlider, wxEVT_SCROLL_CHANGED, 90);
    EXPECT_EQ(app.m_speedCode, 75);
}

// --- Live preview and compact frame -----------------------------------------------------------

TEST_F(CaptureBarTest, DuringLivePreviewTheLiveButtonShowsOffAndCaptureStaysEnabled)
{
    LXApp& app = wxGetApp();
    LXHorzZeph* bar = Open();
    app.m_livePreview = 1;
    bar->UpdateCaptureButton();
    EXPECT_EQ(bar->m_liveButton->GetPicture(lxZephButton::kNormal), 108);
    EXPECT_EQ(bar->m_liveButton->GetPicture(lxZephButton::kCurrent), 107);
    EXPECT_FALSE(bar->m_liveButton->IsEnabled());
    EXPECT_FALSE(bar->m_isoButton->IsEnabled());
    EXPECT_FALSE(bar->m_lensButton->IsEnabled());
    EXPECT_TRUE(bar->m_captureButton->IsEnabled());
    app.m_livePreview = 0;
    bar->UpdateCaptureButton();
    EXPECT_EQ(bar->m_liveButton->GetPicture(lxZephButton::kNormal), 106);
    EXPECT_TRUE(bar->m_liveButton->IsEnabled());
    EXPECT_TRUE(bar->m_captureButton->IsEnabled());
}

TEST_F(CaptureBarTest, ACompactFrameHidesAllButTheExposureControls)
{
    LXApp& app = wxGetApp();
    app.m_startAsPanel = 1;
    app.m_workingFolder = m_root;
    LXHorzZeph* bar = Open();
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             bar->m_focusFNumber, bar->m_focusTenths, bar->m_focusExact, bar->m_focusSlider, bar->m_captureFNumber,
             bar->m_captureTenths, bar->m_captureExact, bar->m_captureSlider, bar->m_shutterLabel,
             bar->m_shutterTenths, bar->m_shutterSlider, bar->m_shutterSeconds, bar->m_lensButton,
             bar->m_captureButton})
        EXPECT_TRUE(w->IsShown()) << w->GetId() << " " << w->GetLabel();
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             bar->m_cameraText, bar->m_cameraInfoText, bar->m_presetBox[0], bar->m_presetBox[1], bar->m_presetBox[2],
             bar->m_densityText, bar->m_pushText, bar->m_densitySlider, bar->m_pushSlider, bar->m_densityPreset[0],
             bar->m_pushPreset[2], bar->m_laserButton, bar->m_lampButton, bar->m_isoButton, bar->m_liveButton,
             bar->m_entryCombo[0], bar->m_entryCombo[1], bar->m_entryLabel[0], bar->m_entryFileButton[0],
             bar->m_diskText, bar->m_folderButton, bar->m_dataButton, bar->m_meterButton})
        EXPECT_FALSE(w->IsShown()) << w->GetId() << " " << w->GetLabel();
    app.m_startAsPanel = 0;
}

// --- Data-entry fields ------------------------------------------------------------------------

class CaptureBarEntryTest : public CaptureBarTest {
protected:
    void SetUp() override
    {
        CaptureBarTest::SetUp();
        LXApp& app = wxGetApp();
        for (LXfileSettings* fs : {&app.m_fileSettings, &app.m_lastFileSettings}) {
            auto* b = reinterpret_cast<std::uint8_t*>(fs);
            b[4154] = 1;
            b[4155] = 1;
            b[4156] = 5; // entry 1 fills IPTC field 5
            b[4157] = 6; // entry 2 fills IPTC field 6
            b[4143] = 0;
            b[4148] = 0;
        }
        // The working folder is the last capture's folder.
        LXStoreNarrow(app.m_workingPath, m_root);
        LXStoreNarrow(app.m_lastFileSettings.captureFolder, m_root);
        std::memset(app.m_entryListFile, 0, sizeof app.m_entryListFile);
    }

    wxString Field(int n)
    {
        wxString out;
        wxGetApp().GetNameComponent(wxGetApp().m_iptcMeta, n, out);
        return out;
    }

    void Type(lxZephCombo* box, const wxString& text)
    {
        box->SetValue(text); // sends the text event as typing does
        Drain();
    }
};

TEST_F(CaptureBarEntryTest, TypingMarksBothPendingAndEnterStoresThem)
{
    LXApp& app = wxGetApp();
    LXHorzZeph* bar = Open();
    ASSERT_TRUE(bar->m_entryCombo[0]->IsShown());
    Type(bar->m_entryCombo[0], "Smith");
    EXPECT_EQ(bar->m_entryCombo[0]->GetForegroundColour(), app.m_warningColour);
    EXPECT_EQ(bar->m_entryCombo[1]->GetForegroundColour(), app.m_warningColour);
    Type(bar->m_entryCombo[1], "Plate 4");
    // A refresh of the bar (a resize, a capture) keeps what is typed but not yet entered.
    bar->UpdateControls();
    EXPECT_EQ(bar->m_entryCombo[0]->GetValue(), "Smith");
    EXPECT_EQ(bar->m_entryCombo[1]->GetValue(), "Plate 4");

    Click(bar->m_entryCombo[1], wxEVT_TEXT_ENTER);
    EXPECT_EQ(Field(5), "Smith");
    EXPECT_EQ(Field(6), "Plate 4");
    EXPECT_EQ(bar->m_entryCombo[0]->GetForegroundColour(), app.m_textColour);
    EXPECT_EQ(bar->m_entryCombo[1]->GetForegroundColour(), app.m_textColour);
    // The folders were the same: the last capture's record takes the values too.
    wxString last;
    app.GetNameComponent(app.m_lastIptcMeta, 5, last);
    EXPECT_EQ(last, "Smith");

    // A capture's record gets the boxes' values.
    LXiptcMeta record{};
    bar->ApplyEntryFields(record);
    wxString applied;
    app.GetNameComponent(record, 6, applied);
    EXPECT_EQ(applied, "Plate 4");
}

TEST_F(CaptureBarEntryTest, TabMovesOnInBoxOneAndEndsTheEntryInBoxTwo)
{
    LXApp& app = wxGetApp();
    MakeFrame(true, true);
    Record(false);
    LXHorzZeph* bar = Bar();
    const wxString before = Field(5);
    Type(bar->m_entryCombo[0], "North");
    Type(bar->m_entryCombo[0], "North\t");
    EXPECT_EQ(bar->m_entryCombo[0]->GetValue(), "North");
    EXPECT_EQ(Field(5), before) << "Tab in box 1 stores nothing";
    EXPECT_EQ(bar->m_entryCombo[0]->GetForegroundColour(), app.m_warningColour);

    Type(bar->m_entryCombo[1], "Wing\t");
    EXPECT_EQ(bar->m_entryCombo[1]->GetValue(), "Wing");
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 6040), std::vector<std::string>{"LXHorzZeph::OnEntryEnter"});
    EXPECT_EQ(Field(5), "North");
    EXPECT_EQ(Field(6), "Wing");
    EXPECT_EQ(bar->m_entryCombo[0]->GetForegroundColour(), app.m_textColour);

    // The Tab key itself, as GTK delivers it to the box, takes the same road.
    wxKeyEvent tab(wxEVT_CHAR_HOOK);
    tab.m_keyCode = WXK_TAB;
    tab.SetEventObject(bar->m_entryCombo[1]);
    Type(bar->m_entryCombo[1], "East");
    bar->m_entryCombo[1]->ProcessWindowEvent(tab);
    Drain();
    EXPECT_EQ(bar->m_entryCombo[1]->GetValue(), "East");
    EXPECT_EQ(Field(6), "East");
}

TEST_F(CaptureBarEntryTest, AChangedValueRenewsTheFolderWhenAFolderPartTakesIt)
{
    LXApp& app = wxGetApp();
    struct Case {
        const char* name;
        int part1Field, part1Count, part2Field, part2Count;
        int typedBox; // the box whose value changes
        bool renew;
    };
    const Case cases[] = {
        {"part 1 takes entry 1", 5, 8, 9, 0, 0, true},
        {"part 1 takes entry 2", 6, 8, 9, 0, 1, true},
        {"part 2 takes entry 1", 9, 8, 5, 8, 0, true},
        {"part 2 takes entry 2", 9, 0, 6, 8, 1, true},
        {"part 2 not in use", 9, 8, 6, 0, 1, false},
        {"no part takes the entry", 9, 8, 10, 8, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* fs = reinterpret_cast<std::uint8_t*>(&app.m_fileSettings);
        fs[4143] = 1;
        fs[4144] = static_cast<std::uint8_t>(c.part1Field);
        fs[4146] = static_cast<std::uint8_t>(c.part1Count);
        fs[4145] = static_cast<std::uint8_t>(c.part2Field);
        fs[4147] = static_cast<std::uint8_t>(c.part2Count);
        std::memcpy(&app.m_lastFileSettings, &app.m_fileSettings, sizeof app.m_fileSettings);
        LXStoreNarrow(app.m_workingPath, m_root);
        LXStoreNarrow(app.m_lastFileSettings.captureFolder, m_root);
        LXHorzZeph* bar = m_frame == nullptr ? Open() : Reopen();
        m_calls.clear();
        Type(bar->m_entryCombo[c.typedBox], wxString::Format("v%d", static_cast<int>(&c - cases)));
        Click(bar->m_entryCombo[c.typedBox], wxEVT_TEXT_ENTER);
        EXPECT_EQ(Posted(10083), c.renew ? 1 : 0);
    }
}

TEST_F(CaptureBarEntryTest, AChangedFileNamePartRestartsTheCounterWhenAsked)
{
    LXApp& app = wxGetApp();
    for (const bool reset : {false, true}) {
        auto* fs = reinterpret_cast<std::uint8_t*>(&app.m_fileSettings);
        fs[4148] = 1;
        fs[4106] = reset ? 1 : 0;
        app.m_fileSettings.suffixNumber = 7;
        app.m_fileSettings.suffixLetter = 'D';
        LXHorzZeph* bar = m_frame == nullptr ? Open() : Reopen();
        Type(bar->m_entryCombo[0], reset ? "second" : "first");
        Click(bar->m_entryCombo[0], wxEVT_TEXT_ENTER);
        // Read by value: the settings record is packed.
        const auto number = app.m_fileSettings.suffixNumber;
        const auto letter = app.m_fileSettings.suffixLetter;
        EXPECT_EQ(number, reset ? 1 : 7);
        EXPECT_EQ(letter, reset ? 'A' : 'D');
    }
}

TEST_F(CaptureBarEntryTest, ListFilesFillTheBoxes)
{
    LXApp& app = wxGetApp();
    const wxString list = m_root + "/list.txt";
    {
        std::ofstream out(list.utf8_string(), std::ios::binary);
        // UTF-8, then a Windows-1252 line whose byte 0xE9 is a letter, not a line end.
        out << "Gr\xC3\xBCn\r\nCaf\xE9 Nord\nThird line\r\n";
    }
    LXStoreNarrow(app.m_entryListFile[0], list);
    LXHorzZeph* bar = Open();
    lxZephCombo* box = bar->m_entryCombo[0];
    ASSERT_EQ(box->GetCount(), 3u);
    EXPECT_EQ(box->GetString(0), wxString::FromUTF8("Gr\xC3\xBCn"));
    EXPECT_EQ(box->GetString(1), wxString::FromUTF8("Caf\xC3\xA9 Nord"));
    EXPECT_EQ(box->GetString(2), "Third line");
    EXPECT_EQ(box->GetValue(), wxString::FromUTF8("Gr\xC3\xBCn"));
    EXPECT_EQ(box->GetForegroundColour(), app.m_textColour) << "filling is not typing";

    // A switched-off entry is left alone.
    reinterpret_cast<std::uint8_t*>(&app.m_lastFileSettings)[4154] = 0;
    EXPECT_FALSE(bar->FillEntryList(m_root + "/missing.txt", box));
    EXPECT_EQ(box->GetCount(), 3u);
    // A missing file empties a box that is switched on.
    reinterpret_cast<std::uint8_t*>(&app.m_lastFileSettings)[4154] = 1;
    EXPECT_TRUE(bar->FillEntryList(m_root + "/missing.txt", box));
    EXPECT_EQ(box->GetCount(), 0u);
    EXPECT_EQ(box->GetValue(), "");
}

TEST_F(CaptureBarEntryTest, AChosenListFileTooLongForItsFieldIsRefused)
{
    LXApp& app = wxGetApp();
    LXHorzZeph* bar = Open();
    auto answer = [&](const wxString& path) {
        LXDialogAnswer a;
        a.accepted = true;
        a.path = path;
        m_dialogs.QueueAnswer(a);
    };
    const wxString longPath = m_root + "/" + wxString('d', 520) + ".txt";
    answer(longPath);
    m_dialogs.QueueButton(wxOK);
    m_dialogs.Clear();
    Click(bar->m_entryFileButton[1]);
    EXPECT_EQ(LXLoadNarrow(app.m_entryListFile[1]), "");
    ASSERT_EQ(m_dialogs.Requests().size(), 2u);
    EXPECT_EQ(m_dialogs.Requests()[0].kind, LXDialogKind::FileOpen);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Select data file");
    EXPECT_EQ(m_dialogs.Requests()[1].kind, LXDialogKind::Message);

    const wxString good = m_root + "/two.txt";
    {
        std::ofstream out(good.utf8_string(), std::ios::binary);
        out << "alpha\nbeta\n";
    }
    answer(good);
    Click(bar->m_entryFileButton[1]);
    EXPECT_EQ(LXLoadNarrow(app.m_entryListFile[1]), good);
    EXPECT_EQ(bar->m_entryCombo[1]->GetCount(), 2u);
}

// --- Settings from a picture ------------------------------------------------------------------

TEST_F(CaptureBarTest, ACurrentPictureGivesItsDensityAndPushToThePreset)
{
    LXApp& app = wxGetApp();
    LXHorzZeph* bar = Open();
    app.m_frame = m_frame;
    app.CreatePictureList();
    struct Case {
        const char* name;
        double density, push;
        std::int16_t tone;
        const char* densityText;
        const char* pushText;
    };
    const Case cases[] = {
        {"tone from density and push", 2.6, 1.3, kToneFromDensityPush, "2.6", "+0.3"},
        {"a named curve leaves the texts", 1.4, 0.5, kToneStoredCurve, "2.6", "+0.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXpicture* p = app.NewPicture();
        std::strcpy(p->m_extension, "dng");
        p->m_header.m_params = LXNewParams();
        p->m_header.m_hasParams = 1;
        p->m_header.m_params->parDens = c.density;
        p->m_header.m_params->parPush = c.push;
        p->m_header.m_params->parFactory = c.tone;
        app.SetCurrentPicture(app.PictureCount() - 1);
        Drain();
        EXPECT_DOUBLE_EQ(bar->m_preset->developer.density, c.density);
        EXPECT_DOUBLE_EQ(bar->m_preset->developer.push, c.push);
        EXPECT_DOUBLE_EQ(app.m_developParams.parDens, c.density);
        EXPECT_EQ(bar->m_densityText->GetLabel(), c.densityText);
        EXPECT_EQ(bar->m_pushText->GetLabel(), c.pushText);
    }
    // While a live preview runs the picture's settings are not taken.
    app.m_livePreview = 1;
    EXPECT_FALSE(bar->UpdateFromPicture());
    app.m_livePreview = 0;
    app.DestroyPictureList();
    app.m_frame = nullptr;
}

// Showing or choosing a picture changes no setting. A developed TIFF carries no develop record of
// its own: choosing its thumbnail once took the blank record its reader makes for it, and the
// active preset's density and push became 0.0, in the bar and in the capture-set file (the next
// capture then carried density 0.0 and another tone curve). The folder of two developed TIFFs is
// read and the second thumbnail clicked with the real pointer: the capture-set file stays byte for
// byte, and the bar shows what it showed.
TEST_F(CaptureBarTest, ChoosingADevelopedTiffChangesNoSetting)
{
    LXApp& app = wxGetApp();
    const wxString folder = m_root + "/developed/";
    ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    for (const char* name : {"first.tif", "second.tif"}) {
        LXheader h;
        h.Init(64, 48);
        h.m_kind = 2;
        h.m_samplesPerPixel = 3;
        h.m_bitsPerPixel = 24;
        h.m_bytesPerSample = 1;
        std::vector<std::uint8_t> rgb(64 * 48 * 3);
        for (std::size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = static_cast<std::uint8_t>(i * 7);
        LXtiffFile file;
        ASSERT_EQ(WriteTiffHeader(file, folder + name, h, "", nullptr), LXFE_OK);
        ASSERT_EQ(WriteTiffBuffer(file, folder + name, rgb.data(), static_cast<std::int64_t>(rgb.size()), 1, false, false),
                  LXFE_OK);
    }
    LXHorzZeph* bar = Open();
    ASSERT_NE(bar->m_preset, nullptr);
    app.m_frame = m_frame;
    app.CreatePictureList();
    const wxString capture = LXSetFilePath(app.SetsFolder(), kLXFileCapture);
    std::ifstream in(capture.fn_str(), std::ios::binary);
    const std::vector<char> before((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(before.empty());
    const double density = bar->m_preset->developer.density, push = bar->m_preset->developer.push;
    const wxString densityText = bar->m_densityText->GetLabel(), pushText = bar->m_pushText->GetLabel();

    m_frame->Show();
    app.m_workingFolder = folder;
    wxCommandEvent read(wxEVT_MENU, 10083);
    m_frame->GetEventHandler()->ProcessEvent(read);
    ASSERT_TRUE(LXPumpEventsUntil(
        [&] { return app.PictureCount() == 2 && app.m_contactRunning == 0 && app.GetPicture(1)->m_state == 1; }, 60000))
        << "the folder's two thumbnails are made";
    lxSideThumb* strip = m_frame->m_sideWindow->Thumbnails();
    ASSERT_NE(strip, nullptr);
    strip->GetCellRect(1 - strip->FirstVisibleRow() * strip->m_columns);
    const wxPoint second((strip->m_cellLeft + strip->m_cellRight) / 2, (strip->m_cellTop + strip->m_cellBottom) / 2);
    ASSERT_TRUE(LXRealClickAt(*strip, second));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_currentPicture == 1; }, 20000)) << "the click chose the picture";
    Drain();

    std::ifstream again(capture.fn_str(), std::ios::binary);
    EXPECT_EQ(std::vector<char>((std::istreambuf_iterator<char>(again)), {}), before);
    EXPECT_EQ(LXField(bar->m_preset->developer.density), density);
    EXPECT_EQ(LXField(bar->m_preset->developer.push), push);
    EXPECT_EQ(bar->m_densityText->GetLabel(), densityText);
    EXPECT_EQ(bar->m_pushText->GetLabel(), pushText);
    app.DestroyPictureList();
    app.m_frame = nullptr;
}

TEST_F(CaptureBarTest, ALivePreviewDevelopsWithTheLiveDensityAndPushAndGivesTheCaptureOnesBack)
{
    LXApp& app = wxGetApp();
    LXHorzZeph* bar = Open();
    LXdeveloperSet& dev = bar->m_preset->developer;
    dev.density = 2.2;
    dev.push = 1.4;
    app.focusDensity = 2.5;
    app.focusPush = 0.8;
    ASSERT_TRUE(bar->ResetDensityPush());
    EXPECT_DOUBLE_EQ(dev.density, 2.5);
    EXPECT_DOUBLE_EQ(dev.push, 0.8);
    EXPECT_DOUBLE_EQ(app.m_captureDensity, 2.2);
    EXPECT_DOUBLE_EQ(app.m_capturePush, 1.4);
    EXPECT_EQ(bar->m_densityText->GetLabel(), "2.5");
    EXPECT_EQ(bar->m_pushText->GetLabel(), "-0.2");

    // The user moves the push during the preview; the end keeps it as the live push.
    dev.push = 0.9;
    ASSERT_TRUE(bar->RestoreDensityPush());
    EXPECT_DOUBLE_EQ(app.focusPush, 0.9);
    EXPECT_DOUBLE_EQ(dev.density, 2.2);
    EXPECT_DOUBLE_EQ(dev.push, 1.4);
    EXPECT_EQ(bar->m_pushText->GetLabel(), "+0.4");
    LXcaptureSet stored{};
    ASSERT_TRUE(app.GetActiveCaptureSet(&stored));
    EXPECT_DOUBLE_EQ(stored.preset[stored.activePreset].developer.push, 1.4);
}

TEST_F(CaptureBarTest, TheZoomButtonsShowTheViewsZoomModes)
{
    LXApp& app = wxGetApp();
    LXHorzZeph* bar = Open();
    const struct {
        wxWindow* button;
        int zoomIn, zoomOut, upPicture, downPicture;
    } steps[] = {
        {bar->m_zoomUpButton, 1, 0, 199, 197},
        {bar->m_zoomDownButton, 0, 1, 200, 196},
        {bar->m_zoomDownButton, 0, 0, 200, 197},
        {bar->m_zoomUpButton, 1, 0, 199, 197},
        {bar->m_zoomUpButton, 0, 0, 200, 197},
    };
    for (const auto& s : steps) {
        Click(s.button);
        EXPECT_EQ(app.m_zoomInMode, s.zoomIn);
        EXPECT_EQ(app.m_zoomOutMode, s.zoomOut);
        EXPECT_EQ(bar->m_zoomUpButton->GetPicture(lxZephButton::kNormal), s.upPicture);
        EXPECT_EQ(bar->m_zoomDownButton->GetPicture(lxZephButton::kNormal), s.downPicture);
    }
    // The view's own change of the modes reaches the bar through the pane (10224).
    app.m_zoomOutMode = 1;
    Pane()->GetEventHandler()->AddPendingEvent(wxCommandEvent(wxEVT_MENU, 10224));
    Drain();
    EXPECT_EQ(bar->m_zoomDownButton->GetPicture(lxZephButton::kNormal), 196);
    app.m_zoomOutMode = 0;
}
