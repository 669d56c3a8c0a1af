// The wheel commands of the wheel table: check, home and turn one wheel.
#include "engine/devices/LXWheelCommands.h"

#include <optional>
#include <stdexcept>

#include <wx/log.h>

#include "engine/app/LXApp.h"
#include "engine/devices/FilterWheel.h"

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

bool LXWheelCheck(int wheel)
{
    return RunWheelCommand(wheel, true, WheelAction::Check);
}

bool LXWheelHome(int wheel, bool wait)
{
    return RunWheelCommand(wheel, wait, WheelAction::Home);
}

bool LXWheelTurn(int wheel, bool wait)
{
    LXApp& app = wxGetApp();
    // A wheel that may stand anywhere is homed before it is turned on from a known place.
    if (wheel >= 0 && wheel < app.m_wheelCount && wheel < 4 && app.m_wheelPositionUnknown[wheel] != 0 &&
        !LXWheelHome(wheel, true))
        return false;
    return RunWheelCommand(wheel, wait, WheelAction::Turn);
}
