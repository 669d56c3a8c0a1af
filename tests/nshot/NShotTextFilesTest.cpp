// The five N-shot text files: the writers against reference files (made by a separate script
// with Python's printf, tests/data/nshot/make_golden.py), the round trip through every line-end
// form, and the readers' rules as one table of cases.

#include <cstdlib>
#include <cstring>

#include "NLightTestSupport.h"
#include "engine/nshot/NShotTextFiles.h"
#include "ground/records/LXDates.h"

namespace {

wxString Golden(const char* name)
{
    // CTest names the data folder; run by hand, it is found beside this source file.
    const char* root = std::getenv("LORVEX_TEST_DATA");
    // Without the variable, the path is built from the source file's folder, as in
    // tests/nshot/../data/nshot/exposure.txt.
    const wxString data = root ? wxString(root) : wxFileName(__FILE__).GetPath() + "/../data";
    return data + "/nshot/" + name;
}

// The fixture the reference files were made from: the built-in table with a few changes.
void MakeGoldenTable(NShotTable& t)
{
    // Only the changes are set here, so the table passed in must already hold the built-in
    // contents. Shot 3 on panel 0 gets values that differ from its neighbours in all three
    // lighting columns.
    t.shotLight[2].colorSelect[0] = 19;
    t.shotLight[2].duration[0] = 2.5;
    t.shotLight[2].power[0] = 37.25;
    for (int s = 0; s < kNShotShots; ++s) {
        // The 1.0 keeps the division in floating point; 1 / 60 would be 0. The result has no exact
        // decimal form, so the reference files also pin how the writer rounds it.
        t.speed[s] = 1.0 / 60;
        t.delay[s] = s == 0 ? -2.5 : 0.0;
        // Each shot's row is the one before moved on by one position: shot index 2 gets 2, 3, 0,
        // 1. The remainder keeps the values within 0 to 3, since the filter reader refuses 4.
        for (int w = 0; w < kNShotWheels; ++w)
            t.wheelPosition[s][w] = static_cast<std::int16_t>((s + w) % 4);
    }
}

// Adds nothing to NLightTest; it gives these tests a suite name of their own while they share its
// text folder and queued dialog answers.
class NShotTextFiles : public NLightTest {};

using Saver = bool (lxStudioDialog::*)();
using Loader = bool (lxStudioDialog::*)(bool);

// Pairs a reference file with the dialog method that must reproduce it. The writers take no
// arguments, so the target goes in through m_filePath before the call.
struct WriterCase {
    const char* golden;
    Saver save;
};

// Runs the writers in turn on one open dialog, so none of them may change the table or the entry
// that a later one writes out.
TEST_F(NShotTextFiles, WritersMatchTheReferenceFilesByteForByte)
{
    AttachPanels(1);
    auto d = Open();
    // The N-light writer's output is compared with the reference for this entry, so with another
    // one open the test stops here and not at a puzzling byte difference.
    ASSERT_EQ(d->m_nlightIndex, 0) << "panel 0 opens on its default entry";
    MakeGoldenTable(d->m_tables[d->m_tableIndex]);
    const WriterCase cases[] = {
        {"nshot-panel0.txt", &lxStudioDialog::WriteNShotFile},
        {"nlight-d50.txt", &lxStudioDialog::SaveNLightFile},
        {"lighting-panel0.txt", &lxStudioDialog::SaveLightingFile},
        {"exposure.txt", &lxStudioDialog::SaveExposureFile},
        {"filters.txt", &lxStudioDialog::SaveFiltersFile},
    };
    // The line-end check is an extra that depends on an installed tool; the byte comparison runs
    // either way.
    const bool haveFile = LXHaveTool("file");
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.golden);
        d->m_filePath = TempPath(wxString("out-") + c.golden);
        // The outer parentheses are needed because a call binds tighter than the .* operator.
        ASSERT_TRUE(((*d).*c.save)());
        const LXToolResult cmp = LXRunTool({"cmp", std::string(Golden(c.golden).utf8_str()),
                                            std::string(d->m_filePath.utf8_str())});
        // cmp exits with 0 only for identical files; otherwise its output, shown with the failure,
        // tells where they differ.
        EXPECT_EQ(cmp.exitCode, 0) << cmp.output;
        if (haveFile) {
            const LXToolResult f = LXRunTool({"file", "-b", std::string(d->m_filePath.utf8_str())});
            EXPECT_NE(f.output.find("with CRLF line terminators"), std::string::npos) << f.output;
        }
        LXKeepTestFile(d->m_filePath, wxString("nshot-") + c.golden);
    }
    // Comes after the loop so that every comparison has run first. A failure recorded there still
    // counts as a failure, not as a skip.
    if (!haveFile)
        GTEST_SKIP() << "Debian's file is not installed: line ends not judged";
}

