#include "formats/processing/LXAdaptiveDark.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "ground/platform/LXSafeWrite.h"
#include "formats/processing/LXRowClamp.h"
#include "ground/records/LXCores.h"
#include "ground/records/LXWorkers.h"

static_assert(std::endian::native == std::endian::little,
              "signature files are read and written as little-endian memory images");

namespace {

constexpr char kMagic[] = "ZP Adapt Dark";

// Region rows: x0, x1, y0, y1, ref column, ref row, half (l, r, t, b), anchor, probe, marker.
struct RegionRule {
    int x0, x1, y0, y1, refCol, refRow;
    int half[4], anchor[4], probe[4];
    int marker;
};

const RegionRule kRegionsK0[] = {
    {76, 3681, 38, 5449, 42, 5481, {76, 3681, 38, 5449}, {3652, 3681, 5476, 5485},
     {3672, 3681, 2730, 2759}, -1},
    {3682, 7291, 38, 5449, 7321, 5481, {3682, 7291, 38, 5449}, {3682, 3711, 5476, 5485},
     {3682, 3691, 2730, 2759}, -1},
};

const RegionRule kRegionsK4[] = {
    {72, 4159, 46, 6176, 0, 6198, {72, 4159, 45, 6176}, {0, 0, 0, 0}, {4150, 4159, 3098, 3127}, 0},
    {4160, 8247, 46, 6176, 0, 6198, {4160, 8247, 45, 6176}, {0, 0, 0, 0}, {4160, 4169, 3098, 3127}, 0},
    {72, 4159, 45, 6175, 0, 6197, {72, 4159, 45, 6176}, {0, 0, 0, 0}, {4150, 4159, 3098, 3127}, 1},
    {4160, 8247, 45, 6175, 0, 6197, {4160, 8247, 45, 6176}, {0, 0, 0, 0}, {4160, 4169, 3098, 3127}, 1},
};

// Rounds halves away from zero and saturates to 16 bits. Written without floor() so that the
// plane loops compile to vector code: for t = |v| + 0.5 >= 0, truncation is floor, and
// -floor(-v + 0.5) of a negative v is -trunc(|v| + 0.5). Values far outside the range are cut
// before the conversion, so that it never overflows.
inline std::int16_t ToInt16(double v)
{
    const double t = std::fabs(v) + 0.5;
    const int m = static_cast<int>(t < 40000.0 ? t : 40000.0);
    const int r = v < 0 ? -m : m;
    return static_cast<std::int16_t>(r < -32768 ? -32768 : (r > 32767 ? 32767 : r));
}

// Runs rows(first, last) over [0, count) in `threads` contiguous runs on the program's workers,
// and alongside(), when given, on the calling thread at the same time; runs no worker took are
// then run on the calling thread.
template <class Rows, class Alongside>
void SplitRows(int count, int threads, const Rows& rows, const Alongside& alongside)
{
    const int runs = std::clamp(threads, 1, std::max(count, 1));
    if (runs <= 1) {
        rows(0, count);
        alongside();
        return;
    }
    LXWorkJob job(runs, runs, [&rows, count, runs](int i) {
        const int first = static_cast<int>(static_cast<long long>(count) * i / runs);
        const int last = static_cast<int>(static_cast<long long>(count) * (i + 1) / runs);
        rows(first, last);
    });
    alongside();
    job.Finish();
}

// Rows each way whose masked reference columns give a row's black level in a "K0" row profile:
// few enough to follow the level's wander down the rows, many enough (12 columns x 65 rows) to
// average the noise and the columns' own pattern away.
constexpr int kK0WanderReach = 32;
// Rows each way of the reference row whose mean gives a "K0" column profile, as far as the masked
// rows below the image go (the reference row lies 32 rows below the image's last row, which is
// lit): 64 rows.
constexpr int kK0MaskedRowReach = 32;

// One row of a prediction: out[k] = (current[k] x scale + offset[k]) / 8 + base (+ column[k]
// when there are column profiles), rounded half up and kept within 0 .. 65535.
void PredictRowPlain(const std::int16_t* current, const std::int16_t* offset, int n, double scale, double base,
                     const double* column, std::uint16_t* out)
{
    for (int k = 0; k < n; ++k) {
        double v = (current[k] * scale + offset[k]) / 8.0 + base;
        if (column != nullptr)
            v += column[k];
        out[k] = v < 0 ? 0 : (v > 65535 ? 65535 : static_cast<std::uint16_t>(v + 0.5));
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define LX_PREDICT_LANES 1
// The same four sites at a time on a processor with AVX2, with the same operations in the same
// order (the division by 8 is exact, a multiplication by an eighth alike): the same values to
// the bit. Returns the sites done, a multiple of four; the caller does the rest.
__attribute__((target("avx2"))) int PredictRowAvx2(const std::int16_t* current, const std::int16_t* offset, int n,
                                                   double scale, double base, const double* column,
                                                   std::uint16_t* out)
{
    const __m256d s = _mm256_set1_pd(scale), eighth = _mm256_set1_pd(0.125), b = _mm256_set1_pd(base);
    const __m256d low = _mm256_setzero_pd(), high = _mm256_set1_pd(65535.0), half = _mm256_set1_pd(0.5);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m256d c = _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(current + k))));
        const __m256d o = _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(offset + k))));
        __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(c, s), o), eighth), b);
        if (column != nullptr)
            v = _mm256_add_pd(v, _mm256_loadu_pd(column + k));
        v = _mm256_min_pd(_mm256_max_pd(v, low), high);
        const __m128i whole = _mm256_cvttpd_epi32(_mm256_add_pd(v, half));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi32(whole, whole));
    }
    return k;
}
#endif

