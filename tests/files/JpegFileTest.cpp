// The JPEG file: markers, metadata and profile round trips, and outside readers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include <lcms2.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include "LXFileTestUtil.h"
#include "ground/records/LXIptcMeta.h"
#include "ground/records/LXPictureRecords.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXJpegFile.h"

namespace {

class JpegFileTest : public LXTempDirTest {
protected:
    void MakeRgb(LXheader& h, LXimage& img, int w, int ht)
    {
        h.Init(static_cast<std::int16_t>(w), static_cast<std::int16_t>(ht));
        h.m_kind = 2;
        h.m_samplesPerPixel = 3;
        h.m_bitsPerPixel = 24;
        h.m_bytesPerSample = 1;
        h.m_xResolution = h.m_yResolution = 300 / 25.4;
        img.m_samplesPerPixel = 3;
        img.m_colourBytes = w * ht * 3;
        img.m_colourPixels = new std::uint8_t[static_cast<std::size_t>(img.m_colourBytes)];
        for (int y = 0; y < ht; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = img.m_colourPixels + 3 * (y * w + x);
                p[0] = static_cast<std::uint8_t>(x * 4);
                p[1] = static_cast<std::uint8_t>(y * 4);
                p[2] = 128;
            }
    }
    // Writes a 64 x 48 colour JPEG (about 1.5 KB, no profile) and gives its bytes and the place
    // of its frame header (SOF0) in them.
    std::vector<std::uint8_t> SmallJpeg(const wxString& path, std::size_t& sof)
    {
        LXheader h;
        LXimage img(true);
        MakeRgb(h, img, 64, 48);
        LXjpegFile writer;
        EXPECT_EQ(writer.WriteJpegPicture(path, h, img, wxEmptyString, 10, false, false), LXFE_OK) << writer.Message();
        const std::vector<std::uint8_t> bytes = LXReadWholeFile(path);
        sof = 2;
        while (sof + 9 < bytes.size() && !(bytes[sof] == 0xFF && bytes[sof + 1] == 0xC0))
            sof += 2 + (bytes[sof + 2] << 8 | bytes[sof + 3]);
        EXPECT_LT(sof + 9, bytes.size()) << "no frame header";
        return bytes;
    }
    // A grey profile made by LittleCMS whose tabulated curve makes it about `bytes` long.
    wxString MakeProfile(int entries)
    {
        std::vector<cmsUInt16Number> table(static_cast<std::size_t>(entries));
        for (int i = 0; i < entries; ++i)
            table[static_cast<std::size_t>(i)] = static_cast<cmsUInt16Number>(65535.0 * i / (entries - 1));
        cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, static_cast<cmsUInt32Number>(entries), table.data());
        cmsHPROFILE p = cmsCreateGrayProfile(cmsD50_xyY(), curve);
        const wxString folder = TempPath("icc");
        wxMkdir(folder);
        cmsSaveProfileToFile(p, (folder + "/big.icc").utf8_str());
        cmsCloseProfile(p);
        cmsFreeToneCurve(curve);
        return folder;
    }
};

TEST(JpegMarkers, QualityAndIccChunks)
{
    const int levels[][2] = {{10, 100}, {9, 99}, {8, 96}, {7, 91}, {6, 84}, {5, 75}, {3, 51}, {12, 96}};
    for (const auto& l : levels)
        EXPECT_EQ(LXJpegQuality(l[0]), l[1]) << l[0];

    struct Case {
        std::size_t size, chunks, last;
    };
    const Case cases[] = {{1000, 1, 1000}, {65517, 1, 65517}, {65518, 2, 1}, {131034, 2, 65517}, {70000, 2, 4483}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> profile(c.size);
        for (std::size_t i = 0; i < c.size; ++i)
            profile[i] = static_cast<std::uint8_t>(i * 13);
        auto markers = LXjpegFile::BuildIccMarkers(profile);
        ASSERT_EQ(markers.size(), c.chunks) << c.size;
        EXPECT_EQ(markers.back().size(), 14 + c.last) << c.size;
        for (std::size_t i = 0; i < markers.size(); ++i) {
            EXPECT_EQ(markers[i][12], i + 1);
            EXPECT_EQ(markers[i][13], c.chunks);
        }
        // Joined by sequence number, whatever the order in the file.
        std::reverse(markers.begin(), markers.end());
        EXPECT_EQ(LXjpegFile::JoinIccMarkers(markers), profile) << c.size;
        if (markers.size() > 1) {
            auto missing = markers;
            missing.pop_back();
            EXPECT_TRUE(LXjpegFile::JoinIccMarkers(missing).empty());
            auto twice = markers;
            twice[1] = twice[0];
            EXPECT_TRUE(LXjpegFile::JoinIccMarkers(twice).empty());
        }
    }
}

