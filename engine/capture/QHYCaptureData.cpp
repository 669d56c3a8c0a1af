/*
 * Runs captures, live view, saving and other work one after another on a single worker thread, so
 * the tasks of one object never overlap. The GUI thread queues tasks; the worker takes them from
 * the front, turns exceptions into an error text and posts the outcome back to the GUI thread. A
 * live stream is one long task, so later tasks wait until its flag drops or the thread is stopped.
 * Retire lets waiting work that needs no camera finish, whereas a stop abandons it.
 */
#include "engine/capture/QHYCaptureData.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include <fmt/format.h>
#include <wx/app.h>
#include <wx/log.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/capture/LXCaptureSession.h"
#include "ground/records/LXDates.h"
#include "engine/capture/QHYCamera.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXSafeWrite.h"

namespace {

// Runs fn on the GUI thread (dropped when the toolkit has gone).
void PostToGui(std::function<void()> fn)
{
    if (wxTheApp != nullptr)
        wxTheApp->CallAfter(std::move(fn));
}

// Compares addresses and never reads through capture, so it can be asked about a capture that has
// been deleted meanwhile.
bool CaptureInList(const LXcapture* capture)
{
    LXApp& app = wxGetApp();
    if (!app.m_captures)
        return false;
    for (const LXcapture& c : *app.m_captures)
        if (&c == capture)
            return true;
    return false;
}

QHYCamera& CameraOf(QHYCamera* camera)
{
    if (camera == nullptr)
        throw std::runtime_error("no QHYCCD camera is registered");
    return *camera;
}

}  // namespace

QHYCaptureData::QHYCaptureData(QHYCamera& camera) : m_camera(&camera)
{
    Start();
}

QHYCaptureData::QHYCaptureData()
{
    Start();
}

void QHYCaptureData::Start()
{
    // Callbacks that may outlive this object copy m_self and test the pointer inside, which the
    // destructor clears. It is made before the thread starts.
    m_self = std::make_shared<QHYCaptureData*>(this);
    m_thread = std::jthread([this](std::stop_token stop) { ThreadFunction(stop); });
}

QHYCaptureData::~QHYCaptureData()
{
    *m_self = nullptr;
    if (m_thread.joinable()) {
        // The stop wakes an idle worker and ends a stream, but other work already running finishes
        // before join returns. After Retire the thread is no longer joinable.
        m_thread.request_stop();
        m_thread.join();
    }
}

// ---------------------------------------------------------------------------------------------
// Queueing (GUI thread)

void QHYCaptureData::Queue(Task&& task)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tasks.push_back(std::move(task));
    m_condition.notify_one();
}

void QHYCaptureData::RequestCapture(LXcapture* capture, Done&& done)
{
    // The worker exposes into settings of the task's own; the capture receives the frame on the
    // GUI thread, and only while it is still in the capture list, so that a capture removed
    // meanwhile is never written to.
    auto taken = std::make_shared<LXcaptureSettings>();
    taken->m_iso = capture->m_settings.m_iso;
    taken->m_exposure = capture->m_settings.m_exposure;
    Task task;
    task.work = [this, taken] { CameraOf(m_camera).Capture(*taken); };
    // Copies done, because the next lambda moves it away; with the two assignments swapped this
    // one would hold an empty function.
    task.dropped = [done] {
        if (done)
            done("the QHYCCD camera was released before the exposure");
    };
    task.done = [taken, capture, done = std::move(done)](const std::string& error) {
        if (error.empty() && CaptureInList(capture)) {
            LXcaptureSettings& s = capture->m_settings;
            // Swapping the pointers hands the picture over without copying pixels and leaves each
            // image with one holder.
            LXimage* previous = s.m_frame;
            s.m_frame = taken->m_frame;
            taken->m_frame = previous;
            s.m_binX = taken->m_binX;
            s.m_binY = taken->m_binY;
            s.m_receivedTime = taken->m_receivedTime;
            s.m_received = taken->m_received;
        }
        if (done)
            done(error);
    };
    Queue(std::move(task));
}

