// Colour-calibration and white-set files: the readers, the writer and the scanning they share.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dir.h>

#include "common/LXTestSupport.h"
#include "engine/develop/LXColorCalFiles.h"
#include "ground/platform/LXFileOps.h"

namespace {

// A five-band calibration whose level sums are the D50 white (0.96421, 1, 0.82519).
const char* const kCalibration =
    "COLOR-CALIBRATION DATA\n"
    "note, line 1: five LEDs\n"
    "note, line 2: target A\n"
    "illuminant: D50\n"
    "band count: 5\n"
    "norm. levels to X: 0.2 0.2 0.2 0.2 0.16421\n"
    "norm. levels to Y: 0.2 0.2 0.2 0.2 0.2\n"
    "norm. levels to Z: 0.2 0.2 0.2 0.1 0.12519\n"
    "white levels: 1000 2000 3000 4000 5000\n";

// The calibration text with the line that begins with `key` replaced (or removed when empty).
std::string WithLine(const std::string& key, const std::string& line)
{
    // The key must occur in kCalibration: otherwise find gives npos and replace throws
    // std::out_of_range. Each call starts from the unchanged constant, so two calls cannot be
    // chained to alter two lines.
    std::string text = kCalibration;
    const std::size_t at = text.find(key);
    // The range runs to just past the newline. A replacement therefore brings its own newline and
    // keeps the later line numbers, while an empty one removes the whole line and moves the rest
    // up by one.
    const std::size_t end = text.find('\n', at) + 1;
    return text.replace(at, end - at, line.empty() ? "" : line + "\n");
}

// Returns the bytes of a file without newline translation, or an empty string when it cannot be
// opened, which then fails a comparison with the expected text.
std::string ReadTextFile(const wxString& path)
{
    std::string text;
    if (std::FILE* f = std::fopen(path.fn_str(), "rb")) {
        // The character is held in an int so that EOF stays distinct from a byte of value 0xFF.
        for (int c; (c = std::fgetc(f)) != EOF;)
            text += static_cast<char>(c);
        std::fclose(f);
    }
    return text;
}

// Fixture for tests that need files on disk; the scanning tests that work on plain strings use
// TEST without it.
class CalibrationFiles : public LXTempDirTest {
protected:
    // Writes text to a file of the temporary folder and returns its path.
    std::string Write(const char* name, const std::string& text)
    {
        // The std::string takes a copy, so the path stays valid after the temporary UTF-8 buffer
        // is gone.
        const std::string path = std::string(TempPath(name).utf8_str());
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return path;
    }
    // "Data error in <path> at line <line>".
    static std::string DataError(const std::string& path, int line)
    {
        return "Data error in " + path + " at line " + std::to_string(line);
    }
};

}  // namespace

TEST_F(CalibrationFiles, ReadsKeysAnywhereWithCommentsBlanksAndCrLf)
{
    // The same text with a carriage return before each newline must give the same data as the
    // plain one.
    std::string crlf;
    for (char c : std::string(kCalibration)) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    // Here the white levels and the Z levels come before the band count they depend on, and the
    // first line of the normal layout comes near the end. The reader must find each key wherever
    // it stands, pass over unknown lines, and take the first of two lines with the same key.
    const std::string shuffled =
        "# calibration made 2024-05-01\n"
        "  white levels: 1000 2000 3000 4000 5000\n"
        "\tnorm. levels to Z: 0.2 0.2 0.2 0.1 0.12519   \n"
        "some remark\n"
        "   band count: 5\n"
        "note, line 2: target A\n"
        "norm. levels to X: 0.2 0.2 0.2 0.2 0.16421\n"
        "illuminant: D50\n"
        "COLOR-CALIBRATION DATA\n"
        "norm. levels to Y: 0.2 0.2 0.2 0.2 0.2\n"
        "    note, line 1: five LEDs\n"
        "note, line 1: a second line with the key does not count\n";
    for (const std::string& text : {std::string(kCalibration), shuffled, crlf}) {
        ColorCalibrationData d;
        const DeveloperError rc = ReadColorCalibration(&d, Write("cal.txt", text).c_str());
        ASSERT_EQ(rc.code, 0) << rc.message << "\n" << text;
        // For the CR LF text this also shows that no carriage return is left at the end of a note.
        EXPECT_STREQ(d.note1, "five LEDs");
        EXPECT_STREQ(d.note2, "target A");
        // Illuminant 0 stands for D50; the D65 file in the next test gives 1.
        EXPECT_EQ(d.illuminant, 0);
        EXPECT_EQ(d.bandCount, 5);
        // Exact comparison works because the reader has to arrive at the same double as the
        // compiler does for the same decimal text.
        EXPECT_EQ(std::vector<double>(d.normLevelsX, d.normLevelsX + 5),
                  (std::vector<double>{0.2, 0.2, 0.2, 0.2, 0.16421}));
        EXPECT_EQ(std::vector<double>(d.normLevelsZ, d.normLevelsZ + 5),
                  (std::vector<double>{0.2, 0.2, 0.2, 0.1, 0.12519}));
        EXPECT_EQ(std::vector<double>(d.whiteLevels, d.whiteLevels + 5),
                  (std::vector<double>{1000, 2000, 3000, 4000, 5000}));
    }
}

