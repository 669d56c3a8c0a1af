// The panes beside the view: a change of the view alone (a zoom step, a scroll, back to the
// fitted view) leaves the thumbnail strip and the horizontal pane as they were drawn, while what
// does change the strip (another current picture, a thumbnail's new pixels) still reaches the
// screen, also right after such a change and when it comes while the view's change is being
// shown, and a hidden horizontal pane still reappears with any refresh.

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <wx/scrolwin.h>

#include "ViewFixtures.h"
#include "common/LXRealMenu.h"
#include "common/LXScreenShots.h"
#include "ui/frame/lxHorizWindow.h"
#include "ui/viewer/lxSideThumb.h"
#include "ui/viewer/lxSideWindow.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

constexpr std::uint32_t kCurrentFrame = 0xFF8080, kNoFrame = 0xE1E1E1;

class ViewStripTest : public LXViewTest {
protected:
    // Two scene pictures in the main window, each with a thumbnail of one grey level (60, 160),
    // the first one current and shown.
    void ShowTwo()
    {
        LXApp& app = wxGetApp();
        app.m_thumbMaxSize = kThumbEdge;
        app.m_thumbDisplayPercent = 50;
        app.m_filenamesUnderThumbs = 0;
        app.m_colorManagementOn = 0;
        app.m_meterHistogram = 0;
        MakeView(700, 600);
        m_view->SyncColorManagement();
        const char* names[] = {"first.dng", "second.dng"};
        const std::uint8_t levels[] = {60, 160};
        for (int i = 0; i < 2; ++i) {
            const wxString path = TempPath(names[i]);
            ASSERT_TRUE(WriteSceneDng(path, 1600, 1000));
            ASSERT_NE(OpenPicture(path), nullptr);
        }
        app.m_currentPicture = 0;
        ASSERT_EQ(ShowPicture(*app.GetPicture(0)), 0);
        // Showing the picture gave it the thumbnail of its view: each gets one grey level.
        for (int i = 0; i < 2; ++i) {
            LXpicture* picture = app.GetPicture(i);
            delete[] picture->m_thumbnail;
            picture->m_thumbBytes = kThumbEdge * kThumbEdge * 3;
            picture->m_thumbnail = new std::uint8_t[picture->m_thumbBytes];
            std::memset(picture->m_thumbnail, levels[i], picture->m_thumbBytes);
        }
        m_frame->SetSize(1200, 900);
        m_frame->Show();
        m_frame->RefreshPanes();
        m_side = m_frame->m_sideWindow;
        ASSERT_NE(m_side, nullptr);
        m_strip = m_side->Thumbnails();
        ASSERT_NE(m_strip, nullptr);
        ASSERT_TRUE(m_strip->IsShownOnScreen());
    }

    // The strip as the screen shows it, once its drawing has settled; with LORVEX_KEEP_TEST_FILES
    // set, the main window's part of the shot is kept under the name given, for a person to look
    // at.
    void Shoot(const char* keepName)
    {
        m_screen = LXShootSettled([this] { return m_strip->GetScreenRect(); });
        ASSERT_TRUE(m_screen.IsOk());
        wxRect rect = m_frame->GetScreenRect();
        rect.Intersect(wxRect(0, 0, m_screen.GetWidth(), m_screen.GetHeight()));
        if (std::getenv("LORVEX_KEEP_TEST_FILES") == nullptr || rect.IsEmpty())
            return;
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
        const wxString path = TempPath(wxString(keepName) + ".png");
        ASSERT_TRUE(m_screen.GetSubImage(rect).SaveFile(path, wxBITMAP_TYPE_PNG));
        LXKeepTestFile(path, wxString("viewstrip-") + keepName + ".png");
    }

    // From the last shot: the middle of picture i's thumbnail, and its inner frame.
    std::uint32_t Thumbnail(int i) { return OnScreen(i, false); }
    std::uint32_t Frame(int i) { return OnScreen(i, true); }

    std::uint32_t OnScreen(int i, bool frame)
    {
        if (!m_strip->GetCellRect(i - m_strip->FirstVisibleRow() * m_strip->m_columns))
            return 0;
        const int y = (m_strip->m_cellTop + m_strip->m_cellBottom) / 2;
        const int x = frame ? m_strip->m_cellLeft - 1 : (m_strip->m_cellLeft + m_strip->m_cellRight) / 2;
        const wxPoint at = m_strip->ClientToScreen(wxPoint(x, y));
        return PixelAt(m_screen, at.x, at.y);
    }

