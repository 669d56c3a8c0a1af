#pragma once
// The capture session: the one owner of the camera-back capture run. It holds the run's state
// (capture/LXCaptureRun.h), the capture presses waiting for a frame, the frames arrived and
// waiting for their reception, the capture state, the N-shot step under way; and it carries out
// the run: the press, the queueing of captures, the reception of each frame (naming, quick
// correction and preview, the hand-off to the saving thread), the N-shot steps and the end of
// the run. The application owns it (LXApp::CaptureSession()); it lives as long as the
// application, with or without a window.
//
// What the user sees of the run it tells the window through LXCaptureNotices; what the user set
// on the capture bar it reads through LXCaptureBarReads. The window forwards the user's commands
// (the capture press, cancel, a close) to it. GUI thread.

#include <deque>
#include <functional>

#include <wx/string.h>

#include "engine/capture/LXCaptureNotices.h"
#include "engine/capture/LXCaptureRun.h"
#include "engine/capture/LXQhyCaptureRun.h"

class LXCalibrationWindow;
class LXMainWindow;
class LXNShotRig;
struct LXCaptureDescription;
struct LXSavingThreadData;

// What the session reads of the capture bar, where the user sets it.
class LXCaptureBarReads {
public:
    virtual ~LXCaptureBarReads() = default;
    // What the bar adds to a capture's description: its timer, and its entry fields when its
    // entry panel is shown.
    virtual void DescribeFromBar(LXCaptureDescription& description) = 0;
    // Whether the bar's shutter toggle is on (an N-shot run then takes one shot a press).
    virtual bool ShutterToggleOn() = 0;
};

// What became of a capture press (the status line says why one was not carried out).
enum class LXPressOutcome { Started, Waiting, Refused, NotQueued };
// The window's parts of a press, in their place among the session's checks: a live view that the
// press ends, and the view's keys held with the press.
enum class LXPressStage { LiveView, ViewKeys };

class LXCaptureSession {
public:
    LXCaptureSession() = default;
    LXCaptureSession(const LXCaptureSession&) = delete;
    LXCaptureSession& operator=(const LXCaptureSession&) = delete;

    // --- The window ------------------------------------------------------------------------
    // The window that shows the run and its bar (null: none; nothing is shown). The caller keeps
    // both alive while they are set.
    void SetNotices(LXCaptureNotices* notices) { m_notices = notices; }
    void SetBarReads(LXCaptureBarReads* bar) { m_bar = bar; }
    LXCaptureNotices* Notices() const { return m_notices; }
    LXCaptureBarReads* BarReads() const { return m_bar; }
    // The main window the run's QHYCCD exposures and a close's saving wait go to (the run's rules
    // and counts need none); null: the application's.
    void SetWindow(LXMainWindow* window) { m_window = window; }
    LXMainWindow* Window() const;
    // A new window begins with a session without a run: no capture, press, step or report
    // counted, capture state 0.
    void Reset();
    // The calibration capture of a standard dark frame (the reception asks for it when the
    // camera has none and the preferences say to take one): the window's calibration runs it.
    void SetDarkCapture(std::function<void()> captureDark) { m_captureDark = std::move(captureDark); }
    // The window's parts of a press: true when the window took the press at that stage.
    void SetPressWindow(std::function<bool(LXPressStage)> window);
    // A status text: to the window, and to the application's status observer (Status), or to
    // the window's status line alone (StatusField: a step's device reports, a run's end).
    void Status(int field, const wxString& text);
    void StatusField(int field, const wxString& text);
    // A status text from another thread (a worker's, such as the flatten's): posted to the GUI
    // thread and given there as Status gives it, to the window's notice then shown and to the
    // application's status observer. A text that arrives after the window went is only observed.
    // Any thread.
    void PostStatus(int field, const wxString& text);
    void Notify(LXRunChange change);
    void Message(const wxString& text, const wxString& caption, long style, bool notice);

    // --- The capture state ------------------------------------------------------------------
    int CaptureState() const { return m_captureState; }
    // Stores the state and tells the window.
    void SetCaptureState(int state);

    // --- Presses and captures -----------------------------------------------------------------
    // The press of a single capture or of an N-shot run, once the window has seen to its own part
    // (a live view ended, the view's keys): the checks, the counts, and the capture queued or the
    // run's first step taken.
    LXPressOutcome Press(LXNShotRig& rig);
    // Queues one capture of the current camera back (autoShutter: the camera releases itself).
    // 0 when queued, else the camera library's code (-1 without records or a free capture).
    int QueueCapture(bool autoShutter);
    // Cancels the camera's outstanding capture and empties the capture list, keeping every capture
    // whose frame has arrived and waits for its reception; the waiting presses are dropped.
    void DropQueuedCaptures();
    // Whether the capture of an earlier press is still being taken.
    bool ReleasedCaptureOutstanding() const;
    // Whether a frame is on its way: a released capture, or one delivered and not yet received.
    bool CaptureOnItsWay() const;
    // Takes the oldest waiting press, once no capture is on its way.
    void TakeWaitingPress();
    // The user's Cancel: the run stops, waiting presses are taken back, and a run that waits for
    // nothing any more ends.
    void Cancel();
    // Ends a capture or run that waits for nothing any more: no frame on its way, no press
    // waiting, no picture whose saving report is still to come. What it still counted on can no
    // longer come; the status line says so, and the menus and the capture bar come back.
    void Settle();

