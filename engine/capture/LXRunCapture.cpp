// The capture calls of the N-shot runner and the capture commands, passed on to the main
// window's capture code through LXMainWindow. What the calibration captures owe is told in the diagnostics log and
// reports failure until they exist.
#include "engine/capture/LXRunCapture.h"

#include "engine/app/LXApp.h"
#include "engine/app/LXLogs.h"
#include "engine/app/LXMainWindow.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureDarkContext.h"
#include "engine/capture/LXCaptureReception.h"
#include "engine/capture/QHYCamera.h"

int LXQueueCapture(LXMainWindow& frame, bool release)
{
    return frame.QueueCapture(release);
}

int LXQueueShot(LXMainWindow& frame, int ms)
{
    const LXNShotShotExposure exposure(ms);
    return frame.QueueCapture(true);
}

void LXDropQueuedCaptures(LXMainWindow& frame)
{
    frame.DropQueuedCaptures();
}

bool LXQHYRequestCapture(LXMainWindow& frame, int ms)
{
    QHYCamera* camera = wxGetApp().GetQHYCamera();
    if (camera == nullptr || ms < 0)
        return false;
    return frame.QHYRequestCapture(*camera, static_cast<std::uint32_t>(ms));
}

void LXFreeDarkGainBuffers(LXMainWindow& frame)
{
    frame.FreeDarkGainBuffers();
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
