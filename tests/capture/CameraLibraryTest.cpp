// The camera-back library and its simulated backs, tested through the library's own calls: what
// each back answers, the frame model, the packed transfer format, and the promises the library
// keeps about its thread, callbacks, cancels and removals.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "CameraLibrarySupport.h"
#include "common/LXWaitCeiling.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXLensSimulator.h"
#include "ground/platform/LXSimSwitches.h"
#include "ground/platform/LXZpdevLibrary.h"
#include "ground/platform/LXZpdevSim.h"

namespace {

using namespace std::chrono_literals;

double Mean(const std::vector<std::uint16_t>& v, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    to = std::min(to, v.size());
    return std::accumulate(v.begin() + from, v.begin() + to, 0.0) / static_cast<double>(to - from);
}

// Mean of a rectangle of a frame of width w.
double RectMean(const std::vector<std::uint16_t>& f, int w, int x0, int y0, int x1, int y1)
{
    double sum = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            sum += f[static_cast<std::size_t>(y) * w + x];
    return sum / ((x1 - x0 + 1.0) * (y1 - y0 + 1.0));
}

TEST_F(CameraLibrary, EveryCatalogueModelAnswersTheQueriesOfTheGlue)
{
    struct Case {
        const char* model;
        int cameraType, width, height, fullWidth, fullHeight, bayer, firstIso, lastBinning;
        float tapGain2;
    };
    const Case cases[] = {
        {"R6", 0, 2048, 2048, 0, 0, 0x1B, 0, 2, 1.0f},
        {"R8068", 10, 1600, 1200, 0, 0, 0x4E, 100, 2, 1.0f},
        {"R746", 2, 4008, 2672, 4096, 2703, 0xB1, 100, 4, 1.0f},
        {"K0", 11, 7216, 5412, 7359, 5519, 0x1B, 100, 4, 1.0f},
        {"K4", 13, 8176, 6132, 8320, 6224, 0xE4, 100, 8, 1.1f},
        {"R9M", 1, 3072, 2048, 0, 0, 0, 100, 2, 1.0f},  // monochrome: no colour pattern
    };
    ASSERT_EQ(LXZpSimCatalogue().size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const int handle = Open(c.model);
        zpCameraInfo info{};
        ASSERT_EQ(ZpdevCameraInfo(handle, &info), kZpdevOk);
        EXPECT_EQ(info.cameraType, c.cameraType);
        EXPECT_STREQ(info.model, c.model);
        EXPECT_STREQ(info.serial, "SN1");
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.fullWidth, c.fullWidth);
        EXPECT_EQ(info.fullHeight, c.fullHeight);
        EXPECT_TRUE(info.flags & kZpdevCapAutoShutter);
        EXPECT_TRUE(info.flags & kZpdevCapLiveFocus);
        zpExtendedInfo ext{};
        ASSERT_EQ(ZpdevExtendedCameraInfo(handle, &ext), kZpdevOk);
        EXPECT_EQ(ext.bayer, c.bayer);
        EXPECT_EQ(ext.iso[0], c.firstIso);
        int lastBin = 0;
        for (const auto& b : ext.binning)
            if (b.horizontal != 0)
                lastBin = b.horizontal;
        EXPECT_EQ(lastBin, c.lastBinning);
        EXPECT_FLOAT_EQ(ext.tapGains[1], c.tapGain2);
        EXPECT_GT(ext.darkLevel, 0);
        std::int32_t count = -1;
        zpFlawEntry flaws[128];
        ASSERT_EQ(ZpdevReadFlaws(handle, &count, flaws, 128), kZpdevOk);
        EXPECT_EQ(count, 3);

        // Frame sizes: 16-bit samples, two in three bytes when packed, the full readout when asked.
        zpCaptureRequest r{};
        std::uint32_t bytes = 0;
        ASSERT_EQ(ZpdevFrameSize(handle, &r, &bytes), kZpdevOk);
        EXPECT_EQ(bytes, static_cast<std::uint32_t>(c.width * c.height * 2));
        r.flags = kZpdevFlagPacked;
        ASSERT_EQ(ZpdevFrameSize(handle, &r, &bytes), kZpdevOk);
        EXPECT_EQ(bytes, static_cast<std::uint32_t>(c.width * c.height / 2 * 3));
        r.flags = kZpdevFlagFullFrame;
        r.binX = r.binY = 2;
        ASSERT_EQ(ZpdevFrameSize(handle, &r, &bytes), kZpdevOk);
        const int fw = c.fullWidth ? c.fullWidth : c.width, fh = c.fullHeight ? c.fullHeight : c.height;
        EXPECT_EQ(bytes, static_cast<std::uint32_t>((fw / 2) * (fh / 2) * 2));
        r.binX = r.binY = 3;  // not a mode of any back
        EXPECT_EQ(ZpdevFrameSize(handle, &r, &bytes), kZpdevInvalidParameters);
        ASSERT_EQ(ZpdevTerminateLibrary(), kZpdevOk);
        LXZpSimReset();
    }
}

