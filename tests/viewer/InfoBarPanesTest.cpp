// The panes above the info bar while it comes and goes with the capture state: the bar takes its
// room from the view and the strip at F8 and gives it back at the run's end. The strip and the
// view keep what they drew across such a change of their height (the strip draws only the cells
// that came into view, the view no picture pixel), and still show, on the screen, exactly what
// a strip and a view drawn from nothing show; the bar shows its text, and its Cancel cancels.

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

#include <wx/frame.h>

#include "ViewFixtures.h"
#include "common/LXRealMenu.h"
#include "common/LXScreenShots.h"
#include "engine/capture/LXCaptureSession.h"
#include "formats/files/LXFile.h"
#include "ui/viewer/lxInfoWindow.h"
#include "ui/viewer/lxSideThumb.h"
#include "ui/viewer/lxSideWindow.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

constexpr int kStripThumbEdge = 48;
constexpr int kFolder = 40; // the strip shows them all, without a scroll bar

// Where two images differ: how many pixels, and the first one.
::testing::AssertionResult SamePixels(const wxImage& shown, const wxImage& fresh, const char* what)
{
    if (shown.GetSize() != fresh.GetSize())
        return ::testing::AssertionFailure()
               << what << ": sizes " << shown.GetWidth() << "x" << shown.GetHeight() << " and "
               << fresh.GetWidth() << "x" << fresh.GetHeight();
    int differ = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < shown.GetHeight(); ++y)
        for (int x = 0; x < shown.GetWidth(); ++x)
            if (PixelAt(shown, x, y) != PixelAt(fresh, x, y) && differ++ == 0) {
                firstX = x;
                firstY = y;
            }
    if (differ == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << what << ": " << differ << " pixels differ from one drawn from nothing, the first at (" << firstX
           << ", " << firstY << ")";
}

class InfoBarPanesTest : public LXViewTest {
protected:
    void TearDown() override
    {
        LXRunState& run = LXSession().runState;
        run.nshotActive = 0;
        run.nshotStop = 0;
        run.nshotCancelled = 0;
        run.nshotTotal = 0;
        run.nshotTaken = 0;
        if (m_frame != nullptr)
            m_frame->SetCaptureState(0);
        if (m_reference != nullptr)
            m_reference->Destroy();
        Drain();
        LXViewTest::TearDown();
    }

    // The strip's thumbnails at their edge, whole and named, without colour management.
    static void StripSettings()
    {
        LXApp& app = wxGetApp();
        app.m_thumbMaxSize = kStripThumbEdge;
        app.m_thumbDisplayPercent = 100;
        app.m_thumbSidePanelPercent = 100;
        app.m_filenamesUnderThumbs = 1;
        app.m_colorManagementOn = 0;
    }

    // A folder of pictures with thumbnails of colours of their own, more than the strip shows,
    // then a scene picture shown in the view, the current one; the strip scrolled to its end, as
    // after a capture.
    void ShowFolder()
    {
        LXApp& app = wxGetApp();
        StripSettings();
        app.m_meterHistogram = 0;
        MakeView(700, 600);
        m_view->SyncColorManagement();
        for (int i = 0; i < kFolder; ++i) {
            LXpicture& p = *app.NewPicture();
            const wxString path = m_root + wxString::Format("/shot_%03d.dng", i);
            ASSERT_TRUE(LXNamePicture(p, path));
            std::ofstream(path.fn_str()) << i;
            Colour(p, i);
        }
        const wxString scene = TempPath("scene.dng");
        ASSERT_TRUE(WriteSceneDng(scene, 1600, 1000));
        LXpicture* shown = OpenPicture(scene);
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(ShowPicture(*shown), 0);
        Colour(*shown, kFolder);
        m_frame->SetSize(1200, 900);
        m_frame->Show();
        ASSERT_TRUE(LXWaitUntilPlaced(*m_frame));
        m_frame->RefreshPanes();
        m_side = m_frame->m_sideWindow;
        ASSERT_NE(m_side, nullptr);
        m_strip = m_side->Thumbnails();
        ASSERT_NE(m_strip, nullptr);
        m_side->RefreshThumbnails(true);
        Settle();
        ASSERT_TRUE(m_strip->IsShownOnScreen());
        ASSERT_TRUE(m_view->IsShownOnScreen());
        ASSERT_NO_FATAL_FAILURE(TakeFreshView());
    }

