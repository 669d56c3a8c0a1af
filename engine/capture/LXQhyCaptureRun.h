#pragma once
// The QHYCCD capture run, carried out for the capture session (LXSession().qhy): a capture queued
// on the QHYCCD capture worker; its reception on the GUI thread (the metadata, the names, the
// flats); the copy of its frame, the size check and the view made from it on a worker of the
// run's own, so that the window's thread touches no full frame; the picture listed and shown,
// its TIFF save queued on the capture worker, whose work also flattens the file; the save's
// report. What the user sees of it goes through the session's notices and status texts.
//
// Unlike a camera back's capture, the frame is saved as it came from the camera: no saving
// thread, no dark correction, no develop step. Each job owns what it works on (the frame, copies
// of the picture, the header and the path), so that closing the picture, re-reading the folder
// or replacing the camera while it waits changes nothing it uses.
//
// The worker that takes the captures and saves them belongs to its owner (the main window, or a
// test), which passes its slot; the worker is made there on first use. The worker's outcomes come
// back on the GUI thread to the functions the owner gives, which check that the owner is still
// there and hand the outcome to the run's next step. GUI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QHYCamera;
class QHYCaptureData;
struct LXcapture;
struct LXQhyViewJob;
struct QHYSaveJob;

class LXQhyCaptureRun {
public:
    using CaptureDone = std::function<void(LXcapture*, const std::string&)>;
    using ViewDone = std::function<void(const std::shared_ptr<LXQhyViewJob>&)>;
    using SaveDone = std::function<void(const std::shared_ptr<QHYSaveJob>&, const std::string&)>;

    LXQhyCaptureRun();
    ~LXQhyCaptureRun();
    LXQhyCaptureRun(const LXQhyCaptureRun&) = delete;
    LXQhyCaptureRun& operator=(const LXQhyCaptureRun&) = delete;

    // Queues one capture of exposureMs on the worker in the slot (made for camera when empty); done
    // gets the capture and the camera's error text on the GUI thread. False when nothing was
    // queued: no develop settings for the camera, a live stream running (the user is told), no
    // capture list.
    bool Request(std::unique_ptr<QHYCaptureData>& worker, QHYCamera& camera, std::uint32_t exposureMs,
                 CaptureDone done);
    // The capture's outcome: the end of an N-shot exposure, the beep and "Capture Received", the
    // metadata, the names and the flats (and the raw dump when asked for); then the frame goes to
    // the run's view worker, which copies it into the picture's image and makes the view. viewDone
    // gets the job on the GUI thread. Every way out without a job abandons the capture.
    void Receive(LXcapture* capture, const std::string& error, ViewDone viewDone);
    // The view made: the errors of the copy or the view are logged (the capture is abandoned), else
    // the view's images are shown, the picture listed, its save queued on the worker in the slot
    // (null: the owner has gone, and the capture is abandoned), the window told, and an N-shot run
    // ended or continued. saveDone gets the save's outcome on the GUI thread.
    void List(std::unique_ptr<QHYCaptureData>* worker, const std::shared_ptr<LXQhyViewJob>& job, SaveDone saveDone);
    // The save's outcome: a failure is logged and the shot counted; otherwise a failed flattening is
    // logged, what the save recorded reaches the listed picture, the saved file is reported as the
    // saving thread's are, and the status line says "Capture Saved".
    void Saved(const std::shared_ptr<QHYSaveJob>& job, const std::string& error);
    // Ends the use of the camera: the worker leaves the slot and retires (its queued saves still
    // run), a live stream ends as a close ends it; the view worker retires too.
    void Retire(std::unique_ptr<QHYCaptureData>& worker);

private:
    QHYCaptureData& ViewWorker();

    std::unique_ptr<QHYCaptureData> m_viewWorker;
};