    // Every way the view alone changes, each with the zoom level it leaves (starting fitted).
    struct Step {
        const char* what;
        std::function<void()> run;
        int level;
    };
    std::vector<Step> ViewChanges()
    {
        const auto menu = [this](int id) {
            wxCommandEvent command(wxEVT_MENU, id);
            m_frame->GetEventHandler()->ProcessEvent(command);
        };
        const auto scroll = [this] {
            wxScrollWinEvent event(wxEVT_SCROLLWIN_LINEDOWN, 0, wxHORIZONTAL);
            m_view->OnScroll(event);
        };
        return {
            {"menu, zoom in", [=] { menu(10239); }, 1},
            {"wheel, zoom in", [this] { Wheel(true, 300, 300); }, 2},
            {"key +, zoom in", [this] { PressKey('+'); }, 3},
            {"scroll", scroll, 3},
            {"key -, zoom out", [this] { PressKey('-'); }, 2},
            {"menu, zoom out", [=] { menu(10240); }, 1},
            {"key F, the fitted view", [this] { PressKey('F'); }, 0},
            {"menu, zoom in again", [=] { menu(10239); }, 1},
        };
    }

    lxSideWindow* m_side = nullptr;
    lxSideThumb* m_strip = nullptr;
    wxImage m_screen;
};

}  // namespace

TEST_F(ViewStripTest, AViewChangeLeavesTheStripAndWhatChangesItStillReachesTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(ShowTwo());
    LXApp& app = wxGetApp();
    ASSERT_NO_FATAL_FAILURE(Shoot("fitted"));
    ASSERT_EQ(Thumbnail(0), 0x3C3C3Cu);
    ASSERT_EQ(Thumbnail(1), 0xA0A0A0u);
    ASSERT_EQ(Frame(0), kCurrentFrame);
    ASSERT_EQ(Frame(1), kNoFrame);

    // Every way the view alone changes: the strip is not drawn again, while the side pane still
    // follows the zoom (the histogram pane is shown while zoomed in).
    const auto menu = [&](int id) {
        wxCommandEvent command(wxEVT_MENU, id);
        m_frame->GetEventHandler()->ProcessEvent(command);
    };
    const int redraws = m_side->ThumbnailRedraws();
    int skipped = m_side->ThumbnailRedrawsSkipped();
    for (const Step& step : ViewChanges()) {
        SCOPED_TRACE(step.what);
        step.run();
        Drain();
        EXPECT_EQ(app.m_zoomLevel, step.level);
        EXPECT_EQ(m_side->HistogramShown(), step.level > 0);
        EXPECT_EQ(m_side->ThumbnailRedraws(), redraws) << "the strip was drawn again for a change of the view";
        EXPECT_EQ(m_side->ThumbnailRedrawsSkipped(), ++skipped) << "the command refreshed no side pane";
    }
    ASSERT_NO_FATAL_FAILURE(Shoot("after-view-changes"));
    EXPECT_EQ(Thumbnail(0), 0x3C3C3Cu);
    EXPECT_EQ(Thumbnail(1), 0xA0A0A0u);
    EXPECT_EQ(Frame(0), kCurrentFrame);

    // New pixels of a thumbnail in its own buffer, then the panes refreshed as a develop does.
    std::memset(app.GetPicture(1)->m_thumbnail, 220, kThumbEdge * kThumbEdge * 3);
    m_frame->RefreshPanes();
    ASSERT_NO_FATAL_FAILURE(Shoot("new-thumbnail-pixels"));
    EXPECT_EQ(Thumbnail(1), 0xDCDCDCu) << "a thumbnail's new pixels did not reach the screen";

    // Another picture chosen with an arrow key on the zoomed view: the frame moves with it.
    menu(10239);
    PressKey(WXK_RIGHT);
    Drain();
    ASSERT_EQ(app.m_currentPicture, 1);
    ASSERT_NO_FATAL_FAILURE(Shoot("second-chosen-zoomed"));
    EXPECT_EQ(Frame(1), kCurrentFrame) << "the new current picture has no frame on the screen";
    EXPECT_EQ(Frame(0), kNoFrame);

    // A picture chosen while a view change is being shown is drawn as any other choice.
    {
        const lxSideWindow::ViewChange change(m_side);
        app.SetCurrentPicture(0);
    }
    Drain();
    ASSERT_NO_FATAL_FAILURE(Shoot("first-chosen-during-view-change"));
    EXPECT_EQ(Frame(0), kCurrentFrame) << "a choice made during a view change was left out";
    EXPECT_EQ(Frame(1), kNoFrame);
}

