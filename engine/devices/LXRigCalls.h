#pragma once
// The light, laser, trigger and wheel operations the N-shot runner and the capture commands call,
// as small functions over the application object and the device layer. Light results: -1 nothing
// could be done, 0 done, another value a device result code already shown to the user.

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
// Turns every wheel to its position for shot `shot` of the running table (home with
// m_wheelsHomeNext); the last advance of each wheel waits only with waitLast. A wheel whose
// position is unknown is sent home first. A failed turn does not stop the others; false when
// some wheel did not reach its position (the reason is in the hardware log). With
// m_promptAfterWheelTurn set it ends with the "COLOR WHEEL PAUSE" box, wheels or none.
bool LXSetColorWheels(int shot, bool waitLast);
