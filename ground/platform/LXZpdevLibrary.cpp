// The camera-back library over the simulated backs: device list, requests, the library's own
// thread with its three callbacks, and the control block of the simulator.
#include "ground/platform/LXZpdevLibrary.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXSimRigLight.h"
#include "ground/platform/LXSimSwitches.h"
#include "ground/platform/LXZpdevSim.h"

namespace {

// Readout time added to every exposure, and the exposure a camera picks with its auto shutter.
constexpr int kReadoutMs = 20;
constexpr int kAutoExposureMs = 100;
constexpr int kDefaultLiveMs = 100;

struct Back {
    int handle = 0;
    const LXZpSimModel* model = nullptr;
    std::string serial;
    std::uint32_t seed = 1;
    std::uint32_t framesMade = 0;
    bool open = false;
    bool hang = false;
    int failOpen = 0;
    int failInfo = 0;
    int failCapture = 0;
    // Dark-capture fault: after failDarkAfter more synchronous frames, end with failDark.
    int failDark = 0;
    int failDarkAfter = 0;
    bool liveInvalid = false;
    LXZpScene scene = LXZpScene::Chart;
    double falloff = 0.0;
    std::vector<zpFlawEntry> flaws;
    std::int32_t lastExposureMs = 0;
    bool hasLast = false;
    LXZpSimFrameShape last;
};

enum class JobState {
    Waiting,    // queued, not yet exposing (kind 0 without release)
    Exposing,   // until `due`
    Rendering,  // the library's thread makes the frame; buffers untouched
    Writing,    // the library's thread writes buffers or runs the callback
};

struct Job {
    int id = 0;
    int handle = 0;
    std::shared_ptr<Back> back;
    zpCaptureRequest* request = nullptr;
    zpCompletion* completion = nullptr;
    std::int32_t kind = 0;
    bool autoStart = false;
    bool released = false;
    LXDeviceTimePoint releasedAt{};  // a released capture's shutter opens at its release
    int exposureMs = 0;
    JobState state = JobState::Waiting;
    int cancelWith = 0;  // set while rendering or writing: end with this code afterwards
    int endResult = 0;
    LXDeviceTimePoint due{};
    // Synchronous captures.
    int framesWanted = 0;
    int framesDone = 0;
    std::uint32_t pixels = 0;
    // Live focus.
    int liveNext = 0;
};

struct Notice {
    int arrived;
    int handle;
};

struct ZpdevLibrary {
    std::mutex lock;
    std::condition_variable cv;
    bool wake = false;
    std::vector<std::shared_ptr<Back>> backs;  // attached, in handle order
    bool defaultsAttached = false;
    int emptyEntries = 0;
    std::atomic<bool> corruptUnpack{false};
    int darkExposureWaitMs = -1;  // LXZpSimSetDarkExposureWait (negative: no limit)

    bool initialised = false;
    bool stopping = false;
    bool silent = false;  // no more callbacks (the program is ending without terminating)
    std::thread thread;
    std::thread::id threadId;
    ZpdevNotificationCallback notify = nullptr;
    std::deque<Notice> notices;
    std::vector<std::shared_ptr<Job>> jobs;      // not yet ended
    std::deque<std::shared_ptr<Job>> ending;     // to be ended with their endResult
    std::vector<std::shared_ptr<Job>> delivering;  // ended, their callback running
    std::vector<std::shared_ptr<Job>> inFlight;  // rendering or writing on the library's thread
    int nextId = 1;
    std::map<int, std::int32_t> finished;        // capture id -> exposure, of ended captures

    // A dark frame made ahead (see StartPrerender). Only the library's thread starts, joins and
    // reads it; the worker writes only `frame` and `finished`.
    struct Prerender {
        bool active = false;                // its frame is made or being made, and not yet taken
        std::atomic<bool> finished{false};  // the worker has ended
        LXZpSimFrameShape shape;            // what it renders
        std::vector<std::uint16_t> frame;
        std::thread worker;
    } prerender;

    ~ZpdevLibrary()
    {
        // A program that never terminated the library: stop the thread without calling anybody
        // back (the program's objects may be gone).
        std::unique_lock<std::mutex> lk(lock);
        if (!thread.joinable())
            return;
        stopping = true;
        silent = true;
        notify = nullptr;
        wake = true;
        cv.notify_all();
        lk.unlock();
        thread.join();
    }
};

ZpdevLibrary& ZpdevLib()
{
    static ZpdevLibrary lib;
    return lib;
}

void Wake(ZpdevLibrary& L)
{
    L.wake = true;
    L.cv.notify_all();
}

std::shared_ptr<Back> FindBack(ZpdevLibrary& L, int handle)
{
    for (auto& b : L.backs)
        if (b->handle == handle)
            return b;
    return nullptr;
}

bool OnLibraryThread(const ZpdevLibrary& L)
{
    return L.thread.joinable() && std::this_thread::get_id() == L.threadId;
}

void CopyText(char* field, std::size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size - 1, text.size()));
}
template <std::size_t N>
void CopyText(char (&field)[N], const std::string& text)
{
    CopyText(field, N, text);
}

std::vector<zpFlawEntry> DefaultFlaws(const LXZpSimModel& m)
{
    const int W = m.width, H = m.height;
    return {
        {1, W * 3 / 10, 0, W * 3 / 10, H - 1},
        {1, W * 6 / 10, H / 4, W * 6 / 10 + 1, H / 2},
        {2, 0, H * 2 / 3, W - 1, H * 2 / 3},
    };
}

int AttachLocked(ZpdevLibrary& L, const std::string& key, const std::string& serial, std::uint32_t seed)
{
    const LXZpSimModel* model = LXZpSimFindModel(key);
    if (model == nullptr)
        return -1;
    auto back = std::make_shared<Back>();
    int handle = 0;
    while (FindBack(L, handle))
        ++handle;
    back->handle = handle;
    back->model = model;
    back->serial = serial;
    back->seed = seed;
    back->flaws = DefaultFlaws(*model);
    L.backs.push_back(back);
    std::sort(L.backs.begin(), L.backs.end(), [](const auto& a, const auto& b) { return a->handle < b->handle; });
    if (L.initialised) {
        L.notices.push_back({1, handle});
        Wake(L);
    }
    return handle;
}

