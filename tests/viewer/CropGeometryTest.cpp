// The crop panel's geometry on a record of the test's own: loading, decimation, orientation and
// the box following the mouse in each lock mode. The panel is made on the main window's pane but
// not opened, so only its arithmetic runs.

#include <cmath>

#include "ui/frame/lxHorizWindow.h"
#include "ground/records/PMTRS_STX.h"
#include "ui/tools/LXImageCrop.h"
#include "tests/viewer/ViewFixtures.h"

// Fixture and tests for the crop panel's arithmetic. A test hands Load a picture size and a crop
// in full pixels. Load puts a one-picture list in the application, points the panel at that
// picture's record and lets it derive its working box, which is smaller by a whole step. The tests
// then turn or drag the box and compare the panel's fields, and where loading may repair it, the
// record. The pane size must be set before Load and the zoom before a drag, because both are
// application-wide state that the panel shares with its tests.
class CropGeometryTest : public LXViewTest {
protected:
    void SetUp() override
    {
        LXViewTest::SetUp();
        MakeView();
        wxGetApp().m_applPane = 640;
        m_panel = new LXImageCrop(m_frame->m_horizWindow, nullptr, &wxGetApp().m_displayImage);
    }
    void TearDown() override
    {
        // The panel was made on a window of the frame, so it goes before the base fixture takes
        // its own things down. The zoom is put back to 1 because the application object outlives
        // the test.
        delete m_panel;
        wxGetApp().m_viewZoomX = wxGetApp().m_viewZoomY = 1.0;
        LXViewTest::TearDown();
    }

    // A current picture of full size w x h whose record has that crop (full pixels),
    // resolution and scale; the panel loads it.
    void Load(int w, int h, int x, int y, int cw, int ch, double resolution = 12, float scale = 1, int flip = 0)
    {
        LXApp& app = wxGetApp();
        // This drops the picture of the previous Load, so the panel's picture and record pointers
        // are stale until they are set again below; nothing may use the panel in between.
        app.m_pictures->clear();
        LXpicture& picture = app.m_pictures->emplace_back();
        PMTRS_STX r = MakeViewRecord(w, h, flip, false);
        // The record's crop fields are 16 bits wide, so full-pixel values must stay within 32767;
        // a negative offset such as -1 passes through unchanged.
        r.xCropOff = static_cast<std::int16_t>(x);
        r.yCropOff = static_cast<std::int16_t>(y);
        r.xCropLen = static_cast<std::int16_t>(cw);
        r.yCropLen = static_cast<std::int16_t>(ch);
        r.xyResValue = resolution;
        r.xyScale = scale;
        picture.m_header.m_params = LXNewParams(&r);
        app.m_currentPicture = 0;
        m_panel->m_curPicture = &picture;
        m_panel->m_noPicture = 0;
        // The panel and the picture share one record, so a repair made by LoadFromRecord shows up
        // through Rec().
        m_panel->m_record = picture.m_header.m_params;
        m_panel->LoadFromRecord();
    }
    PMTRS_STX& Rec() { return *m_panel->m_record; }

    // Sets the locks as the panel's buttons would leave them.
    void Locks(bool resolution, bool scale, bool aspect)
    {
        m_panel->m_resolutionLocked = resolution;
        m_panel->m_scaleLocked = scale;
        m_panel->m_aspectLocked = aspect;
    }

    LXImageCrop* m_panel = nullptr;
};

