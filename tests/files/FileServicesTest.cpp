// The file services, code by code, with the free-space and memory queries injected.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <functional>

#include "LXFileTestUtil.h"
#include "app/LXIptcMeta.h"
#include "app/LXPictureRecords.h"
#include "capture/PMTRS_STX.h"
#include "common/LXTestSupport.h"
#include "files/LXFile.h"
#include "files/LXTiffReader.h"
#include "platform/LXSystem.h"

namespace {

class FileServicesTest : public LXTempDirTest {
protected:
    LXFile Services() { return LXFile(m_root, m_root, m_root, 128, 640, 0); }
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
        header.m_params = LXNewParams();
        header.m_params->siCameraHbin = header.m_params->siCameraVbin = 1;
        header.m_params->a2ptypeUnitMosaic[1][1] = 3;
        LXimage image(true);
        ASSERT_EQ(image.SetupFromHeader(header, false, true), 0);
        for (int i = 0; i < w * h; ++i)
            image.Samples16()[i] = 0x0FF0;
        ASSERT_EQ(WriteDng(path, &image, &header), LXFE_OK);
    }
};

TEST_F(FileServicesTest, FreeSpaceIsCheckedBeforeAnyFileIsMade)
{
    LXheader header;
    header.Init(100, 50);
    header.m_params = LXNewParams();
    LXimage image(true);
    ASSERT_EQ(image.SetupFromHeader(header, false, true), 0);
    const std::uint64_t needed = 2ull * header.m_imageBytes;
    LXSetFreeDiskProvider([&](const wxString&) { return needed - 1; });
    LXFile services = Services();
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
    LXpicture empty;
    EXPECT_EQ(ReadHeaderOnly(&empty, &header), LXFE_FILE_BUFFER);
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
    EXPECT_EQ(LXValue(image.m_width), 120);
    EXPECT_EQ(image.Samples16()[77], 0x0FF0);

    std::vector<std::uint16_t> buffer(120 * 80);
    EXPECT_EQ(ReadPictureData(&picture, buffer.data(), buffer.size() * 2 - 1, true), LXFE_FILE_BUFFER);
    ASSERT_EQ(ReadPictureData(&picture, buffer.data(), buffer.size() * 2, true), LXFE_OK);
    EXPECT_EQ(buffer[5], 0x00FF);
    ASSERT_EQ(ReadPictureData(&picture, buffer.data(), buffer.size() * 2, false), LXFE_OK);
    EXPECT_EQ(buffer[5], 0x0FF0);
    LXheader h;
    EXPECT_EQ(ReadHeaderOnly(&picture, &h), LXFE_OK);
    EXPECT_EQ(LXValue(h.m_width), 120);
}

TEST_F(FileServicesTest, JpegRowsArePaddedOnRequest)
{
    LXheader header;
    header.Init(1000, 4);
    header.m_kind = 2;
    header.m_samplesPerPixel = 3;
    header.m_bitsPerPixel = 24;
    header.m_bytesPerSample = 1;
    LXimage image(true);
    image.m_samplesPerPixel = 3;
    image.m_colourBytes = 3072 * 4;
    image.m_colourPixels = new std::uint8_t[3072 * 4]();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3000; ++x)
            image.m_colourPixels[y * 3072 + x] = static_cast<std::uint8_t>(y * 60);
    LXFile services = Services();
    const wxString path = TempPath("wide.jpg");
    ASSERT_EQ(services.WriteJpeg(path, &header, &image, 10, true), LXFE_OK);
    EXPECT_EQ(LXValue(image.m_colourBytes), 3000 * 4);  // packed after the call

    LXpicture picture;
    SetPicturePath(picture, path);
    LXimage back(true);
    ASSERT_EQ(services.ReadJpeg(&picture, &back, true), LXFE_OK);
    ASSERT_EQ(LXValue(back.m_colourBytes), 3072 * 4);
    EXPECT_NEAR(back.m_colourPixels[3 * 3072 + 10], 180, 3);
    EXPECT_NEAR(back.m_colourPixels[1 * 3072 + 10], 60, 3);
}

TEST_F(FileServicesTest, ListImageFiles)
{
    const wxString folder = TempPath("pics");
    wxMkdir(folder);
    for (const char* name : {"b.TIF", "a.dng", "c.jpg", "d.tiff", "notes.txt"})
        LXWriteWholeFile(folder + "/" + name, {1});
    wxMkdir(folder + "/sub.tif");
    const std::vector<wxString> names = ListImageFiles(folder);
    EXPECT_EQ(names, (std::vector<wxString>{"a.dng", "b.TIF", "d.tiff"}));
    EXPECT_TRUE(ListImageFiles(TempPath("nowhere")).empty());
}

TEST_F(FileServicesTest, CompareHeaders)
{
    LXheader a, b;
    a.Init(10, 10);
    b.Init(10, 10);
    wxString x, y;
    EXPECT_EQ(LXCompareHeaders(a, b, x, y), 0);
    LXiptcMeta meta{};
    std::strcpy(meta.m_keywords[0], "k");
    std::memcpy(&a.m_iptc, &meta, sizeof(meta));
    EXPECT_EQ(LXCompareHeaders(a, b, x, y), 50);
    EXPECT_EQ(x, "k");
    meta.m_keywords[0][0] = 0;
    std::strcpy(meta.m_keywords[11], "z");
    std::memcpy(&a.m_iptc, &meta, sizeof(meta));
    EXPECT_EQ(LXCompareHeaders(a, b, x, y), 61);
    std::strcpy(meta.m_keywords[11], " ");  // a single blank is an empty keyword
    std::memcpy(&a.m_iptc, &meta, sizeof(meta));
    EXPECT_EQ(LXCompareHeaders(a, b, x, y), 0);
    a.m_exif.m_exifFNumber = 5.6;
    EXPECT_EQ(LXCompareHeaders(a, b, x, y), 73);
    a.m_orientation = 2;
    EXPECT_EQ(LXCompareHeaders(a, b, x, y), 24);
}

TEST_F(FileServicesTest, CheckHeaderDifferencesUpdatesInPlace)
{
    const wxString path = TempPath("check.dng");
    MakeDng(path, 64, 32);
    LXpicture picture;
    SetPicturePath(picture, path);
    LXheader& h = picture.m_header;
    LXtiffReader reader(path);
    ASSERT_EQ(reader.ReadHeader(h), LXFE_OK);
    const std::size_t size = LXReadWholeFile(path).size();
    h.m_orientation = 1;
    h.m_params->siDevelopFlip = 1;
    EXPECT_EQ(CheckHeaderDifferences(&picture), 0);
    EXPECT_EQ(LXReadWholeFile(path).size(), size);  // nothing moved or appended
    LXheader back;
    ASSERT_EQ(LXtiffReader(path).ReadHeader(back), LXFE_OK);
    EXPECT_EQ(LXValue(back.m_orientation), 1);

    // A plain TIFF is no raw file: 1, untouched. A missing file: 11.
    LXpicture plain;
    SetPicturePath(plain, TempPath("plain.tif"));
    EXPECT_EQ(CheckHeaderDifferences(&plain), LXFE_FILE_TYPE);
    LXpicture gone;
    SetPicturePath(gone, TempPath("gone.dng"));
    EXPECT_EQ(CheckHeaderDifferences(&gone), LXFE_FILE_DATA);
}

}  // namespace
