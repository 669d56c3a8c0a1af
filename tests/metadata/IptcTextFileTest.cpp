// The IPTC data text file: what is written, what is read back, and the refusals.

#include <fstream>
#include <iterator>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "common/LXTestSupport.h"
#include "MetadataFixtures.h"
#include "engine/metadata/LXIptcTextFile.h"
#include "engine/settings/LXIptcMetaList.h"

namespace {

// Binary mode keeps CR LF and every other byte as given. The stream is a temporary that is closed
// at the end of the statement, so the file is complete on disk when the call returns.
void WriteAll(const wxString& path, const std::string& bytes)
{
    std::ofstream(path.utf8_string(), std::ios::binary) << bytes;
}

// The record behind the layout, round trip and save tests. It mixes accented text, a field of
// digits, the numeric urgency and the keywords on both sides of the cut: fields 0 to 24 go into
// the file, field 25 is the first that does not.
LXiptcMeta FilledRecord()
{
    // The braces zero the whole record, so the fields not set below read as empty.
    LXiptcMeta r{};
    LXSetIptcField(r, 0, wxString::FromUTF8("José Müller"));
    LXSetIptcField(r, 2, "A caption on one line");
    LXSetIptcField(r, 5, wxString::FromUTF8("© 2026 Studio"));
    LXSetIptcField(r, 6, "20261213");
    LXSetIptcField(r, 7, "Boston");
    r.m_urgency = 5;
    LXSetIptcField(r, 16, "first keyword");
    LXSetIptcField(r, 24, "keyword nine");
    LXSetIptcField(r, 25, "keyword ten");  // not written
    return r;
}

// Built once and shared by the tests here, hence const: a test that needs another label changes a
// copy, or the tests after it would see the change.
const LXcustomMeta& DefaultSet()
{
    static const LXcustomMeta set = LXDefaultCustomSet();
    return set;
}

TEST(IptcTextFile, WrittenLayout)
{
    const LXIptcTextOut out = LXFormatIptcText(FilledRecord(), DefaultSet().fields);
    ASSERT_TRUE(out.refused.empty());
    const std::string& t = out.bytes;
    // rfind from position 0 can match only at the start of the text, so this is a prefix check: 0
    // when the file begins with these lines, npos otherwise. The accents are expected as UTF-8
    // bytes, é as C3 A9.
    EXPECT_EQ(t.rfind("ZEPHRA_IPTC_DATA\r\nByline|                            32| Jos\xC3\xA9 M\xC3\xBCller\r\n", 0), 0u)
        << t.substr(0, 120);
    EXPECT_NE(t.find("\r\nUrgency|                            1| 5\r\n"), std::string::npos);
    // The count is set to the right, so the second bar stands in the same column for a short label
    // with a count of 2000 and for a longer one with 32.
    EXPECT_NE(t.find("\r\nCaption|                         2000| A caption on one line\r\n"), std::string::npos);
    EXPECT_NE(t.find("\r\nCity|                              32| Boston\r\n"), std::string::npos);
    // An empty value still gets its line and the blank after the bar. Without the blank the reader
    // would find two parts instead of three and refuse the file.
    EXPECT_NE(t.find("\r\nByline Title|                      32| \r\n"), std::string::npos);
    // 26 lines, every one ending in CR LF, no bare LF; keyword 10 is not written.
    std::size_t crlf = 0;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i] == '\n') {
            // Guards the look at the byte before: a line feed at index 0 would have none.
            ASSERT_GT(i, 0u);
            EXPECT_EQ(t[i - 1], '\r');
            ++crlf;
        }
    // The header line plus one line for each of the fields 0 to 24 makes 26.
    EXPECT_EQ(crlf, 26u);
    EXPECT_EQ(t.find("keyword ten"), std::string::npos);
    EXPECT_NE(t.find("Keyword 9|                         32| keyword nine\r\n"), std::string::npos);
}

