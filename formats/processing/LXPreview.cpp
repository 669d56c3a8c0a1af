#include "formats/processing/LXPreview.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/processing/LXDevelopRows.h"
#include "ground/records/LXWorkers.h"

int UpdateUnitMosaic(PMTRS_STX& record)
{
    if (record.siCameraMono) {
        std::memset(record.a2ptypeUnitMosaic, 0, sizeof record.a2ptypeUnitMosaic);
        return 0;
    }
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
    return (record.siCameraMono != 0 || record.diagBytes != 0) && !IsTripleShot(record);
}

bool IsThumbnailMono(const PMTRS_STX& record)
{
    return (record.siCameraMono != 0 || record.diagBytes != 0 || record.siDevelopMono != 0) &&
           !IsTripleShot(record);
}

LXpreviewGrid PreviewGrid(int width, int height, int step)
{
    LXpreviewGrid g;
    step = std::max(step, 1);
    g.border = step >= 4 ? step / 2 : 2;
    g.width = std::max(0, (width - 2 * g.border + step - 1) / step);
    g.height = std::max(0, (height - 2 * g.border + step - 1) / step);
    return g;
}

namespace {

// The colour of quads x quads whole cells of the mosaic (two by two sites each, the top left one
// at x0, y0, both even) above black: the mean of their greens, and red and blue by the ratio of
// their sums to the sums of the greens beside them. red is the place of the red site in a cell
// (0 top left, 1 top right, 2 bottom left, 3 bottom right); blue is across from it, the green in
// its row at red ^ 1 and the green in its column at red ^ 2.
//
// Each site of a cell lies beside the others of its row and of its column, so a cell holds both
// pairings: red with the green of its row and blue with the green of its row, or each with the
// green of its column. On a surface of one colour both give the same ratios. On lines as fine as
// the mosaic they do not: with lines down the columns the two sites of a cell's row lie on a
// bright and a dark line, those of a column on the same one, and only the column's pairing keeps
// a grey line grey. So the ratios are taken in the way the cells change least (the sum of the
// differences between the sites of their rows against that of their columns), and half each way
// (the colours' own means) where neither is clearly smoother. Taken over whole cells, the choice
// rests on every sample of the footprint rather than on the noise about one site. The sites of a
// row or a column are of different colours: they are compared in the white point's balance, in
// which a neutral surface gives every colour the same level, so that the change measured is the
// picture's and not the difference between the channels' responses (which, where bright lines
// clip and dark ones do not, can equal the lines' own and hide them).
//
// What CellsColour needs of each place of a cell (top left, top right, bottom left, bottom
// right): the clip level of the colour there (LXMosaicClip), and the factor that brings that
// colour above black to the white point's balance (4096 = 1).
struct CellPlaces {
    int clip[4];
    int balance[4];
};

void CellsColour(const std::uint16_t* raw, int width, int x0, int y0, int quads, int red, unsigned black,
                 const CellPlaces& places, int rgb[3])
{
    unsigned sum[4] = {0, 0, 0, 0};
    std::int64_t alongRows = 0, downColumns = 0;
    const std::ptrdiff_t row = width;
    const int floor = static_cast<int>(black);
    auto cell = [&](const std::uint16_t* c) {
        const int s[4] = {std::min<int>(c[0], places.clip[0]), std::min<int>(c[1], places.clip[1]),
                          std::min<int>(c[row], places.clip[2]), std::min<int>(c[row + 1], places.clip[3])};
        std::int64_t v[4];
        for (int p = 0; p < 4; ++p) {
            sum[p] += unsigned(s[p]);
            v[p] = std::int64_t(s[p] > floor ? s[p] - floor : 0) * places.balance[p];
        }
        alongRows += std::abs(v[0] - v[1]) + std::abs(v[2] - v[3]);
        downColumns += std::abs(v[0] - v[2]) + std::abs(v[1] - v[3]);
    };
    const std::uint16_t* first = raw + std::size_t(y0) * std::size_t(width) + std::size_t(x0);
    if (quads == 2) {
        cell(first);
        cell(first + 2);
        cell(first + 2 * row);
        cell(first + 2 * row + 2);
    } else {
        for (int qy = 0; qy < quads; ++qy)
            for (int qx = 0; qx < quads; ++qx)
                cell(first + 2 * qy * row + 2 * qx);
    }
    const unsigned n = unsigned(quads * quads);
    // A sum of n samples above black, at most n x 4095 (as at a single site, a frame of more
    // than 12 bits counts as 4095 at most).
    auto above = [n, black](unsigned s) {
        const unsigned floor = n * black, top = n * 4095u;
        s = s > floor ? s - floor : 0u;
        return s < top ? s : top;
    };
    const unsigned r = above(sum[red]), b = above(sum[red ^ 3]);
    const unsigned greenInRow = above(sum[red ^ 1]), greenInColumn = above(sum[red ^ 2]);
    const unsigned greens = greenInRow + greenInColumn;
    // Rounded means of n samples, and of the 2n greens.
    rgb[1] = static_cast<int>((greens + n) / (2 * n));
    // The way whose change is smaller by more than a fifth of the two together. Where neither is,
    // the two pairings agree within the noise, and half of each is the greens' mean: the colours'
    // own means stand.
    const std::int64_t change = alongRows + downColumns;
    const std::int64_t lean = 5 * (alongRows - downColumns);
    if (lean <= change && -lean <= change) {
        rgb[0] = static_cast<int>((r + n / 2) / n);
        rgb[2] = static_cast<int>((b + n / 2) / n);
        return;
    }
    const bool byColumn = lean > change;
    const unsigned besideRed = byColumn ? greenInColumn : greenInRow;
    const unsigned besideBlue = byColumn ? greenInRow : greenInColumn;
    // The colour's mean times the greens' mean over the green beside it; as for a single site, a
    // green below 21 a sample is too dark for a ratio. The products stay below 2^32: r < 2^14 and
    // greens < 2^15.
    auto level = [n, greens](unsigned colour, unsigned beside) {
        if (beside <= 20 * n)
            return static_cast<int>((colour + n / 2) / n);
        const unsigned d = 2 * beside * n;
        return static_cast<int>((colour * greens + d / 2) / d);
    };
    rgb[0] = level(r, besideRed);
    rgb[2] = level(b, besideBlue);
}

// The place of the red site in a cell whose top left site lies on even coordinates, or -1 where
// the unit mosaic is not one red, two greens and one blue with the blue across from the red.
int RedInCell(const std::int32_t cells[2][2])
{
    for (int red = 0; red < 4; ++red)
        if (cells[red >> 1][red & 1] == 0) {
            const int blue = red ^ 3, inRow = red ^ 1, inColumn = red ^ 2;
            const bool greens =
                (cells[inRow >> 1][inRow & 1] == 1 || cells[inRow >> 1][inRow & 1] == 2) &&
                (cells[inColumn >> 1][inColumn & 1] == 1 || cells[inColumn >> 1][inColumn & 1] == 2);
            return cells[blue >> 1][blue & 1] == 3 && greens ? red : -1;
        }
    return -1;
}

} // namespace

