// The Lab-to-Adobe-RGB tables: the table file, its rebuilding, sharing between threads, and the
// tables' agreement with LittleCMS.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "common/LXTestSupport.h"
#include "engine/develop/LXRowBands.h"
#include "engine/develop/LXTryAlloc.h"
#include "engine/develop/LabSampler.h"
#include "ground/platform/LXFileOps.h"
#include "ground/platform/LXSystem.h"

namespace fs = std::filesystem;

namespace {

// One entry for each combination of the three Lab bytes: 256 * 256 * 256 = 16777216.
constexpr std::size_t kTable = 16777216;
// The 13 bytes of the tag come first, then the red, green and blue tables, one byte an entry: 13 +
// 50331648 = 50331661 bytes.
constexpr std::size_t kFileSize = 13 + 3 * kTable;

// Gives an empty vector for a file that can't be opened as well as for one that can't be read in
// full, so callers compare the size or the contents before they index into the result.
std::vector<std::uint8_t> ReadAll(const wxString& path)
{
    std::vector<std::uint8_t> b;
    std::FILE* f = std::fopen(path.fn_str(), "rb");
    if (!f)
        return b;
    std::fseek(f, 0, SEEK_END);
    b.resize(static_cast<std::size_t>(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(b.data(), 1, b.size(), f) != b.size())
        b.clear();
    std::fclose(f);
    return b;
}

// Replaces the whole file, since "wb" truncates an existing one. A failed ASSERT leaves just this
// helper, not the test that called it.
void WriteAll(const wxString& path, const std::vector<std::uint8_t>& b)
{
    std::FILE* f = std::fopen(path.fn_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(b.data(), 1, b.size(), f), b.size());
    std::fclose(f);
}

// The index is L << 16 | a << 8 | b with the raw bytes, and tables 0, 1, 2 hold red, green, blue.
// Blue of (128, 60, 40) thus lies at 13 + 2 * 16777216 + 8404008 = 41958453. A file that is too
// short makes at() throw instead of reading past the end.
std::uint8_t TableEntry(const std::vector<std::uint8_t>& file, int table, std::uint32_t index)
{
    return file.at(13 + table * kTable + index);
}

// A file that is a valid table file: the tag and three tables.
void ExpectValidTableFile(const wxString& path)
{
    const std::vector<std::uint8_t> f = ReadAll(path);
    // This has to be an ASSERT: the tag's iterator range and the entries below need the full
    // length.
    ASSERT_EQ(f.size(), kFileSize);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 13), "LabToAdobeRGB");
    // Worked entries: white, black, and (128, 60, 40) -> (185, 63, 59).
    for (int t = 0; t < 3; ++t) {
        // Index 0xFF0000 is L byte 255 with a = b = 0, which is white.
        EXPECT_EQ(TableEntry(f, t, 0xFF0000), 255);
        EXPECT_EQ(TableEntry(f, t, 0), 0);
    }
    const std::uint32_t i = 128u << 16 | 60u << 8 | 40u;
    EXPECT_EQ(TableEntry(f, 0, i), 185);
    EXPECT_EQ(TableEntry(f, 1, i), 63);
    EXPECT_EQ(TableEntry(f, 2, i), 59);
}

// Names of the files in a folder.
std::vector<std::string> FilesIn(const wxString& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(std::string(folder.utf8_str())))
        names.push_back(e.path().filename().string());
    // directory_iterator gives the names in no fixed order, so they are sorted to make the
    // comparison with a list dependable.
    std::sort(names.begin(), names.end());
    return names;
}

// The tables are shared by the whole process, so they are dropped before and after each test.
// Otherwise a test would find the tables of the one before it in memory and would neither read nor
// build the file in its own folder.
class LabTables : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        LabSampler::ReleaseSharedTables();
    }
    void TearDown() override
    {
        // gtest runs TearDown even when an ASSERT ended the test early, so hooks that a test had
        // no chance to remove don't reach the next one.
        LXSetAllocationRefusal({});
        LXSetRenameProvider({});
        LabSampler::ReleaseSharedTables();
        LXTempDirTest::TearDown();
    }
    wxString TablePath() const { return LabSampler::TableFilePath(); }
};

}  // namespace

