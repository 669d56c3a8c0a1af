#include "frame/LXFrameAppState.h"

LXFrameAppState& LXFrameApp()
{
    static LXFrameAppState state;
    return state;
}
