#include "formats/processing/LXDevelopRows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LX_ROWS_X86 1
#endif

namespace {

using Matrix = const std::int32_t (*)[3];

// The colour path over n pixels, one after another. W is the width of the sums: int32 where
// LXColourPathFits32 holds, else int64; both give the same bytes. one: the matrix of every
// sector, or null.
template <class W>
void PortableRow(const LXlutBlock& luts, Matrix one, const std::uint16_t* s, int n, std::uint8_t* bgr,
                 std::uint8_t* grey, int greySource)
{
    const int white0 = luts.whiteLevels[0], white1 = luts.whiteLevels[1], white2 = luts.whiteLevels[2];
    const W a0 = luts.chromaAxes[0][0], a1 = luts.chromaAxes[0][1], a2 = luts.chromaAxes[0][2];
    const W b0 = luts.chromaAxes[1][0], b1 = luts.chromaAxes[1][1], b2 = luts.chromaAxes[1][2];
    const std::int16_t* map = &luts.hueSectorMap[0][0];
    for (int j = 0; j < n; ++j, s += 3, bgr += 3) {
        const W q0 = std::min<int>(s[0], white0);
        const W q1 = std::min<int>(s[1], white1);
        const W q2 = std::min<int>(s[2], white2);
        Matrix m = one;
        if (!m) {
            const W c0 = std::clamp<W>((a0 * q0 + a1 * q1 + a2 * q2 + 2048) >> 12, -255, 255);
            const W c1 = std::clamp<W>((b0 * q0 + b1 * q1 + b2 * q2 + 2048) >> 12, -255, 255);
            m = luts.sectorMatrices[map[(c0 + 255) * kHueMapSide + (c1 + 255)]];
        }
        W o[4];
        for (int k = 0; k < 4; ++k)
            o[k] = std::clamp<W>((W(m[k][0]) * q0 + W(m[k][1]) * q1 + W(m[k][2]) * q2 + 2048) >> 12, 0, 4095);
        const W ratio = luts.toneRatio[o[3]];
        std::uint8_t out[4];
        for (int k = 0; k < 3; ++k)
            out[k] = luts.gamma8[std::min<W>((o[k] * ratio + 2048) >> 12, 4095)];
        out[3] = luts.toneGamma8[o[3]];
        bgr[0] = out[2];
        bgr[1] = out[1];
        bgr[2] = out[0];
        grey[j] = out[greySource];
    }
}

#ifdef LX_ROWS_X86

#define LX_AVX2 __attribute__((target("avx2")))

// (a q0 + b q1 + c q2 + 2048) >> 12 in 32-bit lanes.
LX_AVX2 inline __m256i Dot(__m256i a, __m256i b, __m256i c, __m256i q0, __m256i q1, __m256i q2)
{
    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(a, q0), _mm256_mullo_epi32(b, q1)),
                                         _mm256_add_epi32(_mm256_mullo_epi32(c, q2), _mm256_set1_epi32(2048)));
    return _mm256_srai_epi32(sum, 12);
}

LX_AVX2 inline __m256i Clamp(__m256i v, __m256i low, __m256i high)
{
    return _mm256_min_epi32(_mm256_max_epi32(v, low), high);
}

// The 16 bytes at s.
LX_AVX2 inline __m128i Load16(const std::uint16_t* s)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
}

// A byte shuffle that widens two 16-bit samples of each 128-bit lane (at bytes low0, low1 of the
// first lane and high0, high1 of the second) into the 32-bit words at byte offset to (0 or 8);
// every other word is zero.
LX_AVX2 inline __m256i Spread(int low0, int low1, int high0, int high1, int to)
{
    alignas(32) std::int8_t mask[32];
    std::memset(mask, -1, sizeof mask);
    const int from[2][2] = {{low0, low1}, {high0, high1}};
    for (int lane = 0; lane < 2; ++lane)
        for (int k = 0; k < 2; ++k) {
            mask[16 * lane + to + 4 * k] = static_cast<std::int8_t>(from[lane][k]);
            mask[16 * lane + to + 4 * k + 1] = static_cast<std::int8_t>(from[lane][k] + 1);
        }
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(mask));
}

// One channel's samples of the eight pixels, in pixel order.
LX_AVX2 inline __m256i Samples(__m256i early, __m256i late, __m256i earlyMask, __m256i lateMask)
{
    return _mm256_or_si256(_mm256_shuffle_epi8(early, earlyMask), _mm256_shuffle_epi8(late, lateMask));
}

