/*
 * Places rectangular sample boxes on an 8-bit Lab picture, averages rectangles of it and converts
 * whole pictures to RGB by table lookup. SetImageSize comes first, since the geometry calls and
 * the conversion refuse to run until it has succeeded once. SetLineSamples and SetGridSamples then
 * check their input, compute box centres with RunPoint and let ComputeBoxes turn them into clipped
 * edges, which GetSamples copies out. AverageLab and LabToAdobeRgb need no geometry, only the
 * image size. LXConvertLabImage wraps the conversion for a picture record and turns result codes
 * into exceptions.
 */
#include "engine/develop/LabSampler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/develop/LXRowBands.h"
#include "engine/develop/LXTryAlloc.h"
#include "formats/files/LXFileError.h"
#include "ground/records/LXPictureRecords.h"

namespace {

// With both sides at most 65535, a pixel count still fits in 32 bits (65535 x 65535 = 4294836225),
// but a byte count at three bytes a pixel does not.
constexpr std::uint32_t kLabMaxSide = 65535;
constexpr std::uint32_t kMaxSamples = 100000;

// Point i of a run of n points from a to b: both ends exact, the points between rounded.
std::uint32_t RunPoint(std::uint32_t a, std::uint32_t b, std::uint32_t i, std::uint32_t n)
{
    // This case also covers n == 1, which would otherwise divide by zero below.
    if (i == 0)
        return a;
    if (i == n - 1)
        return b;
    // Working in double lets a run go downwards, where b - a in unsigned arithmetic would wrap.
    // From 20 to 10 with n = 4, point 1 is 16.67 and becomes 17, point 2 is 13.33 and becomes 13.
    const double v = a + i * (static_cast<double>(b) - a) / (n - 1);
    return static_cast<std::uint32_t>(std::floor(v + 0.5));
}

// Mean of a signed sum clamped to -128..127 and rounded half away from zero.
int RoundedSignedMean(double mean)
{
    mean = std::clamp(mean, -128.0, 127.0);
    // The cast cuts towards zero, so the half is added away from zero: -2.5 becomes -3.0 and gives
    // -3, while 2.4 becomes 2.9 and gives 2. The clamp keeps the result within a signed byte even
    // at the ends, as -128.5 is cut to -128.
    return static_cast<int>(mean >= 0 ? mean + 0.5 : mean - 0.5);
}

}  // namespace

LabSampler::LabSampler() = default;

LabSampler::LabSampler(std::uint32_t width, std::uint32_t height, int& status)
{
    status = SetImageSize(width, height);
}

LabSampler::~LabSampler() = default;

int LabSampler::SetImageSize(std::uint32_t width, std::uint32_t height)
{
    return SetImageSize(width, height, width, height);
}

int LabSampler::SetImageSize(std::uint32_t width, std::uint32_t height, std::uint32_t maxSampleWidth,
                             std::uint32_t maxSampleHeight)
{
    // Codes from 14 up name the offending parameter by position, so 14 is the first parameter and
    // 17 the fourth. ErrorText relies on the same numbering.
    if (width == 0 || width > kLabMaxSide)
        return 14;
    if (height == 0 || height > kLabMaxSide)
        return 15;
    if (maxSampleWidth == 0 || maxSampleWidth > width)
        return 16;
    if (maxSampleHeight == 0 || maxSampleHeight > height)
        return 17;
    // Tables are loaded on the first success only. If loading fails, m_initialised stays 0 and the
    // next call tries again. Later calls with the same size keep the geometry, but another size
    // must drop it because its boxes were clipped to the old edges.
    if (!m_initialised) {
        const int rc = LoadTables();
        if (rc != 0)
            return rc;
    } else if (width != m_width || height != m_height) {
        ReleasePositions();  // the mean arrays stay until the next measurement replaces them
    }
    m_width = width;
    m_height = height;
    m_maxSampleWidth = maxSampleWidth;
    m_maxSampleHeight = maxSampleHeight;
    m_initialised = 1;
    return 0;
}

