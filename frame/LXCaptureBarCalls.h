#pragma once
// What the device commands and the N-shot runner ask of the capture control bar.

class LXFrame;

void LXBarUpdateCaptureButton(LXFrame& frame);
void LXBarUpdateControls(LXFrame& frame);
void LXBarShowPresets(LXFrame& frame);
void LXBarShowTimerControls(LXFrame& frame);
void LXBarUpdateExposureControls(LXFrame& frame);
