// The reception of camera-back captures: a simulated back delivers real frames to the capture
// session (the main window a stand-in without a display), the reception re-queues, describes,
// previews and lists the picture, and the real saving thread writes it. Message boxes, beeps,
// free memory and free disk are recorded or injected. What the window itself does with a
// capture is in CaptureReceptionWindowTest.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/image.h>

#include "ReceptionTestSupport.h"
#include "CaptureTestFiles.h"
#include "common/LXLogRecorder.h"
#include "engine/app/LXApp.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXQuickPreviewThread.h"
#include "ground/platform/LXBeep.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXZpdevSim.h"
#include "formats/processing/LXDarkSelect.h"

// ---------------------------------------------------------------------------------------------
// Queueing

TEST_F(ReceptionTest, QueuedSettingsFollowTheCameraAndTheSwitches)
{
    Connect();
    LXApp& app = wxGetApp();
    PMTRS_STX& params = *zpCurrentParams();
    struct Case {
        const char* name;
        int binning;       // the camera's working binning (0 stands for a record without one)
        std::uint8_t dynamicDark, clamp;
        int diagnostic;    // the ".zep" format
        int triggers;
        int binX;          // expected
        int adaptive, altDark, timed;
    };
    const Case cases[] = {
        {"plain", 1, 0, 0, 0, 0, 1, 0, 0, 1},
        {"binning 0 is 1", 0, 0, 0, 0, 0, 1, 0, 0, 1},
        {"binned 2", 2, 0, 0, 0, 0, 2, 0, 0, 1},
        {"adaptive dark asks the full readout", 1, 1, 0, 0, 0, 1, 1, 0, 1},
        {"clamping asks the full readout", 1, 0, 1, 0, 0, 1, 0, 1, 1},
        {".zep never asks the full readout", 1, 1, 1, 2, 0, 1, 0, 0, 1},
        {"a trigger box times the exposure", 1, 0, 0, 0, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        params.siCameraHbin = static_cast<std::uint8_t>(c.binning);
        params.siCameraVbin = static_cast<std::uint8_t>(c.binning);
        params.siCameraIso = 200;
        app.dynamicDark = c.dynamicDark;
        app.clampOnCapture = c.clamp;
        app.m_diagnosticBits = c.diagnostic;
        app.m_triggerCount = c.triggers;
        m_frame->QueueCapture(false);
        ASSERT_EQ(app.CaptureCount(), 1);
        const LXcaptureSettings& s = app.FirstCapture()->m_settings;
        EXPECT_EQ(LXField(s.m_binX), c.binX);
        EXPECT_EQ(LXField(s.m_binY), c.binX);
        EXPECT_EQ(LXField(s.m_iso), 200);
        EXPECT_EQ(LXField(s.m_adaptiveDark), c.adaptive);
        EXPECT_EQ(LXField(s.m_altDarkMode), c.altDark);
        EXPECT_EQ(LXField(s.m_timedShutter), c.timed);
        EXPECT_EQ(LXField(s.m_received), 0);
        EXPECT_EQ(LXField(s.m_shutterMs), static_cast<std::int32_t>(app.ShutterSpeedMs(app.m_speedCode)));
        // Dropping cancels the waiting capture and empties the list.
        m_frame->DropQueuedCaptures();
        EXPECT_EQ(app.CaptureCount(), 0);
    }
    for (const LXDialogRequest& r : m_dialogs.Requests())
        ADD_FAILURE() << r.caption << ": " << r.text;
}

// ---------------------------------------------------------------------------------------------
// The main road

// A monochrome back's saved picture says what its sensor is: no one-chip colour sensor (EXIF has
// no value for a sensor without colour filters, so "Not defined"). A picture whose IPTC record
// holds nothing carries no IPTC block (not the record version alone); one with a field carries
// it. exiftool judges the files.
TEST_F(ReceptionTest, AMonochromeBacksFilesSayWhatTheSensorIsAndCarryNoEmptyIptc)
{
    LX_REQUIRE_TOOL("exiftool");
    Connect("R9M");
    LXApp& app = wxGetApp();
    const LXiptcMeta kept = app.m_iptcMeta, keptLast = app.m_lastIptcMeta;
    struct Case {
        const char* name;
        const char* city; // the working IPTC set's only field; empty: none
        bool iptc;        // the file carries an IPTC block
    };
    const Case cases[] = {{"no IPTC", "", false}, {"a city", "Oslo", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXiptcMeta meta{};
        std::strcpy(meta.m_city, c.city);
        // The working set, as a capture takes it back before it is described.
        app.m_iptcMeta = app.m_lastIptcMeta = meta;
        CaptureOne();
        const std::string path = Utf8(m_reports.back().text);
        const LXToolResult r = LXRunTool({"exiftool", "-S", "-SensingMethod", "-IPTC:all", path});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("SensingMethod: Not defined"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("ApplicationRecordVersion") != std::string::npos, c.iptc) << r.output;
        EXPECT_EQ(r.output.find("City: Oslo") != std::string::npos, c.iptc) << r.output;
    }
    app.m_iptcMeta = kept;
    app.m_lastIptcMeta = keptLast;
}

TEST_F(ReceptionTest, ABinnedCaptureHalvesItsAreaAndCrop)
{
    Connect();
    LXApp& app = wxGetApp();
    PMTRS_STX& params = *zpCurrentParams();
    params.siCameraHbin = 2;
    params.siCameraVbin = 2;
    params.xCropOff = 100;
    params.yCropOff = 60;
    params.xCropLen = 1000;
    params.yCropLen = 800;
    const int goodX = params.siXBegGood, goodY = params.siYBegGood;
    const int countX = params.siCntPxlsX;
    CaptureOne();
    const LXheader& h = app.GetPicture(0)->m_header;
    EXPECT_EQ(h.m_width, 800);
    EXPECT_EQ(h.m_height, 600);
    EXPECT_EQ(LXField(h.m_imageBytes), 800 * 600 * 2);
    EXPECT_EQ(h.m_cropX, 50);
    EXPECT_EQ(h.m_cropY, 30);
    EXPECT_EQ(h.m_cropWidth, 500);
    EXPECT_EQ(h.m_cropHeight, 400);
    ASSERT_NE(LXField(h.m_params), nullptr);
    EXPECT_EQ(h.m_params->siCameraMono, 1);
    EXPECT_EQ(h.m_params->siCntPxlsX, countX / 2);
    EXPECT_EQ(h.m_params->siXBegGood, goodX / 2);
    EXPECT_EQ(h.m_params->siYBegGood, goodY / 2);
    EXPECT_EQ(h.m_params->siXEndGood, countX / 2 - 1);
}

// ---------------------------------------------------------------------------------------------
// Rulings: pairing, yield, frames never lost

TEST_F(ReceptionTest, TheFrameIsPairedByItsNumberNotByItsPlaceInTheList)
{
    Connect();
    LXApp& app = wxGetApp();
    // A capture of another back (or one cancelled) stands first in the list.
    LXcapture* other = app.NewCapture();
    other->m_settings.m_captureNumber = 31000;
    other->m_settings.m_camera = 1;
    CaptureOne();
    ASSERT_EQ(app.PictureCount(), 1);
    EXPECT_NE(app.GetPicture(0)->m_captureNumber, 31000);
    // The other capture is still there (it was not taken for this frame, nor dropped by the
    // re-queue), and its settings were never touched.
    bool found = false;
    for (const LXcapture& c : *app.m_captures)
        found = found || (c.m_settings.m_captureNumber == 31000 && c.m_settings.m_frame != nullptr &&
                          c.m_settings.m_received == 0);
    EXPECT_TRUE(found);
}

TEST_F(ReceptionTest, AFrameArrivingDuringTheYieldIsReceivedAfterTheFirst)
{
    Connect();
    LXApp& app = wxGetApp();
    // Two frames are reported at once: the second report is delivered while the first
    // reception yields to pending events.
    app.CallAfter([this] { m_frame->OnCaptureReceived(30001); });
    m_frame->OnCaptureReceived(30000);
    // Each reception beeps, then says that a capture was received (unknown numbers: then says
    // nothing more about it): never two beeps before the first reception went on.
    std::vector<std::string> seq;
    const auto told = [&] {
        seq.clear();
        for (const std::string& e : m_events)
            if (e == "beep" || e == "status:Capture Received")
                seq.push_back(e);
        return seq.size() >= 4;
    };
    EXPECT_TRUE(LXPumpEventsUntil(told, 20000));
    EXPECT_TRUE(LXPumpPendingEvents());
    told();
    const std::vector<std::string> expected = {"beep", "status:Capture Received", "beep", "status:Capture Received"};
    EXPECT_EQ(seq, expected);
    m_frame->DropQueuedCaptures();
}

TEST_F(ReceptionTest, AStoppedSavingThreadIsStartedForTheJob)
{
    Connect();
    LXApp& app = wxGetApp();
    m_frame->StopSavingThread();
    ASSERT_EQ(app.m_savingRunning, 0);
    CaptureOne();
    EXPECT_EQ(app.m_savingRunning, 1);
    EXPECT_EQ(SavedReports(), 1u);
    EXPECT_TRUE(wxFileName::FileExists(LXLoadNarrow(app.GetPicture(0)->m_path)));
}

// ---------------------------------------------------------------------------------------------
// Memory, disk and the N-shot continuation (an unknown capture number: the checks alone)

TEST_F(ReceptionTest, MemoryWarningAtExactlyOneByteShort)
{
    Connect();
    LXApp& app = wxGetApp();
    PMTRS_STX& params = *zpCurrentParams();
    params.siCameraHbin = 1;
    params.siCameraVbin = 1;
    const std::uint64_t frame = 1600ull * 1200 * 2;
    struct Case {
        std::uint64_t available;
        bool box;
    };
    for (const Case c : {Case{frame + 2000000, false}, Case{frame + 1999999, true}}) {
        SCOPED_TRACE(c.available);
        m_dialogs.Clear();
        LXSetFreeMemoryProvider([&] { return c.available; });
        m_frame->OnCaptureReceived(29000);
        const auto boxes = Boxes("Memory error");
        ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            const wxString expected =
                wxString("Not enough memory.\n\n") + wxString::Format("Memory available: %16.8f\n", 5.0) +
                wxString::Format("Memory required:  %16.8f", 5.0) + "\n\n" + "Available memory is very low.\n" +
                "There may not be enough available RAM to capture another image.\n" +
                "More RAM may become available after current processing is complete.\n" +
                "Please wait for processing to complete before capturing another image.\n";
            EXPECT_EQ(boxes[0].text, expected);
        }
        m_frame->DropQueuedCaptures();
    }
    EXPECT_EQ(app.PictureCount(), 0);
}

TEST_F(ReceptionTest, DiskWarningBelowTheThresholdOnly)
{
    Connect();
    LXApp& app = wxGetApp();
    app.m_diskSpaceThresholdGB = 2.0;
    struct Case {
        std::uint64_t free;
        bool box;
    };
    for (const Case c : {Case{2ull << 30, false}, Case{(2ull << 30) - 1, true}, Case{1ull << 29, true}}) {
        SCOPED_TRACE(c.free);
        m_dialogs.Clear();
        LXSetFreeDiskProvider([&](const wxString&) { return c.free; });
        m_frame->OnCaptureReceived(29000);
        const auto boxes = Boxes("Warning - Low Disk Space");
        ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(boxes[0].text,
                      wxString::Format("Free disk space remaining - %8.3f GB      ", static_cast<double>(c.free) / 1073741824.0));
        }
        m_frame->DropQueuedCaptures();
    }
    // No warning when it is switched off.
    m_dialogs.Clear();
    app.m_diskSpaceWarning = 0;
    LXSetFreeDiskProvider([](const wxString&) { return std::uint64_t{1}; });
    m_frame->OnCaptureReceived(29000);
    EXPECT_TRUE(Boxes("Warning - Low Disk Space").empty());
}