void QHYCaptureData::SavePicture(std::shared_ptr<QHYSaveJob> job, Done&& done)
{
    Task task;
    // A failed write throws and so skips the flattening, which leaves the frame in the job.
    task.work = [job] {
        QHYWriteSaveJob(*job);
        QHYFlattenSaveJob(*job);
    };
    task.done = std::move(done);
    // Lets a waiting save survive Retire, which removes only tasks that use the camera.
    task.usesCamera = false;
    Queue(std::move(task));
}

void QHYCaptureData::RunWork(std::function<void()>&& work, Done&& done)
{
    Task task;
    task.work = std::move(work);
    task.done = std::move(done);
    task.usesCamera = false;
    Queue(std::move(task));
}

void QHYCaptureData::StartLive(int binning, std::uint32_t exposureMs, std::function<void(int, int, int)>&& setup,
                               std::function<void()>&& frame, Done&& error)
{
    if (m_live)
        return;
    // Raised before the task is queued, because DoStreamLive leaves its loop as soon as it finds
    // the flag down.
    m_live = true;
    m_liveExposure = static_cast<std::int32_t>(exposureMs);
    Task task;
    task.work = [this, binning, exposureMs, setup = std::move(setup), frame = std::move(frame)] {
        DoStreamLive(m_thread.get_stop_token(), binning, exposureMs, setup, frame);
    };
    // The flag drops only when the end reaches the GUI thread, so that no second stream starts
    // before this one has reported its end.
    std::shared_ptr<QHYCaptureData*> self = m_self;
    // Runs after a normal stop too; error then receives an empty text.
    task.done = [self, error = std::move(error)](const std::string& text) {
        if (*self != nullptr)
            (*self)->m_live = false;
        if (error)
            error(text);
    };
    Queue(std::move(task));
}

void QHYCaptureData::RequestStop()
{
    m_thread.request_stop();
}

void QHYCaptureData::Retire()
{
    m_live = false;
    std::vector<Task> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_tasks.begin(); it != m_tasks.end();) {
            if (it->usesCamera) {
                dropped.push_back(std::move(*it));
                it = m_tasks.erase(it);
            } else {
                ++it;
            }
        }
        // The worker leaves once this flag is set and the queue is empty, so the remaining tasks
        // still run and the join below waits for them.
        m_retiring = true;
        m_condition.notify_all();
    }
    // Called without the lock, since a callback that queues new work would otherwise block on
    // m_mutex.
    for (Task& task : dropped)
        if (task.dropped)
            task.dropped();
    if (m_thread.joinable())
        m_thread.join();
}

std::size_t QHYCaptureData::CopyNewestFrame(std::uint8_t* dest, std::size_t destBytes)
{
    std::lock_guard<std::mutex> lock(m_frameMutex);
    if (m_frameBuffer.empty() || dest == nullptr)
        return 0;
    // A smaller dest gets the first part of the frame. The lock keeps the worker from swapping the
    // buffers during the copy.
    const std::size_t n = std::min(destBytes, m_frameBuffer.size());
    std::memcpy(dest, m_frameBuffer.data(), n);
    return n;
}

// ---------------------------------------------------------------------------------------------
// The worker thread

void QHYCaptureData::ThreadFunction(std::stop_token stop)
{
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_condition.wait(lock, stop, [this] { return !m_tasks.empty() || m_retiring; });
            // An empty queue at this point means retiring; a stop leaves even waiting tasks
            // undone.
            if (stop.stop_requested() || m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        std::string error;
        try {
            if (task.work)
                task.work();
        } catch (const std::exception& e) {
            error = e.what();
            // An empty text means success to done, so a failure without words needs some text.
            if (error.empty())
                error = "unknown error";
        } catch (...) {
            error = "unknown error";
        }
        // After a stop nothing is posted, so done is not called for the task that was running.
        if (stop.stop_requested())
            return;
        if (task.done)
            PostToGui([done = std::move(task.done), error] { done(error); });
    }
}