TEST_F(LabTables, TheFileLivesInTheDataFolderWithTagAndThreeTables)
{
    EXPECT_EQ(TablePath(), LXProgramDataRoot() + "/LabToAdobeRGB.tbl");
    EXPECT_FALSE(wxFileExists(TablePath()));
    LabSampler s;
    // Giving the sampler its image size is what builds the tables and writes the file; the check
    // above shows that nothing was there before.
    ASSERT_EQ(s.SetImageSize(2, 1), 0);
    ExpectValidTableFile(TablePath());
    // The exact list also proves that no temporary file stays behind.
    EXPECT_EQ(FilesIn(LXProgramDataRoot()), std::vector<std::string>{"LabToAdobeRGB.tbl"});
    const std::vector<std::uint8_t> file = ReadAll(TablePath());
    // The conversion reads the same tables, blue first.
    const std::uint8_t lab[6] = {200, 0xF0, 30, 90, 100, 0x9C};
    std::uint8_t bgr[6];
    ASSERT_EQ(s.LabToAdobeRgb(bgr, lab), 0);
    for (int p = 0; p < 2; ++p) {
        // The a and b bytes go into the index as they are, with negative values in two's
        // complement: 0xF0 stands for -16 but counts as 240. The first pixel has index 200 << 16 |
        // 240 << 8 | 30 = 13168670.
        const std::uint32_t i = std::uint32_t(lab[3 * p]) << 16 | std::uint32_t(lab[3 * p + 1]) << 8 | lab[3 * p + 2];
        EXPECT_EQ(bgr[3 * p], TableEntry(file, 2, i));
        EXPECT_EQ(bgr[3 * p + 1], TableEntry(file, 1, i));
        EXPECT_EQ(bgr[3 * p + 2], TableEntry(file, 0, i));
    }
}

TEST_F(LabTables, AValidFileIsReadAnInvalidOneRebuilt)
{
    {
        LabSampler s;
        ASSERT_EQ(s.SetImageSize(1, 1), 0);
    }
    const std::vector<std::uint8_t> good = ReadAll(TablePath());
    ASSERT_EQ(good.size(), kFileSize);

    // A valid file is used as it stands: mark one entry and see it come back.
    std::vector<std::uint8_t> marked = good;
    // Offset 13 is table 0, index 0. A freshly built table has 0 there, so a 77 in the output can
    // only come from this file.
    marked[13 + 0] = 77;  // red of black
    WriteAll(TablePath(), marked);
    // Without this the next sampler could go on with the tables in memory, and the marked file
    // would not be looked at.
    LabSampler::ReleaseSharedTables();
    {
        LabSampler s;
        ASSERT_EQ(s.SetImageSize(1, 1), 0);
        const std::uint8_t black[3] = {0, 0, 0};
        std::uint8_t out[3];
        ASSERT_EQ(s.LabToAdobeRgb(out, black), 0);
        // The output is blue, green, red, so red is the third byte.
        EXPECT_EQ(out[2], 77);
        EXPECT_EQ(ReadAll(TablePath()), marked);
    }

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"one byte short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)});
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    cases.push_back({"one byte long", longer});
    // Flipping bit 0x20 changes just the case of a letter, "L" to "l" at 0 and "B" to "b" at 12,
    // so the tag must match in case and up to its last character. These cases start from the
    // marked bytes: a repair of the tag alone would leave the 77 and fail the comparison with the
    // good file.
    for (std::size_t at : {0, 12}) {
        std::vector<std::uint8_t> b = marked;
        b[at] ^= 0x20;
        cases.push_back({at == 0 ? "first tag byte changed" : "last tag byte changed", b});
    }
    for (const Case& c : cases) {
        WriteAll(TablePath(), c.bytes);
        LabSampler::ReleaseSharedTables();
        LabSampler s;
        ASSERT_EQ(s.SetImageSize(1, 1), 0) << c.name;
        EXPECT_EQ(ReadAll(TablePath()), good) << c.name;
    }
}

