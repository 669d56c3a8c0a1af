// The files the saving thread writes, judged by outside readers, and the whole road from a
// simulated camera back's capture to a saved file and an installed view.
#include <fstream>
#include <iterator>
#include <string>

#include <wx/image.h>
#include <wx/imagpng.h>

#include "MainWindowFixture.h"
#include "SavingTestSupport.h"
#include "engine/capture/LXCameraGlue.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXZpdevSim.h"
#include "ui/viewer/lxViewWindow.h"
#include "formats/processing/LXDarkFrameIO.h"

namespace {

std::string Utf8Of(const wxString& s)
{
    return std::string(s.utf8_str());
}

// The lines of a tool's output that start with one of the words.
std::vector<std::string> LinesStartingWith(const std::string& output, std::initializer_list<const char*> words)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        for (const char* w : words)
            if (line.rfind(w, 0) == 0)
                lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The corrected samples handed back by a report.
std::vector<std::uint16_t> HandedBack(const LXSavingResult& r)
{
    const auto* s = r.raw.Samples16();
    return std::vector<std::uint16_t>(s, s + static_cast<std::size_t>(r.width) * r.height);
}

class SavingFilesTest : public OnMainWindow<SavingTest> {
protected:
    // Saves one capture of w x h corrected by a constant dark of 100, with its low-resolution
    // companion in the given format, and returns its report.
    SavingReportSeen SaveOne(const wxString& name, int w, int h, std::uint8_t lowresFormat)
    {
        const wxString calibration = TempPath("ZP Data Files/SIM0001");
        MakeDirectories(calibration);
        LXGreyFrame dark;
        dark.width = static_cast<std::uint32_t>(w);
        dark.height = static_cast<std::uint32_t>(h);
        dark.samples.assign(static_cast<std::size_t>(w) * h, 100);
        wxString error;
        EXPECT_TRUE(LXTiffFrameIO().WriteFrame(calibration + "/S_d.tif", dark, error)) << error;
        PMTRS_STX rec = MakeSavingRecord(w, h);
        LXStoreNarrow(rec.achFileCorDark, "S_d.tif");
        auto job = MakeJob("pictures/" + name + ".dng", w, h, rec, MakeSavingFrame(w, h, 7), calibration);
        LXfileSettings& fs = job->picture.m_header.m_fileSettings;
        fs.m_lowResMode = 1;
        fs.lowresFormat = lowresFormat;
        LXStoreNarrow(fs.lowresPath, TempPath("lowres/" + name + ".tif"));
        m_reports.clear();
        Push(std::move(job));
        StopThread(StartThread(Setup()));
        EXPECT_EQ(m_reports.size(), 2u);
        EXPECT_EQ(m_reports[0].code, kLXSavedPicture);
        EXPECT_EQ(m_reports[0].failedStep, 0);
        LXKeepTestFile(m_reports[0].text);
        return m_reports[0];
    }
};

}  // namespace

TEST_F(SavingFilesTest, LibtiffReadsTheSavedFileWithItsRecord)
{
    LX_REQUIRE_TOOL("tiffinfo");
    LX_REQUIRE_TOOL("tiffdump");
    const SavingReportSeen saved = SaveOne("tiff_001", 320, 240, 0);
    const LXToolResult info = LXRunTool({"tiffinfo", Utf8Of(saved.text)});
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_NE(info.output.find("Image Width: 320 Image Length: 240"), std::string::npos) << info.output;
    EXPECT_EQ(info.output.find("rror"), std::string::npos) << info.output;
    for (const std::string& line : LinesStartingWith(info.output, {"TIFFReadDirectory: Warning", "Warning"}))
        EXPECT_TRUE(line.find("tag 37407") != std::string::npos || line.find("tag 37408") != std::string::npos)
            << line;
    const LXToolResult dump = LXRunTool({"tiffdump", Utf8Of(saved.text)});
    EXPECT_EQ(dump.exitCode, 0) << dump.output;
    EXPECT_NE(dump.output.find("37407 (0x921f) UNDEFINED (7) 12664<"), std::string::npos) << dump.output;

    const wxString low = TempPath("lowres/tiff_lo_001.tif");
    ASSERT_TRUE(FileExists(TempPath("lowres/tiff_001.tif")) || FileExists(low));
    const LXToolResult lowInfo = LXRunTool({"tiffinfo", Utf8Of(TempPath("lowres/tiff_001.tif"))});
    EXPECT_EQ(lowInfo.exitCode, 0) << lowInfo.output;
    EXPECT_NE(lowInfo.output.find("Image Width: 320 Image Length: 240"), std::string::npos) << lowInfo.output;
    EXPECT_NE(lowInfo.output.find("Samples/Pixel: 3"), std::string::npos) << lowInfo.output;
}

