// The main window's panes, view modes, horizontal panel slot, folder-tree toggle, status line
// and frame-rate meter, on a real frame under the virtual screen and its window manager: the
// tests check the state the frame asks for and the panes' own geometry.
#include <wx/statusbr.h>

#include "FrameTestSupport.h"
#include "common/LXRealMenu.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "ui/viewer/lxControlWindow.h"
#include "ui/viewer/lxInfoWindow.h"
#include "ui/viewer/lxSideWindow.h"
#include "ui/viewer/lxViewWindow.h"

class FrameLayoutTest : public LXFrameTest {};

TEST_F(FrameLayoutTest, ConstructionBuildsPanesAndStatusLine)
{
    MakeFrame(false);
    LXFrame* f = m_frame;
    EXPECT_EQ(f->GetName(), "frame");
    EXPECT_EQ(f->GetIcons().GetIconCount(), 1u);
    EXPECT_EQ(f->GetSize(), wxSize(913, 710));
    EXPECT_EQ(f->CaptureState(), 0);
    EXPECT_EQ(f->m_shownPanel, 0);
    EXPECT_EQ(f->m_previousPanel, 0);
    EXPECT_EQ(f->m_controlPanel, 0);
    EXPECT_EQ(f->m_treeWidth, 256);
    EXPECT_EQ(f->m_clientWidth, wxGetApp().m_displayWidth);
    EXPECT_EQ(f->m_clientHeight, wxGetApp().m_displayHeight);
    EXPECT_EQ(f->m_qhyCapture, nullptr);
    EXPECT_TRUE(f->m_fpsMeter.stamps.empty());

    struct PaneCase {
        wxSashLayoutWindow* pane;
        int id;
        wxLayoutAlignment alignment;
        wxLayoutOrientation orientation;
        bool shown;
        wxColour background;
    };
    const PaneCase panes[] = {
        {f->m_horizWindow, 10005, wxLAYOUT_TOP, wxLAYOUT_HORIZONTAL, true, wxColour(218, 218, 218)},
        {f->m_controlWindow, 10006, wxLAYOUT_LEFT, wxLAYOUT_VERTICAL, false, wxColour(225, 225, 225)},
        {f->m_viewWindow, 10007, wxLAYOUT_LEFT, wxLAYOUT_VERTICAL, true, wxColour(225, 225, 225)},
        {f->m_sideWindow, 10008, wxLAYOUT_RIGHT, wxLAYOUT_VERTICAL, true, wxColour(225, 225, 225)},
    };
    for (const PaneCase& p : panes) {
        ASSERT_NE(p.pane, nullptr);
        SCOPED_TRACE(p.id);
        EXPECT_EQ(p.pane->GetId(), p.id);
        EXPECT_EQ(p.pane->GetParent(), f);
        EXPECT_EQ(p.pane->GetAlignment(), p.alignment);
        EXPECT_EQ(p.pane->GetOrientation(), p.orientation);
        EXPECT_EQ(p.pane->IsShown(), p.shown);
        EXPECT_EQ(p.pane->GetBackgroundColour(), p.background);
    }
    ASSERT_NE(f->m_infoWindow, nullptr);
    EXPECT_EQ(f->m_infoWindow->GetParent(), f);
    EXPECT_TRUE(f->m_horizWindow->GetSashVisible(wxSASH_BOTTOM));
    EXPECT_TRUE(f->m_viewWindow->GetSashVisible(wxSASH_LEFT));
    EXPECT_FALSE(f->m_sideWindow->GetSashVisible(wxSASH_TOP));
    EXPECT_TRUE(f->m_sideWindow->GetSashVisible(wxSASH_LEFT));
    EXPECT_TRUE(f->m_viewWindow->HasFlag(wxHSCROLL) && f->m_viewWindow->HasFlag(wxVSCROLL));
    // Creation order decides the layout.
    const wxWindowList& children = f->GetChildren();
    std::vector<wxWindow*> order(children.begin(), children.end());
    auto pos = [&](wxWindow* w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
    EXPECT_LT(pos(f->m_horizWindow), pos(f->m_infoWindow));
    EXPECT_LT(pos(f->m_infoWindow), pos(f->m_controlWindow));
    EXPECT_LT(pos(f->m_controlWindow), pos(f->m_viewWindow));
    EXPECT_LT(pos(f->m_viewWindow), pos(f->m_sideWindow));

    wxStatusBar* status = f->GetStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetName(), "status_line");
    EXPECT_TRUE(status->IsShown());
    ASSERT_EQ(status->GetFieldsCount(), 9);
    // The given widths, each widened as far as the theme's bold font needs for the field's
    // widest readout: a cut text would read "..." in the status line.
    const int widths[] = {45, 15, 115, 45, 45, 45, 60, 295, -1};
    for (int k = 0; k < 9; ++k) {
        if (k == 1 || k >= 7)
            EXPECT_EQ(status->GetStatusWidth(k), widths[k]) << k;
        else
            EXPECT_GE(status->GetStatusWidth(k), widths[k]) << k;
    }
    const struct {
        int field;
        const char* text;
    } readouts[] = {{0, "Z: 1600%"}, {2, "XY:  99999 99999"}, {2, "XY:  999.99 999.99"}, {3, "R: 255"},
                    {4, "G: 10.0"},  {5, "B: 255"},          {6, "L: 10.0"}};
    for (const auto& r : readouts) {
        wxRect field;
        ASSERT_TRUE(status->GetFieldRect(r.field, field));
        EXPECT_GT(field.width, status->GetTextExtent(r.text).x) << r.text;
    }
    const wxFont font = status->GetFont();
    EXPECT_EQ(font.GetPointSize(), 9);
    EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_NORMAL);
    EXPECT_FALSE(font.GetUnderlined());

    f->SetStatusField(7, "Reading folder");
    f->SetStatusField(8, "Developing 3 of 9");
    EXPECT_EQ(status->GetStatusText(7), "Reading folder");
    EXPECT_EQ(status->GetStatusText(8), "Developing 3 of 9");
    f->SetStatusField(9, "ignored");
    f->SetStatusField(-1, "ignored");
}