void PredictRow(const std::int16_t* current, const std::int16_t* offset, int n, double scale, double base,
                const double* column, std::uint16_t* out)
{
    int done = 0;
#ifdef LX_PREDICT_LANES
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    if (avx2)
        done = PredictRowAvx2(current, offset, n, scale, base, column, out);
#endif
    PredictRowPlain(current + done, offset + done, n - done, scale, base, column != nullptr ? column + done : nullptr,
                    out + done);
}

#undef LX_PREDICT_LANES

bool PathOk(const char* path)
{
    if (!path)
        return false;
    const std::size_t n = std::strlen(path);
    return n >= 1 && n <= 260;
}

struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool ReadAll(std::FILE* f, void* dest, std::size_t bytes)
{
    return std::fread(dest, 1, bytes, f) == bytes;
}

// Opens a signature file and reads its header, which must be of this format and of the sensor
// named. 0, 5 when it cannot be read, 3 when it is another format's or another sensor's.
int OpenSignatureFile(const char* path, const char* expectedSensor, FilePtr& f, LXadsHeader& h)
{
    f.reset(std::fopen(path, "rb"));
    if (!f || !ReadAll(f.get(), &h, sizeof h))
        return 5;
    char sensor[17] = {};
    std::memcpy(sensor, h.sensor, sizeof h.sensor);
    if (h.magic[0] != kMagic[0] || h.version[0] != 111 || h.version[1] != 1 || h.version[2] != 0 ||
        std::strcmp(sensor, expectedSensor) != 0)
        return 3;
    return 0;
}

}  // namespace

AdaptiveDarkSignature::AdaptiveDarkSignature() = default;

int AdaptiveDarkSignature::DefaultThreads()
{
    return std::clamp(LXUsableCores(), 1, 8);
}

AdaptiveDarkSignature::~AdaptiveDarkSignature()
{
    Free();
}

void AdaptiveDarkSignature::Free()
{
    m_offset.reset();
    m_current.reset();
    m_predicted.reset();
    m_regions.clear();
    m_regions.shrink_to_fit();
    m_colProfile = {};
    m_rowProfile = {};
    m_refProfile = {};
    m_residual = {};
    m_planeProfiles = {};
    m_defects = {};
    m_loaded = false;
    m_predicted_ = false;
    m_index = -1;
}

void AdaptiveDarkSignature::Init(const char* sensorCode, int& code)
{
    Free();
    m_loaded = false;
    m_stale = false;
    m_predicted_ = false;
    m_lastMeanScale = 1e-100;
    m_header = LXadsHeader{};
    std::memcpy(m_header.magic, kMagic, sizeof m_header.magic);
    m_header.version[0] = 111;
    m_header.version[1] = 1;
    m_header.version[2] = 0;
    code = 1;
    const std::string s = sensorCode ? sensorCode : "";
    const RegionRule* rules = nullptr;
    if (s == "K0" || s == "4637_65M") {
        m_index = 0;
        m_W = 7359;
        m_H = 5519;
        m_regionCount = 2;
        m_refExposure = 8000;
        m_nRef = 16;
        m_pedestal = 65535;
        rules = kRegionsK0;
    } else if (s == "K4") {
        m_index = 1;
        m_W = 8320;
        m_H = 6224;
        m_regionCount = 4;
        m_refExposure = 10000;
        m_nRef = 8;
        m_pedestal = 320;
        rules = kRegionsK4;
    } else {
        m_index = -1;
        return;
    }
    std::strncpy(m_header.sensor, m_index == 0 ? "K0" : "K4", sizeof m_header.sensor);
    m_pixels = static_cast<std::size_t>(m_W) * m_H;
    m_halfCount = 2;
    m_clip = 100.0;
    m_rowRadius = m_colRadius = 300;
    m_minExposure = 0;
    m_nMin = 8;
    m_defectLevel = 2047;

    try {
        m_regions.resize(static_cast<std::size_t>(m_regionCount));
        for (int i = 0; i < m_regionCount; ++i) {
            const RegionRule& sp = rules[i];
            Region& r = m_regions[static_cast<std::size_t>(i)];
            r.x0 = sp.x0;
            r.x1 = sp.x1;
            r.width = sp.x1 - sp.x0 + 1;
            r.y0 = sp.y0;
            r.y1 = sp.y1;
            r.rows = sp.marker == -1 ? sp.y1 - sp.y0 + 1 : (sp.y1 - sp.y0 + 1) / 2 + 1;
            r.refCol = sp.refCol;
            r.refRow = sp.refRow;
            std::memcpy(r.half, sp.half, sizeof r.half);
            std::memcpy(r.anchor, sp.anchor, sizeof r.anchor);
            std::memcpy(r.probe, sp.probe, sizeof r.probe);
            r.marker = sp.marker;
            r.pixels = r.width * r.rows;
        }
        m_activeLeft = m_activeTop = 1 << 30;
        m_activeRight = m_activeBottom = -1;
        m_maxWidth = m_maxRows = 0;
        for (const Region& r : m_regions) {
            m_activeLeft = std::min(m_activeLeft, r.x0);
            m_activeRight = std::max(m_activeRight, r.x1);
            m_activeTop = std::min(m_activeTop, r.y0);
            m_activeBottom = std::max(m_activeBottom, r.y1);
            m_maxWidth = std::max(m_maxWidth, r.width);
            m_maxRows = std::max(m_maxRows, r.rows);
        }
        m_activeW = static_cast<std::uint32_t>(m_activeRight - m_activeLeft + 1);
        m_activeH = static_cast<std::uint32_t>(m_activeBottom - m_activeTop + 1);
        m_activePixels = static_cast<std::size_t>(m_activeW) * m_activeH;
        m_profileLength = std::max(m_maxWidth, m_maxRows);
        // The row profile of a region spans its rows y0 .. y1 one by one.
        int rowSpan = 0;
        for (const Region& r : m_regions)
            rowSpan = std::max(rowSpan, r.y1 - r.y0 + 1);
        m_colProfile.assign(static_cast<std::size_t>(m_maxWidth), 0.0);
        m_rowProfile.assign(static_cast<std::size_t>(rowSpan), 0.0);
        m_refProfile.assign(static_cast<std::size_t>(std::max(m_profileLength, rowSpan)), 0.0);
        m_residual.assign(m_refProfile.size(), 0.0);
        m_defects.assign(kAdsDefectBlockSize / 2, 0);
    } catch (const std::bad_alloc&) {
        Free();
        code = 4;
        return;
    }
    code = 0;
}