LXMosaicClip LXMosaicClipOf(const std::uint16_t whiteLevels[3], int black)
{
    LXMosaicClip clip;
    const int channelOf[4] = {0, 1, 1, 2};
    for (int colour = 0; colour < 4; ++colour)
        clip.level[colour] = std::max(black, 0) + whiteLevels[channelOf[colour]];
    return clip;
}

LXMosaicClip LXMosaicClipOf(const PMTRS_STX& record)
{
    std::uint16_t white[3];
    LXChannelWhiteLevels(record, white);
    return LXMosaicClipOf(white, LXBlackLeftIn(record));
}

int MakePreviewMosaic(const std::uint16_t* raw, int width, int height, PMTRS_STX& record, int step,
                      LXpreview& preview)
{
    UpdateUnitMosaic(record);
    step = std::max(step, 1);
    const LXpreviewGrid grid = PreviewGrid(width, height, step);
    const bool copy = record.siCameraMono != 0 || record.diagBytes != 0;
    preview.width = grid.width;
    preview.height = grid.height;
    preview.channels = IsPreviewMono(record) ? 1 : 3;
    preview.samples.assign(std::size_t(grid.width) * grid.height * preview.channels, 0);
    if (!raw || grid.width == 0 || grid.height == 0)
        return 0;

    std::int32_t cells[2][2];
    std::memcpy(cells, record.a2ptypeUnitMosaic, sizeof cells);
    const int black = LXBlackLeftIn(record);
    auto aboveBlack = [black](int v) { return static_cast<std::uint16_t>(v > black ? v - black : 0); };
    const LXMosaicClip clip = LXMosaicClipOf(record);
    CellPlaces places{};
    int top = 1;
    for (int place = 0; place < 4; ++place) {
        const int colour = cells[place >> 1][place & 1];
        places.clip[place] = colour >= 0 && colour < 4 ? clip.level[colour] : 65535;
        top = std::max(top, places.clip[place] - black);
    }
    // A colour's balance: the largest white level over its own.
    for (int place = 0; place < 4; ++place)
        places.balance[place] = (top * 4096 + (places.clip[place] - black) / 2) / std::max(places.clip[place] - black, 1);
    // A preview pixel stands for step x step sites. One interpolated site alone would show
    // whatever the interpolation made of it: on lines as fine as the mosaic its choice of row or
    // column is decided by noise, and a good share of the sites come out in a false colour
    // (single pixels at full size, whole pixels here). So from step 2 on a pixel is taken from
    // whole cells of the mosaic about its site (CellsColour); at step 1 it is the site itself.
    const int red = RedInCell(cells);
    const int quads = step >= 4 ? 2 : 1;
    const bool byCells = step >= 2 && red >= 0 && width >= 2 * quads && height >= 2 * quads;
    // The first (even) column or row of the cells about a site.
    auto cellsFrom = [quads](int site, int size) {
        return std::clamp(site + 1 - quads, 0, size - 2 * quads) & ~1;
    };
    // The preview's rows are made on the program's workers: each reads the frame about its own
    // sites and writes its own row.
    const int channels = preview.channels;
    const auto previewRow = [&](int py) {
        std::uint16_t* out = preview.samples.data() + std::size_t(py) * grid.width * channels;
        const int y = grid.border + py * step;
        const int y0 = byCells ? cellsFrom(y, height) : 0;
        for (int px = 0; px < grid.width; ++px) {
            const int x = grid.border + px * step;
            if (copy) {
                const std::uint16_t s = aboveBlack(raw[std::size_t(y) * width + x]);
                for (int c = 0; c < channels; ++c)
                    *out++ = s;
            } else {
                int rgb[3];
                if (byCells)
                    CellsColour(raw, width, cellsFrom(x, width), y0, quads, red, unsigned(black), places, rgb);
                else
                    InterpolateSite(raw, width, x, y, cells, rgb, black, clip);
                for (const int v : rgb)
                    *out++ = static_cast<std::uint16_t>(std::min(v, 65535));
            }
        }
    };
    const int runs = std::clamp(grid.height / 8, 1, 4 * LXWorkerThreads(0));
    LXRunOnWorkers(runs, 0, [&](int i) {
        for (int py = grid.height * i / runs; py < grid.height * (i + 1) / runs; ++py)
            previewRow(py);
    });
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
    LXsampleView v;
    v.samples = preview.samples.data();
    v.width = preview.width;
    v.height = preview.height;
    v.samplesPerPixel = preview.channels;
    return v;
}

