// Developing one picture: raw DNG files written by the program develop through each developer
// row into the files their settings name; every failure row leaves the status it specifies and
// no file; flats and targets, missing folders, the low-resolution copy, the table build and the
// develop log.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "DevelopPictureFixture.h"
#include "engine/app/LXLogs.h"
#include "formats/files/LXFileError.h"
#include "ground/platform/LXSafeWrite.h"

namespace {

// What tiffinfo reports of a developed TIFF.
struct TiffFacts {
    std::string output;
    // The match is on the tool's exact wording and spacing, so a fact is looked for as one whole
    // phrase such as "Bits/Sample: 16".
    bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
};

// Reads written files back through outside command-line tools, so the writers are not checked by
// the program's own readers. Googletest makes a new fixture object for each test, which means the
// status and message lists start empty and the develop object from SetUp is a new one.
class DevelopPictureTest : public LXDevelopPictureTest {
protected:
    // Tool records a failed expectation when the exit code is not 0 but still returns the output.
    // Tests that come here name the tool with LX_REQUIRE_TOOL first.
    TiffFacts Info(const wxString& path)
    {
        return {Tool({"tiffinfo", U8(path)})};
    }

    // "W H channels" of a JPEG as ImageMagick reads it.
    std::string JpegFacts(const wxString& path) { return Tool({"identify", "-format", "%m %w %h %[channels]", U8(path)}); }
};

// One row of the table below: what raw file to write and what the developed file must then look
// like.
struct RowCase {
    const char* name;
    const char* stem;
    LXrawRecipe recipe;
    const char* file;  // the developed file's name
    // Expected in the developed file, not in the raw one. The colour, three-shot and
    // developed-as-grey rows come out three pixels smaller each way (64 x 48 gives 61 x 45), while
    // the monochrome camera and diagnostic rows keep the full frame.
    int width, height, samples, bits;
};

// Each row goes through the same steps: write the raw file, develop it, check the status texts,
// let exiftool validate the result, then compare size, depth and colour model with the row's
// numbers.
TEST_F(DevelopPictureTest, EachDeveloperRowWritesItsFile)
{
    LX_REQUIRE_TOOL("tiffinfo");
    LX_REQUIRE_TOOL("identify");
    LX_REQUIRE_TOOL("exiftool");
    // The raw writer calls this hook after it has filled the record, so what is set here wins over
    // the defaults.
    auto sixteen = [](PMTRS_STX& p) { p.sixteenbits = 1; };
    // The settings still name a .tif file; the format value alone makes the 8-bit row expect
    // colourjpg.jpg. With 16 bits the same value has no effect and the name stays .tif.
    auto jpeg = [](LXfileSettings& fs) { fs.processedFormat = 10; };
    // The diagnostic rows also fix the naming rule: the mark goes in front of the underscore, M
    // for mode 2 and L for mode 4, so diag_0001 is written as diagM_0001.tif.
    const RowCase cases[] = {
        {"three-shot, 8 bits", "three8", {.threeShot = true}, "three8.tif", 61, 45, 3, 8},
        {"three-shot, 16 bits", "three16", {.threeShot = true, .params = sixteen}, "three16.tif", 61, 45, 3, 16},
        {"diagnostic mode 2", "diag_0001", {.params = [](PMTRS_STX& p) { p.diagBytes = 2; }}, "diagM_0001.tif", 64,
         48, 1, 8},
        {"diagnostic mode 4", "diag_0002", {.params = [](PMTRS_STX& p) { p.diagBytes = 4; }}, "diagL_0002.tif", 64,
         48, 1, 8},
        {"monochrome camera, 8 bits", "mono8", {.mono = true}, "mono8.tif", 64, 48, 1, 8},
        {"monochrome camera, 16 bits", "mono16", {.mono = true, .params = sixteen}, "mono16.tif", 64, 48, 1, 16},
        {"developed as grey, 8 bits", "grey8", {.params = [](PMTRS_STX& p) { p.siDevelopMono = 1; }}, "grey8.tif", 61,
         45, 1, 8},
        {"developed as grey, 16 bits", "grey16",
         {.params = [](PMTRS_STX& p) { p.siDevelopMono = 1; p.sixteenbits = 1; }}, "grey16.tif", 61, 45, 1, 16},
        {"colour, 8 bits", "colour8", {}, "colour8.tif", 61, 45, 3, 8},
        {"colour, 8 bits, JPEG", "colourjpg", {.settings = jpeg}, "colourjpg.jpg", 61, 45, 3, 8},
        {"colour, 16 bits", "colour16", {.params = sixteen}, "colour16.tif", 61, 45, 3, 16},
        {"16 bits with JPEG asked: a 16-bit TIFF", "colour16j", {.params = sixteen, .settings = jpeg},
         "colour16j.tif", 61, 45, 3, 16},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a status left by an earlier row could satisfy HasStatus. The message list
        // is not cleared, so a message from one row also fails the rows after it.
        m_status.clear();
        const wxString raw = WriteRaw(c.stem, c.recipe);
        bool read = false;
        ASSERT_EQ(Develop(raw, &read), 0);
        EXPECT_TRUE(read);
        const wxString out = m_outFolder + c.file;
        ASSERT_TRUE(FileExists(out)) << out;
        LXKeepTestFile(out);
        EXPECT_TRUE(HasStatus(wxString("Reading: ") + c.stem + ".dng"));
        EXPECT_TRUE(HasStatus(wxString("Developing: ") + c.stem + ".dng"));
        EXPECT_TRUE(HasStatus(wxString("Writing: ") + c.file));
        EXPECT_TRUE(m_messages.empty());
        // The text compared below includes exiftool's column padding, so the number of blanks in
        // it matters.
        const std::string validation = Tool({"exiftool", "-validate", "-warning", "-a", U8(out)});
        EXPECT_NE(validation.find("Validate                        : OK"), std::string::npos) << validation;
        // Only one row writes a JPEG, so its facts are spelled out here instead of being built
        // from the row's numbers; the TIFF checks do not apply to it.
        if (wxString(c.file).EndsWith(".jpg")) {
            EXPECT_EQ(JpegFacts(out), "JPEG 61 45 srgb");
            continue;
        }
        const TiffFacts facts = Info(out);
        EXPECT_TRUE(facts.Has("Image Width: " + std::to_string(c.width) + " Image Length: " + std::to_string(c.height)))
            << facts.output;
        EXPECT_TRUE(facts.Has("Bits/Sample: " + std::to_string(c.bits))) << facts.output;
        EXPECT_TRUE(facts.Has("Samples/Pixel: " + std::to_string(c.samples))) << facts.output;
        // Three samples must be marked as RGB; a single sample must be marked as grey with 0 as
        // black.
        EXPECT_TRUE(facts.Has(c.samples == 3 ? "Photometric Interpretation: RGB color"
                                             : "Photometric Interpretation: min-is-black"))
            << facts.output;
    }
    // Only the developed files: no temporary file is left behind.
    for (const wxString& name : FilesIn(m_outFolder))
        EXPECT_FALSE(name.EndsWith(".tmp")) << name;
}

// A quarter turn swaps the sides: the 64 x 48 raw picture develops to 61 x 45 and has to arrive as
// 45 x 61.
TEST_F(DevelopPictureTest, TurnedPicturesAreWrittenTurnedAndUpright)
{
    LX_REQUIRE_TOOL("tiffinfo");
    // The recipe's orientation goes both into the header and into the parameter record's
    // siDevelopFlip.
    const wxString raw = WriteRaw("turned", {.orientation = 1});
    ASSERT_EQ(Develop(raw), 0);
    const TiffFacts facts = Info(m_outFolder + "turned.tif");
    EXPECT_TRUE(facts.Has("Image Width: 45 Image Length: 61")) << facts.output;
    // The pixels are turned already: the file carries no turn of its own.
    EXPECT_FALSE(facts.Has("Orientation: row 0 lhs, col 0 bottom")) << facts.output;
}

// Covers two ways of reporting. A file that cannot be recognised gives a message box text, while
// failures further on give a last status line and no message. The two folder checks at the end
// hold for all the failures together.
TEST_F(DevelopPictureTest, FailuresShowTheirStatusAndWriteNothing)
{
    // A file that is no TIFF at all.
    {
        const wxString bad = m_root + "/raw/bad.dng";
        std::FILE* f = std::fopen(bad.fn_str(), "wb");
        std::fputs("this is not a picture file", f);
        std::fclose(f);
        m_status.clear();
        // Set to the opposite of the expected answer, so the check below also shows that the flag
        // was handed back.
        bool read = true;
        EXPECT_NE(Develop(bad, &read), 0);
        EXPECT_FALSE(read);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].caption, "Warning: Error on reading");
        EXPECT_EQ(m_messages[0].text, "bad.dng");
        // The status list stops at the reading line: the failure itself is told by the message
        // only.
        EXPECT_EQ(m_status, std::vector<wxString>{"Reading: bad.dng"});
        m_messages.clear();
    }
    struct Case {
        const char* name;
        const char* stem;
        LXrawRecipe recipe;
        // Run on the finished raw file, for damage the writer could not produce itself. An empty
        // function leaves the file as written.
        std::function<void(const wxString& raw)> damage;
        wxString status;
        // Tells how far the develop came: false when reading failed, true when the picture was
        // read and a later step gave up.
        bool read;
    };
    // The cut file keeps its header and loses 300 bytes at its end. The good area ends at 200 in a
    // frame 64 wide; the params hook can set that because it runs after the frame's own geometry
    // has been filled in.
    const Case cases[] = {
        {"pixels cut off", "cut", {},
         [](const wxString& raw) {
             // truncate takes the new length and not the amount to remove, so the present size has
             // to be known first.
             struct stat st {};
             ::stat(raw.fn_str(), &st);
             ::truncate(raw.fn_str(), st.st_size - 300);
         },
         "Error on reading: cut.dng", false},
        {"tables that cannot be built", "gamma",
         {.params = [](PMTRS_STX& p) { p.fdGammaMntr = 0.5; p.parGamma = 0.5; }}, {}, "Table error: gamma.dng", true},
        {"monochrome developer on a good area outside the frame", "monobad",
         {.mono = true, .params = [](PMTRS_STX& p) { p.siXEndGood = 200; }}, {}, "Error on developing: 11 monobad.dng",
         true},
    };
    // Points the diagnostic log into the test's own tree while the failing rows run; the path is
    // set back after them.
    SetDiagnosticLogPath(m_root + "/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString raw = WriteRaw(c.stem, c.recipe);
        if (c.damage)
            c.damage(raw);
        m_status.clear();
        m_messages.clear();
        // Starts as the opposite of what the row expects, for rows of either kind.
        bool read = !c.read;
        EXPECT_NE(Develop(raw, &read), 0);
        EXPECT_EQ(read, c.read);
        ASSERT_FALSE(m_status.empty());
        // Reading and developing lines may come before it; the failure must be the last thing the
        // user sees.
        EXPECT_EQ(m_status.back(), c.status);
        EXPECT_TRUE(m_messages.empty());
    }
    // An empty listing also rules out temporary files, since FilesIn lists hidden files too.
    EXPECT_TRUE(FilesIn(m_outFolder).empty());
    EXPECT_TRUE(FilesIn(m_lowFolder).empty());
    SetDiagnosticLogPath(wxString());
}