// The backs the switches ask for, once per process (and again after LXZpSimReset).
void AttachDefaultsLocked(ZpdevLibrary& L)
{
    if (L.defaultsAttached)
        return;
    L.defaultsAttached = true;
    const LXSimSwitchValues sw = LXSimSwitches();
    if (sw.devices == LXDeviceMode::Sim) {
        const char* wait = std::getenv(kLXSimDarkExposureWaitVariable);
        char* end = nullptr;
        const long ms = wait != nullptr && *wait != 0 ? std::strtol(wait, &end, 10) : -1;
        if (end != nullptr && *end == 0 && ms >= 0 && ms <= 3600000)
            L.darkExposureWaitMs = static_cast<int>(ms);
    }
    if (!LXUseSimulated(false) || sw.cameraSimModel.empty())
        return;
    const LXZpSimSceneSettings scene =
        LXZpSimParseSceneSettings(std::getenv(kLXSimSceneVariable), std::getenv(kLXSimFalloffVariable));
    int number = 1;
    std::map<std::string, int> ofModel;  // backs of each model attached so far
    for (const std::string& key : LXSimCameraModels(sw)) {
        if (LXZpSimFindModel(key) != nullptr) {
            const std::string serial = LXZpSimSerial(key, ++ofModel[key]);
            const int handle = AttachLocked(L, key, serial, static_cast<std::uint32_t>(number));
            if (handle >= 0) {
                if (const auto back = FindBack(L, handle)) {
                    back->scene = scene.scene;
                    back->falloff = scene.falloff;
                }
                ++number;
            }
        }
    }
}

int ModelBinning(const LXZpSimModel& m, int bin)
{
    if (bin <= 0)
        return 1;
    for (int b : m.binning) {
        if (b == 0)
            break;
        if (b == bin)
            return bin;
    }
    return 0;  // not a mode of the camera
}

// The frame a request would deliver (binning checked); false for a binning the camera lacks.
bool RequestShape(const Back& back, const zpCaptureRequest& r, LXZpSimFrameShape& shape)
{
    const LXZpSimModel& m = *back.model;
    shape = LXZpSimFrameShape{};
    shape.model = m.key;
    shape.seed = back.seed;
    shape.binX = ModelBinning(m, r.binX);
    shape.binY = ModelBinning(m, r.binY);
    if (shape.binX == 0 || shape.binY == 0)
        return false;
    shape.iso = r.iso;
    shape.fullReadout = r.kind == kZpdevKindLive ? LXZpSimLiveFullReadout(m)
                                                 : (r.flags & kZpdevFlagFullFrame) != 0 && m.fullWidth > 0;
    shape.scene = back.scene;
    shape.falloff = back.falloff;
    shape.flaws = back.flaws;
    return true;
}

std::size_t ShapePixels(const LXZpSimFrameShape& shape)
{
    int w = 0, h = 0;
    if (!LXZpSimFrameSize(shape, w, h))
        return 0;
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
}

bool Packed(const zpCaptureRequest& r)
{
    return r.kind == kZpdevKindQueued && (r.flags & kZpdevFlagPacked) != 0;
}

int LiveExposure(const zpCaptureRequest& r)
{
    if (r.shutterMs > 0)
        return r.shutterMs;
    if (r.liveShutterMs > 0)
        return r.liveShutterMs;
    return kDefaultLiveMs;
}

void RememberFinished(ZpdevLibrary& L, const Job& job)
{
    if (job.kind != kZpdevKindQueued)
        return;
    L.finished[job.id] = job.exposureMs;
    while (L.finished.size() > 256)
        L.finished.erase(L.finished.begin());
}

void RemoveJob(ZpdevLibrary& L, const std::shared_ptr<Job>& job)
{
    L.jobs.erase(std::remove(L.jobs.begin(), L.jobs.end(), job), L.jobs.end());
    L.inFlight.erase(std::remove(L.inFlight.begin(), L.inFlight.end(), job), L.inFlight.end());
}

// Ends a job that is not on the library's thread at the moment: it is called back with code.
void EndLocked(ZpdevLibrary& L, const std::shared_ptr<Job>& job, int code)
{
    if (std::find(L.inFlight.begin(), L.inFlight.end(), job) != L.inFlight.end()) {
        job->cancelWith = code;
        return;
    }
    RemoveJob(L, job);
    job->endResult = code;
    L.ending.push_back(job);
    Wake(L);
}

// Calls an ended job back (lock not held).
void DeliverEnd(const Job& job, bool silent)
{
    if (silent)
        return;
    if (job.kind == kZpdevKindSynchronous) {
        std::atomic_ref<std::int32_t>(job.completion->result).store(job.endResult);
        std::atomic_ref<std::int32_t>(job.completion->done).store(1, std::memory_order_release);
        return;
    }
    if (job.completion->callback)
        job.completion->callback(job.endResult, job.completion->user);
}

template <class Pred>
bool AnyJob(const ZpdevLibrary& L, Pred of)
{
    return std::any_of(L.jobs.begin(), L.jobs.end(), of) || std::any_of(L.ending.begin(), L.ending.end(), of) ||
           std::any_of(L.delivering.begin(), L.delivering.end(), of);
}

// True while a job of the handle may still touch its request, completion or buffers.
bool HasJobsOf(const ZpdevLibrary& L, int handle)
{
    return AnyJob(L, [handle](const std::shared_ptr<Job>& j) { return j->handle == handle; });
}

bool HasJobsOfKind(const ZpdevLibrary& L, int handle, bool live)
{
    return AnyJob(L, [handle, live](const std::shared_ptr<Job>& j) {
        return j->handle == handle && (j->kind == kZpdevKindLive) == live;
    });
}

// Calls an ended job back with the lock released; the job counts as outstanding until then.
void DeliverEndUnlocked(ZpdevLibrary& L, std::unique_lock<std::mutex>& lk, const std::shared_ptr<Job>& job)
{
    L.delivering.push_back(job);
    const bool silent = L.silent;
    lk.unlock();
    DeliverEnd(*job, silent);
    lk.lock();
    L.delivering.erase(std::remove(L.delivering.begin(), L.delivering.end(), job), L.delivering.end());
    RememberFinished(L, *job);
    L.cv.notify_all();
}

// Delivers ended jobs of a handle on the calling thread (a callback that cancels).
void DeliverEndingInline(ZpdevLibrary& L, std::unique_lock<std::mutex>& lk, int handle, bool live)
{
    for (;;) {
        auto it = std::find_if(L.ending.begin(), L.ending.end(), [&](const auto& j) {
            return j->handle == handle && (j->kind == kZpdevKindLive) == live;
        });
        if (it == L.ending.end())
            return;
        auto job = *it;
        L.ending.erase(it);
        DeliverEndUnlocked(L, lk, job);
    }
}

// ---- The library's thread ------------------------------------------------------------------

