// A paint blits the bitmap of the last render while nothing the view shows has changed, and
// shows what a fresh render shows after every kind of change: another picture, new pixels of
// the same one, zoom, scroll, window size, overlays, tool boxes and preferences.

#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "ViewFixtures.h"
#include "ui/frame/LXFrame.h"
#include "formats/processing/LXlutBlock.h"
#include "ui/viewer/LXDisplayColour.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

// A crop tool whose box the test moves behind the view's back, as the panel's fields do.
class MovableCropTool : public LXCropBoxTool {
public:
    int x = 40, y = 30, width = 200, height = 120;
    bool mask = true;
    bool GetCropBox(int& bx, int& by, int& bw, int& bh) override
    {
        bx = x;
        by = y;
        bw = width;
        bh = height;
        return true;
    }
    void MoveCropBox(int moveX, int moveY, int changeWidth, int changeHeight) override
    {
        x += moveX;
        y += moveY;
        width += changeWidth;
        height += changeHeight;
    }
    bool MaskOutside() const override { return mask; }
};

bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetData(), b.GetData(), static_cast<std::size_t>(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

class ViewPaintCacheTest : public LXViewTest {
protected:
    // What the next paint draws, and whether it drew the kept bitmap (no new render).
    wxImage Paint(bool* kept = nullptr)
    {
        const std::uint64_t renders = m_view->RenderCount();
        if (!m_view->PrepareBitmap())
            return wxImage();
        if (kept != nullptr)
            *kept = m_view->RenderCount() == renders;
        return m_view->Rendered().ConvertToImage();
    }

    // The view at 800 x 600 showing a scene picture of width x height written as `name`, with
    // colour management off.
    void ShowScene(const char* name, int width, int height)
    {
        MakeView(800, 600);
        wxGetApp().m_colorManagementOn = 0;
        m_view->SyncColorManagement();
        const wxString path = TempPath(name);
        ASSERT_TRUE(WriteSceneDng(path, width, height));
        LXpicture* picture = OpenPicture(path);
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(ShowPicture(*picture), 0);
    }
};

}  // namespace

