// The raw-frame developers: colour (8 and 16 bits) and grey from mosaic frames, three-shot
// frames, monochrome cameras and the diagnostic byte view, with the helpers the per-picture
// step calls before developing (unit mosaic, default good areas, the settings comparison).
//
// The demosaic of one site and the colour path are those of the previews (InterpolateSite,
// LXColorPixel, LXToneScale): the black level the samples still hold (LXBlackLeftIn) is taken
// off, and samples above 4095 count as 4095.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "engine/develop/LXDevelop.h"
#include "ground/records/LXPictureBuffer.h"
#include "ground/records/LXWorkers.h"
#include "formats/processing/LXHueSectors.h"
#include "formats/processing/LXImageViews.h"
#include "formats/processing/LXPreview.h"

namespace {

// Runs work(begin, end) over [0, rows) in blocks, on up to `threads` threads (0: all
// processors; the program's workers and the caller), handing the blocks out top first. Each row
// is done exactly once; the blocks are independent. `finished`, when given, hears the count of
// rows complete from the top each time it grows, one call at a time.
template <class Work> void ForRowBlocks(int rows, int threads, LXdevelopedRows* finished, Work&& work)
{
    constexpr int kBlock = 16;
    const int blocks = (rows + kBlock - 1) / kBlock;
    std::mutex lock;
    std::vector<std::uint8_t> done(finished ? static_cast<std::size_t>(blocks) : 0);
    int complete = 0; // blocks done from the top
    LXRunOnWorkers(blocks, threads, [&](int b) {
        work(b * kBlock, std::min(rows, (b + 1) * kBlock));
        if (!finished)
            return;
        std::lock_guard<std::mutex> hold(lock);
        done[static_cast<std::size_t>(b)] = 1;
        const int before = complete;
        while (complete < blocks && done[static_cast<std::size_t>(complete)])
            ++complete;
        if (complete > before)
            finished->Finished(std::min(rows, complete * kBlock));
    });
}

// The area a developer reads and the size it writes (before turning). Rows y0 .. yLast and
// columns x0 .. xLast of the frame are developed; the output is width x height, and its rows
// and columns beyond the developed ones repeat their nearest developed neighbour.
struct Area {
    int x0 = 0, y0 = 0;
    int xLast = 0, yLast = 0;
    int width = 0, height = 0;
};

// The mosaic and three-shot area: rows from max(2, yBeg) up to min(yEnd, rows - 2), columns
// likewise (the three-shot developers include that last column). The output counts one row and
// one column more than the loops reach. False when nothing would be developed.
bool LoopArea(const PMTRS_STX& p, bool lastColumn, Area& a)
{
    a.y0 = std::max<int>(2, p.siYBegGood);
    const int yEnd = std::min<int>(p.siYEndGood, p.siCntPxlsY - 2);
    a.x0 = std::max<int>(2, p.siXBegGood);
    const int xEnd = std::min<int>(p.siXEndGood, p.siCntPxlsX - 2);
    if (yEnd <= a.y0 || (lastColumn ? xEnd < a.x0 : xEnd <= a.x0))
        return false;
    a.yLast = yEnd - 1;
    a.xLast = lastColumn ? xEnd : xEnd - 1;
    a.width = xEnd - a.x0 + 1;
    a.height = yEnd - a.y0 + 1;
    return true;
}

// The whole good area, inclusive, within a frame of rowLength x rows.
bool GoodArea(const PMTRS_STX& p, int rowLength, int rows, Area& a)
{
    a.x0 = p.siXBegGood;
    a.y0 = p.siYBegGood;
    a.xLast = p.siXEndGood;
    a.yLast = p.siYEndGood;
    if (a.x0 < 0 || a.y0 < 0 || a.xLast < a.x0 || a.yLast < a.y0 || a.xLast >= rowLength || a.yLast >= rows)
        return false;
    a.width = a.xLast - a.x0 + 1;
    a.height = a.yLast - a.y0 + 1;
    return true;
}

// True when the source holds a frame of the record's sensor size with spp samples per pixel.
bool FrameFits(const LXimage& source, const PMTRS_STX& p, int spp)
{
    if (!source.m_pixels || p.siCntPxlsX <= 0 || p.siCntPxlsY <= 0)
        return false;
    const std::int64_t need = std::int64_t(p.siCntPxlsX) * p.siCntPxlsY * spp * 2;
    return need <= source.m_pixelBytes;
}

// Gives out a buffer of width x height pixels of pixelBytes bytes. A buffer of exactly that size
// from the picture before is kept: alike pictures of a run develop into the same memory.
int PrepareOut(LXimage& out, int width, int height, int spp, int bytesPerSample, int pixelBytes)
{
    const std::int64_t size = std::int64_t(width) * height * pixelBytes;
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767 || size > INT32_MAX) {
        out.Clear();
        return kLXdevelopGeometryError;
    }
    // The descriptor is a packed record: its fields are read and written by value, never
    // through a reference (a pointer field may lie where no reference to one may point).
    std::uint8_t* const mine = spp == 1 ? out.m_pixels : out.m_colourPixels;
    const std::int32_t mineBytes = spp == 1 ? out.m_pixelBytes : out.m_colourBytes;
    std::uint8_t* buffer = nullptr;
    if (mine && mineBytes == size) {
        buffer = mine;  // kept
        if (spp == 1)
            out.m_pixels = nullptr;
        else
            out.m_colourPixels = nullptr;
    }
    out.Clear();
    if (!buffer)
        buffer = LXNewPictureBuffer(size);
    if (!buffer)
        return kLXmemoryError;
    out.m_samplesPerPixel = static_cast<std::int16_t>(spp);
    out.m_bytesPerSample = static_cast<std::int16_t>(bytesPerSample);
    out.m_bits = static_cast<std::int16_t>(spp * 8 * bytesPerSample);
    out.m_kind = static_cast<std::int16_t>(spp == 3 ? 2 : 1);
    out.m_width = static_cast<std::int16_t>(width);
    out.m_height = static_cast<std::int16_t>(height);
    out.m_cropX = out.m_cropY = 0;
    out.m_cropWidth = out.m_width;
    out.m_cropHeight = out.m_height;
    out.m_orientation = 0;
    if (spp == 1) {
        out.m_pixels = buffer;
        out.m_pixelBytes = static_cast<std::int32_t>(size);
    } else {
        out.m_colourPixels = buffer;
        out.m_colourBytes = static_cast<std::int32_t>(size);
    }
    return 0;
}

