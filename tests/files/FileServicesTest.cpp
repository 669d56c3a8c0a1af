// The file services, code by code, with the free-space and memory queries injected.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <functional>

#include "LXFileTestUtil.h"
#include "ground/records/LXDates.h"
#include "ground/records/LXIptcMeta.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXTiffReader.h"
#include "ground/platform/LXSystem.h"

namespace {

// Writes small made-up pictures into a temporary folder with the file services, reads them back
// and compares return codes, header fields, sizes and bytes. The helpers prepare the input:
// SetPicturePath names the file a picture record stands for, while MakeDng and MakeDeveloped write
// a raw or a developed file that a test then reads by that path. A provider set through
// LXSetFreeDiskProvider decides how much disk space the writers see, so it must be set before the
// write it is meant for. Buffer sizes and free space are tried one byte below the limit and again
// exactly at it.
class FileServicesTest : public LXTempDirTest {
protected:
    LXFile Services() { return LXFile(m_root, m_root, m_root, 128, 640, 0); }
    // Copies the path, the name and the extension as UTF-8 into the picture's fixed arrays; for
    // "dark.tif" the extension is "tif", without the dot. Each array is zeroed first and filled to
    // at most its size less one, so the text stays terminated and a longer one is cut. The
    // picture's header is left alone.
    void SetPicturePath(LXpicture& p, const wxString& path)
    {
        const std::string s(path.utf8_str());
        std::memset(p.m_path, 0, sizeof(p.m_path));
        std::memcpy(p.m_path, s.data(), std::min(s.size(), sizeof(p.m_path) - 1));
        const std::string name(wxFileName(path).GetFullName().utf8_str());
        std::memset(p.m_fileName, 0, sizeof(p.m_fileName));
        std::memcpy(p.m_fileName, name.data(), std::min(name.size(), sizeof(p.m_fileName) - 1));
        const std::string ext(wxFileName(path).GetExt().utf8_str());
        std::memset(p.m_extension, 0, sizeof(p.m_extension));
        std::memcpy(p.m_extension, ext.data(), std::min(ext.size(), sizeof(p.m_extension) - 1));
    }
    // A raw DNG of w x h with samples 0x0FF0 written through WriteDng.
    void MakeDng(const wxString& path, int w, int h)
    {
        LXheader header;
        header.Init(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
        header.m_compression = 7;
        // The parameter block must be in place before the next lines write through m_params.
        header.m_params = LXNewParams();
        header.m_params->siCameraHbin = header.m_params->siCameraVbin = 1;
        header.m_params->a2ptypeUnitMosaic[1][1] = 3;
        LXimage image(true);
        // A failed ASSERT returns from this helper only, not from the test that called it, and it
        // needs a function returning void; callers therefore check their own results as well.
        ASSERT_EQ(image.SetupFromHeader(header, false, true), 0);
        for (int i = 0; i < w * h; ++i)
            image.Samples16()[i] = 0x0FF0;
        ASSERT_EQ(WriteDng(path, &image, &header), LXFE_OK);
    }
    // A developed picture of w x h: kind 1 (grey) or 2/8 (RGB/LAB), bits per pixel, distinct
    // bytes in every pixel, written as strip TIFF. The image keeps what was written.
    void MakeDeveloped(const wxString& path, LXheader& h, LXimage& image, int kind, int bits, int w, int h2)
    {
        // Grey has one sample per pixel and any other kind three; the sizes below follow from
        // that. For 48 bits and three samples, 48 / 3 / 8 gives 2 bytes per sample, and 300 x 7
        // pixels take 300 * 7 * 6 = 12600 bytes.
        const int spp = kind == 1 ? 1 : 3;
        h.Init(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h2));
        h.m_kind = static_cast<std::int16_t>(kind);
        h.m_samplesPerPixel = static_cast<std::int16_t>(spp);
        h.m_bitsPerPixel = static_cast<std::int16_t>(bits);
        h.m_bytesPerSample = static_cast<std::int16_t>(bits / spp / 8);
        h.m_imageBytes = w * h2 * (bits / 8);
        ASSERT_EQ(image.SetupFromHeaderPlanes(h, false, true), 0);
        // Grey pictures live in m_pixels and colour ones in m_colourPixels, each with its own byte
        // count, so both pointer and length have to be picked by the sample count.
        std::uint8_t* data = spp == 1 ? image.m_pixels : image.m_colourPixels;
        const std::int32_t bytes = spp == 1 ? image.m_pixelBytes : image.m_colourBytes;
        // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while
        // byte 256 is 1792 + 1, cut to 1. Rows read from a wrong offset would therefore not match.
        for (std::int32_t i = 0; i < bytes; ++i)
            data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        LXFile services = Services();
        // The caller's own header is passed, so after the call it also tells where the pixels
        // start in the file; LabPictures uses its m_dataOffset for that.
        ASSERT_EQ(services.WriteTiff(path, &h, &image), LXFE_OK);
    }
};

// Runs three writers against a disk that is one byte too small, then one of them against a disk
// that just suffices, and last goes through the calls with missing arguments and their codes.
TEST_F(FileServicesTest, FreeSpaceIsCheckedBeforeAnyFileIsMade)
{
    LXheader header;
    header.Init(100, 50);
    header.m_params = LXNewParams();
    LXimage image(true);
    ASSERT_EQ(image.SetupFromHeader(header, false, true), 0);
    // The writers ask for twice the image bytes. Reporting one byte less must refuse the write,
    // and reporting exactly this number, further down, must let it pass.
    const std::uint64_t needed = 2ull * header.m_imageBytes;
    LXSetFreeDiskProvider([&](const wxString&) { return needed - 1; });
    LXFile services = Services();
    // Wraps writers with different parameters into one signature that takes only the path, so the
    // loop can put the same demands on each.
    struct Case {
        const char* name;
        std::function<LXFileError(const wxString&)> write;
    };
    const Case cases[] = {
        {"dng", [&](const wxString& p) { return WriteDng(p, &image, &header); }},
        {"tiff", [&](const wxString& p) { return services.WriteTiff(p, &header, &image); }},
        {"jpeg", [&](const wxString& p) { return services.WriteJpeg(p, &header, &image, 10, false); }},
    };
    for (const Case& c : cases) {
        const wxString path = TempPath(wxString("x.") + c.name);
        EXPECT_EQ(c.write(path), LXFE_DISK_SPACE) << c.name;
        EXPECT_FALSE(wxFileExists(path)) << c.name;
        // The folder "missing" does not exist, yet the answer is still the disk space code and not
        // one about opening: the space is checked before the path is used.
        EXPECT_EQ(c.write(TempPath(wxString("missing/y.") + c.name)), LXFE_DISK_SPACE) << c.name;
    }
    LXSetFreeDiskProvider([&](const wxString&) { return needed; });
    EXPECT_EQ(WriteDng(TempPath("ok.dng"), &image, &header), LXFE_OK);
    // Missing arguments: 6 before anything is touched.
    EXPECT_EQ(WriteDng(TempPath("n.dng"), nullptr, &header), LXFE_FILE_BUFFER);
    EXPECT_EQ(services.WriteTiff("", &header, &image), LXFE_FILE_BUFFER);
    EXPECT_EQ(services.WriteJpeg(TempPath("n.jpg"), nullptr, &image, 10, false), LXFE_FILE_BUFFER);
    EXPECT_EQ(services.ReadPicture(nullptr, &image), LXFE_FILE_BUFFER);
    EXPECT_EQ(services.ReadJpeg(nullptr, &image, false), LXFE_FILE_BUFFER);
    EXPECT_EQ(services.UpdateHeader(nullptr), LXFE_FILE_BUFFER);
    EXPECT_EQ(services.SaveZephParam(nullptr), LXFE_FILE_BUFFER);
    EXPECT_EQ(UpdateFileHeader("", &header), LXFE_FILE_BUFFER);
    EXPECT_EQ(CheckHeaderDifferences(nullptr), LXFE_FILE_BUFFER);
    // This picture never gets a path, so the calls below that are given it have no file to work
    // on.
    LXpicture empty;
    EXPECT_EQ(ReadHeaderOnly(&empty, &header), LXFE_FILE_BUFFER);
    std::uint16_t word = 0;
    EXPECT_EQ(services.ReadHeader(nullptr, &header), LXFE_FILE_BUFFER);
    // A picture without a path and without a separate header gives the header code here, unlike
    // the null picture one line up.
    EXPECT_EQ(services.ReadHeader(&empty, nullptr), LXFE_HEADER_READ);
    EXPECT_EQ(services.ReadRawData(nullptr, &word, 2), LXFE_FILE_BUFFER);
    EXPECT_EQ(services.ReadRawData(&empty, nullptr, 2), LXFE_FILE_BUFFER);
    EXPECT_EQ(services.ReadDeveloped(&empty, nullptr, false), LXFE_FILE_BUFFER);
    // A byte count of zero is refused just like missing samples.
    EXPECT_EQ(services.WriteRawData(&empty, &word, 0), LXFE_FILE_BUFFER);
    EXPECT_EQ(services.WriteRawData(&empty, nullptr, 2), LXFE_FILE_BUFFER);
    EXPECT_EQ(services.WriteRawWithView(&empty, &word, 2, nullptr), LXFE_FILE_BUFFER);
    EXPECT_EQ(ReadLabPicture(TempPath("x.tif"), nullptr), LXFE_FILE_BUFFER);
    EXPECT_EQ(ReadPictureFile("", &image), LXFE_FILE_BUFFER);
    // An empty name counts as a missing argument, while a name without a file behind it is a
    // failure to open; callers can tell the two apart.
    EXPECT_EQ(ReadFileHeader(""), LXFE_FILE_BUFFER);
    EXPECT_EQ(ReadFileHeader(TempPath("missing.tif")), LXFE_FILE_OPEN);
}

// Dark frames and gain maps: written without a free-space check, with the time of writing, and
// read back sample for sample into a buffer that must hold them.
TEST_F(FileServicesTest, CalibrationFramesRoundTrip)
{
    constexpr int w = 100, h = 50;
    std::vector<std::uint16_t> samples(w * h);
    // 977 is odd, so the 5000 values stay distinct even after being cut to 16 bits, and a swapped
    // or shifted sample shows up in the comparison.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint16_t>(i * 977 + 3);
    // With no free space at all, a writer that checked it would fail, so the success below shows
    // that WriteRawData does not ask.
    LXSetFreeDiskProvider([](const wxString&) { return std::uint64_t{0}; });
    LXpicture picture;
    SetPicturePath(picture, TempPath("dark.tif"));
    picture.m_header.Init(w, h);
    picture.m_header.m_kind = 1;
    // Taken before the write, so that the stored time can be held between this moment and the one
    // after it.
    const std::uint32_t before = GetTimeStamp();
    LXFile services = Services();
    ASSERT_EQ(services.WriteRawData(&picture, samples.data(), w * h * 2), LXFE_OK);
    // The provider that reports no space has to go before MakeDng and MakeDeveloped run below,
    // because their writers do check and would be refused.
    LXSetFreeDiskProvider(nullptr);
    EXPECT_GE(LXField(picture.m_header.m_shotTime), before);
    EXPECT_LE(LXField(picture.m_header.m_shotTime), GetTimeStamp());
    if (LXHaveTool("tiffinfo")) {
        const LXToolResult r = LXRunTool({"tiffinfo", std::string(TempPath("dark.tif").utf8_str())});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("Image Width: 100 Image Length: 50"), std::string::npos) << r.output;
    }

