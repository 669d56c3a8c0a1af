// Standard dark frames of the camera backs: the file names of the calibration files, the two
// dark capture commands, the averaged synchronous capture, the written dark file and its
// failures, and the Triple-Shot readers of the dark and gain files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "CalibrationTestSupport.h"
#include "MainWindowFixture.h"
#include "common/LXLogRecorder.h"
#include "engine/capture/LXCaptureSession.h"
#include "ground/records/LXPictureRecords.h"
#include "engine/capture/LXDarkSeries.h"

namespace {

wxCommandEvent Command(int id)
{
    return wxCommandEvent(wxEVT_MENU, id);
}

}  // namespace

// The dark and gain captures are the main window's: the real window takes the stand-in's place.
class DarkCaptureTest : public OnMainWindow<CalibrationTest> {
protected:
    // The active area's origin and the full readout's size, as the connection stores them in the
    // notes of a large sensor's record.
    void StoreConnectionNotes()
    {
        const std::string code = zpRecordSensorCode(Record());
        if (code != "K0" && code != "K4")
            return;
        const LXZpSimModel& m = *LXZpSimFindModel(code);
        const std::int32_t values[4] = {m.activeX, m.activeY, m.fullWidth, m.fullHeight};
        char* notes[4] = {Params().achNoteA, Params().achNoteB, Params().achNoteC, Params().achNoteD};
        for (int i = 0; i < 4; ++i)
            std::memcpy(notes[i], &values[i], 4);
    }
};