TEST_F(CameraLibrary, SameSeedGivesTheSameFrameAndTheMarkerMoves)
{
    LXZpSimFrameShape shape;
    shape.model = "R8068";
    shape.seed = 3;
    shape.frameNumber = 5;
    const auto a = LXZpSimRenderFrame(shape);
    ASSERT_EQ(a.size(), 1600u * 1200u);
    EXPECT_EQ(LXZpSimRenderFrame(shape), a);

    // Another seed changes the noise only: the frames differ, their means hardly.
    LXZpSimFrameShape other = shape;
    other.seed = 4;
    const auto b = LXZpSimRenderFrame(other);
    EXPECT_NE(b, a);
    EXPECT_NEAR(Mean(b), Mean(a), 1.0);

    // The marker in the bottom quarter moves with the frame number.
    auto markerColumn = [](const std::vector<std::uint16_t>& f) {
        const int y = 1200 * 7 / 8;
        int best = 0;
        double bestMean = 0;
        for (int x = 0; x + 50 <= 1600; x += 10) {
            const double m = RectMean(f, 1600, x, y - 4, x + 49, y + 4);
            if (m > bestMean) {
                bestMean = m;
                best = x;
            }
        }
        return best;
    };
    other = shape;
    other.frameNumber = 6;
    EXPECT_NE(markerColumn(LXZpSimRenderFrame(other)), markerColumn(a));
    for (std::uint16_t v : a)
        ASSERT_LE(v, 4095);
}

TEST_F(CameraLibrary, DarkFramesGrowWithExposureAndHotPixelsAtTheFlaws)
{
    LXZpSimFrameShape shape;
    shape.model = "R8068";
    shape.closedShutter = true;
    shape.flaws = {{1, 480, 0, 480, 1199}};
    std::vector<double> dark, hot;
    for (int ms : {0, 10000, 40000}) {
        shape.exposureMs = ms;
        const auto f = LXZpSimRenderFrame(shape);
        dark.push_back(RectMean(f, 1600, 100, 100, 300, 300));
        hot.push_back(RectMean(f, 1600, 480, 0, 480, 1199));
    }
    EXPECT_NEAR(dark[0], 120, 1.0);  // the back's dark level
    EXPECT_GT(dark[1], dark[0] + 15);
    EXPECT_GT(dark[2], dark[1] + 50);
    EXPECT_NEAR(hot[0], dark[0], 2.0);
    EXPECT_GT(hot[1] - hot[0], 20 * (dark[1] - dark[0]));

    // A two-tap sensor: the second tap has its own dark level.
    shape.model = "K4";
    shape.exposureMs = 0;
    shape.flaws.clear();
    shape.binX = shape.binY = 8;
    const auto f = LXZpSimRenderFrame(shape);
    EXPECT_NEAR(RectMean(f, 1022, 600, 300, 1000, 700) - RectMean(f, 1022, 10, 300, 400, 700), 12.0, 1.0);
}

TEST_F(CameraLibrary, FullReadoutMasksTheBorderAndRowsWanderPerHalf)
{
    LXZpSimFrameShape shape;
    shape.model = "K0";
    shape.fullReadout = true;
    shape.binX = shape.binY = 1;
    shape.scene = LXZpScene::Flat;
    const auto f = LXZpSimRenderFrame(shape);
    ASSERT_EQ(f.size(), 7359u * 5519u);
    const int w = 7359;
    // The masked reference columns hold only the dark level, the same in both of its matched
    // taps; the frame's area the flat.
    EXPECT_NEAR(RectMean(f, w, 33, 38, 50, 5449), 160, 3.0);
    EXPECT_NEAR(RectMean(f, w, 7313, 38, 7330, 5449), 160, 3.0);
    // (The flat's channels at their responses to white: green 2000 levels, red and blue less.)
    EXPECT_GT(RectMean(f, w, 1000, 1000, 1100, 1100), 1500);
    // The level wanders from row to row, differently in the two halves.
    std::vector<double> left, right;
    for (int y = 0; y < 5519; y += 50) {
        left.push_back(RectMean(f, w, 33, y, 50, y));
        right.push_back(RectMean(f, w, 7313, y, 7330, y));
    }
    auto spread = [](const std::vector<double>& v) {
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        return *hi - *lo;
    };
    EXPECT_GT(spread(left), 4.0);
    EXPECT_GT(spread(right), 4.0);
    double diff = 0;
    for (std::size_t i = 0; i < left.size(); ++i)
        diff += std::abs((left[i] - left[0]) - (right[i] - right[0]));
    EXPECT_GT(diff / left.size(), 1.0);
    // A frame without full readout has no wander: its dark rows stay at the dark level.
    shape.fullReadout = false;
    shape.closedShutter = true;
    const auto d = LXZpSimRenderFrame(shape);
    std::vector<double> rows;
    for (int y = 0; y < 5412; y += 50)
        rows.push_back(RectMean(d, 7216, 10, y, 200, y));
    EXPECT_LT(spread(rows), 2.0);
}