TEST_F(ViewPaintCacheTest, PaintsShowEveryChangeAndRenderOnlyThen)
{
    MakeView(800, 600);
    LXApp& app = wxGetApp();
    const wxString first = TempPath("first.dng"), second = TempPath("second.dng");
    ASSERT_TRUE(WriteSceneDng(first, 1200, 800));
    ASSERT_TRUE(WriteSceneDng(second, 800, 1200, 1));
    LXpicture* picture = OpenPicture(first);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(ShowPicture(*picture), 0);
    const int firstIndex = app.m_currentPicture;
    MovableCropTool tool;

    const auto fitted = [&] {
        app.m_zoomLevel = 0;
        app.m_viewFit = 1;
    };
    const auto zoomed = [&] {
        app.m_zoomLevel = 3;
        app.m_viewFit = 0;
        app.m_zephZoomX = 600;
        app.m_zephZoomY = 400;
    };
    struct Case {
        const char* name;
        std::function<void()> prepare;  // the state painted first
        std::function<void()> change;   // what the next paint must show
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"zoomed in", fitted, zoomed, fitted},
        {"zoomed out again", zoomed, fitted, fitted},
        {"panned, zoomed", zoomed, [&] { app.m_zephZoomX += 64; }, fitted},
        {"scrolled down, zoomed", zoomed, [&] { app.m_zephZoomY += 40; }, fitted},
        {"panned left and up at once, zoomed", zoomed,
         [&] {
             app.m_zephZoomX -= 96;
             app.m_zephZoomY -= 30;
         },
         fitted},
        {"panned, zoomed, one colour channel in grey", [&] {
             zoomed();
             app.m_separationMode = 2;
         },
         [&] { app.m_zephZoomX += 50; },
         [&] {
             app.m_separationMode = 0;
             fitted();
         }},
        {"panned by more than the loupe, zoomed", zoomed, [&] { app.m_zephZoomX -= 500; }, fitted},
        {"pixels developed anew, through the main window's refresh", fitted,
         [&] {
             std::memset(app.m_displayImage.m_colourPixels, 0x30, app.m_displayImage.m_colourBytes);
             m_frame->RefreshImageView(false);
         },
         [&] { ASSERT_EQ(ShowPicture(*picture), 0); }},
        {"full picture developed anew, zoomed", zoomed,
         [&] {
             LXimage& full = app.m_developImage;
             std::memset(full.m_pixels, 0, static_cast<std::size_t>(full.m_pixelBytes));
             m_view->RefreshView();
         },
         [&] {
             fitted();
             ASSERT_EQ(ShowPicture(*picture), 0);
         }},
        {"another picture", fitted,
         [&] {
             LXpicture* other = OpenPicture(second);
             ASSERT_NE(other, nullptr);
             ASSERT_EQ(ShowPicture(*other), 0);
         },
         [&] {
             app.m_currentPicture = firstIndex;
             ASSERT_EQ(ShowPicture(*picture), 0);
         }},
        {"window resized", fitted, [&] { m_view->SetSize(0, 0, 700, 520); }, [&] { m_view->SetSize(0, 0, 800, 600); }},
        {"grid shown", fitted,
         [&] {
             app.m_gridShown = 1;
             app.m_gridColorIndex = 1;
             app.m_gridSizeIndex = 0;
         },
         [&] { app.m_gridShown = 0; }},
        {"grid colour preference", [&] {
             fitted();
             app.m_gridShown = 1;
             app.m_gridColorIndex = 1;
             app.m_gridSizeIndex = 0;
         },
         [&] { app.m_gridColorIndex = 2; }, [&] { app.m_gridShown = 0; }},
        {"light-meter box", fitted,
         [&] {
             app.m_rangeOn = 1;
             app.m_meterBox = 1;
             app.m_meterRect = LXcropRect{100, 50, 200, 100, 400, 300, 0};
         },
         [&] {
             app.m_rangeOn = 0;
             app.m_meterBox = 0;
         }},
        {"light-meter box moved", [&] {
             fitted();
             app.m_rangeOn = 1;
             app.m_meterBox = 1;
             app.m_meterRect = LXcropRect{100, 50, 200, 100, 400, 300, 0};
         },
         [&] { app.m_meterRect = LXcropRect{120, 60, 180, 90, 400, 300, 0}; },
         [&] {
             app.m_rangeOn = 0;
             app.m_meterBox = 0;
         }},
        {"light-meter box at the picture's right edge switched off (its handles reach past it)", [&] {
             fitted();
             app.m_rangeOn = 1;
             app.m_meterBox = 1;
             app.m_meterRect = LXcropRect{300, 100, 100, 100, 400, 300, 0};
         },
         [&] {
             app.m_rangeOn = 0;
             app.m_meterBox = 0;
         },
         fitted},
        {"range marks", fitted,
         [&] {
             app.m_rangeOn = 1;
             app.m_rangeKey = 1;
             std::uint16_t* r = app.m_meterRange;
             for (int k = 0; k < 7; ++k) {
                 r[k] = 255;
                 r[7 + k] = 0;
             }
             r[0] = 0;
             r[7] = 255;
             r[14] = 255;
             app.m_separationMode = 1;  // the grey palette carries the marks
         },
         [&] {
             app.m_rangeOn = 0;
             app.m_rangeKey = 0;
             app.m_separationMode = 0;
         }},
        {"crop tool box moved by its panel", [&] {
             fitted();
             app.m_cropShown = 1;
             m_view->SetCropTool(&tool);
         },
         [&] { tool.MoveCropBox(30, 20, -40, -10); },
         [&] {
             app.m_cropShown = 0;
             m_view->SetCropTool(nullptr);
         }},
        {"crop tool mask switched off", [&] {
             fitted();
             app.m_cropShown = 1;
             tool.mask = true;
             m_view->SetCropTool(&tool);
         },
         [&] { tool.mask = false; },
         [&] {
             app.m_cropShown = 0;
             tool.mask = true;
             m_view->SetCropTool(nullptr);
         }},
        {"stored crop of the picture", fitted,
         [&] {
             PMTRS_STX& r = *picture->m_header.m_params;
             r.xCropOff = 100;
             r.yCropOff = 80;
             r.xCropLen = 600;
             r.yCropLen = 400;
             r.xyScale = 1.0;
             app.m_cropBoxShown = 1;
         },
         [&] { app.m_cropBoxShown = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const wxImage before = Paint();
        ASSERT_TRUE(before.IsOk());
        bool kept = false;
        const wxImage again = Paint(&kept);
        EXPECT_TRUE(kept) << "a paint with nothing changed rendered anew";
        EXPECT_TRUE(SamePixels(again, before));

        c.change();
        const wxImage painted = Paint(&kept);
        EXPECT_FALSE(kept);
        const wxImage fresh = Render();
        EXPECT_TRUE(SamePixels(painted, fresh)) << "the paint differs from a fresh render";
        EXPECT_FALSE(SamePixels(painted, before)) << "the change shows nothing: the case proves nothing";
        c.undo();
    }
}

TEST_F(ViewPaintCacheTest, LivePaintsNeverBlitTheStillPicture)
{
    // A live frame may be copied into the buffer of the one before: a live paint always renders,
    // and one that cannot (no camera record) draws nothing rather than the kept still picture.
    MakeView(400, 300);
    LXApp& app = wxGetApp();
    InstallDisplay(200, 150, false, [](int, int, std::uint8_t bgr[3]) { bgr[0] = bgr[1] = bgr[2] = 40; });
    bool kept = false;
    ASSERT_TRUE(Paint().IsOk());
    ASSERT_TRUE(Paint(&kept).IsOk());
    EXPECT_TRUE(kept);
    app.m_livePreview = 1;
    EXPECT_FALSE(m_view->PrepareBitmap());
    app.m_livePreview = 0;
}

TEST_F(ViewPaintCacheTest, PansThroughTheMonitorProfileShowWhatAFreshRenderShows)
{
    // A pan converts only the pixels that came in through the monitor profile; every step must
    // still show what converting the whole loupe shows.
    MakeView(800, 600);
    LXApp& app = wxGetApp();
    ASSERT_FALSE(InstallWideGamutMonitor().empty());
    app.m_colorManagementOn = 1;
    m_view->SyncColorManagement();
    ASSERT_TRUE(LXAppDisplayColour(LXViewSpace::Srgb).Active());
    const wxString path = TempPath("pan.dng");
    ASSERT_TRUE(WriteSceneDng(path, 1200, 800));
    LXpicture* picture = OpenPicture(path);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(ShowPicture(*picture), 0);
    app.m_zoomLevel = 3;
    app.m_viewFit = 0;
    app.m_zephZoomX = 600;
    app.m_zephZoomY = 400;
    ASSERT_TRUE(Paint().IsOk());
    const int moves[][2] = {{64, 0}, {-64, 0}, {0, 32}, {-40, -20}, {90, 50}, {3, 0}};
    for (const auto& move : moves) {
        SCOPED_TRACE(testing::Message() << move[0] << ", " << move[1]);
        const wxImage before = Paint();
        app.m_zephZoomX += move[0];
        app.m_zephZoomY += move[1];
        const wxImage painted = Paint();
        EXPECT_TRUE(SamePixels(painted, Render()));
        EXPECT_FALSE(SamePixels(painted, before));
    }
    app.m_colorManagementOn = 0;
    m_view->SyncColorManagement();
}

TEST_F(ViewPaintCacheTest, PansAtEveryZoomShowWhatAFreshRenderShows)
{
    // A pan moves the pixels the loupe and the bitmap already hold and draws only what came in;
    // every step, in every direction, at every rung and at the picture's edges, must show what a
    // fresh render shows. With the grid drawn over the picture nothing may be moved along.
    ASSERT_NO_FATAL_FAILURE(ShowScene("pans.dng", 1600, 1000));
    LXApp& app = wxGetApp();
    // Zoom centres in picture pixels, one after the other: steps right, left, down and up, by
    // one pixel, to the right and bottom edges and past them, back, into the top left corner.
    const int centres[][2] = {{864, 500},  {800, 500},  {800, 548},  {800, 500},   {760, 530},
                              {761, 530},  {761, 529},  {1600, 529}, {1664, 529},  {1500, 529},
                              {1500, 1000}, {1500, 1100}, {1400, 900}, {0, 0},      {64, 0},
                              {0, 64},     {130, 90},   {70, 40},    {800, 500}};
    for (const bool grid : {false, true}) {
        app.m_gridShown = grid ? 1 : 0;
        app.m_gridColorIndex = 1;
        app.m_gridSizeIndex = 0;
        for (int level = 1; level <= 10; ++level) {
            app.m_zoomLevel = level;
            app.m_viewFit = 0;
            app.m_zephZoomX = 800;
            app.m_zephZoomY = 500;
            ASSERT_TRUE(Paint().IsOk());
            int changed = 0;  // steps whose paint shows something new
            for (const auto& centre : centres) {
                SCOPED_TRACE(testing::Message() << (grid ? "grid, " : "") << "level " << level << ", centre "
                                                << centre[0] << ", " << centre[1]);
                const wxImage before = Paint();
                app.m_zephZoomX = centre[0];
                app.m_zephZoomY = centre[1];
                const wxImage painted = Paint();
                ASSERT_TRUE(SamePixels(painted, Render())) << "the pan differs from a fresh render";
                changed += SamePixels(painted, before) ? 0 : 1;
            }
            // Some steps stay at an edge or move over plain parts of the scene.
            EXPECT_GE(changed, 10) << "too few steps showed anything new to prove anything";
        }
    }
    app.m_gridShown = 0;
}

TEST_F(ViewPaintCacheTest, AZoomStepRendersTheViewOnce)
{
    // A zoom step sets the status line's zoom field before it asks for the view's render; the
    // field must not draw the window (and with it the view at its new zoom) on its own, or every
    // step renders the picture twice. Each step, through the menu and through the mouse wheel,
    // fit -> 10 -> fit, renders once and shows what a fresh render shows.
    ASSERT_NO_FATAL_FAILURE(ShowScene("zoom.dng", 1600, 1000));
    m_frame->Show();
    LXApp& app = wxGetApp();
    // Waits for a paint of the view (a kept bitmap when nothing changed).
    const auto paint = [&] {
        bool painted = false;
        const auto count = [&painted](wxPaintEvent& event) {
            painted = true;
            event.Skip();
        };
        m_view->Bind(wxEVT_PAINT, count);
        m_view->Refresh(false);
        m_view->Update();
        for (int i = 0; !painted && i < 2000; ++i) {
            wxTheApp->Yield(true);
            if (!painted)
                wxMilliSleep(1);
        }
        m_view->Unbind(wxEVT_PAINT, count);
        return painted;
    };
    enum class Way { Menu, Wheel };
    for (const Way way : {Way::Menu, Way::Wheel}) {
        app.m_zoomLevel = 0;
        app.m_viewFit = 1;
        m_view->ComputeGeometry();
        ASSERT_TRUE(paint());
        for (int step = 0; step < 20; ++step) {
            const bool in = step < 10;
            SCOPED_TRACE(testing::Message() << (way == Way::Menu ? "menu" : "wheel") << ", step " << step);
            const std::uint64_t renders = m_view->RenderCount();
            if (way == Way::Menu) {
                wxCommandEvent command(wxEVT_MENU, in ? 10239 : 10240);
                m_frame->GetEventHandler()->ProcessEvent(command);
            } else {
                Wheel(in, 400, 300);
            }
            ASSERT_TRUE(paint());
            EXPECT_EQ(app.m_zoomLevel, in ? step + 1 : 19 - step);
            EXPECT_EQ(m_view->RenderCount() - renders, 1u);
            EXPECT_EQ(Status(0), wxString::Format("Z: %d%%", app.m_viewZoomP));
            const wxImage painted = m_view->Rendered().ConvertToImage();
            EXPECT_TRUE(SamePixels(painted, Render())) << "the step's paint differs from a fresh render";
        }
    }
}

// A paint keeps the loupes it drew and takes one again for a rung and region shown again; one
// whose samples or develop tables changed meanwhile (new pixels, with or without a change of the
// picture's record) is drawn anew, with and without colour management.
TEST_F(ViewPaintCacheTest, ARungShownAgainAfterItsSamplesOrTablesChangedIsDrawnAnew)
{
    LXApp& app = wxGetApp();
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "colour management on" : "colour management off");
        ASSERT_NO_FATAL_FAILURE(ShowScene(managed ? "kept_on.dng" : "kept_off.dng", 1600, 1000));
        if (managed) {
            ASSERT_FALSE(InstallWideGamutMonitor().empty());
            app.m_colorManagementOn = 1;
            m_view->SyncColorManagement();
            ASSERT_TRUE(LXAppDisplayColour(LXViewSpace::Srgb).Active());
        }
        const auto atLevel = [&](int level) {
            app.m_zoomLevel = level;
            app.m_viewFit = 0;
            app.m_zephZoomX = 800;
            app.m_zephZoomY = 500;
            return Paint();
        };
        LXimage& full = app.m_developImage;
        auto* samples = reinterpret_cast<std::uint16_t*>(full.m_pixels);
        const std::vector<std::uint16_t> original(samples, samples + full.m_pixelBytes / 2);
        const LXlutBlock tables = app.m_developLuts;
        struct Change {
            const char* name;
            std::function<void()> make, undo;
        };
        const Change changes[] = {
            {"samples about the zoom centre",
             [&] {
                 for (int y = 470; y < 530; ++y)
                     for (int x = 760; x < 840; ++x)
                         samples[static_cast<std::size_t>(y) * full.m_width + x] = 3900;
             },
             [&] { std::copy(original.begin(), original.end(), samples); }},
            {"develop tables built from other settings",
             [&] {
                 PMTRS_STX other = *app.GetPicture(app.m_currentPicture)->m_header.m_params;
                 other.parGamma = 1.0;
                 other.fdGammaMntr = 1.0;
                 ASSERT_EQ(BuildDevelopLuts(&other, &app.m_developLuts), 0);
             },
             [&] { app.m_developLuts = tables; }},
        };
        for (const Change& change : changes) {
            SCOPED_TRACE(change.name);
            const wxImage first = atLevel(3);
            ASSERT_TRUE(first.IsOk());
            ASSERT_TRUE(atLevel(4).IsOk());
            EXPECT_TRUE(SamePixels(atLevel(3), first)) << "a rung shown again as it was";
            ASSERT_TRUE(atLevel(4).IsOk());
            change.make();
            m_view->RefreshView();
            const wxImage painted = atLevel(3);
            EXPECT_TRUE(SamePixels(painted, Render())) << "the paint differs from a fresh render";
            EXPECT_FALSE(SamePixels(painted, first)) << "the change shows nothing: the case proves nothing";
            change.undo();
            m_view->RefreshView();
            EXPECT_TRUE(SamePixels(atLevel(3), first));
        }
        app.m_colorManagementOn = 0;
        m_view->SyncColorManagement();
    }
}