std::uint64_t AdaptiveDarkSignature::FileSize(int defects) const
{
    return 84 + 4ull * m_pixels + 2 + 10ull * static_cast<std::uint64_t>(defects);
}

bool AdaptiveDarkSignature::AllocatePlanes()
{
    try {
        if (!m_offset)
            m_offset.reset(new std::int16_t[m_pixels]);
        if (!m_current)
            m_current.reset(new std::int16_t[m_pixels]);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

const char* AdaptiveDarkSignature::ErrorText(int code)
{
    switch (code) {
    case 0: return "";
    case 1: return "Error:  one or more method parameters are invalid.";
    case 2: return "Error:  no dark signature has been loaded.";
    case 3: return "Error:  attemped to load an invalid dark signature.";
    case 4: return "Error:  memory allocation failed.";
    case 5: return "Error:  there was a problem opening, reading, or writing a file.";
    case 6: return "Error:  an unexpected logical error occurred.";
    default: return "This is an undefined error code!";
    }
}

void AdaptiveDarkSignature::Profile(std::vector<double>& v, double* out) const
{
    const int n = static_cast<int>(v.size());
    if (n <= 0)
        return;
    double sum = 0;
    for (const double x : v)
        sum += x;
    const double m = sum / n;
    double sq = 0;
    for (const double x : v)
        sq += (x - m) * (x - m);
    const double sigma = std::sqrt(sq / n);
    const double lo = m - m_clip * sigma + 0.5, hi = m + m_clip * sigma + 0.5;
    const double lower = lo < 0 ? 0 : static_cast<int>(lo);
    const double upper = hi > 65535 ? 65535 : static_cast<int>(hi);
    for (double& x : v)
        x = std::clamp(x, lower, upper);

    // Triangular smoothing, the kernel cut and renormalised at the ends. The common factor
    // 1 / (R + 1)^2 of the weights cancels in the ratio.
    const int R = m_colRadius;
    for (int i = 0; i < n; ++i) {
        const int jLo = std::max(-R, -i), jHi = std::min(R, n - 1 - i);
        double num = 0, den = 0;
        for (int j = jLo; j <= jHi; ++j) {
            const double w = R + 1 - std::abs(j);
            num += w * v[static_cast<std::size_t>(i + j)];
            den += w;
        }
        out[i] = num / den;
    }
}

bool AdaptiveDarkSignature::NearRowLevels(const std::uint16_t* image, const Region& r, std::vector<double>& near) const
{
    near.clear();
    const int n = r.y1 - r.y0 + 1;
    const int half = static_cast<int>(&r - m_regions.data());
    if (m_index != 0 || n <= 0 || half < 0 || half > 1)
        return false;
    std::vector<double> rowMean(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::size_t row = static_cast<std::size_t>(r.y0 + i) * m_W;
        double sum = 0;
        for (const std::uint32_t x : kLXK0ReferenceColumns[half])
            sum += image[row + x];
        rowMean[static_cast<std::size_t>(i)] = sum / 12.0;
    }
    // By running sums over the rows within reach, as far as the region goes.
    near.resize(static_cast<std::size_t>(n));
    double sum = 0;
    int lo = 0, hi = -1;
    for (int i = 0; i < n; ++i) {
        while (hi < std::min(n - 1, i + kK0WanderReach))
            sum += rowMean[static_cast<std::size_t>(++hi)];
        while (lo < i - kK0WanderReach)
            sum -= rowMean[static_cast<std::size_t>(lo++)];
        near[static_cast<std::size_t>(i)] = sum / (hi - lo + 1);
    }
    return true;
}

void AdaptiveDarkSignature::RowProfile(const std::uint16_t* image, const Region& r, double* out)
{
    // A "K0" half's black level wanders down the rows, in each half and frame its own way (waves
    // of a few levels over a thousand rows and more). The row profile is that level about each
    // row, from all twelve of the half's masked reference columns: one column smoothed over 300
    // rows each way flattened the wander, and one column's noise and own pattern shifted the
    // whole half by a few tenths of a level. Taken alike for the accumulations of a build and for
    // the captures, so that the planes hold each pixel's dark above the level its half's masked
    // columns give its row.
    std::vector<double> near;
    if (!NearRowLevels(image, r, near))
        return;
    std::copy(near.begin(), near.end(), out);
}

void AdaptiveDarkSignature::ColumnProfile(const std::uint16_t* image, const Region& r, double* out)
{
    // The level of each column in the masked rows below the image: the mean of the rows within
    // reach of the reference row (all masked), clipped and smoothed. One row alone left the
    // profile's ends, and with them each half's level at its split and its outer edge, a few
    // tenths of a level apart from frame to frame.
    const int first = std::max(r.refRow - kK0MaskedRowReach, r.y1 + 1);
    const int last = std::min(r.refRow + kK0MaskedRowReach, static_cast<int>(m_H) - 1);
    std::vector<double> line(static_cast<std::size_t>(std::max(r.width, 0)), 0.0);
    for (int y = first; y <= last; ++y) {
        const std::uint16_t* row = image + static_cast<std::size_t>(y) * m_W + r.x0;
        for (std::size_t x = 0; x < line.size(); ++x)
            line[x] += row[x];
    }
    for (double& v : line)
        v /= last - first + 1;
    Profile(line, out);
}

void AdaptiveDarkSignature::MakeProfiles(const std::uint16_t* accMin, const std::uint16_t* accRef)
{
    m_planeProfiles.clear();
    if (m_index != 0)
        return;
    for (int plane = 0; plane < 2; ++plane) {
        const std::uint16_t* acc = plane == 0 ? accMin : accRef;
        for (const Region& r : m_regions) {
            PlaneProfiles p;
            p.columns.assign(static_cast<std::size_t>(r.width), 0.0);
            p.rows.assign(static_cast<std::size_t>(r.y1 - r.y0 + 1), 0.0);
            ColumnProfile(acc, r, p.columns.data());
            RowProfile(acc, r, p.rows.data());
            m_planeProfiles.push_back(std::move(p));
        }
    }
}

void AdaptiveDarkSignature::MakePlanes(const std::uint16_t* accMin, const std::uint16_t* accRef,
                                       double f)
{
    // A plane value is v = (sum - baseline) * scale, less the rounded offset plane for the
    // dark-current plane. The rows are rounded on several threads, while the calling thread adds
    // up every v in one fixed order, so that the means do not depend on the thread count.
    // Pixels no region writes stay as Build cleared them.
    const double e = 8.0 * f / m_nMin, e2 = 8.0 * f / m_nRef;
    const std::size_t regionCount = m_regions.size();
    // One line to compute: a region's row (y) or, on "K4", its reference row (y = -1).
    struct Line {
        int region, y;
    };
    std::vector<Line> lines;
    for (std::size_t k = 0; k < regionCount; ++k) {
        const Region& r = m_regions[k];
        for (int y = r.y0; y <= r.y1; y += Step(r))
            lines.push_back({static_cast<int>(k), y});
        if (m_index != 0)
            lines.push_back({static_cast<int>(k), -1});
    }
    const std::int16_t* off = m_offset.get();
    for (int plane = 0; plane < 2; ++plane) {
        const std::uint16_t* acc = plane == 0 ? accMin : accRef;
        const double scale = plane == 0 ? e : e2;
        std::int16_t* out = plane == 0 ? m_offset.get() : m_current.get();
        const double ped = static_cast<double>(m_pedestal) * (plane == 0 ? m_nMin : m_nRef);
        const bool less = plane == 1;
        auto profiles = [&](std::size_t k) -> const PlaneProfiles& {
            return m_planeProfiles[static_cast<std::size_t>(plane) * regionCount + k];
        };
        auto rows = [&](int first, int last) {
            for (int i = first; i < last; ++i) {
                const Region& r = m_regions[static_cast<std::size_t>(lines[i].region)];
                const int y = lines[i].y < 0 ? r.refRow : lines[i].y;
                const std::size_t row = static_cast<std::size_t>(y) * m_W;
                const std::uint16_t* a = acc + row + r.x0;
                const std::int16_t* o = off + row + r.x0;
                std::int16_t* d = out + row + r.x0;
                const int n = r.width;
                if (m_index == 0) {
                    const PlaneProfiles& p = profiles(static_cast<std::size_t>(lines[i].region));
                    const double* C = p.columns.data();
                    const double* Rp = p.rows.data();
                    const double c = lines[i].region == 0 ? C[0] : C[r.width - 1];
                    const double base = Rp[y - r.y0] - c;
                    if (less)
                        for (int x = 0; x < n; ++x)
                            d[x] = ToInt16((a[x] - (base + C[x])) * scale - o[x]);
                    else
                        for (int x = 0; x < n; ++x)
                            d[x] = ToInt16((a[x] - (base + C[x])) * scale);
                    double v = (acc[row + r.refCol] - Rp[y - r.y0]) * scale;
                    if (less)
                        v -= off[row + r.refCol];
                    out[row + r.refCol] = ToInt16(v);
                } else if (less) {
                    for (int x = 0; x < n; ++x)
                        d[x] = ToInt16((a[x] - ped) * scale - o[x]);
                } else {
                    for (int x = 0; x < n; ++x)
                        d[x] = ToInt16((a[x] - ped) * scale);
                }
            }
        };
        double sum = 0;
        auto total = [&] {
            for (std::size_t k = 0; k < regionCount; ++k) {
                const Region& r = m_regions[k];
                for (int y = r.y0; y <= r.y1; y += Step(r)) {
                    const std::size_t row = static_cast<std::size_t>(y) * m_W;
                    const std::uint16_t* a = acc + row + r.x0;
                    const std::int16_t* o = off + row + r.x0;
                    const int n = r.width;
                    if (m_index == 0) {
                        const PlaneProfiles& p = profiles(k);
                        const double* C = p.columns.data();
                        const double c = k == 0 ? C[0] : C[r.width - 1];
                        const double base = p.rows[static_cast<std::size_t>(y - r.y0)] - c;
                        if (less)
                            for (int x = 0; x < n; ++x)
                                sum += (a[x] - (base + C[x])) * scale - o[x];
                        else
                            for (int x = 0; x < n; ++x)
                                sum += (a[x] - (base + C[x])) * scale;
                    } else if (less) {
                        for (int x = 0; x < n; ++x)
                            sum += (a[x] - ped) * scale - o[x];
                    } else {
                        for (int x = 0; x < n; ++x)
                            sum += (a[x] - ped) * scale;
                    }
                }
            }
        };
        SplitRows(static_cast<int>(lines.size()), m_threads, rows, total);
        if (plane == 0)  // each field by name: the record is packed
            m_header.offsetMean = sum / static_cast<double>(m_activePixels);
        else
            m_header.currentMean = sum / static_cast<double>(m_activePixels);
    }
}

void AdaptiveDarkSignature::MakeDefects(const std::uint16_t* accRef)
{
    std::fill(m_defects.begin(), m_defects.end(), 0);
    const std::uint32_t threshold = std::min<std::uint32_t>(65535, 2047u * m_nRef);
    std::int16_t* kinds = m_defects.data() + 1;
    int n = 0;
    for (int r = 2; r <= static_cast<int>(m_activeH) - 3 && n < kAdsMaxDefects; ++r) {
        const std::uint16_t* row = accRef + static_cast<std::size_t>(m_activeTop + r) * m_W + m_activeLeft;
        for (int c = 2; c <= static_cast<int>(m_activeW) - 3 && n < kAdsMaxDefects; ++c) {
            if (row[c] <= threshold)
                continue;
            kinds[n] = 1;
            kinds[kAdsMaxDefects + n] = static_cast<std::int16_t>(c);
            kinds[2 * kAdsMaxDefects + n] = static_cast<std::int16_t>(r);
            kinds[3 * kAdsMaxDefects + n] = static_cast<std::int16_t>(c);
            kinds[4 * kAdsMaxDefects + n] = static_cast<std::int16_t>(r);
            ++n;
        }
    }
    m_defects[0] = static_cast<std::int16_t>(n);
}

int AdaptiveDarkSignature::WriteSignature(const char* path)
{
    // Written through the safe-write helper, so that an existing signature is never left
    // truncated.
    LXReplacementFile out(wxString(path, wxConvFile));
    std::FILE* f = out.File();
    if (f == nullptr)
        return 5;
    const int n = m_defects[0];
    bool ok = std::fwrite(&m_header, 1, sizeof m_header, f) == sizeof m_header &&
              std::fwrite(m_offset.get(), 2, m_pixels, f) == m_pixels &&
              std::fwrite(m_current.get(), 2, m_pixels, f) == m_pixels &&
              std::fwrite(&m_defects[0], 2, 1, f) == 1;
    for (int t = 0; t < 5 && ok; ++t)
        ok = n == 0 || std::fwrite(&m_defects[1 + static_cast<std::size_t>(t) * kAdsMaxDefects], 2,
                                   static_cast<std::size_t>(n), f) == static_cast<std::size_t>(n);
    return ok && out.Commit() ? 0 : 5;
}

int AdaptiveDarkSignature::Build(const char* output1, const char* output2, const char* output3,
                                 const char* minAccum, const char* refAccum, const char* text1,
                                 const char* text2, const char* text3)
{
    if (m_index < 0)
        return 1;
    if (!PathOk(output1) || !PathOk(output2) || !PathOk(output3) || !PathOk(minAccum) ||
        !PathOk(refAccum) || !text1 || !text2 || !text3)
        return 1;
    if (!AllocatePlanes())
        return 4;
    // The planes are rebuilt here: whatever signature they held is gone.
    m_loaded = false;
    m_predicted_ = false;
    std::unique_ptr<std::uint16_t[]> accMin, accRef;
    try {
        accMin.reset(new std::uint16_t[m_pixels]);
        accRef.reset(new std::uint16_t[m_pixels]);
    } catch (const std::bad_alloc&) {
        return 4;
    }
    for (int k = 0; k < 2; ++k) {
        FilePtr f(std::fopen(k == 0 ? minAccum : refAccum, "rb"));
        if (!f || !ReadAll(f.get(), (k == 0 ? accMin : accRef).get(), m_pixels * 2))
            return 5;
    }
    MakeDefects(accRef.get());
    MakeProfiles(accMin.get(), accRef.get());
    // The masked pixels outside every region are written as zeros; the regions' pixels are
    // rewritten for each signature.
    std::memset(m_offset.get(), 0, m_pixels * 2);
    std::memset(m_current.get(), 0, m_pixels * 2);

    const double factors[3] = {1.0, 0.5, 0.25};
    const char* outputs[3] = {output3, output2, output1};
    const char* texts[3] = {text3, text2, text1};
    for (int i = 0; i < 3; ++i) {
        MakePlanes(accMin.get(), accRef.get(), factors[i]);
        m_header.created = static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)));
        std::memset(m_header.description, 0, sizeof m_header.description);
        std::strncpy(m_header.description, texts[i], sizeof m_header.description - 1);
        const int code = WriteSignature(outputs[i]);
        if (code != 0)
            return code;
    }
    // The planes now hold the last built signature, not a loaded one.
    m_predicted_ = false;
    m_stale = true;
    return 0;
}