    LXpicture back;
    SetPicturePath(back, TempPath("dark.tif"));
    std::vector<std::uint16_t> read(w * h, 0);
    // The size is in bytes: 100 * 50 * 2 = 10000 are needed, so 9999 is refused and the full size
    // on the next line is accepted.
    EXPECT_EQ(services.ReadRawData(&back, read.data(), read.size() * 2 - 1), LXFE_FILE_BUFFER);
    ASSERT_EQ(services.ReadRawData(&back, read.data(), read.size() * 2), LXFE_OK);
    EXPECT_EQ(read, samples);
    EXPECT_EQ(LXField(back.m_header.m_width), w);
    EXPECT_EQ(services.ReadHeader(&back), LXFE_OK);
    EXPECT_EQ(ReadFileHeader(TempPath("dark.tif")), LXFE_OK);

    // A DNG goes through the reader that takes its tiles.
    MakeDng(TempPath("raw.dng"), 40, 20);
    LXpicture dng;
    SetPicturePath(dng, TempPath("raw.dng"));
    std::vector<std::uint16_t> tiles(40 * 20);
    ASSERT_EQ(services.ReadRawData(&dng, tiles.data(), tiles.size() * 2), LXFE_OK);
    // Index 799 is the last of the 40 * 20 samples, so the tiles must have been filled to the very
    // end.
    EXPECT_EQ(tiles[799], 0x0FF0);

