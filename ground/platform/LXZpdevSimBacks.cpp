// The catalogue of simulated camera backs and the frame model they render from.
#include "ground/platform/LXZpdevSim.h"
#include "ground/platform/LXZpdevSimPattern.h"
#include "ground/platform/LXSimRigLight.h"
#include "ground/platform/LXSimSpectra.h"
#include "ground/records/LXCores.h"
#include "ground/records/LXMatrix3.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <random>
#include <thread>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr std::uint32_t kCommonCaps = kZpdevCapAutoShutter | kZpdevCapFlawData | kZpdevCapMatrixData |
                                      kZpdevCapBayerData | kZpdevCapLiveFocus | kZpdevCapAvgDarkData;

// Bayer words: cell (0,0) in bits 7-6, (0,1) in 5-4, (1,0) in 3-2, (1,1) in 1-0.
constexpr std::int32_t BayerWord(int a, int b, int c, int d)
{
    return a << 6 | b << 4 | c << 2 | d;
}

std::vector<LXZpSimModel> FitWhite(std::vector<LXZpSimModel> models);

const std::vector<LXZpSimModel> kCatalogue = FitWhite({
    {"R6", 0, 0, 0, 0, 2048, 2048, 0, 0, 0, 0, BayerWord(0, 1, 2, 3), {0}, {1, 2, 0},
     {1.62f, -0.48f, -0.14f, -0.22f, 1.51f, -0.29f, -0.03f, -0.61f, 1.64f}, 96, {1.0f, 1.0f}, 1,
     kCommonCaps | kZpdevCapFullFrame, false, false},
    {"R8068", 10, 11, 11, 2, 1600, 1200, 0, 0, 0, 0, BayerWord(1, 0, 3, 2), {100, 200, 400, 0}, {1, 2, 0},
     {1.71f, -0.55f, -0.16f, -0.25f, 1.58f, -0.33f, -0.02f, -0.66f, 1.68f}, 120, {1.0f, 1.0f}, 1,
     kCommonCaps | kZpdevCapInterline, false, false},
    {"R746", 2, 0, 0, 0, 4008, 2672, 4096, 2703, 44, 15, BayerWord(2, 3, 0, 1), {100, 200, 400, 800, 0},
     {1, 2, 4, 0}, {1.84f, -0.78f, -0.02f, -0.19f, 1.62f, -0.54f, -0.05f, -0.95f, 2.44f}, 296,
     {1.0f, 1.0f}, 1, kCommonCaps | kZpdevCapInterline, false, false},
    // The "K0" sensor's taps are matched: the program makes it no head gain file, so both respond
    // alike.
    {"K0", 11, 12, 12, 2, 7216, 5412, 7359, 5519, 76, 38, BayerWord(0, 1, 2, 3), {100, 200, 300, 0},
     {1, 2, 4, 0}, {1.93f, -0.81f, -0.12f, -0.21f, 1.70f, -0.49f, -0.04f, -0.88f, 1.92f}, 160,
     {1.0f, 1.0f}, 2, kCommonCaps | kZpdevCapFullFrame | kZpdevCapTapGainsData, true, false},
    {"K4", 13, 0, 11, 2, 8176, 6132, 8320, 6224, 72, 45, BayerWord(3, 2, 1, 0), {100, 200, 400, 0},
     {1, 2, 4, 8, 0}, {1.88f, -0.74f, -0.14f, -0.20f, 1.66f, -0.46f, -0.03f, -0.83f, 1.86f}, 320,
     {1.0f, 1.1f}, 2, kCommonCaps | kZpdevCapFullFrame | kZpdevCapTapGainsData, false, false},
    // A monochrome back of the 3072 x 2048 sensor: one panchromatic channel, no colour pattern.
    // Its colour comes from three shots through the wheel's filters, and its matrix is the
    // filter set's (FitWhite).
    {"R9M", 1, 0, 0, 0, 3072, 2048, 0, 0, 0, 0, 0, {100, 200, 400, 0}, {1, 2, 0},
     {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}, 110, {1.0f, 1.0f}, 1,
     kCommonCaps | kZpdevCapFullFrame, false, true},
});

// First column of the second tap in frame coordinates (0 for a one-tap sensor).
int TapSplit(const LXZpSimModel& m)
{
    if (m.taps < 2)
        return 0;
    if (m.key == std::string("K0"))
        return 3682 - m.activeX;  // the halves of its full readout: 76..3681 and 3682..7291
    return m.width / 2;
}

// 65,536 quantiles of the standard normal distribution: one 16-bit random number picks a normal
// deviate without a costly transform per pixel.
double InverseNormal(double p)
{
    // Rational approximation of the normal quantile (relative error below 1.2e-9).
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                               1.383577518672690e+02, -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                               6.680131188771972e+01, -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                               -2.549732539343734e+00, 4.374664141464968e+00, 2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                               3.754408661907416e+00};
    const double low = 0.02425, high = 1 - low;
    if (p < low) {
        const double q = std::sqrt(-2 * std::log(p));
        return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
               ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    }
    if (p > high) {
        const double q = std::sqrt(-2 * std::log(1 - p));
        return -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
               ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    }
    const double q = p - 0.5, r = q * q;
    return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
           (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
}

const std::array<float, 65536>& NormalTable()
{
    static const std::array<float, 65536> table = [] {
        std::array<float, 65536> t{};
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = static_cast<float>(InverseNormal((static_cast<double>(i) + 0.5) / 65536.0));
        return t;
    }();
    return table;
}

// The chart's level of white: the largest camera channel (green) reaches this many levels above
// the dark level at ISO 100, 100 ms, f/8 and the rig's full light.
constexpr double kWhiteLevel = 3000.0;

// The six colour patches in 8-bit sRGB: red, green, blue, cyan, magenta, yellow.
constexpr double kPatchSrgb[6][3] = {{180, 50, 55},  {70, 150, 70},   {50, 60, 155},
                                     {40, 150, 170}, {185, 80, 150}, {225, 195, 40}};
// The neutral parts of the chart, linear (white 1).
constexpr double kRampLow = 0.02, kRampHigh = 1.0;  // the ramp from left to right
constexpr double kLineDark = 0.15, kLineBright = 0.8;
constexpr double kMidGrey = 0.2;
constexpr double kMarkerLevel = 1.0;
constexpr double kFlatLevel = 2.0 / 3.0;  // the flat field's surface, linear (white 1)

