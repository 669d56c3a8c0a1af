#pragma once
// The capture calls of the N-shot runner and the capture commands: queueing a camera-back
// capture (released by the camera itself when release is true), dropping the queued captures,
// and a QHYCCD exposure request.

class LXFrame;

// 0 when the capture was queued, else the camera library's result code.
int LXQueueCapture(LXFrame& frame, bool release);
void LXDropQueuedCaptures(LXFrame& frame);
// True when the QHYCCD camera took the exposure request.
bool LXQHYRequestCapture(LXFrame& frame, int ms);
// Frees the three-shot dark and gain buffers.
void LXFreeDarkGainBuffers(LXFrame& frame);
// Selects the camera's standard dark frame again (after the adaptive signature was switched off).
void LXSelectStandardDark(LXFrame& frame);
// Connects the camera back again (queues a capture, starts the saving thread).
void LXZephConnect(LXFrame& frame);
// Asks, then captures the adaptive dark signature.
void LXCaptureDarkSignature(LXFrame& frame, bool ask);