    // An 8-bit picture is no calibration frame.
    LXheader grey;
    LXimage greyImage(true);
    MakeDeveloped(TempPath("grey8.tif"), grey, greyImage, 1, 8, 30, 10);
    LXpicture eight;
    SetPicturePath(eight, TempPath("grey8.tif"));
    // The buffer's 10000 bytes are far more than the 300 of this picture, so the refusal comes
    // from the layout and not from the size.
    EXPECT_EQ(services.ReadRawData(&eight, read.data(), read.size() * 2), LXFE_FILE_FORMAT);
}

// Developed pictures come back as the display keeps them: the same bytes in the same buffer,
// rows padded to 768 bytes on request. Layouts other than grey 8/16 and colour 24 bits: 5.
TEST_F(FileServicesTest, DevelopedPicturesByLayout)
{
    struct Case {
        const char* name;
        int kind, bits;
        LXFileError expected;
    };
    const Case cases[] = {
        {"grey 8", 1, 8, LXFE_OK},
        {"grey 16", 1, 16, LXFE_OK},
        {"rgb 24", 2, 24, LXFE_OK},
        {"rgb 48", 2, 48, LXFE_FILE_FORMAT},
    };
    LXFile services = Services();
    for (const Case& c : cases) {
        for (bool pad : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (pad ? " padded" : ""));
            constexpr int w = 300, h = 7;
            // The name holds kind and bits but not the padding, so the padded round writes the
            // same file again.
            const wxString path = TempPath(wxString::Format("dev%d_%d.tif", c.kind, c.bits));
            LXheader written;
            LXimage image(true);
            MakeDeveloped(path, written, image, c.kind, c.bits, w, h);
            LXpicture picture;
            SetPicturePath(picture, path);
            LXimage back(true);
            ASSERT_EQ(services.ReadDeveloped(&picture, &back, pad), c.expected);
            // A refused layout leaves nothing to compare; the test goes on with the next round.
            if (c.expected != LXFE_OK)
                continue;
            const bool grey = c.kind == 1;
            const std::int64_t row = static_cast<std::int64_t>(w) * c.bits / 8;
            // Rounds the row up to a multiple of 768. For 24 bits a row is 300 * 3 = 900 bytes,
            // and (900 + 767) / 768 = 2 gives 1536; the grey rows of 300 and 600 bytes both become
            // 768.
            const std::int64_t distance = pad ? (row + 767) / 768 * 768 : row;
            const std::uint8_t* got = grey ? back.m_pixels : back.m_colourPixels;
            const std::uint8_t* want = grey ? image.m_pixels : image.m_colourPixels;
            ASSERT_EQ(grey ? LXField(back.m_pixelBytes) : LXField(back.m_colourBytes), distance * h);
            EXPECT_EQ(wxString(back.m_name), path);
            // Source rows lie row bytes apart and the rows read back distance bytes apart, so they
            // are compared one at a time. What the padding holds is not checked.
            for (int y = 0; y < h; ++y)
                ASSERT_EQ(std::memcmp(got + y * distance, want + y * row, static_cast<std::size_t>(row)), 0) << "row " << y;
        }
    }
}

