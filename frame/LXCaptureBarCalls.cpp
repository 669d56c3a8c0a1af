#include "frame/LXCaptureBarCalls.h"

#include "frame/LXFrame.h"
#include "frame/LXHorzZeph.h"
#include "frame/lxHorizWindow.h"

LXHorzZeph* LXCaptureBarOf(const LXFrame& frame)
{
    return frame.m_horizWindow != nullptr ? frame.m_horizWindow->CaptureBar() : nullptr;
}

void LXBarUpdateCaptureButton(LXFrame& frame)
{
    if (LXHorzZeph* bar = LXCaptureBarOf(frame))
        bar->UpdateCaptureButton();
}

void LXBarUpdateControls(LXFrame& frame)
{
    if (LXHorzZeph* bar = LXCaptureBarOf(frame))
        bar->UpdateControls();
}

void LXBarShowPresets(LXFrame& frame)
{
    if (LXHorzZeph* bar = LXCaptureBarOf(frame))
        bar->ShowPresets();
}

void LXBarShowTimerControls(LXFrame& frame)
{
    if (LXHorzZeph* bar = LXCaptureBarOf(frame))
        bar->ShowTimerControls();
}

void LXBarUpdateExposureControls(LXFrame& frame)
{
    if (LXHorzZeph* bar = LXCaptureBarOf(frame))
        bar->UpdateExposureControls();
}
