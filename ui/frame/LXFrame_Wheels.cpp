// The main window's wheel commands: check, home and turn one wheel of the wheel table (the
// engine's wheel commands), and turn every wheel to its position for a shot.

#include "engine/app/LXApp.h"
#include "engine/devices/LXWheelCommands.h"
#include "ui/frame/LXFrame.h"
#include "ground/platform/LXUserDialogs.h"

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
    LXApp& app = wxGetApp();
    bool reached = true;
    const int tableIndex = app.m_nshotTableIndex;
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
        if (app.m_wheelPositionUnknown[i] != 0 && !SetColorWheelHome(i, true)) {
            reached = false;
            continue;
        }
        int steps = target - app.m_wheelPositions[i];
        if (steps < 0)
            steps += 4;
        for (int k = 0; k < steps; ++k)
            if (!TurnColorWheel(i, k + 1 < steps || waitLast))
                reached = false;
    }
    if (app.m_promptAfterWheelTurn != 0)
        LXMessageBox("Hit Ok to continue", "COLOR WHEEL PAUSE", wxOK | wxCENTRE, this);
    return reached;
}