TEST_F(CameraLibrary, SignalScalesWithIsoAndExposureAndClipsAt12Bits)
{
    LXZpSimFrameShape shape;
    shape.model = "R8068";
    shape.scene = LXZpScene::Flat;
    shape.binX = shape.binY = 2;
    auto centre = [&shape] {
        const auto f = LXZpSimRenderFrame(shape);
        return RectMean(f, 800, 350, 250, 450, 350);
    };
    shape.exposureMs = 50;
    const double half = centre() - 120;
    shape.exposureMs = 100;
    const double full = centre() - 120;
    EXPECT_NEAR(full / half, 2.0, 0.05);
    shape.exposureMs = 50;
    shape.iso = 200;
    EXPECT_NEAR((centre() - 120) / half, 2.0, 0.05);
    shape.exposureMs = 1000;
    shape.iso = 400;
    const auto f = LXZpSimRenderFrame(shape);
    EXPECT_EQ(*std::max_element(f.begin(), f.end()), 4095);
}

TEST_F(CameraLibrary, PackedTransferRoundTrips)
{
    struct Case {
        std::vector<std::uint16_t> samples;
        std::vector<std::uint8_t> packed;
    };
    const Case cases[] = {
        {{}, {}},
        {{0xABC}, {0xBC, 0x0A, 0x00}},
        {{0xABC, 0x123}, {0xBC, 0x3A, 0x12}},
        {{0xFFF, 0x000, 0x001}, {0xFF, 0x0F, 0x00, 0x01, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> packed(ZpdevPackedBytes(c.samples.size()));
        ZpdevPackSamples(c.samples.data(), c.samples.size(), packed.data());
        EXPECT_EQ(packed, c.packed);
        std::vector<std::uint16_t> back(c.samples.size() + 1, 0x7777);
        std::uint32_t bytes = static_cast<std::uint32_t>(c.samples.size() * 2);
        ASSERT_EQ(ZpdevUnpackImage(packed.data(), back.data(), &bytes, 0), kZpdevOk);
        EXPECT_EQ(bytes, c.samples.size() * 2);
        back.pop_back();
        EXPECT_EQ(back, c.samples);
    }
    // Every 12-bit value, in both places of a pair.
    std::vector<std::uint16_t> all(4097);
    std::iota(all.begin(), all.end(), 0);
    all[4096] = 4095;
    std::vector<std::uint8_t> packed(ZpdevPackedBytes(all.size()));
    ZpdevPackSamples(all.data(), all.size(), packed.data());
    std::vector<std::uint16_t> back(all.size());
    std::uint32_t bytes = static_cast<std::uint32_t>(back.size() * 2);
    ASSERT_EQ(ZpdevUnpackImage(packed.data(), back.data(), &bytes, 0), kZpdevOk);
    EXPECT_EQ(back, all);
    // The fault switch fails the next unpack only.
    LXZpSimCorruptNextUnpack();
    EXPECT_EQ(ZpdevUnpackImage(packed.data(), back.data(), &bytes, 0), kZpdevTransferError);
    EXPECT_EQ(ZpdevUnpackImage(packed.data(), back.data(), &bytes, 0), kZpdevOk);
    EXPECT_EQ(ZpdevUnpackImage(packed.data(), back.data(), &bytes, 1), kZpdevInvalidParameters);
}

TEST_F(CameraLibrary, QueuedCaptureIsDeliveredOnTheLibrarysThread)
{
    const int handle = Open("R8068", 11);
    EXPECT_TRUE(LXZpLibraryThreadRunning());
    const std::size_t n = 1600u * 1200u;
    Capture autoShot("auto", n, kZpdevFlagAutoShutter);
    autoShot.request.iso = 200;
    ASSERT_EQ(ZpdevCaptureImage(handle, &autoShot.request, &autoShot.completion), kZpdevOk);
    const int id = autoShot.request.frames;
    ASSERT_TRUE(m_events.WaitFor(1));
    EXPECT_EQ(m_events.log[0], "auto");
    EXPECT_EQ(m_events.results[0], kZpdevOk);
    EXPECT_NE(m_events.threads[0], std::this_thread::get_id());

    // The frame is the back's reference frame, with what it was made from reported.
    LXZpSimFrameShape shape;
    ASSERT_TRUE(LXZpSimLastFrame(handle, shape));
    EXPECT_EQ(shape.iso, 200);
    EXPECT_EQ(shape.exposureMs, 100);
    EXPECT_EQ(shape.seed, 11u);
    const auto reference = LXZpSimRenderFrame(shape);
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), autoShot.buffer.begin()));
    EXPECT_EQ(autoShot.buffer[n], 0xBEEF);  // nothing past the frame
    EXPECT_EQ(autoShot.request.exposure, 100);
    EXPECT_EQ(autoShot.request.iso, 200);
    EXPECT_EQ(autoShot.request.frames, id);
    std::int32_t state[8];
    ASSERT_EQ(ZpdevGetCaptureState(handle, id, state), kZpdevOk);
    EXPECT_EQ(state[0], 3);
    std::int32_t ms = 0;
    EXPECT_EQ(ZpdevGetIntegrationTime(handle, &ms), kZpdevOk);
    EXPECT_EQ(ms, 100);

    // A timed shutter exposes for its own time; a packed transfer holds the same samples.
    Capture timed("timed", n, kZpdevFlagPacked);
    timed.request.shutterMs = 250;
    ASSERT_EQ(ZpdevCaptureImage(handle, &timed.request, &timed.completion), kZpdevOk);
    ASSERT_TRUE(m_events.WaitFor(2));
    ASSERT_TRUE(LXZpSimLastFrame(handle, shape));
    EXPECT_EQ(shape.exposureMs, 250);
    EXPECT_EQ(timed.request.exposure, 250);
    std::vector<std::uint16_t> unpacked(n);
    std::uint32_t bytes = static_cast<std::uint32_t>(n * 2);
    ASSERT_EQ(ZpdevUnpackImage(timed.buffer.data(), unpacked.data(), &bytes, 0), kZpdevOk);
    EXPECT_EQ(unpacked, LXZpSimRenderFrame(shape));
    EXPECT_EQ(ZpdevGetCaptureState(handle, 99999, state), kZpdevInvalidParameters);
}