int AdaptiveDarkSignature::Load(const char* path)
{
    if (!PathOk(path))
        return 1;
    if (m_index < 0)
        return 1;
    FilePtr f;
    LXadsHeader h{};
    if (const int opened = OpenSignatureFile(path, m_header.sensor, f, h); opened != 0)
        return opened;
    if (!AllocatePlanes())
        return 4;

    // From here the planes are overwritten: until the whole file has been read the object holds
    // no usable signature.
    const bool hadPrediction = m_predicted_;
    m_loaded = false;
    m_predicted_ = false;
    std::int16_t count = 0;
    if (!ReadAll(f.get(), m_offset.get(), m_pixels * 2) ||
        !ReadAll(f.get(), m_current.get(), m_pixels * 2) || !ReadAll(f.get(), &count, 2))
        return 5;
    if (count < 0 || count > kAdsMaxDefects)
        return 3;
    std::vector<std::int16_t> block(kAdsDefectBlockSize / 2, 0);
    block[0] = count;
    for (int t = 0; t < 5; ++t)
        if (count > 0 &&
            !ReadAll(f.get(), &block[1 + static_cast<std::size_t>(t) * kAdsMaxDefects],
                     static_cast<std::size_t>(count) * 2))
            return 5;
    m_defects.swap(block);
    // The same signature read again keeps its prediction; another one makes it stale.
    m_stale = h.created != m_header.created;
    m_predicted_ = hadPrediction;
    m_loaded = true;
    m_header = h;
    return 0;
}

