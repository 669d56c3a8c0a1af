/*
 * Turns the colour, tone and hue-sector fields of a record into a block of lookup tables and keeps
 * recent blocks for reuse. LXlutCache::Tables packs those fields into a key and returns the block
 * held under it, or has BuildDevelopLuts fill a new one. That build runs in fixed steps, and the
 * first that refuses ends it with its own code. The gamma step samples a DisplayGamma, whose Setup
 * must succeed before Evaluate gives the record's curve.
 */
#include "formats/processing/LXlutBlock.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "formats/processing/LXHueSectors.h"

LXlutBlock::LXlutBlock(const LXlutBlock& other)
{
    *this = other;
}

LXlutBlock& LXlutBlock::operator=(const LXlutBlock& other)
{
    if (this == &other)
        return *this;
    std::memcpy(logTable, other.logTable, sizeof logTable);
    std::memcpy(expTable, other.expTable, sizeof expTable);
    // expCentre points into the block's own expTable. Copying the pointer itself would tie this
    // block to the other's memory, so it is aimed afresh; null stays null.
    expCentre = other.expCentre ? expTable + kLutExpRange : nullptr;
    std::memcpy(gamma8, other.gamma8, sizeof gamma8);
    std::memcpy(gamma16, other.gamma16, sizeof gamma16);
    std::memcpy(toneGamma8, other.toneGamma8, sizeof toneGamma8);
    std::memcpy(toneGamma16, other.toneGamma16, sizeof toneGamma16);
    std::memcpy(toneRatio, other.toneRatio, sizeof toneRatio);
    std::memcpy(chromaAxes, other.chromaAxes, sizeof chromaAxes);
    std::memcpy(hueSectorMap, other.hueSectorMap, sizeof hueSectorMap);
    std::memcpy(sectorMatrices, other.sectorMatrices, sizeof sectorMatrices);
    std::memcpy(whiteLevels, other.whiteLevels, sizeof whiteLevels);
    sectorCount = other.sectorCount;
    return *this;
}

// Rounds halves away from zero (2.5 gives 3, -2.5 gives -3) and saturates at the limits of T. The
// limits are tested before the cast, because casting a double outside T's range is undefined: for
// uint8_t, 254.5 and above give 255.
template <class T>
T LXRoundSat(double x)
{
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    if (!(x == x))  // NaN
        return 0;
    if (x >= hi - 0.5)
        return std::numeric_limits<T>::max();
    if (x <= lo - 0.5)
        return std::numeric_limits<T>::min();
    return static_cast<T>(x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5));
}

template std::int16_t LXRoundSat<std::int16_t>(double);
template std::int32_t LXRoundSat<std::int32_t>(double);
template std::uint8_t LXRoundSat<std::uint8_t>(double);
template std::uint16_t LXRoundSat<std::uint16_t>(double);

// Scales each row of basic so that the white comes out with three equal channels, at the white's
// largest value. With basic the identity and white (2000, 4000, 1000), the rows are scaled by 2, 1
// and 4. A white channel (10) or row sum (20) not above 1e-10, or NaN, is refused before out is
// written.
std::int16_t BalanceColorMatrix(const double white[3], const double basic[3][3], double out[3][3])
{
    for (int k = 0; k < 3; ++k)
        if (!(white[k] > 1e-10))
            return 10;
    double v[3];
    for (int j = 0; j < 3; ++j) {
        v[j] = basic[j][0] * white[0] + basic[j][1] * white[1] + basic[j][2] * white[2];
        if (!(v[j] > 1e-10))
            return 20;
    }
    const double m = std::max({white[0], white[1], white[2]});
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = (m / v[i]) * basic[i][j];
    return 0;
}