// The frame a job's exposure gives when it ends now, as the back's next frame (lock held).
LXZpSimFrameShape FrameShape(const Job& job)
{
    const Back& back = *job.back;
    LXZpSimFrameShape shape;
    RequestShape(back, *job.request, shape);
    // The rig over a capture's exposure, which ends as the readout starts: the light that fell
    // while the shutter was open. Live focus shows the rig as it stands.
    const LXDeviceTimePoint end = job.due - std::chrono::milliseconds(kReadoutMs);
    const LXSimRigLight rig = job.kind == kZpdevKindLive
                                  ? LXSimRigLightNow()
                                  : LXSimRigLightOver(end - std::chrono::milliseconds(job.exposureMs), end);
    shape.fNumber = rig.fNumber;
    shape.light = rig.light;
    shape.seen = rig.seen;
    shape.frameNumber = back.framesMade;
    shape.exposureMs = job.exposureMs;
    if (job.kind == kZpdevKindSynchronous)
        shape.closedShutter = true;
    else if (job.kind == kZpdevKindLive)
        shape.exposureMs = LXZpSimLiveSignalMs(LiveExposure(*job.request));
    return shape;
}

bool SameFrame(const LXZpSimFrameShape& a, const LXZpSimFrameShape& b)
{
    auto sameFlaws = [](const std::vector<zpFlawEntry>& x, const std::vector<zpFlawEntry>& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const zpFlawEntry& p, const zpFlawEntry& q) {
            return p.kind == q.kind && p.x0 == q.x0 && p.y0 == q.y0 && p.x1 == q.x1 && p.y1 == q.y1;
        });
    };
    return a.model == b.model && a.seed == b.seed && a.frameNumber == b.frameNumber && a.binX == b.binX &&
           a.binY == b.binY && a.iso == b.iso && a.exposureMs == b.exposureMs && a.fullReadout == b.fullReadout &&
           a.closedShutter == b.closedShutter && a.scene == b.scene && sameFlaws(a.flaws, b.flaws) &&
           a.noise == b.noise && a.fNumber == b.fNumber && a.light == b.light && a.seen == b.seen &&
           a.falloff == b.falloff;
}

// A full-size dark frame takes longer to render than the exposures of a dark series last at a
// sped-up clock, and a series asks for frame after frame of one kind. So the frame a synchronous
// capture owes is made while its exposure runs, and the next frame of the same kind while the
// caller takes the last one over; when an exposure ends the library takes the frame made ahead
// only if it is exactly the frame owed (same shape), and renders that frame otherwise. The frames
// delivered do not change: they only come sooner. One frame is made ahead at a time, and a frame
// that nobody will take is never waited for: while one is still being made, no other starts
// (lock held).
void StartPrerender(ZpdevLibrary& L, const LXZpSimFrameShape& shape)
{
    ZpdevLibrary::Prerender& pre = L.prerender;
    if (pre.active && SameFrame(pre.shape, shape))
        return;
    if (pre.worker.joinable()) {
        if (!pre.finished.load(std::memory_order_acquire))
            return;
        pre.worker.join();
    }
    pre.active = true;
    pre.finished.store(false);
    pre.shape = shape;
    pre.worker = std::thread([shape, &pre] {
        LXZpSimRenderFrame(shape, pre.frame);
        pre.finished.store(true, std::memory_order_release);
    });
}

// The frame made ahead when it is the one owed (shape), swapped into frame; false when there is
// none (lock not held; on the library's thread).
bool TakePrerender(ZpdevLibrary& L, const LXZpSimFrameShape& shape, std::vector<std::uint16_t>& frame)
{
    ZpdevLibrary::Prerender& pre = L.prerender;
    std::unique_lock<std::mutex> lk(L.lock);
    if (!pre.active || !SameFrame(pre.shape, shape))
        return false;
    pre.active = false;
    lk.unlock();
    pre.worker.join();
    frame.swap(pre.frame);
    return true;
}

// A real back has its frame at the end of its readout time and moves it into the caller's
// buffers at once. Making and copying it here takes real time, which the device clock does not
// count while a RenderHold lives (a sped-up clock would otherwise turn it into seconds of device
// time and a capture's time-out). Callbacks into the program run outside the hold.
using RenderHold = std::optional<LXDeviceClockHold>;

// The library's thread renders every frame into one buffer that it keeps (a frame is handed over
// before the next is made), so that frame after frame of one size does not allocate, fault in
// and clear its memory again.
std::vector<std::uint16_t>& FrameBuffer()
{
    static thread_local std::vector<std::uint16_t> frame;
    return frame;
}

// Runs band(begin, end) over the samples [0, samples) in bands on every processor, each band
// beginning on a whole pair of samples (a packed transfer's pair is three bytes). A frame goes
// into the caller's buffers this way: the first writing of a buffer's pages takes the system
// several times as long on one thread as on several.
void ForSampleBands(std::size_t samples, const std::function<void(std::size_t, std::size_t)>& band)
{
    constexpr std::size_t kChunk = 1 << 16;
    const int chunks = static_cast<int>((samples + kChunk - 1) / kChunk);
    LXZpSimForBands(chunks, 16, [&](int firstChunk, int endChunk) {
        band(static_cast<std::size_t>(firstChunk) * kChunk,
             std::min(samples, static_cast<std::size_t>(endChunk) * kChunk));
    });
}

// Writes a queued capture's frame into the caller's buffer, packed when it asked for that.
void HandOverFrame(const std::vector<std::uint16_t>& frame, zpCaptureRequest& r)
{
    auto* packed = Packed(r) ? reinterpret_cast<std::uint8_t*>(r.buffer) : nullptr;
    ForSampleBands(frame.size(), [&](std::size_t begin, std::size_t end) {
        if (packed != nullptr)
            ZpdevPackSamples(frame.data() + begin, end - begin, packed + begin / 2 * 3);
        else
            std::memcpy(r.buffer + begin, frame.data() + begin, (end - begin) * sizeof(std::uint16_t));
    });
}

// Makes the frame of a job that has finished its exposure and hands it over (lock not held;
// the job is in L.inFlight).
void NoteFrame(const LXZpSimFrameShape& shape);
void RunQueued(ZpdevLibrary& L, const std::shared_ptr<Job>& job, const LXZpSimFrameShape& shape, int fail)
{
    RenderHold hold(std::in_place);
    std::vector<std::uint16_t>& frame = FrameBuffer();
    if (fail == 0 || fail == kZpdevDoubleExposure)
        LXZpSimRenderFrame(shape, frame);
    else
        frame.clear();

    std::unique_lock<std::mutex> lk(L.lock);
    if (job->cancelWith != 0) {
        RemoveJob(L, job);
        job->endResult = job->cancelWith;
        L.ending.push_back(job);
        return;
    }
    job->state = JobState::Writing;
    job->back->lastExposureMs = job->exposureMs;
    if (!frame.empty()) {
        job->back->hasLast = true;
        job->back->last = shape;
    }
    const bool silent = L.silent;
    lk.unlock();
    if (!frame.empty())
        NoteFrame(shape);

    zpCaptureRequest& r = *job->request;
    if (!frame.empty()) {
        HandOverFrame(frame, r);
        r.exposure = job->exposureMs;
        r.libraryValue = static_cast<std::int32_t>(shape.frameNumber);
    }
    hold.reset();
    if (!silent && job->completion->callback)
        job->completion->callback(fail == 0 ? kZpdevOk : fail, job->completion->user);

    lk.lock();
    RemoveJob(L, job);
    RememberFinished(L, *job);
    L.cv.notify_all();
}