// Each back's matrix (camera channels to linear sRGB) is made to agree with the white point its
// parameter file states: M w = max(w) (1, 1, 1), so that a developer that balances by that white
// point and then applies the matrix gets the scene's own colours back. The catalogue gives the
// matrices' shape; each row is brought to a sum of 1 and each column divided by w / max(w).
//
// A monochrome back's matrix is that of the wheel's filter set (LXSimFilterSetMatrix), as a
// studio calibrates it: its camera channels are the three planes of a three-shot capture, each
// relative to its filter's white, so each column is divided by that filter's share of white at
// one exposure (LXSimFilterSetWhite over its largest). The matrix then turns planes taken at one
// exposure into colour and keeps their white neutral; a Triple-Shot's record balances planes
// taken at other exposures by the exposures themselves.
std::vector<LXZpSimModel> FitWhite(std::vector<LXZpSimModel> models)
{
    const LXZpSimWhite w = LXZpSimWhitePoint();
    const std::array<double, 3> filterWhite = LXSimFilterSetWhite();
    for (LXZpSimModel& m : models) {
        std::array<double, 3> share = {w.rgb[0], w.rgb[1], w.rgb[2]};
        if (m.monochrome) {
            const std::array<double, 9> set = LXSimFilterSetMatrix();
            for (std::size_t i = 0; i < 9; ++i)
                m.matrix[i] = static_cast<float>(set[i]);
            share = filterWhite;
        }
        const double top = std::max({share[0], share[1], share[2]});
        for (int r = 0; r < 3; ++r) {
            const double sum = double(m.matrix[3 * r]) + m.matrix[3 * r + 1] + m.matrix[3 * r + 2];
            for (int c = 0; c < 3; ++c)
                m.matrix[3 * r + c] = static_cast<float>(m.matrix[3 * r + c] / sum * top / share[static_cast<std::size_t>(c)]);
        }
    }
    return models;
}

// The camera's response (levels per channel for a scene colour in linear sRGB, white 1): the
// inverse of the back's matrix, scaled so that white gives kWhiteLevel in its largest channel.
void CameraResponse(const LXZpSimModel& m, double out[9])
{
    double mat[9];
    for (int i = 0; i < 9; ++i)
        mat[i] = m.matrix[i];
    if (std::fabs(LXInvert3(mat, out)) < 1e-12) {
        for (int i = 0; i < 9; ++i)
            out[i] = i % 4 == 0 ? 1.0 : 0.0;
    }
    double top = 0;
    for (int r = 0; r < 3; ++r)
        top = std::max(top, out[3 * r] + out[3 * r + 1] + out[3 * r + 2]);
    for (int i = 0; i < 9; ++i)
        out[i] *= kWhiteLevel / top;
}

// Chart colour (linear sRGB, white 1) at frame pixel (x, y) of a W x H frame, in four bands:
// colour patches, a grey ramp, fine lines of 1, 2 and 4 pixels, and an even mid grey (where the
// moving marker is drawn).
std::array<double, 3> ChartColour(int x, int y, int W, int H)
{
    switch (std::min(3, y * 4 / H)) {
    case 0: {
        const double* p = kPatchSrgb[std::min(5, x * 6 / W)];
        return LXSimSrgbToLinear({p[0], p[1], p[2]});
    }
    case 1: {
        const double v = kRampLow + (kRampHigh - kRampLow) * static_cast<double>(x) / static_cast<double>(W);
        return {v, v, v};
    }
    case 2: {
        const int third = std::min(2, x * 3 / W);
        const double v = ((x >> third) & 1) != 0 ? kLineBright : kLineDark;
        return {v, v, v};
    }
    default:
        return {kMidGrey, kMidGrey, kMidGrey};
    }
}

// The colour index (0 R, 1 G, 2 G, 3 B) of frame pixel (x, y).
int CellColour(std::int32_t bayer, int x, int y)
{
    const int cell = (y & 1) * 2 + (x & 1);
    return (bayer >> (6 - 2 * cell)) & 3;
}

int ChannelOf(int colour)
{
    return colour == 0 ? 0 : (colour == 3 ? 2 : 1);
}

// 32 random bits from a counter: the state advances by a fixed odd step and is mixed (the
// splitmix finaliser), cheap and without visible structure.
inline std::uint32_t NoiseBits(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 16);
}

// What the samples of a row need beyond their place: the dark side of every sample, and for a
// lit row the signal of each sample with the place of its shot noise's deviation in shotSd.
struct RowTerms {
    std::uint32_t seed;
    float base[2];    // the dark level of each tap
    float wander[2];  // the row's level wander in each tap
    float hotCurrent, darkCurrent, readNoise;
    const float* patternOffset;
    const float* patternCurrent;
    const float* normal;
    const float* shotSd;
    // Lit rows only (null for a row without light, which has no signal and no shot noise).
    const float* signal;
    const std::uint32_t* shot;
    bool noise;  // a lit row's noise (a row without light always has its read noise)
};

// Samples [from, to) of row y. hotAt marks the readout columns of hot pixels in this row; noise
// is the row's noise state before its first sample (it advances by one step a sample,
// NoiseBits).
void RowSamples(std::uint16_t* row, int from, int to, int y, std::uint64_t noise, const std::uint8_t* tapOf,
                const std::uint8_t* hotAt, const RowTerms& t)
{
    noise += static_cast<std::uint64_t>(from) * 0x9E3779B97F4A7C15ull;
    for (int x = from; x < to; ++x) {
        const int tap = tapOf[x];
        const std::uint64_t mix = LXZpSimPatternMix(t.seed, x, y);
        const float dark = t.base[tap] + t.patternOffset[mix & 0xFFFF] +
                           (hotAt[x] != 0 ? t.hotCurrent : t.darkCurrent * t.patternCurrent[(mix >> 16) & 0xFFFF]) +
                           t.wander[tap];
        const std::uint32_t r = NoiseBits(noise);
        float value;
        if (t.signal == nullptr) {
            value = dark + t.readNoise * t.normal[r >> 16];
        } else {
            const float signal = t.signal[x];
            const float shot = t.shotSd[t.shot[x]];
            value = t.noise ? signal + dark + shot * t.normal[r & 0xFFFF] + t.readNoise * t.normal[r >> 16]
                            : signal + dark;
        }
        const int level = value <= 0.0f ? 0 : static_cast<int>(value + 0.5f);
        row[x] = static_cast<std::uint16_t>(level > 4095 ? 4095 : level);
    }
}

// Where a signal's shot noise deviation stands in the table of deviations by level (the signal,
// never below 0, cut to whole levels up to 65535).
inline std::uint32_t SimShotPlace(float signal)
{
    return signal < 65535.0f ? static_cast<std::uint32_t>(static_cast<std::int32_t>(signal)) : 65535u;
}

