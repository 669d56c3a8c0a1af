// The DNG folder sampler of the picture window: DNG folders into one ENVI cube (read back by
// GDAL), with its progress, cancel, skips and overwrite safety.

#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <fstream>

#include <lcms2.h>
#include <wx/filename.h>

#include "ViewFixtures.h"
#include "files/LXTiffWriter.h"
#include "platform/LXDeviceClock.h"
#include "platform/LXNarrowText.h"
#include "settings/LXMeasureSet.h"
#include "viewer/LXSamplerProgress.h"
#include "viewer/lxPictFrame.h"

wxFrame* LXCreatePictureWindow(wxWindow* parent, int windowIndex, const wxString& title, LXpicture* picture,
                               int reduced);

namespace {

// Records what the samplers show; cancels at one update when asked.
struct ProgressLog {
    int maximum = 0;
    std::vector<std::pair<int, wxString>> updates;
    int cancelAt = -1;
};

class RecordingProgress : public LXSamplerProgress {
public:
    explicit RecordingProgress(ProgressLog* log) : m_log(log) {}
    bool Update(int value, const wxString& message) override
    {
        m_log->updates.emplace_back(value, message);
        return value != m_log->cancelAt;
    }
    void Resume() override {}

private:
    ProgressLog* m_log;
};

}  // namespace

