// Views of picture files: the preview stored behind a raw picture's data, the files that are
// never written, and the view rectangle of ChangeZephView. Files are compared byte for byte
// before and after showing; LibRaw and exiftool judge what is rewritten.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/log.h>

#include "ViewFixtures.h"
#include "formats/files/LXFile.h"
#include "files/LXFileTestUtil.h"
#include "formats/files/LXFile_View.h"
#include "formats/files/LXTiffReader.h"
#include "ground/platform/LXFileOps.h"
#include "ground/platform/LXNarrowText.h"

namespace {

std::vector<std::uint8_t> Bytes(const wxString& path)
{
    std::ifstream in(std::string(path.utf8_str()), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void PutBytes(const wxString& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(std::string(path.utf8_str()), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Collects the toolkit's log messages while alive.
class LogCapture : public wxLog {
public:
    LogCapture() { m_previous = wxLog::SetActiveTarget(this); }
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }
    std::string m_text;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { m_text += std::string(msg.utf8_str()) + "\n"; }

private:
    wxLog* m_previous = nullptr;
};

// The samples LibRaw decodes from a raw file.
std::vector<std::uint16_t> LibRawSamples(const wxString& path, int& width, int& height)
{
    const LXToolResult raw = LXRunTool({"unprocessed_raw", std::string(path.utf8_str())});
    std::vector<std::uint16_t> samples;
    if (raw.exitCode != 0)
        return samples;
    const std::vector<std::uint8_t> pgm = Bytes(path + ".pgm");
    // P5 header: "P5\n<w> <h>\n<max>\n", then big-endian 16-bit samples.
    std::size_t at = 0;
    int fields[3] = {0, 0, 0};
    int field = -1;
    for (; at < pgm.size() && field < 3; ++at) {
        const char c = static_cast<char>(pgm[at]);
        if (c >= '0' && c <= '9' && field >= 0) {
            fields[field] = fields[field] * 10 + (c - '0');
        } else if (c == '\n' || c == ' ') {
            if (field >= 0 && fields[field] > 0 && field < 3)
                ++field;
            else if (field < 0)
                field = 0;
        }
    }
    width = fields[0];
    height = fields[1];
    for (std::size_t i = at; i + 1 < pgm.size(); i += 2)
        samples.push_back(static_cast<std::uint16_t>(pgm[i] << 8 | pgm[i + 1]));
    return samples;
}

// exiftool finds no error and no warning but the two private records it does not know.
void ExpectExiftoolClean(const wxString& path)
{
    const LXToolResult v = LXRunTool({"exiftool", "-validate", "-warning", "-a", std::string(path.utf8_str())});
    EXPECT_EQ(v.exitCode, 0) << v.output;
    std::string line;
    for (char ch : v.output + "\n") {
        if (ch != '\n') {
            line += ch;
            continue;
        }
        if (line.rfind("Warning", 0) == 0 || line.rfind("Error", 0) == 0) {
            EXPECT_TRUE(line.find("Unknown IFD0 tag 0x921f") != std::string::npos ||
                        line.find("Unknown IFD0 tag 0x9220") != std::string::npos)
                << line;
        }
        line.clear();
    }
}

// Where the picture data end in a file, and where they start.
void DataSpan(const wxString& path, std::int64_t& start, std::int64_t& end)
{
    LXpicture picture;
    LXNamePicture(picture, path);
    LXtiffReader reader(path);
    reader.ReadHeader(picture, picture.m_header);
    start = picture.m_header.m_dataOffset;
    end = reader.PictureDataEnd();
}

std::vector<std::uint8_t> DisplayPixels()
{
    const LXimage& view = wxGetApp().m_displayImage;
    if (view.m_colourPixels == nullptr || view.m_colourBytes <= 0)
        return {};
    return std::vector<std::uint8_t>(view.m_colourPixels, view.m_colourPixels + view.m_colourBytes);
}

int TempFilesIn(const wxString& folder)
{
    wxArrayString names;
    wxDir::GetAllFiles(folder, &names, "*view-*", wxDIR_FILES | wxDIR_HIDDEN);
    return static_cast<int>(names.size());
}

class ViewFilesTest : public LXViewTest {
protected:
    LXFileError Update(LXpicture& picture)
    {
        LXApp& app = wxGetApp();
        LXFile files = wxGetApp().FileServices();
        LXimage full;
        return files.UpdateView(&picture, &app.m_previewImage, &app.m_displayImage, &full, nullptr, 0);
    }
};

constexpr int kWidth = 1200;
constexpr int kHeight = 800;

}  // namespace

TEST_F(ViewFilesTest, OwnRawFileStoresItsViewOnceAndIsShownFromIt)
{
    const wxString path = TempPath("own.dng");
    ASSERT_TRUE(WriteSceneDng(path, kWidth, kHeight));
    const std::vector<std::uint8_t> written = Bytes(path);
    LXpicture* picture = OpenPicture(path);
    ASSERT_NE(picture, nullptr);

    // No stored view yet: it is built from the picture and stored behind its data.
    ASSERT_EQ(Update(*picture), LXFE_OK);
    const std::vector<std::uint8_t> stored = Bytes(path);
    const LXstoredViewGeometry g = StoredViewGeometry(kWidth, kHeight, 640, false);
    std::int64_t start = 0, end = 0;
    DataSpan(path, start, end);
    ASSERT_EQ(static_cast<std::int64_t>(stored.size()), end + g.bytes);
    {
        LXimage samples;
        LXpicture reread;
        LXNamePicture(reread, path);
        ASSERT_EQ(wxGetApp().FileServices().ReadPicture(&reread, &samples), LXFE_OK);
        const LXtestScene scene(kWidth, kHeight, 0, false);
        ASSERT_EQ(LXField(samples.m_pixelBytes), static_cast<std::int32_t>(scene.samples.size() * 2));
        EXPECT_EQ(std::memcmp(samples.m_pixels, scene.samples.data(), scene.samples.size() * 2), 0);
    }
    EXPECT_EQ(TempFilesIn(TempPath("")), 0);
    const std::vector<std::uint8_t> view = DisplayPixels();
    ASSERT_FALSE(view.empty());
    EXPECT_EQ(wxGetApp().m_displayImage.m_width, 600);
    EXPECT_EQ(wxGetApp().m_displayImage.m_height, 400);

    // Shown again, twice: the stored view is used and the file stays as it is.
    for (int again = 0; again < 2; ++again) {
        ASSERT_EQ(Update(*picture), LXFE_OK);
        EXPECT_EQ(Bytes(path), stored) << again;
        EXPECT_EQ(DisplayPixels(), view) << again;
    }

    // A copy whose picture data are overwritten still shows the same view: the picture data
    // are not read when the stored view can be trusted.
    ASSERT_GT(end, start);
    std::vector<std::uint8_t> damaged = stored;
    std::fill(damaged.begin() + start, damaged.begin() + end, 0x5A);
    const wxString copy = TempPath("damaged.dng");
    PutBytes(copy, damaged);
    LXpicture* second = OpenPicture(copy);
    ASSERT_EQ(Update(*second), LXFE_OK);
    EXPECT_EQ(DisplayPixels(), view);
    EXPECT_EQ(Bytes(copy), damaged);
}

TEST_F(ViewFilesTest, RewrittenFileKeepsItsSamplesForOutsideReaders)
{
    LX_REQUIRE_TOOL("unprocessed_raw");
    LX_REQUIRE_TOOL("exiftool");
    const wxString path = TempPath("settings.dng");
    ASSERT_TRUE(WriteSceneDng(path, kWidth, kHeight));
    LXpicture* picture = OpenPicture(path);
    ASSERT_EQ(Update(*picture), LXFE_OK);

    // A crop too narrow to develop with: the settings are repaired and the file rewritten.
    LXheader header;
    ASSERT_EQ(ReadHeaderOnly(picture, &header), LXFE_OK);
    header.m_params->xCropLen = 10;
    ASSERT_EQ(UpdateFileHeader(path, &header), LXFE_OK);
    const std::vector<std::uint8_t> before = Bytes(path);
    ASSERT_EQ(Update(*picture), LXFE_OK);
    const std::vector<std::uint8_t> after = Bytes(path);
    EXPECT_NE(after, before);
    EXPECT_EQ(after.size(), before.size());
    LXheader reread;
    ASSERT_EQ(ReadHeaderOnly(picture, &reread), LXFE_OK);
    EXPECT_EQ(LXLoadNarrow(reread.m_make), "Zephra");
    EXPECT_EQ(+reread.m_params->xCropLen, kWidth);

    int w = 0, h = 0;
    const std::vector<std::uint16_t> samples = LibRawSamples(path, w, h);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    const LXtestScene scene(kWidth, kHeight, 0, false);
    EXPECT_TRUE(samples == scene.samples) << "LibRaw reads other samples from the rewritten file";
    ExpectExiftoolClean(path);

    // The rewritten file's view is trusted from now on.
    ASSERT_EQ(Update(*picture), LXFE_OK);
    EXPECT_EQ(Bytes(path), after);
}

TEST_F(ViewFilesTest, FilesOfOtherOriginAreNeverWritten)
{
    LX_REQUIRE_TOOL("exiftool");
    LX_REQUIRE_TOOL("convert");
    // One of our DNGs without its private records, with DefaultScale added by exiftool: the
    // reader takes it for a DNG of other origin (code 15).
    const wxString path = TempPath("foreign.dng");
    ASSERT_TRUE(WriteSceneDng(path, kWidth, kHeight));
    std::vector<std::uint8_t> bytes = Bytes(path);
    const std::uint32_t ifd = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<std::uint32_t>(bytes[7]) << 24;
    const int entries = bytes[ifd] | bytes[ifd + 1] << 8;
    int renamed = 0;
    for (int e = 0; e < entries; ++e) {
        std::uint8_t* tag = bytes.data() + ifd + 2 + 12 * e;
        const int number = tag[0] | tag[1] << 8;
        if (number == 37407 || number == 37408) {  // to private numbers nobody reads, in order
            const int other = number - 6;
            tag[0] = static_cast<std::uint8_t>(other & 0xFF);
            tag[1] = static_cast<std::uint8_t>(other >> 8);
            ++renamed;
        }
    }
    ASSERT_EQ(renamed, 2);
    PutBytes(path, bytes);
    const LXToolResult tag =
        LXRunTool({"exiftool", "-overwrite_original", "-IFD0:DefaultScale=1 1", std::string(path.utf8_str())});
    ASSERT_EQ(tag.exitCode, 0) << tag.output;
    LXKeepTestFile(path);
    LXpicture* picture = OpenPicture(path);
    LXheader header;
    ASSERT_EQ(ReadHeaderOnly(picture, &header), LXFE_FOREIGN_DNG);

    const std::vector<std::uint8_t> foreign = Bytes(path);
    for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(Update(*picture), LXFE_OK) << again;
        EXPECT_EQ(Bytes(path), foreign) << again;
        // Shown in colour, developed with neutral settings.
        EXPECT_EQ(wxGetApp().m_displayImage.m_bits, 24);
    }
    EXPECT_EQ(TempFilesIn(TempPath("")), 0);

    // A TIFF written by ImageMagick is shown sampled and never written.
    const wxString tiff = TempPath("magick.tif");
    const LXToolResult made = LXRunTool({"convert", "-size", "300x200", "gradient:red-blue", "-depth", "8",
                                         "-compress", "none", std::string(tiff.utf8_str())});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::vector<std::uint8_t> plain = Bytes(tiff);
    LXpicture* developed = OpenPicture(tiff);
    LXFile files = wxGetApp().FileServices();
    EXPECT_EQ(files.ChangeZephView(developed, nullptr), 0);
    EXPECT_EQ(Bytes(tiff), plain);
}

TEST_F(ViewFilesTest, AViewThatCannotBeStoredIsStillShown)
{
    const wxString path = TempPath("full.dng");
    ASSERT_TRUE(WriteSceneDng(path, kWidth, kHeight));
    const std::vector<std::uint8_t> written = Bytes(path);

    {  // A full disk: the temporary file cannot be written.
        LXpicture* picture = OpenPicture(path);
        LogCapture log;
        LXFileError rc = LXFE_OK;
        {
            LXFileSizeLimit limit(written.size() / 2);
            rc = Update(*picture);
        }
        EXPECT_EQ(rc, LXFE_OK);
        EXPECT_GT(wxGetApp().m_displayImage.m_width, 0);
        EXPECT_EQ(Bytes(path), written);
        EXPECT_EQ(TempFilesIn(TempPath("")), 0);
        EXPECT_NE(log.m_text.find("could not be stored"), std::string::npos) << log.m_text;
    }
    {  // A read-only medium: the temporary file cannot take the picture's place.
        LXSetRenameProvider([](const wxString&, const wxString&) { return EROFS; });
        LXpicture* picture = OpenPicture(path);
        LogCapture log;
        const LXFileError rc = Update(*picture);
        LXSetRenameProvider(nullptr);
        EXPECT_EQ(rc, LXFE_OK);
        EXPECT_EQ(Bytes(path), written);
        EXPECT_EQ(TempFilesIn(TempPath("")), 0);
        EXPECT_NE(log.m_text.find("could not be stored"), std::string::npos) << log.m_text;
    }
}

TEST_F(ViewFilesTest, ViewRectangleOfChangeZephView)
{
    const wxString path = TempPath("rect.dng");
    ASSERT_TRUE(WriteSceneDng(path, kWidth, kHeight));
    LXpicture* picture = OpenPicture(path);
    LXFile files = wxGetApp().FileServices();
    const LXcropRect whole{0, 0, 600, 400, 600, 400, 0};
    struct Case {
        LXcropRect given;
        LXcropRect expected;
    };
    const Case cases[] = {
        {{0, 0, 9, 50, 600, 400, 0}, whole},        // width 9: not a rectangle, it receives the view's
        {{-1, -1, 0, 0, 0, 0, 0}, whole},           // x -1: it receives the view's
        {{100, 50, 300, 200, 1200, 800, 0}, {50, 25, 150, 100, 600, 400, 0}},  // scaled to the view
        {{1000, 700, 600, 400, 1200, 800, 0}, {300, 200, 300, 200, 600, 400, 0}},  // kept inside it
    };
    for (const Case& c : cases) {
        LXcropRect rect = c.given;
        ASSERT_EQ(files.ChangeZephView(picture, &rect), 0);
        EXPECT_EQ(rect.m_x, c.expected.m_x) << c.given.m_x << "," << c.given.m_width;
        EXPECT_EQ(rect.m_y, c.expected.m_y) << c.given.m_x << "," << c.given.m_width;
        EXPECT_EQ(rect.m_width, c.expected.m_width) << c.given.m_x << "," << c.given.m_width;
        EXPECT_EQ(rect.m_height, c.expected.m_height) << c.given.m_x << "," << c.given.m_width;
        EXPECT_EQ(rect.m_fullWidth, c.expected.m_fullWidth);
        EXPECT_EQ(rect.m_fullHeight, c.expected.m_fullHeight);
        const LXcropRect& view = wxGetApp().m_displayImage.m_cropRect;
        EXPECT_EQ(view.m_x, rect.m_x);
        EXPECT_EQ(view.m_width, rect.m_width);
    }
}

TEST_F(ViewFilesTest, UnsupportedPicturesGiveNoView)
{
    LX_REQUIRE_TOOL("convert");
    LXFile files = wxGetApp().FileServices();
    struct Case {
        const char* name;
        std::vector<std::string> make;
        const char* logged;
    };
    const Case cases[] = {
        {"photo.jpg", {"-size", "64x48", "gradient:white-black"}, "uses unsupported format."},
    };
    for (const Case& c : cases) {
        const wxString path = TempPath(c.name);
        std::vector<std::string> argv = {"convert"};
        argv.insert(argv.end(), c.make.begin(), c.make.end());
        argv.push_back(std::string(path.utf8_str()));
        const LXToolResult made = LXRunTool(argv);
        ASSERT_EQ(made.exitCode, 0) << made.output;
        const std::vector<std::uint8_t> before = Bytes(path);
        LXpicture* picture = OpenPicture(path);
        LogCapture log;
        EXPECT_EQ(files.ChangeZephView(picture, nullptr), -1) << c.name;
        EXPECT_NE(log.m_text.find(c.logged), std::string::npos) << log.m_text;
        EXPECT_EQ(Bytes(path), before);
    }
}

TEST_F(ViewFilesTest, FlattenedTiffKeepsItsKindWhenItsViewIsStored)
{
    // A raw picture named as a flattened TIFF is written as a TIFF (no colour-filter tags); its
    // rewrite through a temporary file must stay one.
    const wxString path = TempPath("shot_F.tif");
    ASSERT_TRUE(WriteSceneDng(path, 600, 400));
    LXpicture* picture = OpenPicture(path);
    ASSERT_TRUE(picture->IsRawOrFlattenedTiff());
    const std::vector<std::uint8_t> written = Bytes(path);
    ASSERT_EQ(Update(*picture), LXFE_OK);
    const std::vector<std::uint8_t> stored = Bytes(path);
    EXPECT_GT(stored.size(), written.size());
    ASSERT_EQ(Update(*picture), LXFE_OK);
    EXPECT_EQ(Bytes(path), stored);
    LXimage samples;
    LXpicture reread;
    LXNamePicture(reread, path);
    ASSERT_EQ(wxGetApp().FileServices().ReadPicture(&reread, &samples), LXFE_OK);
    const LXtestScene scene(600, 400, 0, false);
    EXPECT_EQ(std::memcmp(samples.m_pixels, scene.samples.data(), scene.samples.size() * 2), 0);
    if (LXHaveTool("tiffinfo")) {
        const LXToolResult info = LXRunTool({"tiffinfo", std::string(path.utf8_str())});
        EXPECT_EQ(info.output.find("CFA"), std::string::npos) << info.output;
    }
}
