// The runner's light, laser, trigger and wheel calls, passed on to the light methods of the
// application object and the wheel commands of the main window.
#include "engine/devices/LXRigCalls.h"

#include "engine/app/LXApp.h"
#include "engine/app/LXMainWindow.h"

namespace {

// The table of index `table`, or null for an index outside the tables.
const NShotTable* TableAt(int table)
{
    if (table < 0 || table >= kNShotTableCount)
        return nullptr;
    return &wxGetApp().m_nshotTables[table];
}

}  // namespace

int LXViewingLights(bool on)
{
    return wxGetApp().ViewingLights(on ? 1 : 0);
}
int LXPanelGpioStep(bool on)
{
    return wxGetApp().PanelGpioStep(on ? 1 : 0);
}
int LXPanelsBeg(int table)
{
    const NShotTable* t = TableAt(table);
    if (t == nullptr)
        return -1;
    return wxGetApp().PanelsBeg(t, wxGetApp().m_nlightSets, kLXShotLightGuardMs);
}
int LXPanelsOn(int table, bool qhy)
{
    const NShotTable* t = TableAt(table);
    if (t == nullptr)
        return -1;
    // A QHYCCD exposure is timed by the camera: its panels stay on until switched off.
    return wxGetApp().PanelsOn(t, qhy ? 1 : 0);
}
int LXPanelsOff(int table)
{
    const NShotTable* t = TableAt(table);
    if (t == nullptr)
        return -1;
    return wxGetApp().PanelsOff(t);
}
int LXLightsOff(int table)
{
    const NShotTable* t = TableAt(table);
    if (t == nullptr)
        return -1;
    return wxGetApp().LightsOff(t);
}
int LXTiggerOn(int ms)
{
    return wxGetApp().TiggerOn(ms);
}
int LXTiggerOff(int ms)
{
    return wxGetApp().TiggerOff(ms);
}
int LXDevicesOff(int table, int ms)
{
    const NShotTable* t = TableAt(table);
    if (t == nullptr)
        return -1;
    return wxGetApp().DevicesOff(t, ms);
}
bool LXSetColorWheels(LXMainWindow& frame, int shot, bool waitLast)
{
    return frame.SetColorWheels(shot, waitLast);
}
bool LXChkColorWheel(LXMainWindow& frame, int wheel)
{
    return frame.ChkColorWheel(wheel);
}