TEST_F(DevelopPictureTest, TheAutomaticDeveloperRowWritesItsFile)
{
    // A picture whose parameters name the automatic developer is developed by it, not by the
    // mosaic developers, and written under the usual name.
    const wxString raw = WriteRaw(
        "auto", {.params = [](PMTRS_STX& p) { std::memcpy(p.AutoDevelopOptions.identify, "AU\0", 4); }});
    m_status.clear();
    bool read = false;
    // A result of 0 and the usual file name show that this row takes the same writing path as the
    // others once the picture is developed.
    ASSERT_EQ(Develop(raw, &read), 0);
    EXPECT_TRUE(read);
    EXPECT_TRUE(FileExists(m_outFolder + "auto.tif"));
    EXPECT_TRUE(HasStatus("Writing: auto.tif"));
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(DevelopPictureTest, APictureWithoutParameterRecordIsReported)
{
    // A developed TIFF carries no parameter record.
    const wxString plain = m_root + "/raw/plain.tif";
    ASSERT_TRUE(LXWritePlainTiff(plain));
    bool read = true;
    // The file is a proper TIFF, so unlike a file of plain text it ends in a status line about its
    // parameters. It still does not count as read.
    EXPECT_NE(Develop(plain, &read), 0);
    EXPECT_FALSE(read);
    ASSERT_FALSE(m_status.empty());
    EXPECT_EQ(m_status.back(), "Error in parameters: plain.tif");
}

// The fault strikes at the target's own name, when the new content is to take its place. What must
// survive is the old file and the user's .tmp file, and nothing else may be left in the folder.
TEST_F(DevelopPictureTest, AWriterFailureIsReportedAndKeepsTheOldFile)
{
    const wxString raw = WriteRaw("locked", {});
    const wxString target = m_outFolder + "locked.tif";
    {
        // A known text stands in for an earlier develop; any change to the file shows as a
        // different text.
        std::FILE* f = std::fopen(target.fn_str(), "wb");
        std::fputs("the last good develop", f);
        std::fclose(f);
    }
    // A file of the user's that happens to bear the name of a temporary file is not the
    // program's: it is neither written nor removed.
    {
        std::FILE* f = std::fopen((target + ".tmp").fn_str(), "wb");
        std::fputs("the user's own", f);
        std::fclose(f);
    }
    // The disk is full when the new file is to be put in place.
    LXSetWriteFaultInjector([&](const wxString& path) { return path == target ? ENOSPC : 0; });
    const int rc = Develop(raw);
    // Removed before the first check, because a failing ASSERT leaves the test at once and the
    // injector holds a reference to the local target.
    LXSetWriteFaultInjector(nullptr);
    EXPECT_EQ(rc, LXFE_PICTURE_WRITE);
    ASSERT_FALSE(m_status.empty());
    // The text in brackets comes from the same error code that the develop returned, so status and
    // result cannot disagree.
    EXPECT_EQ(m_status.back(), "Error on writing: locked.tif (" + LXFileErrorText(LXFE_PICTURE_WRITE) + ")");
    EXPECT_EQ(LXReadText(target), "the last good develop");
    // In sorted order, as FilesIn returns them. Comparing the whole list also proves that the
    // program's own temporary file is gone.
    const std::vector<wxString> both = {"locked.tif", "locked.tif.tmp"};
    EXPECT_EQ(FilesIn(m_outFolder), both);

    // Once there is room, the new develop replaces the old file whole.
    ASSERT_EQ(Develop(raw), 0);
    EXPECT_NE(LXReadText(target), "the last good develop");
    EXPECT_EQ(LXReadText(target + ".tmp"), "the user's own");
    EXPECT_EQ(FilesIn(m_outFolder), both);
}

// For each case and turn the file is first written after developing, on one thread, and its bytes
// are kept. The same raw file is then developed three more times with writing during development
// switched on, and each result must match those bytes.
TEST_F(DevelopPictureTest, FilesWrittenWhileDevelopingAreThoseWrittenAfter)
{
    // Every TIFF row, every turn: the file written while the rows are developed (on 1, 3 and 16
    // threads) holds the bytes of the file written once the picture is finished. Pictures that a
    // finishing step still changes are written after it, as before.
    auto sixteen = [](PMTRS_STX& p) { p.sixteenbits = 1; };
    struct Case {
        const char* name;
        LXrawRecipe recipe;
        // Whether this picture may be written row by row. It is checked through RowWrites, since
        // equal bytes alone would not tell which way was taken.
        bool whileDeveloping;
    };
    // The pairs show where the line runs. A crop of 400 x 400 cuts nothing from a 150 x 110
    // picture and still allows row writing, one of 60 x 30 does not. Sharpening rules it out for
    // 8-bit colour but not for the 16-bit grey row. Naming a tone file is enough to rule it out,
    // though the test makes no file of that name.
    const Case cases[] = {
        {"colour, 16 bits", {.params = sixteen}, true},
        {"colour, 8 bits", {}, true},
        {"three-shot, 8 bits", {.threeShot = true}, true},
        {"three-shot, 16 bits", {.threeShot = true, .params = sixteen}, true},
        {"diagnostic", {.params = [](PMTRS_STX& p) { p.diagBytes = 4; }}, true},
        {"monochrome camera, 8 bits", {.mono = true}, true},
        {"monochrome camera, 16 bits", {.mono = true, .params = sixteen}, true},
        {"developed as grey, 8 bits", {.params = [](PMTRS_STX& p) { p.siDevelopMono = 1; }}, true},
        {"developed as grey, 16 bits, sharpening asked",
         {.params =
              [](PMTRS_STX& p) {
                  p.siDevelopMono = 1;
                  p.sixteenbits = 1;
                  p.sharpRadius = 2;
              }},
         true},
        {"crop as large as the picture",
         {.params =
              [](PMTRS_STX& p) {
                  p.sixteenbits = 1;
                  p.performCropSize = 1;
                  p.xCropLen = 400;
                  p.yCropLen = 400;
              }},
         true},
        {"colour, 8 bits, sharpened",
         {.params =
              [](PMTRS_STX& p) {
                  p.sharpRadius = 2;
                  p.sharpGain = 40;
              }},
         false},
        {"colour, 8 bits, tone file named",
         {.params = [](PMTRS_STX& p) { LXStoreNarrow(p.toneFilename, "none.amp"); }},
         false},
        {"colour, 16 bits, cropped",
         {.params =
              [](PMTRS_STX& p) {
                  p.sixteenbits = 1;
                  p.performCropSize = 1;
                  p.xCropOff = 5;
                  p.yCropOff = 7;
                  p.xCropLen = 60;
                  p.yCropLen = 30;
                  p.xyScale = 1.0f;
              }},
         false},
        {"monochrome camera, 8 bits, stamped",
         {.mono = true,
          .settings =
              [](LXfileSettings& fs) {
                  // The two times lie 75 seconds apart.
                  fs.m_startTime = 1700000000;
                  fs.captureTime = 1700000075;
              }},
         false},
    };
    // Gives every combination a file of its own: 14 cases by 4 turns make w0 to w55.
    int n = 0;
    for (const Case& c : cases)
        for (int code : {0, 1, 2, 4}) {
            SCOPED_TRACE(testing::Message() << c.name << ", code " << code);
            // The table is const, so size and turn are set on a copy. The larger frame of 150 x
            // 110 gives up to 16 threads more rows to share.
            LXrawRecipe recipe = c.recipe;
            recipe.width = 150;
            recipe.height = 110;
            recipe.orientation = code;
            const wxString stem = wxString::Format("w%d", n++);
            const wxString raw = WriteRaw(stem, recipe);
            // A diagnostic picture's name without an underscore gets its mark in front.
            const wxString out = m_outFolder +
                                 (recipe.params && std::string(c.name) == "diagnostic" ? "L_" + stem : stem) +
                                 ".tif";
            // The reference run: one thread, and the file written only when the picture is
            // finished.
            m_develop->m_writeWhileDeveloping = false;
            m_develop->m_rowThreads = 1;
            ASSERT_EQ(Develop(raw), 0);
            const std::vector<std::uint8_t> after = LXReadBytes(out);
            // Two empty files would compare as equal; this makes sure there is something to
            // compare.
            ASSERT_GT(after.size(), 1000u);
            m_develop->m_writeWhileDeveloping = true;
            for (int threads : {1, 3, 16}) {
                SCOPED_TRACE(testing::Message() << threads << " threads");
                m_develop->m_rowThreads = threads;
                // The counter runs on over the life of the develop object, so only the difference
                // tells about this one develop.
                const int before = m_develop->RowWrites();
                ASSERT_EQ(Develop(raw), 0);
                EXPECT_EQ(m_develop->RowWrites() - before, c.whileDeveloping ? 1 : 0);
                // Every run writes to the same path, which is why the reference bytes were read
                // into memory beforehand.
                EXPECT_TRUE(LXReadBytes(out) == after);
            }
        }
    for (const wxString& name : FilesIn(m_outFolder))
        EXPECT_FALSE(LXIsWriteLeftover(name)) << name;
    // Every file replaced on the way has been let go once the run ends.
    m_develop->EndRun();
    // On Linux each entry here is a link to a file this process holds open, so a replaced file
    // that was not closed shows up even though its name is gone from the folder.
    wxDir fds("/proc/self/fd");
    wxString fd;
    for (bool more = fds.GetFirst(&fd); more; more = fds.GetNext(&fd)) {
        const wxString path = "/proc/self/fd/" + fd;
        char buffer[4096] = {};
        // readlink adds no closing zero. Reading one byte less than the zeroed buffer holds keeps
        // the text terminated, and a result of -1 is caught by the n > 0 test before it is turned
        // into a size.
        const ssize_t n = ::readlink(path.fn_str(), buffer, sizeof buffer - 1);
        // Only the start is compared, because Linux adds a note to the path of a file that has
        // been deleted.
        EXPECT_FALSE(n > 0 && wxString::FromUTF8(buffer, std::size_t(n)).StartsWith(m_outFolder)) << buffer;
    }
}

// Here the fault strikes at the temporary file, unlike the test in which putting the finished file
// in place fails.
TEST_F(DevelopPictureTest, AWriteFailingWhileDevelopingLeavesNoFile)
{
    // The disk fails once the header is written, as the rows go out: the part written is removed,
    // the file that was there stays, and the failure is shown.
    const wxString raw =
        WriteRaw("broken", {.width = 150, .height = 400, .params = [](PMTRS_STX& p) { p.sixteenbits = 1; }});
    const wxString target = m_outFolder + "broken.tif";
    {
        std::FILE* f = std::fopen(target.fn_str(), "wb");
        std::fputs("the last good develop", f);
        std::fclose(f);
    }
    // Counts the refused calls. Without it the test could pass although the fault never struck.
    int pieces = 0;
    LXSetWriteFaultInjector([&](const wxString& path) {
        // The name test comes first, so only calls for a temporary file are counted and refused.
        // The count is above 0 as soon as it is raised, so the very first such call fails, and so
        // does every later one.
        return LXIsWriteLeftover(FileNamePart(path)) && ++pieces > 0 ? EIO : 0;
    });
    const int rc = Develop(raw);
    LXSetWriteFaultInjector(nullptr);
    EXPECT_EQ(rc, LXFE_PICTURE_WRITE);
    EXPECT_GT(pieces, 0);
    // A row write that fails is not counted; the counter stands for files completed that way.
    EXPECT_EQ(m_develop->RowWrites(), 0);
    ASSERT_FALSE(m_status.empty());
    EXPECT_EQ(m_status.back(), "Error on writing: broken.tif (" + LXFileErrorText(LXFE_PICTURE_WRITE) + ")");
    EXPECT_TRUE(LXReadText(target) == "the last good develop");
    EXPECT_EQ(FilesIn(m_outFolder), std::vector<wxString>{"broken.tif"});

    // A developed file the user made read-only is not replaced: nothing is begun, the reason is
    // shown.
    ::chmod(target.fn_str(), 0444);
    // The injector is already gone, so the file's mode is the only obstacle. A rename needs write
    // permission for the folder and not for the file it replaces, so the refusal has to come from
    // a check made before the writing, and it has a code of its own.
    EXPECT_EQ(Develop(raw), LXFE_FILE_CREATE);
    EXPECT_EQ(m_status.back(), "Error on writing: broken.tif (" + LXFileErrorText(LXFE_FILE_CREATE) + ")");
    EXPECT_TRUE(LXReadText(target) == "the last good develop");
    EXPECT_EQ(FilesIn(m_outFolder), std::vector<wxString>{"broken.tif"});
    EXPECT_EQ(m_develop->RowWrites(), 0);
}

// Opening a pipe for reading normally blocks until someone opens it for writing, so a mistake here
// shows as a test that hangs and not as a failed check.
TEST_F(DevelopPictureTest, APipeOfTheDevelopedFilesNameIsReplacedWithoutWaiting)
{
    // The file a develop replaces is held open through the rename; a pipe of that name must not
    // make the develop wait for a writer that never comes.
    const wxString raw = WriteRaw("piped", {.params = [](PMTRS_STX& p) { p.sixteenbits = 1; }});
    const wxString target = m_outFolder + "piped.tif";
    ASSERT_EQ(::mkfifo(target.fn_str(), 0644), 0);
    ASSERT_EQ(Develop(raw), 0);
    struct stat st {};
    ASSERT_EQ(::stat(target.fn_str(), &st), 0);
    // The name must now belong to an ordinary file; the pipe itself has been replaced, not written
    // into.
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // 61 x 45 pixels of three 16-bit samples are 16,470 bytes; header and tags come on top, so the
    // file has to be larger than that.
    EXPECT_GT(st.st_size, 61 * 45 * 6);
}

TEST_F(DevelopPictureTest, FlatsAndTargetsAreDevelopedOnlyWhenAskedFor)
{
    struct Case {
        const char* name;
        // Chooses the mark set in the settings: targetCapture when true, flatsCapture when false.
        bool target;
        // Both the switch given to the develop object and the expected outcome: the picture counts
        // as read and has a file exactly when this is true.
        bool withFlats;
    };
    const Case cases[] = {
        {"flat, not asked", false, false}, {"flat, asked", false, true},
        {"target, not asked", true, false}, {"target, asked", true, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString stem = wxString::Format("cal%d", n++);
        const wxString raw = WriteRaw(stem, {.settings = [&](LXfileSettings& fs) {
                                                 (c.target ? fs.targetCapture : fs.flatsCapture) = 1;
                                             }});
        // The switch is given at construction, so each row needs a new object. NewDevelop connects
        // it to the same status and message lists.
        m_develop = NewDevelop(c.withFlats);
        m_status.clear();
        bool read = false;
        // Leaving such a picture out is no failure: the result is 0 either way, and only the read
        // flag and the file tell the difference.
        EXPECT_EQ(Develop(raw, &read), 0);
        EXPECT_EQ(read, c.withFlats);
        EXPECT_EQ(FileExists(m_outFolder + stem + ".tif"), c.withFlats);
        if (!c.withFlats) {
            EXPECT_EQ(m_status, std::vector<wxString>{"Reading: " + stem + ".dng"});
        }
    }
}

// The two halves differ in the base folder. In the first the base itself is missing and the change
// of place is silent; in the second the base exists, only the file's folder is impossible, and one
// message is shown.
TEST_F(DevelopPictureTest, MissingFoldersFallBackUnderThePicturesRoot)
{
    // A processed folder that does not exist: the picture goes to the pictures root under its
    // own name, without a word.
    const wxString gone = WriteRaw("gone", {.settings = [&](LXfileSettings& fs) {
                                                // The hook runs after the writer has stored its
                                                // usual paths, so both are replaced here.
                                                LXStoreNarrow(fs.processedBase, m_root + "/nowhere/");
                                                LXStoreNarrow(fs.processedPath, m_root + "/nowhere/deeper/gone.tif");
                                            }});
    ASSERT_EQ(Develop(gone), 0);
    EXPECT_TRUE(FileExists(m_home + "/ZUZozorivo/gone.tif"));
    EXPECT_TRUE(m_messages.empty());

    // A developed folder that cannot be made while its base exists: the fallback sub-folder,
    // and the user is told.
    {
        // A plain file where a folder is wanted: no folder can be made at or below that name,
        // whatever the permissions.
        std::FILE* f = std::fopen((m_root + "/plainfile").fn_str(), "wb");
        std::fclose(f);
    }
    const wxString blocked = WriteRaw("blocked", {.settings = [&](LXfileSettings& fs) {
                                                      // Only the path is changed. The base stays the
                                                      // fixture's developed folder, which exists.
                                                      LXStoreNarrow(fs.processedPath, m_root + "/plainfile/blocked.tif");
                                                  }});
    ASSERT_EQ(Develop(blocked), 0);
    const wxString moved = m_home + "/ZUZozorivo/Processed/blocked.tif";
    EXPECT_TRUE(FileExists(moved));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].caption, "Developed Files Folder Error");
    // The message names the whole path of the file, both the one asked for and the one used.
    EXPECT_EQ(m_messages[0].text, "Folder does not exist: " + m_root + "/plainfile/blocked.tif\n\nChanged to " + moved);
}