TEST_F(CalibrationFiles, ValuesAreCheckedAtTheirLine)
{
    const std::string note256(256, 'n');
    // WithLine swaps lines in place, so the expected numbers are those of kCalibration counted
    // from 1: illuminant 4, band count 5, X 6, Y 7, Z 8 and white levels 9.
    struct Case {
        const char* name;
        std::string text;
        int code;
        int line;  // of the data error; 0 for no message check
    } cases[] = {
        {"D50 with a remark", WithLine("illuminant:", "illuminant: D50 (daylight)"), 0, 0},
        {"D65", WithLine("illuminant:", "illuminant: D65"), 0, 0},
        {"lower-case d50", WithLine("illuminant:", "illuminant: d50"), 3, 4},
        {"band count 2", WithLine("band count:", "band count: 2"), 3, 5},
        {"band count 21", WithLine("band count:", "band count: 21"), 3, 5},
        {"band count 200 is not 20", WithLine("band count:", "band count: 200"), 3, 5},
        {"band count 5.0", WithLine("band count:", "band count: 5.0"), 3, 5},
        {"band count with a remark", WithLine("band count:", "band count: 5 bands"), 0, 0},
        {"three numbers for five bands", WithLine("norm. levels to X:", "norm. levels to X: 0.2 0.2 0.2"), 3, 6},
        {"six numbers: the first five count",
         WithLine("norm. levels to X:", "norm. levels to X: 0.2 0.2 0.2 0.2 0.16421 9"), 0, 0},
        {"a word among the numbers", WithLine("norm. levels to Y:", "norm. levels to Y: 0.2 0.2 x 0.2 0.2 0.2"), 0, 0},
        {"white level 0.5", WithLine("white levels:", "white levels: 0.5 2000 3000 4000 5000"), 3, 9},
        {"white level 65535", WithLine("white levels:", "white levels: 1000 2000 3000 4000 65535"), 3, 9},
        {"white levels 1 and 65534", WithLine("white levels:", "white levels: 1 2000 3000 4000 65534"), 0, 0},
        {"four white levels", WithLine("white levels:", "white levels: 1000 2000 3000 4000"), 3, 9},
        {"note of 256 characters", WithLine("note, line 2:", "note, line 2: " + note256), 0, 0},
        {"note of 257 characters", WithLine("note, line 2:", "note, line 2: " + note256 + "n"), 3, 3},
        {"points before digits: .2 is a fifth",
         WithLine("norm. levels to Y:", "norm. levels to Y: .2 .2 .2 .2 .2"), 0, 0},
        {"1E3 is one number", WithLine("white levels:", "white levels: 1E3 2000 3000 4000 5000"), 0, 0},
        {"1E3 is not 1 and 3", WithLine("white levels:", "white levels: 1E3 2000 3000 4000"), 3, 9},
        {"plus signs", WithLine("white levels:", "white levels: +1000 +2000 +3000 +4000 +5000"), 0, 0},
        {"a line of 512 characters", WithLine("note, line 1:", "note, line 1: " + std::string(256, 'x') + std::string(241, ' ')), 0, 0},
        {"a line of 513 characters", WithLine("note, line 1:", "note, line 1: " + std::string(256, 'x') + std::string(242, ' ')), 5, 0},
    };
    // The last two rows count the newline: 14 characters of key and space, 256 of note and 241
    // spaces make 511, and the newline makes 512. One more space goes over the limit. In the row
    // "1E3 is not 1 and 3", splitting the number would give 1, 3, 2000, 3000, 4000 and wrongly
    // fill five bands.
    for (const auto& c : cases) {
        const std::string path = Write("cal.txt", c.text);
        ColorCalibrationData d;
        const DeveloperError rc = ReadColorCalibration(&d, path.c_str());
        EXPECT_EQ(rc.code, c.code) << c.name << ": " << rc.message;
        if (c.line > 0) {
            EXPECT_EQ(rc.message, DataError(path, c.line)) << c.name;
        }
        // A line over the limit gives code 5 with an empty message, unlike a bad value, which
        // gives code 3 and names its line.
        if (c.code == 5) {
            EXPECT_EQ(rc.message, "") << c.name;
        }
    }

    // The table checks just codes and messages, so these reads look at the values themselves. They
    // share one structure, so each read must replace what the one before it left.
    ColorCalibrationData d;
    ASSERT_EQ(ReadColorCalibration(&d, Write("cal.txt", WithLine("note, line 2:", "note, line 2: " + note256)).c_str()).code, 0);
    // The longest accepted note must arrive whole, not cut short.
    EXPECT_EQ(std::string(d.note2), note256);
    ASSERT_EQ(ReadColorCalibration(&d, Write("cal.txt", WithLine("norm. levels to Y:", "norm. levels to Y: .2 .2 .2 .2 .2")).c_str()).code, 0);
    // Had the point been dropped, each .2 would have been read as 2.
    EXPECT_EQ(d.normLevelsY[4], 0.2);
    ASSERT_EQ(ReadColorCalibration(&d, Write("cal.txt", WithLine("white levels:", "white levels: 1E3 2000 3000 4000 5000")).c_str()).code, 0);
    EXPECT_EQ(std::vector<double>(d.whiteLevels, d.whiteLevels + 5), (std::vector<double>{1000, 2000, 3000, 4000, 5000}));
    ASSERT_EQ(ReadColorCalibration(&d, Write("cal.txt", WithLine("illuminant:", "illuminant: D65")).c_str()).code, 0);
    EXPECT_EQ(d.illuminant, 1);
}

