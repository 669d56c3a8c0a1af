// Stand-ins until the live preview is built: nothing is shown and nothing starts.
#include "app/LXLogs.h"
#include "frame/LXFrame.h"

void LXFrame::LiveFocus()
{
    LogDiagnostic("LiveFocus: not yet supported");
}

void LXFrame::OnLiveFrame() {}

void LXFrame::EndLiveView()
{
    LogDiagnostic("EndLiveView: not yet supported");
}