TEST_F(FrameLayoutTest, PanelStartHidesTheStatusLineAndTheCycleShowsItAgain)
{
    wxGetApp().m_startAsPanel = 1;
    MakeFrame();
    EXPECT_FALSE(m_frame->GetStatusBar()->IsShown());
    for (int k = 0; k < 3; ++k)
        m_frame->SetViewMode(10024);
    EXPECT_EQ(wxGetApp().m_fullScreenState, 0);
    EXPECT_TRUE(m_frame->GetStatusBar()->IsShown());
}

TEST_F(FrameLayoutTest, LaunchLayoutShowsCaptureBarOverviewAndThumbnails)
{
    MakeFrame();
    LXFrame* f = m_frame;
    const LXApp& app = wxGetApp();
    EXPECT_EQ(f->m_shownPanel, 10058);
    ASSERT_NE(f->m_horizWindow->CaptureBar(), nullptr);
    EXPECT_EQ(f->m_horizWindow->GetEventHandler(), f->m_horizWindow->CaptureBar());
    EXPECT_EQ(app.m_overviewShown, 1);
    EXPECT_EQ(app.m_thumbnailsShown, 1);
    EXPECT_EQ(app.m_overviewWidth, app.m_applPaneOuter);
    EXPECT_TRUE(f->m_menuBar->IsChecked(10021));
    EXPECT_FALSE(f->m_menuBar->IsChecked(10019));

    const wxSize client = f->GetClientSize();
    const wxRect horiz = f->m_horizWindow->GetRect();
    EXPECT_EQ(horiz, wxRect(0, 0, client.x, 60));
    const wxRect view = f->m_viewWindow->GetRect();
    EXPECT_EQ(view, wxRect(0, 60, app.m_applPaneOuter, client.y - 60));
    const wxRect side = f->m_sideWindow->GetRect();
    // The side pane, laid out last, takes the rest.
    EXPECT_EQ(side, wxRect(app.m_applPaneOuter, 60, client.x - app.m_applPaneOuter, client.y - 60));
}

TEST_F(FrameLayoutTest, OverviewWidthComesFromTheDisplayClass)
{
    // A display narrower than 913 pixels gives the smaller preview edge.
    wxGetApp().m_applPane = 512;
    wxGetApp().m_applPaneOuter = 529;
    MakeFrame();
    EXPECT_EQ(m_frame->m_viewWindow->GetSize().x, 529);
}