    // --- Reception -------------------------------------------------------------------------------
    // The frame of capture number captureNumber has arrived (the camera router's hand-over). The
    // receptions run one after another: a frame that arrives during one (its event yield) waits.
    void OnCaptureReceived(int captureNumber);

    // --- The saving thread -------------------------------------------------------------------
    // Starts it unless it runs or a Triple-Shot run of the N-shot table is planned; ends it after
    // it has saved every queued job, waiting until it has ended.
    void StartSavingThread();
    void StopSavingThread();
    // A report of the saving thread (a saved or handed-back picture, or the thread's end): the
    // picture list and view images, the develop queue, the run's counts, a quit that waited.
    void OnSavingReport(const LXSavingThreadData& data);

    // --- N-shot runs ------------------------------------------------------------------------
    // One step of a run (continuing: called after a picture of the run arrived).
    void RunNShotStep(bool continuing);
    // The end of an exposure: the table's panels off, the wheels turned for the next shot.
    void EndNShotExposure();
    // Ends the capture phase of a run: wheels home, flags cleared, capture state 4.
    void EndNShotCapture();
    // Ends a run whose pictures are all saved: the status line says how it went, capture state 0,
    // menus, bar, monitors.
    void EndRun();
    // A QHYCCD picture of the run was saved, or lost (its shot is counted off the planned and
    // started ones): the run ends once its shots are saved, no shot is taken and no earlier run's
    // picture is still to come.
    void CountQHYShot();
    // A QHYCCD shot whose picture cannot be added: the capture phase ends (as EndNShotCapture in
    // an N-shot exposure, else only the shot's flag is cleared) and the shot is counted.
    void EndFailedQHYShot();
    // The camera back went away: a shot of the run on its way has its panels switched off, ends
    // the capture phase and is counted as lost (a paused step counts it itself); a single capture
    // released a moment ago is counted as lost.
    void CameraLost();
    // Capture > Use N-Shot Table: switches the table on or off. A Triple-Shot run's pictures are
    // combined on the GUI thread, so the saving thread stops when such a table comes on; otherwise
    // the Triple-Shot buffers are freed and the saving thread starts (both once the current event
    // is over). The capture bar follows.
    void ToggleNShot();
    // While a step runs or pauses a press does nothing and a close is put off.
    bool Stepping() const { return m_stepping; }
    // A close that arrived during a step's pause: the pause ends as a stop, and the window's
    // close (SetCloseAfterStep) is carried out once the step has returned.
    void PutOffClose() { m_closeAfterPause = true; }
    // The window's close that waited for a step: called when the step has returned.
    void SetCloseAfterStep(std::function<void()> close) { m_closeAfterStep = std::move(close); }

    // --- Calibration captures (capture/LXCalibrationCapture.cpp) -------------------------------
    // The dark capture commands: Capture Dark (withRelease) asks first and shows a wait splash;
    // Capture Dark w/o release needs a capture taken before. The camera's waiting capture is
    // given up, the averaged dark frame captured and written, and the next capture queued unless
    // a close waits. window: the window's part (null: none).
    void DarkCommand(bool withRelease, LXCalibrationWindow* window);
    // Captures an averaged dark frame, takes its levels and writes it as the camera's dark file
    // (noRelease: the camera is not released for it). False without a camera, else true: a
    // failure is shown to the user in a box and leaves the camera's dark as it was.
    bool CaptureDarkFrame(bool noRelease, LXCalibrationWindow* window);
    // Captures the adaptive dark signature of the current camera back, after asking the user
    // (noSignature: the camera has none yet, and the question says how its captures are
    // corrected meanwhile). A close that arrives during the series stops it: nothing is written.
    // True when a signature was made and loads.
    bool CaptureDarkSignature(bool noSignature, LXCalibrationWindow* window);

    // --- State ---------------------------------------------------------------------------------
    // The capture being received, the waiting presses, the N-shot run's position, the saving
    // reports still to come, the Triple-Shot's dark and gain data.
    LXCaptureRun run;
    // The run's flags and the shot being taken, which the devices' commands share with it (kept
    // by Reset).
    LXRunState runState;
    // Presses the last cancel took back, and what else the end of the run is to say.
    int cancelledPresses = 0;
    wxString runEndNote;
    // The QHYCCD captures' run (its worker belongs to the window or other owner that requests them).
    LXQhyCaptureRun qhy;
    // The last flats folder searched for a capture's flats.
    wxString lastFlatsFolder;
    // The adaptive dark signature whose absence the user was last told of: the start and every
    // capture after it say so once between them.
    wxString toldMissingSignature;

private:
    void ReceiveOne(int captureNumber);

    LXCaptureNotices* m_notices = nullptr;
    LXCaptureBarReads* m_bar = nullptr;
    LXMainWindow* m_window = nullptr;
    std::function<void()> m_captureDark;
    std::function<void()> m_closeAfterStep;
    std::function<bool(LXPressStage)> m_pressWindow;
    int m_captureState = 0;
    bool m_receiving = false;
    std::deque<int> m_arrived;
    bool m_stepping = false;
    bool m_closeAfterPause = false;

    friend class LXSessionReceiver;
    friend class LXSessionStepper;
};

// The application's capture session.
LXCaptureSession& LXSession();
