// The main window's description of a received capture: what the window knows of it (the
// capture bar's timer and entry fields, the step of an N-shot run) goes to the capture's
// description (capture/LXCaptureMetadata.cpp), and the flats assignment of the capture being
// received.
#include "engine/capture/LXCaptureMetadata.h"
#include "engine/capture/LXCaptureSession.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"

void LXFrame::DescribeFromBar(LXCaptureDescription& description)
{
    LXHorzZeph* bar = m_horizWindow != nullptr ? m_horizWindow->CaptureBar() : nullptr;
    description.timerRuns = bar != nullptr && bar->TimerRunning();
    description.timerStart = description.timerRuns ? bar->TimerStartTime() : 0;
    if (bar != nullptr && m_shownPanel == 10058)
        description.applyEntryFields = [bar](LXiptcMeta& iptc) { bar->ApplyEntryFields(iptc); };
}

void LXFrame::SetCaptureMetadata()
{
    LXCaptureDescription description;
    description.nshotStepCount = LXSession().run.step.stepCount;
    DescribeFromBar(description);
    LXDescribeCapture(LXSession().run.capture, description);
}

bool LXFrame::ZephFlatten()
{
    return LXAssignCaptureFlats(LXSession().run.capture);
}
