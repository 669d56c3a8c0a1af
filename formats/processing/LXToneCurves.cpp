#include "formats/processing/LXToneCurves.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// ---------------------------------------------------------------------------------------------
// The characteristic-curve model

namespace {

constexpr double kLog2 = 0.30102999566398120;  // log10(2)
constexpr double kLogOffset = 0.509847;
constexpr double kScale = 2.727272727272727;

void SetStandardShape(ToneCurve& curve)
{
    curve.SetShape(-0.26, 0.0, 1.2043795620437954, 0.0, 0.52);
}

} // namespace

ToneCurve::ToneCurve()
{
    SetStandardShape(*this);
}

void ToneCurve::SetShape(double x0, double y0, double sl, double su, double w)
{
    if (w < 1e-10)
        w = 0.0;
    m_x0 = x0;
    m_y0 = y0;
    m_sl = sl;
    m_su = su;
    m_w = w;
    m_xa = x0 - w / 2;
    m_xb = x0 + w / 2;
    m_ya = y0 - (w / 2) * sl;
    m_yb = y0 + (w / 2) * su;
}

int ToneCurve::SetRange(double density, double push)
{
    if (!(density >= 1.0 && density <= 3.0))
        return 1;
    if (density < 3.0 && !(push >= 0.0 && push <= 3.0))
        return 2;
    if (density == 3.0 && !(push >= -0.5 && push <= 3.0))
        return 3;
    m_positive = push >= 0.0;
    m_mix = m_positive ? 0.0 : -2.0 * push;
    m_k = kScale / density;
    m_u0 = -kLogOffset - kLog2 * (m_positive ? push : 0.0);
    m_f0 = 0.0;  // Evaluate does not use the floor
    double f0 = Evaluate(0.0);
    if (4095.0 * f0 < 0.5)
        f0 = 0.0;
    m_f0 = f0;
    m_f1 = 1.0 / (Evaluate(1.0) - f0);
    return 0;
}

double ToneCurve::Evaluate(double x) const
{
    x = std::clamp(x, 0.0001, 1.0);
    const double u = (std::log10(x) - m_u0) * m_k - kLogOffset;
    double p;
    if (u < m_xa) {
        p = (u - m_x0) * m_sl + m_y0;
    } else if (u >= m_xb) {
        p = (u - m_x0) * m_su + m_y0;
    } else {
        const double t = (u - m_xa) / m_w;
        p = (1 - t) * (1 - t) * m_ya + 2 * t * (1 - t) * m_y0 + t * t * m_yb;
    }
    return std::min(1.0, std::pow(10.0, p));
}

namespace {

// The last table computed on this thread: a batch carries one density and push to every picture,
// and each table costs thousands of logarithms and powers.
struct LastToneLut {
    bool valid = false;
    double density = 0, push = 0;
    std::array<std::uint16_t, kPmtrsToneLutSize> table{};
};

void ComputeToneLutAnew(double density, double push, std::uint16_t out[kPmtrsToneLutSize]);

} // namespace

void ComputeToneLut(double density, double push, std::uint16_t out[kPmtrsToneLutSize])
{
    thread_local LastToneLut last;
    // Compared bit for bit, so that 0.0 and -0.0 or two NaNs never share a table by accident.
    const bool same = last.valid && std::memcmp(&last.density, &density, sizeof density) == 0 &&
                      std::memcmp(&last.push, &push, sizeof push) == 0;
    if (!same) {
        ComputeToneLutAnew(density, push, last.table.data());
        last.density = density;
        last.push = push;
        last.valid = true;
    }
    std::copy(last.table.begin(), last.table.end(), out);
}