// The longer side is brought to 720 and the other follows in proportion, up or down. A develop of
// 61 x 45 gives 45 * 720 / 61 = 531.1, so 531; the monochrome frame of 64 x 48 gives exactly 540.
TEST_F(DevelopPictureTest, LowResolutionCopiesHaveALongerSideOf720)
{
    LX_REQUIRE_TOOL("tiffinfo");
    LX_REQUIRE_TOOL("identify");
    auto lowres = [](std::uint8_t format) {
        // Captured by value, because the returned hook is called after the outer function's
        // parameter is gone.
        return [format](LXfileSettings& fs) {
            fs.m_lowResMode = 2;
            fs.lowresFormat = format;
        };
    };
    struct Case {
        const char* name;
        const char* stem;
        LXrawRecipe recipe;
        // Null where no copy may be made; width and height then have no meaning.
        const char* file;
        int width, height;
    };
    // The sizes in a recipe are those of the raw frame: 1003 x 1003 loses three pixels each way
    // and so develops to the square of 1000.
    const Case cases[] = {
        {"a 16-bit develop gives an 8-bit copy", "wide16",
         {.params = [](PMTRS_STX& p) { p.sixteenbits = 1; }, .settings = lowres(0)}, "wide16_lo.tif", 720, 531},
        {"a small picture is scaled up", "small", {.settings = lowres(0)}, "small_lo.tif", 720, 531},
        {"a tall picture", "tall", {.orientation = 2, .settings = lowres(0)}, "tall_lo.tif", 531, 720},
        {"a square of 1000 gives 720 x 720", "square", {.width = 1003, .height = 1003, .settings = lowres(0)},
         "square_lo.tif", 720, 720},
        {"a grey picture", "greylow", {.mono = true, .settings = lowres(0)}, "greylow_lo.tif", 720, 540},
        {"a JPEG copy", "jpeglow", {.settings = lowres(10)}, "jpeglow_lo.jpg", 720, 531},
        {"mode 1 makes no copy when developing", "nocopy", {.settings = [](LXfileSettings& fs) { fs.m_lowResMode = 1; }},
         nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString raw = WriteRaw(c.stem, c.recipe);
        ASSERT_EQ(Develop(raw), 0);
        if (!c.file) {
            // A path that starts with the folder and stem is checked, the name the settings would
            // have given to the copy.
            EXPECT_FALSE(FileExists(m_lowFolder + c.stem + "_lo.tif"));
            continue;
        }
        const wxString out = m_lowFolder + c.file;
        ASSERT_TRUE(FileExists(out)) << out;
        if (wxString(c.file).EndsWith(".jpg")) {
            EXPECT_EQ(JpegFacts(out), "JPEG 720 531 srgb");
            continue;
        }
        const TiffFacts facts = Info(out);
        EXPECT_TRUE(facts.Has("Image Width: " + std::to_string(c.width) + " Image Length: " + std::to_string(c.height)))
            << facts.output;
        // Holds for each TIFF copy, including the one made from a 16-bit develop.
        EXPECT_TRUE(facts.Has("Bits/Sample: 8")) << facts.output;
    }
}

// Tests both sides of the limit. The copy takes 720 * 531 * 3 = 1,146,960 bytes, with the reserve
// 3,146,960: one byte less leaves it out, exactly that much is enough.
TEST_F(DevelopPictureTest, TooLittleMemoryLeavesTheCopyOutOnly)
{
    const wxString raw = WriteRaw("tight", {.settings = [](LXfileSettings& fs) { fs.m_lowResMode = 3; }});
    // Enough for the picture, not for a 720 x 531 copy and its reserve of 2,000,000 bytes.
    LXSetFreeMemoryProvider([] { return std::uint64_t(720 * 531 * 3 + 2000000 - 1); });
    // The develop still succeeds with 0, as the main file is complete; only the last status tells
    // that the copy is missing.
    EXPECT_EQ(Develop(raw), 0);
    EXPECT_TRUE(FileExists(m_outFolder + "tight.tif"));
    EXPECT_TRUE(FilesIn(m_lowFolder).empty());
    EXPECT_EQ(m_status.back(), "Not enough memory to complete: " + m_lowFolder + "tight_lo.tif");

    // The provider stays set until TearDown puts the default back.
    LXSetFreeMemoryProvider([] { return std::uint64_t(720 * 531 * 3 + 2000000); });
    EXPECT_EQ(Develop(raw), 0);
    EXPECT_TRUE(FileExists(m_lowFolder + "tight_lo.tif"));
}

// The tables are kept from one picture to the next and built again only when a value that goes
// into them changes. The blur of the sharpening is no such value, the density is.
TEST_F(DevelopPictureTest, AlikePicturesShareOneTableBuild)
{
    const wxString a = WriteRaw("alike1", {});
    const wxString b = WriteRaw("alike2", {.params = [](PMTRS_STX& p) { p.sharpBlur = 3; }});
    const wxString c = WriteRaw("other", {.params = [](PMTRS_STX& p) { p.parDens = 0.3; }});
    ASSERT_EQ(Develop(a), 0);
    ASSERT_EQ(Develop(b), 0);
    EXPECT_EQ(m_develop->LutBuilds(), 1);
    ASSERT_EQ(Develop(c), 0);
    EXPECT_EQ(m_develop->LutBuilds(), 2);
    // The same picture again: the tables kept are those of the latest build, so the count stays at
    // 2.
    ASSERT_EQ(Develop(c), 0);
    EXPECT_EQ(m_develop->LutBuilds(), 2);
}

// The expected text has entries for the copy's file only, although the main file is written in the
// same run. A TIFF copy makes two writer calls, a JPEG copy one.
TEST_F(DevelopPictureTest, TheDevelopLogRecordsEveryWriterCallOfTheCopy)
{
    struct Case {
        const char* stem;
        std::uint8_t format;
        bool log;
        // The text of all log files of one run joined together, blanks included; empty when
        // logging is off.
        std::string expected;
    };
    const Case cases[] = {
        {"logged", 0, true,
         "logged_lo.tif                    WriteTiffHeader                  =  0 "
         "logged_lo.tif                    WriteTiffBuffer                  =  0 "},
        {"loggedjpg", 10, true, "loggedjpg_lo.jpg                 WriteJpegPicture                 =  0 "},
        {"quiet", 0, false, ""},
    };
    const wxString logs = m_programFolder + "/ZP Daily Logs/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        // Each row starts without old logs, so the text gathered below comes from its own develop.
        LXRemoveTree(logs);
        const wxString raw = WriteRaw(c.stem, {.params = [&](PMTRS_STX& p) { p.logProcessing = c.log ? 1 : 0; },
                                               .settings = [&](LXfileSettings& fs) {
                                                   fs.m_lowResMode = 2;
                                                   fs.lowresFormat = c.format;
                                               }});
        ASSERT_EQ(Develop(raw), 0);
        std::string text;
        // A folder that does not exist gives an empty list, so the row without logging passes
        // whether or not the folder was made.
        for (const wxString& name : FilesIn(logs)) {
            EXPECT_TRUE(name.EndsWith("_Develop.log")) << name;
            EXPECT_TRUE(name.StartsWith("D")) << name;
            text += LXReadText(logs + name);
        }
        EXPECT_EQ(text, c.expected);
    }
}

}  // namespace