bool Quarter(int orientation)
{
    return orientation == 1 || orientation == 2;
}

// Develops every output pixel of the area: pixel(x, y, dst) fills the pixel for frame site
// (x, y) at dst. Output rows and columns past the developed ones take their nearest developed
// site, so every byte of the output is written. Blocks of output rows are handed out top first,
// so that `rows` (when given) hears of them in order whatever the turn.
template <class Pixel>
int DevelopArea(const Area& a, int orientation, int spp, int bytesPerSample, int pixelBytes, LXimage& out,
                int threads, LXdevelopedRows* rows, Pixel&& pixel)
{
    const bool quarter = Quarter(orientation);
    const int outWidth = quarter ? a.height : a.width;
    const int outHeight = quarter ? a.width : a.height;
    if (const int rc = PrepareOut(out, outWidth, outHeight, spp, bytesPerSample, pixelBytes))
        return rc;
    if (rows && !rows->Begin(out))
        rows = nullptr;
    std::uint8_t* base = spp == 1 ? out.m_pixels : out.m_colourPixels;
    const std::size_t rowBytes = std::size_t(outWidth) * pixelBytes;
    const int lastRow = a.yLast - a.y0;
    const int lastColumn = a.xLast - a.x0;
    auto siteY = [&](int i) { return a.y0 + std::min(i, lastRow); };
    if (!quarter) {
        // Output row oy is area row oy (counted from the bottom for a half turn), its pixels the
        // row's sites from the left (placed from the right for a half turn).
        const bool half = orientation == 4;
        const std::ptrdiff_t step = half ? -pixelBytes : pixelBytes;
        const int developed = std::min(a.width, lastColumn + 1);
        ForRowBlocks(outHeight, threads, rows, [&](int begin, int end) {
            for (int oy = begin; oy < end; ++oy) {
                const int y = siteY(half ? a.height - 1 - oy : oy);
                std::uint8_t* dst =
                    base + std::size_t(oy) * rowBytes + (half ? std::size_t(a.width - 1) * pixelBytes : 0);
                int j = 0;
                for (; j < developed; ++j, dst += step)
                    pixel(a.x0 + j, y, dst);
                for (; j < a.width; ++j, dst += step)
                    pixel(a.x0 + lastColumn, y, dst);
            }
        });
        return 0;
    }
    // A quarter turn: output row oy is area column j (code 1: j counted from the right, its
    // sites placed from the bottom; code 2: j from the left, its sites placed from the top). A
    // block of output rows is a band of columns, walked down the area row by row so that the
    // samples are read along their rows.
    const bool left = orientation == 1;
    ForRowBlocks(outHeight, threads, rows, [&](int begin, int end) {
        for (int i = 0; i < a.height; ++i) {
            const int y = siteY(i);
            const std::size_t ox = std::size_t(left ? i : a.height - 1 - i);
            for (int oy = begin; oy < end; ++oy) {
                const int j = left ? a.width - 1 - oy : oy;
                pixel(a.x0 + std::min(j, lastColumn), y, base + std::size_t(oy) * rowBytes + ox * pixelBytes);
            }
        }
    });
    return 0;
}

