// Stand-ins until the light panels and viewing lights are driven: nothing is switched and no
// success is reported.
#include "devices/LXAppDevices.h"

bool LXAppDevices::ViewingLights(int)
{
    return false;
}

bool LXAppDevices::PanelGpioStep(int)
{
    return false;
}