namespace {

// Exponent of the display curve for gamma 1.00, 1.05 ... 3.00.
constexpr double kGammaExponents[41] = {
    1.000, 1.051, 1.102, 1.153, 1.204, 1.256, 1.309, 1.362, 1.415, 1.469, 1.524,
    1.580, 1.636, 1.693, 1.751, 1.810, 1.870, 1.931, 1.993, 2.057, 2.121, 2.187,
    2.254, 2.323, 2.400, 2.478, 2.567, 2.660, 2.759, 2.862, 2.972, 3.088, 3.211,
    3.341, 3.481, 3.630, 3.790, 3.962, 4.147, 4.348, 4.566,
};

// Dividing whole numbers gives the same double as the literal 1.05 or 2.2, so a gamma on a row
// boundary compares equal; adding up steps of 0.05 could miss it.
double RowGamma(int i)
{
    return (100 + 5 * i) / 100.0;
}

} // namespace

// The members are assigned after the last check, so a refused record leaves the curve as it was.
// The gamma test is negated so that NaN is refused too.
int DisplayGamma::Setup(const PMTRS_STX& record)
{
    const int black = record.siLit4095LvlDark;
    const double g = record.fdGammaMntr;
    if (black < 0 || black >= 4095 || !(g >= 1.0 && g <= 3.0))
        return 1;

    // Finds the row whose span holds g; a boundary belongs to the row below it, so row + 1 stays
    // within the table. For g = 2.2 the row is 23, and the interpolation runs its full 0.05 from
    // 2.323 to 2.400.
    int row = 0;
    if (g > 1.05) {
        row = 39;
        for (int i = 1; i < 40; ++i)
            if (g <= RowGamma(i + 1)) {
                row = i;
                break;
            }
    }
    const double e = kGammaExponents[row] +
                     (g - RowGamma(row)) * (kGammaExponents[row + 1] - kGammaExponents[row]) / 0.05;
    const double d = 1.0 / e;
    const double t0 = g <= 2.2 ? 0.00304 : 0.00304 + (g - 2.2) * 0.0063375;
    const double f = std::pow(t0, -d);

    std::uint16_t white[3];
    if (!LXChannelWhiteLevels(record, white))
        return 1;

    m_exponent = e;
    m_power = d;
    m_breakPoint = t0;
    // Offset and slope make the line and the power part meet at t0 with equal value, d / (f + d -
    // 1), and equal slope. For g = 2.2, d is 1/2.4, the offset about 0.055 and the slope about
    // 12.92.
    m_offset = (1.0 - d) / (f + d - 1.0);
    m_slope = d / ((f + d - 1.0) * t0);
    m_range = 4095 - black;
    std::copy(white, white + 3, m_white);
    return 0;
}

// Fills white even when it returns false: with 4095 for a black level out of range, with the
// working range when the smallest channel is under a thousandth of the largest. Otherwise the
// largest channel gets the whole range and the others their share: black 95 and whites (1, 2, 1.5)
// give 2000, 4000 and 3000.
bool LXChannelWhiteLevels(const PMTRS_STX& record, std::uint16_t white[3])
{
    const int black = record.siLit4095LvlDark;
    const int range = black >= 0 && black < 4095 ? 4095 - black : 4095;
    std::fill(white, white + 3, static_cast<std::uint16_t>(range));
    // Fields of the packed record are read by value (they may sit unaligned).
    const double w[3] = {record.afdWhtPtResetRGB[0], record.afdWhtPtResetRGB[1], record.afdWhtPtResetRGB[2]};
    const double m = std::max({w[0], w[1], w[2]});
    const double n = std::min({w[0], w[1], w[2]});
    if (black < 0 || black >= 4095 || m * 0.001 > n)
        return false;
    if (m > 1.0)
        for (int c = 0; c < 3; ++c)
            white[c] = static_cast<std::uint16_t>(std::trunc(range * w[c] / m + 0.5));
    return true;
}

double DisplayGamma::Evaluate(double x) const
{
    if (!(m_power > 1e-6))
        return 0.0;
    x = std::clamp(x, 0.0, 4.0);
    if (x <= m_breakPoint)
        return m_slope * x;
    return (1.0 + m_offset) * std::pow(x, m_power) - m_offset;
}

