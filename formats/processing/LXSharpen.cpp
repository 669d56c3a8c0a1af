/*
 * Sharpens busy areas and softens quiet ones by comparing a picture with a blurred copy of its
 * first channel, and offers a separate median filter. The calls build on each other: Allocate
 * sizes the planes, SharpenMask fills them from the picture, and SharpenApply or SharpenCompare
 * read them to find a target for each pixel. Those two take the original value from the source
 * plane, so the mask must be made anew whenever the picture changes. NeighbourhoodFilter uses none
 * of these planes.
 */
#include "formats/processing/LXSharpen.h"

#include <algorithm>
#include <cstdlib>

// Derives the weights in integers, then corrects the rounding until they sum to 256. For a = 3,
// corner is 8 and edge and centre start at 51 - 6 = 45, a sum of 257. One step down makes both 44
// and the sum 252; the missing 4 then raise edge to 45, which gives 32 + 180 + 44 = 256.
LXsharpenKernel SharpenKernel(int a)
{
    LXsharpenKernel k;
    k.corner = a * 256 / 90;
    const int g = a * 1024 / 450;
    k.edge = 51 - g;
    k.centre = k.edge;
    while (4 * k.corner + 4 * k.edge + k.centre > 256) {
        --k.centre;
        --k.edge;
    }
    while (4 * k.corner + 4 * k.edge + k.centre < 256) {
        const int r = 256 - 4 * k.corner - 4 * k.edge;
        // The difference is what the sum still lacks. Less than 4 goes to the centre and ends the
        // loop; otherwise edge grows by one, which adds 4 because it is used four times.
        if (r - k.centre < 4)
            k.centre = r;
        else
            ++k.edge;
    }
    return k;
}

int SharpenBuffers::Allocate(const LXpixelView& picture)
{
    if (!picture.data || picture.width <= 0 || picture.height <= 0)
        return 10;
    width = picture.width;
    height = picture.height;
    m_source.assign(std::size_t(width) * height, 0);
    m_blurred.assign(std::size_t(width) * height, 0);
    // Taken again after each assign, since resizing a vector may move its storage and leave the
    // old pointers dangling.
    sourcePlane = m_source.data();
    blurredPlane = m_blurred.data();
    return 0;
}

namespace {

int CheckPlanes(const SharpenBuffers& buffers, const LXpixelView& picture)
{
    if (!picture.data || picture.width <= 0 || picture.height <= 0)
        return 10;
    // Planes made for another size count as missing: reading them would run past their end.
    const bool fits = buffers.width == picture.width && buffers.height == picture.height;
    if (!buffers.sourcePlane || !fits)
        return 20;
    if (!buffers.blurredPlane)
        return 30;
    return 0;
}

} // namespace

int SharpenMask(SharpenBuffers& buffers, const LXpixelView& picture, int kernelSize)
{
    if (const int code = CheckPlanes(buffers, picture))
        return code;
    const int w = picture.width, h = picture.height;
    const int bpp = std::max(picture.bytesPerPixel, 1);
    std::uint8_t* src = buffers.sourcePlane;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = picture.data + std::size_t(y) * picture.rowBytes;
        // Only the first channel is kept. Packing it without row padding lets the later loops
        // address both planes with the width alone.
        for (int x = 0; x < w; ++x)
            src[std::size_t(y) * w + x] = p[std::size_t(x) * bpp];
    }

    const LXsharpenKernel k = SharpenKernel(kernelSize);
    std::uint8_t* out = buffers.blurredPlane;
    for (int y = 0; y < h; ++y) {
        // Border pixels repeat: row -1 reads row 0 and row h reads row h - 1, and columns do the
        // same, so the weights still sum to 256 at the edges.
        const std::uint8_t* up = src + std::size_t(std::max(y - 1, 0)) * w;
        const std::uint8_t* mid = src + std::size_t(y) * w;
        const std::uint8_t* down = src + std::size_t(std::min(y + 1, h - 1)) * w;
        for (int x = 0; x < w; ++x) {
            const int l = std::max(x - 1, 0), r = std::min(x + 1, w - 1);
            const int sum = k.centre * mid[x] + k.edge * (up[x] + down[x] + mid[l] + mid[r]) +
                            k.corner * (up[l] + up[r] + down[l] + down[r]);
            // Adding 128 rounds to nearest before the division by 256. A flat area of value v
            // gives (256 * v + 128) >> 8 = v, so the blur does not shift its brightness.
            out[std::size_t(y) * w + x] = static_cast<std::uint8_t>((sum + 128) >> 8);
        }
    }
    return 0;
}

