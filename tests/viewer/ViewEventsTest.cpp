// The view's keys and mouse, sent as events through its event handler: zoom keys and clicks,
// scrolling by keys, keys handed on, the light-meter box, pans, the readout and cursors.

#include <gtest/gtest.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "ViewFixtures.h"
#include "engine/capture/LXCameraGlue.h"
#include "ground/platform/LXZpdevSim.h"
#include "engine/resources/LXResources.h"
#include "ui/viewer/lxSideWindow.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

class ViewEventsTest : public LXViewTest {
protected:
    // A colour DNG of 1200 x 800 shown fitted in an 800 x 600 view (preview 600 x 400, drawn at
    // 4/3 window pixels a preview pixel).
    LXpicture& ShowScene()
    {
        MakeView(800, 600);
        const wxString path = TempPath("events.dng");
        EXPECT_TRUE(WriteSceneDng(path, 1200, 800));
        LXpicture* picture = OpenPicture(path);
        EXPECT_EQ(ShowPicture(*picture), 0);
        EXPECT_TRUE(Render().IsOk());
        return *picture;
    }

    // A plain picture of 400 x 300 view pixels, drawn 2:1 in the 800 x 600 view.
    void ShowFlat(bool grey, std::uint8_t level = 77)
    {
        MakeView(800, 600);
        InstallDisplay(400, 300, grey, [level](int, int, std::uint8_t bgr[3]) {
            bgr[0] = level;
            bgr[1] = level;
            bgr[2] = static_cast<std::uint8_t>(level / 2);
        });
        ASSERT_TRUE(Render().IsOk());
    }

    void Drag(int x, int y) { Mouse(wxEVT_MOTION, x, y, true); }
};

}  // namespace

TEST_F(ViewEventsTest, ZoomKeys)
{
    ShowScene();
    LXApp& app = wxGetApp();
    struct Case {
        int key;
        int modifiers;
        int level;  // after the key
    };
    const Case cases[] = {
        {'Z', wxMOD_NONE, 1},  {'Z', wxMOD_ALT, 0},           {'Z', wxMOD_SHIFT, 0},
        {'Z', wxMOD_NONE, 1},  {'Z', wxMOD_NONE, 2},          {'Z', wxMOD_SHIFT, 2},
        {WXK_NUMPAD_SUBTRACT, wxMOD_NONE, 1}, {WXK_NUMPAD_ADD, wxMOD_NONE, 2}, {WXK_SUBTRACT, wxMOD_NONE, 1},
        {'Z', wxMOD_ALT, 0},   {'Z', wxMOD_ALT, 0},
    };
    for (const Case& c : cases) {
        PressKey(c.key, c.modifiers);
        EXPECT_EQ(app.m_zoomLevel, c.level) << "key " << c.key << " modifiers " << c.modifiers;
        EXPECT_EQ(app.m_viewFit, c.level == 0 ? 1 : 0);
    }
}

TEST_F(ViewEventsTest, ZoomKeyWithTheMouseOutsideZoomsAboutTheWindowsMiddle)
{
    ShowScene();
    LXApp& app = wxGetApp();
    // A key event carries the pointer's position: put it far outside the view.
    wxUIActionSimulator pointer;
    const wxPoint corner = wxPoint(wxGetDisplaySize().x - 1, wxGetDisplaySize().y - 1);
    pointer.MouseMove(corner);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return wxGetMousePosition() == corner; }, 2000));
    const wxPoint client = m_view->ScreenToClient(corner);
    ASSERT_FALSE(wxRect(0, 0, 800, 600).Contains(client)) << client.x << "," << client.y;
    PressKey('Z', wxMOD_NONE);
    EXPECT_EQ(app.m_zoomLevel, 1);
    // The window's middle (400, 300) is preview pixel (300, 225), stored pixel (600, 450).
    EXPECT_EQ(app.m_zephZoomX, 600);
    EXPECT_EQ(app.m_zephZoomY, 450);
}

