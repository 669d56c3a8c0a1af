#include "platform/LXSimulatedRig.h"

#include <cstdlib>

#include "platform/LXComPorts.h"
#include "platform/LXMcp2210.h"
#include "platform/LXSimSwitches.h"

bool LXSimulatedRigWanted()
{
    const LXDeviceMode mode = LXSimSwitches().devices;
    if (mode == LXDeviceMode::Sim)
        return true;
    if (mode != LXDeviceMode::Auto)
        return false;
    const char* serialDir = std::getenv("LORVEX_SERIAL_DIR");
    if ((serialDir != nullptr && *serialDir != '\0') || !LXUsbSerialAdapters().empty())
        return false;
    return LXRealMcp2210Count() == 0;
}