TEST_F(FrameLayoutTest, ViewModesSetFlagsSizesAndMarks)
{
    MakeFrame();
    LXFrame* f = m_frame;
    const LXApp& app = wxGetApp();
    const wxSize client = f->GetClientSize();

    f->SetViewMode(10019);
    EXPECT_EQ(app.m_overviewShown, 0);
    EXPECT_EQ(app.m_thumbnailsShown, 1);
    EXPECT_EQ(app.m_overviewWidth, 0);
    EXPECT_EQ(f->m_viewWindow->GetSize().x, 0);
    EXPECT_TRUE(f->m_sideWindow->IsShown());
    EXPECT_EQ(f->m_sideWindow->GetRect(), wxRect(0, 60, client.x, client.y - 60));
    EXPECT_FALSE(f->m_sideWindow->HistogramShown());
    EXPECT_TRUE(f->m_menuBar->IsChecked(10019));
    EXPECT_FALSE(f->m_menuBar->IsChecked(10021));

    f->SetViewMode(10020);
    EXPECT_EQ(app.m_overviewShown, 1);
    EXPECT_EQ(app.m_thumbnailsShown, 0);
    EXPECT_FALSE(f->m_sideWindow->IsShown());
    // With the side pane hidden the overview is the last shown pane and fills the rest.
    EXPECT_EQ(f->m_viewWindow->GetRect(), wxRect(0, 60, client.x, client.y - 60));

    f->SetViewMode(10021);
    EXPECT_EQ(app.m_overviewShown, 1);
    EXPECT_EQ(app.m_thumbnailsShown, 1);
    EXPECT_TRUE(f->m_sideWindow->IsShown());
    EXPECT_EQ(f->m_viewWindow->GetSize().x, app.m_applPaneOuter);
    EXPECT_TRUE(f->m_menuBar->IsChecked(10021));

    // An unknown id only stores the client size.
    f->m_clientWidth = 1;
    f->SetViewMode(10022);
    EXPECT_EQ(f->m_clientWidth, client.x);
    EXPECT_EQ(app.m_overviewShown, 1);

    // Before tiling: the display size and a cleared tile origin.
    wxGetApp().m_tileOrigin[0] = 5;
    wxGetApp().m_tileOrigin[3] = 9;
    f->SetViewMode(10071);
    EXPECT_EQ(f->m_clientWidth, wxGetDisplaySize().x);
    EXPECT_EQ(f->m_clientHeight, wxGetDisplaySize().y);
    EXPECT_EQ(app.m_tileOrigin[0], 0);
    EXPECT_EQ(app.m_tileOrigin[3], 0);
}

TEST_F(FrameLayoutTest, FullScreenModeReadsTheDisplayAgainAndShowsBoth)
{
    MakeFrame(true, true);
    LXApp& app = wxGetApp();
    m_frame->SetViewMode(10019);
    app.m_displayWidth = 640;  // stale: the mode reads the display again
    m_frame->SetViewMode(10023);
    EXPECT_EQ(app.m_displayWidth, wxGetDisplaySize().x);
    EXPECT_EQ(app.m_overviewShown, 1);
    EXPECT_EQ(app.m_thumbnailsShown, 1);
    EXPECT_EQ(app.m_overviewWidth, app.m_applPaneOuter);
    EXPECT_TRUE(m_frame->m_menuBar->IsChecked(10021));
    m_frame->Maximize(false);
}

TEST_F(FrameLayoutTest, FullScreenCycleReturnsToNormalAfterThreeSteps)
{
    MakeFrame(true, true);
    LXFrame* f = m_frame;
    const LXApp& app = wxGetApp();

    f->SetViewMode(10024);
    EXPECT_EQ(app.m_fullScreenState, 1);
    EXPECT_EQ(f->m_horizWindow->GetSize().y, 0);
    EXPECT_FALSE(f->GetStatusBar()->IsShown());
    EXPECT_FALSE(f->IsFullScreen());

    f->SetViewMode(10024);
    EXPECT_EQ(app.m_fullScreenState, 2);
    EXPECT_TRUE(f->IsFullScreen());

    f->SetViewMode(10024);
    EXPECT_EQ(app.m_fullScreenState, 0);
    EXPECT_FALSE(f->IsFullScreen());
    EXPECT_TRUE(f->GetStatusBar()->IsShown());
    EXPECT_EQ(f->m_horizWindow->GetSize().y, 60);
}

