/*
 * Turns the gains of a flat-field calibration into a map of logarithmic int16 values, one per
 * pixel. The constructor looks a camera up in a fixed table and copies its geometry; until that
 * succeeds, both fill methods refuse with 3. They then accept only buffers stated to be of exactly
 * that geometry, and write the caller's map through the same conversion, either one value per
 * readout region or one per pixel from a captured frame.
 */
#include "formats/processing/LXGainMap.h"

#include <cmath>
#include <cstring>

namespace {

// Rectangle bounds are inclusive, so a region 1600 wide ends at 1599.
struct ModelRow {
    const char* model;
    const char* sensor;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t regions;
    std::int32_t rect[2][4];  // left, right, top, bottom
    bool supported;
};

// A row's position is the index ModelIndex() reports, so inserting or reordering rows changes it.
// The rectangles of each supported model cover its picture without overlap.
const ModelRow kModels[] = {
    {"K8x", "XK8068_85M", 1600, 1200, 1, {{0, 1599, 0, 1199}, {}}, true},
    {"K6x", "XK6565_85M", 2048, 2048, 1, {{0, 2047, 0, 2047}, {}}, true},
    {"K9", "9565_85M", 3072, 2048, 1, {{0, 3071, 0, 2047}, {}}, true},
    {"K746", "7564_85M", 4008, 2672, 1, {{0, 4007, 0, 2671}, {}}, true},
    {"K746x", "XK7564_67M", 4008, 2672, 2, {{0, 1999, 0, 2671}, {2000, 4007, 0, 2671}}, true},
    {"K7", "7575_85M", 4096, 4096, 1, {{0, 4095, 0, 4095}, {}}, true},
    {"K07x", "?", 0, 0, 0, {{}, {}}, false},
    {"K0", "4637_65M", 7216, 5412, 2, {{0, 3605, 0, 5411}, {3606, 7215, 0, 5411}}, true},
    {"K4", "K4", 8176, 6132, 2, {{0, 4087, 0, 6131}, {4088, 8175, 0, 6131}}, true},
};

// 2500 / ln 2 and its reciprocal, computed once.
const double kLogScale = 2500.0 / std::log(2.0);

}  // namespace

// Doubling the light adds 2500 units and halving it subtracts 2500; a gain of 1 is stored as 0.
std::int16_t LXGainToLogUnits(double gain)
{
    double g = gain;
    if (!(g >= 0.4))  // also catches NaN
        g = 0.4;
    if (g > 2.1)
        g = 2.1;
    const double v = std::log(g) * kLogScale;
    // Negative values are rounded by magnitude, because floor(v + 0.5) alone would take -2.5 to -2
    // instead of -3.
    return static_cast<std::int16_t>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

GainMap::GainMap(const char* modelOrSensor, int& code)
{
    // Set first, so that a null name and a name found in no row both leave with 1.
    code = 1;
    if (!modelOrSensor)
        return;
    for (std::size_t i = 0; i < sizeof kModels / sizeof kModels[0]; ++i) {
        const ModelRow& row = kModels[i];
        if (std::strcmp(modelOrSensor, row.model) != 0 && std::strcmp(modelOrSensor, row.sensor) != 0)
            continue;
        // Stored before the support test: an unsupported model still reports its index while the
        // object stays uninitialised.
        m_model = static_cast<std::int32_t>(i);
        if (!row.supported) {
            code = 5;
            return;
        }
        m_width = row.width;
        m_height = row.height;
        m_regionCount = row.regions;
        for (std::uint32_t r = 0; r < row.regions; ++r) {
            m_left[r] = row.rect[r][0];
            m_right[r] = row.rect[r][1];
            m_top[r] = row.rect[r][2];
            m_bottom[r] = row.rect[r][3];
        }
        m_initialised = true;
        code = 0;
        return;
    }
}

GainMap::~GainMap() = default;

// Gains are taken in the table's region order, and each is converted once and then written over
// its whole rectangle.
int GainMap::SetRegionGains(std::int16_t* map, std::uint32_t width, std::uint32_t height,
                            const double* gains, std::uint32_t count)
{
    if (!m_initialised)
        return 3;
    // The map carries no length of its own, so this comparison is what ties the writes below to
    // the caller's buffer size.
    if (!map || width != m_width || height != m_height || !gains || count != m_regionCount)
        return 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int16_t v = LXGainToLogUnits(gains[i]);
        for (std::int32_t y = m_top[i]; y <= m_bottom[i]; ++y) {
            std::int16_t* row = map + static_cast<std::size_t>(y) * width;
            for (std::int32_t x = m_left[i]; x <= m_right[i]; ++x)
                row[x] = v;
        }
    }
    return 0;
}

// Reads the frame twice: first for the mean of each Bayer phase, then for each pixel's ratio to
// the mean of its own phase, so that the colour filters' different levels don't enter the gains.
int GainMap::Measure(std::int16_t* map, const std::uint16_t* frame, std::uint32_t width,
                     std::uint32_t height)
{
    if (!m_initialised)
        return 3;
    if (!map || !frame || width != m_width || height != m_height)
        return 1;
    double sum[4] = {};
    std::uint64_t count[4] = {};
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint16_t* row = frame + static_cast<std::size_t>(y) * width;
        const int rowPhase = 2 * static_cast<int>(y % 2);
        double s[2] = {};
        for (std::uint32_t x = 0; x < width; ++x)
            s[x % 2] += row[x];
        sum[rowPhase] += s[0];
        sum[rowPhase + 1] += s[1];
        // With an odd width the even columns have one sample more: width 5 counts 3 and 2.
        count[rowPhase] += (width + 1) / 2;
        count[rowPhase + 1] += width / 2;
    }
    double mean[4];
    for (int p = 0; p < 4; ++p)
        mean[p] = count[p] ? sum[p] / static_cast<double>(count[p]) : 0.0;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint16_t* row = frame + static_cast<std::size_t>(y) * width;
        std::int16_t* out = map + static_cast<std::size_t>(y) * width;
        const int rowPhase = 2 * static_cast<int>(y % 2);
        for (std::uint32_t x = 0; x < width; ++x) {
            // A zero sample gets gain 1, stored as 0, instead of a division by zero. With a mean
            // of 1000, a sample of 800 gets 1.25, stored as 805.
            const double ratio = row[x] == 0 ? 1.0 : mean[rowPhase + (x % 2)] / row[x];
            out[x] = LXGainToLogUnits(ratio);
        }
    }
    return 0;
}