TEST_F(JpegFileTest, RoundTripWithMetadataAndProfile)
{
    LXheader h;
    LXimage img(true);
    MakeRgb(h, img, 64, 48);
    std::strcpy(h.m_make, "Zephra");
    std::strcpy(h.m_model, "ZX 5000");
    h.m_exifSize = sizeof(LXheader::ExifBlock);
    std::strcpy(h.m_exif.m_exifDateTimeOriginal, "2026:02:03 04:05:06");
    std::strcpy(h.m_exif.m_exifDateTimeDigitized, "2026:02:03 04:05:06");
    h.m_exif.m_exifIso = 800;
    h.m_exif.m_exifExposureTime = 0.5;
    h.m_exif.m_exifFNumber = 5.6;
    // The size of the capture the picture was developed from: not this file's.
    h.m_exif.m_exifPixelX = 4008;
    h.m_exif.m_exifPixelY = 2672;
    LXiptcMeta meta{};
    std::strcpy(meta.m_byline, "Photographer");
    std::strcpy(meta.m_headline, "Headline text");
    std::strcpy(meta.m_keywords[0], "alpha");
    meta.m_urgency = 2;
    std::memcpy(&h.m_iptc, &meta, sizeof(meta));
    h.m_iptcSize = sizeof(meta);
    const wxString folder = MakeProfile(34900);
    std::strcpy(h.m_iccProfileName, "big.icc");
    const std::vector<std::uint8_t> profile = LXReadWholeFile(folder + "/big.icc");
    ASSERT_GT(profile.size(), 65517u);  // two APP2 chunks

    std::vector<std::uint8_t> before(sizeof(LXheader));
    std::memcpy(before.data(), &h, sizeof(h));
    const wxString path = TempPath("pic.jpg");
    LXjpegFile writer;
    ASSERT_EQ(writer.WriteJpegPicture(path, h, img, folder, 10, false, false), LXFE_OK) << writer.Message();
    EXPECT_EQ(std::memcmp(before.data(), &h, sizeof(h)), 0);  // the caller's header is unchanged
    LXKeepTestFile(path);

    LXheader back;
    LXjpegFile reader;
    ASSERT_EQ(reader.ReadJpegHeader(path, back), LXFE_OK);
    EXPECT_EQ(LXField(back.m_width), 64);
    EXPECT_EQ(LXField(back.m_kind), 2);
    EXPECT_EQ(LXField(back.m_samplesPerPixel), 3);
    EXPECT_EQ(LXField(back.m_resolutionUnit), 2);
    EXPECT_NEAR(back.m_xResolution * 25.4, 300, 1e-9);
    LXimage out(true);
    out.m_samplesPerPixel = 3;
    out.m_colourBytes = 64 * 48 * 3;
    out.m_colourPixels = new std::uint8_t[static_cast<std::size_t>(out.m_colourBytes)];
    ASSERT_EQ(reader.ReadJpegPicture(path, back, out), LXFE_OK) << reader.Message();
    EXPECT_STREQ(back.m_make, "Zephra");
    EXPECT_STREQ(back.m_model, "ZX 5000");
    EXPECT_EQ(LXField(back.m_exif.m_exifIso), 800);
    EXPECT_DOUBLE_EQ(LXField(back.m_exif.m_exifFNumber), 5.6);
    EXPECT_STREQ(back.m_exif.m_exifDateTimeOriginal, "2026:02:03 04:05:06");
    const LXiptcMeta* m = &back.m_iptc;
    EXPECT_STREQ(m->m_byline, "Photographer");
    EXPECT_STREQ(m->m_headline, "Headline text");
    EXPECT_STREQ(m->m_keywords[0], "alpha");
    EXPECT_EQ(LXField(m->m_urgency), 2);
    ASSERT_EQ(LXField(back.m_iccSize), static_cast<std::int32_t>(profile.size() + (profile.size() & 1)));
    EXPECT_EQ(std::memcmp(back.m_extra, profile.data(), profile.size()), 0);
    // Lossy, but close at quality 100.
    int worst = 0;
    for (int i = 0; i < out.m_colourBytes; ++i)
        worst = std::max(worst, std::abs(out.m_colourPixels[i] - img.m_colourPixels[i]));
    EXPECT_LE(worst, 8);

    if (LXHaveTool("exiftool")) {
        const LXToolResult v = LXRunTool({"exiftool", "-validate", "-warning", "-a", std::string(path.utf8_str())});
        EXPECT_EQ(v.output.find("Warning"), std::string::npos) << v.output;
        const wxString icc = TempPath("out.icc");
        const LXToolResult b = LXRunTool({"sh", "-c", "exiftool -b -ICC_Profile '" + std::string(path.utf8_str()) +
                                                          "' > '" + std::string(icc.utf8_str()) + "'"});
        std::vector<std::uint8_t> extracted = LXReadWholeFile(icc);
        extracted.resize(profile.size());
        EXPECT_EQ(extracted, profile);
        const LXToolResult k = LXRunTool({"exiftool", "-s3", "-Keywords", "-By-line", "-ISO", std::string(path.utf8_str())});
        EXPECT_NE(k.output.find("alpha"), std::string::npos) << k.output;
        EXPECT_NE(k.output.find("Photographer"), std::string::npos) << k.output;
        EXPECT_NE(k.output.find("800"), std::string::npos) << k.output;
        const LXToolResult size =
            LXRunTool({"exiftool", "-s3", "-ImageWidth", "-ImageHeight", "-ExifImageWidth", "-ExifImageHeight",
                       std::string(path.utf8_str())});
        EXPECT_EQ(size.output, "64\n48\n64\n48\n") << "the EXIF size is the file's own";
    }
    if (LXHaveTool("djpeg")) {
        const LXToolResult d = LXRunTool({"djpeg", "-outfile", std::string(TempPath("o.ppm").utf8_str()), std::string(path.utf8_str())});
        EXPECT_EQ(d.exitCode, 0) << d.output;
    }
    if (LXHaveTool("identify")) {
        const LXToolResult d = LXRunTool({"identify", "-verbose", std::string(path.utf8_str())});
        EXPECT_EQ(d.exitCode, 0) << d.output.substr(0, 500);
        EXPECT_NE(d.output.find("64x48"), std::string::npos);
    }
}

