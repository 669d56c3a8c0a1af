#pragma once
// Capture presses that come before the devices found at start-up are known.
//
// The serial lens and shutter take the capture bar's aperture and exposure, and the device
// detection that finds them runs for a second or two after the camera back is connected. A
// capture taken meanwhile would be released by the camera back alone, at its own exposure and
// without the lens's f-number. Such a press waits: the status line says so, and once the
// detection has delivered its result the window's capture command is given again for every
// press that waited. A press that cannot be carried out at all says why in the status line.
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
// Presses that wait now (tests).
int LXPressesWaitingForDevices();

// Why a capture or live-preview key cannot act now, as the status line says it after "No
// capture: " or "No live preview: ". A run of the N-shot table under way or paused (what ends or
// resumes it):
wxString LXRunUnderWayReason(bool paused);
// No camera to act on: none connected (opened false), else the camera library's device status
// (2 no camera back attached, any other a device error).
wxString LXNoCameraReason(bool opened, int recordsStatus);