namespace {

// Where preview row i lands: the display pixel of its site 0, the step from one site to the next
// (each -1, 0 or 1 in x and y), and the sites [first, end) that fall inside the display.
struct RowPlacement {
    int x = 0, y = 0;
    int dx = 0, dy = 0;
    int first = 0, end = 0;
};

// Narrows [first, end) to the sites j whose coordinate o + d j lies in [0, limit).
void ClipSites(int o, int d, int limit, int& first, int& end)
{
    if (d == 0) {
        if (o < 0 || o >= limit)
            end = first;
    } else if (d > 0) {
        first = std::max(first, -o);
        end = std::min(end, limit - o);
    } else {
        first = std::max(first, o - limit + 1);
        end = std::min(end, o + 1);
    }
}

RowPlacement PlaceRow(int orientation, int rows, int cols, int i, int width, int height)
{
    RowPlacement p;
    int x1, y1;
    LXOrientBlock(orientation, rows, cols, i, 0, p.x, p.y);
    LXOrientBlock(orientation, rows, cols, i, 1, x1, y1);
    p.dx = x1 - p.x;
    p.dy = y1 - p.y;
    p.first = 0;
    p.end = cols;
    ClipSites(p.x, p.dx, width, p.first, p.end);
    ClipSites(p.y, p.dy, height, p.first, p.end);
    if (p.end < p.first)
        p.end = p.first;
    return p;
}

// DevelopPreviewRows with the plan of the block's rows.
void DevelopRows(LXdisplayView& display, const LXsampleView& preview, int orientation, const PMTRS_STX& record,
                 const LXlutBlock& luts, const LXcolourRows& plan, int separation, int firstRow, int endRow)
{
    if (!preview.samples || preview.width <= 0 || preview.height <= 0)
        return;
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, preview.height);
    const int diagnostic = record.diagBytes;
    const bool colour = !(diagnostic != 0 || IsPreviewMono(record) || preview.samplesPerPixel < 3);
    const int channels = preview.samplesPerPixel >= 3 ? 3 : 1;
    const std::ptrdiff_t colourRow = static_cast<std::ptrdiff_t>(display.ColourRow());
    const std::ptrdiff_t greyRow = static_cast<std::ptrdiff_t>(display.GreyRow());
    const int cpb = display.colourPixelBytes;
    const int greySource = separation >= 1 && separation <= 3 ? separation - 1 : 3;