// The EXIF colour space of a colour JPEG says sRGB only when its numbers are sRGB's: a picture
// that carries another space's profile (Adobe RGB, ProPhoto RGB) is uncalibrated, which sends
// readers to the profile. (Every colour JPEG said sRGB, whatever profile it carried.)
TEST_F(JpegFileTest, TheExifColourSpaceFollowsTheEmbeddedProfile)
{
    LX_REQUIRE_TOOL("exiftool");
    auto rgbProfile = [](cmsCIExyY white, cmsCIExyYTRIPLE primaries, double gamma) {
        cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
        cmsToneCurve* curves[3] = {curve, curve, curve};
        cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
        cmsFreeToneCurve(curve);
        return p;
    };
    struct Case {
        const char* name;
        std::function<cmsHPROFILE()> make;  // nullptr: no profile
        const char* colourSpace;            // as exiftool reads it
    };
    const Case cases[] = {
        {"sRGB", [] { return cmsCreate_sRGBProfile(); }, "sRGB"},
        {"Adobe RGB",
         [&] {
             return rgbProfile({0.3127, 0.3290, 1.0}, {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}}, 2.2);
         },
         "Uncalibrated"},
        {"ProPhoto RGB",
         [&] {
             return rgbProfile({0.3457, 0.3585, 1.0},
                               {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}}, 1.8);
         },
         "Uncalibrated"},
        {"no profile", nullptr, "sRGB"},
    };
    const wxString folder = TempPath("spaces");
    wxMkdir(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXheader h;
        LXimage img(true);
        MakeRgb(h, img, 64, 48);
        h.m_exifSize = sizeof(LXheader::ExifBlock);
        if (c.make) {
            cmsHPROFILE p = c.make();
            ASSERT_NE(p, nullptr);
            const wxString file = wxString(c.name) + ".icc";
            ASSERT_TRUE(cmsSaveProfileToFile(p, (folder + "/" + file).utf8_str()));
            cmsCloseProfile(p);
            std::strcpy(h.m_iccProfileName, file.utf8_str());
        }
        const wxString path = folder + "/" + c.name + ".jpg";
        LXjpegFile writer;
        ASSERT_EQ(writer.WriteJpegPicture(path, h, img, folder, 10, false, false), LXFE_OK) << writer.Message();
        const LXToolResult r = LXRunTool({"exiftool", "-s3", "-ColorSpace", "-ProfileDescription", path.utf8_string()});
        EXPECT_EQ(r.output.substr(0, r.output.find('\n')), c.colourSpace) << r.output;
        EXPECT_EQ(r.output.find('\n') + 1 < r.output.size(), c.make != nullptr) << "the profile is embedded: " << r.output;
    }
}