TEST_F(CameraLibrary, WithoutAutoShutterACaptureWaitsForTheRelease)
{
    const int handle = Open("R8068");
    Capture shot("released", 1600u * 1200u, 0);
    ASSERT_EQ(ZpdevCaptureImage(handle, &shot.request, &shot.completion), kZpdevOk);
    std::int32_t state[8];
    std::this_thread::sleep_for(50ms);  // 2.5 s of device time
    ASSERT_EQ(ZpdevGetCaptureState(handle, shot.request.frames, state), kZpdevOk);
    EXPECT_EQ(state[0], 0);
    EXPECT_EQ(m_events.Size(), 0u);
    EXPECT_EQ(LXZpSimRelease(handle, 400), kZpdevOk);
    ASSERT_TRUE(m_events.WaitFor(1));
    EXPECT_EQ(shot.request.exposure, 400);
    // A release without a waiting capture releases nothing.
    EXPECT_EQ(LXZpSimRelease(handle, 400), kZpdevInvalidParameters);
    EXPECT_EQ(LXZpSimRelease(42, 400), kZpdevDeviceNotFound);
}

// On the simulated rig the shutter's fire command is the back's release, with the shutter's time.
TEST_F(CameraLibrary, TheSimulatedShuttersFireReleasesTheWaitingCapture)
{
    const int handle = Open("R8068");
    LXLensSimulator lens;
    std::vector<int> fired;
    lens.SetFireHook([&fired](int ms) {
        fired.push_back(ms);
        LXZpSimReleaseAll(ms);
    });
    // A fire with no capture waiting releases nothing and loses nothing.
    lens.Receive("0701F4\n", 7);
    EXPECT_EQ(m_events.Size(), 0u);
    Capture shot("fired", 1600u * 1200u, 0);
    ASSERT_EQ(ZpdevCaptureImage(handle, &shot.request, &shot.completion), kZpdevOk);
    lens.Receive("07019A\n", 7);
    ASSERT_TRUE(m_events.WaitFor(1));
    EXPECT_EQ(shot.request.exposure, 410);
    EXPECT_EQ(fired, (std::vector<int>{500, 410}));
    EXPECT_EQ(lens.State().shots, 2);
    EXPECT_EQ(LXZpSimReleaseAll(100), 0) << "nothing waits any more";
}

