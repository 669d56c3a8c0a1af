// The QHYCCD capture run driven through the capture session without a display: the test owns the
// worker slot a window would own and passes each posted outcome on to the run's next step, as the
// window does. A capture ends in a listed, shown and saved picture whose file holds the simulated
// camera's scene; refused frames and failed exposures are abandoned with their messages and their
// shots counted; a view that comes back after its owner went abandons its capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <wx/dir.h>
#include <wx/filename.h>

#include "QhyTestSupport.h"
#include "SavingTestSupport.h"
#include "common/LXCaptureFileSettings.h"
#include "common/LXQhyTestCamera.h"
#include "common/LXTestSupport.h"
#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXQhyCaptureRun.h"
#include "engine/capture/QHYCaptureData.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXBeep.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXQhySdk.h"
#include "ground/platform/LXSystem.h"

namespace {

class QhyEngineRun : public QhySessionTest<SavingTest> {
protected:
    void SetUp() override
    {
        QhySessionTest<SavingTest>::SetUp();
        LXRunState& runState = LXSession().runState;
        runState.nshotTotal = 1;
        runState.nshotTaken = 1;
        runState.nshotSaved = 0;
    }

    void TearDown() override
    {
        // The owner goes: the workers retire (what they still post finds no owner), then the
        // camera goes.
        m_ownerHere = false;
        LXSession().qhy.Retire(m_worker);
        EXPECT_TRUE(LXPumpPendingEvents());
        m_worker.reset();
        EXPECT_TRUE(LXPumpPendingEvents());
        QhySessionTest<SavingTest>::TearDown();
    }

    // A capture requested of the session's QHYCCD run; each outcome the workers post goes on to
    // the run's next step while the owner is here (a view that comes back once it has gone is
    // handed to the run without a worker).
    bool Request(std::uint32_t exposureMs)
    {
        return LXSession().qhy.Request(m_worker, *wxGetApp().GetQHYCamera(), exposureMs,
                                       [this](LXcapture* capture, const std::string& error) {
                                           if (m_ownerHere)
                                               Receive(capture, error);
                                       });
    }
    void Receive(LXcapture* capture, const std::string& error)
    {
        LXSession().qhy.Receive(capture, error, [this](const std::shared_ptr<LXQhyViewJob>& job) {
            if (m_goneBeforeView)
                m_ownerHere = false;
            LXSession().qhy.List(m_ownerHere ? &m_worker : nullptr, job,
                                 [this](const std::shared_ptr<QHYSaveJob>& saved, const std::string& text) {
                                     if (m_ownerHere)
                                         LXSession().qhy.Saved(saved, text);
                                 });
        });
    }

    std::size_t StatusCount(const wxString& text) const
    {
        return static_cast<std::size_t>(std::count(m_status.begin(), m_status.end(), text));
    }
    std::vector<wxString> CaptureFiles() const
    {
        wxArrayString files;
        if (wxFileName::DirExists(Base()))
            wxDir::GetAllFiles(Base(), &files);
        return {files.begin(), files.end()};
    }

    std::unique_ptr<QHYCaptureData> m_worker;
    bool m_ownerHere = true;
    bool m_goneBeforeView = false;
};

}  // namespace

