#include "devices/LXAppDevices.h"

#include "app/LXApp.h"

// Not yet supported: the shutter-speed and f-number tables come with the device layer.
bool LXAppDevices::InitShutterTables(wxString& err)
{
    err.clear();
    return true;
}

// Not yet supported: the panel, trigger and laser slots and the N-shot tables come with the
// device layer and the N-shot tables.
bool LXAppDevices::ResetDeviceTables(wxString& err)
{
    err.clear();
    return true;
}

// Not yet supported: no USB-SPI bridge driver exists yet, so no bridge is found.
bool LXAppDevices::ScanSpiDevices(wxString& err)
{
    err.clear();
    return true;
}

// Not yet supported: the detection finds no serial shutter, so there is nothing to open.
void LXAppDevices::OpenSerialShutter() {}

void LXAppDevices::CloseSerialShutter()
{
    // No serial port layer exists yet, so no port object is ever held.
    m_shutterComNumber = -1;
}

std::jthread LXAppDevices::StartDeviceDetection(std::function<void()> completion)
{
    LXApp& app = static_cast<LXApp&>(*this);
    app.SetQHYCamera(nullptr);
    // Serial, wheel and QHYCCD probing come with the device layer; until then the detection finds
    // nothing and delivers that result.
    return std::jthread([&app, completion = std::move(completion)](std::stop_token stop) {
        if (stop.stop_requested())
            return;
        app.CallAfter([&app, completion] {
            if (app.m_shuttingDown) {
                wxLogDebug("Not calling the callback as shutdown in progress.\n");
                return;
            }
            if (completion)
                completion();
        });
    });
}