TEST_F(CameraLibrary, AfterCancelNothingOfTheCaptureIsTouched)
{
    const int handle = Open("R8068");
    // One capture waits for its release, one exposes for a long time: both end with 7 before
    // the cancel returns, and their buffers stay as they were.
    auto waiting = std::make_unique<Capture>("waiting", 1600u * 1200u, 0);
    auto exposing = std::make_unique<Capture>("exposing", 1600u * 1200u, 0);
    exposing->request.shutterMs = 600000;
    ASSERT_EQ(ZpdevCaptureImage(handle, &waiting->request, &waiting->completion), kZpdevOk);
    ASSERT_EQ(ZpdevCaptureImage(handle, &exposing->request, &exposing->completion), kZpdevOk);
    std::int32_t state[8] = {};
    LXWaitCeiling limit(20000);
    while (ZpdevGetCaptureState(handle, exposing->request.frames, state) == kZpdevOk && state[0] != 1 &&
           !limit.Passed())
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(state[0], 1);
    EXPECT_EQ(ZpdevCancelIo(handle), kZpdevOk);
    ASSERT_EQ(m_events.Size(), 2u);
    EXPECT_EQ(m_events.results, (std::vector<int>{7, 7}));
    for (const auto* c : {waiting.get(), exposing.get()})
        EXPECT_TRUE(std::all_of(c->buffer.begin(), c->buffer.end(), [](std::uint16_t v) { return v == 0xBEEF; }));
    // The memory goes at once; the library must not come back to it (AddressSanitizer).
    waiting.reset();
    exposing.reset();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(m_events.Size(), 2u);
    // A later capture of the same back still works.
    Capture next("next", 1600u * 1200u, kZpdevFlagAutoShutter);
    ASSERT_EQ(ZpdevCaptureImage(handle, &next.request, &next.completion), kZpdevOk);
    ASSERT_TRUE(m_events.WaitFor(3));
    EXPECT_EQ(m_events.results[2], 0);
}

// A capture callback that cancels the device's other captures from the library's thread.
void CancelFromCallback(int result, void* user)
{
    g_events->Add(static_cast<const char*>(user), result);
    if (result == 0)
        g_events->Add("cancel", ZpdevCancelIo(0));
}

TEST_F(CameraLibrary, ACallbackMayCancelWithoutWaitingForItself)
{
    const int handle = Open("R8068");
    ASSERT_EQ(handle, 0);
    Capture first("first", 1600u * 1200u, kZpdevFlagAutoShutter);
    first.completion.callback = CancelFromCallback;
    Capture second("second", 1600u * 1200u, 0);
    ASSERT_EQ(ZpdevCaptureImage(handle, &first.request, &first.completion), kZpdevOk);
    ASSERT_EQ(ZpdevCaptureImage(handle, &second.request, &second.completion), kZpdevOk);
    ASSERT_TRUE(m_events.WaitFor(3));
    EXPECT_EQ(m_events.log, (std::vector<std::string>{"first", "second", "cancel"}));
    EXPECT_EQ(m_events.results, (std::vector<int>{0, 7, 0}));
}

TEST_F(CameraLibrary, RemovalEndsTheCapturesFirstThenReports)
{
    const int handle = Open("R8068");
    Capture shot("shot", 1600u * 1200u, 0);
    ASSERT_EQ(ZpdevCaptureImage(handle, &shot.request, &shot.completion), kZpdevOk);
    ASSERT_TRUE(LXZpSimDetach(handle));
    ASSERT_TRUE(m_events.WaitFor(2));
    EXPECT_EQ(m_events.log, (std::vector<std::string>{"shot", "removed 0"}));
    EXPECT_EQ(m_events.results[0], kZpdevDeviceNotFound);
    EXPECT_EQ(ZpdevOpenDevice(handle), kZpdevDeviceNotFound);
    // An arrival is reported with the lowest free handle; the device array lists it.
    EXPECT_EQ(LXZpSimAttach("R6", "SN2"), 0);
    ASSERT_TRUE(m_events.WaitFor(3));
    EXPECT_EQ(m_events.log[2], "arrived 0");
    ZpdevDeviceArray* array = nullptr;
    ASSERT_EQ(ZpdevCreateDeviceArray(&array), kZpdevOk);
    ASSERT_EQ(array->count, 1);
    EXPECT_STREQ(array->entries[0].serial, "SN2");
    EXPECT_EQ(ZpdevDestroyDeviceArray(array), kZpdevOk);
    for (const auto& t : m_events.threads)
        EXPECT_NE(t, std::this_thread::get_id());
}