inline int Clamp12(int v)
{
    return v > 4095 ? 4095 : v;
}

// The unit mosaic of a record, copied out of the packed record.
struct Cells {
    std::int32_t c[2][2];
    explicit Cells(const PMTRS_STX& p) { std::memcpy(c, p.a2ptypeUnitMosaic, sizeof c); }
};

// The colour path of three camera values: sector transform, tone gain of the luminance.
inline void ColourValues(const LXlutBlock& luts, int r, int g, int b, int v[3])
{
    int o[4];
    LXColorPixel(luts, r, g, b, o);
    v[0] = LXToneScale(luts, o[0], o[3]);
    v[1] = LXToneScale(luts, o[1], o[3]);
    v[2] = LXToneScale(luts, o[2], o[3]);
}

template <bool Sixteen>
inline void PutRgb(const LXlutBlock& luts, const int v[3], std::uint8_t* dst)
{
    if constexpr (Sixteen) {
        const std::uint16_t s[3] = {luts.gamma16[v[0]], luts.gamma16[v[1]], luts.gamma16[v[2]]};
        std::memcpy(dst, s, sizeof s);
    } else {
        dst[0] = luts.gamma8[v[0]];
        dst[1] = luts.gamma8[v[1]];
        dst[2] = luts.gamma8[v[2]];
    }
}

// The mosaic developers: each site's R, G and B interpolated from its neighbours, handed to
// put(rgb, dst) with the place of its output pixel.
template <class Put>
int DevelopMosaic(const LXimage& source, PMTRS_STX& params, const LXlutBlock& luts, int orientation, int spp,
                  int bytesPerSample, int pixelBytes, LXimage& out, int threads, LXdevelopedRows* rows, Put&& put)
{
    LXDevelop::SetMosaicUnit(params);
    Area a;
    if (!FrameFits(source, params, 1) || !LoopArea(params, false, a))
        return kLXdevelopGeometryError;
    const Cells cells(params);
    const std::uint16_t* raw = source.Samples16();
    const int rowLength = params.siCntPxlsX;
    const int black = LXBlackLeftIn(params);
    // Each colour clipped where the colour path clips it, before it is interpolated.
    const LXMosaicClip clip = LXMosaicClipOf(luts.whiteLevels, black);
    return DevelopArea(a, orientation, spp, bytesPerSample, pixelBytes, out, threads, rows,
                       [&](int x, int y, std::uint8_t* dst) {
                           int rgb[3];
                           InterpolateSite(raw, rowLength, x, y, cells.c, rgb, black, clip);
                           put(rgb, dst);
                       });
}

template <bool Sixteen>
int DevelopMosaicColour(const LXimage& source, PMTRS_STX& params, const LXlutBlock& luts, int orientation,
                        bool fourBytes, LXimage& out, int threads, LXdevelopedRows* rows)
{
    const int pixelBytes = Sixteen ? 6 : (fourBytes ? 4 : 3);
    return DevelopMosaic(source, params, luts, orientation, 3, Sixteen ? 2 : 1, pixelBytes, out, threads, rows,
                         [&](const int rgb[3], std::uint8_t* dst) {
                             int v[3];
                             ColourValues(luts, rgb[0], rgb[1], rgb[2], v);
                             PutRgb<Sixteen>(luts, v, dst);
                             if (!Sixteen && fourBytes)
                                 dst[3] = 0;
                         });
}