void RunSynchronousFrame(ZpdevLibrary& L, const std::shared_ptr<Job>& job, const LXZpSimFrameShape& shape)
{
    RenderHold hold(std::in_place);
    std::vector<std::uint16_t>& frame = FrameBuffer();
    if (!TakePrerender(L, shape, frame))
        LXZpSimRenderFrame(shape, frame);
    std::unique_lock<std::mutex> lk(L.lock);
    if (job->cancelWith != 0 || frame.size() != job->pixels) {
        RemoveJob(L, job);
        job->endResult = job->cancelWith != 0 ? job->cancelWith : kZpdevHardwareFailure;
        L.ending.push_back(job);
        return;
    }
    // The next frame of this kind: the next of the capture, or the first of a series' next one.
    LXZpSimFrameShape next = shape;
    ++next.frameNumber;
    StartPrerender(L, next);
    job->state = JobState::Writing;
    lk.unlock();

    zpCaptureRequest& r = *job->request;
    std::uint32_t* work = r.workBuffer;
    std::uint16_t* out = r.buffer;
    const std::uint32_t n = static_cast<std::uint32_t>(std::max(job->framesWanted, 1));
    const bool first = job->framesDone == 0;
    ++job->framesDone;
    const bool last = job->framesDone >= job->framesWanted;
    // The frame goes into the sum of the work buffer; the last one makes the average, and its
    // mean is the measured dark level. The average of one frame is the frame itself: it is
    // handed over without the work buffer or a division per sample (the series of a dark
    // signature take hundreds of single full-size frames).
    std::atomic<std::uint64_t> total{0};
    const std::size_t samples = frame.size();
    ForSampleBands(samples, [&](std::size_t begin, std::size_t end) {
        const std::uint16_t* f = frame.data();
        std::uint64_t sum = 0;
        if (n == 1) {
            std::memcpy(out + begin, f + begin, (end - begin) * sizeof(std::uint16_t));
            for (std::size_t i = begin; i < end; ++i)
                sum += f[i];
        } else if (first) {
            std::copy(f + begin, f + end, work + begin);
        } else if (!last) {
            for (std::size_t i = begin; i < end; ++i)
                work[i] += f[i];
        } else {
            for (std::size_t i = begin; i < end; ++i) {
                work[i] += f[i];
                const std::uint16_t v = static_cast<std::uint16_t>((work[i] + n / 2) / n);
                out[i] = v;
                sum += v;
            }
        }
        total += sum;
    });
    std::atomic_ref<std::int32_t>(job->completion->progress).store(job->framesDone);
    // Of a synchronous request the library writes only the buffers and the measured dark level,
    // all before it marks the capture done. The exposure and frame count stay as the caller asked
    // them, so the caller may read them while the capture runs.
    if (last)
        r.darkLevel = static_cast<std::int16_t>(samples == 0 ? 0 : (total.load() + samples / 2) / samples);
    hold.reset();

    lk.lock();
    job->back->lastExposureMs = job->exposureMs;
    if (last) {
        job->back->hasLast = true;
        job->back->last = shape;
        // Done is the last thing the library writes; a cancel that sees the job gone must not
        // find it still writing.
        std::atomic_ref<std::int32_t>(job->completion->result).store(kZpdevOk);
        std::atomic_ref<std::int32_t>(job->completion->done).store(1, std::memory_order_release);
        RemoveJob(L, job);
    } else if (job->cancelWith != 0) {
        RemoveJob(L, job);
        job->endResult = job->cancelWith;
        L.ending.push_back(job);
    } else {
        L.inFlight.erase(std::remove(L.inFlight.begin(), L.inFlight.end(), job), L.inFlight.end());
        job->state = JobState::Exposing;
        job->due = LXDeviceNow() + std::chrono::milliseconds(job->exposureMs + kReadoutMs);
    }
    L.cv.notify_all();
}

void RunLiveFrame(ZpdevLibrary& L, const std::shared_ptr<Job>& job, const LXZpSimFrameShape& shape, bool invalid)
{
    RenderHold hold(std::in_place);
    std::vector<std::uint16_t>& frame = FrameBuffer();
    LXZpSimRenderFrame(shape, frame);
    std::unique_lock<std::mutex> lk(L.lock);
    if (job->cancelWith != 0) {
        RemoveJob(L, job);
        job->endResult = job->cancelWith;
        L.ending.push_back(job);
        return;
    }
    job->state = JobState::Writing;
    const bool silent = L.silent;
    lk.unlock();

    zpCaptureRequest& r = *job->request;
    std::uint16_t* buffers[3] = {r.liveBuffer0, r.liveBuffer1, r.liveBuffer2};
    const int index = job->liveNext;
    std::memcpy(buffers[index], frame.data(), frame.size() * sizeof(std::uint16_t));
    r.liveIndex = static_cast<std::int16_t>(index);
    r.liveValid = invalid ? 0 : 1;
    hold.reset();
    if (!silent && job->completion->callback)
        job->completion->callback(kZpdevOk, job->completion->user);

    lk.lock();
    L.inFlight.erase(std::remove(L.inFlight.begin(), L.inFlight.end(), job), L.inFlight.end());
    job->liveNext = (index + 1) % 3;
    if (job->cancelWith != 0) {
        RemoveJob(L, job);
        job->endResult = job->cancelWith;
        L.ending.push_back(job);
    } else {
        job->state = JobState::Exposing;
        job->due = LXDeviceNow() + std::chrono::milliseconds(LiveExposure(r) + kReadoutMs);
    }
    L.cv.notify_all();
}

// The dark-capture fault of a back for its next synchronous frame (0: none); counts the frames
// let through before it.
int TakeDarkFault(Back& back)
{
    if (back.failDark == 0)
        return 0;
    if (back.failDarkAfter > 0) {
        --back.failDarkAfter;
        return 0;
    }
    const int fail = back.failDark;
    back.failDark = 0;
    return fail;
}

// A job whose exposure has ended: its frame is made and handed over.
void Advance(ZpdevLibrary& L, std::unique_lock<std::mutex>& lk, const std::shared_ptr<Job>& job)
{
    job->state = JobState::Rendering;
    L.inFlight.push_back(job);
    Back& back = *job->back;
    const LXZpSimFrameShape shape = FrameShape(*job);
    ++back.framesMade;
    if (job->kind == kZpdevKindQueued) {
        const int fail = back.failCapture;
        back.failCapture = 0;
        lk.unlock();
        RunQueued(L, job, shape, fail);
    } else if (job->kind == kZpdevKindSynchronous) {
        if (const int fail = TakeDarkFault(back)) {
            RemoveJob(L, job);
            job->endResult = fail;
            L.ending.push_back(job);
            lk.unlock();
        } else {
            lk.unlock();
            RunSynchronousFrame(L, job, shape);
        }
    } else {
        const bool invalid = back.liveInvalid;
        lk.unlock();
        RunLiveFrame(L, job, shape, invalid);
    }
    lk.lock();
}

