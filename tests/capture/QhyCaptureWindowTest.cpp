// QHYCCD captures on the main window: a request through the N-shot runner's call ends in a listed
// picture and a TIFF file that outside readers accept; refusals and failures leave the capture
// list and the run's count right; a picture closed, the folder re-read or the camera replaced
// while a save waits changes nothing the save uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include <wx/dir.h>
#include <wx/filename.h>

#include "CaptureTestFiles.h"
#include "QhyWindowSupport.h"
#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXRunCapture.h"
#include "engine/capture/QHYCaptureData.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXQhySdk.h"

namespace {

class QhyCaptureWindow : public QhyWindowTest {
protected:
    // Saves reported to the window.
    std::size_t Saved() const { return StatusCount("Capture Saved"); }

    // The path of every file under the capture folder.
    std::vector<wxString> CaptureFiles() const
    {
        wxArrayString files;
        if (wxFileName::DirExists(Base()))
            wxDir::GetAllFiles(Base(), &files);
        std::vector<wxString> out(files.begin(), files.end());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::size_t StatusCount(const wxString& text) const
    {
        return static_cast<std::size_t>(std::count(m_status.begin(), m_status.end(), text));
    }
};

}  // namespace

TEST_F(QhyCaptureWindow, ARequestEndsInAListedPictureAndAValidTiff)
{
    LogRecorder log;
    Register(SmallQhy("QHY294M-11", 96, 64));
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    app.m_qhyCamera->record.params.siCameraIso = 200;
    runState.nshotTotal = 1;
    runState.nshotTaken = 1;
    runState.nshotSaved = 0;
    ASSERT_TRUE(LXQHYRequestCapture(*m_frame, 20));
    EXPECT_EQ(app.CaptureCount(), 1);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return Saved() == 1; }, 30000));
    EXPECT_EQ(app.CaptureCount(), 0);
    ASSERT_EQ(app.PictureCount(), 1);
    LXpicture* picture = app.GetPicture(0);
    EXPECT_EQ(static_cast<LXimage*>(picture->m_frameImage), nullptr) << "the list keeps no raw frame after the save";
    EXPECT_EQ(picture->m_header.m_width, 48);
    EXPECT_EQ(picture->m_header.m_height, 32);
    EXPECT_EQ(m_beeps, 1);
    EXPECT_GE(StatusCount("Capture Received"), 1u);
    EXPECT_TRUE(log.Texts("error").empty());

    const std::vector<wxString> files = CaptureFiles();
    ASSERT_EQ(files.size(), 1u);
    const wxString path = files[0];
    EXPECT_EQ(path, LXLoadNarrow(picture->m_path));
    EXPECT_EQ(runState.nshotSaved, 1) << "the saved shot is counted";
    LXKeepTestFile(path, "qhy_capture.tif");

    // The samples are the camera's, unchanged.
    const std::vector<std::uint8_t> written = LXQhyLastSingleFrame(m_id);
    ASSERT_EQ(written.size(), 48u * 32u * 2u);
    LXpicture reread;
    ASSERT_TRUE(LXNamePicture(reread, path));
    std::vector<std::uint16_t> samples(48 * 32);
    ASSERT_EQ(wxGetApp().FileServices().ReadRawData(&reread, samples.data(), samples.size() * 2), 0);
    EXPECT_EQ(std::memcmp(samples.data(), written.data(), written.size()), 0);

    // The outside readers judge the file side by side.
    const std::string file(path.utf8_str());
    std::future<LXToolResult> tiffinfo, exiftool, identify;
    if (LXHaveTool("tiffinfo"))
        tiffinfo = RunToolAside({"tiffinfo", file});
    if (LXHaveTool("exiftool"))
        exiftool = RunToolAside({"exiftool", "-validate", "-warning", "-a", file});
    if (LXHaveTool("identify"))
        identify = RunToolAside({"identify", "-format", "%w %h %z %[channels]", file});
    if (tiffinfo.valid()) {
        const LXToolResult info = tiffinfo.get();
        EXPECT_EQ(info.exitCode, 0) << info.output;
        EXPECT_NE(info.output.find("Image Width: 48 Image Length: 32"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("Bits/Sample: 16"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("Samples/Pixel: 1"), std::string::npos) << info.output;
    }
    if (exiftool.valid()) {
        const LXToolResult check = exiftool.get();
        EXPECT_EQ(check.exitCode, 0) << check.output;
        EXPECT_NE(check.output.find("Validate"), std::string::npos) << check.output;
        EXPECT_EQ(check.output.find("Error"), std::string::npos) << check.output;
    }
    if (identify.valid()) {
        const LXToolResult id = identify.get();
        EXPECT_EQ(id.exitCode, 0) << id.output;
        EXPECT_EQ(id.output.substr(0, 8), "48 32 16") << id.output;
        EXPECT_NE(id.output.find("gray"), std::string::npos) << id.output;
    }
}

// A monochrome QHYCCD camera's TIFF says what its sensor is (no one-chip colour sensor: EXIF's
// "Not defined"), and without IPTC data it carries no IPTC block. exiftool judges.
TEST_F(QhyCaptureWindow, AMonochromeCamerasTiffSaysWhatTheSensorIs)
{
    LX_REQUIRE_TOOL("exiftool");
    Register(SmallQhy("QHY600M-12", 96, 64));
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    app.m_iptcMeta = app.m_lastIptcMeta = LXiptcMeta{};
    runState.nshotTotal = 1;
    runState.nshotTaken = 1;
    ASSERT_TRUE(LXQHYRequestCapture(*m_frame, 20));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return Saved() == 1; }, 30000));
    const std::vector<wxString> files = CaptureFiles();
    ASSERT_EQ(files.size(), 1u);
    const LXToolResult r =
        LXRunTool({"exiftool", "-S", "-SensingMethod", "-IPTC:all", std::string(files[0].utf8_str())});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("SensingMethod: Not defined"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("ApplicationRecordVersion"), std::string::npos) << r.output;
}

