// The older strip reader: strip TIFF, ".zep" and DNG headers, their pixel and block readers, and
// files of older versions (tags 37405/37406, the old parameter block and the calibration block
// behind the picture). The fixtures are built byte by byte here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <wx/filefn.h>

#include "LXFileTestUtil.h"
#include "ground/records/LXFileSettings.h"
#include "ground/records/LXIptcMeta.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFile_Tiff.h"
#include "formats/files/LXTiffReader.h"
#include "formats/files/LXTiffStripWriter.h"
#include "formats/files/LXTiffWriter.h"

namespace {

// Gives a view of the record's own bytes, so offsets can be checked without naming fields. Nothing
// is copied: the pointer is good only as long as the record lives, so a temporary must not be
// passed and kept.
template <typename T> const std::uint8_t* BytesOf(const T& record)
{
    return reinterpret_cast<const std::uint8_t*>(&record);
}

// Builds a string from the bytes at an offset and stops at the first zero byte. There is no length
// limit, so a zero has to follow within the block.
std::string TextAt(const void* base, std::size_t at)
{
    return std::string(static_cast<const char*>(base) + at);
}

// Fixture for the tests below: bytes are put into a file in the test's temporary folder, and the
// header reader is then given that file by its path. The extension in the name matters, because
// the readers choose their handling by it.
class StripReaderTest : public LXTempDirTest {
protected:
    // Several tests write the same name in every round of a loop ("o.tif", "s.zep", "old.zep"), so
    // they count on the write replacing what the earlier round left.
    wxString Write(const char* name, const std::vector<std::uint8_t>& bytes)
    {
        const wxString path = TempPath(name);
        LXWriteWholeFile(path, bytes);
        return path;
    }
    // Clears the whole field first and copies at most one byte less than its size. strncpy adds no
    // zero when the text fills its limit, so the cleared last byte is what ends a long path.
    static void Name(LXpicture& picture, const wxString& path)
    {
        std::memset(picture.m_path, 0, sizeof picture.m_path);
        std::strncpy(picture.m_path, path.utf8_str(), sizeof picture.m_path - 1);
    }
    // The picture only carries the path into the reader and is gone on return. What a test checks
    // afterwards is therefore held in the header and the file object, which the caller keeps.
    LXFileError ReadHeader(LXtiffFile& file, const wxString& path, LXheader& header)
    {
        LXpicture picture;
        Name(picture, path);
        return file.ReadHeader(picture, header);
    }
};

TEST_F(StripReaderTest, HeaderOfStripTiffs)
{
    // 8-bit RGB, BitsPerSample 8, 8, 8 at an offset, resolution in centimetres, texts, in both
    // byte orders.
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        TiffBuilder t(big);
        Baseline(t, 6, 4, 3, 8);
        // The expected text further down is "A make text lon": fifteen characters, with the
        // sixteenth byte of the field left for the closing zero.
        t.Ascii(271, "A make text longer than its field of sixteen");
        t.Ascii(272, "M1"); // three bytes: held in the entry itself
        t.Ascii(305, std::string(100, 's'));
        // 1000/10 is 100 dots per unit, and unit 3 in tag 296 is the centimetre. The header is
        // expected to hold 10.0, which is dots per millimetre; the other axis goes from 50 to 5.0
        // the same way.
        t.Rational(282, 1000, 10);
        t.Rational(283, 500, 10);
        t.Short(296, 3);
        t.Short(274, 6);
        const wxString path = Write(big ? "rgb_mm.tif" : "rgb.tif", t.Build());
        LXheader h;
        LXtiffFile f;
        ASSERT_EQ(ReadHeader(f, path, h), LXFE_OK);
        EXPECT_EQ(LXField(h.m_width), 6);
        EXPECT_EQ(LXField(h.m_height), 4);
        EXPECT_EQ(LXField(h.m_samplesPerPixel), 3);
        EXPECT_EQ(LXField(h.m_bitsPerPixel), 24);
        EXPECT_EQ(LXField(h.m_bytesPerSample), 1);
        EXPECT_EQ(LXField(h.m_kind), 2);
        // 6 columns by 4 rows by 3 bytes make 72, with no padding between the rows.
        EXPECT_EQ(LXField(h.m_imageBytes), 72);
        EXPECT_EQ(LXField(h.m_dataOffset), static_cast<std::int32_t>(t.pixelStart));
        // The flag compares the file's order with the machine's, so the expected values hold on a
        // little-endian machine, where the "MM" file is the one that differs.
        EXPECT_EQ(LXField(h.m_byteOrderDiffers), big ? 1 : 0);
        EXPECT_DOUBLE_EQ(LXField(h.m_xResolution), 10.0);
        EXPECT_DOUBLE_EQ(LXField(h.m_yResolution), 5.0);
        EXPECT_EQ(std::string(h.m_make), "A make text lon");
        EXPECT_EQ(std::string(h.m_model), "M1");
        EXPECT_EQ(std::string(h.m_software), std::string(33, 's'));
        EXPECT_EQ(LXField(h.m_orientation), 2);
        EXPECT_EQ(LXField(h.m_cropWidth), 6);
        EXPECT_EQ(LXField(h.m_cropHeight), 4);
        // A plain TIFF gets a zeroed record that follows the picture.
        ASSERT_NE(LXField(h.m_params), nullptr);
        // The record exists and yet this flag is 0: a non-null m_params does not mean that the
        // file carried one. Code that needs to know has to look at m_hasParams.
        EXPECT_EQ(LXField(h.m_hasParams), 0);
        EXPECT_EQ(h.m_params->siCameraMono, 0);
        // The zeroed record is given the picture's orientation: tag 274 holds 6, the header turns
        // it into 2, and the flip in the record is the same 2.
        EXPECT_EQ(h.m_params->siDevelopFlip, 2);
        EXPECT_EQ(LXField(h.m_exifSize), static_cast<std::int32_t>(sizeof(LXheader::ExifBlock)));
        EXPECT_EQ(LXField(h.m_exif.m_exifColorSpace), -1);
        // Without an EXIF directory in the file the pixel count falls back to the picture's width.
        EXPECT_EQ(LXField(h.m_exif.m_exifPixelX), 6);
        EXPECT_EQ(LXField(h.m_exif.m_exifFlash), kLXexifNoFlash);  // the file gives none
    }
}

TEST_F(StripReaderTest, OrientationMaps)
{
    // Pairs of the value in tag 274 and the value expected in the header. The plain rotations 3, 6
    // and 8 have codes of their own; the mirrored 2 and 5 become 0, the same as upright.
    const int cases[][2] = {{1, 0}, {2, 0}, {3, 4}, {6, 2}, {8, 1}, {5, 0}};
    for (const auto& c : cases) {
        TiffBuilder t;
        Baseline(t, 2, 2, 1, 8);
        t.Short(274, static_cast<std::uint32_t>(c[0]));
        LXheader h;
        LXtiffFile f;
        ASSERT_EQ(ReadHeader(f, Write("o.tif", t.Build()), h), LXFE_OK);
        EXPECT_EQ(LXField(h.m_orientation), c[1]) << "Orientation " << c[0];
        // One sample per pixel makes the default record monochrome; the three-sample file of the
        // test above gets 0 here.
        EXPECT_EQ(h.m_params->siCameraMono, 1);
    }
}