TEST_F(SavingFilesTest, ExiftoolFindsNoFault)
{
    LX_REQUIRE_TOOL("exiftool");
    const SavingReportSeen saved = SaveOne("exif_001", 320, 240, 0);
    const LXToolResult v = LXRunTool({"exiftool", "-validate", "-warning", "-a", Utf8Of(saved.text)});
    EXPECT_EQ(v.exitCode, 0) << v.output;
    EXPECT_NE(v.output.find("Validate"), std::string::npos) << v.output;
    // Its only complaints name the two private records, which it does not know.
    for (const std::string& line : LinesStartingWith(v.output, {"Warning", "Error"}))
        EXPECT_TRUE(line.find("0x921f") != std::string::npos || line.find("0x9220") != std::string::npos) << line;
}

TEST_F(SavingFilesTest, LibRawDecodesTheCorrectedSamplesAndTheViewFollowsThePicture)
{
    LX_REQUIRE_TOOL("raw-identify");
    LX_REQUIRE_TOOL("unprocessed_raw");
    // 336 is three tiles' width rounded: LibRaw misplaces the rows of a picture exactly two tiles
    // wide (320, 480, 512), a quirk of its own that no camera's frame width meets.
    const SavingReportSeen saved = SaveOne("raw_001", 336, 240, 10);
    const LXSavingResult& r = *saved.result;
    ASSERT_EQ(r.header.m_params->darkDone, 1);
    const auto corrected = HandedBack(r);
    const auto frame = MakeSavingFrame(336, 240, 7);
    // The dark of 100 was taken off every sample.
    for (std::size_t i : {std::size_t{0}, std::size_t{337}, corrected.size() - 1})
        EXPECT_EQ(corrected[i], std::max(frame[i] - 100, 0)) << i;

    const LXToolResult id = LXRunTool({"raw-identify", "-v", Utf8Of(saved.text)});
    EXPECT_EQ(id.exitCode, 0) << id.output;
    EXPECT_NE(id.output.find("Zephra"), std::string::npos) << id.output;
    const LXToolResult raw = LXRunTool({"unprocessed_raw", "-T", Utf8Of(saved.text)});
    ASSERT_EQ(raw.exitCode, 0) << raw.output;
    LXGreyFrame decoded;
    wxString error;
    ASSERT_TRUE(LXTiffFrameIO().ReadFrame(saved.text + ".tiff", decoded, error)) << error;
    ASSERT_EQ(decoded.width, 336u);
    ASSERT_EQ(decoded.height, 240u);
    std::size_t differing = 0, first = corrected.size();
    for (std::size_t i = 0; i < corrected.size() && i < decoded.samples.size(); ++i)
        if (decoded.samples[i] != corrected[i]) {
            first = std::min(first, i);
            ++differing;
        }
    EXPECT_EQ(differing, 0u) << "first at x " << first % 336 << " y " << first / 336 << ": "
                             << (first < corrected.size() ? decoded.samples[first] : 0) << " instead of "
                             << (first < corrected.size() ? corrected[first] : 0);

    // Behind the picture data (the tiles end where the writer's image byte count says): the
    // preview, byte for byte.
    const std::string file = LXReadFileBytes(Utf8Of(saved.text));
    const std::size_t end = static_cast<std::size_t>(r.header.m_imageBytes);
    ASSERT_GT(r.reducedBytes, 0);
    ASSERT_EQ(file.size(), end + static_cast<std::size_t>(r.reducedBytes));
    EXPECT_EQ(std::memcmp(file.data() + end, r.preview.m_colourPixels, static_cast<std::size_t>(r.reducedBytes)), 0);

    // The low-resolution JPEG, read by libjpeg's own tool and by ImageMagick.
    const wxString low = TempPath("lowres/raw_001.jpg");
    ASSERT_TRUE(FileExists(low));
    LXKeepTestFile(low);
    if (LXHaveTool("djpeg")) {
        const LXToolResult d = LXRunTool({"djpeg", "-outfile", Utf8Of(TempPath("low.ppm")), Utf8Of(low)});
        EXPECT_EQ(d.exitCode, 0) << d.output;
    }
    if (LXHaveTool("identify")) {
        const LXToolResult i = LXRunTool({"identify", Utf8Of(low)});
        EXPECT_EQ(i.exitCode, 0) << i.output;
        EXPECT_NE(i.output.find("JPEG 336x240"), std::string::npos) << i.output;
    }
}

