// Picture windows: menus by tool, the tool pane, closing and renumbering, the fit on the zoom
// ladder, drawing, the readout, panning, and the metric grid with a metric tool of the test's own.

#include <algorithm>
#include <cstring>
#include <memory>

#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include "PictWindowSupport.h"
#include "common/LXRealMenu.h"
#include "common/LXTypeKeys.h"
#include "frame/FrameTestSupport.h"
#include "ui/tools/LXImageMetric.h"
#include "ui/tools/LXImageSharp.h"
#include "ui/tools/LXImageTools.h"
#include "ui/viewer/lxPictFrame.h"
#include "ui/viewer/lxPictImage.h"

wxFrame* LXCreatePictureWindow(wxWindow* parent, int windowIndex, const wxString& title, LXpicture* picture,
                               int reduced);

namespace {

// A metric tool that opens; it counts the calls the picture window makes on it.
class MetricDouble : public LXImageMetric {
public:
    using LXImageMetric::LXImageMetric;
    bool Open() override { return true; }
    void FillControls() override { ++fills; }
    void UpdateButtons() override { ++buttons; }
    int fills = 0;
    int buttons = 0;
};

class SharpDouble : public LXImageSharp {
public:
    using LXImageSharp::LXImageSharp;
    bool Open() override { return true; }
};

class FailingSharp : public LXImageSharp {
public:
    using LXImageSharp::LXImageSharp;
    bool Open() override { return false; }
};

class FailingMetric : public LXImageMetric {
public:
    using LXImageMetric::LXImageMetric;
    bool Open() override { return false; }
};

}  // namespace

class PictWindowTest : public LXPictWindowTest {
protected:
    // Opens a window as the application does: an entry with an 8-bit picture (colour BGR from
    // bgr, or grey), then the window with that entry's index.
    lxPictFrame* Open(int width, int height, bool grey, std::uint32_t rgb = 0x336699, int tool = 0)
    {
        LXApp& app = wxGetApp();
        app.m_pictureWindowList.m_mode = static_cast<std::int16_t>(tool);
        LXpictureWindowEntry* entry = app.NewPictureWindowEntry();
        LXimage& image = entry->m_image;
        image.m_width = static_cast<std::int16_t>(width);
        image.m_height = static_cast<std::int16_t>(height);
        image.m_bytesPerSample = 1;
        const std::size_t pixels = static_cast<std::size_t>(width) * height;
        if (grey) {
            image.m_samplesPerPixel = 1;
            image.m_bits = 8;
            image.m_pixelBytes = static_cast<std::int32_t>(pixels);
            image.m_pixels = new std::uint8_t[pixels];
            std::memset(image.m_pixels, rgb & 0xFF, pixels);
        } else {
            image.m_samplesPerPixel = 3;
            image.m_bits = 24;
            image.m_colourBytes = static_cast<std::int32_t>(pixels * 3);
            image.m_colourPixels = new std::uint8_t[pixels * 3];
            for (std::size_t i = 0; i < pixels; ++i) {
                image.m_colourPixels[3 * i] = rgb & 0xFF;
                image.m_colourPixels[3 * i + 1] = (rgb >> 8) & 0xFF;
                image.m_colourPixels[3 * i + 2] = (rgb >> 16) & 0xFF;
            }
        }
        image.SetupBitmapInfo(false);
        const int position = app.PictureWindowCount() - 1;
        entry->m_window = LXCreatePictureWindow(m_frame, position, "picture", &m_picture, 0);
        auto* frame = static_cast<lxPictFrame*>(entry->m_window);
        frame->Show();
        return frame;
    }

    // Sizes the image pane's client area and fits the picture to it.
    static void SizePane(lxPictFrame* frame, int w, int h)
    {
        frame->SetClientSize(w, h + (frame->m_toolPane->IsShown() ? 60 : 0));
        wxLayoutAlgorithm layout;
        layout.LayoutFrame(frame);
        frame->m_imagePane->FitToWindow(true);
    }