TEST(IptcTextFile, RoundTripKeepsEveryWrittenFieldIncludingAccents)
{
    const LXiptcMeta written = FilledRecord();
    const LXIptcTextOut out = LXFormatIptcText(written, DefaultSet().fields);
    // The same field set serves both directions, as the approval lines take their labels from it.
    const LXIptcTextIn in = LXParseIptcText(out.bytes, DefaultSet().fields);
    ASSERT_TRUE(in.ok) << in.error;
    for (int n = 0; n < 25; ++n) {
        // Urgency is a number in the record, not text, so it is left out here and compared through
        // its member after the loop.
        if (n != kLXIptcUrgencyField) {
            EXPECT_EQ(LXGetIptcField(in.record, n), LXGetIptcField(written, n)) << "field " << n;
        }
    }
    EXPECT_EQ(in.record.m_urgency, 5);
    // Field 25 was filled in the written record but never reached the file, so it must come back
    // empty, as must 26 and 27.
    for (int n = 25; n < 28; ++n)
        EXPECT_EQ(LXGetIptcField(in.record, n), "") << "field " << n;
    // One heading and 25 field lines. Because of the heading, entry k shows field k - 1: entry 16
    // is field 15, the urgency.
    ASSERT_EQ(in.approval.size(), 26u);
    EXPECT_EQ(in.approval[0], wxString::Format("Line Numb %-32s %4s  %s", "FIELD", "CHRS", "DATA"));
    EXPECT_EQ(in.approval[1], wxString::FromUTF8("Line  1=> Byline                             32  José Müller"));
    EXPECT_EQ(in.approval[16], "Line 16=> Urgency                             1  5");
}

// Formatting is all or nothing: a single value that would break the line structure leaves the
// bytes empty, and the refused fields are listed by label in field order.
TEST(IptcTextFile, RefusesValuesTheReaderCouldNotReadBack)
{
    LXiptcMeta r{};
    // A line feed would split this value over two lines of the file, and the bar in the next one
    // would give its line a fourth part. The plain value in field 9 must not be listed.
    LXSetIptcField(r, 2, "two\nlines");
    LXSetIptcField(r, 7, "Salem|Oregon");
    LXSetIptcField(r, 9, "fine");
    LXIptcTextOut out = LXFormatIptcText(r, DefaultSet().fields);
    EXPECT_TRUE(out.bytes.empty());
    ASSERT_EQ(out.refused.size(), 2u);
    EXPECT_EQ(out.refused[0], "Caption");
    EXPECT_EQ(out.refused[1], "City");

    // A bar in a label is written as a blank, and the file reads back.
    LXcustomMeta set = DefaultSet();
    // A label can be altered where a value cannot, because the reader goes by a line's position
    // and not by its name: "State|Province" goes out as "State Province" and still lands in field
    // 8.
    LXStoreNarrow(set.fields[8].Label, "State|Province");
    out = LXFormatIptcText(LXiptcMeta{}, set.fields);
    ASSERT_TRUE(out.refused.empty());
    EXPECT_NE(out.bytes.find("\r\nState Province|"), std::string::npos);
    EXPECT_TRUE(LXParseIptcText(out.bytes, set.fields).ok);
}

// One row of the reading table. The body is a std::string because one row joins its text at run
// time. The error is compared only for rows that must fail, the field and value only for rows that
// must succeed.
struct ReadCase {
    const char* name;
    std::string body;  // after the header line
    bool ok;
    const char* error;
    int field;           // a field to check when ok (-1: none)
    const char* value;   // its value (urgency: the number as text)
};

