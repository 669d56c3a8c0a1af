// The off-screen picture of a pane whose height alone changes (a bar shown or hidden below it):
// asked to keep its rows, it tells which rows still hold the last picture, those rows hold it,
// and the picture it shows is exactly as high as asked, whether the bitmap stayed or was made
// anew; a copy held elsewhere is never written.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "ui/viewer/LXPaintBitmap.h"

namespace {

std::uint32_t HeightPatternAt(int x, int y, unsigned seed)
{
    return ((x * 5 + seed) & 0xFFu) << 16 | ((y * 11 + seed) & 0xFFu) << 8 | ((x + 3 * y + seed) & 0xFFu);
}

void HeightPattern(LXPaintBitmap& paint, unsigned seed)
{
    for (int y = 0; y < paint.Height(); ++y)
        for (int x = 0; x < paint.Width(); ++x)
            paint.Row(y)[x] = 0xFF000000u | HeightPatternAt(x, y, seed);
}

// The rows [0, rows) of the open pixels hold the pattern.
::testing::AssertionResult RowsHold(LXPaintBitmap& paint, int rows, unsigned seed)
{
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < paint.Width(); ++x)
            if ((paint.Row(y)[x] & 0xFFFFFFu) != HeightPatternAt(x, y, seed))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is not the last picture's";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Shows(const wxBitmap& bitmap, int width, int height, unsigned seed)
{
    const wxImage image = bitmap.ConvertToImage();
    if (image.GetWidth() != width || image.GetHeight() != height)
        return ::testing::AssertionFailure()
               << "a picture of " << image.GetWidth() << "x" << image.GetHeight();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = (static_cast<std::uint32_t>(image.GetRed(x, y)) << 16) |
                                      (image.GetGreen(x, y) << 8) | image.GetBlue(x, y);
            if (rgb != HeightPatternAt(x, y, seed))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") shows another picture";
        }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(PaintBitmapHeight, KeptRowsFollowTheHeightAndThePictureIsAsHighAsAsked)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "paint", wxPoint(0, 0), wxSize(200, 160));
    frame->Show();
    for (wxWindow* window : {static_cast<wxWindow*>(nullptr), static_cast<wxWindow*>(frame)}) {
        SCOPED_TRACE(window != nullptr ? "like a window's surface" : "without a window");
        LXPaintBitmap paint;
        ASSERT_TRUE(paint.Begin(31, 40, window, true));
        EXPECT_EQ(paint.KeptRows(), 0) << "nothing was drawn before";
        HeightPattern(paint, 1);
        paint.End();

        // Each change of height from the last picture: the rows both have are the last
        // picture's; the rest are written anew and the picture shows them, as high as asked.
        struct Change {
            const char* what;
            int width, height;
            int keptRows;
            bool kept; // the size of the last picture
        };
        const Change changes[] = {
            {"shorter", 31, 33, 33, false},        {"taller again, to the height it had", 31, 40, 33, false},
            {"shorter again", 31, 35, 35, false},  {"taller than it ever was", 31, 52, 35, false},
            {"the same height", 31, 52, 52, true}, {"narrower", 30, 52, 0, false},
        };
        unsigned seed = 1;
        for (const Change& c : changes) {
            SCOPED_TRACE(c.what);
            ASSERT_TRUE(paint.Begin(c.width, c.height, window, true));
            EXPECT_EQ(paint.Width(), c.width);
            EXPECT_EQ(paint.Height(), c.height);
            EXPECT_EQ(paint.KeptRows(), c.keptRows);
            EXPECT_EQ(paint.Kept(), c.kept);
            EXPECT_TRUE(RowsHold(paint, paint.KeptRows(), seed));
            HeightPattern(paint, ++seed);
            paint.End();
            EXPECT_TRUE(Shows(paint.Picture(), c.width, c.height, seed));
        }

        // Without keepRows a change of height starts anew.
        ASSERT_TRUE(paint.Begin(30, 44, window));
        EXPECT_EQ(paint.KeptRows(), 0);
        HeightPattern(paint, ++seed);
        paint.End();
        EXPECT_TRUE(Shows(paint.Picture(), 30, 44, seed));

        // A copy held elsewhere: the rows are taken from it, and it keeps its picture.
        const wxBitmap held = paint.Bitmap();
        ASSERT_TRUE(paint.Begin(30, 41, window, true));
        EXPECT_EQ(paint.KeptRows(), 41);
        EXPECT_TRUE(RowsHold(paint, 41, seed));
        HeightPattern(paint, seed + 1);
        paint.End();
        EXPECT_TRUE(Shows(paint.Picture(), 30, 41, seed + 1));
        EXPECT_TRUE(Shows(held, 30, 44, seed)) << "writing changed a copy held elsewhere";
    }
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
}
