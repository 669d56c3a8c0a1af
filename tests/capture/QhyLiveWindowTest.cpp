// The QHYCCD live preview on the main window: the live binning from the environment, the live
// image set up for 8- and 16-bit streams, a colour stream cut to the grey image, a second start,
// exposure changes from the capture bar, the lens put back on a normal stop, a close while the
// stream runs, and F8 after the info bar's close box ended the preview.
#include <gtest/gtest.h>

#include <filesystem>

#include <wx/bmpbuttn.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "QhyWindowSupport.h"
#include "engine/app/LXApp.h"
#include "engine/capture/QHYCaptureData.h"
#include "common/LXRealMenu.h"
#include "ui/viewer/lxInfoWindow.h"
#include "ground/platform/LXComPorts.h"
#include "ground/platform/LXLensPtyHost.h"
#include "ground/platform/LXQhySdk.h"

namespace {

class QhyLiveWindow : public QhyWindowTest {
protected:
    void TearDown() override
    {
        if (m_frame->m_qhyCapture && m_frame->m_qhyCapture->m_live) {
            m_frame->QHYStopLive();
            LXPumpEventsUntil([&] { return !m_frame->m_qhyCapture->m_live; }, 20000);
        }
        QhyWindowTest::TearDown();
    }

    // Starts the preview as the live-preview command does, and waits for its first frames.
    void StartAndWait(int frames = 2)
    {
        wxGetApp().m_livePreview = 1;
        ASSERT_TRUE(m_frame->QHYStartLive());
        // The set-up points the view at the live image; frames follow.
        ASSERT_TRUE(LXPumpEventsUntil(
            [&] { return wxGetApp().m_liveImage == &Image() && Image().m_frameCount >= frames; }, 20000));
    }

    // Stops the preview and waits for its end report.
    void StopAndWait()
    {
        m_frame->QHYStopLive();
        ASSERT_TRUE(LXPumpEventsUntil([&] { return wxGetApp().m_livePreview == 0; }, 20000));
        ASSERT_TRUE(LXPumpEventsUntil([&] { return !m_frame->m_qhyCapture->m_live; }, 20000));
    }

    LXimage& Image() { return *m_frame->m_qhyLiveSettings->m_frame; }
};

}  // namespace