    static void Colour(LXpicture& p, int number)
    {
        delete[] p.m_thumbnail;
        p.m_thumbBytes = kStripThumbEdge * kStripThumbEdge * 3;
        p.m_thumbnail = new std::uint8_t[p.m_thumbBytes];
        const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(250 - number),
                                     static_cast<std::uint8_t>(7 * number),
                                     static_cast<std::uint8_t>(40 + 3 * number)};
        for (int k = 0; k < kStripThumbEdge * kStripThumbEdge; ++k)
            std::memcpy(p.m_thumbnail + 3 * k, bgr, 3);
    }

    // The panes' paints done, as the event loop does them after a layout.
    void Settle()
    {
        Drain();
        m_frame->Update();
        Drain();
    }

    // What a strip made now, of the same size and scrolled as far, draws from the same pictures.
    wxImage FreshStrip()
    {
        m_reference = new wxFrame(nullptr, wxID_ANY, "strip", wxDefaultPosition, wxSize(900, 1000));
        wxWindow* panel = new wxWindow(m_reference, wxID_ANY);
        auto* fresh = new lxSideThumb(panel, 5001, wxDefaultPosition, wxDefaultSize, 0, wxString());
        m_reference->Show();
        fresh->SyncSettings();
        const wxSize size = m_strip->GetClientSize();
        for (int pass = 0; pass < 3 && fresh->GetClientSize() != size; ++pass) {
            fresh->SetClientSize(size);
            EXPECT_TRUE(fresh->Layout());
        }
        EXPECT_EQ(fresh->GetClientSize(), size);
        fresh->m_scrollPos = m_strip->m_scrollPos;
        EXPECT_TRUE(fresh->Layout());
        EXPECT_EQ(fresh->FirstVisibleRow(), m_strip->FirstVisibleRow());
        const wxImage drawn = fresh->StripBitmap().ConvertToImage();
        // Gone before the next look at the screen, where it would cover the main window.
        m_reference->Hide();
        m_reference->Destroy();
        m_reference = nullptr;
        Drain();
        return drawn;
    }

    // What the view renders from nothing at its full height (no bar): rendered at another width
    // first, then at its own, it gets a new canvas each time. The view's picture is as wide as
    // the pane, so at any lower height the view from nothing shows the upper rows of this one.
    void TakeFreshView()
    {
        const wxSize size = m_view->GetSize();
        m_view->SetSize(wxSize(size.x + 8, size.y));
        Render();
        m_view->SetSize(size);
        m_freshView = Render();
        ASSERT_TRUE(m_freshView.IsOk());
        Settle();
    }

    wxImage FreshView() const
    {
        const wxSize client = m_view->GetClientSize();
        EXPECT_LE(client.y, m_freshView.GetHeight());
        return m_freshView.GetSubImage(wxRect(0, 0, client.x, std::min(client.y, m_freshView.GetHeight())));
    }

    // The client area of a pane as the screen shows it, without `inset` pixels at each edge.
    static wxImage OnScreen(const wxImage& screen, wxWindow& pane, int inset)
    {
        const wxPoint at = pane.ClientToScreen(wxPoint(inset, inset));
        const wxSize size = pane.GetClientSize() - wxSize(2 * inset, 2 * inset);
        return screen.GetSubImage(wxRect(at, size));
    }

    lxSideWindow* m_side = nullptr;
    lxSideThumb* m_strip = nullptr;
    wxFrame* m_reference = nullptr;
    wxImage m_freshView;
};

} // namespace

