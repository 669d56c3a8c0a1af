// The dialogs of the device commands. Stand-ins for those not built yet (N-shot editor,
// multispectral set-up) say so on the status line and end as cancelled.
#include "devices/LXDeviceDialogs.h"

#include <wx/defs.h>

#include "dialogs/lxBackDialog.h"
#include "dialogs/lxCaptDialog.h"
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
    f.captureControl = [](LXFrame& frame) { return LXRunCaptureControl(frame); };
    f.nshotEditor = [](LXFrame& frame) { return NotYet(frame, "Setup N-Shot Table"); };
    f.cameraInformation = [](LXFrame& frame) { return LXRunCameraInformation(frame); };
    f.multispectral = [](LXFrame& frame, int) { return NotYet(frame, "Develop Multispectral Color"); };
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
