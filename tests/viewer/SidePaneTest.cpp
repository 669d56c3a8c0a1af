// The side pane: the thumbnail strip's grid, scrolling, frames and labels, its keys and mouse,
// the histogram pane and its navigator, and the info bar.

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

#include <wx/frame.h>
#include <wx/splitter.h>

#include "ViewFixtures.h"
#include "engine/app/LXMonitorProfile.h"
#include "engine/capture/LXCaptureSession.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/viewer/lxInfoWindow.h"
#include "ui/viewer/lxSideGraph.h"
#include "ui/viewer/lxSideThumb.h"
#include "ui/viewer/lxSideWindow.h"

namespace {

constexpr int kEdge = 64;   // displayed edge (50 %)

// A picture with a thumbnail of one grey level (colour layout) and a develop record.
LXpicture& AddThumbPicture(const char* name, std::uint8_t level = 60, bool withThumbnail = true)
{
    // Appends one picture to the application's list and returns it, so a test can go on changing
    // its marks, paths or pixels. The name goes under a folder that does not exist, so no file of
    // that name is found on disk.
    LXApp& app = wxGetApp();
    LXpicture& p = app.m_pictures->emplace_back();
    LXNamePicture(p, wxString("/nowhere/") + name);
    const PMTRS_STX record = MakeViewRecord(1200, 800, 0, false);
    p.m_header.m_params = LXNewParams(&record);
    // The strip treats a picture as having something to develop only with this flag set. The frame
    // test clears it to stand for an already developed TIFF.
    p.m_header.m_hasParams = 1;
    if (withThumbnail) {
        // Three bytes a pixel, in the order blue, green, red. The block comes from new[], which is
        // why the tests that swap a thumbnail release it with delete[] and allocate the same
        // m_thumbBytes again.
        p.m_thumbBytes = kThumbEdge * kThumbEdge * 3;
        p.m_thumbnail = new std::uint8_t[p.m_thumbBytes];
        std::memset(p.m_thumbnail, level, p.m_thumbBytes);
    }
    return p;
}

// Packs a colour as 0xRRGGBB for comparison with what PixelAt gives: Rgb(255, 128, 128) is
// 0xFF8080. Masking a pixel with 0xFF therefore leaves its blue part.
std::uint32_t Rgb(int r, int g, int b)
{
    return (static_cast<std::uint32_t>(r) << 16) | (g << 8) | b;
}

}  // namespace

// Fixture for a strip that lives in a plain window of its own. Events are handed straight to the
// strip's handler, so neither focus nor a real pointer is needed, and the command ids that reach
// the window are collected in m_posted for the tests to compare.
class SidePaneTest : public LXViewTest {
protected:
    void SetUp() override
    {
        LXViewTest::SetUp();
        LXApp& app = wxGetApp();
        app.m_thumbMaxSize = kThumbEdge;
        // Half of the full edge gives cells 64 pixels wide, and the numbers in the grid tests rest
        // on that. Both percentages are equal, so switching to the alternative scale keeps the
        // cell size and changes only the left margin.
        app.m_thumbDisplayPercent = 50;
        app.m_thumbSidePanelPercent = 50;
        app.m_filenamesUnderThumbs = 0;
        app.m_overviewWidth = 0;  // the normal scale, not the alternative one
        app.m_currentPicture = 0;
        m_parent = new wxFrame(nullptr, wxID_ANY, "strip", wxDefaultPosition, wxSize(600, 600));
        // Command events travel up from child to parent until something handles them. An id the
        // strip does not consume would therefore also be recorded here, so an empty m_posted shows
        // that nothing was posted and nothing was passed on.
        m_parent->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { m_posted.push_back(e.GetId()); });
        // A panel between the window and the strip, so that the window does not size the strip.
        wxWindow* panel = new wxWindow(m_parent, wxID_ANY);
        m_strip = new lxSideThumb(panel, 5001, wxDefaultPosition, wxDefaultSize, 0, wxString());
        m_parent->Show();
    }

    void TearDown() override
    {
        // Destroying a top-level window only schedules its deletion. Draining the events comes
        // next, so that the strip's pending events are dealt with before the base fixture takes
        // its state down.
        m_parent->Destroy();
        Drain();
        LXViewTest::TearDown();
    }

    // Lays the strip out at a client size of w x h.
    void LayOut(int w, int h)
    {
        // The tests write their settings into the application object; this carries them into the
        // strip before it computes its grid. Without it, a change such as names under the
        // thumbnails would not reach the row gap.
        m_strip->SyncSettings();
        // The scroll bar comes and goes with the range: the size is set again once it is there.
        for (int pass = 0; pass < 3 && m_strip->GetClientSize() != wxSize(w, h); ++pass) {
            m_strip->SetClientSize(w, h);
            ASSERT_TRUE(m_strip->Layout());
        }
        // A failed ASSERT leaves only this helper, not the test that called it, so the test runs
        // on with whatever layout it got.
        ASSERT_EQ(m_strip->GetClientSize(), wxSize(w, h));
        // The loop above does nothing when the client size is already right, as with two grid
        // cases in a row at 244 x 100. This call still lays out the pictures added since.
        ASSERT_TRUE(m_strip->Layout());
    }

    // Converts the strip's bitmap into an image of its own, so a picture taken before a change can
    // be compared with one taken after it. Callers that sample pixels after a redraw have to call
    // it again.
    wxImage Strip() const { return m_strip->StripBitmap().ConvertToImage(); }

    // Sends a key press with its modifiers and then drains the event queue, so that commands the
    // strip posts rather than runs have arrived in m_posted before the test looks.
    void Key(int code, int modifiers = wxMOD_NONE)
    {
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = code;
        e.SetControlDown(modifiers & wxMOD_CONTROL);
        e.SetShiftDown(modifiers & wxMOD_SHIFT);
        e.SetAltDown(modifiers & wxMOD_ALT);
        e.SetEventObject(m_strip);
        m_strip->GetEventHandler()->ProcessEvent(e);
        Drain();
    }

    // One helper for press, motion and release, told apart by the event type. leftDown has to be
    // true for the motions of a drag, because a synthetic event does not know that an earlier
    // press is still held.
    void Click(wxEventType type, int x, int y, int modifiers = wxMOD_NONE, bool leftDown = false)
    {
        wxMouseEvent e(type);
        e.m_x = x;
        e.m_y = y;
        e.SetControlDown(modifiers & wxMOD_CONTROL);
        e.SetShiftDown(modifiers & wxMOD_SHIFT);
        e.SetAltDown(modifiers & wxMOD_ALT);
        e.m_leftDown = leftDown;
        e.SetEventObject(m_strip);
        m_strip->GetEventHandler()->ProcessEvent(e);
        Drain();
    }

    // The middle of picture i's thumbnail on the screen.
    wxPoint Centre(int i)
    {
        // GetCellRect counts cells from the first visible row, not from picture 0, and leaves its
        // result in the strip's m_cell members, where the next call overwrites it. Picture 7 in 4
        // columns with row 1 on top is cell 7 - 4 = 3.
        const int first = m_strip->FirstVisibleRow() * m_strip->m_columns;
        m_strip->GetCellRect(i - first);
        return {(m_strip->m_cellLeft + m_strip->m_cellRight) / 2, (m_strip->m_cellTop + m_strip->m_cellBottom) / 2};
    }

    // Gives the indices of the marked pictures in ascending order, so a test can compare the whole
    // set with one list and also notice marks that should have gone.
    std::vector<int> Marked() const
    {
        std::vector<int> out;
        LXApp& app = wxGetApp();
        for (int i = 0; i < app.PictureCount(); ++i)
            if (app.GetPicture(i)->m_marked)
                out.push_back(i);
        return out;
    }

    wxFrame* m_parent = nullptr;
    // Belongs to the panel inside m_parent, which deletes it together with the window; the fixture
    // must not delete it.
    lxSideThumb* m_strip = nullptr;
    std::vector<int> m_posted;
};

