#pragma once
// The state of the camera-back capture run, which the capture session owns (capture/
// LXCaptureSession.h): the capture being received, the presses waiting for a frame, the position
// of an N-shot run, the pictures handed to the saving thread whose report is still to come, and
// the Triple-Shot's dark and gain data. The reception and the N-shot step work on it; every
// member is touched on the GUI thread only.

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "engine/devices/LXNShotStep.h"

class LXSaving;
struct CameraRecord;
struct PMTRS_STX;
struct LXcapture;
struct LXcaptureSettings;
struct LXpicture;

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