// The menu's save command: the kind's folder and proposed name, a name without an extension
// gets ".txt", and the exposure goes through its one writer.
TEST_F(NShotTextFiles, TheSaveCommandProposesTheKindsFolderAndAddsTheExtension)
{
    AttachPanels(1);
    auto d = Open();
    MakeGoldenTable(d->m_tables[d->m_tableIndex]);
    // SetUp has pointed m_textFolder into the test's own folder, so nothing is written among a
    // user's real text files.
    const wxString folder = wxGetApp().m_textFolder + "ZP Exposure";
    // The answer has to be queued before the command runs, because the chooser opens and is
    // answered inside that call.
    ChooseFile(folder + "/mine");
    EXPECT_TRUE(d->TextFileCommand(7329));
    const std::vector<LXDialogRequest> asked = Requests(LXDialogKind::FileSave);
    // Must be an ASSERT: the lines below index asked[0], which an empty list does not have.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Save Exposure file");
    EXPECT_EQ(asked[0].defaultPath, folder);
    EXPECT_EQ(asked[0].defaultFile, "ZP Exposure_" + DateStamp());
    EXPECT_TRUE(asked[0].style & wxFD_OVERWRITE_PROMPT);
    EXPECT_EQ(d->m_fileName, "mine.txt");
    // Comparing with the same reference as the direct writer test shows that the menu route and
    // SaveExposureFile give the same bytes.
    EXPECT_EQ(Text(folder + "/mine.txt"), Text(Golden("exposure.txt")));

    // A cancelled chooser writes nothing.
    LXDialogAnswer cancel;
    // Unlike in ChooseFile, accepted is not set, and the answer's default stands for a cancelled
    // chooser.
    m_dialogs.QueueAnswer(cancel);
    EXPECT_FALSE(d->TextFileCommand(7327));
    wxArrayString files;
    // GetAllFiles also looks into subfolders and returns the number of files found, so 0 rules out
    // a file anywhere under this folder.
    EXPECT_EQ(wxDir::GetAllFiles(wxGetApp().m_textFolder + "ZP Panels", &files), 0u);
}

// A failed save says so with the file's name, and the old file stays whole.
TEST_F(NShotTextFiles, AFailedSaveIsReportedAndTheOldFileStays)
{
    AttachPanels(1);
    auto d = Open();
    const wxString path = TempPath("old.txt");
    const std::string old = "ZEPHRA_NSHOT_EXPOSURE\r\n  1.00,   0.00\r\n";
    WriteFile("old.txt", old);
    // Mode 0444 takes away write permission but leaves the file readable, so its contents can
    // still be compared at the end.
    ASSERT_EQ(::chmod(path.fn_str(), 0444), 0);
    d->m_filePath = path;
    EXPECT_FALSE(d->SaveExposureFile());
    // Comparing the whole list checks the title, the text and that exactly one box was shown.
    EXPECT_EQ(Boxes(), std::vector<std::string>{("Error Message|The file could not be saved:\n" + path).utf8_string()});
    EXPECT_EQ(Text(path), old);
}

// Every kind read back, with CR LF, with LF and without a last line break, gives the table it
// was written from; a band name outside ASCII makes the trip too.
struct TripCase {
    const char* name;
    Saver save;
    Loader load;
    std::function<std::string(const lxStudioDialog&)> part;  // the bytes the file carries
};

// Copies by length, not up to a terminator, so parts can be joined with + and zero bytes inside
// them count. Name fields are compared to their last byte, including what follows the terminator.
std::string Raw(const void* p, std::size_t n)
{
    return std::string(static_cast<const char*>(p), n);
}