namespace {

TEST_F(DevelopPictureTest, APictureDevelopsAlikeAfterAnotherOfItsSize)
{
    // The second picture of a run reuses the first one's buffers; its file must be what a run
    // of its own makes.
    const wxString first = WriteRaw("first", {.scene = [](int x, int y, int) { return std::uint16_t(3000 - 20 * x - 9 * y); }});
    // The first develop goes to a name of its own, so that it is still there to be compared with
    // the later one.
    const wxString second = WriteRaw("second", {.settings = [&](LXfileSettings& fs) {
                                                    LXStoreNarrow(fs.processedPath, m_outFolder + "second_alone.tif");
                                                }});
    ASSERT_EQ(Develop(second), 0);
    // A new object, so that the picture called first really is the first one to fill the buffers.
    m_develop = NewDevelop(false);
    // Its samples fall from 3000 in one corner to 1317 in the other, quite unlike the usual scene,
    // so anything left over from it would change the second file.
    ASSERT_EQ(Develop(first), 0);
    // Writes the raw file of the same name again with the usual settings; samples and parameters
    // are the same as before and only the output name differs.
    const wxString again = WriteRaw("second", {});
    ASSERT_EQ(Develop(again), 0);
    EXPECT_EQ(LXReadText(m_outFolder + "second.tif"), LXReadText(m_outFolder + "second_alone.tif"));
}

}  // namespace

