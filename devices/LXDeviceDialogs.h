#pragma once
// The dialogs the device commands of the main window open, made by factories so that each
// command runs the same way whatever dialog stands behind it. A factory builds its dialog, runs
// its initialisation and, when that succeeds, shows it modally; it returns the dialog's end
// code, or wxID_CANCEL when the dialog could not be shown (the command then goes on as if it had
// been cancelled).
//
// End codes: 5100 OK; 10399 the camera information dialog changed the parameter file; 5102 the
// multispectral set-up asks for the develop.

#include <functional>

class LXFrame;

struct LXDeviceDialogFactories {
    std::function<int(LXFrame&)> captureControl;     // capture control presets
    std::function<int(LXFrame&)> nshotEditor;        // N-shot table editor
    std::function<int(LXFrame&)> cameraInformation;  // "Camera Information"
    std::function<int(LXFrame&, int n)> multispectral;  // "Develop Multispectral Color", mode 2
};

// The factories in force. Tests replace single members; LXResetDeviceDialogs restores the
// program's own.
LXDeviceDialogFactories& LXDeviceDialogs();
void LXResetDeviceDialogs();