TEST_F(ReceptionTest, AnNShotRunWithoutShutterQueuesNoCaptureOfItsOwn)
{
    Connect();
    LXApp& app = wxGetApp();
    struct Case {
        const char* name;
        std::uint8_t nshot;
        int step;
        int triggers;
        int queued;
    };
    const Case cases[] = {
        {"single capture", 0, 0, 0, 1},
        {"run started by the runner, no shutter", 1, 1, 0, 0},
        {"run with a trigger box", 1, 2, 1, 1},
        {"table on, first shot", 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.m_useNShotTable = c.nshot;
        LXSession().run.step.stepCount = c.step;
        app.m_triggerCount = c.triggers;
        m_frame->OnCaptureReceived(29000);
        EXPECT_EQ(WaitingCaptures(), c.queued);
        m_frame->DropQueuedCaptures();
    }
    LXSession().run.step.stepCount = 0;
}

TEST_F(ReceptionTest, AFailedPreviewIsToldButThePictureIsListedAndSaved)
{
    Connect();
    LXApp& app = wxGetApp();
    // No thumbnail can be made at size 0: the preview's last step fails.
    app.m_thumbDisplayPercent = 0;
    app.m_thumbSidePanelPercent = 0;
    CaptureOne();
    const auto boxes = Boxes("Capture Error");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "ZephQuick - Problem with : 24 -1");
    ASSERT_EQ(app.PictureCount(), 1);
    EXPECT_EQ(SavedReports(), 1u);
    EXPECT_TRUE(wxFileName::FileExists(LXLoadNarrow(app.GetPicture(0)->m_path)));
}