TEST_F(QhyCaptureWindow, RefusalsAndFailuresLeaveTheCaptureListAndCountTheShot)
{
    LogRecorder log;
    Register(SmallQhy("QHY294M-12", 96, 64));
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;

    // During a live stream a request only tells the user.
    m_frame->m_qhyCapture = std::make_unique<QHYCaptureData>(*app.GetQHYCamera());
    m_frame->m_qhyCapture->m_live = true;
    EXPECT_FALSE(LXQHYRequestCapture(*m_frame, 20));
    EXPECT_EQ(app.CaptureCount(), 0);
    EXPECT_EQ(log.Texts("message"), (std::vector<std::string>{"Please stop the live preview before capturing."}));
    m_frame->m_qhyCapture->m_live = false;

    // A refused exposure: logged, the capture removed, the shot counted as lost.
    LXQhyUpdateDevice(m_id, [](LXQhyDevice& d) {
        d.failCall = "ExpQHYCCDSingleFrame";
        d.failCode = 5;
        d.failTimes = 1;
    });
    runState.nshotTotal = 1;
    runState.nshotTaken = 1;
    runState.nshotSaved = 0;
    runState.nshotActive = 1;
    ASSERT_TRUE(LXQHYRequestCapture(*m_frame, 20));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return !log.Texts("error").empty(); }, 30000));
    EXPECT_EQ(log.Texts("error"), (std::vector<std::string>{"QHY capture failed: QHY error starting exposure of 20ms: 5"}));
    EXPECT_EQ(app.CaptureCount(), 0);
    EXPECT_EQ(runState.nshotTaken, 0) << "the lost shot is counted off";
    EXPECT_EQ(app.PictureCount(), 0);

    // A frame whose size differs from the camera's record: both errors in order, nothing listed.
    LXQhyUpdateDevice(m_id, [](LXQhyDevice& d) { d.width = 80; });
    ASSERT_TRUE(LXQHYRequestCapture(*m_frame, 20));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return log.Texts("error").size() == 3; }, 30000));
    const std::vector<std::string> errors = log.Texts("error");
    EXPECT_EQ(errors[1], "Captured image size does not match expected size (80x6416 vs 96x6416).");
    EXPECT_EQ(errors[2], "Please  try disconnecting and reconnecting the camera, and try again.");
    EXPECT_EQ(app.CaptureCount(), 0);
    EXPECT_EQ(app.PictureCount(), 0);
    EXPECT_TRUE(CaptureFiles().empty());
}

