/*
 * Answers from the device mode where that settles it, and looks for hardware, serial side first
 * and bridges last, only in automatic mode.
 */
#include "ground/platform/LXSimulatedRig.h"

#include <cstdlib>

#include "ground/platform/LXComPorts.h"
#include "ground/platform/LXMcp2210.h"
#include "ground/platform/LXSimSwitches.h"

bool LXSimulatedRigWanted()
{
    const LXDeviceMode mode = LXSimSwitches().devices;
    if (mode == LXDeviceMode::Sim)
        return true;
    if (mode != LXDeviceMode::Auto)
        return false;
    const char* serialDir = std::getenv("LORVEX_SERIAL_DIR");
    // An empty variable counts as unset.
    if ((serialDir != nullptr && *serialDir != '\0') || !LXUsbSerialAdapters().empty())
        return false;
    return LXRealMcp2210Count() == 0;
}
