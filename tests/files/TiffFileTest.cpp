// The base file object and the result codes of the image-file layer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <lcms2.h>
#include <wx/filefn.h>

#include "LXFileTestUtil.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFileError.h"
#include "formats/files/LXFile_Tiff.h"

namespace {

// The tests drive the base file object through real files in a temporary folder, then through byte
// blocks built in memory. A stream goes through Open, the read or write calls and CloseWith, whose
// result code is what a caller finally sees. The value and Exif tests open no file: byte order is
// state of the object itself, set by SetByteOrder and used by the Get, Swap and parse calls.
// ExifBuilder lays out a directory in either byte order and ParseExifIfd reads it back. The
// profile reader and the error messages are tested at the end.
class TiffFileTest : public LXTempDirTest {};

// The fatal assertions need a function that returns void, and they leave only this helper: the
// calling test goes on after a failure here.
void WriteBytes(const wxString& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.fn_str(), "wb");
    ASSERT_NE(f, nullptr);
    // An empty vector may hand out a null pointer, so fwrite is left out; fopen alone has already
    // made the empty file.
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
}

TEST_F(TiffFileTest, OpenReadAndWritePrimitives)
{
    LXtiffFile f;
    EXPECT_FALSE(f.Open("", true, 0));
    EXPECT_EQ(LXField(f.m_file), nullptr);
    EXPECT_FALSE(f.Open(TempPath("missing.tif"), true, 0));
    EXPECT_EQ(LXField(f.m_file), nullptr);

    const wxString path = TempPath("a.bin");
    WriteBytes(path, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // Starts at -1 so that a size set by Open can be told from a variable left untouched.
    std::int32_t size = -1;
    ASSERT_TRUE(f.Open(path, true, 0, &size));
    EXPECT_EQ(size, 10);
    EXPECT_EQ(f.Tell(), 0);  // put back at the start
    std::uint8_t buf[16] = {};
    // A length of zero counts as a failed read, and so does a null destination.
    EXPECT_FALSE(f.Read(buf, 0));
    EXPECT_FALSE(f.ReadAt(0, nullptr, 4));
    EXPECT_FALSE(f.ReadAt(2, buf, 0));
    // Offsets count from 0: bytes 6 to 9 hold 7, 8, 9 and 10, so this read ends exactly at the end
    // of the file.
    EXPECT_TRUE(f.ReadAt(6, buf, 4));
    EXPECT_EQ(buf[0], 7);
    EXPECT_EQ(buf[3], 10);
    EXPECT_FALSE(f.ReadAt(8, buf, 4));  // only 2 bytes left
    EXPECT_FALSE(f.Write(buf, 1));      // read-only stream
    EXPECT_EQ(f.CloseWith(LXFE_OK), LXFE_OK);
    EXPECT_EQ(LXField(f.m_file), nullptr);

    // r+b writes in place; a+b appends.
    ASSERT_TRUE(f.Open(path, false, 2));
    const std::uint8_t patch[2] = {0xAA, 0xBB};
    // A write of no bytes reports failure too, yet the stream stays usable for the next call.
    EXPECT_FALSE(f.Write(patch, 0));
    EXPECT_TRUE(f.WriteAt(1, patch, 2));
    EXPECT_EQ(f.CloseWith(LXFE_OK), LXFE_OK);
    // Mode 1 writes at the end without any seek, so the file grows from 10 to 12 bytes and the
    // patch at offset 1 stays.
    ASSERT_TRUE(f.Open(path, false, 1));
    EXPECT_TRUE(f.Write(patch, 2));
    EXPECT_EQ(f.CloseWith(LXFE_OK), LXFE_OK);
    ASSERT_TRUE(f.Open(path, true, 0, &size));
    EXPECT_EQ(size, 12);
    ASSERT_TRUE(f.ReadAt(0, buf, 12));
    const std::uint8_t expected[12] = {1, 0xAA, 0xBB, 4, 5, 6, 7, 8, 9, 10, 0xAA, 0xBB};
    EXPECT_EQ(std::memcmp(buf, expected, 12), 0);
}

TEST_F(TiffFileTest, FailedWritesAreReportedAndPartialNewFilesRemoved)
{
    // A device that is always full: the buffered write seems to succeed, the flush fails, and
    // the close reports the code instead of success.
    if (wxFileExists("/dev/full")) {
        LXtiffFile f;
        // Mode 2 opens the device in place. A file opened as new is removed when it ends in
        // failure, as the second half of this test shows.
        ASSERT_TRUE(f.Open("/dev/full", false, 2));
        std::vector<std::uint8_t> data(100, 1);
        // The result is left unchecked because 100 bytes normally just sit in the stdio buffer;
        // the code at the close is what counts.
        f.Write(data.data(), data.size());
        // The second argument is the code to return when the close itself fails after a success so
        // far. Without it the code is LXFE_PICTURE_WRITE, as the next close shows.
        EXPECT_EQ(f.CloseWith(LXFE_OK, LXFE_HEADER_WRITE), LXFE_HEADER_WRITE);
        // One MiB is far more than a usual stdio buffer, so the write reaches the device and fails
        // at once.
        std::vector<std::uint8_t> big(1 << 20, 1);
        ASSERT_TRUE(f.Open("/dev/full", false, 2));
        EXPECT_FALSE(f.Write(big.data(), big.size()));
        EXPECT_EQ(f.CloseWith(LXFE_OK), LXFE_PICTURE_WRITE);
    }

    // A new file that ends in failure is removed; an existing file opened in place is kept.
    const wxString path = TempPath("new.dng");
    {
        LXtiffFile f;
        ASSERT_TRUE(f.Open(path, false, 0));
        // The literal's own zero is the fourth byte, so this is a complete little-endian TIFF
        // mark: 'I', 'I', 42, 0.
        EXPECT_TRUE(f.Write("II*\0", 4));
        EXPECT_EQ(f.CloseWith(LXFE_PICTURE_WRITE), LXFE_PICTURE_WRITE);
        EXPECT_FALSE(wxFileExists(path));
    }
    WriteBytes(path, {1, 2, 3});
    {
        LXtiffFile f;
        ASSERT_TRUE(f.Open(path, false, 2));
        EXPECT_EQ(f.CloseWith(LXFE_HEADER_WRITE), LXFE_HEADER_WRITE);
        EXPECT_TRUE(wxFileExists(path));
    }
}

TEST(TiffFileValues, RationalsByteOrderAndSwapping)
{
    // 7/9 is a value that no conversion here yields, so finding it afterwards means that the
    // record was not touched.
    LXrational r{7, 9};
    // The denominator is fixed at 100000: 1.5 becomes 150000/100000.
    LXtiffFile::SetRational(1.5, r);
    EXPECT_EQ(r.numerator, 150000u);
    EXPECT_EQ(r.denominator, 100000u);
    // Zero, negative numbers and NaN are not converted, and the record keeps what it had.
    for (double x : {0.0, -2.0, std::nan("")}) {
        LXrational u{7, 9};
        LXtiffFile::SetRational(x, u);
        EXPECT_EQ(u.numerator, 7u);
        EXPECT_EQ(u.denominator, 9u);
    }
    // 0.000123456 * 100000 is 12.3456, of which 12 is kept; read back it gives 0.00012.
    LXtiffFile::SetRational(0.000123456, r);
    EXPECT_EQ(r.numerator, 12u);  // five decimals, truncated
    // A zero denominator gives 0 instead of a division by zero.
    EXPECT_EQ(LXtiffFile::RationalValue(5, 0), 0.0);
    EXPECT_EQ(LXtiffFile::RationalValue(5, 2), 2.5);

    LXtiffFile f;
    const std::uint8_t ii[2] = {'I', 'I'}, mm[2] = {'M', 'M'}, bad[2] = {'I', 'M'};
    ASSERT_TRUE(f.SetByteOrder(ii));
    // The swap flag is relative to the host: "II" needs no swapping on the little-endian machine
    // that this test expects.
    EXPECT_FALSE(f.m_swap);
    std::uint16_t v16 = 0x0102;
    EXPECT_EQ(f.Swap16(v16), 0x0102);
    ASSERT_TRUE(f.SetByteOrder(mm));
    EXPECT_TRUE(f.m_swap);
    EXPECT_EQ(LXField(f.m_order), 2);
    // Swap16 changes its argument in place and also returns it, which is why v16 itself is checked
    // next. A second call would turn it back.
    EXPECT_EQ(f.Swap16(v16), 0x0201);
    EXPECT_EQ(v16, 0x0201);
    std::uint32_t v32 = 0x01020304;
    EXPECT_EQ(f.Swap32(v32), 0x04030201u);
    const std::uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
    // Get16 and Get32 take raw file bytes and apply the order set above: under "MM" the first byte
    // is the highest.
    EXPECT_EQ(f.Get16(bytes), 0x1234);
    EXPECT_EQ(f.Get32(bytes), 0x12345678u);
    EXPECT_FALSE(f.SetByteOrder(bad));
}

// Builds an APP1 payload "Exif\0\0" + TIFF header + one directory at TIFF offset 8.
class ExifBuilder {
public:
    explicit ExifBuilder(bool bigEndian) : m_big(bigEndian) {}
    // Type and count are written as given and not checked against data; only the length of data
    // decides where the value is placed.
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count;
        std::vector<std::uint8_t> data;  // value bytes in file order
    };
    void Add(const Entry& e) { m_entries.push_back(e); }
    // Follows m_big in spite of its name: 200 gives 00 C8 in a big-endian block and C8 00 in a
    // little-endian one.
    std::vector<std::uint8_t> Be16(unsigned v) const
    {
        return m_big ? std::vector<std::uint8_t>{std::uint8_t(v >> 8), std::uint8_t(v)}
                     : std::vector<std::uint8_t>{std::uint8_t(v), std::uint8_t(v >> 8)};
    }
    std::vector<std::uint8_t> Be32(std::uint32_t v) const
    {
        std::vector<std::uint8_t> b = {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
        if (!m_big)
            std::reverse(b.begin(), b.end());
        return b;
    }
    // Entries keep the order in which they were added and are not sorted by tag, so a parser fed
    // with this must not rely on ascending tags.
    std::vector<std::uint8_t> Build() const
    {
        std::vector<std::uint8_t> out = {'E', 'x', 'i', 'f', 0, 0};
        auto add = [&](const std::vector<std::uint8_t>& b) { out.insert(out.end(), b.begin(), b.end()); };
        add(m_big ? std::vector<std::uint8_t>{'M', 'M'} : std::vector<std::uint8_t>{'I', 'I'});
        add(Be16(42));
        add(Be32(8));
        add(Be16(static_cast<unsigned>(m_entries.size())));
        // Longer values start behind the 8-byte header, the 2-byte count, 12 bytes for each entry
        // and the 4-byte link: 134 for ten entries. Offsets count from the TIFF header, so byte
        // 134 is out[140].
        std::uint32_t dataOffset = 8 + 2 + 12 * static_cast<std::uint32_t>(m_entries.size()) + 4;
        std::vector<std::uint8_t> tail;
        for (const Entry& e : m_entries) {
            add(Be16(e.tag));
            add(Be16(e.type));
            add(Be32(e.count));
            // TIFF keeps values of up to 4 bytes in the entry itself, left-aligned and here padded
            // with zeros.
            if (e.data.size() <= 4) {
                std::vector<std::uint8_t> v = e.data;
                v.resize(4, 0);
                add(v);
            } else {
                // The offset must be taken before the data are appended, while the tail's size
                // still marks where this value will begin.
                add(Be32(dataOffset + static_cast<std::uint32_t>(tail.size())));
                tail.insert(tail.end(), e.data.begin(), e.data.end());
            }
        }
        add(Be32(0));
        add(tail);
        return out;
    }

private:
    bool m_big;
    std::vector<Entry> m_entries;
};

TEST(TiffFileExif, ParsesDirectoriesOfBothByteOrders)
{
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        ExifBuilder b(big);
        auto cat = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& c) {
            a.insert(a.end(), c.begin(), c.end());
            return a;
        };
        b.Add({34855, 3, 1, b.Be16(200)});
        b.Add({40962, 4, 1, b.Be32(4000)});
        b.Add({40963, 3, 1, b.Be16(3000)});
        b.Add({41495, 3, 1, b.Be16(2)});
        b.Add({33434, 5, 1, cat(b.Be32(1), b.Be32(125))});
        b.Add({33437, 5, 1, cat(b.Be32(56), b.Be32(0))});  // zero denominator reads 0
        // 1056/10 is 105.6; the field holds a whole number and the fraction is dropped, giving
        // 105.
        b.Add({37386, 5, 1, cat(b.Be32(1056), b.Be32(10))});
        b.Add({36867, 2, 20, {'2', '0', '2', '6', ':', '0', '1', ':', '0', '2', ' ', '0', '3', ':', '0', '4', ':', '0', '5', 0}});
        b.Add({37521, 2, 3, {'4', '2', 0}});  // held in the entry itself
        // The leading zeros must not make the number octal: the text is read as decimal 1234.
        b.Add({42016, 2, 8, {'0', '0', '0', '1', '2', '3', '4', 0}});
        const std::vector<std::uint8_t> block = b.Build();

        LXtiffFile f;
        // The "II" or "MM" mark follows the 6 bytes of "Exif\0\0". It has to be set before
        // parsing, since the parser reads all numbers in this order.
        f.SetByteOrder(block.data() + 6);
        LXheader::ExifBlock exif{};
        // The start is the first entry, behind the Exif mark (6), the TIFF header (8) and the
        // entry count (2); the caller passes the count itself.
        ASSERT_TRUE(f.ParseExifIfd(10, exif, block.data(), block.size(), 6 + 8 + 2));
        EXPECT_EQ(LXField(exif.m_exifIso), 200);
        EXPECT_EQ(LXField(exif.m_exifPixelX), 4000);
        EXPECT_EQ(LXField(exif.m_exifPixelY), 3000);
        // One tag, 41495, fills both sensing method fields.
        EXPECT_EQ(LXField(exif.m_exifSensingMethod), 2);
        EXPECT_EQ(LXField(exif.m_exifSensingMethod2), 2);
        EXPECT_DOUBLE_EQ(LXField(exif.m_exifExposureTime), 1.0 / 125);
        EXPECT_EQ(LXField(exif.m_exifFNumber), 0.0);
        EXPECT_EQ(LXField(exif.m_exifFocalLength), 105);
        EXPECT_STREQ(exif.m_exifDateTimeOriginal, "2026:01:02 03:04:05");
        EXPECT_STREQ(exif.m_exifSubSecOriginal, "42");
        EXPECT_EQ(LXField(exif.m_exifUniqueId), 1234);
    }
}

