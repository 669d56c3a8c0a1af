// Live focus of the simulated backs: which sensors send their whole readout as live frames.
#include <cstring>

#include "platform/LXZpdevSim.h"

bool LXZpSimLiveFullReadout(const LXZpSimModel& model)
{
    // The "K4" back focuses on its full readout; the others on their frame.
    return model.fullWidth > 0 && std::strcmp(model.key, "K4") == 0;
}
