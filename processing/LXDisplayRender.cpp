#include "processing/LXDisplayRender.h"

#include <algorithm>
#include <cstring>

#include "processing/LXPreview.h"

namespace {

int Clamp12(int v)
{
    return v < 0 ? 0 : (v > 4095 ? 4095 : v);
}

// The common walk: sites of the visible rectangle in steps of step, each giving a block of
// zoom x zoom output pixels. site(x, y, bgr, grey) computes a site; the blocks are written to
// the buffers asked for and clipped to them. Sites closer than margin to the source's edges
// (whose neighbours would lie outside it) are drawn black instead of read.
template <class Site>
void Walk(const LXsampleView& src, LXdisplayView& out, int orientation, bool colour, bool grey, int margin,
          Site site)
{
    const int step = std::max(src.step, 1);
    const int zoom = std::max(src.zoom, 1);
    if (src.visX1 < src.visX0 || src.visY1 < src.visY0)
        return;
    const int cols = (src.visX1 - src.visX0) / step + 1;
    const int rows = (src.visY1 - src.visY0) / step + 1;
    const std::size_t colourRow = out.ColourRow();
    const std::size_t greyRow = out.GreyRow();
    const int cpb = out.colourPixelBytes;
    colour = colour && out.colour;
    grey = grey && out.grey;

    for (int i = 0; i < rows; ++i) {
        const int y = src.visY0 + i * step;
        for (int j = 0; j < cols; ++j) {
            int bx, by;
            LXOrientBlock(orientation, rows, cols, i, j, bx, by);
            const int ox = bx * zoom, oy = by * zoom;
            if (ox >= out.width || oy >= out.height)
                continue;
            const int x = src.visX0 + j * step;
            std::uint8_t bgr[3] = {0, 0, 0}, g = 0;
            if (x >= margin && y >= margin && x < src.width - margin && y < src.height - margin)
                site(x, y, bgr, g);
            const int w = std::min(zoom, out.width - ox), h = std::min(zoom, out.height - oy);
            if (colour) {
                // The block's first row pixel by pixel, its other rows copies of it.
                std::uint8_t* const first = out.colour + std::size_t(oy) * colourRow + std::size_t(ox) * cpb;
                std::uint8_t* c = first;
                for (int dx = 0; dx < w; ++dx, c += cpb)
                    for (int k = 0; k < cpb; ++k)
                        c[k] = bgr[k];
                for (int dy = 1; dy < h; ++dy)
                    std::memcpy(first + std::size_t(dy) * colourRow, first, std::size_t(w) * cpb);
            }
            if (grey) {
                std::uint8_t* const first = out.grey + std::size_t(oy) * greyRow + ox;
                if (w == 1 && h == 1)
                    *first = g;
                else
                    for (int dy = 0; dy < h; ++dy)
                        std::memset(first + std::size_t(dy) * greyRow, g, std::size_t(w));
            }
        }
    }
}

const std::uint16_t* Frame(const LXsampleView& src)
{
    return src.samples + (src.planeBytes / 2) * std::size_t(std::max(src.plane, 0));
}

} // namespace

int RenderDisplayRgb(const LXsampleView& source, LXdisplayView& output, PMTRS_STX& record,
                     const LXlutBlock& luts, int black)
{
    UpdateUnitMosaic(record);
    if (!source.samples)
        return 0;
    std::int32_t cells[2][2];
    std::memcpy(cells, record.a2ptypeUnitMosaic, sizeof cells);
    const LXMosaicClip clip = LXMosaicClipOf(luts.whiteLevels, black);
    Walk(source, output, source.orientation, true, true, 2, [&](int x, int y, std::uint8_t* bgr, std::uint8_t& g) {
        int rgb[3];
        InterpolateSite(source.samples, source.width, x, y, cells, rgb, black, clip);
        LXColourPath(luts, rgb[0], rgb[1], rgb[2], 0, bgr, g);
    });
    return 0;
}