TEST_F(QhyLiveWindow, TheLiveBinningComesFromTheEnvironment)
{
    Register(SmallQhy("QHY294M-21", 96, 64));
    EXPECT_EQ(wxGetApp().m_qhyCamera->record.flagLiveFocus, 1) << "the capture bar offers the live preview";
    const struct {
        const char* value;
        int width, height;
    } cases[] = {{nullptr, 96, 64}, {"x", 96, 64}, {"2", 48, 32}, {"0004", 24, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        ScopedEnv binning("LORVEX_QHY_LIVE_BINNING", c.value);
        StartAndWait();
        EXPECT_EQ(Image().m_width, c.width);
        EXPECT_EQ(Image().m_height, c.height);
        EXPECT_EQ(+Image().m_pixelBytes, c.width * c.height);
        EXPECT_EQ(wxGetApp().m_liveImage, &Image());
        EXPECT_EQ(wxGetApp().m_livePicture.m_header.m_width, c.width);
        EXPECT_EQ(wxGetApp().m_livePicture.m_header.m_bitsPerPixel, 16);
        StopAndWait();
    }
}

TEST_F(QhyLiveWindow, ABinningOfZeroEndsThePreviewWithItsError)
{
    LogRecorder log;
    Register(SmallQhy("QHY294M-22", 96, 64));
    ScopedEnv binning("LORVEX_QHY_LIVE_BINNING", "0");
    wxGetApp().m_livePreview = 1;
    ASSERT_TRUE(m_frame->QHYStartLive());
    ASSERT_TRUE(LXPumpEventsUntil([&] { return !log.Texts("error").empty(); }, 20000));
    EXPECT_EQ(log.Texts("error"), (std::vector<std::string>{"Live preview failed: invalid binning: 0"}));
    EXPECT_EQ(wxGetApp().m_livePreview, 0);
    EXPECT_FALSE(m_frame->m_qhyCapture->m_live);
}

TEST_F(QhyLiveWindow, TheSetupSizesTheImageAndRefusesFormatsItCannotHold)
{
    LogRecorder log;
    Register(SmallQhy("QHY294M-23", 96, 64));
    m_frame->m_qhyLiveSettings = std::make_unique<LXcaptureSettings>();
    ASSERT_TRUE(m_frame->QHYLiveSetup(40, 30, 16));
    EXPECT_EQ(+Image().m_pixelBytes, 40 * 30 * 2);
    EXPECT_EQ(Image().m_bytesPerSample, 2);
    ASSERT_TRUE(m_frame->QHYLiveSetup(40, 30, 8));
    EXPECT_EQ(+Image().m_pixelBytes, 40 * 30);
    EXPECT_EQ(Image().m_bits, 8);
    EXPECT_EQ(Image().m_frameCount, 0);

    const struct {
        int width, height, bits;
        const char* check;
    } refused[] = {
        {0, 30, 8, "width > 0"},
        {40, -1, 8, "height > 0"},
        {32768, 30, 8, "width <= std::numeric_limits<short>::max()"},
        {40, 40000, 8, "height <= std::numeric_limits<short>::max()"},
        {40, 30, 12, "bits == 8 || bits == 16"},
    };
    for (const auto& r : refused) {
        log.checks.clear();
        EXPECT_FALSE(m_frame->QHYLiveSetup(r.width, r.height, r.bits)) << r.check;
        EXPECT_EQ(log.checks, (std::vector<std::string>{r.check}));
    }
    EXPECT_EQ(+Image().m_pixelBytes, 40 * 30) << "a refused format leaves the image as it was";
}

TEST_F(QhyLiveWindow, AColourStreamIsCutToTheGreyImage)
{
    LXQhyDevice colour = SmallQhy("QHY268C-24", 40, 30);
    colour.channels = 3;
    Register(colour);
    StartAndWait(3);
    EXPECT_EQ(+Image().m_pixelBytes, 40 * 30);
    // The copy holds the first bytes of the newest frame: its frame number among them.
    std::vector<std::uint8_t> newest(40 * 30 * 3);
    ASSERT_EQ(m_frame->m_qhyCapture->CopyNewestFrame(newest.data(), newest.size()), newest.size());
    m_frame->QHYLiveFrame();
    EXPECT_EQ(std::memcmp(Image().m_pixels, newest.data(), 40 * 30), 0);
    StopAndWait();
}

TEST_F(QhyLiveWindow, ASecondStartIsRefusedAndTheExposureFollowsTheBar)
{
    Register(SmallQhy("QHY294M-25", 96, 64));
    LXApp& app = wxGetApp();
    wxString err;
    app.InitShutterTables(err);
    app.m_speedCode = 40;
    // Without a preview nothing changes.
    m_frame->QHYSetLiveExposure();
    EXPECT_EQ(m_frame->m_qhyCapture, nullptr);

    StartAndWait();
    const std::uint32_t first = app.ShutterSpeedMs(40);
    EXPECT_EQ(m_frame->m_qhyCapture->m_liveExposure, static_cast<std::int32_t>(first));
    EXPECT_FALSE(m_frame->QHYStartLive());
    app.m_speedCode = 60;
    const std::uint32_t second = app.ShutterSpeedMs(60);
    ASSERT_NE(first, second);
    m_frame->QHYSetLiveExposure();
    const std::string expected = "SetQHYCCDParam 8 " + std::to_string(second * 1000);
    ASSERT_TRUE(LXPumpEventsUntil(
        [&] {
            const auto calls = LXQhyCallLog(m_id);
            return std::find(calls.begin(), calls.end(), expected) != calls.end();
        },
        20000));
    const auto calls = LXQhyCallLog(m_id);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "BeginQHYCCDLive"), 1);
    StopAndWait();
}