// ---------------------------------------------------------------------------------------------
// The ".raw" dump

TEST_F(ReceptionTest, TheRawDumpHoldsTheFrameAsDeliveredBesideTheCapture)
{
    Connect();
    LXApp& app = wxGetApp();
    app.saveRawOnCapture = 1;
    PMTRS_STX& params = *zpCurrentParams();
    std::size_t unbinnedBytes = 0;
    for (const int binning : {1, 2}) {
        SCOPED_TRACE(binning);
        params.siCameraHbin = static_cast<std::uint8_t>(binning);
        params.siCameraVbin = static_cast<std::uint8_t>(binning);
        CaptureOne();
        const wxString path = LXLoadNarrow(app.GetPicture(app.PictureCount() - 1)->m_path);
        wxFileName rawName(path);
        rawName.SetExt("raw");
        const std::string dump = ReadBytes(rawName.GetFullPath());
        const std::vector<std::uint16_t> frame = LastFrame();
        ASSERT_EQ(dump.size(), std::size_t(1600 / binning) * (1200 / binning) * 2);
        ASSERT_EQ(dump.size(), frame.size() * 2);
        EXPECT_EQ(std::memcmp(dump.data(), frame.data(), dump.size()), 0);
        // The capture's own file is the saved DNG, not the dump.
        EXPECT_NE(ReadBytes(path).size(), dump.size());
        if (binning == 1)
            unbinnedBytes = dump.size();
        else
            EXPECT_EQ(dump.size() * 4, unbinnedBytes);
    }
}