TEST_F(CalibrationFiles, LevelSumsMustReachWhite)
{
    // The largest of the three sums must lie from 0.5 to 1.5, both ends included. Sums of 0.49 are
    // all too small, and a Y sum of 1.7 is too large although X and Z are 1.0. In the last row X,
    // Y and Z each add up to 0.5, the lower end. The first row shows that the exact D50 white is
    // not required.
    struct Case {
        const char* name;
        const char* x;
        const char* y;
        const char* z;
        int code;
    } cases[] = {
        {"X 0.96, Y 1.00, Z 0.83", "0.2 0.2 0.2 0.2 0.16", "0.2 0.2 0.2 0.2 0.2", "0.2 0.2 0.2 0.1 0.13", 0},
        {"all below 0.5", "0.1 0.1 0.1 0.1 0.09", "0.1 0.1 0.1 0.1 0.09", "0.1 0.1 0.1 0.1 0.09", 3},
        {"largest above 1.5", "0.2 0.2 0.2 0.2 0.2", "0.4 0.4 0.4 0.4 0.1", "0.2 0.2 0.2 0.2 0.2", 3},
        {"largest exactly 1.5", "0.3 0.3 0.3 0.3 0.3", "0.25 0.25 0.25 0.25 0.25", "0.2 0.2 0.2 0.2 0.2", 0},
        {"only Z reaches 0.5", "0.1 0.1 0.1 0.1 0.1", "0.1 0.1 0.1 0.1 0.1", "0.1 0.1 0.1 0.1 0.1", 0},
    };
    for (const auto& c : cases) {
        std::string text = WithLine("norm. levels to X:", std::string("norm. levels to X: ") + c.x);
        // WithLine can change one line alone, so Y and Z are replaced in its result. These ranges
        // stop before the newline, which therefore stays in the text and keeps the line count.
        text = text.replace(text.find("norm. levels to Y:"), text.find('\n', text.find("norm. levels to Y:")) - text.find("norm. levels to Y:"),
                            std::string("norm. levels to Y: ") + c.y);
        text = text.replace(text.find("norm. levels to Z:"), text.find('\n', text.find("norm. levels to Z:")) - text.find("norm. levels to Z:"),
                            std::string("norm. levels to Z: ") + c.z);
        const std::string path = Write("sums.txt", text);
        ColorCalibrationData d;
        const DeveloperError rc = ReadColorCalibration(&d, path.c_str());
        EXPECT_EQ(rc.code, c.code) << c.name << ": " << rc.message;
        if (c.code == 3) {
            EXPECT_EQ(rc.message, DataError(path, 8)) << c.name;  // the line of "norm. levels to Z:"
        }
    }
}

