// The program's N-shot rig. The serial shutter's, the lights' and the wheels' commands go to the
// device layer, the captures to the capture session (the main window's commands of the same names
// do the same).
#include "engine/devices/LXDeviceRig.h"

#include "engine/app/LXApp.h"
#include "engine/app/LXMainWindow.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureReception.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXRunCapture.h"
#include "engine/devices/LXRigCalls.h"
#include "engine/devices/LXWheelCommands.h"
#include "engine/devices/LXWindowWaits.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXMonitorPower.h"

LXNShotRig& LXProgramRig()
{
    if (LXNShotRig* installed = LXInstalledNShotRig())
        return *installed;
    // No state of its own: one for the program's life.
    static LXDeviceRig own;
    return own;
}

LXNShotRig& LXRigOf(LXMainWindow&)
{
    return LXProgramRig();
}

int LXDeviceRig::ViewingLights(bool on) { return LXViewingLights(on); }
int LXDeviceRig::PanelGpioStep(bool on) { return LXPanelGpioStep(on); }
int LXDeviceRig::PanelsBeg(int table) { return LXPanelsBeg(table); }
int LXDeviceRig::PanelsOn(int table, bool qhy) { return LXPanelsOn(table, qhy); }
int LXDeviceRig::PanelsOff(int table) { return LXPanelsOff(table); }
int LXDeviceRig::LightsOff(int table) { return LXLightsOff(table); }
int LXDeviceRig::TiggerOn(int ms) { return LXTiggerOn(ms); }
int LXDeviceRig::TiggerOff(int ms) { return LXTiggerOff(ms); }
int LXDeviceRig::DevicesOff(int table, int ms) { return LXDevicesOff(table, ms); }
bool LXDeviceRig::SetColorWheels(int shot, bool waitLast) { return LXSetColorWheels(shot, waitLast); }
bool LXDeviceRig::ChkColorWheel(int wheel) { return LXWheelCheck(wheel); }
void LXDeviceRig::SetColorWheelHome(int wheel, bool wait) { LXWheelHome(wheel, wait); }
bool LXDeviceRig::DisarmSerialShutter() { return wxGetApp().DisarmSerialShutter(); }
bool LXDeviceRig::SetSerialAperture(std::int16_t position, bool force) { return wxGetApp().SetSerialAperture(position, force); }
bool LXDeviceRig::SetSerialShutterTime(std::uint32_t time, bool isCode) { return wxGetApp().SetSerialShutterTime(time, isCode); }
bool LXDeviceRig::FireSerialShutter(std::uint32_t time, bool isCode) { return wxGetApp().FireSerialShutter(time, isCode); }
bool LXDeviceRig::SetSerialShutterMode(int mode) { return wxGetApp().SetSerialShutterMode(mode); }
int LXDeviceRig::GetDeviceRecords()
{
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    return zpGetDeviceRecords(&devices, &record, &params, false);
}
int LXDeviceRig::QueueCapture(bool release) { return LXSession().QueueCapture(release); }
int LXDeviceRig::QueueShot(int ms)
{
    const LXNShotShotExposure exposure(ms);
    return LXSession().QueueCapture(true);
}
void LXDeviceRig::DropQueuedCaptures() { LXSession().DropQueuedCaptures(); }
bool LXDeviceRig::QHYRequestCapture(int ms)
{
    LXMainWindow* window = m_window != nullptr ? m_window : LXSession().Window();
    return window != nullptr && LXQHYRequestCapture(*window, ms);
}
int LXDeviceRig::WaitCaptureState()
{
    // While the exposure runs the window answers (its paints, timers, the window manager) and
    // takes the user's input (a Cancel, Ctrl+Q), as no device command is half done; a picture
    // that arrives is received once the step has returned.
    const LXWindowWaits answering(LXWaitAnswers::WindowAndInput);
    return zpWaitCaptureState();
}
void LXDeviceRig::MonitorPower(bool on) { ::MonitorPower(on); }
void LXDeviceRig::SleepMs(int ms) { LXDeviceSleepMs(ms); }