namespace {

void ComputeToneLutAnew(double density, double push, std::uint16_t out[kPmtrsToneLutSize])
{
    ToneCurve curve;
    curve.SetRange(3.0, 0.0);
    curve.SetRange(density, push);
    const double f0 = curve.Floor();
    const double f1 = curve.Normaliser();
    const double m = curve.Mix();
    for (int i = 0; i < kPmtrsToneLutSize; ++i) {
        const double c = curve.Evaluate(i / 4095.0);
        double v;
        if (curve.Positive())
            v = std::trunc((c - f0) * f1 * 4095.0 + 0.5);
        else
            v = std::trunc((c - f0) * f1 * 4095.0 * (1.0 - m) + i * m + 0.5);
        out[i] = static_cast<std::uint16_t>(std::clamp(v, 0.0, 4095.0));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The stored curves
//
// Each stored curve is known by its length, its entries at 64, 256, 512, 1024 and 2048, its last
// value and the first index that holds it. The tables are made from exactly those numbers, the
// same way every time the program starts:
//   1. Knots: (0, 0), the listed entries that lie before the index where the top is reached,
//      (reached-at index, last value) and (length - 1, last value).
//   2. A monotone piecewise-cubic Hermite interpolant through the knots (Fritsch-Carlson slopes:
//      weighted harmonic means inside, the shape-preserving three-point rule at both ends), so the
//      curve is smooth (continuous slope), never falls and never overshoots between knots.
//   3. Each entry is the interpolant rounded half up; entries before the reached-at index are
//      held below the last value (so the top is first reached exactly there), entries from it on
//      hold the last value. At the knots the interpolant is exact, so the listed entries are kept.
// Only additions, subtractions, multiplications and divisions of doubles are used, so the tables
// are the same on every build; a test pins a checksum of each one.

namespace {

struct StoredCurvePoints {
    const char* name;
    int length;
    int at64, at256, at512, at1024, at2048;
    int last;
    int reachedAt;
    double density, push;
};

const StoredCurvePoints kStoredCurves[] = {
    {"1505", 3120, 3, 185, 806, 2344, 3933, 4095, 3108, 1.5, 0.5},
    {"1505_A", 3104, 3, 181, 799, 2414, 3980, 4095, 3096, 1.5, 0.5},
    {"1510", 2880, 7, 536, 1788, 3291, 4094, 4094, 2033, 1.5, 1.0},
    {"1510_A", 2864, 9, 483, 1755, 3305, 4093, 4095, 2852, 1.5, 1.0},
    {"1610", 2896, 15, 571, 1774, 3295, 4093, 4095, 2889, 1.6, 1.0},
    {"1705", 3264, 17, 316, 1027, 2468, 3872, 4095, 3250, 1.7, 0.5},
    {"1710", 2912, 29, 611, 1758, 3301, 4088, 4095, 2898, 1.7, 1.0},
    {"2005", 3328, 42, 468, 1190, 2458, 3826, 4095, 3303, 2.0, 0.5},
    {"2010", 2912, 57, 657, 1741, 3305, 4082, 4094, 2096, 2.0, 1.0},
    {"2210", 2928, 94, 699, 1726, 3311, 4077, 4095, 2923, 2.2, 1.0},
    {"2210_A", 2896, 78, 647, 1693, 3327, 4085, 4094, 2088, 2.2, 1.0},
    {"2500", 4096, 61, 329, 716, 1486, 2940, 4095, 4068, 2.5, 0.0},
    {"2510", 3184, 95, 727, 1641, 3198, 4030, 4095, 3177, 2.5, 1.0},
    {"2515", 2592, 291, 1711, 2995, 3899, 4094, 4095, 2578, 2.5, 1.5},
    {"2520", 2336, 432, 1996, 3283, 4032, 4094, 4095, 2327, 2.5, 2.0},
    {"2525", 2272, 272, 1804, 3457, 4068, 4094, 4095, 2249, 2.5, 2.5},
    {"3010", 3200, 127, 744, 1633, 3200, 4030, 4095, 3169, 3.0, 1.0},
};
constexpr int kCurveCount = sizeof kStoredCurves / sizeof kStoredCurves[0];

double Sign(double v)
{
    return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
}

double EndSlope(double h0, double h1, double m0, double m1)
{
    double d = ((2 * h0 + h1) * m0 - h0 * m1) / (h0 + h1);
    if (Sign(d) != Sign(m0))
        d = 0.0;
    else if (Sign(m0) != Sign(m1) && std::fabs(d) > std::fabs(3 * m0))
        d = 3 * m0;
    return d;
}

std::vector<std::uint16_t> MakeStoredCurve(const StoredCurvePoints& curve)
{
    std::vector<double> kx{0.0}, ky{0.0};
    const int idx[] = {64, 256, 512, 1024, 2048};
    const int val[] = {curve.at64, curve.at256, curve.at512, curve.at1024, curve.at2048};
    for (int i = 0; i < 5; ++i)
        if (idx[i] < curve.reachedAt) {
            kx.push_back(idx[i]);
            ky.push_back(val[i]);
        }
    kx.push_back(curve.reachedAt);
    ky.push_back(curve.last);
    if (curve.length - 1 > curve.reachedAt) {
        kx.push_back(curve.length - 1);
        ky.push_back(curve.last);
    }

    const int n = static_cast<int>(kx.size());
    std::vector<double> h(n - 1), m(n - 1), d(n);
    for (int i = 0; i + 1 < n; ++i) {
        h[i] = kx[i + 1] - kx[i];
        m[i] = (ky[i + 1] - ky[i]) / h[i];
    }
    for (int i = 1; i + 1 < n; ++i) {
        if (m[i - 1] == 0.0 || m[i] == 0.0 || Sign(m[i - 1]) != Sign(m[i])) {
            d[i] = 0.0;
        } else {
            const double w1 = 2 * h[i] + h[i - 1];
            const double w2 = h[i] + 2 * h[i - 1];
            d[i] = (w1 + w2) / (w1 / m[i - 1] + w2 / m[i]);
        }
    }
    d[0] = n > 2 ? EndSlope(h[0], h[1], m[0], m[1]) : m[0];
    d[n - 1] = n > 2 ? EndSlope(h[n - 2], h[n - 3], m[n - 2], m[n - 3]) : m[n - 2];

    std::vector<std::uint16_t> out(curve.length);
    int seg = 0;
    for (int k = 0; k < curve.length; ++k) {
        if (k >= curve.reachedAt) {
            out[k] = static_cast<std::uint16_t>(curve.last);
            continue;
        }
        while (seg + 1 < n - 1 && k >= kx[seg + 1])
            ++seg;
        const double t = (k - kx[seg]) / h[seg];
        const double t2 = t * t, t3 = t2 * t;
        const double v = (2 * t3 - 3 * t2 + 1) * ky[seg] + (t3 - 2 * t2 + t) * h[seg] * d[seg] +
                         (-2 * t3 + 3 * t2) * ky[seg + 1] + (t3 - t2) * h[seg] * d[seg + 1];
        const double r = std::floor(v + 0.5);
        out[k] = static_cast<std::uint16_t>(std::clamp(r, 0.0, static_cast<double>(curve.last - 1)));
    }
    return out;
}

const std::vector<std::vector<std::uint16_t>>& StoredTables()
{
    static const std::vector<std::vector<std::uint16_t>> tables = [] {
        std::vector<std::vector<std::uint16_t>> t;
        for (const StoredCurvePoints& curve : kStoredCurves)
            t.push_back(MakeStoredCurve(curve));
        return t;
    }();
    return tables;
}

int FindStoredCurve(const char* name)
{
    for (int i = 0; i < kCurveCount; ++i)
        if (std::strcmp(kStoredCurves[i].name, name) == 0)
            return i;
    return -1;
}

// Copies text into a record's char field, cut to fit with its terminating zero.
template <std::size_t N>
void StoreField(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text, std::min(std::strlen(text), N - 1));
}

// A record's char field as a string (the field may lack its terminating zero).
template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

} // namespace

int StoredToneCurveCount()
{
    return kCurveCount;
}

LXstoredToneCurve StoredToneCurve(int index)
{
    if (index < 0 || index >= kCurveCount)
        return {nullptr, 0, nullptr};
    const auto& table = StoredTables()[index];
    return {kStoredCurves[index].name, kStoredCurves[index].length, table.data()};
}

void BuildToneLut(const char* name, std::uint16_t out[kPmtrsToneLutSize])
{
    for (int k = 0; k < kPmtrsToneLutSize; ++k)
        out[k] = static_cast<std::uint16_t>(k);
    const int i = name ? FindStoredCurve(name) : -1;
    if (i < 0)
        return;
    const auto& table = StoredTables()[i];
    std::copy(table.begin(), table.end(), out);
    // A curve shorter than the table keeps its last value: dropping back to identity would make
    // the curve fall.
    std::fill(out + table.size(), out + kPmtrsToneLutSize, table.back());
}

// ---------------------------------------------------------------------------------------------
// Names of curves and develop parameters

void ComposeParName(PMTRS_STX& record)
{
    const std::string colour = FieldText(record.parColor);
    const int density = static_cast<int>(std::trunc(10.0 * record.parDens));
    const int push = static_cast<int>(std::trunc(10.0 * record.parPush));
    char text[64];
    if (push > 0)
        std::snprintf(text, sizeof text, "%s%2d%2d", colour.c_str(), density, push);
    else
        std::snprintf(text, sizeof text, "%s%2d%2d-", colour.c_str(), density, std::abs(push));
    for (char* c = text; *c; ++c)
        if (*c == ' ')
            *c = '0';
    StoreField(record.parName, text);
}

namespace {

// The whole two-character text as a number, or false.
bool TwoDigitNumber(const char* text, int& value)
{
    char buf[3] = {text[0], text[1], 0};
    if (buf[0] == 0 || buf[1] == 0)
        return false;
    char* end = nullptr;
    const long v = std::strtol(buf, &end, 10);
    if (end != buf + 2)
        return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace

void ParseToneCurveName(PMTRS_STX& record)
{
    record.parFactory = kToneFromDensityPush;
    const std::string name = FieldText(record.parName);
    // A composed name starts with the letters of its colour setting ("Nn2710"), a stored curve's
    // name with its digits ("2510", "1505_A"); the digits follow either way. A '-' right after
    // them marks a push of zero or less ("Ss3005-" is density 3.0, push -0.5).
    std::size_t at = 0;
    while (at < name.size() && at + 1 < sizeof record.parColor && std::isalpha(static_cast<unsigned char>(name[at])))
        ++at;
    int v = 0;
    if (name.size() >= at + 2 && TwoDigitNumber(name.c_str() + at, v))
        record.parDens = v / 10.0;
    if (name.size() >= at + 4 && TwoDigitNumber(name.c_str() + at + 2, v)) {
        const bool negative = name.size() > at + 4 && name[at + 4] == '-' && v > 0;
        record.parPush = (negative ? -v : v) / 10.0;
    }
}

void ToneCurveFromDensity(PMTRS_STX& record)
{
    const double d = record.parDens;
    const double p = record.parPush;
    const char* name;
    double density, push;
    if (d < 1.6) {
        name = "1510", density = 1.5, push = 1.0;
    } else if (d < 1.7) {
        name = "1610", density = 1.6, push = 1.0;
    } else if (d < 2.0) {
        if (p < 1)
            name = "1705", density = 1.7, push = 0.5;
        else
            name = "1710", density = 1.7, push = 1.0;
    } else if (d < 2.2) {
        if (p < 1)
            name = "2005", density = 2.0, push = 0.5;
        else
            name = "2010", density = 2.0, push = 1.0;
    } else if (d < 2.4) {
        name = "2210", density = 2.2, push = 1.0;
    } else if (d < 3.0) {
        density = 2.5;
        if (p < 0.4)
            name = "2500", push = 0.0;
        else if (p < 0.9)
            name = "2505", push = 0.5;
        else if (p < 1.4)
            name = "2510", push = 1.0;
        else if (p < 1.9)
            name = "2515", push = 1.5;
        else if (p < 2.4)
            name = "2520", push = 2.0;
        else
            name = "2525", push = 2.5;
    } else if (d < 3.9) {
        name = "3010", density = 3.0, push = 1.0;
    } else {
        name = "4000", density = 3.0, push = -0.5;
    }
    StoreField(record.parName, name);
    record.parDens = density;
    record.parPush = push;
    record.parFactory = kToneStoredCurve;
}

bool MatchToneCurveName(PMTRS_STX& record)
{
    static const char* const kOrder[] = {"1505", "1505_A", "1610", "1705", "1710",
                                         "2005", "2010", "2210", "2210_A", "2500",
                                         "2510", "2515", "2520", "2525", "3010"};
    record.parFactory = kToneFromDensityPush;
    for (const char* name : kOrder) {
        const int i = FindStoredCurve(name);
        const auto& table = StoredTables()[i];
        bool same = true;
        for (std::size_t k = 0; k < table.size() && same; ++k)
            same = record.asiToneLut[k] == table[k];
        if (same) {
            StoreField(record.parName, name);
            record.parDens = kStoredCurves[i].density;
            record.parPush = kStoredCurves[i].push;
            return true;
        }
    }
    StoreField(record.parName, "4000");
    record.parDens = 3.0;
    record.parPush = -0.5;
    return true;
}

bool IsStandardToneCurve(const PMTRS_STX& record)
{
    std::uint16_t table[kPmtrsToneLutSize];
    ComputeToneLut(record.parDens, record.parPush, table);
    for (int k = 0; k < kPmtrsToneLutSize; ++k)
        if (record.asiToneLut[k] != table[k])
            return false;
    return true;
}