TEST_F(FrameLayoutTest, HorizontalPaneStartsFlatInAFullScreenState)
{
    wxGetApp().m_fullScreenState = 1;
    MakeFrame(false);
    m_frame->LayoutPanes();
    EXPECT_EQ(m_frame->m_horizWindow->GetSize().y, 0);
}

TEST_F(FrameLayoutTest, HorizontalPanelSlotShowsHidesAndRestores)
{
    MakeFrame();
    LXFrame* f = m_frame;
    ASSERT_EQ(f->m_shownPanel, 10058);

    // The same id again hides the panel and the pane.
    f->ShowHorizPanel(10058);
    EXPECT_EQ(f->m_shownPanel, 0);
    EXPECT_EQ(f->m_previousPanel, 10058);
    EXPECT_EQ(f->m_horizWindow->CaptureBar(), nullptr);
    EXPECT_EQ(f->m_horizWindow->GetEventHandler(), f->m_horizWindow);
    EXPECT_FALSE(f->m_horizWindow->IsShown());

    // Restore shows it again.
    f->RestoreHorizPanel();
    EXPECT_EQ(f->m_shownPanel, 10058);
    EXPECT_NE(f->m_horizWindow->CaptureBar(), nullptr);
    EXPECT_TRUE(f->m_horizWindow->IsShown());

    // 10138 hides the bar and leaves nothing to restore.
    f->ShowHorizPanel(10138);
    EXPECT_EQ(f->m_shownPanel, 0);
    EXPECT_EQ(f->m_previousPanel, 0);
    EXPECT_FALSE(f->m_horizWindow->IsShown());
    f->RestoreHorizPanel();
    EXPECT_EQ(f->m_shownPanel, 0);
    EXPECT_FALSE(f->m_horizWindow->IsShown());

    // The next bar refresh brings the pane back, without a panel.
    f->RefreshHorizBar(true);
    EXPECT_TRUE(f->m_horizWindow->IsShown());
    EXPECT_EQ(f->m_shownPanel, 0);

    // HideHorizPanel leaves the pane alone.
    f->ShowHorizPanel(10058);
    f->HideHorizPanel();
    EXPECT_EQ(f->m_shownPanel, 0);
    EXPECT_EQ(f->m_previousPanel, 10058);
    EXPECT_TRUE(f->m_horizWindow->IsShown());
}

TEST_F(FrameLayoutTest, PanelCommandsFromMenusAndButtons)
{
    MakeFrame();
    LXFrame* f = m_frame;
    // Showing the panel already shown changes nothing.
    PostMenu(10058);
    EXPECT_EQ(f->m_shownPanel, 10058);
    EXPECT_TRUE(f->m_horizWindow->IsShown());
    // Close: panel and pane go, nothing to restore.
    PostMenu(10382);
    EXPECT_EQ(f->m_shownPanel, 0);
    EXPECT_EQ(f->m_previousPanel, 0);
    EXPECT_FALSE(f->m_horizWindow->IsShown());
    PostMenu(10058);
    EXPECT_EQ(f->m_shownPanel, 10058);
    EXPECT_TRUE(f->m_horizWindow->IsShown());
}

