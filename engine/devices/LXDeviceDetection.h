#pragma once
// Device detection: a background run that lists the COM ports, probes each for the serial lens
// and for a filter or colour wheel, looks for a QHYCCD camera on a second thread meanwhile, and
// hands what it found to the GUI thread, where it is installed in the application object.
//
// Promises:
//  - One run probes the ports at a time: a new start asks the run in progress to stop, and the
//    new run waits for its end before it probes anything. A stopped run delivers nothing, and a
//    result that arrives after a newer run started is discarded, so two overlapping starts
//    install one result.
//  - Every step writes one hardware-log line; lines reach the log on the GUI thread in the order
//    they were posted (lines of the run and of the camera search interleave).
//  - The application object is written only on the GUI thread (StartDeviceDetection and the
//    installation of the result); the run shares nothing with it but posted calls.

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include <wx/string.h>

class QHYCamera;
class wxIOBase;
class wxSerialPort;

// The serial lens found by a run, with its open port.
struct SerialLensPort {
    int com = -1;
    std::unique_ptr<wxSerialPort> port;
};

// One wheel found by a run.
struct DetectedWheel {
    int com = -1;
    wxString serial;
    wxString product;
};

// What a run hands to the GUI thread (copyable: the deferred call copies it).
struct DetectionResult {
    std::shared_ptr<SerialLensPort> lens;  // empty: no lens found
    std::vector<DetectedWheel> wheels;      // in the order the ports were probed
    std::shared_ptr<std::unique_ptr<QHYCamera>> camera;
    std::function<void()> completion;
    // The port listing failed: the serial tables are left as they are, only the camera search's
    // result is installed and the completion runs.
    bool listingFailed = false;
    unsigned long run = 0;  // the run's number, to discard a result a newer run has replaced
};

// The body of a run (its thread's stop token, the caller's completion, the run's number).
void DeviceDetectionThreadFunction(std::stop_token stop, std::function<void()> completion, unsigned long run);
// Up to five probes ("050540"); true when a reply has "5:" and no "Err".
bool ProbeSerialLens(wxIOBase& port, const wxString& name, std::stop_token stop);
// Identifies a wheel behind the open port and homes it; fills wheel on success.
bool ProbeFilterWheel(DetectedWheel& wheel, wxSerialPort& port, int com, const wxString& name, std::stop_token stop);
// The body of the camera search: counts the QHYCCD cameras and opens the first into slot.
void DetectQHYCameras(std::stop_token stop, std::unique_ptr<QHYCamera>& slot);
// Installs a result on the GUI thread and runs its completion.
void DeliverDetectionResult(const DetectionResult& result);
// Writes one hardware-log line from any thread (it reaches the log on the GUI thread).
void LogHW(const wxString& line);

// The number of the run started last (results of earlier runs are discarded).
unsigned long LXLatestDetectionRun();

// Test hooks of the run (set them before a run starts, clear them after it ended).
struct LXDetectionHooks {
    // Called by the run at "port" (after each probed port, with its name) and at "finished"
    // (after the "finished" line), before the run looks at its stop token.
    std::function<void(const std::string& point, const std::string& name)> at;
    // The camera search's thread cannot be started.
    bool failCameraSearchStart = false;
};
LXDetectionHooks& LXDetectionTestHooks();
