/*
 * Keeps one shared rig pointer; installing another replaces it without deleting the old.
 */
#include "engine/devices/LXNShotRig.h"

namespace {

LXNShotRig* g_installedRig = nullptr;

}  // namespace

LXNShotRig* LXInstalledNShotRig()
{
    return g_installedRig;
}

void LXInstallNShotRig(LXNShotRig* rig)
{
    g_installedRig = rig;
}