// ---- Grid and scrolling -------------------------------------------------------------------

TEST_F(SidePaneTest, TheGridFollowsThePaneWidthAndScrollsOnlyBeyondTenPixels)
{
    // The picture count and client size of one layout, followed by the grid expected from it.
    // overviewWidth stands last with a default, so that only the case for the alternative scale
    // has to name it.
    struct Case {
        int pictures, width, height;
        int columns, margin, scrollMax;
        int overviewWidth = 0;
    };
    // One cell is 64 + 12 = 76 pixels wide and high.
    const Case cases[] = {
        {3, 60, 300, 1, 16, 0},        // narrower than one cell: one column, margin 16
        {3, 100, 100, 1, 16, 304 - 102},  // one column: 4 rows (3 + an empty one)
        {6, 244, 100, 3, 8, 228 - 102},   // 3 columns centred; a full last row adds an empty row
        {7, 244, 100, 3, 8, 228 - 102},   // 7 pictures need 3 rows too
        {6, 244, 216, 3, 8, 0},           // overflow of 10 pixels: no scrolling
        {6, 244, 215, 3, 8, 11},          // 11 pixels scroll
        // The alternative scale (same percentage here) moves the columns right by half the rest
        // e = 244 - 6 - 8 - 228 = 2.
        {6, 244, 215, 3, 9, 11, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pictures << " pictures, " << c.width << "x" << c.height);
        // Each case starts from an empty list. The names may all be the same, because only the
        // number of pictures enters the grid.
        wxGetApp().m_pictures->clear();
        wxGetApp().m_overviewWidth = c.overviewWidth;
        for (int i = 0; i < c.pictures; ++i)
            AddThumbPicture("p.dng");
        LayOut(c.width, c.height);
        EXPECT_EQ(m_strip->m_columns, c.columns);
        EXPECT_EQ(m_strip->m_leftMargin, c.margin);
        // There are pictures / columns + 1 rows, and the range is their height less the client
        // height less 2. Six pictures in 3 columns make 3 rows, 228 pixels: at height 215 that
        // leaves 11, which scrolls; at 216 it leaves 10, which counts as no overflow and gives 0.
        EXPECT_EQ(m_strip->m_scrollMax, c.scrollMax);
        EXPECT_EQ(m_strip->m_rowPitch, 76);
    }
}

TEST_F(SidePaneTest, ScrollingMovesInWholeRowsAndTheWheelByOneRow)
{
    for (int i = 0; i < 30; ++i)
        AddThumbPicture("p.dng");
    LayOut(244, 200);
    // Thirty pictures in 3 columns make 11 rows, 836 pixels, far more than the pane. The positions
    // and the wheel step below therefore stay clear of the lower end and only the upper limit is
    // met.
    ASSERT_GT(m_strip->m_scrollMax, 200);
    // A row counts as first visible while at most 3 of its pixels are scrolled away, which is (pos
    // + 72) / 76 in whole numbers: 3 gives 75 / 76 = 0, 4 gives 76 / 76 = 1, 79 gives 151 / 76 = 1
    // and 80 gives 152 / 76 = 2.
    for (auto [pos, row] : {std::pair{3, 0}, std::pair{4, 1}, std::pair{79, 1}, std::pair{80, 2}}) {
        m_strip->m_scrollPos = pos;
        EXPECT_EQ(m_strip->FirstVisibleRow(), row) << pos;
    }
    m_strip->m_scrollPos = 0;
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = -360;  // three notches at once still scroll one row
    m_strip->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(m_strip->m_scrollPos, 76);
    wheel.m_wheelRotation = 120;
    m_strip->GetEventHandler()->ProcessEvent(wheel);
    // The first notch up already returns from 76 to 0, so this second one has nowhere to go and
    // tests the limit.
    m_strip->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(m_strip->m_scrollPos, 0) << "clamped at the top";
    m_strip->ScrollToEnd();
    EXPECT_EQ(m_strip->m_scrollPos, m_strip->m_scrollMax);
}

TEST_F(SidePaneTest, GapsBelongToTheCellBeforeThem)
{
    for (int i = 0; i < 7; ++i)
        AddThumbPicture("p.dng");
    LayOut(244, 400);
    // Column 0 starts at x 8; its thumbnail ends at 72 and the gap runs to 83.
    EXPECT_EQ(m_strip->HitTest(8, 20), 0);
    EXPECT_EQ(m_strip->HitTest(80, 20), 0) << "the gap after a thumbnail";
    // The column is (x - 8) / 76 in whole numbers: 80 gives 72 / 76 = 0 and 84 gives 76 / 76 = 1.
    // The gap's pixels thus fall to the thumbnail on their left.
    EXPECT_EQ(m_strip->HitTest(84, 20), 1);
    EXPECT_EQ(m_strip->HitTest(20, 10 + 76 + 5), 3) << "the second row";
    // The column comes out as (240 - 8) / 76 = 3, one more than the last, and is not limited: row
    // 0 * 3 + 3 is picture 3.
    EXPECT_EQ(m_strip->HitTest(240, 20), 3) << "right of the last column: the next row's first";
    EXPECT_EQ(m_strip->HitTest(20, 10 + 2 * 76 + 5), 6);
    // Row 2, column 1 would be picture 2 * 3 + 1 = 7, but seven pictures end at index 6.
    EXPECT_EQ(m_strip->HitTest(100, 10 + 2 * 76 + 5), -1) << "past the last picture";
}