TEST_F(FrameLayoutTest, FolderTreeToggleAddsOnePixelAndWidensANarrowFrame)
{
    MakeFrame(true, true);
    LXFrame* f = m_frame;
    LXApp& app = wxGetApp();

    // The launch size is the frame's whole size: the window manager's borders take their part
    // of it, so the inside is set to the 913 pixels the rule is tried at.
    f->SetClientSize(913, f->GetClientSize().y);
    ASSERT_TRUE(LXPumpEventsUntil([f] { return LXClientOnScreen(*f).width == 913; }, 60000));
    const wxSize before = f->GetClientSize();
    ASSERT_EQ(before.x, 913);
    f->ToggleFolderTree(10017);
    EXPECT_EQ(f->m_controlPanel, 10017);
    EXPECT_TRUE(f->m_controlWindow->IsShown());
    EXPECT_TRUE(f->m_controlWindow->TreeShown());
    EXPECT_EQ(app.m_folderTreeShown, 1);
    EXPECT_TRUE(f->m_menuBar->IsChecked(10017));
    // 913 - 256 - 657 is 0, not negative: no widening.
    EXPECT_EQ(f->GetClientSize().x, before.x);
    // The tree takes its width left of the overview.
    EXPECT_EQ(f->m_controlWindow->GetSize().x, 256);
    EXPECT_EQ(f->m_viewWindow->GetPosition().x, 256);

    f->ToggleFolderTree(10017);
    EXPECT_EQ(f->m_controlPanel, 0);
    EXPECT_FALSE(f->m_controlWindow->IsShown());
    EXPECT_FALSE(f->m_controlWindow->TreeShown());
    EXPECT_EQ(app.m_folderTreeShown, 0);
    EXPECT_FALSE(f->m_menuBar->IsChecked(10017));
    // A size the frame asks for is its own once the window manager has let it.
    const auto reaches = [f](const wxSize& size) {
        return LXPumpEventsUntil([f, size] { return f->GetClientSize() == size; }, 60000);
    };
    EXPECT_TRUE(reaches(wxSize(before.x, before.y + 1))) << f->GetClientSize().x << "x" << f->GetClientSize().y;

    // A frame too narrow for tree and overview grows by the thumbnail size plus 16.
    f->SetClientSize(800, before.y);
    ASSERT_TRUE(reaches(wxSize(800, before.y)));
    f->ToggleFolderTree(10017);
    EXPECT_EQ(f->GetClientSize().x, 800 + app.m_thumbMaxSize + 16);
    f->ToggleFolderTree(10017);

    // ...but never beyond one pixel less than the display width.
    app.m_displayWidth = 900;
    f->SetClientSize(800, before.y);
    ASSERT_TRUE(reaches(wxSize(800, before.y)));
    f->ToggleFolderTree(10017);
    EXPECT_EQ(f->GetClientSize().x, 899);
}

TEST_F(FrameLayoutTest, FolderTreeKeysAndCommandsGoThroughTheToggle)
{
    MakeFrame();
    PostMenu(10017);
    EXPECT_EQ(m_frame->m_controlPanel, 10017);
    // F9 with the tree shown asks for full screen, not for the tree.
    Record(true);
    PostMenu(10354);
    Record(false);
    PostMenu(10354);
    EXPECT_FALSE(HandlersFor(wxEVT_MENU, 10023).empty());
    EXPECT_TRUE(HandlersFor(wxEVT_MENU, 10017).empty());
    LXHandlerTrace::Uninstall();
    // F4 posts the tree command, which closes the tree.
    PostMenu(10350);
    EXPECT_EQ(m_frame->m_controlPanel, 0);
    // F9 without the tree shows it.
    PostMenu(10354);
    EXPECT_EQ(m_frame->m_controlPanel, 10017);
}

TEST_F(FrameLayoutTest, SideSashDragChangesTheTreeWidthOnly)
{
    MakeFrame(true, true);
    LXFrame* f = m_frame;
    const int overview = wxGetApp().m_overviewWidth;
    wxSashEvent drag(10008, wxSASH_LEFT);
    // The side pane's left edge dragged to 200 pixels right of the overview's width.
    drag.SetDragRect(wxRect(200 + overview, 0, 10, 10));
    drag.SetDragStatus(wxSASH_STATUS_OK);
    f->ProcessWindowEvent(drag);
    EXPECT_EQ(f->m_treeWidth, 200);

    wxSashEvent overviewDrag(10007, wxSASH_LEFT);
    overviewDrag.SetDragRect(wxRect(500, 0, 10, 10));
    overviewDrag.SetDragStatus(wxSASH_STATUS_OK);
    f->ProcessWindowEvent(overviewDrag);
    wxSashEvent outOfRange(10008, wxSASH_LEFT);
    outOfRange.SetDragRect(wxRect(900, 0, 10, 10));
    outOfRange.SetDragStatus(wxSASH_STATUS_OUT_OF_RANGE);
    f->ProcessWindowEvent(outOfRange);
    EXPECT_EQ(f->m_treeWidth, 200);
    // The control pane takes the new width when shown.
    f->m_controlWindow->ShowPane(true);
    EXPECT_EQ(f->m_controlWindow->GetSize().x, 200);
}