TEST(TiffFileExif, OffsetsAndCountsAreCheckedAgainstTheBlock)
{
    ExifBuilder b(false);
    std::vector<std::uint8_t> longText(3000, 'x');
    longText.back() = 0;
    b.Add({34852, 2, 3000, longText});
    b.Add({34855, 3, 1, b.Be16(400)});
    b.Add({36868, 2, 20, std::vector<std::uint8_t>(20, '7')});  // no terminator in the file
    std::vector<std::uint8_t> block = b.Build();
    // No byte order is set here: a new object reads little-endian, which matches the block.
    LXtiffFile f;
    LXheader::ExifBlock exif{};
    ASSERT_TRUE(f.ParseExifIfd(3, exif, block.data(), block.size(), 16));
    EXPECT_EQ(std::strlen(exif.m_exifSpectralLighting), sizeof(exif.m_exifSpectralLighting) - 1);  // cut to the field
    // All 20 bytes are '7', so the last one gives way to the terminator and 19 characters remain.
    EXPECT_EQ(std::strlen(exif.m_exifDateTimeDigitized), 19u);
    EXPECT_EQ(LXField(exif.m_exifIso), 400);

    // An entry whose data lie beyond the block is skipped; the others are still read.
    block[16 + 8] = 0xF0;
    // Bytes 8 to 11 of an entry hold its offset. The low two become 0xFFF0, or 65520, far past a
    // block of 3076 bytes.
    block[16 + 9] = 0xFF;
    LXheader::ExifBlock exif2{};
    ASSERT_TRUE(f.ParseExifIfd(3, exif2, block.data(), block.size(), 16));
    EXPECT_EQ(exif2.m_exifSpectralLighting[0], 0);
    EXPECT_EQ(LXField(exif2.m_exifIso), 400);

    // An entry count that runs past the block, or a start outside it, reads nothing.
    EXPECT_FALSE(f.ParseExifIfd(500, exif2, block.data(), block.size(), 16));
    EXPECT_FALSE(f.ParseExifIfd(1, exif2, block.data(), block.size(), block.size() + 4));
    // With a length of 20 only 4 bytes remain from offset 16, less than one 12-byte entry.
    EXPECT_FALSE(f.ParseExifIfd(1, exif2, block.data(), 20, 16));
    // No entries means nothing to read, which is a success even without a block.
    EXPECT_TRUE(f.ParseExifIfd(0, exif2, nullptr, 0, 0));
}

