// In-place updates: the orientation of plain TIFF files and the private records of raw files.

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "LXFileTestUtil.h"
#include "ground/records/LXFileSettings.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXTiffReader.h"
#include "formats/files/LXTiffUpdate.h"
#include "formats/files/LXTiffWriter.h"

namespace {

// Gives byte-level access to a record so that a test can change a byte no named field covers, such
// as byte 200 of the settings. The pointer aliases the record and nothing checks the index, so a
// caller must stay below sizeof(T).
template <typename T>
std::uint8_t* RecordBytes(T& record)
{
    return reinterpret_cast<std::uint8_t*>(&record);
}

// A 4 x 2 8-bit grey TIFF without an Orientation entry, built byte by byte: entries 256, 257,
// 258, 259, 262, 273, 277, 278, 279; the pixels follow the directory. 8 + 2 + 9 x 12 + 4 + 8 =
// 130 bytes, plus one more to make the size odd.
std::vector<std::uint8_t> PlainTiff(bool bigEndian, bool oddSize)
{
    std::vector<std::uint8_t> b;
    auto put16 = [&](unsigned v) {
        if (bigEndian)
            b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
        else
            b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    };
    auto put32 = [&](std::uint32_t v) {
        if (bigEndian)
            b.insert(b.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
        else
            b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
    };
    // Each entry takes 12 bytes with a count of 1. A type 3 value is two bytes wide and sits at
    // the front of the four-byte value field in both byte orders, hence the separate zero padding.
    // Writing 3 with put32 would give 00 00 00 03 in a big-endian file, which reads back as 0.
    auto entry = [&](unsigned tag, unsigned type, std::uint32_t value) {
        put16(tag);
        put16(type);
        put32(1);
        if (type == 3) {
            put16(value);
            put16(0);
        } else {
            put32(value);
        }
    };
    b.insert(b.end(), {std::uint8_t(bigEndian ? 'M' : 'I'), std::uint8_t(bigEndian ? 'M' : 'I')});
    put16(42);
    put32(8);
    put16(9);
    // Offset of the pixels, 122: header, entry count, nine entries and the four-byte link to the
    // next directory. It must follow the number of entries, as must the 9 written above.
    const std::uint32_t data = 8 + 2 + 9 * 12 + 4;
    // TIFF wants the entries in ascending tag order, so keep them sorted. The gap between 273 and
    // 277 is where 274 has to appear once an orientation is set.
    entry(256, 3, 4);
    entry(257, 3, 2);
    entry(258, 3, 8);
    entry(259, 3, 1);
    entry(262, 3, 1);
    entry(273, 4, data);
    entry(277, 3, 1);
    entry(278, 3, 2);
    entry(279, 4, 8);
    put32(0);
    b.insert(b.end(), {255, 0, 0, 0, 0, 0, 0, 0});
    if (oddSize)
        b.push_back(0xEE);
    return b;
}

class TiffUpdateTest : public LXTempDirTest {};

// The suite name differs from the fixture's because GoogleTest does not let TEST and TEST_F share
// one suite. No file is needed here: the 12 bytes are compared directly. Tag 274 is 0x0112, type
// 3, count 1, and the value fills the first half of its field in either byte order.
TEST(TiffUpdate, OrientationEntryBytes)
{
    std::uint8_t e[12];
    MakeOrientationEntry(e, 6, true);
    const std::uint8_t be[12] = {0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x06, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(e, be, 12), 0);
    MakeOrientationEntry(e, 8, false);
    const std::uint8_t le[12] = {0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(e, le, 12), 0);
}

// Runs in both byte orders and pins the return codes: 1 when a directory is appended, 0 when the
// existing entry is rewritten, 2 for a missing file and 3 for a wrong magic number.
TEST_F(TiffUpdateTest, SetTiffOrientation)
{
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        const wxString path = TempPath(big ? "mm.tif" : "ii.tif");
        const std::vector<std::uint8_t> original = PlainTiff(big, true);
        LXWriteWholeFile(path, original);
        // No entry: a new directory at the end, after one zero byte for the odd size.
        EXPECT_EQ(SetTiffOrientation(path, 6), 1);
        std::vector<std::uint8_t> after = LXReadWholeFile(path);
        // With the odd size this is 131 + 1 + 2 + 120 + 4 = 258 bytes: the padding byte, then a
        // directory of ten entries instead of nine.
        ASSERT_EQ(after.size(), original.size() + 1 + 2 + 10 * 12 + 4);
        // The comparison starts at byte 8 because bytes 4 to 7 hold the directory offset, which
        // now points to 132. The old directory stays behind as unused bytes.
        EXPECT_TRUE(std::equal(original.begin() + 8, original.end(), after.begin() + 8));  // nothing moved
        LXTestTiff t;
        ASSERT_TRUE(t.Parse(after));
        EXPECT_EQ(t.U32(4), original.size() + 1);
        std::vector<std::uint16_t> tags;
        for (const auto& e : t.tags)
            tags.push_back(e.tag);
        EXPECT_EQ(tags, (std::vector<std::uint16_t>{256, 257, 258, 259, 262, 273, 274, 277, 278, 279}));
        EXPECT_EQ(t.Value(274), 6u);
        // Now the entry exists: rewritten in place, the size stays.
        EXPECT_EQ(SetTiffOrientation(path, 3), 0);
        const std::vector<std::uint8_t> again = LXReadWholeFile(path);
        EXPECT_EQ(again.size(), after.size());
        ASSERT_TRUE(t.Parse(again));
        EXPECT_EQ(t.Value(274), 3u);
        if (LXHaveTool("tiffinfo")) {
            const LXToolResult r = LXRunTool({"tiffinfo", std::string(path.utf8_str())});
            // This is how tiffinfo words orientation 3, the value set last.
            EXPECT_NE(r.output.find("Orientation: row 0 bottom, col 0 rhs"), std::string::npos) << r.output;
        }
    }
    // Not a TIFF, a wrong magic, a missing file: nothing written.
    const wxString bad = TempPath("bad.tif");
    std::vector<std::uint8_t> b = PlainTiff(false, false);
    // In a little-endian file byte 2 is the low byte of the magic number, so 42 becomes 43 while
    // the rest stays well formed.
    b[2] = 43;
    LXWriteWholeFile(bad, b);
    EXPECT_EQ(SetTiffOrientation(bad, 6), 3);
    EXPECT_EQ(LXReadWholeFile(bad), b);
    EXPECT_EQ(SetTiffOrientation(TempPath("none.tif"), 6), 2);
}

// Keeps a picture header and its samples together so that a test can write a raw file, change the
// header in memory and then update the same file.
struct RawPicture {
    LXpicture picture;
    std::vector<std::uint16_t> samples;
    // The path is kept in the picture because UpdateZephParam is given no other path. Width and
    // height are narrowed to 16 bits for the header, so they must not exceed 32767.
    RawPicture(const wxString& path, int w, int h)
    {
        LXheader& header = picture.m_header;
        header.Init(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
        header.m_compression = 7;
        header.m_params = LXNewParams();
        header.m_params->siCameraHbin = 1;
        header.m_params->siCameraVbin = 1;
        header.m_params->a2ptypeUnitMosaic[1][1] = 3;
        header.m_settingsSize = kLXfileSettingsSize;
        header.m_fileSettings.versionMark = 1;
        header.m_fileSettings.readWhole = 1;
        std::strncpy(picture.m_path, path.utf8_str(), sizeof(picture.m_path) - 1);
        samples.assign(static_cast<std::size_t>(w) * h, 100);
    }
    // The header goes first, and its error is returned without trying the pixels. The writer is
    // given a pointer into samples, which therefore must not be resized during the call.
    LXFileError Write()
    {
        LXtiffWriter w(picture.m_header, samples.data(), false);
        const wxString path = wxString::FromUTF8(picture.m_path);
        LXFileError rc = w.WriteHeader(path);
        return rc ? rc : w.WritePicture(path, nullptr, false);
    }
};

TEST_F(TiffUpdateTest, UpdateZephParamWritesTheRecordsInPlace)
{
    const wxString path = TempPath("raw.dng");
    RawPicture raw(path, 64, 32);
    ASSERT_EQ(raw.Write(), LXFE_OK);
    const std::size_t size = LXReadWholeFile(path).size();

    const std::vector<std::uint8_t> before = LXReadWholeFile(path);
    raw.picture.m_header.m_params->siDevelopFlip = 4;
    raw.picture.m_header.m_params->afdWhtPtResetRGB[1] = 0.75;
    RecordBytes(raw.picture.m_header.m_fileSettings)[200] = 0x42;
    // How a reader took the settings block is no setting: the file keeps its own note.
    raw.picture.m_header.m_fileSettings.readWhole = 0;
    LXtiffFile f;
    ASSERT_EQ(UpdateZephParam(f, &raw.picture), LXFE_OK);
    const std::vector<std::uint8_t> after = LXReadWholeFile(path);
    ASSERT_EQ(after.size(), size);
    {
        LXTestTiff t;
        ASSERT_TRUE(t.Parse(before));
        // The positions come from the file as it was before the update; they hold for the new
        // bytes too because the size is unchanged and the records are expected to stay where they
        // were.
        const std::size_t settingsAt = t.Find(37408)->valuePosition, paramAt = t.Find(37407)->valuePosition;
        EXPECT_EQ(after[settingsAt + offsetof(LXfileSettings, readWhole)], 1);
        for (std::size_t i = 0; i < size; ++i) {
            if (before[i] != after[i]) {
                // The settings may differ at byte 200 alone, while the parameter record may differ
                // anywhere within its length. A change at any other offset means the update
                // touched something it should leave alone.
                EXPECT_TRUE(i == settingsAt + 200 || (i >= paramAt && i < paramAt + kPmtrsRecordSize)) << "byte " << i;
            }
        }
    }

    LXheader h;
    LXtiffReader reader(path);
    ASSERT_EQ(reader.ReadHeader(h), LXFE_OK);
    EXPECT_EQ(h.m_params->siDevelopFlip, 4);
    // Nothing outside the two records changed, so this 4 comes from siDevelopFlip in the parameter
    // record and not from a rewritten orientation entry.
    EXPECT_EQ(LXField(h.m_orientation), 4);
    EXPECT_EQ(+h.m_params->afdWhtPtResetRGB[1], 0.75);
    EXPECT_EQ(RecordBytes(h.m_fileSettings)[200], 0x42);
    EXPECT_EQ(UpdateZephParam(f, nullptr), LXFE_FILE_BUFFER);

    // An older file whose 37408 slot holds 1,086 bytes: the record goes behind the file.
    std::vector<std::uint8_t> bytes = LXReadWholeFile(path);
    LXTestTiff t;
    ASSERT_TRUE(t.Parse(bytes));
    std::size_t index = 0;
    while (t.tags[index].tag != 37408)
        ++index;
    // The directory starts at byte 8 with a two-byte count, so entry n begins at 10 + 12n and its
    // own count lies 4 bytes further. 1086 is 0x043E, stored as 3E 04; the two upper count bytes
    // are left as they are.
    bytes[10 + 12 * index + 4] = 1086 & 0xFF;
    bytes[10 + 12 * index + 5] = 1086 >> 8;
    LXWriteWholeFile(path, bytes);
    // A value other than the earlier 0x42, so that reading back 0x43 proves the reader follows the
    // entry to the new place and not to the old bytes.
    RecordBytes(raw.picture.m_header.m_fileSettings)[200] = 0x43;
    ASSERT_EQ(UpdateZephParam(f, &raw.picture), LXFE_OK);
    EXPECT_GT(LXReadWholeFile(path).size(), bytes.size());
    LXheader grown;
    LXtiffReader again(path);
    ASSERT_EQ(again.ReadHeader(grown), LXFE_OK);
    EXPECT_EQ(RecordBytes(grown.m_fileSettings)[200], 0x43);
}

// The tags of the lines that differ between two tiffdump listings of a file (-1 for a line
// that names no tag, such as the directory line).
std::set<int> ChangedDumpTags(const std::string& before, const std::string& after)
{
    auto lines = [](const std::string& text) {
        std::multiset<std::string> out;
        std::istringstream in(text);
        std::string line;
        bool first = true;
        while (std::getline(in, line)) {
            if (first) {  // the file name
                first = false;
                continue;
            }
            out.insert(line);
        }
        return out;
    };
    auto tagOf = [](const std::string& line) {
        // "Name (274) ..." or "37407 (0x921f) ...".
        const std::size_t open = line.find(" (");
        // The directory line also contains a parenthesis, after its offset, so it has to be ruled
        // out by name before the number is taken.
        if (open == std::string::npos || line.rfind("Directory", 0) == 0)
            return -1;
        // An unnamed tag starts with its decimal number and atoi stops at the space: "37407
        // (0x921f)" gives 37407. For "Orientation (274)" the number is taken from the parentheses
        // below.
        if (open > 0 && std::isdigit(static_cast<unsigned char>(line[0])))
            return std::atoi(line.c_str());
        const std::size_t close = line.find(')', open);
        const std::string inside = line.substr(open + 2, close - open - 2);
        return !inside.empty() && std::isdigit(static_cast<unsigned char>(inside[0])) ? std::atoi(inside.c_str()) : -1;
    };
    const std::multiset<std::string> a = lines(before), b = lines(after);
    std::set<int> tags;
    for (const std::string& l : a)
        if (b.count(l) != a.count(l))
            tags.insert(tagOf(l));
    // The second pass is needed for lines found only in the new listing, such as an entry that was
    // added.
    for (const std::string& l : b)
        if (a.count(l) != b.count(l))
            tags.insert(tagOf(l));
    return tags;
}

std::string TiffDump(const wxString& path)
{
    const LXToolResult r = LXRunTool({"tiffdump", std::string(path.utf8_str())});
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void. After a failure the output is still returned and the comparison goes on.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.output;
}

// raw-identify looks at the metadata, while unprocessed_raw also has to unpack the pixels, so
// together they cover both halves of the file. The text is checked as well as the exit code.
void ExpectLibRawOpens(const wxString& path)
{
    const LXToolResult id = LXRunTool({"raw-identify", std::string(path.utf8_str())});
    EXPECT_EQ(id.exitCode, 0) << id.output;
    EXPECT_EQ(id.output.find("is an unsupported"), std::string::npos) << id.output;
    const LXToolResult raw = LXRunTool({"unprocessed_raw", std::string(path.utf8_str())});
    EXPECT_EQ(raw.exitCode, 0) << raw.output;
}

TEST_F(TiffUpdateTest, OutsideReadersSeeOnlyTheIntendedChanges)
{
    LX_REQUIRE_TOOL("tiffdump");
    LX_REQUIRE_TOOL("raw-identify");
    LX_REQUIRE_TOOL("unprocessed_raw");
    const wxString path = TempPath("judged.dng");
    RawPicture raw(path, 256, 128);
    ASSERT_EQ(raw.Write(), LXFE_OK);
    ExpectLibRawOpens(path);

    // The reader's in-place update: orientation and crop origin.
    std::string before = TiffDump(path);
    LXheader& header = raw.picture.m_header;
    // The crop stays inside the 256 x 128 picture: 4 + 250 = 254 and 2 + 126 = 128. Origin and
    // size are separate entries, 50719 and 50720, so both are expected in the difference.
    header.m_orientation = 2;
    header.m_cropX = 4;
    header.m_cropY = 2;
    header.m_cropWidth = 250;
    header.m_cropHeight = 126;
    LXtiffReader updater(path);
    ASSERT_EQ(updater.UpdateHeader(path, header), LXFE_OK);
    std::string after = TiffDump(path);
    EXPECT_EQ(ChangedDumpTags(before, after), (std::set<int>{274, 50719, 50720})) << after;
    ExpectLibRawOpens(path);

    // The private records: their listings show only their own values changing.
    before = after;
    std::memset(header.m_params, 0x11, 8);  // the first bytes, so that tiffdump shows them
    RecordBytes(header.m_fileSettings)[0] = 'x';
    LXtiffFile f;
    ASSERT_EQ(UpdateZephParam(f, &raw.picture), LXFE_OK);
    after = TiffDump(path);
    EXPECT_EQ(ChangedDumpTags(before, after), (std::set<int>{37407, 37408})) << after;
    ExpectLibRawOpens(path);

    // The orientation of a plain TIFF, rewritten in place and written anew.
    const wxString tif = TempPath("plain.tif");
    LXWriteWholeFile(tif, PlainTiff(false, false));
    before = TiffDump(tif);
    ASSERT_EQ(SetTiffOrientation(tif, 8), 1);
    after = TiffDump(tif);
    // The -1 stands for the directory line, whose offset changes as the directory moves to the
    // end. The later rewrite in place leaves that line alone and yields 274 only.
    EXPECT_EQ(ChangedDumpTags(before, after), (std::set<int>{-1, 274})) << after;  // the new directory
    before = after;
    ASSERT_EQ(SetTiffOrientation(tif, 3), 0);
    after = TiffDump(tif);
    EXPECT_EQ(ChangedDumpTags(before, after), (std::set<int>{274})) << after;
}

}  // namespace
