#include "engine/nshot/NShotApertures.h"

#include <algorithm>

int LXNarrowestAperture(int lensMin, int lensMax)
{
    return std::max(lensMin, lensMax) - lensMin;
}

int LXLensAperture(int position, int lensMin, int lensMax)
{
    return std::clamp(position, 0, LXNarrowestAperture(lensMin, lensMax));
}

int LXFStopAperture(int code, int lensMin, int lensMax)
{
    // Code 0 is the first full stop, lensMin % 10 positions wider than the lens's widest.
    return LXLensAperture(code - lensMin % 10, lensMin, lensMax);
}

int LXFStopIndex(int code, int lensMin, int lensMax)
{
    return lensMin + LXFStopAperture(code, lensMin, lensMax);
}
