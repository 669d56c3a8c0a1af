// Stand-in until the QHYCCD capture worker is built: without a worker nothing uses the camera;
// a worker that exists cannot be stopped here, so its camera is kept.
#include "capture/QHYStopUsers.h"

#include "app/LXApp.h"
#include "app/LXLogs.h"
#include "frame/LXFrame.h"

bool LXStopQHYCameraUsers(LXApp& app)
{
    if (app.m_frame == nullptr || app.m_frame->m_qhyCapture == nullptr)
        return true;
    LogDiagnostic("Stopping the QHYCCD capture worker: not yet supported");
    return false;
}