TEST_F(StripReaderTest, KindOfFileIsToldByTheExtension)
{
    // "zep" or "dng" elsewhere in the name makes no raw file of a plain TIFF.
    TiffBuilder t;
    Baseline(t, 4, 2, 1, 8);
    // Both words stand in the folder's name and again in the file's name, so a search through the
    // whole path would find them. Only the ending ".tif" may decide.
    const wxString folder = TempPath("dng.zep");
    ASSERT_TRUE(wxMkdir(folder));
    const wxString path = folder + "/zep_dng_notes.tif";
    LXWriteWholeFile(path, t.Build());
    LXheader h;
    LXtiffFile f;
    ASSERT_EQ(ReadHeader(f, path, h), LXFE_OK);
    EXPECT_EQ(LXField(h.m_settingsSize), 0);  // no default names of a raw file
    EXPECT_EQ(h.m_params->siCameraMono, 1);
    // A file taken for an old raw one would have a make filled in, as the tests of old ".zep"
    // files below show; here the field has to stay empty.
    EXPECT_EQ(h.m_make[0], 0);
}

TEST_F(StripReaderTest, ResultCodes)
{
    struct Case {
        const char* name;
        const char* file;
        std::vector<std::uint8_t> bytes;
        LXFileError code;
    };
    std::vector<Case> cases;
    // Ten bytes in the small cases: the order mark, the number 42, the offset 8 of the first
    // directory, and at 8 its entry count of 0. Each case spoils one of these, and the order of
    // the checks decides which code is reported.
    cases.push_back({"byte order", "a.tif", {'X', 'X', 42, 0, 8, 0, 0, 0, 0, 0}, LXFE_FILE_TYPE});
    cases.push_back({"magic", "a.tif", {'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0}, LXFE_FILE_VERSION});
    cases.push_back({"no entries", "a.tif", {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0}, LXFE_TAG_COUNT});
    // Three bytes end before the eight-byte TIFF header is complete, so this is a failed read and
    // not a wrong format.
    cases.push_back({"short file", "a.tif", {'I', 'I', 42}, LXFE_HEADER_READ});
    {
        TiffBuilder t;
        Baseline(t, 4, 4, 1, 8);
        t.StripOffsets({0, 8});
        // The third count is 0, so the sum is still 8 + 8 = 16 bytes, just what a 4 by 4 picture
        // needs. Only the number of entries, three against two offsets, is wrong.
        t.Longs(279, {8, 8, 0});
        cases.push_back({"byte counts differ in number", "count.tif", t.Build(), LXFE_FILE_FORMAT});
    }
    {
        TiffBuilder t;
        Baseline(t, 4, 4, 1, 8);
        // Compression 5 is LZW; the pixel bytes themselves are left as they were, so the tag alone
        // has to cause the refusal.
        t.Short(259, 5);
        cases.push_back({"LZW", "lzw.tif", t.Build(), LXFE_COMPRESSION});
    }
    {
        TiffBuilder t;
        Baseline(t, 4, 4, 1, 8);
        // 4 by 4 at one byte a sample needs 16 bytes, so the file ends one byte too early.
        t.pixels.resize(15);
        cases.push_back({"picture cut short", "short.tif", t.Build(), LXFE_FILE_SIZE});
    }
    {
        TiffBuilder t;
        Baseline(t, 4, 4, 1, 8);
        // The same kind of content is accepted under ".tif" in other tests. Under ".dng" a
        // parameter record is required by this reader, and the missing record is reported as a
        // wrong file type.
        cases.push_back({"DNG without a parameter record", "plain.dng", t.Build(), LXFE_FILE_TYPE});
    }
    {
        // A strip table that claims a billion strips: refused without allocating them.
        TiffBuilder t;
        Baseline(t, 4, 4, 1, 8);
        // A billion four-byte entries would take 4,000,000,000 bytes. The count comes straight
        // from the file, so it has to be held against the file's length before any memory is asked
        // for.
        t.Raw(273, 4, 1000000000u, {0x20, 0, 0, 0});
        t.Raw(279, 4, 1000000000u, {0x20, 0, 0, 0});
        cases.push_back({"huge strip count", "huge.tif", t.Build(), LXFE_HEADER_READ});
    }
    {
        TiffBuilder t;
        Baseline(t, 4, 4, 1, 8);
        // 40,000 would fit an unsigned 16-bit field but not a signed one, which ends at 32,767.
        // The code is the format one although the pixels for that width are missing too, so the
        // width is judged before the picture's size.
        t.Short(256, 40000);
        cases.push_back({"width beyond 16 bits", "wide.tif", t.Build(), LXFE_FILE_FORMAT});
    }
    for (const Case& c : cases) {
        // A new header and file object for each case, so that nothing set by one refusal can
        // influence the next.
        LXheader h;
        LXtiffFile f;
        EXPECT_EQ(ReadHeader(f, Write(c.file, c.bytes), h), c.code) << c.name;
        // After a refusal no open file may be left in the object, whichever check failed. A new
        // early return in the header reader has to keep to this.
        EXPECT_EQ(f.m_file, nullptr) << c.name;
    }
    LXheader h;
    LXtiffFile f;
    EXPECT_EQ(ReadHeader(f, TempPath("missing.tif"), h), LXFE_FILE_OPEN);
}

TEST_F(StripReaderTest, CompressedFilesAreRefusedWithoutAMessage)
{
    // The recorder must be installed before the header is read, or a message shown during the read
    // would go unseen. It is taken out again once its list has been checked.
    LXDialogRecorder recorder;
    recorder.Install();
    TiffBuilder t;
    Baseline(t, 4, 4, 1, 8);
    t.Short(259, 5);
    const wxString path = Write("lzw.tif", t.Build());
    LXheader h;
    LXtiffFile f;
    EXPECT_EQ(ReadHeader(f, path, h), LXFE_COMPRESSION);
    EXPECT_TRUE(recorder.Requests().empty());
    recorder.Uninstall();
    // No pixel reader takes it either.
    std::vector<std::uint16_t> s(16);
    // The buffer holds 32 bytes and the picture only 16, so a lack of room cannot be the reason
    // for the refusal. The header is the one left by the failed read above.
    EXPECT_NE(f.ReadRawRows(path, h, s.data(), s.size() * 2), LXFE_OK);
}

TEST_F(StripReaderTest, ExifAndIptc)
{
    TiffBuilder t;
    Baseline(t, 4, 4, 1, 8);
    // An EXIF directory at the end of a file longer than 65,535 bytes, with its ExposureTime
    // beyond that byte.
    t.trailer.assign(70000, 0);
    // The entry has to be there before the file is built, since adding it later would move
    // everything behind it. Its value can be filled in only when the file's length is known.
    t.Long(34665, 0); // placeholder; patched below
    // IPTC: record version, urgency "5", a by-line, a keyword.
    std::vector<std::uint8_t> iptc = {0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x02};
    // Appends one IPTC dataset: the marker 0x1C, record 2, the dataset number, a two-byte length
    // with the high byte first, then the text. The high byte is fixed at 0, so a text may have at
    // most 255 bytes.
    auto dataset = [&](int number, const std::string& text) {
        iptc.insert(iptc.end(), {0x1C, 0x02, static_cast<std::uint8_t>(number), 0,
                                 static_cast<std::uint8_t>(text.size())});
        iptc.insert(iptc.end(), text.begin(), text.end());
    };
    dataset(10, "5");
    dataset(80, "Photographer");
    dataset(25, "kw");
    // The tag is written as four-byte values, so the length must divide by four. Here 7 + 6 + 17 +
    // 7 = 37 bytes are filled up to 40, which gives a count of 10.
    while (iptc.size() % 4)
        iptc.push_back(0);
    t.Raw(33723, 4, static_cast<std::uint32_t>(iptc.size() / 4), iptc);
    std::vector<std::uint8_t> file = t.Build();
    // Both places lie in the zeros at the end. The directory takes 2 + 2 * 12 = 26 bytes, well
    // short of the fraction 160 bytes after its start, and the zeros behind its entries read as
    // "no further directory".
    const std::size_t exifAt = file.size() - 200;
    const std::size_t rationalAt = file.size() - 40;
    // Guards the fixture itself: with a smaller offset the test would pass even if the reader kept
    // only the low 16 bits.
    ASSERT_GT(rationalAt, 65535u);
    // Directory: ISOSpeedRatings 200 in the entry, ExposureTime 1/125 at rationalAt.
    auto put16 = [&](std::size_t at, unsigned v) {
        file[at] = std::uint8_t(v);
        file[at + 1] = std::uint8_t(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = std::uint8_t(v >> (8 * i));
    };
    // Two entries of 12 bytes follow the count: tag, type, number of values, then the value or its
    // offset. The fraction (type 5) takes eight bytes and needs an offset; the ISO value (type 3)
    // fits into the entry at 22.
    put16(exifAt, 2);
    put16(exifAt + 2, 33434);
    put16(exifAt + 4, 5);
    put32(exifAt + 6, 1);
    put32(exifAt + 10, static_cast<std::uint32_t>(rationalAt));
    put16(exifAt + 14, 34855);
    put16(exifAt + 16, 3);
    put32(exifAt + 18, 1);
    put16(exifAt + 22, 200);
    put32(rationalAt, 1);
    put32(rationalAt + 4, 125);
    // Patch the EXIF pointer entry (34665 is the last but the IPTC entry... find it).
    LXTestTiff parsed;
    // The finished file is parsed to learn where the value of tag 34665 lies, so the patch does
    // not depend on the order or number of the entries.
    ASSERT_TRUE(parsed.Parse(file));
    put32(parsed.Find(34665)->valuePosition, static_cast<std::uint32_t>(exifAt));

    LXheader h;
    LXtiffFile f;
    ASSERT_EQ(ReadHeader(f, Write("exif.tif", file), h), LXFE_OK);
    EXPECT_DOUBLE_EQ(LXField(h.m_exif.m_exifExposureTime), 1.0 / 125);
    EXPECT_EQ(LXField(h.m_exif.m_exifIso), 200);
    EXPECT_EQ(LXField(h.m_iptcSize), static_cast<std::int32_t>(sizeof(LXiptcMeta)));
    const LXiptcMeta* meta = &h.m_iptc;
    // The dataset holds the character "5"; the header is expected to hold the number 5.
    EXPECT_EQ(LXField(meta->m_urgency), 5);
    EXPECT_STREQ(meta->m_byline, "Photographer");
    EXPECT_STREQ(meta->m_keywords[0], "kw");
}

// The records of the picture: a ".zep" file with tags 37407 and 37408.
std::vector<std::uint8_t> ZepWithRecords(bool big, std::uint32_t settingsCount, PMTRS_STX& record,
                                         std::vector<std::uint8_t>& settings)
{
    // Fills the caller's record and settings as well as the file, so that a test can compare what
    // was read with what was stored. Some values are put in on purpose to be changed by the
    // reader.
    TiffBuilder t(big);
    Baseline(t, 8, 4, 1, 16);
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    record.siDevelopFlip = 4;
    // A horizontal binning of 0 beside a vertical one of 2: the reader is expected to take over
    // the 2 for both.
    record.siCameraHbin = 0;
    record.siCameraVbin = 2;
    record.sixteenbits = 7;
    record.a2ptypeUnitMosaic[0][1] = 1;
    record.a2ptypeUnitMosaic[1][0] = 2;
    record.a2ptypeUnitMosaic[1][1] = 3;
    record.AutoDevelopOptions.nobrightenAuto = 1; // cleared: no "AU" tag
    // Only kPmtrsRecordSize bytes go into the file, not sizeof record, so the count in the tag and
    // the data agree.
    std::vector<std::uint8_t> r(BytesOf(record), BytesOf(record) + kPmtrsRecordSize);
    t.Raw(37407, 7, kPmtrsRecordSize, r);
    settings.assign(settingsCount, 0);
    // The values run from 1 to 251 and start again, so no byte is zero and a block read at a wrong
    // offset shows up. Byte 5000, for example, is 5000 % 251 + 1 = 232.
    for (std::size_t i = 0; i < settings.size(); ++i)
        settings[i] = static_cast<std::uint8_t>(i % 251 + 1);
    // True only when both bytes of the mark are inside the block, so the short blocks of 100 and
    // 1,086 bytes are not written past their end.
    if (settingsCount > 14514 + 1) {
        settings[14514] = 0; // version mark 0: fixed up on reading
        settings[14515] = 0;
    }
    t.Raw(37408, 2, settingsCount, settings);
    return t.Build();
}

TEST_F(StripReaderTest, ZepWithRecordsThroughBothReaders)
{
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        PMTRS_STX record{};
        std::vector<std::uint8_t> settings;
        // One extension is in small letters and the other in capitals, so the choice by extension
        // has to ignore case.
        std::vector<std::uint8_t> bytes = ZepWithRecords(big, kLXfileSettingsSize, record, settings);
        const wxString path = Write(big ? "mm.zep" : "ii.ZEP", bytes);

        LXheader h;
        LXtiffReader reader(path);
        // This reader passes the ".zep" file to the older one and takes over its header. The
        // sample readers further down work from that header, so this call has to come first.
        ASSERT_EQ(reader.ReadHeader(h), LXFE_OK);
        EXPECT_EQ(LXField(h.m_hasParams), 1);
        EXPECT_EQ(LXField(h.m_orientation), 4);
        // Values mended on reading: the stored binning 0 becomes 2, and the stored 7 in
        // sixteenbits becomes 0.
        EXPECT_EQ(h.m_params->siCameraHbin, 2);
        EXPECT_EQ(h.m_params->siCameraVbin, 2);
        EXPECT_EQ(h.m_params->sixteenbits, 0);
        EXPECT_EQ(h.m_params->siCameraMono, 0);
        EXPECT_EQ(h.m_params->AutoDevelopOptions.nobrightenAuto, 0);
        EXPECT_EQ(LXField(h.m_settingsSize), static_cast<std::int32_t>(kLXfileSettingsSize));
        const LXfileSettings& fs = h.m_fileSettings;
        EXPECT_EQ(fs.readWhole, 1);
        // The two zero bytes stored at 14514 come back as version 1.
        EXPECT_EQ(fs.versionMark, 1);
        EXPECT_EQ(fs.m_lowResMode, settings[4136]);
        EXPECT_EQ(fs.processedFormat, 0);
        EXPECT_EQ(BytesOf(h.m_fileSettings)[5000], settings[5000]);

        // The samples through the TIFF/DNG reader's picture reader after the handed-over header.
        std::vector<std::uint16_t> s(8 * 4);
        ASSERT_EQ(reader.ReadSamples(s.data(), s.size() * 2), LXFE_OK);
        LXTestTiff t;
        // The place of the strip comes from the test's own parser, so the expected samples do not
        // rest on the reader being tested.
        ASSERT_TRUE(t.Parse(bytes));
        const std::size_t at = t.Value(273);
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Puts the sample together from the file's bytes by hand: in "MM" the first byte is
            // the high one, in "II" the second.
            const unsigned expected = big ? (bytes[at + 2 * i] << 8) | bytes[at + 2 * i + 1]
                                          : bytes[at + 2 * i] | (bytes[at + 2 * i + 1] << 8);
            ASSERT_EQ(s[i], expected) << i;
        }
        LXpicture picture;
        Name(picture, path);
        LXimage image;
        // The image is set up from the header before the picture is read into it; 0 stands for
        // success here.
        ASSERT_EQ(image.SetupFromHeader(h, false, true), 0);
        ASSERT_EQ(reader.ReadPicture(picture, image), LXFE_OK);
        EXPECT_EQ(std::memcmp(image.m_pixels, s.data(), s.size() * 2), 0);

        // The older reader's own strip and raw-row readers give the same samples.
        LXtiffFile f;
        LXheader h2;
        ASSERT_EQ(ReadHeader(f, path, h2), LXFE_OK);
        std::vector<std::uint16_t> rows(8 * 4);
        // One byte less than the 64 needed must be refused, and the next call shows that exactly
        // 64 are enough.
        EXPECT_EQ(f.ReadRawRows(path, h2, rows.data(), rows.size() * 2 - 1), LXFE_FILE_BUFFER);
        ASSERT_EQ(f.ReadRawRows(path, h2, rows.data(), rows.size() * 2), LXFE_OK);
        EXPECT_EQ(rows, s);
        LXimage strips;
        std::strncpy(strips.m_name, path.utf8_str(), sizeof strips.m_name - 1);
        ASSERT_EQ(f.ReadStrips(picture, h2, strips), LXFE_OK);
        // No buffer was given to this image, so the strip reader has to provide it: 8 * 4 samples
        // of two bytes are 64.
        EXPECT_EQ(LXField(strips.m_pixelBytes), 64);
        EXPECT_EQ(std::memcmp(strips.m_pixels, s.data(), 64), 0);
        // The first data bytes and a block at an offset, as stored.
        std::uint8_t start[6];
        ASSERT_EQ(f.ReadDataStart(path, start, sizeof start), LXFE_OK);
        // These bytes are compared with the file as it is, in "MM" as well: the block readers do
        // not swap.
        EXPECT_EQ(std::memcmp(start, &bytes[at], 6), 0);
        std::uint8_t head[4];
        ASSERT_EQ(f.ReadFileBlock(path, head, 0, 4), LXFE_OK);
        EXPECT_EQ(std::memcmp(head, bytes.data(), 4), 0);
        // A failed block read reports its code.
        EXPECT_EQ(f.ReadFileBlock(path, head, static_cast<std::int64_t>(bytes.size()) - 2, 4),
                  LXFE_PICTURE_READ);
        EXPECT_EQ(f.ReadFileBlock(TempPath("none.zep"), head, 0, 4), LXFE_FILE_OPEN);
        EXPECT_EQ(f.ReadFileBlock(path, nullptr, 0, 4), LXFE_FILE_BUFFER);
    }
}

TEST_F(StripReaderTest, SettingsBlocksOfEverySize)
{
    struct Case {
        std::uint32_t count;
        std::uint8_t readWhole;
    };
    // The older 1,086-byte block is converted; a longer block than the record is read only up
    // to the record's end.
    for (const Case& c : {Case{1086, 0}, Case{20000, 1}, Case{100, 1}}) {
        SCOPED_TRACE(c.count);
        PMTRS_STX record{};
        std::vector<std::uint8_t> settings;
        std::vector<std::uint8_t> bytes = ZepWithRecords(false, c.count, record, settings);
        LXheader h;
        LXtiffFile f;
        ASSERT_EQ(ReadHeader(f, Write("s.zep", bytes), h), LXFE_OK);
        // The size in the header is that of the full record, whatever the count in the file was.
        EXPECT_EQ(LXField(h.m_settingsSize), static_cast<std::int32_t>(kLXfileSettingsSize));
        EXPECT_EQ(h.m_fileSettings.readWhole, c.readWhole);
        const std::uint8_t* fs = BytesOf(h.m_fileSettings);
        if (c.count == 1086) {
            // Bytes 544..573 of the old block go to 4,128.
            EXPECT_EQ(fs[4128], settings[544]);
            // Here the distance is 4350 - 670 = 3680, while for byte 544 it is 4128 - 544 = 3584.
            // The parts of the old block move by different amounts, so one shifted copy would not
            // do.
            EXPECT_EQ(fs[4350], settings[670]);
        } else if (c.count == 20000) {
            // Byte 14000 lies before the version mark at 14514, so it has to come through
            // unchanged.
            EXPECT_EQ(fs[14000], settings[14000]);
        } else {
            // Byte 50 is inside the 100 stored bytes and is copied; byte 200 is behind them and
            // has to be zero, not left over from something else.
            EXPECT_EQ(fs[50], settings[50]);
            EXPECT_EQ(fs[200], 0);
        }
    }
}

TEST_F(StripReaderTest, OwnTiledDngHeaderAndItsStrips)
{
    LXheader w;
    w.Init(300, 40);
    // 7 is the JPEG compression of TIFF and DNG; with it the writer makes a tiled file.
    w.m_compression = 7;
    w.m_params = LXNewParams();
    w.m_params->siCameraHbin = 1;
    w.m_params->siCameraVbin = 1;
    w.m_params->siDevelopFlip = 1;
    w.m_settingsSize = kLXfileSettingsSize;
    w.m_fileSettings.versionMark = 1;
    std::vector<std::uint16_t> samples(300 * 40, 0x123);
    const wxString path = TempPath("own.dng");
    LXtiffWriter writer(w, samples.data(), false);
    // The header is written first and the picture is then added to the same file through the same
    // writer. The samples are passed as a bare pointer, so the vector has to outlive both calls.
    ASSERT_EQ(writer.WriteHeader(path), LXFE_OK);
    ASSERT_EQ(writer.WritePicture(path, nullptr, false), LXFE_OK);

    LXheader h;
    LXtiffFile f;
    ASSERT_EQ(ReadHeader(f, path, h), LXFE_OK);
    EXPECT_EQ(LXField(h.m_compression), 7);
    EXPECT_EQ(LXField(h.m_width), 300);
    EXPECT_EQ(LXField(h.m_hasParams), 1);
    // The flip of 1 stored in the record comes back as the orientation of the header.
    EXPECT_EQ(LXField(h.m_orientation), 1);
    EXPECT_GT(LXField(h.m_dataOffset), 0);
    // The strip readers leave tiles to the tile reader.
    LXpicture picture;
    Name(picture, path);
    LXimage image;
    EXPECT_EQ(f.ReadStrips(picture, h, image), LXFE_COMPRESSION);
    std::vector<std::uint16_t> rows(300 * 40);
    // The buffer has room for all 300 * 40 samples, so the code tells of the tiles and not of a
    // buffer too small.
    EXPECT_EQ(f.ReadRawRows(path, h, rows.data(), rows.size() * 2), LXFE_COMPRESSION);
}

TEST_F(StripReaderTest, OwnStripTiffsReadBack)
{
    // Written by the developed-picture writer, read back by the older reader.
    struct Case {
        const char* name;
        int spp, bytes;
        bool padRows;
    };
    for (const Case& c : {Case{"rgb.tif", 3, 1, false}, Case{"rgb_pad.tif", 3, 1, true},
                          Case{"grey8.tif", 1, 1, false}, Case{"grey16.tif", 1, 2, true}}) {
        SCOPED_TRACE(c.name);
        // An odd width gives rows of 111, 37 or 74 bytes, none of them a multiple of 768, so
        // padded and unpadded rows differ.
        const int w = 37, ht = 11;
        LXheader h;
        h.Init(w, ht);
        h.m_kind = c.spp == 3 ? 2 : 1;
        h.m_samplesPerPixel = static_cast<std::int16_t>(c.spp);
        h.m_bytesPerSample = static_cast<std::int16_t>(c.bytes);
        h.m_bitsPerPixel = static_cast<std::int16_t>(8 * c.bytes * c.spp);
        const int row = w * c.spp * c.bytes;
        // Rounds a padded row up to the next multiple of 768: for 111 bytes, (111 + 767) / 768 is
        // 1 in whole numbers, so the stride is 768.
        const int stride = c.padRows ? (row + 767) / 768 * 768 : row;
        LXimage img(true);
        // The trailing brackets set the array to zero, so the padding behind each row has a known
        // value.
        std::uint8_t* buffer = new std::uint8_t[static_cast<std::size_t>(stride * ht)]();
        for (int y = 0; y < ht; ++y)
            for (int x = 0; x < row; ++x)
                buffer[y * stride + x] = static_cast<std::uint8_t>(x * 3 + y * 11);
        // Colour and grey pictures use different buffers of the image, each with its own byte
        // count; the reading half below makes the same choice.
        if (c.spp == 3) {
            img.m_colourPixels = buffer;
            img.m_colourBytes = stride * ht;
        } else {
            img.m_pixels = buffer;
            img.m_pixelBytes = stride * ht;
        }
        const wxString path = TempPath(c.name);
        LXtiffFile wf;
        // The header call opens the way for the rows: both use the same file object, so it has to
        // stay alive between them and the order matters.
        ASSERT_EQ(WriteTiffHeader(wf, path, h, TempPath("none"), nullptr), LXFE_OK);
        ASSERT_EQ(WritePictureRows(wf, path, h, img), LXFE_OK);

        LXheader back;
        LXtiffFile f;
        ASSERT_EQ(ReadHeader(f, path, back), LXFE_OK);
        EXPECT_EQ(LXField(back.m_samplesPerPixel), c.spp);
        EXPECT_EQ(LXField(back.m_bytesPerSample), c.bytes);
        LXimage out(true);
        std::strncpy(out.m_name, path.utf8_str(), sizeof out.m_name - 1);
        std::uint8_t* outBuffer = new std::uint8_t[static_cast<std::size_t>(stride * ht)]();
        (c.spp == 3 ? out.m_colourPixels : out.m_pixels) = outBuffer;
        (c.spp == 3 ? out.m_colourBytes : out.m_pixelBytes) = stride * ht - 1;
        // The buffer is declared one byte too small. With padded rows the missing byte is only
        // padding: the last row ends at 10 * 768 + 111 = 7,791 of 8,447 bytes. Without padding
        // 1,220 bytes are given for 1,221, and the call has to refuse.
        EXPECT_EQ(f.ReadDevelopedPicture(back, out, false), c.padRows ? LXFE_OK : LXFE_FILE_BUFFER);
        (c.spp == 3 ? out.m_colourBytes : out.m_pixelBytes) = stride * ht;
        ASSERT_EQ(f.ReadDevelopedPicture(back, out, false), LXFE_OK);
        // Compares only the picture's part of a row; the padding behind it is no part of the
        // file's picture.
        for (int y = 0; y < ht; ++y)
            ASSERT_EQ(std::memcmp(outBuffer + y * stride, buffer + y * stride, static_cast<std::size_t>(row)),
                      0)
                << y;
        if (c.spp == 3) {
            // keepRgb: the file's order, red first.
            ASSERT_EQ(f.ReadDevelopedPicture(back, out, true), LXFE_OK);
            // The image in memory has blue first, the file red. In the first pixel the bytes are
            // 0, 3, 6, so reading in the file's order gives 6, 3, 0: the outer two change places
            // and green stays.
            EXPECT_EQ(outBuffer[0], buffer[2]);
            EXPECT_EQ(outBuffer[2], buffer[0]);
        }
        if (c.bytes == 2) {
            std::vector<std::uint16_t> rows(static_cast<std::size_t>(w * ht));
            ASSERT_EQ(f.ReadRawRows(path, back, rows.data(), rows.size() * 2), LXFE_OK);
            // The raw rows come without padding, 37 samples after one another, while the source
            // still has its stride; so the two sides step differently.
            for (int y = 0; y < ht; ++y)
                ASSERT_EQ(std::memcmp(&rows[static_cast<std::size_t>(y * w)], buffer + y * stride,
                                      static_cast<std::size_t>(row)),
                          0);
        }
    }
}

TEST_F(StripReaderTest, BigEndianSamplesAreSwapped)
{
    TiffBuilder t(true);
    Baseline(t, 3, 2, 1, 16);
    for (std::size_t i = 0; i < 6; ++i) {
        // Sample 0 is stored as 01 80 and has to be read as 0x0180. The two bytes differ in every
        // sample, so a missing swap would show as 0x8001.
        t.pixels[2 * i] = static_cast<std::uint8_t>(i + 1); // high byte first
        t.pixels[2 * i + 1] = 0x80;
    }
    const wxString path = Write("mm16.tif", t.Build());
    LXheader h;
    LXtiffFile f;
    ASSERT_EQ(ReadHeader(f, path, h), LXFE_OK);
    std::vector<std::uint16_t> rows(6);
    ASSERT_EQ(f.ReadRawRows(path, h, rows.data(), 12), LXFE_OK);
    EXPECT_EQ(rows[0], 0x0180);
    EXPECT_EQ(rows[5], 0x0680);
    LXimage img(true);
    std::strncpy(img.m_name, path.utf8_str(), sizeof img.m_name - 1);
    img.m_pixels = new std::uint8_t[12];
    img.m_pixelBytes = 12;
    // The swap is done in a second place too: the developed-picture reader has to give the same
    // values as the raw-row reader above.
    ASSERT_EQ(f.ReadDevelopedPicture(h, img, false), LXFE_OK);
    EXPECT_EQ(img.Samples16()[1], 0x0280);
}

// ---------------------------------------------------------------------------------------------
// Files of older versions

// Wide enough that the model is not replaced by the small-sensor model.
constexpr int kOldWidth = 900;
// The few rows keep the files small, but the number counts: the crop expected for the plain DNG
// further down follows from it.
constexpr int kOldHeight = 4;

// The old parameter block: a "TN" block (view 3) or a "CP"/"AM" block (view 1).
std::vector<std::uint8_t> OldBlock(const char* kind, bool big)
{
    // Fields not set below stay zero, and the zeros also end the texts that are copied in without
    // their own.
    std::vector<std::uint8_t> v(842, 0);
    if (std::strcmp(kind, "TN") == 0)
        big = false; // "TN" blocks are stored as they are, in any file
    // Writes a 16-bit value in the file's order: 900 is 0x0384, stored as 84 03 or, when big, as
    // 03 84. Single bytes and texts are the same in both.
    auto put16 = [&](std::size_t at, int x) {
        v[at + (big ? 1 : 0)] = static_cast<std::uint8_t>(x);
        v[at + (big ? 0 : 1)] = static_cast<std::uint8_t>(x >> 8);
    };
    if (std::strcmp(kind, "TN") == 0) {
        v[0] = 'T';
        v[1] = 'N';
        put16(10, 1);
        put16(12, kOldWidth);
        put16(14, kOldHeight);
        // The four values from 16 on are the crop: left, top, width and height. The left edge, 2
        // here and 1 in the other kind of block, is what the conversion test looks for.
        put16(16, 2);
        put16(18, 1);
        put16(20, 10);
        put16(22, 5);
        v[152] = 0; // upright
        v[154] = 0; // colour
        std::memcpy(&v[156], "OLDCAM TN", 9);
        v[210] = 0;  // "Nn"
        v[211] = 4;  // gamma 2.0
        v[212] = 10; // density 2.0
        v[213] = 3;  // push 0.3
        // The name ends in a version, and the test expects just that part, "2.5", in parName.
        std::memcpy(&v[216], "Portrait V2.5", 13);
    } else {
        // The mark is a 16-bit number here: 0x5043 with its low byte first reads "CP", and 0x4D41
        // reads "AM". In a big-endian file the two letters are stored the other way round.
        put16(0, std::strcmp(kind, "CP") == 0 ? 0x5043 : 0x4D41);
        put16(10, 1);
        put16(12, kOldWidth);
        put16(14, kOldHeight);
        put16(16, 1);
        put16(18, 2);
        put16(20, 12);
        put16(22, 4);
        v[152] = 1; // monochrome
        // From the monochrome byte on, the fields of this kind lie two bytes earlier than in a
        // "TN" block: the model at 154 instead of 156, the name at 214 instead of 216.
        std::memcpy(&v[154], "OLDCAM CP", 9);
        v[208] = 3; // "Sw"
        v[209] = 0;
        v[210] = 0;
        v[211] = 0;
        std::memcpy(&v[214], "Studio V1", 9);
    }
    return v;
}

// The calibration block behind the picture in the 8,380-byte layout (or 10,700 for "TN").
std::vector<std::uint8_t> Calibration(bool tagged, bool big)
{
    // The two layouts differ in length, and the block has to have the length that goes with the
    // old parameter block before the picture.
    std::vector<std::uint8_t> c(tagged ? 10700 : 8380, 0);
    if (tagged)
        big = false; // the 10,700-byte layout is never swapped
    auto put16 = [&](std::size_t at, int x) {
        c[at + (big ? 1 : 0)] = static_cast<std::uint8_t>(x);
        c[at + (big ? 0 : 1)] = static_cast<std::uint8_t>(x >> 8);
    };
    auto putDouble = [&](std::size_t at, double d) {
        std::uint8_t raw[8];
        std::memcpy(raw, &d, 8);
        // A swapped double has all eight bytes reversed, not each half by itself; raw holds them
        // in the order of a little-endian machine.
        for (int i = 0; i < 8; ++i)
            c[at + i] = raw[big ? 7 - i : i];
    };
    put16(0, 1); // x offset of the mosaic
    put16(2, 0);
    // In the longer layout the later fields lie 12 bytes further on: 8 becomes 20, 156 becomes 168
    // and 180 becomes 192. The mosaic offset at the start does not move.
    put16(tagged ? 20 : 8, 77);
    putDouble(tagged ? 168 : 156, 1500.0); // white point red
    putDouble(tagged ? 192 : 180, 2.2);    // gamma
    return c;
}

// An old ".zep" (or DNG) file: no tag 37407; tag 37406 with its 8 bytes and the old block right
// behind them, the picture, then the calibration block (when given).
std::vector<std::uint8_t> OldFile(bool big, const char* block, bool calibration, bool withDng = false)
{
    TiffBuilder t(big);
    Baseline(t, kOldWidth, kOldHeight, 1, 16);
    // This name must give way to the model in an old block when there is one, and stay when there
    // is none.
    t.Ascii(272, "Directory model");
    t.Shorts(37405, {30, 1, 100, 2});  // the crop of older files
    if (block)
        t.Raw(37406, 1, 8, std::vector<std::uint8_t>(8, 0xAB), OldBlock(block, big));
    if (withDng)
        t.Raw(50706, 1, 4, {1, 1, 0, 0});
    if (calibration)
        t.trailer = Calibration(std::strcmp(block ? block : "", "TN") == 0, big);
    // The calibration block is handed over as the trailer, so it ends up behind the picture.
    return t.Build();
}

TEST_F(StripReaderTest, OldZepEndingAfterThePictureGetsDefaults)
{
    const wxString path = Write("Pic_0012.zep", OldFile(false, nullptr, false));
    LXheader h;
    LXtiffReader reader(path);
    ASSERT_EQ(reader.ReadHeader(h), LXFE_OK);
    EXPECT_EQ(LXField(h.m_hasParams), 0);
    const PMTRS_STX& p = *h.m_params;
    EXPECT_EQ(LXField(p.siTypeCam), 3);
    // The default stays at 2048 although this picture is only 900 wide: without an old block the
    // record is not fitted to the picture.
    EXPECT_EQ(LXField(p.siCntPxlsX), 2048);
    EXPECT_EQ(LXField(p.siCntPxlsY), 2048);
    EXPECT_EQ(LXField(p.siXBegGood), 11);
    EXPECT_EQ(LXField(p.siYEndGood), 2041);
    EXPECT_EQ(LXField(p.a2ptypeUnitMosaic[1][1]), 3);
    EXPECT_EQ(std::string(h.m_make), "Zephra");
    // An empty name gives the folder with its separator, so a file name can be added directly.
    const std::string folder = std::string(TempPath("").utf8_str());
    // The names are made from the raw file's own: the extension is replaced by ".tif" at 0, and
    // "_lo" is put before it at 2048.
    EXPECT_EQ(TextAt(&h.m_fileSettings, 0), folder + "Pic_0012.tif");
    EXPECT_EQ(TextAt(&h.m_fileSettings, 2048), folder + "Pic_0012_lo.tif");
    for (std::size_t at : {4358u, 6366u, 8374u})
        EXPECT_EQ(TextAt(&h.m_fileSettings, at), folder);
    EXPECT_EQ(LXField(h.m_fileSettings.digitCount), 3);
    EXPECT_EQ(LXField(h.m_settingsSize), static_cast<std::int32_t>(kLXfileSettingsSize));
    // The crop is that of tag 37405 as it stands: 30 + 100 and 1 + 2 lie inside 900 by 4. The
    // plain DNG in a later test carries the same tag but gets a smaller crop.
    EXPECT_EQ(LXField(h.m_cropX), 30);
    EXPECT_EQ(LXField(h.m_cropY), 1);
    EXPECT_EQ(LXField(h.m_cropWidth), 100);
    EXPECT_EQ(LXField(h.m_cropHeight), 2);
    // The samples are read through the handed-over header.
    std::vector<std::uint16_t> s(kOldWidth * kOldHeight);
    EXPECT_EQ(reader.ReadSamples(s.data(), s.size() * 2), LXFE_OK);
}

TEST_F(StripReaderTest, OldZepBlocksAreConverted)
{
    struct Case {
        const char* block;
        bool big;
        const char* model;
        const char* parColor; // "" when no tone settings
        const char* parName;
        std::uint8_t mono;
        std::int16_t cropX;
    };
    // Each row shows which parts survive: an "AM" block still gives model, crop and monochrome,
    // but no tone settings.
    const Case cases[] = {
        {"TN", false, "OLDCAM TN", "Nn", "2.5", 0, 2},
        {"TN", true, "OLDCAM TN", "Nn", "2.5", 0, 2}, // "TN" blocks are never swapped
        {"CP", false, "OLDCAM CP", "Sw", "1", 1, 1},
        {"CP", true, "OLDCAM CP", "", "", 1, 1}, // a swapped block gives no tone settings
        {"AM", false, "OLDCAM CP", "", "", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.block) + (c.big ? " MM" : " II"));
        const wxString path = Write("old.zep", OldFile(c.big, c.block, true));
        LXheader h;
        LXtiffFile f;
        ASSERT_EQ(ReadHeader(f, path, h), LXFE_OK);
        EXPECT_EQ(LXField(h.m_hasParams), 0);
        EXPECT_EQ(std::string(h.m_model), c.model);
        // The block's crop takes the place of the one in tag 37405, whose left edge is 30.
        EXPECT_EQ(LXField(h.m_cropX), c.cropX);
        EXPECT_EQ(LXField(h.m_width), kOldWidth);
        const PMTRS_STX& p = *h.m_params;
        EXPECT_STREQ(p.parColor, c.parColor);
        EXPECT_STREQ(p.parName, c.parName);
        EXPECT_EQ(p.siDevelopMono, c.mono);
        EXPECT_EQ(p.darkDone, 1);
        // The calibration block: the mosaic offset and its unit cells, the black level.
        EXPECT_EQ(LXField(p.siXOfstMosaic), 1);
        EXPECT_EQ(LXField(p.a2ptypeUnitMosaic[0][0]), 1);
        EXPECT_EQ(LXField(p.siLit4095LvlDark), 77);
        EXPECT_DOUBLE_EQ(LXField(p.afdWhtPtResetRGB[0]), 1500.0);
        // With an old block the sensor width is 900 and no longer the default 2048.
        EXPECT_EQ(LXField(p.siCntPxlsX), kOldWidth);
        EXPECT_EQ(std::string(h.m_make), "Zephra");
        EXPECT_EQ(TextAt(&h.m_fileSettings, 0), std::string(TempPath("old.tif").utf8_str()));
    }
}

TEST_F(StripReaderTest, OldDngIsConvertedFromTheBlockBehindTag37406)
{
    // Through the TIFF/DNG reader: the old block follows the 8 bytes of tag 37406.
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        const wxString path = Write("old.dng", OldFile(big, "TN", true, true));
        LXheader h;
        LXtiffReader reader(path);
        ASSERT_EQ(reader.ReadHeader(h), LXFE_OK);
        EXPECT_EQ(LXField(h.m_hasParams), 0);
        EXPECT_EQ(std::string(h.m_model), "OLDCAM TN");
        EXPECT_STREQ(h.m_params->parColor, "Nn");
        EXPECT_EQ(LXField(h.m_params->siLit4095LvlDark), 77);
        EXPECT_EQ(TextAt(&h.m_fileSettings, 2048), std::string(TempPath("old_lo.tif").utf8_str()));
        // The older reader refuses a DNG without a parameter record.
        LXheader h2;
        LXtiffFile f;
        // The same file was accepted just above, so a caller that may meet old DNG files has to go
        // through LXtiffReader.
        EXPECT_EQ(ReadHeader(f, path, h2), LXFE_FILE_TYPE);
    }
    // Without tag 37406 nothing of the file's header is taken for an old block: the directory's
    // model and crop stay, the record gets its defaults.
    const wxString path = Write("plain.dng", OldFile(false, nullptr, false, true));
    LXheader h;
    LXtiffReader reader(path);
    ASSERT_EQ(reader.ReadHeader(h), LXFE_OK);
    EXPECT_EQ(std::string(h.m_model), "Directory model");
    EXPECT_EQ(LXField(h.m_width), kOldWidth);
    // Tag 37405's crop kept within the default good area (y from 9), then within the
    // picture's four rows.
    EXPECT_EQ(LXField(h.m_cropX), 30);
    // Worked out: the tag's top edge 1 is raised to 9, which lies below a picture of four rows, so
    // it comes back to the last row, 4 - 1 = 3. That leaves one row of height.
    EXPECT_EQ(LXField(h.m_cropY), 3);
    EXPECT_EQ(LXField(h.m_cropWidth), 100);
    EXPECT_EQ(LXField(h.m_cropHeight), 1);
    EXPECT_EQ(LXField(h.m_params->siCntPxlsX), 2048);
    EXPECT_EQ(TextAt(&h.m_fileSettings, 0), std::string(TempPath("plain.tif").utf8_str()));
    std::vector<std::uint16_t> s(kOldWidth * kOldHeight);
    EXPECT_EQ(reader.ReadSamples(s.data(), s.size() * 2), LXFE_OK);
}