// LAB pictures: recognised by kind and by the ".tif" extension only; L, a, b keep their order
// through a write and a read.
TEST_F(FileServicesTest, LabPictures)
{
    LXheader h;
    LXimage image(true);
    // The two files share size and bits and differ in kind, 8 against 2, so only the kind can make
    // IsLabFile tell them apart.
    MakeDeveloped(TempPath("lab.tif"), h, image, 8, 24, 20, 4);
    LXheader rgb;
    LXimage rgbImage(true);
    MakeDeveloped(TempPath("rgb.tif"), rgb, rgbImage, 2, 24, 20, 4);
    EXPECT_TRUE(IsLabFile(TempPath("lab.tif")));
    EXPECT_FALSE(IsLabFile(TempPath("rgb.tif")));
    EXPECT_FALSE(IsLabFile(TempPath("missing.tif")));
    // Both copies have the same contents as lab.tif, so the differing answers come from the name
    // alone: upper case is accepted, ".tiff" is not.
    ASSERT_TRUE(wxCopyFile(TempPath("lab.tif"), TempPath("LAB2.TIF")));
    ASSERT_TRUE(wxCopyFile(TempPath("lab.tif"), TempPath("lab3.tiff")));
    EXPECT_TRUE(IsLabFile(TempPath("LAB2.TIF")));
    EXPECT_FALSE(IsLabFile(TempPath("lab3.tiff")));

    // L, a, b in memory, in the file and back in memory.
    LXimage lab(true);
    ASSERT_EQ(ReadLabPicture(TempPath("lab.tif"), &lab), LXFE_OK);
    const std::vector<std::uint8_t> file = LXReadWholeFile(TempPath("lab.tif"));
    ASSERT_EQ(LXField(lab.m_colourBytes), 20 * 4 * 3);
    // Makes sure the file holds the 20 * 4 * 3 = 240 pixel bytes behind the data offset before
    // memcmp reads them.
    ASSERT_GE(file.size(), static_cast<std::size_t>(h.m_dataOffset) + 240);
    EXPECT_EQ(std::memcmp(file.data() + h.m_dataOffset, image.m_colourPixels, 240), 0);
    EXPECT_EQ(std::memcmp(lab.m_colourPixels, image.m_colourPixels, 240), 0);
    EXPECT_EQ(ReadLabPicture(TempPath("missing.tif"), &lab), LXFE_FILE_OPEN);
}