// The expected step is the width divided by the pane, rounded up: 6000 / 640 = 9.375 gives 10,
// while 641 / 640 already gives 2. Working sizes keep their fraction, as 641 / 2 = 320.5 shows.
TEST_F(CropGeometryTest, LoadingDecimatesTheRecordAndRepairsWhatCannotBeUsed)
{
    struct Case {
        const char* what;
        int pane, w, h, x, y, cw, ch;
        double resolution;
        float scale;
        int step;
        double workW, workH, boxX, boxW;
        // An unusable crop is replaced by the whole picture here. A box that merely sticks out is
        // moved in the panel only: 5500 + 1000 passes 6000, so the working box starts at 500
        // instead of 550 while the record keeps 5500.
        int recordX, recordLen;  // the record's crop afterwards
        double recordResolution, panelResolution, panelScale;
    };
    // Every ordered comparison with a NaN is false, so a plain check for zero or less would let it
    // through.
    const double nan = std::nan("");
    const Case cases[] = {
        {"6000 x 4000 on a pane of 640", 640, 6000, 4000, 100, 200, 1000, 500, 12, 1, 10, 600, 400, 10, 100, 100, 1000, 12,
         12, 1},
        {"640 x 480: step 1", 640, 640, 480, 0, 0, 640, 480, 12, 1, 1, 640, 480, 0, 640, 0, 640, 12, 12, 1},
        {"641 x 100: step 2", 640, 641, 100, 0, 0, 641, 100, 12, 1, 2, 320.5, 50, 0, 320.5, 0, 641, 12, 12, 1},
        {"a pane of 512", 512, 6000, 4000, 0, 0, 6000, 4000, 12, 1, 12, 500, 4000 / 12.0, 0, 500, 0, 6000, 12, 12, 1},
        {"crop length 99 is reset in the record", 640, 6000, 4000, 100, 200, 99, 500, 12, 1, 10, 600, 400, 0, 600, 0,
         6000, 12, 12, 1},
        {"a negative offset is reset in the record", 640, 6000, 4000, -1, 200, 1000, 500, 12, 1, 10, 600, 400, 0, 600, 0,
         6000, 12, 12, 1},
        {"resolution 0 becomes 12 in the record", 640, 6000, 4000, 0, 0, 6000, 4000, 0, 1, 10, 600, 400, 0, 600, 0,
         6000, 12, 12, 1},
        {"a negative resolution too", 640, 6000, 4000, 0, 0, 6000, 4000, -3, 1, 10, 600, 400, 0, 600, 0, 6000, 12, 12,
         1},
        {"a resolution that is not a number too", 640, 6000, 4000, 0, 0, 6000, 4000, nan, 1, 10, 600, 400, 0, 600, 0,
         6000, 12, 12, 1},
        {"a scale of 0 counts as 1, the record keeps it", 640, 6000, 4000, 0, 0, 6000, 4000, 12, 0, 10, 600, 400, 0,
         600, 0, 6000, 12, 12, 1},
        {"a box past the right edge is moved in", 640, 6000, 4000, 5500, 0, 1000, 4000, 12, 1, 10, 600, 400, 500, 100,
         5500, 1000, 12, 12, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxGetApp().m_applPane = c.pane;
        Load(c.w, c.h, c.x, c.y, c.cw, c.ch, c.resolution, c.scale);
        EXPECT_EQ(m_panel->m_step, c.step);
        EXPECT_DOUBLE_EQ(m_panel->m_workWidth, c.workW);
        EXPECT_DOUBLE_EQ(m_panel->m_workHeight, c.workH);
        EXPECT_DOUBLE_EQ(m_panel->m_x, c.boxX);
        EXPECT_DOUBLE_EQ(m_panel->m_width, c.boxW);
        EXPECT_EQ(LXField(Rec().xCropOff), c.recordX);
        EXPECT_EQ(LXField(Rec().xCropLen), c.recordLen);
        EXPECT_DOUBLE_EQ(LXField(Rec().xyResValue), c.recordResolution);
        EXPECT_DOUBLE_EQ(m_panel->m_resolution, c.panelResolution);
        EXPECT_DOUBLE_EQ(m_panel->m_scale, c.panelScale);
        EXPECT_FLOAT_EQ(LXField(Rec().xyScale), c.scale);
    }
}

TEST_F(CropGeometryTest, TheBoxTurnsWithThePictureAndEveryCodeGoesThereAndBack)
{
    // (10, 20) 100 x 50 on a working picture of 600 x 400; the picture is then turned clockwise.
    Load(6000, 4000, 100, 200, 1000, 500);
    m_panel->ToViewOrientation();
    // The flip changes after the box was brought to the view, so GetCropBox itself has to notice
    // it and turn the box. Clockwise, the new left is 400 - 20 - 50 = 330, the new top is the old
    // left 10, and the sides swap.
    Rec().siDevelopFlip = 2;
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(m_panel->GetCropBox(x, y, w, h));
    EXPECT_EQ(x, 330);
    EXPECT_EQ(y, 10);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 100);
    EXPECT_DOUBLE_EQ(m_panel->m_workWidth, 400);
    EXPECT_DOUBLE_EQ(m_panel->m_workHeight, 600);
    EXPECT_EQ(m_panel->m_orientation, 2);

    for (int code : {0, 1, 2, 4}) {
        SCOPED_TRACE(code);
        // The scale of 1.5 makes the covered area, width times scale, differ from the box's own
        // width, so the round trip is also tried where the two are not equal.
        Load(6000, 4000, 100, 200, 1000, 500, 12, 1.5f);
        m_panel->m_orientation = code;
        m_panel->ToViewOrientation();
        m_panel->ToRecordOrientation();
        EXPECT_NEAR(m_panel->m_x, 10, 1e-9);
        EXPECT_NEAR(m_panel->m_y, 20, 1e-9);
        EXPECT_NEAR(m_panel->m_width, 100, 1e-9);
        EXPECT_NEAR(m_panel->m_height, 50, 1e-9);
        // A quarter turn swaps the working sides, so 400 here would mean the way back had not
        // swapped them again.
        EXPECT_DOUBLE_EQ(m_panel->m_workWidth, 600);
    }
}