// ---------------------------------------------------------------------------------------------
// Flats

TEST_F(ReceptionTest, FlatsAreChosenByNumberOrAloneAndTheFlattenedNameFollows)
{
    LXApp& app = wxGetApp();
    struct Case {
        const char* name;
        std::vector<std::string> files;  // in the flats folder; "-" for no folder at all
        const char* capture;
        bool flatten;
        bool result;
        const char* flats;       // chosen
        const char* flattened;   // recorded flattened name
        bool box;
    };
    const Case cases[] = {
        {"one file, any number", {"flat_912.tif"}, "shot_007.dng", true, true, "flat_912.tif", "shot_007_F.dng", false},
        {"several, by number", {"flat_006.tif", "flat_007.tif", "flat_008.dng"}, "shot_007.dng", true, true,
         "flat_007.tif", "shot_007_F.dng", false},
        {"several, none numbered alike", {"flat_001.tif", "flat_002.tif"}, "shot_007.dng", true, false, "", "", true},
        {"empty folder", {}, "shot_007.dng", true, false, "", "", false},
        {"no folder", {"-"}, "shot_007.dng", true, false, "", "", false},
        {"not flattened", {"flat_007.tif"}, "shot_007.dng", false, true, "", "", false},
        {"a .zep capture keeps its name", {"flat_007.tif"}, "shot_007.zep", true, false, "flat_007.tif", "", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.Clear();
        const wxString folder = TempPath(wxString::Format("flats%d", ++n));
        if (c.files.empty() || c.files[0] != "-") {
            MakeDirectories(folder + "/");
            for (const std::string& f : c.files)
                std::ofstream(LXPathBytes(folder + "/" + wxString::FromUTF8(f))) << "x";
        }
        LXcapture* capture = app.NewCapture();
        ASSERT_TRUE(LXNamePicture(capture->m_picture, Base() + c.capture));
        LXfileSettings& fs = capture->m_picture.m_header.m_fileSettings;
        fs.m_flattenOnCapture = c.flatten ? 1 : 0;
        LXStoreNarrow(fs.flats.flatsFolderPath, folder);
        LXSession().run.capture = capture;
        EXPECT_EQ(m_frame->ZephFlatten(), c.result);
        LXSession().run.capture = nullptr;
        EXPECT_EQ(LXLoadNarrow(fs.flats.m_flatsFile), c.flats);
        EXPECT_EQ(LXLoadNarrow(fs.flats.flattenedFileName), c.flattened);
        // The flats-missing flag stays set until a flats file is chosen.
        EXPECT_EQ(fs.flats.m_flattenMatch, std::string(c.flats).empty() ? 1 : 0);
        const auto boxes = Boxes("Flats file assignment");
        ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(boxes[0].text, wxString::Format("Flats file not found for\n%s\n\nin folder\n%s", c.capture, folder));
        }
        app.ClearCaptures();
    }
}