TEST_F(CameraLibrary, TerminateEndsOutstandingWorkAndJoinsTheThread)
{
    const int handle = Open("R8068");
    Capture shot("shot", 1600u * 1200u, 0);
    ASSERT_EQ(ZpdevCaptureImage(handle, &shot.request, &shot.completion), kZpdevOk);
    EXPECT_EQ(ZpdevTerminateLibrary(), kZpdevOk);
    EXPECT_FALSE(LXZpLibraryThreadRunning());
    ASSERT_EQ(m_events.Size(), 1u);
    EXPECT_EQ(m_events.results[0], kZpdevCancelled);
    EXPECT_EQ(ZpdevTerminateLibrary(), kZpdevNotInitialised);
    EXPECT_EQ(ZpdevOpenDevice(handle), kZpdevNotInitialised);
    // Initialised again, the back is listed again but must be opened again.
    ASSERT_EQ(ZpdevInitLibrary(), kZpdevOk);
    EXPECT_TRUE(LXZpLibraryThreadRunning());
    zpCameraInfo info{};
    EXPECT_EQ(ZpdevCameraInfo(handle, &info), kZpdevNotOpen);
}

TEST_F(CameraLibrary, SynchronousCaptureAveragesDarksBehindTheClosedShutter)
{
    // 34 exposures of 5 s: nothing here times out on the device clock.
    LXSetDeviceClockSpeed(1000);
    const int handle = Open("R8068");
    const std::size_t n = 1600u * 1200u;
    auto average = [&](int frames, std::vector<std::uint16_t>& out) {
        std::vector<std::uint32_t> work(n);
        out.assign(n, 0);
        zpCaptureRequest r{};
        r.kind = kZpdevKindSynchronous;
        r.exposure = 5000;
        r.frames = frames;
        r.buffer = out.data();
        r.workBuffer = work.data();
        zpCompletion c{};
        EXPECT_EQ(ZpdevCaptureImage(handle, &r, &c), kZpdevOk);
        LXWaitCeiling limit(60000);
        while (std::atomic_ref<std::int32_t>(c.done).load(std::memory_order_acquire) == 0 && !limit.Passed())
            std::this_thread::sleep_for(2ms);
        EXPECT_EQ(c.done, 1);
        EXPECT_EQ(c.progress, frames);
        EXPECT_EQ(c.result, 0);
        return r.darkLevel;
    };
    std::vector<std::uint16_t> one, sixteen;
    const int level1 = average(1, one);
    const int level16 = average(16, sixteen);
    EXPECT_NEAR(level16, Mean(sixteen), 0.5);
    EXPECT_NEAR(level1, 130, 3);  // 120 and 5 s of dark current
    EXPECT_NEAR(level16, level1, 2);
    // Averaging lowers the noise (by 4 for 16 frames; rounding keeps some). The noise is what two
    // captures of the same kind differ by: the sensor's fixed pattern is the same in both.
    std::vector<std::uint16_t> one2, sixteen2;
    average(1, one2);
    average(16, sixteen2);
    auto noise = [](const std::vector<std::uint16_t>& f, const std::vector<std::uint16_t>& g) {
        double s = 0;
        for (int y = 100; y < 400; ++y)
            for (int x = 100; x < 400; ++x) {
                const double d = static_cast<double>(f[y * 1600 + x]) - g[y * 1600 + x];
                s += d * d;
            }
        return std::sqrt(s / 90000.0 / 2.0);
    };
    EXPECT_LT(noise(sixteen, sixteen2), noise(one, one2) / 2.5);
    std::int32_t ms = 0;
    EXPECT_EQ(ZpdevGetIntegrationTime(handle, &ms), kZpdevOk);
    EXPECT_EQ(ms, 5000);
}