int RenderDisplayRaw(const LXsampleView& source, LXdisplayView& output, PMTRS_STX& record,
                     const LXlutBlock& luts, int separation, int black)
{
    UpdateUnitMosaic(record);
    if (!source.samples)
        return 0;
    std::int32_t cells[2][2];
    std::memcpy(cells, record.a2ptypeUnitMosaic, sizeof cells);
    const LXMosaicClip clip = LXMosaicClipOf(luts.whiteLevels, black);
    Walk(source, output, source.orientation, false, true, 2, [&](int x, int y, std::uint8_t* bgr, std::uint8_t& g) {
        int rgb[3];
        InterpolateSite(source.samples, source.width, x, y, cells, rgb, black, clip);
        LXColourPath(luts, rgb[0], rgb[1], rgb[2], separation, bgr, g);
    });
    return 0;
}

int RenderDisplayRgbPlain(const LXsampleView& source, LXdisplayView& output, const LXlutBlock& luts, int black)
{
    if (!source.samples)
        return 0;
    Walk(source, output, source.orientation, true, true, 0, [&](int x, int y, std::uint8_t* bgr, std::uint8_t& g) {
        const std::uint16_t* p = source.samples + (std::size_t(y) * source.width + x) * 3;
        LXColourPath(luts, LXPlaneAboveBlack(p[0], black), LXPlaneAboveBlack(p[1], black),
                     LXPlaneAboveBlack(p[2], black), 0, bgr, g);
    });
    return 0;
}

int RenderDisplaySeparation(const LXsampleView& source, LXdisplayView& output, const LXlutBlock& luts,
                            int separation, int black)
{
    if (!source.samples)
        return 0;
    Walk(source, output, source.orientation, false, true, 0, [&](int x, int y, std::uint8_t*, std::uint8_t& g) {
        const std::uint16_t* p = source.samples + (std::size_t(y) * source.width + x) * 3;
        const int r = luts.toneGamma8[LXPlaneAboveBlack(p[0], black)];
        const int gr = luts.toneGamma8[LXPlaneAboveBlack(p[1], black)];
        const int b = luts.toneGamma8[LXPlaneAboveBlack(p[2], black)];
        switch (separation) {
        case 2: g = static_cast<std::uint8_t>(gr); break;
        case 3: g = static_cast<std::uint8_t>(b); break;
        case 4: g = static_cast<std::uint8_t>(0.59 * gr + 0.3 * r + 0.11 * b); break;
        default: g = static_cast<std::uint8_t>(r); break;
        }
    });
    return 0;
}

int RenderDisplayMono(const LXsampleView& source, LXdisplayView& output, const PMTRS_STX& record,
                      const LXlutBlock& luts, int black)
{
    const bool wide = source.bitsPerSample == 16;
    if (source.samplesPerPixel != 1 || (source.bitsPerSample != 8 && !wide) ||
        (wide ? !source.samples : !source.bytes) || source.width <= 0 || source.height <= 0)
        return 1;
    if (!output.grey || output.width <= 0 || output.height <= 0)
        return 1;
    if (source.zoom <= 0 || source.step <= 0 || source.visX0 < 0 || source.visY0 < 0)
        return 1;
    const bool turned = source.orientation == 1 || source.orientation == 2;
    const int outW = turned ? output.height : output.width;
    const int outH = turned ? output.width : output.height;
    const int cols = std::min((std::min(source.width - 1, source.visX1) - source.visX0) / source.step + 1,
                              outW / source.zoom);
    const int rows = std::min((std::min(source.height - 1, source.visY1) - source.visY0) / source.step + 1,
                              outH / source.zoom);
    if (cols <= 0 || rows <= 0)
        return 1;

    std::memset(output.grey, 0, output.greyBytes);
    LXsampleView clipped = source;
    clipped.visX1 = source.visX0 + (cols - 1) * source.step;
    clipped.visY1 = source.visY0 + (rows - 1) * source.step;
    const int diag = record.diagBytes;
    Walk(clipped, output, source.orientation, false, true, 0, [&](int x, int y, std::uint8_t*, std::uint8_t& g) {
        const std::size_t at = std::size_t(y) * source.width + x;
        if (!wide) {
            // 8-bit samples are spread over the 12-bit range of the grey table.
            g = luts.toneGamma8[(source.bytes[at] * 4095 + 127) / 255];
            return;
        }
        const std::uint16_t s = source.samples[at];
        if (diag == 2)
            g = static_cast<std::uint8_t>(s & 0xFF);
        else if (diag == 4)
            g = static_cast<std::uint8_t>((s >> 4) & 0xFF);
        else
            g = luts.toneGamma8[std::clamp<int>(s - black, 0, 4095)];
    });
    return 0;
}