TEST_F(CalibrationFiles, MissingKeysFilesAndPaths)
{
    // An absent key has no line to point at, so the message names the file alone.
    const std::string noNote = Write("nonote.txt", WithLine("note, line 2:", ""));
    ColorCalibrationData d;
    DeveloperError rc = ReadColorCalibration(&d, noNote.c_str());
    EXPECT_EQ(rc.code, 3);
    EXPECT_EQ(rc.message, "Format error in " + noNote);
    const std::string missing = std::string(TempPath("none.txt").utf8_str());
    rc = ReadColorCalibration(&d, missing.c_str());
    EXPECT_EQ(rc.code, 3);
    EXPECT_EQ(rc.message, "Unable to open " + missing);
    // A path of 769 characters must be refused as an argument with code 1, not tried and reported
    // as a file that cannot be opened, which would be code 3.
    const std::string tooLong(769, 'p');
    // The cast gives the braced list a single element type; a bare nullptr beside the char
    // pointers would not let it be deduced.
    for (const char* p : {static_cast<const char*>(nullptr), "", tooLong.c_str()}) {
        rc = ReadColorCalibration(&d, p);
        EXPECT_EQ(rc.code, 1);
        EXPECT_EQ(rc.message, "");
        // Starting at 9 shows that the reader sets the count to 0 even when it refuses the path.
        unsigned n = 9;
        double levels[20];
        rc = ReadWhiteLevels(&n, levels, p);
        EXPECT_EQ(rc.code, 1);
        EXPECT_EQ(n, 0u);
    }
    EXPECT_EQ(ReadColorCalibration(nullptr, Write("cal.txt", kCalibration).c_str()).code, 1);
}

TEST_F(CalibrationFiles, WhiteSetWrittenByteForByteAndReadBack)
{
    // These fractions are exact both in binary and in three decimals, so writing and reading back
    // loses nothing and the values can be compared for equality.
    const double levels[5] = {1000, 2000.5, 3000.25, 4000.125, 5000};
    const std::string path = std::string(TempPath("white.txt").utf8_str());
    ASSERT_EQ(WriteWhiteLevels(path.c_str(), 5, levels), 0);
    // The layout is fixed to the byte: each of these levels takes ten characters with three
    // decimals, and every line has a space before its newline, which the reader must ignore.
    EXPECT_EQ(ReadTextFile(TempPath("white.txt")),
              "WHITE-SET DATA \n"
              "    band count: 5 \n"
              "  white levels:  1000.000  2000.500  3000.250  4000.125  5000.000 \n");
    unsigned n = 0;
    double back[20] = {};
    const DeveloperError rc = ReadWhiteLevels(&n, back, path.c_str());
    ASSERT_EQ(rc.code, 0) << rc.message;
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(std::vector<double>(back, back + 5), std::vector<double>(levels, levels + 5));

    // The extremes that the reader takes, 1 and 65534, and the most bands.
    double wide[20];
    // Even places get 1 and odd places 65534, so both limits stand next to each other along all 20
    // bands.
    for (int i = 0; i < 20; ++i)
        wide[i] = i % 2 ? 65534 : 1;
    // The five-band file is still at this path, so this also writes over an existing file.
    ASSERT_EQ(WriteWhiteLevels(path.c_str(), 20, wide), 0);
    ASSERT_EQ(ReadWhiteLevels(&n, back, path.c_str()).code, 0);
    EXPECT_EQ(n, 20u);
    EXPECT_EQ(std::vector<double>(back, back + 20), std::vector<double>(wide, wide + 20));
}