TEST_F(LabTables, AFolderThatCannotBeWrittenStillConverts)
{
    // The data folder lies under a plain file, so nothing can be made in it.
    const wxString blocker = TempPath("blocker");
    WriteAll(blocker, {1});
    LXSetProgramFolderOverride(blocker + "/data");
    // A start value that is no result code shows that the constructor really sets the status.
    int status = -1;
    // The tables are then held in memory alone: failing to save them costs the next process a
    // rebuild but doesn't fail this sampler.
    LabSampler s(1, 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(wxFileExists(TablePath()));
    const std::uint8_t lab[3] = {128, 60, 40};
    std::uint8_t out[3];
    ASSERT_EQ(s.LabToAdobeRgb(out, lab), 0);
    EXPECT_EQ(out[0], 59);
    EXPECT_EQ(out[1], 63);
    EXPECT_EQ(out[2], 185);
}

TEST_F(LabTables, ATableFileThatCannotTakeTheOldOnesPlaceIsNoFailure)
{
    // With 100 bytes the file has the wrong length, so the tables are rebuilt and the new file has
    // to replace this one.
    const std::vector<std::uint8_t> invalid(100, 7);
    WriteAll(TablePath(), invalid);
    // The provider stands in for the rename and returns an errno value, here a failure, so the
    // replacement can't happen.
    LXSetRenameProvider([](const wxString&, const wxString&) { return EIO; });
    int status = -1;
    LabSampler s(1, 1, status);
    LXSetRenameProvider({});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadAll(TablePath()), invalid);
    // The old file keeps its bytes and the newly written one is gone, so failed attempts don't
    // pile up in the folder.
    EXPECT_EQ(FilesIn(LXProgramDataRoot()), std::vector<std::string>{"LabToAdobeRGB.tbl"});
    const std::uint8_t white[3] = {255, 0, 0};
    std::uint8_t out[3];
    ASSERT_EQ(s.LabToAdobeRgb(out, white), 0);
    // Each byte is at most 255, so the sum reaches 765 only when all three are 255.
    EXPECT_EQ(out[0] + out[1] + out[2], 3 * 255);
}

TEST_F(LabTables, TwoThreadsBuildingAtOnceLeaveOneValidFile)
{
    std::atomic<int> ready{0};
    int status[2] = {-1, -1};
    std::uint8_t white[2][3] = {};
    auto run = [&](int k) {
        // Each thread counts itself in and spins until both are there, so that the two
        // constructors start as close together as possible. Without the wait the first might
        // finish before the second begins.
        ++ready;
        while (ready < 2) {
        }
        // Each thread writes only to its own elements of status and white, which is why these need
        // no lock; they are read after both joins.
        LabSampler s(1, 1, status[k]);
        const std::uint8_t lab[3] = {255, 0, 0};
        s.LabToAdobeRgb(white[k], lab);
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(status[k], 0);
        EXPECT_EQ(white[k][0] + white[k][1] + white[k][2], 3 * 255);
    }
    ExpectValidTableFile(TablePath());
    EXPECT_EQ(FilesIn(LXProgramDataRoot()), std::vector<std::string>{"LabToAdobeRGB.tbl"});
}

TEST_F(LabTables, TablesThatCannotBeAllocatedLeaveTheSamplerUninitialised)
{
    // The predicate returns true to refuse. It matches the size of a single table, so allocations
    // of other sizes still succeed.
    LXSetAllocationRefusal([](std::size_t bytes) { return bytes == kTable; });
    LabSampler s;
    EXPECT_EQ(s.SetImageSize(4, 4), 22);
    const std::uint32_t x[2] = {0, 3}, y[2] = {0, 0};
    // Code 1 rather than an error about the arguments: a failed SetImageSize leaves the sampler as
    // if no size had been given.
    EXPECT_EQ(s.SetLineSamples(x, y, 0, 2, 1, 1), 1);
    EXPECT_FALSE(wxFileExists(TablePath()));
    LXSetAllocationRefusal({});
    // The same object recovers once memory is there again; it needn't be made anew.
    EXPECT_EQ(s.SetImageSize(4, 4), 0);
    EXPECT_EQ(s.SetLineSamples(x, y, 0, 2, 1, 1), 0);
}