// The writer hands libjpeg the picture's own rows where they are packed RGB (padded rows
// included) and rearranges other layouts one row at a time: every layout of the same picture
// writes the same bytes, and djpeg reads back the picture.
TEST_F(JpegFileTest, EveryPixelLayoutWritesTheSameBytes)
{
    // 70 x 37: neither a whole number of blocks nor of the rows handed over at once.
    constexpr int kW = 70, kH = 37;
    LXheader h;
    LXimage packed(true);
    MakeRgb(h, packed, kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            std::uint8_t* p = packed.m_colourPixels + 3 * (y * kW + x);
            p[0] = static_cast<std::uint8_t>(3 * x);  // every channel its own smooth ramp
            p[1] = static_cast<std::uint8_t>(6 * y);
            p[2] = static_cast<std::uint8_t>(2 * x + 2 * y);
        }
    const wxString reference = TempPath("packed.jpg");
    LXjpegFile f;
    ASSERT_EQ(f.WriteJpegPicture(reference, h, packed, "", 10, false, false), LXFE_OK) << f.Message();
    const std::vector<std::uint8_t> want = LXReadWholeFile(reference);
    ASSERT_GT(want.size(), 1000u);

    struct Layout {
        const char* name;
        int pixelBytes;   // 3, or 4 with a fourth byte the writer skips
        int rowPadding;   // bytes after each row (packed pixels only)
        bool bgr;
    };
    const Layout layouts[] = {
        {"padded rows", 3, 9, false},
        {"four-byte pixels", 4, 0, false},
        {"blue, green, red", 3, 0, true},
        {"four-byte blue, green, red", 4, 0, true},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        const int stride = kW * l.pixelBytes + l.rowPadding;
        LXimage img(true);
        img.m_samplesPerPixel = 3;
        img.m_colourBytes = stride * kH;
        img.m_colourPixels = new std::uint8_t[static_cast<std::size_t>(img.m_colourBytes)];
        std::memset(img.m_colourPixels, 0xA5, static_cast<std::size_t>(img.m_colourBytes));  // padding, fourth bytes
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const std::uint8_t* s = packed.m_colourPixels + 3 * (y * kW + x);
                std::uint8_t* d = img.m_colourPixels + y * stride + x * l.pixelBytes;
                d[0] = l.bgr ? s[2] : s[0];
                d[1] = s[1];
                d[2] = l.bgr ? s[0] : s[2];
            }
        const wxString path = TempPath("layout.jpg");
        ASSERT_EQ(f.WriteJpegPicture(path, h, img, "", 10, l.pixelBytes == 4, l.bgr), LXFE_OK) << f.Message();
        EXPECT_EQ(LXReadWholeFile(path), want);
    }

    LX_REQUIRE_TOOL("djpeg");
    const wxString ppm = TempPath("back.ppm");
    const LXToolResult d = LXRunTool({"djpeg", "-outfile", std::string(ppm.utf8_str()), std::string(reference.utf8_str())});
    ASSERT_EQ(d.exitCode, 0) << d.output;
    const std::vector<std::uint8_t> back = LXReadWholeFile(ppm);
    const std::string head = "P6\n70 37\n255\n";
    ASSERT_EQ(back.size(), head.size() + 3u * kW * kH);
    EXPECT_EQ(std::string(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
    int worst = 0;
    for (int i = 0; i < 3 * kW * kH; ++i)
        worst = std::max(worst, std::abs(back[head.size() + static_cast<std::size_t>(i)] - packed.m_colourPixels[i]));
    EXPECT_LE(worst, 8);  // quality 100
}

TEST_F(JpegFileTest, GreyBgrAndFailures)
{
    // Grey: no APP2 even with a profile named.
    LXheader h;
    h.Init(32, 16);
    h.m_bitsPerPixel = 8;
    h.m_bytesPerSample = 1;
    std::strcpy(h.m_iccProfileName, "big.icc");
    const wxString folder = MakeProfile(100);
    LXimage grey(true);
    grey.m_samplesPerPixel = 1;
    grey.m_pixelBytes = 32 * 16;
    grey.m_pixels = new std::uint8_t[512];
    std::memset(grey.m_pixels, 77, 512);
    const wxString path = TempPath("g.jpg");
    LXjpegFile f;
    ASSERT_EQ(f.WriteJpegPicture(path, h, grey, folder, 5, false, false), LXFE_OK);
    const std::vector<std::uint8_t> bytes = LXReadWholeFile(path);
    const std::string s(bytes.begin(), bytes.end());
    EXPECT_EQ(s.find("ICC_PROFILE"), std::string::npos);
    EXPECT_NE(s.find("Exif"), std::string::npos);
    EXPECT_NE(s.find("Adobe"), std::string::npos);
    LXheader back;
    ASSERT_EQ(f.ReadJpegHeader(path, back), LXFE_OK);
    EXPECT_EQ(LXField(back.m_kind), 1);
    EXPECT_EQ(LXField(back.m_samplesPerPixel), 1);
    EXPECT_EQ(LXField(back.m_bitsPerPixel), 8);
    // A buffer smaller than the picture is refused.
    LXimage small(true);
    small.m_samplesPerPixel = 1;
    small.m_pixelBytes = 100;
    small.m_pixels = new std::uint8_t[100];
    EXPECT_EQ(f.ReadJpegPicture(path, back, small), LXFE_FILE_BUFFER);

    // BGR source with a fourth byte per pixel.
    LXheader c;
    c.Init(4, 2);
    c.m_kind = 2;
    c.m_samplesPerPixel = 3;
    LXimage bgr(true);
    bgr.m_samplesPerPixel = 3;
    bgr.m_colourBytes = 4 * 2 * 4;
    bgr.m_colourPixels = new std::uint8_t[32];
    for (int i = 0; i < 8; ++i) {
        bgr.m_colourPixels[4 * i] = 0;      // blue
        bgr.m_colourPixels[4 * i + 1] = 0;  // green
        bgr.m_colourPixels[4 * i + 2] = 250;  // red
        bgr.m_colourPixels[4 * i + 3] = 99;
    }
    const wxString red = TempPath("red.jpg");
    ASSERT_EQ(f.WriteJpegPicture(red, c, bgr, folder, 10, true, true), LXFE_OK);
    LXimage rgb(true);
    rgb.m_samplesPerPixel = 3;
    rgb.m_colourBytes = 24;
    rgb.m_colourPixels = new std::uint8_t[24];
    LXheader rh;
    ASSERT_EQ(f.ReadJpegPicture(red, rh, rgb), LXFE_OK);
    EXPECT_GT(rgb.m_colourPixels[0], 230);
    EXPECT_LT(rgb.m_colourPixels[2], 20);

    // CMYK is not read; a damaged file gives the read codes; a full disk gives 44.
    if (LXHaveTool("convert")) {
        const wxString cmyk = TempPath("c.jpg");
        ASSERT_EQ(LXRunTool({"convert", "-size", "8x8", "xc:red", "-colorspace", "CMYK", std::string(cmyk.utf8_str())}).exitCode, 0);
        LXheader ch;
        EXPECT_EQ(f.ReadJpegHeader(cmyk, ch), LXFE_FILE_TYPE);
        EXPECT_STREQ(f.Message(), "LXjpegFile::ReadJpegHeader - Unsupported jpeg file type.");
    }
    const wxString broken = TempPath("broken.jpg");
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 20);
    LXWriteWholeFile(broken, cut);
    LXheader bh;
    EXPECT_EQ(f.ReadJpegHeader(broken, bh), LXFE_HEADER_READ);
    LXWriteWholeFile(broken, {1, 2, 3, 4});
    EXPECT_EQ(f.ReadJpegPicture(broken, bh, grey), LXFE_PICTURE_READ);
    EXPECT_EQ(f.ReadJpegHeader(TempPath("none.jpg"), bh), LXFE_FILE_OPEN);
    LXimage empty(true);
    EXPECT_EQ(f.WriteJpegPicture(path, h, empty, folder, 5, false, false), LXFE_FILE_BUFFER);
    {
        LXFileSizeLimit full(300);
        EXPECT_EQ(f.WriteJpegPicture(TempPath("full.jpg"), h, grey, folder, 5, false, false), LXFE_PICTURE_WRITE);
    }
    EXPECT_FALSE(wxFileExists(TempPath("full.jpg")));
}