// True when the library has nothing to do but wait for the exposures of synchronous captures
// (lock held): no other capture, no hanging back, nothing to report.
bool OnlyExposuresWait(const ZpdevLibrary& L)
{
    if (L.jobs.empty() || !L.ending.empty() || !L.notices.empty() || !L.delivering.empty())
        return false;
    return std::all_of(L.jobs.begin(), L.jobs.end(), [](const std::shared_ptr<Job>& j) {
        return j->kind == kZpdevKindSynchronous && j->state == JobState::Exposing && !j->back->hang;
    });
}

void ThreadMain()
{
    ZpdevLibrary& L = ZpdevLib();
    std::unique_lock<std::mutex> lk(L.lock);
    for (;;) {
        if (!L.ending.empty()) {
            auto job = L.ending.front();
            L.ending.pop_front();
            DeliverEndUnlocked(L, lk, job);
            continue;
        }
        if (L.stopping) {
            if (L.jobs.empty())
                break;
            for (auto job : std::vector<std::shared_ptr<Job>>(L.jobs))
                EndLocked(L, job, job->kind == kZpdevKindLive ? kZpdevLiveCancelled : kZpdevCancelled);
            continue;
        }
        // A removal is reported only after every capture of that device has ended.
        if (!L.notices.empty() && (L.notices.front().arrived != 0 || !HasJobsOf(L, L.notices.front().handle))) {
            const Notice n = L.notices.front();
            L.notices.pop_front();
            const ZpdevNotificationCallback cb = L.notify;
            lk.unlock();
            if (cb)
                cb(n.arrived, n.handle);
            lk.lock();
            continue;
        }

        const LXDeviceTimePoint now = LXDeviceNow();
        LXDeviceTimePoint next = now + std::chrono::hours(1);
        std::shared_ptr<Job> ready;
        for (auto& job : L.jobs) {
            if (job->back->hang || job->state == JobState::Rendering || job->state == JobState::Writing)
                continue;
            if (job->state == JobState::Waiting) {
                if (job->kind == kZpdevKindQueued && !job->autoStart && !job->released)
                    continue;
                job->state = JobState::Exposing;
                // A released capture exposes from its release (noted then), however late this
                // thread comes to it; any other capture from now.
                const bool released = job->kind == kZpdevKindQueued && !job->autoStart;
                const LXDeviceTimePoint opened = released ? job->releasedAt : now;
                job->due = opened + std::chrono::milliseconds(job->exposureMs + kReadoutMs);
                // The rig as the shutter opens, with changes no simulator noted.
                if (!released)
                    LXSimRigNoteChange(now);
                if (job->kind == kZpdevKindSynchronous)
                    StartPrerender(L, FrameShape(*job));
            }
            if (job->due <= now) {
                if (!ready)
                    ready = job;
            } else {
                next = std::min(next, job->due);
            }
        }
        if (ready) {
            Advance(L, lk, ready);
            continue;
        }
        if (L.darkExposureWaitMs >= 0 && OnlyExposuresWait(L)) {
            // The soonest exposure began its readout time and exposure before its end; once it
            // has waited the limit, the rest of its device time passes at once.
            const auto soonest = *std::min_element(L.jobs.begin(), L.jobs.end(),
                                                   [](const auto& a, const auto& b) { return a->due < b->due; });
            const LXDeviceTimePoint began =
                soonest->due - std::chrono::milliseconds(soonest->exposureMs + kReadoutMs);
            const LXDeviceTimePoint skipAt =
                began + std::chrono::duration_cast<LXDeviceClockDuration>(
                            std::chrono::duration<double, std::milli>(L.darkExposureWaitMs * LXDeviceClockSpeed()));
            if (now >= skipAt) {
                LXDeviceAdvanceTo(next);
                continue;
            }
            next = std::min(next, skipAt);
        }
        L.wake = false;
        LXDeviceWaitUntil(L.cv, lk, next, [&L] { return L.wake; });
    }
    // A frame made ahead for a capture that ended with the library.
    if (L.prerender.worker.joinable())
        L.prerender.worker.join();
    L.prerender.active = false;
}

}  // namespace

// ---- Library calls ---------------------------------------------------------------------------

int ZpdevInitLibrary()
{
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    AttachDefaultsLocked(L);
    if (L.initialised)
        return kZpdevOk;
    L.initialised = true;
    L.stopping = false;
    L.notices.clear();
    for (auto& b : L.backs)
        b->open = false;
    L.thread = std::thread(ThreadMain);
    L.threadId = L.thread.get_id();
    return kZpdevOk;
}

int ZpdevTerminateLibrary()
{
    ZpdevLibrary& L = ZpdevLib();
    std::unique_lock<std::mutex> lk(L.lock);
    if (!L.initialised)
        return kZpdevNotInitialised;
    if (OnLibraryThread(L))
        return kZpdevInUse;  // a callback cannot wait for its own thread
    L.stopping = true;
    Wake(L);
    lk.unlock();
    L.thread.join();
    lk.lock();
    L.thread = std::thread();
    L.initialised = false;
    L.stopping = false;
    L.notify = nullptr;
    L.notices.clear();
    L.jobs.clear();
    L.inFlight.clear();
    for (auto& b : L.backs)
        b->open = false;
    return kZpdevOk;
}

int ZpdevRegisterNotification(ZpdevNotificationCallback callback, void*)
{
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    if (!L.initialised)
        return kZpdevNotInitialised;
    L.notify = callback;
    return kZpdevOk;
}

int ZpdevLibraryVersion(ZpdevVersion* version)
{
    if (version == nullptr)
        return kZpdevInvalidParameters;
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    if (!L.initialised)
        return kZpdevNotInitialised;
    *version = ZpdevVersion{};
    version->major = 7;
    version->minor = 1;
    CopyText(version->text, "Lorvex camera-back library (simulated)");
    CopyText(version->date, "2024-05-01");
    return kZpdevOk;
}

