// The live preview on the main window with simulated camera backs: the live command's states,
// the live frames the view is given, what the end of live focus leaves (queued capture, menus,
// bar), the error boxes and a close during live focus.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include <wx/bmpbuttn.h>
#include <wx/filename.h>
#include <wx/infobar.h>
#include <wx/weakref.h>

#include "FrameTestSupport.h"
#include "engine/capture/LXCameraGlue.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "ui/viewer/lxInfoWindow.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXZpdevSim.h"
#include "engine/settings/LXCaptureSet.h"

class LiveFocusTest : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXApp& app = wxGetApp();
        wxString err;
        app.InitShutterTables(err);
        m_saved.data = app.m_dataFolder;
        m_saved.base = app.m_baseFolder;
        m_saved.sets = app.m_setsEnv.folder;
        app.m_dataFolder = m_root + "/ZP Data Files/";
        app.m_baseFolder = m_root + "/base/";
        app.m_setsEnv.folder = m_root + "/sets";
        wxFileName::Mkdir(app.m_dataFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        wxFileName::Mkdir(app.m_setsEnv.folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        app.m_scanDone = 1;
        app.m_cameraScanDone = 1;
        app.m_livePreview = 0;
        app.m_liveStopping = 0;
        app.m_shutterCom = -1;
        app.m_noQueueAfterLive = 0;
        app.CreateCaptureList();
        LXZpSimReset();
        LXSetDeviceClockSpeed(50);
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        app.m_cameraRoute = LXcameraRoute{};
        DestroyFrame();
        app.m_frame = nullptr;
        zpCloseFirewire();
        EXPECT_FALSE(LXZpLibraryThreadRunning());
        LXZpSimReset();
        LXSetDeviceClockSpeed(1);
        app.DestroyCaptureList();
        app.m_livePreview = 0;
        app.m_liveStopping = 0;
        app.m_liveImage = nullptr;
        app.m_quitting = 0;
        app.m_shuttingDown = 0;
        app.m_dataFolder = m_saved.data;
        app.m_baseFolder = m_saved.base;
        app.m_setsEnv.folder = m_saved.sets;
        LXFrameTest::TearDown();
    }

    // The main window on one simulated back of `model`, its parameters loaded; live frames go
    // to the main window and, before that, to `onFrame` (after the window has taken the frame).
    void Open(const char* model, bool show = false)
    {
        LXApp& app = wxGetApp();
        ASSERT_GE(m_handle = LXZpSimAttach(model, "LIVE01", 7), 0);
        ASSERT_EQ(zpOpenCamera(), 0);
        zpParamCamera();
        ASSERT_NE(zpCurrentParams(), nullptr);
        app.m_deviceCount = 1;
        MakeFrame(true, show);
        app.m_frame = m_frame;
        Drain();
        app.m_cameraRoute.liveFrame = [this] {
            m_frame->OnLiveFrame();
            ++m_frames;
            if (m_onFrame)
                m_onFrame();
        };
    }

    void Press()
    {
        wxCommandEvent live(wxEVT_MENU, 10203);
        m_frame->OnLivePreview(live);
    }

    // Presses the live command and lets live focus run until it has returned.
    void RunLive()
    {
        Press();
        Drain();
    }

    LXHorzZeph* Bar() const { return m_frame->m_horizWindow->CaptureBar(); }

    bool AllTopMenus(bool enabled) const
    {
        wxMenuBar* bar = m_frame->GetMenuBar();
        for (size_t i = 0; i < bar->GetMenuCount(); ++i)
            if (bar->IsEnabledTop(i) != enabled)
                return false;
        return true;
    }

    int Boxes(const wxString& caption, wxString* text = nullptr) const
    {
        int n = 0;
        for (const LXDialogRequest& r : m_dialogs.Requests())
            if (r.caption == caption) {
                ++n;
                if (text != nullptr)
                    *text = r.text;
            }
        return n;
    }

    int m_handle = -1;
    int m_frames = 0;
    std::function<void()> m_onFrame;

private:
    struct {
        wxString data, base, sets;
    } m_saved;
};

