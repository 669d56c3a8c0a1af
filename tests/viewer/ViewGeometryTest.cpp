// The view's coordinate model: decimation, the zoom ladder, the loupe region, scroll bars,
// mouse mapping and the orientation of every mapping.

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include <wx/statusbr.h>

#include "ViewFixtures.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFile_View.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

// A picture of that size in the open-picture list, without a file, made current.
LXpicture& AddSizedPicture(int width, int height, int orientation = 0)
{
    // Needs the list made by LXViewTest::SetUp. The path names no real file, so size, orientation
    // and record are filled in by hand.
    LXApp& app = wxGetApp();
    LXpicture& picture = app.m_pictures->emplace_back();
    LXNamePicture(picture, "/nowhere/sized.dng");
    picture.m_header.Init(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height));
    // The orientation goes into the header and, as the flip, into the record, so both agree at the
    // start; tests that turn the picture later change the header alone.
    picture.m_header.m_orientation = static_cast<std::int16_t>(orientation);
    const PMTRS_STX record = MakeViewRecord(width, height, orientation, false);
    picture.m_header.m_params = LXNewParams(&record);
    app.m_currentPicture = static_cast<std::int32_t>(app.m_pictures->size()) - 1;
    return picture;
}

}  // namespace

// The rungs run 1:4, 1:3, 1:2, 1:1 and then 2:1 up to 9:1, numbered 0 to 11. The base rung is the
// lowest one whose loupe region fits the picture's shorter side. For 4000 x 3000 level 1 is the
// base rung, 1:4, while level 2 is already 1:2 and level 10 is 8:1.
TEST_F(LXViewTest, ZoomRungOfEachPictureSizeAndLevel)
{
    struct Case {
        int width, height, level;
        bool live;
        // The expected scale: dupl enlarges and skip reduces, so 1 and 3 mean one third, 2 and 1
        // double size.
        int dupl, skip;
    };
    const Case cases[] = {
        {3000, 2000, 0, false, 1, 3},  // 640 x 3 = 1920 < 2000
        {400, 400, 0, false, 2, 1},    // 640 / 2 = 320 <= 400
        {60, 60, 0, false, 1, 4},      // no rung fits: the first
        {4000, 3000, 1, false, 1, 4},  // base rung 0 (2560 < 3000)
        {4000, 3000, 2, false, 1, 2},
        {4000, 3000, 3, false, 1, 1},
        {4000, 3000, 10, false, 8, 1},
        {600, 400, 0, false, 2, 1},    // base rung 4
        {600, 400, 10, false, 9, 1},   // at most rung 11
        {4000, 3000, 2, true, 1, 3},   // a live preview is one rung lower
    };
    LXApp& app = wxGetApp();
    // The expected rungs depend on this pane: at 1:3 it covers 640 x 3 = 1920 picture pixels, at
    // 2:1 it covers 320.
    app.m_applPane = 640;
    for (const Case& c : cases) {
        app.m_zoomLevel = c.level;
        app.m_livePreview = c.live;
        app.ChooseZoomLevel(c.width, c.height);
        EXPECT_EQ(app.m_zephDupl, c.dupl) << c.width << "x" << c.height << " level " << c.level;
        EXPECT_EQ(app.m_zephSkip, c.skip) << c.width << "x" << c.height << " level " << c.level;
    }
    app.m_livePreview = 0;
    app.m_zoomLevel = 0;
}

// Zooming in leaves the fitted view and climbs one level a step; zooming out returns to it at
// level 0.
TEST_F(LXViewTest, ZoomStepsClimbTheLadderAndStopAtTen)
{
    MakeView(800, 600);
    LXApp& app = wxGetApp();
    AddSizedPicture(4000, 3000);
    // The client size is given by hand, so the geometry does not depend on how the frame was laid
    // out.
    m_view->m_xClient = 800;
    m_view->m_yClient = 600;
    m_view->ComputeGeometry();
    // A step of 7 reduces 4000 x 3000 to 571 x 428, and 100 / 7 cut to a whole number is the 14 %
    // below.
    EXPECT_EQ(m_view->m_viewStep, 7);
    EXPECT_EQ(app.m_viewZoomP, 14);
    EXPECT_EQ(Status(0), "Z: 14%");

    // Levels 1 to 10 in order; the last value appears twice because the eleventh step has no level
    // left to climb to.
    const int percent[] = {25, 50, 100, 200, 300, 400, 500, 600, 700, 800, 800};
    for (int step = 0; step < 11; ++step) {
        m_view->ZoomStep(true);
        EXPECT_EQ(app.m_zoomLevel, std::min(step + 1, 10));
        EXPECT_EQ(app.m_viewZoomP, percent[step]) << "step " << step + 1;
        EXPECT_EQ(app.m_viewFit, 0);
    }
    // Ten steps lead from level 10 to 0; the other two check that the level does not go below it.
    for (int step = 0; step < 12; ++step)
        m_view->ZoomStep(false);
    EXPECT_EQ(app.m_zoomLevel, 0);
    EXPECT_EQ(app.m_viewFit, 1);
    EXPECT_EQ(app.m_viewZoomP, 14);
}

