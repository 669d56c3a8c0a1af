#pragma once
// Device state of the application object: shutter tables, panel, trigger and laser slots, the
// serial shutter and the USB-SPI bridges.
//
// LXApp derives from this class, so every member is reached as wxGetApp().m_name.

#include <wx/string.h>

class LXAppDevices {
public:
    // Start-up steps.
    void InitShutterTables();
    void ResetDeviceTables();
    void ScanSpiDevices();
};
