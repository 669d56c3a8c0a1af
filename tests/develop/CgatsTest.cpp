// The Lab measurement file: the CGATS text byte for byte, sample names, the CREATED time, the
// refusals, and LittleCMS's IT8 reader reading it back.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lcms2.h>
#include <wx/dir.h>

#include "common/LXTestSupport.h"
#include "engine/develop/LabSampler.h"
#include "ground/platform/LXClock.h"
#include "ground/platform/LXFileOps.h"

namespace {

// Reads in binary mode so that the CRLF line ends reach the comparison unchanged. A file that
// cannot be opened gives an empty string, the same as an empty file, so tests compare the result
// with text they expect or first assert that the write returned 0.
std::string ReadText(const wxString& path)
{
    std::string text;
    std::FILE* f = std::fopen(path.fn_str(), "rb");
    if (!f)
        return text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

// Seconds since 1970 of a UTC date and time.
std::int64_t Utc(int year, int month, int day, int hour, int minute)
{
    // Zeroed so that the seconds and the fields not set below are defined. timegm reads the fields
    // as UTC whatever TZ says, so the result does not depend on the zone a test has set.
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0: March 2024 is stored as 124 and 2.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return static_cast<std::int64_t>(::timegm(&tm));
}

// Fixes everything the written text depends on: the zone, the clock, an 8 by 2 picture and a line
// of two samples. Zone, clock and rename hook are process-wide, so TearDown puts them back for the
// tests that follow.
class CgatsFile : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        // The old zone is copied into a string before SetZone runs, because setenv may invalidate
        // the pointer getenv returned.
        if (const char* tz = std::getenv("TZ"))
            m_oldTz = tz, m_hadTz = true;
        SetZone("UTC");
        // 14:07 UTC on 5 March 2024, which the file must show as "3/5/2024, 2:07 PM".
        LXSetClockProvider([] { return Utc(2024, 3, 5, 14, 7); });
        ASSERT_EQ(sampler.SetImageSize(8, 2), 0);
        // Box A1 (columns 0-2): L byte 128, a* -3, b* 12 and 13; box B1 (columns 4-6): white.
        lab.assign(8 * 2 * 3, 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 8; ++x) {
                std::uint8_t* p = &lab[(y * 8 + x) * 3];
                if (x <= 2) {
                    p[0] = 128;
                    // a* and b* are signed values kept in unsigned bytes: -3 is stored as 253 and
                    // must come back as -3.0.
                    p[1] = static_cast<std::uint8_t>(-3);
                    // Row 0 gets 12 and row 1 gets 13, so only an average over both rows gives
                    // 12.5.
                    p[2] = static_cast<std::uint8_t>(12 + y);
                } else if (x >= 4 && x <= 6) {
                    p[0] = 255;
                } else {
                    // Columns 3 and 7 lie outside both boxes. Their odd values would shift the
                    // averages if a box reached one column too far.
                    p[0] = 7;
                    p[1] = 99;
                }
            }
        // The line runs from (1,0) to (5,0) with two samples, one centred on each end. Boxes 3
        // wide and 2 high then cover columns 0-2 and 4-6 in both rows.
        const std::uint32_t ex[2] = {1, 5}, ey[2] = {0, 0};
        ASSERT_EQ(sampler.SetLineSamples(ex, ey, 0, 2, 3, 2), 0);
    }
    void TearDown() override
    {
        // An empty function removes the hook; a test that stopped early may have left its own
        // clock or rename hook installed.
        LXSetClockProvider({});
        LXSetRenameProvider({});
        if (m_hadTz)
            ::setenv("TZ", m_oldTz.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        LXTempDirTest::TearDown();
    }
    static void SetZone(const char* tz)
    {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // WriteLabCgats takes a narrow path, so the name is handed over as UTF-8. The returned string
    // must outlive any pointer taken from it.
    std::string Path(const char* name) const { return std::string(TempPath(name).utf8_str()); }

    LabSampler sampler;
    std::vector<std::uint8_t> lab;
    std::string m_oldTz;
    // Tells an unset TZ from an empty one, since the two can select different zones.
    bool m_hadTz = false;
};

// The expected file for the fixture's picture. L byte 128 becomes 128 * 100 / 255 = 50.196,
// printed as 50.2, and 255 becomes 100.0. The degree sign is two UTF-8 bytes.
const char* const kGolden =
    "File: target_LXC.tif\r\n"
    "Sample grid has A1 centered on pixel at (X,Y) = (1,0).\r\n"
    "Sample size = 3 X 2 pixels.\r\n"
    "\r\n"
    "CREATED             \"3/5/2024, 2:07 PM\"\r\n"
    "INSTRUMENTATION     \"Zephra MultiSpectral\"\r\n"
    "MEASUREMENT_SOURCE  \"Illumination=D50\tObserverAngle=2\xC2\xB0\"\r\n"
    "LGOROWLENGTH        1\r\n"
    "NUMBER_OF_FIELDS    5\r\n"
    "BEGIN_DATA_FORMAT\r\n"
    "SampleID  SAMPLE_NAME   LAB_L   LAB_A   LAB_B\r\n"
    "END_DATA_FORMAT\r\n"
    "NUMBER_OF_SETS      2\r\n"
    "BEGIN_DATA\r\n"
    "         1         A1    50.2    -3.0    12.5\r\n"
    "         2         B1   100.0     0.0     0.0\r\n"
    "END_DATA\r\n";

}  // namespace

TEST_F(CgatsFile, GoldenFileByteForByte)
{
    const std::string path = Path("target.txt");
    ASSERT_EQ(sampler.WriteLabCgats(path.c_str(), lab.data(), "File: target_LXC.tif"), 0);
    const std::string text = ReadText(path);
    EXPECT_EQ(text, kGolden);
    LXKeepTestFile(path, "lab-measurement.txt");
    // The data line of A1 is 45 characters.
    const std::size_t at = text.find("         1         A1");
    ASSERT_NE(at, std::string::npos);
    // 10 characters for the number, 11 for the name and 8 for each of the three values: 10 + 11 +
    // 24 = 45.
    EXPECT_EQ(text.find("\r\n", at) - at, 45u);
}

TEST_F(CgatsFile, FirstLineOnlyWhenTextIsGiven)
{
    const std::string golden = kGolden;
    // The golden text without its first line; the 2 skips the CR and LF.
    const std::string rest = golden.substr(golden.find("\r\n") + 2);
    ASSERT_EQ(sampler.WriteLabCgats(Path("none.txt").c_str(), lab.data(), nullptr), 0);
    EXPECT_EQ(ReadText(TempPath("none.txt")), rest);
    ASSERT_EQ(sampler.WriteLabCgats(Path("empty.txt").c_str(), lab.data(), ""), 0);
    // A null text leaves the line out, while an empty one still writes its line end.
    EXPECT_EQ(ReadText(TempPath("empty.txt")), "\r\n" + rest);
}

TEST_F(CgatsFile, RefusalsCreateNoFileAndAFailedWriteKeepsTheOldOne)
{
    // Padded to exactly 261 and 260 bytes, one over the limit and right on it. The folder's own
    // path must be shorter than that, or the unsigned subtraction wraps.
    const std::string longPath = Path("") + std::string(261 - Path("").size(), 'p');
    const std::string fitPath = Path("") + std::string(260 - Path("").size(), 'q');
    const std::string text201(201, 't');
    const std::string missing = Path("missing/m.txt");
    struct Case {
        const char* name;
        const char* path;
        bool image;
        const char* text;
        int code;
    } cases[] = {
        {"no path", nullptr, true, nullptr, 7},
        {"empty path", "", true, nullptr, 7},
        {"path of 261 characters", longPath.c_str(), true, nullptr, 7},
        {"no picture", fitPath.c_str(), false, nullptr, 9},
        {"text of 201 characters", fitPath.c_str(), true, text201.c_str(), 21},
        {"folder missing", missing.c_str(), true, nullptr, 23},
    };
    // The cases that use fitPath must run before the successful write to it below, because each
    // expects that no file exists there.
    for (const auto& c : cases) {
        EXPECT_EQ(sampler.WriteLabCgats(c.path, c.image ? lab.data() : nullptr, c.text), c.code) << c.name;
        if (c.path && *c.path) {
            EXPECT_FALSE(wxFileExists(wxString::FromUTF8(c.path))) << c.name;
        }
    }
    EXPECT_EQ(sampler.WriteLabCgats(fitPath.c_str(), lab.data(), std::string(200, 't').c_str()), 0);
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(fitPath)));

    // A folder in the file's place: the finished file cannot take its name; nothing is left.
    ASSERT_TRUE(wxMkdir(TempPath("taken")));
    EXPECT_EQ(sampler.WriteLabCgats(Path("taken").c_str(), lab.data(), nullptr), 25);
    EXPECT_TRUE(wxDirExists(TempPath("taken")));
    wxArrayString left;
    EXPECT_EQ(wxDir::GetAllFiles(m_root, &left, "*.tmp"), 0u);

    // Without a geometry nothing is written, and an earlier file stays as it was; so too when the
    // finished file cannot take the old one's place.
    ASSERT_EQ(sampler.WriteLabCgats(Path("old.txt").c_str(), lab.data(), "old"), 0);
    const std::string old = ReadText(TempPath("old.txt"));
    // Makes the final rename fail with an I/O error, after the new text has been prepared.
    LXSetRenameProvider([](const wxString&, const wxString&) { return EIO; });
    EXPECT_EQ(sampler.WriteLabCgats(Path("old.txt").c_str(), lab.data(), "new"), 25);
    LXSetRenameProvider({});
    EXPECT_EQ(ReadText(TempPath("old.txt")), old);
    EXPECT_EQ(wxDir::GetAllFiles(m_root, &left, "*.tmp"), 0u);
    // A new picture size drops the sample geometry, hence code 2. The buffer still holds 8 * 2 * 3
    // = 48 bytes where this size needs 54, so the refusal has to come before any pixel is read.
    ASSERT_EQ(sampler.SetImageSize(9, 2), 0);
    EXPECT_EQ(sampler.WriteLabCgats(Path("old.txt").c_str(), lab.data(), "new"), 2);
    EXPECT_EQ(ReadText(TempPath("old.txt")), old);
}