// A lit row of the flat field, n readout columns: each sample's level is the fall-off of the flat
// (the square distance from the frame's centre, flatU across plus flatV down) times its cell's
// level, then scaled, divided by its tap's gain and taken down by the sensor's fall-off (a factor
// of exactly 1 without it). The same float operations in the same order as for a sample on its
// own; the loop has no branch, so that the compiler does it four samples at a time.
void SimFlatRowSignal(float* signal, std::uint32_t* shot, std::size_t n, const float* cell, const float* flatU,
                      const float* tapGain, float flatV, float scale, float falloffHalf)
{
    for (std::size_t x = 0; x < n; ++x) {
        const float square = flatU[x] + flatV;
        const float level = (1.0f - 0.05f * square) * cell[x];
        const float s = level * scale / tapGain[x] * (1.0f - falloffHalf * square);
        signal[x] = s;
        shot[x] = SimShotPlace(s);
    }
}

// A lit row of the chart or the diffuser with the sensor's fall-off: the row's signal without it
// (made once a frame), taken down by the fall-off at each sample.
void SimFalloffRowSignal(float* signal, std::uint32_t* shot, std::size_t n, const float* plain, const float* flatU,
                         float flatV, float falloffHalf)
{
    for (std::size_t x = 0; x < n; ++x) {
        const float s = plain[x] * (1.0f - falloffHalf * (flatU[x] + flatV));
        signal[x] = s;
        shot[x] = SimShotPlace(s);
    }
}

#if defined(__x86_64__)
// The same samples eight at a time on processors with AVX2: the same integer mixes, table
// look-ups and float operations in the same order (a multiply and an add are never fused), so
// that every processor gives the same samples.
__attribute__((target("avx2"))) inline __m256i Mul64(__m256i a, __m256i b)
{
    // The low 64 bits of a product, from 32-bit products (AVX2 has no 64-bit multiply).
    const __m256i cross = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(a, 32), b),
                                           _mm256_mul_epu32(a, _mm256_srli_epi64(b, 32)));
    return _mm256_add_epi64(_mm256_mul_epu32(a, b), _mm256_slli_epi64(cross, 32));
}

// The splitmix finaliser of LXZpSimPatternMix and NoiseBits, on four lanes.
__attribute__((target("avx2"))) inline __m256i Finalise(__m256i z)
{
    z = Mul64(_mm256_xor_si256(z, _mm256_srli_epi64(z, 30)), _mm256_set1_epi64x(static_cast<long long>(0xBF58476D1CE4E5B9ull)));
    z = Mul64(_mm256_xor_si256(z, _mm256_srli_epi64(z, 27)), _mm256_set1_epi64x(static_cast<long long>(0x94D049BB133111EBull)));
    return _mm256_xor_si256(z, _mm256_srli_epi64(z, 31));
}

// The low 32 bits of the four lanes of a, then of b.
__attribute__((target("avx2"))) inline __m256i Low32(__m256i a, __m256i b)
{
    const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    return _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(a, order), _mm256_permutevar8x32_epi32(b, order),
                                     0x20);
}

// Eight bytes as a mask of the lanes whose byte is not 0.
__attribute__((target("avx2"))) inline __m256 ByteMask(const std::uint8_t* bytes)
{
    const __m256i wide = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)));
    return _mm256_castsi256_ps(_mm256_cmpgt_epi32(wide, _mm256_setzero_si256()));
}

// Samples [0, n) with n a multiple of 8.
__attribute__((target("avx2"))) void RowSamplesAvx2(std::uint16_t* row, int n, int y, std::uint64_t noise,
                                                    const std::uint8_t* tapOf, const std::uint8_t* hotAt,
                                                    const RowTerms& t)
{
    constexpr std::uint64_t kStep = 0x9E3779B97F4A7C15ull;
    // Pattern mix of (x, y): ((seed << 40) ^ (y << 20) ^ x) + step, with x below 2^20 (so the
    // exclusive or with x is an addition).
    const std::uint64_t place = ((static_cast<std::uint64_t>(t.seed) << 40) ^
                                 (static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) << 20)) +
                                kStep;
    __m256i placeA = _mm256_add_epi64(_mm256_set1_epi64x(static_cast<long long>(place)), _mm256_setr_epi64x(0, 1, 2, 3));
    __m256i placeB = _mm256_add_epi64(placeA, _mm256_set1_epi64x(4));
    const __m256i eight = _mm256_set1_epi64x(8);
    // Noise state before sample x's mix: noise + (x + 1) steps.
    const auto steps = [&](std::uint64_t k) { return static_cast<long long>(noise + k * kStep); };
    __m256i noiseA = _mm256_setr_epi64x(steps(1), steps(2), steps(3), steps(4));
    __m256i noiseB = _mm256_setr_epi64x(steps(5), steps(6), steps(7), steps(8));
    const __m256i eightSteps = _mm256_set1_epi64x(static_cast<long long>(8 * kStep));
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    const __m256 base0 = _mm256_set1_ps(t.base[0]), base1 = _mm256_set1_ps(t.base[1]);
    const __m256 wander0 = _mm256_set1_ps(t.wander[0]), wander1 = _mm256_set1_ps(t.wander[1]);
    const __m256 hotCurrent = _mm256_set1_ps(t.hotCurrent), darkCurrent = _mm256_set1_ps(t.darkCurrent);
    const __m256 readNoise = _mm256_set1_ps(t.readNoise);
    const __m256 zero = _mm256_setzero_ps(), top = _mm256_set1_ps(4095.0f), half = _mm256_set1_ps(0.5f);
    for (int x = 0; x < n; x += 8) {
        const __m256i mix = Low32(Finalise(placeA), Finalise(placeB));
        const __m256 offset = _mm256_i32gather_ps(t.patternOffset, _mm256_and_si256(mix, low16), 4);
        const __m256 current = _mm256_i32gather_ps(t.patternCurrent, _mm256_srli_epi32(mix, 16), 4);
        const __m256 second = ByteMask(tapOf + x);
        const __m256 hot = ByteMask(hotAt + x);
        __m256 dark = _mm256_add_ps(_mm256_blendv_ps(base0, base1, second), offset);
        dark = _mm256_add_ps(dark, _mm256_blendv_ps(_mm256_mul_ps(darkCurrent, current), hotCurrent, hot));
        dark = _mm256_add_ps(dark, _mm256_blendv_ps(wander0, wander1, second));
        // NoiseBits: bits 16 to 47 of the mixed state; the read noise's deviate is picked by their
        // top 16, the shot noise's by their low 16.
        const __m256i bits = Low32(_mm256_srli_epi64(Finalise(noiseA), 16), _mm256_srli_epi64(Finalise(noiseB), 16));
        const __m256 readDeviate = _mm256_i32gather_ps(t.normal, _mm256_srli_epi32(bits, 16), 4);
        __m256 value;
        if (t.signal == nullptr) {
            value = _mm256_add_ps(dark, _mm256_mul_ps(readNoise, readDeviate));
        } else {
            const __m256 signal = _mm256_loadu_ps(t.signal + x);
            value = _mm256_add_ps(signal, dark);
            if (t.noise) {
                const __m256 shot = _mm256_i32gather_ps(
                    t.shotSd, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.shot + x)), 4);
                const __m256 shotDeviate = _mm256_i32gather_ps(t.normal, _mm256_and_si256(bits, low16), 4);
                value = _mm256_add_ps(value, _mm256_mul_ps(shot, shotDeviate));
                value = _mm256_add_ps(value, _mm256_mul_ps(readNoise, readDeviate));
            }
        }
        // 0 at or below 0, else the nearest level up to 4095.
        const __m256 positive = _mm256_cmp_ps(value, zero, _CMP_GT_OQ);
        const __m256 clipped = _mm256_and_ps(_mm256_min_ps(value, top), positive);
        const __m256i level = _mm256_cvttps_epi32(_mm256_add_ps(clipped, half));
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(level, level), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm256_castsi256_si128(packed));
        placeA = _mm256_add_epi64(placeA, eight);
        placeB = _mm256_add_epi64(placeB, eight);
        noiseA = _mm256_add_epi64(noiseA, eightSteps);
        noiseB = _mm256_add_epi64(noiseB, eightSteps);
    }
}
#endif