// A live preview from start to stop: states 5 and 6, the frames the view draws (12-bit samples
// in 16-bit words, three buffers), the menus and the bar, then the stop, the shutter back in
// capture mode and a new capture queued.
TEST_F(LiveFocusTest, PreviewRunsFramesAndStopsWithACaptureQueued)
{
    LXApp& app = wxGetApp();
    Open("R746");
    app.focusBinning = 4;
    app.m_liveHold = 1;  // a live picture held still from before
    Press();
    EXPECT_EQ(app.m_livePreview, 1);
    EXPECT_EQ(m_frame->CaptureState(), 5);
    EXPECT_TRUE(AllTopMenus(false));
    EXPECT_FALSE(Bar()->m_liveButton->IsEnabled());

    int stateAtFirst = -1, stateWhileStopping = -1, planes = 0;
    bool sawFrame = false, stoppedInside = false;
    m_onFrame = [&] {
        if (m_frames == 1) {
            stateAtFirst = m_frame->CaptureState();
            EXPECT_EQ(app.m_liveHold, 0) << "live focus lets a held picture go";
            EXPECT_TRUE(Bar()->m_liveButton->IsEnabled());
        }
        const LXimage* frame = app.m_liveImage;
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame, +app.m_liveSettings.m_frame);
        EXPECT_EQ(+frame->m_width, 4008 / 4);
        EXPECT_EQ(+frame->m_height, 2672 / 4);
        EXPECT_EQ(+frame->m_bytesPerSample, 2);
        EXPECT_EQ(+frame->m_pixelBytes, 1002 * 668 * 2);
        ASSERT_GE(+frame->m_plane, 0);
        ASSERT_LE(+frame->m_plane, 2);
        // Frames that arrive after the stop are not shown: the view keeps the last plane it
        // took, which the library may be refilling by then.
        if (m_frames > 4)
            return;
        planes |= 1 << frame->m_plane;
        // The newest buffer holds a scene of 12-bit levels: some light, nothing beyond 4095.
        const std::uint16_t* s = reinterpret_cast<const std::uint16_t*>(frame->m_pixels) +
                                 static_cast<std::size_t>(frame->m_pixelBytes / 2) * frame->m_plane;
        const auto [lo, hi] = std::minmax_element(s, s + 1002 * 668);
        EXPECT_LE(*hi, 4095);
        EXPECT_GT(*hi, *lo + 500) << "frame " << m_frames;
        // A live exposure of 700 ms does not wash the scene out.
        EXPECT_LT(std::count(s, s + 1002 * 668, std::uint16_t{4095}), 1002 * 668 / 20);
        sawFrame = true;
        if (m_frames == 4) {
            Press();  // stop
            stoppedInside = m_frame->m_liveFocusRunning;
            EXPECT_EQ(app.m_liveStopping, 1);
            EXPECT_EQ(app.m_livePreview, 0);
            stateWhileStopping = m_frame->CaptureState();
        }
    };
    Drain();
    EXPECT_TRUE(sawFrame);
    EXPECT_EQ(stateAtFirst, 6);
    EXPECT_GE(m_frames, 4);
    EXPECT_GT(planes & (planes - 1), 0) << "the frames come through more than one buffer";
    EXPECT_TRUE(stoppedInside);
    EXPECT_EQ(stateWhileStopping, 7);
    EXPECT_FALSE(m_frame->m_liveFocusRunning);
    EXPECT_EQ(app.m_livePreview, 0);
    EXPECT_EQ(app.m_liveStopping, 0);
    EXPECT_EQ(app.m_liveImage, nullptr);
    EXPECT_EQ(m_frame->CaptureState(), 0);
    EXPECT_TRUE(AllTopMenus(true));
    EXPECT_TRUE(Bar()->m_liveButton->IsEnabled());
    EXPECT_EQ(app.CaptureCount(), 1) << "a capture is queued when live focus ends";
    EXPECT_EQ(Boxes("Error queuing focus"), 0);
    // The library has let go of the live buffers; they are freed.
    EXPECT_EQ(+app.m_liveSettings.m_frame->m_pixels, nullptr);
}

