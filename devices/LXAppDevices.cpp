#include "devices/LXAppDevices.h"

#include <cstring>

#include "app/LXApp.h"

// Not yet supported: the shutter-speed and f-number tables come with the device layer.
bool LXAppDevices::InitShutterTables(wxString& err)
{
    err.clear();
    return true;
}

// Empties the USB-SPI device table (the bridge scan fills it next), sets the laser step
// patterns, and loads the N-shot tables and N-light sets held by the application object.
bool LXAppDevices::ResetDeviceTables(wxString& err)
{
    err.clear();
    m_spiBridgesOpen = false;
    m_panelsPresent = false;
    m_panelCount = 0;
    for (int i = 0; i < kPanelSlots; ++i) {
        m_panelBridges[i] = -1;
        m_panelNames[i].clear();
        m_panelMakers[i].clear();
    }
    m_triggerCount = 0;
    m_triggerBridge = -1;
    m_triggerName.clear();
    m_triggerMaker.clear();
    m_laserCount = 0;
    for (int i = 0; i < 2; ++i) {
        m_laserBridges[i] = -1;
        m_laserNames[i].clear();
        m_laserMakers[i].clear();
    }
    // Step 0 lights laser 1, step 1 laser 2, step 2 both, step 3 neither.
    static constexpr std::int16_t kPatterns[2][4] = {{1, 0, 1, 0}, {0, 1, 1, 0}};
    std::memcpy(m_laserGpioPatterns, kPatterns, sizeof m_laserGpioPatterns);

    LXApp& app = static_cast<LXApp&>(*this);
    app.LoadNShotTables();
    app.PlanNShotSequence();
    app.LoadNLightSets();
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