int AdaptiveDarkSignature::Check(const char* path, std::int32_t& created) const
{
    if (!PathOk(path) || m_index < 0)
        return 1;
    FilePtr f;
    LXadsHeader h{};
    if (const int opened = OpenSignatureFile(path, m_header.sensor, f, h); opened != 0)
        return opened;
    // The defect count follows the two planes; the file must hold them and its tables whole.
    const long planes = static_cast<long>(m_pixels * 4);
    std::int16_t count = 0;
    if (std::fseek(f.get(), static_cast<long>(sizeof h) + planes, SEEK_SET) != 0 || !ReadAll(f.get(), &count, 2))
        return 5;
    if (count < 0 || count > kAdsMaxDefects)
        return 3;
    const long end = static_cast<long>(sizeof h) + planes + 2 + 5L * count * 2;
    if (std::fseek(f.get(), 0, SEEK_END) != 0 || std::ftell(f.get()) < end)
        return 5;
    created = static_cast<std::int32_t>(h.created);
    return 0;
}

double AdaptiveDarkSignature::FitScale(const std::uint16_t* frame, const Region& r)
{
    const std::int16_t* off = m_offset.get();
    const std::int16_t* cur = m_current.get();
    double num = 0, den = 0;
    if (m_index == 0) {
        double* P = m_refProfile.data();
        RowProfile(frame, r, P);
        for (int y = r.y0; y <= r.y1; ++y) {
            const std::size_t i = static_cast<std::size_t>(y) * m_W + r.refCol;
            const double res = frame[i] - P[y - r.y0];
            const double a = off[i] / 8.0, b = cur[i] / 8.0;
            num += (res - a) * b;
            den += b * b;
        }
    } else {
        const std::size_t row = static_cast<std::size_t>(r.refRow) * m_W;
        for (int x = r.x0; x <= r.x1; ++x) {
            const double res = static_cast<double>(frame[row + x]) - 320.0;
            const double a = off[row + x] / 8.0, b = cur[row + x] / 8.0;
            num += (res - a) * b;
            den += b * b;
        }
    }
    if (den == 0)
        return 1e-100;
    return std::max(num / den, 1e-100);
}

