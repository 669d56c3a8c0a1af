// Detection's two questions to a wheel, answered by the wheel code on the port detection holds.
#include "engine/devices/LXWheelProbe.h"

#include <exception>

#include "engine/devices/FilterWheel.h"

LXWheelIdentity LXIdentifyWheel(wxSerialPort& port, int com)
{
    LXWheelIdentity id;
    try {
        // The wheel is built on the port passed in, so no second opening of the COM port is
        // attempted.
        FilterWheel wheel(com, &port);
        const FilterWheel::PartInfo info = wheel.GetPartInfo();
        id.error = wxString::FromUTF8(info.error);
        id.ready = info.ready;
        id.model = wxString::FromUTF8(info.model);
        id.product = wxString::FromUTF8(info.product);
        id.serial = wxString::FromUTF8(info.serial);
    } catch (const std::exception& e) {
        // When GetPartInfo throws, ready is still false and the texts are empty, so error alone
        // tells the caller what happened.
        id.error = wxString::FromUTF8(e.what());
    }
    return id;
}

bool LXHomeDetectedWheel(wxSerialPort& port, int com, int timeoutMs, std::stop_token stop)
{
    try {
        FilterWheel wheel(com, &port);
        wheel.Home();
        return wheel.WaitReady(timeoutMs, stop);
    } catch (const std::exception&) {
        // The caller cannot tell a time-out from a failed command, as both give false.
        return false;
    }
}
