#pragma once
// Plain views of image buffers for the pixel work of this folder (renders, previews, thumbnails,
// sharpening). A view names a buffer and its geometry; it owns nothing. The image records of the
// program fill views of their buffers, so the pixel work does not depend on how a record stores
// them and can be tested on plain buffers.

#include <cstddef>
#include <cstdint>

// Samples to render or sample from: 12-bit values in 16-bit words (one or three per pixel), or
// 8-bit samples, with the viewing fields the view sets before each render.
struct LXsampleView {
    const std::uint16_t* samples = nullptr;  // 16-bit samples, rows without padding
    const std::uint8_t* bytes = nullptr;     // 8-bit samples (monochrome renders only)
    int width = 0;
    int height = 0;
    int samplesPerPixel = 1;
    int bitsPerSample = 16;
    // Visible rectangle (inclusive), sampling step, enlargement and orientation code.
    int visX0 = 0, visY0 = 0, visX1 = -1, visY1 = -1;
    int step = 1;
    int zoom = 1;
    int orientation = 0;
    // Live frames: the frame shown among several held one after another, and a frame's size.
    int plane = 0;
    std::size_t planeBytes = 0;
};

// Display buffers: a 24-bit buffer (blue, green, red) and an 8-bit grey buffer, both top-down.
// Row lengths are colourBytes / height and greyBytes / height.
struct LXdisplayView {
    std::uint8_t* colour = nullptr;
    std::size_t colourBytes = 0;
    int colourPixelBytes = 3;  // 1 for the display image of a grey picture
    std::uint8_t* grey = nullptr;
    std::size_t greyBytes = 0;
    int width = 0;
    int height = 0;
    int sampleStep = 1;  // live view fitted to the window: every n-th sample
    // Crop end and visible rectangle, rewritten where a render resets them.
    int cropX1 = 0, cropY1 = 0;
    int visX0 = 0, visY0 = 0, visX1 = 0, visY1 = 0;

    std::size_t ColourRow() const { return height > 0 ? colourBytes / height : 0; }
    std::size_t GreyRow() const { return height > 0 ? greyBytes / height : 0; }
};

// 8-bit pixels for sharpening: one byte per pixel or three (blue, green, red).
struct LXpixelView {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::size_t rowBytes = 0;
    int bytesPerPixel = 1;
};

// Where the block of a rendered site lands: sites (row i, column j) of a grid of rows x cols,
// turned by an orientation code (1 a quarter turn counter-clockwise, 2 clockwise, 4 a half turn,
// any other value unturned). Gives the block column and row.
inline void LXOrientBlock(int orientation, int rows, int cols, int i, int j, int& bx, int& by)
{
    switch (orientation) {
    case 1:  // top edge becomes the left edge
        bx = i;
        by = cols - 1 - j;
        break;
    case 2:  // top edge becomes the right edge
        bx = rows - 1 - i;
        by = j;
        break;
    case 4:
        bx = cols - 1 - j;
        by = rows - 1 - i;
        break;
    default:
        bx = j;
        by = i;
        break;
    }
}
