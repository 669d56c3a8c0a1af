// A simulated QHYCCD camera's live stream shows the scene its captures show: a live frame and a
// capture of the same binning and exposure differ only by their noise.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>
#include <vector>

#include "QhyTestSupport.h"
#include "engine/app/LXApp.h"
#include "ground/platform/LXSimRigLight.h"
#include "ground/platform/LXSimSwitches.h"
#include "ground/platform/LXZpdevSim.h"
#include "engine/capture/QHYCamera.h"
#include "common/LXWaitCeiling.h"
#include "common/LXQhyTestCamera.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXQhySdk.h"

namespace {

// Samples of a frame as 16-bit levels (an 8-bit sample is the high byte of its level).
std::vector<double> Levels(const std::uint8_t* data, std::size_t samples, int bits)
{
    std::vector<double> v(samples);
    for (std::size_t i = 0; i < samples; ++i)
        v[i] = bits == 8 ? data[i] * 256.0 + 128.0 : data[2 * i] | data[2 * i + 1] << 8;
    return v;
}

// The mean of a box of a grey frame of width w.
double BoxMean(const std::vector<double>& v, int w, int x, int y, int bw, int bh)
{
    double sum = 0;
    for (int j = y; j < y + bh; ++j)
        for (int i = x; i < x + bw; ++i)
            sum += v[static_cast<std::size_t>(j) * w + i];
    return sum / (bw * bh);
}

// A capture and a live frame of one camera at the same exposure, as 16-bit levels.
struct CaptureAndLive {
    int width = 0, height = 0, liveBits = 0, shotBits = 0;
    std::vector<double> captured, streamed;
};

void TakeCaptureAndLive(QHYCamera& camera, int exposureMs, CaptureAndLive& out)
{
    camera.SetMode(QHYCamera::SingleFrame);
    LXcaptureSettings settings;  // owns the frame it receives
    settings.m_iso = 100;        // binning 1
    settings.m_exposure = exposureMs;
    camera.Capture(settings);
    ASSERT_NE(LXField(settings.m_frame), nullptr);
    const LXimage& shot = *settings.m_frame;
    out.width = shot.m_width;
    out.height = shot.m_height;
    out.shotBits = shot.m_bits;
    out.captured = Levels(shot.m_pixels, static_cast<std::size_t>(out.width) * out.height, shot.m_bits);

    const QHYCamera::ImageFormat live = camera.StartLive(1, exposureMs);
    ASSERT_EQ(live.width, out.width);
    ASSERT_EQ(live.height, out.height);
    ASSERT_EQ(live.channels, 1);
    out.liveBits = live.bits;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(out.width) * out.height * (live.bits / 8));
    bool got = false;
    LXWaitCeiling ceiling(2000);
    while (!(got = camera.GetLiveFrame(buffer.data())) && !ceiling.Passed())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    camera.StopLive();
    ASSERT_TRUE(got) << "no live frame came";
    out.streamed = Levels(buffer.data(), static_cast<std::size_t>(out.width) * out.height, live.bits);
}