    static wxArrayString MenuTitles(lxPictFrame* frame)
    {
        wxArrayString titles;
        wxMenuBar* bar = frame->GetMenuBar();
        for (size_t i = 0; i < bar->GetMenuCount(); ++i)
            titles.Add(bar->GetMenuLabelText(i));
        return titles;
    }

    LXpicture m_picture;
};

TEST_F(PictWindowTest, TheMenusDependOnTheToolAndToolsThatCannotOpenCloseAgain)
{
    struct Case {
        int tool;
        const char* menus;
    };
    // Tools whose Open fails: the window stays without a tool.
    LXSetImageToolFactory([](int id, wxWindow* host, LXpicture* p, LXheader* h, LXimage* i, int r) -> LXPictTool* {
        if (id == 10392)
            return new FailingSharp(host, p, h, i, r);
        return new FailingMetric(host, p, h, i, r);
    });
    const Case cases[] = {{0, "File,Picture"}, {10394, "File,Picture"}, {10392, "File,Picture,Process"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        lxPictFrame* frame = Open(64, 48, false, 0x336699, c.tool);
        EXPECT_EQ(MenuTitles(frame), wxSplit(c.menus, ','));
        EXPECT_EQ(frame->GetMenuBar()->GetMenu(1)->GetMenuItemCount(), 9u) << "the zoom entries";
        EXPECT_EQ(frame->m_toolPane->m_sharpen, nullptr);
        EXPECT_EQ(frame->m_toolPane->m_metric, nullptr);
        EXPECT_FALSE(frame->m_toolPane->IsShown());
        EXPECT_EQ(frame->m_currentTool, c.tool == 0 ? 0 : 10382);
    }
}

// The "Picture" menu lists the image pane's zoom controls; its zoom entries zoom one rung in or
// out about the last pointer position, and the closing note cannot be chosen.
TEST_F(PictWindowTest, ThePictureMenuListsTheZoomControlsAndItsEntriesZoom)
{
    lxPictFrame* frame = Open(4000, 3000, false);
    SizePane(frame, 800, 560);
    lxPictImage* pane = frame->m_imagePane;
    ASSERT_EQ(pane->m_zoomIndex, 13);
    wxMenu* picture = frame->GetMenuBar()->GetMenu(1);
    ASSERT_EQ(frame->GetMenuBar()->GetMenuLabelText(1), "Picture");
    const wxString labels[] = {"Zoom up+    (Ctrl+Space+Click)", "Zoom up*    (Z)",
                               "Zoom up*    (+)",                "Zoom up*    (Mouse Wheel Up)",
                               "Zoom dn+    (Alt/Ctrl+Alt+Space+Click)",  "Zoom dn*    (Alt+Z)",
                               "Zoom dn*    (-)",                "Zoom dn*    (Mouse Wheel Down)",
                               "* zooms around last selected zoom point+"};
    ASSERT_EQ(picture->GetMenuItemCount(), std::size(labels));
    for (size_t k = 0; k < std::size(labels); ++k) {
        const wxMenuItem* item = picture->FindItemByPosition(k);
        EXPECT_EQ(item->GetItemLabel(), labels[k]);
        EXPECT_EQ(item->IsEnabled(), k + 1 < std::size(labels)) << labels[k];
    }
    struct Step {
        int position;
        int rung;
    };
    // Chosen in the shown menu bar, as a user does.
    ASSERT_TRUE(LXWaitUntilMapped(*frame));
    const Step steps[] = {{1, 14}, {3, 15}, {6, 14}, {4, 13}};
    for (const Step& step : steps) {
        ASSERT_TRUE(LXPickMenuBarItem(*frame, {"Picture", labels[step.position]}));
        EXPECT_EQ(pane->m_zoomIndex, step.rung) << labels[step.position];
    }
}

TEST_F(PictWindowTest, SwitchingToTheOpenToolClosesItAndTheClientSizeStays)
{
    LXSetImageToolFactory([](int id, wxWindow* host, LXpicture* p, LXheader* h, LXimage* i, int r) -> LXPictTool* {
        if (id == 10392)
            return new SharpDouble(host, p, h, i, r);
        return new MetricDouble(host, p, h, i, r);
    });
    lxPictFrame* frame = Open(64, 48, false);
    const wxSize client = frame->GetClientSize();
    frame->SwitchTool(10392);
    EXPECT_NE(frame->m_toolPane->m_sharpen, nullptr);
    EXPECT_EQ(frame->m_toolPane->GetEventHandler(), frame->m_toolPane->m_sharpen) << "pushed while open";
    EXPECT_EQ(frame->GetClientSize(), client);
    frame->SwitchTool(10392);
    EXPECT_EQ(frame->m_toolPane->m_sharpen, nullptr);
    EXPECT_EQ(frame->m_toolPane->GetEventHandler(), frame->m_toolPane);
    EXPECT_EQ(frame->GetClientSize(), client);

    // "Setup Sharp" opens the sharpen tool.
    wxCommandEvent setup(wxEVT_MENU, 504);
    frame->GetEventHandler()->ProcessEvent(setup);
    EXPECT_NE(frame->m_toolPane->m_sharpen, nullptr);

    // The panel's restore button hides the pane and keeps the window; 10382 closes it.
    wxCommandEvent restore(wxEVT_BUTTON, 10377);
    frame->m_toolPane->GetEventHandler()->ProcessEvent(restore);
    EXPECT_EQ(frame->m_toolPane->m_sharpen, nullptr);
    EXPECT_FALSE(frame->m_toolPane->IsShown());
    EXPECT_EQ(wxGetApp().PictureWindowCount(), 1);
    wxCommandEvent close(wxEVT_BUTTON, 10382);
    frame->m_toolPane->GetEventHandler()->ProcessEvent(close);
    Drain();
    EXPECT_EQ(wxGetApp().PictureWindowCount(), 0);
}

TEST_F(PictWindowTest, ClosingAWindowRenumbersTheLaterOnesAndTheLastResetsTheGrid)
{
    lxPictFrame* a = Open(32, 32, true);
    lxPictFrame* b = Open(32, 32, true);
    lxPictFrame* c = Open(32, 32, true);
    EXPECT_EQ(c->WindowIndex(), 2);
    b->Close(true);
    Drain();
    EXPECT_EQ(a->WindowIndex(), 0);
    EXPECT_EQ(c->WindowIndex(), 1);
    LXApp& app = wxGetApp();
    app.m_tileColumns = 3;
    a->Close(true);
    c->Close(true);
    Drain();
    EXPECT_EQ(app.PictureWindowCount(), 0);
    EXPECT_EQ(app.m_tileColumns, 1);
    EXPECT_EQ(app.m_tileRows, 1);
}

TEST_F(PictWindowTest, TheFitTakesTheLargestRungNotAboveTheFitFactor)
{
    struct Case {
        double w, h;
        int cw, ch;
        int rung;
    };
    const Case cases[] = {{4000, 3000, 800, 560, 13},     {200, 100, 800, 560, 20},   {800, 560, 800, 560, 18},
                          {1, 1, 800, 560, 22},           {100000, 100000, 800, 560, 0},  // below the first rung
                          {8000, 6000, 1600, 1200, 13}};
    for (const Case& c : cases)
        EXPECT_EQ(LXPictFitRung(c.w, c.h, c.cw, c.ch), c.rung) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(kLXPictLadder[22], 1.0);

    lxPictFrame* frame = Open(4000, 3000, false);
    SizePane(frame, 800, 560);
    lxPictImage* pane = frame->m_imagePane;
    ASSERT_EQ(pane->GetClientSize(), wxSize(800, 560));
    EXPECT_EQ(pane->m_zoomIndex, 13);
    EXPECT_EQ(pane->m_fitIndex, 13);
    EXPECT_DOUBLE_EQ(pane->m_zoom, 0.155);
    pane->RenderView();
    pane->UpdateReadout();
    EXPECT_TRUE(frame->GetStatusBar()->GetStatusText(0).EndsWith("  zoom (15%)"));
}

TEST_F(PictWindowTest, ASmallPictureIsDrawnCentredOnThePaneGrey)
{
    lxPictFrame* frame = Open(200, 100, false, 0x336699);
    SizePane(frame, 800, 560);
    lxPictImage* pane = frame->m_imagePane;
    EXPECT_DOUBLE_EQ(pane->m_zoom, 0.661);
    pane->RenderView();
    const wxImage drawn = pane->m_offscreen.ConvertToImage();
    auto rgb = [&](int x, int y) {
        return (drawn.GetRed(x, y) << 16) | (drawn.GetGreen(x, y) << 8) | drawn.GetBlue(x, y);
    };
    // 132 x 66 pixels at (334, 247).
    EXPECT_EQ(pane->m_destX, 334);
    EXPECT_EQ(pane->m_destY, 247);
    EXPECT_EQ(rgb(0, 0), 0xE1E1E1);
    EXPECT_EQ(rgb(333, 280), 0xE1E1E1);
    EXPECT_EQ(rgb(334, 280), 0x336699);
    EXPECT_EQ(rgb(334 + 131, 247 + 65), 0x336699);
    EXPECT_EQ(rgb(334 + 132, 280), 0xE1E1E1);
    EXPECT_EQ(rgb(400, 247 + 66), 0xE1E1E1);
}

TEST_F(PictWindowTest, TheReadoutShowsLevelsInThePreferencesModeAndLuminanceOfColour)
{
    LXApp& app = wxGetApp();
    const auto savedUnit = app.m_intensityUnit;
    app.m_intensityUnit = 0;  // percent ink: black is 100
    lxPictFrame* grey = Open(40, 30, true, 0x000000);
    SizePane(grey, 400, 300);
    grey->m_imagePane->RenderView();
    grey->m_imagePane->UpdateReadout();
    const wxString greyText = grey->GetStatusBar()->GetStatusText(0);
    EXPECT_TRUE(greyText.Contains("   gry (100)")) << greyText;
    EXPECT_TRUE(greyText.StartsWith("x,y (")) << greyText;

    app.m_intensityUnit = 1;  // levels
    lxPictFrame* colour = Open(40, 30, false, 0xC86432);  // red 200, green 100, blue 50
    SizePane(colour, 400, 300);
    colour->m_imagePane->RenderView();
    colour->m_imagePane->UpdateReadout();
    const wxString text = colour->GetStatusBar()->GetStatusText(0);
    EXPECT_TRUE(text.Contains("   r,g,b (200,100,50) L,A,B (0,0,0)  lum (125)")) << text;
    app.m_intensityUnit = savedUnit;
}

TEST_F(PictWindowTest, ASpaceClickPansOnlyWhenZoomedInBeyondTheFit)
{
    lxPictFrame* frame = Open(2000, 1500, false);
    SizePane(frame, 400, 300);
    lxPictImage* pane = frame->m_imagePane;
    pane->m_spaceDown = true;
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(wxPoint(200, 150));
    pane->OnLeftDown(down);
    EXPECT_EQ(pane->m_panState, 0) << "at the fit nothing pans";
    wxMouseEvent up(wxEVT_LEFT_UP);
    pane->OnLeftUp(up);

    for (int i = 0; i < 6; ++i) {
        pane->m_zoomInRequest = true;
        pane->ZoomAtPointer(true);
    }
    ASSERT_GT(pane->m_zoomIndex, pane->m_fitIndex);
    pane->RenderView();
    pane->OnLeftDown(down);
    EXPECT_EQ(pane->m_panState, 1);
    const double left = pane->m_left;
    wxMouseEvent move(wxEVT_MOTION);
    move.SetLeftDown(true);
    move.SetPosition(wxPoint(180, 150));
    pane->OnMotion(move);
    EXPECT_EQ(pane->m_panState, 3);
    move.SetPosition(wxPoint(150, 150));
    pane->OnMotion(move);
    EXPECT_GT(pane->m_left, left) << "dragging left moves the view right over the picture";
    pane->OnLeftUp(up);
    EXPECT_EQ(pane->m_panState, 0);
}

TEST_F(PictWindowTest, TheMetricGridTakesItsStartCornerAndItsCornerDragsStop)
{
    MetricDouble* metric = nullptr;
    LXSetImageToolFactory([&](int, wxWindow* host, LXpicture* p, LXheader* h, LXimage* i, int r) -> LXPictTool* {
        metric = new MetricDouble(host, p, h, i, r);
        return metric;
    });
    lxPictFrame* frame = Open(400, 300, false, 0x808080, 10394);
    ASSERT_NE(metric, nullptr);
    SizePane(frame, 400, 300);
    lxPictImage* pane = frame->m_imagePane;
    ASSERT_DOUBLE_EQ(pane->m_zoom, kLXPictLadder[pane->m_fitIndex]);
    // A grid of 2 x 2 samples of 20 x 20 pixels.
    const int xs[4] = {100, 300, 300, 100}, ys[4] = {50, 50, 250, 250};
    std::copy(xs, xs + 4, metric->m_cornerX);
    std::copy(ys, ys + 4, metric->m_cornerY);
    metric->m_countA = 2;
    metric->m_countB = 2;
    metric->m_sampleWidth = 20;
    metric->m_sampleHeight = 20;
    pane->RenderView();
    const wxPoint k2 = pane->m_handlePos[2];
    EXPECT_EQ(k2, pane->ImageToWindow(300, 250));

    wxMouseEvent right(wxEVT_RIGHT_DOWN);
    right.SetPosition(k2 + wxPoint(10, -20));
    pane->OnRightDown(right);
    EXPECT_EQ(metric->m_startCorner, 2);
    EXPECT_EQ(metric->buttons, 1);

    // Drag K0 to the right: it stops once K1 x - K0 x is at most the two samples' width.
    const wxPoint k0 = pane->m_handlePos[0];
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(k0);
    pane->OnLeftDown(down);
    EXPECT_EQ(pane->m_gridState, 8);
    EXPECT_TRUE(pane->m_handles[0]);
    const int mw = static_cast<int>(2 * 20 / pane->m_scaleX);
    wxMouseEvent move(wxEVT_MOTION);
    move.SetLeftDown(true);
    for (int x = k0.x + 1; x < pane->ImageToWindow(300, 0).x; x += 7) {
        move.SetPosition(wxPoint(x, k0.y));
        pane->OnMotion(move);
    }
    const int distance = pane->ImageToWindow(metric->m_cornerX[1], 0).x - pane->ImageToWindow(metric->m_cornerX[0], 0).x;
    EXPECT_LE(distance, mw);
    EXPECT_GT(distance, mw - 10);
    EXPECT_GT(metric->fills, 0);

    // And to the left it stops at hu window pixels from the pane's edge.
    for (int x = pane->ImageToWindow(metric->m_cornerX[0], 0).x; x > 6; x -= 7) {
        move.SetPosition(wxPoint(x, k0.y));
        pane->OnMotion(move);
    }
    const int hu = static_cast<int>(20 / pane->m_scaleX * 0.5);
    const int ox = std::min(0, static_cast<int>(pane->m_destX - pane->m_left / pane->m_scaleX));
    EXPECT_GE(ox + static_cast<int>(metric->m_cornerX[0] / pane->m_scaleX), hu);
    wxMouseEvent up(wxEVT_LEFT_UP);
    pane->OnLeftUp(up);
    EXPECT_EQ(pane->m_gridState, 7);
}

TEST_F(PictWindowTest, AReleasedImageIsNeitherDrawnNorRead)
{
    MetricDouble* metric = nullptr;
    LXSetImageToolFactory([&](int, wxWindow* host, LXpicture* p, LXheader* h, LXimage* i, int r) -> LXPictTool* {
        metric = new MetricDouble(host, p, h, i, r);
        return metric;
    });
    lxPictFrame* frame = Open(100, 80, false, 0x102030, 10394);
    SizePane(frame, 300, 200);
    lxPictImage* pane = frame->m_imagePane;
    ASSERT_TRUE(pane->ImageUsable());
    frame->SetStatusText("before", 0);
    frame->CloseToolPanel();
    EXPECT_EQ(frame->m_toolPane->m_metric, nullptr);
    EXPECT_FALSE(pane->ImageUsable());
    const auto colourPixels = frame->m_entry->m_image.m_colourPixels;  // a copy: the packed field may be misaligned
    EXPECT_EQ(colourPixels, nullptr);
    pane->RenderView();
    pane->UpdateReadout();
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "before");
    const wxImage drawn = pane->m_offscreen.ConvertToImage();
    EXPECT_EQ(drawn.GetRed(150, 100), 225);
}

