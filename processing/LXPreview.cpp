/*
 * Turns a capture into a small 16-bit preview, develops that into 8-bit display buffers and
 * reduces those to a framed square. Both preview makers take their sites from PreviewGrid, so a
 * raw and a three-sample capture of equal size and step give previews of equal size.
 * DevelopPreview reads a preview through the view from PreviewView and fills whichever of the
 * colour and grey buffers exist. MakeThumbnail reads only those buffers, so it has to run after
 * DevelopPreview. The record's mono, diagnostic and three-shot fields decide at each stage whether
 * one channel or three are used.
 */
#include "processing/LXPreview.h"

#include <algorithm>
#include <cstring>

int UpdateUnitMosaic(PMTRS_STX& record)
{
    if (record.siCameraMono) {
        std::memset(record.a2ptypeUnitMosaic, 0, sizeof record.a2ptypeUnitMosaic);
        return 0;
    }
    // The cells are fetched into a local array first, so a failing lookup returns 10 without
    // touching the record.
    std::int32_t cells[2][2];
    if (GetUnitMosaic(record.siXOfstMosaic, record.siYOfstMosaic, cells) != 0)
        return 10;
    std::memcpy(record.a2ptypeUnitMosaic, cells, sizeof cells);
    return 0;
}

bool IsTripleShot(const PMTRS_STX& record)
{
    return record.shotCount == 3 && record.shotTotal == 3 && record.tripleShot != 0;
}

bool IsPreviewMono(const PMTRS_STX& record)
{
    // A three-shot picture counts as colour even when siCameraMono or diagBytes is set.
    return (record.siCameraMono != 0 || record.diagBytes != 0) && !IsTripleShot(record);
}

// Unlike IsPreviewMono this also honours siDevelopMono, so a picture with a three-channel preview
// can still get a grey thumbnail.
bool IsThumbnailMono(const PMTRS_STX& record)
{
    return (record.siCameraMono != 0 || record.diagBytes != 0 || record.siDevelopMono != 0) &&
           !IsTripleShot(record);
}

LXpreviewGrid PreviewGrid(int width, int height, int step)
{
    LXpreviewGrid g;
    step = std::max(step, 1);
    // The border is never below 2 because InterpolateSite reads two samples to each side. From
    // step 4 on, half a step centres the sites in their blocks.
    g.border = step >= 4 ? step / 2 : 2;
    // Rounded up, yet the last site stays inside the far border: width 100 and step 8 give border
    // 4 and (100 - 8 + 7) / 8 = 12 columns, the last at 4 + 11 * 8 = 92, below 96. Captures too
    // small for the borders give 0.
    g.width = std::max(0, (width - 2 * g.border + step - 1) / step);
    g.height = std::max(0, (height - 2 * g.border + step - 1) / step);
    return g;
}

int MakePreviewMosaic(const std::uint16_t* raw, int width, int height, PMTRS_STX& record, int step,
                      LXpreview& preview)
{
    // Must come before the cells are copied out of the record below.
    UpdateUnitMosaic(record);
    step = std::max(step, 1);
    const LXpreviewGrid grid = PreviewGrid(width, height, step);
    // Not the same test as IsPreviewMono: a three-shot record with siCameraMono set is copied, not
    // interpolated, but has three channels, so the one sample is repeated in each.
    const bool copy = record.siCameraMono != 0 || record.diagBytes != 0;
    preview.width = grid.width;
    preview.height = grid.height;
    preview.channels = IsPreviewMono(record) ? 1 : 3;
    preview.samples.assign(std::size_t(grid.width) * grid.height * preview.channels, 0);
    // A null capture still yields a preview of the right size, filled with zeros, and counts as
    // success.
    if (!raw || grid.width == 0 || grid.height == 0)
        return 0;

    std::int32_t cells[2][2];
    std::memcpy(cells, record.a2ptypeUnitMosaic, sizeof cells);
    const int black = LXBlackLeftIn(record);
    auto aboveBlack = [black](int v) { return static_cast<std::uint16_t>(v > black ? v - black : 0); };
    std::uint16_t* out = preview.samples.data();
    for (int py = 0; py < grid.height; ++py) {
        const int y = grid.border + py * step;
        for (int px = 0; px < grid.width; ++px) {
            const int x = grid.border + px * step;
            if (copy) {
                const std::uint16_t s = aboveBlack(raw[std::size_t(y) * width + x]);
                for (int c = 0; c < preview.channels; ++c)
                    *out++ = s;
            } else {
                int rgb[3];
                InterpolateSite(raw, width, x, y, cells, rgb, black);
                for (const int v : rgb)
                    *out++ = static_cast<std::uint16_t>(std::min(v, 65535));
            }
        }
    }
    return 0;
}