// The library makes a dark frame ahead of time (during its exposure, or as the next of the last
// one's kind); what it delivers is still exactly the frame its shape renders, after a series of
// one kind, after the back's flaws changed, and for a capture of another exposure or binning.
TEST_F(CameraLibrary, EverySynchronousFrameIsTheFrameOfItsShape)
{
    LXSetDeviceClockSpeed(1000);
    const int handle = Open("R8068");
    const std::vector<zpFlawEntry> moved = {{1, 40, 30, 40, 30}, {1, 700, 500, 701, 800}};
    struct Step {
        const char* what;
        int exposure;
        int binning;
        bool moveFlaws;  // the back's flaws change before the capture
    };
    const Step steps[] = {
        {"first of a series", 3000, 0, false},
        {"next of the same kind", 3000, 0, false},
        {"after the flaws moved", 3000, 0, true},
        {"another exposure", 200, 0, false},
        {"binned", 200, 2, false},
        {"unbinned again", 200, 0, false},
    };
    std::uint32_t framesBefore = LXZpSimFramesMade(handle);
    std::vector<zpFlawEntry> previousFlaws;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.moveFlaws)
            LXZpSimSetFlaws(handle, moved);
        zpCaptureRequest r{};
        r.kind = kZpdevKindSynchronous;
        r.exposure = step.exposure;
        r.binX = step.binning;
        r.binY = step.binning;
        r.frames = 1;
        std::uint32_t bytes = 0;
        ASSERT_EQ(ZpdevFrameSize(handle, &r, &bytes), kZpdevOk);
        std::vector<std::uint16_t> out(bytes / 2);
        std::vector<std::uint32_t> work(bytes / 2);
        r.buffer = out.data();
        r.workBuffer = work.data();
        zpCompletion c{};
        ASSERT_EQ(ZpdevCaptureImage(handle, &r, &c), kZpdevOk);
        LXWaitCeiling limit(60000);
        while (std::atomic_ref<std::int32_t>(c.done).load(std::memory_order_acquire) == 0 && !limit.Passed())
            std::this_thread::sleep_for(2ms);
        ASSERT_EQ(c.done, 1);
        ASSERT_EQ(c.result, kZpdevOk);
        LXZpSimFrameShape shape;
        ASSERT_TRUE(LXZpSimLastFrame(handle, shape));
        EXPECT_EQ(shape.frameNumber, framesBefore) << "frames are numbered in the order they are owed";
        framesBefore = LXZpSimFramesMade(handle);
        EXPECT_EQ(shape.exposureMs, step.exposure);
        EXPECT_EQ(shape.binX, std::max(1, step.binning));
        EXPECT_TRUE(out == LXZpSimRenderFrame(shape)) << "the frame delivered is not the frame of its shape";
        if (step.moveFlaws) {
            // The frame shows the moved flaws' hot pixels: the old table gives another frame.
            ASSERT_EQ(shape.flaws.size(), moved.size());
            LXZpSimFrameShape before = shape;
            before.flaws = previousFlaws;
            EXPECT_FALSE(out == LXZpSimRenderFrame(before));
        }
        previousFlaws = shape.flaws;
    }
}

std::vector<int> g_liveIndices;
zpCaptureRequest* g_liveRequest = nullptr;
void OnLive(int result, void* user)
{
    if (result == 0)
        g_liveIndices.push_back(g_liveRequest->liveValid ? g_liveRequest->liveIndex : -1);
    g_events->Add(static_cast<const char*>(user), result);
}

