#pragma once
// The state of the camera-back capture run, which the capture session owns (capture/
// LXCaptureSession.h): the capture being received, the presses waiting for a frame, the position
// of an N-shot run, the pictures handed to the saving thread whose report is still to come, and
// the Triple-Shot's dark and gain data. The reception and the N-shot step work on it; every
// member is touched on the GUI thread only.

#include <atomic>
#include <cstdint>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "engine/devices/LXNShotStep.h"
#include "engine/settings/LXNShotPlan.h"

class LXSaving;
struct CameraRecord;
struct PMTRS_STX;
struct LXcapture;
struct LXcaptureSettings;
struct LXpicture;

// The flags and positions of the capture run that the devices' commands, the N-shot steps, the
// reception and the saving reports share: whether pictures are being taken, the N-shot run's
// plan, counters and flags, the shot being taken and what its lights did, the flat-field capture
// pending. They belong to the run, not to a window: a new window that takes the session over
// keeps them. GUI thread.
struct LXRunState : LXNShotPlan {
    // Pictures are being taken.
    std::uint8_t capturing = 0;
    // A released capture or an N-shot step is being queued.
    std::uint8_t releasing = 0;
    // The capture command stopped a live preview.
    std::uint8_t liveStopForCapture = 0;

    // The N-shot run: active until its last picture is saved; a stop request (the cancel
    // command); cancelled (read and cleared by the saving report); the capture phase ended early
    // (the run ends at saved == taken); paused between shots (the pause key).
    std::uint8_t nshotActive = 0;
    std::uint8_t nshotStop = 0;
    std::uint8_t nshotCancelled = 0;
    std::uint8_t nshotSavePending = 0;
    std::atomic<std::uint8_t> nshotPaused{0};

    // The shot being taken of the table being run (the panel commands read it), and the
    // aperture index a capture step last sent to the serial lens.
    std::int32_t shotIndex = 0;
    std::int32_t apertureIndex = 0;
    // The lighting description of the shot being taken and the codes of its lit panels; the
    // capture code stores them with the picture and empties both after each capture.
    wxString shotLighting;
    wxString shotPanelCodes;
    std::uint8_t shotAppendWavelength = 0;
    // Time stamps of the light and trigger commands (trigger on, trigger off, panels on, panels
    // off); every shot step sets them to 0 first.
    std::uint32_t triggerOnTime = 0;
    std::uint32_t triggerOffTime = 0;
    std::uint32_t panelsOnTime = 0;
    std::uint32_t panelsOffTime = 0;
    // The shots of the N-shot run in progress (or last run) whose table asked an attached panel
    // for light that no panel gave (no panel of the request ticked in the table, or the bridge
    // refused the command), as "table shot" labels; emptied when a run starts.
    wxArrayString unlitShots;

    // The flat-field capture: the adaptive-dark switch kept while it is pending, and the
    // camera's dark-correction file name (at most 32 characters) when it was requested.
    std::uint8_t dynamicDarkSaved = 0;
    wxString flatDarkFile;
};

struct LXCaptureRun {
    // The capture being received and its settings (null outside the reception), and whether it
    // was given its file names (nothing is saved without them).
    LXcapture* capture = nullptr;
    LXcaptureSettings* settings = nullptr;
    bool named = false;
    // The open picture listed last: the one a Triple-Shot's first shot made, which its later
    // shots join.
    LXpicture* listed = nullptr;

    // Capture presses (F8, the capture button) given while the released capture of an earlier
    // press is still being taken wait here: each is released in turn when the frame before it
    // has arrived, instead of cancelling the exposure under way. releasedCapture: the capture
    // last queued was released for a press.
    int waitingPresses = 0;
    bool releasedCapture = false;

    // The N-shot run's position: the shot steps made, the next table and shot.
    LXNShotStepState step;

    // Pictures handed to the saving thread whose report has not come yet (the session counts the
    // reports down).
    std::int32_t jobsUnreported = 0;
    // The saving thread the run's pictures go to (null before it was first started).
    LXSaving* savingThread = nullptr;

    // The dark and gain data of a Triple-Shot's quick correction, and where they were read from:
    // read again only when the camera's folder or a record's file name changed.
    std::vector<std::int16_t> darkBuffer;
    std::vector<std::int16_t> gainBuffer;
    wxString calibrationFolder;
    wxString darkName;
    wxString gainName;
};

// The current camera, when its parameters were loaded (its calibration files live in its
// parameter folder; without one there are none).
struct LXCalibrationCamera {
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    explicit operator bool() const { return record != nullptr && params != nullptr; }
};
LXCalibrationCamera LXCurrentCalibrationCamera();

// The full path of the current camera's gain map for its binning; false without a camera.
bool LXBuildGainFileName(wxString& path);

// Gives the capture being received its file names (run.named: named whole) and moves the name
// suffix on, but between the shots of a Triple-Shot. False without a capture.
bool LXNameCapture(LXCaptureRun& run);

// The Triple-Shot's quick correction of the capture being received, with the run's dark and gain
// buffers (0, or the code of the failing step); and the combined picture of the run's last shot
// saved, which ends the run's steps.
int LXQuickPreviewTripleShot(LXCaptureRun& run);
void LXSaveTripleShotOfRun(LXCaptureRun& run);

// Starts the saving thread, unless it runs or a Triple-Shot run of the N-shot table is planned (its
// pictures are combined and saved on the GUI thread); a thread that cannot run is told to the user.
void LXStartSavingThread(LXCaptureRun& run);

// The Triple-Shot dark and gain buffers for a picture's record: read again only when the camera's
// folder or the record's file name changed; an unreadable file leaves its buffer empty. The dark's
// levels go into the record and the camera's. Freeing releases both, unless a Triple-Shot run of
// the N-shot table is planned.
void LXReadTripleDark(LXCaptureRun& run, PMTRS_STX& rec);
void LXReadTripleGain(LXCaptureRun& run, PMTRS_STX& rec);
void LXFreeTripleBuffers(LXCaptureRun& run);