// The byte at each lane's index of a byte table (the table must hold 3 bytes beyond any index).
LX_AVX2 inline __m256i ByteAt(const std::uint8_t* table, __m256i index)
{
    return _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(table), index, 1),
                            _mm256_set1_epi32(0xFF));
}

// Eight pixels at a time with 32-bit sums (LXColourPathFits32 must hold); the pixels left over
// go the portable way. Every step is the portable one's in eight lanes: the same products, the
// same arithmetic shifts and clamps, the same table entries. With one matrix for every sector
// the map is not read; else a block of pixels that falls in one hue sector takes its sector's
// matrix once, and one whose pixels lie in several sectors gathers each pixel's coefficients.
LX_AVX2 void Avx2Row(const LXlutBlock& luts, Matrix one, const std::uint16_t* s, int n, std::uint8_t* bgr,
                     std::uint8_t* grey, int greySource)
{
    const __m256i white0 = _mm256_set1_epi32(luts.whiteLevels[0]);
    const __m256i white1 = _mm256_set1_epi32(luts.whiteLevels[1]);
    const __m256i white2 = _mm256_set1_epi32(luts.whiteLevels[2]);
    const __m256i a0 = _mm256_set1_epi32(luts.chromaAxes[0][0]), a1 = _mm256_set1_epi32(luts.chromaAxes[0][1]),
                  a2 = _mm256_set1_epi32(luts.chromaAxes[0][2]);
    const __m256i b0 = _mm256_set1_epi32(luts.chromaAxes[1][0]), b1 = _mm256_set1_epi32(luts.chromaAxes[1][1]),
                  b2 = _mm256_set1_epi32(luts.chromaAxes[1][2]);
    const __m256i chromaLow = _mm256_set1_epi32(-255), chromaHigh = _mm256_set1_epi32(255);
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(4095);
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    const __m256i round = _mm256_set1_epi32(2048);
    // Where a channel's samples lie in the 16-byte pieces: pixels 0, 1 at bytes 0 and 6 of the
    // first piece, 4, 5 likewise in the second; 2, 3 at bytes 0 and 6 of the third, 6, 7 at bytes
    // 4 and 10 of the fourth (loaded from sample 16, so as not to read past the block).
    const __m256i redEarly = Spread(0, 6, 0, 6, 0), redLate = Spread(0, 6, 4, 10, 8);
    const __m256i greenEarly = Spread(2, 8, 2, 8, 0), greenLate = Spread(2, 8, 6, 12, 8);
    const __m256i blueEarly = Spread(4, 10, 4, 10, 0), blueLate = Spread(4, 10, 8, 14, 8);
    // Per 128-bit lane: the low three bytes of each 32-bit word, packed; and the low byte of each.
    const __m256i packBgr = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5,
                                             6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i packGrey = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8,
                                              12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i greyWords = _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
    // The map's entries are read as 32-bit words at 2-byte steps: the low half is the entry (the
    // high half is the next entry, or the block's bytes after the map, and is masked off).
    const int* map = reinterpret_cast<const int*>(&luts.hueSectorMap[0][0]);
    const int* coefficients = &luts.sectorMatrices[0][0][0];

    int j = 0;
    for (; j + 8 <= n; j += 8, s += 24, bgr += 24) {
        // Pixels 0, 1 | 4, 5 and 2, 3 | 6, 7 of the block, loaded 16 bytes at a time within its
        // 48 bytes, then each sample widened into its pixel's lane.
        const __m256i early = _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(s)), Load16(s + 12), 1);
        const __m256i late = _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(s + 6)), Load16(s + 16), 1);
        const __m256i q0 = _mm256_min_epi32(Samples(early, late, redEarly, redLate), white0);
        const __m256i q1 = _mm256_min_epi32(Samples(early, late, greenEarly, greenLate), white1);
        const __m256i q2 = _mm256_min_epi32(Samples(early, late, blueEarly, blueLate), white2);

        __m256i o[4];
        Matrix m = one;
        __m256i sector = zero;
        if (!m) {
            const __m256i c0 = Clamp(Dot(a0, a1, a2, q0, q1, q2), chromaLow, chromaHigh);
            const __m256i c1 = Clamp(Dot(b0, b1, b2, q0, q1, q2), chromaLow, chromaHigh);
            const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_add_epi32(c0, chromaHigh),
                                                                    _mm256_set1_epi32(kHueMapSide)),
                                                _mm256_add_epi32(c1, chromaHigh));
            sector = _mm256_and_si256(_mm256_i32gather_epi32(map, at, 2), low16);
            const __m256i first = _mm256_permutevar8x32_epi32(sector, zero);
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sector, first)) == -1)
                m = luts.sectorMatrices[_mm256_cvtsi256_si32(sector)];
        }
        if (m) {
            for (int k = 0; k < 4; ++k)
                o[k] = Clamp(Dot(_mm256_set1_epi32(m[k][0]), _mm256_set1_epi32(m[k][1]), _mm256_set1_epi32(m[k][2]),
                                 q0, q1, q2),
                             zero, top);
        } else {
            const __m256i base = _mm256_mullo_epi32(sector, _mm256_set1_epi32(12));
            for (int k = 0; k < 4; ++k)
                o[k] = Clamp(Dot(_mm256_i32gather_epi32(coefficients + 3 * k, base, 4),
                                 _mm256_i32gather_epi32(coefficients + 3 * k + 1, base, 4),
                                 _mm256_i32gather_epi32(coefficients + 3 * k + 2, base, 4), q0, q1, q2),
                             zero, top);
        }

        const __m256i ratio = _mm256_i32gather_epi32(luts.toneRatio, o[3], 4);
        __m256i out[4];
        for (int k = 0; k < 3; ++k) {
            const __m256i scaled = _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(o[k], ratio), round), 12);
            out[k] = ByteAt(luts.gamma8, _mm256_min_epi32(scaled, top));
        }
        out[3] = greySource == 3 ? ByteAt(luts.toneGamma8, o[3]) : out[greySource];

        const __m256i words = _mm256_or_si256(_mm256_or_si256(out[2], _mm256_slli_epi32(out[1], 8)),
                                              _mm256_slli_epi32(out[0], 16));
        const __m256i packed = _mm256_shuffle_epi8(words, packBgr);
        const __m128i low = _mm256_castsi256_si128(packed), high = _mm256_extracti128_si256(packed, 1);
        const int lowTail = _mm_extract_epi32(low, 2), highTail = _mm_extract_epi32(high, 2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bgr), low);
        std::memcpy(bgr + 8, &lowTail, 4);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bgr + 12), high);
        std::memcpy(bgr + 20, &highTail, 4);
        const __m256i greyBytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(out[3], packGrey), greyWords);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(grey + j), _mm256_castsi256_si128(greyBytes));
    }
    PortableRow<std::int32_t>(luts, one, s, n - j, bgr, grey + j, greySource);
}

