#pragma once
// Capture and live-preview presses that come before the devices found at start-up are known.
//
// The serial lens and shutter take the capture bar's aperture and exposure, and the device
// detection that finds them runs for a second or two after the camera back is connected. A
// capture taken meanwhile would be released by the camera back alone, at its own exposure and
// without the lens's f-number; a live preview would set the lens's aperture before the lens is
// open. Such a press waits: the status line says so (the folder count that the start's listing
// and thumbnail run show at their end leaves that line alone while presses wait), and once the
// detection has delivered its result the window's command is given again for every press that
// waited, in the order of the presses; a live preview asked for after a capture starts once that
// capture has come. A press that cannot be carried out at all says why in the status line.
//
// GUI thread only.

#include <wx/string.h>

// True while the start-up's device detection has not delivered its result (and was not given up
// for a newer detection).
bool LXDevicesStillDetected();
// A capture press given while the devices are still being found waits for them (true): the
// main window's capture command is given again once they are known, or after a minute at most.
// False when the press may be carried out now.
bool LXHoldPressForDevices();
// The same for a press that starts the live preview.
bool LXHoldLiveForDevices();
// Presses that wait now, of either kind.
int LXPressesWaitingForDevices();

// Why a capture or live-preview key cannot act now, as the status line says it after "No
// capture: " or "No live preview: ". A run of the N-shot table under way or paused (what ends or
// resumes it):
wxString LXRunUnderWayReason(bool paused);
// No camera to act on: none connected (opened false), else the camera library's device status
// (2 no camera back attached, any other a device error).
wxString LXNoCameraReason(bool opened, int recordsStatus);
