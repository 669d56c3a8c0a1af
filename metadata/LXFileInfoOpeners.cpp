/*
 * Turns the File Info dialog's end code into a main window command.
 */
#include "metadata/LXFileInfoOpeners.h"

#include "frame/LXCaptureBarCalls.h"
#include "frame/LXFrame.h"
#include "metadata/lxIPTCDialog.h"

int LXOpenFileInfoFromFrame(LXFrame& frame)
{
    const int code = LXRunFileInfoDialog(&frame, 0);
    LXBarUpdateControls(frame);
    if (code == lxIPTCDialog::kReadFolderCode) {
        wxCommandEvent read(wxEVT_MENU, lxIPTCDialog::kReadFolderCode);
        // Runs synchronously, so the handler has finished before the return.
        frame.GetEventHandler()->ProcessEvent(read);
    }
    return code;
}
