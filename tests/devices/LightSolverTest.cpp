// The light power solver: recommended duration and power for a target level.
#include <gtest/gtest.h>

#include "engine/devices/LXLightSolver.h"

namespace {

// The tables below fill this by position, so the field order matters. Mode 0 solves for both
// values, mode 1 keeps requiredP and mode 2 keeps requiredD; the required value a mode does not
// use may be 0, as the successful cases show.
struct SolveCase {
    const char* name;
    double priorD, priorP, priorZ, requiredD, requiredP, targetZ;
    int mode;
    int result;
    double wantD, wantP;
};

TEST(LightSolver, WorkedExamples)
{
    const SolveCase cases[] = {
        // E = 2000 / (1000 / 0.5) = 1 (duration x power).
        {"auto: power limited to full", 1, 0.5, 1000, 0, 0, 2000, 0, 0, 1, 1},
        {"fix power 0.25", 1, 0.5, 1000, 0, 0.25, 2000, 1, 0, 4, 0.25},
        {"fix duration 2 s", 1, 0.5, 1000, 2, 0, 2000, 2, 0, 2, 0.5},
        // E = 400 / (4000 / 0.02) = 0.002.
        {"auto: power limited to 0.1", 0.1, 0.2, 4000, 0, 0, 400, 0, 0, 0.02, 0.1},
        {"fix power: duration limited to 0.01", 0.1, 0.2, 4000, 0, 1, 400, 1, 0, 0.01, 1},
        {"fix duration: power limited to 1", 1, 0.5, 1000, 0.5, 0, 2000, 2, 0, 0.5, 1},
        // E = 0.09: the light would last 0.3 s at 30 % power.
        {"auto: power for 0.3 s", 0.3, 0.3, 1000, 0, 0, 1000, 0, 0, 0.3, 0.3},
    };
    for (const SolveCase& c : cases) {
        // Start values that no case expects, so an output left unwritten fails the checks below.
        double d = -1, p = -1;
        EXPECT_EQ(SolveLightPower(&d, &p, c.priorD, c.priorP, c.priorZ, c.requiredD, c.requiredP, c.targetZ, c.mode),
                  c.result)
            << c.name;
        // A limit outranks the target level: with E = 0.002 at power 1 the duration would be 0.002
        // s but is held at 0.01, and with E = 1 in 0.5 s the power would be 2 but is held at 1.
        // The result is still 0.
        EXPECT_NEAR(d, c.wantD, 1e-9) << c.name;
        EXPECT_NEAR(p, c.wantP, 1e-9) << c.name;
    }
}

TEST(LightSolver, RefusalsKeepThePriorValues)
{
    const SolveCase cases[] = {
        {"no prior level", 1, 0.5, 0, 1, 0.5, 2000, 0, 1, 1, 0.5},
        {"no target level", 1, 0.5, 1000, 1, 0.5, 0, 0, 1, 1, 0.5},
        {"prior duration too short", 0.005, 0.5, 1000, 1, 0.5, 2000, 1, 1, 0.005, 0.5},
        {"prior duration too long", 150, 0.5, 1000, 1, 0.5, 2000, 2, 1, 150, 0.5},
        {"prior power too low", 1, 0.05, 1000, 1, 0.5, 2000, 0, 1, 1, 0.05},
        {"prior power too high", 1, 1.5, 1000, 1, 0.5, 2000, 0, 1, 1, 1.5},
        {"required power out of range", 1, 0.5, 1000, 1, 0.05, 2000, 1, 1, 1, 0.5},
        {"required duration out of range", 1, 0.5, 1000, 150, 0.5, 2000, 2, 1, 1, 0.5},
        {"unknown mode", 1, 0.5, 1000, 1, 0.5, 2000, 3, 2, 1, 0.5},
        {"negative mode", 1, 0.5, 1000, 1, 0.5, 2000, -1, 2, 1, 0.5},
    };
    for (const SolveCase& c : cases) {
        double d = -1, p = -1;
        EXPECT_EQ(SolveLightPower(&d, &p, c.priorD, c.priorP, c.priorZ, c.requiredD, c.requiredP, c.targetZ, c.mode),
                  c.result)
            << c.name;
        // Compared exactly, because a refusal hands the prior values back as they came. Result 1
        // stands for an unusable value, 2 for an unknown mode.
        EXPECT_EQ(d, c.wantD) << c.name;
        EXPECT_EQ(p, c.wantP) << c.name;
    }
}

TEST(LightSolver, AutoAdjustLeavesTheCallersValuesOnFailure)
{
    // Both differ from the priors 1 and 0.5, so priors copied out on failure, as SolveLightPower
    // does, would show here.
    double d = 7, p = 0.7;
    EXPECT_EQ(AutoAdjust(1, 0.5, 0, 2000, &d, &p), 1);
    EXPECT_EQ(d, 7);
    EXPECT_EQ(p, 0.7);
    EXPECT_EQ(AutoAdjust(1, 0.5, 1000, 2000, &d, &p), 0);
    EXPECT_DOUBLE_EQ(d, 1);
    EXPECT_DOUBLE_EQ(p, 1);
}

}  // namespace