int RenderDisplayZoomed(const LXsampleView& source, LXdisplayView& output, LXdisplayView& overview,
                        const PMTRS_STX& record, const LXlutBlock& luts, int black, bool drawOverview)
{
    if (!overview.grey || !source.samples)
        return 0;
    const std::uint16_t* frame = Frame(source);
    const int orientation = record.siDevelopFlip;
    auto value = [&](std::uint16_t s) { return luts.toneGamma8[Clamp12(int(s) - black)]; };

    Walk(source, output, orientation, false, true, 0, [&](int x, int y, std::uint8_t*, std::uint8_t& g) {
        g = value(frame[std::size_t(y) * source.width + x]);
    });

    const int ow = overview.width, oh = overview.height;  // before the exchange
    if (orientation == 1 || orientation == 2)
        std::swap(overview.width, overview.height);
    overview.cropX1 = overview.width;
    overview.cropY1 = overview.height;
    overview.visX0 = 0;
    overview.visY0 = 0;
    overview.visX1 = overview.width;
    overview.visY1 = overview.height;
    if (!drawOverview || ow <= 0 || oh <= 0)
        return 0;

    const std::size_t capacity = overview.greyBytes;
    overview.greyBytes = std::size_t(overview.width) * overview.height;
    if (overview.greyBytes > capacity) {  // never write past the overview's buffer
        overview.greyBytes = capacity;
        return 0;
    }
    for (int i = 0; i < oh; ++i) {
        const int fy = static_cast<int>(double(i) * source.height / oh);
        for (int j = 0; j < ow; ++j) {
            const int fx = static_cast<int>(double(j) * source.width / ow);
            int bx, by;
            LXOrientBlock(orientation, oh, ow, i, j, bx, by);
            overview.grey[std::size_t(by) * overview.width + bx] = value(frame[std::size_t(fy) * source.width + fx]);
        }
    }
    return 0;
}

int RenderDisplaySampled(LXdisplayView& output, const LXsampleView& source, const PMTRS_STX& record,
                         const LXlutBlock& luts, int black)
{
    if (!output.grey || !source.samples || output.width <= 0 || output.height <= 0)
        return 0;
    const std::uint16_t* frame = Frame(source);
    const int n = std::max(output.sampleStep, 1);
    const int orientation = record.siDevelopFlip;
    const bool turned = orientation == 1 || orientation == 2;
    const int rows = turned ? output.width : output.height;  // before turning
    const int cols = turned ? output.height : output.width;
    const std::size_t greyRow = output.GreyRow();
    for (int r = 0; r < rows; ++r) {
        const int fy = r * n;
        for (int c = 0; c < cols; ++c) {
            const int fx = c * n;
            std::uint8_t g = 0;  // outside the frame: black
            if (fy < source.height && fx < source.width)
                g = luts.toneGamma8[Clamp12(int(frame[std::size_t(fy) * source.width + fx]) - black)];
            int bx, by;
            LXOrientBlock(orientation, rows, cols, r, c, bx, by);
            output.grey[std::size_t(by) * greyRow + bx] = g;
        }
    }
    return 0;
}