// For each kind, notes the bytes wanted, saves once, and derives the LF form and the form without
// a last break from that file. Each form is then loaded over changed data, and the same bytes must
// come back.
TEST_F(NShotTextFiles, EachFileReadsBackWithEveryLineEnd)
{
    AttachPanels(1);
    auto d = Open();
    NShotTable& t = d->m_tables[d->m_tableIndex];
    // Both names get the same text because the N-Shot reader fills them from one field; with
    // different texts the row could not come back byte for byte.
    LXStoreNarrow(t.channel[0][3].name, wxString::FromUTF8("Zoë-β"));
    LXStoreNarrow(t.channel[0][3].altName, wxString::FromUTF8("Zoë-β"));
    t.shotLight[0].colorSelect[0] = 0;
    // Colour 0 is a real choice and must not be taken for a missing one; 31 is the value for none.
    t.shotLight[2].colorSelect[0] = 19;
    t.shotLight[4].duration[0] = 12.75;
    for (int s = 0; s < kNShotShots; ++s) {
        // Steps of 0.25 and 0.5 are exact both in binary and with two decimals, so the bytes
        // survive the trip through text. The values also stay inside the reader's limits: speeds
        // run from 0.25 to 5.00 and delays from -1.50 to 17.50.
        t.speed[s] = 0.25 * (s + 1);
        t.delay[s] = -1.5 + s;
        t.wheelPosition[s][s % 4] = 3;
    }
    // Four characters but five bytes in UTF-8, which fits the seven bytes a wheel name keeps.
    LXStoreNarrow(t.wheelPositionName[2][1], wxString::FromUTF8("Grün"));
    NLightSet& e = d->m_nlights[0];
    LXStoreNarrow(e.row[3].altName, wxString::FromUTF8("Zoë-β"));
    LXStoreNarrow(e.row[3].name, wxString::FromUTF8("Zoë-β"));
    // This is 29.50 percent, which two decimals hold exactly.
    e.ratio[3] = 295000;

    const TripCase cases[] = {
        {"N-Shot", &lxStudioDialog::WriteNShotFile, &lxStudioDialog::ReadNShotFile,
         [](const lxStudioDialog& d) { return Raw(d.m_tables[d.m_tableIndex].channel[0], sizeof(NChannelRow) * 32); }},
        {"Lighting", &lxStudioDialog::SaveLightingFile, &lxStudioDialog::LoadLightingFile,
         [](const lxStudioDialog& d) {
             // The table keeps durations and powers per shot and then per panel, so panel 0's
             // values are not contiguous there; NShotLightingOf gathers them into plain arrays
             // first.
             const NShotLightingRows r = NShotLightingOf(d.m_tables[d.m_tableIndex], 0);
             return Raw(r.colour, sizeof r.colour) + Raw(r.duration, sizeof r.duration) + Raw(r.power, sizeof r.power);
         }},
        {"Exposure", &lxStudioDialog::SaveExposureFile, &lxStudioDialog::LoadExposureFile,
         [](const lxStudioDialog& d) {
             const NShotTable& t = d.m_tables[d.m_tableIndex];
             return Raw(t.speed, sizeof t.speed) + Raw(t.delay, sizeof t.delay);
         }},
        {"Filters", &lxStudioDialog::SaveFiltersFile, &lxStudioDialog::LoadFiltersFile,
         [](const lxStudioDialog& d) {
             const NShotTable& t = d.m_tables[d.m_tableIndex];
             return Raw(t.wheelPosition, sizeof t.wheelPosition) + Raw(t.wheelPositionName, sizeof t.wheelPositionName);
         }},
        {"N-Light", &lxStudioDialog::SaveNLightFile, &lxStudioDialog::LoadNLightFile,
         [](const lxStudioDialog& d) {
             const NLightSet& e = d.m_nlights[0];
             // Only what the file carries is compared; other fields of the entry, such as
             // isCurrent, are left out.
             return Raw(e.name, sizeof e.name) + Raw(e.row, sizeof e.row) + Raw(e.ratio, sizeof e.ratio);
         }},
    };
    // Serves as the neutral state put in place before each read. It differs from the values set
    // above, so a loader that changes nothing fails the comparison.
    const NShotTable builtIn = [] {
        NShotTable b;
        LXFillDefaultNShotTable(b, 7);
        return b;
    }();
    for (const TripCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken once, before saving. It stays valid for all three forms because the end of each
        // round puts the table and entry back.
        const std::string want = c.part(*d);
        d->m_filePath = TempPath(wxString(c.name) + ".txt");
        ASSERT_TRUE(((*d).*c.save)());
        const std::string crlf = Text(d->m_filePath);
        std::string lf;
        for (char ch : crlf)
            if (ch != '\r')
                lf += ch;
        // Drops the two bytes of the final CR LF, which leaves the last line ended by the end of
        // the file.
        const std::string noBreak = crlf.substr(0, crlf.size() - 2);
        for (const std::string& bytes : {crlf, lf, noBreak}) {
            // Something else in place first, so that the read has to bring the values back.
            const NShotTable kept = t;
            // Both records are kept, since the loop does not depend on which of them a given
            // loader changes.
            const NLightSet entryKept = e;
            std::memcpy(static_cast<void*>(&t), &builtIn, sizeof t);
            // The built-in copy carries the name "Set  7"; the open table gets its own name back.
            std::memcpy(t.name, kept.name, sizeof t.name);
            for (int r = 0; r < kNShotChannels; ++r)
                e.ratio[r] = 0;
            // Together with the zeroed ratios, this gives the N-Light loader something to bring
            // back, as resetting the table does for the other kinds.
            LXStoreNarrow(e.row[3].altName, "x");
            // Goes to a separate "-in" file, written anew for each form, so the writer's own
            // output is not overwritten.
            d->m_filePath = WriteFile(wxString(c.name) + "-in.txt", bytes);
            d->m_fileName = wxString(c.name) + "-in.txt";
            // Queued before the load because the question comes up during it. The other kinds get
            // the same answer without needing it, and the sink is cleared after each kind so that
            // one case does not affect the next.
            QueueNo();  // N-Shot: "Update combo light order?"
            ASSERT_TRUE(((*d).*c.load)(false));
            EXPECT_EQ(c.part(*d), want);
            // Restores the state from before this round, so a wrong read in one form does not
            // spill into the next.
            std::memcpy(static_cast<void*>(&t), &kept, sizeof t);
            std::memcpy(static_cast<void*>(&e), &entryKept, sizeof e);
        }
        m_dialogs.Clear();
    }
}

