#pragma once
// The device and camera actions of the N-shot step runner, in one place: the runner takes every
// light, wheel, shutter and camera action through the rig installed here, so that the order of
// the actions of a run is the rig's order. The main window's rig (LXDeviceRig,
// devices/LXDeviceRig.h) passes each action on to the device or camera code that does it;
// tests install a rig that records the actions and passes them on.
//
// Light results are those of the light operations: -1 nothing could be done (no driver, or no
// device of the kind), 0 done, any other value a device result code already shown to the user.

#include <cstdint>

class LXNShotRig {
public:
    virtual ~LXNShotRig() = default;

    // Lights, lasers and the trigger box.
    virtual int ViewingLights(bool on) = 0;
    virtual int PanelGpioStep(bool on) = 0;
    virtual int PanelsBeg(int table) = 0;  // loads the current shot's panel settings
    virtual int PanelsOn(int table, bool qhy) = 0;
    virtual int PanelsOff(int table) = 0;  // returns when the panels are off
    virtual int LightsOff(int table) = 0;  // every attached panel off at once
    virtual int TiggerOn(int ms) = 0;
    virtual int TiggerOff(int ms) = 0;
    virtual int DevicesOff(int table, int ms) = 0;

    // Wheels: false when the wheel code reports a failure.
    virtual bool SetColorWheels(int shot, bool waitLast) = 0;
    virtual bool ChkColorWheel(int wheel) = 0;
    virtual void SetColorWheelHome(int wheel, bool wait) = 0;

    // The serial lens and shutter (false: the command failed or found no port).
    virtual bool DisarmSerialShutter() = 0;
    virtual bool SetSerialAperture(std::int16_t position, bool force) = 0;
    virtual bool SetSerialShutterTime(std::uint32_t time, bool isCode) = 0;
    virtual bool FireSerialShutter(std::uint32_t time, bool isCode) = 0;
    virtual bool SetSerialShutterMode(int mode) = 0;

    // The camera: the camera library's device status (0 a camera back is attached, 2 none),
    // a queued capture (0 queued), dropping the queued captures, a QHYCCD exposure request
    // (false: refused), the wait for the camera back's exposure to end.
    virtual int GetDeviceRecords() = 0;
    virtual int QueueCapture(bool release) = 0;
    // A shot the camera back releases itself, exposed for ms where the back times its exposures
    // (0 queued).
    virtual int QueueShot(int ms) = 0;
    virtual void DropQueuedCaptures() = 0;
    virtual bool QHYRequestCapture(int ms) = 0;
    virtual int WaitCaptureState() = 0;

    // The monitors (on: true), and a plain wait of the runner on the device clock.
    virtual void MonitorPower(bool on) = 0;
    virtual void SleepMs(int ms) = 0;
};

// The rig installed for every frame (LXInstallNShotRig), null when none is.
LXNShotRig* LXInstalledNShotRig();
// Installs a rig for every frame (null: the program's rig again). The caller keeps it alive.
void LXInstallNShotRig(LXNShotRig* rig);