namespace {

// Activity and target of the pixel (x, y) of rows 1 .. height - 2.
int Target(const SharpenBuffers& b, int x, int y, int blurThreshold, int sharpThreshold, int q, int round,
           int& o)
{
    const int w = b.width;
    const std::uint8_t* blur = b.blurredPlane;
    o = b.sourcePlane[std::size_t(y) * w + x];
    const int bv = blur[std::size_t(y) * w + x];
    auto at = [&](int dx, int dy) {
        // Clamping matters for a picture one pixel wide, where the x == 0 case below would
        // otherwise read column 1.
        const int xx = std::clamp(x + dx, 0, w - 1);
        return int(blur[std::size_t(y + dy) * w + xx]);
    };
    int a;
    // Activity is the sum of four differences to the diagonal neighbours in the blurred plane. At
    // the left and right border the missing diagonals are replaced by the pixels directly above
    // and below, so the thresholds still face four terms.
    if (x == 0)
        a = std::abs(bv - at(0, -1)) + std::abs(bv - at(1, -1)) + std::abs(bv - at(0, 1)) + std::abs(bv - at(1, 1));
    else if (x == w - 1)
        a = std::abs(bv - at(-1, -1)) + std::abs(bv - at(-1, 1)) + std::abs(bv - at(0, 1)) + std::abs(bv - at(0, -1));
    else
        a = std::abs(bv - at(-1, -1)) + std::abs(bv - at(1, -1)) + std::abs(bv - at(-1, 1)) + std::abs(bv - at(1, 1));
    // Tested first, so the unchanged band exists only while blurThreshold is below sharpThreshold.
    // With o = 100, bv = 90, q = 128 and round = 64 the result is 26944 >> 8 = 105, moving away
    // from the blur.
    if (a >= sharpThreshold)
        return (256 * o - q * (bv - o) + round) >> 8;
    if (a >= blurThreshold)
        return 0;
    return bv;
}

inline std::uint8_t Scale(int t, int v, int o)
{
    // There is no ratio to a first channel of 0, and the division below would fail.
    if (o == 0)
        return 0;
    // Every channel gets the same factor t / o: a target of 105 for an original of 100 turns 200
    // into 210. Results past a byte are clipped.
    const int s = t * v / o;
    return static_cast<std::uint8_t>(s < 0 ? 0 : (s > 255 ? 255 : s));
}

} // namespace

int SharpenApply(SharpenBuffers& buffers, LXpixelView& picture, int blurThreshold, int sharpThreshold, int gain)
{
    if (const int code = CheckPlanes(buffers, picture))
        return code;
    const int w = picture.width, h = picture.height;
    const int bpp = std::max(picture.bytesPerPixel, 1);
    // A gain of 100 gives q = 128, so half the difference to the blur is added.
    const int q = gain * 128 / 100;
    for (int y = 1; y < h - 1; ++y) {
        std::uint8_t* row = picture.data + std::size_t(y) * picture.rowBytes;
        for (int x = 0; x < w; ++x) {
            int o;
            // Target reads only the planes, so pixels already changed in this picture do not
            // influence their neighbours.
            const int t = Target(buffers, x, y, blurThreshold, sharpThreshold, q, 64, o);
            if (t <= 0)
                continue;
            std::uint8_t* p = row + std::size_t(x) * bpp;
            for (int c = 0; c < bpp; ++c)
                p[c] = Scale(t, p[c], o);
        }
    }
    return 0;
}

int SharpenCompare(SharpenBuffers& buffers, const LXpixelView& picture, LXpixelView& output,
                   int blurThreshold, int sharpThreshold, int gain)
{
    if (!picture.data || picture.width <= 0 || picture.height <= 0)
        return 10;
    if (!output.data)
        return 11;
    if (output.height != picture.height)
        return 12;
    if (output.width != picture.width)
        return 13;
    if (output.bytesPerPixel != picture.bytesPerPixel)
        return 14;
    if (const int code = CheckPlanes(buffers, picture))
        return code;
    const int w = picture.width, h = picture.height;
    const int bpp = std::max(picture.bytesPerPixel, 1);
    // A gain of 100 gives q = 256, the whole difference; the rounding term of 128 is half of the
    // divisor 256.
    const int q = gain * 256 / 100;
    for (int y = 1; y < h - 1; ++y) {
        const std::uint8_t* in = picture.data + std::size_t(y) * picture.rowBytes;
        std::uint8_t* out = output.data + std::size_t(y) * output.rowBytes;
        for (int x = 0; x < w; ++x) {
            int o;
            const int t = Target(buffers, x, y, blurThreshold, sharpThreshold, q, 128, o);
            const std::uint8_t* p = in + std::size_t(x) * bpp;
            std::uint8_t* d = out + std::size_t(x) * bpp;
            // Pixels without a positive target are copied, since the output does not start out as
            // a copy of the picture. Its first and last rows are not written.
            for (int c = 0; c < bpp; ++c)
                d[c] = t > 0 && o != 0 ? Scale(t, p[c], o) : p[c];
        }
    }
    return 0;
}

