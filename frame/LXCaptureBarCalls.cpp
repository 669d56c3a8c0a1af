#include "frame/LXCaptureBarCalls.h"

#include "frame/LXFrame.h"
#include "frame/LXHorzZeph.h"
#include "frame/lxHorizWindow.h"

namespace {

LXHorzZeph* Bar(LXFrame& frame)
{
    return frame.m_horizWindow != nullptr ? frame.m_horizWindow->CaptureBar() : nullptr;
}

}  // namespace

void LXBarUpdateCaptureButton(LXFrame& frame)
{
    if (LXHorzZeph* bar = Bar(frame))
        bar->UpdateCaptureButton();
}

void LXBarUpdateControls(LXFrame& frame)
{
    if (LXHorzZeph* bar = Bar(frame))
        bar->UpdateControls();
}

void LXBarShowPresets(LXFrame& frame)
{
    if (LXHorzZeph* bar = Bar(frame))
        bar->ShowPresets();
}

void LXBarShowTimerControls(LXFrame& frame)
{
    if (LXHorzZeph* bar = Bar(frame))
        bar->ShowTimerControls();
}

void LXBarUpdateExposureControls(LXFrame& frame)
{
    if (LXHorzZeph* bar = Bar(frame))
        bar->UpdateExposureControls();
}
