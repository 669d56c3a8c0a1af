// The thumbnail strip in the main window with real keys and a real pointer through the window
// manager: Home and End act at every press (the readout redone after each change of picture
// took the focus for the picture view, and the next Home or End went nowhere), and Ctrl+Alt-drag
// reorders the pictures as Alt-drag does where the desktop keeps Alt-drag for moving windows;
// in the picture view every click of a quick pair zooms.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include <wx/settings.h>
#include <wx/uiaction.h>

#include "ViewFixtures.h"
#include "common/LXRealMenu.h"
#include "common/LXTypeKeys.h"
#include "ui/viewer/lxSideThumb.h"
#include "ui/viewer/lxSideWindow.h"
#include "ui/viewer/lxViewWindow.h"

class StripRealInput : public LXViewTest {
protected:
    // Four scene pictures in the shown main window, the first current.
    void ShowFour()
    {
        LXApp& app = wxGetApp();
        app.m_thumbMaxSize = kThumbEdge;
        app.m_thumbDisplayPercent = 50;
        app.m_filenamesUnderThumbs = 0;
        ShowScenes({"p0.dng", "p1.dng", "p2.dng", "p3.dng"});
        if (HasFatalFailure())
            return;
        ASSERT_NE(m_frame->m_sideWindow, nullptr);
        m_strip = m_frame->m_sideWindow->Thumbnails();
        ASSERT_NE(m_strip, nullptr);
        ASSERT_TRUE(m_strip->IsShownOnScreen());
    }

    // The middle of picture i's thumbnail, on the screen.
    wxPoint OnScreen(int i)
    {
        const int first = m_strip->FirstVisibleRow() * m_strip->m_columns;
        m_strip->GetCellRect(i - first);
        const wxPoint middle((m_strip->m_cellLeft + m_strip->m_cellRight) / 2,
                             (m_strip->m_cellTop + m_strip->m_cellBottom) / 2);
        return m_strip->ClientToScreen(middle);
    }

    static std::string Order()
    {
        std::string s;
        LXApp& app = wxGetApp();
        for (int i = 0; i < app.PictureCount(); ++i)
            s += app.GetPicture(i)->m_fileName[1];
        return s;
    }

    lxSideThumb* m_strip = nullptr;
};

TEST_F(StripRealInput, HomeAndEndActAtEveryPress)
{
    ShowFour();
    LXApp& app = wxGetApp();
    ASSERT_TRUE(LXFocusOn(m_strip));
    struct Press {
        int key;
        int expected;
    };
    const Press presses[] = {{WXK_END, 3}, {WXK_HOME, 0}, {WXK_END, 3}, {WXK_LEFT, 2}, {WXK_HOME, 0}, {WXK_END, 3}};
    int n = 0;
    for (const Press& p : presses) {
        SCOPED_TRACE(::testing::Message() << "press " << ++n);
        LXPressKey(p.key);
        EXPECT_TRUE(LXPumpEventsUntil([&] { return app.m_currentPicture == p.expected; }, 5000))
            << "the current picture is " << app.m_currentPicture;
        LXPumpEventsUntil([] { return false; }, 100);
        EXPECT_EQ(wxWindow::FindFocus(), m_strip) << "the strip lost the focus";
    }
}

// The pointer pressed on picture 0 with Ctrl+Alt held and released on picture 2: the two change
// places, as an Alt-drag does (the file's second letter names it: "0", "1" ...).
TEST_F(StripRealInput, CtrlAltDragReordersThePictures)
{
    ShowFour();
    ASSERT_EQ(Order(), "0123");
    const wxPoint from = OnScreen(0);
    const wxPoint to = OnScreen(2);
    wxUIActionSimulator sim;
    sim.MouseMove(from);
    LXPumpEventsUntil([] { return false; }, 200);
    sim.KeyDown(WXK_ALT, wxMOD_CONTROL);
    LXPumpEventsUntil([] { return false; }, 100);
    sim.MouseDown();
    LXPumpEventsUntil([&] { return m_strip->m_dragState != 0; }, 5000);
    for (int step = 1; step <= 8; ++step) {
        sim.MouseMove(from + (to - from) * step / 8);
        LXPumpEventsUntil([] { return false; }, 50);
    }
    sim.MouseUp();
    LXPumpEventsUntil([&] { return m_strip->m_dragState == 0; }, 5000);
    sim.KeyUp(WXK_ALT, wxMOD_CONTROL);
    LXPumpEventsUntil([] { return false; }, 200);
    EXPECT_EQ(Order(), "2103");
    EXPECT_EQ(wxGetApp().m_currentPicture, 2);
    for (int i = 0; i < wxGetApp().PictureCount(); ++i)
        EXPECT_EQ(wxGetApp().GetPicture(i)->m_marked, 0) << "Ctrl with Alt marks nothing: picture " << i;
}

