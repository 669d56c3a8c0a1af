// The capture calls of the N-shot runner and the capture commands, passed on to the main
// window's capture code. What the calibration captures owe is told in the diagnostics log and
// reports failure until they exist.
#include "capture/LXRunCapture.h"

#include "app/LXApp.h"
#include "app/LXLogs.h"
#include "capture/LXCameraGlue.h"
#include "capture/LXCaptureDarkContext.h"
#include "capture/QHYCamera.h"
#include "frame/LXFrame.h"

int LXQueueCapture(LXFrame& frame, bool release)
{
    return frame.QueueCapture(release);
}

void LXDropQueuedCaptures(LXFrame& frame)
{
    frame.DropQueuedCaptures();
}

bool LXQHYRequestCapture(LXFrame& frame, int ms)
{
    QHYCamera* camera = wxGetApp().GetQHYCamera();
    if (camera == nullptr || ms < 0)
        return false;
    return frame.QHYRequestCapture(*camera, static_cast<std::uint32_t>(ms));
}

void LXFreeDarkGainBuffers(LXFrame& frame)
{
    frame.FreeDarkGainBuffers();
}

void LXSelectStandardDark(LXFrame&)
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

void LXZephConnect(LXFrame& frame)
{
    frame.OnZephConnect();
}

void LXCaptureDarkSignature(LXFrame& frame, bool ask)
{
    frame.CaptureDarkSignature(ask);
}