TEST_F(TiffFileTest, ReadsIccProfiles)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsUInt32Number n = 0;
    // The first call, without a buffer, only asks for the length; the second fills the buffer.
    ASSERT_TRUE(cmsSaveProfileToMem(srgb, nullptr, &n));
    std::vector<std::uint8_t> bytes(n);
    ASSERT_TRUE(cmsSaveProfileToMem(srgb, bytes.data(), &n));
    cmsCloseProfile(srgb);
    const wxString path = TempPath("srgb.icc");
    WriteBytes(path, bytes);

    std::int32_t size = -1;
    std::uint8_t header[24] = {};
    std::vector<std::uint8_t> profile;
    ASSERT_EQ(ReadIccProfileFile(path, size, header, &profile, true), 0);
    EXPECT_EQ(size, static_cast<std::int32_t>(n));
    EXPECT_EQ(profile, bytes);
    // An ICC header has the colour space at byte 16, so the 24 bytes handed back begin at profile
    // byte 12.
    EXPECT_EQ(std::memcmp(header + 4, "RGB XYZ ", 8), 0);  // colour space and connection space

    size = -1;
    // Both outputs may be null when only the size is wanted.
    EXPECT_EQ(ReadIccProfileFile(path, size, nullptr, nullptr, false), 0);
    EXPECT_EQ(size, static_cast<std::int32_t>(n));

    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    // Bytes 0 to 3 of a profile are its big-endian size and byte 36 starts the "acsp" signature.
    // 0x7F in byte 0 claims about 2 GB, while 20 is less than the 128-byte header.
    const Case cases[] = {
        {"no acsp signature", [](std::vector<std::uint8_t>& b) { b[36] = 'x'; }},
        {"size beyond the file", [](std::vector<std::uint8_t>& b) { b[0] = 0x7F; }},
        {"size below the header", [](std::vector<std::uint8_t>& b) { b[0] = b[1] = b[2] = 0; b[3] = 20; }},
        {"file shorter than the header", [](std::vector<std::uint8_t>& b) { b.resize(30); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> damaged = bytes;
        c.damage(damaged);
        WriteBytes(path, damaged);
        // Stale values go in, so the size of 0 afterwards shows that a failure resets it.
        size = -1;
        profile.assign(5, 1);
        EXPECT_EQ(ReadIccProfileFile(path, size, header, &profile, true), -1);
        EXPECT_EQ(size, 0);
    }
    EXPECT_EQ(ReadIccProfileFile(TempPath("none.icc"), size, nullptr, nullptr, false), -1);
}

TEST_F(TiffFileTest, ErrorMessages)
{
    EXPECT_EQ(LXFileErrorMessage(LXFE_DISK_SPACE, "/p/a.dng"), "Not enough diskspace(/p/a.dng)");
    EXPECT_EQ(LXFileErrorText(LXFE_FILE_ZEPH), "Zeph-data error");
    EXPECT_EQ(LXFileErrorText(LXFE_FILE_OPEN), "Error on opening");
    EXPECT_EQ(LXFileErrorName(LXFE_FILE_OPEN), "File Open");
    EXPECT_EQ(LXFileErrorText(LXFE_FILE_EXISTS), "File already exists");

    struct Case {
        LXFileError code;
        bool shown;
    };
    // 15 is no failure; 0 is success. Codes without a message in older files (3, 11, 16, 47,
    // 100) are failures that the user must see.
    const Case cases[] = {{0, false},  {15, false}, {14, false}, {46, true}, {10, true}, {3, true},
                          {11, true},  {16, true},  {47, true},  {100, true}, {12, false}};
    for (const Case& c : cases) {
        m_dialogs.Clear();
        ShowFileError(c.code, "Error Message", "x.tif");
        // Fatal on purpose: with no recorded request, the index 0 below would be out of range.
        ASSERT_EQ(m_dialogs.Requests().size(), c.shown ? 1u : 0u) << c.code;
        if (c.shown) {
            EXPECT_EQ(m_dialogs.Requests()[0].caption, "Error Message");
            EXPECT_EQ(m_dialogs.Requests()[0].text, LXFileErrorText(c.code) + "(x.tif)");
            // The style is a set of flags, so only the wxOK bit is tested and an icon flag may be
            // there too.
            EXPECT_TRUE(m_dialogs.Requests()[0].style & wxOK);
        }
    }
}

}  // namespace