namespace {

inline void Sort3(int& a, int& b, int& c)
{
    if (a > b)
        std::swap(a, b);
    if (b > c)
        std::swap(b, c);
    if (a > b)
        std::swap(a, b);
}

// Median of a window cut to the picture (any radius, any position).
int WindowMedian(const LXpixelView& s, int x, int y, int r, std::vector<int>& scratch)
{
    // The caller's vector is reused so that its storage is not allocated again for each pixel.
    scratch.clear();
    for (int yy = std::max(0, y - r); yy <= std::min(s.height - 1, y + r); ++yy) {
        const std::uint8_t* row = s.data + std::size_t(yy) * s.rowBytes;
        for (int xx = std::max(0, x - r); xx <= std::min(s.width - 1, x + r); ++xx)
            scratch.push_back(row[xx]);
    }
    std::sort(scratch.begin(), scratch.end());
    const std::size_t n = scratch.size();
    if (n % 2 == 1)
        return scratch[n / 2];
    // A corner with r = 1 has four samples: 10, 20, 25 and 40 give (20 + 25) / 2 = 22.
    return (scratch[n / 2 - 1] + scratch[n / 2]) / 2;
}

} // namespace

int NeighbourhoodFilter(int radius, const LXpixelView& source, LXpixelView& destination)
{
    if (radius < 0)
        return 2;
    if (!source.data || !destination.data || destination.width < source.width ||
        destination.height < source.height || destination.bytesPerPixel != source.bytesPerPixel)
        return 1;
    // With r > 0 the two images must not share memory: later windows read source rows whose output
    // is already written.
    const int w = source.width, h = source.height, r = radius;
    std::vector<int> scratch;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* out = destination.data + std::size_t(y) * destination.rowBytes;
        const bool innerRow = y >= r && y < h - r;
        if (r == 1 && innerRow && w >= 3) {
            // Three sorted columns slide along the row; the median of the 3 x 3 window is the
            // median of (largest of the column minima, median of the medians, smallest maxima).
            const std::uint8_t* a = source.data + std::size_t(y - 1) * source.rowBytes;
            const std::uint8_t* b = source.data + std::size_t(y) * source.rowBytes;
            const std::uint8_t* c = source.data + std::size_t(y + 1) * source.rowBytes;
            int lo[3], me[3], hi[3];
            auto column = [&](int x, int k) {
                int p = a[x], q = b[x], s = c[x];
                Sort3(p, q, s);
                lo[k] = p;
                me[k] = q;
                hi[k] = s;
            };
            out[0] = static_cast<std::uint8_t>(WindowMedian(source, 0, y, 1, scratch));
            column(0, 0);
            column(1, 1);
            for (int x = 1; x < w - 1; ++x) {
                // Slot (x + 1) % 3 holds column x - 2, which has just left the window. For columns
                // (1, 2, 9), (3, 4, 5) and (6, 7, 8) the three candidates are 6, 4 and 5, whose
                // median 5 is that of all nine.
                column(x + 1, (x + 1) % 3);
                const int maxLo = std::max({lo[0], lo[1], lo[2]});
                const int minHi = std::min({hi[0], hi[1], hi[2]});
                int m0 = me[0], m1 = me[1], m2 = me[2];
                Sort3(m0, m1, m2);
                int p = maxLo, q = m1, s = minHi;
                Sort3(p, q, s);
                out[x] = static_cast<std::uint8_t>(q);
            }
            out[w - 1] = static_cast<std::uint8_t>(WindowMedian(source, w - 1, y, 1, scratch));
            continue;
        }
        for (int x = 0; x < w; ++x)
            out[x] = static_cast<std::uint8_t>(WindowMedian(source, x, y, r, scratch));
    }
    return 0;
}
