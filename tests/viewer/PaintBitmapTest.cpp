// The off-screen picture the view and the strip write into: what is written is what the bitmap
// shows, pixels stay from one writing to the next only while no one else holds the bitmap, and
// drawing on the bitmap with a device context lands in the same pixels.

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "ui/viewer/LXPaintBitmap.h"

namespace {

std::uint32_t RgbAt(const wxImage& image, int x, int y)
{
    return (static_cast<std::uint32_t>(image.GetRed(x, y)) << 16) | (image.GetGreen(x, y) << 8) | image.GetBlue(x, y);
}

// A pattern that differs from place to place and in every channel: its red, green, blue.
std::uint32_t PatternAt(int x, int y, unsigned seed)
{
    return ((x * 7 + seed) & 0xFFu) << 16 | ((y * 13 + seed) & 0xFFu) << 8 | ((x + y + seed) & 0xFFu);
}

void Pattern(LXPaintBitmap& paint, unsigned seed)
{
    for (int y = 0; y < paint.Height(); ++y)
        for (int x = 0; x < paint.Width(); ++x)
            paint.Row(y)[x] = 0xFF000000u | PatternAt(x, y, seed);
}

bool ShowsPattern(const wxBitmap& bitmap, unsigned seed)
{
    const wxImage image = bitmap.ConvertToImage();
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (RgbAt(image, x, y) != PatternAt(x, y, seed))
                return false;
    return true;
}

}  // namespace

TEST(PaintBitmap, KeepsItsPixelsOnlyWhileNoOneElseHoldsTheBitmap)
{
    // Also made like a shown window's surface, as the view and the strip make theirs.
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "paint", wxPoint(0, 0), wxSize(200, 160));
    frame->Show();
    for (wxWindow* window : {static_cast<wxWindow*>(nullptr), static_cast<wxWindow*>(frame)}) {
        SCOPED_TRACE(window != nullptr ? "like a window's surface" : "without a window");
        LXPaintBitmap paint;
        EXPECT_FALSE(paint.Begin(0, 10, window));
        ASSERT_TRUE(paint.Begin(37, 21, window));
        EXPECT_FALSE(paint.Kept());
        ASSERT_GE(paint.RowPixels(), 37u);
        Pattern(paint, 5);
        paint.End();
        EXPECT_TRUE(ShowsPattern(paint.Bitmap(), 5));

        // The same size again: the pixels are still there, and a change of one shows.
        ASSERT_TRUE(paint.Begin(37, 21, window));
        EXPECT_TRUE(paint.Kept());
        paint.Row(20)[36] = LXPaintBitmap::Rgb(1, 2, 3);
        paint.End();
        wxImage shown = paint.Bitmap().ConvertToImage();
        EXPECT_EQ(RgbAt(shown, 36, 20), 0x010203u);
        EXPECT_EQ(RgbAt(shown, 0, 0), PatternAt(0, 0, 5));
        EXPECT_EQ(RgbAt(shown, 10, 10), PatternAt(10, 10, 5));

        // A device context draws into the same pixels, and they stay for the next writing.
        {
            wxMemoryDC dc(paint.Bitmap());
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(wxColour(200, 100, 50)));
            dc.DrawRectangle(0, 0, 4, 4);
            dc.SelectObject(wxNullBitmap);
        }
        ASSERT_TRUE(paint.Begin(37, 21, window));
        EXPECT_TRUE(paint.Kept());
        EXPECT_EQ(paint.Row(2)[2] & 0xFFFFFFu, 0xC86432u);
        paint.End();

        // A copy held elsewhere keeps the picture it was taken of: the next writing gets a
        // bitmap of its own, whose pixels start anew.
        const wxBitmap held = paint.Bitmap();
        ASSERT_TRUE(paint.Begin(37, 21, window));
        EXPECT_FALSE(paint.Kept());
        Pattern(paint, 99);
        paint.End();
        EXPECT_TRUE(ShowsPattern(paint.Bitmap(), 99));
        shown = held.ConvertToImage();
        EXPECT_EQ(RgbAt(shown, 36, 20), 0x010203u) << "writing changed a copy held elsewhere";
        EXPECT_EQ(RgbAt(shown, 10, 10), PatternAt(10, 10, 5)) << "writing changed a copy held elsewhere";

        // Another size: new pixels.
        ASSERT_TRUE(paint.Begin(20, 21, window));
        EXPECT_FALSE(paint.Kept());
        Pattern(paint, 7);
        paint.End();
        EXPECT_EQ(paint.Bitmap().GetWidth(), 20);
        EXPECT_TRUE(ShowsPattern(paint.Bitmap(), 7));
    }
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
}