    // One row's bytes before they are turned into place.
    std::vector<std::uint8_t> rowBgr(std::size_t(preview.width) * 3), rowGrey(std::size_t(preview.width));
    for (int i = firstRow; i < endRow; ++i) {
        const RowPlacement p = PlaceRow(orientation, preview.height, preview.width, i, display.width, display.height);
        const int n = p.end - p.first;
        if (n <= 0)
            continue;
        const std::uint16_t* s = preview.samples + (std::size_t(i) * preview.width + p.first) * channels;
        std::uint8_t* bgr = rowBgr.data();
        std::uint8_t* grey = rowGrey.data();
        if (colour) {
            LXColourRow(luts, plan, s, n, bgr, grey, greySource);
        } else {
            for (int j = 0; j < n; ++j) {
                const std::uint16_t v = s[std::size_t(j) * channels];
                std::uint8_t b;
                if (diagnostic != 0)
                    b = static_cast<std::uint8_t>(diagnostic == 4 ? (v >> 4) & 0xFF : v & 0xFF);
                else
                    b = luts.toneGamma8[std::min<int>(v, 4095)];
                bgr[3 * j] = bgr[3 * j + 1] = bgr[3 * j + 2] = grey[j] = b;
            }
        }

        const int x = p.x + p.dx * p.first, y = p.y + p.dy * p.first;
        if (display.colour) {
            std::uint8_t* c = display.colour + y * colourRow + std::ptrdiff_t(x) * cpb;
            const std::ptrdiff_t step = p.dx * cpb + p.dy * colourRow;
            if (step == 3 && cpb == 3) {
                std::memcpy(c, bgr, std::size_t(n) * 3);
            } else {
                const int bytes = std::min(cpb, 3);
                for (int j = 0; j < n; ++j, c += step)
                    for (int k = 0; k < bytes; ++k)
                        c[k] = bgr[3 * j + k];
            }
        }
        if (display.grey) {
            std::uint8_t* g = display.grey + y * greyRow + x;
            const std::ptrdiff_t step = p.dx + p.dy * greyRow;
            if (step == 1) {
                std::memcpy(g, grey, std::size_t(n));
            } else {
                for (int j = 0; j < n; ++j, g += step)
                    *g = grey[j];
            }
        }
    }
}

} // namespace

void DevelopPreviewRows(LXdisplayView& display, const LXsampleView& preview, int orientation,
                        const PMTRS_STX& record, const LXlutBlock& luts, int separation, int firstRow,
                        int endRow)
{
    DevelopRows(display, preview, orientation, record, luts, LXPlanColourRows(luts), separation, firstRow, endRow);
}

void DevelopPreviewWith(LXdisplayView& display, const LXsampleView& preview, int orientation,
                        const PMTRS_STX& record, const LXlutBlock& luts, int separation, const LXrowRunner& runner)
{
    if (!preview.samples || preview.width <= 0 || preview.height <= 0)
        return;
    // Bands of a few rows, so that a worker late to start finds the work taken by the others.
    constexpr int kBandRows = 16;
    const LXcolourRows plan = LXPlanColourRows(luts);
    const int bands = (preview.height + kBandRows - 1) / kBandRows;
    auto band = [&](int b) {
        DevelopRows(display, preview, orientation, record, luts, plan, separation, b * kBandRows,
                    (b + 1) * kBandRows);
    };
    if (runner && bands > 1)
        runner(bands, band);
    else
        DevelopRows(display, preview, orientation, record, luts, plan, separation, 0, preview.height);
}

int DevelopPreview(LXdisplayView& display, const LXsampleView& preview, int orientation,
                   const PMTRS_STX& record, LXlutBlock& luts, int separation)
{
    if (BuildDevelopLuts(&record, &luts) != 0)
        return -1;
    DevelopPreviewWith(display, preview, orientation, record, luts, separation);
    return 0;
}

int MakeThumbnail(const LXdisplayView& display, int reducedWidth, int reducedHeight, bool mono, int side,
                  LXthumbnail& thumb)
{
    const std::uint8_t* source = mono ? display.grey : display.colour;
    if (!source || side < 6 || reducedWidth <= 0 || reducedHeight <= 0)
        return -1;
    const int c = side;
    const int k = (std::max(reducedWidth, reducedHeight) - 1 + c) / c;
    thumb.width = reducedWidth / k;
    thumb.height = reducedHeight / k;
    thumb.pixels.assign(std::size_t(c) * c * 3, 225);

    const int step = reducedHeight > reducedWidth ? (thumb.height > 0 ? reducedHeight / thumb.height : 1)
                                                  : (thumb.width > 0 ? reducedWidth / thumb.width : 1);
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
        const int last = e == 2 ? c - 1 : c - 3 + e;
        for (int x = 0; x <= last; ++x)
            put(x, c - 3 + e, low[e]);
    }
    return 0;
}
