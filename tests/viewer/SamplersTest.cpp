// The folder samplers of the picture window: DNG folders into one ENVI cube (read back by
// GDAL), with its progress, cancel, skips and overwrite safety; LAB pictures measured against
// LittleCMS's own L*a*b* values.

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include <lcms2.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include "ViewFixtures.h"
#include "engine/develop/LabSampler.h"
#include "formats/files/LXTiffWriter.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"
#include "engine/settings/LXMeasureSet.h"
#include "ui/viewer/LXSamplerProgress.h"
#include "ui/viewer/lxPictFrame.h"

// Returned as a plain wxFrame; the fixture casts it to lxPictFrame. The index names an entry of
// the application's window list, so that entry has to be added before the window is made.
wxFrame* LXCreatePictureWindow(wxWindow* parent, int windowIndex, const wxString& title, LXpicture* picture,
                               int reduced);

namespace {

// Records what the samplers show; cancels at one update when asked.
struct ProgressLog {
    // Taken from the factory call, not from an update, so it shows the range the sampler asked for
    // even if the run ends early.
    int maximum = 0;
    // Kept in call order and not cleared between runs, so back() is the last thing the latest run
    // showed.
    std::vector<std::pair<int, wxString>> updates;
    // Compared for equality with the step value, so a run is cancelled at exactly one step; -1
    // stands for no cancel.
    int cancelAt = -1;
};

// Writes into a log it does not own, so the log must outlive it. The sampler may drop this object
// when its run ends, and the test can still read the record in the fixture.
class RecordingProgress : public LXSamplerProgress {
public:
    explicit RecordingProgress(ProgressLog* log) : m_log(log) {}
    bool Update(int value, const wxString& message) override
    {
        // Recorded before the answer is given, so the update that cancels is in the log too; the
        // cancel test relies on finding it last.
        m_log->updates.emplace_back(value, message);
        // False asks the sampler to stop. With cancelAt 3, step 2 returns true and step 3 returns
        // false.
        return value != m_log->cancelAt;
    }
    void Resume() override {}

private:
    ProgressLog* m_log;
};

}  // namespace