TEST_F(QhyLiveWindow, ACaptureDuringThePreviewIsRefusedAndTheCommandStopsThePreview)
{
    LogRecorder log;
    Register(SmallQhy("QHY294M-26", 96, 64));
    StartAndWait();
    EXPECT_FALSE(m_frame->QHYRequestCapture(*wxGetApp().GetQHYCamera(), 20));
    EXPECT_EQ(log.Texts("message", "Please"), (std::vector<std::string>{"Please stop the live preview before capturing."}));
    // The capture command ends the preview and its stream.
    wxCommandEvent capture(wxEVT_MENU, 10175);
    m_frame->ProcessWindowEvent(capture);
    ASSERT_FALSE(m_frame->m_qhyCapture->m_live);
    // The stream ended on the worker: the camera is back in single frame, the cooler target set.
    ASSERT_TRUE(LXPumpEventsUntil(
        [&] {
            const auto calls = LXQhyCallLog(m_id);
            return std::find(calls.begin(), calls.end(), "StopQHYCCDLive") != calls.end() &&
                   calls.back() == "SetQHYCCDParam 18 10";
        },
        20000));
    EXPECT_EQ(wxGetApp().m_livePreview, 0);
    EXPECT_TRUE(log.Texts("error").empty());
    EXPECT_EQ(wxGetApp().GetQHYCamera()->GetMode(), QHYCamera::SingleFrame);
}

TEST_F(QhyLiveWindow, ANormalStopPutsTheLensBackInOrder)
{
    LogRecorder log;
    Register(SmallQhy("QHY294M-27", 96, 64));
    LXLensPtyHost lens;
    std::string error;
    ASSERT_TRUE(lens.Start(error)) << error;
    const std::string ports = std::string(TempPath("ports").utf8_str());
    std::filesystem::create_directories(ports);
    std::filesystem::create_symlink(lens.SlavePath(), ports + "/COM1");
    LXSetSerialFolderOverride(ports);
    LXApp& app = wxGetApp();
    wxString err;
    app.InitShutterTables(err);
    app.m_shutterCom = 1;
    app.m_shutterArmed = 0;
    app.OpenSerialShutter();
    ASSERT_TRUE(app.m_shutterPort);
    app.m_liveAperture = 5;
    app.m_apertureCode = 9;
    app.m_speedCode = 20;
    ASSERT_TRUE(app.ArmSerialShutter(20));
    ASSERT_TRUE(lens.WaitIdle());
    lens.Simulator().ClearTranscript();
    auto commands = [&] {
        EXPECT_TRUE(lens.WaitIdle());
        std::vector<std::string> out;
        for (const auto& e : lens.SharedSimulator()->Transcript())
            out.push_back(e.command);
        lens.Simulator().ClearTranscript();
        return out;
    };

    // Viewing: disarmed, the focus aperture, shutter mode 0 (the lens layer's "080001").
    StartAndWait();
    EXPECT_EQ(commands(), (std::vector<std::string>{"\x1B", "\x1B", "\x1B", "020600", "080001"}));
    // Capturing again: the capture aperture, armed for the bar's speed, shutter mode 1.
    StopAndWait();
    EXPECT_EQ(commands(), (std::vector<std::string>{"020A00", "0A1500", "080000"}));
    EXPECT_TRUE(log.Texts("error").empty());

    app.m_shutterPort.reset();
    app.m_shutterCom = -1;
    app.m_shutterArmed = 0;
    lens.Stop();
    LXSetSerialFolderOverride(std::string());
}

TEST_F(QhyLiveWindow, RetiringTheWorkerAsTheCloseHandlerDoesEndsTheStream)
{
    Register(SmallQhy("QHY294M-28", 96, 64));
    StartAndWait();
    LXApp& app = wxGetApp();
    m_frame->RetireQHYCapture();
    EXPECT_EQ(m_frame->m_qhyCapture, nullptr);
    EXPECT_EQ(app.m_livePreview, 0);
    EXPECT_EQ(app.m_liveStopping, 1);
    EXPECT_EQ(app.GetQHYCamera()->GetMode(), QHYCamera::SingleFrame);
    // The stream's end report still restores the window.
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_liveStopping == 0; }, 20000));
    EXPECT_EQ(app.m_liveImage, nullptr);
    const auto calls = LXQhyCallLog(m_id);
    EXPECT_EQ(calls.back(), "SetQHYCCDParam 18 10") << "the camera went back to single frame last";
}

