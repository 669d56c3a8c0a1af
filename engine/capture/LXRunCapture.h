#pragma once
// The capture calls of the N-shot runner and the capture commands: queueing a camera-back
// capture (released by the camera itself when release is true), dropping the queued captures,
// and a QHYCCD exposure request.

class LXMainWindow;

// 0 when the capture was queued, else the camera library's result code.
int LXQueueCapture(LXMainWindow& frame, bool release);
// A shot of an N-shot table that the camera back releases itself, exposed for ms where the back
// times its exposures: 0 when queued, else the camera library's result code.
int LXQueueShot(LXMainWindow& frame, int ms);
void LXDropQueuedCaptures(LXMainWindow& frame);
// True when the QHYCCD camera took the exposure request.
bool LXQHYRequestCapture(LXMainWindow& frame, int ms);
// Frees the three-shot dark and gain buffers.
void LXFreeDarkGainBuffers(LXMainWindow& frame);
// Selects the camera's standard dark frame again (after the adaptive signature was switched off).
void LXSelectStandardDark(LXMainWindow& frame);
// Connects the camera back again (queues a capture, starts the saving thread).
void LXZephConnect(LXMainWindow& frame);
// Asks, then captures the adaptive dark signature.
void LXCaptureDarkSignature(LXMainWindow& frame, bool ask);
