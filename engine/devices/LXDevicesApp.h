#pragma once
// The application object whose device state a member function of LXAppDevices runs on.

#include "engine/app/LXApp.h"
#include "engine/devices/LXAppDevices.h"

inline LXApp& LXAppOfDevices(LXAppDevices* self)
{
    return static_cast<LXApp&>(*self);
}