TEST_F(FrameLayoutTest, SidePaneShowsTheHistogramWhenMeteringOrZoomed)
{
    MakeFrame();
    LXFrame* f = m_frame;
    LXApp& app = wxGetApp();
    f->UpdateSidePane();
    EXPECT_FALSE(f->m_sideWindow->HistogramShown());
    app.m_zoomLevel = 1;
    f->UpdateSidePane();
    EXPECT_TRUE(f->m_sideWindow->HistogramShown());
    app.m_zoomLevel = 0;
    app.m_meterHistogram = 1;
    f->UpdateSidePane();
    EXPECT_TRUE(f->m_sideWindow->HistogramShown());
    app.m_meterHistogram = 0;
    f->UpdateSidePane();
    EXPECT_FALSE(f->m_sideWindow->HistogramShown());
    // Nothing while the thumbnails are not shown.
    app.m_zoomLevel = 2;
    app.m_thumbnailsShown = 0;
    f->UpdateSidePane();
    EXPECT_FALSE(f->m_sideWindow->HistogramShown());
}

TEST(FpsMeterTest, FramesEvery100msShowTenAtTheFifth)
{
    FpsMeter meter;
    meter.lastShown = 0; // started at 0
    std::vector<bool> shown;
    for (int k = 1; k <= 6; ++k)
        shown.push_back(meter.AddFrame(k * 100'000'000LL));
    EXPECT_EQ(shown, (std::vector<bool>{false, false, false, false, true, false}));
    // After the fifth frame: 4 intervals over 0.4 s.
    FpsMeter again;
    for (int k = 1; k <= 5; ++k)
        again.AddFrame(k * 100'000'000LL);
    EXPECT_DOUBLE_EQ(again.rate, 10.0);
    EXPECT_EQ(again.lastShown, 500'000'000LL);
}

TEST(FpsMeterTest, KeepsTwoStampsMoreThanThreeSecondsApart)
{
    FpsMeter meter;
    EXPECT_FALSE(meter.AddFrame(1'000'000'000LL));
    EXPECT_TRUE(meter.AddFrame(5'000'000'000LL));
    EXPECT_EQ(meter.stamps.size(), 2u);
    EXPECT_DOUBLE_EQ(meter.rate, 0.25);
    // A third frame drops the oldest, which is more than 3 s old; one exactly 3 s old stays.
    EXPECT_FALSE(meter.AddFrame(5'100'000'000LL));
    EXPECT_EQ(meter.stamps.size(), 2u);
    FpsMeter exact;
    exact.AddFrame(0);
    exact.AddFrame(1'000'000'000LL);
    exact.AddFrame(3'000'000'000LL);
    EXPECT_EQ(exact.stamps.size(), 3u);
}

TEST(FpsMeterTest, SameTimeStampsGiveNoRate)
{
    FpsMeter meter;
    meter.lastShown = -1'000'000'000LL;
    EXPECT_FALSE(meter.AddFrame(0));
    EXPECT_FALSE(meter.AddFrame(0));
    EXPECT_EQ(meter.rate, 0.0);
}

TEST_F(FrameLayoutTest, FpsMeterWidensAndRestoresFieldOne)
{
    MakeFrame();
    wxStatusBar* status = m_frame->GetStatusBar();
    m_frame->SetStatusField(1, "old");
    m_frame->StartFpsMeter();
    EXPECT_GE(status->GetStatusWidth(1), 65);
    wxRect field;
    ASSERT_TRUE(status->GetFieldRect(1, field));
    EXPECT_GT(field.width, status->GetTextExtent("99.9 fps").x);
    EXPECT_EQ(status->GetStatusText(1), "");
    // The first rate comes no earlier than half a second after the start.
    m_frame->CountLiveFrame();
    m_frame->CountLiveFrame();
    EXPECT_EQ(status->GetStatusText(1), "");
    m_frame->m_fpsMeter.lastShown -= 1'000'000'000LL;
    m_frame->m_fpsMeter.stamps.front() -= 1'000'000'000LL;
    m_frame->CountLiveFrame();
    EXPECT_TRUE(status->GetStatusText(1).EndsWith(" fps")) << status->GetStatusText(1);
    m_frame->StopFpsMeter();
    EXPECT_EQ(status->GetStatusWidth(1), 15);
    EXPECT_EQ(status->GetStatusText(1), "");
}