#define LX_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// GCC 12's AVX-512 headers start their results from an undefined register and warn of it as
// maybe uninitialised in every function that inlines them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

LX_AVX512 inline __m512i Dot16(__m512i a, __m512i b, __m512i c, __m512i q0, __m512i q1, __m512i q2)
{
    const __m512i sum = _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(a, q0), _mm512_mullo_epi32(b, q1)),
                                         _mm512_add_epi32(_mm512_mullo_epi32(c, q2), _mm512_set1_epi32(2048)));
    return _mm512_srai_epi32(sum, 12);
}

LX_AVX512 inline __m512i Clamp16(__m512i v, __m512i low, __m512i high)
{
    return _mm512_min_epi32(_mm512_max_epi32(v, low), high);
}

LX_AVX512 inline __m512i ByteAt16(const std::uint8_t* table, __m512i index)
{
    return _mm512_and_si512(_mm512_i32gather_epi32(index, table, 1), _mm512_set1_epi32(0xFF));
}

// The 16-bit words of channel c (0 red, 1 green, 2 blue) of the 16 pixels, as picked from the
// block's 48 samples by a two-register word permute: word 2 j is sample 3 j + c, word 2 j + 1 is
// cleared by the permute's mask.
LX_AVX512 inline __m512i ChannelIndex16(int c)
{
    alignas(64) std::int16_t index[32] = {};
    for (int j = 0; j < 16; ++j)
        index[2 * j] = static_cast<std::int16_t>(3 * j + c);
    return _mm512_load_si512(index);
}

