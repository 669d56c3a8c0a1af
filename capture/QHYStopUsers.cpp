// Before the registered QHYCCD camera is released or replaced, the main window retires its
// QHYCCD worker: nothing uses the camera afterwards.
#include "capture/QHYStopUsers.h"

#include "app/LXApp.h"
#include "app/LXMainWindow.h"

bool LXStopQHYCameraUsers(LXApp& app)
{
    if (app.m_frame != nullptr)
        app.m_frame->RetireQHYCapture();
    return true;
}