TEST_F(CgatsFile, LinesOfOneSampleAndOneRow)
{
    // A one-sample line: LGOROWLENGTH 1, NUMBER_OF_SETS 1, the single line of A1.
    const std::uint32_t x[2] = {1, 5}, y[2] = {0, 0};
    ASSERT_EQ(sampler.SetLineSamples(x, y, 0, 1, 1, 1), 0);
    ASSERT_EQ(sampler.WriteLabCgats(Path("one.txt").c_str(), lab.data(), nullptr), 0);
    const std::string one = ReadText(TempPath("one.txt"));
    // A single sample sits midway between the ends: (1 + 5) / 2 = 3. That is a filler column, so L
    // is 7 * 100 / 255 = 2.7 and a* is 99.
    EXPECT_NE(one.find("Sample grid has A1 centered on pixel at (X,Y) = (3,0).\r\n"), std::string::npos);
    EXPECT_NE(one.find("LGOROWLENGTH        1\r\n"), std::string::npos);
    EXPECT_NE(one.find("NUMBER_OF_SETS      1\r\nBEGIN_DATA\r\n         1         A1     2.7    99.0     0.0\r\nEND_DATA\r\n"),
              std::string::npos);

    // A steeper line is one row: A1, A2, A3 with LGOROWLENGTH 3.
    ASSERT_EQ(sampler.SetImageSize(8, 8), 0);
    std::vector<std::uint8_t> white(8 * 8 * 3, 0);
    for (std::size_t i = 0; i < white.size(); i += 3)
        white[i] = 255;
    // A vertical line from (2,0) to (2,6). Its samples count up in the number, A1 to A3, where the
    // level line of the fixture counted up in the letter, A1 and B1.
    const std::uint32_t vx[2] = {2, 2}, vy[2] = {0, 6};
    ASSERT_EQ(sampler.SetLineSamples(vx, vy, 0, 3, 1, 1), 0);
    ASSERT_EQ(sampler.WriteLabCgats(Path("row.txt").c_str(), white.data(), nullptr), 0);
    const std::string row = ReadText(TempPath("row.txt"));
    EXPECT_NE(row.find("LGOROWLENGTH        3\r\n"), std::string::npos);
    EXPECT_NE(row.find("         1         A1   100.0     0.0     0.0\r\n"
                       "         2         A2   100.0     0.0     0.0\r\n"
                       "         3         A3   100.0     0.0     0.0\r\n"),
              std::string::npos);
}

