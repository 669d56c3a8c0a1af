/*
 * Runs the dialog over the main frame and refreshes the capture bar for every end code;
 * ProcessEvent handles the read command before the return.
 */
#include "engine/metadata/LXFileInfoOpeners.h"

#include <wx/frame.h>

#include "engine/app/LXDialogOpeners.h"
#include "engine/app/LXMainWindow.h"

int LXOpenFileInfoFromFrame(LXMainWindow& frame)
{
    const int code = LXOpeners().fileInfo(&frame.Frame(), 0);
    frame.UpdateCaptureBar();
    if (code == kLXFileInfoReadFolder) {
        wxCommandEvent read(wxEVT_MENU, kLXFileInfoReadFolder);
        frame.Frame().GetEventHandler()->ProcessEvent(read);
    }
    return code;
}