// Cut-short and bit-flipped copies of a JPEG carrying every marker this system writes (EXIF,
// IPTC, an ICC profile in two chunks): each read ends with a result code or a picture, never
// with a crash, a hang or a read past a buffer (the sanitizer build runs this too).
TEST_F(JpegFileTest, DamagedFilesNeverCrash)
{
    LXheader h;
    LXimage img(true);
    MakeRgb(h, img, 64, 48);
    h.m_exifSize = sizeof(LXheader::ExifBlock);
    std::strcpy(h.m_exif.m_exifDateTimeOriginal, "2026:02:03 04:05:06");
    LXiptcMeta meta{};
    std::strcpy(meta.m_byline, "Photographer");
    std::strcpy(meta.m_keywords[0], "alpha");
    std::memcpy(&h.m_iptc, &meta, sizeof(meta));
    h.m_iptcSize = sizeof(meta);
    const wxString folder = MakeProfile(34900);
    std::strcpy(h.m_iccProfileName, "big.icc");
    const wxString good = TempPath("good.jpg");
    LXjpegFile writer;
    ASSERT_EQ(writer.WriteJpegPicture(good, h, img, folder, 10, false, false), LXFE_OK) << writer.Message();
    const std::vector<std::uint8_t> bytes = LXReadWholeFile(good);
    // The marker segments end where the scan begins.
    std::size_t scan = 2;
    while (scan + 4 <= bytes.size() && bytes[scan] == 0xFF && bytes[scan + 1] != 0xDA)
        scan += 2 + (bytes[scan + 2] << 8 | bytes[scan + 3]);
    ASSERT_LT(scan + 1, bytes.size());
    ASSERT_EQ(bytes[scan + 1], 0xDA);
    ASSERT_GT(scan, 65536u);

    // In a limited address space, with no single allocation above the bound.
    const int outcome = LXRunWithAddressLimit(kLXtestAddressLimit, [&] {
        LXAllocationWatch watch(kLXtestLargestAllocation);
        std::mt19937 rng(2026);
        const wxString path = TempPath("fuzz.jpg");
        int pictures = 0;
        int unexplained = 0;  // codes without a text, oversized profiles
        for (int round = 0; round < 300; ++round) {
            std::vector<std::uint8_t> b = bytes;
            if (round % 3 == 0) {
                b.resize(rng() % b.size());
            } else {
                // Mostly in the marker segments, sometimes anywhere.
                const std::size_t limit = round % 3 == 1 ? scan : b.size();
                for (int f = 1 + static_cast<int>(rng() % 8); f > 0; --f)
                    b[rng() % limit] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
            }
            LXWriteWholeFile(path, b);
            LXjpegFile reader;
            LXheader back;
            const LXFileError rc = reader.ReadJpegHeader(path, back);
            unexplained += !(rc == LXFE_OK || !LXFileErrorText(rc).empty());
            if (rc != LXFE_OK)
                continue;
            // The buffer holds the original picture; a larger one must be refused, not overrun.
            LXimage out(true);
            out.m_samplesPerPixel = 3;
            out.m_colourBytes = 64 * 48 * 3;
            out.m_colourPixels = new std::uint8_t[static_cast<std::size_t>(out.m_colourBytes)];
            const LXFileError pr = reader.ReadJpegPicture(path, back, out);
            unexplained += !(pr == LXFE_OK || !LXFileErrorText(pr).empty());
            pictures += pr == LXFE_OK;
            unexplained += LXField(back.m_iccSize) > (1 << 20);
        }
        return unexplained ? 2 : pictures > 0 ? 0 : 1;
    });
    EXPECT_EQ(outcome, 0) << "1: no picture read; 2: a code without its text; 134: an abort";
}