// ---- Readers -----------------------------------------------------------------------------------

TEST(NShotTokenizer, FieldsFollowTheTokenizersRule)
{
    // Empty fields at the start or in the middle count, while those at the end are dropped, so
    // "1,2,3,," has three fields. A line of commas alone still gives one empty field, an empty
    // line gives none, and blanks are kept for the caller to trim.
    const struct {
        const char* line;
        std::vector<std::string> fields;
    } cases[] = {
        {"1,,3", {"1", "", "3"}},
        {"1,2,3,", {"1", "2", "3"}},
        {"1,2,3,,", {"1", "2", "3"}},
        {"1,2,,", {"1", "2"}},
        {",,,", {""}},
        {",5", {"", "5"}},
        {"", {}},
        {"   ", {"   "}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NShotTokenize(c.line), c.fields) << '"' << c.line << '"';
}

// Breaks made of CR and LF do not produce empty lines, however many follow each other, but a tab
// directly after a break does. Bytes from 128 up must not be taken for control characters, which a
// comparison on a signed char would do.
TEST(NShotLineReader, LinesEndAtControlCharactersOnly)
{
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"CR LF and an empty line", "TAG\r\n\r\nA,1\r\n", {"TAG", "A,1"}},
        {"LF and no last break", "TAG\nA,1\nB,2", {"TAG", "A,1", "B,2"}},
        {"a tab ends the line there", "TAG\nA\tB\n", {"TAG", "A", "B"}},
        {"a leading tab gives an empty line", "TAG\n\tX\n", {"TAG", "", "X"}},
        {"bytes 128-255 are text", "TAG\nZo\xc3\xab,\xe9\n", {"TAG", "Zo\xc3\xab,\xe9"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const NShotTextLine& l : NShotSplitLines(c.bytes)) {
            EXPECT_FALSE(l.tooLong);
            got.push_back(l.text);
        }
        EXPECT_EQ(got, c.lines) << c.name;
    }
    // Puts 255 and 256 characters side by side to pin the limit, with a short line after them to
    // show that reading resumes at the next break.
    const std::vector<NShotTextLine> longLines = NShotSplitLines("T\n" + std::string(255, 'a') + "\n" +
                                                                 std::string(256, 'b') + "\nc");
    // Stops the test if lines were merged or split, since the checks below index up to 3.
    ASSERT_EQ(longLines.size(), 4u);
    EXPECT_FALSE(longLines[1].tooLong) << "255 characters fit";
    EXPECT_TRUE(longLines[2].tooLong) << "256 do not";
    EXPECT_EQ(longLines[3].text, "c") << "the long line does not run into the next";
}