// ReadPictureFile hands the header over only when everything succeeded.
TEST_F(FileServicesTest, ReadPictureFileHandsTheHeaderOverOnSuccess)
{
    MakeDng(TempPath("named.dng"), 48, 16);
    LXimage image(true);
    LXheader header;
    // 7 x 7 is a mark: the width must still be 7 after the failed read and become 48 only after
    // the good one.
    header.Init(7, 7);
    EXPECT_EQ(ReadPictureFile(TempPath("gone.dng"), &image, &header), LXFE_FILE_OPEN);
    EXPECT_EQ(LXField(header.m_width), 7);
    ASSERT_EQ(ReadPictureFile(TempPath("named.dng"), &image, &header), LXFE_OK);
    EXPECT_EQ(LXField(header.m_width), 48);
    ASSERT_NE(LXField(header.m_params), nullptr);
    EXPECT_EQ(LXField(image.m_width), 48);
    EXPECT_EQ(image.Samples16()[48 * 16 - 1], 0x0FF0);
    EXPECT_EQ(wxString(image.m_name), TempPath("named.dng"));
}

// A raw picture with its stored view: the free space counts the view and twice the data; the
// view lands right behind the samples; the time of writing goes into EXIF DateTimeDigitized.
TEST_F(FileServicesTest, RawPictureWithStoredView)
{
    constexpr int w = 64, h = 32;
    std::vector<std::uint16_t> samples(w * h);
    // The largest value is 2047 * 31 = 63457, which fits into 16 bits, so no two samples are
    // equal.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint16_t>(i * 31);
    LXimage view(true);
    view.m_pixelBytes = 300;
    view.m_pixels = new std::uint8_t[300];
    for (int i = 0; i < 300; ++i)
        view.m_pixels[i] = static_cast<std::uint8_t>(255 - i);
    LXpicture picture;
    SetPicturePath(picture, TempPath("withview.tif"));
    picture.m_header.Init(w, h);
    picture.m_header.m_kind = 1;
    // Set to the same 300 bytes that the view holds; the view's length and this field have to
    // agree.
    picture.m_reducedBytes = 300;
    // The samples take 64 * 32 * 2 = 4096 bytes, so the need is 300 + 2 * 4096 = 8492. A disk with
    // 8491 is refused and no file appears.
    const std::uint64_t needed = 300 + 2ull * w * h * 2;
    LXFile services = Services();
    LXSetFreeDiskProvider([&](const wxString&) { return needed - 1; });
    EXPECT_EQ(services.WriteRawWithView(&picture, samples.data(), w * h * 2, &view), LXFE_DISK_SPACE);
    EXPECT_FALSE(wxFileExists(TempPath("withview.tif")));
    LXSetFreeDiskProvider([&](const wxString&) { return needed; });
    ASSERT_EQ(services.WriteRawWithView(&picture, samples.data(), w * h * 2, &view), LXFE_OK);

    const std::vector<std::uint8_t> file = LXReadWholeFile(TempPath("withview.tif"));
    // The samples end 4096 bytes after the data offset. The file must be exactly 300 bytes longer
    // than that, so nothing may lie between samples and view or behind the view.
    const std::size_t end = static_cast<std::size_t>(picture.m_header.m_dataOffset) + w * h * 2;
    ASSERT_EQ(file.size(), end + 300);
    EXPECT_EQ(std::memcmp(file.data() + end, view.m_pixels, 300), 0);
    EXPECT_EQ(std::memcmp(file.data() + picture.m_header.m_dataOffset, samples.data(), w * h * 2), 0);
    char expected[20];
    // The write has put its time into m_shotTime, so the expected text can only be formed now. An
    // EXIF date has 19 characters, and the array leaves room for the closing zero.
    FormatExifDateTime(picture.m_header.m_shotTime, expected);
    // Stands after the byte comparisons, so those still run where exiftool is not installed.
    LX_REQUIRE_TOOL("exiftool");
    // CreateDate is exiftool's name for DateTimeDigitized, and -s3 prints the bare value followed
    // by a line end.
    const LXToolResult r = LXRunTool({"exiftool", "-s3", "-CreateDate", std::string(TempPath("withview.tif").utf8_str())});
    EXPECT_EQ(r.output, std::string(expected) + "\n");
}