namespace {

int BuildGammaTables(const PMTRS_STX& record, LXlutBlock& block)
{
    DisplayGamma curve;
    if (curve.Setup(record) != 0)
        return 20;
    const int range = curve.WorkingRange();
    // Tone values above 4095 lie outside the model: they are clamped.
    auto tone = [&](int k) { return std::min<int>(record.asiToneLut[k], 4095); };

    // The index counts from black, so white is reached at i = range and later entries hold it.
    // With range 4000, i = 2000 gives 4095 * v = 2047.5, so t lies halfway between tone entries
    // 2047 and 2048.
    for (int i = 0; i < kLutLevels; ++i) {
        const double v = static_cast<double>(std::min(i, range)) / range;
        const double gv = curve.Evaluate(v);
        block.gamma8[i] = LXRoundSat<std::uint8_t>(std::trunc(255.0 * gv + 0.5));
        block.gamma16[i] = LXRoundSat<std::uint16_t>(std::trunc(65535.0 * gv + 0.5));

        double t;
        const int k = static_cast<int>(std::trunc(4095.0 * v));
        if (v >= 0.0 && v < 1.0 && k < 4095)
            t = tone(k) + (tone(k + 1) - tone(k)) * (4095.0 * v - k);
        else
            t = tone(4095);
        t /= 4095.0;
        const double gt = curve.Evaluate(t);
        block.toneGamma8[i] = LXRoundSat<std::uint8_t>(std::trunc(255.0 * gt + 0.5));
        block.toneGamma16[i] = LXRoundSat<std::uint16_t>(std::trunc(65535.0 * gt + 0.5));
        // Toned over linear value, with 4096 standing for 1.0; at v = 0 the quotient is undefined
        // and 1.0 is stored.
        block.toneRatio[i] = v > 0.0 ? LXRoundSat<std::int32_t>(std::trunc(4096.0 * (t / v) + 0.5)) : 4096;
    }
    for (int i = kLutLevels; i < kLutGammaSize; ++i) {
        block.gamma8[i] = block.gamma8[4095];
        block.gamma16[i] = block.gamma16[4095];
        block.toneGamma8[i] = block.toneGamma8[4095];
        block.toneGamma16[i] = block.toneGamma16[4095];
    }
    std::memcpy(block.whiteLevels, curve.WhiteLevels(), sizeof block.whiteLevels);
    return 0;
}

// The log and exp tables of every block.
struct LogExpTables {
    std::int16_t log[kLutLevels];
    std::int16_t exp[2 * kLutExpRange + 1];

    static const LogExpTables& Get()
    {
        static const std::unique_ptr<LogExpTables> tables = [] {
            auto t = std::make_unique<LogExpTables>();
            // Zero has no logarithm and is stored as that of 1/8. The exp table gives 0 for
            // results under 0.5, so zero survives the round trip.
            t->log[0] = LXRoundSat<std::int16_t>(kLutStepsPerStop * std::log2(0.125));
            for (int x = 1; x < kLutLevels; ++x)
                t->log[x] = LXRoundSat<std::int16_t>(kLutStepsPerStop * std::log(x) / std::log(2.0));
            for (int i = -kLutExpRange; i <= kLutExpRange; ++i) {
                const double c = std::exp2(static_cast<double>(i) / kLutStepsPerStop);
                t->exp[i + kLutExpRange] = c < 0.5 ? 0 : LXRoundSat<std::int16_t>(std::min(4095.0, c));
            }
            return t;
        }();
        return *tables;
    }
};

} // namespace

