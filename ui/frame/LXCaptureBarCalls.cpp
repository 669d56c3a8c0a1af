#include "ui/frame/LXCaptureBarCalls.h"

#include "engine/app/LXApp.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"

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
    LXHorzZeph* bar = LXCaptureBarOf(frame);
    if (bar == nullptr)
        return;
    bar->ShowTimerControls();
    // A stopwatch shown from the menu starts stopped, with the pictures of that state, as in a bar
    // opened with it shown: the state stored meanwhile (a reset request in fresh preferences)
    // would otherwise take the first click and only change the button's pictures.
    if (wxGetApp().m_showTimer != 0)
        bar->StopTimer();
}

void LXBarUpdateExposureControls(LXFrame& frame)
{
    if (LXHorzZeph* bar = LXCaptureBarOf(frame))
        bar->UpdateExposureControls();
}