TEST_F(SidePaneTest, NamesWidenTheRowGapAndLongNamesAreCutInTheMiddle)
{
    // The second argument is the width of the whole text and the third the room for it. 40 fits
    // into 64 and stays whole; 100 does not, so two letters survive at each end; at 1000 no letter
    // is left beside the dots.
    EXPECT_EQ(LXCutThumbnailLabel("short", 40, 64), "short");
    EXPECT_EQ(LXCutThumbnailLabel("abcdefghij", 100, 64), "ab...ij");
    EXPECT_EQ(LXCutThumbnailLabel("abcdefghij", 1000, 64), "...");
    wxGetApp().m_filenamesUnderThumbs = 1;
    AddThumbPicture("a_picture_with_a_very_long_file_name_0001.dng");
    AddThumbPicture("b.dng");
    LayOut(244, 300);
    EXPECT_EQ(m_strip->m_vGap, 22);
    // The thumbnail's 64 pixels plus the wider gap of 22, where rows without names have 64 + 12 =
    // 76.
    EXPECT_EQ(m_strip->m_rowPitch, 86);
    // Some label text lies under the first thumbnail.
    const wxImage image = Strip();
    m_strip->GetCellRect(0);
    // The pane's background is 225, so a red value below 200 cannot be background. The count is
    // only compared with a small number, because the exact pixels of the text depend on the font.
    int dark = 0;
    for (int y = m_strip->m_cellBottom + 3; y < m_strip->m_cellBottom + 16; ++y)
        for (int x = m_strip->m_cellLeft; x < m_strip->m_cellRight; ++x)
            dark += image.GetRed(x, y) < 200;
    EXPECT_GT(dark, 5);
}

// ---- Frames --------------------------------------------------------------------------------

TEST_F(SidePaneTest, FramesShowCurrentMarkedAndUndevelopedPictures)
{
    LXApp& app = wxGetApp();
    // Only the path is given to picture 0 at first; the file itself is written further down, which
    // is what turns its outer frame off.
    const wxString processed = m_root + "/processed_0.tif";
    LXpicture& p0 = AddThumbPicture("p0.dng");
    LXStoreNarrow(p0.m_header.m_fileSettings.processedPath, processed);
    LXpicture& p1 = AddThumbPicture("p1.dng");
    LXpicture& p2 = AddThumbPicture("p2.dng", 60, false);
    LXpicture& p3 = AddThumbPicture("p3.jpg");
    // A developed TIFF: its header holds no parameter record, so it has nothing to develop.
    AddThumbPicture("p0.tif").m_header.m_hasParams = 0;
    // Picture 0 is both marked and current, to show which of the two colours wins.
    p0.m_marked = 1;
    p1.m_marked = 1;
    static_cast<void>(p2);
    static_cast<void>(p3);
    app.m_currentPicture = 0;
    // At this width all five pictures stand in the first row, so a cell index is also the
    // picture's index in the two samplers below.
    LayOut(400, 300);

    // Two frames surround a thumbnail and are independent of each other. This samples the outer
    // one, 3 pixels left of the thumbnail at half height, which is blue for undeveloped pictures;
    // inner samples 1 pixel left, where the current and marked colours are.
    auto outer = [&](int i) {
        m_strip->GetCellRect(i);
        return PixelAt(Strip(), m_strip->m_cellLeft - 3, (m_strip->m_cellTop + m_strip->m_cellBottom) / 2);
    };
    auto inner = [&](int i) {
        m_strip->GetCellRect(i);
        return PixelAt(Strip(), m_strip->m_cellLeft - 1, (m_strip->m_cellTop + m_strip->m_cellBottom) / 2);
    };
    const std::uint32_t back = Rgb(225, 225, 225), blue = Rgb(0, 0, 255);
    EXPECT_EQ(inner(0), Rgb(255, 128, 128)) << "the current picture is light red although marked";
    EXPECT_EQ(inner(1), Rgb(128, 255, 128)) << "marked";
    EXPECT_EQ(outer(0), blue) << "a raw picture whose processed file is missing";
    EXPECT_EQ(outer(1), blue);
    EXPECT_EQ(inner(2), back) << "no thumbnail, no frame";
    EXPECT_EQ(outer(2), back);
    EXPECT_EQ(outer(3), back) << "not a raw picture";
    EXPECT_EQ(inner(3), back);
    EXPECT_EQ(outer(4), back) << "a developed TIFF is not undeveloped";

    std::ofstream(processed.fn_str().data()) << "developed";
    wxGetApp().m_frame = nullptr;
    // Redraws the frames without a new layout and looks for the processed file again. The old blue
    // has to be painted over with the background as well. The file's content is no TIFF at all:
    // its presence is what counts. Picture 1 has no processed path and stays blue.
    m_strip->DrawFrames();
    EXPECT_EQ(outer(0), back) << "the processed file exists now";
    EXPECT_EQ(outer(1), blue);
}

TEST_F(SidePaneTest, ThumbnailsAreScaledWithoutBlendingAndGreyPicturesDrawTheirGreyBytes)
{
    LXpicture& colour = AddThumbPicture("c.dng");
    for (int i = 0; i < kThumbEdge * kThumbEdge; ++i) {
        colour.m_thumbnail[i * 3] = 10;       // blue
        colour.m_thumbnail[i * 3 + 1] = 20;   // green
        colour.m_thumbnail[i * 3 + 2] = 200;  // red
    }
    LXpicture& grey = AddThumbPicture("g.dng", 0);
    // This flag makes the strip read one byte a pixel instead of three, although the buffer is as
    // large as that of a colour picture.
    grey.m_header.m_params->siCameraMono = 1;
    // Only the first third of the buffer gets 90, the rest stays 0. Read as three bytes a pixel,
    // the lower two thirds of the picture would come out black, which the check near the bottom
    // right corner would catch.
    std::memset(grey.m_thumbnail, 90, kThumbEdge * kThumbEdge); // the grey bytes come first
    // With colour management on, the bytes could be converted for the monitor; off, the pixels can
    // be compared with the exact values stored above.
    wxGetApp().m_colorManagementOn = 0;
    wxGetApp().m_currentPicture = 5;  // none of them
    LayOut(244, 300);
    const wxImage image = Strip();
    m_strip->GetCellRect(0);
    EXPECT_EQ(PixelAt(image, m_strip->m_cellLeft + 10, m_strip->m_cellTop + 10), Rgb(200, 20, 10));
    m_strip->GetCellRect(1);
    EXPECT_EQ(PixelAt(image, m_strip->m_cellLeft + 10, m_strip->m_cellTop + 10), Rgb(90, 90, 90));
    EXPECT_EQ(PixelAt(image, m_strip->m_cellRight - 2, m_strip->m_cellBottom - 2), Rgb(90, 90, 90));
}

