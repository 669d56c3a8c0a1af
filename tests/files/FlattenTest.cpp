// Flattening of a capture: when it runs, the division worked out by hand, the failures and
// their messages, and that the capture and any existing file are never put at risk.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>

#include <unistd.h>

#include "LXFileTestUtil.h"
#include "ground/records/LXPaths.h"
#include "common/LXRawFixtures.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFlatten.h"
#include "formats/files/LXPictureReplace.h"
#include "ground/platform/LXFileOps.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"

namespace {

// Drives FlattenPicture with small captures made in memory and a flats file written to a temporary
// folder, then checks the returned result, the output file and the capture's own header.
// WriteFlats puts the flats on disk, AskForFlattening points the capture's settings at them, and
// FlatsPath and OutputPath must spell the same places as those settings. An empty optional means
// that flattening was not attempted; a result carries code 0 for success or the failure's code and
// message. Some tests replace the free-space and rename providers, which outlive a single call and
// so have to be put back.
class FlattenTest : public LXTempDirTest {
protected:
    // An ASSERT that fails leaves its test at once and skips the resets further down, so the
    // providers are restored here as well; otherwise a faked full disk or failing rename would
    // reach the next test.
    void TearDown() override
    {
        LXSetFreeDiskProvider(nullptr);
        LXSetRenameProvider({});
        LXTempDirTest::TearDown();
    }

    // A capture of w x h asking to be flattened by "Flat_1.tif" of the flats folder into
    // "Shot_001_F.tif" of the flattened folder; its frame is named with its own path.
    void AskForFlattening(LXRawFixture& capture, const wxString& capturePath = wxString())
    {
        LXfileSettings& fs = capture.header.m_fileSettings;
        fs.m_flattenOnCapture = 1;
        // The flats folder is given without a closing slash and the flattened folder below with
        // one, so the tests cover both spellings of a folder when the file name is joined to it.
        LXStoreNarrow(fs.flats.flatsFolderPath, TempPath("flats"));
        LXStoreNarrow(fs.flats.m_flatsFile, "Flat_1.tif");
        LXStoreNarrow(fs.flats.flattenedFolderPath, TempPath("out/flattened/"));
        LXStoreNarrow(fs.flats.flattenedFileName, "Shot_001_F.tif");
        // Only the name is set and no capture file is written. The path matters because an output
        // path that is the same file as the capture is refused, which the failure test brings
        // about by passing OutputPath() here.
        LXStoreNarrow(capture.image.m_name, capturePath.empty() ? TempPath("Shot_001.dng") : capturePath);
    }

    // Returns void because ASSERT needs that. A failed ASSERT ends this helper but not the test
    // that called it. A later call in the same test replaces the earlier flats.
    void WriteFlats(int w, int h, const std::vector<std::uint16_t>& samples, int spp = 1)
    {
        ASSERT_TRUE(MakeDirectories(TempPath("flats")));
        LXRawFixture flats(w, h, samples, 1, spp);
        ASSERT_EQ(flats.Write(FlatsPath()), LXFE_OK);
    }

