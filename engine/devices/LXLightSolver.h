#pragma once
// The light power solver: how long and how strongly a panel must shine for a picture to reach a
// target level, on the rule that the level is proportional to duration times power.
//
// Durations are seconds (0.01 to 100), powers fractions of full power (0.1 to 1), levels in any
// one unit (greater than 0). Result codes: 0 success, 1 an input out of its range, 2 an unknown
// mode. Plain functions without state.

enum LXLightSolveMode { kLXAutoAdjust = 0, kLXFixPower = 1, kLXFixDuration = 2 };

// Recommends a duration and a power for targetZ from a picture taken at priorD, priorP with
// level priorZ. The outputs start as priorD and priorP and keep them on any failure.
int SolveLightPower(double* duration, double* power, double priorD, double priorP, double priorZ, double requiredD,
                    double requiredP, double targetZ, int mode);

// Both recommended values: the power at which the light would last 0.3 s, then the duration.
// Works on its own temporaries: on failure (1) the outputs are left as they were.
int AutoAdjust(double priorD, double priorP, double priorZ, double targetZ, double* recommendedD,
               double* recommendedP);
