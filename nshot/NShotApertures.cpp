/*
 * Maps aperture codes into a lens's range.
 */
#include "nshot/NShotApertures.h"

#include <algorithm>

int LXFStopIndex(int code, int lensMin, int lensMax)
{
    // With a range of 25 to 60, code 7 gives 20 + 7 = 27.
    const int first = lensMin / 10 * 10;
    return std::clamp(first + code, lensMin, std::max(lensMin, lensMax));
}

int LXFStopAperture(int code, int lensMin, int lensMax)
{
    return LXFStopIndex(code, lensMin, lensMax) - lensMin;
}