// Ctrl+Alt+Space+click in the picture zooms down, as Alt+Space+click does where the desktop keeps
// Alt+Space for its window menu (Ctrl+Space+click zooms up).
TEST_F(StripRealInput, CtrlAltSpaceClickZoomsDown)
{
    ShowFour();
    LXApp& app = wxGetApp();
    ASSERT_TRUE(LXFocusOn(m_view));
    wxUIActionSimulator sim;
    sim.MouseMove(m_view->ClientToScreen(wxPoint(m_view->GetClientSize().x / 2, m_view->GetClientSize().y / 2)));
    LXPumpEventsUntil([] { return false; }, 200);
    ASSERT_TRUE(LXFocusOn(m_view));
    for (int zoomed = 1; zoomed <= 2; ++zoomed) {
        LXPressKey('z');
        ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_zoomLevel == zoomed; }, 5000)) << app.m_zoomLevel;
    }
    sim.KeyDown(WXK_ALT, wxMOD_CONTROL);
    sim.KeyDown(WXK_SPACE, wxMOD_CONTROL | wxMOD_ALT);
    LXPumpEventsUntil([] { return false; }, 150);
    sim.MouseClick();
    LXPumpEventsUntil([&] { return app.m_zoomLevel != 2; }, 5000);
    sim.KeyUp(WXK_SPACE, wxMOD_CONTROL | wxMOD_ALT);
    sim.KeyUp(WXK_ALT, wxMOD_CONTROL);
    LXPumpEventsUntil([] { return false; }, 150);
    EXPECT_EQ(app.m_zoomLevel, 1) << "the click zoomed the wrong way or not at all";
}

// With the zoom-up button on, a click zooms up and Ctrl+Alt+click zooms down, as Alt+click does
// where the desktop does not take Alt+click for moving the window (openbox takes it). With the
// zoom-down button on, the other way round.
TEST_F(StripRealInput, AltOrCtrlAltClickZoomsTheOtherWayInAZoomMode)
{
    ShowFour();
    LXApp& app = wxGetApp();
    struct Case {
        const char* name;
        bool zoomUpMode;
        int modifiers;
        int rungs;
    };
    const Case cases[] = {
        {"zoom-up mode, click", true, wxMOD_NONE, +1},
        {"zoom-up mode, Ctrl+Alt+click", true, wxMOD_CONTROL | wxMOD_ALT, -1},
        {"zoom-down mode, Ctrl+Alt+click", false, wxMOD_CONTROL | wxMOD_ALT, +1},
    };
    wxUIActionSimulator sim;
    sim.MouseMove(m_view->ClientToScreen(wxPoint(m_view->GetClientSize().x / 2, m_view->GetClientSize().y / 2)));
    LXPumpEventsUntil([] { return false; }, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LXFocusOn(m_view));
        // Two rungs up first, with Z, so that either way has room.
        while (app.m_zoomLevel < 2) {
            const int level = app.m_zoomLevel;
            LXPressKey('z');
            ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_zoomLevel > level; }, 5000)) << app.m_zoomLevel;
        }
        while (app.m_zoomLevel > 2) {
            const int level = app.m_zoomLevel;
            LXPressKey('-');
            ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_zoomLevel < level; }, 5000)) << app.m_zoomLevel;
        }
        app.m_zoomInMode = c.zoomUpMode ? 1 : 0;
        app.m_zoomOutMode = c.zoomUpMode ? 0 : 1;
        int held = 0;
        for (const int key : {WXK_CONTROL, WXK_ALT}) {
            const int modifier = key == WXK_CONTROL ? wxMOD_CONTROL : wxMOD_ALT;
            if ((c.modifiers & modifier) == 0)
                continue;
            sim.KeyDown(key, held);
            held |= modifier;
        }
        LXPumpEventsUntil([] { return false; }, 100);
        sim.MouseClick();
        LXPumpEventsUntil([&] { return app.m_zoomLevel != 2; }, 5000);
        for (const int key : {WXK_ALT, WXK_CONTROL}) {
            const int modifier = key == WXK_CONTROL ? wxMOD_CONTROL : wxMOD_ALT;
            if ((held & modifier) == 0)
                continue;
            held &= ~modifier;
            sim.KeyUp(key, held);
        }
        LXPumpEventsUntil([] { return false; }, 150);
        EXPECT_EQ(app.m_zoomLevel, 2 + c.rungs);
    }
    app.m_zoomInMode = 0;
    app.m_zoomOutMode = 0;
}