int ZpdevCreateDeviceArray(ZpdevDeviceArray** array)
{
    if (array == nullptr)
        return kZpdevInvalidParameters;
    *array = nullptr;
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    if (!L.initialised)
        return kZpdevNotInitialised;
    const std::size_t n = static_cast<std::size_t>(L.emptyEntries) + L.backs.size();
    auto* result = new ZpdevDeviceArray{};
    result->count = static_cast<std::int32_t>(n);
    result->entries = new zpDeviceEntry[n == 0 ? 1 : n]{};
    std::size_t i = 0;
    for (int k = 0; k < L.emptyEntries; ++k, ++i) {
        result->entries[i].handle = -1;
        result->entries[i].boxType = -1;
        result->entries[i].deviceType = -1;
    }
    for (const auto& b : L.backs) {
        zpDeviceEntry& e = result->entries[i++];
        e.handle = b->handle;
        e.boxType = b->model->boxType;
        e.deviceType = b->model->deviceType;
        e.flags = b->model->flags;
        CopyText(e.text, std::string("Zephra ") + b->model->key);
        CopyText(e.serial, b->serial);
        e.group[0] = {2, 4, {}, {}};
        CopyText(e.group[0].text, "interface driver");
        CopyText(e.group[0].date, "2023-11-20");
        e.group[1] = {1, 9, {}, {}};
        CopyText(e.group[1].text, "camera firmware");
        CopyText(e.group[1].date, "2023-06-02");
        for (int k = 0; k < 10; ++k)
            e.values[k] = k;
    }
    *array = result;
    return kZpdevOk;
}

int ZpdevDestroyDeviceArray(ZpdevDeviceArray* array)
{
    if (array == nullptr)
        return kZpdevInvalidParameters;
    delete[] array->entries;
    delete array;
    return kZpdevOk;
}

namespace {

// The back of a handle for a call that needs an initialised library (and an open device).
int Lookup(ZpdevLibrary& L, int handle, bool needOpen, std::shared_ptr<Back>& back)
{
    if (!L.initialised)
        return kZpdevNotInitialised;
    back = FindBack(L, handle);
    if (!back)
        return kZpdevDeviceNotFound;
    if (needOpen && !back->open)
        return kZpdevNotOpen;
    return kZpdevOk;
}

}  // namespace

int ZpdevOpenDevice(int handle)
{
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    std::shared_ptr<Back> back;
    if (const int rc = Lookup(L, handle, false, back))
        return rc;
    if (back->failOpen != 0) {
        const int rc = back->failOpen;
        back->failOpen = 0;
        return rc;
    }
    back->open = true;
    return kZpdevOk;
}

int ZpdevCameraInfo(int handle, zpCameraInfo* info)
{
    if (info == nullptr)
        return kZpdevInvalidParameters;
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    std::shared_ptr<Back> back;
    if (const int rc = Lookup(L, handle, true, back))
        return rc;
    if (back->failInfo != 0) {
        const int rc = back->failInfo;
        back->failInfo = 0;
        return rc;
    }
    const LXZpSimModel& m = *back->model;
    *info = zpCameraInfo{};
    info->cameraType = m.cameraType;
    CopyText(info->model, m.key);
    CopyText(info->serial, back->serial);
    info->width = m.width;
    info->height = m.height;
    info->versionMajor = 3;
    info->versionMinor = 12;
    CopyText(info->text, "simulated camera back");
    CopyText(info->date, "2023-06-02");
    info->flags = m.flags;
    info->subtype = m.subtype;
    info->fullWidth = m.fullWidth;
    info->fullHeight = m.fullHeight;
    return kZpdevOk;
}

int ZpdevExtendedCameraInfo(int handle, zpExtendedInfo* info)
{
    if (info == nullptr)
        return kZpdevInvalidParameters;
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    std::shared_ptr<Back> back;
    if (const int rc = Lookup(L, handle, true, back))
        return rc;
    const LXZpSimModel& m = *back->model;
    *info = zpExtendedInfo{};
    info->bayer = m.bayer;
    for (int i = 0; i < 8 && m.iso[i] != 0; ++i)
        info->iso[i] = m.iso[i];
    for (int i = 0; i < 8 && m.binning[i] != 0; ++i)
        info->binning[i] = {m.binning[i], m.binning[i]};
    std::memcpy(info->matrix, m.matrix, sizeof info->matrix);
    info->darkLevel = m.darkLevel;
    info->tapGains[0] = m.tapGains[0];
    info->tapGains[1] = m.tapGains[1];
    return kZpdevOk;
}

int ZpdevReadFlaws(int handle, std::int32_t* count, zpFlawEntry* entries, int capacity)
{
    if (count == nullptr || (entries == nullptr && capacity > 0) || capacity < 0)
        return kZpdevInvalidParameters;
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    std::shared_ptr<Back> back;
    if (const int rc = Lookup(L, handle, true, back))
        return rc;
    *count = static_cast<std::int32_t>(back->flaws.size());
    const std::size_t n = std::min(back->flaws.size(), static_cast<std::size_t>(capacity));
    std::copy_n(back->flaws.begin(), n, entries);
    return kZpdevOk;
}

int ZpdevFrameSize(int handle, const zpCaptureRequest* request, std::uint32_t* bytes)
{
    if (request == nullptr || bytes == nullptr)
        return kZpdevInvalidParameters;
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    std::shared_ptr<Back> back;
    if (const int rc = Lookup(L, handle, true, back))
        return rc;
    LXZpSimFrameShape shape;
    if (!RequestShape(*back, *request, shape))
        return kZpdevInvalidParameters;
    const std::size_t pixels = ShapePixels(shape);
    *bytes = static_cast<std::uint32_t>(Packed(*request) ? ZpdevPackedBytes(pixels) : pixels * 2);
    return kZpdevOk;
}

int ZpdevCaptureImage(int handle, zpCaptureRequest* request, zpCompletion* completion)
{
    if (request == nullptr || completion == nullptr)
        return kZpdevInvalidParameters;
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    std::shared_ptr<Back> back;
    if (const int rc = Lookup(L, handle, true, back))
        return rc;
    LXZpSimFrameShape shape;
    if (!RequestShape(*back, *request, shape))
        return kZpdevInvalidParameters;
    auto job = std::make_shared<Job>();
    job->handle = handle;
    job->back = back;
    job->request = request;
    job->completion = completion;
    job->kind = request->kind;
    switch (request->kind) {
    case kZpdevKindQueued:
        if (request->buffer == nullptr)
            return kZpdevInvalidParameters;
        job->autoStart = ((request->flags & kZpdevFlagAutoShutter) != 0 &&
                          (back->model->flags & kZpdevCapAutoShutter) != 0) ||
                         request->shutterMs > 0;
        job->exposureMs = request->shutterMs > 0 ? request->shutterMs : kAutoExposureMs;
        job->id = L.nextId++;
        request->frames = job->id;
        break;
    case kZpdevKindSynchronous:
        if (request->buffer == nullptr || request->workBuffer == nullptr || request->frames < 1 ||
            request->exposure < 0)
            return kZpdevInvalidParameters;
        job->exposureMs = request->exposure;
        job->framesWanted = request->frames;
        job->pixels = static_cast<std::uint32_t>(ShapePixels(shape));
        completion->done = 0;
        completion->progress = 0;
        completion->result = 0;
        break;
    case kZpdevKindLive:
        if (request->liveBuffer0 == nullptr || request->liveBuffer1 == nullptr || request->liveBuffer2 == nullptr)
            return kZpdevInvalidParameters;
        if (HasJobsOfKind(L, handle, true))
            return kZpdevInUse;
        job->exposureMs = 0;  // the first live frame comes after one frame time
        job->state = JobState::Exposing;
        job->due = LXDeviceNow() + std::chrono::milliseconds(LiveExposure(*request) + kReadoutMs);
        break;
    default:
        return kZpdevInvalidParameters;
    }
    L.jobs.push_back(job);
    Wake(L);
    return kZpdevOk;
}