TEST_F(ViewEventsTest, CtrlZUndeletesAndMovesNothing)
{
    ShowScene();
    LXApp& app = wxGetApp();
    PressKey('Z', wxMOD_NONE);
    const int level = app.m_zoomLevel, x = app.m_zephZoomX, y = app.m_zephZoomY;
    const wxString status = Status(8);
    PressKey('Z', wxMOD_CONTROL);
    EXPECT_EQ(app.m_zoomLevel, level);
    EXPECT_EQ(app.m_zephZoomX, x);
    EXPECT_EQ(app.m_zephZoomY, y);
    // Nothing was deleted, so nothing comes back and nothing is said.
    EXPECT_EQ(Status(8), status);
}

TEST_F(ViewEventsTest, ShiftArrowsScrollAndArrowsGoToTheStrip)
{
    ShowScene();
    LXApp& app = wxGetApp();
    PressKey('Z', wxMOD_NONE);
    PressKey('Z', wxMOD_NONE);
    ASSERT_TRUE(Render().IsOk());
    app.m_zephZoomX = 600;
    app.m_zephZoomY = 400;
    struct Case {
        int key;
        int dx, dy;
    };
    for (const Case& c : {Case{WXK_RIGHT, 64, 0}, Case{WXK_DOWN, 64, 64}, Case{WXK_LEFT, 0, 64}, Case{WXK_UP, 0, 0}}) {
        PressKey(c.key, wxMOD_SHIFT);
        EXPECT_EQ(app.m_zephZoomX, 600 + c.dx) << c.key;
        EXPECT_EQ(app.m_zephZoomY, 400 + c.dy) << c.key;
    }
    EXPECT_EQ(m_frame->m_sideWindow->LastForwardedKey(), 0);

    // Without Shift the picture-list keys go to the strip and the view stays.
    for (int key : std::vector<int>{WXK_RIGHT, WXK_PAGEDOWN, WXK_NUMPAD_UP, 'H'}) {
        PressKey(key, wxMOD_NONE);
        EXPECT_EQ(m_frame->m_sideWindow->LastForwardedKey(), key);
        EXPECT_EQ(app.m_zephZoomX, 600);
        EXPECT_EQ(app.m_zephZoomY, 400);
    }
    PressKey('1', wxMOD_SHIFT);  // a rotation
    EXPECT_EQ(m_frame->m_sideWindow->LastForwardedKey(), '1');
    PressKey('H', wxMOD_NONE);
    for (int key : {static_cast<int>('1'), static_cast<int>('X')}) {  // kept by the view
        PressKey(key, wxMOD_NONE);
        EXPECT_EQ(m_frame->m_sideWindow->LastForwardedKey(), 'H') << key;
    }
    // Delete reaches the strip, which moves the current picture into the recycle folder.
    const int count = app.PictureCount();
    PressKey(WXK_DELETE, wxMOD_NONE);
    EXPECT_EQ(m_frame->m_sideWindow->LastForwardedKey(), WXK_DELETE);
    EXPECT_EQ(app.PictureCount(), count - 1);
}

TEST_F(ViewEventsTest, KeysOfOtherCommandsPostTheirCommands)
{
    ShowFlat(false);
    LXApp& app = wxGetApp();
    Record(true);
    app.m_fullScreenState = 2;
    for (int key : std::vector<int>{'M', 'A', 'B', WXK_ESCAPE})
        PressKey(key, wxMOD_NONE);
    PressKey('2', wxMOD_CONTROL);
    Drain();
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10193).size(), 1u);
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10194).size(), 1u);
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10201).size(), 1u);
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10243).size(), 1u);
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10247), std::vector<std::string>{"LXFrame::OnViewCommand"});
    app.m_fullScreenState = 0;

    // D captures a dark only while a camera back is open; Alt+D at once.
    const wxString dataFolder = app.m_dataFolder, baseFolder = app.m_baseFolder;
    app.m_dataFolder = m_root + "/ZP Data Files/";
    app.m_baseFolder = m_root + "/base/";
    LXZpSimReset();
    ASSERT_GE(LXZpSimAttach("R8068", "SIMKEYS"), 0);
    ASSERT_EQ(zpOpenCamera(), 0);
    ASSERT_TRUE(app.CameraBackOpen());
    m_calls.clear();
    PressKey('D', wxMOD_NONE);
    PressKey('D', wxMOD_ALT);
    Drain();
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10160).size(), 1u);
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10161).size(), 1u);
    EXPECT_EQ(m_view->KeyState(), 0);
    zpCloseFirewire();
    LXZpSimReset();
    app.m_dataFolder = dataFolder;
    app.m_baseFolder = baseFolder;
    EXPECT_FALSE(app.CameraBackOpen());
    m_calls.clear();
    PressKey('D', wxMOD_NONE);
    Drain();
    EXPECT_TRUE(HandlersFor(wxEVT_MENU, 10160).empty());

    // R toggles the range marks.
    app.m_rangeKey = 0;
    PressKey('R', wxMOD_NONE);
    EXPECT_EQ(app.m_rangeKey, 1);
    EXPECT_EQ(app.m_rangeOn, 1);
    PressKey('R', wxMOD_NONE);
    EXPECT_EQ(app.m_rangeOn, 0);
}