// The whole road without a window: the frame is received, copied and viewed off the GUI thread,
// listed, shown (the notice), saved as TIFF and reported; the file holds the camera's samples,
// which are the simulated chart under the camera's noise; the view's images hold the picture.
TEST_F(QhyEngineRun, ACaptureIsListedShownAndSavedWithTheCamerasScene)
{
    LogRecorder log;
    Register(SmallQhy("QHY294M-RUN", 480, 320));
    LXApp& app = wxGetApp();
    const int ms = 100;
    ASSERT_TRUE(Request(ms));
    EXPECT_EQ(app.CaptureCount(), 1);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return StatusCount("Capture Saved") == 1; }, 30000))
        << ::testing::PrintToString(log.Texts("error"));
    EXPECT_TRUE(log.Texts("error").empty()) << ::testing::PrintToString(log.Texts("error"));
    EXPECT_EQ(m_beeps, 1);
    EXPECT_EQ(StatusCount("Capture Received"), 1u);
    EXPECT_EQ(app.CaptureCount(), 0);
    ASSERT_EQ(app.PictureCount(), 1);
    const LXpicture& picture = *app.GetPicture(0);
    EXPECT_EQ(static_cast<LXimage*>(picture.m_frameImage), nullptr) << "the list keeps no raw frame after the save";
    EXPECT_NE(LXField(picture.m_thumbnail), nullptr) << "the view worker's thumbnail reaches the listed picture";
    EXPECT_EQ(std::count(m_frame->m_calls.begin(), m_frame->m_calls.end(), "ShowPicture"), 1);
    EXPECT_EQ(LXSession().runState.nshotSaved, 1) << "the saved file was reported and its shot counted";

    const std::vector<wxString> files = CaptureFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], LXLoadNarrow(picture.m_path));
    const int w = picture.m_header.m_width, h = picture.m_header.m_height;
    ASSERT_EQ(w, 480);
    ASSERT_EQ(h, 320);

    const std::vector<std::uint8_t> delivered = LXQhyLastSingleFrame(m_id);
    ASSERT_EQ(delivered.size(), static_cast<std::size_t>(w) * h * 2);
    // The shown picture's full-size image is the frame the camera delivered.
    ASSERT_EQ(LXField(app.m_developImage.m_pixelBytes), static_cast<std::int32_t>(delivered.size()));
    EXPECT_EQ(std::memcmp(app.m_developImage.m_pixels, delivered.data(), delivered.size()), 0);
    EXPECT_GT(LXField(app.m_displayImage.m_width), 0) << "the view was put in place";

    LXpicture reread;
    ASSERT_TRUE(LXNamePicture(reread, files[0]));
    std::vector<std::uint16_t> saved(static_cast<std::size_t>(w) * h);
    ASSERT_EQ(app.FileServices().ReadRawData(&reread, saved.data(), saved.size() * 2), 0);
    ExpectTheCamerasScene(saved, delivered, w, h, ms);
}

// A capture the run cannot list is abandoned: its messages in order, the capture list empty, no
// picture and no file, the run's shot counted off, nothing shown.
TEST_F(QhyEngineRun, ACaptureThatCannotBeListedIsAbandonedWithItsMessages)
{
    struct Case {
        const char* name;
        void (*change)(LXQhyDevice&);
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {"refused exposure",
         [](LXQhyDevice& d) {
             d.failCall = "ExpQHYCCDSingleFrame";
             d.failCode = 5;
             d.failTimes = 1;
         },
         {"QHY capture failed: QHY error starting exposure of 20ms: 5"}},
        {"frame of another size", [](LXQhyDevice& d) { d.width = 80; },
         {"Captured image size does not match expected size (80x6416 vs 96x6416).",
          "Please  try disconnecting and reconnecting the camera, and try again."}},
    };
    LXApp& app = wxGetApp();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogRecorder log;
        Register(SmallQhy("QHY294M-AB" + std::to_string(++n), 96, 64));
        LXQhyUpdateDevice(m_id, c.change);
        LXRunState& runState = LXSession().runState;
        runState.nshotActive = 1;
        runState.nshotTotal = 1;
        runState.nshotTaken = 1;
        runState.nshotSaved = 0;
        m_frame->m_calls.clear();
        ASSERT_TRUE(Request(20));
        ASSERT_TRUE(LXPumpEventsUntil([&] { return log.Texts("error").size() >= c.errors.size(); }, 30000));
        EXPECT_TRUE(LXPumpPendingEvents());
        EXPECT_EQ(log.Texts("error"), c.errors);
        EXPECT_EQ(app.CaptureCount(), 0);
        EXPECT_EQ(app.PictureCount(), 0);
        EXPECT_EQ(runState.nshotTaken, 0) << "the lost shot is counted off";
        EXPECT_TRUE(CaptureFiles().empty());
        EXPECT_EQ(std::count(m_frame->m_calls.begin(), m_frame->m_calls.end(), "ShowPicture"), 0);
        // The next case's camera gets a worker of its own.
        LXSession().qhy.Retire(m_worker);
        EXPECT_TRUE(LXPumpPendingEvents());
        app.SetQHYCamera(nullptr);
    }
}

// A view made after its owner went (the window closed while the frame was copied) is not listed:
// the capture leaves the capture list with its frame and the shot is counted off.
TEST_F(QhyEngineRun, AViewThatComesBackAfterItsOwnerWentAbandonsTheCapture)
{
    LogRecorder log;
    Register(SmallQhy("QHY294M-GONE", 96, 64));
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    runState.nshotActive = 1;
    m_goneBeforeView = true;
    ASSERT_TRUE(Request(20));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return !m_ownerHere; }, 30000));
    EXPECT_TRUE(LXPumpPendingEvents());
    EXPECT_EQ(StatusCount("Capture Received"), 1u);
    EXPECT_EQ(app.CaptureCount(), 0);
    EXPECT_EQ(app.PictureCount(), 0);
    EXPECT_EQ(runState.nshotTaken, 0);
    EXPECT_TRUE(CaptureFiles().empty());
    EXPECT_TRUE(log.Texts("error").empty());
}