int ZpdevGetCaptureState(int handle, int captureId, std::int32_t state[8])
{
    if (state == nullptr)
        return kZpdevInvalidParameters;
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    std::shared_ptr<Back> back;
    if (const int rc = Lookup(L, handle, true, back))
        return rc;
    std::fill(state, state + 8, 0);
    for (const auto& job : L.jobs) {
        if (job->kind != kZpdevKindQueued || job->id != captureId)
            continue;
        // A released capture exposes from its release, however late the library's thread comes
        // to it: it no longer waits for one.
        const bool waiting = job->state == JobState::Waiting && !job->released;
        state[0] = waiting ? 0 : (job->state == JobState::Waiting || job->state == JobState::Exposing ? 1 : 2);
        state[1] = job->exposureMs;
        return kZpdevOk;
    }
    for (const auto& job : L.ending) {
        if (job->kind == kZpdevKindQueued && job->id == captureId) {
            state[0] = 2;
            return kZpdevOk;
        }
    }
    const auto it = L.finished.find(captureId);
    if (it == L.finished.end())
        return kZpdevInvalidParameters;
    state[0] = 3;
    state[1] = it->second;
    return kZpdevOk;
}

int ZpdevCancelIo(int handle)
{
    ZpdevLibrary& L = ZpdevLib();
    std::unique_lock<std::mutex> lk(L.lock);
    if (!L.initialised)
        return kZpdevNotInitialised;
    for (auto job : std::vector<std::shared_ptr<Job>>(L.jobs))
        if (job->handle == handle && job->kind != kZpdevKindLive)
            EndLocked(L, job, kZpdevCancelled);
    if (OnLibraryThread(L)) {
        DeliverEndingInline(L, lk, handle, false);
        return kZpdevOk;
    }
    L.cv.wait(lk, [&] { return !HasJobsOfKind(L, handle, false); });
    return kZpdevOk;
}

int ZpdevCancelLiveFocus(int handle)
{
    ZpdevLibrary& L = ZpdevLib();
    std::unique_lock<std::mutex> lk(L.lock);
    if (!L.initialised)
        return kZpdevNotInitialised;
    for (auto job : std::vector<std::shared_ptr<Job>>(L.jobs))
        if (job->handle == handle && job->kind == kZpdevKindLive)
            EndLocked(L, job, kZpdevLiveCancelled);
    if (OnLibraryThread(L)) {
        DeliverEndingInline(L, lk, handle, true);
    } else {
        L.cv.wait(lk, [&] { return !HasJobsOfKind(L, handle, true); });
    }
    return FindBack(L, handle) ? kZpdevOk : kZpdevDeviceNotFound;
}

int ZpdevGetIntegrationTime(int handle, std::int32_t* milliseconds)
{
    if (milliseconds == nullptr)
        return kZpdevInvalidParameters;
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    std::shared_ptr<Back> back;
    if (const int rc = Lookup(L, handle, true, back))
        return rc;
    *milliseconds = back->lastExposureMs;
    return kZpdevOk;
}

std::size_t ZpdevPackedBytes(std::size_t samples)
{
    return (samples + 1) / 2 * 3;
}

void ZpdevPackSamples(const std::uint16_t* samples, std::size_t count, std::uint8_t* packed)
{
    std::size_t i = 0;
    for (; i + 1 < count; i += 2, packed += 3) {
        const unsigned a = samples[i] & 0xFFFu, b = samples[i + 1] & 0xFFFu;
        packed[0] = static_cast<std::uint8_t>(a);
        packed[1] = static_cast<std::uint8_t>((a >> 8) | (b & 0x0Fu) << 4);
        packed[2] = static_cast<std::uint8_t>(b >> 4);
    }
    if (i < count) {
        const unsigned a = samples[i] & 0xFFFu;
        packed[0] = static_cast<std::uint8_t>(a);
        packed[1] = static_cast<std::uint8_t>(a >> 8);
        packed[2] = 0;
    }
}

int ZpdevUnpackImage(const void* packed, void* unpacked, std::uint32_t* bytes, int flags)
{
    if (bytes == nullptr || flags != 0)
        return kZpdevInvalidParameters;
    if (ZpdevLib().corruptUnpack.exchange(false))
        return kZpdevTransferError;
    const std::size_t count = *bytes / 2;
    if (count == 0) {
        *bytes = 0;
        return kZpdevOk;
    }
    if (packed == nullptr || unpacked == nullptr)
        return kZpdevInvalidParameters;
    const auto* in = static_cast<const std::uint8_t*>(packed);
    auto* out = static_cast<std::uint16_t*>(unpacked);
    std::size_t i = 0;
    for (; i + 1 < count; i += 2, in += 3) {
        out[i] = static_cast<std::uint16_t>(in[0] | (in[1] & 0x0F) << 8);
        out[i + 1] = static_cast<std::uint16_t>(in[1] >> 4 | in[2] << 4);
    }
    if (i < count)
        out[i] = static_cast<std::uint16_t>(in[0] | (in[1] & 0x0F) << 8);
    *bytes = static_cast<std::uint32_t>(count * 2);
    return kZpdevOk;
}

// ---- Control block -------------------------------------------------------------------------

std::string LXZpSimSerial(const std::string& model, int number)
{
    char serial[16];
    std::snprintf(serial, sizeof serial, "%.9s-%04d", model.c_str(), number % 10000);
    return serial;
}

int LXZpSimAttach(const std::string& model, const std::string& serial, std::uint32_t seed)
{
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    return AttachLocked(L, model, serial, seed);
}

bool LXZpSimDetach(int handle)
{
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    const auto back = FindBack(L, handle);
    if (!back)
        return false;
    L.backs.erase(std::remove(L.backs.begin(), L.backs.end(), back), L.backs.end());
    if (!L.initialised)
        return true;
    for (auto job : std::vector<std::shared_ptr<Job>>(L.jobs))
        if (job->back == back)
            EndLocked(L, job, kZpdevDeviceNotFound);
    L.notices.push_back({0, handle});
    Wake(L);
    return true;
}