// Dark, signature and gain names of a camera: serial, binning, ISO / 100 and the exposure of the
// last capture in at least five digits; "c.tif" while clamping on capture.
TEST_F(DarkCaptureTest, CalibrationFileNamesFollowTheCamerasSettings)
{
    wxString path;
    EXPECT_FALSE(m_frame->BuildDarkFileName(path, false));
    EXPECT_FALSE(m_frame->BuildGainFileName(path));
    EXPECT_TRUE(path.empty());

    // A back opened but never connected has no parameter folder: no calibration file has a
    // place (none is ever written into the file-system root), and a dark is not captured.
    ASSERT_GE(LXZpSimAttach("R746", "5678"), 0);
    ASSERT_EQ(zpOpenCamera(), 0);
    ASSERT_EQ(zpDeviceRecord(0)->paramFolder[0], 0);
    EXPECT_FALSE(m_frame->BuildDarkFileName(path, false));
    EXPECT_FALSE(m_frame->BuildGainFileName(path));
    EXPECT_FALSE(m_frame->ZephDarkCapt(false));
    EXPECT_EQ(zpMakeHeadGainFile(0), 8);
    zpCloseFirewire();
    LXZpSimReset();

    Connect("R746", "1234");
    struct Case {
        int binning, iso, exposure;
        bool clamp;
        const char* dark;
        const char* signature;
        const char* gain;
    };
    const Case cases[] = {
        {1, 400, 30, false, "1234_1_4_00030d.tif", "1234_1_4.ads", "1234g.tif"},
        {1, 400, 5, false, "1234_1_4_00005d.tif", "1234_1_4.ads", "1234g.tif"},
        {1, 400, 123456, false, "1234_1_4_123456d.tif", "1234_1_4.ads", "1234g.tif"},
        {1, 50, 30, false, "1234_1_0_00030d.tif", "1234_1_0.ads", "1234g.tif"},
        {1, 1600, 30, false, "1234_1_16_00030d.tif", "1234_1_16.ads", "1234g.tif"},
        {1, 400, 30, true, "1234_1_4_00030c.tif", "1234_1_4.ads", "1234g.tif"},
        {2, 200, 250, false, "1234_2_2_00250d.tif", "1234_2_2.ads", "1234_2g.tif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dark);
        Params().siCameraHbin = static_cast<std::uint8_t>(c.binning);
        Params().siCameraIso = static_cast<std::int16_t>(c.iso);
        LXRecordExposure(Record()).store(c.exposure);
        wxGetApp().clampOnCapture = c.clamp ? 1 : 0;
        ASSERT_TRUE(m_frame->BuildDarkFileName(path, false));
        EXPECT_EQ(path, Folder() + c.dark);
        ASSERT_TRUE(m_frame->BuildDarkFileName(path, true));
        EXPECT_EQ(path, Folder() + c.signature);
        ASSERT_TRUE(m_frame->BuildGainFileName(path));
        EXPECT_EQ(path, Folder() + c.gain);
    }
}

// The averaged synchronous capture: the frame count is clamped to 1..16, averaging lowers the
// noise by the square root of the count, and the library's dark level is the first sample.
TEST_F(DarkCaptureTest, ADarkFrameAveragesItsFramesAndCarriesItsDarkLevel)
{
    const int handle = Connect("R746", "SIM0001");
    LXRecordExposure(Record()).store(200);
    const std::size_t pixels = static_cast<std::size_t>(Record().width) * Record().height;
    auto capture = [&](int frameCount, std::vector<std::uint16_t>& out) {
        LXcaptureSettings settings;
        settings.m_iso = 100;
        settings.m_binX = 1;
        settings.m_frameCount = static_cast<std::int16_t>(frameCount);
        const std::uint32_t before = LXZpSimFramesMade(handle);
        EXPECT_EQ(zpDarkFrame(settings), 0);
        EXPECT_EQ(Record().frameBytes, static_cast<std::int32_t>(pixels * 2));
        EXPECT_NE(Record().darkFrame, nullptr);
        if (Record().darkFrame == nullptr)
            return 0u;
        out.assign(Record().darkFrame, Record().darkFrame + pixels);
        return LXZpSimFramesMade(handle) - before;
    };
    std::vector<std::uint16_t> one1, one2, many1, many2;
    EXPECT_EQ(capture(0, one1), 1u);
    EXPECT_EQ(capture(1, one2), 1u);
    const int beepsBefore = m_beeps;
    EXPECT_EQ(capture(40, many1), 16u);
    EXPECT_GT(m_beeps, beepsBefore);  // the progress of a long capture is heard
    EXPECT_EQ(capture(16, many2), 16u);
    ASSERT_EQ(many2.size(), pixels) << "no dark frame to measure";
    // The exposure the dark was taken at stays the camera's.
    EXPECT_EQ(LXRecordExposure(Record()).load(), 200);

    // The first sample is the measured level (the frame's mean), also the record's black level.
    const LXZpSimModel& model = *LXZpSimFindModel("R746");
    EXPECT_EQ(static_cast<std::int16_t>(many2[0]), Params().siLit4095LvlDark);
    EXPECT_NEAR(many2[0], LXStatsOf(many2.data(), nullptr, pixels, 1).mean, 1.0);
    EXPECT_NEAR(many2[0], model.darkLevel, 10.0);

    // Two frames differ by their noise only (the sensor's pattern is the same in both); 16
    // frames carry a quarter of one frame's noise.
    const double sdOne = LXStatsOf(one1.data(), one2.data(), pixels, 1).sd;
    const double sdMany = LXStatsOf(many1.data(), many2.data(), pixels, 1).sd;
    EXPECT_GT(sdOne, 2.0);
    EXPECT_NEAR(sdMany / sdOne, 0.25, 0.05);
}

// A binning the camera lacks is sent as unbinned; the frame is sized for binning 1.
TEST_F(DarkCaptureTest, ABinningTheCameraLacksIsCapturedUnbinned)
{
    Connect("R746", "SIM0001");
    LXcaptureSettings settings;
    settings.m_iso = 100;
    settings.m_binX = 3;
    settings.m_frameCount = 1;
    ASSERT_EQ(zpDarkFrame(settings), 0);
    EXPECT_EQ(Record().frameBytes, Record().width * Record().height * 2);
    settings.m_binX = 2;
    ASSERT_EQ(zpDarkFrame(settings), 0);
    EXPECT_EQ(Record().frameBytes, (Record().width / 2) * (Record().height / 2) * 2);
}

// The simulated back's dark exposures pass at once on the device clock, and the program sees
// their time pass: four frames of ten minutes take forty minutes of device time, with the clock
// at ten times the pace of real time (four minutes).
TEST_F(DarkCaptureTest, DarkExposuresPassOnTheDeviceClockAsOnABack)
{
    const int handle = Connect("R746", "SIM0001");
    LXcaptureSettings settings;
    settings.m_iso = 100;
    settings.m_binX = 1;
    settings.m_frameCount = 4;
    settings.m_skipExposureQuery = 1;
    LXRecordExposure(Record()).store(600000);
    LXSetDeviceClockSpeed(10);
    const std::uint32_t made = LXZpSimFramesMade(handle);
    const LXDeviceTimePoint start = LXDeviceNow();
    ASSERT_EQ(zpDarkFrame(settings), 0);
    EXPECT_GE(LXDeviceNow() - start, std::chrono::minutes(40));
    EXPECT_EQ(LXZpSimFramesMade(handle) - made, 4u);
    EXPECT_NE(Record().darkFrame, nullptr);
}

// Capture Dark (10160): asked first, a cancel changes nothing; OK captures, writes a dark file
// with its level block that other programs read, names it in the record and queues the next
// capture.
TEST_F(DarkCaptureTest, CaptureDarkAsksWritesTheFileAndQueuesTheNextCapture)
{
    LXApp& app = wxGetApp();
    const int handle = Connect("R746", "1234");
    Params().siCameraIso = 100;
    Params().siCameraHbin = 1;
    LXRecordExposure(Record()).store(500);
    const wxString darkPath = Folder() + "1234_1_1_00500d.tif";

    m_dialogs.QueueButton(wxCANCEL);
    const std::uint32_t made = LXZpSimFramesMade(handle);
    wxCommandEvent cancel = Command(10160);
    m_frame->OnCaptureDark(cancel);
    EXPECT_EQ(Boxes("Dark Correct"), 1);
    EXPECT_EQ(Boxes("Performing dark calibration"), 0);
    EXPECT_EQ(LXZpSimFramesMade(handle), made);
    EXPECT_FALSE(wxFileName::FileExists(darkPath));
    EXPECT_EQ(app.CaptureCount(), 0);

    // No to "Is the lens capped?": no frame, no file, the record as it was, and a word why.
    m_dialogs.Clear();
    m_dialogs.QueueButton(wxOK);
    m_dialogs.QueueButton(wxNO);
    const std::string darkBefore = Params().achFileCorDark;
    wxCommandEvent uncapped = Command(10160);
    m_frame->OnCaptureDark(uncapped);
    EXPECT_EQ(Boxes("Performing dark calibration"), 1);
    EXPECT_EQ(LXZpSimFramesMade(handle), made);
    EXPECT_FALSE(wxFileName::FileExists(darkPath));
    EXPECT_EQ(Params().achFileCorDark, darkBefore);
    EXPECT_EQ(Boxes("Capturing Dark File Error"), 0);
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(7), "Dark capture cancelled: the lens was not capped");
    EXPECT_EQ(app.CaptureCount(), 1);  // the camera waits for the next ordinary capture again

    m_dialogs.Clear();
    app.m_lastExposure = 0;
    wxCommandEvent ok = Command(10160);
    m_frame->OnCaptureDark(ok);
    ASSERT_NE(Box("Dark Correct"), nullptr);
    EXPECT_EQ(Box("Dark Correct")->text, "To calibrate the dark level select OK\nand wait for further instructions.\n");
    ASSERT_NE(Box("Performing dark calibration"), nullptr);
    EXPECT_TRUE(Box("Performing dark calibration")->text.StartsWith("Is the lens capped?\n"));
    EXPECT_EQ(Box("Performing dark calibration")->style & (wxYES_NO | wxOK), wxYES_NO);
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(7), "Dark frame written: 1234_1_1_00500d.tif");
    EXPECT_EQ(Boxes("Capturing Dark File Error"), 0);
    EXPECT_EQ(Boxes("Clamping Error"), 0);
    EXPECT_EQ(LXZpSimFramesMade(handle) - made, 4u);  // the preference's frame count
    ASSERT_TRUE(wxFileName::FileExists(darkPath));
    EXPECT_EQ(LXLoadNarrow(Params().achFileCorDark), "1234_1_1_00500d.tif");
    EXPECT_EQ(LXField(app.m_lastExposure), 500);
    EXPECT_EQ(app.CaptureCount(), 1);
    EXPECT_EQ(m_frame->m_darkNoRelease, 0);
    EXPECT_EQ(Record().darkFrame, nullptr);

    // The file: a plain 16-bit grey TIFF of the frame's size that tiffinfo accepts, whose sample
    // data begin with the level block ("ZEPH" at byte 68) naming the file.
    LXGreyFrame dark;
    wxString error;
    ASSERT_TRUE(LXTiffFrameIO().ReadFrame(darkPath, dark, error)) << error;
    EXPECT_EQ(dark.width, static_cast<std::uint32_t>(Record().width));
    EXPECT_EQ(dark.height, static_cast<std::uint32_t>(Record().height));
    LXDarkBlock block;
    ASSERT_TRUE(LXReadDarkBlock(dark.samples.data(), dark.samples.size(), block));
    EXPECT_STREQ(block.name, "1234_1_1_00500d.tif");
    EXPECT_NE(block.darkTime, 0);
    EXPECT_EQ(block.blackLevel, Params().siLit4095LvlDark);
    EXPECT_EQ(LXField(Params().darkTime), LXField(block.darkTime));
    LXKeepTestFile(darkPath);
    if (LXHaveTool("tiffinfo")) {
        const LXToolResult info = LXRunTool({"tiffinfo", "-s", std::string(darkPath.utf8_str())});
        EXPECT_EQ(info.exitCode, 0) << info.output;
        EXPECT_NE(info.output.find("Bits/Sample: 16"), std::string::npos) << info.output;
        // The first strip's offset, from tiffinfo's strip list ("0: [offset, bytes]").
        const std::size_t strip = info.output.find("0: [");
        ASSERT_NE(strip, std::string::npos) << info.output;
        const long offset = std::strtol(info.output.c_str() + strip + 4, nullptr, 10);
        const std::string bytes = ReadBytes(darkPath);
        ASSERT_GT(bytes.size(), static_cast<std::size_t>(offset) + 72);
        EXPECT_EQ(bytes.substr(static_cast<std::size_t>(offset) + 68, 4), "ZEPH");
    }

    // A new single dark frame minus the averaged file leaves its read noise: the sensor's fixed
    // pattern, which a raw dark shows, is gone.
    LXcaptureSettings settings;
    settings.m_iso = 100;
    settings.m_binX = 1;
    settings.m_frameCount = 1;
    settings.m_skipExposureQuery = 1;
    ASSERT_EQ(zpDarkFrame(settings), 0);
    const std::size_t pixels = dark.samples.size();
    const LXSampleStats raw = LXStatsOf(Record().darkFrame, nullptr, pixels, kLXDarkBlockSamples);
    const LXSampleStats residual = LXStatsOf(Record().darkFrame, dark.samples.data(), pixels, kLXDarkBlockSamples);
    const LXZpSimModel& model = *LXZpSimFindModel("R746");
    const double readNoise = 2.0 + 0.5 * LXZpSimIsoGain(model, 100);
    EXPECT_NEAR(residual.mean, 0.0, 0.5);
    EXPECT_LT(residual.sd, readNoise * 1.15);
    EXPECT_GT(raw.sd, readNoise * 1.4);
}

