// The thumbnail strip while pictures are captured into a long folder: a redraw draws only the
// cells that changed (the new picture, the frames of the current one before and after) and
// copies the cells that only moved, so its work follows what is shown, not the folder's length;
// and whatever the sequence of captures, deletions, selections, thumbnails, scrolls, resizes and
// view modes, the strip shows exactly what a strip drawn from nothing shows.

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include <wx/frame.h>

#include "ViewFixtures.h"
#include "formats/files/LXFile.h"
#include "ground/records/LXPictureRecords.h"
#include "ui/viewer/lxSideThumb.h"
#include "ui/viewer/lxSideWindow.h"

namespace {

constexpr int kCaptureThumbEdge = 40;  // stored thumbnail edge

// A colour of a picture's thumbnail told apart from every other one's by its number.
void CaptureThumbColour(int number, std::uint8_t bgr[3])
{
    bgr[0] = static_cast<std::uint8_t>(255 - (number & 0xFF));
    bgr[1] = static_cast<std::uint8_t>(number & 0xFF);
    bgr[2] = static_cast<std::uint8_t>(40 + (number >> 8) * 20);
}

void GiveCaptureThumbnail(LXpicture& p, int number)
{
    delete[] p.m_thumbnail;
    p.m_thumbBytes = kCaptureThumbEdge * kCaptureThumbEdge * 3;
    p.m_thumbnail = new std::uint8_t[p.m_thumbBytes];
    std::uint8_t bgr[3];
    CaptureThumbColour(number, bgr);
    for (int k = 0; k < kCaptureThumbEdge * kCaptureThumbEdge; ++k)
        std::memcpy(p.m_thumbnail + 3 * k, bgr, 3);  // stored blue, green, red
}

// Picture number `number` of the folder, "cap_NNNN.dng", its thumbnail a colour of its own. Every
// third one carries a develop record and no developed file (the frame of an undeveloped raw
// picture); every fifth one's file is not on the disk (its caption says so); a capture still
// waits for the saving thread, without a file or a thumbnail.
struct CaptureStripPicture {
    int number;
    bool capture = false;
};

void FillCapturePicture(LXpicture& p, const wxString& folder, const CaptureStripPicture& what)
{
    const wxString path = folder + wxString::Format("/cap_%04d.dng", what.number);
    ASSERT_TRUE(LXNamePicture(p, path));
    if (what.number % 3 == 0) {
        const PMTRS_STX record = MakeViewRecord(1200, 800, 0, false);
        p.m_header.m_params = LXNewParams(&record);
        p.m_header.m_hasParams = 1;
    }
    if (what.capture) {
        p.m_captureNumber = static_cast<std::int16_t>(1 + what.number % 100);
        return;
    }
    if (what.number % 5 != 0)
        std::ofstream(path.fn_str()) << what.number;
    GiveCaptureThumbnail(p, what.number);
}

// The bitmaps' pixels differ: how many, and where the first one is.
::testing::AssertionResult SameStripPixels(const wxImage& drawn, const wxImage& fresh)
{
    if (drawn.GetSize() != fresh.GetSize())
        return ::testing::AssertionFailure() << "sizes " << drawn.GetWidth() << "x" << drawn.GetHeight() << " and "
                                             << fresh.GetWidth() << "x" << fresh.GetHeight();
    int differ = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < drawn.GetHeight(); ++y)
        for (int x = 0; x < drawn.GetWidth(); ++x) {
            const unsigned char* a = drawn.GetData() + (static_cast<std::size_t>(y) * drawn.GetWidth() + x) * 3;
            const unsigned char* b = fresh.GetData() + (static_cast<std::size_t>(y) * fresh.GetWidth() + x) * 3;
            if (std::memcmp(a, b, 3) != 0 && differ++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    if (differ == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ << " pixels differ from a strip drawn from nothing, the first at ("
                                         << firstX << ", " << firstY << ")";
}

class StripCaptureRedrawTest : public LXViewTest {
protected:
    void SetUp() override
    {
        LXViewTest::SetUp();
        LXApp& app = wxGetApp();
        app.m_thumbMaxSize = kCaptureThumbEdge;
        app.m_thumbDisplayPercent = 100;
        app.m_thumbSidePanelPercent = 100;
        app.m_filenamesUnderThumbs = 1;
        app.m_colorManagementOn = 0;
        app.m_meterHistogram = 0;
        app.m_currentPicture = 0;
        app.m_savingPending = 1;  // the captures wait for the saving thread
    }

    void TearDown() override
    {
        wxGetApp().m_savingPending = 0;
        if (m_reference != nullptr)
            m_reference->Destroy();
        if (m_parent != nullptr)
            m_parent->Destroy();
        Drain();
        LXViewTest::TearDown();
    }

    void AddPictures(int count)
    {
        for (int i = 0; i < count; ++i)
            FillCapturePicture(*wxGetApp().NewPicture(), m_root, {m_nextNumber++});
    }

    // A capture as the reception lists it: at the list's end or at position `at`, made current.
    LXpicture& Capture(int at = -1)
    {
        LXApp& app = wxGetApp();
        auto& list = *app.m_pictures;
        const int n = static_cast<int>(list.size());
        const int position = at < 0 ? n : at;
        auto it = list.emplace(std::next(list.begin(), position));
        app.NotePictureListChanged();
        FillCapturePicture(*it, m_root, {m_nextNumber++, true});
        app.m_currentPicture = position;
        return *it;
    }

    // The saving thread wrote the capture: its file is there and its thumbnail came.
    void Saved(LXpicture& p)
    {
        std::ofstream(LXLoadNarrow(p.m_path).fn_str()) << "saved";
        GiveCaptureThumbnail(p, 5000 + p.m_captureNumber);
    }

    // A strip of its own in a top-level window of the test, at a client size of w x h.
    static lxSideThumb* MakeStrip(wxFrame*& parent)
    {
        parent = new wxFrame(nullptr, wxID_ANY, "strip", wxDefaultPosition, wxSize(900, 900));
        // A panel between the window and the strip, so that the window does not size the strip.
        wxWindow* panel = new wxWindow(parent, wxID_ANY);
        auto* strip = new lxSideThumb(panel, 5001, wxDefaultPosition, wxDefaultSize, 0, wxString());
        parent->Show();
        return strip;
    }

    static void SizeStrip(lxSideThumb* strip, wxSize size)
    {
        strip->SyncSettings();
        // The scroll bar comes and goes with the range: the size is set again once it is there.
        for (int pass = 0; pass < 3 && strip->GetClientSize() != size; ++pass) {
            strip->SetClientSize(size);
            ASSERT_TRUE(strip->Layout());
        }
        ASSERT_EQ(strip->GetClientSize(), size);
    }

    // What a strip made now, of the same size and scrolled as far, draws from the same state.
    wxImage FreshStrip()
    {
        if (m_reference != nullptr)
            m_reference->Destroy();
        Drain();
        lxSideThumb* fresh = MakeStrip(m_reference);
        SizeStrip(fresh, m_strip->GetClientSize());
        fresh->m_scrollPos = m_strip->m_scrollPos;
        EXPECT_TRUE(fresh->Layout());
        EXPECT_EQ(fresh->m_scrollPos, m_strip->m_scrollPos);
        EXPECT_EQ(fresh->FirstVisibleRow(), m_strip->FirstVisibleRow());
        return fresh->StripBitmap().ConvertToImage();
    }

    int FirstShown() const { return m_strip->FirstVisibleRow() * m_strip->m_columns; }

    wxFrame* m_parent = nullptr;
    wxFrame* m_reference = nullptr;
    lxSideThumb* m_strip = nullptr;
    int m_nextNumber = 0;
};

}  // namespace

// After every step the strip, drawn only where its cells changed, shows pixel for pixel what a
// strip drawn from nothing shows; and every step changes what it shows.
TEST_F(StripCaptureRedrawTest, EveryRedrawShowsWhatAStripDrawnFromNothingShows)
{
    LXApp& app = wxGetApp();
    app.m_overviewWidth = 300;  // the side pane's scale beside the view
    app.m_thumbSidePanelPercent = 100;
    app.m_thumbDisplayPercent = 75;
    AddPictures(60);
    app.m_currentPicture = 59;  // the last capture
    m_strip = MakeStrip(m_parent);
    SizeStrip(m_strip, wxSize(230, 420));
    m_strip->RedrawNow(true);
    const int columns = m_strip->m_columns;
    ASSERT_GE(columns, 3);
    ASSERT_GE(m_strip->m_visibleRows, 4);
    const int pitch = m_strip->m_rowPitch;
    LXpicture* last = nullptr;
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        // Its cell stays empty until its thumbnail comes; the last capture loses its frame.
        {"a capture at the end, made current, the strip at its end", [&] {
             last = &Capture();
             m_strip->RedrawNow(true);
         }},
        {"its file written and its thumbnail come", [&] {
             Saved(*last);
             m_strip->RedrawNow();
         }},
        {"captures until one starts a new row", [&] {
             const int rows = (app.PictureCount() + columns) / columns;
             while ((app.PictureCount() + columns) / columns == rows) {
                 Saved(Capture());
                 m_strip->RedrawNow(true);
             }
         }},
        {"a capture in its sorted place among the shown pictures", [&] {
             Saved(Capture(FirstShown() + columns + 1));
             m_strip->RedrawNow();
         }},
        {"a capture in its sorted place before the shown pictures (every cell moves one place)", [&] {
             Saved(Capture(FirstShown() - 3));
             m_strip->RedrawNow();
         }},
        {"a shown picture deleted", [&] {
             app.RemovePictureAt(FirstShown() + 2);
             app.m_currentPicture = FirstShown();
             m_strip->RedrawNow();
         }},
        {"another picture current and two marked", [&] {
             app.m_currentPicture = FirstShown() + columns;
             app.GetPicture(FirstShown() + 1)->m_marked = 1;
             app.GetPicture(FirstShown() + 2 * columns + 1)->m_marked = 1;
             m_strip->RedrawNow();
         }},
        {"a shown picture's thumbnail written over in its place", [&] {
             LXpicture& p = *app.GetPicture(FirstShown() + columns + 2);
             std::memset(p.m_thumbnail, 30, p.m_thumbBytes);
             m_strip->RedrawNow();
         }},
        {"a row and a half up, then what a paint draws", [&] {
             m_strip->ScrollBy(-(3 * pitch) / 2);
             ASSERT_TRUE(m_strip->Layout());
         }},
        {"two rows down", [&] {
             m_strip->ScrollBy(2 * pitch);
             ASSERT_TRUE(m_strip->Layout());
         }},
        {"a capture at the end while the strip shows the middle", [&] {
             Saved(Capture());
             m_strip->RedrawNow();
         }},
        {"narrower by a column", [&] {
             SizeStrip(m_strip, wxSize(230 - (app.GetThumbnailSize() + 12), 420));
             ASSERT_TRUE(m_strip->Layout());
         }},
        {"taller by two rows", [&] {
             SizeStrip(m_strip, wxSize(m_strip->GetClientSize().x, 420 + 2 * pitch));
             ASSERT_TRUE(m_strip->Layout());
         }},
        {"the thumbnails-only mode: the whole window wide, at the display scale", [&] {
             app.m_overviewWidth = 0;
             SizeStrip(m_strip, wxSize(700, 500));
             m_strip->RedrawNow(true);
         }},
        {"a capture in the thumbnails-only mode", [&] {
             last = &Capture();
             m_strip->RedrawNow(true);
         }},
        {"its file written and its thumbnail come in the thumbnails-only mode", [&] {
             Saved(*last);
             m_strip->RedrawNow();
         }},
        {"the names under the thumbnails switched off", [&] {
             app.m_filenamesUnderThumbs = 0;
             m_strip->SyncSettings();
             m_strip->RedrawNow();
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const wxImage before = m_strip->StripBitmap().ConvertToImage();
        step.change();
        const wxImage drawn = m_strip->StripBitmap().ConvertToImage();
        EXPECT_TRUE(SameStripPixels(drawn, FreshStrip()));
        EXPECT_FALSE(before.GetSize() == drawn.GetSize() &&
                     std::memcmp(before.GetData(), drawn.GetData(),
                                 static_cast<std::size_t>(drawn.GetWidth()) * drawn.GetHeight() * 3) == 0)
            << "the step changed nothing on the strip";
    }
}

// One capture into a folder of 1,000 pictures, redrawn in the main window's side pane as the
// reception does it (to the strip's end), then its thumbnail's arrival: only the cells whose
// picture, frame or caption changed are drawn, and the cells' keys are those of the shown
// cells, not of the folder.
TEST_F(StripCaptureRedrawTest, ACaptureIntoAThousandPicturesDrawsAHandfulOfCells)
{
    LXApp& app = wxGetApp();
    MakeView(700, 600);
    AddPictures(1000);
    app.m_currentPicture = 999;
    m_frame->SetSize(1200, 900);
    m_frame->Show();
    m_frame->RefreshPanes();
    lxSideWindow* side = m_frame->m_sideWindow;
    ASSERT_NE(side, nullptr);
    m_strip = side->Thumbnails();
    ASSERT_NE(m_strip, nullptr);
    ASSERT_TRUE(m_strip->IsShownOnScreen());
    side->RefreshThumbnails(true);
    Drain();
    const int columns = m_strip->m_columns;
    const int shown = columns * m_strip->m_visibleRows;
    ASSERT_GE(m_strip->m_visibleRows, 5) << "too few cells shown to tell a handful from all";
    ASSERT_GE(FirstShown(), 900) << "the strip shows the folder's end";

    // A capture that starts a row of its own, or one that does not.
    const auto capturesBefore = [&](bool newRow) {
        return [&, newRow] {
            while (((app.PictureCount() + 1) % columns == 0) != newRow) {
                Saved(Capture());
                side->RefreshThumbnails(true);
            }
            Drain();
        };
    };
    LXpicture* last = nullptr;
    struct Step {
        const char* name;
        std::function<void()> before;  // not counted
        std::function<void()> change;
        int thumbnails;  // thumbnails drawn at most
        int cells;       // cells drawn at most
    };
    const Step steps[] = {
        // The capture's cell (its thumbnail comes later) and the frame of the picture current
        // before.
        {"a capture", capturesBefore(false), [&] { last = &Capture(); side->RefreshThumbnails(true); }, 1, 2},
        {"its file written and its thumbnail come", [] {}, [&] { Saved(*last); side->RefreshThumbnails(false); }, 1,
         1},
        // The rows move up one place: the row that comes into view is past the list's end, its
        // cells cleared; the capture's cell and the last one's frame are drawn, and the row that
        // was cut by the strip's lower edge, if one was, is drawn whole.
        {"a capture that starts a new row", capturesBefore(true),
         [&] {
             Saved(Capture());
             side->RefreshThumbnails(true);
         },
         columns + 2, 2 * columns + 2},
        {"nothing changed", [] {}, [&] { side->RefreshThumbnails(false); }, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.before();
        const std::uint64_t thumbnails = m_strip->ThumbnailsDrawn();
        const lxSideThumb::DrawCounts before = m_strip->Counts();
        step.change();
        Drain();  // the paints that follow
        const lxSideThumb::DrawCounts after = m_strip->Counts();
        EXPECT_LE(m_strip->ThumbnailsDrawn() - thumbnails, static_cast<std::uint64_t>(step.thumbnails));
        EXPECT_LE(after.cellsDrawn - before.cellsDrawn, static_cast<std::uint64_t>(step.cells));
        // A key for each shown cell at each layout (the redraw, the paints after it), whatever
        // the folder's length.
        EXPECT_GE(after.layouts, before.layouts + 1);
        EXPECT_LE(after.keysComputed - before.keysComputed, (after.layouts - before.layouts) * shown) << "keys computed";
    }
    EXPECT_GE(app.PictureCount(), 1003);
}