TEST_F(FileServicesTest, ReadPictureAndPictureData)
{
    const wxString path = TempPath("raw.dng");
    MakeDng(path, 120, 80);
    LXpicture picture;
    SetPicturePath(picture, path);
    LXimage image(true);
    LXFile services = Services();
    ASSERT_EQ(services.ReadPicture(&picture, &image), LXFE_OK);
    EXPECT_EQ(LXField(image.m_width), 120);
    EXPECT_EQ(image.Samples16()[77], 0x0FF0);

    std::vector<std::uint16_t> buffer(120 * 80);
    // 120 * 80 * 2 = 19200 bytes are needed, and one less is refused before the two good reads.
    EXPECT_EQ(ReadPictureData(&picture, buffer.data(), buffer.size() * 2 - 1, true), LXFE_FILE_BUFFER);
    ASSERT_EQ(ReadPictureData(&picture, buffer.data(), buffer.size() * 2, true), LXFE_OK);
    // With the last argument true the samples come back four bits lower, 0x0FF0 / 16 = 0x00FF;
    // with false they come back as stored.
    EXPECT_EQ(buffer[5], 0x00FF);
    ASSERT_EQ(ReadPictureData(&picture, buffer.data(), buffer.size() * 2, false), LXFE_OK);
    EXPECT_EQ(buffer[5], 0x0FF0);
    LXheader h;
    EXPECT_EQ(ReadHeaderOnly(&picture, &h), LXFE_OK);
    EXPECT_EQ(LXField(h.m_width), 120);
}