// The info bar's close box during the preview ends the preview and its stream; the menus that
// the preview disabled come back.
TEST_F(QhyLiveWindow, TheInfoBarCloseBoxEndsThePreview)
{
    Register(SmallQhy("QHY294M-29", 96, 64));
    LXApp& app = wxGetApp();
    wxCommandEvent live(wxEVT_MENU, 10203);
    m_frame->ProcessWindowEvent(live);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return m_frame->CaptureState() == 6; }, 20000));
    wxMenuBar* menus = m_frame->GetMenuBar();
    ASSERT_NE(menus, nullptr);
    EXPECT_FALSE(menus->IsEnabledTop(0));

    wxWindow* closeBox = nullptr;
    for (wxWindow* child : m_frame->m_infoWindow->Bar()->GetChildren())
        if (dynamic_cast<wxBitmapButton*>(child) != nullptr)
            closeBox = child;
    ASSERT_NE(closeBox, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, closeBox->GetId());
    click.SetEventObject(closeBox);
    closeBox->ProcessWindowEvent(click);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_livePreview == 0 && !m_frame->m_qhyCapture->m_live; }, 20000));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return m_frame->CaptureState() == 0; }, 20000));
    EXPECT_EQ(app.m_liveStopping, 0);
    EXPECT_EQ(app.m_liveImage, nullptr);
    for (size_t i = 0; i < menus->GetMenuCount(); ++i)
        EXPECT_TRUE(menus->IsEnabledTop(i)) << i;
    const auto calls = LXQhyCallLog(m_id);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "StopQHYCCDLive"), calls.end());
}

// As a user ends the preview: F7, a real click on the info bar's close box, then F8. The close
// box took the keyboard focus and went away with the bar; the F8 that follows must still reach
// the window and take a picture, as before any preview.
TEST_F(QhyLiveWindow, AfterTheCloseBoxEndedThePreviewF8TakesAPicture)
{
    LogRecorder log;
    Register(SmallQhy("QHY294M-30", 96, 64));
    LXApp& app = wxGetApp();
    m_frame->SetupAccelerators();
    // Wide enough for the info bar's text and its close box, and whole on the screen.
    m_frame->SetSize(wxRect(0, 0, 1000, 700));
    m_frame->Show();
    m_frame->Raise();
    ASSERT_TRUE(LXPumpEventsUntil([&] { return wxWindow::FindFocus() != nullptr; }, 20000))
        << "no window of the frame has the keyboard focus";
    wxUIActionSimulator keys;
    keys.Char(WXK_F7);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return m_frame->CaptureState() == 6; }, 20000)) << "F7 started no preview";

    wxWindow* closeBox = nullptr;
    for (wxWindow* child : m_frame->m_infoWindow->Bar()->GetChildren())
        if (dynamic_cast<wxBitmapButton*>(child) != nullptr && child->IsShown())
            closeBox = child;
    ASSERT_NE(closeBox, nullptr);
    // The bar is laid out a moment after it appears; the click goes once the box has its place
    // on the screen (a click that found none was not sent).
    ASSERT_TRUE(LXPumpEventsUntil([&] { return LXRealClick(*closeBox, 1000); }, 20000)) << "the close box has no place";
    ASSERT_TRUE(LXPumpEventsUntil(
        [&] { return m_frame->CaptureState() == 0 && app.m_livePreview == 0 && !m_frame->m_qhyCapture->m_live; },
        20000))
        << "the close box did not end the preview";

    keys.Char(WXK_F8);
    const auto saved = [&] {
        return std::count(m_status.begin(), m_status.end(), wxString("Capture Saved")) >= 1;
    };
    EXPECT_TRUE(LXPumpEventsUntil(saved, 30000)) << "F8 after the preview took no picture";
    EXPECT_EQ(app.PictureCount(), 1);
    EXPECT_TRUE(log.Texts("error").empty());
}