std::atomic<bool> g_vectorRendering{true};

// A whole row, on the vector units where the processor has them.
void RenderRow(std::uint16_t* row, int fw, int y, std::uint64_t noise, const std::uint8_t* tapOf,
               const std::uint8_t* hotAt, const RowTerms& t)
{
    int done = 0;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    if (avx2 && fw < (1 << 20) && g_vectorRendering.load(std::memory_order_relaxed)) {
        done = fw / 8 * 8;
        RowSamplesAvx2(row, done, y, noise, tapOf, hotAt, t);
    }
#endif
    RowSamples(row, done, fw, y, noise, tapOf, hotAt, t);
}

}  // namespace

const std::vector<LXZpSimModel>& LXZpSimCatalogue()
{
    return kCatalogue;
}

const LXZpSimModel* LXZpSimFindModel(const std::string& key)
{
    for (const LXZpSimModel& m : kCatalogue)
        if (key == m.key)
            return &m;
    return nullptr;
}

LXZpSimWhite LXZpSimWhitePoint()
{
    // The white point every new parameter file of a back states.
    return {{161.12, 284.16, 202.4}};
}

std::array<double, 3> LXZpSimFilterFactors()
{
    const LXZpSimWhite w = LXZpSimWhitePoint();
    const double top = std::max({w.rgb[0], w.rgb[1], w.rgb[2]});
    const std::array<double, 3> white = LXSimFilterSetWhite();
    std::array<double, 3> factors{};
    for (std::size_t k = 0; k < 3; ++k)
        factors[k] = w.rgb[k] / top / white[k];
    return factors;
}

LXSimSpectrum LXZpSimChannelSensitivity(const LXZpSimModel& model, int channel)
{
    if (model.monochrome) {
        LXSimSpectrum s = LXSimSensorSensitivity(kLXSimMonoChannel);
        for (double& v : s)
            v *= kWhiteLevel;
        return s;
    }
    double response[9];
    CameraResponse(model, response);
    const int r = std::clamp(channel, 0, 2);
    LXSimSpectrum s{};
    for (std::size_t c = 0; c < 3; ++c) {
        const LXSimSpectrum& reference = LXSimSensorSensitivity(c);
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] += response[3 * r + static_cast<int>(c)] * reference[i];
    }
    return s;
}

std::array<double, 3> LXZpSimChartColour(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {0, 0, 0};
    return ChartColour(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1), width, height);
}

std::array<double, kLXSimSensorChannels> LXZpSimChartSeenAt(int x, int y, int width, int height,
                                                           const LXSimChartSeen& seen)
{
    if (width <= 0 || height <= 0)
        return {};
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    if (std::min(3, y * 4 / height) == 0)
        return seen.patch[static_cast<std::size_t>(std::min(5, x * 6 / width))];
    const double v = ChartColour(x, y, width, height)[1];
    return {v * seen.white[0], v * seen.white[1], v * seen.white[2], v * seen.white[3]};
}

std::array<double, 3> LXZpSimPatchSrgb(int patch)
{
    const double* p = kPatchSrgb[std::clamp(patch, 0, 5)];
    return {p[0], p[1], p[2]};
}

LXZpSimSceneSettings LXZpSimParseSceneSettings(const char* scene, const char* falloff)
{
    LXZpSimSceneSettings settings;
    const std::string name = scene != nullptr ? scene : "";
    if (name == "flat")
        settings.scene = LXZpScene::Flat;
    else if (name == "diffuser")
        settings.scene = LXZpScene::Diffuser;
    if (falloff != nullptr && *falloff != '\0') {
        char* end = nullptr;
        const double share = std::strtod(falloff, &end);
        if (end != nullptr && *end == '\0' && share >= 0.0 && share <= 0.9)
            settings.falloff = share;
    }
    return settings;
}

double LXZpSimMidGrey()
{
    return kMidGrey;
}

bool LXZpSimActiveArea(const LXZpSimFrameShape& shape, int& x, int& y, int& width, int& height)
{
    const LXZpSimModel* m = LXZpSimFindModel(shape.model);
    if (m == nullptr || shape.binX < 1 || shape.binY < 1)
        return false;
    const bool full = shape.fullReadout && m->fullWidth > 0 && m->fullHeight > 0;
    x = full ? m->activeX / shape.binX : 0;
    y = full ? m->activeY / shape.binY : 0;
    width = m->width / shape.binX;
    height = m->height / shape.binY;
    return true;
}

double LXZpSimNoiseSd(const LXZpSimFrameShape& shape, double signal)
{
    const LXZpSimModel* m = LXZpSimFindModel(shape.model);
    if (m == nullptr)
        return 0;
    const double gain = LXZpSimIsoGain(*m, shape.iso);
    const double read = 2.0 + 0.5 * gain;
    return std::sqrt(std::max(0.0, signal) * 0.25 * gain + read * read);
}

double LXZpSimIsoGain(const LXZpSimModel& model, int iso)
{
    if (iso <= 0)
        return 1.0;
    if (model.iso300IsFour && iso == 300)
        return 4.0;
    return iso / 100.0;
}