namespace {

TEST_F(DevelopPictureTest, AFailedTableBuildIsBuiltAgainForTheNextPicture)
{
    // Both pictures agree in every value the comparison looks at; the first one's monitor gamma
    // cannot be built. The second must not develop through the half-built tables.
    const wxString bad = WriteRaw("badgamma", {.params = [](PMTRS_STX& p) { p.fdGammaMntr = 0.5; }});
    const wxString good = WriteRaw("goodgamma", {});
    EXPECT_NE(Develop(bad), 0);
    EXPECT_EQ(m_status.back(), "Table error: badgamma.dng");
    ASSERT_EQ(Develop(good), 0);
    // The failed build counts too: one for the bad picture and one for the good picture after it.
    EXPECT_EQ(m_develop->LutBuilds(), 2);
    // Kept in memory, because the next develop writes to the same path.
    const std::string afterFailure = LXReadText(m_outFolder + "goodgamma.tif");
    // A new object has no tables from any earlier picture and so gives the file to compare with.
    m_develop = NewDevelop(false);
    ASSERT_EQ(Develop(good), 0);
    EXPECT_EQ(LXReadText(m_outFolder + "goodgamma.tif"), afterFailure);
}

// The folder's own name holds an underscore. Looking for one in the whole path would find that and
// change the folder; the list at the end shows the mark in front of the file name and the file
// still in its folder.
TEST_F(DevelopPictureTest, DiagnosticNamesChangeTheFileNameOnly)
{
    // A file name without an underscore takes the prefix in front, whatever the folders hold.
    const wxString folder = m_root + "/diag_files/";
    ::mkdir(folder.fn_str(), 0755);
    const wxString raw = WriteRaw("plainname", {.params = [](PMTRS_STX& p) { p.diagBytes = 4; },
                                                .settings = [&](LXfileSettings& fs) {
                                                    LXStoreNarrow(fs.processedPath, folder + "plainname.tif");
                                                    LXStoreNarrow(fs.processedBase, folder);
                                                }});
    ASSERT_EQ(Develop(raw), 0);
    EXPECT_EQ(FilesIn(folder), std::vector<wxString>{"L_plainname.tif"});
}

}  // namespace
