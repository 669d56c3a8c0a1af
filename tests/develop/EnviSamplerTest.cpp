// The ENVI sampler: its checks, the raw file and header byte for byte, capture-time order and
// times in zones with and without daylight saving, failed writes, and GDAL reading the cube.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dir.h>

#include "common/LXTestSupport.h"
#include "engine/develop/EnviSampler.h"
#include "engine/develop/LXTryAlloc.h"
#include "ground/platform/LXFileOps.h"

namespace {

// A 4 x 3 picture whose sample at (x, y) is base + 10 y + x.
std::vector<std::uint16_t> Picture(std::uint16_t base)
{
    // The tens digit carries the row and the units digit the column, so a sample read back from a
    // file tells where it came from: Picture(300) at (2, 1) is 300 + 10 + 2 = 312.
    std::vector<std::uint16_t> p(12);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            p[y * 4 + x] = static_cast<std::uint16_t>(base + 10 * y + x);
    return p;
}

// Samples as little-endian bytes.
std::string Little(std::initializer_list<std::uint16_t> samples)
{
    std::string b;
    for (std::uint16_t s : samples) {
        // The low byte goes first whatever the byte order of the machine running the test: 311 is
        // 0x0137 and becomes 0x37, 0x01. This matches the "byte order = 0" the header must state.
        b += static_cast<char>(s & 0xFF);
        b += static_cast<char>(s >> 8);
    }
    return b;
}

// Fixture for the sampler tests, each in its own temporary folder. It changes state that belongs
// to the whole process, namely the TZ variable, the allocation refusal and the rename provider, so
// TearDown has to put all three back before another test runs.
class Envi : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        // The old value is copied into a string before SetZone runs, because setenv may invalidate
        // the pointer that getenv returned.
        if (const char* tz = std::getenv("TZ"))
            m_oldTz = tz, m_hadTz = true;
        SetZone("UTC");
    }
    void TearDown() override
    {
        // The hooks are cleared here as well as in the tests: a failed ASSERT leaves a test body
        // at once, possibly with a hook still installed, while TearDown still runs.
        LXSetAllocationRefusal({});
        LXSetRenameProvider({});
        // An unset TZ and an empty one mean different things to the C library, so a variable that
        // was not there is removed again and not set to "".
        if (m_hadTz)
            ::setenv("TZ", m_oldTz.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        LXTempDirTest::TearDown();
    }
    // tzset makes the C library take up the new TZ value; a change of the environment alone need
    // not reach its later local-time conversions.
    static void SetZone(const char* tz)
    {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    std::string Path(const char* name) const { return std::string(TempPath(name).utf8_str()); }
    // Writes the cube to cube.raw and cube.hdr; returns the code.
    int Write(EnviSampler& s) { return s.WriteEnvi(Path("cube.raw").c_str(), Path("cube.hdr").c_str()); }
    std::string Header() const { return LXReadFileBytes(TempPath("cube.hdr").fn_str().data()); }
    std::string Raw() const { return LXReadFileBytes(TempPath("cube.raw").fn_str().data()); }

    std::string m_oldTz;
    bool m_hadTz = false;
};

}  // namespace

