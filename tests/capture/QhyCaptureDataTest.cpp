// The QHYCCD capture worker: queue order, captures behind a live stream, the live stream's start,
// end and failures, exposure changes, stops that drop every done, the save task's folder check,
// and the camera used from the worker and the GUI thread at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <wx/filename.h>

#include "QhyTestSupport.h"
#include "engine/app/LXApp.h"
#include "engine/capture/QHYCamera.h"
#include "engine/capture/QHYCaptureData.h"
#include "common/LXQhyTestCamera.h"
#include "ground/platform/LXQhySdk.h"

namespace {

// Drives the capture worker against a simulated camera whose device clock runs faster than real
// time. Each test queues captures, live streams or saves on the worker thread, then pumps events
// on the test thread, where the callbacks run and append their texts to m_events. The simulated
// device's call log shows what reached the camera and in which order. The worker is built on the
// camera, so it has to end before the camera goes away.
class QhyWorkerTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        LXQhyClearDevices();
        // Device time runs 20 times as fast, so an exposure of 60000 ms takes about 3 s of real
        // time.
        LXSetDeviceClockSpeed(20);
        wxGetApp().CreateCaptureList();
        LXQhyAddDevice(SmallQhy(kId));
        m_camera = LXOpenSimulatedQhy(kId);
        // Opening the camera has already made calls; the log is emptied so that the searches and
        // counts in the tests see only what the worker caused.
        LXQhyClearCallLog(kId);
    }
    void TearDown() override
    {
        // Ending the worker first means that nothing uses the camera when it is destroyed below,
        // and that no further callback can be queued after the pumping.
        m_worker.reset();
        // The worker has ended: what it queued for the GUI thread runs now.
        EXPECT_TRUE(LXPumpPendingEvents());
        m_camera.reset();
        LXQhyClearDevices();
        wxGetApp().DestroyCaptureList();
        LXSetDeviceClockSpeed(1);
        LXTempDirTest::TearDown();
    }

    // Builds the worker on first use. After m_worker has been reset, a call here would start a new
    // one, so code that ends the worker goes through m_worker itself.
    QHYCaptureData& Worker()
    {
        if (!m_worker)
            m_worker = std::make_unique<QHYCaptureData>(*m_camera);
        return *m_worker;
    }

    // The ISO value selects the binning: 200 gives binning 2 and, on this camera, a frame 48 wide,
    // while the default 100 gives the full 96.
    LXcapture* Capture(int exposureMs, int iso = 100)
    {
        LXcapture* c = wxGetApp().NewCapture();
        c->m_settings.m_iso = static_cast<std::int16_t>(iso);
        c->m_settings.m_exposure = exposureMs;
        return c;
    }

    static bool Contains(const std::vector<std::string>& v, const std::string& s)
    {
        return std::find(v.begin(), v.end(), s) != v.end();
    }

    static constexpr const char* kId = "QHY294M-41";
    std::unique_ptr<QHYCamera> m_camera;
    // Declared after m_camera, so that it is also destroyed before it.
    std::unique_ptr<QHYCaptureData> m_worker;
    // Filled by callbacks on the test's own thread, which is why it needs no lock.
    std::vector<std::string> m_events;
};

}  // namespace

TEST_F(QhyWorkerTest, CapturesRunInQueueOrderAndFillTheirSettings)
{
    LXcapture* first = Capture(200, 200);
    LXcapture* second = Capture(10);
    Worker().RequestCapture(first, [this](const std::string& e) { m_events.push_back("first:" + e); });
    Worker().RequestCapture(second, [this](const std::string& e) { m_events.push_back("second:" + e); });
    ASSERT_TRUE(LXPumpEventsUntil([&] { return m_events.size() == 2; }, 20000));
    // The bare prefixes show that both dones came without an error text, in the order of the
    // requests although the first exposure is 20 times as long.
    EXPECT_EQ(m_events, (std::vector<std::string>{"first:", "second:"}));
    EXPECT_EQ(first->m_settings.m_received, 1);
    EXPECT_EQ(first->m_settings.m_binX, 2);
    EXPECT_EQ(first->m_settings.m_frame->m_width, 48);
    EXPECT_EQ(second->m_settings.m_frame->m_width, 96);
    const auto calls = LXQhyCallLog(kId);
    // The camera takes the exposure as control 8 in microseconds: 200 ms is logged as 200000 and
    // 10 ms as 10000.
    const auto firstExposure = std::find(calls.begin(), calls.end(), "SetQHYCCDParam 8 200000");
    const auto secondExposure = std::find(calls.begin(), calls.end(), "SetQHYCCDParam 8 10000");
    ASSERT_NE(firstExposure, calls.end());
    EXPECT_LT(firstExposure, secondExposure);
}