class SamplersTest : public LXFrameTest {
protected:
    // Builds the application state from the bottom up: window list, main frame, settings, progress
    // factory, folders and last the picture window that receives the commands. A failed ASSERT
    // here skips the test body, but TearDown still runs on the half-built state.
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXApp& app = wxGetApp();
        app.CreateWindowList();
        app.m_pictureWindowList.m_mode = 0;
        MakeFrame();
        app.m_frame = m_frame;
        // The whole structure is copied before the first change below, so TearDown can put back
        // whatever a test alters, such as the output name.
        m_savedSettings = app.m_measureSettings;
        LXSetDeviceClockSpeed(1000.0);
        // The lambda holds this fixture's address, so TearDown must take the factory out again
        // before the fixture is gone.
        LXSetSamplerProgressFactory([this](const wxString&, const wxString&, int maximum, bool, wxWindow*) {
            m_progress.maximum = maximum;
            return std::make_unique<RecordingProgress>(&m_progress);
        });
        // Only the input folder is made here. The output folder is left out on purpose of the
        // tests, one of which creates it itself and needs it absent until then.
        ASSERT_TRUE(wxFileName::Mkdir(TempPath("in"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        ASSERT_TRUE(wxFileName::Mkdir(app.SetsFolder(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) << app.SetsFolder();
        LXmeasureSettings& s = app.m_measureSettings;
        LXStoreNarrow(s.inputFolder, TempPath("in"));
        LXStoreNarrow(s.outputFolder, TempPath("out"));
        LXStoreNarrow(s.outputName, wxString("cube"));
        // Without the date suffix the output names are fixed, so the tests can open out/cube.raw
        // and out/cube.hdr directly.
        s.appendDateTime = 0;
        s.displayResults = 0;
        s.imageWidth = 64;
        s.imageHeight = 48;
        // Both edges belong to the area: columns 8 to 39 make 39 - 8 + 1 = 32, and rows 4 to 23
        // make 23 - 4 + 1 = 20. GDAL must report this same size for the cube.
        s.areaLeft = 8;
        s.areaTop = 4;
        s.areaRight = 39;  // 32 x 20 samples
        s.areaBottom = 23;
        // A picture window for the commands.
        LXpictureWindowEntry* entry = app.NewPictureWindowEntry();
        // Just the size is filled in, no pixels: the window serves as the target of the menu
        // commands, and the samplers read their pictures from the input folder.
        entry->m_image.m_width = entry->m_image.m_height = 8;
        m_window = static_cast<lxPictFrame*>(LXCreatePictureWindow(m_frame, 0, "measure", &m_picture, 0));
        entry->m_window = m_window;
    }

    // Undoes SetUp. The picture window goes first, while the main frame and m_picture, which it
    // was given a pointer to, still exist.
    void TearDown() override
    {
        LXApp& app = wxGetApp();
        // Still null when an ASSERT stopped SetUp before the window was made.
        if (m_window != nullptr)
            m_window->Destroy();
        // wxWidgets deletes a destroyed top-level window later, from the event loop, so the
        // pending work is run off before the state around the window is put back.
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
        // The copy has no length check, so pass a date in the EXIF form "2025:01:03 10:00:00", 19
        // characters and the terminator.
        std::strcpy(scene.header.m_exif.m_exifDateTimeOriginal, date);
        // Gives each picture a text of its own, such as "band b.dng"; snprintf cuts a longer name
        // to the field.
        std::snprintf(scene.header.m_exif.m_exifSpectralLighting, sizeof scene.header.m_exif.m_exifSpectralLighting,
                      "band %s", name.utf8_string().c_str());
        LXtiffWriter writer(scene.header, scene.samples.data(), false);
        // The header creates the file and the picture data follows, so the order matters. A failed
        // ASSERT only leaves this helper: the test is marked failed, but its body goes on.
        ASSERT_EQ(writer.WriteHeader(TempPath("in/" + name)), LXFE_OK);
        ASSERT_EQ(writer.WritePicture(TempPath("in/" + name), nullptr, false), LXFE_OK);
    }

    // Sends the menu command straight to the window. ProcessEvent returns after the handler has
    // run, so results can be checked on the next line, while files and dialog answers must be in
    // place before the call.
    void RunDng()
    {
        wxCommandEvent command(wxEVT_MENU, 506);
        m_window->GetEventHandler()->ProcessEvent(command);
    }

    // gdalinfo's report of the cube.
    std::string GdalInfo()
    {
        // GDAL is given the raw file and finds the ENVI header beside it. A failed exit code is
        // reported with EXPECT because ASSERT cannot be used in a function that returns a value.
        const LXToolResult r = LXRunTool({"gdalinfo", TempPath("out/cube.raw").utf8_string()});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r.output;
    }
    static int Bands(const std::string& info)
    {
        // Counts the lines that begin with "Band ". The newline in the search text keeps out the
        // same word inside a line, such as a band's description.
        int n = 0;
        for (size_t at = info.find("\nBand "); at != std::string::npos; at = info.find("\nBand ", at + 1))
            ++n;
        return n;
    }

    // A member, so that it outlives the progress objects that write to it.
    ProgressLog m_progress;
    lxPictFrame* m_window = nullptr;
    LXpicture m_picture;
    LXmeasureSettings m_savedSettings;
};

// The capture times run b, c, a, which differs from the order of the names, so a cube sorted by
// file name would fail.
TEST_F(SamplersTest, ThreeDngsGiveOneCubeInCaptureTimeOrder)
{
    WriteDng("a.dng", 64, 48, "2025:01:03 10:00:00");
    WriteDng("b.dng", 64, 48, "2025:01:01 10:00:00");
    WriteDng("c.dng", 64, 48, "2025:01:02 10:00:00");
    RunDng();
    // Three files and one closing step, the one that carries the "Completed" text.
    EXPECT_EQ(m_progress.maximum, 4);
    ASSERT_EQ(m_progress.updates.size(), 4u);
    EXPECT_EQ(m_progress.updates.back().first, 4);
    EXPECT_EQ(m_progress.updates.back().second, "Completed: " + TempPath("out/") + "\ncube.raw");
    LXKeepTestFile(TempPath("out/cube.hdr"), "sampler-cube.hdr");
    LXKeepTestFile(TempPath("out/cube.raw"), "sampler-cube.raw");

    // Asked for only at this point, so that the progress checks above and the kept files do not
    // depend on gdalinfo.
    LX_REQUIRE_TOOL("gdalinfo");
    const std::string info = GdalInfo();
    EXPECT_NE(info.find("Size is 32, 20"), std::string::npos) << info;
    EXPECT_EQ(Bands(info), 3) << info;
    const size_t b = info.find("b.dng"), c = info.find("c.dng"), a = info.find("a.dng");
    // Checking a alone is enough. npos is the largest size_t, so a missing b fails b < c and a
    // missing c fails c < a.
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
    // Chosen so that the run stops with d.dng, the latest by capture time, still out of the cube.
    m_progress.cancelAt = 3;
    // The confirmation opens inside RunDng, so its answer has to be queued beforehand.
    m_dialogs.QueueButton(wxYES);
    RunDng();
    ASSERT_FALSE(m_dialogs.Requests().empty());
    EXPECT_EQ(m_dialogs.Requests().back().caption, "Conversion in progress");
    EXPECT_EQ(m_progress.updates.back().first, 3) << "after a cancel the dialog does not reach its maximum";
    LX_REQUIRE_TOOL("gdalinfo");
    // Two bands are a and c: b has the wrong size and d comes after the cancel.
    EXPECT_EQ(Bands(GdalInfo()), 2);
}

TEST_F(SamplersTest, NoDngsAndAnOutputThatCannotBeWrittenChangeNothing)
{
    RunDng();
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].text, "No files in folder");
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "DNG file sampler");

    WriteDng("a.dng", 64, 48, "2025:01:01 10:00:00");
    // Without the full-path flag Mkdir fails on an existing folder, so this also shows that the
    // run without DNGs left no output folder behind.
    ASSERT_TRUE(wxFileName::Mkdir(TempPath("out")));
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // sampler starts. No newline is written, which the exact comparison at the end counts on.
    std::ofstream(TempPath("out/cube.raw").fn_str()) << "old raw";
    std::ofstream(TempPath("out/cube.hdr").fn_str()) << "old header";
    // Drops the request of the first run, so that index 0 below is the overwrite question.
    m_dialogs.Clear();
    m_dialogs.QueueButton(wxYES);
    // Writes beyond 100 bytes fail while the limit holds.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
    // sampler can report. It has to be ignored before the limit is lowered.
    void (*oldHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered; with the hard limit untouched the process may raise it
    // again. The area has 640 samples, so the cube cannot fit into 100 bytes.
    limited.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    RunDng();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    // The fatal check waits until the limit and the signal handler are back, as leaving the test
    // earlier would make later tests fail to write their files.
    ASSERT_FALSE(m_dialogs.Requests().empty());
    EXPECT_EQ(m_dialogs.Requests()[0].text, "One or both of the files exist. Overwrite?");
    // The failure must arrive as the last progress text, not as a "Completed" line.
    EXPECT_TRUE(m_progress.updates.back().second.StartsWith("Error ")) << m_progress.updates.back().second;
    std::ifstream raw(TempPath("out/cube.raw").fn_str());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(raw), {}), "old raw");
}