// ---------------------------------------------------------------------------------------------
// The K746 sensor with clamping on

TEST_F(ReceptionTest, AK746CaptureWithClampingIsPreviewedFromItsActiveAreaWithoutAClampBox)
{
    Connect("R746");
    LXApp& app = wxGetApp();
    app.clampOnCapture = 1;
    // Unnamed, so that no saved picture replaces the preview in the view while it is looked at.
    LXStoreNarrow(app.m_lastFileSettings.fileBaseName, wxString('n', 60));
    m_frame->QueueCapture(true);
    // Listed, and its preview shown (it is made on the preview thread).
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.PictureCount() > 0 && LXQuickPreviewsPending() == 0; }, 120000));
    EXPECT_TRUE(Boxes("Clamping Error").empty());
    EXPECT_TRUE(Boxes("Capture Error").empty());

    const LXpicture& picture = *app.GetPicture(0);
    ASSERT_EQ(picture.m_header.m_width, 4008);
    ASSERT_EQ(picture.m_header.m_height, 2672);
    const std::vector<std::uint16_t> frame = LastFrame();
    ASSERT_EQ(frame.size(), std::size_t(4096) * 2703) << "clamping asks for the full readout";
    const PMTRS_STX& rec = *picture.m_header.m_params;
    ASSERT_LE(rec.siXtaps * rec.siYtaps, 1);
    const LXimage& s = app.m_developImage;
    ASSERT_EQ(s.m_width, 4008);
    ASSERT_GE(LXField(s.m_pixelBytes), 4008 * 2672 * 2);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{4007, 0}, std::pair{2000, 1300}, std::pair{4007, 2671}}) {
        const int raw = frame[std::size_t(y + 15) * 4096 + x + 44];
        const int expected = std::max(raw - rec.siLit4095LvlDark, 0);
        EXPECT_EQ(s.Samples16()[std::size_t(y) * 4008 + x], expected) << x << "," << y;
    }
}

