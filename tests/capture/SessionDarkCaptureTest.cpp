// The capture session's dark calibration without a window: the dark capture commands carried
// out on the simulated back, the written dark file compared with the dark the simulated sensor
// makes for the camera's settings, and what the session asks of a window that shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CalibrationTestSupport.h"
#include "engine/capture/LXDarkSeries.h"
#include "ground/platform/LXUserDialogs.h"
#include "engine/capture/LXCalibrationCapture.h"
#include "engine/capture/LXCaptureSession.h"

namespace {

constexpr std::uint32_t kSessionDarkSeed = 7;

// A window's part that records what the session asks of it, and answers whether a close waits.
class RecordedCalibrationWindow final : public LXCalibrationWindow {
public:
    void RefreshPanes() override { calls.push_back("refresh"); }
    void LetEventsRun() override { calls.push_back("events"); }
    void ShowSplash(int bitmap, int) override { calls.push_back("splash " + std::to_string(bitmap)); }
    void CloseSplash(int bitmap) override { calls.push_back("close splash " + std::to_string(bitmap)); }
    void Busy(bool on) override { calls.push_back(on ? "busy" : "not busy"); }
    bool CloseWaiting() const override { return closeWaiting || (closeWhen && closeWhen()); }
    int Box(const wxString& text, const wxString& caption, long style) override
    {
        return LXMessageBox(text, caption, style);
    }
    void WaitForSeries(const std::function<bool()>& tick) override
    {
        calls.push_back("series");
        while (!tick())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::vector<std::string> calls;
    bool closeWaiting = false;
    // A close that arrives once this holds.
    std::function<bool()> closeWhen;
};

}  // namespace

class SessionDarkCaptureTest : public CalibrationTest {};

// Both commands, binned and not: the file written is the dark the sensor makes at the camera's
// ISO, binning and exposure (its fixed pattern and dark level, the noise averaged over the
// preference's frames), named for those settings, its level block the record's; the next
// capture is queued and the status line names the file.
TEST_F(SessionDarkCaptureTest, TheDarkFileIsTheSensorsDarkAtTheCamerasSettings)
{
    LXApp& app = wxGetApp();
    struct Case {
        bool withRelease;
        int binning, iso, exposure;
        const char* file;
    };
    const Case cases[] = {
        {true, 1, 100, 500, "1234_1_1_00500d.tif"},
        {false, 1, 400, 2000, "1234_1_4_02000d.tif"},
        {false, 2, 200, 800, "1234_2_2_00800d.tif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const int handle = Connect("R746", "1234", kSessionDarkSeed);
        Params().siCameraIso = static_cast<std::int16_t>(c.iso);
        Params().siCameraHbin = static_cast<std::uint8_t>(c.binning);
        LXRecordExposure(Record()).store(c.exposure);
        m_status.clear();
        const std::uint32_t made = LXZpSimFramesMade(handle);

        LXSession().DarkCommand(c.withRelease, nullptr);

        // Asked as the commands ask (OK, and Yes to the capped lens), nothing failed.
        EXPECT_EQ(Boxes("Dark Correct"), c.withRelease ? 1 : 0);
        EXPECT_EQ(Boxes("Performing dark calibration"), 1);
        EXPECT_EQ(Boxes("Capturing Dark File Error"), 0);
        EXPECT_EQ(LXZpSimFramesMade(handle) - made, 4u);
        ASSERT_FALSE(m_status.empty());
        EXPECT_EQ(m_status.back(), wxString("Dark frame written: ") + c.file);
        EXPECT_EQ(app.CaptureCount(), 1);
        EXPECT_EQ(LXLoadNarrow(Params().achFileCorDark), c.file);
        EXPECT_EQ(Record().darkFrame, nullptr);

        // The scene is the truth: the dark the sensor makes with its shutter closed at the
        // camera's settings, without noise; its hot pixels are the back's.
        LXZpSimFrameShape delivered;
        ASSERT_TRUE(LXZpSimLastFrame(handle, delivered));
        LXZpSimFrameShape shape;
        shape.flaws = delivered.flaws;
        shape.model = "R746";
        shape.seed = kSessionDarkSeed;
        shape.binX = shape.binY = c.binning;
        shape.iso = c.iso;
        shape.exposureMs = c.exposure;
        shape.closedShutter = true;
        shape.noise = false;

        LXGreyFrame dark;
        wxString error;
        ASSERT_TRUE(LXTiffFrameIO().ReadFrame(Folder() + c.file, dark, error)) << error;
        int width = 0, height = 0;
        ASSERT_TRUE(LXZpSimFrameSize(shape, width, height));
        EXPECT_EQ(dark.width, static_cast<std::uint32_t>(Record().width / c.binning));
        EXPECT_EQ(dark.width, static_cast<std::uint32_t>(width));
        EXPECT_EQ(dark.height, static_cast<std::uint32_t>(height));
        LXDarkBlock block;
        ASSERT_TRUE(LXReadDarkBlock(dark.samples.data(), dark.samples.size(), block));
        EXPECT_STREQ(block.name, c.file);
        EXPECT_EQ(block.blackLevel, Params().siLit4095LvlDark);

        // The file differs from the truth by the four frames' averaged noise alone; a dark of
        // another exposure, ISO or binning, or a frame placed wrongly, keeps the pattern's
        // differences.
        const std::vector<std::uint16_t> truth = LXZpSimRenderFrame(shape);
        ASSERT_EQ(truth.size(), dark.samples.size());
        const LXSampleStats residual =
            LXStatsOf(dark.samples.data(), truth.data(), truth.size(), kLXDarkBlockSamples);
        const LXSampleStats pattern = LXStatsOf(truth.data(), nullptr, truth.size(), kLXDarkBlockSamples);
        const double frameNoise = LXZpSimNoiseSd(shape, 0);
        EXPECT_NEAR(residual.mean, 0.0, 0.5);
        EXPECT_LT(residual.sd, frameNoise * 0.7);
        EXPECT_GT(pattern.sd, frameNoise);  // the comparison would see a pattern left in
        // The record's black level is the library's measure of the frame, near the sensor's.
        EXPECT_NEAR(block.blackLevel, pattern.mean, 10.0);

        m_dialogs.Clear();
        zpCloseFirewire();
        LXZpSimReset();
    }
}

// What the session asks of a window, in order: the panes drawn again before the question, the
// splash of the command over the capture and the busy cursor around it, each closed again; a
// close that waits takes no next capture. Without a window the command refused before the
// first capture asks nothing else and captures nothing.
TEST_F(SessionDarkCaptureTest, TheWindowsPartComesInOrderAndAWaitingCloseTakesNoCapture)
{
    LXApp& app = wxGetApp();
    const int handle = Connect("R746", "1234");
    Params().siCameraIso = 100;
    Params().siCameraHbin = 1;

    LXRecordExposure(Record()).store(0);
    const std::uint32_t made = LXZpSimFramesMade(handle);
    LXSession().DarkCommand(false, nullptr);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Dark Capture");
    EXPECT_EQ(LXZpSimFramesMade(handle), made);
    EXPECT_EQ(app.CaptureCount(), 0);

    LXRecordExposure(Record()).store(300);
    struct Case {
        bool withRelease;
        bool closeWaiting;
        std::vector<std::string> calls;
        int captures;
    };
    const Case cases[] = {
        {true, false,
         {"splash 292", "refresh", "events", "events", "busy", "not busy", "close splash 292"}, 1},
        {false, true,
         {"refresh", "events", "events", "busy", "splash 293", "close splash 293", "not busy"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withRelease ? "with release" : "without release");
        // The command gives up the capture the last one queued.
        m_dialogs.Clear();
        RecordedCalibrationWindow window;
        window.closeWaiting = c.closeWaiting;
        LXSession().DarkCommand(c.withRelease, &window);
        EXPECT_EQ(window.calls, c.calls);
        EXPECT_EQ(Boxes("Capturing Dark File Error"), 0);
        EXPECT_TRUE(wxFileName::FileExists(Folder() + "1234_1_1_00300d.tif"));
        EXPECT_EQ(app.CaptureCount(), c.captures);
    }
}

// A close that arrives while the signature series runs stops it after the frame under way: the
// status line and the hardware log say how far it came, nothing of the series is written, no
// capture is queued, and the program is marked as closing for the close to go on.
TEST_F(SessionDarkCaptureTest, ACloseDuringTheSignatureSeriesStopsItAndWritesNothing)
{
    LXApp& app = wxGetApp();
    const int handle = Connect("K4", "SIG1");
    Params().siCameraIso = 400;
    Params().siCameraHbin = 1;
    app.dynamicDark = 0;
    const std::uint32_t made = LXZpSimFramesMade(handle);
    const int beeps = m_beeps;
    m_status.clear();
    RecordedCalibrationWindow window;
    window.closeWhen = [this] {
        return std::any_of(m_status.begin(), m_status.end(),
                           [](const wxString& text) { return text.StartsWith("Capturing dark signature: frame 1 of"); });
    };

    EXPECT_FALSE(LXSession().CaptureDarkSignature(false, &window));
    const bool closing = app.m_quitting != 0;
    app.m_quitting = 0;

    EXPECT_TRUE(closing);
    EXPECT_EQ(Boxes("Dynamic Dark"), 1);  // the question only: a close is told nothing
    EXPECT_EQ(window.calls, (std::vector<std::string>{"refresh", "events", "splash 290", "series", "refresh",
                                                      "close splash 290"}));
    const std::uint32_t frames = LXZpSimFramesMade(handle) - made;
    EXPECT_GE(frames, 1u);
    EXPECT_GT(m_beeps, beeps);
    ASSERT_FALSE(m_status.empty());
    EXPECT_TRUE(m_status.back().StartsWith("Dark signature series stopped by the close after "))
        << m_status.back();
    EXPECT_TRUE(m_status.back().EndsWith("frames: no signature was made")) << m_status.back();
    EXPECT_TRUE(HardwareLog().Contains("Dark signature series stopped by the close"));
    for (const wxString& name : {LXMinExposureAccumName("SIG1"), LXRefExposureAccumName("SIG1"),
                                 wxString("SIG1_1_4.ads"), wxString("SIG1_1_1.ads")})
        EXPECT_FALSE(wxFileName::FileExists(Folder() + name)) << name;
    EXPECT_EQ(app.dynamicDark, 0);
    EXPECT_EQ(app.CaptureCount(), 0);
}