TEST_F(CalibrationFiles, RefusedWhiteSetWritesCreateNothingAndKeepTheOldFile)
{
    // Each refused call is tried on two paths: one holds a good file, whose text must stay the
    // same, and the other does not exist and must not come into being.
    const std::string path = std::string(TempPath("white.txt").utf8_str());
    const double good[3] = {100, 200, 300};
    ASSERT_EQ(WriteWhiteLevels(path.c_str(), 3, good), 0);
    const std::string old = ReadTextFile(TempPath("white.txt"));
    const std::string other = std::string(TempPath("other.txt").utf8_str());
    // Every comparison with NaN is false, so a test written as "below 1 or above 65534" would let
    // it through; the last row guards against that. The vectors hold at least as many values as
    // the count given, so no row reads past its end.
    struct Case {
        const char* name;
        unsigned n;
        std::vector<double> levels;
    } cases[] = {
        {"no levels", 0, {100, 200, 300}},
        {"two levels", 2, {100, 200}},
        {"21 levels", 21, std::vector<double>(21, 100)},
        {"level 0.5", 3, {100, 0.5, 300}},
        {"level 65535", 3, {100, 65535, 300}},
        {"level not a number", 3, {100, NAN, 300}},
    };
    for (const auto& c : cases) {
        for (const std::string& p : {path, other})
            EXPECT_EQ(WriteWhiteLevels(p.c_str(), c.n, c.levels.data()), 1) << c.name;
    }
    EXPECT_EQ(WriteWhiteLevels(path.c_str(), 3, nullptr), 1);
    EXPECT_EQ(WriteWhiteLevels("", 3, good), 1);
    EXPECT_EQ(WriteWhiteLevels(nullptr, 3, good), 1);
    EXPECT_EQ(ReadTextFile(TempPath("white.txt")), old);
    EXPECT_FALSE(wxFileExists(TempPath("other.txt")));

    // Files that cannot be made: a missing folder, a folder in the file's place.
    const std::string inMissing = std::string(TempPath("missing/white.txt").utf8_str());
    // The arguments are valid here, so the result is 3 for a file that could not be made, in
    // contrast to 1 for a refused argument.
    EXPECT_EQ(WriteWhiteLevels(inMissing.c_str(), 3, good), 3);
    ASSERT_TRUE(wxMkdir(TempPath("taken")));
    EXPECT_EQ(WriteWhiteLevels(std::string(TempPath("taken").utf8_str()).c_str(), 3, good), 3);
    wxArrayString left;
    // GetAllFiles returns the number of matches, so 0 means that the failed writes left no
    // temporary file behind.
    EXPECT_EQ(wxDir::GetAllFiles(m_root, &left, "*.tmp"), 0u);

    // A write that fails at its last step keeps the old file.
    LXSetRenameProvider([](const wxString&, const wxString& to) { return to.EndsWith("white.txt") ? EIO : 0; });
    const double other3[3] = {7, 8, 9};
    // The rename provider now answers EIO for a target ending in white.txt. The levels are valid,
    // so the failure comes from the rename, after the new text has been prepared.
    EXPECT_EQ(WriteWhiteLevels(path.c_str(), 3, other3), 3);
    // The provider is cleared before the remaining checks. The lines since it was set use EXPECT,
    // which does not leave the test, so this call is always reached.
    LXSetRenameProvider({});
    EXPECT_EQ(ReadTextFile(TempPath("white.txt")), old);
    EXPECT_EQ(wxDir::GetAllFiles(m_root, &left, "*.tmp"), 0u);
}

TEST_F(CalibrationFiles, WhiteSetReaderChecks)
{
    // The expected band count covers failures too: it is 0 when no valid count was read, but keeps
    // the 4 or 3 already read when the white levels are short, out of range or absent.
    struct Case {
        const char* name;
        std::string text;
        int code;
        std::string message;  // with @ for the path
        unsigned bands;
    } cases[] = {
        {"CR LF", "WHITE-SET DATA \r\n  band count: 3 \r\n  white levels: 1 2 3 \r\n", 0, "", 3},
        {"band count 200", "WHITE-SET DATA\nband count: 200\nwhite levels: 1 2 3\n", 3, "Data error in @ at line 2", 0},
        {"too few levels", "WHITE-SET DATA\nband count: 4\nwhite levels: 1 2 3\n", 3, "Data error in @ at line 3", 4},
        {"level 0.5", "WHITE-SET DATA\nband count: 3\nwhite levels: 1 0.5 3\n", 3, "Data error in @ at line 3", 3},
        {"no white levels", "WHITE-SET DATA\nband count: 3\n", 3, "Format error in @", 3},
        {"no first line", "band count: 3\nwhite levels: 1 2 3\n", 3, "Format error in @", 0},
    };
    for (const auto& c : cases) {
        const std::string path = Write("w.txt", c.text);
        // Neither 0 nor any expected count equals 99, so a count that the reader left alone would
        // be noticed.
        unsigned n = 99;
        double levels[20] = {};
        const DeveloperError rc = ReadWhiteLevels(&n, levels, path.c_str());
        std::string message = c.message;
        // The path is not known when the table is built, so the @ in it is replaced here; rows
        // with an empty message have none.
        if (const std::size_t at = message.find('@'); at != std::string::npos)
            message.replace(at, 1, path);
        EXPECT_EQ(rc.code, c.code) << c.name;
        EXPECT_EQ(rc.message, message) << c.name;
        EXPECT_EQ(n, c.bands) << c.name;
    }
}