TEST_F(SamplersTest, TheDateSuffixAndTheResultLines)
{
    const wxString named = LXSamplerBaseName("grid", true);
    // The time differs at each run, so only the length is compared: 4 letters, an underscore, 8
    // digits, an underscore and 6 digits make 20.
    ASSERT_EQ(named.size(), wxString("grid_20250307_140509").size()) << named;
    EXPECT_TRUE(named.StartsWith("grid_"));
    EXPECT_EQ(named.Find(':'), wxNOT_FOUND);
    EXPECT_EQ(LXSamplerBaseName("grid", false), "grid");

    // The samplers write UTF-8 (the degree sign of the observer's angle); older files hold
    // Windows-1252: both are shown whole.
    std::ofstream(TempPath("r.txt").fn_str(), std::ios::binary)
        << "SAMPLE_ID\tLAB_L\r\n\r\n" << std::string(5000, 'x') << "\x01tail\r\n"
        << "MEASUREMENT_SOURCE\t\"Illumination=D50\tObserverAngle=2\xC2\xB0\"\r\n"
        << "ObserverAngle=10\xB0 (older file)\n";
    // Tabs become spaces, an empty line becomes a single space, and the text from the control
    // character \x01 on is dropped, so "tail" is gone. A lone B0 byte is not valid UTF-8 and is
    // read as the Windows-1252 degree sign. The last line break adds no sixth line.
    const wxArrayString lines = LXReadResultLines(TempPath("r.txt"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "SAMPLE_ID LAB_L");
    EXPECT_EQ(lines[1], " ");
    EXPECT_EQ(lines[2], wxString(5000, 'x')) << "a long line is read whole";
    EXPECT_EQ(lines[3], wxString::FromUTF8("MEASUREMENT_SOURCE \"Illumination=D50 ObserverAngle=2\xC2\xB0\""));
    EXPECT_EQ(lines[4], wxString::FromUTF8("ObserverAngle=10\xC2\xB0 (older file)"));
}

namespace {

// A baseline TIFF of 8-bit CIE L*a*b* pixels (L* x 2.55, a* and b* as signed bytes), one
// uncompressed strip: the kind of picture the LAB sampler reads.
bool WriteLabTiff(const wxString& path, int width, int height, const std::vector<std::uint8_t>& lab)
{
    // "II" declares little-endian order, which u16 and u32 keep by writing the low byte first.
    std::vector<std::uint8_t> out{'I', 'I', 42, 0};
    auto u16 = [&](unsigned v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // Offsets are worked out before anything is written: the directory at 8, then 2 + 10 x 12 + 4
    // bytes put the bit depths at 134, and their 6 bytes put the pixels at 140. A new entry must
    // raise the count, or these offsets no longer match.
    const std::uint32_t entries = 10, ifd = 8, bits = ifd + 2 + entries * 12 + 4, data = bits + 6;
    u32(ifd);
    u16(entries);
    // A 16-bit value sits in the first two bytes of the 4-byte field. In little-endian order a
    // 32-bit write puts it there, so one helper serves both types.
    auto entry = [&](unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
        u16(tag);
        u16(type);
        u32(count);
        u32(value);
    };
    // TIFF wants the entries in ascending tag order; keep it when adding one.
    entry(256, 4, 1, static_cast<std::uint32_t>(width));
    entry(257, 4, 1, static_cast<std::uint32_t>(height));
    // Three 16-bit values take 6 bytes and do not fit into the 4-byte field, so the entry holds
    // their offset.
    entry(258, 3, 3, bits);  // 8, 8, 8
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 8);     // CIE L*a*b*
    entry(273, 4, 1, data);
    entry(277, 3, 1, 3);
    entry(278, 4, 1, static_cast<std::uint32_t>(height));
    // The strip length comes from the vector, so the caller must pass exactly width x height x 3
    // bytes.
    entry(279, 4, 1, static_cast<std::uint32_t>(lab.size()));
    entry(284, 3, 1, 1);
    // A next-directory offset of 0 marks the only page.
    u32(0);
    u16(8);
    u16(8);
    u16(8);
    out.insert(out.end(), lab.begin(), lab.end());
    std::ofstream file(path.fn_str(), std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

// The numbers of the data rows of a CGATS file whose data format starts with the given field.
std::vector<std::vector<double>> CgatsRows(const wxString& path)
{
    // Stays empty when the file cannot be opened or has no data section, so callers check the row
    // count first.
    std::vector<std::vector<double>> rows;
    std::ifstream in(path.fn_str(), std::ios::binary);
    bool data = false;
    for (std::string line; std::getline(in, line);) {
        // Files with CR LF line ends are read in binary, which leaves the CR on the line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // BEGIN_DATA is also the beginning of BEGIN_DATA_FORMAT, so the longer keyword has to be
        // ruled out, or the field names would be taken for a row.
        if (line.rfind("BEGIN_DATA", 0) == 0 && line.rfind("BEGIN_DATA_FORMAT", 0) != 0) {
            data = true;
            continue;
        }
        if (line.rfind("END_DATA", 0) == 0 && line.rfind("END_DATA_FORMAT", 0) != 0)
            data = false;
        if (!data)
            continue;
        std::istringstream fields(line);
        std::vector<double> row;
        for (std::string f; fields >> f;) {
            char* end = nullptr;
            const double v = std::strtod(f.c_str(), &end);
            // A field counts only if it is a number to its last character: 1 A1 53.2 80.1 67.2
            // gives {1, 53.2, 80.1, 67.2}. Names are dropped, which shifts the later columns left.
            if (end != f.c_str() && *end == '\0')
                row.push_back(v);
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// The LAB sampler measures every box of the current measurement set: a picture whose boxes hold
// colours that LittleCMS's transicc converted from sRGB to D50 L*a*b* is measured as those
// colours, within the 8-bit steps of the picture.
TEST_F(SamplersTest, TheLabSamplerMeasuresTheColoursThatTransiccGives)
{
    LX_REQUIRE_TOOL("transicc");
    LX_REQUIRE_TOOL("tiffinfo");
    LXApp& app = wxGetApp();
    // Square, so that the boxes of the default set (70 pixels) lie apart in both directions.
    constexpr int W = 800, H = 800;

    // The measurement sets of a new sets folder: the defaults.
    struct SetsFolder {
        // Read when the guard is built, before the folder is changed below. The destructor puts it
        // back even when an ASSERT leaves the test early.
        wxString saved = wxGetApp().m_setsEnv.folder;
        ~SetsFolder() { wxGetApp().m_setsEnv.folder = saved; }
    } restore;
    app.m_setsEnv.folder = TempPath("sets");
    ASSERT_TRUE(wxFileName::Mkdir(app.m_setsEnv.folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));

    // The boxes of the current set, laid out as the sampler lays them.
    LXMeasureSetList sets(app.SetsFolder());
    ASSERT_TRUE(sets.Load());
    // Points into the list, so sets must stay alive as long as set is used, down to the name of
    // the result file.
    const LXmeasureSet* set = sets.Item(sets.CurrentIndex());
    ASSERT_NE(set, nullptr);
    LabSampler geometry;
    ASSERT_EQ(geometry.SetImageSize(W, H), 0);
    std::int32_t xs[4], ys[4];
    sets.GetGridCorners(sets.CurrentIndex(), W, H, xs, ys);
    std::uint32_t ux[4], uy[4];
    for (int k = 0; k < 4; ++k) {
        // A corner left of or above the picture is moved to 0; converted unclamped, -3 would
        // become 4294967293.
        ux[k] = static_cast<std::uint32_t>(std::max(xs[k], 0));
        uy[k] = static_cast<std::uint32_t>(std::max(ys[k], 0));
    }
    const auto sw = static_cast<std::uint32_t>(set->columnPixels), sh = static_cast<std::uint32_t>(set->rowPixels);
    ASSERT_EQ(set->mode == 1 ? geometry.SetLineSamples(ux, uy, set->startCorner, set->columns, sw, sh)
                             : geometry.SetGridSamples(ux, uy, set->startCorner, set->columns, set->rows, sw, sh),
              0);
    const std::uint32_t count = geometry.SampleCount();
    ASSERT_GE(count, 4u);
    // GetSamples fills arrays that the caller provides and is told their length, so they are sized
    // from SampleCount first.
    std::vector<std::uint8_t> rowStart(count);
    std::vector<std::uint32_t> left(count), top(count), right(count), bottom(count);
    ASSERT_EQ(geometry.GetSamples(rowStart.data(), left.data(), top.data(), right.data(), bottom.data(), count), 0);
    for (std::uint32_t i = 0; i < count; ++i)
        for (std::uint32_t j = i + 1; j < count; ++j)
            ASSERT_TRUE(right[i] < left[j] || right[j] < left[i] || bottom[i] < top[j] || bottom[j] < top[i])
                << "boxes " << i << " and " << j << " overlap: each must hold its own colour";
    for (std::uint32_t i = 0; i < count; ++i)
        for (std::uint32_t j = i + 1; j < count; ++j)
            ASSERT_TRUE(right[i] < left[j] || right[j] < left[i] || bottom[i] < top[j] || bottom[j] < top[i])
                << "boxes " << i << " and " << j << " overlap: each must hold its own colour";

    // A colour for each box, from saturated primaries (a* and b* of both signs) to greys.
    const int palette[][3] = {{255, 0, 0},   {0, 160, 0},    {0, 0, 255},     {255, 255, 0},  {0, 200, 255},
                              {255, 0, 255}, {115, 82, 68},  {194, 150, 130}, {98, 122, 157}, {87, 108, 67},
                              {255, 255, 255}, {128, 128, 128}, {20, 20, 20}, {214, 126, 44}, {80, 91, 166},
                              {193, 90, 99}};
    const wxString rgbPath = TempPath("rgb.txt"), labPath = TempPath("lab.txt");
    {
        // The block closes the stream, so the whole table is on disk before transicc reads it.
        std::ofstream rgb(rgbPath.fn_str());
        rgb << "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\n"
            << "NUMBER_OF_SETS " << count << "\nBEGIN_DATA\n";
        for (std::uint32_t i = 0; i < count; ++i) {
            // With more boxes than the 16 colours the palette starts again: box 17 gets the first
            // colour.
            const int* c = palette[i % std::size(palette)];
            rgb << i + 1 << ' ' << c[0] << ' ' << c[1] << ' ' << c[2] << '\n';
        }
        rgb << "END_DATA\n";
    }
    const LXToolResult converted =
        LXRunTool({"transicc", "-i*sRGB", "-o*Lab", rgbPath.utf8_string(), labPath.utf8_string()});
    ASSERT_EQ(converted.exitCode, 0) << converted.output;
    const auto reference = CgatsRows(labPath);
    ASSERT_EQ(reference.size(), count);

    // The picture: mid grey, each box filled with its colour.
    std::vector<std::uint8_t> lab(static_cast<std::size_t>(W) * H * 3);
    // The vector starts as zeros, so a* and b* are already neutral and only L* needs a value: 128
    // / 2.55 is about 50.
    for (std::size_t p = 0; p < lab.size(); p += 3)
        lab[p] = 128;
    for (std::uint32_t i = 0; i < count; ++i) {
        ASSERT_EQ(reference[i].size(), 4u);
        // For example 53.2 becomes 135.66 and is stored as 136, which reads back as 53.33.
        // Rounding costs at most half a step, about 0.196.
        const auto L = static_cast<std::uint8_t>(std::lround(reference[i][1] * 255 / 100));
        // Goes through a signed byte so that negative values keep their two's complement form:
        // -112 is stored as 144.
        const auto a = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(reference[i][2])));
        const auto b = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(reference[i][3])));
        // The box edges are inclusive, hence <=; a missing last row or column would mix the grey
        // background into the mean.
        for (std::uint32_t y = top[i]; y <= bottom[i]; ++y)
            for (std::uint32_t x = left[i]; x <= right[i]; ++x) {
                std::uint8_t* p = &lab[(static_cast<std::size_t>(y) * W + x) * 3];
                p[0] = L;
                p[1] = a;
                p[2] = b;
            }
    }
    const wxString name = "target_LXC.tif";
    ASSERT_TRUE(WriteLabTiff(TempPath("in/" + name), W, H, lab));
    // An outside reader confirms the hand-written file first, so a wrong measurement below is not
    // due to a bad TIFF.
    const LXToolResult info = LXRunTool({"tiffinfo", TempPath("in/" + name).utf8_string()});
    ASSERT_EQ(info.exitCode, 0) << info.output;
    ASSERT_NE(info.output.find("CIE L*a*b*"), std::string::npos) << info.output;
    LXKeepTestFile(TempPath("in/" + name), "lab-sampler-target_LXC.tif");

    LXStoreNarrow(app.m_measureSettings.outputName, wxString("target"));
    wxCommandEvent command(wxEVT_MENU, LXPictId::kLabSampler);
    command.SetInt(0);
    command.SetString(name);
    m_window->GetEventHandler()->ProcessEvent(command);

    // The result's name is the output name, an underscore and the name of the set.
    const wxString measured = TempPath("out/target_" + LXLoadNarrow(set->name) + ".txt");
    ASSERT_TRUE(wxFileExists(measured)) << measured;
    LXKeepTestFile(measured, "lab-sampler-target.txt");
    ASSERT_FALSE(m_progress.updates.empty());
    EXPECT_TRUE(m_progress.updates.back().second.StartsWith("Completed: ")) << m_progress.updates.back().second;
    const auto rows = CgatsRows(measured);
    ASSERT_EQ(rows.size(), count);
    for (std::uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(testing::Message() << "sample " << i + 1);
        ASSERT_EQ(rows[i].size(), 4u);  // number, L*, a*, b* (the name is text)
        EXPECT_EQ(rows[i][0], i + 1);
        // L* is stored in steps of 100/255; a* and b* in whole units; the file prints tenths.
        EXPECT_NEAR(rows[i][1], reference[i][1], 0.25);
        // Rounding to whole units costs up to 0.5 and printing tenths up to 0.05 more, together
        // 0.55. For L* the same sum is 0.196 + 0.05, just under its 0.25.
        EXPECT_NEAR(rows[i][2], reference[i][2], 0.55);
        EXPECT_NEAR(rows[i][3], reference[i][3], 0.55);
    }
}

// The chain of next sets: a set that names a set already measured ends the chain (A -> B -> A
// writes two files), and a next-set value of 1 names the first set. Each file is a CGATS file
// that LittleCMS reads with the set's number of samples.
TEST_F(SamplersTest, TheLabSamplerFollowsTheChainOfNextSetsAndStopsAtASetAlreadyMeasured)
{
    LXApp& app = wxGetApp();
    constexpr int W = 400, H = 300;
    struct SetsFolder {
        wxString saved = wxGetApp().m_setsEnv.folder;
        ~SetsFolder() { wxGetApp().m_setsEnv.folder = saved; }
    } restore;
    app.m_setsEnv.folder = TempPath("chain-sets");
    ASSERT_TRUE(wxFileName::Mkdir(app.m_setsEnv.folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    {
        // The changed list is written to the folder and dropped at the end of the block, so the
        // sampler has to get the chain from the file.
        LXMeasureSetList sets(app.SetsFolder());
        ASSERT_TRUE(sets.Load());
        // Set 1 (current) -> Set 2 -> Set 1; Set 2 samples 3 x 2 boxes of 20 pixels.
        sets.Item(0)->nextSet = 2;
        // nextSet counts from 1 while Item counts from 0, so this 1 leads back to Item(0) and
        // closes the ring.
        sets.Item(1)->nextSet = 1;
        sets.Item(1)->columns = 3;
        sets.Item(1)->rows = 2;
        sets.Item(1)->columnPixels = sets.Item(1)->rowPixels = 20;
        ASSERT_TRUE(sets.Write());
    }
    if (app.m_sampler == nullptr)
        app.m_sampler = std::make_unique<LabSampler>();
    std::vector<std::uint8_t> lab(static_cast<std::size_t>(W) * H * 3);
    for (std::size_t i = 0; i < lab.size(); i += 3) {
        // One colour everywhere, with 246 standing for b* = -10: this test looks at files and
        // sample counts, not at colours.
        lab[i] = 128;
        lab[i + 1] = 10;
        lab[i + 2] = 246;
    }
    const wxString name = "chain_LXC.tif";
    ASSERT_TRUE(WriteLabTiff(TempPath("in/" + name), W, H, lab));
    LXStoreNarrow(app.m_measureSettings.outputName, wxString("chain"));
    wxCommandEvent command(wxEVT_MENU, LXPictId::kLabSampler);
    command.SetInt(0);
    command.SetString(name);
    m_window->GetEventHandler()->ProcessEvent(command);

    wxArrayString written;
    wxDir::GetAllFiles(TempPath("out"), &written, "*.txt", wxDIR_FILES);
    // The directory gives its files in no fixed order, so they are sorted before being compared by
    // position.
    written.Sort();
    ASSERT_EQ(written.size(), 2u) << "Set 1 and Set 2, once each";
    EXPECT_TRUE(written[0].EndsWith("chain_Set 1.txt")) << written[0];
    EXPECT_TRUE(written[1].EndsWith("chain_Set 2.txt")) << written[1];
    // Set 1 keeps its default grid of 6 x 4 = 24 samples; Set 2 has the 3 x 2 = 6 given above.
    const int expected[2] = {6 * 4, 3 * 2};
    for (int k = 0; k < 2; ++k) {
        cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, written[k].utf8_string().c_str());
        ASSERT_NE(it8, nullptr) << written[k];
        EXPECT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), expected[k]) << written[k];
        // The handle belongs to the caller. The check before it is an EXPECT, so a wrong count
        // still reaches this line.
        cmsIT8Free(it8);
    }
}