// A line is cut at its bars and needs three parts: name, count, value. One leading blank of the
// value is dropped, then the count cuts it: with 5, " abcdefghij" becomes "abcde". A count above
// the slot is lowered to it, so 99 keeps 32 of the 40 letters. The lone byte E9 is not valid UTF-8
// and is taken as Windows-1252.
const ReadCase kReadCases[] = {
    {"header only: every field empty", "", true, "", 0, ""},
    {"position decides the field, not the name", "City| 32| first\r\nByline| 32| second\r\n", true, "", 1, "second"},
    {"LF line ends", "a| 32| x\nb| 32| y\n", true, "", 1, "y"},
    {"last line without a line end", "a| 32| x\r\nb| 32| y", true, "", 1, "y"},
    {"empty lines vanish", "a| 32| x\r\n\r\n\r\nb| 32| y\r\n", true, "", 1, "y"},
    {"count cuts the value", "a|    5| abcdefghij\r\n", true, "", 0, "abcde"},
    {"count above the slot takes the slot", "a| 99| " + std::string(40, 'k') + "\r\n", true, "", 0,
     "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
    {"non-numeric count gives 0", "a| many| abc\r\n", true, "", 0, ""},
    {"value right after the bar is whole", "a| 32|abc\r\n", true, "", 0, "abc"},
    {"only one of two leading blanks is dropped", "a| 32|  abc\r\n", true, "", 0, " abc"},
    {"empty value with its blank", "a| 32| \r\n", true, "", 0, ""},
    {"empty value without its blank has two parts", "a| 32|\r\n", false, "Incorrect number of parameters in line 1", -1, ""},
    {"a bar in the value", "a| 32| x\r\nb| 32| p|q\r\n", false, "Incorrect number of parameters in line 2", -1, ""},
    {"trailing bars do not count", "a| 32| abc||\r\n", true, "", 0, "abc"},
    {"empty first part counts", "| 32| abc\r\n", true, "", 0, "abc"},
    {"Windows-1252 text", "a| 32| Jos\xE9\r\n", true, "", 0, "Jos\xC3\xA9"},
};

TEST(IptcTextFile, ReadingTable)
{
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.name);
        const LXIptcTextIn in = LXParseIptcText("ZEPHRA_IPTC_DATA\r\n" + c.body, DefaultSet().fields);
        EXPECT_EQ(in.ok, c.ok);
        // A failed read is checked for its message and caption only. The record is not looked at,
        // since these rows name no field.
        if (!c.ok) {
            EXPECT_EQ(in.error, c.error);
            EXPECT_EQ(in.caption, "Error in file");
            continue;
        }
        if (c.field >= 0) {
            EXPECT_EQ(LXGetIptcField(in.record, c.field), wxString::FromUTF8(c.value));
        }
    }
}

TEST(IptcTextFile, UrgencyAndLinesPastTheLastField)
{
    // The record has 28 fields, 0 to 27, so of these 29 lines the 28th fills the last field and
    // the 29th has no field to go to.
    std::string body;
    for (int k = 1; k <= 29; ++k)
        body += wxString::Format("f%d| 32| v%d\r\n", k, k).utf8_string();
    LXIptcTextIn in = LXParseIptcText("ZEPHRA_IPTC_DATA\r\n" + body, DefaultSet().fields);
    ASSERT_TRUE(in.ok);
    EXPECT_EQ(LXGetIptcField(in.record, 27), "v28");
    // The line past the last field is accepted and still gets its approval line, with an empty
    // label. Hence 30 entries: the heading and 29 lines.
    ASSERT_EQ(in.approval.size(), 30u);
    EXPECT_EQ(in.approval[29], wxString::Format("Line 29=> %-32s %4d  %s", "", 32, "v29"));
    EXPECT_EQ(in.record.m_urgency, 0);  // "v16" is no number

    // Only 8 of these values is kept whole. 9 lies past the highest urgency and gives 0, as do "-"
    // and "x", which are no numbers. "12" is cut to "1" before it is read.
    const struct {
        const char* line;
        int urgency;
    } urgencies[] = {{"u| 1| 8", 8}, {"u| 1| 9", 0}, {"u| 1| -", 0}, {"u| 2| 12", 1} /* the count is capped at the field's one character */, {"u| 1| x", 0}};
    for (const auto& u : urgencies) {
        SCOPED_TRACE(u.line);
        std::string text = "ZEPHRA_IPTC_DATA\r\n";
        // Fifteen empty lines put the tested line in sixteenth place, which is field 15, the
        // urgency. Its name "u" plays no part.
        for (int k = 0; k < 15; ++k)
            text += "f| 32| \r\n";
        in = LXParseIptcText(text + u.line + "\r\n", DefaultSet().fields);
        ASSERT_TRUE(in.ok);
        EXPECT_EQ(in.record.m_urgency, u.urgency);
    }
}

TEST(IptcTextFile, NotAnIptcFile)
{
    // The first line must equal the header exactly: no text, an empty line, lower case letters and
    // one extra character are all turned away, the last although a well-formed field line follows.
    for (const std::string& bytes : {std::string(), std::string("\r\n"), std::string("zephra_iptc_data\r\n"),
                                    std::string("ZEPHRA_IPTC_DATA2\r\na| 1| b\r\n")}) {
        const LXIptcTextIn in = LXParseIptcText(bytes, DefaultSet().fields);
        EXPECT_FALSE(in.ok);
        EXPECT_EQ(in.error, "Not a ZEPHRA_IPTC_DATA file. ");
        EXPECT_EQ(in.caption, "File Error");
    }
}

