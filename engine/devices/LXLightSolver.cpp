/*
 * Scales a known exposure to a target level, taking the level as proportional to duration times
 * power, and splits the light needed between the two. Inputs are range-checked first: 1 reports a
 * value out of range, 2 an unknown mode. Results are clamped, so an unreachable target still
 * returns 0, with values at a limit.
 */
#include "engine/devices/LXLightSolver.h"

#include <algorithm>

namespace {

bool DurationValid(double d) { return d >= 0.01 && d <= 100; }
bool PowerValid(double p) { return p >= 0.1 && p <= 1; }
bool LevelValid(double z) { return z > 0; }

// The light (duration times power) that gives targetZ.
double NeededLight(double priorD, double priorP, double priorZ, double targetZ)
{
    return targetZ / (priorZ / (priorP * priorD));
}

}  // namespace

int AutoAdjust(double priorD, double priorP, double priorZ, double targetZ, double* recommendedD,
               double* recommendedP)
{
    if (!DurationValid(priorD) || !PowerValid(priorP) || !LevelValid(priorZ) || !LevelValid(targetZ))
        return 1;
    const double e = NeededLight(priorD, priorP, priorZ, targetZ);
    // Aims at a duration of 0.3 and lets power vary: e = 0.15 gives p = 0.5, d = 0.3. Once power
    // hits a limit, duration takes the rest: e = 0.6 gives p = 1, d = 0.6.
    const double p = std::clamp(e / 0.3, 0.1, 1.0);
    const double d = std::clamp(e / p, 0.01, 100.0);
    *recommendedP = p;
    *recommendedD = d;
    return 0;
}

// Both outputs start as the prior setting, and a nonzero return leaves them there.
int SolveLightPower(double* duration, double* power, double priorD, double priorP, double priorZ, double requiredD,
                    double requiredP, double targetZ, int mode)
{
    *duration = priorD;
    *power = priorP;
    if (mode < kLXAutoAdjust || mode > kLXFixDuration)
        return 2;
    if (!DurationValid(priorD) || !PowerValid(priorP) || !LevelValid(priorZ) || !LevelValid(targetZ))
        return 1;
    const double e = NeededLight(priorD, priorP, priorZ, targetZ);
    switch (mode) {
    case kLXAutoAdjust:
        return AutoAdjust(priorD, priorP, priorZ, targetZ, duration, power);
    case kLXFixPower:
        if (!PowerValid(requiredP))
            return 1;
        *duration = std::clamp(e / requiredP, 0.01, 100.0);
        *power = requiredP;
        return 0;
    default:
        if (!DurationValid(requiredD))
            return 1;
        *duration = requiredD;
        *power = std::clamp(e / requiredD, 0.1, 1.0);
        return 0;
    }
}
