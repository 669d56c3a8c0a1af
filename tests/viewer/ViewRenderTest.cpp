// What the view paints: background, fitted and zoomed pictures, the palette and its range marks,
// colour management, the overlays, and the paints it skips.

#include <lcms2.h>

#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ViewFixtures.h"
#include "engine/app/LXMonitorProfile.h"
#include "formats/files/LXFile.h"
#include "ui/viewer/LXDisplayColour.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

// A range set whose first range marks levels first..last in red; the others mark nothing.
void MarkLevelsRed(int first, int last)
{
    std::uint16_t* r = wxGetApp().m_meterRange;
    for (int k = 0; k < 7; ++k) {
        r[k] = 255;      // first above last: nothing
        r[7 + k] = 0;
        r[14 + k] = r[21 + k] = r[28 + k] = 0;
    }
    r[0] = static_cast<std::uint16_t>(first);
    r[7] = static_cast<std::uint16_t>(last);
    r[14] = 255;
}

// transicc's conversion of sRGB colours into a profile at a LittleCMS intent, through CGATS files.
std::vector<std::array<double, 3>> Transicc(const wxString& folder, const wxString& profile, int intent,
                                            const std::vector<std::array<int, 3>>& colours)
{
    const std::string in = std::string(folder.utf8_str()) + "/in.cgats", out = std::string(folder.utf8_str()) + "/out.cgats";
    {
        std::ofstream f(in);
        f << "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\n"
          << "NUMBER_OF_SETS " << colours.size() << "\nBEGIN_DATA\n";
        for (std::size_t i = 0; i < colours.size(); ++i)
            f << i + 1 << " " << colours[i][0] << " " << colours[i][1] << " " << colours[i][2] << "\n";
        f << "END_DATA\n";
    }
    const LXToolResult r = LXRunTool({"transicc", "-t" + std::to_string(intent), "-o" + std::string(profile.utf8_str()),
                                      in, out});
    std::vector<std::array<double, 3>> result;
    if (r.exitCode != 0)
        return result;
    std::ifstream f(out);
    std::string line;
    bool data = false;
    while (std::getline(f, line)) {
        if (line.find("END_DATA") == 0 && data)
            break;
        if (data) {
            std::istringstream fields(line);
            double id = 0;
            std::array<double, 3> rgb{};
            fields >> id >> rgb[0] >> rgb[1] >> rgb[2];
            result.push_back(rgb);
        }
        if (line.find("BEGIN_DATA") == 0 && line.find("FORMAT") == std::string::npos)
            data = true;
    }
    return result;
}

}  // namespace

TEST_F(LXViewTest, EmptyViewShowsTheBackgroundAndTheEdgeLines)
{
    MakeView(400, 300);
    const wxImage shot = Render();
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(shot.GetWidth(), 400);
    EXPECT_EQ(PixelAt(shot, 10, 0), 0x9D9D9Du);
    EXPECT_EQ(PixelAt(shot, 399, 1), 0x6A6A6Au);
    EXPECT_EQ(PixelAt(shot, 200, 150), 0xE1E1E1u);
    EXPECT_EQ(PixelAt(shot, 0, 299), 0xE1E1E1u);
}

TEST_F(LXViewTest, FittedPictureIsCentredAtTheTop)
{
    MakeView(800, 600);
    InstallDisplay(500, 500, false, [](int, int, std::uint8_t bgr[3]) {
        bgr[0] = 0x30;
        bgr[1] = 0x60;
        bgr[2] = 0x90;
    });
    const wxImage shot = Render();
    ASSERT_TRUE(shot.IsOk());
    // 500 view pixels drawn 600 high: 600 wide, from x 100 to 699, rows from the top.
    EXPECT_EQ(m_view->m_dstXoff, 100);
    EXPECT_EQ(m_view->m_dstXlen, 600);
    EXPECT_EQ(PixelAt(shot, 99, 300), 0xE1E1E1u);
    EXPECT_EQ(PixelAt(shot, 100, 300), 0x906030u);
    EXPECT_EQ(PixelAt(shot, 699, 2), 0x906030u);
    EXPECT_EQ(PixelAt(shot, 699, 599), 0x906030u);
    EXPECT_EQ(PixelAt(shot, 700, 300), 0xE1E1E1u);
    EXPECT_EQ(PixelAt(shot, 400, 0), 0x9D9D9Du);
    EXPECT_EQ(Status(0), wxString());  // the paint writes no readout
}

