#pragma once
// The plan and counters of an N-shot run: the table it starts at, whether it is a Triple-Shot or
// turns wheels, and how many shots it plans, started and saved. Planning (LXAppSets::
// PlanNShotSequence) fills the plan; the capture run holds it (capture/LXCaptureRun.h).

#include <cstdint>

struct LXNShotPlan {
    // The table the run starts at (index into the N-shot tables), and what it takes: three shots
    // combined into one picture (Triple-Shot), or wheels turned between shots.
    int nshotTableIndex = 0;
    std::uint8_t tripleShot = 0;
    std::uint8_t nshotUsesWheels = 0;
    // The run's counters: shots planned, pictures of the run saved, shots started (the 1-based
    // number of the shot being taken). Planning sets the total and zeroes the other two.
    int nshotTotal = 0;
    int nshotSaved = 0;
    int nshotTaken = 0;
    // Pictures of the runs before this one still to be saved when it started: their saving
    // reports come first and are not this run's, and the run does not end before them.
    int nshotEarlierUnsaved = 0;
};