void QHYCaptureData::DoStreamLive(std::stop_token stop, int binning, std::uint32_t exposureMs,
                                  const std::function<void(int, int, int)>& setup,
                                  const std::function<void()>& frame)
{
    QHYCamera& camera = CameraOf(m_camera);
    const QHYCamera::ImageFormat format = camera.StartLive(binning, exposureMs);
    // Every way out of the stream, normal or by an exception, switches the camera back.
    struct StopOnExit {
        QHYCamera& camera;
        ~StopOnExit() { camera.StopLive(); }
    } stopOnExit{camera};

    if (setup)
        PostToGui([setup, format] { setup(format.width, format.height, format.bits); });
    const std::size_t bytes = static_cast<std::size_t>(format.bits / 8) * static_cast<std::size_t>(format.channels) *
                              static_cast<std::size_t>(format.width) * static_cast<std::size_t>(format.height);
    // Both buffers get the same size because they change places with each frame. A mono stream of
    // 1200 x 800 at 8 bits takes 960000 bytes.
    m_fillBuffer.assign(bytes, 0);
    {
        std::lock_guard<std::mutex> lock(m_frameMutex);
        m_frameBuffer.assign(bytes, 0);
    }

    std::int32_t applied = static_cast<std::int32_t>(exposureMs);
    for (;;) {
        if (!m_live || stop.stop_requested())
            return;
        const std::int32_t wanted = m_liveExposure;
        // Picks up a new exposure between frames. A failed change sets applied to 0, which ends
        // further attempts for this stream instead of warning on every pass.
        if (applied != 0 && wanted != applied) {
            try {
                camera.SetExposure(static_cast<std::uint32_t>(wanted));
                applied = wanted;
            } catch (const std::exception& e) {
                wxLogWarning("Failed to change the exposure (%s), please restart the live preview to use the new value.",
                             wxString::FromUTF8(e.what()));
                applied = 0;
            }
        }
        if (!camera.GetLiveFrame(m_fillBuffer.data())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(m_frameMutex);
            // Only the swap is locked, not the readout, so CopyNewestFrame waits briefly and gets
            // no half-filled frame.
            m_fillBuffer.swap(m_frameBuffer);
        }
        if (frame)
            PostToGui(frame);
    }
}

bool LXMainWindowAlive(const LXMainWindow* frame)
{
    // Compares pointers without reading through frame; wxTheApp is tested before wxGetApp relies
    // on it.
    return frame != nullptr && wxTheApp != nullptr && wxGetApp().m_frame == frame;
}

// ---------------------------------------------------------------------------------------------
// The save work

void QHYWriteSaveJob(QHYSaveJob& job)
{
    wxString path = job.path;
    if (RelocateIfFolderMissing(path, job.baseFolder, wxString()) != 0)
        throw std::runtime_error(fmt::format("Invalid path \"{}\"", std::string(job.path.utf8_str())));
    const std::uint32_t now = GetTimeStamp();
    job.header.m_shotTime = static_cast<std::int32_t>(now);
    // Room for the 19 characters of "YYYY:MM:DD HH:MM:SS" and the closing zero.
    char stamp[20] = {};
    FormatExifDateTime(now, stamp);
    std::memcpy(job.header.m_exif.m_exifDateTimeDigitized, stamp, sizeof stamp);
    if (!job.frame)
        throw std::runtime_error("Picture has no captured image data");
    LXFile file(job.workingFolder, job.colorFolder, job.toneFolder, job.thumbSide, job.previewSide, job.greyView);
    if (!LXReplaceFileWith(job.path, [&](const wxString& temp) {
            return file.WriteTiff(temp, &job.header, job.frame.get()) == 0;
        }))
        throw std::runtime_error(fmt::format("Failed to save TIFF file to {}", std::string(job.path.utf8_str())));
}

void QHYFlattenSaveJob(QHYSaveJob& job)
{
    if (!job.flatten || !job.frame)
        return;
    // Must follow the write, which needs the frame that is given up below. An exception here
    // leaves the frame in the job.
    job.flattened = FlattenPicture(*job.frame, job.header,
                                   [](const wxString& text) { LXSession().PostStatus(7, text); });
    job.frame.reset();
}