// Clearing m_geometrySet is what makes GetSamples answer 2 and SampleCount answer 0. m_count,
// m_columns and m_rows keep their values, so they say nothing about whether a geometry exists.
void LabSampler::ReleasePositions()
{
    for (auto* a : {&m_centreX, &m_centreY, &m_left, &m_top, &m_right, &m_bottom})
        a->reset();
    m_geometrySet = 0;
}

// Leaves m_geometrySet at 0 even on success: the new arrays are uninitialised until the caller has
// filled the centres and run ComputeBoxes.
bool LabSampler::AllocatePositions(std::uint32_t count)
{
    ReleasePositions();
    for (auto* a : {&m_centreX, &m_centreY, &m_left, &m_top, &m_right, &m_bottom}) {
        *a = LXTryAllocate<std::uint32_t>(count);
        if (!*a) {
            // Counts and sizes are already those of the new geometry: without its arrays there is
            // no geometry at all, never one that reads past shorter arrays.
            ReleasePositions();
            return false;
        }
    }
    return true;
}

void LabSampler::ComputeBoxes()
{
    // Edges are inclusive, and an even size puts its extra pixel to the right or below. A width of
    // 4 gives hw = 1, so a box centred at 10 covers 9..12.
    const std::uint32_t hw = (m_sampleWidth - 1) / 2;
    const std::uint32_t hh = (m_sampleHeight - 1) / 2;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        // A box near the border is clipped, not shifted, so it can hold fewer pixels than the
        // sample size. Testing cx < hw first keeps the unsigned subtraction from wrapping.
        const std::uint32_t cx = m_centreX[i], cy = m_centreY[i];
        // The sum stays within 32 bits: centres and sizes are at most 65535.
        m_left[i] = cx < hw ? 0 : cx - hw;
        m_right[i] = std::min(cx + (m_sampleWidth - 1 - hw), m_width - 1);
        m_top[i] = cy < hh ? 0 : cy - hh;
        m_bottom[i] = std::min(cy + (m_sampleHeight - 1 - hh), m_height - 1);
    }
}

int LabSampler::SetLineSamples(const std::uint32_t* x, const std::uint32_t* y, std::uint32_t order,
                               std::uint32_t count, std::uint32_t sampleWidth, std::uint32_t sampleHeight)
{
    if (!m_initialised)
        return 1;
    if (!x)
        return 8;
    if (!y)
        return 9;
    for (int k = 0; k < 2; ++k)
        if (!PointInside(x[k], y[k]))
            return 3;
    if (order > 1)
        return 16;
    if (count == 0 || count > kMaxSamples)
        return 17;
    if (sampleWidth == 0 || sampleWidth > m_maxSampleWidth)
        return 18;
    if (sampleHeight == 0 || sampleHeight > m_maxSampleHeight)
        return 19;
    if (x[0] == x[1] && y[0] == y[1])
        return 5;

    // All checks are passed here, and the old geometry is given up from this point: if the
    // allocation below fails, the sampler has none.
    m_count = count;
    const std::uint32_t dx = x[1] > x[0] ? x[1] - x[0] : x[0] - x[1];
    const std::uint32_t dy = y[1] > y[0] ? y[1] - y[0] : y[0] - y[1];
    // The layout only decides where GetSamples marks row starts. A line from (0, 0) to (300, 100)
    // has dx >= dy, so each box starts a row of its own; a steeper line has one row start, at box
    // 0.
    if (dx >= dy) {
        m_columns = 1;
        m_rows = count;
    } else {
        m_columns = count;
        m_rows = 1;
    }
    m_sampleWidth = sampleWidth;
    m_sampleHeight = sampleHeight;
    if (!AllocatePositions(count))
        return 22;

    // order picks the end where numbering begins, and 1 - order is the other end.
    const std::uint32_t sx = x[order], sy = y[order], fx = x[1 - order], fy = y[1 - order];
    // A single box goes to the middle of the line, where RunPoint would have put it on the
    // starting end. Ends 10 and 15 give 12.5, rounded to 13.
    if (count == 1) {
        m_centreX[0] = static_cast<std::uint32_t>(std::floor((static_cast<double>(sx) + fx) * 0.5 + 0.5));
        m_centreY[0] = static_cast<std::uint32_t>(std::floor((static_cast<double>(sy) + fy) * 0.5 + 0.5));
    } else {
        for (std::uint32_t i = 0; i < count; ++i) {
            m_centreX[i] = RunPoint(sx, fx, i, count);
            m_centreY[i] = RunPoint(sy, fy, i, count);
        }
    }
    ComputeBoxes();
    m_geometrySet = 1;
    return 0;
}