// Capture Dark w/o release (10161): refused before the first capture; afterwards no question
// and no exposure query, the exposure of the last capture names the file.
TEST_F(DarkCaptureTest, CaptureDarkWithoutReleaseNeedsAFirstCapture)
{
    LXApp& app = wxGetApp();
    const int handle = Connect("R746", "1234");
    Params().siCameraIso = 200;
    Params().siCameraHbin = 1;
    LXRecordExposure(Record()).store(0);
    const std::uint32_t made = LXZpSimFramesMade(handle);
    wxCommandEvent first = Command(10161);
    m_frame->OnCaptureDark(first);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Dark Capture");
    EXPECT_EQ(m_dialogs.Requests()[0].text, "Please capture an image before using Alt/D for the first time.");
    EXPECT_EQ(LXZpSimFramesMade(handle), made);
    EXPECT_EQ(app.CaptureCount(), 0);

    m_dialogs.Clear();
    LXRecordExposure(Record()).store(1500);
    wxCommandEvent again = Command(10161);
    m_frame->OnCaptureDark(again);
    EXPECT_EQ(Boxes("Dark Correct"), 0);
    EXPECT_EQ(Boxes("Capturing Dark File Error"), 0);
    EXPECT_TRUE(wxFileName::FileExists(Folder() + "1234_1_2_01500d.tif"));
    EXPECT_EQ(LXRecordExposure(Record()).load(), 1500);
    EXPECT_EQ(app.CaptureCount(), 1);
}

