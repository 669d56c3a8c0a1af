// The main window's quick correction of the capture being received: its file names and start
// path, and the hand-over of the capture, the run's step and the Triple-Shot buffers to the
// quick correction (capture/LXQuickPreview.cpp).
#include "engine/capture/LXCaptureRun.h"
#include "engine/capture/LXQuickPreview.h"
#include "engine/devices/LXNShotRun.h"
#include "engine/capture/LXCaptureSession.h"
#include "ui/frame/LXFrame.h"

bool LXFrame::CheckCapturePath()
{
    return LXNameCapture(LXSession().run);
}

bool LXFrame::DumpRawCapture()
{
    return LXDumpRawCapture(LXSession().run.capture);
}

int LXFrame::ZephQuick()
{
    return LXQuickPreview(LXSession().run.capture);
}

int LXFrame::ZephQuickTX()
{
    return LXQuickPreviewTripleShot(LXSession().run);
}

void LXFrame::SaveTripleShotDng()
{
    LXSaveTripleShotOfRun(LXSession().run);
    // The run then ends as every N-shot run does once its shots are saved or lost, and says so.
    LXCheckRunComplete();
}
