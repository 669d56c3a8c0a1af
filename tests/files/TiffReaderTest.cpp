// The TIFF/DNG reader: our own files back, files made by outside tools, in-place updates and
// damaged files.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include <wx/filefn.h>

#include "LXFileTestUtil.h"
#include "ground/records/LXFileSettings.h"
#include "ground/records/LXIptcMeta.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXTiffReader.h"
#include "formats/files/LXTiffWriter.h"

namespace {

// The tests write DNGs with LXtiffWriter from a picture of known header values and seeded samples,
// then read them back with LXtiffReader and compare. Some change bytes of the finished file first,
// to imitate older settings blocks or damage, and others let outside tools make or alter the file.
// A reader is used in order: ReadHeader learns the layout, then ReadSamples or ReadPicture fetches
// the pixels. Updates in place are checked by comparing the whole file before and after. The byte
// view of a record lets the tests set and check settings by offset.
template <typename T>
std::uint8_t* LXBytesOf(T& record)
{
    return reinterpret_cast<std::uint8_t*>(&record);
}

// The samples depend only on size and seed, so two pictures of the same size differ only in the
// header fields that a test changes.
struct SeededPicture {
    LXheader header;
    std::vector<std::uint16_t> samples;
    SeededPicture(int w, int h, unsigned seed = 9)
    {
        header.Init(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
        // Compression 7 makes the writer store tiles; the tests set 1 to get strips.
        header.m_compression = 7;
        header.m_params = LXNewParams();
        PMTRS_STX& p = *header.m_params;
        p.siCameraHbin = 1;
        p.siCameraVbin = 1;
        p.a2fdMatRGBmFromRGBf_Basic[0][0] = p.a2fdMatRGBmFromRGBf_Basic[1][1] = p.a2fdMatRGBmFromRGBf_Basic[2][2] = 1;
        p.a2ptypeUnitMosaic[0][1] = 1;
        p.a2ptypeUnitMosaic[1][0] = 2;
        p.a2ptypeUnitMosaic[1][1] = 3;
        // Three different values, so that a mixed-up channel would show.
        p.afdWhtPtResetRGB[0] = 2;
        p.afdWhtPtResetRGB[1] = 1;
        p.afdWhtPtResetRGB[2] = 1.5;
        p.siDevelopFlip = 2;
        // The same rotation code as siDevelopFlip in the parameter record. The file stores it as a
        // TIFF orientation: code 2 becomes 6.
        header.m_orientation = 2;
        header.m_xResolution = 11.811;
        header.m_yResolution = 11.811;
        header.m_cropX = 2;
        header.m_cropY = 4;
        // The crop must stay inside the picture: for 300 x 200 it starts at (2, 4) and measures
        // 290 x 192.
        header.m_cropWidth = static_cast<std::int16_t>(w - 10);
        header.m_cropHeight = static_cast<std::int16_t>(h - 8);
        std::strcpy(header.m_make, "Zephra");
        std::strcpy(header.m_model, "ZX 5000");
        LXfileSettings& fs = header.m_fileSettings;
        fs.versionMark = 1;
        fs.processedFormat = 3;
        fs.readWhole = 1;  // what the reader marks on a block read whole
        // A mark set by its byte offset, so that the comparison of whole records also covers bytes
        // not set through a named field.
        LXBytesOf(header.m_fileSettings)[100] = 0x5A;
        header.m_settingsSize = kLXfileSettingsSize;
        std::strcpy(header.m_exif.m_exifDateTimeDigitized, "2026:01:01 10:00:00");
        header.m_exif.m_exifIso = 400;
        header.m_exif.m_exifExposureTime = 0.02;
        LXiptcMeta meta{};
        std::strcpy(meta.m_byline, "Someone");
        std::strcpy(meta.m_keywords[0], "one");
        std::strcpy(meta.m_keywords[1], "two");
        meta.m_urgency = 4;
        // The header carries the IPTC record as a block of bytes, and m_iptcSize tells how many of
        // them count.
        std::memcpy(&header.m_iptc, &meta, sizeof(meta));
        header.m_iptcSize = sizeof(meta);
        // The cast comes before the product, so the multiplication is done in size_t and not in
        // int.
        samples.resize(static_cast<std::size_t>(w) * h);
        // The standard fixes the sequence of mt19937, so a seed gives the same picture on every
        // machine. The mask keeps 12 bits, 0 to 4095.
        std::mt19937 rng(seed);
        for (auto& s : samples)
            s = static_cast<std::uint16_t>(rng() & 0x0FFF);
    }
    // The header creates the file and the picture goes in behind it, so the order is fixed. A code
    // other than 0 from the header ends the writing and is returned. The writer is made here, so
    // header fields changed after construction still reach the file.
    LXFileError Write(const wxString& path)
    {
        LXtiffWriter w(header, samples.data(), false);
        LXFileError rc = w.WriteHeader(path);
        return rc ? rc : w.WritePicture(path, nullptr, false);
    }
};

class TiffReaderTest : public LXTempDirTest {};

TEST_F(TiffReaderTest, OwnFilesRoundTrip)
{
    for (int compression : {7, 1}) {
        SCOPED_TRACE(compression);
        SeededPicture pic(300, 200);
        pic.header.m_compression = static_cast<std::int16_t>(compression);
        const wxString path = TempPath(wxString::Format("rt%d.dng", compression));
        ASSERT_EQ(pic.Write(path), LXFE_OK);

        LXheader h;
        LXtiffReader reader(path);
        ASSERT_EQ(reader.ReadHeader(h), LXFE_OK);
        EXPECT_EQ(LXField(h.m_width), 300);
        EXPECT_EQ(LXField(h.m_height), 200);
        EXPECT_EQ(LXField(h.m_bitsPerPixel), 16);
        EXPECT_EQ(LXField(h.m_bytesPerSample), 2);
        EXPECT_EQ(LXField(h.m_samplesPerPixel), 1);
        EXPECT_EQ(LXField(h.m_compression), compression);
        EXPECT_EQ(LXField(h.m_cropX), 2);
        EXPECT_EQ(LXField(h.m_cropY), 4);
        EXPECT_EQ(LXField(h.m_cropWidth), 290);
        EXPECT_EQ(LXField(h.m_cropHeight), 192);
        EXPECT_EQ(LXField(h.m_orientation), 2);
        // The resolution passes through a rational in the file, so it is compared with a
        // tolerance.
        EXPECT_NEAR(LXField(h.m_xResolution), 11.811, 1e-5);
        EXPECT_STREQ(h.m_make, "Zephra");
        EXPECT_STREQ(h.m_model, "ZX 5000");
        EXPECT_EQ(LXField(h.m_hasParams), 1);
        ASSERT_NE(LXField(h.m_params), nullptr);
        // The whole record is compared, so a parameter lost or moved anywhere in it fails the
        // test.
        EXPECT_EQ(std::memcmp(h.m_params, pic.header.m_params, kPmtrsRecordSize), 0);
        // This can match only because the picture set readWhole itself: the reader puts 1 there
        // when the block has its full size.
        EXPECT_EQ(std::memcmp(&h.m_fileSettings, &pic.header.m_fileSettings, kLXfileSettingsSize), 0);
        EXPECT_EQ(LXField(h.m_exif.m_exifIso), 400);
        EXPECT_DOUBLE_EQ(LXField(h.m_exif.m_exifExposureTime), 0.02);
        EXPECT_STREQ(h.m_exif.m_exifDateTimeDigitized, "2026:01:01 10:00:00");
        const LXiptcMeta* meta = &h.m_iptc;
        EXPECT_STREQ(meta->m_byline, "Someone");
        EXPECT_STREQ(meta->m_keywords[1], "two");
        EXPECT_EQ(LXField(meta->m_urgency), 4);
        // Width * height * 2 bytes: 120000.
        EXPECT_EQ(LXField(h.m_imageBytes), 300 * 200 * 2);

        std::vector<std::uint16_t> samples(300 * 200);
        // A buffer one sample short is refused, and the refusal leaves the reader usable: the next
        // call with the full size succeeds.
        EXPECT_EQ(reader.ReadSamples(samples.data(), samples.size() * 2 - 2), LXFE_FILE_BUFFER);
        ASSERT_EQ(reader.ReadSamples(samples.data(), samples.size() * 2), LXFE_OK);
        EXPECT_EQ(samples, pic.samples);
    }
}

// A picture whose header marks 12-bit data in 16-bit samples: strips are shifted back on
// reading, flat fields and tiles are not.
TEST_F(TiffReaderTest, ShiftedSamplesRule)
{
    // The first two cases have the same compression and differ only in the file name, so it is the
    // name that marks a flat field here.
    struct Case {
        int compression;
        const char* name;
        bool shifted;
    };
    const Case cases[] = {{1, "strip.dng", true}, {1, "flat_strip.dng", false}, {7, "tiled.dng", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeededPicture pic(64, 40);
        pic.header.m_compression = static_cast<std::int16_t>(c.compression);
        const wxString path = TempPath(c.name);
        ASSERT_EQ(pic.Write(path), LXFE_OK);
        LXpicture picture;
        ASSERT_TRUE(LXNamePicture(picture, path));
        LXtiffReader reader(path);
        // This form also takes the picture record, which already carries the path from
        // LXNamePicture.
        ASSERT_EQ(reader.ReadHeader(picture, picture.m_header), LXFE_OK);
        // Set after the header has been read, so that this value is the one in force whatever the
        // reading left in the field.
        picture.m_header.m_shiftedSamples = 1;
        LXimage image(true);
        // The image takes its size from the header, so it is set up between reading the header and
        // reading the picture.
        ASSERT_EQ(image.SetupFromHeader(picture.m_header, false, true), 0);
        ASSERT_EQ(reader.ReadPicture(picture, image), LXFE_OK);
        // The first sample, one in the middle and the last of 2560. A sample of 0x0ABC reads as
        // 0x00AB when the shift applies and as 0x0ABC otherwise.
        for (std::size_t i : {std::size_t{0}, std::size_t{777}, pic.samples.size() - 1})
            EXPECT_EQ(image.Samples16()[i], c.shifted ? pic.samples[i] >> 4 : pic.samples[i]) << i;
    }
}

TEST_F(TiffReaderTest, ExtensionsAndDirectoryCodes)
{
    SeededPicture pic(64, 32);
    // The extension is matched without regard to case, and both the short and the long TIFF form
    // are accepted.
    for (const char* name : {"a.tiff", "b.TIF", "c.DNG"}) {
        const wxString path = TempPath(name);
        ASSERT_EQ(pic.Write(path), LXFE_OK);
        LXheader h;
        LXtiffReader r(path);
        EXPECT_EQ(r.ReadHeader(h), LXFE_OK) << name;
    }
    const wxString jpg = TempPath("x.jpg");
    // The bytes are those of a file that was just read without error, so only the extension can
    // cause the refusal.
    wxCopyFile(TempPath("a.tiff"), jpg);
    LXheader h;
    EXPECT_EQ(LXtiffReader(jpg).ReadHeader(h), LXFE_HEADER_READ);
    EXPECT_EQ(LXtiffReader(TempPath("none.dng")).ReadHeader(h), LXFE_FILE_OPEN);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        LXFileError code;
    };
    // Each file is a TIFF header of byte order, 42 and directory offset, then the entry count,
    // with one thing wrong. "Entries past the end" claims 9 entries, or 108 bytes, where 2 follow;
    // the offset 0xFF lies outside a file of 8 bytes.
    const Case cases[] = {
        {"byte order", {'X', 'X', 42, 0, 8, 0, 0, 0, 0, 0}, LXFE_FILE_TYPE},
        {"magic", {'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0}, LXFE_FILE_VERSION},
        {"empty directory", {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0}, LXFE_TAG_COUNT},
        {"short file", {'I', 'I', 42}, LXFE_HEADER_READ},
        {"directory outside the file", {'I', 'I', 42, 0, 0xFF, 0, 0, 0}, LXFE_HEADER_READ},
        {"entries past the end", {'I', 'I', 42, 0, 8, 0, 0, 0, 9, 0, 0, 1}, LXFE_HEADER_READ},
    };
    for (const Case& c : cases) {
        const wxString path = TempPath("bad.dng");
        LXWriteWholeFile(path, c.bytes);
        // A new header for every case, so nothing read from the previous file remains.
        LXheader hh;
        EXPECT_EQ(LXtiffReader(path).ReadHeader(hh), c.code) << c.name;
    }
}

TEST_F(TiffReaderTest, ForeignFilesFromOutsideTools)
{
    LX_REQUIRE_TOOL("convert");
    LX_REQUIRE_TOOL("exiftool");
    LX_REQUIRE_TOOL("tiffcp");
    // A big-endian 16-bit grey TIFF made by ImageMagick, with orientation 6.
    const wxString mm = TempPath("mm.tif");
    LXToolResult r = LXRunTool({"convert", "-size", "40x30", "gradient:black-white", "-depth", "16",
                                "-orient", "RightTop", "-define", "tiff:endian=msb", "-compress", "none",
                                std::string(mm.utf8_str())});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    LXheader h;
    LXtiffReader reader(mm);
    ASSERT_EQ(reader.ReadHeader(h), LXFE_OK);
    EXPECT_EQ(LXField(h.m_width), 40);
    EXPECT_EQ(LXField(h.m_height), 30);
    // "RightTop" is TIFF orientation 6, which maps to rotation code 2.
    EXPECT_EQ(LXField(h.m_orientation), 2);
    // The file is big-endian and the host little-endian, so every 16-bit sample has to be swapped.
    EXPECT_EQ(LXField(h.m_byteOrderDiffers), 1);
    std::vector<std::uint16_t> s(40 * 30);
    ASSERT_EQ(reader.ReadSamples(s.data(), s.size() * 2), LXFE_OK);
    // The gradient runs from black at the top to white at the bottom.
    EXPECT_LT(s[0], 2000);
    // Index 29 * 40 is the first sample of the last row.
    EXPECT_GT(s[29 * 40], 63000);
    // Both samples belong to row 0, where a vertical gradient is constant; a wrong row length
    // would make them differ.
    EXPECT_EQ(s[0], s[39]);

    // The same picture in many strips (tiffcp -r 4).
    const wxString strips = TempPath("strips.tif");
    // 30 rows in strips of 4 make 8 strips, the last with only 2 rows. The result must equal the
    // picture read before, so each strip has to land in its place.
    r = LXRunTool({"tiffcp", "-r", "4", std::string(mm.utf8_str()), std::string(strips.utf8_str())});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    LXheader hs;
    LXtiffReader sr(strips);
    ASSERT_EQ(sr.ReadHeader(hs), LXFE_OK);
    std::vector<std::uint16_t> s2(40 * 30);
    ASSERT_EQ(sr.ReadSamples(s2.data(), s2.size() * 2), LXFE_OK);
    EXPECT_EQ(s2, s);

    // Strips compressed by another program are refused by both readers, never read as samples.
    const wxString lzw = TempPath("lzw.tif");
    r = LXRunTool({"tiffcp", "-c", "lzw", std::string(mm.utf8_str()), std::string(lzw.utf8_str())});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    LXheader hz;
    LXtiffReader zr(lzw);
    // The header itself reads well and reports compression 5, which is LZW; the refusal comes only
    // when samples are asked for.
    ASSERT_EQ(zr.ReadHeader(hz), LXFE_OK);
    EXPECT_EQ(LXField(hz.m_compression), 5);
    EXPECT_EQ(zr.ReadSamples(s2.data(), s2.size() * 2), LXFE_COMPRESSION);
    LXpicture zp;
    ASSERT_TRUE(LXNamePicture(zp, lzw));
    LXtiffFile older;
    // The older reader refuses earlier, in ReadHeader, so a caller gets no header from it for such
    // a file.
    EXPECT_EQ(older.ReadHeader(zp, zp.m_header), LXFE_COMPRESSION);

    // One of our DNGs with DefaultScale added by exiftool: a DNG of other origin (15).
    SeededPicture pic(64, 32);
    const wxString dng = TempPath("scaled.dng");
    ASSERT_EQ(pic.Write(dng), LXFE_OK);
    // Without -overwrite_original, exiftool would keep a second copy of the file beside it.
    r = LXRunTool({"exiftool", "-overwrite_original", "-IFD0:DefaultScale=1 1", std::string(dng.utf8_str())});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    LXheader hd;
    LXtiffReader dr(dng);
    // This code is a notice and not a failure: the layout has been read, and ReadSamples still
    // works. The tool has rewritten the file, so the samples must be found through its own
    // offsets.
    EXPECT_EQ(dr.ReadHeader(hd), LXFE_FOREIGN_DNG);
    std::vector<std::uint16_t> s3(64 * 32);
    ASSERT_EQ(dr.ReadSamples(s3.data(), s3.size() * 2), LXFE_OK);
    EXPECT_EQ(s3, pic.samples);
}

TEST_F(TiffReaderTest, UpdateHeaderChangesOnlyItsValues)
{
    SeededPicture pic(96, 64);
    const wxString path = TempPath("upd.dng");
    ASSERT_EQ(pic.Write(path), LXFE_OK);
    const std::vector<std::uint8_t> before = LXReadWholeFile(path);

    // Same size and seed as the first picture, so only the four values set below differ.
    SeededPicture changed(96, 64);
    changed.header.m_orientation = 1;
    changed.header.m_params->siDevelopFlip = 1;
    changed.header.m_cropX = 6;
    changed.header.m_params->afdWhtPtResetRGB[2] = 1.0;
    LXtiffReader updater(path);
    ASSERT_EQ(updater.UpdateHeader(path, changed.header), LXFE_OK);
    const std::vector<std::uint8_t> after = LXReadWholeFile(path);
    // Equal sizes show that every value was written into its old place and nothing was appended.
    ASSERT_EQ(after.size(), before.size());

    LXTestTiff t;
    ASSERT_TRUE(t.Parse(after));
    // Rotation code 1 is TIFF orientation 8.
    EXPECT_EQ(t.Value(274), 8u);
    EXPECT_EQ(t.Value(50719, 0), 6u);
    // A white point value of 1.0 is stored as 0.5, so the tag holds a scaled value and not the
    // parameter itself.
    EXPECT_DOUBLE_EQ(t.Rational(50728, 2), 0.5);
    // Only the orientation field, the crop origin, the neutral and the parameter record changed.
    const std::size_t paramAt = t.Find(37407)->valuePosition;
    const std::size_t neutralAt = t.Find(50728)->valuePosition;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i] == before[i])
            continue;
        // The neutral is three rationals of 8 bytes, 24 in all. For orientation (6 to 8) and crop
        // origin (2 to 6) one byte each is enough, because in a little-endian file only the lowest
        // byte of such small numbers changes.
        const bool allowed = (i >= paramAt && i < paramAt + kPmtrsRecordSize) ||
                             (i >= neutralAt && i < neutralAt + 24) ||
                             i == t.Find(274)->valuePosition || i == t.Find(50719)->valuePosition;
        EXPECT_TRUE(allowed) << "byte " << i;
    }
    // The outside tools are a second opinion and optional: without them the comparison above still
    // decides.
    if (LXHaveTool("tiffdump")) {
        const LXToolResult d = LXRunTool({"tiffdump", std::string(path.utf8_str())});
        EXPECT_NE(d.output.find("Orientation (274) SHORT (3) 1<8>"), std::string::npos) << d.output.substr(0, 1500);
    }
    if (LXHaveTool("unprocessed_raw")) {
        const LXToolResult raw = LXRunTool({"unprocessed_raw", std::string(path.utf8_str())});
        EXPECT_EQ(raw.exitCode, 0) << raw.output;
    }
}

TEST_F(TiffReaderTest, UpdateNeverOverrunsASmallerSlot)
{
    // A file whose 37408 slot is the older 1,086-byte block: the record goes behind the file,
    // and nothing is written past the old slot's end.
    SeededPicture pic(64, 32);
    const wxString path = TempPath("old.dng");
    ASSERT_EQ(pic.Write(path), LXFE_OK);
    std::vector<std::uint8_t> bytes = LXReadWholeFile(path);
    LXTestTiff t;
    ASSERT_TRUE(t.Parse(bytes));
    const std::size_t index = static_cast<std::size_t>(std::find_if(t.tags.begin(), t.tags.end(),
                                                         [](const LXTestTag& e) { return e.tag == 37408; }) - t.tags.begin());
    // The directory starts at byte 8 with a 2-byte count, so entry n lies at 10 + 12 * n. Within
    // it the tag takes 2 bytes, the type 2, and the value count starts at byte 4.
    const std::size_t entry = 10 + 12 * index;
    // Taken before the entry is changed; this is where the old block stays even after the update
    // points the entry elsewhere.
    const std::size_t slot = t.tags[index].valuePosition;
    // 1086 is 0x043E, stored as 3E 04. Only the count shrinks: the data behind the first 1,086
    // bytes remain in the file and would reveal an overrun.
    bytes[entry + 4] = 1086 & 0xFF;
    bytes[entry + 5] = 1086 >> 8;
    LXWriteWholeFile(path, bytes);
    SeededPicture changed(64, 32);
    changed.header.m_orientation = 4;
    // 2000 bytes are more than the slot holds, so writing them in place would change what follows
    // it.
    std::memset(&changed.header.m_fileSettings, 'z', 2000);
    LXtiffReader updater(path);
    EXPECT_EQ(updater.UpdateHeader(path, changed.header), LXFE_OK);
    const std::vector<std::uint8_t> after = LXReadWholeFile(path);
    ASSERT_GT(after.size(), bytes.size());
    // The slot itself must be unchanged, and the next check covers everything from its end to the
    // old end of the file.
    EXPECT_TRUE(std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(slot), bytes.begin() + static_cast<std::ptrdiff_t>(slot + 1086),
                           after.begin() + static_cast<std::ptrdiff_t>(slot)));
    EXPECT_TRUE(std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(slot + 1086), bytes.end(),
                           after.begin() + static_cast<std::ptrdiff_t>(slot + 1086)));
    LXheader back;
    LXtiffReader reader(path);
    ASSERT_EQ(reader.ReadHeader(back), LXFE_OK);
    // Byte 1999 lies beyond the old slot, so the 'z' can only come from the record written behind
    // the file.
    EXPECT_EQ(reinterpret_cast<const char*>(&back.m_fileSettings)[1999], 'z');
}