// A back without a larger readout (its full size is 0 x 0) takes its own frame when adaptive dark
// asks for the full readout: a Triple-Shot's frames used to be made 0 x 0, and every shot opened
// "Capture of 0 samples is smaller than its 3072x2048 picture: gain and flaws skipped".
TEST_F(ReceptionTest, AdaptiveDarkOnABackWithoutALargerReadoutTakesItsOwnFrame)
{
    Connect("R9M");
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    app.dynamicDark = 1;
    app.m_useNShotTable = 1;
    runState.tripleShot = 1;
    runState.nshotActive = 1;
    LXLogRecorder log;
    for (int shot = 1; shot <= 3; ++shot) {
        SCOPED_TRACE(shot);
        TakeTripleShot(shot);
        ASSERT_TRUE(LXPumpPendingEvents());
        EXPECT_EQ(LastFrame().size(), std::size_t(3072) * 2048);
    }
    app.dynamicDark = 0;
    ASSERT_EQ(app.PictureCount(), 1);
    const LXpicture& picture = *app.GetPicture(0);
    EXPECT_EQ(picture.m_header.m_width, 3072);
    EXPECT_EQ(picture.m_header.m_height, 2048);
    EXPECT_EQ(log.BoxTexts(), std::vector<std::string>{});
    EXPECT_TRUE(Boxes("Capture Error").empty());
}

// ---------------------------------------------------------------------------------------------
// Triple-Shot

TEST_F(ReceptionTest, ATripleShotKeepsOnePictureAndWritesOne48BitDng)
{
    Connect();
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    app.m_useNShotTable = 1;
    runState.tripleShot = 1;
    runState.nshotActive = 1;
    for (int shot = 1; shot <= 3; ++shot) {
        SCOPED_TRACE(shot);
        TakeTripleShot(shot);
        EXPECT_EQ(app.PictureCount(), 1);
        // The reception's own queued calls run before the next shot.
        ASSERT_TRUE(LXPumpPendingEvents());
    }
    EXPECT_EQ(runState.nshotActive, 0);
    EXPECT_EQ(LXSession().run.step.stepCount, 0);
    EXPECT_EQ(LXField(app.m_tripleImage.m_colourPixels), nullptr) << "the combined samples are released after saving";
    EXPECT_EQ(app.SavingJobCount(), 0);
    EXPECT_EQ(SavedReports(), 0u) << "a Triple-Shot is saved on the GUI thread, not by the saving thread";
    EXPECT_TRUE(Boxes("SAVING FAILED").empty());

    const LXpicture& picture = *app.GetPicture(0);
    EXPECT_EQ(picture.m_header.m_bitsPerPixel, 48);
    EXPECT_EQ(picture.m_header.m_samplesPerPixel, 3);
    ASSERT_NE(LXField(picture.m_header.m_params), nullptr);
    EXPECT_EQ(picture.m_header.m_params->shotTotal, 3);
    EXPECT_EQ(picture.m_header.m_params->shotCount, 3);
    const wxString path = LXLoadNarrow(picture.m_path);
    ASSERT_TRUE(wxFileName::FileExists(path)) << path;
    LXKeepTestFile(path, "triple_shot.dng");
    EXPECT_GE(ReadBytes(path).size(), std::size_t(1600) * 1200 * 6 / 4) << "three planes of samples";

    // The three outside readers judge the file side by side.
    std::future<LXToolResult> tiffinfo, exiftool, rawIdentify;
    if (LXHaveTool("tiffinfo"))
        tiffinfo = RunToolAside({"tiffinfo", Utf8(path)});
    if (LXHaveTool("exiftool"))
        exiftool = RunToolAside({"exiftool", "-validate", "-warning", "-a", Utf8(path)});
    if (LXHaveTool("raw-identify"))
        rawIdentify = RunToolAside({"raw-identify", "-v", Utf8(path)});
    if (tiffinfo.valid()) {
        const LXToolResult r = tiffinfo.get();
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("Samples/Pixel: 3"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("Bits/Sample: 16"), std::string::npos) << r.output;
    }
    if (exiftool.valid()) {
        const LXToolResult r = exiftool.get();
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output.find("Error"), std::string::npos) << r.output;
    }
    if (rawIdentify.valid()) {
        const LXToolResult r = rawIdentify.get();
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output.find("Cannot decode"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Unsupported"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("Raw colors: 3"), std::string::npos) << r.output;
    }
}