// The sensor and the live binning of the preferences decide the live frame's size, and the
// binning its header's crop on both axes; "K4" focuses on its full readout and queues no capture
// afterwards, nor does any back when the preference says so.
TEST_F(LiveFocusTest, FrameSizeAndTheCaptureAfterLive)
{
    struct Case {
        const char* model;
        int binning;
        bool noQueuePreference;
        int width, height;
        int queued;
        bool maskedBorder;  // the frame is a full readout: its first columns hold no scene
        int cropX, cropWidth, cropY, cropHeight;  // of a crop of 1000 x 800 at (100, 60)
    };
    const Case cases[] = {
        {"R8068", 0, false, 1600, 1200, 1, false, 100, 1000, 60, 800},  // binning 0 is taken as 1
        {"K4", 4, false, 8320 / 4, 6224 / 4, 0, true, 25, 250, 15, 200},
        {"R8068", 2, true, 800, 600, 0, false, 50, 500, 30, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model + std::string(" binning ") + std::to_string(c.binning));
        LXApp& app = wxGetApp();
        Open(c.model);
        PMTRS_STX& params = *zpCurrentParams();
        params.xCropOff = 100;
        params.xCropLen = 1000;
        params.yCropOff = 60;
        params.yCropLen = 800;
        app.focusBinning = static_cast<std::int16_t>(c.binning);
        app.m_noQueueAfterLive = c.noQueuePreference ? 1 : 0;
        int width = 0, height = 0;
        double border = 0, inside = 0;
        m_onFrame = [&] {
            const LXimage& frame = *app.m_liveImage;
            width = frame.m_width;
            height = frame.m_height;
            // Row 100 (in the colour patches): the mean of its first 8 columns and of 8 columns
            // well inside.
            const std::uint16_t* row = reinterpret_cast<const std::uint16_t*>(frame.m_pixels) +
                                       std::size_t(frame.m_pixelBytes / 2) * frame.m_plane + 100 * std::size_t(width);
            border = inside = 0;
            for (int x = 0; x < 8; ++x) {
                border += row[x] / 8.0;
                inside += row[100 + x] / 8.0;
            }
            EXPECT_EQ(+app.m_liveSettings.m_binX, std::max(c.binning, 1));
            if (m_frames == 1)
                Press();
        };
        RunLive();
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        if (c.maskedBorder)
            // The chart's red patch, seen grey, lies some 250 levels above the masked columns'
            // dark level.
            EXPECT_LT(border + 150, inside) << "the masked columns of the readout";
        else
            EXPECT_NEAR(border, inside, 300) << "the scene reaches the frame's edge";
        EXPECT_EQ(+app.m_livePicture.m_header.m_width, c.width);
        EXPECT_EQ(+app.m_livePicture.m_header.m_bytesPerSample, 2);
        const LXheader& live = app.m_livePicture.m_header;
        EXPECT_EQ(LXField(live.m_cropX), c.cropX);
        EXPECT_EQ(LXField(live.m_cropWidth), c.cropWidth);
        EXPECT_EQ(LXField(live.m_cropY), c.cropY);
        EXPECT_EQ(LXField(live.m_cropHeight), c.cropHeight);
        EXPECT_EQ(app.CaptureCount(), c.queued);
        EXPECT_EQ(app.m_livePreview, 0);
        // Next case: a fresh window and back.
        app.m_cameraRoute = LXcameraRoute{};
        DestroyFrame();
        app.m_frame = nullptr;
        zpCloseFirewire();
        LXZpSimReset();
        app.ClearCaptures();
        m_frames = 0;
        app.m_noQueueAfterLive = 0;
    }
}

