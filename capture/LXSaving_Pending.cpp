// Stand-in until the saving thread is built: nothing is started, and the log says so.
#include "app/LXApp.h"
#include "app/LXLogs.h"
#include "frame/LXFrame.h"

void LXFrame::StartSavingThread()
{
    LogDiagnostic("Saving thread: not yet supported");
}

void LXFrame::StopSavingThread()
{
}