class SamplersTest : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXApp& app = wxGetApp();
        app.CreateWindowList();
        app.m_pictureWindowList.m_mode = 0;
        MakeFrame();
        app.m_frame = m_frame;
        m_savedSettings = app.m_measureSettings;
        LXSetDeviceClockSpeed(1000.0);
        LXSetSamplerProgressFactory([this](const wxString&, const wxString&, int maximum, bool, wxWindow*) {
            m_progress.maximum = maximum;
            return std::make_unique<RecordingProgress>(&m_progress);
        });
        ASSERT_TRUE(wxFileName::Mkdir(TempPath("in"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        ASSERT_TRUE(wxFileName::Mkdir(app.SetsFolder(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) << app.SetsFolder();
        LXmeasureSettings& s = app.m_measureSettings;
        LXStoreNarrow(s.inputFolder, TempPath("in"));
        LXStoreNarrow(s.outputFolder, TempPath("out"));
        LXStoreNarrow(s.outputName, wxString("cube"));
        s.appendDateTime = 0;
        s.displayResults = 0;
        s.imageWidth = 64;
        s.imageHeight = 48;
        s.areaLeft = 8;
        s.areaTop = 4;
        s.areaRight = 39;  // 32 x 20 samples
        s.areaBottom = 23;
        // A picture window for the commands.
        LXpictureWindowEntry* entry = app.NewPictureWindowEntry();
        entry->m_image.m_width = entry->m_image.m_height = 8;
        m_window = static_cast<lxPictFrame*>(LXCreatePictureWindow(m_frame, 0, "measure", &m_picture, 0));
        entry->m_window = m_window;
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        if (m_window != nullptr)
            m_window->Destroy();
        Drain();
        LXSetSamplerProgressFactory({});
        LXSetDeviceClockSpeed(1.0);
        app.m_measureSettings = m_savedSettings;
        app.m_frame = nullptr;
        LXFrameTest::TearDown();
    }

    // A raw DNG of this system with its capture time.
    void WriteDng(const wxString& name, int width, int height, const char* date)
    {
        LXtestScene scene(width, height, 0, true);
        std::strcpy(scene.header.m_exif.m_exifDateTimeOriginal, date);
        std::snprintf(scene.header.m_exif.m_exifSpectralLighting, sizeof scene.header.m_exif.m_exifSpectralLighting,
                      "band %s", name.utf8_string().c_str());
        LXtiffWriter writer(scene.header, scene.samples.data(), false);
        ASSERT_EQ(writer.WriteHeader(TempPath("in/" + name)), LXFE_OK);
        ASSERT_EQ(writer.WritePicture(TempPath("in/" + name), nullptr, false), LXFE_OK);
    }

    void RunDng()
    {
        wxCommandEvent command(wxEVT_MENU, 506);
        m_window->GetEventHandler()->ProcessEvent(command);
    }

    // gdalinfo's report of the cube.
    std::string GdalInfo()
    {
        const LXToolResult r = LXRunTool({"gdalinfo", TempPath("out/cube.raw").utf8_string()});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r.output;
    }
    static int Bands(const std::string& info)
    {
        int n = 0;
        for (size_t at = info.find("\nBand "); at != std::string::npos; at = info.find("\nBand ", at + 1))
            ++n;
        return n;
    }

    ProgressLog m_progress;
    lxPictFrame* m_window = nullptr;
    LXpicture m_picture;
    LXmeasureSettings m_savedSettings;
};

TEST_F(SamplersTest, ThreeDngsGiveOneCubeInCaptureTimeOrder)
{
    WriteDng("a.dng", 64, 48, "2025:01:03 10:00:00");
    WriteDng("b.dng", 64, 48, "2025:01:01 10:00:00");
    WriteDng("c.dng", 64, 48, "2025:01:02 10:00:00");
    RunDng();
    EXPECT_EQ(m_progress.maximum, 4);
    ASSERT_EQ(m_progress.updates.size(), 4u);
    EXPECT_EQ(m_progress.updates.back().first, 4);
    EXPECT_EQ(m_progress.updates.back().second, "Completed: " + TempPath("out/") + "\ncube.raw");
    LXKeepTestFile(TempPath("out/cube.hdr"), "sampler-cube.hdr");
    LXKeepTestFile(TempPath("out/cube.raw"), "sampler-cube.raw");

    LX_REQUIRE_TOOL("gdalinfo");
    const std::string info = GdalInfo();
    EXPECT_NE(info.find("Size is 32, 20"), std::string::npos) << info;
    EXPECT_EQ(Bands(info), 3) << info;
    const size_t b = info.find("b.dng"), c = info.find("c.dng"), a = info.find("a.dng");
    ASSERT_NE(a, std::string::npos) << info;
    EXPECT_LT(b, c);
    EXPECT_LT(c, a);
}

TEST_F(SamplersTest, ACancelKeepsWhatWasSampledAndAnotherSizeIsSkipped)
{
    WriteDng("a.dng", 64, 48, "2025:01:01 10:00:00");
    WriteDng("b.dng", 32, 32, "2025:01:02 10:00:00");  // not the cube's size: skipped
    WriteDng("c.dng", 64, 48, "2025:01:03 10:00:00");
    WriteDng("d.dng", 64, 48, "2025:01:04 10:00:00");
    m_progress.cancelAt = 3;
    m_dialogs.QueueButton(wxYES);
    RunDng();
    ASSERT_FALSE(m_dialogs.Requests().empty());
    EXPECT_EQ(m_dialogs.Requests().back().caption, "Conversion in progress");
    EXPECT_EQ(m_progress.updates.back().first, 3) << "after a cancel the dialog does not reach its maximum";
    LX_REQUIRE_TOOL("gdalinfo");
    EXPECT_EQ(Bands(GdalInfo()), 2);
}

TEST_F(SamplersTest, NoDngsAndAnOutputThatCannotBeWrittenChangeNothing)
{
    RunDng();
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].text, "No files in folder");
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "DNG file sampler");

    WriteDng("a.dng", 64, 48, "2025:01:01 10:00:00");
    ASSERT_TRUE(wxFileName::Mkdir(TempPath("out")));
    std::ofstream(TempPath("out/cube.raw").fn_str()) << "old raw";
    std::ofstream(TempPath("out/cube.hdr").fn_str()) << "old header";
    m_dialogs.Clear();
    m_dialogs.QueueButton(wxYES);
    // Writes beyond 100 bytes fail while the limit holds.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*oldHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    RunDng();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(m_dialogs.Requests().empty());
    EXPECT_EQ(m_dialogs.Requests()[0].text, "One or both of the files exist. Overwrite?");
    EXPECT_TRUE(m_progress.updates.back().second.StartsWith("Error ")) << m_progress.updates.back().second;
    std::ifstream raw(TempPath("out/cube.raw").fn_str());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(raw), {}), "old raw");
}

TEST_F(SamplersTest, TheDateSuffixAndTheResultLines)
{
    const wxString named = LXSamplerBaseName("grid", true);
    ASSERT_EQ(named.size(), wxString("grid_20250307_140509").size()) << named;
    EXPECT_TRUE(named.StartsWith("grid_"));
    EXPECT_EQ(named.Find(':'), wxNOT_FOUND);
    EXPECT_EQ(LXSamplerBaseName("grid", false), "grid");

    std::ofstream(TempPath("r.txt").fn_str(), std::ios::binary)
        << "SAMPLE_ID\tLAB_L\r\n\r\n" << std::string(5000, 'x') << "\x01tail\r\n";
    const wxArrayString lines = LXReadResultLines(TempPath("r.txt"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "SAMPLE_ID LAB_L");
    EXPECT_EQ(lines[1], " ");
    EXPECT_EQ(lines[2], wxString(5000, 'x')) << "a long line is read whole";
}