TEST_F(SidePaneTest, TheSashSpringsBackTo256)
{
    MakeView();
    lxSideWindow* side = m_frame->m_sideWindow;
    ASSERT_NE(side->Splitter(), nullptr);
    side->ShowHistogram(256);
    EXPECT_TRUE(side->HistogramShown());
    // The handler limits the histogram's height to 256: a drag to 300 comes back as 256, while 100
    // is within the limit and stays.
    for (auto [dragged, kept] : {std::pair{300, 256}, std::pair{100, 100}}) {
        wxSplitterEvent e(wxEVT_SPLITTER_SASH_POS_CHANGED, side->Splitter());
        e.SetSashPosition(dragged);
        // Sending the event does not move the sash, so the splitter is put at the dragged position
        // first, as a real drag would have left it. The handler then writes the position to keep
        // into the event.
        side->Splitter()->SetSashPosition(dragged, false);
        side->Splitter()->GetEventHandler()->ProcessEvent(e);
        EXPECT_EQ(e.GetSashPosition(), kept) << dragged;
    }
    side->HideHistogram();
    EXPECT_FALSE(side->HistogramShown());
    EXPECT_EQ(side->Splitter()->GetMinimumPaneSize(), 0);
    // The return value tells whether the call changed anything: true when the pane had to be
    // shown, false for the repeated call.
    EXPECT_TRUE(side->ShowHistogram(256));
    EXPECT_FALSE(side->ShowHistogram(256)) << "already shown";
}

// ---- Keys and mouse of the strip -------------------------------------------------------------

TEST_F(SidePaneTest, ArrowKeysMoveTheCurrentPictureByCellsAndRows)
{
    LXApp& app = wxGetApp();
    for (int i = 0; i < 12; ++i)
        AddThumbPicture("p.dng");
    LayOut(16 + 4 * 76, 600);  // 4 columns, every row visible
    ASSERT_EQ(m_strip->m_columns, 4);
    struct Case {
        int current, key, expected;
    };
    // With 4 columns, Up and Down move by 4. Up from 2 has no row above and stays, while Down from
    // 10 would reach 14 and is held at the last picture, 11. Left at 0 and Right at 11 stay as
    // well.
    const Case cases[] = {
        {5, WXK_UP, 1},  {2, WXK_UP, 2},     {5, WXK_DOWN, 9},  {10, WXK_DOWN, 11},
        {5, WXK_LEFT, 4}, {0, WXK_LEFT, 0},  {11, WXK_RIGHT, 11}, {5, WXK_HOME, 0},
        {5, WXK_END, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "current " << c.current << ", key " << c.key);
        app.m_currentPicture = c.current;
        // Gives every case a mark to lose. Where the current picture does not change, the marks
        // are not checked.
        app.GetPicture(7)->m_marked = 1;
        Key(c.key);
        EXPECT_EQ(app.m_currentPicture, c.expected);
        if (c.expected != c.current) {
            EXPECT_TRUE(Marked().empty()) << "a new current picture clears the marks";
        }
    }
}

TEST_F(SidePaneTest, KeysScrollOnlyWhenTheNewPictureIsHidden)
{
    LXApp& app = wxGetApp();
    for (int i = 0; i < 40; ++i)
        AddThumbPicture("p.dng");
    LayOut(16 + 4 * 76, 200);  // 4 columns, 3 visible rows
    // Only two full rows of 76 fit into 200 pixels; the third is cut off but still counts as
    // visible. Pictures 0 to 11 are therefore shown at the top position, and 12 is the first
    // hidden one.
    ASSERT_EQ(m_strip->m_visibleRows, 3);
    // Right onto a hidden picture before the last scrolls to the end.
    app.m_currentPicture = 11;
    Key(WXK_RIGHT);
    EXPECT_EQ(m_strip->m_scrollPos, m_strip->m_scrollMax);
    // Home makes picture 0 current but scrolls up one row only.
    const int before = m_strip->m_scrollPos;
    Key(WXK_HOME);
    EXPECT_EQ(app.m_currentPicture, 0);
    EXPECT_EQ(m_strip->m_scrollPos, before - 76);
    // Right onto the last picture, below the visible rows, does not scroll.
    m_strip->ScrollToTop();
    app.m_currentPicture = 38;
    Key(WXK_RIGHT);
    EXPECT_EQ(app.m_currentPicture, 39);
    EXPECT_EQ(m_strip->m_scrollPos, 0);
    // The accelerator commands are the arrow keys without modifiers.
    app.m_currentPicture = 5;
    // The strip receives the accelerator as a menu command, not as a key event, and has to treat
    // it like Up: 5 - 4 = 1.
    wxCommandEvent up(wxEVT_MENU, 20023);
    m_strip->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(app.m_currentPicture, 1);
}

TEST_F(SidePaneTest, LetterAndControlKeysPostTheirCommands)
{
    LXApp& app = wxGetApp();
    AddThumbPicture("p.dng");
    LayOut(244, 300);
    app.m_fullScreenState = 2;
    struct Case {
        int key, modifiers;
        std::vector<int> posted;
    };
    // The digits map to consecutive commands: Ctrl and a digit post 10245 plus the digit, so
    // Ctrl-4 gives 10249, and Shift and a digit post 10253 plus the digit, so Shift-3 gives 10256.
    // An empty list means the key must post nothing.
    const Case cases[] = {
        {'2', wxMOD_CONTROL, {10247}}, {'1', wxMOD_CONTROL, {10246}}, {'4', wxMOD_CONTROL, {10249}},
        {'1', wxMOD_SHIFT, {10254}},   {'3', wxMOD_SHIFT, {10256}},   {'M', wxMOD_NONE, {10193}},
        {'A', wxMOD_CONTROL, {10194}}, {'B', wxMOD_NONE, {10201}},    {WXK_ESCAPE, wxMOD_NONE, {10243}},
        {'D', wxMOD_NONE, {}},  // no camera back is open
        {'H', wxMOD_NONE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << c.key << " modifiers " << c.modifiers);
        m_posted.clear();
        Key(c.key, c.modifiers);
        EXPECT_EQ(m_posted, c.posted);
    }
    app.m_fullScreenState = 0;
    // R inverts the range key and the ranges follow it.
    app.m_rangeKey = 0;
    // This key is judged by the application's state and not by m_posted: the strip changes
    // m_rangeKey, and m_rangeOn has to come out equal to it.
    Key('R');
    EXPECT_EQ(app.m_rangeKey, 1);
    EXPECT_EQ(app.m_rangeOn, 1);
}

