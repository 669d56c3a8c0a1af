// A simulated QHYCCD camera's live stream shows the scene its captures show: a live frame and a
// capture of the same binning and exposure differ only by their noise.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>
#include <vector>

#include "QhyTestSupport.h"
#include "capture/QHYCamera.h"
#include "common/LXQhyTestCamera.h"
#include "platform/LXDeviceClock.h"
#include "platform/LXQhySdk.h"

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

}  // namespace

TEST(QhyLiveChart, ALiveFrameAndACaptureOfTheSameSettingsShowTheSameChart)
{
    constexpr const char* kId = "QHY294M-77";
    LXQhyClearDevices();
    LXSetDeviceClockSpeed(20);
    LXQhyAddDevice(SmallQhy(kId, 240, 160));
    std::unique_ptr<QHYCamera> camera = LXOpenSimulatedQhy(kId);
    constexpr int kExposureMs = 80;

    camera->SetMode(QHYCamera::SingleFrame);
    LXcaptureSettings settings;  // owns the frame it receives
    settings.m_iso = 100;        // binning 1
    settings.m_exposure = kExposureMs;
    camera->Capture(settings);
    ASSERT_NE(LXField(settings.m_frame), nullptr);
    const LXimage& shot = *settings.m_frame;
    const int w = shot.m_width, h = shot.m_height;
    const std::vector<double> captured =
        Levels(shot.m_pixels, static_cast<std::size_t>(w) * h, shot.m_bits);

    const QHYCamera::ImageFormat live = camera->StartLive(1, kExposureMs);
    ASSERT_EQ(live.width, w);
    ASSERT_EQ(live.height, h);
    ASSERT_EQ(live.channels, 1);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(w) * h * (live.bits / 8));
    bool got = false;
    for (int tries = 0; tries < 2000 && !got; ++tries) {
        got = camera->GetLiveFrame(buffer.data());
        if (!got)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    camera->StopLive();
    ASSERT_TRUE(got) << "no live frame came";
    const std::vector<double> streamed = Levels(buffer.data(), static_cast<std::size_t>(w) * h, live.bits);

    // Boxes inside each of the chart's six patches, its ramp at a third and two thirds, and its
    // mid grey; none in the first row (the stream's frame number).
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
    const double allowed = (live.bits == 8 ? 128.0 : 0.0) + 12.0;
    double lowest = 1e9, highest = 0;
    for (const Box& b : boxes) {
        const double c = BoxMean(captured, w, b.x, b.y, b.bw, b.bh);
        const double l = BoxMean(streamed, w, b.x, b.y, b.bw, b.bh);
        EXPECT_NEAR(l, c, allowed) << "box at " << b.x << "," << b.y;
        lowest = std::min(lowest, c);
        highest = std::max(highest, c);
    }
    EXPECT_GT(highest - lowest, 20 * allowed) << "the boxes show the chart, not an even field";
    if (live.bits == shot.m_bits) {
        EXPECT_FALSE(std::equal(captured.begin() + w, captured.end(), streamed.begin() + w)) << "noise of its own";
    }

    camera.reset();
    LXQhyClearDevices();
    LXSetDeviceClockSpeed(1);
}