TEST_F(QhyCaptureWindow, AColourFrameIsRefusedForItsSize)
{
    LogRecorder log;
    LXQhyDevice colour = SmallQhy("QHY268C-13", 40, 30);
    colour.channels = 3;
    Register(colour);
    LXApp& app = wxGetApp();
    ASSERT_TRUE(LXQHYRequestCapture(*m_frame, 20));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return log.Texts("error").size() == 2; }, 30000));
    EXPECT_EQ(log.Texts("error")[0], "Captured image size does not match expected size (40x3016 vs 40x3016).");
    EXPECT_EQ(app.CaptureCount(), 0);
    EXPECT_EQ(app.PictureCount(), 0);
    EXPECT_TRUE(CaptureFiles().empty());
}

TEST_F(QhyCaptureWindow, AFailedSaveClearsTheStatusAndCountsTheShot)
{
    LogRecorder log;
    Register(SmallQhy("QHY294M-14", 96, 64));
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    runState.nshotTotal = 1;
    runState.nshotTaken = 1;
    runState.nshotSaved = 0;
    runState.nshotActive = 1;
    // The disk is full when the worker writes.
    LXSetFreeDiskProvider([](const wxString&) { return std::uint64_t{0}; });
    ASSERT_TRUE(LXQHYRequestCapture(*m_frame, 20));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return !log.Texts("error").empty(); }, 30000));
    const std::string error = log.Texts("error")[0];
    EXPECT_TRUE(std::regex_match(error, std::regex("Failed to save captured image: Failed to save TIFF file to .*\\.tif")))
        << error;
    ASSERT_FALSE(m_status.empty());
    EXPECT_EQ(m_status.back(), "");
    EXPECT_EQ(runState.nshotTaken, 0);
    EXPECT_EQ(Saved(), 0u);
    ASSERT_EQ(app.PictureCount(), 1) << "the picture stays listed";
    EXPECT_EQ(static_cast<LXimage*>(app.GetPicture(0)->m_frameImage), nullptr);
}

TEST_F(QhyCaptureWindow, SavesWaitingBehindACaptureSurviveTheirPictureAndTheCamera)
{
    LogRecorder log;
    Register(SmallQhy("QHY294M-15", 96, 64));
    LXApp& app = wxGetApp();
    // The first capture is taken while a long second one and a third wait; its save queues
    // behind them. The long exposure lasts seconds of real time, so that the test sees it start
    // on a slow machine too.
    ASSERT_TRUE(LXQHYRequestCapture(*m_frame, 20));
    ASSERT_TRUE(LXQHYRequestCapture(*m_frame, 60000));
    ASSERT_TRUE(LXQHYRequestCapture(*m_frame, 20));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.PictureCount() == 1; }, 30000));
    ASSERT_TRUE(LXPumpEventsUntil(
        [&] {
            const auto calls = LXQhyCallLog(m_id);
            return std::count(calls.begin(), calls.end(), "ExpQHYCCDSingleFrame") == 2;
        },
        30000));
    {
        // Device time stands still while the listed picture is closed: the exposure and the save
        // behind it wait for sure.
        LXDeviceClockHold exposing;
        EXPECT_EQ(Saved(), 0u);
        app.DestroyPictureList();
        app.CreatePictureList();
        LXQhyAddDevice(SmallQhy("QHY294M-16", 96, 64));
        // The rest of the exposure passes quickly once the clock goes on.
        LXSetDeviceClockSpeed(1000);
    }

    // The camera is replaced while the save waits (its worker is retired once the running
    // exposure has ended).
    app.SetQHYCamera(LXOpenSimulatedQhy("QHY294M-16"));
    EXPECT_EQ(m_frame->m_qhyCapture, nullptr) << "the worker was retired before the camera changed";

    // The queued capture left the list at once; the running capture and the save came back.
    ASSERT_TRUE(LXPumpEventsUntil([&] { return Saved() == 2; }, 30000))
        << ::testing::PrintToString(m_status) << ::testing::PrintToString(log.Texts("error"));
    EXPECT_EQ(CaptureFiles().size(), 2u);
    EXPECT_EQ(app.CaptureCount(), 0);
    const std::vector<std::string> errors = log.Texts("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "QHY capture failed: the QHYCCD camera was released before the exposure");
}