TEST_F(SidePaneTest, ClicksMakeCurrentAndMarkSingleOrRanges)
{
    LXApp& app = wxGetApp();
    for (int i = 0; i < 10; ++i)
        AddThumbPicture("p.dng");
    LayOut(16 + 4 * 76, 600);
    app.m_currentPicture = 3;
    // A forward range runs from the current picture to the clicked one and includes both ends, so
    // 3 is marked here too.
    Click(wxEVT_LEFT_DOWN, Centre(7).x, Centre(7).y, wxMOD_SHIFT);
    EXPECT_EQ(Marked(), (std::vector<int>{3, 4, 5, 6, 7}));
    // Replaces the earlier range instead of adding to it: the marks on 3 to 7 are gone afterwards.
    Click(wxEVT_LEFT_DOWN, Centre(1).x, Centre(1).y, wxMOD_SHIFT);
    EXPECT_EQ(Marked(), (std::vector<int>{1, 2})) << "backwards the current picture stays unmarked";
    Click(wxEVT_LEFT_DOWN, Centre(1).x, Centre(1).y, wxMOD_SHIFT);
    EXPECT_TRUE(Marked().empty()) << "a second Shift-click on a marked picture clears every mark";
    Click(wxEVT_LEFT_DOWN, Centre(8).x, Centre(8).y, wxMOD_CONTROL);
    Click(wxEVT_LEFT_DOWN, Centre(9).x, Centre(9).y, wxMOD_CONTROL);
    Click(wxEVT_LEFT_DOWN, Centre(8).x, Centre(8).y, wxMOD_CONTROL);
    EXPECT_EQ(Marked(), std::vector<int>{9}) << "Ctrl-click inverts one mark";
    // Neither the Shift-clicks nor the Ctrl-clicks above have moved the current picture; the
    // ranges were all counted from 3.
    EXPECT_EQ(app.m_currentPicture, 3);
    Click(wxEVT_LEFT_DOWN, Centre(6).x, Centre(6).y);
    EXPECT_EQ(app.m_currentPicture, 6);
    EXPECT_TRUE(Marked().empty()) << "a plain click on another picture clears the marks";
}

TEST_F(SidePaneTest, AltDragSwapsOnAThumbnailAndMovesOnAGap)
{
    LXApp& app = wxGetApp();
    const char* names[] = {"p0.dng", "p1.dng", "p2.dng", "p3.dng", "p4.dng"};
    for (const char* n : names)
        AddThumbPicture(n);
    LayOut(16 + 5 * 76, 600);
    // Reads the digit in each file name, so the string shows which picture stands at each place:
    // "01234" before the first drag.
    auto order = [&] {
        std::string s;
        for (int i = 0; i < app.PictureCount(); ++i)
            s += app.GetPicture(i)->m_fileName[1];
        return s;
    };
    // Plays a whole drag: press with Alt, a first motion of one pixel, which is still within the
    // tolerance, the motion to the target, and the release. The strip must be back in its idle
    // state afterwards, whatever the drag did.
    auto drag = [&](int from, wxPoint to) {
        const wxPoint start = Centre(from);
        Click(wxEVT_LEFT_DOWN, start.x, start.y, wxMOD_ALT);
        Click(wxEVT_MOTION, start.x + 1, start.y, wxMOD_ALT, true);
        Click(wxEVT_MOTION, to.x, to.y, wxMOD_ALT, true);
        Click(wxEVT_LEFT_UP, to.x, to.y, wxMOD_ALT);
        EXPECT_EQ(m_strip->m_dragState, 0);
    };
    app.m_currentPicture = 0;
    drag(0, Centre(3));
    EXPECT_EQ(order(), "31204") << "dropped on the middle third: the two change places";
    // The current mark belongs to the picture, not to the place: picture 0 was current and now
    // stands at index 3.
    EXPECT_EQ(app.m_currentPicture, 3);
    // Near the gap before picture 2 (its left edge): picture 4 moves in front of it.
    m_strip->GetCellRect(2);
    // Both coordinates refer to cell 2, so it does not matter that Centre overwrites the cell
    // members while the point is built. From "31204", taking out the last picture and putting it
    // in front of index 2 gives "31420".
    drag(4, wxPoint(m_strip->m_cellLeft - 4, Centre(2).y));
    EXPECT_EQ(order(), "31420");
    // Within 3 pixels nothing happens.
    const wxPoint c0 = Centre(0);
    drag(0, wxPoint(c0.x + 3, c0.y + 3));
    EXPECT_EQ(order(), "31420");
}

TEST_F(SidePaneTest, ThePopupRefusesTheFirstFourEntriesWhileDevelopingAndPostsCommands)
{
    LXApp& app = wxGetApp();
    AddThumbPicture("p.dng");
    LayOut(244, 300);
    app.m_developRunning = 1;
    // The caller owns the menu that is built. It is never shown; the test only reads its entries,
    // and since their state is fixed when it is built, a second menu is needed after developing
    // ends.
    std::unique_ptr<wxMenu> busy(m_strip->BuildPictureFunctionsMenu());
    for (int id : {20000, 20006, 20007, 20008})
        EXPECT_FALSE(busy->IsEnabled(id)) << id;
    for (int id : {20009, 20011, 20018, 20020})
        EXPECT_TRUE(busy->IsEnabled(id)) << id;
    EXPECT_EQ(busy->GetTitle(), "Picture Functions");
    app.m_developRunning = 0;
    std::unique_ptr<wxMenu> idle(m_strip->BuildPictureFunctionsMenu());
    EXPECT_TRUE(idle->IsEnabled(20000));

    struct Case {
        int entry, posted;
    };
    // Pairs of a menu entry's id and the application command it must turn into. The list compared
    // holds exactly one id, so the entry's own id must not travel on to the window beside the
    // translated one.
    for (const Case& c : {Case{20000, 10033}, Case{20006, 10038}, Case{20007, 10039}, Case{20011, 10388},
                          Case{20012, 10387}, Case{20018, 10108}, Case{20019, 10109}, Case{20016, 10142}}) {
        m_posted.clear();
        wxCommandEvent e(wxEVT_MENU, c.entry);
        m_strip->GetEventHandler()->ProcessEvent(e);
        Drain();
        EXPECT_EQ(m_posted, std::vector<int>{c.posted}) << c.entry;
    }
    m_posted.clear();
    // This entry is handled inside the strip: neither a command nor the entry's own id may reach
    // the window.
    wxCommandEvent close(wxEVT_MENU, 20020);
    m_strip->GetEventHandler()->ProcessEvent(close);
    Drain();
    EXPECT_TRUE(m_posted.empty());
}

// ---- Histogram and navigator ---------------------------------------------------------------