TEST_F(PictWindowTest, ClosingAToolTakesItOffTheChainWhereverItStandsAndItsExitClosesTheWindow)
{
    LXSetImageToolFactory([](int, wxWindow* host, LXpicture* p, LXheader* h, LXimage* i, int r) -> LXPictTool* {
        return new SharpDouble(host, p, h, i, r);
    });
    lxPictFrame* frame = Open(64, 48, false);
    frame->SwitchTool(10392);
    LXImageSharp* tool = frame->m_toolPane->m_sharpen;
    ASSERT_NE(tool, nullptr);
    // Something else pushed over the tool (a handler of another part of the program) stays when
    // the tool goes; the tool itself is no longer on the chain.
    wxEvtHandler over;
    frame->m_toolPane->PushEventHandler(&over);
    frame->SwitchTool(10392);
    EXPECT_EQ(frame->m_toolPane->m_sharpen, nullptr);
    EXPECT_EQ(frame->m_toolPane->GetEventHandler(), &over);
    EXPECT_EQ(over.GetNextHandler(), frame->m_toolPane) << "the closed tool is off the chain";
    frame->m_toolPane->RemoveEventHandler(&over);

    // A tool ends its window through the exit command, which runs after the tool's call.
    frame->SwitchTool(10392);
    ASSERT_NE(frame->m_toolPane->m_sharpen, nullptr);
    frame->m_toolPane->m_sharpen->PostExit();
    EXPECT_EQ(wxGetApp().PictureWindowCount(), 1);
    Drain();
    wxTheApp->ProcessIdle();
    EXPECT_EQ(wxGetApp().PictureWindowCount(), 0);
}

