#pragma once
// Fixture of the saving tests: a fresh home with the program's folders, a main window that
// receives the saving thread's reports, every report, status text and message recorded, and
// jobs made from small synthetic frames. TearDown stops the thread, frees what is left on the
// capture stack and checks that no thread is left.
//
// The main window is a stand-in without a display (CaptureWindowStandIn.h): it hands the capture
// session what the program's window hands it, so the run's logic is the program's. A fixture
// that needs the real window puts OnMainWindow (MainWindowFixture.h) over this one.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "CaptureWindowSlot.h"
#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXSaving.h"
#include "engine/devices/LXDeviceRig.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "processing/DevelopFixtures.h"

// What a report said (recorded on the GUI thread).
struct SavingReportSeen {
    wxString text;
    int code = 0;
    int failedStep = 0;
    std::shared_ptr<LXSavingResult> result;
};

// A colour (RGGB) record for a w x h capture whose good area is the whole frame.
inline PMTRS_STX MakeSavingRecord(int w, int h)
{
    PMTRS_STX rec = MakeCameraRecord();
    rec.siCntPxlsX = static_cast<std::int16_t>(w);
    rec.siCntPxlsY = static_cast<std::int16_t>(h);
    rec.siXBegGood = 0;
    rec.siYBegGood = 0;
    rec.siXEndGood = static_cast<std::int16_t>(w - 1);
    rec.siYEndGood = static_cast<std::int16_t>(h - 1);
    rec.siCameraHbin = 1;
    rec.siCameraVbin = 1;
    rec.siCameraMono = 0;
    return rec;
}