TEST_F(QhyWorkerTest, ACameraFailureBecomesTheDonesTextAndTheWorkerGoesOn)
{
    LXQhyUpdateDevice(kId, [](LXQhyDevice& d) {
        d.failCall = "ExpQHYCCDSingleFrame";
        d.failCode = 4;
        // Only one call fails, so the second capture meets a working camera and shows that the
        // worker outlived the failure.
        d.failTimes = 1;
    });
    LXcapture* failing = Capture(10);
    LXcapture* working = Capture(10);
    Worker().RequestCapture(failing, [this](const std::string& e) { m_events.push_back(e); });
    Worker().RequestCapture(working, [this](const std::string& e) { m_events.push_back(e); });
    ASSERT_TRUE(LXPumpEventsUntil([&] { return m_events.size() == 2; }, 20000));
    EXPECT_EQ(m_events, (std::vector<std::string>{"QHY error starting exposure of 10ms: 4", ""}));
    EXPECT_EQ(failing->m_settings.m_received, 0);
    EXPECT_EQ(working->m_settings.m_received, 1);
}

TEST_F(QhyWorkerTest, ACaptureWaitsBehindTheLiveStreamAndASecondStartIsInert)
{
    int setups = 0, frames = 0;
    std::vector<int> format;
    // Binning 2 and 5 ms: the setup callback has to report 48 x 32 at 8 bits before frames arrive.
    Worker().StartLive(
        2, 5,
        [&](int w, int h, int b) {
            ++setups;
            format = {w, h, b};
        },
        [&] { ++frames; }, [this](const std::string& e) { m_events.push_back("live:" + e); });
    // Each callback of the second start leaves a text in m_events, so the check for an empty list
    // below would catch any of them running.
    Worker().StartLive(
        1, 5, [this](int, int, int) { m_events.push_back("second setup"); },
        [this] { m_events.push_back("second frame"); }, [this](const std::string&) { m_events.push_back("second end"); });
    LXcapture* waiting = Capture(10);
    Worker().RequestCapture(waiting, [this](const std::string& e) { m_events.push_back("capture:" + e); });
    ASSERT_TRUE(LXPumpEventsUntil([&] { return frames >= 3; }, 20000));
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(format, (std::vector<int>{48, 32, 8}));
    EXPECT_TRUE(m_events.empty()) << "the capture still waits";
    EXPECT_EQ(waiting->m_settings.m_received, 0);

    // The newest frame is whole and carries its frame number.
    std::vector<std::uint8_t> copy(48 * 32);
    // At 8 bits a sample is one byte, so the whole frame is 48 * 32 = 1536 bytes, and the call
    // returns the number it copied.
    ASSERT_EQ(Worker().CopyNewestFrame(copy.data(), copy.size()), copy.size());
    EXPECT_GT(copy[0] + copy[1], 0);

    // Clearing the flag is all it takes to end the stream; the worker then reports the end and
    // turns to the waiting capture, which needs the camera back in single frame mode.
    Worker().m_live = false;
    ASSERT_TRUE(LXPumpEventsUntil([&] { return m_events.size() == 2; }, 20000));
    EXPECT_EQ(m_events, (std::vector<std::string>{"live:", "capture:"}));
    EXPECT_EQ(m_camera->GetMode(), QHYCamera::SingleFrame);
    EXPECT_EQ(waiting->m_settings.m_received, 1);
    const auto calls = LXQhyCallLog(kId);
    // One begin and one stop show that the second start never reached the camera.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "BeginQHYCCDLive"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "StopQHYCCDLive"), 1);
}

TEST_F(QhyWorkerTest, AStreamThatCannotStartReportsWithoutSetup)
{
    int setups = 0;
    Worker().StartLive(
        0, 5, [&](int, int, int) { ++setups; }, [] {}, [this](const std::string& e) { m_events.push_back(e); });
    // StartLive raises the flag itself, before any event is pumped; it is down again once the
    // failure has been reported.
    EXPECT_TRUE(Worker().m_live);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return !m_events.empty(); }, 20000));
    EXPECT_EQ(m_events, (std::vector<std::string>{"invalid binning: 0"}));
    EXPECT_FALSE(Worker().m_live);
    EXPECT_EQ(setups, 0);
    // The camera went back to single frame.
    EXPECT_EQ(m_camera->GetMode(), QHYCamera::SingleFrame);
    // A new stream may start afterwards.
    Worker().StartLive(1, 5, [&](int, int, int) { ++setups; }, [] {}, [this](const std::string& e) { m_events.push_back(e); });
    // The failed stream left the count at 0, so this setup can only come from the new one.
    ASSERT_TRUE(LXPumpEventsUntil([&] { return setups == 1; }, 20000));
    Worker().m_live = false;
    ASSERT_TRUE(LXPumpEventsUntil([&] { return m_events.size() == 2; }, 20000));
    EXPECT_EQ(m_events.back(), "");
}