int AdaptiveDarkSignature::FitRegions(const std::uint16_t* frame, std::vector<RegionFit>& fits)
{
    if (!m_loaded)
        return 2;
    if (!m_predicted) {
        try {
            m_predicted.reset(new std::uint16_t[m_activePixels]);
        } catch (const std::bad_alloc&) {
            return 4;
        }
    }
    fits.assign(m_regions.size(), RegionFit{});
    for (std::size_t k = 0; k < m_regions.size(); ++k) {
        const Region& r = m_regions[k];
        RegionFit& fit = fits[k];
        const double s = FitScale(frame, r);
        fit.scale = s;
        if (m_index != 0)
            continue;
        const double* C = m_colProfile.data();
        ColumnProfile(frame, r, m_colProfile.data());
        RowProfile(frame, r, m_rowProfile.data());
        // The baseline is the frame's own: its row profile, plus how far each column stands
        // from the half's outer column in the masked rows below the image. The planes hold each
        // pixel's dark above the same baseline of the dark series, so nothing else is added: an
        // anchor taken from 300 masked pixels beside the split, against the prediction in the
        // middle rows, carried those pixels' own dark pattern (which no plane holds) and their
        // noise, and shifted each half as a whole by up to half a level.
        fit.c = k == 0 ? C[0] : C[r.width - 1];
        // The profiles are shared by the regions: each region's rows, predicted later, keep
        // their own.
        fit.columns = m_colProfile;
        fit.rows = m_rowProfile;
    }
    return 0;
}