// Avx2Row with sixteen pixels at a time (AVX-512 F, BW and VBMI, which come with AVX2): the
// same steps in sixteen lanes.
LX_AVX512 void Avx512Row(const LXlutBlock& luts, Matrix one, const std::uint16_t* s, int n, std::uint8_t* bgr,
                         std::uint8_t* grey, int greySource)
{
    const __m512i white0 = _mm512_set1_epi32(luts.whiteLevels[0]);
    const __m512i white1 = _mm512_set1_epi32(luts.whiteLevels[1]);
    const __m512i white2 = _mm512_set1_epi32(luts.whiteLevels[2]);
    const __m512i a0 = _mm512_set1_epi32(luts.chromaAxes[0][0]), a1 = _mm512_set1_epi32(luts.chromaAxes[0][1]),
                  a2 = _mm512_set1_epi32(luts.chromaAxes[0][2]);
    const __m512i b0 = _mm512_set1_epi32(luts.chromaAxes[1][0]), b1 = _mm512_set1_epi32(luts.chromaAxes[1][1]),
                  b2 = _mm512_set1_epi32(luts.chromaAxes[1][2]);
    const __m512i chromaLow = _mm512_set1_epi32(-255), chromaHigh = _mm512_set1_epi32(255);
    const __m512i zero = _mm512_setzero_si512(), top = _mm512_set1_epi32(4095);
    const __m512i low16 = _mm512_set1_epi32(0xFFFF);
    const __m512i round = _mm512_set1_epi32(2048);
    const __m512i red = ChannelIndex16(0), green = ChannelIndex16(1), blue = ChannelIndex16(2);
    constexpr __mmask32 kEvenWords = 0x55555555u;
    // The low three bytes of each 32-bit word, packed into the first 48 bytes.
    alignas(64) std::uint8_t packIndex[64] = {};
    for (int j = 0; j < 16; ++j)
        for (int b = 0; b < 3; ++b)
            packIndex[3 * j + b] = static_cast<std::uint8_t>(4 * j + b);
    const __m512i packBgr = _mm512_load_si512(packIndex);
    constexpr __mmask64 kBgrBytes = (std::uint64_t{1} << 48) - 1;
    const int* map = reinterpret_cast<const int*>(&luts.hueSectorMap[0][0]);
    const int* coefficients = &luts.sectorMatrices[0][0][0];

    int j = 0;
    for (; j + 16 <= n; j += 16, s += 48, bgr += 48) {
        // Samples 0-31 and 32-47 of the block (the masked load reads nothing beyond it).
        const __m512i first = _mm512_loadu_si512(s);
        const __m512i second = _mm512_maskz_loadu_epi16(0xFFFF, s + 32);
        const __m512i q0 = _mm512_min_epi32(_mm512_maskz_permutex2var_epi16(kEvenWords, first, red, second), white0);
        const __m512i q1 = _mm512_min_epi32(_mm512_maskz_permutex2var_epi16(kEvenWords, first, green, second), white1);
        const __m512i q2 = _mm512_min_epi32(_mm512_maskz_permutex2var_epi16(kEvenWords, first, blue, second), white2);

        __m512i o[4];
        Matrix m = one;
        __m512i sector = zero;
        if (!m) {
            const __m512i c0 = Clamp16(Dot16(a0, a1, a2, q0, q1, q2), chromaLow, chromaHigh);
            const __m512i c1 = Clamp16(Dot16(b0, b1, b2, q0, q1, q2), chromaLow, chromaHigh);
            const __m512i at = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_add_epi32(c0, chromaHigh),
                                                                    _mm512_set1_epi32(kHueMapSide)),
                                                _mm512_add_epi32(c1, chromaHigh));
            sector = _mm512_and_si512(_mm512_i32gather_epi32(at, map, 2), low16);
            const int lane0 = _mm_cvtsi128_si32(_mm512_castsi512_si128(sector));
            if (_mm512_cmpeq_epi32_mask(sector, _mm512_set1_epi32(lane0)) == 0xFFFF)
                m = luts.sectorMatrices[lane0];
        }
        if (m) {
            for (int k = 0; k < 4; ++k)
                o[k] = Clamp16(Dot16(_mm512_set1_epi32(m[k][0]), _mm512_set1_epi32(m[k][1]),
                                     _mm512_set1_epi32(m[k][2]), q0, q1, q2),
                               zero, top);
        } else {
            const __m512i base = _mm512_mullo_epi32(sector, _mm512_set1_epi32(12));
            for (int k = 0; k < 4; ++k)
                o[k] = Clamp16(Dot16(_mm512_i32gather_epi32(base, coefficients + 3 * k, 4),
                                     _mm512_i32gather_epi32(base, coefficients + 3 * k + 1, 4),
                                     _mm512_i32gather_epi32(base, coefficients + 3 * k + 2, 4), q0, q1, q2),
                               zero, top);
        }

        const __m512i ratio = _mm512_i32gather_epi32(o[3], luts.toneRatio, 4);
        __m512i out[4];
        for (int k = 0; k < 3; ++k) {
            const __m512i scaled = _mm512_srai_epi32(_mm512_add_epi32(_mm512_mullo_epi32(o[k], ratio), round), 12);
            out[k] = ByteAt16(luts.gamma8, _mm512_min_epi32(scaled, top));
        }
        out[3] = greySource == 3 ? ByteAt16(luts.toneGamma8, o[3]) : out[greySource];

        const __m512i words = _mm512_or_si512(_mm512_or_si512(out[2], _mm512_slli_epi32(out[1], 8)),
                                              _mm512_slli_epi32(out[0], 16));
        _mm512_mask_storeu_epi8(bgr, kBgrBytes, _mm512_permutexvar_epi8(packBgr, words));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(grey + j), _mm512_cvtepi32_epi8(out[3]));
    }
    // The last pixels (a preview row of 476 leaves 12): eight at once where eight are left.
    Avx2Row(luts, one, s, n - j, bgr, grey + j, greySource);
}

