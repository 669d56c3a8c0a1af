// Pictures of the view for a person to look at: with LORVEX_KEEP_TEST_FILES set, each rendered
// view is kept as a PNG file. What they show is checked by the other tests; here only that each
// view was drawn.

#include <string>

#include <gtest/gtest.h>

#include "ViewFixtures.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

// Draws the view in a run of states and saves each one as a PNG. Each test opens a picture, sets
// the zoom, overlay and range fields of the shared application object, then calls Keep, which
// renders with whatever those fields hold at that moment. The fields stay set between pictures, so
// each overlay is switched off again before the next state is drawn.
class ViewScreenshotsTest : public LXViewTest {
protected:
    void Keep(const wxString& name)
    {
        const wxImage shot = Render();
        // A failed ASSERT here leaves only Keep; the calling test runs on to its next picture.
        ASSERT_TRUE(shot.IsOk()) << name;
        // The picture is drawn: the middle of the view is not all background.
        int picture = 0;
        // Samples every fifth pixel of one row, a third of the way down: 200 samples in a view
        // 1000 wide. One that differs from the background grey is enough.
        for (int x = 0; x < shot.GetWidth(); x += 5)
            picture += PixelAt(shot, x, shot.GetHeight() / 3) != 0xE1E1E1u;
        EXPECT_GT(picture, 0) << name;
        const wxString path = TempPath(name + ".png");
        ASSERT_TRUE(shot.SaveFile(path, wxBITMAP_TYPE_PNG));
        LXKeepTestFile(path, "view-" + name + ".png");
    }

    void Zoom(int level, int x, int y)
    {
        LXApp& app = wxGetApp();
        app.m_zoomLevel = level;
        // Level 0 is the fitted view; any other level turns fitting off, so both fields must
        // change together.
        app.m_viewFit = level == 0;
        app.m_zephZoomX = x;
        app.m_zephZoomY = y;
    }
};

}  // namespace

TEST_F(ViewScreenshotsTest, ColourPictureAtEveryScale)
{
    MakeView(1000, 750);
    LXApp& app = wxGetApp();
    const wxString path = TempPath("scene4000.dng");
    ASSERT_TRUE(WriteSceneDng(path, 4000, 3000));
    LXpicture* picture = OpenPicture(path);
    ASSERT_EQ(ShowPicture(*picture), 0);
    Keep("fitted");
    Zoom(1, 1000, 1500);
    Keep("zoom25");
    // Checked after Keep because Zoom does not set it: 25% is a step of 4, as 800% below is a
    // repeat of 8.
    EXPECT_EQ(app.m_zephSkip, 4);
    Zoom(3, 2000, 700);
    Keep("zoom100");
    Zoom(10, 2000, 700);
    Keep("zoom800");
    EXPECT_EQ(app.m_zephDupl, 8);

    // Back to the fitted view, on which the grid and the meter box are drawn.
    Zoom(0, -1, -1);
    app.m_gridShown = 1;
    app.m_gridSizeIndex = 1;
    app.m_gridColorIndex = 0;
    Keep("grid");
    app.m_gridShown = 0;
    app.m_rangeOn = 1;
    app.m_meterBox = 1;
    app.m_meterRect = LXcropRect{};
    Keep("meterbox");
    app.m_rangeOn = 0;
    app.m_meterBox = 0;
}

TEST_F(ViewScreenshotsTest, TurnedGreyAndOtherPictures)
{
    MakeView(1000, 750);
    LXApp& app = wxGetApp();
    const wxString turned = TempPath("turned.dng");
    ASSERT_TRUE(WriteSceneDng(turned, 2400, 1600, 1));
    ASSERT_EQ(ShowPicture(*OpenPicture(turned)), 0);
    Keep("orientation1");

    // A grey picture with the range marks on: levels 0-15 blue, 240-255 red, 120-135 green.
    const wxString grey = TempPath("grey.dng");
    ASSERT_TRUE(WriteSceneDng(grey, 2400, 1600, 0, true));
    ASSERT_EQ(ShowPicture(*OpenPicture(grey)), 0);
    std::uint16_t* r = app.m_meterRange;
    const int ranges[3][5] = {{0, 15, 0, 0, 255}, {240, 255, 255, 0, 0}, {120, 135, 0, 255, 0}};
    // The table is five runs of seven: first level, last level, red, green, blue. For k = 1, r[1]
    // = 240, r[8] = 255 and r[15] = 255 mark levels 240 to 255 red. Unused ranges get first 255
    // above last 0, so they match no level.
    for (int k = 0; k < 7; ++k) {
        const bool used = k < 3;
        r[k] = static_cast<std::uint16_t>(used ? ranges[k][0] : 255);
        r[7 + k] = static_cast<std::uint16_t>(used ? ranges[k][1] : 0);
        r[14 + k] = static_cast<std::uint16_t>(used ? ranges[k][2] : 0);
        r[21 + k] = static_cast<std::uint16_t>(used ? ranges[k][3] : 0);
        r[28 + k] = static_cast<std::uint16_t>(used ? ranges[k][4] : 0);
    }
    app.m_rangeOn = 1;
    app.m_rangeKey = 1;
    Keep("grey-rangemarks");
    app.m_rangeOn = 0;
    app.m_rangeKey = 0;

    // Without the tool this part is skipped and the test still passes.
    if (LXHaveTool("convert")) {
        const wxString tiff = TempPath("magick.tif");
        // The fixed seed keeps the random plasma the same from run to run.
        ASSERT_EQ(LXRunTool({"convert", "-size", "1600x1200", "-seed", "3", "plasma:fractal", "-alpha", "off", "-depth",
                             "8", "-compress", "none", std::string(tiff.utf8_str())})
                      .exitCode,
                  0);
        ASSERT_EQ(ShowPicture(*OpenPicture(tiff)), 0);
        Keep("imagemagick-tiff");
        Zoom(2, 800, 600);
        Keep("imagemagick-tiff-zoom");
    }
}