TEST(CalibrationScanning, NumbersAreReadWhole)
{
    // A sign starts a new number, so "1-2" gives 1 and -2. An e without digits after it is no
    // exponent, so "1e 4" gives 1 and 4. Signs, points and letters standing alone are skipped, and
    // reading stops once the most allowed numbers are found.
    struct Case {
        const char* text;
        unsigned most;
        std::vector<double> numbers;
    } cases[] = {
        {"1 2 3", 5, {1, 2, 3}},
        {".5", 5, {0.5}},
        {"1E5 7", 5, {100000, 7}},
        {"-2.5e-1,+3", 5, {-0.25, 3}},
        {"-.5 x1y2", 5, {-0.5, 1, 2}},
        {"1-2", 5, {1, -2}},
        {"1e 4", 5, {1, 4}},
        {"a - b . c", 5, {}},
        {"1 2 3", 2, {1, 2}},
        {"", 5, {}},
    };
    for (const auto& c : cases) {
        double numbers[8] = {};
        unsigned n = 99;
        ASSERT_EQ(ParseNumberList(c.text, c.most, numbers, &n).code, 0) << c.text;
        // Building the vector from n entries checks the count and the values in one comparison.
        EXPECT_EQ(std::vector<double>(numbers, numbers + n), c.numbers) << c.text;
    }
    double numbers[2];
    unsigned n;
    // Text of 513 characters, a limit of 0 and a null text or output array are refused with code
    // 1, whereas the empty text above is a valid list of no numbers.
    EXPECT_EQ(ParseNumberList(std::string(513, '1').c_str(), 2, numbers, &n).code, 1);
    EXPECT_EQ(ParseNumberList("1", 0, numbers, &n).code, 1);
    EXPECT_EQ(ParseNumberList(nullptr, 2, numbers, &n).code, 1);
    EXPECT_EQ(ParseNumberList("1", 2, nullptr, &n).code, 1);
}