// ---------------------------------------------------------------------------------------------
// From the simulated camera back to the view

class SavingCameraTest : public OnMainWindow<SavingTest> {
protected:
    void SetUp() override
    {
        SavingTest::SetUp();
        LXApp& app = wxGetApp();
        LXZpSimReset();
        LXSetDeviceClockSpeed(50);
        app.m_dataFolder = m_root + "/ZP Data Files/";
        MakeDirectories(app.m_dataFolder);
        app.CreateCaptureList();
        app.m_cameraRoute = LXcameraRoute{};
        app.m_cameraRoute.captureReceived = [this](int number) { m_received.push_back(number); };
    }
    void TearDown() override
    {
        LXApp& app = wxGetApp();
        m_frame->StopSavingThread();
        zpCloseFirewire();
        EXPECT_FALSE(LXZpLibraryThreadRunning());
        EXPECT_TRUE(LXPumpPendingEvents());
        LXZpSimReset();
        app.m_cameraRoute = LXcameraRoute{};
        app.DestroyCaptureList();
        LXSetDeviceClockSpeed(1);
        SavingTest::TearDown();
    }
    std::vector<int> m_received;
};

TEST_F(SavingCameraTest, ASimulatedCaptureIsSavedAndItsViewInstalled)
{
    LXApp& app = wxGetApp();
    ASSERT_EQ(LXZpSimAttach("R8068", "SIM0001", 3), 0);
    ASSERT_EQ(zpOpenCamera(), 0);
    m_frame->StartSavingThread();
    ASSERT_EQ(app.m_savingRunning, 1);

    LXcapture* capture = app.NewCapture();
    capture->m_settings.m_captureNumber = 1;
    capture->m_settings.m_iso = 100;
    capture->m_settings.m_binX = 1;
    capture->m_settings.m_binY = 1;
    ASSERT_EQ(zpCapture(capture->m_settings, true), 0);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return !m_received.empty(); }, 60000));
    LXimage& frame = *capture->m_settings.m_frame;
    const int w = frame.m_width, h = frame.m_height;
    ASSERT_EQ(w, 1600);
    ASSERT_EQ(h, 1200);

    // What the capture handler hands over: the picture, its record and the frame's samples.
    PMTRS_STX rec = MakeSavingRecord(w, h);
    rec.siXOfstMosaic = zpCurrentParams()->siXOfstMosaic;
    rec.siYOfstMosaic = zpCurrentParams()->siYOfstMosaic;
    auto job = MakeJob("pictures/sim_001.dng", w, h, rec, {});
    const std::vector<std::uint16_t> arrived(frame.Samples16(), frame.Samples16() + static_cast<std::size_t>(w) * h);
    LXimage::Swap(job->image, frame);
    LXStoreNarrow(job->image.m_name, zpParamFolderFor("SIM0001"));
    app.AddPicture(job->picture, 1);
    Push(std::move(job));

    ASSERT_TRUE(WaitReports(1));
    ASSERT_EQ(m_reports[0].code, kLXSavedPicture);
    EXPECT_EQ(m_reports[0].failedStep, 0);
    const wxString path = TempPath("pictures/sim_001.dng");
    EXPECT_EQ(m_reports[0].text, path);
    LXKeepTestFile(path);

    // The view images now hold the saved picture.
    EXPECT_EQ(LXLoadNarrow(app.m_developImage.m_name), path);
    ASSERT_EQ(LXField(app.m_developImage.m_pixelBytes), w * h * 2);
    LXimage read;
    ASSERT_EQ(ReadPictureFile(path, &read), LXFE_OK);
    EXPECT_EQ(std::memcmp(read.m_pixels, app.m_developImage.m_pixels, static_cast<std::size_t>(w) * h * 2), 0);
    EXPECT_EQ(std::memcmp(app.m_developImage.m_pixels, arrived.data(), arrived.size() * 2), 0)
        << "without calibration the flaw-free frame is saved as it arrived";
    ASSERT_NE(LXField(app.m_displayImage.m_colourPixels), nullptr);
    // 1600 x 1200 reduced by 3 to fit the pane's 640.
    EXPECT_EQ(app.m_displayImage.m_width, 533);
    EXPECT_EQ(app.m_displayImage.m_height, 400);
    ASSERT_NE(LXField(app.m_previewImage.m_colourPixels), nullptr);
    LXpicture* picture = app.GetPicture(0);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(LXField(picture->m_thumbnail), nullptr);
    EXPECT_EQ(picture->m_header.m_params->flawDone, 1);

    // A person can look at the view as it would be shown.
    if (std::getenv("LORVEX_KEEP_TEST_FILES") != nullptr) {
        const LXimage& v = app.m_displayImage;
        const int stride = v.m_colourBytes / v.m_height;
        wxImage image(v.m_width, v.m_height);
        for (int y = 0; y < v.m_height; ++y)
            for (int x = 0; x < v.m_width; ++x) {
                const std::uint8_t* p = v.m_colourPixels + y * stride + x * 3;
                image.SetRGB(x, y, p[2], p[1], p[0]);
            }
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
        const wxString png = TempPath("sim_view.png");
        image.SaveFile(png, wxBITMAP_TYPE_PNG);
        LXKeepTestFile(png);
    }

    // The main window's view draws the saved picture from the installed images: two even
    // parts of the back's test chart (the mid grey below the marker, and the bright end of the
    // grey ramp) show the view's colours. (The fine lines are no even part: sampled at other
    // sites, their light and dark lines mix otherwise; nor are the colour patches under this
    // record, whose black level lies above the back's dark level, so that their darkest channel
    // reads differently at each kind of site.)
    ASSERT_NE(m_frame->m_viewWindow, nullptr);
    m_frame->m_viewWindow->SetSize(0, 0, 1000, 750);
    ASSERT_TRUE(m_frame->m_viewWindow->RenderView());
    const wxImage drawn = m_frame->m_viewWindow->Rendered().ConvertToImage();
    ASSERT_EQ(drawn.GetWidth(), 1000);
    const LXimage& v = app.m_displayImage;
    const int stride = v.m_colourBytes / v.m_height;
    // Each compared as the mean of a small block, since the chart carries the sensor's noise.
    for (const auto& [x, y] : {std::pair{80, 700}, std::pair{750, 281}}) {
        double drawnSum[3] = {}, viewSum[3] = {};
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const int X = x + dx, Y = y + dy;
                drawnSum[0] += drawn.GetRed(X, Y);
                drawnSum[1] += drawn.GetGreen(X, Y);
                drawnSum[2] += drawn.GetBlue(X, Y);
                const std::uint8_t* p =
                    v.m_colourPixels + (Y * v.m_height / 750) * stride + (X * v.m_width / 1000) * 3;
                viewSum[0] += p[2];
                viewSum[1] += p[1];
                viewSum[2] += p[0];
            }
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(drawnSum[c] / 81, viewSum[c] / 81, 3) << x << "," << y << " channel " << c;
    }
    if (std::getenv("LORVEX_KEEP_TEST_FILES") != nullptr) {
        const wxString viewPng = TempPath("sim_view_window.png");
        drawn.SaveFile(viewPng, wxBITMAP_TYPE_PNG);
        LXKeepTestFile(viewPng);
    }

    m_frame->StopSavingThread();
    LXPumpEventsUntil([&] { return FinalReports() > 0; }, 5000);
    EXPECT_EQ(app.m_savingRunning, 0);
    EXPECT_EQ(app.m_savingPending, 0);
    app.ReapEndedThreads();
    EXPECT_EQ(app.RegisteredThreadCount(), 0u);
}
