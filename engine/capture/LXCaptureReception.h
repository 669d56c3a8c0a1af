#pragma once
// The camera-back captures: queueing a capture, and the reception of every frame the camera
// delivers. The reception queues the next capture first, so that the camera exposes again while
// this frame is described, previewed and handed to the saving thread.
//
// No frame that arrived is lost: a preview that fails, a saving thread that is not running or a
// capture that cannot be named leaves the picture in the open-picture list with its frame.
//
// The reception works on the capture run (capture/LXCaptureRun.h), which the capture session
// owns (the capture being received, the waiting capture presses, the step of an N-shot run).
// What only the window shows (its views, capture bar, menus and messages) it tells through
// LXCaptureReceiver, which the session turns into notices; the N-shot run's next step is left to
// the caller.

#include <cstdint>
#include <functional>

#include <wx/string.h>

struct LXCaptureDescription;
struct LXCaptureRun;
struct LXcapture;
struct LXcaptureSettings;
struct LXpicture;

// What the reception asks of the window, in the order it asks it: only the window's own work.
class LXCaptureReceiver {
public:
    virtual ~LXCaptureReceiver() = default;

    // A status text (observed as the application's status texts are).
    virtual void Status(int field, const wxString& text) = 0;
    // The view takes the keyboard focus.
    virtual void FocusView() = 0;
    // The capture bar's timer starts after a capture, when it is set to.
    virtual void StartCaptureTimer() = 0;
    // Captures the camera's standard dark frame (without releasing the camera).
    virtual void CaptureDark() = 0;
    // A message box shown once the reception is over.
    virtual void ShowMessageLater(const wxString& text, const wxString& caption, long style) = 0;
    // What the capture bar adds to the description of the capture: its timer, and its entry
    // fields when it is shown.
    virtual void DescribeFromBar(LXCaptureDescription& description) = 0;
    // The run ends when its pictures are all saved (capture state, menus, capture bar).
    virtual void EndRunIfComplete() = 0;
    // The top menus are enabled again.
    virtual void EnableMenus() = 0;
    // The picture listed for the capture (null: none) is shown: capture bar, thumbnails, view.
    virtual void ShowReceived(const LXpicture* listed) = 0;
    // A notice that does not wait for an answer.
    virtual void ShowNotice(const wxString& text, const wxString& caption) = 0;
    // Whether the capture bar's shutter toggle is on.
    virtual bool ShutterToggleOn() = 0;
};

// What an N-shot run does once a reception is over: nothing, the end of its capture phase (the
// run was stopped), or its next step.
enum class LXAfterReception { Nothing, EndNShotCapture, NextNShotStep };

// Queues one capture of the current camera back (autoShutter: the camera releases itself), and
// arms the serial shutter through armShutter. 0 when queued, else the camera library's code (-1
// without records or a free capture).
int LXQueueCameraCapture(bool autoShutter, const std::function<void(std::uint32_t)>& armShutter);
// While it lives, a capture the camera back releases itself is a shot of an N-shot table exposed
// for ms (more than 0): a back that times its own exposures (an interline back) times it at ms,
// not at the capture bar's shutter time. One at a time, on the GUI thread.
class LXNShotShotExposure {
public:
    explicit LXNShotShotExposure(int ms);
    ~LXNShotShotExposure();
    LXNShotShotExposure(const LXNShotShotExposure&) = delete;
    LXNShotShotExposure& operator=(const LXNShotShotExposure&) = delete;
};
// Cancels the camera's outstanding capture and empties the capture list, keeping every capture
// whose frame has arrived or whose settings the camera library still holds.
void LXCancelQueuedCaptures();
// Whether a camera-back frame is on its way: released and not delivered yet, or delivered and
// waiting for its reception.
bool LXCameraCaptureOnItsWay();
// Whether the captures are released by a serial shutter or a trigger box rather than by the
// camera itself.
bool LXReleasedByShutter();

// The warning after a capture when the working folder's disk has less free space than the
// preferences' threshold: its caption, and its text for the free space in GiB.
inline constexpr const char* kLXLowDiskCaption = "Warning - Low Disk Space";
wxString LXLowDiskText(double freeGiB);

// The reception of the frame of capture number captureNumber; what the N-shot run does next.
LXAfterReception LXReceiveCapture(int captureNumber, LXCaptureReceiver& window, LXCaptureRun& run);
