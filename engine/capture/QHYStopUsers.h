#pragma once
// Before the registered QHYCCD camera is dropped (a new device detection starts), whatever uses
// it is stopped: the QHYCCD capture worker and its live preview.

class LXApp;

// Stops the worker and the live preview of the registered QHYCCD camera and waits for them.
// True when nothing uses the camera any more, so that it may be dropped.
bool LXStopQHYCameraUsers(LXApp& app);