int LabSampler::SetGridSamples(const std::uint32_t* x, const std::uint32_t* y, std::uint32_t startCorner,
                               std::uint32_t columns, std::uint32_t rows, std::uint32_t sampleWidth,
                               std::uint32_t sampleHeight)
{
    if (!m_initialised)
        return 1;
    if (!x)
        return 8;
    if (!y)
        return 9;
    for (int k = 0; k < 4; ++k)
        if (!PointInside(x[k], y[k]))
            return 4;
    for (int k = 0; k < 4; ++k)
        if (x[k] == x[(k + 1) % 4] && y[k] == y[(k + 1) % 4])
            return 6;
    // Every corner must turn the same way: with y growing downwards the corners follow each other
    // clockwise around a strictly convex quadrilateral (a positive cross product at each corner).
    for (int j = 0; j < 4; ++j) {
        // Products of two differences can reach about 4.29 billion, hence the 64-bit arithmetic.
        // Corners (0, 0), (100, 0), (100, 50), (0, 50) give 100 x 50 - 0 x 0 = 5000 at the first
        // corner and pass; the same corners in reverse order give negative values and code 6.
        // Three corners in a straight line give 0 and are refused too.
        const std::int64_t ux = std::int64_t(x[(j + 1) % 4]) - x[j], uy = std::int64_t(y[(j + 1) % 4]) - y[j];
        const std::int64_t wx = std::int64_t(x[(j + 2) % 4]) - x[(j + 1) % 4];
        const std::int64_t wy = std::int64_t(y[(j + 2) % 4]) - y[(j + 1) % 4];
        if (ux * wy - uy * wx <= 0)
            return 6;
    }
    if (startCorner > 3)
        return 16;
    if (columns < 2 || columns > kMaxSamples)
        return 17;
    // The product is taken in 64 bits because 100000 x 100000 would wrap in 32. Once this passes,
    // the 32-bit columns * rows below is exact.
    if (rows < 2 || std::uint64_t(columns) * rows > kMaxSamples)
        return 18;
    if (sampleWidth == 0 || sampleWidth > m_maxSampleWidth)
        return 19;
    if (sampleHeight == 0 || sampleHeight > m_maxSampleHeight)
        return 20;

    m_rows = rows;
    m_count = columns * rows;
    m_columns = columns;
    m_sampleWidth = sampleWidth;
    m_sampleHeight = sampleHeight;
    if (!AllocatePositions(m_count))
        return 22;
    // These arrays hold the two end centres of each row and are needed only while the grid is
    // filled. Failing here releases the position arrays as well, so no half-filled geometry
    // remains.
    auto rowStartX = LXTryAllocate<std::uint32_t>(rows), rowStartY = LXTryAllocate<std::uint32_t>(rows);
    auto rowEndX = LXTryAllocate<std::uint32_t>(rows), rowEndY = LXTryAllocate<std::uint32_t>(rows);
    if (!rowStartX || !rowStartY || !rowEndX || !rowEndY) {
        ReleasePositions();
        return 22;
    }
    const std::uint32_t s = startCorner;
    // Row starts run from corner a to b and row ends from c to d. With corners numbered clockwise
    // from the top left, startCorner 0 gives 0 to 1 and 3 to 2, so rows begin on the top edge and
    // run down; startCorner 3 gives 3 to 0 and 2 to 1, so rows run left to right, beginning with
    // the bottom one.
    const std::uint32_t a = s, b = (s + 1) % 4, c = (s + 3) % 4, d = (s + 2) % 4;
    for (std::uint32_t r = 0; r < rows; ++r) {
        rowStartX[r] = RunPoint(x[a], x[b], r, rows);
        rowStartY[r] = RunPoint(y[a], y[b], r, rows);
        rowEndX[r] = RunPoint(x[c], x[d], r, rows);
        rowEndY[r] = RunPoint(y[c], y[d], r, rows);
    }
    // Boxes are stored row after row, the order GetSamples depends on. Centres are interpolated
    // between the already rounded row ends, so the outer boxes sit exactly on those ends.
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t col = 0; col < columns; ++col) {
            m_centreX[r * columns + col] = RunPoint(rowStartX[r], rowEndX[r], col, columns);
            m_centreY[r * columns + col] = RunPoint(rowStartY[r], rowEndY[r], col, columns);
        }
    ComputeBoxes();
    m_geometrySet = 1;
    return 0;
}