int MakePreviewRgb(const std::uint16_t* rgb, int width, int height, int step, LXpreview& preview)
{
    step = std::max(step, 1);
    const LXpreviewGrid grid = PreviewGrid(width, height, step);
    preview.width = grid.width;
    preview.height = grid.height;
    preview.channels = 3;
    preview.samples.assign(std::size_t(grid.width) * grid.height * 3, 0);
    if (!rgb)
        return 0;
    std::uint16_t* out = preview.samples.data();
    for (int py = 0; py < grid.height; ++py) {
        const int y = grid.border + py * step;
        for (int px = 0; px < grid.width; ++px) {
            // Nothing is interpolated here; the border only keeps the sites the same as in the
            // mosaic preview.
            const std::uint16_t* p = rgb + (std::size_t(y) * width + grid.border + px * step) * 3;
            *out++ = p[0];
            *out++ = p[1];
            *out++ = p[2];
        }
    }
    return 0;
}

LXsampleView PreviewView(const LXpreview& preview)
{
    // The view borrows the preview's sample storage, so the preview must outlive it and must not
    // be refilled while the view is in use.
    LXsampleView v;
    v.samples = preview.samples.data();
    v.width = preview.width;
    v.height = preview.height;
    v.samplesPerPixel = preview.channels;
    return v;
}

int DevelopPreview(LXdisplayView& display, const LXsampleView& preview, int orientation,
                   const PMTRS_STX& record, LXlutBlock& luts, int separation)
{
    // Done before the empty check, so the caller gets its luts even when there is no preview to
    // draw.
    if (BuildDevelopLuts(&record, &luts) != 0)
        return -1;
    if (!preview.samples || preview.width <= 0 || preview.height <= 0)
        return 0;

    const bool diagnostic = record.diagBytes != 0;
    const bool mono = IsPreviewMono(record);
    const int channels = preview.samplesPerPixel >= 3 ? 3 : 1;
    const std::size_t colourRow = display.ColourRow();
    const std::size_t greyRow = display.GreyRow();
    const int cpb = display.colourPixelBytes;

    for (int i = 0; i < preview.height; ++i) {
        const std::uint16_t* row = preview.samples + std::size_t(i) * preview.width * channels;
        for (int j = 0; j < preview.width; ++j) {
            int ox, oy;
            LXOrientBlock(orientation, preview.height, preview.width, i, j, ox, oy);
            if (ox < 0 || oy < 0 || ox >= display.width || oy >= display.height)
                continue;  // never write outside the display buffers
            const std::uint16_t* s = row + std::size_t(j) * channels;
            std::uint8_t bgr[3], grey;
            if (diagnostic || mono || channels == 1) {
                std::uint8_t v;
                // Diagnostic wins over mono and bypasses the tone table. With diagBytes 4 a sample
                // of 0xABC shows as 0xAB, otherwise as 0xBC.
                if (diagnostic)
                    v = static_cast<std::uint8_t>(record.diagBytes == 4 ? (s[0] >> 4) & 0xFF : s[0] & 0xFF);
                else
                    v = luts.toneGamma8[std::min<int>(s[0], 4095)];
                bgr[0] = bgr[1] = bgr[2] = grey = v;
            } else {
                LXColourPath(luts, s[0], s[1], s[2], separation, bgr, grey);
            }
            if (display.colour) {
                std::uint8_t* c = display.colour + std::size_t(oy) * colourRow + std::size_t(ox) * cpb;
                for (int k = 0; k < cpb; ++k)
                    c[k] = bgr[k];
            }
            if (display.grey)
                display.grey[std::size_t(oy) * greyRow + ox] = grey;
        }
    }
    return 0;
}