TEST_F(QhyWorkerTest, TheExposureChangesBeforeTheNextReadAndAFailedChangeOnlyWarns)
{
    LogRecorder log;
    int frames = 0;
    Worker().StartLive(1, 5, [](int, int, int) {}, [&] { ++frames; }, [this](const std::string& e) { m_events.push_back(e); });
    // With a frame already in, the new value has to be applied to a running stream and cannot be
    // taken for its starting exposure.
    ASSERT_TRUE(LXPumpEventsUntil([&] { return frames >= 1; }, 20000));
    Worker().m_liveExposure = 7;
    ASSERT_TRUE(LXPumpEventsUntil([&] { return Contains(LXQhyCallLog(kId), "SetQHYCCDParam 8 7000"); }, 20000));
    // Counted after the change shows in the log, so a higher count proves that frames still arrive
    // with the new exposure.
    const int before = frames;
    ASSERT_TRUE(LXPumpEventsUntil([&] { return frames > before; }, 20000));

    LXQhyUpdateDevice(kId, [](LXQhyDevice& d) {
        d.failCall = "SetQHYCCDParam";
        // Limits the failure to the exposure control; the code 2 set below returns at the end of
        // the warning's text.
        d.failControl = 8;
        d.failCode = 2;
    });
    Worker().m_liveExposure = 9;
    ASSERT_TRUE(LXPumpEventsUntil([&] { return !log.Texts("warning", "Failed to change").empty(); }, 20000));
    EXPECT_EQ(log.Texts("warning", "Failed to change"),
              (std::vector<std::string>{"Failed to change the exposure (QHY error setting live exposure to 9ms: 2), "
                                        "please restart the live preview to use the new value."}));
    // No further change is tried in this stream; the frames go on.
    Worker().m_liveExposure = 11;
    const int after = frames;
    // At least three more frames pass, which gives the worker several chances to try the 11 ms
    // before the log is searched for it.
    ASSERT_TRUE(LXPumpEventsUntil([&] { return frames > after + 2; }, 20000));
    const auto calls = LXQhyCallLog(kId);
    EXPECT_FALSE(Contains(calls, "SetQHYCCDParam 8 11000"));
    // The frame callback refers to the local counter, so the test waits for the stream's end
    // before it returns.
    Worker().m_live = false;
    ASSERT_TRUE(LXPumpEventsUntil([&] { return !m_events.empty(); }, 20000));
    EXPECT_EQ(m_events, (std::vector<std::string>{""}));
}

TEST_F(QhyWorkerTest, AStopDropsTheDoneOfEveryQueuedAndRunningTask)
{
    for (int i = 0; i < 3; ++i) {
        LXcapture* c = Capture(1000);
        Worker().RequestCapture(c, [this](const std::string& e) { m_events.push_back(e); });
    }
    // Wait until the first exposure runs, then stop.
    ASSERT_TRUE(LXPumpEventsUntil([&] { return Contains(LXQhyCallLog(kId), "ExpQHYCCDSingleFrame"); }, 20000));
    // Unlike Retire, this drops even the done of the exposure already running.
    Worker().RequestStop();
    m_worker.reset();
    // The thread is joined: every done it queued before its end is delivered here.
    ASSERT_TRUE(LXPumpPendingEvents());
    EXPECT_TRUE(m_events.empty());
    const auto calls = LXQhyCallLog(kId);
    // Three captures were queued, and only the first got as far as an exposure.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ExpQHYCCDSingleFrame"), 1) << "queued tasks never ran";
}