// A dark taken for a gain calibration capture asks nothing; one that fails is reported and
// leaves the record's dark as it was.
TEST_F(DarkCaptureTest, DarkCaptureFailuresAreReportedAndChangeNothing)
{
    LXApp& app = wxGetApp();
    const int handle = Connect("R746", "1234");
    Params().siCameraIso = 100;
    Params().siCameraHbin = 1;
    LXRecordExposure(Record()).store(100);
    std::strcpy(Params().achFileCorDark, "old_dark.tif");
    Params().siLit4095LvlDark = 77;
    const wxString darkPath = Folder() + "1234_1_1_00100d.tif";
    app.m_calibrationCapture = 1;

    struct Case {
        const char* what;
        int fault;   // the library's result for the dark capture (0: none)
        int binning; // the record's binning
        bool blockTarget;  // a folder stands where the file would go
        const char* shown;  // the text of the error box
    };
    const Case cases[] = {
        {"capture fails", kZpdevHardwareFailure, 1, false,
         "The camera delivered no dark frame; no dark file was written."},
        {"frame of another size", 0, 3, false, "The dark file could not be written:\n\n1234_3_1_00100d.tif"},
        {"file cannot replace", 0, 1, true, "The dark file could not be written:\n\n1234_1_1_00100d.tif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_dialogs.Clear();
        Params().siCameraHbin = static_cast<std::uint8_t>(c.binning);
        if (c.fault != 0)
            LXZpSimFailDarkCapture(handle, c.fault);
        if (c.blockTarget) {
            ASSERT_TRUE(wxFileName::Mkdir(darkPath + "/inside", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        }
        EXPECT_TRUE(m_frame->ZephDarkCapt(true));
        if (c.blockTarget) {
            EXPECT_TRUE(wxFileName::DirExists(darkPath + "/inside"));
            LXRemoveTree(darkPath);
        }
        EXPECT_EQ(Boxes("Performing dark calibration"), 0);
        ASSERT_EQ(Boxes("Capturing Dark File Error"), 1);
        EXPECT_EQ(Box("Capturing Dark File Error")->text, c.shown);
        EXPECT_FALSE(wxFileName::FileExists(darkPath));
        EXPECT_STREQ(Params().achFileCorDark, "old_dark.tif");
        EXPECT_EQ(Params().siLit4095LvlDark, 77);
        EXPECT_EQ(Record().darkFrame, nullptr);
    }
    EXPECT_TRUE(HardwareLog().Contains("does not fit 1234_3_1_00100d.tif"));
}

// Clamping on capture takes full readouts named "c.tif"; only the sensor the row clamp knows is
// clamped, and a K4 full readout is cut to the picture by its notes.
TEST_F(DarkCaptureTest, ClampingOnCaptureTakesFullReadouts)
{
    LXApp& app = wxGetApp();
    app.clampOnCapture = 1;
    struct Case {
        const char* model;
        int width, height;  // of the written dark
    };
    // The R746's full readout, once row-clamped, is cut to its picture: its captures are cut
    // to the picture before the dark is taken off.
    const Case cases[] = {{"R746", 4008, 2672}, {"K0", 7359, 5519}, {"K4", 8176, 6132}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        m_dialogs.Clear();
        Connect(c.model, c.model);
        Params().siCameraIso = 100;
        Params().siCameraHbin = 1;
        LXRecordExposure(Record()).store(100);
        StoreConnectionNotes();
        app.darkAccumulation = 1;
        ASSERT_TRUE(m_frame->ZephDarkCapt(true));
        EXPECT_EQ(Boxes("Clamping Error"), 0);
        EXPECT_EQ(Boxes("Capturing Dark File Error"), 0);
        LXGreyFrame dark;
        wxString error;
        ASSERT_TRUE(LXTiffFrameIO().ReadFrame(Folder() + c.model + "_1_1_00100c.tif", dark, error)) << error;
        EXPECT_EQ(dark.width, static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(dark.height, static_cast<std::uint32_t>(c.height));
        zpCloseFirewire();
        LXZpSimReset();
    }

    // Without clamping a K4 frame already has the picture's size and is kept as it is.
    app.clampOnCapture = 0;
    Connect("K4", "1234");
    Params().siCameraIso = 100;
    Params().siCameraHbin = 1;
    LXRecordExposure(Record()).store(100);
    ASSERT_TRUE(m_frame->ZephDarkCapt(true));
    LXGreyFrame dark;
    wxString error;
    ASSERT_TRUE(LXTiffFrameIO().ReadFrame(Folder() + "1234_1_1_00100d.tif", dark, error)) << error << " " << m_dialogs.Requests().size();
    EXPECT_EQ(dark.width, 8176u);
    EXPECT_EQ(dark.height, 6132u);
}

// The Triple-Shot readers: each file is read once while folder and name stay; another camera's
// folder reads both again; a name differing in case is another file; an unreadable file leaves
// nothing behind, so the next picture tries it again; the adaptive dark needs no dark file.
TEST_F(DarkCaptureTest, TripleShotReadersKeepWhatTheyReadUntilFolderOrNameChanges)
{
    LXApp& app = wxGetApp();
    Connect("R746", "1234");
    const wxString folderA = Folder();
    const wxString folderB = m_root + "/other camera/";
    MakeDirectories(folderB);
    auto writeFrame = [](const wxString& path, std::uint16_t first) {
        LXGreyFrame f;
        f.width = 64;
        f.height = 32;
        f.samples.resize(64 * 32, 5);
        for (int k = 0; k < 17; ++k)
            f.samples[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(first + k);
        wxString error;
        ASSERT_TRUE(LXTiffFrameIO().WriteFrame(path, f, error)) << error;
    };
    for (const wxString& folder : {folderA, folderB}) {
        writeFrame(folder + "dark_a.tif", folder == folderA ? 300 : 400);
        writeFrame(folder + "1234g.tif", 10);
    }
    {
        wxFFile bad(folderA + "bad.tif", "wb");
        bad.Write(wxString("not a picture"));
    }
    auto reads = [this](const wxString& what) {
        return std::count(m_status.begin(), m_status.end(), what);
    };
    PMTRS_STX rec = Params();
    std::strcpy(rec.achFileCorDark, "dark_a.tif");
    std::strcpy(rec.achFileCorGain, "1234g.tif");

    m_frame->ReadDarkFile(rec);
    m_frame->ReadGainFile(rec);
    EXPECT_EQ(reads("Reading Dark File"), 1);
    EXPECT_EQ(reads("Reading Gain File"), 1);
    EXPECT_EQ(LXSession().run.darkBuffer.size(), 64u * 32u);
    EXPECT_EQ(LXSession().run.gainBuffer.size(), 64u * 32u);
    // The dark's levels go into the picture's record and the camera's.
    EXPECT_EQ(rec.siLit4095LvlDark, 300);
    EXPECT_EQ(rec.siLit4095LvlDarkQ[15], 316);
    EXPECT_EQ(Params().siLit4095LvlDark, 300);
    EXPECT_EQ(Params().siLit4095LvlDarkQ[0], 301);

    m_frame->ReadDarkFile(rec);
    m_frame->ReadGainFile(rec);
    EXPECT_EQ(reads("Reading Dark File"), 1);
    EXPECT_EQ(reads("Reading Gain File"), 1);

    // Another camera with files of the same names.
    std::strcpy(Record().paramFolder, folderB.utf8_str());
    m_frame->ReadDarkFile(rec);
    m_frame->ReadGainFile(rec);
    EXPECT_EQ(reads("Reading Dark File"), 2);
    EXPECT_EQ(reads("Reading Gain File"), 2);
    EXPECT_EQ(rec.siLit4095LvlDark, 400);
    std::strcpy(Record().paramFolder, folderA.BeforeLast('/').utf8_str());

    // Names that differ in case only, and a file that is no picture: nothing is kept, and the
    // next picture reads again.
    for (const char* name : {"DARK_A.tif", "bad.tif"}) {
        SCOPED_TRACE(name);
        std::strcpy(rec.achFileCorDark, name);
        const auto before = reads("Reading Dark File");
        m_frame->ReadDarkFile(rec);
        EXPECT_TRUE(LXSession().run.darkBuffer.empty());
        m_frame->ReadDarkFile(rec);
        EXPECT_EQ(reads("Reading Dark File"), before + 2);
        EXPECT_TRUE(LXSession().run.darkName.empty());
    }

    // The adaptive dark chosen: no dark file is read.
    std::strcpy(rec.achFileCorDark, "dark_a.tif");
    app.dynamicDark = 1;
    const auto before = reads("Reading Dark File");
    m_frame->ReadDarkFile(rec);
    EXPECT_EQ(reads("Reading Dark File"), before);
    EXPECT_TRUE(LXSession().run.darkBuffer.empty());
    app.dynamicDark = 0;
}

// A camera new to the studio has neither dark nor gain file yet, though its record names both:
// its Triple-Shot goes on without them and nothing is shown (the program's log would show a
// logged error or warning in a box), only the hardware log notes each missing file, once. A
// file that is there but is no picture is told, once for each version of it.
TEST_F(DarkCaptureTest, TripleShotCalibrationFilesNotMadeYetAreNotedNotShown)
{
    Connect("R9M", "NEW1");
    PMTRS_STX rec = Params();
    std::strcpy(rec.achFileCorDark, "NEW1d.tif");
    std::strcpy(rec.achFileCorGain, "NEW1g.tif");
    const wxString logBefore = HardwareLog();
    {
        LXLogRecorder log;
        for (int shot = 0; shot < 3; ++shot) {
            m_frame->ReadDarkFile(rec);
            m_frame->ReadGainFile(rec);
        }
        EXPECT_EQ(log.BoxTexts(), std::vector<std::string>{});
    }
    EXPECT_TRUE(LXSession().run.darkBuffer.empty());
    EXPECT_TRUE(LXSession().run.gainBuffer.empty());
    EXPECT_TRUE(m_dialogs.Requests().empty());
    const wxString noted = HardwareLog().Mid(logBefore.length());
    for (const char* name : {"NEW1d.tif", "NEW1g.tif"}) {
        const wxString line = "no calibration file " + Folder() + name + ";";
        const std::size_t first = noted.find(line);
        EXPECT_NE(first, wxString::npos) << noted;
        EXPECT_EQ(noted.find(line, first + 1), wxString::npos) << "noted once\n" << noted;
    }

    // The gain file made, but broken: told once, however often the next pictures try it.
    {
        wxFFile bad(Folder() + "NEW1g.tif", "wb");
        bad.Write(wxString("not a picture"));
    }
    LXLogRecorder log;
    for (int shot = 0; shot < 3; ++shot)
        m_frame->ReadGainFile(rec);
    ASSERT_EQ(log.BoxTexts().size(), 1u);
    EXPECT_NE(log.BoxTexts()[0].find("NEW1g.tif"), std::string::npos) << log.BoxTexts()[0];
    EXPECT_EQ(log.Entries()[0].level, wxLOG_Warning);
    EXPECT_TRUE(LXSession().run.gainBuffer.empty());
}

// Freeing the buffers: kept while a Triple-Shot run of the N-shot table is planned; once freed,
// the next picture reads its files again.
TEST_F(DarkCaptureTest, FreedTripleShotBuffersAreReadAgain)
{
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    Connect("R746", "1234");
    LXGreyFrame f;
    f.width = 16;
    f.height = 8;
    f.samples.assign(16 * 8, 200);
    wxString error;
    ASSERT_TRUE(LXTiffFrameIO().WriteFrame(Folder() + "dark.tif", f, error)) << error;
    PMTRS_STX rec = Params();
    std::strcpy(rec.achFileCorDark, "dark.tif");
    m_frame->ReadDarkFile(rec);
    ASSERT_EQ(LXSession().run.darkBuffer.size(), 128u);

    const std::uint8_t savedTriple = runState.tripleShot, savedTable = app.m_useNShotTable;
    runState.tripleShot = 1;
    app.m_useNShotTable = 1;
    m_frame->FreeDarkGainBuffers();
    EXPECT_EQ(LXSession().run.darkBuffer.size(), 128u);
    app.m_useNShotTable = 0;
    m_frame->FreeDarkGainBuffers();
    EXPECT_TRUE(LXSession().run.darkBuffer.empty());
    runState.tripleShot = savedTriple;
    app.m_useNShotTable = savedTable;

    m_frame->ReadDarkFile(rec);
    EXPECT_EQ(LXSession().run.darkBuffer.size(), 128u);
    EXPECT_EQ(std::count(m_status.begin(), m_status.end(), wxString("Reading Dark File")), 2);
}
