// Stand-ins until the QHYCCD live preview is built: it never starts.
#include "app/LXLogs.h"
#include "frame/LXFrame.h"

bool LXFrame::QHYStartLive()
{
    LogDiagnostic("QHYStartLive: not yet supported");
    return false;
}

void LXFrame::QHYStopLive()
{
    LogDiagnostic("QHYStopLive: not yet supported");
}
