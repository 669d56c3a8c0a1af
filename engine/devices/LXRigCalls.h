#pragma once
// The light, laser, trigger and wheel operations the N-shot runner and the capture commands call,
// as small functions over the application object and the main window. Light results: -1 nothing
// could be done, 0 done, another value a device result code already shown to the user.

class LXMainWindow;

int LXViewingLights(bool on);
int LXPanelGpioStep(bool on);
// The runner's shots: a panel that lights the whole exposure is held (LXAppDevices::PanelsBeg):
// it stays on until the runner switches it off, once the camera has ended the exposure (or the
// trigger box its pulse), however long the release took after the lights went on. Its switch-off
// waits count on it for this long beyond the exposure's planned end.
constexpr int kLXShotLightGuardMs = 1000;
int LXPanelsBeg(int table);
int LXPanelsOn(int table, bool qhy);
int LXPanelsOff(int table);
int LXLightsOff(int table);
int LXTiggerOn(int ms);
int LXTiggerOff(int ms);
int LXDevicesOff(int table, int ms);
// Wheels: false when the wheel code reports a failure.
bool LXSetColorWheels(LXMainWindow& frame, int shot, bool waitLast);
bool LXChkColorWheel(LXMainWindow& frame, int wheel);