int MakeThumbnail(const LXdisplayView& display, int reducedWidth, int reducedHeight, bool mono, int side,
                  LXthumbnail& thumb)
{
    const std::uint8_t* source = mono ? display.grey : display.colour;
    // The frame takes 3 pixels on each edge, hence the smallest side of 6.
    if (!source || side < 6 || reducedWidth <= 0 || reducedHeight <= 0)
        return -1;
    const int c = side;
    // The reduction is rounded up so the longer side fits the square: 1000 x 750 with side 128
    // gives k = 1127 / 128 = 8 and a picture of 125 x 93.
    const int k = (std::max(reducedWidth, reducedHeight) - 1 + c) / c;
    thumb.width = reducedWidth / k;
    thumb.height = reducedHeight / k;
    thumb.pixels.assign(std::size_t(c) * c * 3, 225);

    // Taken again from the longer side, because k can be too small to span it after rounding: 100
    // pixels with side 6 give k = 17 and 5 pixels, which need a step of 20. The same step serves
    // both directions.
    const int step = reducedHeight > reducedWidth ? (thumb.height > 0 ? reducedHeight / thumb.height : 1)
                                                  : (thumb.width > 0 ? reducedWidth / thumb.width : 1);
    // Centres the picture; 125 x 93 in a square of 128 starts at 1, 17, and the rest keeps the
    // background value 225.
    const int x0 = std::max(0, (c - thumb.width) / 2);
    const int y0 = std::max(0, (c - thumb.height) / 2);
    const int bpp = mono ? 1 : 3;
    const std::size_t rowBytes = mono ? display.GreyRow() : display.ColourRow();
    const int srcBpp = mono ? 1 : display.colourPixelBytes;
    for (int y = 0; y < thumb.height && y0 + y < c; ++y) {
        const int sy = y * step;
        if (sy >= display.height)
            break;
        for (int x = 0; x < thumb.width && x0 + x < c; ++x) {
            const int sx = x * step;
            if (sx >= display.width)
                break;
            const std::uint8_t* p = source + std::size_t(sy) * rowBytes + std::size_t(sx) * srcBpp;
            std::uint8_t* q = thumb.pixels.data() + (std::size_t(y0 + y) * c + x0 + x) * bpp;
            // A one-byte source pixel is repeated into each byte of the target.
            for (int b = 0; b < bpp; ++b)
                q[b] = p[srcBpp == 1 ? 0 : b];
        }
    }

    // The bevelled frame.
    auto put = [&](int x, int y, std::uint8_t v) {
        std::uint8_t* q = thumb.pixels.data() + (std::size_t(y) * c + x) * bpp;
        for (int b = 0; b < bpp; ++b)
            q[b] = v;
    };
    // Shades from the outer edge inwards for the top and left edges; low runs from the inside
    // outwards for the right and bottom ones. The frame is drawn last and covers picture pixels
    // beneath it.
    const std::uint8_t top[3] = {255, 250, 240};
    const std::uint8_t low[3] = {192, 96, 80};
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < c; ++x)
            put(x, r, top[r]);
    for (int y = 0; y < c; ++y)
        for (int e = 0; e < 3; ++e) {
            put(e, y, top[e]);
            put(c - 3 + e, y, low[e]);
        }
    for (int e = 0; e < 3; ++e) {
        // Each bottom row stops at the right-hand column of its own shade, so the lower right
        // corner is mitred: the row at c - 3 ends at column c - 3 and leaves the two darker
        // columns standing.
        const int last = e == 2 ? c - 1 : c - 3 + e;
        for (int x = 0; x <= last; ++x)
            put(x, c - 3 + e, low[e]);
    }
    return 0;
}
