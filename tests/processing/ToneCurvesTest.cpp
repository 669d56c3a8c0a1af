/*
 * Checks tone tables of 4096 entries, both those computed from a density and a push and the 17
 * stored curves kept under names. The stored curves are checked by index, so kKnown, the pinned
 * hashes and StoredToneCurve must share one order. The later tests go through a PMTRS_STX record:
 * they fill its name, density, push or table, call one function and read the other fields back.
 * Names, numbers and tables are thus tested in both directions, including what happens to values
 * that match no curve.
 */
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DevelopFixtures.h"
#include "formats/processing/LXToneCurves.h"

namespace {

// Returns the table as a vector, so that a test can hold several at once and compare them whole
// with ==.
std::vector<std::uint16_t> Computed(double density, double push)
{
    std::vector<std::uint16_t> t(4096);
    ComputeToneLut(density, push, t.data());
    return t;
}

// Gives -1 when the curve steps over the value. For a curve that never falls, the index of its
// last value is where it becomes flat.
int FirstIndexOf(const std::vector<std::uint16_t>& t, int value)
{
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i] == value)
            return static_cast<int>(i);
    return -1;
}

// What the stored curves are known by: length, entries at 64, 256, 512, 1024, 2048, last value
// and the first index that holds it.
struct Known {
    const char* name;
    // The shortest curve has 2272 entries, so index 2048 exists in each of them. A last value of
    // 4094 is right for 1510, 2010 and 2210_A, which never reach 4095.
    int length, at64, at256, at512, at1024, at2048, last, reachedAt;
};
const Known kKnown[] = {
    {"1505", 3120, 3, 185, 806, 2344, 3933, 4095, 3108},
    {"1505_A", 3104, 3, 181, 799, 2414, 3980, 4095, 3096},
    {"1510", 2880, 7, 536, 1788, 3291, 4094, 4094, 2033},
    {"1510_A", 2864, 9, 483, 1755, 3305, 4093, 4095, 2852},
    {"1610", 2896, 15, 571, 1774, 3295, 4093, 4095, 2889},
    {"1705", 3264, 17, 316, 1027, 2468, 3872, 4095, 3250},
    {"1710", 2912, 29, 611, 1758, 3301, 4088, 4095, 2898},
    {"2005", 3328, 42, 468, 1190, 2458, 3826, 4095, 3303},
    {"2010", 2912, 57, 657, 1741, 3305, 4082, 4094, 2096},
    {"2210", 2928, 94, 699, 1726, 3311, 4077, 4095, 2923},
    {"2210_A", 2896, 78, 647, 1693, 3327, 4085, 4094, 2088},
    {"2500", 4096, 61, 329, 716, 1486, 2940, 4095, 4068},
    {"2510", 3184, 95, 727, 1641, 3198, 4030, 4095, 3177},
    {"2515", 2592, 291, 1711, 2995, 3899, 4094, 4095, 2578},
    {"2520", 2336, 432, 1996, 3283, 4032, 4094, 4095, 2327},
    {"2525", 2272, 272, 1804, 3457, 4068, 4094, 4095, 2249},
    {"3010", 3200, 127, 744, 1633, 3200, 4030, 4095, 3169},
};

// 32-bit FNV-1a over the entries, low byte first by shifting, so the hash does not depend on the
// byte order of the machine. The unsigned product wraps modulo 2^32, as the hash needs.
std::uint32_t Fnv1a(const std::uint16_t* v, int n)
{
    std::uint32_t h = 2166136261u;
    for (int i = 0; i < n; ++i)
        for (int b = 0; b < 2; ++b) {
            h ^= (v[i] >> (8 * b)) & 0xFF;
            h *= 16777619u;
        }
    return h;
}

} // namespace

TEST(ToneCurves, ComputedCurveSamples)
{
    const auto t = Computed(2.7, 1.0);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[64], 126);
    EXPECT_EQ(t[256], 681);
    EXPECT_EQ(t[1024], 3227);
    EXPECT_EQ(t[2048], 4095);
    EXPECT_EQ(FirstIndexOf(t, 4095), 1993);

    const auto flat = Computed(3.0, 0.0);
    // Density 3.0 was computed in between, so a value left over from that call would show here.
    EXPECT_EQ(Computed(2.7, 1.0), t) << "a table computed again after another";
    EXPECT_EQ(flat[64], 78);
    EXPECT_EQ(flat[1024], 1633);
    EXPECT_EQ(flat[2048], 3135);
    EXPECT_EQ(FirstIndexOf(flat, 4095), 4090);

    // Push -0.5 at density 3.0 is the identity; a refused pair gives density 3.0, push 0.
    const auto identity = Computed(3.0, -0.5);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(identity[i], i);
    // Density 4.0 is above the limit of 3.0, and a negative push is refused at density 2.0, so
    // both fall back to the flat table.
    EXPECT_EQ(Computed(4.0, 0.0), flat);
    EXPECT_EQ(Computed(2.0, -0.2), flat);

    // Every computed curve rises from 0 to 4095 and never falls.
    for (double d : {1.0, 1.5, 2.2, 3.0})
        for (double p : {0.0, 0.5, 1.5, 3.0}) {
            const auto c = Computed(d, p);
            EXPECT_EQ(c[0], 0) << d << " " << p;
            EXPECT_EQ(c[4095], 4095) << d << " " << p;
            for (int i = 1; i < 4096; ++i)
                ASSERT_GE(c[i], c[i - 1]) << d << " " << p << " at " << i;
        }
}

