#pragma once
// The lookup-table block of 12-bit pixel work and its builder.
//
// Every piece of pixel work on 12-bit samples (renders, previews, developing, gain correction)
// runs through one LXlutBlock built from a picture's PMTRS_STX: logarithms and exponentials at
// 2500 steps per photographic stop, display-gamma codes with and without the tone curve, a
// per-luminance tone gain, per-channel clip levels and the hue-sector colour tables. Per pixel
// there is no floating-point work: every step is a look-up or a 12-bit fixed-point multiply-add.
//
// The block is not a stored record. Its holder allocates it zero-filled (value-initialise it)
// and rebuilds it with BuildDevelopLuts whenever the develop settings change; a block must not
// be rebuilt while another thread reads it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ground/records/PMTRS_STX.h"

constexpr int kLutLevels = 4096;          // 12-bit sample range
constexpr int kLutGammaSize = 65536;      // gamma tables indexed by sample minus black
constexpr int kLutExpRange = 32766;       // exponents -32766..+32766
constexpr int kLutStepsPerStop = 2500;    // log units per photographic stop
constexpr int kHueMapSide = 511;          // chroma coordinates -255..255
constexpr int kMaxSectors = kPmtrsMaxSectors;

struct LXlutBlock {
    std::int16_t logTable[kLutLevels] = {};                 // R(2500 log2 x); entry 0 = -7500
    std::int16_t expTable[2 * kLutExpRange + 1] = {};       // R(min(4095, 2^(i/2500)))
    const std::int16_t* expCentre = nullptr;                // entry of exponent 0
    std::uint8_t gamma8[kLutGammaSize] = {};
    std::uint16_t gamma16[kLutGammaSize] = {};
    std::uint8_t toneGamma8[kLutGammaSize] = {};            // grey display table
    std::uint16_t toneGamma16[kLutGammaSize] = {};
    std::int32_t toneRatio[kLutLevels] = {};                // tone gain of a luminance, 4096 = 1
    std::int32_t chromaAxes[2][3] = {};                     // chroma coordinates, fixed point
    std::int16_t hueSectorMap[kHueMapSide][kHueMapSide] = {};  // [c0 + 255][c1 + 255]
    std::int32_t sectorMatrices[kMaxSectors][4][3] = {};    // 3 channel rows + luminance row
    std::uint16_t whiteLevels[3] = {};                      // clip level per colour channel
    std::int32_t sectorCount = 0;  // the map holds sectors 0 .. sectorCount - 1 (0: not told)

    LXlutBlock() = default;
    // Copies keep expCentre pointing into their own table.
    LXlutBlock(const LXlutBlock& other);
    LXlutBlock& operator=(const LXlutBlock& other);
};

// Rounds half away from zero and saturates to the range of T (the rounding R of the tables).
template <class T>
T LXRoundSat(double x);

// The balanced colour matrix: B maps the camera's white w to the neutral (m, m, m) of the working
// space, m = max(w). 0 on success; 10 when a white component is not above 1e-10; 20 when a
// component of M x w is not above 1e-10.
std::int16_t BalanceColorMatrix(const double white[3], const double basic[3][3], double out[3][3]);

// The display gamma curve G of a record's gamma and the channel white levels of its white point.
class DisplayGamma {
public:
    // 0, or 1 when the black level is not within 0..4094, the gamma is outside 1.0..3.0 or the
    // white point's largest component exceeds 1000 times its smallest.
    int Setup(const PMTRS_STX& record);
    // G(x) for x clamped to 0..4; 0 for a degenerate exponent.
    double Evaluate(double x) const;

    double Exponent() const { return m_exponent; }
    double BreakPoint() const { return m_breakPoint; }
    double Offset() const { return m_offset; }
    double Slope() const { return m_slope; }
    int WorkingRange() const { return m_range; }
    const std::uint16_t* WhiteLevels() const { return m_white; }

private:
    double m_exponent = 1.0;  // e of the 41-row table
    double m_power = 1.0;     // d = 1 / e
    double m_breakPoint = 0.0;
    double m_offset = 0.0;
    double m_slope = 1.0;
    int m_range = 4095;       // W = 4095 - black
    std::uint16_t m_white[3] = {};
};

// The clip level of each colour channel above black (the block's whiteLevels): the working
// range W = 4095 - black for the channel of the white point's largest share, and that share of
// W for the others, where each channel stands at white when the largest one clips. False, with
// W for every channel, when the black level is not within 0..4094 or the white point's largest
// component exceeds 1000 times its smallest.
bool LXChannelWhiteLevels(const PMTRS_STX& record, std::uint16_t white[3]);

// Builds every table of the block from the record. 0 on success; 1 when a pointer is null; 10
// balanced matrix, 20 gamma tables, 30 chroma axes, 40 hue-sector map, 50 sector matrices. The
// first failing step ends the build; the tables of the steps before it stay rebuilt.
std::int16_t BuildDevelopLuts(const PMTRS_STX* record, LXlutBlock* block);

// The bytes of exactly the record fields BuildDevelopLuts reads (black level, the two matrices,
// white point, gamma, tone curve and the hue sectors): records with equal keys build equal
// blocks. A record's other fields (capture time, exposure, file names ...) are not in it, so
// the pictures of one develop setting share one key.
struct LXlutKey {
    std::vector<std::uint8_t> bytes;
    static LXlutKey Of(const PMTRS_STX& record);
    bool operator==(const LXlutKey& other) const { return bytes == other.bytes; }
};

// Blocks kept across pictures, one per develop setting met lately (the few last used). A block
// handed out is never changed again: a setting not kept gets a block built afresh, and a block
// leaves the cache only by being forgotten, so a caller may read the one it holds on other
// threads while the cache serves the next picture. The cache itself belongs to one thread.
class LXlutCache {
public:
    explicit LXlutCache(std::size_t kept = 4) : m_kept(kept > 0 ? kept : 1) {}
    // The block of the record's develop setting: a kept one when its key is equal, else one built
    // now (and kept when the build succeeds). Null when BuildDevelopLuts fails; code, when given,
    // receives its result (0 for a kept block).
    std::shared_ptr<const LXlutBlock> Tables(const PMTRS_STX& record, std::int16_t* code = nullptr);
    // How many blocks were built.
    std::size_t Builds() const { return m_builds; }

private:
    struct Entry {
        LXlutKey key;
        std::shared_ptr<const LXlutBlock> block;
    };
    std::vector<Entry> m_entries;  // most recently used first
    std::size_t m_kept;
    std::size_t m_builds = 0;
};

// A gain in log units (2500 per stop) applied to a 12-bit sample.
inline int LXApplyLogGain(const LXlutBlock& luts, int sample, int gain)
{
    const int s = sample < 0 ? 0 : (sample > 4095 ? 4095 : sample);
    int e = luts.logTable[s] + gain;
    e = e < -kLutExpRange ? -kLutExpRange : (e > kLutExpRange ? kLutExpRange : e);
    return luts.expCentre[e];
}
