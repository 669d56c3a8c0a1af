// The main window's wheel commands: check, home and turn one wheel of the wheel table, and turn
// every wheel to its position for a shot. The device layer does each (devices/LXWheelCommands.h,
// devices/LXRigCalls.h); the N-shot runner calls it there, without the window.

#include "engine/devices/LXRigCalls.h"
#include "engine/devices/LXWheelCommands.h"
#include "ui/frame/LXFrame.h"

bool LXFrame::ChkColorWheel(int wheel)
{
    return LXWheelCheck(wheel);
}

bool LXFrame::SetColorWheelHome(int wheel, bool wait)
{
    return LXWheelHome(wheel, wait);
}

bool LXFrame::TurnColorWheel(int wheel, bool wait)
{
    return LXWheelTurn(wheel, wait);
}

bool LXFrame::SetColorWheels(int shot, bool waitLast)
{
    return LXSetColorWheels(shot, waitLast);
}