TEST(CalibrationScanning, TypedListsKeepTheLeadingValidValues)
{
    std::uint8_t bytes[8] = {};
    std::uint8_t lo8 = 0, hi8 = 0;
    int all = -1;
    unsigned valid = 99;
    // Reading stops at 300, which does not fit into 8 bits. The 4 after it would fit but is not
    // kept, so two values are valid, the flag for a complete list is 0, and the smallest and
    // largest, 2 and 7, cover just the kept ones.
    ASSERT_EQ(ParseTypedList(bytes, 8, "UInt8", "7 2 300 4", &all, &valid, &lo8, &hi8).code, 0);
    EXPECT_EQ(valid, 2u);
    EXPECT_EQ(all, 0);
    EXPECT_EQ(lo8, 2);
    EXPECT_EQ(hi8, 7);
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[1], 2);
    // The slot of the refused value keeps the 0 it started with.
    EXPECT_EQ(bytes[2], 0);

    std::int16_t shorts[4] = {};
    std::int16_t lo16 = 0, hi16 = 0;
    // 7.5 lies within the 16-bit range but is not a whole number, so it ends the list after -5 and
    // 3.
    ASSERT_EQ(ParseTypedList(shorts, 4, "SInt16", "-5 3 7.5", &all, &valid, &lo16, &hi16).code, 0);
    EXPECT_EQ(valid, 2u);
    EXPECT_EQ(shorts[0], -5);
    EXPECT_EQ(lo16, -5);
    EXPECT_EQ(hi16, 3);

    float floats[2] = {};
    float loF = 0, hiF = 0;
    // 1e39 is beyond the largest float, about 3.4e38. As the first value it leaves nothing valid,
    // though the call itself still returns 0; the caller has to look at the count.
    ASSERT_EQ(ParseTypedList(floats, 2, "float", "1e39 1", &all, &valid, &loF, &hiF).code, 0);
    EXPECT_EQ(valid, 0u);
    ASSERT_EQ(ParseTypedList(floats, 2, "float", "", &all, &valid, &loF, &hiF).code, 0);
    // An empty list counts as complete: no value was refused, so the flag is 1 while the count is
    // 0.
    EXPECT_EQ(all, 1);
    EXPECT_EQ(valid, 0u);
    EXPECT_EQ(ParseTypedList(floats, 2, "real", "1", &all, &valid, &loF, &hiF).code, 1);
    EXPECT_EQ(ParseTypedList(floats, 0, "float", "1", &all, &valid, &loF, &hiF).code, 1);
    EXPECT_EQ(ParseTypedList(floats, 2, "float", "1", &all, &valid, nullptr, &hiF).code, 1);

    // Pairs of rows mark the limits: type 5 takes -128 and refuses -129, type 9 takes 1e300 where
    // type 8 refuses it, type 1 refuses the fraction 2.5, and type 10 is not known.
    struct Store {
        unsigned type;
        double value;
        int code;
    } stores[] = {{0, 4294967295.0, 0}, {0, -1, 1},  {1, 255, 0},    {1, 2.5, 1},  {5, -128, 0},
                  {5, -129, 1},         {9, 1e300, 0}, {8, 1e300, 1}, {10, 1, 1}};
    for (const auto& s : stores) {
        double slot = 0;
        EXPECT_EQ(StoreTypedValue(&slot, s.type, s.value).code, s.code) << s.type << " " << s.value;
    }
    // The loop looks at the return code alone. Here the stored value is read back, which shows
    // that type 0 writes the full unsigned 32-bit range.
    std::uint32_t u = 0;
    ASSERT_EQ(StoreTypedValue(&u, 0, 4294967295.0).code, 0);
    EXPECT_EQ(u, 4294967295u);
    EXPECT_EQ(StoreTypedValue(nullptr, 0, 1).code, 1);

    // The limit applies to the trimmed text. "seven!" has 6 characters and passes with a limit of
    // 7 although the untrimmed text is longer; a limit of 5 refuses it.
    char out[8];
    EXPECT_EQ(CopyTrimmed(out, 7, "  \t seven!\r\n").code, 0);
    EXPECT_STREQ(out, "seven!");
    EXPECT_EQ(CopyTrimmed(out, 5, " seven! ").code, 1);
    EXPECT_EQ(CopyTrimmed(nullptr, 5, "x").code, 1);
}

TEST_F(CalibrationFiles, KeyLinesAreCountedAndTheSearchIsBounded)
{
    const std::string path = Write("keys.txt", "a\n  key: one\nb\nkey: two\n");
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    int found = 0;
    unsigned line = 0;
    char value[513];
    // The third argument is the number of matches to pass over, so 1 skips "one" and gives "two".
    // The line is counted from 0: the fourth line is reported as 3. The spaces around the key are
    // ignored, as "key: two" has none before it.
    ASSERT_EQ(FindKeyLine(f, " key: ", 1, &found, &line, value).code, 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(line, 3u);
    EXPECT_STREQ(value, "two");
    // Passing over both matches leaves none. That is not an error, so the code is 0 and the caller
    // must look at found.
    ASSERT_EQ(FindKeyLine(f, "key:", 2, &found, &line, value).code, 0);
    EXPECT_EQ(found, 0);
    // An empty key and one of 513 characters are refused with code 1 before any match can be
    // reported.
    EXPECT_EQ(FindKeyLine(f, "", 0, &found, &line, value).code, 1);
    EXPECT_EQ(FindKeyLine(f, std::string(513, 'k').c_str(), 0, &found, &line, value).code, 1);
    std::fclose(f);

    // Only the first 10,000 lines are searched; a key on the 10,000th line ends the search with 5.
    std::string many;
    // With 9,999 filler lines in front, the key added below stands on the 10,000th line.
    for (int i = 0; i < 9999; ++i)
        many += "filler\n";
    f = std::fopen(Write("many.txt", many + "key: last\n").c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FindKeyLine(f, "key:", 0, &found, &line, value).code, 5);
    std::fclose(f);
    f = std::fopen(Write("more.txt", many + "filler\nkey: beyond\n").c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FindKeyLine(f, "key:", 0, &found, &line, value).code, 0);
    EXPECT_EQ(found, 0);
    std::fclose(f);
}