TEST_F(Envi, InitChecksItsArgumentsInOrder)
{
    // Codes 7 to 13 name the first to the seventh argument. The corners are inclusive, so x1 = 10
    // is refused for a width of 10 (code 12), while x1 below x0 is charged to x0 (code 10). "width
    // 0" also has x1 outside the picture, yet 8 is expected, so the sizes must be checked before
    // the corners. The sample limit counts the rectangle and not the picture: 2 x 65535 x 65535 =
    // 8589672450 exceeds 2^32, while a single pixel of the same picture size is accepted.
    struct Case {
        const char* name;
        std::uint32_t most, width, height, x0, y0, x1, y1;
        int code;
    } cases[] = {
        {"no images", 0, 10, 10, 0, 0, 1, 1, 7},
        {"width 0", 1, 0, 10, 0, 0, 1, 1, 8},
        {"width 65536", 1, 65536, 10, 0, 0, 1, 1, 8},
        {"height 65536", 1, 10, 65536, 0, 0, 1, 1, 9},
        {"x1 equal to the width", 1, 10, 10, 0, 0, 10, 1, 12},
        {"x1 below x0", 1, 10, 10, 5, 0, 4, 1, 10},
        {"y1 equal to the height", 1, 10, 10, 0, 0, 1, 10, 13},
        {"y1 below y0", 1, 10, 10, 0, 5, 1, 4, 11},
        {"more than 2^32 samples", 2, 65535, 65535, 0, 0, 65534, 65534, 4},
        {"largest sizes, one image", 1, 65535, 65535, 0, 0, 0, 0, 0},
        {"one pixel", 3, 4, 3, 2, 1, 2, 1, 0},
    };
    for (const auto& c : cases) {
        EnviSampler s;
        EXPECT_EQ(s.Init(c.most, c.width, c.height, c.x0, c.y0, c.x1, c.y1), c.code) << c.name;
    }

    // An array that cannot be had: 4, and the sampler is empty again.
    EnviSampler s;
    ASSERT_EQ(s.Init(2, 4, 3, 0, 0, 3, 2), 0);
    // Only a request of exactly 5 x 12 x 2 = 120 bytes is refused, which is the sample array of
    // five whole 4 x 3 pictures. Other allocations go through.
    LXSetAllocationRefusal([](std::size_t bytes) { return bytes == 5 * 12 * sizeof(std::uint16_t); });
    EXPECT_EQ(s.Init(5, 4, 3, 0, 0, 3, 2), 4);
    const auto p = Picture(0);
    // Code 1 and not 3 is the point here: after the failed Init the sampler counts as not
    // initialized, although the Init before it had succeeded.
    EXPECT_EQ(s.AddImage(p.data(), "a", "", "b"), 1);
    EXPECT_EQ(Write(s), 1);

    // The null-pointer codes follow the argument position too: 14 is the first and 17 the fourth.
    // 18 and -1 lie just outside the known codes on either side and must give the fallback text.
    struct Text {
        int code;
        const char* text;
    } texts[] = {{0, "No error"},
                 {1, "Object not initialized"},
                 {2, "No more image data accepted"},
                 {3, "No image data"},
                 {4, "Image allocation failure"},
                 {5, "Unable to open file"},
                 {6, "Error writing file"},
                 {8, "Illegal value in 2nd parameter"},
                 {13, "Illegal value in 7th parameter"},
                 {14, "Null pointer in 1st parameter"},
                 {17, "Null pointer in 4th parameter"},
                 {18, "Undefined error code"},
                 {-1, "Undefined error code"}};
    for (const auto& t : texts)
        EXPECT_STREQ(EnviSampler::ErrorText(t.code), t.text) << t.code;
}

TEST_F(Envi, AddingAndWritingRefusals)
{
    EnviSampler s;
    ASSERT_EQ(s.Init(2, 4, 3, 0, 0, 1, 1), 0);
    const auto p = Picture(0);
    // An initialized sampler without images gives 3, which keeps this case apart from the 1 of a
    // sampler that was never initialized.
    EXPECT_EQ(Write(s), 3);
    EXPECT_EQ(s.AddImage(nullptr, "a", "", "b"), 14);
    EXPECT_EQ(s.AddImage(p.data(), nullptr, "", "b"), 15);
    EXPECT_EQ(s.AddImage(p.data(), "a", nullptr, "b"), 16);
    EXPECT_EQ(s.AddImage(p.data(), "a", "", nullptr), 17);
    // A refused image must not use up one of the two places; the next two additions rely on both
    // being free.
    EXPECT_EQ(s.ImageCount(), 0u);
    // An empty date is accepted where a null one was refused, and the same name may be added
    // twice. Only the capacity given to Init turns the third image away.
    EXPECT_EQ(s.AddImage(p.data(), "a", "", "b"), 0);
    EXPECT_EQ(s.AddImage(p.data(), "a", "", "b"), 0);
    EXPECT_EQ(s.AddImage(p.data(), "a", "", "b"), 2);
    EXPECT_EQ(s.ImageCount(), 2u);
    // Both paths have to be checked before anything is created: the second call has a usable raw
    // path, and still no cube.raw may appear.
    EXPECT_EQ(s.WriteEnvi(nullptr, Path("cube.hdr").c_str()), 14);
    EXPECT_EQ(s.WriteEnvi(Path("cube.raw").c_str(), nullptr), 15);
    EXPECT_FALSE(wxFileExists(TempPath("cube.raw")));
    EXPECT_FALSE(wxFileExists(TempPath("cube.hdr")));
}