#pragma GCC diagnostic pop

#endif

}  // namespace

bool LXColourPathFits32(const LXlutBlock& luts)
{
    // The samples are clipped to the white levels (at most 4095), so rows of coefficients whose
    // magnitudes add up to at most kMost keep |sum| + 2048 below 2^31, and so do tone ratios from
    // 0 to kMost times a channel of at most 4095.
    constexpr std::int64_t kMost = (std::int64_t{1} << 31) / 4096 - 1;
    auto rowFits = [](const std::int32_t* m) {
        return std::abs(std::int64_t{m[0]}) + std::abs(std::int64_t{m[1]}) + std::abs(std::int64_t{m[2]}) <= kMost;
    };
    for (const auto& axis : luts.chromaAxes)
        if (!rowFits(axis))
            return false;
    for (const auto& sector : luts.sectorMatrices)
        for (const auto& row : sector)
            if (!rowFits(row))
                return false;
    for (const std::int32_t r : luts.toneRatio)
        if (r < 0 || r > kMost)
            return false;
    return true;
}

bool LXColourRowWayRuns(LXcolourRowWay way)
{
    switch (way) {
    case LXcolourRowWay::Portable:
        return true;
    case LXcolourRowWay::Avx2:
#ifdef LX_ROWS_X86
    {
        static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
        return avx2;
    }
#else
        return false;
#endif
    case LXcolourRowWay::Avx512:
#ifdef LX_ROWS_X86
    {
        static const bool avx512 = __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("avx512f") != 0 &&
                                   __builtin_cpu_supports("avx512bw") != 0 &&
                                   __builtin_cpu_supports("avx512vbmi") != 0;
        return avx512;
    }
#else
        return false;
#endif
    }
    return false;
}

LXcolourRows LXPlanColourRows(const LXlutBlock& luts, LXcolourRowWay way)
{
    LXcolourRows plan;
    plan.fits32 = LXColourPathFits32(luts);
    plan.way = plan.fits32 && LXColourRowWayRuns(way) ? way : LXcolourRowWay::Portable;
    const int sectors = luts.sectorCount;
    if (sectors >= 1 && sectors <= kMaxSectors) {
        plan.oneMatrix = luts.sectorMatrices[0];
        for (int i = 1; i < sectors && plan.oneMatrix; ++i)
            if (std::memcmp(luts.sectorMatrices[i], luts.sectorMatrices[0], sizeof luts.sectorMatrices[0]) != 0)
                plan.oneMatrix = nullptr;
    }
    return plan;
}

LXcolourRows LXPlanColourRows(const LXlutBlock& luts)
{
    for (const LXcolourRowWay way : {LXcolourRowWay::Avx512, LXcolourRowWay::Avx2})
        if (LXColourRowWayRuns(way))
            return LXPlanColourRows(luts, way);
    return LXPlanColourRows(luts, LXcolourRowWay::Portable);
}

void LXColourRow(const LXlutBlock& luts, const LXcolourRows& plan, const std::uint16_t* s, int n,
                 std::uint8_t* bgr, std::uint8_t* grey, int greySource)
{
    if (n <= 0)
        return;
    if (!plan.fits32) {
        PortableRow<std::int64_t>(luts, plan.oneMatrix, s, n, bgr, grey, greySource);
        return;
    }
#ifdef LX_ROWS_X86
    if (plan.way == LXcolourRowWay::Avx512) {
        Avx512Row(luts, plan.oneMatrix, s, n, bgr, grey, greySource);
        return;
    }
    if (plan.way == LXcolourRowWay::Avx2) {
        Avx2Row(luts, plan.oneMatrix, s, n, bgr, grey, greySource);
        return;
    }
#endif
    PortableRow<std::int32_t>(luts, plan.oneMatrix, s, n, bgr, grey, greySource);
}

#undef LX_AVX512
#undef LX_AVX2
#undef LX_ROWS_X86