TEST_F(LXViewTest, RangeMarksColourTheirLevelsOnlyWhileOn)
{
    MakeView(512, 600);
    LXApp& app = wxGetApp();
    InstallDisplay(256, 64, true, [](int x, int, std::uint8_t bgr[3]) {
        bgr[0] = bgr[1] = bgr[2] = static_cast<std::uint8_t>(x);
    });
    MarkLevelsRed(250, 255);
    struct Case {
        bool on;
        int level;
        std::uint32_t colour;
    };
    for (const Case& c : {Case{true, 249, 0xF9F9F9u}, Case{true, 250, 0xFF0000u}, Case{true, 255, 0xFF0000u},
                          Case{true, 100, 0x646464u}, Case{false, 252, 0xFCFCFCu}, Case{false, 255, 0xFFFFFFu}}) {
        app.m_rangeOn = c.on;
        app.m_rangeKey = c.on;
        const wxImage shot = Render();
        ASSERT_TRUE(shot.IsOk());
        // Each level is two window pixels wide.
        EXPECT_EQ(PixelAt(shot, 2 * c.level, 50), c.colour) << "level " << c.level << (c.on ? " marks on" : "");
    }
}

TEST_F(LXViewTest, NoPaintWhileThePictureIsReadOrTheListChanges)
{
    MakeView(400, 300);
    LXApp& app = wxGetApp();
    InstallDisplay(200, 150, false, [](int, int, std::uint8_t bgr[3]) { bgr[0] = bgr[1] = bgr[2] = 40; });
    const wxImage before = Render();
    ASSERT_TRUE(before.IsOk());
    std::memset(app.m_displayImage.m_colourPixels, 200, app.m_displayImage.m_colourBytes);
    for (LXFlag* flag : {&app.m_pictureListLocked, &app.m_pictureRereading, &app.m_quitting}) {
        *flag = 1;
        EXPECT_FALSE(m_view->RenderView());
        *flag = 0;
        const wxImage kept = m_view->Rendered().ConvertToImage();
        EXPECT_EQ(PixelAt(kept, 200, 100), PixelAt(before, 200, 100));
    }
    EXPECT_EQ(PixelAt(Render(), 200, 100), 0xC8C8C8u);
}

TEST_F(LXViewTest, ZoomedViewFallsBackToTheFittedOneWhileItsImageIsNotReady)
{
    MakeView(800, 600);
    LXApp& app = wxGetApp();
    const wxString path = TempPath("zoom.dng");
    ASSERT_TRUE(WriteSceneDng(path, 1200, 800));
    LXpicture* picture = OpenPicture(path);
    ASSERT_EQ(ShowPicture(*picture), 0);
    app.m_zoomLevel = 3;
    app.m_viewFit = 0;
    ASSERT_TRUE(Render().IsOk());
    EXPECT_EQ(m_view->m_dstXlen, 600);  // the loupe square: the window's height
    EXPECT_DOUBLE_EQ(m_view->m_srcXlen, 640);

    // While the develop image is being exchanged, or holds another picture, the preview is
    // drawn instead of the loupe.
    const auto loupe = [&] { return m_view->m_srcXlen == 640; };
    app.m_viewSwapping = 1;
    ASSERT_TRUE(Render().IsOk());
    EXPECT_FALSE(loupe());
    EXPECT_LE(m_view->m_srcXlen, 600);
    app.m_viewSwapping = 0;
    ASSERT_TRUE(Render().IsOk());
    EXPECT_TRUE(loupe());
    std::strcpy(app.m_developImage.m_name, "/elsewhere/other.dng");
    ASSERT_TRUE(Render().IsOk());
    EXPECT_FALSE(loupe());
}

