// The dialogs of the device commands, as the program shows them.
#include "devices/LXDeviceDialogs.h"

#include <wx/defs.h>

#include "dialogs/lxBackDialog.h"
#include "dialogs/lxCaptDialog.h"
#include "dialogs/lxSFFDialog.h"
#include "frame/LXFrame.h"
#include "nshot/lxStudioDialog.h"

namespace {

LXDeviceDialogFactories ProgramDialogs()
{
    LXDeviceDialogFactories f;
    f.captureControl = [](LXFrame& frame) { return LXRunCaptureControl(frame); };
    f.nshotEditor = [](LXFrame& frame) { return LXRunStudioDialog(&frame); };
    f.cameraInformation = [](LXFrame& frame) { return LXRunCameraInformation(frame); };
    // The develop set-up of the Files and Folders dialog; its OK ends with 5102.
    f.multispectral = [](LXFrame& frame, int value) {
        lxSFFDialog dialog(&frame, "Develop Multispectral Color", 2, value);
        if (!dialog.Init())
            return static_cast<int>(wxID_CANCEL);
        return dialog.ShowModal();
    };
    return f;
}

}  // namespace

LXDeviceDialogFactories& LXDeviceDialogs()
{
    static LXDeviceDialogFactories factories = ProgramDialogs();
    return factories;
}

void LXResetDeviceDialogs()
{
    LXDeviceDialogs() = ProgramDialogs();
}
