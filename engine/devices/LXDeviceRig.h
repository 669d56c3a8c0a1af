#pragma once
// The program's N-shot rig: the rig the capture session's runner and the device commands take
// every light, wheel, shutter and camera action through.

#include "engine/devices/LXNShotRig.h"

class LXMainWindow;

// The program's rig: each action goes to the code that does it. Only a QHYCCD exposure is the
// window's (its worker lives there): the window given, else the capture session's.
class LXDeviceRig : public LXNShotRig {
public:
    LXDeviceRig() = default;
    explicit LXDeviceRig(LXMainWindow& window) : m_window(&window) {}

    int ViewingLights(bool on) override;
    int PanelGpioStep(bool on) override;
    int PanelsBeg(int table) override;
    int PanelsOn(int table, bool qhy) override;
    int PanelsOff(int table) override;
    int LightsOff(int table) override;
    int TiggerOn(int ms) override;
    int TiggerOff(int ms) override;
    int DevicesOff(int table, int ms) override;
    bool SetColorWheels(int shot, bool waitLast) override;
    bool ChkColorWheel(int wheel) override;
    void SetColorWheelHome(int wheel, bool wait) override;
    bool DisarmSerialShutter() override;
    bool SetSerialAperture(std::int16_t position, bool force) override;
    bool SetSerialShutterTime(std::uint32_t time, bool isCode) override;
    bool FireSerialShutter(std::uint32_t time, bool isCode) override;
    bool SetSerialShutterMode(int mode) override;
    int GetDeviceRecords() override;
    int QueueCapture(bool release) override;
    int QueueShot(int ms) override;
    void DropQueuedCaptures() override;
    bool QHYRequestCapture(int ms) override;
    int WaitCaptureState() override;
    void MonitorPower(bool on) override;
    void SleepMs(int ms) override;

protected:
    LXMainWindow* m_window = nullptr;
};

// The rig the runner uses: the one installed, else the program's rig.
LXNShotRig& LXProgramRig();
// The same, for the device commands of a main window.
LXNShotRig& LXRigOf(LXMainWindow& window);