TEST_F(QhyCaptureWindow, ASaveWaitingWhileTheFolderIsReadAgainWritesItsFile)
{
    LogRecorder log;
    Register(SmallQhy("QHY294M-17", 96, 64));
    LXApp& app = wxGetApp();
    // The long exposure lasts seconds of real time, so that the test sees the save wait behind
    // it on a slow machine too.
    ASSERT_TRUE(LXQHYRequestCapture(*m_frame, 20));
    ASSERT_TRUE(LXQHYRequestCapture(*m_frame, 60000));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.PictureCount() == 1; }, 30000));
    {
        // Device time stands still while the folder is read again: the save waits for sure.
        LXDeviceClockHold exposing;
        ASSERT_EQ(Saved(), 0u) << "the first save waits behind the long exposure";

        // The capture folder becomes the working folder and is read again: the listed record of
        // the waiting save is replaced by the records of the files on disk.
        app.CloseAllPictures();
        app.m_workingFolder = Base();
        app.ListPictureFiles();
        // The rest of the exposure passes quickly once the clock goes on.
        LXSetDeviceClockSpeed(1000);
    }
    ASSERT_TRUE(LXPumpEventsUntil([&] { return Saved() == 2; }, 30000));
    EXPECT_EQ(CaptureFiles().size(), 2u);
    EXPECT_TRUE(log.Texts("error").empty()) << ::testing::PrintToString(log.Texts("error"));
    for (std::int32_t i = 0; i < app.PictureCount(); ++i)
        EXPECT_EQ(static_cast<LXimage*>(app.GetPicture(i)->m_frameImage), nullptr);
}

// A QHYCCD capture shows the scene the camera saw: ImageMagick reads from the saved TIFF the
// samples the camera delivered, and they are the simulated chart (its grey ramp, lines and mid
// grey at the camera's exposure) with no more than the camera's noise on top.
TEST_F(QhyCaptureWindow, ASavedCaptureHoldsTheSceneAsAnOutsideReaderSeesIt)
{
    LX_REQUIRE_TOOL("convert");
    Register(SmallQhy("QHY294M-TRUTH", 480, 320));
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    runState.nshotTotal = 1;
    runState.nshotTaken = 1;
    runState.nshotSaved = 0;
    const int ms = 100;
    ASSERT_TRUE(LXQHYRequestCapture(*m_frame, ms));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return Saved() == 1; }, 30000));
    const std::vector<wxString> files = CaptureFiles();
    ASSERT_EQ(files.size(), 1u);
    LXKeepTestFile(files[0], "truth_qhy.tif");

    const wxString pgm = TempPath("qhy.pgm");
    const LXToolResult r = LXRunTool({"convert", std::string(files[0].utf8_str()), "-depth", "16",
                                      std::string(("pgm:" + pgm).utf8_str())});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    int w = 0, h = 0;
    std::vector<std::uint16_t> saved;
    ASSERT_TRUE(LXReadPgm16(pgm, w, h, saved)) << r.output;
    const LXpicture& picture = *app.GetPicture(0);
    ASSERT_EQ(w, picture.m_header.m_width);
    ASSERT_EQ(h, picture.m_header.m_height);

    const std::vector<std::uint8_t> delivered = LXQhyLastSingleFrame(m_id);
    ASSERT_EQ(delivered.size(), saved.size() * 2);
    ExpectTheCamerasScene(saved, delivered, w, h, ms);
}
