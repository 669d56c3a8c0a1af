#pragma once
// Device state of the application object: shutter tables, panel, trigger and laser slots, the
// serial shutter and the USB-SPI bridges, and the start-up device detection.
//
// LXApp derives from this class, so every member is reached as wxGetApp().m_name.

#include <cstdint>
#include <functional>
#include <thread>

#include <wx/string.h>

class LXSerialPort;
class MCP2210v1;

class LXAppDevices {
public:
    // Start-up steps; each empties the error text and returns true.
    bool InitShutterTables(wxString& err);
    bool ResetDeviceTables(wxString& err);
    bool ScanSpiDevices(wxString& err);

    // The serial shutter found by the detection: opened at start-up, closed at shut-down.
    void OpenSerialShutter();
    void CloseSerialShutter();

    // Starts the device detection on its own thread; its result is delivered on the GUI thread,
    // where completion runs (unless the shut-down has begun). Returns the joinable thread.
    std::jthread StartDeviceDetection(std::function<void()> completion);

    // The serial shutter (COM number -1: none) and its port; the wheels; the light panels.
    std::int32_t m_shutterComNumber = -1;
    LXSerialPort* m_shutterPort = nullptr;
    std::int32_t m_wheelCount = 0;
    std::int32_t m_wheelComNumbers[3] = {-1, -1, -1};
    std::int32_t m_currentWheel = 0;
    std::int32_t m_panelCount = 0;
    // The USB-SPI bridge driver (owned); null until the bridges are scanned.
    MCP2210v1* m_spiBridge = nullptr;

    // The USB-SPI device table: up to 12 light panels, the trigger and two lasers, each slot
    // with its bridge index (-1: none) and its USB product and manufacturer strings.
    static constexpr int kPanelSlots = 12;
    bool m_spiBridgesOpen = false;
    bool m_panelsPresent = false;
    int m_panelBridges[kPanelSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    wxString m_panelNames[kPanelSlots];
    wxString m_panelMakers[kPanelSlots];
    int m_triggerCount = 0;
    int m_triggerBridge = -1;
    wxString m_triggerName;
    wxString m_triggerMaker;
    int m_laserCount = 0;
    int m_laserBridges[2] = {-1, -1};
    wxString m_laserNames[2];
    wxString m_laserMakers[2];
    // The GPIO value of each laser in each of the four laser steps.
    std::int16_t m_laserGpioPatterns[2][4] = {};
};
