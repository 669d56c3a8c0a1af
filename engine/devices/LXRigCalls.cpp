// The runner's light, laser, trigger and wheel calls, passed on to the light methods of the
// application object and the wheel commands of the device layer.
#include "engine/devices/LXRigCalls.h"

#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/devices/LXWheelCommands.h"
#include "ground/platform/LXUserDialogs.h"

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
bool LXSetColorWheels(int shot, bool waitLast)
{
    LXApp& app = wxGetApp();
    bool reached = true;
    const int tableIndex = LXSession().runState.nshotTableIndex;
    for (int i = 0; i < app.m_wheelCount && i < 4; ++i) {
        int target = 0;
        if (app.m_wheelsHomeNext == 0) {
            if (shot < 0 || shot >= kNShotShots || tableIndex < 0 || tableIndex >= kNShotTableCount) {
                app.WriteHardwareLog(wxString::Format("*** Wheel %d: shot %d is not in the N-shot table\n", i + 1, shot));
                reached = false;
                continue;
            }
            target = app.m_nshotTables[tableIndex].wheelPosition[shot][i];
            if (target < 0 || target > 3) {
                app.WriteHardwareLog(wxString::Format(
                    "*** Wheel %d: position %d of shot %d is not a wheel position; the wheel is not moved\n", i + 1,
                    target, shot + 1));
                reached = false;
                continue;
            }
        }
        if (app.m_wheelPositionUnknown[i] != 0 && !LXWheelHome(i, true)) {
            reached = false;
            continue;
        }
        int steps = target - app.m_wheelPositions[i];
        if (steps < 0)
            steps += 4;
        for (int k = 0; k < steps; ++k)
            if (!LXWheelTurn(i, k + 1 < steps || waitLast))
                reached = false;
    }
    // The box finds the main window, when there is one, as its parent.
    if (app.m_promptAfterWheelTurn != 0)
        LXMessageBox("Hit Ok to continue", "COLOR WHEEL PAUSE", wxOK | wxCENTRE);
    return reached;
}