TEST(OldFileSettings, ConvertedByTheTable)
{
    std::uint8_t old[kLXoldFileSettingsSize] = {};
    // The 7 bytes include the terminator.
    std::memcpy(old, "/pics/", 7);
    std::memset(old + 256, 'L', 255);  // no terminator before the next field: cut to 255
    // The text has 71 characters and is copied without a terminator; the zeroed array supplies it.
    // It arrives in two fields: cut to 63 characters at 4158 and whole at 4358.
    std::memcpy(old + 678, "a-very-long-folder-name-that-runs-past-sixty-four-characters-0123456789", 71);
    old[544] = 7;
    old[573] = 9;
    old[670] = 0x11;
    old[1062] = 3;
    old[1065] = 1;
    old[1064] = 2;
    old[1084] = 0;
    // Filled with 0xEE so that bytes the conversion leaves alone can be recognised. It also gives
    // the zero from old[1084] a meaning: settings[14514] is 0 only if it was really copied.
    std::vector<std::uint8_t> settings(kLXfileSettingsSize, 0xEE);
    ConvertOldFileSettings(old, settings.data());
    EXPECT_STREQ(reinterpret_cast<const char*>(&settings[0]), "/pics/");
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(&settings[2048])), 255u);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(&settings[4158])), 63u);
    EXPECT_EQ(settings[4158 + 63], 0);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(&settings[4358])), 71u);
    // 544 and 573 both move by 3584, to 4128 and 4157: the two ends of a run that is copied
    // unchanged. Other fields move by other distances, such as 670 to 4350.
    EXPECT_EQ(settings[4128], 7);
    EXPECT_EQ(settings[4157], 9);
    EXPECT_EQ(settings[4350], 0x11);
    EXPECT_EQ(settings[10382], 3);
    EXPECT_EQ(settings[4106], 1);
    EXPECT_EQ(settings[10384], 2);
    EXPECT_EQ(settings[14514], 0);
    EXPECT_EQ(settings[5000], 0xEE);  // bytes the table does not name stay
}