// Code 1 is a density outside 1.0 to 3.0, code 2 a push out of range below density 3.0, and code 3
// a push out of range at 3.0. The lower push limit depends on the density: -0.5 is accepted at
// 3.0, while -0.1 is refused at 2.9.
TEST(ToneCurves, RangeChecks)
{
    struct Case {
        double density, push;
        int code;
    };
    const Case cases[] = {
        {2.9, -0.1, 2}, {3.0, -0.6, 3}, {0.9, 1.0, 1}, {3.1, 0.0, 1}, {2.0, 3.1, 2},
        {3.0, 3.1, 3},  {1.0, 0.0, 0},  {3.0, -0.5, 0}, {2.5, 3.0, 0},
    };
    for (const Case& c : cases) {
        ToneCurve curve;
        // A valid range comes first, so that a refused call has a state to keep.
        ASSERT_EQ(curve.SetRange(2.0, 1.0), 0);
        const double before = curve.Evaluate(0.1);
        EXPECT_EQ(curve.SetRange(c.density, c.push), c.code) << c.density << " " << c.push;
        if (c.code != 0) {
            EXPECT_EQ(curve.Evaluate(0.1), before) << "a refused call changes nothing";
        }
    }
}

TEST(ToneCurves, StoredCurvesHoldTheirKnownValues)
{
    // Stops the test here if the count differs, since the loop indexes kKnown with the same
    // numbers.
    ASSERT_EQ(StoredToneCurveCount(), 17);
    std::set<std::vector<std::uint16_t>> distinct;
    for (int i = 0; i < 17; ++i) {
        const LXstoredToneCurve c = StoredToneCurve(i);
        const Known& k = kKnown[i];
        ASSERT_STREQ(c.name, k.name);
        ASSERT_EQ(c.length, k.length) << k.name;
        const std::vector<std::uint16_t> v(c.values, c.values + c.length);
        EXPECT_EQ(v[0], 0) << k.name;
        EXPECT_EQ(v[64], k.at64) << k.name;
        EXPECT_EQ(v[256], k.at256) << k.name;
        EXPECT_EQ(v[512], k.at512) << k.name;
        EXPECT_EQ(v[1024], k.at1024) << k.name;
        EXPECT_EQ(v[2048], k.at2048) << k.name;
        EXPECT_EQ(v.back(), k.last) << k.name;
        EXPECT_EQ(FirstIndexOf(v, k.last), k.reachedAt) << k.name;
        // steepest is the largest rise between neighbours, bend the largest second difference: 10,
        // 14, 19 gives 19 - 28 + 10 = 1. Curve 2520 climbs from 432 to 1996 between entries 64 and
        // 256, about 8.1 an entry, which the limit of 12 leaves room for. The bend is taken only
        // before reachedAt, because the change to the flat end is a corner of its own.
        int steepest = 0, bend = 0;
        for (int j = 1; j < c.length; ++j) {
            ASSERT_GE(v[j], v[j - 1]) << k.name << " falls at " << j;
            steepest = std::max(steepest, v[j] - v[j - 1]);
            if (j >= 2 && j < k.reachedAt)
                bend = std::max(bend, std::abs(v[j] - 2 * v[j - 1] + v[j - 2]));
        }
        // Smooth: no step larger than the steepest rise the known values ask for, no kinks.
        EXPECT_LE(steepest, 12) << k.name;
        EXPECT_LE(bend, 3) << k.name;
        distinct.insert(v);
    }
    // Two names holding the same table would make the set smaller; 1505 and 1505_A, for one, must
    // differ.
    EXPECT_EQ(distinct.size(), 17u);
}