template <bool Sixteen>
int DevelopThreeShot(const LXimage& source, PMTRS_STX& params, const LXlutBlock& luts, int orientation,
                     LXimage& out, int threads, LXdevelopedRows* rows)
{
    LXDevelop::SetMosaicUnit(params);
    Area a;
    if (!FrameFits(source, params, 3) || !LoopArea(params, true, a))
        return kLXdevelopGeometryError;
    const std::uint16_t* raw = source.Samples16();
    const std::size_t rowLength = std::size_t(params.siCntPxlsX);
    // Planes that no dark frame corrected still hold the sensor's black level, which the colour
    // path must not see (it would come out as a cast on every dark colour).
    const int black = LXBlackLeftIn(params);
    const auto above = [black](std::uint16_t s) { return LXPlaneAboveBlack(s, black); };
    return DevelopArea(a, orientation, 3, Sixteen ? 2 : 1, Sixteen ? 6 : 3, out, threads, rows,
                       [&](int x, int y, std::uint8_t* dst) {
                           const std::uint16_t* s = raw + (std::size_t(y) * rowLength + std::size_t(x)) * 3;
                           int v[3];
                           ColourValues(luts, above(s[0]), above(s[1]), above(s[2]), v);
                           PutRgb<Sixteen>(luts, v, dst);
                       });
}

inline void PutGrey(const LXlutBlock& luts, int index, bool sixteen, std::uint8_t* dst)
{
    if (sixteen) {
        const std::uint16_t s = luts.toneGamma16[index];
        std::memcpy(dst, &s, 2);
    } else {
        dst[0] = luts.toneGamma8[index];
    }
}

}  // namespace

int LXDevelop::SetMosaicUnit(PMTRS_STX& params)
{
    return UpdateUnitMosaic(params);
}

void LXDevelop::SetDefaultGoodArea(PMTRS_STX& params, const LXheader& header)
{
    if (params.siCntPxlsX == 0)
        params.siCntPxlsX = header.m_width;
    if (params.siCntPxlsY == 0)
        params.siCntPxlsY = header.m_height;
    struct Known {
        std::int16_t width, height, xBeg, yBeg, xEnd, yEnd;
    };
    static const Known kKnown[] = {
        {2048, 2048, 11, 9, 2042, 2041}, {2392, 1722, 2, 2, 2391, 1721}, {2392, 2048, 2, 2, 2391, 2043},
        {3072, 2048, 4, 1, 3071, 2043},  {4008, 2672, 2, 2, 4007, 2671}, {4096, 4096, 2, 2, 4095, 4095},
        {4096, 5440, 2, 2, 4095, 5439},
    };
    for (const Known& k : kKnown) {
        if (params.siCntPxlsX != k.width || params.siCntPxlsY != k.height)
            continue;
        if (params.siXBegGood == 0)
            params.siXBegGood = k.xBeg;
        if (params.siYBegGood == 0)
            params.siYBegGood = k.yBeg;
        if (params.siXEndGood == 0)
            params.siXEndGood = k.xEnd;
        if (params.siYEndGood == 0)
            params.siYEndGood = k.yEnd;
        return;
    }
}

bool LXDevelop::SameDevelopSettings(const PMTRS_STX& a, const PMTRS_STX& b)
{
    if (a.siXOfstMosaic != b.siXOfstMosaic || a.siYOfstMosaic != b.siYOfstMosaic ||
        a.siLit4095LvlDark != b.siLit4095LvlDark)
        return false;
    // The matrices and the white point are doubles at unaligned places: compared by value, so
    // that a NaN never agrees.
    double ma[21], mb[21];
    std::memcpy(ma, a.a2fdMatRGBmFromRGBf_Basic, 9 * sizeof(double));
    std::memcpy(ma + 9, a.a2fdMatXYZcieFromRGBm, 9 * sizeof(double));
    std::memcpy(ma + 18, a.afdWhtPtResetRGB, 3 * sizeof(double));
    std::memcpy(mb, b.a2fdMatRGBmFromRGBf_Basic, 9 * sizeof(double));
    std::memcpy(mb + 9, b.a2fdMatXYZcieFromRGBm, 9 * sizeof(double));
    std::memcpy(mb + 18, b.afdWhtPtResetRGB, 3 * sizeof(double));
    for (int i = 0; i < 21; ++i)
        if (!(ma[i] == mb[i]))
            return false;
    if (strncmp(a.parName, b.parName, sizeof a.parName) != 0 || strncmp(a.parColor, b.parColor, sizeof a.parColor) != 0)
        return false;
    const double da[3] = {a.parDens, a.parPush, a.parGamma};
    const double db[3] = {b.parDens, b.parPush, b.parGamma};
    for (int i = 0; i < 3; ++i)
        if (!(da[i] == db[i]))
            return false;
    return a.parFactory == b.parFactory;
}