TEST_F(TiffReaderTest, OldSettingsBlockIsConvertedOnReading)
{
    // One of our DNGs whose 37408 entry is turned into an older 1,086-byte block.
    SeededPicture pic(64, 32);
    LXfileSettings& fs = pic.header.m_fileSettings;
    // Clears what the picture set before, since the first 1,086 bytes of this record will be taken
    // for an old block.
    std::memset(&pic.header.m_fileSettings, 0, kLXfileSettingsSize);
    // 12 characters and the terminator.
    std::memcpy(&pic.header.m_fileSettings, "/old/folder/", 13);  // lands at source offset 0
    // An offset of the old layout; the conversion moves this byte to 4106.
    LXBytesOf(pic.header.m_fileSettings)[1065] = 1;
    const wxString path = TempPath("oldset.dng");
    ASSERT_EQ(pic.Write(path), LXFE_OK);
    std::vector<std::uint8_t> bytes = LXReadWholeFile(path);
    LXTestTiff t;
    ASSERT_TRUE(t.Parse(bytes));
    std::size_t index = 0;
    // The writer has just stored this tag, so the search ends inside the directory.
    while (t.tags[index].tag != 37408)
        ++index;
    // Only the value count is changed, to 0x043E. The smaller size is what makes the reader
    // convert the block instead of copying it.
    bytes[10 + 12 * index + 4] = 1086 & 0xFF;
    bytes[10 + 12 * index + 5] = 1086 >> 8;
    LXWriteWholeFile(path, bytes);
    LXheader h;
    ASSERT_EQ(LXtiffReader(path).ReadHeader(h), LXFE_OK);
    const LXfileSettings& back = h.m_fileSettings;
    EXPECT_STREQ(reinterpret_cast<const char*>(&h.m_fileSettings), "/old/folder/");
    EXPECT_EQ(LXBytesOf(h.m_fileSettings)[4106], 1);
    // A converted block is not marked as read whole, unlike one of full size.
    EXPECT_EQ(back.readWhole, 0);
    EXPECT_EQ(back.versionMark, 1);  // converted blocks carry no version mark: fixed up
    // The header reports the size after conversion, not the 1,086 bytes found in the file.
    EXPECT_EQ(LXField(h.m_settingsSize), static_cast<std::int32_t>(kLXfileSettingsSize));
    (void)fs;
}

