#pragma once
// The dark calibration of the camera backs, carried out by the capture session
// (LXCaptureSession::DarkCommand, CaptureDarkFrame, CaptureDarkSignature): the names of the
// calibration files, the two dark capture commands, the averaged dark frame written as the
// camera's dark file, and the adaptive dark signature's series.
//
// The session runs them on the GUI thread, but for the signature's series of dark frames, which
// runs on a thread beside the window while the window waits for it (WaitForSeries). The
// camera's waits (the averaged frames' exposures) answer the window meanwhile, as the run's
// device waits do (devices/LXWindowWaits.h): its paints, timers and the window manager, not the
// user's input. The questions and the error box are message boxes on the GUI thread (through
// the dialog sink); status texts go through the session's notices. What the window itself shows
// around a calibration (a wait splash, the busy cursor, its panes drawn again, its input held off
// during a series) it does through LXCalibrationWindow; without one nothing of it is shown and
// the calibration is the same.

#include <functional>

#include <wx/string.h>

// The window's part of a calibration capture. GUI thread.
class LXCalibrationWindow {
public:
    virtual ~LXCalibrationWindow() = default;
    // The window's panes drawn again.
    virtual void RefreshPanes() = 0;
    // The window's waiting events handled (after a question was answered).
    virtual void LetEventsRun() = 0;
    // A wait splash of the application's bitmap slot, closing itself after timeoutMs unless
    // closed before (by its slot).
    virtual void ShowSplash(int bitmap, int timeoutMs) = 0;
    virtual void CloseSplash(int bitmap) = 0;
    // The busy cursor while the dark frame is captured and written.
    virtual void Busy(bool on) = 0;
    // True when a close arrived during the calibration: it is carried out once the calibration
    // has returned, and no next capture is queued for it.
    virtual bool CloseWaiting() const = 0;
    // A message box over the window (LXMessageBox, through the dialog sink): what it returns.
    virtual int Box(const wxString& text, const wxString& caption, long style) = 0;
    // While a dark signature series runs beside the window: the window handles its own events
    // (paints, a close) but takes no command that would reach the camera, and calls tick about
    // every 50 ms until tick returns true; then everything is as it was.
    virtual void WaitForSeries(const std::function<bool()>& tick) = 0;
};

// The full path of the current camera's standard dark frame (signature: its adaptive dark
// signature) for the ISO of the active capture preset, which the camera's parameters take over;
// false without a camera (or without its parameter folder).
bool LXBuildDarkFileName(wxString& path, bool signature);