// A scroll moves the rows already drawn and draws only those it uncovers: after every step the
// strip must show what drawing every row anew shows, also where a thumbnail, a mark or the
// current picture changed between two paints.
TEST_F(SidePaneTest, ScrolledStripShowsWhatAFullRedrawShows)
{
    LXApp& app = wxGetApp();
    // Every picture has its own grey level, from 20 up to 20 + 5 * 39 = 215, so a row moved to the
    // wrong place cannot look right by chance.
    for (int i = 0; i < 40; ++i)
        AddThumbPicture(wxString::Format("p%02d", i).c_str(), static_cast<std::uint8_t>(20 + 5 * i));
    app.m_filenamesUnderThumbs = 1;
    LayOut(200, 330);
    ASSERT_GE(m_strip->m_columns, 2);
    ASSERT_GT(m_strip->m_scrollMax, 3 * m_strip->m_rowPitch);
    const int pitch = m_strip->m_rowPitch;
    struct Step {
        const char* name;
        std::function<void()> change;
        bool shows = true;  // the step changes what the strip shows
    };
    // Shared by two steps: one names the picture after this path, the next writes the file there.
    // It has to outlive both, since the lambdas hold it by reference.
    wxString savedPath;
    // The steps build on each other and their order matters. With rows of 86 pixels the first five
    // scroll to 86, 258, 172, 175 and 177: 175 is 3 pixels past row 2 and still shows it first,
    // while 177 is 5 past and brings row 3 to the top.
    const Step steps[] = {
        {"one row down", [&] { m_strip->ScrollBy(pitch); }},
        {"two rows down", [&] { m_strip->ScrollBy(2 * pitch); }},
        {"one row up", [&] { m_strip->ScrollBy(-pitch); }},
        {"less than a row", [&] { m_strip->ScrollBy(3); }, false},
        {"past a row boundary", [&] { m_strip->ScrollBy(2); }},
        {"a visible picture gets a new thumbnail (the side pane is told), then one row down", [&] {
             LXpicture& p = *app.GetPicture(m_strip->FirstVisibleRow() * m_strip->m_columns + 3);
             delete[] p.m_thumbnail;
             // A new block at the old address would look unchanged to a strip that compared only
             // pointers, so the pixels themselves have to count.
             p.m_thumbnail = new std::uint8_t[p.m_thumbBytes];  // often where the old one was
             std::memset(p.m_thumbnail, 250, p.m_thumbBytes);
             m_strip->RedrawNow();
             m_strip->ScrollBy(pitch);
         }},
        {"a picture marked and another made current, one row down", [&] {
             // Pictures first + 3 and first + 4 lie in the second and third rows when there are
             // two columns. They stay in view after one row down, so cells that are only moved
             // must still get their new frames.
             const int first = m_strip->FirstVisibleRow() * m_strip->m_columns;
             app.GetPicture(first + 3)->m_marked = 1;
             app.m_currentPicture = first + 4;
             m_strip->ScrollBy(pitch);
         }},
        {"a visible picture's unsaved file gets another folder (same caption)", [&] {
             // The folder changes but the shown name does not, and the file is still missing, so
             // the strip must look the same. The next step writes the file without telling the
             // strip, which has to notice it at the next layout.
             LXpicture& p = *app.GetPicture(m_strip->FirstVisibleRow() * m_strip->m_columns + 2);
             savedPath = TempPath(LXLoadNarrow(p.m_fileName));
             LXNamePicture(p, savedPath);
         }, false},
        {"that file is written: its caption loses \"not saved\"",
         [&] { std::ofstream(savedPath.fn_str().data()) << "bytes"; }},
        {"to the end", [&] { m_strip->ScrollToEnd(); }},
        {"back to the top", [&] { m_strip->ScrollToTop(); }},
        {"a thumbnail lost", [&] {
             LXpicture& p = *app.GetPicture(2);
             delete[] p.m_thumbnail;
             p.m_thumbnail = nullptr;
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const wxImage before = Strip();
        step.change();
        ASSERT_TRUE(m_strip->Layout());  // what a paint draws
        const wxImage painted = Strip();
        // Makes the strip forget what it has already drawn, so that the redraw cannot reuse any
        // row and gives the reference to compare with.
        m_strip->ForgetDrawnRows();
        m_strip->RedrawNow();  // every row drawn anew
        const wxImage full = Strip();
        ASSERT_EQ(painted.GetSize(), full.GetSize());
        const std::size_t bytes = static_cast<std::size_t>(full.GetWidth()) * full.GetHeight() * 3;
        EXPECT_EQ(std::memcmp(painted.GetData(), full.GetData(), bytes), 0);
        // Compares the state before the step with the reference. A step that was meant to change
        // something but did not would otherwise pass without testing anything.
        EXPECT_EQ(std::memcmp(before.GetData(), full.GetData(), bytes) != 0, step.shows);
    }
}

// The strip is redrawn about ten times a second while a folder's thumbnails are made: a redraw
// draws again only the cells whose thumbnails or captions changed, and still shows what drawing
// every cell anew shows, also for a thumbnail written over in its place and after the monitor's
// profile was switched on.
TEST_F(SidePaneTest, ARedrawDrawsOnlyTheCellsThatChanged)
{
    LXApp& app = wxGetApp();
    for (int i = 0; i < 40; ++i)
        AddThumbPicture(wxString::Format("q%02d", i).c_str(), static_cast<std::uint8_t>(20 + 5 * i));
    app.m_filenamesUnderThumbs = 1;
    app.m_colorManagementOn = 1;
    LayOut(200, 330);
    const int columns = m_strip->m_columns;
    ASSERT_GE(columns, 2);
    ASSERT_GE(m_strip->m_visibleRows, 3);
    const wxString monitorFolder = InstallWideGamutMonitor();
    ASSERT_FALSE(monitorFolder.empty());
    const wxString monitorName = app.m_rgbProfileName;
    // The wide gamut profile is installed but not yet in use. The last step switches to it by
    // name, which changes the colours of every thumbnail without touching its bytes.
    app.m_rgbProfileName = kLXSrgbProfileName;  // no conversion to begin with
    const auto thumbnail = [&](int i) -> LXpicture& { return *app.GetPicture(i); };
    struct Step {
        const char* name;
        std::function<void()> change;
        int cells;  // thumbnails drawn again
    };
    // The counts follow from where the pictures stand: columns + 1 is in the second row, 0 and 2 *
    // columns are in the first and third, and 39 is far below the strip. The first change keeps
    // address and size, so it can only be found by looking at the bytes. A new profile affects all
    // visible cells.
    const Step steps[] = {
        {"nothing changed", [] {}, 0},
        {"a thumbnail of the second row written over in its place",
         [&] { std::memset(thumbnail(columns + 1).m_thumbnail, 200, thumbnail(columns + 1).m_thumbBytes); }, 1},
        {"a new thumbnail for a picture of the first row and one of the third",
         [&] {
             for (const int i : {0, 2 * columns}) {
                 LXpicture& p = thumbnail(i);
                 delete[] p.m_thumbnail;
                 p.m_thumbnail = new std::uint8_t[p.m_thumbBytes];
                 std::memset(p.m_thumbnail, 90, p.m_thumbBytes);
             }
         },
         2},
        {"a picture below the strip's rows", [&] { std::memset(thumbnail(39).m_thumbnail, 10, thumbnail(39).m_thumbBytes); },
         0},
        {"the monitor's profile", [&] { app.m_rgbProfileName = monitorName; }, m_strip->m_visibleRows * columns},
    };
    // Draws everything once, so that the first step starts from a strip that is up to date and its
    // count of 0 means something.
    m_strip->RedrawNow();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // The counter runs on over all redraws, so only the difference across this one redraw is
        // compared. The full redraw at the end of each step comes after the comparison and also
        // leaves the strip up to date for the next step.
        const std::uint64_t drawn = m_strip->ThumbnailsDrawn();
        m_strip->RedrawNow();
        EXPECT_EQ(m_strip->ThumbnailsDrawn() - drawn, static_cast<std::uint64_t>(step.cells));
        const wxImage redrawn = Strip();
        m_strip->ForgetDrawnRows();
        m_strip->RedrawNow();
        const wxImage full = Strip();
        ASSERT_EQ(redrawn.GetSize(), full.GetSize());
        EXPECT_EQ(std::memcmp(redrawn.GetData(), full.GetData(),
                              static_cast<std::size_t>(full.GetWidth()) * full.GetHeight() * 3),
                  0)
            << "the redraw differs from every row drawn anew";
    }
    app.m_colorManagementOn = 0;
}

// Adds a histogram pane to the strip's fixture, with the light meter switched on and seven ranges
// set. Tests change the view, the box or the zoom, call Render and then read the bitmap or the
// last result.
class HistogramTest : public SidePaneTest {
protected:
    void SetUp() override
    {
        SidePaneTest::SetUp();
        m_graph = new lxSideGraph(m_parent, 5000, wxDefaultPosition, wxDefaultSize, 0, wxString());
        // The histogram is 256 columns wide, one for each level, and is centred: 300 leaves (300 -
        // 256) / 2 = 22 pixels on each side, the x0 of the tests.
        m_graph->SetClientSize(300, 256);
        LXApp& app = wxGetApp();
        app.m_rangeOn = 1;
        app.m_meterHistogram = 1;
        app.m_zoomLevel = 0;
        // The array holds five groups of seven: lower limits, upper limits, then red, green and
        // blue. Range 0 covers levels 0 to 36 in (200, 0, 0), range 1 covers 36 to 72 in (200, 30,
        // 0).
        for (int k = 0; k < 7; ++k) {
            app.m_meterRange[k] = static_cast<std::uint16_t>(k * 36);
            app.m_meterRange[7 + k] = static_cast<std::uint16_t>(k * 36 + 36);
            app.m_meterRange[14 + k] = 200;
            app.m_meterRange[21 + k] = static_cast<std::uint16_t>(k * 30);
            app.m_meterRange[28 + k] = 0;
        }
    }

    // A grey view of 64 x 48 whose pixels fill() gives, with the light-meter box over all of it.
    void Install(const std::function<std::uint8_t(int x, int y)>& fill)
    {
        InstallDisplay(64, 48, true, [&](int x, int y, std::uint8_t bgr[3]) { bgr[0] = bgr[1] = bgr[2] = fill(x, y); });
        wxGetApp().m_displayMeterBox = LXcropRect{0, 0, 64, 48, 64, 48, 0};
    }

    // Counts the pure black pixels of a column from row 220 upwards. Row 220 itself holds the dark
    // line above the ranges, which is coloured where a range lies, so a full bar gives 220, not
    // 221.
    int BarHeight(const wxImage& image, int x) const
    {
        int h = 0;
        for (int y = 220; y >= 0; --y)
            h += PixelAt(image, x, y) == 0;
        return h;
    }

    lxSideGraph* m_graph = nullptr;
};

TEST_F(HistogramTest, OneLevelGivesOneFullBarAndItsMeanMark)
{
    Install([](int, int) { return 128; });
    ASSERT_TRUE(m_graph->Render());
    const wxImage image = m_graph->PaneBitmap()->ConvertToImage();
    const int x0 = (300 - 256) / 2;
    EXPECT_EQ(BarHeight(image, x0 + 128), 220);
    EXPECT_EQ(BarHeight(image, x0 + 127), 0);
    EXPECT_EQ(m_graph->LastText(), "Average 128.0  StdDev   0.0");
    // The mark of the mean is three pixels wide and ends at the mean's whole part: 128.0 gives 126
    // to 128. In the next test 127.5 gives 125 to 127.
    for (int x : {x0 + 126, x0 + 127, x0 + 128})
        EXPECT_EQ(PixelAt(image, x, 230), 0u) << x;
    EXPECT_NE(PixelAt(image, x0 + 125, 230), 0u);
    EXPECT_NE(PixelAt(image, x0 + 129, 230), 0u);
    EXPECT_EQ(PixelAt(image, x0 + 10, 223), Rgb(200, 0, 0)) << "the first range's colour";
    EXPECT_EQ(PixelAt(image, x0 + 10, 220), Rgb(20, 0, 0)) << "the line above the ranges";
    EXPECT_EQ(PixelAt(image, 2, 100), Rgb(225, 225, 225)) << "left of the square";
}

TEST_F(HistogramTest, TwoEqualLevelsEmptyRegionsAndBoxesLargerThanTheView)
{
    // Half of the pixels are 0 and half are 255, 1536 each. Bars are scaled to the highest count,
    // so both reach full height, and the mean is 255 / 2 = 127.5.
    Install([](int x, int) { return x % 2 == 0 ? 0 : 255; });
    ASSERT_TRUE(m_graph->Render());
    wxImage image = m_graph->PaneBitmap()->ConvertToImage();
    const int x0 = 22;
    EXPECT_EQ(BarHeight(image, x0), 220);
    EXPECT_EQ(BarHeight(image, x0 + 255), 220);
    EXPECT_DOUBLE_EQ(m_graph->LastHistogram().mean, 127.5);
    EXPECT_EQ(PixelAt(image, x0 + 125, 230), 0u);

    LXApp& app = wxGetApp();
    // A box without width or height holds no pixels. The mean and deviation must then be shown as
    // 0 rather than come from a division by the count.
    app.m_displayMeterBox = LXcropRect{10, 10, 0, 0, 64, 48, 0};
    ASSERT_TRUE(m_graph->Render());
    image = m_graph->PaneBitmap()->ConvertToImage();
    EXPECT_EQ(m_graph->LastHistogram().n, 0.0);
    EXPECT_EQ(m_graph->LastText(), "Average   0.0  StdDev   0.0");
    for (int x = x0; x < x0 + 256; ++x)
        ASSERT_EQ(BarHeight(image, x), 0) << x;

    // A box left from a larger picture is clipped to the view's buffer.
    app.m_displayMeterBox = LXcropRect{32, 24, 4000, 3000, 4000, 3000, 0};
    ASSERT_TRUE(m_graph->Render());
    // From (32, 24) the 64 x 48 view has 32 columns and 24 rows left, whatever size the box
    // claims.
    EXPECT_EQ(m_graph->LastHistogram().n, 32.0 * 24.0);
}

TEST_F(HistogramTest, AZoomedViewCountsTheLoupeAndNothingIsDrawnWithoutTheMeter)
{
    // The view is filled with 10 and the loupe below with 77, so the mean alone tells which of the
    // two was counted.
    Install([](int, int) { return 10; });
    LXApp& app = wxGetApp();
    LXheader loupeHeader;
    loupeHeader.Init(40, 40);
    loupeHeader.m_samplesPerPixel = 1;
    loupeHeader.m_bitsPerPixel = 8;
    app.m_loupeImage.SetupDisplay(loupeHeader, nullptr, false);
    ASSERT_NE(LXField(app.m_loupeImage.m_pixels), nullptr);
    std::memset(app.m_loupeImage.m_pixels, 77, app.m_loupeImage.m_pixelBytes);
    app.m_zoomLevel = 1;
    ASSERT_TRUE(m_graph->Render());
    EXPECT_DOUBLE_EQ(m_graph->LastHistogram().mean, 77.0);

    app.m_zoomLevel = 0;
    app.m_meterHistogram = 0;
    // Render still succeeds with the meter off; it just leaves the plain background where the
    // histogram would be.
    ASSERT_TRUE(m_graph->Render());
    const wxImage plain = m_graph->PaneBitmap()->ConvertToImage();
    EXPECT_EQ(PixelAt(plain, 150, 100), Rgb(225, 225, 225));
}

TEST_F(HistogramTest, MeanAndDeviationAgreeWithImageMagick)
{
    LX_REQUIRE_TOOL("convert");
    std::vector<std::uint8_t> bytes(64 * 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            bytes[y * 64 + x] = static_cast<std::uint8_t>((x * 7 + y * 13 + (x * y) % 17) % 256);
    Install([&](int x, int y) { return bytes[y * 64 + x]; });
    ASSERT_TRUE(m_graph->Render());
    const LXhistogram& h = m_graph->LastHistogram();

    const wxString pgm = m_root + "/region.pgm";
    {
        std::ofstream out(pgm.fn_str().data(), std::ios::binary);
        // The header of a binary grey PGM: type, width and height, and the highest value. The raw
        // bytes follow directly, one for each pixel, so the file has to be opened in binary mode.
        out << "P5\n64 48\n255\n";
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // ImageMagick gives both values on a scale from 0 to 1; multiplying by 255 brings them to the
    // levels the pane uses.
    const LXToolResult r =
        LXRunTool({"convert", std::string(pgm.utf8_str()), "-format", "%[fx:mean*255] %[fx:standard_deviation*255]", "info:"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    double mean = 0, sd = 0;
    ASSERT_EQ(std::sscanf(r.output.c_str(), "%lf %lf", &mean, &sd), 2) << r.output;
    EXPECT_NEAR(h.mean, mean, 0.01);
    // ImageMagick divides by n or by n - 1 depending on its version.
    const double n = 64.0 * 48.0;
    // Turns a deviation divided by n - 1 into one divided by n. With n = 3072 and a deviation of
    // 74 the two are about 0.012 apart, more than the tolerance of 0.01, so both have to be tried.
    const double population = h.deviation * std::sqrt((n - 1.0) / n);
    EXPECT_TRUE(std::abs(h.deviation - sd) < 0.01 || std::abs(population - sd) < 0.01)
        << "ours " << h.deviation << ", ImageMagick " << sd;
}

TEST_F(HistogramTest, ANavigatorClickAtTheCentreCentresTheZoom)
{
    LXApp& app = wxGetApp();
    app.m_applPane = 640;
    InstallDisplay(640, 480, false, [](int, int, std::uint8_t bgr[3]) { bgr[0] = bgr[1] = bgr[2] = 100; }, 2);
    // The navigator takes the histogram's place when the ranges are off and the view is zoomed.
    app.m_rangeOn = 0;
    app.m_zoomLevel = 1;
    m_graph->SetClientSize(320, 240);
    // Has to come before the click: the overview must have been drawn, with its width known,
    // before a position on it can be turned into a place in the picture.
    ASSERT_TRUE(m_graph->Render());
    EXPECT_EQ(m_graph->m_overviewWidth, 320);
    EXPECT_EQ(PixelAt(m_graph->PaneBitmap()->ConvertToImage(), 160, 120) & 0xFF, 100u) << "the overview is drawn";
    // The overview is half the size of the 640 x 480 preview, which is itself half the picture.
    // The click at (160, 120) therefore means (320, 240) in the preview and (640, 480) in the
    // picture.
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.m_x = 160;
    click.m_y = 120;
    m_graph->GetEventHandler()->ProcessEvent(click);
    // The picture is 1280 x 960, its preview decimated by 2.
    EXPECT_NEAR(app.m_zephZoomX, 640, 2);
    EXPECT_NEAR(app.m_zephZoomY, 480, 2);
}

// ---- Info bar ------------------------------------------------------------------------------

TEST_F(SidePaneTest, TheInfoBarShowsCancelOnlyForRunsAndKeepsItsHeight)
{
    MakeView();
    lxInfoWindow* info = m_frame->m_infoWindow;
    ASSERT_NE(info, nullptr);
    // The checks below need a main window on the screen, since they compare the bar's width and
    // height as laid out.
    m_frame->Show();
    EXPECT_FALSE(info->IsShown());
    info->ShowMessage("Capturing shot 3/10...", true);
    EXPECT_TRUE(info->IsShown());
    EXPECT_TRUE(info->Bar()->HasButtonId(wxID_CANCEL));
    EXPECT_EQ(info->Bar()->GetButtonCount(), 1u) << "the Cancel button replaces the close button";
    EXPECT_EQ(info->Bar()->GetSize().x, m_frame->GetClientSize().x) << "the first message gets the full width";
    // Kept for comparison after the next message, whose button is a different one; the view beside
    // the pane should not jump when the text changes.
    const int height = info->GetSize().y;
    EXPECT_GE(height, info->BarHeight());

    info->ShowMessage("Saving...", false);
    EXPECT_FALSE(info->Bar()->HasButtonId(wxID_CANCEL));
    EXPECT_EQ(info->GetSize().y, height) << "the pane keeps its height";

    // The close button hides the pane.
    wxCommandEvent close(wxEVT_BUTTON, wxID_CLOSE);
    close.SetEventObject(info->Bar());
    info->Bar()->GetEventHandler()->ProcessEvent(close);
    EXPECT_FALSE(info->IsShown());
    info->Dismiss();  // nothing on a hidden pane
    EXPECT_FALSE(info->IsShown());

    // Cancel runs the capture's cancel once the button's handler has returned (the cancel
    // changes the bar), at the toolkit's next turn.
    info->ShowMessage("Capturing shot 4/10...", true);
    LXRunState& run = LXSession().runState;
    // The run state belongs to the session and outlives this test. The flag is cleared here so
    // that the wait below sees only this cancel, and both flags are cleared again afterwards so
    // that later tests do not find a cancelled run.
    run.nshotCancelled = 0;
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    cancel.SetEventObject(info->Bar());
    info->Bar()->GetEventHandler()->ProcessEvent(cancel);
    EXPECT_TRUE(info->IsShown()) << "the bar itself is left unchanged";
    EXPECT_TRUE(info->Bar()->HasButtonId(wxID_CANCEL));
    // Only here do the queued events get their turn, with a limit of five seconds. The two checks
    // before it look at the bar between the handler's return and the cancel itself.
    EXPECT_TRUE(LXPumpEventsUntil([&run] { return run.nshotCancelled != 0; }, 5000)) << "the cancel was not run";
    run.nshotCancelled = 0;
    run.nshotStop = 0;
    info->Dismiss();
    EXPECT_FALSE(info->IsShown());
}