// Boxes inside each of the chart's six patches, its ramp at a third and two thirds, and its mid
// grey (none in the first row, which holds the stream's frame number): the live frame's mean of
// each is the capture's within the noise, and the boxes show the chart, not an even field.
void ExpectTheSameChart(const CaptureAndLive& f)
{
    const int w = f.width, h = f.height;
    struct Box {
        int x, y, bw, bh;
    };
    std::vector<Box> boxes;
    for (int p = 0; p < 6; ++p)
        boxes.push_back({(2 * p + 1) * w / 12 - 6, h / 8 - 6, 12, 12});
    boxes.push_back({w / 3, h * 3 / 8, 12, 12});
    boxes.push_back({w * 2 / 3, h * 3 / 8, 12, 12});
    boxes.push_back({w / 2 - 6, h * 7 / 8 - 4, 12, 8});
    // The noise: up to 63 levels, even; an 8-bit sample also rounds its level down to 256.
    const double allowed = (f.liveBits == 8 ? 128.0 : 0.0) + 12.0;
    double lowest = 1e9, highest = 0;
    for (const Box& b : boxes) {
        const double c = BoxMean(f.captured, w, b.x, b.y, b.bw, b.bh);
        const double l = BoxMean(f.streamed, w, b.x, b.y, b.bw, b.bh);
        EXPECT_NEAR(l, c, allowed) << "box at " << b.x << "," << b.y;
        lowest = std::min(lowest, c);
        highest = std::max(highest, c);
    }
    EXPECT_GT(highest - lowest, 20 * allowed) << "the boxes show the chart, not an even field";
    if (f.liveBits == f.shotBits) {
        EXPECT_FALSE(std::equal(f.captured.begin() + w, f.captured.end(), f.streamed.begin() + w)) << "noise of its own";
    }
}

}  // namespace

TEST(QhyLiveChart, ALiveFrameAndACaptureOfTheSameSettingsShowTheSameChart)
{
    constexpr const char* kId = "QHY294M-77";
    LXQhyClearDevices();
    LXSetDeviceClockSpeed(20);
    LXQhyAddDevice(SmallQhy(kId, 240, 160));
    std::unique_ptr<QHYCamera> camera = LXOpenSimulatedQhy(kId);
    CaptureAndLive frames;
    TakeCaptureAndLive(*camera, 80, frames);
    if (!HasFatalFailure())
        ExpectTheSameChart(frames);
    camera.reset();
    LXQhyClearDevices();
    LXSetDeviceClockSpeed(1);
}

// A QHYCCD camera in the program's simulated studio, as it stands by default (the room's light on,
// the lens at its widest aperture, f/2.8), at the capture bar's default shutter speed: its white
// lies between half and four fifths of its range, as a back's does there, and a live frame shows
// what a capture shows. It used to see the chart as at f/8 in full light whatever the studio, and
// put white at a tenth of its range.
TEST(QhyLiveChart, InTheStudioAtTheDefaultsWhiteLiesHighInTheRangeAndTheLiveFrameIsTheCapture)
{
    constexpr const char* kId = "QHY600M-STUDIO";
    LXApp& app = wxGetApp();
    LXSimSwitchValues sim;
    sim.devices = LXDeviceMode::Sim;
    sim.cameraSimModel.clear();
    LXSetSimSwitches(sim);
    LXSimRigSetStudio(LXSimStudio::Lit);
    ASSERT_TRUE(app.AttachSimulatedDevices());
    wxString err;
    ASSERT_TRUE(app.InitShutterTables(err)) << err;
    const int ms = static_cast<int>(app.ShutterSpeedMs(10));  // the bar's default speed, 1/30 s
    EXPECT_EQ(ms, 33);

    LXQhyClearDevices();
    LXSetDeviceClockSpeed(20);
    LXQhyAddDevice(SmallQhy(kId, 240, 160));
    std::unique_ptr<QHYCamera> camera = LXOpenSimulatedQhy(kId);
    CaptureAndLive frames;
    TakeCaptureAndLive(*camera, ms, frames);
    if (!HasFatalFailure()) {
        ExpectTheSameChart(frames);
        // The ramp's white end, less the dark level of the exposure.
        const int w = frames.width, h = frames.height;
        const double white = BoxMean(frames.captured, w, w * 97 / 100, h * 5 / 16, w / 50, h / 8) - (300 + ms / 10);
        EXPECT_GT(white, 0.5 * 65535);
        EXPECT_LT(white, 0.8 * 65535);
    }
    camera.reset();
    LXQhyClearDevices();
    LXSetDeviceClockSpeed(1);
    app.DetachSimulatedDevices();
    LXSimRigStudioFromEnvironment();
    LXSimSwitchValues none;
    none.devices = LXDeviceMode::None;
    none.cameraSimModel.clear();
    LXSetSimSwitches(none);
}