int LabSampler::GetSamples(std::uint8_t* rowStart, std::uint32_t* left, std::uint32_t* top,
                           std::uint32_t* right, std::uint32_t* bottom, std::uint32_t n) const
{
    if (!m_geometrySet)
        return 2;
    if (!rowStart)
        return 8;
    if (!left)
        return 9;
    if (!top)
        return 10;
    if (!right)
        return 11;
    if (!bottom)
        return 12;
    if (n == 0)
        return 19;
    // n is the room in the caller's arrays; entries past the number of boxes are left untouched.
    const std::uint32_t count = std::min(n, m_count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // With three columns, boxes 0, 3 and 6 are marked. m_columns is at least 1 whenever a
        // geometry is set.
        rowStart[i] = i % m_columns == 0 ? 1 : 0;
        left[i] = m_left[i];
        top[i] = m_top[i];
        right[i] = m_right[i];
        bottom[i] = m_bottom[i];
    }
    return 0;
}

std::uint32_t LabSampler::SampleCount() const
{
    return m_geometrySet ? m_count : 0;
}

// Checks nothing itself: the caller must ensure x0 <= x1 < m_width and y0 <= y1 < m_height. The
// sums stay exact in double, since even a picture of the largest size adds up to far less than
// 2^53.
double LabSampler::SumRectangle(const std::uint8_t* labImage, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0,
                                std::uint32_t y1, double (&sum)[3]) const
{
    sum[0] = sum[1] = sum[2] = 0;
    for (std::uint32_t y = y0; y <= y1; ++y) {
        // Widening y before multiplying matters, as byte offsets in large pictures exceed 32 bits.
        const std::uint8_t* p = labImage + (std::size_t(y) * m_width + x0) * 3;
        for (std::uint32_t x = x0; x <= x1; ++x, p += 3) {
            sum[0] += p[0];
            // The a* and b* bytes are signed, so 255 counts as -1 here, unlike in the table index
            // of LabToAdobeRgb.
            sum[1] += static_cast<std::int8_t>(p[1]);
            sum[2] += static_cast<std::int8_t>(p[2]);
        }
    }
    return double(x1 - x0 + 1) * double(y1 - y0 + 1);
}

int LabSampler::AverageLab(const std::uint8_t* labImage, std::uint32_t x0, std::uint32_t x1,
                           std::uint32_t y0, std::uint32_t y1, int& L, int& a, int& b) const
{
    if (!labImage)
        return 8;
    // Checking the far edge against the image and the near edge against the far one bounds all
    // four coordinates. Without an image size m_width is 0, so every x1 is refused with 16.
    if (x1 >= m_width)
        return 16;
    if (x0 > x1)
        return 15;
    if (y1 >= m_height)
        return 18;
    if (y0 > y1)
        return 17;
    double sum[3];
    const double n = SumRectangle(labImage, x0, x1, y0, y1, sum);
    // The byte scale 0..255 is brought back to 0..100: a mean of 128 is 50.196 and gives 50.
    L = static_cast<int>(std::floor(std::min(sum[0] / n * 100 / 255, 100.0) + 0.5));
    a = RoundedSignedMean(sum[1] / n);
    b = RoundedSignedMean(sum[2] / n);
    return 0;
}

