// Views of developed pictures (TIFF files of other programs): every k-th pixel of every k-th row,
// turned by the picture's orientation, judged by ImageMagick's own sampling.

#include <lcms2.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ViewFixtures.h"
#include "formats/files/LXFile.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

std::string Narrow(const wxString& s)
{
    return std::string(s.utf8_str());
}

// The display image's colour view as a binary PPM.
void WriteViewPpm(const wxString& path)
{
    const LXimage& view = wxGetApp().m_displayImage;
    const int w = view.m_width, h = view.m_height;
    const std::size_t stride = static_cast<std::size_t>(view.m_colourBytes) / h;
    std::ofstream out(Narrow(path), std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = view.m_colourPixels + y * stride + x * 3;
            const char rgb[3] = {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
            out.write(rgb, 3);
        }
}

// ImageMagick's count of differing pixels between two pictures.
std::string DifferingPixels(const wxString& a, const wxString& b)
{
    const LXToolResult r = LXRunTool({"compare", "-metric", "AE", Narrow(a), Narrow(b), "null:"});
    std::string out = r.output;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// ImageMagick's -sample takes, in cell x, the source pixel at (x + offset) cells, the offset in
// per cent of a cell. An offset of a tenth of a cell lands on each cell's first pixel (with no
// offset its rounding lands one pixel before it), which is the view's every k-th pixel.
const char* const kSampleFirst = "sample:offset=10";

// Checks on a ramp that ImageMagick samples every fifth pixel from the first one.
bool ReferenceSamplesEveryFifthPixel(const wxString& folder)
{
    const wxString ramp = folder + "/ramp.pgm", sampled = folder + "/ramp-sampled.pgm";
    {
        std::ofstream out(Narrow(ramp), std::ios::binary);
        out << "P5\n1000 2\n65535\n";
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 1000; ++x) {
                const char be[2] = {static_cast<char>(x >> 8), static_cast<char>(x & 0xFF)};
                out.write(be, 2);
            }
    }
    if (LXRunTool({"convert", Narrow(ramp), "-define", kSampleFirst, "-sample", "200x1!", "-depth", "16", Narrow(sampled)})
            .exitCode != 0)
        return false;
    std::ifstream in(Narrow(sampled), std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxValue = 0;
    in >> magic >> w >> h >> maxValue;
    in.get();
    for (int x = 0; x < w; ++x) {
        unsigned char be[2] = {0, 0};
        in.read(reinterpret_cast<char*>(be), 2);
        if ((be[0] << 8 | be[1]) != 5 * x)
            return false;
    }
    return w == 200;
}

}  // namespace

TEST_F(LXViewTest, ViewOfAnImageMagickTiffIsItsEveryFifthPixel)
{
    LX_REQUIRE_TOOL("convert");
    LX_REQUIRE_TOOL("compare");
    ASSERT_TRUE(ReferenceSamplesEveryFifthPixel(m_root)) << "ImageMagick samples other pixels than expected";
    const wxString source = TempPath("plasma.tif");
    const LXToolResult made = LXRunTool({"convert", "-size", "3200x2400", "-seed", "7", "plasma:fractal", "-alpha",
                                         "off", "-depth", "8", "-type", "TrueColor", "-compress", "none",
                                         Narrow(source)});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const wxString turned = TempPath("plasma4.tif");
    ASSERT_EQ(LXRunTool({"convert", Narrow(source), "-orient", "BottomRight", Narrow(turned)}).exitCode, 0);

    struct Case {
        const wxString* file;
        std::vector<std::string> reference;  // ImageMagick's operations after sampling
    };
    const Case cases[] = {{&source, {}}, {&turned, {"-rotate", "180"}}};
    LXFile files = wxGetApp().FileServices();
    for (const Case& c : cases) {
        LXpicture* picture = OpenPicture(*c.file);
        ASSERT_EQ(files.ChangeZephView(picture, nullptr), 0);
        const LXimage& view = wxGetApp().m_displayImage;
        ASSERT_EQ(view.m_width, 640);
        ASSERT_EQ(view.m_height, 480);
        const wxString ours = TempPath("ours.ppm");
        WriteViewPpm(ours);
        const wxString reference = TempPath("reference.ppm");
        std::vector<std::string> argv = {"convert", Narrow(source), "-define", kSampleFirst, "-sample", "640x480"};
        argv.insert(argv.end(), c.reference.begin(), c.reference.end());
        argv.push_back(Narrow(reference));
        ASSERT_EQ(LXRunTool(argv).exitCode, 0);
        EXPECT_EQ(DifferingPixels(ours, reference), "0") << Narrow(*c.file);
        LXKeepTestFile(ours, c.reference.empty() ? "view-plasma.ppm" : "view-plasma-turned.ppm");
    }
}

TEST_F(LXViewTest, ViewOfASixteenBitGreyTiffTakesTheHighBytes)
{
    LX_REQUIRE_TOOL("convert");
    const wxString source = TempPath("grey16.tif");
    ASSERT_EQ(LXRunTool({"convert", "-size", "1280x960", "gradient:white-black", "-rotate", "90", "-resize",
                         "1280x960!", "-depth", "16", "-type", "Grayscale", "-compress", "none", Narrow(source)})
                  .exitCode,
              0);
    LXpicture* picture = OpenPicture(source);
    LXFile files = wxGetApp().FileServices();
    ASSERT_EQ(files.ChangeZephView(picture, nullptr), 0);
    const LXimage& view = wxGetApp().m_displayImage;
    ASSERT_EQ(view.m_width, 640);
    ASSERT_EQ(view.m_height, 480);

    // ImageMagick's samples at the same places, as 16-bit values.
    const wxString reference = TempPath("grey16.pgm");
    ASSERT_EQ(LXRunTool({"convert", Narrow(source), "-define", kSampleFirst, "-sample", "640x480", "-depth",
                         "16", Narrow(reference)})
                  .exitCode,
              0);
    std::ifstream in(Narrow(reference), std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxValue = 0;
    in >> magic >> w >> h >> maxValue;
    in.get();
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    const std::size_t colourRow = static_cast<std::size_t>(view.m_colourBytes) / view.m_height;
    const std::size_t greyRow = static_cast<std::size_t>(view.m_pixelBytes) / view.m_height;
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char be[2];
            in.read(reinterpret_cast<char*>(be), 2);
            const int high = be[0];  // big-endian: the first byte is the high one
            const std::uint8_t* c = view.m_colourPixels + y * colourRow + x * 3;
            if (c[0] != high || c[1] != high || c[2] != high || view.m_pixels[y * greyRow + x] != high)
                ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(LXViewTest, ZoomedDevelopedPictureShowsItsOwnPixels)
{
    LX_REQUIRE_TOOL("convert");
    MakeView(800, 600);
    LXApp& app = wxGetApp();
    const wxString source = TempPath("zoomed.tif");
    ASSERT_EQ(LXRunTool({"convert", "-size", "1600x1200", "-seed", "5", "plasma:fractal", "-alpha", "off", "-depth",
                         "8", "-compress", "none", Narrow(source)})
                  .exitCode,
              0);
    ASSERT_EQ(ShowPicture(*OpenPicture(source)), 0);
    // Level 1 of a picture whose shorter side exceeds 640 pixels is 100 %: the loupe region is
    // 640 pixels about the centre, shown one to one.
    app.m_zoomLevel = 1;
    app.m_viewFit = 0;
    app.m_zephZoomX = 800;
    app.m_zephZoomY = 600;
    ASSERT_TRUE(Render().IsOk());
    ASSERT_EQ(app.m_zephDupl, 1);
    ASSERT_EQ(app.m_zephSkip, 1);
    EXPECT_EQ(m_view->m_zephXoff, 480);
    EXPECT_EQ(m_view->m_zephYoff, 280);
    const LXimage& loupe = app.m_loupeImage;
    ASSERT_EQ(loupe.m_bits, 24);
    const std::size_t row = static_cast<std::size_t>(loupe.m_colourBytes) / loupe.m_height;
    for (auto [x, y] : {std::pair{0, 0}, std::pair{17, 301}, std::pair{639, 639}}) {
        const LXToolResult pixel = LXRunTool({"convert", Narrow(source), "-crop",
                                              "1x1+" + std::to_string(480 + x) + "+" + std::to_string(280 + y),
                                              "-depth", "8", "rgb:-"});
        ASSERT_EQ(pixel.output.size(), 3u);
        const std::uint8_t* p = loupe.m_colourPixels + y * row + x * 3;
        EXPECT_EQ(p[2], static_cast<std::uint8_t>(pixel.output[0])) << x << "," << y;
        EXPECT_EQ(p[1], static_cast<std::uint8_t>(pixel.output[1])) << x << "," << y;
        EXPECT_EQ(p[0], static_cast<std::uint8_t>(pixel.output[2])) << x << "," << y;
    }
}

TEST_F(LXViewTest, LabPicturesAreShownAsAdobeRgb)
{
    LX_REQUIRE_TOOL("convert");
    LX_REQUIRE_TOOL("transicc");
    // One colour as 8-bit CIELAB, written by ImageMagick.
    const wxString lab = TempPath("lab.tif");
    ASSERT_EQ(LXRunTool({"convert", "-size", "64x48", "xc:rgb(200,60,40)", "-colorspace", "Lab", "-depth", "8",
                         "-compress", "none", Narrow(lab)})
                  .exitCode,
              0);
    LXpicture* picture = OpenPicture(lab);
    LXFile files = wxGetApp().FileServices();
    ASSERT_EQ(files.ChangeZephView(picture, nullptr), 0);
    const LXimage& view = wxGetApp().m_displayImage;
    ASSERT_EQ(view.m_width, 64);
    const std::uint8_t* p = view.m_colourPixels + 10 * (view.m_colourBytes / view.m_height) + 10 * 3;

    // LittleCMS's Adobe RGB (1998) of the picture's own Lab values (read back by ImageMagick).
    const LXToolResult values = LXRunTool({"convert", Narrow(lab), "-crop", "1x1+10+10", "-depth", "8", "txt:-"});
    ASSERT_EQ(values.exitCode, 0);
    const std::size_t open = values.output.find("cielab(");
    ASSERT_NE(open, std::string::npos) << values.output;
    double L = 0, a = 0, b = 0;
    ASSERT_EQ(std::sscanf(values.output.c_str() + open, "cielab(%lf,%lf,%lf)", &L, &a, &b), 3) << values.output;

    double rgb[3] = {-1, -1, -1};
    ASSERT_TRUE(LXTransiccLabToAdobeRgb(m_root, L, a, b, rgb));
    EXPECT_NEAR(p[2], rgb[0], 3.0) << L << " " << a << " " << b;
    EXPECT_NEAR(p[1], rgb[1], 3.0);
    EXPECT_NEAR(p[0], rgb[2], 3.0);
}

// Rows of any length: a view steps down the source by whole rows, also where a row's byte count
// is odd (odd widths of 8-bit pictures); a step rounded to even slanted such views.
TEST_F(LXViewTest, ViewsOfOddAndEvenWidthsAreTheSourcesEveryKthPixel)
{
    LX_REQUIRE_TOOL("convert");
    struct Case {
        const char* name;
        int width, height;
        const char* type;  // ImageMagick's -type
        int depth;
    };
    const Case cases[] = {
        // A reduction of 3 makes the step between sampled rows an odd byte count.
        {"8-bit RGB, odd width", 1601, 1201, "TrueColor", 8},   {"8-bit RGB, even width", 1602, 1202, "TrueColor", 8},
        {"8-bit grey, odd width", 1601, 1201, "Grayscale", 8},  {"16-bit grey, odd width", 1601, 1201, "Grayscale", 16},
        {"8-bit RGB, reduced by 2", 1283, 961, "TrueColor", 8},
    };
    LXFile files = wxGetApp().FileServices();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString source = TempPath(wxString::Format("odd_%dx%d_%s_%d.tif", c.width, c.height, c.type, c.depth));
        ASSERT_EQ(LXRunTool({"convert", "-size", std::to_string(c.width) + "x" + std::to_string(c.height), "-seed", "5",
                             "plasma:fractal", "-alpha", "off", "-depth", std::to_string(c.depth), "-type", c.type,
                             "-compress", "none", Narrow(source)})
                      .exitCode,
                  0);
        LXpicture* picture = OpenPicture(source);
        ASSERT_EQ(files.ChangeZephView(picture, nullptr), 0);
        const LXimage& view = wxGetApp().m_displayImage;
        const int n = view.m_width, m = view.m_height;
        const int k = (std::max(c.width, c.height) + 639) / 640;
        ASSERT_EQ(n, c.width / k);
        ASSERT_EQ(m, c.height / k);
        // ImageMagick's pixels at (j k, i k): the source cut to whole cells, then sampled.
        const wxString reference = TempPath("reference.ppm");
        ASSERT_EQ(LXRunTool({"convert", Narrow(source), "-background", "black", "-extent",
                             std::to_string(n * k) + "x" + std::to_string(m * k), "-define", kSampleFirst, "-sample",
                             std::to_string(n) + "x" + std::to_string(m) + "!", "-type", "TrueColor", "-depth", "16",
                             Narrow(reference)})
                      .exitCode,
                  0);
        std::ifstream in(Narrow(reference), std::ios::binary);
        std::string magic;
        int w = 0, h = 0, maxValue = 0;
        in >> magic >> w >> h >> maxValue;
        in.get();
        ASSERT_EQ(magic, "P6");
        ASSERT_EQ(w, n);
        ASSERT_EQ(h, m);
        const std::size_t colourRow = static_cast<std::size_t>(view.m_colourBytes) / m;
        int wrong = 0;
        for (int y = 0; y < m; ++y)
            for (int x = 0; x < n; ++x) {
                unsigned char be[6];
                in.read(reinterpret_cast<char*>(be), 6);
                const std::uint8_t* p = view.m_colourPixels + y * colourRow + x * 3;  // blue, green, red
                if (p[2] != be[0] || p[1] != be[2] || p[0] != be[4])
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "of " << n * m;
    }
}