bool LXZpSimFrameSize(const LXZpSimFrameShape& shape, int& width, int& height)
{
    const LXZpSimModel* m = LXZpSimFindModel(shape.model);
    if (m == nullptr || shape.binX < 1 || shape.binY < 1)
        return false;
    const bool full = shape.fullReadout && m->fullWidth > 0 && m->fullHeight > 0;
    width = (full ? m->fullWidth : m->width) / shape.binX;
    height = (full ? m->fullHeight : m->height) / shape.binY;
    return width > 0 && height > 0;
}

std::vector<std::uint16_t> LXZpSimRenderFrame(const LXZpSimFrameShape& shape)
{
    std::vector<std::uint16_t> out;
    LXZpSimRenderFrame(shape, out);
    return out;
}

namespace {

// ---- The phases of a frame's render ----------------------------------------------------------

// Where the frame lies in what the back reads out.
struct FrameLayout {
    const LXZpSimModel* m;
    int fw, fh;   // the readout, in readout pixels
    int bx, by;   // the binning
    bool full;    // a full readout: masked columns and rows around the frame
    bool binned;
    int ax, ay;   // the frame's origin inside the readout, in readout pixels
    int aw, ah;   // the frame, in readout pixels
    int W, H;     // the frame, in sensor pixels
};

FrameLayout LayOutFrame(const LXZpSimFrameShape& shape, const LXZpSimModel& m, int fw, int fh)
{
    FrameLayout f{};
    f.m = &m;
    f.fw = fw;
    f.fh = fh;
    f.bx = shape.binX;
    f.by = shape.binY;
    f.full = shape.fullReadout && m.fullWidth > 0;
    f.binned = f.bx > 1 || f.by > 1;
    f.ax = f.full ? m.activeX / f.bx : 0;
    f.ay = f.full ? m.activeY / f.by : 0;
    f.aw = m.width / f.bx;
    f.ah = m.height / f.by;
    f.W = m.width;
    f.H = m.height;
    return f;
}

// What the exposure makes of the light and of the dark.
struct ExposureTerms {
    double gain;        // the ISO's signal gain
    float scale;        // levels of signal a level of the scene (none with the shutter closed)
    float readNoise;
    float darkCurrent;  // 2 levels a second
    float hotCurrent;   // at the flaws
    float falloff;      // the sensor's fall-off, 0 to 1
};

ExposureTerms ExposureOf(const LXZpSimFrameShape& shape, const LXZpSimModel& m)
{
    ExposureTerms e{};
    e.gain = LXZpSimIsoGain(m, shape.iso);
    const double seconds = std::max(0, shape.exposureMs) / 1000.0;
    const double aperture = shape.fNumber > 0 ? kLXSimReferenceFNumber / shape.fNumber : 1.0;
    e.scale = shape.closedShutter ? 0.0f
                                  : static_cast<float>(std::max(0, shape.exposureMs) / 100.0 * e.gain *
                                                       std::max(0.0, shape.light) * aperture * aperture);
    e.readNoise = static_cast<float>(2.0 + 0.5 * e.gain);
    e.darkCurrent = static_cast<float>(2.0 * e.gain * seconds);
    e.hotCurrent = static_cast<float>(80.0 * e.gain * seconds);
    e.falloff = static_cast<float>(std::clamp(shape.falloff, 0.0, 1.0));
    return e;
}

// Shot noise (standard deviation) by signal level: 4 electrons a level at ISO 100.
std::vector<float> ShotNoiseBySignal(double gain)
{
    std::vector<float> shotSd(65536);
    for (std::size_t i = 0; i < shotSd.size(); ++i)
        shotSd[i] = static_cast<float>(std::sqrt(static_cast<double>(i) * 0.25 * gain));
    return shotSd;
}

// Per readout column: its tap and the tap's gain, its frame column (-1 outside the frame), and
// its square distance across from the frame's centre (u^2, u from -1 to 1; 0 outside the frame),
// which the flat's and the sensor's fall-off take.
struct ReadoutColumns {
    std::vector<std::uint8_t> tapOf;
    std::vector<float> tapGainAt;
    std::vector<int> frameColumn;
    std::vector<float> flatUAt;
};

ReadoutColumns MapReadoutColumns(const FrameLayout& f)
{
    const LXZpSimModel& m = *f.m;
    const int split = TapSplit(m);  // first frame column of the second tap (unbinned)
    const std::size_t n = static_cast<std::size_t>(f.fw);
    ReadoutColumns c;
    c.tapOf.resize(n);
    c.tapGainAt.resize(n);
    c.frameColumn.resize(n);
    c.flatUAt.assign(n, 0.0f);
    for (int x = 0; x < f.fw; ++x) {
        const std::size_t at = static_cast<std::size_t>(x);
        const int fx = x - f.ax;
        const bool inFrame = fx >= 0 && fx < f.aw;
        c.frameColumn[at] = inFrame ? fx : -1;
        const int sensorX = f.full ? x * f.bx - m.activeX : std::clamp(fx * f.bx, 0, f.W - 1);
        c.tapOf[at] = split > 0 && sensorX >= split ? 1 : 0;
        c.tapGainAt[at] = m.tapGains[c.tapOf[at]];
        if (inFrame) {
            const double u = (2.0 * (fx * f.bx) + 1) / f.W - 1.0;
            c.flatUAt[at] = static_cast<float>(u * u);
        }
    }
    return c;
}

// The scene's levels as the sensor's sites see them, once a frame: the chart's level per band,
// channel and frame column (binned frames are grey: one channel), the moving marker, and the
// flat field's level.
struct SceneLevels {
    int channels;
    int cellChannel[2][2];  // the channel of each cell of the colour pattern
    float flatBand[3];      // the flat's level in each channel
    float flatGrey;         // and in a binned (grey) site
    int markerSide, markerX, markerY;  // the moving marker, in sensor pixels
    float markerLevel[3];
    std::vector<float> chart;         // [band][channel][frame column]
    std::vector<float> binnedMarker;  // a binned frame's marker rows, by frame column
};

// Camera levels of the scene under the rig's light. A chart colour as the reference channels see
// it (linear sRGB under the room light) gives each camera channel its own mix of the reference
// channels; a sensor gives no charge below none, whatever light falls where a channel's curve
// dips below zero. A monochrome back's one channel is the monochrome sensor channel, white under
// the reference light reaching kWhiteLevel, in every site.
struct SceneCamera {
    double response[9];
    bool mono;
    const LXSimChartSeen* seen;
    int W, H;  // the frame, in sensor pixels

