#pragma once
// The camera-back captures: queueing a capture, and the reception of every frame the camera
// delivers. The reception queues the next capture first, so that the camera exposes again while
// this frame is described, previewed and handed to the saving thread.
//
// No frame that arrived is lost: a preview that fails, a saving thread that is not running or a
// capture that cannot be named leaves the picture in the open-picture list with its frame.
//
// The reception runs for a window that receives the captures: the state it shares with the
// window's other handlers (the capture being received, the waiting capture presses, the step of
// an N-shot run) is the window's and comes in by reference; what only the window can do (its
// views and capture bar, its own steps of the capture, the N-shot runner) it asks through
// LXCaptureReceiver.

#include <cstdint>
#include <functional>

#include <wx/string.h>

struct LXcapture;
struct LXcaptureSettings;
struct LXpicture;

// What the reception asks of the window, in the order it asks it.
class LXCaptureReceiver {
public:
    virtual ~LXCaptureReceiver() = default;

    // The view takes the keyboard focus.
    virtual void FocusView() = 0;
    // The capture bar's timer starts after a capture, when it is set to.
    virtual void StartCaptureTimer() = 0;
    // The full path of the current camera's gain map; false without a camera.
    virtual bool GainFileName(wxString& path) = 0;
    // Captures the camera's standard dark frame (without releasing the camera).
    virtual void CaptureDark() = 0;
    // Arms the serial shutter for the shutter speed of the code.
    virtual void ArmSerialShutter(std::uint32_t speedCode) = 0;
    // A message box shown once the reception is over.
    virtual void ShowMessageLater(const wxString& text, const wxString& caption, long style) = 0;
    // The capture being received is described, and given its file names (true: named).
    virtual void DescribeCapture() = 0;
    virtual bool NameCapture() = 0;
    // The quick correction of a Triple-Shot shot, and the Triple-Shot DNG of the run's last shot.
    virtual void QuickPreviewTriple() = 0;
    virtual void SaveTripleShot() = 0;
    // The top menus are enabled again.
    virtual void EnableMenus() = 0;
    // Starts the saving thread.
    virtual void StartSavingThread() = 0;
    // The picture listed for the capture (null: none) is shown: capture bar, thumbnails, view.
    virtual void ShowReceived(const LXpicture* listed) = 0;
    // A notice that does not wait for an answer.
    virtual void ShowNotice(const wxString& text, const wxString& caption) = 0;
    // Whether the capture bar's shutter toggle is on.
    virtual bool ShutterToggleOn() = 0;
    // The N-shot runner: the end of the capture phase, and the run's next step.
    virtual void EndNShotCapture() = 0;
    virtual void RunNShotStep() = 0;
};

// The window's reception state.
struct LXReceptionState {
    // The capture being received and its settings (null outside the reception).
    LXcapture*& capture;
    LXcaptureSettings*& settings;
    // The open picture of a Triple-Shot's first shot.
    LXpicture*& listed;
    // Capture presses waiting for the frame of the press before them, and whether the capture
    // last queued was released for a press.
    int& waitingPresses;
    bool& releasedCapture;
    // The shot steps made in the current N-shot run.
    const std::int32_t& stepCount;
    // Pictures handed to the saving thread whose report has not come yet (the window counts the
    // reports down).
    std::int32_t& jobsUnreported;
};

// Queues one capture of the current camera back (autoShutter: the camera releases itself), and
// arms the serial shutter through armShutter. 0 when queued, else the camera library's code (-1
// without records or a free capture).
int LXQueueCameraCapture(bool autoShutter, const std::function<void(std::uint32_t)>& armShutter);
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

// The reception of the frame of capture number captureNumber.
void LXReceiveCapture(int captureNumber, LXCaptureReceiver& window, LXReceptionState& state);