// ZoomStep takes no position, so the new centre comes from the point that MapMouseToPicture stored
// just before. The geometry is set by hand instead of through ComputeGeometry.
TEST_F(LXViewTest, ZoomingInFromTheFittedViewCentresOnTheMouse)
{
    MakeView(800, 600);
    LXApp& app = wxGetApp();
    AddSizedPicture(4000, 3000);
    // 4000 / 7 and 3000 / 7, cut to whole pixels, give the preview size 571 x 428.
    app.m_displayImage.m_width = 571;
    m_view->m_viewWidth = 571;
    m_view->m_viewHeight = 428;
    m_view->m_xClient = 800;
    m_view->m_yClient = 600;
    // The fitted view: 571 x 428 preview pixels drawn at 600 / 428 window pixels each.
    m_view->m_srcXlen = 570;
    m_view->m_srcYlen = 428;
    app.m_viewZoomX = app.m_viewZoomY = 600.0 / 428;
    m_view->m_dstXoff = 0;
    wxMouseEvent at(wxEVT_MOTION);
    at.m_x = 140;
    at.m_y = 70;
    ASSERT_TRUE(m_view->MapMouseToPicture(false, &at));
    m_view->ZoomStep(true);
    // Window pixels go back to preview pixels, then times 7 to the full picture: 140 x 428 / 600 =
    // 99.87, times 7 is 699. In the same way y = 70 ends at 349.
    EXPECT_EQ(app.m_zephZoomX, static_cast<int>(140 * 428 / 600.0 * 7));
    EXPECT_EQ(app.m_zephZoomY, static_cast<int>(70 * 428 / 600.0 * 7));
}

// The image is drawn at scale 1 from x = 100, so window x 300 maps to 200. Points outside are held
// to the first or the last pixel, not refused.
TEST_F(LXViewTest, MouseMappingClampsToTheDrawnImage)
{
    MakeView(800, 600);
    AddSizedPicture(4000, 3000);
    m_view->m_srcXoff = 0;
    m_view->m_srcYoff = 0;
    m_view->m_srcXlen = 570;
    m_view->m_srcYlen = 428;
    m_view->m_dstXoff = 100;
    m_view->m_dstYoff = 0;
    wxGetApp().m_viewZoomX = wxGetApp().m_viewZoomY = 1.0;
    struct Case {
        int x, y;
        double sx, sy;
    };
    // The last pixel is the length less one: x 669 less the offset 100 is exactly 569, and 10000
    // is held to the same value.
    for (const Case& c : {Case{-50, -50, 0, 0}, Case{50, 10, 0, 10}, Case{100, 0, 0, 0}, Case{300, 200, 200, 200},
                          Case{10000, 10000, 569, 427}, Case{669, 427, 569, 427}}) {
        wxMouseEvent at(wxEVT_MOTION);
        at.m_x = c.x;
        at.m_y = c.y;
        ASSERT_TRUE(m_view->MapMouseToPicture(false, &at));
        EXPECT_DOUBLE_EQ(m_view->m_screenXcrd, c.sx) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(m_view->m_screenYcrd, c.sy) << c.x << "," << c.y;
    }
    // Without a picture nothing is mapped.
    wxGetApp().m_pictures->clear();
    wxMouseEvent at(wxEVT_MOTION);
    // An empty list is enough for a refusal; the list itself still exists.
    EXPECT_FALSE(m_view->MapMouseToPicture(false, &at));
}