// Every entry against a LittleCMS transform from Lab (D50) to Adobe RGB (1998) in unoptimised
// doubles: in-gamut entries agree within 1. An entry is in gamut when its linear red, green and
// blue (from a second profile with linear curves, which LittleCMS leaves unclamped) lie in 0..1
// with a margin of 1/1000: right at the gamut's edge the steep start of the 563/256 gamma turns
// the tiny differences of the two sides' D50 white (0.96421, 0.82519 here; 0.9642, 0.8249 in
// LittleCMS) into up to 3 steps, which the test reports.
TEST_F(LabTables, InGamutEntriesAgreeWithLittleCms)
{
    LabSampler s;
    ASSERT_EQ(s.SetImageSize(1, 1), 0);
    // The comparison uses the bytes on disk, not the conversion, so it checks building and saving
    // together.
    const std::vector<std::uint8_t> file = ReadAll(TablePath());
    ASSERT_EQ(file.size(), kFileSize);

    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    // Gamma 1.0 gives the linear curves that are used to tell whether a colour lies inside the
    // gamut.
    cmsToneCurve* unit = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* linearCurves[3] = {unit, unit, unit};
    cmsHPROFILE adobe = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsHPROFILE linear = cmsCreateRGBProfile(&d65, &primaries, linearCurves);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM xf = cmsCreateTransform(lab, TYPE_Lab_DBL, adobe, TYPE_RGB_DBL,
                                          INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    cmsHTRANSFORM lin = cmsCreateTransform(lab, TYPE_Lab_DBL, linear, TYPE_RGB_DBL,
                                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(xf, nullptr);
    ASSERT_NE(lin, nullptr);

    std::atomic<int> largest{0}, largestEdge{0}, largestAll{0};
    std::atomic<std::size_t> inGamut{0};
    // An atomic maximum. When the exchange fails, seen is reloaded with the current value, so the
    // loop ends either when this value is stored or when another thread has stored one at least as
    // large.
    auto raise = [](std::atomic<int>& to, int value) {
        for (int seen = to; value > seen && !to.compare_exchange_weak(seen, value);) {
        }
    };
    // Each call handles the L values from first up to, but not including, end. Buffers and maxima
    // are local to the call, so calls running at the same time write to nothing in common but the
    // four atomics.
    LXForEachBand(256, 16, [&](std::size_t first, std::size_t end) {
        std::vector<cmsCIELab> in(65536);
        std::vector<double> rgb(65536 * 3), linearRgb(65536 * 3);
        int worst = 0, worstEdge = 0, worstAll = 0;
        std::size_t count = 0;
        for (std::size_t L = first; L < end; ++L) {
            // One L value has 65536 pairs of a and b, with a in the high byte. The cast to int8_t
            // restores the sign, so 0xF0 becomes -16, and L byte 128 becomes 50.196.
            for (int ab = 0; ab < 65536; ++ab)
                in[ab] = {L * 100.0 / 255.0, double(static_cast<std::int8_t>(ab >> 8)),
                          double(static_cast<std::int8_t>(ab & 0xFF))};
            cmsDoTransform(xf, in.data(), rgb.data(), 65536);
            cmsDoTransform(lin, in.data(), linearRgb.data(), 65536);
            for (int ab = 0; ab < 65536; ++ab) {
                const double* v = &rgb[3 * ab];
                const double* w = &linearRgb[3 * ab];
                const bool inside = std::all_of(w, w + 3, [](double c) { return c >= 0.001 && c <= 0.999; });
                // This range includes the inside one, so the edge maximum is never below the
                // in-gamut maximum, and the maximum over all entries is never below either.
                const bool edge = std::all_of(w, w + 3, [](double c) { return c >= 0 && c <= 1; });
                count += inside;
                for (int c = 0; c < 3; ++c) {
                    // LittleCMS may return values outside 0..1 in doubles, so they are clamped
                    // first and then rounded half up: 0.727 * 255 + 0.5 = 185.885 gives 185.
                    const int ref = static_cast<int>(std::floor(std::clamp(v[c], 0.0, 1.0) * 255 + 0.5));
                    const int d =
                        std::abs(TableEntry(file, c, std::uint32_t(L << 16) | std::uint32_t(ab)) - ref);
                    worstAll = std::max(worstAll, d);
                    if (edge)
                        worstEdge = std::max(worstEdge, d);
                    if (inside)
                        worst = std::max(worst, d);
                }
            }
        }
        raise(largest, worst);
        raise(largestEdge, worstEdge);
        raise(largestAll, worstAll);
        inGamut += count;
    });
    cmsDeleteTransform(xf);
    cmsDeleteTransform(lin);
    cmsCloseProfile(lab);
    cmsCloseProfile(adobe);
    cmsCloseProfile(linear);
    // Each curve appears three times in its array but was built once, so it is freed once. The
    // profiles hold copies of their own.
    cmsFreeToneCurve(gamma);
    cmsFreeToneCurve(unit);

    std::printf("Lab to Adobe RGB tables against LittleCMS: largest difference %d over %zu in-gamut "
                "entries, %d with the gamut's edge, %d over all entries (out-of-gamut ones "
                "clamped by each side its own way)\n",
                largest.load(), inGamut.load(), largestEdge.load(), largestAll.load());
    RecordProperty("largest_in_gamut_difference", largest.load());
    RecordProperty("largest_difference_with_the_edge", largestEdge.load());
    RecordProperty("largest_difference_all_entries", largestAll.load());
    // Guards against an empty success: if no entry counted as in gamut, largest would stay 0 and
    // the check below would pass without having compared anything.
    EXPECT_GT(inGamut.load(), 1000000u);
    EXPECT_LE(largest.load(), 1);
}