    SceneCamera(const LXZpSimModel& m, const LXSimChartSeen& chartSeen, int width, int height)
        : mono(m.monochrome), seen(&chartSeen), W(width), H(height)
    {
        CameraResponse(m, response);
    }
    std::array<double, 3> Levels(const std::array<double, 4>& chart) const
    {
        std::array<double, 3> c{};
        if (mono) {
            c.fill(std::max(0.0, kWhiteLevel * chart[kLXSimMonoChannel]));
            return c;
        }
        for (int r = 0; r < 3; ++r)
            c[static_cast<std::size_t>(r)] = std::max(
                0.0, response[3 * r] * chart[0] + response[3 * r + 1] * chart[1] + response[3 * r + 2] * chart[2]);
        return c;
    }
    // The chart at frame pixel (ux, uy): a colour patch by its own reflectance, the neutral parts
    // by their level of white.
    std::array<double, 3> At(int ux, int uy) const { return Levels(LXZpSimChartSeenAt(ux, uy, W, H, *seen)); }
    // A white surface of level v.
    std::array<double, 3> White(double v) const
    {
        return Levels({v * seen->white[0], v * seen->white[1], v * seen->white[2], v * seen->white[3]});
    }
};

SceneLevels SampleScene(const LXZpSimFrameShape& shape, const FrameLayout& f)
{
    const LXZpSimModel& m = *f.m;
    const int W = f.W, H = f.H, aw = f.aw, bx = f.bx, by = f.by;
    const bool binned = f.binned;
    SceneLevels s{};
    s.channels = binned ? 1 : 3;
    const SceneCamera camera(m, shape.seen, W, H);
    // The flat field is an even white surface lit at two thirds of the chart's white: each camera
    // channel gives its own response to white (the back's white point), as a real flat does.
    const std::array<double, 3> flatCamera = camera.White(kFlatLevel);
    for (int c = 0; c < 3; ++c)
        s.flatBand[c] = static_cast<float>(flatCamera[static_cast<std::size_t>(c)]);
    s.flatGrey = (s.flatBand[0] + 2.0f * s.flatBand[1] + s.flatBand[2]) / 4.0f;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            s.cellChannel[r][c] = m.bayer != 0 ? ChannelOf(CellColour(m.bayer, c, r)) : 1;
    // The moving marker, in unbinned frame pixels.
    const int side = std::max(8, W / 32);
    const int markerX = static_cast<int>((static_cast<std::uint64_t>(shape.frameNumber) * 97u * side / 8u) %
                                         std::max(1, W - side));
    const int markerY = H * 3 / 4 + (H / 4 - side) / 2;
    s.markerSide = side;
    s.markerX = markerX;
    s.markerY = markerY;
    const std::array<double, 3> markerCamera = camera.White(kMarkerLevel);
    for (int c = 0; c < 3; ++c)
        s.markerLevel[c] = static_cast<float>(markerCamera[static_cast<std::size_t>(c)]);
    // A binned pixel holds the mean of the sites of its cell, each site the channel of its place
    // in the colour pattern at its own place in the scene (a monochrome site sees every channel
    // alike), as a binned sensor gathers its cell; `at` gives a site's camera levels.
    auto cellMean = [&](int ux, int uy, const auto& at) {
        double sum = 0;
        for (int j = 0; j < by; ++j)
            for (int i = 0; i < bx; ++i)
                sum += at(ux + i, uy + j)[static_cast<std::size_t>(s.cellChannel[(uy + j) & 1][(ux + i) & 1])];
        return sum / (bx * by);
    };
    s.chart.resize(static_cast<std::size_t>(4 * s.channels * aw));
    s.binnedMarker.resize(binned ? static_cast<std::size_t>(aw) : 0);
    for (int fx = 0; fx < aw; ++fx) {
        const int ux = fx * bx;
        for (int band = 0; band < 4; ++band) {
            // A row of the band, away from the marker.
            const int uy = band * H / 4 + (band == 3 ? 0 : H / 8);
            if (binned) {
                s.chart[static_cast<std::size_t>(band) * aw + fx] =
                    static_cast<float>(cellMean(ux, uy, [&](int x, int y) { return camera.At(x, y); }));
                continue;
            }
            const std::array<double, 3> levels = camera.At(ux, uy);
            for (int c = 0; c < s.channels; ++c)
                s.chart[(static_cast<std::size_t>(band) * s.channels + c) * aw + fx] = static_cast<float>(levels[c]);
        }
        if (binned)
            s.binnedMarker[static_cast<std::size_t>(fx)] = static_cast<float>(cellMean(ux, markerY, [&](int x, int y) {
                return x >= markerX && x < markerX + side ? markerCamera : camera.At(x, y);
            }));
    }
    return s;
}

// The frame's own random numbers: the same seed and frame number (and camera and binning) give
// the same frame.
std::mt19937 FrameRandom(const LXZpSimFrameShape& shape, const FrameLayout& f)
{
    std::seed_seq seq{shape.seed, shape.frameNumber, static_cast<std::uint32_t>(f.m->cameraType),
                      static_cast<std::uint32_t>(f.bx * 16 + f.by)};
    return std::mt19937(seq);
}

// The level wander of a full readout, one value per row and tap: only the "K0" sensor's black
// level wanders (its row clamp exists for that), slowly down the rows and differently in each
// half and frame: two slow waves of 5 and 3 levels with phases of the frame's own.
struct LevelWander {
    bool on;
    std::vector<float> rows[2];
};

LevelWander WanderOfRows(const FrameLayout& f, std::mt19937& rng)
{
    LevelWander wander{};
    wander.on = f.full && f.m->key == std::string("K0");
    if (!wander.on)
        return wander;
    constexpr double kTwoPi = 6.283185307179586;
    for (auto& w : wander.rows) {
        const double phase1 = (rng() % 1000) * kTwoPi / 1000.0, phase2 = (rng() % 1000) * kTwoPi / 1000.0;
        w.resize(static_cast<std::size_t>(f.fh));
        for (int y = 0; y < f.fh; ++y)
            w[static_cast<std::size_t>(y)] = static_cast<float>(5.0 * std::sin(kTwoPi * y * f.by / 2500.0 + phase1) +
                                                                3.0 * std::sin(kTwoPi * y * f.by / 1300.0 + phase2));
    }
    return wander;
}

// The frame's noise key; each row draws its noise from the key and its own place, so that rows
// are rendered in bands on every processor and the frame stays the same whatever the number of
// bands. Its high half is drawn first.
std::uint64_t FrameNoiseKey(std::mt19937& rng)
{
    const std::uint64_t high = rng();
    return (high << 32) | rng();
}

// The terms every row of the frame starts from.
RowTerms FrameRowTerms(const LXZpSimFrameShape& shape, const FrameLayout& f, const ExposureTerms& e,
                       const std::vector<float>& shotSd)
{
    RowTerms t{};
    t.seed = shape.seed;
    // The second tap's dark level lies 12 levels above the first's, but on the "K0" sensor, whose
    // taps are matched in dark level as in gain.
    const float tapDarkStep = f.m->key == std::string("K0") ? 0.0f : 12.0f;
    for (int tap = 0; tap < 2; ++tap)
        t.base[tap] = static_cast<float>(f.m->darkLevel) + tapDarkStep * tap;
    t.hotCurrent = e.hotCurrent;
    t.darkCurrent = e.darkCurrent;
    t.readNoise = e.readNoise;
    t.patternOffset = LXZpSimPatternTable().offset.data();
    t.patternCurrent = LXZpSimPatternTable().currentFactor.data();
    t.normal = NormalTable().data();
    t.shotSd = shotSd.data();
    t.noise = shape.noise;
    return t;
}

// The signal of a lit row, worked out once a frame where it can be: a sample's signal is its
// level times the scale over its tap's gain, and the chart's and the diffuser's levels depend on
// the row only by its band (and the marker) and the parity of its colour pattern, so each such
// row of signals (and the places of their shot noise's deviations) is made here once and shared
// by every row of its kind. The flat's level changes with the row's fall-off, so its rows are
// worked out per row from its cell levels by readout column. Every sample keeps the same float
// operations in the same order as one worked out on its own, so that the frame is the same to
// the bit. Readout columns outside the frame have no signal.
struct LitRows {
    std::vector<float> signalRows;        // kind k, parity p at row (2 k + p)
    std::vector<std::uint32_t> shotRows;  // the same rows' shot noise places
    std::vector<float> flatCell;          // the flat's cell level by readout column, in both parities
    std::vector<float> noSignal;          // a row without signal
    std::vector<std::uint32_t> noShot;
    // The fall-off's share of a sample: 1 - half the fall-off times the square distance; with no
    // fall-off the factor is exactly 1, which leaves every signal as it is.
    float falloffHalf;
};

LitRows PrepareLitRows(const LXZpSimFrameShape& shape, const FrameLayout& f, const ExposureTerms& e,
                       const ReadoutColumns& columns, const SceneLevels& s)
{
    const std::size_t readoutWidth = static_cast<std::size_t>(f.fw);
    const float scale = e.scale;
    LitRows lit{};
    // Kinds of rows whose signal is made once: the chart's four bands and its marker rows, or the
    // diffuser's one; each in both row parities.
    const int signalKinds = shape.scene == LXZpScene::Chart ? 5 : (shape.scene == LXZpScene::Diffuser ? 1 : 0);
    const std::size_t templateRows = scale > 0.0f ? static_cast<std::size_t>(2 * signalKinds) : 0;
    lit.signalRows.resize(templateRows * readoutWidth);
    lit.shotRows.resize(templateRows * readoutWidth);
    lit.flatCell.resize(shape.scene == LXZpScene::Flat && scale > 0.0f ? 2 * readoutWidth : 0);
    for (int parity = 0; parity < 2; ++parity) {
        for (int x = 0; x < f.fw; ++x) {
            const int fx = columns.frameColumn[static_cast<std::size_t>(x)];
            if (fx < 0)
                continue;
            const int c = f.binned ? 0 : s.cellChannel[parity][fx & 1];
            if (!lit.flatCell.empty())
                lit.flatCell[static_cast<std::size_t>(parity) * readoutWidth + static_cast<std::size_t>(x)] =
                    f.binned ? s.flatGrey : s.flatBand[c];
            for (int kind = 0; kind < signalKinds && templateRows > 0; ++kind) {
                float level;
                if (shape.scene == LXZpScene::Diffuser)
                    level = f.binned ? s.flatGrey : s.flatBand[c];
                else if (kind == 4 && f.binned)
                    level = s.binnedMarker[static_cast<std::size_t>(fx)];
                else if (kind == 4 && fx >= s.markerX && fx < s.markerX + s.markerSide)
                    level = s.markerLevel[c];
                else
                    level = s.chart[(static_cast<std::size_t>(std::min(kind, 3)) * s.channels + c) * f.aw + fx];
                // The tap gains a back reports are the factors that even its taps out (its head
                // gain file multiplies each tap by its own): a tap of gain g responds with 1 / g of
                // the light.
                const float signal = level * scale / columns.tapGainAt[static_cast<std::size_t>(x)];
                const std::size_t at = static_cast<std::size_t>(2 * kind + parity) * readoutWidth + static_cast<std::size_t>(x);
                lit.signalRows[at] = signal;
                lit.shotRows[at] = SimShotPlace(signal);
            }
        }
    }
    lit.noSignal.assign(readoutWidth, 0.0f);
    lit.noShot.assign(readoutWidth, 0u);
    lit.falloffHalf = e.falloff > 0.0f ? e.falloff * 0.5f : 0.0f;
    return lit;
}

// What the rows of a frame share, and where they go.
struct FrameRows {
    const LXZpSimFrameShape& shape;
    const FrameLayout& layout;
    const ExposureTerms& exposure;
    const ReadoutColumns& columns;
    const SceneLevels& scene;
    const LitRows& lit;
    const LevelWander& wander;
    const RowTerms& terms;  // every row's terms but its own
    std::uint64_t noiseKey;
    std::uint16_t* out;
};

// Where a readout row stands in the scene.
struct RowPlace {
    int fy;          // its frame row
    bool active;     // inside the frame
    int band;        // the chart's band
    bool markerRow;  // a row of the moving marker
    float flatV;     // its square distance down from the frame's centre (v^2, v from -1 to 1)
};

RowPlace PlaceOfRow(const FrameRows& r, int y)
{
    const FrameLayout& f = r.layout;
    RowPlace p{};
    p.fy = y - f.ay;
    p.active = p.fy >= 0 && p.fy < f.ah;
    const int uy = p.active ? p.fy * f.by : 0;
    p.band = std::min(3, uy * 4 / f.H);
    p.markerRow = p.band == 3 && uy >= r.scene.markerY && uy < r.scene.markerY + r.scene.markerSide;
    const double v = (2.0 * uy + 1) / f.H - 1.0;
    p.flatV = static_cast<float>(v * v);
    return p;
}

// Marks the hot pixels of frame row fy by frame column; true when there are any.
bool MarkHotPixels(const FrameRows& r, int fy, std::vector<std::uint8_t>& hotRow)
{
    const FrameLayout& f = r.layout;
    bool anyHot = false;
    for (const zpFlawEntry& flaw : r.shape.flaws) {
        if (fy < flaw.y0 / f.by || fy > flaw.y1 / f.by)
            continue;
        const int x0 = std::max(0, flaw.x0 / f.bx), x1 = std::min(f.aw - 1, flaw.x1 / f.bx);
        for (int fx = x0; fx <= x1; ++fx)
            hotRow[static_cast<std::size_t>(fx)] = 1;
        anyHot = anyHot || x0 <= x1;
    }
    return anyHot;
}

// The signal of a lit row at place p and where its shot noise's deviations stand: a row of the
// frame's own where it can be, else worked out into signalAt and shotAt; no signal outside the
// frame or without light.
void LitRowSignal(const FrameRows& r, const RowPlace& p, float* signalAt, std::uint32_t* shotAt, RowTerms& terms)
{
    const LitRows& lit = r.lit;
    const std::size_t readoutWidth = static_cast<std::size_t>(r.layout.fw);
    terms.signal = lit.noSignal.data();
    terms.shot = lit.noShot.data();
    if (!p.active || r.exposure.scale <= 0.0f)
        return;
    const std::size_t parityRow = static_cast<std::size_t>(p.fy & 1) * readoutWidth;
    if (r.shape.scene == LXZpScene::Flat) {
        SimFlatRowSignal(signalAt, shotAt, readoutWidth, lit.flatCell.data() + parityRow, r.columns.flatUAt.data(),
                         r.columns.tapGainAt.data(), p.flatV, r.exposure.scale, lit.falloffHalf);
        terms.signal = signalAt;
        terms.shot = shotAt;
        return;
    }
    const int kind = r.shape.scene == LXZpScene::Chart ? (p.markerRow ? 4 : p.band) : 0;
    const std::size_t at = static_cast<std::size_t>(2 * kind) * readoutWidth + parityRow;
    terms.signal = lit.signalRows.data() + at;
    terms.shot = lit.shotRows.data() + at;
    if (lit.falloffHalf > 0.0f) {
        SimFalloffRowSignal(signalAt, shotAt, readoutWidth, terms.signal, r.columns.flatUAt.data(), p.flatV,
                            lit.falloffHalf);
        terms.signal = signalAt;
        terms.shot = shotAt;
    }
}

// Readout rows [yBegin, yEnd) of the frame.
void RenderRows(const FrameRows& r, int yBegin, int yEnd)
{
    const FrameLayout& f = r.layout;
    std::vector<std::uint8_t> hotRow(static_cast<std::size_t>(f.aw), 0);
    std::vector<std::uint8_t> hotAt(static_cast<std::size_t>(f.fw), 0);  // hotRow by readout column
    std::vector<float> signalAt(static_cast<std::size_t>(f.fw));         // a lit row's signal
    std::vector<std::uint32_t> shotAt(static_cast<std::size_t>(f.fw));   // and its shotSd places
    for (int y = yBegin; y < yEnd; ++y) {
        const std::uint64_t noise =
            r.noiseKey ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) * 0xD1B54A32D192ED03ull);
        const RowPlace p = PlaceOfRow(r, y);
        const bool anyHot = p.active && MarkHotPixels(r, p.fy, hotRow);
        RowTerms terms = r.terms;
        for (int tap = 0; tap < 2; ++tap)
            terms.wander[tap] = r.wander.on ? r.wander.rows[tap][static_cast<std::size_t>(y)] : 0.0f;
        // A row without light takes the same sums without their zero terms, so the same samples,
        // at a fraction of the cost (a dark series renders hundreds of full readouts). A lit row
        // (or one without noise) has each sample's signal, and where its shot noise's deviation
        // stands, worked out first; the sums then add them.
        if (!(r.shape.noise && (r.exposure.scale <= 0.0f || !p.active)))
            LitRowSignal(r, p, signalAt.data(), shotAt.data(), terms);
        if (anyHot) {
            for (int fx = 0; fx < f.aw; ++fx)
                hotAt[static_cast<std::size_t>(fx + f.ax)] = hotRow[static_cast<std::size_t>(fx)];
        }
        RenderRow(r.out + static_cast<std::size_t>(y) * f.fw, f.fw, y, noise, r.columns.tapOf.data(), hotAt.data(),
                  terms);
        if (anyHot) {
            std::fill(hotRow.begin(), hotRow.end(), std::uint8_t{0});
            std::fill(hotAt.begin(), hotAt.end(), std::uint8_t{0});
        }
    }
}

}  // namespace