TEST_F(FileServicesTest, JpegRowsArePaddedOnRequest)
{
    LXheader header;
    // A row is 1000 * 3 = 3000 bytes, and the next multiple of 768 is 3072, so each row in memory
    // carries 72 bytes of padding.
    header.Init(1000, 4);
    header.m_kind = 2;
    header.m_samplesPerPixel = 3;
    header.m_bitsPerPixel = 24;
    header.m_bytesPerSample = 1;
    LXimage image(true);
    image.m_samplesPerPixel = 3;
    image.m_colourBytes = 3072 * 4;
    image.m_colourPixels = new std::uint8_t[3072 * 4]();
    // Each row has a single value, 0, 60, 120 or 180, which JPEG compression changes little. A
    // mistake in the row distance would still show, because neighbouring rows lie 60 apart.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3000; ++x)
            image.m_colourPixels[y * 3072 + x] = static_cast<std::uint8_t>(y * 60);
    LXFile services = Services();
    const wxString path = TempPath("wide.jpg");
    ASSERT_EQ(services.WriteJpeg(path, &header, &image, 10, true), LXFE_OK);
    // WriteJpeg was told that the rows are padded and closes them up in the caller's own image, so
    // a caller must not go on using the 3072-byte distance.
    EXPECT_EQ(LXField(image.m_colourBytes), 3000 * 4);  // packed after the call

    LXpicture picture;
    SetPicturePath(picture, path);
    LXimage back(true);
    ASSERT_EQ(services.ReadJpeg(&picture, &back, true), LXFE_OK);
    ASSERT_EQ(LXField(back.m_colourBytes), 3072 * 4);
    // Row 3 holds 3 * 60 = 180 and row 1 holds 60; the tolerance of 3 allows for the loss in JPEG.
    EXPECT_NEAR(back.m_colourPixels[3 * 3072 + 10], 180, 3);
    EXPECT_NEAR(back.m_colourPixels[1 * 3072 + 10], 60, 3);
}

// A JPEG read for a window must describe itself as what it holds: the picture window draws
// from the bitmap description that the image's bits give, and an image left at 0 bits was taken
// for an empty grey plane, so a developed JPEG opened in a window showed nothing.
TEST_F(FileServicesTest, ReadJpegGivesTheImageItsBitsSoItsBitmapDescriptionFits)
{
    struct Case {
        const char* name;
        int samples;
    };
    for (const Case& c : {Case{"colour", 3}, Case{"grey", 1}}) {
        SCOPED_TRACE(c.name);
        constexpr int kWidth = 40, kHeight = 6;
        LXheader header;
        header.Init(kWidth, kHeight);
        header.m_kind = 2;
        header.m_samplesPerPixel = static_cast<std::int16_t>(c.samples);
        header.m_bitsPerPixel = static_cast<std::int16_t>(8 * c.samples);
        header.m_bytesPerSample = 1;
        LXimage image(true);
        image.m_samplesPerPixel = static_cast<std::int16_t>(c.samples);
        const int bytes = kWidth * kHeight * c.samples;
        std::uint8_t* buffer = new std::uint8_t[static_cast<std::size_t>(bytes)];
        std::memset(buffer, 120, static_cast<std::size_t>(bytes));
        // The buffer goes to the plane that fits the sample count, with its length beside it, as
        // in MakeDeveloped.
        if (c.samples == 3) {
            image.m_colourBytes = bytes;
            image.m_colourPixels = buffer;
        } else {
            image.m_pixelBytes = bytes;
            image.m_pixels = buffer;
        }
        LXFile services = Services();
        const wxString path = TempPath(wxString(c.name) + ".jpg");
        ASSERT_EQ(services.WriteJpeg(path, &header, &image, 10, false), LXFE_OK);

        LXpicture picture;
        SetPicturePath(picture, path);
        LXimage back(true);
        ASSERT_EQ(services.ReadJpeg(&picture, &back, true), LXFE_OK);
        EXPECT_EQ(LXField(back.m_bits), 8 * c.samples);
        // Has to follow the read, since the description is built from the bits ReadJpeg has just
        // set: 24 for colour, 8 for grey.
        back.SetupBitmapInfo(false);
        const LXbitmapInfo* info = back.m_bitmapInfo;
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(LXField(info->header.biBitCount), 8 * c.samples);
        // Not an equality, because the rows were read padded and the description may cover the
        // padding too.
        EXPECT_GE(LXField(info->header.biWidth), kWidth) << "the rows the description gives hold the picture";
        // A negative height in a bitmap header means that the rows run from top to bottom.
        EXPECT_EQ(-LXField(info->header.biHeight), kHeight);
    }
}