TEST_F(ViewEventsTest, LightMeterBoxKeepsItsSizeAndStaysInThePreview)
{
    ShowFlat(false);
    LXApp& app = wxGetApp();
    app.m_rangeOn = 1;
    app.m_meterBox = 1;
    app.m_meterHistogram = 1;
    app.m_meterRect = LXcropRect{100, 50, 200, 100, 400, 300, 0};
    ASSERT_TRUE(Render().IsOk());
    ASSERT_EQ(m_view->m_meterHits.x1, 600);

    // Its right edge dragged: narrower, never below 20, wider, never past the preview.
    Mouse(wxEVT_LEFT_DOWN, 599, 200, true);
    EXPECT_EQ(m_view->m_meterDrag, 11);
    Drag(600, 200);
    EXPECT_EQ(m_view->m_meterDrag, 12);
    struct Step {
        int x;
        int boxX, boxWidth;
    };
    for (const Step& s : {Step{450, 100, 50}, Step{300, 100, 20}, Step{480, 100, 200}, Step{670, 10, 390},
                          Step{860, 0, 399}}) {
        Drag(s.x, 200);
        EXPECT_EQ(app.m_displayMeterBox.m_x, s.boxX) << s.x;
        EXPECT_EQ(app.m_displayMeterBox.m_width, s.boxWidth) << s.x;
        EXPECT_LE(app.m_displayMeterBox.m_x + app.m_displayMeterBox.m_width, 400);
    }
    EXPECT_EQ(app.m_meterRect.m_width, 399);
    EXPECT_GT(m_frame->m_sideWindow->HistogramRefreshes(), 0);
    Mouse(wxEVT_LEFT_UP, 860, 200);
    EXPECT_EQ(m_view->m_meterDrag, 10);

    // A jump of more than 200 pixels moves nothing; the next small move goes on from there.
    app.m_meterRect = LXcropRect{100, 50, 200, 100, 400, 300, 0};
    ASSERT_TRUE(Render().IsOk());
    Mouse(wxEVT_LEFT_DOWN, 400, 200, true);
    Drag(401, 200);
    Drag(402, 200);
    EXPECT_EQ(app.m_displayMeterBox.m_x, 101);
    Drag(652, 200);
    EXPECT_EQ(app.m_displayMeterBox.m_x, 101);
    Drag(662, 200);
    EXPECT_EQ(app.m_displayMeterBox.m_x, 111);
    Mouse(wxEVT_LEFT_UP, 662, 200);

    // A double-click puts the box back in the middle of the picture; with Ctrl it does nothing.
    Mouse(wxEVT_LEFT_DCLICK, 300, 300, false, wxMOD_CONTROL);
    EXPECT_EQ(app.m_meterRect.m_x, 111);
    Mouse(wxEVT_LEFT_DCLICK, 300, 300);
    EXPECT_EQ(app.m_meterRect.m_x, 100);
    EXPECT_EQ(app.m_meterRect.m_y, 75);
    EXPECT_EQ(app.m_meterRect.m_width, 200);
    EXPECT_EQ(app.m_meterRect.m_height, 150);
}

