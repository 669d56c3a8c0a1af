// The main window's quick correction of the capture being received: its file names and start
// path, and the hand-over of the capture, the run's step and the Triple-Shot buffers to the
// quick correction (capture/LXQuickPreview.cpp).
#include "engine/capture/LXCaptureRun.h"
#include "engine/capture/LXQuickPreview.h"
#include "engine/devices/LXNShotRun.h"
#include "ui/frame/LXFrame.h"

bool LXFrame::CheckCapturePath()
{
    return LXNameCapture(m_run);
}

bool LXFrame::DumpRawCapture()
{
    return LXDumpRawCapture(m_run.capture);
}

int LXFrame::ZephQuick()
{
    return LXQuickPreview(m_run.capture);
}

int LXFrame::ZephQuickTX()
{
    return LXQuickPreviewTripleShot(m_run);
}

void LXFrame::SaveTripleShotDng()
{
    LXSaveTripleShotOfRun(m_run);
    // The run then ends as every N-shot run does once its shots are saved or lost, and says so.
    LXCheckRunComplete(*this);
}