// A frame of 12-bit samples: a smooth gradient with a per-site pattern, so that every tile and
// every colour phase differs.
inline std::vector<std::uint16_t> MakeSavingFrame(int w, int h, unsigned seed = 1)
{
    std::vector<std::uint16_t> s(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s[static_cast<std::size_t>(y) * w + x] =
                static_cast<std::uint16_t>((300 + x * 7 + y * 5 + ((x & 1) + 2 * (y & 1)) * 400 + seed * 37 +
                                            ((x * 31 + y * 17 + static_cast<int>(seed)) % 23)) %
                                           4096);
    return s;
}

class SavingTest : public LXTempDirTest, protected CaptureWindowSlot {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        LXApp& app = wxGetApp();
        m_saved.base = app.m_baseFolder;
        m_saved.data = app.m_dataFolder;
        m_saved.pictures = app.m_picturesFolderName;
        m_saved.raw = app.m_rawFolderName;
        m_saved.tone = app.m_toneFolder;
        m_saved.working = app.m_workingFolder;
        m_saved.thumb = app.m_thumbMaxSize;
        app.m_baseFolder = m_root + "/base/";
        app.m_dataFolder = m_root + "/data/";
        app.m_picturesFolderName = "ZUZozorivo";
        app.m_rawFolderName = "Raw";
        app.m_toneFolder = m_root + "/data/ZP Tone Files/";
        app.m_workingFolder = m_root + "/pictures/";
        app.m_thumbMaxSize = 128;
        MakeDirectories(app.m_baseFolder);
        MakeDirectories(app.m_dataFolder);
        app.CreatePictureList();
        m_window = OpenWindow();
        app.m_frame = m_window;
        // A thread halted by a full disk looks at it again within a few hundredths of a second,
        // so that a test sees several looks, and the saving resume by itself, at once.
        LXSetSavingDiskLookInterval(std::chrono::milliseconds(20));
        LXSetSavingReportObserver([this](const LXSavingThreadData& d) {
            m_reports.push_back({d.text, d.code, d.result ? d.result->failedStep : 0, d.result});
        });
        app.m_statusObserver = [this](int field, const wxString& text) {
            if (field == 7)
                m_status.push_back(text);
        };
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        LXSession().StopSavingThread();
        for (const auto& t : m_threads) {
            t->RequestStop();
            t->Join();
        }
        m_threads.clear();
        EXPECT_TRUE(LXPumpPendingEvents());
        while (LXSavingJob* job = app.PopSavingJob())
            delete job;
        // A saving report may have started a develop run of the saved picture: it ends by itself
        // once its queue is done, later on a slow machine; a thread that never ends fails here.
        EXPECT_TRUE(LXPumpEventsUntil([&] { return app.RegisteredThreadCount() == 0; }, 30000))
            << app.RegisteredThreadCount() << " threads still registered";
        app.ReapEndedThreads();
        LXSetSavingReportObserver(nullptr);
        LXSetSavingFaultInjector(nullptr);
        LXSetFreeDiskProvider(nullptr);
        LXSetSavingDiskLookInterval(std::chrono::seconds(1));
        app.m_statusObserver = nullptr;
        app.m_savingPending = 0;
        app.m_quitAfterSaving = 0;
        app.m_quitAfterDevelop = 0;
        app.m_calibrationCapture = 0;
        app.ClearDevelopQueue();
        app.DestroyPictureList();
        app.m_developImage.Clear();
        app.m_displayImage.Clear();
        app.m_previewImage.Clear();
        app.m_frame = nullptr;
        CloseWindow();
        m_window = nullptr;
        EXPECT_TRUE(LXPumpPendingEvents());
        app.m_baseFolder = m_saved.base;
        app.m_dataFolder = m_saved.data;
        app.m_picturesFolderName = m_saved.pictures;
        app.m_rawFolderName = m_saved.raw;
        app.m_toneFolder = m_saved.tone;
        app.m_workingFolder = m_saved.working;
        app.m_thumbMaxSize = m_saved.thumb;
        LXTempDirTest::TearDown();
    }

    // A job for a w x h capture saved at path (a relative path is under the temporary root);
    // its frame's name holds the calibration folder.
    std::unique_ptr<LXSavingJob> MakeJob(const wxString& path, int w, int h, const PMTRS_STX& rec,
                                         const std::vector<std::uint16_t>& samples,
                                         const wxString& calibrationFolder = wxString())
    {
        auto job = std::make_unique<LXSavingJob>();
        LXpicture& p = job->picture;
        const wxString full = path.StartsWith("/") ? path : TempPath(path);
        EXPECT_TRUE(LXNamePicture(p, full));
        LXheader& header = p.m_header;
        header.Init(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
        header.m_compression = 7;
        header.m_params = LXNewParams(&rec);
        header.m_settingsSize = static_cast<std::int32_t>(kLXfileSettingsSize);
        header.m_exifSize = static_cast<std::int32_t>(kLXexifBlockSize);
        std::strcpy(header.m_make, "Zephra");
        std::strcpy(header.m_model, "Test Back");
        std::strcpy(header.m_exif.m_exifDateTimeOriginal, "2026:01:02 03:04:05");
        header.m_exif.m_exifPixelX = static_cast<std::uint16_t>(w);
        header.m_exif.m_exifPixelY = static_cast<std::uint16_t>(h);
        header.m_exif.m_exifFlash = 9;
        job->params = rec;
        LXimage& image = job->image;
        LXStoreNarrow(image.m_name, calibrationFolder);
        image.m_samplesPerPixel = 1;
        image.m_bits = 16;
        image.m_bytesPerSample = 2;
        image.m_width = static_cast<std::int16_t>(w);
        image.m_height = static_cast<std::int16_t>(h);
        image.m_pixelBytes = static_cast<std::int32_t>(samples.size() * 2);
        image.m_pixels = new std::uint8_t[samples.size() * 2];
        if (!samples.empty())
            std::memcpy(image.m_pixels, samples.data(), samples.size() * 2);
        return job;
    }

    // Pushes a job as the capture handler does.
    // Two captures wait for disk space, and the saving thread is held in a look at the disk again
    // (one of the two off the stack, in its hand) for 300 ms when this returns. The flags live as
    // long as the disk provider that reads them: the test's.
    void HoldALookAtAFullDisk(const char* prefix, std::atomic<bool>& halted, std::atomic<bool>& inLook)
    {
        LXApp& app = wxGetApp();
        const PMTRS_STX rec = MakeSavingRecord(64, 48);
        for (int n = 1; n <= 2; ++n)
            Push(MakeJob(wxString::Format("pictures/%s_%03d.dng", prefix, n), 64, 48, rec, MakeSavingFrame(64, 48)));
        LXSetFreeDiskProvider([held = &halted, looking = &inLook](const wxString&) {
            if (*held && !*looking && wxGetApp().SavingJobCount() == 1) {
                *looking = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            return std::uint64_t{1};
        });
        m_frame->StartSavingThread();
        ASSERT_TRUE(WaitReports(1));
        ASSERT_TRUE(LXSavingWaitsForSpace());
        halted = true;
        for (int i = 0; i < 500 && !inLook; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(inLook) << "the thread did not look at the disk again";
        ASSERT_EQ(app.SavingJobCount(), 1) << "the thread holds one of the two for its look";
    }

    // Pushes a job as the capture handler does.
    void Push(std::unique_ptr<LXSavingJob> job)
    {
        ASSERT_TRUE(wxGetApp().PushSavingJob(job.get()));
        job.release();
        wxGetApp().m_savingPending = 1;
    }

    // Starts a saving thread of this setup directly (no camera is needed for its sensor code).
    std::shared_ptr<LXSaving> StartThread(const LXSavingSetup& setup)
    {
        return StartThread(std::make_shared<LXSaving>(setup));
    }
    std::shared_ptr<LXSaving> StartThread(std::shared_ptr<LXSaving> thread)
    {
        wxGetApp().m_savingRunning = 1;
        EXPECT_TRUE(LXStartThread(thread));
        m_threads.push_back(thread);
        return thread;
    }

    // The setup CreateSavingThread would make from this fixture's application.
    LXSavingSetup Setup() const
    {
        LXSavingSetup s = LXMakeSavingSetup();
        s.colourFolder = m_home + "/.local/share/icc/";
        s.sensorCode.clear();
        s.calibrationFolder.clear();
        s.thumbSide = 128;
        s.paneWidth = 640;
        return s;
    }

    // Stops a thread started here (it saves what waits first) and lets its reports arrive.
    void StopThread(const std::shared_ptr<LXSaving>& thread)
    {
        const std::size_t ends = FinalReports();
        thread->RequestStop();
        thread->Join();
        LXPumpEventsUntil([&] { return FinalReports() > ends; }, 60000);
    }

    std::size_t FinalReports() const
    {
        return static_cast<std::size_t>(
            std::count_if(m_reports.begin(), m_reports.end(), [](const SavingReportSeen& r) { return r.code < 0; }));
    }

    // Runs events until `count` reports have arrived.
    bool WaitReports(std::size_t count, int timeoutMs = 60000)
    {
        return LXPumpEventsUntil([&] { return m_reports.size() >= count; }, timeoutMs);
    }

    wxString LogPath() const { return wxGetApp().m_dataFolder + "LXsaving.txt"; }

    // The menu's capture command (a press): what the main window's handler does, on the
    // stand-in; a fixture with the real window gives the command to its handler.
    virtual void GiveCaptureCommand() { LXSession().Press(LXRigOf(*m_window)); }

    LXMainWindow* m_window = nullptr;
    std::vector<SavingReportSeen> m_reports;
    std::vector<wxString> m_status;
    std::vector<std::shared_ptr<LXSaving>> m_threads;

private:
    struct {
        wxString base, data, pictures, raw, tone, working;
        std::int16_t thumb = 0;
    } m_saved;
};