// Each click of a quick pair zooms in the main view, in a zoom mode or with Space held: the
// toolkit delivers the second press of a pair as a double click, which did nothing there (the
// pair zoomed one rung). Alt+Space is the window manager's own, so Space goes with Ctrl or
// Ctrl+Alt here.
TEST_F(StripRealInput, EachClickOfAQuickPairZooms)
{
    ShowFour();
    LXApp& app = wxGetApp();
    // What the view was given of the clicks ("down", "double", "up", each with the zoom level it
    // met), for the failure's account. Shared with the view's handlers, which outlive the case.
    struct Given {
        std::string text;
        int doubleClicks = 0;
    };
    const auto seen = std::make_shared<Given>();
    for (const auto& [type, what] : {std::pair{wxEVT_LEFT_DOWN, "down"}, std::pair{wxEVT_LEFT_DCLICK, "double"},
                                     std::pair{wxEVT_LEFT_UP, "up"}}) {
        m_view->Bind(type, [seen, what = what](wxMouseEvent& event) {
            seen->text += std::string(seen->text.empty() ? "" : " ") + what + "@" +
                          std::to_string(wxGetApp().m_zoomLevel);
            seen->doubleClicks += event.GetEventType() == wxEVT_LEFT_DCLICK ? 1 : 0;
            event.Skip();
        });
    }
    const std::string& given = seen->text;
    int& doubleClicks = seen->doubleClicks;
    // Long enough apart that a case's first click never pairs with the case before it.
    const int apart = std::max(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC), 500) + 200;
    struct Case {
        const char* name;
        int mode;  // +1 the zoom-up button on, -1 the zoom-down button, 0 neither
        int modifiers;
        bool space;
        int rungs;
    };
    const Case cases[] = {
        {"zoom-up mode", +1, wxMOD_NONE, false, +2},
        {"zoom-down mode", -1, wxMOD_NONE, false, -2},
        {"zoom-up mode, Ctrl+Alt", +1, wxMOD_CONTROL | wxMOD_ALT, false, -2},
        {"Ctrl+Space", 0, wxMOD_CONTROL, true, +2},
        {"Ctrl+Alt+Space", 0, wxMOD_CONTROL | wxMOD_ALT, true, -2},
    };
    wxUIActionSimulator sim;
    sim.MouseMove(m_view->ClientToScreen(wxPoint(m_view->GetClientSize().x / 2, m_view->GetClientSize().y / 2)));
    // One try of a case: the pair from three rungs up; false when a try could not be made.
    const auto tryCase = [&](const Case& c) {
        app.m_zoomInMode = 0;
        app.m_zoomOutMode = 0;
        if (!LXFocusOn(m_view))
            return false;
        // Three rungs up, with Z and minus, so that either way has room for two.
        while (app.m_zoomLevel != 3) {
            const int level = app.m_zoomLevel;
            LXPressKey(level < 3 ? 'z' : '-');
            if (!LXPumpEventsUntil([&] { return app.m_zoomLevel != level; }, 5000))
                return false;
        }
        app.m_zoomInMode = c.mode > 0 ? 1 : 0;
        app.m_zoomOutMode = c.mode < 0 ? 1 : 0;
        LXPumpEventsUntil([] { return false; }, apart);
        const bool ctrl = (c.modifiers & wxMOD_CONTROL) != 0, alt = (c.modifiers & wxMOD_ALT) != 0;
        if (ctrl)
            sim.KeyDown(WXK_CONTROL);
        if (alt)
            sim.KeyDown(WXK_ALT, c.modifiers & wxMOD_CONTROL);
        bool held = true;
        if (c.space) {
            sim.KeyDown(WXK_SPACE, c.modifiers);
            held = LXPumpEventsUntil([&] { return m_view->m_spaceDown != 0; }, 5000);
        } else {
            LXPumpEventsUntil([] { return false; }, 100);
        }
        doubleClicks = 0;
        seen->text.clear();
        sim.MouseClick();
        sim.MouseClick();
        LXPumpEventsUntil([&] { return app.m_zoomLevel == 3 + c.rungs; }, 5000);
        // A click more than asked for would show after the wait.
        LXPumpEventsUntil([] { return false; }, 200);
        if (c.space)
            sim.KeyUp(WXK_SPACE, c.modifiers);
        if (alt)
            sim.KeyUp(WXK_ALT, c.modifiers & wxMOD_CONTROL);
        if (ctrl)
            sim.KeyUp(WXK_CONTROL);
        LXPumpEventsUntil([] { return false; }, 150);
        return held;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On a busy display a click of the pair now and then never reaches the view at all (it
        // was given one press and one release): that try judges nothing and is made again. A
        // pair that came as a press and a double click must zoom twice.
        bool tried = false;
        for (int attempt = 0; attempt < 4 && !(tried && doubleClicks == 1); ++attempt)
            tried = tryCase(c);
        ASSERT_TRUE(tried) << "the view did not take the keys that set the case up";
        EXPECT_EQ(doubleClicks, 1) << "the pair did not come as a double click: the case shows nothing; the view was given: "
                                   << given;
        EXPECT_EQ(app.m_zoomLevel, 3 + c.rungs) << "the view was given: " << given;
    }
    app.m_zoomInMode = 0;
    app.m_zoomOutMode = 0;
}