// A second press before live focus has begun stops the preview and nothing is started on the
// camera; the pending live focus then does nothing.
TEST_F(LiveFocusTest, DoublePressStopsBeforeLiveFocusBegins)
{
    LXApp& app = wxGetApp();
    Open("R746");
    const std::uint32_t made = LXZpSimFramesMade(m_handle);
    Press();
    Press();
    EXPECT_EQ(app.m_livePreview, 0);
    EXPECT_EQ(m_frame->CaptureState(), 0);
    Drain();
    EXPECT_EQ(app.m_liveStopping, 0);
    EXPECT_EQ(LXZpSimFramesMade(m_handle), made);
    EXPECT_EQ(m_frames, 0);
    EXPECT_TRUE(AllTopMenus(true));
    EXPECT_EQ(app.CaptureCount(), 0);

    // Pressed again once live focus runs but before its first frame (a long live exposure): the
    // stop goes through state 7 and live focus ends normally.
    app.focusBinning = 4;
    app.focusIntegration = 600000;
    int stateWhileStopping = -1;
    wxTimer second;
    second.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (m_frame->m_liveFocusRunning && app.m_livePreview) {
            second.Stop();
            Press();
            stateWhileStopping = m_frame->CaptureState();
        }
    });
    second.Start(2);
    RunLive();
    second.Stop();
    EXPECT_EQ(stateWhileStopping, 7);
    EXPECT_EQ(m_frames, 0);
    EXPECT_EQ(m_frame->CaptureState(), 0);
    EXPECT_EQ(app.m_livePreview, 0);
    EXPECT_EQ(app.m_liveStopping, 0);
    EXPECT_EQ(Boxes("Error queuing focus"), 0);
    EXPECT_EQ(app.CaptureCount(), 1);
}

// A live frame size of 0 leaves the preview on, so that the next press stops it; a failing live
// focus shows its text and ends the preview without queueing a capture.
TEST_F(LiveFocusTest, ErrorBoxes)
{
    LXApp& app = wxGetApp();
    Open("R746");
    app.focusBinning = 3;  // not a mode of this back: the library has no live frame size for it
    RunLive();
    wxString text;
    EXPECT_EQ(Boxes("Live Focus", &text), 1);
    EXPECT_EQ(text, "Zero return from zpSizeLive");
    EXPECT_EQ(app.m_livePreview, 1);
    EXPECT_EQ(m_frame->CaptureState(), 5);
    Press();
    EXPECT_EQ(app.m_livePreview, 0);
    EXPECT_EQ(app.m_liveStopping, 0);
    EXPECT_EQ(m_frame->CaptureState(), 0);
    EXPECT_TRUE(AllTopMenus(true));

    // Frames the library marks as not valid: live focus reports a buffer error when stopped.
    app.focusBinning = 4;
    LXZpSimSetLiveInvalid(m_handle, true);
    const std::uint32_t made = LXZpSimFramesMade(m_handle);
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (LXZpSimFramesMade(m_handle) >= made + 2 && app.m_livePreview) {
            stop.Stop();
            Press();
        }
    });
    stop.Start(5);
    RunLive();
    stop.Stop();
    EXPECT_EQ(m_frames, 0) << "no invalid frame reaches the view";
    EXPECT_EQ(Boxes("Error queuing focus", &text), 1);
    EXPECT_EQ(text, "Live focus buffer error");
    EXPECT_EQ(app.m_livePreview, 0);
    EXPECT_EQ(app.m_liveStopping, 0);
    EXPECT_EQ(app.CaptureCount(), 0);
    EXPECT_TRUE(AllTopMenus(true));

    // The back goes away during live focus: "Device not found".
    LXZpSimSetLiveInvalid(m_handle, false);
    m_onFrame = [&] {
        if (m_frames == 2)
            LXZpSimDetach(m_handle);
    };
    RunLive();
    EXPECT_EQ(Boxes("Error queuing focus", &text), 2);
    EXPECT_EQ(text, "Device not found");
    EXPECT_EQ(app.m_livePreview, 0);
    EXPECT_EQ(m_frame->CaptureState(), 0);
    EXPECT_TRUE(AllTopMenus(true));
}

