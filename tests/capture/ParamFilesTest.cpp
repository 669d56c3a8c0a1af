// Camera parameter text files: the reader's layouts and failures, the two writers, the check
// against a camera type and the built-in default record.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "ground/records/LXPictureRecords.h"
#include "engine/capture/LXParamFiles.h"
#include "ground/records/PMTRS_STX.h"
#include "CaptureTestFiles.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFile_Tiff.h"

namespace {

// The lines of the default file of a 4008 x 2672 camera "S1" (1-based: Line(n)).
struct FileLines {
    std::vector<std::string> lines;
    FileLines()
    {
        // getline drops the line feeds, and Text puts back whichever line end a test asks for.
        // Every new FileLines starts from the unedited default, so edits do not leak from one
        // object to another.
        std::istringstream in(FormatDefaultParamFile("S1", 4008, 2672));
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
    }
    // at() throws for a number outside the file, 0 included, so a wrong line number fails the test
    // instead of writing past the vector.
    std::string& Line(int n) { return lines.at(static_cast<std::size_t>(n - 1)); }
    std::string Text(const char* eol = "\n") const
    {
        std::string t;
        for (const auto& l : lines)
            t += l + eol;
        return t;
    }
};

class ParamFiles : public LXTempDirTest {
protected:
    // Writes text to a file of the test and reads it into a record that starts zeroed.
    int Read(const std::string& text, PMTRS_STX& r)
    {
        // Every call overwrites the same file, so only the text of the latest call is on the disk.
        const wxString path = TempPath("p.txt");
        WriteBytes(path, text);
        // The record is cleared here, so a value found after the call comes from this read and not
        // from an earlier one in the same test.
        r = PMTRS_STX{};
        return ReadParamFile(path.utf8_str(), &r);
    }
};

TEST_F(ParamFiles, DefaultFileEqualsTheHandWrittenOneAndReadsBackAsItsType)
{
    const wxString path = TempPath("S8842p.txt");
    ASSERT_TRUE(WriteDefaultParamFile(path.utf8_str(), "S8842", 4008, 2672));
    LXKeepTestFile(path, "S8842p.txt");
    // The expected file lies outside the sources. The test fails here when the variable naming its
    // directory is not set.
    const char* data = std::getenv("LORVEX_TEST_DATA");
    ASSERT_NE(data, nullptr);
    const std::string golden = std::string(data) + "/capture/S8842p_default_4008x2672.txt";
    LX_REQUIRE_TOOL("diff");
    const LXToolResult diff = LXRunTool({"diff", golden, std::string(path.utf8_str())});
    EXPECT_EQ(diff.exitCode, 0) << diff.output;

    PMTRS_STX r{};
    ASSERT_EQ(ReadParamFile(path.utf8_str(), &r), 0);
    // The camera type is passed in by the caller and is not the siTypeCam field, which holds 3
    // here. 9764 is a type whose frame is 4008 x 2672.
    EXPECT_EQ(ValidateParams(9764, &r), 0);
    EXPECT_EQ(r.ucVersMajor, 0);
    EXPECT_EQ(r.ucVersMinor, 0);
    EXPECT_EQ(r.siTypeCam, 3);
    // The good area covers the whole frame, and its ends are inclusive: 4008 - 1 = 4007 and 2672 -
    // 1 = 2671.
    EXPECT_EQ(r.siXEndGood, 4007);
    EXPECT_EQ(r.siYEndGood, 2671);
    EXPECT_STREQ(r.achComments, "GENERATED");
    EXPECT_STREQ(r.achCameraSN, "S8842");
    EXPECT_STREQ(r.achNoteD, "***");
    // The names of the two correction files are built from the camera name: S8842 gives S8842d.tif
    // and S8842g.tif.
    EXPECT_STREQ(r.achFileCorDark, "S8842d.tif");
    EXPECT_STREQ(r.achFileCorGain, "S8842g.tif");
    EXPECT_EQ(r.siXOfstMosaic, 0);
    EXPECT_EQ(r.siYOfstMosaic, 1);
    // Offsets 0 and 1 swap the rows of the unit mosaic, giving 2 3 over 0 1, so the corners are 2
    // and 1.
    EXPECT_EQ(+r.a2ptypeUnitMosaic[0][0], 2);
    EXPECT_EQ(+r.a2ptypeUnitMosaic[1][1], 1);
    EXPECT_EQ(r.siCameraMono, 0);
    EXPECT_EQ(r.siLit4095LvlDark, 296);
    // The file has one dark level. The reader copies it to all 16 entries of the second field, of
    // which the last is checked.
    EXPECT_EQ(r.siLit4095LvlDarkQ[15], 296);
    EXPECT_DOUBLE_EQ(+r.a2fdMatXYZcieFromRGBm[2][2], 0.950532);
    EXPECT_DOUBLE_EQ(+r.afdWhtPtResetRGB[1], 284.16);
    EXPECT_DOUBLE_EQ(+r.fdGammaMntr, 2.2);
    EXPECT_EQ(r.asiToneLut[4095], 4095);
    EXPECT_EQ(r.siCntFlaws, 0);
    EXPECT_EQ(r.siCntSect, 36);  // version 0.0: the neutral sectors
    EXPECT_DOUBLE_EQ(+r.afdSectHue[35], 350.0);
}

TEST_F(ParamFiles, ReaderLayoutsAndFailures)
{
    struct Case {
        const char* name;
        int line;          // the line replaced (0: none)
        std::string text;  // its new text
        int expected;
        const char* eol = "\n";
    };
    const Case cases[] = {
        {"default", 0, "", 0},
        {"CR LF line ends", 0, "", 0, "\r\n"},
        {"T3 magic word", 1, "ZEPHRA_T3_PARAMETERS extra", 0},
        {"other magic word", 1, "ZEPHRA_XX_PARAMETERS", 50},
        {"empty first line", 1, " ", 50},
        {"version 1 5", 2, "1 5 3 4008 2672 0 0 4007 2671", 60},
        {"one version value", 2, "0", 40},
        {"six geometry values", 2, "0 0 3 4008 2672 0 0 4007", 40},
        {"plus signs", 2, "+0 +0 3 4008 2672 0 0 4007 2671", 0},
        {"dark level missing", 14, "dark", 40},
        {"matrix row short", 16, "0.0 1.0", 40},
        {"tone line short", 100, "1 2 3", 40},
        {"129 flaws", 279, "129", 70},
        {"negative flaw count", 279, "-1", 70},
        {"flaw line missing", 279, "1", 35},
        // A tab ends a line: the rest of the note becomes the next line, and everything after it
        // is read one line late.
        {"tab inside a note", 5, "left\tright", 40},
        {"overlong text line", 5, std::string(300, 'n'), 0},
        {"overlong tone line", 23, FileLines().Line(23) + std::string(200, ' ') + "junk", 0},
        // The file ends in the tone table.
        {"truncated", -200, "", 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileLines f;
        // A positive number replaces that line, 0 leaves the file as it is, and a negative one
        // keeps only that many lines from the top. -200 keeps 200 lines, which is 178 of the 256
        // tone lines.
        if (c.line > 0)
            f.lines.at(static_cast<std::size_t>(c.line - 1)) = std::string(c.text);
        else if (c.line < 0)
            f.lines.resize(static_cast<std::size_t>(-c.line));
        PMTRS_STX r{};
        EXPECT_EQ(Read(f.Text(c.eol), r), c.expected);
    }

    // Blank lines between the lines and a last line without a line feed read like the default.
    FileLines f;
    std::string text;
    for (const auto& l : f.lines)
        text += l + "\n\n\r\n";
    // Each line was followed by four characters, a line feed, another one and a CR LF. Cutting the
    // last four leaves the final line without any line end.
    text.resize(text.size() - 4);
    PMTRS_STX spaced{}, plain{};
    ASSERT_EQ(Read(text, spaced), 0);
    ASSERT_EQ(Read(f.Text(), plain), 0);
    // Comparing all the bytes works because Read zeroes both records first, so bytes that the
    // reader does not set are equal too.
    EXPECT_EQ(std::memcmp(&spaced, &plain, sizeof plain), 0);
}

TEST_F(ParamFiles, HeaderGeometryAndTextLines)
{
    PMTRS_STX r{};
    FileLines f;
    // A version with no geometry after it selects a built-in frame 2048 wide, with a good area
    // that starts at column 11 and ends at row 2041.
    f.Line(2) = "0 0";
    ASSERT_EQ(Read(f.Text(), r), 0);
    EXPECT_EQ(r.siCntPxlsX, 2048);
    EXPECT_EQ(r.siXBegGood, 11);
    EXPECT_EQ(r.siYEndGood, 2041);
    // The word R9 in place of the geometry selects another built-in frame, 3072 wide and starting
    // at column 4. The text after the word is ignored.
    f.Line(2) = "0 0 R9 anything";
    ASSERT_EQ(Read(f.Text(), r), 0);
    EXPECT_EQ(r.siCntPxlsX, 3072);
    EXPECT_EQ(r.siXBegGood, 4);
    EXPECT_EQ(r.siYEndGood, 2043);
    EXPECT_EQ(r.siTypeCam, 3);

    // A note of 40 characters keeps its first 31; a 300-character line is cut, and the next
    // line is the next field.
    f = FileLines();
    f.Line(5) = "0123456789012345678901234567890123456789";
    f.Line(6) = std::string(300, 'x');
    ASSERT_EQ(Read(f.Text(), r), 0);
    EXPECT_STREQ(r.achNoteA, "0123456789012345678901234567890");
    EXPECT_EQ(std::string(r.achNoteB), std::string(31, 'x'));
    EXPECT_STREQ(r.achNoteC, "***");
}

TEST_F(ParamFiles, VersionOneCarriesSectorsAndTheShortLayoutHasNone)
{
    FileLines f;
    f.Line(2) = "1 0 3 4008 2672 0 0 4007 2671";
    f.lines.push_back("2");
    f.lines.push_back("10.0 5.0 0.25 -0.1");
    f.lines.push_back("200.5 -3.0 0.0 0.2");
    PMTRS_STX r{};
    ASSERT_EQ(Read(f.Text(), r), 0);
    EXPECT_EQ(r.siCntSect, 2);
    EXPECT_DOUBLE_EQ(+r.afdSectHue[1], 200.5);
    EXPECT_DOUBLE_EQ(+r.afdSectLight[0], -0.1);
    // Cutting back to 279 lines drops the sector count and both sector lines, which leaves the
    // place for another count.
    f.lines.resize(279);
    f.lines.push_back("73");
    // No sector lines follow, yet the result is 80 and not 35, so the count is refused before the
    // reader looks for the lines. A count of 0 is accepted below.
    EXPECT_EQ(Read(f.Text(), r), 80);
    f.lines.back() = "0";
    ASSERT_EQ(Read(f.Text(), r), 0);
    EXPECT_EQ(r.siCntSect, 0);
    EXPECT_EQ(ValidateParams(9764, &r), 0);
    f.lines.pop_back();
    EXPECT_EQ(Read(f.Text(), r), 35);  // version 1.0 needs its sector count

    // The short layout: texts, a mosaic letter, dark level, matrices, white point, flaws.
    auto shortFile = [](const std::string& mosaic) {
        FileLines d;
        std::vector<std::string> l(d.lines.begin(), d.lines.begin() + 10);
        l[1] = "2 0 3 4008 2672 0 0 4007 2671";
        l.push_back(mosaic);
        l.push_back("300");
        for (int i = 15; i <= 21; ++i)
            l.push_back(d.Line(i));
        l.push_back("1");
        l.push_back(" 1  100    0  100 2671");
        std::string t;
        for (const auto& s : l)
            t += s + "\n";
        t.pop_back();  // the last flaw line may end the file
        return t;
    };
    // The numbers after the letter are the x and y offsets. 1 0 swaps the columns of the unit
    // mosaic, giving 1 0 over 3 2.
    ASSERT_EQ(Read(shortFile("b 1 0"), r), 0);
    EXPECT_EQ(r.siXOfstMosaic, 1);
    EXPECT_EQ(+r.a2ptypeUnitMosaic[0][0], 1);
    EXPECT_EQ(+r.a2ptypeUnitMosaic[0][1], 0);
    EXPECT_EQ(+r.a2ptypeUnitMosaic[1][0], 3);
    EXPECT_EQ(+r.a2ptypeUnitMosaic[1][1], 2);
    EXPECT_EQ(r.siLit4095LvlDark, 300);
    EXPECT_DOUBLE_EQ(+r.fdGammaMntr, 2.2);
    EXPECT_EQ(r.asiToneLut[1234], 1234);
    EXPECT_EQ(r.siCntSect, 36);
    EXPECT_EQ(r.siCntFlaws, 1);
    EXPECT_EQ(r.asiFlawXEnd[0], 100);
    EXPECT_EQ(ValidateParams(9764, &r), 0);
    // The letter m takes no offsets and sets the cells to 0.
    ASSERT_EQ(Read(shortFile("m"), r), 0);
    EXPECT_EQ(+r.a2ptypeUnitMosaic[1][1], 0);
    EXPECT_EQ(ValidateParams(9764, &r), 0);
    // This is read after ValidateParams, which derives the flag from the cells.
    EXPECT_EQ(r.siCameraMono, 1);
    // These are an unknown letter, an offset above 1, a missing offset, a negative offset and an
    // empty line.
    for (const char* bad : {"x 1 0", "b 2 0", "b 1", "b -1 0", ""})
        EXPECT_EQ(Read(shortFile(bad), r), 40) << bad;
}

TEST_F(ParamFiles, PathAndFileFailures)
{
    PMTRS_STX r{};
    EXPECT_EQ(ReadParamFile(nullptr, &r), 10);
    EXPECT_EQ(ReadParamFile("x", nullptr), 10);
    // A path of 261 characters is refused as a bad argument, code 10, before the file is looked
    // for. A file that cannot be opened gives 20.
    EXPECT_EQ(ReadParamFile(std::string(261, 'a').c_str(), &r), 10);
    EXPECT_EQ(ReadParamFile(TempPath("missing.txt").utf8_str(), &r), 20);
    EXPECT_EQ(WriteParamFile(nullptr, "x"), 10);
    EXPECT_EQ(WriteParamFile(&r, std::string(261, 'a').c_str()), 10);
    EXPECT_FALSE(WriteDefaultParamFile(std::string(261, 'a').c_str(), "S", 10, 10));

    // A write that fails part of the way leaves the old file whole.
    const wxString path = TempPath("keep.txt");
    WriteBytes(path, "old contents\n");
    MakeDefaultParams(&r);
    {
        // The limit makes a write fail after 1000 bytes, long before the tone lines are all out.
        // It holds only inside this block, so the write after it can succeed.
        LXFileSizeLimit limit(1000);
        EXPECT_EQ(WriteParamFile(&r, path.utf8_str()), 20);
        EXPECT_FALSE(WriteDefaultParamFile(path.utf8_str(), "S1", 4008, 2672));
    }
    // Neither failed writer may have touched the target, so new text has to replace the old file
    // only once it is complete. Writing straight into the path would leave a cut file here.
    EXPECT_EQ(ReadBytes(path), "old contents\n");
    EXPECT_EQ(WriteParamFile(&r, path.utf8_str()), 0);
}

TEST_F(ParamFiles, WrittenRecordsReadBackInEachVersion)
{
    // A camera's record after loading: head factors in the comment bytes, binary integers in
    // the notes, a flaw and custom sectors.
    PMTRS_STX r{};
    MakeDefaultParams(&r);
    r.siCntPxlsX = 4008;
    r.siCntPxlsY = 2672;
    r.siXEndGood = 4007;
    r.siYEndGood = 2671;
    // These factors lie on the same bytes as achComments, so the record has no readable comment
    // left and the writer puts a fixed text in its place. Steps of 0.125 are exact in a float, so
    // the printed decimals can be compared as text: factor 15 is 1 + 1.875 = 2.875.
    for (int i = 0; i < 16; ++i)
        r.afHeadParam[i] = 1.0f + 0.125f * i;
    r.headParams = 1;
    std::strcpy(r.achCameraSN, "SN9");
    // The number is stored in the bytes of a text field. Its first byte, 76, is a printable
    // character, so the writer treats the note as text.
    const std::int32_t origin = 76;
    std::memcpy(r.achNoteA, &origin, 4);
    std::strcpy(r.achNoteB, "<666> 10 50 100 101");
    std::strcpy(r.achFileCorDark, "SN9_1_1_00030d.tif");
    // An empty note has to be written as three stars. The reader skips blank lines, so a blank one
    // would move every later line up by one field.
    r.achNoteC[0] = 0;
    r.siCntFlaws = 1;
    r.asiFlawType[0] = 1;
    r.asiFlawXBeg[0] = 10;
    r.asiFlawYBeg[0] = 0;
    r.asiFlawXEnd[0] = 11;
    r.asiFlawYEnd[0] = 2671;
    // Sector 3 has the hue 30 degrees. This one shift makes the table differ from the neutral
    // sectors.
    r.afdSectHueShift[3] = 12.5;

    struct Case {
        int major, minor;
        bool customSectors;
        int writtenMajor;  // the version on the written file's second line
    };
    // For a 2.0 record the sectors decide the written version: custom ones need 1.0, the version
    // that carries sector lines, while neutral ones go out as 0.0, since the reader supplies them
    // itself.
    for (const Case c : {Case{0, 0, false, 0}, Case{1, 0, true, 1}, Case{2, 0, false, 0}, Case{2, 0, true, 1}}) {
        // The number names the case in a failure message: version 2.0 with custom sectors gives 20
        // + 0 + 100 = 120.
        SCOPED_TRACE(c.major * 10 + c.minor + 100 * c.customSectors);
        PMTRS_STX w = r;
        w.ucVersMajor = static_cast<std::uint8_t>(c.major);
        w.ucVersMinor = static_cast<std::uint8_t>(c.minor);
        // The shared record already holds the custom shift, so the neutral cases have to reset
        // their own copy.
        if (!c.customSectors)
            SetNeutralHueSectors(w);
        const wxString path = TempPath("SN9p.txt");
        ASSERT_EQ(WriteParamFile(&w, path.utf8_str()), 0);
        const std::string text = ReadBytes(path);
        EXPECT_EQ(text.rfind("ZEPHRA_STX_PARAMETERS \n", 0), 0u);
        // The first line is 22 characters and a line feed, so the second line starts at index 23.
        EXPECT_EQ(text.find(c.writtenMajor == 1 ? "   1    0      3 " : "   0    0      3 "), 23u);
        EXPECT_NE(text.find("\nGENERATED BY LORVEX TO INCLUDE HEAD PARAMETERS\n"), std::string::npos);
        EXPECT_NE(text.find("\n***\n"), std::string::npos);  // the empty note
        EXPECT_NE(text.find("\n 1   10    0   11 2671\n"), std::string::npos);
        // The head section ends the file; the reader does not look at it.
        const std::string head = "1\n1.0000000 1.1250000 1.2500000 1.3750000 1.5000000 1.6250000 1.7500000 "
                                 "1.8750000\n2.0000000 2.1250000 2.2500000 2.3750000 2.5000000 2.6250000 "
                                 "2.7500000 2.8750000\n";
        // Without this check a text shorter than the section would make the subtraction below wrap
        // round, and substr would throw.
        ASSERT_GE(text.size(), head.size());
        EXPECT_EQ(text.substr(text.size() - head.size()), head);
        // Sector lines only in a file of version 1.0.
        const bool sectorLine =
            text.find("\n   30.00000000  " + std::string(c.customSectors ? "   12.50000000" : "    0.00000000")) !=
            std::string::npos;
        // The search looks for the sector at 30 degrees with the shift this case should have, so
        // in a version 1.0 file it checks the value as well as the presence of the line.
        EXPECT_EQ(sectorLine, c.writtenMajor == 1);

        PMTRS_STX back{};
        ASSERT_EQ(ReadParamFile(path.utf8_str(), &back), 0);
        EXPECT_EQ(back.ucVersMajor, c.writtenMajor);
        EXPECT_EQ(ValidateParams(9764, &back), 0);
        EXPECT_STREQ(back.achComments, "GENERATED BY LORVEX TO INCLUDE HEAD PARAMETERS");
        EXPECT_STREQ(back.achCameraSN, "SN9");
        EXPECT_STREQ(back.achNoteA, "L");  // 76 is 'L', and the zero byte after it ends the text
        EXPECT_STREQ(back.achNoteB, "<666> 10 50 100 101");
        EXPECT_STREQ(back.achNoteC, "***");
        EXPECT_STREQ(back.achFileCorDark, "SN9_1_1_00030d.tif");
        EXPECT_EQ(std::memcmp(back.asiToneLut, w.asiToneLut, sizeof w.asiToneLut), 0);
        EXPECT_EQ(back.siCntFlaws, 1);
        EXPECT_EQ(back.asiFlawYEnd[0], 2671);
        // In the neutral cases the file has no sector lines, and the 0 comes from the sectors that
        // the reader fills in.
        EXPECT_DOUBLE_EQ(+back.afdSectHueShift[3], c.customSectors ? 12.5 : 0.0);
        EXPECT_DOUBLE_EQ(+back.a2fdMatRGBmFromRGBf_Basic[0][1], -0.77884037);
        LXKeepTestFile(path, wxString::Format("SN9p_v%d%d_%d.txt", c.major, c.minor, c.customSectors));
    }

    // A note that starts with a byte outside the printable range is written as "***".
    r.achNoteA[0] = 1;
    const wxString path = TempPath("binary.txt");
    ASSERT_EQ(WriteParamFile(&r, path.utf8_str()), 0);
    PMTRS_STX back{};
    ASSERT_EQ(ReadParamFile(path.utf8_str(), &back), 0);
    EXPECT_STREQ(back.achNoteA, "***");
}

TEST_F(ParamFiles, ValidationChecksInOrder)
{
    PMTRS_STX base{};
    MakeDefaultParams(&base);  // type 9566: 2048 x 2048, colour 0 1 / 2 3
    struct Case {
        const char* name;
        int type;
        // A plain function pointer is enough because the edits capture nothing.
        void (*edit)(PMTRS_STX&);
        int expected;
    };
    // The checks run in the order of their codes, and the first that fails is returned. The edit
    // for type 8506 therefore also widens the frame to 3072, or it would stop at 20 before
    // reaching the mosaic check. A good area of one column is refused too. Hues must rise strictly
    // and stay below 360. In a colour frame 2048 wide a column flaw may lie from 2 to 2045, so 1
    // and 2046 give 130 while row 2045 passes.
    const Case cases[] = {
        {"valid", 9566, [](PMTRS_STX&) {}, 0},
        {"unknown type", 1234, [](PMTRS_STX&) {}, 10},
        {"other frame", 9764, [](PMTRS_STX&) {}, 20},
        {"empty good area", 9566, [](PMTRS_STX& r) { r.siXEndGood = r.siXBegGood; }, 20},
        {"good area past the frame", 9566, [](PMTRS_STX& r) { r.siYEndGood = 2048; }, 20},
        {"version 1.5", 9566, [](PMTRS_STX& r) { r.ucVersMinor = 5; }, 30},
        {"version 2.0", 9566, [](PMTRS_STX& r) { r.ucVersMajor = 2; }, 0},
        {"cells not of the offsets", 9566, [](PMTRS_STX& r) { r.a2ptypeUnitMosaic[1][1] = 2; }, 40},
        {"offset 2", 9566, [](PMTRS_STX& r) { r.siXOfstMosaic = 2; }, 40},
        {"monochrome record", 9566,
         [](PMTRS_STX& r) { std::memset(r.a2ptypeUnitMosaic, 0, sizeof r.a2ptypeUnitMosaic); }, 0},
        {"colour on a monochrome-only type", 8506,
         [](PMTRS_STX& r) { r.siCntPxlsX = 3072; r.siXEndGood = 3000; }, 40},
        {"dark 4093", 9566, [](PMTRS_STX& r) { r.siLit4095LvlDark = 4093; }, 0},
        {"dark 4094", 9566, [](PMTRS_STX& r) { r.siLit4095LvlDark = 4094; }, 50},
        {"dark -1", 9566, [](PMTRS_STX& r) { r.siLit4095LvlDark = -1; }, 50},
        {"matrix 100.5", 9566, [](PMTRS_STX& r) { r.a2fdMatRGBmFromRGBf_Basic[2][1] = 100.5; }, 60},
        {"matrix not a number", 9566,
         [](PMTRS_STX& r) { r.a2fdMatRGBmFromRGBf_Basic[0][0] = std::numeric_limits<double>::quiet_NaN(); }, 60},
        {"XYZ -101", 9566, [](PMTRS_STX& r) { r.a2fdMatXYZcieFromRGBm[1][0] = -101; }, 70},
        {"white 0.5", 9566, [](PMTRS_STX& r) { r.afdWhtPtResetRGB[0] = 0.5; }, 80},
        {"white 4094.5", 9566, [](PMTRS_STX& r) { r.afdWhtPtResetRGB[2] = 4094.5; }, 80},
        {"gamma 3.01", 9566, [](PMTRS_STX& r) { r.fdGammaMntr = 3.01; }, 90},
        {"tone 4096", 9566, [](PMTRS_STX& r) { r.asiToneLut[7] = 4096; }, 100},
        {"129 flaws", 9566, [](PMTRS_STX& r) { r.siCntFlaws = 129; }, 110},
        {"-1 flaws", 9566, [](PMTRS_STX& r) { r.siCntFlaws = -1; }, 110},
        {"flaw type 3", 9566, [](PMTRS_STX& r) { r.siCntFlaws = 1; r.asiFlawType[0] = 3; }, 120},
        {"column flaw at 1, colour", 9566,
         [](PMTRS_STX& r) { r.siCntFlaws = 1; r.asiFlawType[0] = 1; r.asiFlawXBeg[0] = 1; r.asiFlawXEnd[0] = 1; }, 130},
        {"column flaw at 2, colour", 9566,
         [](PMTRS_STX& r) { r.siCntFlaws = 1; r.asiFlawType[0] = 1; r.asiFlawXBeg[0] = 2; r.asiFlawXEnd[0] = 2; }, 0},
        {"column flaw at 1, monochrome", 9566,
         [](PMTRS_STX& r) {
             // In a colour frame the nearest pixels of the same colour are two away, hence the
             // wider margin there. With all cells 0 the direct neighbours will do, so column 1 is
             // accepted.
             std::memset(r.a2ptypeUnitMosaic, 0, sizeof r.a2ptypeUnitMosaic);
             r.siCntFlaws = 1; r.asiFlawType[0] = 1; r.asiFlawXBeg[0] = 1; r.asiFlawXEnd[0] = 1;
         }, 0},
        {"column flaw at W-2, colour", 9566,
         [](PMTRS_STX& r) { r.siCntFlaws = 1; r.asiFlawType[0] = 1; r.asiFlawXBeg[0] = 2046; r.asiFlawXEnd[0] = 2046; }, 130},
        {"row flaw at H-3, colour", 9566,
         [](PMTRS_STX& r) { r.siCntFlaws = 1; r.asiFlawType[0] = 2; r.asiFlawYBeg[0] = 2045; r.asiFlawYEnd[0] = 2045; r.asiFlawXEnd[0] = 2047; }, 0},
        {"row flaw past the last row", 9566,
         [](PMTRS_STX& r) { r.siCntFlaws = 1; r.asiFlawType[0] = 2; r.asiFlawYBeg[0] = 5; r.asiFlawYEnd[0] = 4; }, 130},
        {"73 sectors", 9566, [](PMTRS_STX& r) { r.siCntSect = 73; }, 140},
        {"hues 0, 10, 10", 9566, [](PMTRS_STX& r) { r.afdSectHue[2] = 10; }, 150},
        {"hue 360", 9566, [](PMTRS_STX& r) { r.siCntSect = 1; r.afdSectHue[0] = 360; }, 150},
        {"chroma 1.5", 9566, [](PMTRS_STX& r) { r.afdSectChroma[5] = 1.5; }, 150},
        {"lightness -0.6", 9566, [](PMTRS_STX& r) { r.afdSectLight[5] = -0.6; }, 150},
        {"no sectors", 9566, [](PMTRS_STX& r) { r.siCntSect = 0; }, 0},
    };
    for (const Case& c : cases) {
        // Each case edits its own copy, so no fault carries over to the next one.
        PMTRS_STX r = base;
        c.edit(r);
        EXPECT_EQ(ValidateParams(c.type, &r), c.expected) << c.name;
    }
    // The check derives the monochrome flag: 0 0 / 2 3 counts as monochrome, 1 0 / 3 2 not.
    PMTRS_STX r = base;
    r.siCameraMono = 1;
    r.a2ptypeUnitMosaic[0][1] = 0;
    // The returned code does not matter here, only the flag that the call leaves in the record.
    ValidateParams(9566, &r);
    EXPECT_EQ(r.siCameraMono, 1);
    r = base;
    // The flag is set wrong on purpose: the first row of these cells is 0 1, so the call has to
    // turn it to 0.
    r.siCameraMono = 1;
    ValidateParams(9566, &r);
    EXPECT_EQ(r.siCameraMono, 0);
    // A null record gives the same code as an unknown type.
    EXPECT_EQ(ValidateParams(9566, nullptr), 10);
}

TEST_F(ParamFiles, BuiltInDefaultsAndTheOlderImageReader)
{
    // A null record gives 1 here, not the 10 that the file functions and ValidateParams return.
    EXPECT_EQ(MakeDefaultParams(nullptr), 1);
    PMTRS_STX r{};
    ASSERT_EQ(MakeDefaultParams(&r), 0);
    EXPECT_EQ(r.ucVersMajor, 1);
    EXPECT_EQ(r.ucVersMinor, 0);
    EXPECT_EQ(ValidateParams(9566, &r), 0);
    EXPECT_EQ(r.siLit4095LvlDark, 96);
    EXPECT_EQ(r.siLit4095LvlDarkQ[9], 96);
    EXPECT_DOUBLE_EQ(+r.a2fdMatRGBmFromRGBf_Basic[2][2], 2.44156816);
    EXPECT_DOUBLE_EQ(+r.afdWhtPtResetRGB[2], 1513.0);
    EXPECT_EQ(r.siCntSect, 36);

    // A picture file without a parameter record gets these defaults from the older reader.
    LXheader header;
    LXtiffFile file;
    // No picture is opened first, as the defaults do not depend on a file.
    ASSERT_EQ(file.SetDefaultParameters(header), 0);
    // This must stop the test when it fails, because the comparison below reads through the
    // pointer.
    ASSERT_NE(+header.m_params, nullptr);
    // The whole record is compared, reserved bytes included, so both ways of making the defaults
    // must agree on every byte.
    EXPECT_EQ(std::memcmp(header.m_params, &r, sizeof r), 0);
}

}  // namespace