void AdaptiveDarkSignature::PredictRows(const std::vector<RegionFit>& fits, int first, int last)
{
    const std::int16_t* off = m_offset.get();
    const std::int16_t* cur = m_current.get();
    // Active rows first .. last - 1 are the frame's rows top .. bottom - 1. The regions go in
    // their order, so that a site two regions cover keeps the later one's value, as when each
    // region is predicted whole in turn.
    const int top = m_activeTop + first, bottom = m_activeTop + last;
    for (std::size_t k = 0; k < m_regions.size(); ++k) {
        const Region& r = m_regions[k];
        const RegionFit& fit = fits[k];
        const int step = Step(r);
        const int rows = r.y1 >= r.y0 ? (r.y1 - r.y0) / step + 1 : 0;
        const int from = top <= r.y0 ? 0 : (top - r.y0 + step - 1) / step;
        const int to = bottom <= r.y0 ? 0 : std::min(rows, (bottom - r.y0 + step - 1) / step);
        for (int i = from; i < to; ++i) {
            const int y = r.y0 + i * step;
            const std::size_t row = static_cast<std::size_t>(y) * m_W;
            std::uint16_t* out = m_predicted.get() + static_cast<std::size_t>(y - m_activeTop) * m_activeW;
            const double base = m_index == 0 ? fit.rows[static_cast<std::size_t>(y - r.y0)] - fit.c : 320.0;
            PredictRow(cur + row + r.x0, off + row + r.x0, r.x1 - r.x0 + 1, fit.scale, base,
                       m_index == 0 ? fit.columns.data() : nullptr, out + (r.x0 - m_activeLeft));
        }
    }
}

int AdaptiveDarkSignature::Correct(std::int16_t levels[16], std::uint16_t* frame, double tolerance)
{
    return Correct(levels, frame, frame, tolerance);
}

int AdaptiveDarkSignature::Correct(std::int16_t levels[16], const std::uint16_t* frame, std::uint16_t* out,
                                   double tolerance, const LXDarkRowsDone& rowsDone)
{
    if (!frame || !out || !levels)
        return 1;
    if (!m_loaded)
        return 2;
    double t = tolerance;
    if (!(t > 0))
        t = 0;
    if (t > 10)
        t = 10;
    bool predict = true;
    if (m_predicted_ && !m_stale) {
        double m = 0;
        for (const Region& r : m_regions)
            m += FitScale(frame, r);
        m /= static_cast<double>(m_regions.size());
        predict = std::fabs(std::log(m) - std::log(m_lastMeanScale)) / 0.6931472 > t;
    }
    // A "K0" prediction holds its frame's black level row by row, which wanders differently in
    // every frame: it serves another frame only when that frame's masked reference columns wander
    // down the rows as its frame's did. Each half's difference is smoothed as the row profiles
    // are (the columns' own pattern, which grows with the dark current, then averages away) and
    // taken less its mean (a level that moved as a whole is the tolerance's to judge); a quarter
    // of a level rms over the rows makes a new prediction. Else the earlier frame's wander would
    // be taken off this one.
    std::vector<std::vector<double>> near(m_index == 0 ? m_regions.size() : 0);
    for (std::size_t k = 0; k < near.size(); ++k)
        NearRowLevels(frame, m_regions[k], near[k]);
    if (!predict && m_index == 0) {
        for (std::size_t k = 0; k < near.size() && !predict; ++k) {
            const std::vector<double>& was = k < m_predictedNear.size() ? m_predictedNear[k] : std::vector<double>();
            if (was.size() != near[k].size() || near[k].empty()) {
                predict = true;
                break;
            }
            const int n = static_cast<int>(was.size());
            std::vector<double> moved(was.size());
            const int R = m_rowRadius;
            for (int i = 0; i < n; ++i) {
                const int jLo = std::max(-R, -i), jHi = std::min(R, n - 1 - i);
                double num = 0, den = 0;
                for (int j = jLo; j <= jHi; ++j) {
                    const double w = R + 1 - std::abs(j);
                    const std::size_t at = static_cast<std::size_t>(i + j);
                    num += w * (near[k][at] - was[at]);
                    den += w;
                }
                moved[static_cast<std::size_t>(i)] = num / den;
            }
            double mean = 0;
            for (const double v : moved)
                mean += v / n;
            double squares = 0;
            for (const double v : moved)
                squares += (v - mean) * (v - mean);
            predict = std::sqrt(squares / n) > 0.25;
        }
    }
    std::vector<RegionFit> fits;
    if (predict) {
        const int code = FitRegions(frame, fits);
        if (code != 0)
            return code;
    }

    // The rows are predicted (when due) and the prediction taken off in one pass on all threads,
    // a band of rows at a time, so that each band's prediction is still in the processor's cache
    // when it is taken off, and the corrected band when it is handed over. Into a buffer of its
    // own, each row goes to its place at once; in the frame itself, the rows are taken off where
    // they lie and then moved to the frame's start in order (each row lands before the rows still
    // to move), and handed over once they are all in place.
    const std::uint16_t* p = m_predicted.get();
    const int activeRows = m_activeBottom >= m_activeTop ? m_activeBottom - m_activeTop + 1 : 0;
    const bool inPlace = out == frame;
    // The pass is cut into several runs a thread, taken in turn by whichever thread is free: on a
    // busy machine a thread the system holds back leaves its runs to the others instead of
    // keeping the whole pass waiting for one long run.
    constexpr int kBandRows = 16;
    const int runs = m_threads <= 1 ? 1 : std::clamp(activeRows / (4 * kBandRows), 1, 4 * m_threads);
    LXWorkJob pass(runs, m_threads - 1, [&](int run) {
        const int first = static_cast<int>(static_cast<long long>(activeRows) * run / runs);
        const int last = static_cast<int>(static_cast<long long>(activeRows) * (run + 1) / runs);
        for (int band = first; band < last; band += kBandRows) {
            const int end = std::min(band + kBandRows, last);
            if (predict)
                PredictRows(fits, band, end);
            for (int i = band; i < end; ++i) {
                const std::uint16_t* in = frame + static_cast<std::size_t>(m_activeTop + i) * m_W + m_activeLeft;
                std::uint16_t* to =
                    inPlace ? const_cast<std::uint16_t*>(in) : out + static_cast<std::size_t>(i) * m_activeW;
                const std::uint16_t* pr = p + static_cast<std::size_t>(i) * m_activeW;
                for (std::uint32_t x = 0; x < m_activeW; ++x)
                    to[x] = in[x] > pr[x] ? static_cast<std::uint16_t>(in[x] - pr[x]) : 0;
            }
            if (rowsDone && !inPlace)
                rowsDone(out + static_cast<std::size_t>(band) * m_activeW, static_cast<std::size_t>(band),
                         static_cast<std::size_t>(end - band));
        }
    });
    pass.Finish();
    for (int i = 0; inPlace && i < activeRows; ++i) {
        const std::uint16_t* in = frame + static_cast<std::size_t>(m_activeTop + i) * m_W + m_activeLeft;
        std::uint16_t* to = out + static_cast<std::size_t>(i) * m_activeW;
        if (to != in)
            std::memmove(to, in, m_activeW * sizeof *to);
    }
    if (rowsDone && inPlace)
        SplitRows(activeRows, m_threads, [&](int first, int last) {
            rowsDone(out + static_cast<std::size_t>(first) * m_activeW, static_cast<std::size_t>(first),
                     static_cast<std::size_t>(last - first));
        }, [] {});
    if (predict) {
        double sumScale = 0;
        for (const RegionFit& fit : fits)
            sumScale += fit.scale;
        m_lastMeanScale = sumScale / static_cast<double>(m_regions.size());
        m_predictedNear = std::move(near);
        m_predicted_ = true;
        m_stale = false;
    }

    for (int i = 0; i < 16; ++i)
        levels[i] = 0;
    for (int h = 0; h < m_halfCount; ++h) {
        const Region& r = m_regions[static_cast<std::size_t>(h)];
        double sum = 0;
        int n = 0;
        for (int y = r.probe[2]; y <= r.probe[3]; ++y)
            for (int x = r.probe[0]; x <= r.probe[1]; ++x, ++n)
                sum += p[static_cast<std::size_t>(y - m_activeTop) * m_activeW + (x - m_activeLeft)];
        levels[h] = static_cast<std::int16_t>(sum / std::max(n, 1) + 0.5);
    }
    return 0;
}