TEST_F(LXViewTest, ColourPicturesAreDrawnThroughTheMonitorProfile)
{
    LX_REQUIRE_TOOL("transicc");
    MakeView(320, 240);
    LXApp& app = wxGetApp();
    const std::vector<std::array<int, 3>> colours = {{255, 0, 0}, {0, 255, 0},   {0, 0, 255},   {250, 250, 250},
                                                     {128, 64, 32}, {10, 200, 90}, {200, 180, 20}, {30, 30, 30}};
    // Eight vertical bands of the colours, 40 view pixels each, drawn 1:1.
    InstallDisplay(320, 240, false, [&](int x, int, std::uint8_t bgr[3]) {
        const std::array<int, 3>& c = colours[x / 40];
        bgr[0] = static_cast<std::uint8_t>(c[2]);
        bgr[1] = static_cast<std::uint8_t>(c[1]);
        bgr[2] = static_cast<std::uint8_t>(c[0]);
    });
    const wxString folder = InstallWideGamutMonitor();
    ASSERT_FALSE(folder.empty());

    struct Case {
        int preference;  // the preferences' intent
        int lcms;        // LittleCMS's number for it
    };
    for (const Case& c : {Case{0, 0}, Case{2, 1}, Case{1, 2}}) {
        app.m_renderingIntent = c.preference;
        app.m_colorManagementOn = 1;
        m_view->SyncColorManagement();
        const wxImage shot = Render();
        ASSERT_TRUE(shot.IsOk());
        const auto expected = Transicc(folder, folder + "/monitor.icc", c.lcms, colours);
        ASSERT_EQ(expected.size(), colours.size());
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const std::uint32_t p = PixelAt(shot, static_cast<int>(i) * 40 + 20, 120);
            const int got[3] = {static_cast<int>(p >> 16), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF)};
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], expected[i][k], 1.0) << "colour " << i << " channel " << k << " intent " << c.lcms;
        }
    }
    // Switched off, or with an sRGB monitor: the pixels as they are.
    app.m_colorManagementOn = 0;
    m_view->SyncColorManagement();
    EXPECT_EQ(PixelAt(Render(), 20, 120), 0xFF0000u);
    app.m_colorManagementOn = 1;
    m_view->SyncColorManagement();
    app.m_rgbProfileName = kLXSrgbProfileName;
    EXPECT_EQ(PixelAt(Render(), 100, 120), 0x0000FFu);
}