void LXZpSimReset()
{
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    L.backs.clear();
    L.defaultsAttached = false;
    L.emptyEntries = 0;
    L.corruptUnpack = false;
    L.darkExposureWaitMs = -1;
    L.finished.clear();
}

namespace {
template <class F>
void WithBack(int handle, F f)
{
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    if (const auto back = FindBack(L, handle)) {
        f(*back);
        Wake(L);
    }
}
}  // namespace

int LXZpSimRelease(int handle, int exposureMs)
{
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    const auto back = FindBack(L, handle);
    if (!back)
        return kZpdevDeviceNotFound;
    for (auto& job : L.jobs) {
        if (job->back == back && job->kind == kZpdevKindQueued && job->state == JobState::Waiting &&
            !job->autoStart && !job->released) {
            job->released = true;
            job->releasedAt = LXDeviceNow();
            job->exposureMs = std::max(0, exposureMs);
            // The rig as the shutter opens, with changes no simulator noted.
            LXSimRigNoteChange(job->releasedAt);
            Wake(L);
            return kZpdevOk;
        }
    }
    return kZpdevInvalidParameters;  // no capture waits for a release
}

int LXZpSimReleaseAll(int exposureMs)
{
    std::vector<int> handles;
    {
        ZpdevLibrary& L = ZpdevLib();
        std::lock_guard<std::mutex> guard(L.lock);
        for (const auto& back : L.backs)
            handles.push_back(back->handle);
    }
    int released = 0;
    for (const int handle : handles)
        if (LXZpSimRelease(handle, exposureMs) == kZpdevOk)
            ++released;
    return released;
}

void LXZpSimSetHang(int handle, bool hang)
{
    WithBack(handle, [hang](Back& b) { b.hang = hang; });
}

void LXZpSimFailNextOpen(int handle, int code)
{
    WithBack(handle, [code](Back& b) { b.failOpen = code; });
}

void LXZpSimFailNextInfo(int handle, int code)
{
    WithBack(handle, [code](Back& b) { b.failInfo = code; });
}

void LXZpSimFailNextCapture(int handle, int result)
{
    WithBack(handle, [result](Back& b) { b.failCapture = result; });
}

void LXZpSimFailDarkCapture(int handle, int result, int after)
{
    WithBack(handle, [result, after](Back& b) {
        b.failDark = result;
        b.failDarkAfter = after < 0 ? 0 : after;
    });
}

void LXZpSimSetDarkExposureWait(int realMs)
{
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    L.darkExposureWaitMs = realMs < 0 ? -1 : realMs;
    Wake(L);
}

void LXZpSimCorruptNextUnpack()
{
    ZpdevLib().corruptUnpack = true;
}

void LXZpSimSetLiveInvalid(int handle, bool invalid)
{
    WithBack(handle, [invalid](Back& b) { b.liveInvalid = invalid; });
}

void LXZpSimSetScene(int handle, LXZpScene scene)
{
    WithBack(handle, [scene](Back& b) { b.scene = scene; });
}

void LXZpSimSetFalloff(int handle, double falloff)
{
    WithBack(handle, [falloff](Back& b) { b.falloff = falloff; });
}

void LXZpSimSetFlaws(int handle, const std::vector<zpFlawEntry>& flaws)
{
    WithBack(handle, [&flaws](Back& b) { b.flaws = flaws; });
}

void LXZpSimSetEmptyEntries(int count)
{
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    L.emptyEntries = std::max(0, count);
}

bool LXZpSimLastFrame(int handle, LXZpSimFrameShape& shape)
{
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    const auto back = FindBack(L, handle);
    if (!back || !back->hasLast)
        return false;
    shape = back->last;
    return true;
}

std::uint32_t LXZpSimFramesMade(int handle)
{
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    const auto back = FindBack(L, handle);
    return back ? back->framesMade : 0;
}

bool LXZpLibraryThreadRunning()
{
    ZpdevLibrary& L = ZpdevLib();
    std::lock_guard<std::mutex> guard(L.lock);
    return L.thread.joinable();
}

// ---------------------------------------------------------------------------------------------
// Frames noted for a test that runs the program

namespace {

// Appends a delivered frame's shape to the frame log a test named; the line is written with one
// call, so that a program killed meanwhile leaves whole lines.
void NoteFrame(const LXZpSimFrameShape& shape)
{
    const char* path = std::getenv(kLXSimFrameLogVariable);
    if (path == nullptr || *path == 0)
        return;
    const std::string line = LXZpSimShapeLine(shape) + "\n";
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
    }
}

}  // namespace

std::string LXZpSimShapeLine(const LXZpSimFrameShape& s)
{
    char head[512];
    std::snprintf(head, sizeof head, "%s %u %u %d %d %d %d %d %d %d %d %.17g %.17g", s.model.c_str(), s.seed,
                  s.frameNumber, s.binX, s.binY, s.iso, s.exposureMs, s.fullReadout ? 1 : 0, s.closedShutter ? 1 : 0,
                  static_cast<int>(s.scene), s.noise ? 1 : 0, s.fNumber, s.light);
    std::string line = head;
    for (double v : LXSimSeenValues(s.seen)) {
        std::snprintf(head, sizeof head, " %.17g", v);
        line += head;
    }
    std::snprintf(head, sizeof head, " %.17g %zu", s.falloff, s.flaws.size());
    line += head;
    for (const zpFlawEntry& f : s.flaws) {
        std::snprintf(head, sizeof head, " %d %d %d %d %d", f.kind, f.x0, f.y0, f.x1, f.y1);
        line += head;
    }
    return line;
}

bool LXZpSimParseShapeLine(const std::string& line, LXZpSimFrameShape& s)
{
    std::istringstream in(line);
    int full = 0, closed = 0, scene = 0, noise = 0;
    std::size_t flaws = 0;
    LXZpSimFrameShape out;
    if (!(in >> out.model >> out.seed >> out.frameNumber >> out.binX >> out.binY >> out.iso >> out.exposureMs >> full >>
          closed >> scene >> noise >> out.fNumber >> out.light))
        return false;
    std::array<double, kLXSimSeenValues> seen{};
    for (double& v : seen)
        if (!(in >> v))
            return false;
    out.seen = LXSimSeenFromValues(seen);
    if (!(in >> out.falloff >> flaws) || flaws > 4096 || scene < 0 || scene > static_cast<int>(LXZpScene::Diffuser))
        return false;
    out.fullReadout = full != 0;
    out.closedShutter = closed != 0;
    out.scene = static_cast<LXZpScene>(scene);
    out.noise = noise != 0;
    out.flaws.resize(flaws);
    for (zpFlawEntry& f : out.flaws)
        if (!(in >> f.kind >> f.x0 >> f.y0 >> f.x1 >> f.y1))
            return false;
    s = std::move(out);
    return true;
}
