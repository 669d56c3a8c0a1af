// The colour record of a three-shot picture as its shots were taken, worked by hand on a filter
// set whose matrix keeps the planes (0.5, 1, 0.25) of a white neutral at one exposure.
#include <gtest/gtest.h>

#include <cstring>

#include "DevelopFixtures.h"
#include "formats/processing/LXThreeShotColour.h"

namespace {

struct Colour {
    double matrix[9];
    double white[3];
};

Colour ColourOf(const PMTRS_STX& rec)
{
    Colour c;
    std::memcpy(c.matrix, rec.a2fdMatRGBmFromRGBf_Basic, sizeof c.matrix);
    std::memcpy(c.white, rec.afdWhtPtResetRGB, sizeof c.white);
    return c;
}

}  // namespace

TEST(ThreeShotColour, TheWhitePointAndTheMatrixFollowEachShotsExposure)
{
    struct Case {
        const char* name;
        double exposure[3];
        bool taken;
        double white[3];   // scaled to the old white point's largest value, 3600
        double column[3];  // the factor of each column of the matrix
    };
    const Case cases[] = {
        {"one exposure for all", {0.1, 0.1, 0.1}, true, {1800, 3600, 900}, {1, 1, 1}},
        // Each shot exposed for its filter's share of white: planes of white alike.
        {"balanced by the filters", {0.2, 0.1, 0.4}, true, {3600, 3600, 3600}, {2, 4, 1}},
        // Twice as long through the red filter, at the same f-number.
        {"a longer red shot", {0.2, 0.1, 0.1}, true, {3600, 3600, 900}, {1, 2, 2}},
        {"a shot of no exposure", {0.1, 0, 0.1}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PMTRS_STX rec = MakeCameraRecord();  // white point 1900, 3600, 2500
        const double m[3][3] = {{2, 0, 0}, {0, 1, 0}, {0, 0, 4}};
        std::memcpy(rec.a2fdMatRGBmFromRGBf_Basic, m, sizeof m);
        const Colour before = ColourOf(rec);
        EXPECT_EQ(LXBalanceThreeShot(rec, c.exposure), c.taken);
        const Colour after = ColourOf(rec);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(after.white[k], c.taken ? c.white[k] : before.white[k], 1e-9) << "white " << k;
            for (int r = 0; r < 3; ++r)
                EXPECT_NEAR(after.matrix[3 * r + k], before.matrix[3 * r + k] * (c.taken ? c.column[k] : 1), 1e-9)
                    << "matrix " << r << "," << k;
        }
        if (c.taken) {
            double captured[3];
            std::memcpy(captured, rec.afdWhtPtCapturedRGBf, sizeof captured);
            EXPECT_NEAR(captured[0], c.white[0], 1e-9);
        }
    }

    // A matrix that keeps no white of three positive planes leaves the record as it is.
    PMTRS_STX rec = MakeCameraRecord();
    const double negative[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    std::memcpy(rec.a2fdMatRGBmFromRGBf_Basic, negative, sizeof negative);
    const double exposure[3] = {0.1, 0.1, 0.1};
    EXPECT_FALSE(LXBalanceThreeShot(rec, exposure));
    const double singular[3][3] = {{1, 1, 0}, {1, 1, 0}, {0, 0, 1}};
    std::memcpy(rec.a2fdMatRGBmFromRGBf_Basic, singular, sizeof singular);
    EXPECT_FALSE(LXBalanceThreeShot(rec, exposure));

    // A shot's exposure is its time over the f-number squared, or its time without an f-number.
    EXPECT_DOUBLE_EQ(LXShotExposure(0.5, 2.0), 0.125);
    EXPECT_DOUBLE_EQ(LXShotExposure(0.5, 0), 0.5);
    EXPECT_DOUBLE_EQ(LXShotExposure(0, 2.0), 0);
}
