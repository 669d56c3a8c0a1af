// Live focus of the simulated backs: which sensors send their whole readout as live frames, and
// how long a live frame's signal is exposed.
#include <algorithm>
#include <cstring>

#include "ground/platform/LXZpdevSim.h"

bool LXZpSimLiveFullReadout(const LXZpSimModel& model)
{
    // The "K4" back focuses on its full readout; the others on their frame.
    return model.fullWidth > 0 && std::strcmp(model.key, "K4") == 0;
}

int LXZpSimLiveSignalMs(int frameMs)
{
    constexpr int kSceneLevelMs = 100;  // the scene's levels are reached at ISO 100 in 100 ms
    return std::clamp(frameMs, 1, kSceneLevelMs);
}
