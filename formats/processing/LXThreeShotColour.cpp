/*
 * Balances a colour picture built from three separately exposed shots. LXShotExposure reduces a
 * shot to time over squared f-number, and LXBalanceThreeShot moves the differences between shots
 * into the record's matrix and white points. It writes only after every check has passed, so false
 * leaves the record unchanged. Each successful call scales the stored matrix again.
 */
#include "formats/processing/LXThreeShotColour.h"

#include <algorithm>
#include <cstring>

#include "ground/records/LXMatrix3.h"

double LXShotExposure(double seconds, double fNumber)
{
    if (!(seconds > 0))
        return 0;
    return fNumber > 0 ? seconds / (fNumber * fNumber) : seconds;
}

bool LXBalanceThreeShot(PMTRS_STX& record, const double exposure[3])
{
    if (!(exposure[0] > 0 && exposure[1] > 0 && exposure[2] > 0))
        return false;
    const double longest = std::max({exposure[0], exposure[1], exposure[2]});
    // Copied out: the record is packed, its doubles may be misaligned.
    double m[9], inverse[9], white[3];
    std::memcpy(m, record.a2fdMatRGBmFromRGBf_Basic, sizeof m);
    std::memcpy(white, record.afdWhtPtResetRGB, sizeof white);
    if (LXInvert3(m, inverse) == 0)
        return false;
    double planes[3];
    for (int k = 0; k < 3; ++k) {
        // A row sum of the inverse is the plane value that the matrix turns into neutral (1, 1,
        // 1).
        planes[k] = inverse[3 * k] + inverse[3 * k + 1] + inverse[3 * k + 2];
        if (!(planes[k] > 0))
            return false;
    }
    double taken[3];
    for (int k = 0; k < 3; ++k)
        taken[k] = planes[k] * exposure[k] / longest;
    const double old = std::max({white[0], white[1], white[2]});
    const double scale = old > 0 ? old : 1.0;
    const double top = std::max({taken[0], taken[1], taken[2]});
    for (int k = 0; k < 3; ++k)
        white[k] = taken[k] / top * scale;
    // Undoes the exposure differences per column: exposures 1, 2 and 4 give factors 4, 2 and 1.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            m[3 * r + k] *= longest / exposure[k];
    std::memcpy(record.a2fdMatRGBmFromRGBf_Basic, m, sizeof m);
    // The white point as captured, and as changed until the user balances the picture anew.
    std::memcpy(record.afdWhtPtResetRGB, white, sizeof white);
    std::memcpy(record.afdWhtPtCapturedRGBf, white, sizeof white);
    std::memcpy(record.afdWhtPtChangedRGBf, white, sizeof white);
    return true;
}