void LXZpSimRenderFrame(const LXZpSimFrameShape& shape, std::vector<std::uint16_t>& out)
{
    int fw = 0, fh = 0;
    if (!LXZpSimFrameSize(shape, fw, fh)) {
        out.clear();
        return;
    }
    const FrameLayout layout = LayOutFrame(shape, *LXZpSimFindModel(shape.model), fw, fh);
    const ExposureTerms exposure = ExposureOf(shape, *layout.m);
    const std::vector<float> shotSd = ShotNoiseBySignal(exposure.gain);
    const ReadoutColumns columns = MapReadoutColumns(layout);
    const SceneLevels scene = SampleScene(shape, layout);
    const LitRows lit = PrepareLitRows(shape, layout, exposure, columns, scene);
    std::mt19937 rng = FrameRandom(shape, layout);
    const LevelWander wander = WanderOfRows(layout, rng);
    const std::uint64_t noiseKey = FrameNoiseKey(rng);
    const RowTerms terms = FrameRowTerms(shape, layout, exposure, shotSd);
    // Every sample is written below: a buffer of the right size is reused as it stands.
    out.resize(static_cast<std::size_t>(fw) * fh);
    const FrameRows rows{shape, layout, exposure, columns, scene, lit, wander, terms, noiseKey, out.data()};
    LXZpSimForBands(fh, 64, [&rows](int yBegin, int yEnd) { RenderRows(rows, yBegin, yEnd); });
}

void LXZpSimSetVectorRendering(bool on)
{
    g_vectorRendering = on;
}

void LXZpSimForBands(int rows, int leastRows, const std::function<void(int, int)>& band)
{
    if (rows <= 0)
        return;
    const int threads = std::clamp(LXUsableCores(), 1, std::max(1, rows / std::max(1, leastRows)));
    if (threads == 1) {
        band(0, rows);
        return;
    }
    // Four bands a thread, taken in turn by whichever thread is free: a thread that another
    // program slows down holds up the rest by a small band only.
    const int bands = std::min(rows, threads * 4);
    std::atomic<int> next{0};
    auto work = [&] {
        for (int b = next++; b < bands; b = next++)
            band(static_cast<int>(static_cast<std::int64_t>(rows) * b / bands),
                 static_cast<int>(static_cast<std::int64_t>(rows) * (b + 1) / bands));
    };
    // A thread the system cannot make (no memory for its stack, the process limit reached) is
    // done without: the bands go to the threads made and to this one, and the frame comes out
    // whole all the same.
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::exception&) {  // std::system_error, or std::bad_alloc for the list
            break;
        }
    }
    work();
    for (std::thread& t : workers)
        t.join();
}