TEST_F(ViewEventsTest, DoubleClickRaisesThePictureWindowWithoutTheMeterBox)
{
    ShowFlat(false);
    Record(true);
    Mouse(wxEVT_LEFT_DCLICK, 300, 300, false, wxMOD_SHIFT);
    Drain();
    EXPECT_TRUE(HandlersFor(wxEVT_MENU, 10033).empty());
    Mouse(wxEVT_LEFT_DCLICK, 300, 300);
    Drain();
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10033).size(), 1u);
}

TEST_F(ViewEventsTest, ReadoutOfGreyAndColourPictures)
{
    LXApp& app = wxGetApp();
    for (bool grey : {true, false}) {
        ShowFlat(grey, 77);
        Mouse(wxEVT_MOTION, 401, 301);
        wxString level, half;
        app.FormatLevel(77, level);
        app.FormatLevel(38, half);
        EXPECT_TRUE(Status(2).StartsWith("XY:  ")) << Status(2);
        EXPECT_EQ(Status(6), "L: " + level);
        if (grey) {
            EXPECT_EQ(Status(3), wxString());
            EXPECT_EQ(Status(4), wxString());
            EXPECT_EQ(Status(5), wxString());
        } else {
            EXPECT_EQ(Status(3), "R: " + half);
            EXPECT_EQ(Status(4), "G: " + level);
            EXPECT_EQ(Status(5), "B: " + level);
        }
        EXPECT_EQ(Status(0), wxString::Format("Z: %d%%", app.m_viewZoomP));
        // The full-resolution position: preview pixel (200, 150) of a picture four times larger.
        EXPECT_NEAR(m_view->m_fullXpos, 800, 4);
        EXPECT_NEAR(m_view->m_fullYpos, 600, 4);
        DestroyFrame();
        app.m_pictures->clear();
    }
}

TEST_F(ViewEventsTest, PanningMovesTheZoomCentreWithTheMouse)
{
    ShowScene();
    LXApp& app = wxGetApp();
    PressKey('Z', wxMOD_NONE);
    PressKey('Z', wxMOD_NONE);
    PressKey('Z', wxMOD_NONE);
    ASSERT_TRUE(Render().IsOk());
    const double factor = static_cast<double>(app.m_zephSkip) / app.m_zephDupl;
    app.m_zephZoomX = 600;
    app.m_zephZoomY = 400;
    Mouse(wxEVT_LEFT_DOWN, 300, 300, true);
    EXPECT_EQ(m_view->m_panState, 1);
    Drag(340, 320);
    EXPECT_EQ(m_view->m_panState, 3);
    EXPECT_EQ(app.m_zephZoomX, 600 - static_cast<int>(40 * factor));
    EXPECT_EQ(app.m_zephZoomY, 400 - static_cast<int>(20 * factor));
    Drag(700, 320);  // a jump
    EXPECT_EQ(app.m_zephZoomX, 600 - static_cast<int>(40 * factor));
    Mouse(wxEVT_LEFT_UP, 700, 320);
    EXPECT_EQ(m_view->m_panState, 0);
}

TEST_F(ViewEventsTest, ZoomClicksAndTheWheel)
{
    ShowScene();
    LXApp& app = wxGetApp();
    app.m_zoomInMode = 1;
    Mouse(wxEVT_LEFT_DOWN, 400, 300, true);
    EXPECT_EQ(app.m_zoomLevel, 1);
    Mouse(wxEVT_LEFT_DOWN, 400, 300, true, wxMOD_ALT);  // Alt turns the click around
    EXPECT_EQ(app.m_zoomLevel, 0);
    app.m_zoomInMode = 0;

    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = 120;
    m_view->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(app.m_zoomLevel, 1);
    wheel.m_wheelRotation = -120;
    m_view->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(app.m_zoomLevel, 0);
    // While the crop tool is shown the wheel does not zoom.
    app.m_cropShown = 1;
    wheel.m_wheelRotation = 120;
    m_view->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(app.m_zoomLevel, 0);
    app.m_cropShown = 0;
}

TEST(ViewCursors, CursorsAreInTheResources)
{
    for (const char* name : {"LXCURSOR_ZOOMUP", "LXCURSOR_ZOOMDN", "LXCURSOR_BALAN"}) {
        const LXResourceEntry* entry = LXFindResource(wxString(name) + ".png");
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_TRUE(LXLoadCursorResource(name).IsOk()) << name;
    }
}