// A small JPEG whose frame header claims another size: every claim is checked in 64 bits against
// the file's length and the free memory before anything is allocated from it. A claim the data
// cannot hold is refused with its code, never read into a huge buffer (30000 x 30000 once
// overflowed an int; 20000 x 20000 from 1.5 KB was accepted with a 1.2 GB buffer).
TEST_F(JpegFileTest, ClaimedSizesAreCheckedBeforeAnyAllocation)
{
    std::size_t sof = 0;
    const std::vector<std::uint8_t> bytes = SmallJpeg(TempPath("small.jpg"), sof);
    ASSERT_LT(bytes.size(), 4096u) << "the fixture is a small file";
    ASSERT_LT(sof + 9, bytes.size());

    struct Claim {
        const char* name;
        unsigned width, height;
        LXFileError header;  // what reading the header gives
    };
    const Claim claims[] = {
        {"no rows", 64, 0, LXFE_HEADER_READ},
        {"no columns", 0, 48, LXFE_HEADER_READ},
        {"one pixel", 1, 1, LXFE_OK},
        {"as written", 64, 48, LXFE_OK},
        {"65535 wide: beyond the decoder's largest side", 65535, 48, LXFE_HEADER_READ},
        {"40000 wide: beyond a header's 16-bit width", 40000, 8, LXFE_FILE_FORMAT},
        {"30000 x 30000: more than an int holds", 30000, 30000, LXFE_FILE_SIZE},
        {"20000 x 20000 from a small file", 20000, 20000, LXFE_FILE_SIZE},
        {"2000 x 2000 from a small file", 2000, 2000, LXFE_FILE_SIZE},
    };
    for (const Claim& c : claims) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> b = bytes;
        b[sof + 5] = static_cast<std::uint8_t>(c.height >> 8);
        b[sof + 6] = static_cast<std::uint8_t>(c.height);
        b[sof + 7] = static_cast<std::uint8_t>(c.width >> 8);
        b[sof + 8] = static_cast<std::uint8_t>(c.width);
        const wxString path = TempPath("claim.jpg");
        LXWriteWholeFile(path, b);
        // As a reader of the program uses it: the header, then a buffer of the size it gives.
        const int outcome = LXRunWithAddressLimit(kLXtestAddressLimit, [&] {
            LXAllocationWatch watch(kLXtestLargestAllocation);
            LXjpegFile reader;
            LXheader back;
            const LXFileError rc = reader.ReadJpegHeader(path, back);
            if (rc != LXFE_OK)
                return static_cast<int>(rc);
            LXimage out(true);
            out.m_samplesPerPixel = 3;
            out.m_colourBytes = back.m_imageBytes;
            out.m_colourPixels = new std::uint8_t[static_cast<std::size_t>(out.m_colourBytes)];
            const LXFileError pr = reader.ReadJpegPicture(path, back, out);
            return pr == LXFE_OK || !LXFileErrorText(pr).empty() ? 0 : 250;
        });
        EXPECT_EQ(outcome, static_cast<int>(c.header)) << "134: an abort; 250: a code without its text";
    }
}