    wxString FlatsPath() const { return TempPath("flats/Flat_1.tif"); }
    wxString OutputPath() const { return TempPath("out/flattened/Shot_001_F.tif"); }
};

// Picture and flats worked out by hand: the flats' mean is 100.
const std::vector<std::uint16_t> kPicture = {100, 200, 300, 400, 40000, 0};
// Holds samples below, at and above the mean, so the division raises, keeps and lowers picture
// samples. The 50 under the picture's 40000 gives 80000, more than 16 bits hold, and the last pair
// shows that 0 stays 0.
const std::vector<std::uint16_t> kFlats = {50, 100, 100, 150, 50, 150};

TEST_F(FlattenTest, NothingIsAttemptedUnlessTheCaptureAsksForIt)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough since the lambdas in the table capture nothing. Each
        // one spoils a single condition of a capture that would otherwise be flattened.
        void (*change)(LXheader&);
    };
    const Case cases[] = {
        {"no parameter record", [](LXheader& h) { LXFreeParams(h.m_params); h.m_params = nullptr; }},
        {"flats capture", [](LXheader& h) { h.m_fileSettings.flatsCapture = 1; }},
        {"target capture", [](LXheader& h) { h.m_fileSettings.targetCapture = 1; }},
        {"switch off", [](LXheader& h) { h.m_fileSettings.m_flattenOnCapture = 0; }},
        {"no flats file found", [](LXheader& h) { h.m_fileSettings.flats.m_flattenMatch = 1; }},
        {"no flats file name", [](LXheader& h) { h.m_fileSettings.flats.m_flatsFile[0] = 0; }},
    };
    // The flats are present and fit the capture, so a missing or mismatched file cannot be the
    // reason why nothing happens.
    WriteFlats(3, 2, kFlats);
    for (const Case& c : cases) {
        LXRawFixture capture(3, 2, kPicture);
        AskForFlattening(capture);
        c.change(capture.header);
        EXPECT_FALSE(FlattenPicture(capture.image, capture.header, nullptr).has_value()) << c.what;
        // The test never makes "out" itself, and Exists finds folders as well as files, so even an
        // output folder created too early would be noticed.
        EXPECT_FALSE(wxFileName::Exists(TempPath("out"))) << c.what;
        EXPECT_EQ(capture.header.m_fileSettings.flats.m_flattenDone, 0) << c.what;
    }
}

TEST_F(FlattenTest, DividesByTheFlatsMeanOrLevelAndSavesBeside)
{
    struct Case {
        const char* what;
        std::uint8_t msb;
        std::uint8_t useLevel;
        // In ten-thousandths: 4000 stands for the level 0.4.
        std::int16_t level;
        std::vector<std::uint16_t> expected;
    };
    // By the mean, each sample becomes picture x 100 / flats: 100 x 100 / 50 = 200, and 400 x 100
    // / 150 = 266.7, rounded to 267. With MSB the rounded value is multiplied by 16 (267 x 16 =
    // 4272) and the ceiling is 4095 x 16 = 65520. With level 0.4 the factor is 0.4 x 4095 = 1638
    // in place of 100, so 100 x 1638 / 50 = 3276. The 9900 in the first two rows must have no
    // effect, as their level switch is off.
    const Case cases[] = {
        {"mean, 16 bits", 0, 0, 9900, {200, 200, 300, 267, 65535, 0}},
        {"mean, MSB", 1, 0, 9900, {3200, 3200, 4800, 4272, 65520, 0}},
        {"level 0.4", 0, 1, 4000, {3276, 3276, 4914, 4368, 65535, 0}},
    };
    WriteFlats(3, 2, kFlats);
    // The first case finds no output folder, so FlattenPicture has to make it; the later cases
    // find the previous output and replace it.
    for (const Case& c : cases) {
        LXRawFixture capture(3, 2, kPicture);
        AskForFlattening(capture);
        // A reference into the capture's header, so the checks after the call see what
        // FlattenPicture changed there.
        LXflatsSettings& flats = capture.header.m_fileSettings.flats;
        flats.m_flatsMsb = c.msb;
        flats.m_spectralReflectance = c.useLevel;
        flats.m_reflectancePercent = c.level;
        // Starts from a known 0, so that in the MSB case the written file's 1 and the capture's 0
        // can be told apart.
        flats.shiftedSamples = 0;

        const auto result = FlattenPicture(capture.image, capture.header, nullptr);
        ASSERT_TRUE(result.has_value()) << c.what;
        EXPECT_TRUE(result->done);
        EXPECT_EQ(result->code, 0) << c.what << ": " << result->message;
        EXPECT_EQ(result->message, "successfully processed.");
        EXPECT_EQ(result->fileName, "Shot_001_F.tif");

        LXheader written;
        EXPECT_EQ(LXReadSamples(OutputPath(), &written), c.expected) << c.what;
        // The shifted-samples byte describes the flattened file; the capture keeps its own,
        // and its samples are untouched.
        EXPECT_EQ(written.m_fileSettings.flats.shiftedSamples, c.msb) << c.what;
        EXPECT_EQ(flats.shiftedSamples, 0) << c.what;
        EXPECT_EQ(flats.m_flattenDone, 1) << c.what;
        EXPECT_EQ(std::vector<std::uint16_t>(capture.image.Samples16(), capture.image.Samples16() + 6), kPicture);
        EXPECT_TRUE(LXLeftTemporaryFiles(TempPath("out/flattened")).empty());
        LXExpectOutsideReadersAccept(OutputPath());
        LXKeepTestFile(OutputPath(), wxString::Format("flattened-%d-%d.tif", c.msb, c.useLevel));
    }
}

