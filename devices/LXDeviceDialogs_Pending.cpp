// The dialogs of the device commands. Stand-ins for those not built yet (capture control, N-shot
// editor) say so on the status line and end as cancelled.
#include "devices/LXDeviceDialogs.h"

#include <wx/defs.h>

#include "dialogs/lxBackDialog.h"
#include "dialogs/lxSFFDialog.h"
#include "frame/LXFrame.h"

namespace {

int NotYet(LXFrame& frame, const char* what)
{
    frame.SetStatusField(8, wxString::Format("%s: not yet supported", what));
    return wxID_CANCEL;
}

LXDeviceDialogFactories ProgramDialogs()
{
    LXDeviceDialogFactories f;
    f.captureControl = [](LXFrame& frame) { return NotYet(frame, "Setup Capture Control"); };
    f.nshotEditor = [](LXFrame& frame) { return NotYet(frame, "Setup N-Shot Table"); };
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
