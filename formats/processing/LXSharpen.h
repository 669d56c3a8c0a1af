#pragma once
// Sharpening of developed 8-bit pictures: an edge-selective unsharp mask. Where the picture is
// busy the difference to a blurred copy is amplified, where it is quiet the blurred copy is
// taken (a mild noise reduction), in between nothing changes. The blur comes from the first
// channel and the whole pixel is scaled by that channel's change, so colours keep their
// proportions. A median filter can follow for one-sample pictures.

#include <cstdint>
#include <vector>

#include "formats/processing/LXImageViews.h"

// The 3 x 3 blur kernel of a kernel size (2 x radius), weights in 1/256 summing to 256.
struct LXsharpenKernel {
    int centre = 0;
    int edge = 0;
    int corner = 0;
};
LXsharpenKernel SharpenKernel(int kernelSize);

// The picture's first channel and its blurred copy, one byte per pixel, rows width long.
class SharpenBuffers {
public:
    SharpenBuffers() = default;
    ~SharpenBuffers() = default;
    SharpenBuffers(const SharpenBuffers&) = delete;
    SharpenBuffers& operator=(const SharpenBuffers&) = delete;

    // 0; 10 without a picture.
    int Allocate(const LXpixelView& picture);

    std::uint8_t* sourcePlane = nullptr;   // null until allocated
    std::uint8_t* blurredPlane = nullptr;
    int width = 0;
    int height = 0;

private:
    std::vector<std::uint8_t> m_source;
    std::vector<std::uint8_t> m_blurred;
};

// Fills the source plane from the picture and blurs it. 0; 10 no picture; 20 no source plane;
// 30 no blurred plane.
int SharpenMask(SharpenBuffers& buffers, const LXpixelView& picture, int kernelSize);

// Sharpens rows 1 .. height - 2 of the picture in place (gain in percent). Codes as SharpenMask.
int SharpenApply(SharpenBuffers& buffers, LXpixelView& picture, int blurThreshold, int sharpThreshold,
                 int gain);

// Shows the effect in a second image of the picture's size, leaving the picture unchanged.
// 0; 10 no picture; 11 no output; 12 heights differ; 13 widths differ; 14 bits per sample differ;
// 20 no source plane; 30 no blurred plane.
int SharpenCompare(SharpenBuffers& buffers, const LXpixelView& picture, LXpixelView& output,
                   int blurThreshold, int sharpThreshold, int gain);

// Median of the (2r + 1) x (2r + 1) window around every sample of a one-sample 8-bit image; near
// the edges the window is cut (an even count gives the truncated mean of the middle pair).
// 0; 1 the destination is smaller than the source or their samples per pixel differ; 2 r < 0.
int NeighbourhoodFilter(int radius, const LXpixelView& source, LXpixelView& destination);