// At F8 the bar appears with "Capturing...", an N-shot run's count with its Cancel replaces the
// text, Cancel is clicked, and the bar goes at the run's end: each time the panes above it are
// laid out again, the strip and the view keep what they drew, and the screen shows what panes
// drawn from nothing show.
TEST_F(InfoBarPanesTest, ThePanesKeepWhatTheyDrewAndShowItRightAsTheBarComesAndGoes)
{
    ASSERT_NO_FATAL_FAILURE(ShowFolder());
    lxInfoWindow* info = m_frame->m_infoWindow;
    ASSERT_NE(info, nullptr);
    ASSERT_FALSE(info->IsShown());
    const int fullHeight = m_view->GetClientSize().y;
    const int columns = m_strip->m_columns;
    ASSERT_GE(columns, 2);
    ASSERT_GE(m_strip->m_visibleRows, 4);
    // The view shows the picture at the width of the pane: its height leaves room under it.
    ASSERT_LT(m_view->GetClientSize().x * 1000 / 1600, fullHeight - 100);
    LXRunState& run = LXSession().runState;

    struct Step {
        const char* what;
        std::function<void()> change;
        bool barShown;
    };
    const Step steps[] = {
        {"F8: the bar appears with Capturing...", [&] { m_frame->SetCaptureState(1); }, true},
        {"an N-shot run's count with its Cancel button replaces the text",
         [&] {
             run.nshotActive = 1;
             run.nshotTotal = 6;
             run.nshotTaken = 2;
             m_frame->SetCaptureState(1);
             ASSERT_TRUE(info->Bar()->HasButtonId(wxID_CANCEL));
             EXPECT_EQ(m_frame->m_captureMessage, "Capturing shot 2/6...");
         },
         true},
        {"the run's end: the bar goes",
         [&] {
             run.nshotActive = 0;
             m_frame->SetCaptureState(0);
         },
         false},
        {"the next F8: the bar comes again", [&] { m_frame->SetCaptureState(1); }, true},
        {"saving: the text changes in place", [&] { m_frame->SetCaptureState(4); }, true},
        {"the end of the saving: the bar goes", [&] { m_frame->SetCaptureState(0); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::uint64_t cellsBefore = m_strip->Counts().cellsDrawn;
        const std::uint64_t stretchesBefore = m_view->Stretches();
        step.change();
        Settle();
        ASSERT_EQ(info->IsShown(), step.barShown);
        const int barHeight = step.barShown ? info->GetSize().y : 0;
        if (step.barShown) {
            EXPECT_GE(barHeight, info->BarHeight());
        }
        EXPECT_EQ(m_view->GetClientSize().y, fullHeight - barHeight)
            << "the bar takes its room from the view";
        if (step.barShown) {
            EXPECT_LE(m_strip->GetScreenRect().GetBottom(), info->GetScreenRect().GetTop())
                << "the bar is below the strip";
        }
        // Only the cells that came into view are drawn; the picture in the view stays where it is.
        EXPECT_LE(m_strip->Counts().cellsDrawn - cellsBefore, static_cast<std::uint64_t>(2 * columns));
        EXPECT_EQ(m_view->Stretches(), stretchesBefore);

        const wxImage screen = LXShootSettled([this] { return m_frame->GetScreenRect(); });
        ASSERT_TRUE(screen.IsOk());
        const wxImage strip = m_strip->StripBitmap().ConvertToImage();
        const wxImage freshStrip = FreshStrip();
        EXPECT_TRUE(SamePixels(strip, freshStrip, "the strip's picture"));
        const wxSize client = m_strip->GetClientSize();
        EXPECT_TRUE(SamePixels(OnScreen(screen, *m_strip, 0),
                               freshStrip.GetSubImage(wxRect(wxPoint(0, 0), client)),
                               "the strip on the screen"));
        const wxImage view = m_view->Rendered().ConvertToImage();
        const wxImage freshView = FreshView();
        EXPECT_TRUE(SamePixels(view, freshView, "the view's picture"));
        // The sashes are drawn over the view's edges.
        const int inset = 8;
        const wxRect inside(wxPoint(inset, inset), m_view->GetClientSize() - wxSize(2 * inset, 2 * inset));
        EXPECT_TRUE(SamePixels(OnScreen(screen, *m_view, inset), freshView.GetSubImage(inside),
                               "the view on the screen"));
        if (step.barShown) {
            const wxImage bar = OnScreen(screen, *info, 0);
            bool text = false;
            for (int y = 0; y < bar.GetHeight() && !text; ++y)
                for (int x = 0; x < bar.GetWidth() && !text; ++x)
                    text = PixelAt(bar, x, y) != PixelAt(bar, 0, 0);
            EXPECT_TRUE(text) << "the bar shows its text";
        }
    }
}

// The run's Cancel on the bar, clicked as a user clicks it once the bar has made the panes
// shorter: the run is cancelled, and the panes show what panes drawn from nothing show once the
// bar has gone.
TEST_F(InfoBarPanesTest, TheBarsCancelCancelsTheRunAndThePanesShowRightAfterIt)
{
    ASSERT_NO_FATAL_FAILURE(ShowFolder());
    lxInfoWindow* info = m_frame->m_infoWindow;
    ASSERT_NE(info, nullptr);
    LXRunState& run = LXSession().runState;
    run.nshotActive = 1;
    run.nshotTotal = 6;
    run.nshotTaken = 3;
    m_frame->SetCaptureState(1);
    Settle();
    ASSERT_TRUE(info->IsShown());
    wxWindow* cancel = info->Bar()->FindWindow(wxID_CANCEL);
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(cancel->IsShownOnScreen());
    ASSERT_TRUE(LXRealClick(*cancel));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return LXSession().CaptureState() != 1; }, 20000))
        << "the Cancel was lost";
    EXPECT_TRUE(run.nshotStop != 0 || run.nshotActive == 0) << "the run was told to stop, or has ended";
    m_frame->SetCaptureState(0);
    Settle();
    ASSERT_FALSE(info->IsShown());
    const wxImage screen = LXShootSettled([this] { return m_frame->GetScreenRect(); });
    ASSERT_TRUE(screen.IsOk());
    const wxImage freshStrip = FreshStrip();
    EXPECT_TRUE(SamePixels(m_strip->StripBitmap().ConvertToImage(), freshStrip, "the strip's picture"));
    EXPECT_TRUE(SamePixels(OnScreen(screen, *m_strip, 0),
                           freshStrip.GetSubImage(wxRect(wxPoint(0, 0), m_strip->GetClientSize())),
                           "the strip on the screen"));
    const wxImage freshView = FreshView();
    EXPECT_TRUE(SamePixels(m_view->Rendered().ConvertToImage(), freshView, "the view's picture"));
}

