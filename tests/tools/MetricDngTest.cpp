// The measurement tool on raw DNG pictures: the picture window shows the raw file developed by the
// program's developer on its sensor frame, the tool measures it in DNG mode, and the batch cuts
// the rectangle drawn in the window out of every raw file of the input folder into an ENVI cube
// that GDAL reads.

#include <cstring>
#include <fstream>
#include <set>

#include <wx/laywin.h>

#include "common/LXRawFixtures.h"
#include "develop/DevelopPictureFixture.h"
#include "engine/develop/LabSampler.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/tools/LXImageMetric.h"
#include "tools/ToolsTestSupport.h"
#include "ui/viewer/LXSamplerProgress.h"
#include "ui/viewer/lxPictFrame.h"

namespace {

class SilentProgress : public LXSamplerProgress {
public:
    bool Update(int, const wxString&) override { return true; }
    void Resume() override {}
};

class MetricDngTest : public LXToolsTest {
protected:
    void SetUp() override
    {
        LXToolsTest::SetUp();
        MakeMainWindowWithList();
        LXApp& app = wxGetApp();
        if (app.m_sampler == nullptr)
            app.m_sampler = std::make_unique<LabSampler>();
        m_savedSettings = app.m_measureSettings;
        std::memset(&app.m_measureSettings, 0, sizeof app.m_measureSettings);
        for (const char* folder : {"raw", "developed", "lowres"})
            ASSERT_TRUE(wxFileName::Mkdir(TempPath(folder), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        // The profiles a case writes stay in its own folder, not in the folder the tests run in.
        m_savedColorFolder = app.m_colorFolder;
        app.m_colorFolder = TempPath("color") + "/";
        LXSetDeviceClockSpeed(1000.0);
        LXSetSamplerProgressFactory(
            [](const wxString&, const wxString&, int, bool, wxWindow*) { return std::make_unique<SilentProgress>(); });
        // The picture windows open while pictures are listed.
        AddPicture("list_001.tif");
    }
    void TearDown() override
    {
        ClosePictureWindows();
        LXApp& app = wxGetApp();
        LXSetSamplerProgressFactory({});
        LXSetDeviceClockSpeed(1.0);
        app.m_pictureWindowList.m_mode = 0;
        app.m_measureSettings = m_savedSettings;
        app.m_colorFolder = m_savedColorFolder;
        LXToolsTest::TearDown();
    }

    wxString WriteRaw(const wxString& folder, const wxString& stem, const LXrawRecipe& recipe)
    {
        return LXWriteTestRaw(TempPath(folder) + "/", TempPath("developed/"), TempPath("lowres/"), stem, recipe);
    }

    // The developed file the develop thread writes for the raw file, read as pictures are read
    // into picture windows (blue-green-red), rows without padding.
    void DevelopedFile(const wxString& raw, const wxString& stem, LXimage& out)
    {
        LXDevelop developer(nullptr, false);
        developer.m_statusSink = [](const wxString&) {};
        developer.m_messageSink = [](const wxString&, const wxString&, long) {};
        bool read = false;
        ASSERT_EQ(developer.DevelopPicture(raw, read), 0) << developer.m_lastStatus;
        developer.EndRun();
        LXpicture developed;
        LXStoreNarrow(developed.m_path, TempPath("developed/" + stem + ".tif"));
        ASSERT_EQ(wxGetApp().FileServices().ReadDeveloped(&developed, &out, false), LXFE_OK);
    }

    // The measurement road of a DNG: its window opened in measurement mode, DNG mode set.
    LXpictureWindowEntry* OpenForMeasurement(const wxString& path)
    {
        LXApp& app = wxGetApp();
        app.m_measurementPath = path;
        app.m_measureSettings.dngMode = 1;
        app.m_pictureWindowList.m_mode = 10394;
        app.m_pictureWindowList.m_count = 1;
        app.OpenPathInTiles();
        return app.PictureWindowCount() == 1 ? app.GetPictureWindowEntry(0) : nullptr;
    }

    // The bytes of an image's pixels row by row, without the rows' padding.
    static std::vector<std::uint8_t> Rows(const LXimage& image)
    {
        const int spp = image.m_samplesPerPixel == 1 ? 1 : 3;
        const std::uint8_t* data = spp == 1 ? image.m_pixels : image.m_colourPixels;
        const std::int32_t bytes = spp == 1 ? image.m_pixelBytes : image.m_colourBytes;
        std::vector<std::uint8_t> rows;
        if (data == nullptr || image.m_height <= 0)
            return rows;
        const std::size_t stride = static_cast<std::size_t>(bytes / image.m_height);
        for (int y = 0; y < image.m_height; ++y)
            rows.insert(rows.end(), data + y * stride, data + y * stride + std::size_t(image.m_width) * spp);
        return rows;
    }

    LXmeasureSettings m_savedSettings{};
    wxString m_savedColorFolder;
};

}  // namespace

// The window holds the picture the develop thread makes of the raw file (colour transform, tone
// and sharpening included), placed where its good area lies on the sensor frame; the frame's
// border is black. The tool then takes it in DNG mode.
TEST_F(MetricDngTest, ARawPictureIsShownAsItsDevelopedFileOnTheSensorFrame)
{
    LXApp& app = wxGetApp();
    ASSERT_TRUE(wxFileName::Mkdir(app.m_colorFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(LXWriteTestProfile(wxFileName(app.m_colorFolder, "Camera RGB.icc").GetFullPath(), LXtestProfile::Camera));
    ASSERT_TRUE(LXWriteTestProfile(wxFileName(app.m_colorFolder, "Working sRGB.icc").GetFullPath(), LXtestProfile::Srgb));
    auto goodArea = [](int x0, int y0, int x1, int y1) {
        return [=](PMTRS_STX& p) {
            p.siXBegGood = static_cast<std::int16_t>(x0);
            p.siYBegGood = static_cast<std::int16_t>(y0);
            p.siXEndGood = static_cast<std::int16_t>(x1);
            p.siYEndGood = static_cast<std::int16_t>(y1);
        };
    };
    // Pictures of at least 850 pixels across keep their profiles.
    const LXrawRecipe profiled{.width = 860,
                             .height = 40,
                             .params =
                                 [](PMTRS_STX& p) {
                                     LXStoreNarrow(p.pictProfile, wxString("Camera RGB.icc"));
                                     LXStoreNarrow(p.workProfile, wxString("Working sRGB.icc"));
                                 },
                             .scene = [](int x, int y, int) {
                                 const int site = 2 * (y % 2) + x % 2;
                                 return static_cast<std::uint16_t>(site == 0   ? 200 + 4 * x
                                                                   : site == 3 ? 300 + 80 * y
                                                                               : 300 + 900 * ((x / 12 + y / 12) % 4));
                             }};
    struct Case {
        const char* stem;
        LXrawRecipe recipe;
        int left, top;  // where the developed picture lies on the frame
    };
    const Case cases[] = {
        {"colour", {.params = goodArea(6, 5, 57, 40)}, 6, 5},
        {"colour_whole_frame", {}, 2, 2},
        {"three_shots", {.threeShot = true}, 2, 2},
        {"mono_camera", {.mono = true, .params = goodArea(3, 4, 60, 44)}, 3, 4},
        {"colour_profiles", profiled, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        const int W = c.recipe.width, H = c.recipe.height;
        const wxString raw = WriteRaw("raw", c.stem, c.recipe);
        LXimage developed(true);
        DevelopedFile(raw, c.stem, developed);
        ASSERT_LT(developed.m_width, W) << "the developed picture is smaller than the frame";
        m_dialogs.Clear();
        LXpictureWindowEntry* entry = OpenForMeasurement(raw);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(m_dialogs.Requests().empty()) << m_dialogs.Requests().front().text;
        auto* window = static_cast<lxPictFrame*>(entry->m_window);
        ASSERT_NE(window, nullptr);
        LXImageMetric* tool = window->m_toolPane->m_metric;
        ASSERT_NE(tool, nullptr) << "the tool measures the raw picture";
        EXPECT_EQ(tool->m_settings.dngMode, 1);
        EXPECT_EQ(tool->m_imageWidth, W);
        EXPECT_EQ(tool->m_imageHeight, H);

        const LXimage& shown = entry->m_image;
        ASSERT_EQ(LXField(shown.m_width), W);
        ASSERT_EQ(LXField(shown.m_height), H);
        const int spp = developed.m_samplesPerPixel == 1 ? 1 : 3;
        ASSERT_EQ(shown.m_samplesPerPixel == 1 ? 1 : 3, spp);
        const std::vector<std::uint8_t> window8 = Rows(shown), file8 = Rows(developed);
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int s = 0; s < spp; ++s) {
                    const int fx = x - c.left, fy = y - c.top;
                    const bool inside = fx >= 0 && fy >= 0 && fx < developed.m_width && fy < developed.m_height;
                    const int want = inside ? file8[(std::size_t(fy) * developed.m_width + fx) * spp + s] : 0;
                    const int got = window8[(std::size_t(y) * W + x) * spp + s];
                    if (got != want && ++wrong <= 3)
                        ADD_FAILURE() << "pixel " << x << "," << y << " sample " << s << ": " << got << " not " << want;
                }
        EXPECT_EQ(wrong, 0);
        ClosePictureWindows();
    }
}

// A turned picture is measured upright, on its frame as the sensor took it; the current picture's
// develop settings count over those its file stores.
TEST_F(MetricDngTest, TurnedPicturesStayUprightAndTheCurrentPicturesSettingsCount)
{
    LXApp& app = wxGetApp();
    const wxString upright = WriteRaw("raw", "upright", {});
    const wxString turned = WriteRaw("raw", "turned", {.orientation = 1});
    LXpictureWindowEntry* entry = OpenForMeasurement(upright);
    ASSERT_NE(entry, nullptr);
    const std::vector<std::uint8_t> uprightBytes = Rows(entry->m_image);
    ASSERT_FALSE(uprightBytes.empty());
    ClosePictureWindows();
    entry = OpenForMeasurement(turned);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(LXField(entry->m_image.m_width), 64);
    EXPECT_EQ(Rows(entry->m_image), uprightBytes);
    ClosePictureWindows();

    // The turned picture is the current one, its settings changed to a grey develop.
    LXpicture* current = AddPicture("turned.dng");
    ASSERT_TRUE(LXNamePicture(*current, turned));
    ASSERT_EQ(ReadHeaderOnly(current, &current->m_header), LXFE_OK);
    ASSERT_NE(LXField(current->m_header.m_params), nullptr);
    current->m_header.m_params->siDevelopMono = 1;
    app.m_currentPicture = app.PictureCount() - 1;
    entry = OpenForMeasurement(turned);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(LXField(entry->m_image.m_samplesPerPixel), 1) << "developed grey, as the current picture says";
    ClosePictureWindows();
    app.m_currentPicture = 0;
    entry = OpenForMeasurement(turned);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(LXField(entry->m_image.m_samplesPerPixel), 3) << "another current picture: the file's settings";
}

// A raw file that cannot be developed opens no window and says which file and why.
TEST_F(MetricDngTest, ARawFileThatCannotBeDevelopedOpensNoWindow)
{
    struct Case {
        const char* name;
        std::function<wxString()> make;
        const char* why;
    };
    const Case cases[] = {
        {"no picture",
         [&] {
             const wxString path = TempPath("raw/text.dng");
             std::ofstream(path.fn_str()) << "not a picture";
             return path;
         },
         ""},
        {"settings larger than the pixels",
         [&] { return WriteRaw("raw", "wide", {.params = [](PMTRS_STX& p) { p.siCntPxlsX = 128; }}); },
         "do not fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = c.make();
        m_dialogs.Clear();
        EXPECT_EQ(OpenForMeasurement(path), nullptr);
        EXPECT_EQ(wxGetApp().PictureWindowCount(), 0) << "no entry is left behind";
        ASSERT_EQ(m_dialogs.Requests().size(), 1u);
        EXPECT_EQ(m_dialogs.Requests()[0].caption, "Measurement");
        EXPECT_TRUE(m_dialogs.Requests()[0].text.Contains(path)) << m_dialogs.Requests()[0].text;
        EXPECT_TRUE(m_dialogs.Requests()[0].text.Contains(c.why)) << m_dialogs.Requests()[0].text;
    }
}

// The road of a DNG batch: the rectangle drawn on the window is cut out of the raw samples of every
// DNG file of the input folder; GDAL reads the cube at the rectangle's size.
TEST_F(MetricDngTest, TheBatchCutsTheWindowsRectangleOutOfEveryRawFile)
{
    LXApp& app = wxGetApp();
    const int W = 200, H = 160;
    auto scene = [](int k) {
        return [k](int x, int y, int) { return static_cast<std::uint16_t>((7 * x + 13 * y + 1000 * k) % 4000); };
    };
    ASSERT_TRUE(wxFileName::Mkdir(TempPath("plates_raw"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    std::vector<wxString> files;
    for (int k = 0; k < 3; ++k)
        files.push_back(WriteRaw("plates_raw", wxString::Format("p%d", k), {.width = W, .height = H, .scene = scene(k)}));
    app.m_measureSettings.appendDateTime = 0;
    LXStoreNarrow(app.m_measureSettings.outputFolder, TempPath("cubes"));
    LXpictureWindowEntry* entry = OpenForMeasurement(files[0]);
    ASSERT_NE(entry, nullptr);
    LXImageMetric* tool = static_cast<lxPictFrame*>(entry->m_window)->m_toolPane->m_metric;
    ASSERT_NE(tool, nullptr);

    LXDialogAnswer folder;
    folder.accepted = true;
    folder.path = TempPath("plates_raw");
    m_dialogs.QueueAnswer(folder);
    m_dialogs.Clear();
    Click(tool->m_selectInput);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u) << "the folder's pictures have the window's size";
    EXPECT_EQ(LXLoadNarrow(tool->m_settings.outputName), "plates");
    // The rectangle 64,62 .. 135,97: x and y of corners 0, 3, 1, 2.
    const char* corners[8] = {"64", "62", "64", "97", "135", "62", "135", "97"};
    for (int f = 0; f < 8; ++f)
        Enter(tool->m_cornerFields[f], corners[f]);
    Click(tool->m_batchFile);
    const wxString cube = TempPath("cubes/plates.raw");
    ASSERT_TRUE(LXPumpEventsUntil([&] { return wxFileExists(cube) && wxFileExists(TempPath("cubes/plates.hdr")); }, 60000));
    Drain();

    // Band-sequential little-endian 16-bit samples: each band is one file's rectangle.
    const int w = 135 - 64 + 1, h = 97 - 62 + 1;
    const std::vector<std::uint8_t> bytes = LXFileBytes(cube);
    ASSERT_EQ(bytes.size(), std::size_t(3) * w * h * 2);
    std::set<int> found;
    for (int band = 0; band < 3; ++band) {
        auto sample = [&](int x, int y) {
            const std::size_t at = ((std::size_t(band) * h + y) * w + x) * 2;
            return bytes[at] | bytes[at + 1] << 8;
        };
        for (int k = 0; k < 3; ++k) {
            bool same = true;
            for (int y = 0; y < h && same; ++y)
                for (int x = 0; x < w && same; ++x)
                    same = sample(x, y) == scene(k)(64 + x, 62 + y, 0);
            if (same)
                found.insert(k);
        }
    }
    EXPECT_EQ(found, (std::set<int>{0, 1, 2})) << "every file's rectangle is a band of the cube";
    LXKeepTestFile(cube, "measurement-dng-cube.raw");
    LXKeepTestFile(TempPath("cubes/plates.hdr"), "measurement-dng-cube.hdr");

    LX_REQUIRE_TOOL("gdalinfo");
    const LXToolResult info = LXRunTool({"gdalinfo", cube.utf8_string()});
    ASSERT_EQ(info.exitCode, 0) << info.output;
    EXPECT_NE(info.output.find(wxString::Format("Size is %d, %d", w, h).utf8_string()), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Band 3"), std::string::npos) << info.output;
    EXPECT_EQ(info.output.find("Band 4"), std::string::npos) << info.output;
}

// "Open DNG file for Measurement": the chosen raw file is measured itself, at once; nothing is
// developed to disk first.
TEST_F(MetricDngTest, TheMenuMeasuresTheChosenRawFileWithoutDevelopingItFirst)
{
    LXApp& app = wxGetApp();
    const wxString raw = WriteRaw("raw", "chosen", {});
    app.m_measurementPath.clear();
    LXDialogAnswer chosen;
    chosen.accepted = true;
    chosen.path = raw;
    m_dialogs.QueueAnswer(chosen);
    wxCommandEvent open(wxEVT_MENU, 10062);
    m_frame->GetEventHandler()->ProcessEvent(open);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.PictureWindowCount() == 1; }, 30000));
    EXPECT_EQ(app.m_openWindowsAfterDevelop, 0) << "nothing waits for a develop";
    EXPECT_EQ(app.m_developRunning, 0);
    EXPECT_FALSE(wxFileExists(TempPath("developed/chosen.tif"))) << "no developed file was written";
    EXPECT_EQ(app.m_measureSettings.dngMode, 1);
    LXpictureWindowEntry* entry = app.GetPictureWindowEntry(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(LXField(entry->m_image.m_width), 64);
    EXPECT_EQ(LXField(entry->m_image.m_height), 48);
    auto* window = static_cast<lxPictFrame*>(entry->m_window);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->m_toolPane->m_metric, nullptr);
    EXPECT_EQ(window->m_toolPane->m_metric->m_settings.dngMode, 1);
}

TEST_F(MetricDngTest, Screenshots)
{
    struct Case {
        const char* name;
        LXrawRecipe recipe;
    };
    // Three upright bands in which the sites of one filter colour of the mosaic are the brightest.
    auto bands = [](int x, int y, int) {
        static const int gain[3][4] = {{3000, 700, 700, 300}, {500, 2600, 2600, 500}, {300, 700, 700, 3000}};
        return static_cast<std::uint16_t>(200 + gain[(x / 200) % 3][(y % 2) * 2 + x % 2] * (y + 100) / 500);
    };
    const Case cases[] = {
        {"tools-measurement-dng-colour", {.width = 600, .height = 400, .scene = bands}},
        {"tools-measurement-dng-grey", {.width = 600, .height = 400, .mono = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXpictureWindowEntry* entry = OpenForMeasurement(WriteRaw("raw", c.name, c.recipe));
        ASSERT_NE(entry, nullptr);
        auto* window = static_cast<lxPictFrame*>(entry->m_window);
        ASSERT_NE(window->m_toolPane->m_metric, nullptr);
        window->SetClientSize(1080, 480);
        wxLayoutAlgorithm layout;
        layout.LayoutFrame(window);
        Photograph(window, c.name);
        ClosePictureWindows();
    }
}
