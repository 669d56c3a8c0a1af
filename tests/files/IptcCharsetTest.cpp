// IPTC texts beyond ASCII: the block marks its texts as UTF-8, so that outside readers give the
// exact text back without being told the character set, in DNG, TIFF and JPEG files alike, and
// our own readers still read every field.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "LXFileTestUtil.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXJpegFile.h"
#include "formats/files/LXTiffReader.h"
#include "formats/files/LXTiffStripWriter.h"
#include "formats/files/LXTiffWriter.h"
#include "ground/records/LXIptcMeta.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"

namespace {

// Checks the IPTC character-set mark at two levels, with these four texts shared between them. The
// first test builds blocks in memory from a header, compares their leading bytes and parses them
// back. The second sends one header's texts through pairs of write and read callbacks, one pair
// per kind of file, compares the fields read back, and then lets exiftool judge the same file
// where it is installed.
const char kByline[] = "Zden\xC4\x9B" "k \xC5\xA0\xC5\xA5" "astn\xC3\xBD \xC2\xA9";  // Zdeněk Šťastný ©
const char kCity[] = "Plze\xC5\x88";                                                // Plzeň
// A hex escape swallows every hex digit after it. The s here ends the escape, but in kByline the
// literal must break before "astn", or its a would join \xA5.
const char kKeyword[] = "kr\xC3\xA1sa";                                             // krása
const char kCaption[] = "Brno";

// Nothing checks lengths, so each text must fit its field with the closing zero. Fields not set
// here stay empty because the record starts zeroed.
void FillIptc(LXheader& h, const char* byline)
{
    LXiptcMeta meta{};
    std::strcpy(meta.m_byline, byline);
    std::strcpy(meta.m_city, kCity);
    std::strcpy(meta.m_caption, kCaption);
    std::strcpy(meta.m_keywords[0], kKeyword);
    std::memcpy(&h.m_iptc, &meta, sizeof(meta));
    h.m_iptcSize = sizeof(meta);
}

// The block's first dataset: record and dataset number.
std::pair<int, int> FirstDataset(const std::vector<std::uint8_t>& block)
{
    // Byte 0 is the 0x1C that opens a dataset. A block too short to hold one gives -1, -1, which
    // no pair of bytes can equal.
    return block.size() >= 3 ? std::make_pair(int(block[1]), int(block[2])) : std::make_pair(-1, -1);
}

TEST(IptcCharset, BlockMarksUtf8OnlyWhenTextNeedsIt)
{
    struct Case {
        const char* name;
        const char* byline;
        const char* city;
        bool marked;
    };
    // The last case is invalid UTF-8 because 0xE9 opens a three-byte sequence and the r after it
    // is no continuation byte.
    const Case cases[] = {
        {"ASCII only: the block is unchanged", "Photographer", "Oslo", false},
        {"UTF-8 in one field", kByline, "Oslo", true},
        {"UTF-8 only in a later field", "Photographer", kCity, true},
        // An older set's Windows-1252 byte is no UTF-8: such a block claims nothing.
        {"Windows-1252 text", "Z\xE9" "ro", "Oslo", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXheader h;
        h.Init(16, 16);
        LXiptcMeta meta{};
        std::strcpy(meta.m_byline, c.byline);
        std::strcpy(meta.m_city, c.city);
        std::memcpy(&h.m_iptc, &meta, sizeof(meta));
        h.m_iptcSize = sizeof(meta);
        const std::vector<std::uint8_t> block = LXBuildIptcBlock(h);
        // Ends the test before begin() + 8 could run past a shorter block.
        ASSERT_GE(block.size(), 8u);
        EXPECT_EQ(block.size() % 4, 0u);
        if (c.marked) {
            // By the layout FirstDataset uses, this is record 1, dataset 0x5A. The mark fills
            // indexes 0 to 7, so the next dataset must open at index 8.
            const std::vector<std::uint8_t> mark = {0x1C, 0x01, 0x5A, 0x00, 0x03, 0x1B, 0x25, 0x47};
            EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.begin() + 8), mark);
            EXPECT_EQ(block[8], 0x1C);
            EXPECT_EQ(block[9], 0x02);  // record 2 follows
        } else {
            EXPECT_EQ(FirstDataset(block), std::make_pair(2, 0));
            // Counting over the whole block also finds a mark placed after the start. A text of 27
            // bytes would put 0x1B in its length field, so keep the unmarked texts clear of that
            // length.
            EXPECT_EQ(std::count(block.begin(), block.end(), 0x1B), 0);
        }
        // Our reader takes every text back, the character-set dataset skipped.
        LXiptcMeta back{};
        ASSERT_TRUE(LXParseIptcBlock(block.data(), block.size(), back));
        // For the Windows-1252 case this compares raw bytes: the parser must hand 0xE9 back
        // unconverted.
        EXPECT_STREQ(back.m_byline, c.byline);
        EXPECT_STREQ(back.m_city, c.city);
    }
}

class IptcCharsetFiles : public LXTempDirTest {};