TEST_F(FlattenTest, FlatsOfAnotherShapeAreASizeError)
{
    struct Case {
        const char* what;
        int flatsWidth, flatsHeight, flatsPlanes, width, height;
    };
    // The cases differ in width alone, in height alone and in planes alone, so a comparison that
    // leaves out one of the three lets a case through.
    const Case cases[] = {
        {"4,000 x 3,000 flats on a 4,008 x 3,000 capture", 4000, 3000, 1, 4008, 3000},
        {"flats one row short", 8, 5, 1, 8, 6},
        {"RGB flats of the same size", 8, 6, 3, 8, 6},
    };
    for (const Case& c : cases) {
        WriteFlats(c.flatsWidth, c.flatsHeight, LXRampSamples(c.flatsWidth, c.flatsHeight, c.flatsPlanes), c.flatsPlanes);
        LXheader flatsHeader;
        // Shows that the flats can be read, so the code 2 expected below comes from their shape
        // and not from a broken fixture.
        ASSERT_FALSE(LXReadSamples(FlatsPath(), &flatsHeader).empty()) << c.what << ": the fixture must read";
        ASSERT_EQ(flatsHeader.m_samplesPerPixel, c.flatsPlanes);
        LXRawFixture capture(c.width, c.height, LXRampSamples(c.width, c.height));
        AskForFlattening(capture);
        const auto result = FlattenPicture(capture.image, capture.header, nullptr);
        ASSERT_TRUE(result.has_value()) << c.what;
        EXPECT_EQ(result->code, 2) << c.what;
        EXPECT_EQ(result->message, "error in file sizes.") << c.what;
        EXPECT_FALSE(wxFileName::FileExists(OutputPath())) << c.what;
    }
}

TEST_F(FlattenTest, FailuresEndWithTheirCodeAndWriteNothing)
{
    WriteFlats(3, 2, kFlats);
    {
        // An unreadable flats file.
        LXRawFixture capture(3, 2, kPicture);
        AskForFlattening(capture);
        // Overrides the name set by AskForFlattening; the good flats written above stay on disk,
        // but this name leads to no file.
        LXStoreNarrow(capture.header.m_fileSettings.flats.m_flatsFile, "Missing.tif");
        const auto result = FlattenPicture(capture.image, capture.header, nullptr);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->code, 1);
        EXPECT_EQ(result->message, "error on reading flattening file.");
    }
    {
        // Less free space than twice the picture's bytes.
        LXSetFreeDiskProvider([](const wxString&) { return std::uint64_t{23}; });
        // The picture takes 3 x 2 samples x 2 bytes = 12 bytes, so 24 must be free and the 23
        // reported are one byte short.
        LXRawFixture capture(3, 2, kPicture);
        AskForFlattening(capture);
        const auto result = FlattenPicture(capture.image, capture.header, nullptr);
        // Reset before the checks, so the next block's failure cannot come from lack of space.
        LXSetFreeDiskProvider(nullptr);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->code, 6);
        EXPECT_EQ(result->message, "error, not enough diskspace.");
        EXPECT_FALSE(wxFileName::FileExists(OutputPath()));
        EXPECT_EQ(capture.header.m_fileSettings.flats.m_flattenDone, 0);
    }
    {
        // A flattened file name that is the capture's own: the capture file is not touched.
        ASSERT_TRUE(MakeDirectories(TempPath("out/flattened")));
        LXRawFixture original(3, 2, kPicture);
        ASSERT_EQ(original.Write(OutputPath()), LXFE_OK);
        // Whole-file bytes are kept, not just samples, so a rewrite that changed only the header
        // would show too.
        const std::vector<std::uint8_t> before = LXReadWholeFile(OutputPath());
        LXRawFixture capture(3, 2, kPicture);
        AskForFlattening(capture, OutputPath());
        const auto result = FlattenPicture(capture.image, capture.header, nullptr);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->code, 5);
        EXPECT_EQ(result->message, "error on saving flattened file.");
        EXPECT_EQ(LXReadWholeFile(OutputPath()), before);
    }
}