// What a reader made of a file, for the table of cases below.
struct Read {
    // Each case fills only the member of its own kind, so a check must not look at the others.
    NChannelRow channels[kNShotChannels];
    NShotLightingRows lighting;
    NShotExposureRows exposure;
    NShotFilterRows filters;
    NShotNLightFile nlight;
};

struct ReaderCase {
    const char* name;
    NShotKind kind;
    std::string body;  // after the tag line
    const char* error; // empty: accepted
    // May be nullptr, as for the refused files, whose contents nobody looks at.
    std::function<void(const Read&)> check;
};

std::string Lines(int n, const std::string& line)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += line + "\r\n";
    return out;
}

wxString RowName(const NChannelRow& r)
{
    return LXLoadNarrow(r.name);
}

// Refusals come in three forms: a wrong number of fields, a value out of range and a line too
// long. What a file lacks is filled in by kind: "none" for channels, colour 31 for lighting, empty
// names for wheels and N-light rows. Rows go by their place in the file, so the first wheel name
// line is for the first wheel even if its number says 9.
const ReaderCase kReaderCases[] = {
    // N-Shot
    {"N-Shot: a name and one number", NShotKind::NShot, "ZL1, 3\r\n", "Incorrect number of parameters in line 1",
     nullptr},
    {"N-Shot: blanks around the name, a fourth field ignored", NShotKind::NShot, "  ZL477RB  , 0, 1, x\r\n", "",
     [](const Read& r) {
         EXPECT_EQ(RowName(r.channels[0]), "ZL477RB");
         EXPECT_EQ(LXLoadNarrow(r.channels[0].altName), "ZL477RB");
     }},
    {"N-Shot: a 40-character name keeps 31 bytes", NShotKind::NShot, std::string(40, 'N') + ", 0, 1\r\n", "",
     [](const Read& r) { EXPECT_EQ(RowName(r.channels[0]), wxString(31, 'N')); }},
    {"N-Shot: numbers at the field's start", NShotKind::NShot, "A, 3abc, 65537\r\nB, xyz, 0\r\n", "",
     [](const Read& r) {
         // Digits at the start count and the rest is ignored, so "3abc" is 3 and "xyz" is 0. 65537
         // is 65536 + 1, which leaves 1 in 16 bits.
         EXPECT_EQ(r.channels[0].byteIndex, 3);
         EXPECT_EQ(r.channels[0].bitMask, 1) << "the low 16 bits of 65537";
         EXPECT_EQ(r.channels[1].byteIndex, 0);
     }},
    {"N-Shot: byte index 7", NShotKind::NShot, "A, 7, 1\r\n", "Value out of range in line 1", nullptr},
    {"N-Shot: a mask of two bits", NShotKind::NShot, "A, 0, 1\r\nB, 0, 3\r\n", "Value out of range in line 2",
     nullptr},
    {"N-Shot: masks 0 and -1 are no channel", NShotKind::NShot, "A, 0, 0\r\nB, 1, -1\r\n", "", nullptr},
    {"N-Shot: rows the file lacks are none in both names", NShotKind::NShot, "A, 0, 1\r\n", "",
     [](const Read& r) {
         EXPECT_EQ(RowName(r.channels[1]), "none");
         EXPECT_EQ(LXLoadNarrow(r.channels[31].altName), "none");
     }},
    {"N-Shot: a line that fills the buffer", NShotKind::NShot, "A, 0, 1\r\n" + std::string(300, 'x') + "\r\n",
     "Line 2 is longer than 255 characters", nullptr},
    {"N-Shot: a leading tab", NShotKind::NShot, "\tA, 0, 1\r\n", "Incorrect number of parameters in line 1", nullptr},
    // Lighting
    {"Lighting: the tag only", NShotKind::Panels, "", "",
     [](const Read& r) {
         // Missing shots get duration 0 and power 0 here, not the 1.0 and 100.0 of the built-in
         // table.
         for (int s = 0; s < kNShotShots; ++s) {
             EXPECT_EQ(r.lighting.colour[s], 31);
             EXPECT_EQ(r.lighting.duration[s], 0);
             EXPECT_EQ(r.lighting.power[s], 0);
         }
     }},
    {"Lighting: 22 lines refill shots 1 and 2", NShotKind::Panels,
     Lines(20, "  1,   1.00,  10.00") + "  5,   2.00,  20.00\r\n  6,   3.00,  30.00\r\n", "",
     [](const Read& r) {
         EXPECT_EQ(r.lighting.colour[0], 5);
         EXPECT_EQ(r.lighting.duration[1], 3.0);
         EXPECT_EQ(r.lighting.power[2], 10.0);
     }},
    {"Lighting: colours 0 and 19 stay", NShotKind::Panels, "0, 1, 1\r\n19, 1, 1\r\n", "",
     [](const Read& r) {
         EXPECT_EQ(r.lighting.colour[0], 0);
         EXPECT_EQ(r.lighting.colour[1], 19);
         EXPECT_EQ(r.lighting.colour[2], 31) << "a shot the file lacks";
     }},
    {"Lighting: colour 40", NShotKind::Panels, "1, 1, 1\r\n40, 1, 1\r\n", "Value out of range in line 2", nullptr},
    {"Lighting: colour -1", NShotKind::Panels, "-1, 1, 1\r\n", "Value out of range in line 1", nullptr},
    {"Lighting: two values", NShotKind::Panels, "1,2\r\n", "Incorrect number of parameters in line 1", nullptr},
    {"Lighting: a line of blanks", NShotKind::Panels, "1, 1, 1\r\n   \r\n", "Incorrect number of parameters in line 2",
     nullptr},
    {"Lighting: an empty field between commas", NShotKind::Panels, "1,,3\r\n", "",
     [](const Read& r) {
         // The empty field still counts towards the three required and reads as 0, so the power
         // stays in its own column.
         EXPECT_EQ(r.lighting.duration[0], 0);
         EXPECT_EQ(r.lighting.power[0], 3);
     }},
    {"Lighting: durations and powers are limited as the cells limit them", NShotKind::Panels, "1, 75, 150\r\n2, -1, -5\r\n",
     "",
     [](const Read& r) {
         // Durations are held to 0 to 60 and powers to 0 to 100 without an error, whereas a colour
         // out of range refuses the file.
         EXPECT_EQ(r.lighting.duration[0], 60);
         EXPECT_EQ(r.lighting.power[0], 100);
         EXPECT_EQ(r.lighting.duration[1], 0);
         EXPECT_EQ(r.lighting.power[1], 0);
     }},
    // Exposure
    {"Exposure: speeds and delays are limited", NShotKind::Exposure, "0.001, -99\r\n99, 99\r\n", "",
     [](const Read& r) {
         // Speed has a lower limit of 0.01, so it cannot become 0, while delays may be negative
         // down to -60.
         EXPECT_EQ(r.exposure.speed[0], 0.01);
         EXPECT_EQ(r.exposure.delay[0], -60);
         EXPECT_EQ(r.exposure.speed[1], 60);
         EXPECT_EQ(r.exposure.delay[1], 60);
     }},
    {"Exposure: three values", NShotKind::Exposure, "1, 2, 3\r\n", "Incorrect number of parameters in line 1", nullptr},
    // Filters
    {"Filters: five position lines and no names", NShotKind::Filters, Lines(5, "1, 2, 3, 0"), "",
     [](const Read& r) {
         // The fifth line fills index 4 and its third field is wheel index 2. Index 5 is the first
         // shot without a line and gets position 0.
         EXPECT_EQ(r.filters.position[4][2], 3);
         EXPECT_EQ(r.filters.position[5][0], 0);
         EXPECT_EQ(r.filters.names[0][0], "");
     }},
    {"Filters: 21 position lines", NShotKind::Filters, Lines(21, "1, 2, 3, 0"),
     "Incorrect number of parameters in line 21", nullptr},
    {"Filters: names cut to seven bytes", NShotKind::Filters,
     Lines(20, "0, 0, 0, 0") + "  0,ABCDEFGH,  R25,G61,B47\r\n  1,abcdef\xc3\xa9,b,c,d\r\n", "",
     [](const Read& r) {
         // The first name has eight bytes and loses its last. In the second, byte seven would be
         // the first half of a two-byte character, so the whole character goes and six bytes
         // remain.
         EXPECT_EQ(r.filters.names[0][0], "ABCDEFG");
         EXPECT_EQ(r.filters.names[0][1], "R25");
         EXPECT_EQ(r.filters.names[1][0], "abcdef") << "cut at a character boundary";
     }},
    {"Filters: the place decides the wheel", NShotKind::Filters, Lines(20, "0, 0, 0, 0") + "  9,a,b,c,d\r\n", "",
     [](const Read& r) { EXPECT_EQ(r.filters.names[0][3], "d"); }},
    {"Filters: position 4", NShotKind::Filters, "0, 4, 0, 0\r\n", "Value out of range in line 1", nullptr},
    {"Filters: a name line of four values", NShotKind::Filters, Lines(20, "0, 0, 0, 0") + "0,a,b,c\r\n",
     "Incorrect number of parameters in line 21", nullptr},
    // N-Light
    {"N-Light: five fields", NShotKind::NLight, "A, 0, 1, 2.0\r\nB, 0, 2, 3.0, 9\r\n",
     "Incorrect number of parameters in line 2", nullptr},
    {"N-Light: three fields", NShotKind::NLight, "A, 0, 1\r\n", "Incorrect number of parameters in line 1", nullptr},
    {"N-Light: ten rows leave 11-32 empty; percent rounds", NShotKind::NLight,
     Lines(9, "ZL477RB  , 0,  1, 73.00") + "ZL590AM, 0, 16, 8.20\r\n", "",
     [](const Read& r) {
         EXPECT_EQ(r.nlight.ratio[0], 730000);
         // Rounding to the nearest matters because 8.20 has no exact binary form: a product just
         // under 82000 would be cut to 81999 by truncation.
         EXPECT_EQ(r.nlight.ratio[9], 82000) << "8.20 % is 82000, not 81999";
         // Unlike in the N-Shot file, a missing row here has an empty name and mask 0, not "none".
         EXPECT_EQ(RowName(r.nlight.rows[10]), "");
         EXPECT_EQ(r.nlight.rows[10].bitMask, 0);
         EXPECT_EQ(r.nlight.ratio[31], 0);
     }},
    {"N-Light: byte index 4", NShotKind::NLight, "A, 4, 1, 1\r\n", "Value out of range in line 1", nullptr},
};