// A small picture of each kind written with UTF-8 IPTC texts; exiftool, told nothing of the
// character set, must print the exact texts, and our reader must read them back.
TEST_F(IptcCharsetFiles, OutsideReaderGetsExactTextFromEveryFormat)
{
    struct Case {
        const char* name;
        const char* file;
        std::function<LXFileError(const wxString&)> write;
        std::function<LXFileError(const wxString&, LXheader&)> read;
    };
    auto readTiff = [](const wxString& path, LXheader& back) {
        LXtiffReader reader(path);
        const LXFileError rc = reader.ReadHeader(back);
        // A foreign DNG code counts as success here, but the loop still compares the texts, so the
        // header must be filled in that case too.
        return rc == LXFE_FOREIGN_DNG ? LXFE_OK : rc;
    };
    // Serves both raw cases; only the extension of the path differs between them.
    auto rawWriter = [](const wxString& path) {
        LXheader h;
        h.Init(32, 32);
        h.m_compression = 7;
        h.m_params = LXNewParams();
        FillIptc(h, kByline);
        std::vector<std::uint16_t> samples(32 * 32, 0x0400);
        LXtiffWriter writer(h, samples.data(), false);
        LXFileError rc = writer.WriteHeader(path);
        if (rc == LXFE_OK)
            rc = writer.WritePicture(path, nullptr, false);
        return rc;
    };
    const Case cases[] = {
        {"raw DNG", "raw.dng", rawWriter, readTiff},
        {"raw TIFF", "raw.tif", rawWriter, readTiff},
        {"developed TIFF", "developed.tif",
         [this](const wxString& path) {
             LXheader h;
             h.Init(20, 10);
             h.m_params = LXNewParams();
             FillIptc(h, kByline);
             // 20 x 10 samples of two bytes make the 400 passed to WriteTiffBuffer; change the
             // size in Init, here and there together.
             std::vector<std::uint16_t> samples(20 * 10, 1000);
             LXtiffFile f;
             LXFileError rc = WriteTiffHeader(f, path, h, TempPath(""), nullptr);
             if (rc == LXFE_OK)
                 rc = WriteTiffBuffer(f, path, samples.data(), 400, 2, false, false);
             return rc;
         },
         readTiff},
        {"JPEG", "developed.jpg",
         [this](const wxString& path) {
             LXheader h;
             h.Init(16, 8);
             h.m_kind = 2;
             h.m_samplesPerPixel = 3;
             h.m_bitsPerPixel = 24;
             h.m_bytesPerSample = 1;
             FillIptc(h, kByline);
             LXimage img(true);
             img.m_samplesPerPixel = 3;
             // 16 x 8 pixels of three bytes, 384 in all, must agree with the size given to Init.
             img.m_colourBytes = 16 * 8 * 3;
             img.m_colourPixels = new std::uint8_t[static_cast<std::size_t>(img.m_colourBytes)];
             std::memset(img.m_colourPixels, 90, static_cast<std::size_t>(img.m_colourBytes));
             LXjpegFile writer;
             return writer.WriteJpegPicture(path, h, img, TempPath(""), 10, false, false);
         },
         [](const wxString& path, LXheader& back) {
             LXjpegFile reader;
             LXimage out(true);
             out.m_samplesPerPixel = 3;
             // The buffer is sized for the picture written above before anything is read. A
             // smaller one would be refused with LXFE_FILE_BUFFER, as GreyBgrAndFailures expects.
             out.m_colourBytes = 16 * 8 * 3;
             out.m_colourPixels = new std::uint8_t[static_cast<std::size_t>(out.m_colourBytes)];
             LXFileError rc = reader.ReadJpegHeader(path, back);
             if (rc == LXFE_OK)
                 rc = reader.ReadJpegPicture(path, back, out);
             return rc;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = TempPath(c.file);
        // A failed write or read ends the whole test, so the formats after it are not tried.
        ASSERT_EQ(c.write(path), LXFE_OK);
        LXKeepTestFile(path);

        // A fresh header for each file, so the texts compared below can only come from that file.
        LXheader back;
        ASSERT_EQ(c.read(path, back), LXFE_OK);
        EXPECT_STREQ(back.m_iptc.m_byline, kByline);
        EXPECT_STREQ(back.m_iptc.m_city, kCity);
        EXPECT_STREQ(back.m_iptc.m_caption, kCaption);
        EXPECT_STREQ(back.m_iptc.m_keywords[0], kKeyword);

        // Moves on instead of skipping the test, so the checks of our own reader count even
        // without exiftool.
        if (!LXHaveTool("exiftool"))
            continue;
        const std::string file(path.utf8_str());
        struct Tag {
            const char* name;
            const char* text;
        };
        const Tag tags[] = {{"IPTC:By-line", kByline}, {"IPTC:City", kCity},
                            {"IPTC:Caption-Abstract", kCaption}, {"IPTC:Keywords", kKeyword}};
        for (const Tag& t : tags) {
            // With -s3 exiftool prints bare values without tag names, so the output must be
            // exactly the text and a newline.
            const LXToolResult r = LXRunTool({"exiftool", "-s3", std::string("-") + t.name, file});
            EXPECT_EQ(r.exitCode, 0) << r.output;
            EXPECT_EQ(r.output, std::string(t.text) + "\n") << t.name;
        }
        // Nothing about the IPTC block or its character set is questioned.
        const LXToolResult v = LXRunTool({"exiftool", "-validate", "-warning", "-a", file});
        // "harset" matches both Charset and charset, but not CharacterSet, hence the third word.
        // Warnings without these words are let through.
        for (const char* word : {"IPTC", "harset", "CodedCharacterSet"})
            EXPECT_EQ(v.output.find(word), std::string::npos) << v.output;
    }
}

}  // namespace
