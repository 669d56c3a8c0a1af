#pragma once
// The application object whose device state a member function of LXAppDevices runs on.

#include "app/LXApp.h"
#include "devices/LXAppDevices.h"

inline LXApp& LXAppOfDevices(LXAppDevices* self)
{
    return static_cast<LXApp&>(*self);
}