// The image pane takes the keyboard focus; keys it has no use for still reach the menu bar, so
// that the File menu's Alt+X closes the window, pressed for real on the virtual screen.
TEST_F(PictWindowTest, AltXClosesTheWindowWithTheFocusInTheImagePane)
{
    lxPictFrame* frame = Open(64, 48, false);
    frame->Raise();
    frame->m_imagePane->SetFocus();
    // The keys go where the display server has the input focus: the window must be the active
    // one there (the window manager gives it the focus in its own time on a busy machine), not
    // only hold the toolkit's focus in its pane.
    ASSERT_TRUE(LXPumpEventsUntil([&] { return frame->IsActive() && wxWindow::FindFocus() == frame->m_imagePane; },
                                  60000))
        << "the image pane did not get the keyboard focus";
    wxUIActionSimulator sim;
    sim.KeyDown('X', wxMOD_ALT);
    sim.KeyUp('X', wxMOD_ALT);
    EXPECT_TRUE(LXPumpEventsUntil(
        [&] {
            wxTheApp->ProcessIdle();
            return wxGetApp().PictureWindowCount() == 0;
        },
        60000))
        << "Alt+X did not close the picture window";
}

// In the picture window Space+click with Ctrl zooms one rung in, with Alt one rung out, and with
// Ctrl+Alt one rung out as well, as Alt+Space+click does where the desktop keeps Alt+Space for
// its window menu. (Ctrl+Alt+Space+click zoomed in.)
TEST_F(PictWindowTest, SpaceClickZoomsInWithCtrlAndOutWithAltOrCtrlAlt)
{
    lxPictFrame* frame = Open(2000, 1500, false);
    SizePane(frame, 400, 300);
    lxPictImage* pane = frame->m_imagePane;
    for (int i = 0; i < 3; ++i) {
        pane->m_zoomInRequest = true;
        pane->ZoomAtPointer(true);
    }
    struct Case {
        const char* name;
        bool ctrl, alt;
        int rungs;
    };
    const Case cases[] = {
        {"Ctrl+Space+click", true, false, +1},
        {"Alt+Space+click", false, true, -1},
        {"Ctrl+Alt+Space+click", true, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = pane->m_zoomIndex;
        pane->m_spaceDown = true;
        pane->m_ctrlDown = c.ctrl;
        pane->m_altDown = c.alt;
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetPosition(wxPoint(200, 150));
        pane->OnLeftDown(down);
        wxMouseEvent up(wxEVT_LEFT_UP);
        pane->OnLeftUp(up);
        EXPECT_EQ(pane->m_zoomIndex, before + c.rungs);
    }
    pane->m_spaceDown = pane->m_ctrlDown = pane->m_altDown = false;
}

// The same gestures with real keys and clicks through the window manager, each click alone and as
// a quick pair (the toolkit delivers the second press of a pair as a double click, which did
// nothing: the pair zoomed one rung). Alt+Space is the window manager's own (openbox opens its
// window menu), so Alt+Space+click is judged above only.
TEST_F(PictWindowTest, RealSpaceClicksZoomAtEveryClickOfAQuickPair)
{
    lxPictFrame* frame = Open(2000, 1500, false);
    SizePane(frame, 400, 300);
    ASSERT_TRUE(LXWaitUntilPlaced(*frame));
    lxPictImage* pane = frame->m_imagePane;
    // Shared with the pane's handler, which outlives the case.
    const auto doubleClicksSeen = std::make_shared<int>(0);
    pane->Bind(wxEVT_LEFT_DCLICK, [doubleClicksSeen](wxMouseEvent& event) {
        ++*doubleClicksSeen;
        event.Skip();
    });
    int& doubleClicks = *doubleClicksSeen;
    // Long enough apart that a case's first click never pairs with the case before it.
    const int apart = std::max(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC), 500) + 200;
    struct Case {
        const char* name;
        int modifiers;
        int clicks;
        int rungs;
    };
    const Case cases[] = {
        {"Ctrl+Space+click", wxMOD_CONTROL, 1, +1},
        {"Ctrl+Alt+Space+click", wxMOD_CONTROL | wxMOD_ALT, 1, -1},
        {"Ctrl+Space, a quick pair of clicks", wxMOD_CONTROL, 2, +2},
        {"Ctrl+Alt+Space, a quick pair of clicks", wxMOD_CONTROL | wxMOD_ALT, 2, -2},
    };
    wxUIActionSimulator sim;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three rungs beyond the fit, so that either way has room.
        pane->FitToWindow(true);
        for (int i = 0; i < 3; ++i) {
            pane->m_zoomInRequest = true;
            pane->ZoomAtPointer(true);
        }
        const int before = pane->m_zoomIndex;
        ASSERT_TRUE(LXFocusOn(pane));
        sim.MouseMove(pane->ClientToScreen(wxPoint(200, 150)));
        LXPumpEventsUntil([] { return false; }, apart);
        const bool alt = (c.modifiers & wxMOD_ALT) != 0;
        sim.KeyDown(WXK_CONTROL);
        if (alt)
            sim.KeyDown(WXK_ALT, wxMOD_CONTROL);
        sim.KeyDown(WXK_SPACE, c.modifiers);
        EXPECT_TRUE(LXPumpEventsUntil([&] { return pane->m_spaceDown && pane->m_ctrlDown && pane->m_altDown == alt; },
                                      5000))
            << "the pane did not see the keys held";
        doubleClicks = 0;
        for (int i = 0; i < c.clicks; ++i)
            sim.MouseClick();
        const int expected = before + c.rungs;
        LXPumpEventsUntil([&] { return pane->m_zoomIndex == expected; }, 5000);
        // A click more than asked for would show after the wait.
        LXPumpEventsUntil([] { return false; }, 200);
        sim.KeyUp(WXK_SPACE, c.modifiers);
        if (alt)
            sim.KeyUp(WXK_ALT, wxMOD_CONTROL);
        sim.KeyUp(WXK_CONTROL);
        LXPumpEventsUntil([] { return false; }, 150);
        EXPECT_EQ(pane->m_zoomIndex, expected);
        if (c.clicks == 2) {
            EXPECT_EQ(doubleClicks, 1) << "the pair did not come as a double click: the case shows nothing";
        }
    }
}