// A close during live focus ends live focus; the window closes only after live focus has
// returned, and no capture is queued.
TEST_F(LiveFocusTest, CloseDuringLiveFocusIsCarriedOutAfterIt)
{
    LXApp& app = wxGetApp();
    Open("R746");
    app.focusBinning = 4;
    wxWeakRef<wxWindow> frame(m_frame);
    bool vetoed = false, aliveAfterClose = false;
    m_onFrame = [&] {
        if (m_frames != 2)
            return;
        wxCloseEvent close(wxEVT_CLOSE_WINDOW, m_frame->GetId());
        close.SetEventObject(m_frame);
        close.SetCanVeto(true);
        m_frame->ProcessWindowEvent(close);
        vetoed = close.GetVeto();
        aliveAfterClose = !m_frame->IsBeingDeleted();
    };
    Press();
    m_frame->GetEventHandler()->ProcessPendingEvents();  // live focus, until it has returned
    EXPECT_TRUE(vetoed);
    EXPECT_TRUE(aliveAfterClose);
    ASSERT_NE(frame.get(), nullptr);
    EXPECT_FALSE(m_frame->m_liveFocusRunning);
    EXPECT_EQ(app.m_livePreview, 0);
    EXPECT_EQ(app.m_liveStopping, 0);
    EXPECT_EQ(app.CaptureCount(), 0);
    EXPECT_EQ(Boxes("Error queuing focus"), 0);
    // The quit it left behind closes the window.
    app.m_cameraRoute = LXcameraRoute{};
    m_frame = nullptr;
    LXPumpEventsUntil([&] { return frame.get() == nullptr; }, 5000);
    EXPECT_EQ(frame.get(), nullptr);
    EXPECT_EQ(app.m_shuttingDown, 1);
}

// The close box of the info bar while the preview runs ends the preview, not just its message:
// the menus come back and File > Exit closes the window.
TEST_F(LiveFocusTest, TheInfoBarCloseBoxEndsThePreviewAndExitCloses)
{
    LXApp& app = wxGetApp();
    Open("R746", true);
    app.focusBinning = 4;
    wxInfoBarGeneric* bar = m_frame->m_infoWindow->Bar();
    // The bar's own close box: the one button it shows while no Cancel button is added.
    auto closeBox = [&]() -> wxWindow* {
        for (wxWindow* child : bar->GetChildren())
            if (dynamic_cast<wxBitmapButton*>(child) != nullptr && child->GetId() != wxID_CANCEL)
                return child;
        return nullptr;
    };
    int stateAtClick = -1;
    m_onFrame = [&] {
        if (m_frames != 2)
            return;
        stateAtClick = m_frame->CaptureState();
        wxWindow* box = closeBox();
        ASSERT_NE(box, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, box->GetId());
        click.SetEventObject(box);
        box->ProcessWindowEvent(click);
    };
    RunLive();
    EXPECT_EQ(stateAtClick, 6);
    EXPECT_GE(m_frames, 2);
    EXPECT_FALSE(m_frame->m_liveFocusRunning);
    EXPECT_EQ(app.m_livePreview, 0);
    EXPECT_EQ(app.m_liveStopping, 0);
    EXPECT_EQ(m_frame->CaptureState(), 0);
    EXPECT_FALSE(m_frame->m_infoWindow->IsShown());
    EXPECT_TRUE(AllTopMenus(true));
    EXPECT_TRUE(Bar()->m_liveButton->IsEnabled());

    // Outside a live preview the close box only hides the message.
    m_frame->SetCaptureState(1);
    ASSERT_TRUE(m_frame->m_infoWindow->IsShown());
    wxCommandEvent click(wxEVT_BUTTON, closeBox()->GetId());
    click.SetEventObject(closeBox());
    closeBox()->ProcessWindowEvent(click);
    Drain();
    EXPECT_FALSE(m_frame->m_infoWindow->IsShown());
    EXPECT_EQ(app.m_livePreview, 0);
    m_frame->SetCaptureState(0);

    // File > Exit is enabled and closes the window.
    wxMenuItem* exit = m_frame->GetMenuBar()->FindItem(10011);
    ASSERT_NE(exit, nullptr);
    EXPECT_TRUE(exit->IsEnabled());
    wxWeakRef<wxWindow> frame(m_frame);
    app.m_cameraRoute = LXcameraRoute{};
    wxCommandEvent quit(wxEVT_MENU, 10011);
    wxPostEvent(m_frame->GetEventHandler(), quit);
    m_frame = nullptr;
    LXPumpEventsUntil([&] { return frame.get() == nullptr; }, 5000);
    EXPECT_EQ(frame.get(), nullptr);
}