TEST_F(StripReaderTest, DamagedFilesNeverCrash)
{
    // Valid files of every kind the older reader takes, cut short and bit-flipped, through the
    // header reader, every pixel and block reader, and the TIFF/DNG reader's ".zep" road.
    PMTRS_STX record{};
    // Needed only because ZepWithRecords hands its record and settings back; this test does not
    // look at them.
    std::vector<std::uint8_t> settings;
    TiffBuilder rgb;
    Baseline(rgb, 9, 5, 3, 8);
    rgb.Ascii(305, "software");
    struct Source {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Source sources[] = {
        {"f.zep", ZepWithRecords(false, kLXfileSettingsSize, record, settings)},
        {"g.zep", ZepWithRecords(true, 1086, record, settings)},
        {"h.zep", OldFile(false, "TN", true)},
        {"i.zep", OldFile(true, "CP", true)},
        {"j.dng", OldFile(false, "TN", true, true)},
        {"k.tif", rgb.Build()},
    };
    // In a limited address space, with no single allocation above the bound.
    const int outcome = LXRunWithAddressLimit(kLXtestAddressLimit, [&] {
        // Created inside the function that runs under the limit, so that it watches the
        // allocations of the readers there.
        LXAllocationWatch watch(kLXtestLargestAllocation);
        // A fixed seed gives the same damage in every run, so a failure can be repeated.
        std::mt19937 rng(1234);
        int accepted = 0;
        for (const Source& src : sources) {
            for (int round = 0; round < 120; ++round) {
                std::vector<std::uint8_t> b = src.bytes;
                // The rounds go in threes: one cuts the file, one flips bits near its start, where
                // the header and the directory are likely to be hit, and one flips bits anywhere.
                if (round % 3 == 0) {
                    // The remainder is smaller than the size, so at least one byte is lost, and an
                    // empty file is possible.
                    b.resize(rng() % b.size());
                } else {
                    // The limit of 400 is cut down to the file's length, so that a small source is
                    // not written past its end.
                    const std::size_t limit = round % 3 == 1 ? std::min<std::size_t>(b.size(), 400) : b.size();
                    // One to six flips. The same bit can be chosen twice and return to its old
                    // value, so a file may come out undamaged.
                    for (int k = 0, n = 1 + static_cast<int>(rng() % 6); k < n; ++k)
                        b[rng() % limit] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
                }
                const wxString path = Write(src.name, b);
                LXheader h;
                LXtiffFile f;
                const LXFileError rc = ReadHeader(f, path, h);
                if (rc == LXFE_OK) {
                    ++accepted;
                    // A damaged header might hold a negative size, and the cast would turn that
                    // into a huge one; it counts as 0 instead.
                    const std::size_t bytes = static_cast<std::size_t>(std::max<std::int32_t>(h.m_imageBytes, 0));
                    // Half the bytes plus one more sample covers an odd count and keeps the buffer
                    // from being empty.
                    std::vector<std::uint16_t> s(bytes / 2 + 1);
                    // The results of the readers are ignored from here on: any code will do, as
                    // long as no call crashes or asks for too much memory.
                    f.ReadRawRows(path, h, s.data(), s.size() * 2);
                    LXpicture picture;
                    Name(picture, path);
                    LXimage strips;
                    std::strncpy(strips.m_name, path.utf8_str(), sizeof strips.m_name - 1);
                    f.ReadStrips(picture, h, strips);
                    LXimage developed(true);
                    std::strncpy(developed.m_name, path.utf8_str(), sizeof developed.m_name - 1);
                    // Grey and colour buffers are both given, since a flipped bit may change which
                    // of the two the header asks for.
                    developed.m_pixels = new std::uint8_t[bytes + 1];
                    developed.m_pixelBytes = static_cast<std::int32_t>(bytes + 1);
                    developed.m_colourPixels = new std::uint8_t[bytes + 1];
                    developed.m_colourBytes = static_cast<std::int32_t>(bytes + 1);
                    f.ReadDevelopedPicture(h, developed, false);
                    std::uint8_t block[64];
                    f.ReadDataStart(path, block, sizeof block);
                    // The offset may be anything up to the file's length itself, so many of these
                    // blocks reach past the end or start there.
                    f.ReadFileBlock(path, block, static_cast<std::int64_t>(rng() % (b.size() + 1)), sizeof block);
                }
                LXheader h2;
                LXtiffReader reader(path);
                const LXFileError rc2 = reader.ReadHeader(h2);
                // A flip can make one of these files count as a foreign DNG, and that result also
                // comes with a header from which samples can be read.
                if (rc2 == LXFE_OK || rc2 == LXFE_FOREIGN_DNG) {
                    std::vector<std::uint16_t> s(
                        static_cast<std::size_t>(std::max<std::int32_t>(h2.m_imageBytes, 0)) / 2 + 1);
                    reader.ReadSamples(s.data(), s.size() * 2);
                }
            }
        }
        // If the older reader had refused every file, its pixel readers would not have run and the
        // test would prove nothing, so that counts as a failure.
        return accepted > 0 ? 0 : 1;
    });
    EXPECT_EQ(outcome, 0) << "1: nothing accepted; 134: an abort";
}

} // namespace