TEST_F(TiffReaderTest, DamagedFilesNeverCrash)
{
    // Our tiled and strip DNGs, cut short and bit-flipped, through this reader and through the
    // older strip reader with its pixel readers.
    for (int compression : {7, 1}) {
        SCOPED_TRACE(compression);
        SeededPicture pic(300, 100);
        pic.header.m_compression = static_cast<std::int16_t>(compression);
        const wxString good = TempPath("good.dng");
        ASSERT_EQ(pic.Write(good), LXFE_OK);
        const std::vector<std::uint8_t> bytes = LXReadWholeFile(good);
        // In a limited address space, with no single allocation above the bound: a code,
        // never an abort.
        const int outcome = LXRunWithAddressLimit(kLXtestAddressLimit, [&] {
            // Damaged sizes must not lead to huge requests for memory, so this watches each
            // allocation in addition to the limit on the total.
            LXAllocationWatch watch(kLXtestLargestAllocation);
            // The fixed seed repeats the same damage in every run, so a failing round can be found
            // again.
            std::mt19937 rng(77);
            const wxString path = TempPath("fuzz.dng");
            int decoded = 0;
            // Rounds go in threes: the first kind cuts the file, the second flips bits in the
            // first 2000 bytes, the third flips them anywhere.
            for (int round = 0; round < 300; ++round) {
                std::vector<std::uint8_t> b = bytes;
                if (round % 3 == 0) {
                    // The remainder is below the old size, so the file always gets shorter and may
                    // even become empty.
                    b.resize(rng() % b.size());
                } else {
                    const int flips = 1 + static_cast<int>(rng() % 8);
                    // Flip bits mostly in the directory and tag data, sometimes in the tiles.
                    for (int f = 0; f < flips; ++f) {
                        const std::size_t limit = round % 3 == 1 ? std::min<std::size_t>(b.size(), 2000) : b.size();
                        // Exactly one bit of the byte is flipped; a flip that hits the same bit
                        // twice undoes itself.
                        b[rng() % limit] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
                    }
                }
                LXWriteWholeFile(path, b);
                LXheader h;
                LXtiffReader r(path);
                const LXFileError rc = r.ReadHeader(h);
                // A DNG of other origin still has readable samples, so it goes on like a success.
                if (rc == LXFE_OK || rc == LXFE_FOREIGN_DNG) {
                    // The size comes from a damaged header and may be negative, so it is raised to
                    // 0. The extra sample covers an odd byte count and keeps the buffer from being
                    // empty.
                    std::vector<std::uint16_t> s(static_cast<std::size_t>(std::max<std::int32_t>(h.m_imageBytes, 0)) / 2 + 1);
                    const LXFileError pr = r.ReadSamples(s.data(), s.size() * 2);
                    decoded += pr == LXFE_OK;
                }
                LXpicture picture;
                std::strncpy(picture.m_path, path.utf8_str(), sizeof picture.m_path - 1);
                LXimage services;
                // The general entry point gets the same file. Its result is ignored, as with the
                // readers below: whatever code comes back, the process only has to survive.
                LXFile(wxEmptyString, wxEmptyString, wxEmptyString, 0, 0, 0).ReadPicture(&picture, &services);
                LXtiffFile older;
                LXheader ho;
                // The older reader's pixel functions run only after its header reading succeeded,
                // since they take their layout from ho.
                if (older.ReadHeader(picture, ho) == LXFE_OK) {
                    const std::size_t n = static_cast<std::size_t>(std::max<std::int32_t>(ho.m_imageBytes, 0));
                    std::vector<std::uint16_t> s(n / 2 + 1);
                    older.ReadRawRows(path, ho, s.data(), s.size() * 2);
                    LXimage image;
                    std::strncpy(image.m_name, path.utf8_str(), sizeof image.m_name - 1);
                    older.ReadStrips(picture, ho, image);
                    std::uint8_t start[32];
                    older.ReadDataStart(path, start, sizeof start);
                }
            }
            // If no round decoded, the damage stopped every file at the header and the pixel code
            // was never tried, so that counts as a failure.
            return decoded > 0 ? 0 : 1;
        });
        // 134 is 128 plus 6, the number of SIGABRT, in the usual form of an exit status after a
        // signal.
        EXPECT_EQ(outcome, 0) << "1: nothing decoded; 134: an abort";
    }
}

}  // namespace