std::int16_t BuildDevelopLuts(const PMTRS_STX* record, LXlutBlock* block)
{
    if (!record || !block)
        return 1;
    // Cleared before any step can refuse; the record's count is stored once all of them have
    // succeeded.
    block->sectorCount = 0;

    // The logarithms and exponentials do not depend on the record: made once, copied each time.
    const LogExpTables& logExp = LogExpTables::Get();
    std::memcpy(block->logTable, logExp.log, sizeof block->logTable);
    std::memcpy(block->expTable, logExp.exp, sizeof block->expTable);
    block->expCentre = block->expTable + kLutExpRange;

    double white[3], basic[3][3], balanced[3][3];
    for (int k = 0; k < 3; ++k) {
        white[k] = record->afdWhtPtResetRGB[k];
        for (int j = 0; j < 3; ++j)
            basic[k][j] = record->a2fdMatRGBmFromRGBf_Basic[k][j];
    }
    if (BalanceColorMatrix(white, basic, balanced) != 0)
        return 10;
    if (BuildGammaTables(*record, *block) != 0)
        return 20;
    if (BuildChromaAxes(*record, *block) != 0)
        return 30;
    if (BuildHueSectorMap(*record, *block) != 0)
        return 40;
    if (BuildSectorMatrices(*record, *block) != 0)
        return 50;
    block->sectorCount = record->siCntSect;
    return 0;
}

namespace {

// The byte range of one record field in the key. A field that a builder reads but kLutFields lacks
// would let records differing in it share a block.
struct FieldSpan {
    std::size_t offset;
    std::size_t size;
};

#define LX_LUT_FIELD(f) FieldSpan{offsetof(PMTRS_STX, f), sizeof(PMTRS_STX::f)}
// Every field that BuildDevelopLuts and the hue-sector builders read.
constexpr FieldSpan kLutFields[] = {
    LX_LUT_FIELD(siLit4095LvlDark),
    LX_LUT_FIELD(a2fdMatRGBmFromRGBf_Basic),
    LX_LUT_FIELD(a2fdMatXYZcieFromRGBm),
    LX_LUT_FIELD(afdWhtPtResetRGB),
    LX_LUT_FIELD(fdGammaMntr),
    LX_LUT_FIELD(asiToneLut),
    LX_LUT_FIELD(siCntSect),
    LX_LUT_FIELD(afdSectHue),
    LX_LUT_FIELD(afdSectHueShift),
    LX_LUT_FIELD(afdSectChroma),
    LX_LUT_FIELD(afdSectLight),
};
#undef LX_LUT_FIELD

constexpr std::size_t KeySize()
{
    std::size_t n = 0;
    for (const FieldSpan& f : kLutFields)
        n += f.size;
    return n;
}

} // namespace

LXlutKey LXlutKey::Of(const PMTRS_STX& record)
{
    LXlutKey key;
    key.bytes.resize(KeySize());
    const auto* from = reinterpret_cast<const std::uint8_t*>(&record);
    std::uint8_t* to = key.bytes.data();
    for (const FieldSpan& f : kLutFields) {
        std::memcpy(to, from + f.offset, f.size);
        to += f.size;
    }
    return key;
}

// Entries are ordered from the latest used to the longest unused: a hit is rotated to the front,
// and a full cache drops its last. Even a hit reorders them, so calls on one cache must not
// overlap. A dropped block lives on while a caller holds its pointer. A refused record gives null
// and is not kept, so asking again builds again and counts in m_builds.
std::shared_ptr<const LXlutBlock> LXlutCache::Tables(const PMTRS_STX& record, std::int16_t* code)
{
    LXlutKey key = LXlutKey::Of(record);
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].key == key) {
            std::rotate(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(i),
                        m_entries.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            if (code)
                *code = 0;
            return m_entries.front().block;
        }
    auto block = std::make_shared<LXlutBlock>();
    ++m_builds;
    const std::int16_t rc = BuildDevelopLuts(&record, block.get());
    if (code)
        *code = rc;
    if (rc != 0)
        return nullptr;
    if (m_entries.size() >= m_kept)
        m_entries.pop_back();
    m_entries.insert(m_entries.begin(), Entry{std::move(key), block});
    return block;
}
