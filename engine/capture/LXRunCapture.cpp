// The capture calls of the N-shot runner and the capture commands: the captures go to the
// capture session; the QHYCCD exposure, the back's connection and the dark signature are the
// window's calibration and QHYCCD code.
#include "engine/capture/LXRunCapture.h"

#include "engine/app/LXApp.h"
#include "engine/app/LXLogs.h"
#include "engine/app/LXMainWindow.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureDarkContext.h"
#include "engine/capture/LXCaptureReception.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/QHYCamera.h"

int LXQueueCapture(LXMainWindow&, bool release)
{
    return LXSession().QueueCapture(release);
}

int LXQueueShot(LXMainWindow&, int ms)
{
    const LXNShotShotExposure exposure(ms);
    return LXSession().QueueCapture(true);
}

void LXDropQueuedCaptures(LXMainWindow&)
{
    LXSession().DropQueuedCaptures();
}

bool LXQHYRequestCapture(LXMainWindow& frame, int ms)
{
    QHYCamera* camera = wxGetApp().GetQHYCamera();
    if (camera == nullptr || ms < 0)
        return false;
    return frame.QHYRequestCapture(*camera, static_cast<std::uint32_t>(ms));
}

void LXFreeDarkGainBuffers(LXMainWindow&)
{
    LXFreeTripleBuffers(LXSession().run);
}

void LXSelectStandardDark(LXMainWindow&)
{
    LXApp& app = wxGetApp();
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    if (zpGetDeviceRecords(&devices, &record, &params, false) != 0 || record == nullptr || params == nullptr)
        return;
    CaptureDarkContext dark(app, *record, *params);
    SelectStandardDark(dark.ctx);
}

void LXZephConnect(LXMainWindow& frame)
{
    frame.OnZephConnect();
}

void LXCaptureDarkSignature(LXMainWindow& frame, bool ask)
{
    frame.CaptureDarkSignature(ask);
}
