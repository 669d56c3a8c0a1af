// The developed-picture strip TIFF writer: directory, rows, profile, and outside readers.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <lcms2.h>
#include <wx/filefn.h>

#include "IccProfileSupport.h"
#include "LXFileTestUtil.h"
#include "ground/records/LXIptcMeta.h"
#include "ground/records/LXPictureRecords.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXTiffReader.h"
#include "formats/files/LXTiffStripWriter.h"

namespace {

// Fixture for writing strip TIFFs into a temporary folder. MakeRgb builds a picture whose bytes
// can be predicted from the pixel index, and MakeProfile puts a real ICC profile on disk. The
// tests then write the header first and the pixel data second through the same LXtiffFile, and
// check the result by parsing the raw bytes, by reading it back with LXtiffReader, and with
// outside tools where they are installed.
class StripTiffTest : public LXTempDirTest {
protected:
    // A developed RGB picture of w x h with 8-bit samples in a 24-bit BGR buffer.
    void MakeRgb(LXheader& h, LXimage& img, int w, int ht)
    {
        h.Init(static_cast<std::int16_t>(w), static_cast<std::int16_t>(ht));
        h.m_kind = 2;
        h.m_samplesPerPixel = 3;
        h.m_bitsPerPixel = 24;
        h.m_bytesPerSample = 1;
        // Rows are packed with no padding: a 33 x 21 picture takes 33 * 21 * 3 = 2079 bytes, with
        // 99 bytes to a row.
        img.m_colourBytes = w * ht * 3;
        img.m_colourPixels = new std::uint8_t[static_cast<std::size_t>(img.m_colourBytes)];
        for (int i = 0; i < w * ht; ++i) {
            img.m_colourPixels[3 * i] = 10;       // blue
            // Green carries the pixel index modulo 256, so a misplaced or reordered pixel shows
            // up; pixel 7 holds 7 and pixel 256 wraps to 0.
            img.m_colourPixels[3 * i + 1] = static_cast<std::uint8_t>(i);
            img.m_colourPixels[3 * i + 2] = 200;  // red
        }
    }
    wxString MakeProfile()
    {
        cmsHPROFILE p = cmsCreate_sRGBProfile();
        const wxString folder = TempPath("icc");
        wxMkdir(folder);
        cmsSaveProfileToFile(p, (folder + "/test.icc").utf8_str());
        cmsCloseProfile(p);
        // Callers get the folder, not the file, because WriteTiffHeader takes the folder and finds
        // the profile through m_iccProfileName in the header.
        return folder;
    }
};

TEST_F(StripTiffTest, RgbPictureLayoutAndRows)
{
    for (bool withProfile : {false, true}) {
        SCOPED_TRACE(withProfile ? "with profile" : "without profile");
        LXheader h;
        LXimage img(true);
        MakeRgb(h, img, 100, 50);
        // The header's own orientation code differs from the TIFF one: 2 here must come out as 6
        // in tag 274.
        h.m_orientation = 2;
        std::strcpy(h.m_exif.m_exifDateTimeDigitized, "2026:05:06 07:08:09");
        wxString folder = TempPath("none");
        if (withProfile) {
            folder = MakeProfile();
            std::strcpy(h.m_iccProfileName, "test.icc");
        }
        const wxString path = TempPath(withProfile ? "p.tif" : "n.tif");
        LXtiffFile f;
        std::int32_t offset = 0;
        ASSERT_EQ(WriteTiffHeader(f, path, h, folder, &offset), LXFE_OK);
        EXPECT_EQ(LXField(h.m_dataOffset), offset);
        // Checked before any rows are written: the header alone must already fill the file up to
        // the reported offset, so that pixel data starts right behind it.
        EXPECT_EQ(static_cast<std::int64_t>(LXReadWholeFile(path).size()), offset);
        ASSERT_EQ(WritePictureRows(f, path, h, img), LXFE_OK);
        LXKeepTestFile(path);

        LXTestTiff t;
        ASSERT_TRUE(t.Parse(LXReadWholeFile(path)));
        // The one extra entry with a profile is tag 34675, the ICC profile.
        EXPECT_EQ(t.tags.size(), withProfile ? 22u : 21u);
        EXPECT_EQ(t.Find(258)->count, 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(t.Value(258, i), 8u);
        // The strip byte count is 100 * 50 * 3 = 15000.
        EXPECT_EQ(t.Value(279), 15000u);
        EXPECT_EQ(t.Value(273), static_cast<std::uint32_t>(offset));
        EXPECT_EQ(t.Value(274), 6u);
        EXPECT_EQ(t.Text(271), " ");
        // TIFF text counts include the terminating NUL, so the single space written for an unset
        // make counts as 2.
        EXPECT_EQ(t.Find(271)->count, 2u);
        EXPECT_EQ(t.Text(305), "Lorvex");
        EXPECT_EQ(t.Text(33432), "Zephra");
        // No IPTC data was set on this header, so the IPTC tag must be left out rather than
        // written empty.
        EXPECT_EQ(t.Find(33723), nullptr);
        EXPECT_EQ(withProfile, t.Find(34675) != nullptr);
        // Nothing may follow the pixels. This is an ASSERT because the lines below index into the
        // bytes.
        ASSERT_EQ(t.bytes.size(), static_cast<std::size_t>(offset) + 15000);
        // Rows in red-green-blue order.
        EXPECT_EQ(t.bytes[offset], 200);
        EXPECT_EQ(t.bytes[offset + 1], 0);
        EXPECT_EQ(t.bytes[offset + 2], 10);
        // Green of pixel 7: three bytes per pixel, then one past red.
        EXPECT_EQ(t.bytes[offset + 3 * 7 + 1], 7);
        // EXIF: ExifVersion and ColorSpace 1 for RGB.
        LXTestTiff exif;
        // Tag 34665 holds the file offset of the EXIF directory, so the same bytes are parsed
        // again from there.
        ASSERT_TRUE(exif.Parse(t.bytes, t.Value(34665)));
        EXPECT_EQ(exif.tags.size(), 4u);  // ExifVersion, DateTimeDigitized, FlashpixVersion, ColorSpace
        EXPECT_EQ(exif.Value(40961), 1u);
        EXPECT_EQ(t.Text(306), "2026:05:06 07:08:09");

        if (LXHaveTool("tiffinfo")) {
            const LXToolResult r = LXRunTool({"tiffinfo", std::string(path.utf8_str())});
            EXPECT_EQ(r.output.find("Warning"), std::string::npos) << r.output;
            // Leaving off the first letter matches both "Error" and "error".
            EXPECT_EQ(r.output.find("rror"), std::string::npos) << r.output;
        }
        if (LXHaveTool("exiftool")) {
            const LXToolResult v = LXRunTool({"exiftool", "-validate", "-warning", "-a", std::string(path.utf8_str())});
            EXPECT_EQ(v.output.find("Warning"), std::string::npos) << v.output;
        }
        if (LXHaveTool("identify")) {
            const LXToolResult v = LXRunTool({"identify", std::string(path.utf8_str())});
            EXPECT_NE(v.output.find("100x50"), std::string::npos) << v.output;
        }
    }
}

TEST_F(StripTiffTest, GreyPictureWithMetadataReadsBack)
{
    LXheader h;
    h.Init(40, 20);
    h.m_params = LXNewParams();
    std::strcpy(h.m_make, "Zephra");
    std::strcpy(h.m_model, "ZX");
    h.m_exif.m_exifIso = 100;
    LXiptcMeta meta{};
    std::strcpy(meta.m_city, "Tromso");
    std::strcpy(meta.m_copyright, "(c) Studio Nord");
    // The IPTC block is copied in as raw bytes, and m_iptcSize has to be set along with it.
    // Zero-initialising meta keeps the unused fields empty.
    std::memcpy(&h.m_iptc, &meta, sizeof(meta));
    h.m_iptcSize = sizeof(meta);
    std::vector<std::uint16_t> samples(40 * 20);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint16_t>(i * 50);
    const wxString path = TempPath("grey.tif");
    LXtiffFile f;
    ASSERT_EQ(WriteTiffHeader(f, path, h, TempPath(""), nullptr), LXFE_OK);
    // 40 * 20 samples of two bytes make 1600 bytes.
    ASSERT_EQ(WriteTiffBuffer(f, path, samples.data(), 1600, 2, false, false), LXFE_OK);
    LXTestTiff t;
    ASSERT_TRUE(t.Parse(LXReadWholeFile(path)));
    EXPECT_EQ(t.tags.size(), 21u);  // no date: no DateTime; with the IPTC block
    EXPECT_EQ(t.Find(306), nullptr);
    LXTestTiff exif;
    ASSERT_TRUE(exif.Parse(t.bytes, t.Value(34665)));
    // 65535 is EXIF's "uncalibrated", used for grey where the RGB picture has 1 for sRGB.
    EXPECT_EQ(exif.Value(40961), 65535u);

    LXheader back;
    LXtiffReader reader(path);
    ASSERT_EQ(reader.ReadHeader(back), LXFE_OK);
    EXPECT_EQ(LXField(back.m_exif.m_exifIso), 100);
    EXPECT_STREQ(back.m_iptc.m_city, "Tromso");
    std::vector<std::uint16_t> read(40 * 20);
    // The size is passed in bytes, hence twice the sample count.
    ASSERT_EQ(reader.ReadSamples(read.data(), read.size() * 2), LXFE_OK);
    EXPECT_EQ(read, samples);
    if (LXHaveTool("exiftool")) {
        const LXToolResult v = LXRunTool({"exiftool", "-validate", "-warning", "-a", std::string(path.utf8_str())});
        EXPECT_EQ(v.output.find("Warning"), std::string::npos) << v.output;
        // File Info's copyright is the picture's own rights notice.
        const LXToolResult c = LXRunTool({"exiftool", "-s3", "-EXIF:Copyright", std::string(path.utf8_str())});
        // With -s3 exiftool prints the bare value and a newline, so the whole output can be
        // compared.
        EXPECT_EQ(c.output, "(c) Studio Nord\n");
    }
    // The folder "no" is never created, so opening the file must fail with the file-open code.
    EXPECT_EQ(WriteTiffHeader(f, TempPath("no/dir.tif"), h, TempPath(""), nullptr), LXFE_FILE_OPEN);
}

}  // namespace

// A picture is tagged only with a profile of its own colour space: a grey picture named an RGB
// profile (the capture's default) was written with it, and readers such as ImageMagick refuse
// such a file.
TEST_F(StripTiffTest, OnlyAProfileOfThePicturesColourSpaceIsEmbedded)
{
    const wxString folder = TempPath("icc");
    wxMkdir(folder);
    // Both profiles exist in the folder, so a missing tag in the mismatched cases comes from the
    // colour space and not from a file that could not be found.
    SaveProfile(folder, "rgb.icc", false);
    SaveProfile(folder, "grey.icc", true);
    struct Case {
        const char* name;
        bool rgbPicture;
        const char* profile;
        bool embedded;
    } const cases[] = {
        {"RGB picture, RGB profile", true, "rgb.icc", true},
        {"RGB picture, grey profile", true, "grey.icc", false},
        {"grey picture, RGB profile", false, "rgb.icc", false},
        {"grey picture, grey profile", false, "grey.icc", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXheader h;
        LXimage img(true);
        std::vector<std::uint16_t> grey(33 * 21, 1234);
        if (c.rgbPicture) {
            MakeRgb(h, img, 33, 21);
        } else {
            h.Init(33, 21);  // one plane of 16-bit samples
        }
        std::strcpy(h.m_iccProfileName, c.profile);
        const wxString path = TempPath(wxString::Format("%s.tif", c.name));
        LXtiffFile f;
        // A profile that does not match is no error: the header is still written successfully,
        // only without tag 34675.
        ASSERT_EQ(WriteTiffHeader(f, path, h, folder, nullptr), LXFE_OK);
        if (c.rgbPicture)
            ASSERT_EQ(WritePictureRows(f, path, h, img), LXFE_OK);
        else
            ASSERT_EQ(WriteTiffBuffer(f, path, grey.data(), static_cast<std::int64_t>(grey.size() * 2), 2, false, false),
                      LXFE_OK);
        LXTestTiff t;
        ASSERT_TRUE(t.Parse(LXReadWholeFile(path)));
        EXPECT_EQ(t.Find(34675) != nullptr, c.embedded);
        if (LXHaveTool("identify")) {
            // With -regard-warnings, ImageMagick's warnings also affect the exit code, so a
            // profile it merely complains about fails the test.
            const LXToolResult v = LXRunTool({"identify", "-regard-warnings", std::string(path.utf8_str())});
            EXPECT_EQ(v.exitCode, 0) << v.output;
        }
    }
}