int AdaptiveDarkSignature::RegionLevels(std::int16_t levels[16], const std::uint16_t* frame) const
{
    if (!levels || !frame)
        return 1;
    if (m_index < 0)
        return 1;
    for (int h = 0; h < m_halfCount; ++h) {
        if (m_index == 1) {
            levels[h] = 320;
            continue;
        }
        const Region& r = m_regions[static_cast<std::size_t>(h)];
        double sum = 0;
        int n = 0;
        for (int y = r.anchor[2]; y <= r.anchor[3]; ++y)
            for (int x = r.anchor[0]; x <= r.anchor[1]; ++x, ++n)
                sum += frame[static_cast<std::size_t>(y) * m_W + x];
        levels[h] = static_cast<std::int16_t>(sum / std::max(n, 1) + 0.5);
    }
    return 0;
}

int AdaptiveDarkSignature::GetRegions(std::int32_t table[75]) const
{
    if (!table || m_index < 0)
        return 1;
    std::fill(table, table + 75, 0);
    table[0] = static_cast<std::int32_t>(m_W);
    table[1] = static_cast<std::int32_t>(m_H);
    table[2] = static_cast<std::int32_t>(m_pixels);
    table[3] = static_cast<std::int32_t>(m_activeW);
    table[4] = static_cast<std::int32_t>(m_activeH);
    table[5] = static_cast<std::int32_t>(m_activePixels);
    table[6] = m_activeLeft;
    table[7] = m_activeRight;
    table[8] = m_activeTop;
    table[9] = m_activeBottom;
    table[10] = m_halfCount;
    for (int i = 0; i < m_halfCount; ++i) {
        const Region& r = m_regions[static_cast<std::size_t>(i)];
        table[11 + i] = r.half[0] - m_activeLeft;
        table[27 + i] = r.half[1] - m_activeLeft;
        table[43 + i] = r.half[2] - m_activeTop;
        table[59 + i] = r.half[3] - m_activeTop;
    }
    return 0;
}

int AdaptiveDarkSignature::GetCaptureSchedule(std::int32_t out[4]) const
{
    if (!out || m_index < 0)
        return 1;
    out[0] = m_minExposure;
    out[1] = m_nMin;
    out[2] = m_refExposure;
    out[3] = m_nRef;
    return 0;
}

int AdaptiveDarkSignature::GetDescription(char out[32]) const
{
    if (!out)
        return 1;
    if (!m_loaded)
        return 2;
    std::memcpy(out, m_header.description, 32);
    return 0;
}

int AdaptiveDarkSignature::GetReferenceValue(std::int32_t& out) const
{
    if (!m_loaded)
        return 2;
    out = static_cast<std::int32_t>(m_header.created);
    return 0;
}

int AdaptiveDarkSignature::CopyTables(void* out) const
{
    if (!out)
        return 1;
    if (!m_loaded)
        return 2;
    std::memcpy(out, m_defects.data(), kAdsDefectBlockSize);
    return 0;
}