// The bars move in the directions seen on screen, while the stored centre is kept in the unturned
// picture, so each orientation sends a scroll to a different axis or sign.
TEST_F(LXViewTest, ScrollingATurnedPictureMovesTheStoredCentre)
{
    MakeView(800, 600);
    LXApp& app = wxGetApp();
    AddSizedPicture(4000, 3000, 1);
    m_view->m_xClient = 800;
    m_view->m_yClient = 600;
    app.m_zoomLevel = 3;  // 100 %: a loupe region of 640 pixels
    app.m_zephZoomX = 2000;
    app.m_zephZoomY = 1500;
    m_view->ComputeGeometry();
    // Turned a quarter, the horizontal bar runs along the stored picture's height.
    EXPECT_EQ(app.m_zephZoomW, (3000 - 320) - 320);
    // Half the region, 320, stays free at both ends. That leaves 2360 along the stored height and
    // 3360 along the stored width, swapped between the bars by the quarter turn.
    EXPECT_EQ(app.m_zephZoomH, (4000 - 320) - 320);

    struct Case {
        int orientation;
        int direction;
        wxEventType type;
        int dx, dy;  // expected move of the stored centre
    };
    // A line is 64, a tenth of the 640 region, and the vertical page is 600, the client height.
    // Code 4 is a half turn, so both signs are reversed.
    const Case cases[] = {
        {1, wxHORIZONTAL, wxEVT_SCROLLWIN_LINEDOWN, 0, 64},  // right: down in the stored picture
        {1, wxVERTICAL, wxEVT_SCROLLWIN_LINEDOWN, -64, 0},
        {0, wxHORIZONTAL, wxEVT_SCROLLWIN_LINEDOWN, 64, 0},
        {0, wxVERTICAL, wxEVT_SCROLLWIN_LINEUP, 0, -64},
        {2, wxHORIZONTAL, wxEVT_SCROLLWIN_LINEDOWN, 0, -64},
        {4, wxHORIZONTAL, wxEVT_SCROLLWIN_LINEDOWN, -64, 0},
        {4, wxVERTICAL, wxEVT_SCROLLWIN_PAGEDOWN, 0, -600},
    };
    for (const Case& c : cases) {
        app.m_pictures->back().m_header.m_orientation = static_cast<std::int16_t>(c.orientation);
        // The geometry is worked out for the new orientation first and the centre set afterwards,
        // so the move is measured from exactly (2000, 1500). That point is far enough from the
        // edges for no expected move to be cut short.
        m_view->ComputeGeometry();
        app.m_zephZoomX = 2000;
        app.m_zephZoomY = 1500;
        wxScrollWinEvent scroll(c.type, 0, c.direction);
        m_view->OnScroll(scroll);
        EXPECT_EQ(app.m_zephZoomX, 2000 + c.dx) << "orientation " << c.orientation;
        EXPECT_EQ(app.m_zephZoomY, 1500 + c.dy) << "orientation " << c.orientation;
    }
}

// Checks that the view's mapping and the application's OrientPoint agree on the same point for
// each orientation.
TEST_F(LXViewTest, StoredPointsFollowTheOrientation)
{
    MakeView(800, 600);
    LXApp& app = wxGetApp();
    LXpicture& picture = AddSizedPicture(4000, 3000);
    m_view->m_srcXoff = 0;
    m_view->m_srcYoff = 0;
    m_view->m_srcXlen = 640;
    m_view->m_srcYlen = 480;
    // The preview has the same 640 x 480 as the view's source region, so both mappings turn within
    // the same W and H.
    picture.m_previewWidth = 640;
    picture.m_previewHeight = 480;
    struct Case {
        int orientation;
        double x, y, sx, sy;   // ToStoredOrientation
        int ox, oy;            // OrientPoint of (10, 20) with W 640, H 480
    };
    // Code 1 gives (H - y, x) = (460, 10), code 2 (y, W - x) = (20, 630), and code 4 (W - x, H -
    // y) = (630, 460). In the last case (-5, 900) is first held to (0, 480), which then turns into
    // (640, 0).
    for (const Case& c : {Case{0, 10, 20, 10, 20, 10, 20}, Case{1, 10, 20, 460, 10, 460, 10},
                          Case{2, 10, 20, 20, 630, 20, 630}, Case{4, 10, 20, 630, 460, 630, 460},
                          Case{4, -5, 900, 640, 0, 630, 460}}) {
        picture.m_header.m_orientation = static_cast<std::int16_t>(c.orientation);
        double x = c.x, y = c.y;
        ASSERT_TRUE(m_view->ToStoredOrientation(x, y));
        EXPECT_DOUBLE_EQ(x, c.sx) << c.orientation;
        EXPECT_DOUBLE_EQ(y, c.sy) << c.orientation;
        int ix = 10, iy = 20;
        ASSERT_TRUE(app.OrientPoint(&ix, &iy));
        EXPECT_EQ(ix, c.ox);
        EXPECT_EQ(iy, c.oy);
    }
    // Code 4 maps (0, 0) to (W, H).
    int x = 0, y = 0;
    // The result is W and H themselves, not the last pixel 639, 479: points are turned as
    // positions between the edges.
    ASSERT_TRUE(app.OrientPoint(&x, &y));
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 480);
    app.m_pictures->clear();
    EXPECT_FALSE(app.OrientPoint(&x, &y));
}