TEST_F(QhyWorkerTest, RetiringRunsTheQueuedSavesAndDropsTheQueuedCaptures)
{
    // The running exposure lasts seconds of real time, so that the retiring surely finds it
    // running on a slow machine too; once the queued capture has been told, it runs out quickly.
    LXcapture* running = Capture(60000);
    LXcapture* queued = Capture(10);
    Worker().RequestCapture(running, [this](const std::string& e) { m_events.push_back("running:" + e); });
    // Retire calls this done while the long exposure is still running. Raising the clock speed to
    // 1000 here cuts what is left of the 60 s to less than 0.1 s, so that the wait for the worker
    // is short.
    Worker().RequestCapture(queued, [this](const std::string& e) {
        m_events.push_back("queued:" + e);
        LXSetDeviceClockSpeed(1000);
    });
    auto job = std::make_shared<QHYSaveJob>();
    job->header.Init(8, 4);
    job->path = TempPath("saves/one.tif");
    job->baseFolder = m_root;
    job->frame = std::make_unique<LXimage>(true);
    LXimage& f = *job->frame;
    f.m_samplesPerPixel = 1;
    f.m_bits = 16;
    f.m_bytesPerSample = 2;
    f.m_width = 8;
    f.m_height = 4;
    // 8 x 4 pixels with one sample of 2 bytes make 64 bytes; the size and the allocation below
    // have to agree with the fields above.
    f.m_pixelBytes = 64;
    f.m_pixels = new std::uint8_t[64]();
    // Queued behind both captures, so the save can't have started when the worker is retired.
    Worker().SavePicture(job, [this](const std::string& e) { m_events.push_back("save:" + e); });
    ASSERT_TRUE(LXPumpEventsUntil([&] { return Contains(LXQhyCallLog(kId), "ExpQHYCCDSingleFrame"); }, 20000));
    // Tells the queued capture directly, then returns only after the thread has finished the
    // exposure and the save. That is why the file exists below before any event is pumped, while
    // the other two reports still wait for the pump.
    Worker().Retire();
    // The queued capture was told at once; the running one and the save report afterwards.
    EXPECT_EQ(m_events, (std::vector<std::string>{"queued:the QHYCCD camera was released before the exposure"}));
    EXPECT_TRUE(wxFileName::FileExists(TempPath("saves/one.tif")));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return m_events.size() == 3; }, 20000));
    EXPECT_EQ(m_events[1], "running:");
    EXPECT_EQ(m_events[2], "save:");
    EXPECT_FALSE(m_worker->m_thread.joinable());
}

TEST_F(QhyWorkerTest, ASaveIntoAFolderThatCannotBeMadeGivesInvalidPath)
{
    // A plain file stands where the folder would be.
    const wxString blocker = TempPath("blocker");
    ASSERT_TRUE(wxFile().Create(blocker));
    auto job = std::make_shared<QHYSaveJob>();
    job->header.Init(8, 4);
    job->path = blocker + "/sub/capture.tif";
    job->baseFolder = m_root;
    // The job has a frame, so the refusal comes from the folder and not from missing image data.
    job->frame = std::make_unique<LXimage>(true);
    Worker().SavePicture(job, [this](const std::string& e) { m_events.push_back(e); });
    ASSERT_TRUE(LXPumpEventsUntil([&] { return !m_events.empty(); }, 20000));
    EXPECT_EQ(m_events[0], "Invalid path \"" + std::string(job->path.utf8_str()) + "\"");
    EXPECT_FALSE(wxFileName::FileExists(job->path));

    // Without a frame nothing is written either.
    auto empty = std::make_shared<QHYSaveJob>();
    empty->header.Init(8, 4);
    // This folder can be made, which leaves the missing frame as the only reason to refuse.
    empty->path = TempPath("saves/none.tif");
    empty->baseFolder = m_root;
    Worker().SavePicture(empty, [this](const std::string& e) { m_events.push_back(e); });
    ASSERT_TRUE(LXPumpEventsUntil([&] { return m_events.size() == 2; }, 20000));
    EXPECT_EQ(m_events[1], "Picture has no captured image data");
    EXPECT_FALSE(wxFileName::FileExists(empty->path));
}

TEST_F(QhyWorkerTest, TheTemperatureIsReadWhileTheWorkerDrivesTheCamera)
{
    std::atomic<bool> polling{true};
    std::atomic<int> readings{0};
    // Stands in for the GUI thread, asking for the temperature about every millisecond while the
    // worker exposes and streams.
    std::thread poll([&] {
        while (polling) {
            if (m_camera->GetTemperature())
                ++readings;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    int frames = 0;
    for (int i = 0; i < 2; ++i)
        Worker().RequestCapture(Capture(50), [this](const std::string& e) { m_events.push_back(e); });
    Worker().StartLive(1, 5, [](int, int, int) {}, [&] { ++frames; }, [this](const std::string& e) { m_events.push_back(e); });
    // The stream was queued behind both captures, so by its fifth frame the polling has overlapped
    // single exposures as well as live reads.
    ASSERT_TRUE(LXPumpEventsUntil([&] { return frames >= 5; }, 20000));
    // The change and the stop follow each other at once; whether or not the worker still applies
    // the 6 ms, the stream has to end without an error.
    Worker().m_liveExposure = 6;
    Worker().m_live = false;
    // Two captures and the stream's end make three reports.
    ASSERT_TRUE(LXPumpEventsUntil([&] { return m_events.size() == 3; }, 20000));
    polling = false;
    poll.join();
    EXPECT_EQ(m_events, (std::vector<std::string>{"", "", ""}));
    EXPECT_GT(readings.load(), 0);
}