TEST(NShotReaders, EachKindReadsItsLinesAsItsRulesSay)
{
    const wxArrayString tags = [] {
        wxArrayString t;
        for (const char* s : {"ZEPHRA_NSHOT_LIGHTING", "ZEPHRA_NSHOT_EXPOSURE", "ZEPHRA_NSHOT_FILTER",
                              "ZEPHRA_NSHOT_NLIGHTS", "ZEPHRA_NSHOT_WAVELENGTHS"})
            t.Add(s);
        return t;
    }();
    for (const ReaderCase& c : kReaderCases) {
        SCOPED_TRACE(c.name);
        std::string head = std::string(NShotKindTag(tags, c.kind).utf8_str());
        // The N-light tag line carries the entry's name and panel after the tag, so its parser
        // gets all three fields.
        if (c.kind == NShotKind::NLight)
            head += ",+E,Panel";
        const std::vector<NShotTextLine> lines = NShotSplitLines(head + "\r\n" + c.body);
        Read r;
        wxString error;
        bool ok = false;
        switch (c.kind) {
        case NShotKind::NShot:
            ok = NShotParseNShot(lines, r.channels, error);
            break;
        case NShotKind::Panels:
            ok = NShotParseLighting(lines, r.lighting, error);
            break;
        case NShotKind::Exposure:
            ok = NShotParseExposure(lines, r.exposure, error);
            break;
        case NShotKind::Filters:
            ok = NShotParseFilters(lines, r.filters, error);
            break;
        case NShotKind::NLight:
            ok = NShotParseNLight(lines, r.nlight, error);
            break;
        }
        EXPECT_EQ(error, c.error);
        // The return value and the error text must agree: a reader that fails without a message,
        // or succeeds with one, does not pass.
        EXPECT_EQ(ok, *c.error == '\0');
        // The values are looked at only after a successful read, since a refused file may leave
        // them partly filled.
        if (ok && c.check)
            c.check(r);
    }
}

TEST(NShotReaders, TheNLightTagLineGivesTheNameWithoutBlanksAndThePanelAsWritten)
{
    NShotNLightFile f;
    wxString error;
    // A tag line with no rows after it is accepted, and the extra field "x" is ignored.
    ASSERT_TRUE(NShotParseNLight(NShotSplitLines("ZEPHRA_NSHOT_NLIGHTS,  +Warm ,  Panel B,x\r\n"), f, error));
    EXPECT_EQ(f.name, "+Warm");
    EXPECT_EQ(f.panelField, "  Panel B");
}

}  // namespace
