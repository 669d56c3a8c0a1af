// The main window's serial shutter commands: the capture bar, live view, capture queueing and
// the N-shot runner call them on the window; the device layer sends them.
#include "engine/app/LXApp.h"
#include "ui/frame/LXFrame.h"

bool LXFrame::SetSerialAperture(std::int16_t position, bool force)
{
    return wxGetApp().SetSerialAperture(position, force);
}

bool LXFrame::FireSerialShutter(std::uint32_t time, bool isCode)
{
    return wxGetApp().FireSerialShutter(time, isCode);
}

bool LXFrame::SetSerialShutterMode(int mode)
{
    return wxGetApp().SetSerialShutterMode(mode);
}

bool LXFrame::ArmSerialShutter(std::uint32_t speedCode)
{
    return wxGetApp().ArmSerialShutter(speedCode);
}

bool LXFrame::SetSerialShutterTime(std::uint32_t time, bool isCode)
{
    return wxGetApp().SetSerialShutterTime(time, isCode);
}

bool LXFrame::DisarmSerialShutter()
{
    return wxGetApp().DisarmSerialShutter();
}