// A strip of its own, scrolled to a place where its lowest row is cut by its lower edge, made
// shorter by a bar's height and taller again, at the folder's top, middle and end: each time it
// draws at most the rows that came into view (a cut row made whole again among them), keeps the
// others, and shows what a strip drawn from nothing shows.
TEST_F(InfoBarPanesTest, AStripMadeShorterOrTallerDrawsOnlyTheRowsThatCameIntoView)
{
    LXApp& app = wxGetApp();
    StripSettings();
    app.m_overviewWidth = 300;
    for (int i = 0; i < 150; ++i) {
        LXpicture& p = *app.NewPicture();
        const wxString path = m_root + wxString::Format("/many_%03d.dng", i);
        ASSERT_TRUE(LXNamePicture(p, path));
        if (i % 4 != 0)
            std::ofstream(path.fn_str()) << i;
        Colour(p, i);
    }
    app.m_currentPicture = 77;
    wxFrame* parent = new wxFrame(nullptr, wxID_ANY, "strip", wxDefaultPosition, wxSize(900, 900));
    wxWindow* panel = new wxWindow(parent, wxID_ANY);
    m_strip = new lxSideThumb(panel, 5001, wxDefaultPosition, wxDefaultSize, 0, wxString());
    parent->Show();
    const auto size = [&](int height) {
        m_strip->SyncSettings();
        const wxSize want(260, height);
        for (int pass = 0; pass < 3 && m_strip->GetClientSize() != want; ++pass) {
            m_strip->SetClientSize(want);
            ASSERT_TRUE(m_strip->Layout());
        }
        ASSERT_EQ(m_strip->GetClientSize(), want);
        ASSERT_TRUE(m_strip->Layout());
    };
    const int tall = 431; // its lowest row cut, tall or short
    ASSERT_NO_FATAL_FAILURE(size(tall));
    const int pitch = m_strip->m_rowPitch;
    const int columns = m_strip->m_columns;
    ASSERT_GE(columns, 2);
    const int bar = pitch / 2 + 7; // a bar's height: less than a row
    struct Place {
        const char* what;
        int scroll; // rows from the top, -1 for the end
    };
    for (const Place& place : {Place{"at the top", 0}, Place{"in the middle", 8}, Place{"at the end", -1}}) {
        SCOPED_TRACE(place.what);
        ASSERT_NO_FATAL_FAILURE(size(tall));
        m_strip->ForgetDrawnRows();
        if (place.scroll < 0)
            m_strip->RedrawNow(true);
        else {
            m_strip->m_scrollPos = place.scroll * pitch;
            ASSERT_TRUE(m_strip->Layout());
        }
        for (const int height : {tall - bar, tall, tall - bar, tall}) {
            SCOPED_TRACE(height);
            const std::uint64_t drawn = m_strip->Counts().cellsDrawn;
            ASSERT_NO_FATAL_FAILURE(size(height));
            EXPECT_LE(m_strip->Counts().cellsDrawn - drawn, static_cast<std::uint64_t>(2 * columns));
            EXPECT_TRUE(
                SamePixels(m_strip->StripBitmap().ConvertToImage(), FreshStrip(), "the strip's picture"));
        }
    }
    parent->Destroy();
    m_strip = nullptr;
    Drain();
}
