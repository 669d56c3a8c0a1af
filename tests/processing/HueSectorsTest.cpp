/*
 * Checks the hue-dependent colour correction: the map from chroma to sector, the matrix of each
 * sector, and the pixel path that uses both. The helpers go the opposite way to the code under
 * test, from a chosen hue back to the camera colour that produces it, so that a matrix can be
 * tested exactly at a sector's start. SolveLinear, a solver for small linear systems, has a test
 * of its own.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "DevelopFixtures.h"
#include "formats/processing/LXDevelopSettings.h"
#include "formats/processing/LXHueSectors.h"

namespace {

// Inverts by cofactors. The cyclic indices already carry the signs, and taking the rows from j and
// the columns from i gives the transpose. The matrix must be regular, since the determinant is not
// checked.
void Invert3(const double m[3][3], double out[3][3])
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            out[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
        }
}

// Returns void because ASSERT_EQ can be used only in such functions. A failure leaves just this
// helper, and the caller goes on with b unset.
void Balanced(const PMTRS_STX& rec, double b[3][3])
{
    double w[3], m[3][3];
    for (int i = 0; i < 3; ++i) {
        w[i] = rec.afdWhtPtResetRGB[i];
        for (int j = 0; j < 3; ++j)
            m[i][j] = rec.a2fdMatRGBmFromRGBf_Basic[i][j];
    }
    ASSERT_EQ(BalanceColorMatrix(w, m, b), 0);
}

// The camera colour whose balanced working colour is the point of the circle at this hue.
void CameraColourAtHue(const PMTRS_STX& rec, double hue, double chroma, double level, double q[3])
{
    double b[3][3], inv[3][3], s[3];
    Balanced(rec, b);
    Invert3(b, inv);
    HueChromaToRgb(hue, chroma, level, s);
    for (int i = 0; i < 3; ++i)
        q[i] = inv[i][0] * s[0] + inv[i][1] * s[1] + inv[i][2] * s[2];
}

// Applies one row without the clipping and rounding of the pixel path. The entries are fixed point
// with 4096 for 1.0. Rows 0 to 2 give red, green and blue, and row 3 gives the luminance.
double Apply(const LXlutBlock& block, int sector, int row, const double q[3])
{
    const std::int32_t* m = block.sectorMatrices[sector][row];
    return (m[0] * q[0] + m[1] * q[1] + m[2] * q[2]) / 4096.0;
}

} // namespace

TEST(HueSectors, NeutralSectorsReduceToTheBalancedMatrix)
{
    const PMTRS_STX rec = MakeCameraRecord();
    auto block = NewBlock();
    ASSERT_EQ(BuildDevelopLuts(&rec, block.get()), 0);
    double b[3][3];
    Balanced(rec, b);
    for (int s = 0; s < 36; ++s) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(block->sectorMatrices[s][r][c], LXRoundSat<std::int32_t>(4096.0 * b[r][c]))
                    << s << " " << r << " " << c;
        for (int c = 0; c < 3; ++c) {
            // Row 3 is the Y row of the XYZ matrix multiplied by the balanced matrix, so luminance
            // comes straight from the camera values.
            double y = 0;
            for (int k = 0; k < 3; ++k)
                y += rec.a2fdMatXYZcieFromRGBm[1][k] * b[k][c];
            ASSERT_EQ(block->sectorMatrices[s][3][c], LXRoundSat<std::int32_t>(4096.0 * y)) << s << " " << c;
        }
    }
}

TEST(HueSectors, MapFollowsTheSectorStarts)
{
    auto block = NewBlock();
    PMTRS_STX rec = MakeDevelopRecord();
    ASSERT_EQ(BuildHueSectorMap(rec, *block), 0);
    // Both indices are offset by 255 to make room for chroma from -255 to 255. The first axis
    // points to hue 0, the second to hue 90.
    EXPECT_EQ(block->hueSectorMap[255 + 100][255], 0);  // hue 0
    EXPECT_EQ(block->hueSectorMap[255][255 + 100], 9);  // hue 90
    EXPECT_EQ(block->hueSectorMap[255][255], 0);        // grey
    EXPECT_EQ(block->hueSectorMap[255 - 100][255], 18); // hue 180
    // The point (100, -1) has a hue of about 359.4, which lies in the last sector, starting at
    // 350.
    EXPECT_EQ(block->hueSectorMap[255 + 100][255 - 1], 35);  // just below 360

    // Irregular starts, the first one above 0: every cell against a direct search.
    const double starts[] = {15, 40, 100, 170, 200, 290, 330};
    const int n = 7;
    rec.siCntSect = n;
    for (int i = 0; i < n; ++i)
        rec.afdSectHue[i] = starts[i];
    ASSERT_EQ(BuildHueSectorMap(rec, *block), 0);
    for (int c0 = -255; c0 <= 255; ++c0)
        for (int c1 = -255; c1 <= 255; ++c1) {
            double hue = std::atan2(double(c1), double(c0)) * (180.0 / 3.14159265358979323846);
            if (hue < 0)
                hue += 360.0;
            // Hues from 0 up to the first start at 15 belong to the sector that begins at 330 and
            // runs on through 360. The loop then keeps the last start that is not above the hue.
            int want = n - 1;  // below the first start: the last sector
            for (int i = 0; i < n; ++i)
                if (hue >= starts[i])
                    want = i;
            ASSERT_EQ(block->hueSectorMap[c0 + 255][c1 + 255], want) << c0 << "," << c1 << " hue " << hue;
        }

    // The first record's sectors again, after the irregular ones and into a block that holds
    // their map: the same map as the first time, whichever map was built last.
    const PMTRS_STX first = MakeDevelopRecord();
    auto again = NewBlock();
    ASSERT_EQ(BuildHueSectorMap(first, *again), 0);
    auto fresh = NewBlock();
    // Spoils a cell so that the block cannot pass for one that already holds a valid map.
    fresh->hueSectorMap[0][0] = 99;
    rec.siCntSect = 7;
    ASSERT_EQ(BuildHueSectorMap(rec, *fresh), 0);
    EXPECT_EQ(fresh->hueSectorMap[255 + 100][255], 6) << "hue 0 lies below the first start";
    ASSERT_EQ(BuildHueSectorMap(first, *fresh), 0);
    EXPECT_EQ(std::memcmp(fresh->hueSectorMap, again->hueSectorMap, sizeof fresh->hueSectorMap), 0);
    EXPECT_EQ(fresh->hueSectorMap[255][255 + 100], 9);

    // Refused: no sector, more than the record holds, a hue outside 0..360.
    PMTRS_STX bad = MakeDevelopRecord();
    bad.siCntSect = 0;
    EXPECT_EQ(BuildHueSectorMap(bad, *block), 10);
    bad.siCntSect = 73;
    EXPECT_EQ(BuildHueSectorMap(bad, *block), 10);
    bad.siCntSect = 36;
    bad.afdSectHue[5] = -1.0;
    EXPECT_EQ(BuildHueSectorMap(bad, *block), 10);
}

// The start of a sector is also the end of the one before it, so both matrices must give the same
// colour there. Otherwise a smooth change of hue would show a step in the picture.
TEST(HueSectors, CorrectionIsContinuousAcrossSectorStarts)
{
    PMTRS_STX rec = MakeCameraRecord();
    SetColorSectors("Sw", rec);
    auto block = NewBlock();
    ASSERT_EQ(BuildDevelopLuts(&rec, block.get()), 0);
    for (int i = 0; i < 36; ++i) {
        // Adding 35 instead of subtracting 1 keeps the index positive: sector 0 is compared with
        // sector 35.
        const int prev = (i + 35) % 36;
        double q[3];
        CameraColourAtHue(rec, 10.0 * i, 156.1549711024276 * 16, 127.5 * 16, q);
        for (int row = 0; row < 4; ++row)
            ASSERT_NEAR(Apply(*block, i, row, q), Apply(*block, prev, row, q), 2.0) << "sector " << i << " row " << row;
    }
}

TEST(HueSectors, WhiteStaysNeutralThroughEverySetting)
{
    for (const char* setting : {"Ln", "Nn", "Ns", "Sn", "Sw", "Ss"}) {
        PMTRS_STX rec = MakeCameraRecord();
        SetColorSectors(setting, rec);
        auto block = NewBlock();
        ASSERT_EQ(BuildDevelopLuts(&rec, block.get()), 0) << setting;
        // Camera colours proportional to the white point, at several levels.
        for (double level : {400.0, 1500.0, 3000.0}) {
            // Scales by the green white point, the largest of the three. With a white of 1900,
            // 3600, 2500, level 1500 gives the camera values 792, 1500 and 1042, and all four
            // outputs must come back near 1500.
            const double m = 3600.0;
            int o[4];
            LXColorPixel(*block, int(rec.afdWhtPtResetRGB[0] * level / m + 0.5),
                         int(rec.afdWhtPtResetRGB[1] * level / m + 0.5),
                         int(rec.afdWhtPtResetRGB[2] * level / m + 0.5), o);
            EXPECT_NEAR(o[0], level, 3) << setting;
            EXPECT_NEAR(o[1], level, 3) << setting;
            EXPECT_NEAR(o[2], level, 3) << setting;
            EXPECT_NEAR(o[3], level, 3) << setting;
        }
    }
}

TEST(HueSectors, FullChromaRemovalMakesGrey)
{
    PMTRS_STX rec = MakeDevelopRecord();
    rec.afdSectChroma[12] = -1.0;  // hue 120
    auto block = NewBlock();
    ASSERT_EQ(BuildDevelopLuts(&rec, block.get()), 0);
    double q[3];
    // Hue 120 is the exact start of sector 12, where its chroma setting of -1 applies in full.
    CameraColourAtHue(rec, 120.0, 156.1549711024276 * 8, 127.5 * 8, q);
    const double r = Apply(*block, 12, 0, q), g = Apply(*block, 12, 1, q), b = Apply(*block, 12, 2, q);
    EXPECT_NEAR(r, g, 1.0);
    EXPECT_NEAR(g, b, 1.0);
    EXPECT_GT(std::fabs(q[0] - q[1]), 100.0);  // the input was a strong colour

    // Below -1 counts as -1.
    PMTRS_STX below = rec;
    below.afdSectChroma[12] = -3.0;
    auto other = NewBlock();
    ASSERT_EQ(BuildDevelopLuts(&below, other.get()), 0);
    EXPECT_EQ(std::memcmp(block->sectorMatrices, other->sectorMatrices, sizeof block->sectorMatrices), 0);
}

TEST(HueSectors, SingularSectorsFail)
{
    auto block = NewBlock();
    PMTRS_STX rec = MakeDevelopRecord();
    rec.siCntSect = 2;
    rec.afdSectHue[0] = 10.0;
    // With two sectors 180 degrees apart, or a single one that is its own neighbour, the colours
    // at both ends of a sector lie in one plane with grey. They then do not determine a matrix.
    rec.afdSectHue[1] = 190.0;  // neighbours 180 degrees apart
    EXPECT_EQ(BuildSectorMatrices(rec, *block), 70);
    // The builder reports its own code 50 here, not the 70 of the step that failed.
    EXPECT_EQ(BuildDevelopLuts(&rec, block.get()), 50);
    rec.siCntSect = 1;
    EXPECT_EQ(BuildDevelopLuts(&rec, block.get()), 50);
}

// The return value reports only unusable arguments, with code 10. A singular matrix still returns
// 0 and is told by the flag, so a caller has to check both.
TEST(SolveLinear, SolvesAndReportsSingularity)
{
    // Needs a row exchange: the first pivot is zero.
    double r0[] = {0, 2, 1}, r1[] = {1, 1, 1}, r2[] = {3, 0, -2};
    const double* rows[] = {r0, r1, r2};
    const double want[] = {1.5, -2.0, 4.0};
    double b[3];
    for (int i = 0; i < 3; ++i)
        b[i] = rows[i][0] * want[0] + rows[i][1] * want[1] + rows[i][2] * want[2];
    double x[3] = {};
    bool regular = false;
    ASSERT_EQ(SolveLinear(3, rows, b, x, regular), 0);
    ASSERT_TRUE(regular);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(x[i], want[i], 1e-12);
    // The first row is the one an exchange would move, so it would show if the solver worked in
    // place.
    EXPECT_EQ(r0[0], 0.0);  // the matrix is not changed

    // Ill-scaled rows still solve to full precision.
    double s0[] = {1e-8, 1, 0}, s1[] = {1, 1e8, 2e8}, s2[] = {0, 3, 1};
    const double* scaled[] = {s0, s1, s2};
    double sb[3];
    for (int i = 0; i < 3; ++i)
        sb[i] = scaled[i][0] * want[0] + scaled[i][1] * want[1] + scaled[i][2] * want[2];
    ASSERT_EQ(SolveLinear(3, scaled, sb, x, regular), 0);
    ASSERT_TRUE(regular);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(x[i], want[i], 1e-6 * std::fabs(want[i]));

    // Singular: two equal rows, or a row of zeros. x is left alone.
    double d0[] = {1, 2, 3}, d1[] = {1, 2, 3}, z[] = {0, 0, 0};
    const double* dup[] = {d0, d1, r2};
    const double* zero[] = {d0, z, r2};
    for (const double* const* m : {dup, zero}) {
        double keep[3] = {7, 7, 7};
        // Set to true beforehand so that the call itself has to clear it.
        regular = true;
        EXPECT_EQ(SolveLinear(3, m, b, keep, regular), 0);
        EXPECT_FALSE(regular);
        EXPECT_EQ(keep[0], 7.0);
    }

    EXPECT_EQ(SolveLinear(0, rows, b, x, regular), 10);
    EXPECT_EQ(SolveLinear(3, nullptr, b, x, regular), 10);
    const double* missing[] = {r0, nullptr, r2};
    EXPECT_EQ(SolveLinear(3, missing, b, x, regular), 10);
}

TEST(HueSectors, PixelPathClampsAndLooksUp)
{
    PMTRS_STX rec = MakeCameraRecord();
    auto block = NewBlock();
    ASSERT_EQ(BuildDevelopLuts(&rec, block.get()), 0);
    int o[4], p[4];
    // Values past the white levels are clipped first, so they give the clipped colour.
    LXColorPixel(*block, block->whiteLevels[0], block->whiteLevels[1], block->whiteLevels[2], o);
    // 4095 lies above the white level in every channel, so both calls must work on the same
    // clipped values.
    LXColorPixel(*block, 4095, 4095, 4095, p);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(o[k], p[k]);
    LXColorPixel(*block, -5, 0, 0, o);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(o[k], 0);

    // The packed develop path is the pixel path followed by tone ratio and gamma, in BGR order.
    const std::uint16_t px[6] = {1200, 2400, 900, 3000, 100, 50};
    std::uint8_t out[6];
    LXDevelopColorPixels(*block, px, out, 2);
    for (int i = 0; i < 2; ++i) {
        // The luminance o[3] selects the tone ratio for all three channels. Blue, o[2], is written
        // first.
        LXColorPixel(*block, px[3 * i], px[3 * i + 1], px[3 * i + 2], o);
        EXPECT_EQ(out[3 * i + 0], block->gamma8[LXToneScale(*block, o[2], o[3])]);
        EXPECT_EQ(out[3 * i + 1], block->gamma8[LXToneScale(*block, o[1], o[3])]);
        EXPECT_EQ(out[3 * i + 2], block->gamma8[LXToneScale(*block, o[0], o[3])]);
    }
}