// A 1.5 KB JPEG whose frame header claims 1 x 1 pixels holds far more data than that pixel:
// it is read as the 1 x 1 picture its header describes, and the damage is logged with the
// file's name (it was once read without a word). A sound file logs nothing.
TEST_F(JpegFileTest, DataBeyondTheFrameIsReadWithAWarning)
{
    const wxString good = TempPath("sound.jpg");
    std::size_t sof = 0;
    const std::vector<std::uint8_t> bytes = SmallJpeg(good, sof);
    ASSERT_LT(sof + 9, bytes.size());
    const wxString claimsOne = TempPath("one pixel.jpg");
    std::vector<std::uint8_t> one = bytes;
    one[sof + 5] = 0, one[sof + 6] = 1, one[sof + 7] = 0, one[sof + 8] = 1;
    LXWriteWholeFile(claimsOne, one);

    struct Case {
        wxString path;
        int width, height;
        bool warned;
    } cases[] = {{good, 64, 48, false}, {claimsOne, 1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.utf8_string());
        wxLogBuffer* buffer = new wxLogBuffer;
        wxLog* previous = wxLog::SetActiveTarget(buffer);
        LXjpegFile reader;
        LXheader back;
        LXFileError rc = reader.ReadJpegHeader(c.path, back);
        LXimage out(true);
        out.m_samplesPerPixel = 3;
        const std::int32_t bytes = std::max<std::int32_t>(back.m_imageBytes, 1);  // by value: packed
        out.m_colourBytes = bytes;
        out.m_colourPixels = new std::uint8_t[static_cast<std::size_t>(bytes)];
        if (rc == LXFE_OK)
            rc = reader.ReadJpegPicture(c.path, back, out);
        const wxString logged = buffer->GetBuffer();
        wxLog::SetActiveTarget(previous);
        delete buffer;
        EXPECT_EQ(rc, LXFE_OK) << reader.Message();
        EXPECT_EQ(LXField(back.m_width), c.width);
        EXPECT_EQ(LXField(back.m_height), c.height);
        EXPECT_EQ(logged.Contains(c.path) && logged.Contains("damaged"), c.warned) << logged;
    }
    // ImageMagick judges the crafted file damaged too.
    if (LXHaveTool("identify")) {
        const LXToolResult r = LXRunTool({"identify", "-regard-warnings", std::string(claimsOne.utf8_str())});
        EXPECT_NE(r.exitCode, 0) << r.output;
    }
}

}  // namespace