// Rows of pixels converted at once, as the zoomed view's source gives them (each pixel repeated
// over a block) and as a fitted one does (no two alike), against every pixel converted alone.
TEST_F(LXViewTest, ConvertedRowsMatchEveryPixelConvertedAlone)
{
    const wxString folder = InstallWideGamutMonitor();
    ASSERT_FALSE(folder.empty());
    LXDisplayColour colour;
    ASSERT_TRUE(colour.Prepare(folder + "/monitor.icc", false, 0, LXViewSpace::Srgb));
    struct Case {
        const char* name;
        int width, rows;
        int block;        // each source pixel repeated over block x block pixels
        int inPad;        // bytes after each source row
        int changeEvery;  // > 0: every so many rows one byte differs from the row above
    };
    // Widths that give tasks of one row and of many; rows beyond one task.
    const Case cases[] = {
        {"no repeats", 301, 67, 1, 0, 0},
        {"blocks of 2", 640, 40, 2, 0, 0},
        {"blocks of 8 in a wider source row", 200, 90, 8, 9, 0},
        {"blocks of 3 across tasks", 9000, 7, 3, 6, 0},
        {"rows like the one above but for their last byte", 96, 50, 4, 0, 3},
        {"a single pixel", 1, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t inStride = static_cast<std::size_t>(c.width) * 3 + c.inPad;
        const std::size_t outStride = static_cast<std::size_t>(c.width) * 3 + 5;
        std::vector<std::uint8_t> in(inStride * c.rows, 0xA5);
        std::uint32_t state = 12345;
        std::vector<std::uint8_t> values(static_cast<std::size_t>(c.width) * 3 * c.rows);
        for (std::uint8_t& v : values) {
            state = state * 1664525u + 1013904223u;
            v = static_cast<std::uint8_t>(state >> 24);
        }
        for (int y = 0; y < c.rows; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Each block the colour of its top left pixel; every second block that of the
                // block before it but for one channel, so that neighbours differ in one byte
                // (by half its range: their conversions differ too).
                const int column = x / c.block, top = y / c.block * c.block;
                const int from = (column % 2 == 1 ? column - 1 : column) * c.block;
                for (int k = 0; k < 3; ++k) {
                    std::uint8_t v = values[(static_cast<std::size_t>(top) * c.width + from) * 3 + k];
                    if (column % 2 == 1 && k == column / 2 % 3)
                        v = static_cast<std::uint8_t>(v ^ 0x80);
                    in[y * inStride + x * 3 + k] = v;
                }
            }
        if (c.changeEvery > 0)
            for (int y = c.changeEvery; y < c.rows; y += c.changeEvery)
                in[y * inStride + (c.width - 1) * 3 + 2] ^= 0x80;
        std::vector<std::uint8_t> out(outStride * c.rows, 0);
        colour.ApplyRows(in.data(), inStride, out.data(), outStride, c.width, c.rows);
        int wrong = 0;
        for (int y = 0; y < c.rows; ++y)
            for (int x = 0; x < c.width; ++x) {
                std::uint8_t alone[3];
                colour.Apply(&in[y * inStride + x * 3], alone, 1);
                if (std::memcmp(alone, &out[y * outStride + x * 3], 3) != 0 && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << ", " << y;
            }
        EXPECT_EQ(wrong, 0);
        // The same pixels converted differ from the source: the conversion did work.
        EXPECT_NE(std::memcmp(in.data(), out.data(), 3), 0);
    }
}

// The conversions a thread keeps are those of the transform it made them with: the same pixels,
// converted again after the colour was made anew for another source space (the old transform
// gone, the new one perhaps at its address), are the new space's conversions.
TEST_F(LXViewTest, RowsConvertedAfterTheTransformChangedAreTheNewOnes)
{
    const wxString folder = InstallWideGamutMonitor();
    ASSERT_FALSE(folder.empty());
    LXDisplayColour colour;
    // One row of 64 pixels (one task, converted on this thread), every pixel unlike its
    // neighbours: each is looked up on its own.
    constexpr int kWidth = 64;
    std::vector<std::uint8_t> in(kWidth * 3);
    for (int x = 0; x < kWidth; ++x)
        for (int k = 0; k < 3; ++k)
            in[x * 3 + k] = static_cast<std::uint8_t>(40 + x * 3 + k * 50);
    for (const LXViewSpace space : {LXViewSpace::Srgb, LXViewSpace::AdobeRgb, LXViewSpace::Srgb}) {
        SCOPED_TRACE(space == LXViewSpace::Srgb ? "sRGB" : "Adobe RGB");
        ASSERT_TRUE(colour.Prepare(folder + "/monitor.icc", false, 0, space));
        std::vector<std::uint8_t> rows(in.size()), alone(in.size());
        colour.ApplyRows(in.data(), in.size(), rows.data(), rows.size(), kWidth, 1);
        for (int x = 0; x < kWidth; ++x)
            colour.Apply(&in[x * 3], &alone[x * 3], 1);
        EXPECT_EQ(rows, alone);
    }
    // The two spaces convert these pixels differently: the case proves something.
    std::vector<std::uint8_t> srgb(in.size()), adobe(in.size());
    ASSERT_TRUE(colour.Prepare(folder + "/monitor.icc", false, 0, LXViewSpace::Srgb));
    colour.Apply(in.data(), srgb.data(), kWidth);
    ASSERT_TRUE(colour.Prepare(folder + "/monitor.icc", false, 0, LXViewSpace::AdobeRgb));
    colour.Apply(in.data(), adobe.data(), kWidth);
    EXPECT_NE(srgb, adobe);
}

TEST_F(LXViewTest, OverlaysOfTheFittedView)
{
    MakeView(800, 600);
    LXApp& app = wxGetApp();
    InstallDisplay(400, 300, false, [](int, int, std::uint8_t bgr[3]) { bgr[0] = bgr[1] = bgr[2] = 0x40; });
    const wxImage plain = Render();
    // The light-meter box: red sides at its corners in window pixels (two per view pixel).
    app.m_rangeOn = 1;
    app.m_meterBox = 1;
    app.m_meterRect = LXcropRect{100, 50, 200, 100, 400, 300, 0};
    const wxImage metered = Render();
    EXPECT_EQ(m_view->m_meterHits.x0, 200);
    EXPECT_EQ(m_view->m_meterHits.y0, 100);
    EXPECT_EQ(m_view->m_meterHits.x1, 600);
    EXPECT_EQ(m_view->m_meterHits.y1, 300);
    EXPECT_EQ(PixelAt(metered, 400, 100), 0xFF0000u);
    EXPECT_EQ(PixelAt(metered, 400, 200), 0x404040u);
    app.m_rangeOn = 0;
    app.m_meterBox = 0;

    // The grid: lines in the chosen colour; an index outside the list draws none.
    app.m_gridShown = 1;
    app.m_gridColorIndex = 1;
    app.m_gridSizeIndex = 0;
    const wxImage grid = Render();
    int green = 0;
    for (int x = 0; x < 800; ++x)
        green += PixelAt(grid, x, 400) == 0x00FF00u;
    EXPECT_GT(green, 0);
    app.m_gridSizeIndex = 9;
    const wxImage none = Render();
    for (int x = 0; x < 800; x += 7)
        ASSERT_EQ(PixelAt(none, x, 400), PixelAt(plain, x, 400)) << x;
    app.m_gridShown = 0;
}

TEST_F(LXViewTest, PicturesSmallerThanTheLoupeStayInside)
{
    MakeView(640, 480);
    LXApp& app = wxGetApp();
    for (auto [w, h] : {std::pair{60, 60}, std::pair{1000, 50}}) {
        const wxString path = TempPath(wxString::Format("small%d.dng", w));
        ASSERT_TRUE(WriteSceneDng(path, w, h));
        LXpicture* picture = OpenPicture(path);
        ASSERT_EQ(ShowPicture(*picture), 0);
        app.m_zoomLevel = 1;
        app.m_viewFit = 0;
        app.m_zephZoomX = w;  // a centre past the picture's edge
        app.m_zephZoomY = h;
        const wxImage shot = Render();
        ASSERT_TRUE(shot.IsOk());
        EXPECT_GE(m_view->m_zephXoff, 0) << w;
        EXPECT_GE(m_view->m_zephYoff, 0) << w;
        EXPECT_LE(m_view->m_zephXoff + std::min(m_view->m_xWindow, w), w);
        EXPECT_LE(m_view->m_zephYoff + std::min(m_view->m_yWindow, h), h);
        m_view->ComputeGeometry();
        EXPECT_GE(app.m_zephZoomW, 0);
        EXPECT_GE(app.m_zephZoomH, 0);
        EXPECT_GE(m_view->m_scrollXpos, 0);
        EXPECT_GE(m_view->m_scrollYpos, 0);
        EXPECT_NE(PixelAt(shot, m_view->m_dstXoff + 2, 4), 0xE1E1E1u) << w;
        app.m_zoomLevel = 0;
        app.m_viewFit = 1;
    }
}