TEST_F(CropGeometryTest, EachModeKeepsTheBoxInsideThePictureAndAtLeast30Wide)
{
    struct Case {
        const char* what;
        bool resolutionLocked, scaleLocked, aspectLocked;
        double zoom;
        int dx, dy, dw, dh;
        // Which fields these are compared with depends on the mode: the pending size with the
        // resolution unlocked, the covered box with the scale unlocked, otherwise the box itself.
        double x, width, height, scale;  // afterwards (the covered box in scale mode)
    };
    // Start: (10, 20), 100 x 50 at scale 1 on 600 x 400.
    const Case cases[] = {
        {"free box: a right edge dragged far left stops at 30", true, true, false, 1, 0, 0, -200, 0, 10, 30, 50, 1},
        {"free box: moved against the right edge", true, true, false, 1, 1000, 0, 0, 0, 500, 100, 50, 1},
        {"free box: widened past the right edge moves left first", true, true, false, 1, 0, 0, 540, 0, 0, 600, 50, 1},
        {"box: the height follows the width", true, true, true, 1, 0, 0, 100, 0, 10, 200, 100, 1},
        {"box: the height is kept inside the picture", true, true, true, 1, 0, 0, 900, 0, 0, 600, 300, 1},
        {"size: a left edge dragged right moves without shrinking", false, true, true, 1, 20, 0, -20, 0, 30, 100, 50,
         1},
        {"scale: a left edge dragged right moves without shrinking", true, false, true, 1, 20, 0, -20, 0, 30, 100, 50,
         1},
        {"scale: the covered box grows, the output stays", true, false, true, 1, 0, 0, 100, 0, 10, 200, 100, 2},
        {"free box at zoom 2: a drag of 40 window pixels is 20 working pixels", true, true, false, 2, 0, 0, 40, 0, 10,
         120, 50, 1},
        {"box at zoom 2: the move too", true, true, true, 2, 40, 20, 0, 0, 30, 100, 50, 1},
        {"size at zoom 2", false, true, true, 2, 0, 0, 40, 0, 10, 120, 60, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case reloads, because a drag changes the panel's state.
        Load(6000, 4000, 100, 200, 1000, 500);
        m_panel->m_orientation = 0;
        m_panel->ToViewOrientation();
        // These must agree with the loaded box, 100 / 50 = 2, since the locked modes derive the
        // height from the width: 1000 wide is cut to 600, which gives a height of 300.
        m_panel->m_aspect = 2;
        m_panel->m_boxWidth = 100;
        m_panel->m_boxHeight = 50;
        Locks(c.resolutionLocked, c.scaleLocked, c.aspectLocked);
        wxGetApp().m_viewZoomX = wxGetApp().m_viewZoomY = c.zoom;
        // Drags are in window pixels and are divided by the zoom: 40 at zoom 2 widens 100 to 120.
        // A left-edge drag comes as a move plus an opposite change of width, 20 and -20.
        m_panel->MoveCropBox(c.dx, c.dy, c.dw, c.dh);
        EXPECT_NEAR(m_panel->m_x, c.x, 1e-9);
        if (!c.resolutionLocked) {
            EXPECT_NEAR(m_panel->m_pendWidth, c.width, 1e-9);
            EXPECT_NEAR(m_panel->m_pendHeight, c.height, 1e-9);
        } else if (!c.scaleLocked) {
            EXPECT_NEAR(m_panel->m_boxWidth, c.width, 1e-9);
            EXPECT_NEAR(m_panel->m_boxHeight, c.height, 1e-9);
            // The output stays 100 wide while the covered box grows to 200, so the scale becomes
            // 2.
            EXPECT_NEAR(m_panel->m_scale, c.scale, 1e-9);
        } else {
            EXPECT_NEAR(m_panel->m_width, c.width, 1e-9);
            EXPECT_NEAR(m_panel->m_height, c.height, 1e-9);
        }
        // The right edge is measured with the covered width, so a box enlarged through its scale
        // is held to the picture's 600 too.
        EXPECT_LE(m_panel->m_x + m_panel->m_width * m_panel->m_scale, 600 + 1e-9);
    }
}
