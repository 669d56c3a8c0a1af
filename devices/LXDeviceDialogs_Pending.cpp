// Stand-ins until the capture control, camera information and multispectral set-up dialogs
// are built: each says so on the status line and ends as cancelled.
#include "devices/LXDeviceDialogs.h"

#include <wx/defs.h>

#include "frame/LXFrame.h"
#include "nshot/lxStudioDialog.h"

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
    f.nshotEditor = [](LXFrame& frame) { return LXRunStudioDialog(&frame); };
    f.cameraInformation = [](LXFrame& frame) { return NotYet(frame, "Camera Information"); };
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
