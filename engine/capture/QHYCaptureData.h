#pragma once
// The QHYCCD capture worker: one thread that runs a first-in first-out queue of tasks for the
// registered QHYCCD camera, one at a time: single-frame captures, the writing of a captured
// picture as a TIFF file, and the live stream. The GUI thread queues them; each task's outcome
// (an error text, empty on success) comes back to the GUI thread through CallAfter, and so do
// the live stream's format and its frames.
//
// The newest live frame is exchanged between two buffers under m_frameMutex: the worker only
// swaps a complete frame in, the GUI thread copies it out under the same lock, so a frame it
// reads is always whole. m_live and m_liveExposure are written by the GUI thread and read by the
// worker once per pass of the live loop.
//
// A stop (RequestStop, or the destructor) ends the thread after the task it runs, without the
// done of that task or of any queued one. Retire instead lets the queued saves finish (they need
// no camera), drops the queued camera tasks and joins the thread, so that the camera can be
// released or replaced afterwards.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <wx/string.h>

#include "formats/files/LXFlatten.h"
#include "ground/records/LXPictureRecords.h"

class LXMainWindow;
class QHYCamera;

// What the save task writes, owned by the task: copies of the picture's header and path, the
// captured frame handed over from the picture, and the preference values taken when it was
// queued. The worker never reads the open-picture list or the preferences.
struct QHYSaveJob {
    LXheader header;
    wxString path;
    std::unique_ptr<LXimage> frame;
    wxString baseFolder;
    wxString workingFolder;
    wxString colorFolder;
    wxString toneFolder;
    std::int16_t thumbSide = 0;
    std::int16_t previewSide = 0;
    std::int16_t greyView = 0;
    // The listed picture the job was made from: compared with the list's records, never followed.
    const LXpicture* picture = nullptr;
    // Whether the save task also flattens the written file (when a flats file applies) and then
    // frees the frame, so that no full frame is worked on or freed on the GUI thread; what the
    // flattening did is in flattened (empty: nothing was tried).
    bool flatten = false;
    std::optional<LXFlattenResult> flattened;
};

class QHYCaptureData {
public:
    using Done = std::function<void(const std::string&)>;

    struct Task {
        std::function<void()> work;  // worker thread
        Done done;                   // GUI thread, with the error text
        bool usesCamera = true;
        std::function<void()> dropped;  // GUI thread, when Retire drops the task
    };

    // A worker for the camera, whose thread starts at once. Without a camera (a worker made after
    // the registered camera was retired) it runs saves only; camera tasks fail.
    explicit QHYCaptureData(QHYCamera& camera);
    QHYCaptureData();
    ~QHYCaptureData();
    QHYCaptureData(const QHYCaptureData&) = delete;
    QHYCaptureData& operator=(const QHYCaptureData&) = delete;

    // A single-frame capture into the capture's settings.
    void RequestCapture(LXcapture* capture, Done&& done);
    // The job's frame written as a TIFF file at the job's path (and flattened when the job asks).
    void SavePicture(std::shared_ptr<QHYSaveJob> job, Done&& done);
    // Work that needs no camera (a captured picture's view), run in queue order like a save.
    void RunWork(std::function<void()>&& work, Done&& done);
    // A live stream, unless one runs: setup gets width, height and bits once the stream runs,
    // frame is called for each new frame, error once when the stream has ended (empty after a
    // normal stop).
    void StartLive(int binning, std::uint32_t exposureMs, std::function<void(int, int, int)>&& setup,
                   std::function<void()>&& frame, Done&& error);

    // Asks the thread to end after its running task; queued tasks and that task's done are dropped.
    void RequestStop();
    // Ends the use of the camera: the live stream stops, queued camera tasks are dropped (their
    // dropped callback runs here), queued saves still run, then the thread is joined. GUI thread.
    void Retire();

    // The newest live frame copied into dest (at most destBytes); the bytes copied, 0 when there
    // is no frame. GUI thread.
    std::size_t CopyNewestFrame(std::uint8_t* dest, std::size_t destBytes);

    QHYCamera* m_camera = nullptr;
    std::jthread m_thread;
    std::deque<Task> m_tasks;
    std::mutex m_mutex;
    std::condition_variable_any m_condition;
    std::atomic<bool> m_live{false};
    std::atomic<std::int32_t> m_liveExposure{0};
    std::vector<std::uint8_t> m_fillBuffer;
    std::vector<std::uint8_t> m_frameBuffer;
    std::mutex m_frameMutex;

private:
    void Queue(Task&& task);
    void Start();
    void ThreadFunction(std::stop_token stop);
    void DoStreamLive(std::stop_token stop, int binning, std::uint32_t exposureMs,
                      const std::function<void(int, int, int)>& setup, const std::function<void()>& frame);

    bool m_retiring = false;  // guarded by m_mutex: the thread ends once the queue is empty
    // Points at this worker while it lives (GUI thread only); a live stream's done that runs
    // after the worker was destroyed finds it null.
    std::shared_ptr<QHYCaptureData*> m_self;
};

// Whether frame is still the application's main window (GUI thread). What the worker posts for
// a window may arrive after the window has gone, and reaches it only through this check.
bool LXMainWindowAlive(const LXMainWindow* frame);

// The work of a save task, on the calling thread: the folder made (else "Invalid path"), the
// header's time stamped, the frame written as TIFF. Throws std::runtime_error.
void QHYWriteSaveJob(QHYSaveJob& job);
// The flattening of a written save job's file, on the calling thread, when the job asks for it:
// its status texts are posted to the capture session's status line; the frame is freed after.
void QHYFlattenSaveJob(QHYSaveJob& job);
