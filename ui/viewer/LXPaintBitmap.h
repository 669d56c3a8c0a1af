#pragma once
// A window's off-screen picture that a render writes pixel by pixel and a paint blits as it is.
// The pixels live in the bitmap's own drawing surface (32 bits a pixel, 0xAARRGGBB with the
// alpha byte set), made like the window's, so a render converts nothing and a paint copies the
// surface to the window unchanged. The pixels stay from one render to the next, so a render may
// move what it drew before instead of drawing it again. Where the toolkit gives no such surface,
// the pixels are kept in memory and turned into a bitmap when the writing ends. GUI thread only.

#include <cstdint>
#include <vector>

#include <wx/bitmap.h>

class wxWindow;

class LXPaintBitmap {
public:
    LXPaintBitmap() = default;
    LXPaintBitmap(const LXPaintBitmap&) = delete;
    LXPaintBitmap& operator=(const LXPaintBitmap&) = delete;
    ~LXPaintBitmap();

    // Opens the pixels of a width x height picture for writing. Those of the last picture stay
    // when its size is the same and no copy of the bitmap is held elsewhere (Kept); otherwise
    // the pixels are new and hold nothing yet, except with keepRows when only the height
    // changed: then the rows both pictures have hold the last picture's pixels (KeptRows), so
    // a pane made shorter or taller (a bar shown or hidden below it) need not be drawn anew.
    // With keepRows the bitmap stays when the new height is within its rows: it is then taller
    // than the picture (Bitmap), and a blit at the window's origin shows the picture.
    // window: where the picture will be blitted, or null. False for an empty size.
    bool Begin(int width, int height, wxWindow* window, bool keepRows = false);
    // The pixels of the last picture are still there (valid between Begin and End).
    bool Kept() const { return m_kept; }
    // The rows from the top that hold the last picture's pixels: all of them when Kept, the
    // rows of both pictures after a change of height alone with keepRows, else 0.
    int KeptRows() const { return m_keptRows; }
    std::uint32_t* Row(int y) { return m_pixels + static_cast<std::size_t>(y) * m_rowPixels; }
    std::size_t RowPixels() const { return m_rowPixels; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The writing is done: the bitmap shows the pixels. Drawing on the bitmap with a device
    // context is for after End only.
    void End();

    // The bitmap whose upper Height() rows are the picture (the rows past them are not part of
    // it), for a blit to the window and drawing with a device context.
    const wxBitmap& Bitmap() const { return m_bitmap; }
    wxBitmap& Bitmap() { return m_bitmap; }
    // The picture alone, Width() x Height(): the bitmap, or a copy of its upper rows when it is
    // taller.
    wxBitmap Picture() const;

    static constexpr std::uint32_t Rgb(unsigned red, unsigned green, unsigned blue)
    {
        return 0xFF000000u | (red << 16) | (green << 8) | blue;
    }

private:
    // The bitmap's surface, when it has one this class can write and it is width x height
    // (null otherwise).
    static void* Surface(wxBitmap& bitmap, int width, int height);
    // Copies the rows the new picture shares with the last one (lastHeight rows of the same
    // width: the upper rows of last, lastCapacity rows high, or the pixels this class kept in
    // memory for it) into the new one; their count, 0 when the last picture's pixels cannot be
    // read.
    int CarryRows(wxBitmap& last, const std::vector<std::uint32_t>& lastMemory, int lastHeight,
                  int lastCapacity);

    wxBitmap m_bitmap;
    std::vector<std::uint32_t> m_memory;  // the pixels where there is no surface to write
    std::uint32_t* m_pixels = nullptr;
    std::size_t m_rowPixels = 0;
    int m_width = 0, m_height = 0;
    int m_capacity = 0;  // the bitmap's rows: the picture's height or more
    bool m_kept = false;
    int m_keptRows = 0;
    void* m_open = nullptr;  // the surface being written, between Begin and End
};