TEST_F(CameraLibrary, LiveFocusCyclesThreeBuffersUntilCancelled)
{
    const int handle = Open("R8068");
    const std::size_t n = 800u * 600u;
    std::vector<std::uint16_t> buffers(3 * n, 0);
    zpCaptureRequest r{};
    r.kind = kZpdevKindLive;
    r.flags = kZpdevFlagLiveFocus;
    r.binX = r.binY = 2;
    r.liveBuffer0 = buffers.data();
    r.liveBuffer1 = buffers.data() + n;
    r.liveBuffer2 = buffers.data() + 2 * n;
    std::uint32_t bytes = 0;
    ASSERT_EQ(ZpdevFrameSize(handle, &r, &bytes), kZpdevOk);
    EXPECT_EQ(bytes, n * 2);
    zpCompletion c{};
    c.callback = OnLive;
    char label[] = "live";
    c.user = label;
    g_liveIndices.clear();
    g_liveRequest = &r;
    ASSERT_EQ(ZpdevCaptureImage(handle, &r, &c), kZpdevOk);
    EXPECT_EQ(ZpdevCaptureImage(handle, &r, &c), kZpdevInUse);
    ASSERT_TRUE(m_events.WaitFor(5));
    LXZpSimSetLiveInvalid(handle, true);
    const std::size_t before = m_events.Size();
    ASSERT_TRUE(m_events.WaitFor(before + 2));
    EXPECT_EQ(ZpdevCancelLiveFocus(handle), kZpdevOk);
    const std::size_t total = m_events.Size();
    EXPECT_EQ(m_events.results.back(), kZpdevLiveCancelled);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(m_events.Size(), total);  // nothing after the cancel
    ASSERT_GE(g_liveIndices.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(g_liveIndices[i], static_cast<int>(i % 3));
    EXPECT_EQ(g_liveIndices.back(), -1);  // marked invalid
    // Each buffer holds a live frame of the chart (binned, so grey), well above the dark level.
    for (int k = 0; k < 3; ++k)
        EXPECT_GT(Mean(buffers, k * n, (k + 1) * n), 500);
    g_liveRequest = nullptr;
}

TEST_F(CameraLibrary, FaultSwitchesOfTheControlBlock)
{
    const int handle = LXZpSimAttach("R8068", "SN1");
    ASSERT_EQ(ZpdevInitLibrary(), kZpdevOk);
    LXZpSimFailNextOpen(handle, kZpdevCannotOpen);
    EXPECT_EQ(ZpdevOpenDevice(handle), kZpdevCannotOpen);
    EXPECT_EQ(ZpdevOpenDevice(handle), kZpdevOk);
    LXZpSimFailNextInfo(handle, kZpdevHardwareFailure);
    zpCameraInfo info{};
    EXPECT_EQ(ZpdevCameraInfo(handle, &info), kZpdevHardwareFailure);
    EXPECT_EQ(ZpdevCameraInfo(handle, &info), kZpdevOk);

    // The next capture ends with the result asked for; 6 still delivers its frame.
    struct Case {
        int fail;
        bool frame;
    };
    for (const Case c : {Case{6, true}, Case{8, false}, Case{9, false}, Case{0, true}}) {
        m_events.log.clear();
        m_events.results.clear();
        Capture shot("shot", 1600u * 1200u, kZpdevFlagAutoShutter);
        LXZpSimFailNextCapture(handle, c.fail);
        ASSERT_EQ(ZpdevCaptureImage(handle, &shot.request, &shot.completion), kZpdevOk);
        ASSERT_TRUE(m_events.WaitFor(1));
        EXPECT_EQ(m_events.results[0], c.fail);
        EXPECT_EQ(shot.buffer[0] != 0xBEEF, c.frame) << c.fail;
    }

    // A hanging back keeps a capture exposing until it is cancelled.
    m_events.log.clear();
    m_events.results.clear();
    LXZpSimSetHang(handle, true);
    Capture stuck("stuck", 1600u * 1200u, kZpdevFlagAutoShutter);
    ASSERT_EQ(ZpdevCaptureImage(handle, &stuck.request, &stuck.completion), kZpdevOk);
    std::this_thread::sleep_for(50ms);
    std::int32_t state[8];
    ASSERT_EQ(ZpdevGetCaptureState(handle, stuck.request.frames, state), kZpdevOk);
    EXPECT_LE(state[0], 2);
    EXPECT_EQ(m_events.Size(), 0u);
    EXPECT_EQ(ZpdevCancelIo(handle), kZpdevOk);
    EXPECT_EQ(m_events.results, std::vector<int>{kZpdevCancelled});

    // Entries without a device lead the array.
    LXZpSimSetEmptyEntries(2);
    ZpdevDeviceArray* array = nullptr;
    ASSERT_EQ(ZpdevCreateDeviceArray(&array), kZpdevOk);
    ASSERT_EQ(array->count, 3);
    EXPECT_EQ(array->entries[0].boxType, -1);
    EXPECT_EQ(array->entries[2].handle, handle);
    ZpdevDestroyDeviceArray(array);
}

TEST_F(CameraLibrary, SwitchesAttachTheirBacksAtTheFirstInitialisation)
{
    struct Case {
        const char* devices;
        const char* models;
        std::vector<std::string> serials;
    };
    // Each back has a serial of its own model, and two of one model differ: the parameter, dark
    // and gain files kept by serial are never one back's for another.
    const Case cases[] = {
        {"auto", nullptr, {"R746-0001"}},                  // R746 by default
        {"sim", "R746,K4", {"R746-0001", "K4-0001"}},       // a second back for camera selection
        {"auto", "none", {}},
        {"real", "R746", {}},
        {"auto", "R746,bogus,K0", {"R746-0001", "K0-0001"}},
        {"sim", "R9M,R746,R9M", {"R9M-0001", "R746-0001", "R9M-0002"}},
    };
    const LXSimSwitchValues saved = LXSimSwitches();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.devices + std::string(" ") + (c.models ? c.models : "(unset)"));
        LXSetSimSwitches(LXParseSimSwitches(c.devices, c.models, nullptr));
        LXZpSimReset();
        ASSERT_EQ(ZpdevInitLibrary(), kZpdevOk);
        ZpdevDeviceArray* array = nullptr;
        ASSERT_EQ(ZpdevCreateDeviceArray(&array), kZpdevOk);
        std::vector<std::string> serials;
        for (int i = 0; i < array->count; ++i)
            serials.push_back(array->entries[i].serial);
        EXPECT_EQ(serials, c.serials);
        ZpdevDestroyDeviceArray(array);
        ASSERT_EQ(ZpdevTerminateLibrary(), kZpdevOk);
        // Initialised again, nothing is attached twice.
        ASSERT_EQ(ZpdevInitLibrary(), kZpdevOk);
        ASSERT_EQ(ZpdevCreateDeviceArray(&array), kZpdevOk);
        EXPECT_EQ(array->count, static_cast<int>(c.serials.size()));
        ZpdevDestroyDeviceArray(array);
        ASSERT_EQ(ZpdevTerminateLibrary(), kZpdevOk);
    }
    LXSetSimSwitches(saved);
}

}  // namespace
