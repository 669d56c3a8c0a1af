// The main window's wheel commands: check, home and turn one wheel of the wheel table, and turn
// every wheel to its position for a shot.

#include <optional>
#include <stdexcept>

#include <wx/log.h>

#include "app/LXApp.h"
#include "devices/FilterWheel.h"
#include "frame/LXFrame.h"
#include "platform/LXUserDialogs.h"

namespace {

enum class WheelAction { Check, Home, Turn };

// The common pattern of the three commands: build the wheel, act, wait, release the port.
bool RunWheelCommand(int wheel, bool wait, WheelAction action)
{
    LXApp& app = wxGetApp();
    if (wheel < 0 || wheel >= app.m_wheelCount || wheel >= 4)
        return false;
    const int com = app.m_wheelComs[wheel];
    const char* failure = action == WheelAction::Check  ? "Error checking status of color wheel on COM%d: %s"
                          : action == WheelAction::Home ? "Error setting color wheel on COM%d to home position: %s"
                                                        : "Error turning color wheel on COM%d: %s";
    // The wheel lives until the command returns, which releases a port it opened.
    std::optional<FilterWheel> w;
    const auto failed = [&] {
        // A failure after the pulse reached the wheel leaves it somewhere unknown.
        if (action != WheelAction::Check && w && w->PulseSent())
            app.m_wheelPositionUnknown[wheel] = 1;
        return false;
    };
    try {
        w.emplace(app.GetFilterWheel(wheel));
        int timeoutMs = 2000;
        if (action == WheelAction::Home) {
            w->Home();
            timeoutMs = 6000;
        } else if (action == WheelAction::Turn) {
            w->Advance();
        }
        if ((action == WheelAction::Check || wait) && !w->WaitReady(timeoutMs)) {
            wxLogError("Color wheel on COM%d did not respond within the expected time.", com);
            return failed();
        }
    } catch (const std::exception& e) {
        wxLogError(failure, com, wxString::FromUTF8(e.what()));
        return failed();
    }
    if (action == WheelAction::Home) {
        app.m_wheelPositions[wheel] = 0;
        app.m_wheelPositionUnknown[wheel] = 0;
    } else if (action == WheelAction::Turn) {
        app.m_wheelPositions[wheel] = static_cast<std::int16_t>((app.m_wheelPositions[wheel] + 1) % 4);
    }
    return true;
}

}  // namespace

bool LXFrame::ChkColorWheel(int wheel)
{
    return RunWheelCommand(wheel, true, WheelAction::Check);
}

bool LXFrame::SetColorWheelHome(int wheel, bool wait)
{
    return RunWheelCommand(wheel, wait, WheelAction::Home);
}

bool LXFrame::TurnColorWheel(int wheel, bool wait)
{
    LXApp& app = wxGetApp();
    // A wheel that may stand anywhere is homed before it is turned on from a known place.
    if (wheel >= 0 && wheel < app.m_wheelCount && wheel < 4 && app.m_wheelPositionUnknown[wheel] != 0 &&
        !SetColorWheelHome(wheel, true))
        return false;
    return RunWheelCommand(wheel, wait, WheelAction::Turn);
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