TEST(CgatsNames, RowsAreLetteredAsSpreadsheetColumns)
{
    // Letters count in base 26 without a zero: 28 = 26 + 2 is AB, 702 = 26 * 26 + 26 is ZZ, and
    // 703 starts AAA. The names here are padded on the left to 7 characters.
    struct Case {
        std::uint32_t column, row;
        const char* name;
    } cases[] = {
        {1, 1, "     A1"},   {1, 26, "     Z1"},   {1, 27, "    AA1"},  {1, 702, "    ZZ1"},
        {1, 703, "   AAA1"}, {100, 28, "  AB100"}, {9, 18278, "   ZZZ9"}, {1, 18279, "  AAAA1"},
        {2, 50000, "  BUYB2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LabSampler::SampleName(c.column, c.row), c.name) << c.column << " " << c.row;
}

TEST_F(CgatsFile, CreatedTextUsesTheLocalTwelveHourClock)
{
    struct Case {
        const char* zone;
        std::int64_t when;
        const char* text;
    } cases[] = {
        {"UTC", Utc(2024, 3, 5, 0, 5), "3/5/2024, 0:05 AM"},
        {"UTC", Utc(2024, 3, 5, 11, 59), "3/5/2024, 11:59 AM"},
        {"UTC", Utc(2024, 3, 5, 12, 5), "3/5/2024, 0:05 PM"},
        {"UTC", Utc(2024, 12, 31, 23, 0), "12/31/2024, 11:00 PM"},
        // Central Europe: one hour ahead in winter, two in summer.
        {"CET-1CEST,M3.5.0,M10.5.0/3", Utc(2024, 1, 15, 11, 5), "1/15/2024, 0:05 PM"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", Utc(2024, 7, 1, 10, 5), "7/1/2024, 0:05 PM"},
        {"UTC", -5, ""},
    };
    // Noon and midnight hours print as 0, not 12. The order of the cases matters: the last one
    // leaves the clock at -5, and the file written after the loop relies on that.
    for (const auto& c : cases) {
        SetZone(c.zone);
        const std::int64_t when = c.when;
        LXSetClockProvider([when] { return when; });
        EXPECT_EQ(LabSampler::CreatedText(), c.text) << c.zone << " " << c.when;
    }
    // An unreadable clock leaves the value an empty pair of quotes.
    ASSERT_EQ(sampler.WriteLabCgats(Path("noclock.txt").c_str(), lab.data(), nullptr), 0);
    EXPECT_NE(ReadText(TempPath("noclock.txt")).find("CREATED             \"\"\r\n"), std::string::npos);
}

// LittleCMS's IT8 reader takes the file (from the CREATED line on when it refuses the free
// lines before it) and gives back the count, the names and the values.
TEST_F(CgatsFile, LittleCmsReadsTheMeasurements)
{
    const std::string path = Path("it8.txt");
    ASSERT_EQ(sampler.WriteLabCgats(path.c_str(), lab.data(), "File: target_LXC.tif"), 0);
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path.c_str());
    if (!it8) {
        const std::string text = ReadText(TempPath("it8.txt"));
        // Starts at the first keyword, which cuts off the free lines.
        const std::string tail = text.substr(text.find("CREATED"));
        it8 = cmsIT8LoadFromMem(nullptr, tail.data(), static_cast<cmsUInt32Number>(tail.size()));
    }
    ASSERT_NE(it8, nullptr);
    EXPECT_DOUBLE_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), 2.0);
    EXPECT_STREQ(cmsIT8GetProperty(it8, "INSTRUMENTATION"), "Zephra MultiSpectral");
    // Makes the sample name the row key; without it the lookups by "A1" and "B1" below would not
    // search that column.
    ASSERT_GE(cmsIT8SetIndexColumn(it8, "SAMPLE_NAME"), 0);
    EXPECT_STREQ(cmsIT8GetPatchName(it8, 0, nullptr), "A1");
    EXPECT_STREQ(cmsIT8GetPatchName(it8, 1, nullptr), "B1");
    // The reader returns the rounded figure from the text, 50.2, not the unrounded 50.196.
    EXPECT_DOUBLE_EQ(cmsIT8GetDataDbl(it8, "A1", "LAB_L"), 50.2);
    EXPECT_DOUBLE_EQ(cmsIT8GetDataDbl(it8, "A1", "LAB_A"), -3.0);
    EXPECT_DOUBLE_EQ(cmsIT8GetDataDbl(it8, "A1", "LAB_B"), 12.5);
    EXPECT_DOUBLE_EQ(cmsIT8GetDataDbl(it8, "B1", "LAB_L"), 100.0);
    // Comes last because the property and patch name pointers used above belong to the handle.
    cmsIT8Free(it8);
}