TEST_F(FileServicesTest, ListImageFiles)
{
    const wxString folder = TempPath("pics");
    wxMkdir(folder);
    // The files hold a single byte, so the listing can only go by their names. The extension
    // counts in either case, and .jpg and .txt stay out.
    for (const char* name : {"b.TIF", "a.dng", "c.jpg", "d.tiff", "notes.txt", "s+red_001.tif", "s+blue_002.tif"})
        LXWriteWholeFile(folder + "/" + name, {1});
    // A folder with a picture's extension must not be listed as a picture.
    wxMkdir(folder + "/sub.tif");
    const std::vector<wxString> names = ListImageFiles(folder);
    // Pictures of one capture lit by several bands sort by their number, not by the band.
    EXPECT_EQ(names, (std::vector<wxString>{"a.dng", "b.TIF", "d.tiff", "s+red_001.tif", "s+blue_002.tif"}));
    EXPECT_TRUE(ListImageFiles(TempPath("nowhere")).empty());
}

// Compare returns 0 for equal headers, otherwise a number for the field that differs, and hands
// the differing texts back through x and y.
TEST_F(FileServicesTest, CompareHeaders)
{
    LXheader a, b;
    a.Init(10, 10);
    b.Init(10, 10);
    wxString x, y;
    EXPECT_EQ(a.Compare(b, x, y), 0);
    LXiptcMeta meta{};
    std::strcpy(meta.m_keywords[0], "k");
    // The test edits its own copy of the block and copies it whole into the header, so each change
    // to meta needs this copy again before Compare can see it.
    std::memcpy(&a.m_iptc, &meta, sizeof(meta));
    EXPECT_EQ(a.Compare(b, x, y), 50);
    EXPECT_EQ(x, "k");
    meta.m_keywords[0][0] = 0;
    std::strcpy(meta.m_keywords[11], "z");
    std::memcpy(&a.m_iptc, &meta, sizeof(meta));
    // The number is 50 plus the keyword's index: index 0 gave 50 above, and index 11 gives 61.
    EXPECT_EQ(a.Compare(b, x, y), 61);
    std::strcpy(meta.m_keywords[11], " ");  // a single blank is an empty keyword
    std::memcpy(&a.m_iptc, &meta, sizeof(meta));
    EXPECT_EQ(a.Compare(b, x, y), 0);
    a.m_exif.m_exifFNumber = 5.6;
    EXPECT_EQ(a.Compare(b, x, y), 73);
    a.m_orientation = 2;
    // The f-number still differs, but the orientation is reported: only one difference comes back,
    // and 24 goes before 73.
    EXPECT_EQ(a.Compare(b, x, y), 24);
}

TEST_F(FileServicesTest, CheckHeaderDifferencesUpdatesInPlace)
{
    const wxString path = TempPath("check.dng");
    MakeDng(path, 64, 32);
    LXpicture picture;
    SetPicturePath(picture, path);
    LXheader& h = picture.m_header;
    LXtiffReader reader(path);
    // Fills the picture's header from the file first, so that only the two fields set below differ
    // from what is stored.
    ASSERT_EQ(reader.ReadHeader(h), LXFE_OK);
    const std::size_t size = LXReadWholeFile(path).size();
    h.m_orientation = 1;
    h.m_params->siDevelopFlip = 1;
    EXPECT_EQ(CheckHeaderDifferences(&picture), 0);
    EXPECT_EQ(LXReadWholeFile(path).size(), size);  // nothing moved or appended
    LXheader back;
    // A new reader takes the header from the disk again, which shows that the orientation reached
    // the file and not just the picture in memory.
    ASSERT_EQ(LXtiffReader(path).ReadHeader(back), LXFE_OK);
    EXPECT_EQ(LXField(back.m_orientation), 1);

    // A plain TIFF is no raw file: 1, untouched. A missing file: 11.
    LXpicture plain;
    // No plain.tif is written in this test, and still the answer is about the type, whereas
    // gone.dng below gives the data code: the name is judged before the file is needed.
    SetPicturePath(plain, TempPath("plain.tif"));
    EXPECT_EQ(CheckHeaderDifferences(&plain), LXFE_FILE_TYPE);
    LXpicture gone;
    SetPicturePath(gone, TempPath("gone.dng"));
    EXPECT_EQ(CheckHeaderDifferences(&gone), LXFE_FILE_DATA);
}

}  // namespace