TEST(ToneCurves, StoredCurvesAreStableData)
{
    // Stored curves end up in files (the tone table of the parameter record) and are recognised
    // by exact comparison, so their values must never change between versions.
    const std::uint32_t pinned[17] = {
        1194522119u,  // 1505
        3661242974u,  // 1505_A
        2502693677u,  // 1510
        1571999137u,  // 1510_A
        2339259239u,  // 1610
        1036127201u,  // 1705
        40676386u,  // 1710
        740361678u,  // 2005
        2743955777u,  // 2010
        665863559u,  // 2210
        3791093222u,  // 2210_A
        1577057507u,  // 2500
        42818560u,  // 2510
        3894883026u,  // 2515
        2426669580u,  // 2520
        1611257371u,  // 2525
        3301397604u,  // 3010
    };
    for (int i = 0; i < 17; ++i) {
        const LXstoredToneCurve c = StoredToneCurve(i);
        // The hash covers every entry, so it also catches a small change between the sampled
        // indices that the test above would let pass.
        EXPECT_EQ(Fnv1a(c.values, c.length), pinned[i]) << c.name;
    }
}

TEST(ToneCurves, BuildToneLutContinuesWithTheLastValue)
{
    std::uint16_t t[4096];
    BuildToneLut("1610", t);
    const LXstoredToneCurve c = StoredToneCurve(4);
    ASSERT_STREQ(c.name, "1610");
    for (int k = 0; k < 2896; ++k)
        ASSERT_EQ(t[k], c.values[k]) << k;
    // Curve 1610 has 2896 entries, so the remaining 1200 repeat its last value.
    for (int k = 2896; k < 4096; ++k)
        ASSERT_EQ(t[k], 4095) << k;

    // No stored curve ever falls once it is in the table.
    for (int i = 0; i < StoredToneCurveCount(); ++i) {
        BuildToneLut(StoredToneCurve(i).name, t);
        for (int k = 1; k < 4096; ++k)
            ASSERT_GE(t[k], t[k - 1]) << StoredToneCurve(i).name << " at " << k;
    }

    // Unknown names must write the identity, not leave the table alone: t still holds the last
    // stored curve when this loop starts. "1610 " shows that a trailing space already prevents a
    // match.
    for (const char* name : {"2505", "4000", "", "1610 ", "x"}) {
        BuildToneLut(name, t);
        for (int k = 0; k < 4096; ++k)
            ASSERT_EQ(t[k], k) << "'" << name << "'";
    }
}

TEST(ToneCurves, SnapToStoredCurve)
{
    struct Case {
        double d, p;
        const char* name;
        double density, push;
    };
    // The push is not simply rounded to the nearest: at density 1.8, 0.9 goes down to 0.5 and 1.2
    // to 1.0. The result need not be a stored curve either, since 2505 and 4000 have no table and
    // BuildToneLut gives the identity for them.
    const Case cases[] = {
        {1.0, 0.0, "1510", 1.5, 1.0},  {1.65, 2.0, "1610", 1.6, 1.0}, {1.8, 0.9, "1705", 1.7, 0.5},
        {1.8, 1.2, "1710", 1.7, 1.0},  {2.1, 0.5, "2005", 2.0, 0.5},  {2.0, 1.0, "2010", 2.0, 1.0},
        {2.3, 0.0, "2210", 2.2, 1.0},  {2.4, 0.3, "2500", 2.5, 0.0},  {2.6, 0.4, "2505", 2.5, 0.5},
        {2.45, 0.95, "2510", 2.5, 1.0}, {2.9, 1.4, "2515", 2.5, 1.5}, {2.5, 2.0, "2520", 2.5, 2.0},
        {2.5, 2.4, "2525", 2.5, 2.5},  {3.0, 0.0, "3010", 3.0, 1.0},  {3.9, 0.0, "4000", 3.0, -0.5},
    };
    for (const Case& c : cases) {
        PMTRS_STX rec{};
        rec.parDens = c.d;
        rec.parPush = c.p;
        ToneCurveFromDensity(rec);
        EXPECT_STREQ(rec.parName, c.name) << c.d << " " << c.p;
        EXPECT_EQ(+rec.parDens, c.density) << c.name;
        EXPECT_EQ(+rec.parPush, c.push) << c.name;
        EXPECT_EQ(rec.parFactory, kToneStoredCurve);
    }
}