// The base supplies the temporary folder and m_dialogs, which records what is shown to the user
// and answers questions with the buttons queued beforehand.
class IptcTextFileOnDisk : public LXTempDirTest {};

TEST_F(IptcTextFileOnDisk, SaveReplacesThroughATemporaryFileOnlyWhenAllowed)
{
    const wxString path = TempPath("data.txt");
    ASSERT_TRUE(LXSaveIptcText(path, FilledRecord(), DefaultSet().fields));
    EXPECT_TRUE(m_dialogs.Requests().empty());  // a new file: nothing to ask
    const std::string first = ReadAll(path);
    EXPECT_EQ(first, LXFormatIptcText(FilledRecord(), DefaultSet().fields).bytes);
    // Kept to tell a replacement from a rewrite in place, which would leave the inode as it is. A
    // new file made while the old one still exists must have another.
    const ino_t before = InodeOf(path);

    // Asked, and refused: the file stays as it was.
    m_dialogs.QueueButton(wxNO);
    EXPECT_FALSE(LXSaveIptcText(path, LXiptcMeta{}, DefaultSet().fields));
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "IPTC Data File");
    EXPECT_NE(m_dialogs.Requests()[0].text.find(path), wxString::npos);
    EXPECT_EQ(ReadAll(path), first);

    // Allowed: replaced by a new file.
    m_dialogs.QueueButton(wxYES);
    EXPECT_TRUE(LXSaveIptcText(path, LXiptcMeta{}, DefaultSet().fields));
    EXPECT_NE(ReadAll(path), first);
    EXPECT_NE(InodeOf(path), before);

    // A refused value writes nothing and names the field.
    m_dialogs.Clear();
    // Clearing the recorder first makes the one request counted below the refusal itself, not the
    // earlier questions.
    LXiptcMeta bad{};
    LXSetIptcField(bad, 2, "line one\r\nline two");
    const std::string kept = ReadAll(path);
    EXPECT_FALSE(LXSaveIptcText(path, bad, DefaultSet().fields));
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_NE(m_dialogs.Requests()[0].text.find("Caption"), wxString::npos);
    EXPECT_EQ(ReadAll(path), kept);
}

TEST_F(IptcTextFileOnDisk, FailedWriteIsShownWithItsPathAndLeavesNoFile)
{
    const wxString path = TempPath("missing-folder/data.txt");
    // The target's folder does not exist, so the write cannot begin. The user must see the whole
    // path, and no file may be left at it.
    EXPECT_FALSE(LXSaveIptcText(path, FilledRecord(), DefaultSet().fields));
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_NE(m_dialogs.Requests()[0].text.find(path), wxString::npos);
    EXPECT_FALSE(wxFileName::Exists(path));
}

TEST_F(IptcTextFileOnDisk, PrependRenamesOnlyTheFileNameAndNeverReplaces)
{
    // The file name's text also occurs in the folder's name: only the last part changes.
    ASSERT_TRUE(wxFileName::Mkdir(TempPath("a.txt"), wxS_DIR_DEFAULT));
    const wxString path = TempPath("a.txt/a.txt");
    WriteAll(path, "ZEPHRA_IPTC_DATA\r\n");
    // Replacing "a.txt" throughout the path would also rename the folder part and point to a
    // folder that does not exist. The return value is the new full path.
    EXPECT_EQ(LXPrependToFileName(path, "done_"), TempPath("a.txt/done_a.txt"));
    EXPECT_FALSE(wxFileName::Exists(path));
    EXPECT_EQ(ReadAll(TempPath("a.txt/done_a.txt")), "ZEPHRA_IPTC_DATA\r\n");
    EXPECT_TRUE(m_dialogs.Requests().empty());

    // The new name is taken: both files stay, the message names them.
    WriteAll(path, "newer");
    // An empty result tells the caller that nothing was renamed. The different contents of the two
    // files show that neither took the other's place.
    EXPECT_EQ(LXPrependToFileName(path, "done_"), "");
    EXPECT_EQ(ReadAll(path), "newer");
    EXPECT_EQ(ReadAll(TempPath("a.txt/done_a.txt")), "ZEPHRA_IPTC_DATA\r\n");
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Renaming file");
    EXPECT_EQ(m_dialogs.Requests()[0].text, "Unable to remane a.txt to done_a.txt");
}

}  // namespace