TEST_F(Envi, ThreeDaysAddedInReverseAreWrittenInTimeOrder)
{
    EnviSampler s;
    ASSERT_EQ(s.Init(3, 4, 3, 1, 1, 2, 2), 0);
    // The picture is a temporary that is gone before WriteEnvi runs, so the test depends on
    // AddImage copying the samples it needs.
    ASSERT_EQ(s.AddImage(Picture(300).data(), "/pictures/set/c_655.dng", "2024:05:03 09:30:00", "655 nm"), 0);
    // Commas separate the entries of an ENVI list, so a comma inside a name has to become a
    // semicolon, or a reader would see one band too many.
    ASSERT_EQ(s.AddImage(Picture(200).data(), "C:\\pictures\\b_530.dng", "2024:05:02 09:30:00", "530,nm"), 0);
    ASSERT_EQ(s.AddImage(Picture(100).data(), "a,450.dng", "2024:05:01 09:30:00", "450 nm"), 0);
    ASSERT_EQ(Write(s), 0);
    EXPECT_EQ(Header(),
              "ENVI\n"
              "description = {\n"
              "Extracted from 3 images, 4 X 3 }\n"
              "x start = 1\n"
              "y start = 1\n"
              "samples = 2\n"
              "lines = 2\n"
              "bands = 3\n"
              "header offset = 0\n"
              "file type = ENVI Standard\n"
              "data type = 12\n"
              "interleave = bsq\n"
              "byte order = 0\n"
              "band names = {\n"
              "a;450.dng | 450 nm | 2024-05-01 09:30 | 0.0 days,\n"
              "b_530.dng | 530;nm | 2024-05-02 09:30 | 1.0 days,\n"
              "c_655.dng | 655 nm | 2024-05-03 09:30 | 2.0 days }\n"
              "wavelength = {\n"
              "0.0,\n"
              "1.0,\n"
              "2.0 }\n");
    // The rectangle's rows, band after band.
    EXPECT_EQ(Raw(), Little({111, 112, 121, 122, 211, 212, 221, 222, 311, 312, 321, 322}));
    LXKeepTestFile(TempPath("cube.hdr"), "envi-cube.hdr");
    LXKeepTestFile(TempPath("cube.raw"), "envi-cube.raw");

    // GDAL reads the cube: size, bands, sample type, band names and wavelengths.
    LX_REQUIRE_TOOL("gdalinfo");
    // GDAL is given the raw file only and finds cube.hdr beside it by its base name, so the two
    // names have to match.
    const LXToolResult r = LXRunTool({"gdalinfo", Path("cube.raw")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Driver: ENVI/ENVI"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Size is 2, 2"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Band 3 "), std::string::npos) << r.output;
    // Band 3 present and band 4 absent together fix the count at three. The space after the digit
    // keeps "Band 3 " from matching a number such as 30.
    EXPECT_EQ(r.output.find("Band 4 "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Type=UInt16"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("b_530.dng | 530;nm | 2024-05-02 09:30 | 1.0 days"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("wavelength=2.0"), std::string::npos) << r.output;

    // The samples GDAL reads are the ones written.
    const LXToolResult stats = LXRunTool({"gdalinfo", "-mm", Path("cube.raw")});
    // These are the extremes of the last band, 311, 312, 321 and 322. Swapped bytes would show up
    // at once, since 311 would read as 14081.
    EXPECT_NE(stats.output.find("Computed Min/Max=311.000,322.000"), std::string::npos) << stats.output;
}

TEST_F(Envi, DatesThatCannotBeReadAreUndatedAndSortLast)
{
    // Month 13 and second 60 are refused, but day 30 passes for February and is carried over: 2024
    // has 29 days in February, so the result is 1 March. The 1969 case is one second before the
    // epoch in UTC.
    struct Case {
        const char* name;
        const char* date;
        const char* timeText;  // as the header shows it
    } cases[] = {
        {"30 February is the C library's 1 March", "2024:02:30 10:00:00", "2024-03-01 10:00"},
        {"before 1970", "1969:12:31 23:59:59", "\?\?\?\?-\?\?-\?\? \?\?:\?\?"},
        {"after 3000", "3001:01:01 00:00:00", "\?\?\?\?-\?\?-\?\? \?\?:\?\?"},
        {"month 13", "2024:13:01 10:00:00", "\?\?\?\?-\?\?-\?\? \?\?:\?\?"},
        {"second 60", "2024:01:01 10:00:60", "\?\?\?\?-\?\?-\?\? \?\?:\?\?"},
        {"no time", "2024:01:01", "\?\?\?\?-\?\?-\?\? \?\?:\?\?"},
        {"empty", "", "\?\?\?\?-\?\?-\?\? \?\?:\?\?"},
    };
    for (const auto& c : cases) {
        EnviSampler s;
        ASSERT_EQ(s.Init(2, 4, 3, 0, 0, 0, 0), 0);
        // The picture under test is added first, so an undated one can only end up last by being
        // sorted there, not by the order of adding.
        ASSERT_EQ(s.AddImage(Picture(1).data(), "x.dng", c.date, "x"), 0);
        ASSERT_EQ(s.AddImage(Picture(2).data(), "y.dng", "2024:01:01 08:00:00", "y"), 0);
        ASSERT_EQ(Write(s), 0);
        const std::string h = Header();
        const bool undated = std::string(c.timeText)[0] == '?';
        if (undated) {
            // The earliest capture comes first; the undated one after it, with "? days" and -1.0.
            EXPECT_NE(h.find("y.dng | y | 2024-01-01 08:00 | 0.0 days,\nx.dng | x | \?\?\?\?-\?\?-\?\? \?\?:\?\? | ? days }\n"
                             "wavelength = {\n0.0,\n-1.0 }\n"),
                      std::string::npos)
                << c.name << "\n" << h;
        } else {
            EXPECT_NE(h.find(std::string("x.dng | x | ") + c.timeText), std::string::npos) << c.name << "\n" << h;
        }
    }

    // An undated first capture makes every band's days unknown.
    EnviSampler s;
    // Days count from the first band after sorting. With no date there, no difference can be
    // formed, and the two undated images keep the order in which they were added.
    ASSERT_EQ(s.Init(2, 4, 3, 0, 0, 0, 0), 0);
    ASSERT_EQ(s.AddImage(Picture(1).data(), "u.dng", "none", "u"), 0);
    ASSERT_EQ(s.AddImage(Picture(2).data(), "v.dng", "none", "v"), 0);
    ASSERT_EQ(Write(s), 0);
    EXPECT_NE(Header().find("u.dng | u | \?\?\?\?-\?\?-\?\? \?\?:\?\? | ? days,\nv.dng | v | \?\?\?\?-\?\?-\?\? \?\?:\?\? | ? days }\n"
                            "wavelength = {\n-1.0,\n-1.0 }\n"),
              std::string::npos)
        << Header();
}

TEST_F(Envi, LocalTimesWithDaylightSavingAndEqualTimes)
{
    // Central Europe: the C library decides daylight saving, so a summer time reads back as given.
    SetZone("CET-1CEST,M3.5.0,M10.5.0/3");
    // The rectangle is the single pixel (0, 0), so each band holds just its picture's base value
    // and the raw file shows the band order directly.
    EnviSampler s;
    ASSERT_EQ(s.Init(4, 4, 3, 0, 0, 0, 0), 0);
    ASSERT_EQ(s.AddImage(Picture(1).data(), "summer2.dng", "2024:07:02 10:00:00", "b"), 0);
    ASSERT_EQ(s.AddImage(Picture(2).data(), "winter.dng", "2024:01:15 10:00:00", "w"), 0);
    ASSERT_EQ(s.AddImage(Picture(3).data(), "summer1.dng", "2024:07:01 10:00:00", "a"), 0);
    ASSERT_EQ(s.AddImage(Picture(4).data(), "summer1b.dng", "2024:07:01 10:00:00", "a2"), 0);
    ASSERT_EQ(Write(s), 0);
    const std::string h = Header();
    // 168 days from 15 January to 1 July, one hour less in summer time.
    EXPECT_NE(h.find("winter.dng | w | 2024-01-15 10:00 | 0.0 days,\n"
                     "summer1.dng | a | 2024-07-01 10:00 | 168.0 days,\n"
                     "summer1b.dng | a2 | 2024-07-01 10:00 | 168.0 days,\n"
                     "summer2.dng | b | 2024-07-02 10:00 | 169.0 days }\n"),
              std::string::npos)
        << h;
    // The exact span is 168 x 24 - 1 = 4031 hours, or 167.96 days, which one decimal shows as
    // 168.0. Captures at the same time share a wavelength value.
    EXPECT_NE(h.find("wavelength = {\n0.0,\n168.0,\n168.0,\n169.0 }\n"), std::string::npos) << h;
    // The samples must move with their names: winter (2) first, then the two equal times in the
    // order added (3, 4), then summer2 (1).
    EXPECT_EQ(Raw(), Little({2, 3, 4, 1}));
}

TEST_F(Envi, NamesAreCutAndSplitAtEitherSeparator)
{
    // These strings must outlive the table below, which keeps only pointers into them. At 320
    // characters both exceed their limits, 300 for the file name and 306 for the band.
    const std::string longName(320, 'n'), longBand(320, 'b');
    const std::string cutName(300, 'n'), cutBand(306, 'b');
    struct Case {
        const char* path;
        const char* band;
        const char* shownName;
        const char* shownBand;
    } cases[] = {
        {"plain.dng", "x", "plain.dng", "x"},
        {"C:\\a\\b\\win.dng", "x", "win.dng", "x"},
        {"/home/u/pics/unix.dng", "x", "unix.dng", "x"},
        {longName.c_str(), "x", cutName.c_str(), "x"},
        {"s.dng", longBand.c_str(), "s.dng", cutBand.c_str()},
        {"s.dng", "4,5,0", "s.dng", "4;5;0"},
    };
    for (const auto& c : cases) {
        EnviSampler s;
        ASSERT_EQ(s.Init(1, 4, 3, 0, 0, 0, 0), 0);
        ASSERT_EQ(s.AddImage(Picture(1).data(), c.path, "2024:01:01 00:00:00", c.band), 0);
        ASSERT_EQ(Write(s), 0);
        // The opening brace and the bars pin both ends of each text, so a leftover piece of the
        // folder or one character too many makes the search fail.
        const std::string shown = std::string("{\n") + c.shownName + " | " + c.shownBand + " |";
        EXPECT_NE(Header().find(shown), std::string::npos) << c.path << "\n" << Header();
    }
}

TEST_F(Envi, FailedWritesLeaveOlderFilesAsTheyWere)
{
    EnviSampler s;
    ASSERT_EQ(s.Init(2, 4, 3, 0, 0, 3, 0), 0);
    ASSERT_EQ(s.AddImage(Picture(1).data(), "a.dng", "2024:01:01 00:00:00", "a"), 0);
    ASSERT_EQ(Write(s), 0);
    const std::string oldRaw = Raw(), oldHeader = Header();
    // The second image makes the next output differ from the saved one, two bands instead of one,
    // so unchanged files prove that nothing was replaced.
    ASSERT_EQ(s.AddImage(Picture(50).data(), "b.dng", "2024:01:02 00:00:00", "b"), 0);

    // The raw file cannot be made: 5, and no header either.
    EXPECT_EQ(s.WriteEnvi(Path("missing/cube.raw").c_str(), Path("new.hdr").c_str()), 5);
    EXPECT_FALSE(wxFileExists(TempPath("new.hdr")));
    // The header cannot be made: 5, and the old raw file stays.
    EXPECT_EQ(s.WriteEnvi(Path("cube.raw").c_str(), Path("missing/cube.hdr").c_str()), 5);
    EXPECT_EQ(Raw(), oldRaw);
    // A folder in the header's place: 6, both old files stay.
    ASSERT_TRUE(wxMkdir(TempPath("taken.hdr")));
    EXPECT_EQ(s.WriteEnvi(Path("cube.raw").c_str(), Path("taken.hdr").c_str()), 6);
    EXPECT_EQ(Raw(), oldRaw);
    EXPECT_EQ(Header(), oldHeader);
    // The last step of either file fails: both old files stay, nothing is left beside them.
    for (const char* failing : {"cube.raw", "cube.hdr"}) {
        // Only the move of a temporary file onto the chosen name fails. Other renames are really
        // carried out, including one that would bring an older file back to that name from a
        // different source.
        LXSetRenameProvider([failing](const wxString& from, const wxString& to) {
            return to.EndsWith(failing) && from.Contains(".lxtmp") ? EIO : ::rename(from.fn_str(), to.fn_str()) == 0 ? 0 : errno;
        });
        EXPECT_EQ(Write(s), 6) << failing;
        // The real rename has to be back before the next round and before the final write, which
        // must succeed.
        LXSetRenameProvider({});
        EXPECT_EQ(Raw(), oldRaw) << failing;
        EXPECT_EQ(Header(), oldHeader) << failing;
    }
    wxArrayString left;
    // GetAllFiles also looks into subfolders and by default includes hidden files, so leftovers
    // whose names start with a dot are counted.
    EXPECT_EQ(wxDir::GetAllFiles(m_root, &left, "*.tmp"), 0u);
    EXPECT_EQ(wxDir::GetAllFiles(m_root, &left, ".lxtmp*"), 0u);
    EXPECT_EQ(wxDir::GetAllFiles(m_root, &left, "*.previous"), 0u);

    // Written again: the sampler keeps its images and can still take more.
    ASSERT_EQ(Write(s), 0);
    // The rectangle is the whole top row, giving four samples per band. The image added before the
    // failures is there, so the failed attempts cost the sampler nothing.
    EXPECT_EQ(Raw(), Little({1, 2, 3, 4, 50, 51, 52, 53}));
}