TEST(ToneCurves, ParameterNames)
{
    struct Case {
        const char* colour;
        double density, push;
        const char* name;
    };
    // Density and push are written as tenths, two digits each: 2.7 and 1.0 give 2710. The trailing
    // minus also appears at push 0 and at 0.05, whose digits are 00, so it does not by itself mean
    // a negative push.
    const Case cases[] = {
        {"Nn", 2.7, 1.0, "Nn2710"},
        {"Ln", 2.5, 0.0, "Ln2500-"},
        {"Ss", 3.0, -0.5, "Ss3005-"},
        {"Sw", 1.5, 0.05, "Sw1500-"},
        {"", 2.2, 2.5, "2225"},
    };
    for (const Case& c : cases) {
        PMTRS_STX rec{};
        std::memcpy(rec.parColor, c.colour, std::strlen(c.colour));
        rec.parDens = c.density;
        rec.parPush = c.push;
        ComposeParName(rec);
        EXPECT_STREQ(rec.parName, c.name);
    }

    PMTRS_STX rec{};
    std::memcpy(rec.parName, "2510", 4);
    // A value other than 0, so that the reset by the parser can be seen.
    rec.parFactory = 2;
    ParseToneCurveName(rec);
    EXPECT_EQ(+rec.parDens, 2.5);
    EXPECT_EQ(+rec.parPush, 1.0);
    EXPECT_EQ(rec.parFactory, 0);

    // Names composed from a colour setting read back to the density and push they were made of
    // (reading from the first character took "Nn" for the density and its digits for the push).
    struct Back {
        const char* name;
        double density, push;
    };
    const Back back[] = {
        {"Nn2710", 2.7, 1.0}, {"Ln2500-", 2.5, 0.0}, {"Ss3005-", 3.0, -0.5},
        {"1505_A", 1.5, 0.5},  // a stored curve's name: the suffix is no sign
        {"2225", 2.2, 2.5},
    };
    for (const Back& b : back) {
        PMTRS_STX r{};
        std::strcpy(r.parName, b.name);
        r.parFactory = 2;
        ParseToneCurveName(r);
        EXPECT_EQ(+r.parDens, b.density) << b.name;
        // For "Ln2500-" a negative zero would pass as well, since -0.0 equals 0.0.
        EXPECT_EQ(+r.parPush, b.push) << b.name;
        EXPECT_EQ(r.parFactory, 0) << b.name;
    }
    // Density and push start at zero here, so the second name can only come from what was parsed.
    // The colour is set by hand because ComposeParName takes its prefix from the record.
    for (const Case& c : cases) {
        PMTRS_STX r{};
        std::memcpy(r.parColor, c.colour, std::strlen(c.colour));
        std::strcpy(r.parName, c.name);
        ParseToneCurveName(r);
        ComposeParName(r);
        EXPECT_STREQ(r.parName, c.name) << "composed, parsed and composed again";
    }
    // Parts that are no number leave their fields: a develop set's name, a name without a push.
    for (const char* name : {"Portrait", "Nn", "Nn27"}) {
        PMTRS_STX r{};
        std::strcpy(r.parName, name);
        r.parDens = 1.9;
        r.parPush = 0.7;
        ParseToneCurveName(r);
        // "Nn27" has a density but no push, so only the density changes.
        EXPECT_EQ(+r.parDens, std::strcmp(name, "Nn27") == 0 ? 2.7 : 1.9) << name;
        EXPECT_EQ(+r.parPush, 0.7) << name;
    }
}

TEST(ToneCurves, RecogniseCurves)
{
    std::uint16_t t[4096];
    // Each stored curve that is tried is recognised as itself, with its density and push.
    struct Case {
        const char* stored;
        const char* name;
        double density, push;
    };
    const Case cases[] = {
        {"1505", "1505", 1.5, 0.5}, {"1505_A", "1505_A", 1.5, 0.5}, {"2210_A", "2210_A", 2.2, 1.0},
        {"2500", "2500", 2.5, 0.0}, {"3010", "3010", 3.0, 1.0},
        {"1510", "4000", 3.0, -0.5},  // not tried
        {"1510_A", "4000", 3.0, -0.5},
    };
    for (const Case& c : cases) {
        PMTRS_STX rec{};
        rec.parFactory = 2;
        BuildToneLut(c.stored, t);
        std::memcpy(rec.asiToneLut, t, sizeof t);
        // The result is true even for a table that was not recognised, so callers must look at the
        // name: "4000" with density 3.0 and push -0.5 is the fallback.
        EXPECT_TRUE(MatchToneCurveName(rec));
        EXPECT_STREQ(rec.parName, c.name) << c.stored;
        EXPECT_EQ(+rec.parDens, c.density) << c.stored;
        EXPECT_EQ(+rec.parPush, c.push) << c.stored;
        EXPECT_EQ(rec.parFactory, 0);
    }

    PMTRS_STX rec{};
    rec.parDens = 2.7;
    rec.parPush = 1.0;
    ComputeToneLut(2.7, 1.0, t);
    std::memcpy(rec.asiToneLut, t, sizeof t);
    EXPECT_TRUE(IsStandardToneCurve(rec));
    // This entry lies in the flat end, which starts at 1993, and differs by one, so the comparison
    // is exact over the whole table.
    rec.asiToneLut[4000] = 4094;
    EXPECT_FALSE(IsStandardToneCurve(rec));
}