int LabSampler::LabToAdobeRgb(std::uint8_t* rgbOut, const std::uint8_t* labIn) const
{
    if (!m_initialised)
        return 1;
    if (!rgbOut)
        return 8;
    if (!labIn)
        return 9;
    const std::uint8_t *tr = m_tableR, *tg = m_tableG, *tb = m_tableB;
    // Each pixel writes only its own three output bytes, so bands can run at the same time.
    // Pictures below 524288 pixels, two bands of the minimum size, stay on the calling thread.
    LXForEachBand(std::size_t(m_width) * m_height, 1 << 18, [&](std::size_t first, std::size_t end) {
        const std::uint8_t* in = labIn + first * 3;
        std::uint8_t* out = rgbOut + first * 3;
        for (std::size_t i = first; i < end; ++i, in += 3, out += 3) {
            // All three bytes are taken unsigned, which keeps the index within 0..16777215. The
            // bytes 128, 0, 255 give 128 x 65536 + 0 + 255 = 8388863.
            const std::uint32_t index = std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 | in[2];
            out[0] = tb[index];
            out[1] = tg[index];
            out[2] = tr[index];
        }
    });
    return 0;
}

const char* LabSampler::ErrorText(int code)
{
    // The position in this list is the result code, so entries must not be inserted or reordered:
    // 8 to 13 are null pointers in parameters 1 to 6, and 14 to 20 illegal values in parameters 1
    // to 7.
    static const char* const texts[] = {
        "No error",
        "Object not inititiaized",
        "Sample geometry not determined",
        "End sample center out of image",
        "Corner sample center out of image",
        "Endpoint sample centers coinciding",
        "Illegal configuration of corner sample centers",
        "Illegal file path in parameter 1",
        "Null pointer in parameter 1",
        "Null pointer in parameter 2",
        "Null pointer in parameter 3",
        "Null pointer in parameter 4",
        "Null pointer in parameter 5",
        "Null pointer in parameter 6",
        "Illegal value in parameter 1",
        "Illegal value in parameter 2",
        "Illegal value in parameter 3",
        "Illegal value in parameter 4",
        "Illegal value in parameter 5",
        "Illegal value in parameter 6",
        "Illegal value in parameter 7",
        "String too long in parameter 3",
        "Memory allocation failure",
        "Error opening file",
        "Error reading file",
        "Error writng file",
    };
    if (code < 0 || code >= static_cast<int>(std::size(texts)))
        return "Undefined error code";
    return texts[code];
}

void LXConvertLabImage(LXimage& source)
{
    int status = 0;
    // Negative sizes become 0, so they are refused with 14 or 15 instead of wrapping to huge
    // unsigned values.
    LabSampler converter(static_cast<std::uint32_t>(std::max<int>(source.m_width, 0)),
                         static_cast<std::uint32_t>(std::max<int>(source.m_height, 0)), status);
    if (status != 0)
        throw std::runtime_error(fmt::format("Failed to convert LAB file: error {}", status));
    const std::int64_t row = static_cast<std::int64_t>(source.m_width) * 3;
    // The size must match exactly, which also refuses padded rows: at width 101 a row is 303
    // bytes, so ten rows padded to 304 make 3040 instead of 3030.
    if (source.m_colourPixels == nullptr || source.m_colourBytes != row * source.m_height)
        throw std::runtime_error(fmt::format("Failed to convert LAB file: error {}", LXFE_FILE_BUFFER));
    std::unique_ptr<std::uint8_t[]> lab(source.m_colourPixels);
    source.m_colourPixels = new std::uint8_t[static_cast<std::size_t>(source.m_colourBytes)]();
    // The converter takes rows without padding (checked above).
    if (const int rc = converter.LabToAdobeRgb(source.m_colourPixels, lab.get()))
        throw std::runtime_error(fmt::format("Failed to convert LAB file: error {}", rc));
}
