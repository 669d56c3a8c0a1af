// Before the registered QHYCCD camera is released or replaced, the main window retires its
// QHYCCD worker: nothing uses the camera afterwards.
#include "engine/capture/QHYStopUsers.h"

#include "engine/app/LXApp.h"
#include "engine/app/LXMainWindow.h"

bool LXStopQHYCameraUsers(LXApp& app)
{
    if (app.m_frame != nullptr)
        app.m_frame->RetireQHYCapture();
    return true;
}
