#pragma once
// What the device commands and the N-shot runner ask of the capture control bar.

class LXFrame;
class LXHorzZeph;

// The capture control bar of the frame's horizontal pane; null while the pane has none.
LXHorzZeph* LXCaptureBarOf(const LXFrame& frame);

void LXBarUpdateCaptureButton(LXFrame& frame);
void LXBarUpdateControls(LXFrame& frame);
void LXBarShowPresets(LXFrame& frame);
// The stopwatch's controls shown or hidden as the show-timer setting says; a stopwatch shown is
// stopped.
void LXBarShowTimerControls(LXFrame& frame);
void LXBarUpdateExposureControls(LXFrame& frame);