TEST_F(FlattenTest, AFailedReplacementLeavesTheOldFileAndNoTemporaryFile)
{
    WriteFlats(3, 2, kFlats);
    ASSERT_TRUE(MakeDirectories(TempPath("out/flattened")));
    // Samples unlike any flattened result, so the old file cannot be mistaken for a new one.
    LXRawFixture old(3, 2, {1, 2, 3, 4, 5, 6}, 1);
    ASSERT_EQ(old.Write(OutputPath()), LXFE_OK);
    const std::vector<std::uint8_t> before = LXReadWholeFile(OutputPath());

    struct Case {
        const char* what;
        bool renameFails;
        bool diskFills;
    };
    // Both faults strike during saving: one while the new data are written, the other when the
    // finished file should take the old one's place. Both must end in the same code 5.
    const Case cases[] = {
        {"the rename fails", true, false},
        {"the disk fills while writing", false, true},
    };
    for (const Case& c : cases) {
        if (c.renameFails)
            LXSetRenameProvider([](const wxString&, const wxString&) { return EIO; });
        LXRawFixture capture(3, 2, kPicture);
        AskForFlattening(capture);
        // Declared outside the inner block because the result is needed after the size limit is
        // gone.
        std::optional<LXFlattenResult> result;
        {
            // The limit is made only for the disk case and lives only for the call, so it does not
            // touch the checks that follow.
            std::optional<LXFileSizeLimit> limit;
            if (c.diskFills)
                limit.emplace(300);
            result = FlattenPicture(capture.image, capture.header, nullptr);
        }
        // Without this reset the second case would also meet the failing rename and prove nothing
        // about the full disk.
        LXSetRenameProvider({});
        ASSERT_TRUE(result.has_value()) << c.what;
        EXPECT_EQ(result->code, 5) << c.what;
        EXPECT_EQ(LXReadWholeFile(OutputPath()), before) << c.what;
        EXPECT_TRUE(LXLeftTemporaryFiles(TempPath("out/flattened")).empty()) << c.what;
        EXPECT_EQ(capture.header.m_fileSettings.flats.m_flattenDone, 0) << c.what;
    }
}

TEST_F(FlattenTest, SameFileIsToldByTheFileNotTheSpelling)
{
    ASSERT_TRUE(MakeDirectories(TempPath("a")));
    LXRawFixture picture(3, 2, kPicture);
    ASSERT_EQ(picture.Write(TempPath("a/P.dng")), LXFE_OK);
    // Both spellings lead to one existing file, though the strings differ.
    EXPECT_TRUE(LXSameFile(TempPath("a/P.dng"), TempPath("a/../a/./P.dng")));
    ASSERT_TRUE(wxFileName::Mkdir(TempPath("b")));
    // The link has another folder and another name, so only following it to its target can show
    // that the two are one file.
    ASSERT_EQ(::symlink(TempPath("a/P.dng").fn_str(), TempPath("b/L.dng").fn_str()), 0);
    EXPECT_TRUE(LXSameFile(TempPath("a/P.dng"), TempPath("b/L.dng")));
    // Relies on a file system that tells upper from lower case, where "a/p.dng" names no file.
    // Here and for the empty name below, a path without a file counts as different.
    EXPECT_FALSE(LXSameFile(TempPath("a/P.dng"), TempPath("a/p.dng")));
    EXPECT_FALSE(LXSameFile(TempPath("a/P.dng"), wxString()));
}

}  // namespace