TEST_F(ViewStripTest, AViewChangeLeavesTheHorizontalPaneAndAHiddenPaneStillReappears)
{
    ASSERT_NO_FATAL_FAILURE(ShowTwo());
    LXApp& app = wxGetApp();
    lxHorizWindow* pane = m_frame->m_horizWindow;
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->IsShownOnScreen());
    // The pane's paints reach the panel pushed on it first: counted there.
    wxEvtHandler* handler = pane->GetEventHandler();
    int paints = 0;
    auto lastPaint = std::chrono::steady_clock::now();
    const auto count = [&paints, &lastPaint](wxPaintEvent& event) {
        ++paints;
        lastPaint = std::chrono::steady_clock::now();
        event.Skip();
    };
    handler->Bind(wxEVT_PAINT, count);
    // The window shown and drawn as it stays (a window manager maps and draws it later): framed,
    // placed and given the focus, which the toolkit draws the whole window again for.
    ASSERT_TRUE(LXWaitUntilPlaced(*m_frame));
    ASSERT_TRUE(LXPumpEventsUntil([this] { return m_frame->IsActive(); }, 60000)) << "the window never got the focus";
    ASSERT_NO_FATAL_FAILURE(Shoot("pane-before-view-changes"));
    Drain();
    const wxRect paneRect = pane->GetRect(), viewRect = m_view->GetRect();

    // The toolkit may still be animating the capture bar's controls (a hover under the pointer
    // fades in over a few frames, its own drawing): counting starts once the pane has drawn
    // nothing for 300 ms.
    ASSERT_TRUE(LXPumpEventsUntil(
        [&] {
            pane->Update();
            return std::chrono::steady_clock::now() - lastPaint >= std::chrono::milliseconds(300);
        },
        10000))
        << "the horizontal pane never stopped drawing";

    // Nothing on the pane changes with the view: it is neither laid out nor drawn again.
    paints = 0;
    for (const Step& step : ViewChanges()) {
        SCOPED_TRACE(step.what);
        step.run();
        Drain();
        pane->Update();  // what waits to be drawn is drawn now
        EXPECT_EQ(app.m_zoomLevel, step.level);
        EXPECT_EQ(paints, 0) << "the horizontal pane was drawn again for a change of the view";
        EXPECT_EQ(pane->GetRect(), paneRect);
        EXPECT_EQ(m_view->GetRect(), viewRect);
    }

    // Any other refresh of the panes draws it again.
    m_frame->RefreshPanes();
    Drain();
    pane->Update();
    EXPECT_GT(paints, 0) << "a refresh of the panes did not draw the horizontal pane";
    handler->Unbind(wxEVT_PAINT, count);  // closing the panel below takes it off the pane

    // A pane hidden (its panel closed) reappears with the next refresh, a zoom step among them,
    // and the frame is laid out for it again.
    wxCommandEvent close(wxEVT_BUTTON, wxID_ANY);
    m_frame->OnClosePanel(close);
    Drain();
    ASSERT_FALSE(pane->IsShown());
    const wxRect widerView = m_view->GetRect();
    ASSERT_GT(widerView.height, viewRect.height) << "the view did not take the hidden pane's room";
    wxCommandEvent zoomIn(wxEVT_MENU, 10239);
    m_frame->GetEventHandler()->ProcessEvent(zoomIn);
    Drain();
    EXPECT_EQ(app.m_zoomLevel, 2);
    EXPECT_TRUE(pane->IsShown()) << "a hidden horizontal pane did not reappear with a zoom step";
    EXPECT_EQ(m_view->GetRect(), viewRect);
}