// Zooming back out takes the loupes kept on the way in, with their colour-managed pixels, and
// shows exactly what a fresh render of each step shows; a pan moves the loupe's pixels, so the
// loupe it held is not kept under its old region. The fresh renders are made first, in a view
// of their own, so that making them keeps nothing for the steps.
TEST_F(ViewPaintCacheTest, AZoomBackTakesTheKeptLoupeAndShowsWhatAFreshRenderShows)
{
    LXApp& app = wxGetApp();
    struct Step {
        int level, x, y;
        bool taken;  // the step takes a kept loupe rather than drawing one
    };
    const Step steps[] = {
        {3, 800, 500, false}, {4, 800, 500, false}, {5, 800, 500, false}, {4, 800, 500, true},
        {3, 800, 500, true},  {4, 800, 500, true},  {4, 864, 500, false}, {3, 864, 500, false},
        {4, 864, 500, false}, {3, 864, 500, true},  {5, 864, 500, false}, {3, 864, 500, true},
    };
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "colour management on" : "colour management off");
        const auto show = [&](const char* name) {
            ASSERT_NO_FATAL_FAILURE(ShowScene(name, 1600, 1000));
            if (managed) {
                ASSERT_FALSE(InstallWideGamutMonitor().empty());
                app.m_colorManagementOn = 1;
                m_view->SyncColorManagement();
                ASSERT_TRUE(LXAppDisplayColour(LXViewSpace::Srgb).Active());
            }
        };
        const auto go = [&](const Step& step) {
            app.m_zoomLevel = step.level;
            app.m_viewFit = 0;
            app.m_zephZoomX = step.x;
            app.m_zephZoomY = step.y;
        };
        ASSERT_NO_FATAL_FAILURE(show(managed ? "back_fresh_on.dng" : "back_fresh_off.dng"));
        std::vector<wxImage> fresh;
        for (const Step& step : steps) {
            go(step);
            fresh.push_back(Render());
            ASSERT_TRUE(fresh.back().IsOk());
        }
        ASSERT_NO_FATAL_FAILURE(show(managed ? "back_on.dng" : "back_off.dng"));
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            const Step& step = steps[i];
            SCOPED_TRACE(testing::Message() << "step " << i << ": level " << step.level << ", centre " << step.x
                                            << ", " << step.y);
            go(step);
            const std::uint64_t taken = m_view->KeptLoupesTaken();
            const wxImage painted = Paint();
            EXPECT_TRUE(SamePixels(painted, fresh[i])) << "the step differs from a fresh render";
            EXPECT_EQ(m_view->KeptLoupesTaken() - taken, step.taken ? 1u : 0u);
        }
        app.m_colorManagementOn = 0;
        m_view->SyncColorManagement();
    }
}