int LXDevelop::DevelopColor8(const LXimage& source, PMTRS_STX& params, const LXlutBlock& luts,
                             int orientation, bool fourBytes, LXimage& out, int threads,
                             LXdevelopedRows* rows)
{
    return DevelopMosaicColour<false>(source, params, luts, orientation, fourBytes, out, threads, rows);
}

int LXDevelop::DevelopColor16(const LXimage& source, PMTRS_STX& params, const LXlutBlock& luts,
                              int orientation, LXimage& out, int threads, LXdevelopedRows* rows)
{
    return DevelopMosaicColour<true>(source, params, luts, orientation, false, out, threads, rows);
}

int LXDevelop::DevelopMonoFromMosaic(const LXimage& source, PMTRS_STX& params, const LXlutBlock& luts,
                                     int orientation, bool sixteen, LXimage& out, int threads,
                                     LXdevelopedRows* rows)
{
    return DevelopMosaic(source, params, luts, orientation, 1, sixteen ? 2 : 1, sixteen ? 2 : 1, out, threads, rows,
                         [&](const int rgb[3], std::uint8_t* dst) {
                             int o[4];
                             LXColorPixel(luts, rgb[0], rgb[1], rgb[2], o);
                             PutGrey(luts, o[3], sixteen, dst);
                         });
}

int LXDevelop::DevelopThreeShot8(const LXimage& source, PMTRS_STX& params, const LXlutBlock& luts,
                                 int orientation, LXimage& out, int threads, LXdevelopedRows* rows)
{
    return DevelopThreeShot<false>(source, params, luts, orientation, out, threads, rows);
}

int LXDevelop::DevelopThreeShot16(const LXimage& source, PMTRS_STX& params, const LXlutBlock& luts,
                                  int orientation, LXimage& out, int threads, LXdevelopedRows* rows)
{
    return DevelopThreeShot<true>(source, params, luts, orientation, out, threads, rows);
}

int LXDevelop::DevelopMonoCamera(const LXimage& source, const PMTRS_STX& params, const LXlutBlock& luts,
                                 int orientation, bool sixteen, LXimage& out, int threads,
                                 LXdevelopedRows* rows)
{
    Area a;
    if (!FrameFits(source, params, 1) || !GoodArea(params, params.siCntPxlsX, params.siCntPxlsY, a))
        return kLXdevelopGeometryError;
    const std::uint16_t* raw = source.Samples16();
    const std::size_t rowLength = std::size_t(params.siCntPxlsX);
    const int black = LXBlackLeftIn(params);
    // Samples above the 12-bit range count as 4095, the top of the tables.
    return DevelopArea(a, orientation, 1, sixteen ? 2 : 1, sixteen ? 2 : 1, out, threads, rows,
                       [&](int x, int y, std::uint8_t* dst) {
                           const int v = Clamp12(raw[std::size_t(y) * rowLength + std::size_t(x)]);
                           PutGrey(luts, v > black ? v - black : 0, sixteen, dst);
                       });
}

int LXDevelop::DevelopDiagnostic(const LXimage& source, const PMTRS_STX* params, int orientation,
                                 LXimage& out, int threads, LXdevelopedRows* rows)
{
    if (!params)
        return 0;
    if (!source.m_pixels || source.m_height <= 0)
        return kLXdevelopGeometryError;
    // The source row length is the picture's byte count divided by its height.
    const int rowLength = source.m_pixelBytes / source.m_height / 2;
    Area a;
    if (!GoodArea(*params, rowLength, source.m_height, a))
        return kLXdevelopGeometryError;
    const std::uint16_t* raw = source.Samples16();
    const int shift = params->diagBytes == 4 ? 4 : 0;
    return DevelopArea(a, orientation, 1, 1, 1, out, threads, rows, [&](int x, int y, std::uint8_t* dst) {
        dst[0] = static_cast<std::uint8_t>(raw[std::size_t(y) * rowLength + std::size_t(x)] >> shift);
    });
}