// The factor is the longer side divided by the preview side, rounded up: 5000 / 640 gives 8. In
// these cases the border is half the factor but at least 2, and the size is what remains inside
// both borders over the factor, rounded up: (7500 - 14) / 15 = 499.07 gives 500.
TEST(ViewGeometry, StoredPreviewOfARawPicture)
{
    struct Case {
        int width, height, side;
        bool grey;
        int factor, border, pw, ph;
    };
    for (const Case& c : {Case{5000, 3000, 640, false, 8, 4, 624, 374}, Case{640, 480, 640, true, 1, 2, 636, 476},
                          Case{1200, 800, 640, false, 2, 2, 598, 398}, Case{7500, 5000, 512, false, 15, 7, 500, 333}}) {
        const LXstoredViewGeometry g = StoredViewGeometry(c.width, c.height, c.side, c.grey);
        EXPECT_EQ(g.factor, c.factor) << c.width;
        EXPECT_EQ(g.border, c.border) << c.width;
        EXPECT_EQ(g.width, c.pw) << c.width;
        EXPECT_EQ(g.height, c.ph) << c.width;
        // Two bytes a pixel for grey and six for colour: 624 x 374 x 6 = 1400256.
        EXPECT_EQ(g.bytes, static_cast<std::int64_t>(c.pw) * c.ph * (c.grey ? 2 : 6)) << c.width;
    }
}

// Source pixel (c, r) lands at start + c x column + r x row. For code 1 the first pixel starts at
// the bottom row, 4 x 100 = 400, and each source column moves one destination row up. Pixel (4, 2)
// then lands at 400 - 400 + 6 = 6.
TEST(ViewGeometry, ViewStepsOfEachOrientation)
{
    // n = 5 source columns, m = 3 rows, destination rows of 100 bytes, 3 bytes a pixel.
    struct Case {
        int orientation;
        std::int64_t start, column, row;
    };
    // Code 4 starts at the last pixel, 2 x 100 + 4 x 3 = 212, and runs backwards. Code 7 gives the
    // same steps as 0.
    for (const Case& c : {Case{0, 0, 3, 100}, Case{1, 400, -100, 3}, Case{2, 6, 100, -3}, Case{4, 212, -3, -100},
                          Case{7, 0, 3, 100}}) {
        const LXviewSteps s = MakeViewSteps(c.orientation, 5, 3, 100, 3);
        EXPECT_EQ(s.start, c.start) << c.orientation;
        EXPECT_EQ(s.column, c.column) << c.orientation;
        EXPECT_EQ(s.row, c.row) << c.orientation;
    }
}

// The scroll bars show the zoom centre on every rung, in and back out: a rung's bars are set at
// once from the rung before, whose range may have been wider or narrower.
TEST_F(LXViewTest, TheScrollBarsShowTheZoomCentreOnEveryRung)
{
    MakeView(800, 600);
    LXApp& app = wxGetApp();
    AddSizedPicture(4000, 3000);
    m_view->m_xClient = 800;
    m_view->m_yClient = 600;
    std::vector<int> levels;
    for (int level = 1; level <= 10; ++level)
        levels.push_back(level);
    // The way back leaves out level 10, so every change of rung is a single step.
    for (int level = 9; level >= 1; --level)
        levels.push_back(level);
    for (const int level : levels) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        app.m_zoomLevel = level;
        // Without the fitted view the level set above decides the rung.
        app.m_viewFit = 0;
        app.m_zephZoomX = 3900;  // near the right edge: held inside the bar's range
        app.m_zephZoomY = 700;
        m_view->ComputeGeometry();
        // Half the loupe region stays between the centre and the picture's edges.
        const double half = app.m_applPane * 0.5 * app.m_zephSkip / app.m_zephDupl;
        // With a pane of 640, half is 1280 at 1:4, 320 at 1:1 and 40 at 8:1, so the room for the
        // centre grows with the zoom.
        const int first = static_cast<int>(half);
        // Both ends are cut to whole pixels before subtracting. At 3:1 half is 106.67, so the ends
        // are 106 and 3893 and the bar runs over 3787.
        const int across = static_cast<int>(4000 - half) - first, down = static_cast<int>(3000 - half) - first;
        // The range includes the thumb, so the largest position is across itself. At 1:4 across is
        // 2720 - 1280 = 1440 and the range 2240; the centre 3900 would be at 2620 and is held to
        // 1440.
        EXPECT_EQ(m_view->GetScrollRange(wxHORIZONTAL), across + 800);
        EXPECT_EQ(m_view->GetScrollThumb(wxHORIZONTAL), 800);
        EXPECT_EQ(m_view->GetScrollPos(wxHORIZONTAL), std::clamp(3900 - first, 0, across));
        EXPECT_EQ(m_view->GetScrollRange(wxVERTICAL), down + 600);
        EXPECT_EQ(m_view->GetScrollThumb(wxVERTICAL), 600);
        // At 1:4 the centre 700 lies before the first allowed 1280, so the position is 0; at 1:1
        // it is 700 - 320 = 380.
        EXPECT_EQ(m_view->GetScrollPos(wxVERTICAL), std::clamp(700 - first, 0, down));
    }
}
