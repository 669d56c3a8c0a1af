// The camera glue's captures: queueing, cancelling, waiting, live focus, the three callbacks the
// library calls on its own thread, and the texts of the glue's result codes.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/app/LXFrameIds.h"
#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureSession.h"
#include "ground/records/LXDates.h"
#include "ground/records/LXPictureBuffer.h"
#include "ground/records/LXPictureRecords.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCameraIndex.h"
#include "engine/capture/LXCameraTable.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXZpdevLibrary.h"

namespace {

// The completion of a queued capture and what its callback needs of the record, taken when the
// capture was queued (the record may change on the GUI thread meanwhile).
struct zpCaptureContext {
    zpCompletion completion;  // first: the library sees only this
    std::int32_t recordIndex;
    std::int32_t width, height, largeWidth, largeHeight;
    std::uint8_t fullFrame;
    std::uint8_t k0Sensor;
};

// User data of live focus, on the stack of zpStartLiveFocus.
struct zpLiveContext {
    std::int32_t bufferBytes;
    std::int32_t zero;
    zpCaptureRequest* request;
    LXcaptureSettings* settings;
};

// The device index of a request: the settings' camera, or the current device for camera 0.
int RequestIndex(const LXcaptureSettings& settings)
{
    return settings.m_camera != 0 ? settings.m_camera : zpTable().devices.current;
}

// 100 / 101 for a device index that cannot take a request, else 0.
void YieldToGui()
{
    if (wxTheApp != nullptr)
        wxTheApp->Yield(true);
}

}  // namespace

std::int16_t zpLibraryIso(const CameraRecord& record, std::int16_t iso)
{
    if (record.isoCount == 0)
        return 0;
    if (iso == 400 && zpRecordSensorCode(record) == "K0")
        iso = 300;
    return iso < 0 ? 0 : iso;
}

int zpCapture(LXcaptureSettings& settings, bool autoShutter)
{
    if (const int rc = LXCheckCameraIndex(RequestIndex(settings)))
        return rc;
    if (!zpTable().libraryOpen)
        return 0;
    return zpQueueCapture(&settings, autoShutter, true);
}

int zpQueueCapture(LXcaptureSettings* settings, bool autoShutter, bool newBuffer)
{
    if (settings == nullptr)
        return -1;
    LXCameraTable& t = zpTable();
    const int index = settings->m_camera;
    if (index < 0 || index > 1 || t.records[index].deviceHandle == kCameraNoDevice)
        return 10;
    CameraRecord& r = t.records[index];
    t.currentHandle = static_cast<std::uint32_t>(r.deviceHandle);

    // A capture queued again with the same settings gets a new request and completion.
    std::free(settings->m_request);
    std::free(settings->m_completion);
    settings->m_request = nullptr;
    settings->m_completion = nullptr;
    auto* request = static_cast<zpCaptureRequest*>(std::calloc(1, sizeof(zpCaptureRequest)));
    auto* context = static_cast<zpCaptureContext*>(std::calloc(1, sizeof(zpCaptureContext)));
    if (request == nullptr || context == nullptr) {
        std::free(request);
        std::free(context);
        return kZpdevNoMemory;
    }
    settings->m_request = request;
    settings->m_completion = context;

    request->kind = kZpdevKindQueued;
    request->iso = zpLibraryIso(r, settings->m_iso);
    for (int j = 0; j < r.binCount && j < 16; ++j) {
        if (r.binH[j] == settings->m_binX) {
            request->binX = r.binH[j];
            request->binY = r.binV[j];
        }
    }
    request->flags = kZpdevFlagQueued;
    if (autoShutter && r.flagAutoShutter)
        request->flags |= kZpdevFlagAutoShutter;
    if (settings->m_shutterMs != 0 && r.flagInterline && settings->m_timedShutter != 0 &&
        LXSession().runState.releasing != 0)
        request->shutterMs = settings->m_shutterMs;
    if (r.packedSensor && request->binX <= 1)
        request->flags |= kZpdevFlagPacked;
    // Adaptive dark and clamping ask for the sensor's larger readout, where the back has one (a
    // back without it states 0 x 0 and takes its own frame).
    const bool full = (settings->m_adaptiveDark != 0 || settings->m_altDarkMode != 0) && r.largeWidth > 0 &&
                      r.largeHeight > 0;
    if (full)
        request->flags |= kZpdevFlagFullFrame;

    std::uint32_t librarySize = 0;
    if (ZpdevFrameSize(r.deviceHandle, request, &librarySize) != kZpdevOk)
        librarySize = 0;

    context->completion.callback = zpCaptureCallback;
    context->completion.user = settings;
    context->recordIndex = index;
    context->width = r.width;
    context->height = r.height;
    context->largeWidth = r.largeWidth;
    context->largeHeight = r.largeHeight;
    context->fullFrame = full ? 1 : 0;
    context->k0Sensor = zpRecordSensorCode(r) == "K0" ? 1 : 0;

    const std::int64_t b = std::max(request->binX, 1), v = std::max(request->binY, 1);
    const std::int64_t pixels = full ? static_cast<std::int64_t>(r.largeWidth) * r.largeHeight
                                     : (r.width / b) * (r.height / v);
    const std::int64_t bytes = std::max<std::int64_t>(2 * pixels, librarySize);
    if (bytes <= 0 || bytes > INT32_MAX)
        return kZpdevInvalidParameters;

    LXimage* frame = settings->m_frame;
    if (frame == nullptr)
        return kZpdevInvalidParameters;
    std::uint8_t* buffer = nullptr;
    if (newBuffer) {
        // A frame buffer an earlier capture gave back (its readout once corrected, the picture
        // the view no longer shows) comes already mapped; a new block of a full frame costs a
        // fault and the zeroing of every page. Nothing needs clearing: the library writes the
        // whole frame (a packed one, every byte its unpacking reads).
        buffer = LXNewPictureBuffer(bytes);
        if (buffer == nullptr)
            return kZpdevNoMemory;
        LXKeepPictureBuffer(frame->m_pixels);
        frame->m_pixels = buffer;
    } else {
        buffer = frame->m_pixels;
        // The frame's own buffer must hold the whole frame.
        if (buffer == nullptr || frame->m_pixelBytes < bytes)
            return kZpdevBufferTooSmall;
    }
    frame->m_samplesPerPixel = 1;
    frame->m_bits = 16;
    frame->m_bytesPerSample = 2;
    frame->m_width = static_cast<std::int16_t>(full ? r.largeWidth / b : r.width / b);
    frame->m_height = static_cast<std::int16_t>(full ? r.largeHeight / v : r.height / v);
    frame->m_pixelBytes = static_cast<std::int32_t>(bytes);
    request->buffer = reinterpret_cast<std::uint16_t*>(buffer);

    // Marked before the library may already call back.
    LXRecordCaptureQueued(r).store(1);
    const int rc = ZpdevCaptureImage(r.deviceHandle, request, &context->completion);
    if (rc != kZpdevOk) {
        LXRecordCaptureQueued(r).store(0);
        if (newBuffer) {
            LXKeepPictureBuffer(frame->m_pixels);
            frame->m_pixels = nullptr;
            frame->m_pixelBytes = 0;
        }
        return rc;
    }
    t.captureId = request->frames;
    return 0;
}

void zpCaptureCallback(int result, void* user)
{
    auto* settings = static_cast<LXcaptureSettings*>(user);
    auto* context = static_cast<zpCaptureContext*>(settings->m_completion);
    auto* request = static_cast<zpCaptureRequest*>(settings->m_request);
    CameraRecord& r = zpTable().records[context->recordIndex];
    LXRecordCaptureQueued(r).store(0);

    if (result == kZpdevCancelled)
        return;
    if (result == kZpdevDeviceNotFound) {
        zpWaitMs(500);
        return;
    }
    if (result != kZpdevOk && result != kZpdevDoubleExposure) {
        zpWaitMs(500);
        wxGetApp().OnCameraNotification(LXId::kCaptureFailed, result);
        return;
    }

    std::int32_t iso = request->iso;
    if (context->k0Sensor && iso == 300)
        iso = 400;
    settings->m_iso = static_cast<std::int16_t>(iso);
    settings->m_binX = static_cast<std::int16_t>(std::max(request->binX, 1));
    settings->m_binY = static_cast<std::int16_t>(std::max(request->binY, 1));
    settings->m_libraryValue = request->libraryValue;
    settings->m_exposure = request->exposure;
    LXRecordExposure(r).store(request->exposure);
    settings->m_receivedTime = static_cast<std::int32_t>(GetTimeStamp());
    // The window's thread reads the flag while the library's thread writes it (whether a frame
    // is still on its way): through an atomic reference on both sides.
    std::atomic_ref<std::int16_t>(settings->m_received).store(1);
    settings->m_result = static_cast<std::int16_t>(result);

    if ((request->flags & kZpdevFlagPacked) != 0) {
        const std::int64_t b = settings->m_binX, v = settings->m_binY;
        const std::int64_t pixels = context->fullFrame
                                        ? (context->largeWidth / b) * (context->largeHeight / v)
                                        : (context->width / b) * (context->height / v);
        LXimage* frame = settings->m_frame;
        auto* unpacked = LXNewPictureBuffer(pixels * 2);
        if (unpacked == nullptr) {
            settings->m_result = kZpdevNoMemory;
        } else {
            std::uint32_t size = static_cast<std::uint32_t>(pixels * 2);
            const int rc = ZpdevUnpackImage(frame->m_pixels, unpacked, &size, 0);
            settings->m_result = static_cast<std::int16_t>(rc);
            if (rc == kZpdevOk) {
                LXKeepPictureBuffer(frame->m_pixels);
                frame->m_pixels = unpacked;
                frame->m_pixelBytes = static_cast<std::int32_t>(size);
            } else {
                LXKeepPictureBuffer(unpacked);  // the frame keeps the packed data
            }
        }
    }
    wxGetApp().OnCameraNotification(LXId::kCaptureReceived, settings->m_captureNumber);
}

int zpCancelIo()
{
    LXCameraTable& t = zpTable();
    if (const int rc = LXCheckCameraIndex(t.devices.current))
        return rc;
    if (!t.libraryOpen)
        return 0;
    CameraRecord& r = t.records[t.devices.current];
    if (LXRecordCaptureQueued(r).load() == 0)
        return 0;
    t.currentHandle = static_cast<std::uint32_t>(r.deviceHandle);
    const int rc = ZpdevCancelIo(r.deviceHandle);
    zpWaitMs(10);
    return rc;
}

namespace {

// How long a wait gives a release to reach the camera after the command that released it.
constexpr int kReleaseReachMs = 1000;

// The ids of the captures queued on camera record `index`, and the last one queued: the capture
// a release takes is the oldest that waits for one.
std::vector<int> QueuedCaptureIds(const LXCameraTable& t, int index)
{
    std::vector<int> ids;
    const LXApp& app = wxGetApp();
    if (app.m_captures)
        for (const LXcapture& c : *app.m_captures)
            if (c.m_settings.m_camera == index && c.m_settings.m_request != nullptr)
                ids.push_back(static_cast<const zpCaptureRequest*>(c.m_settings.m_request)->frames);
    if (std::find(ids.begin(), ids.end(), t.captureId) == ids.end())
        ids.push_back(t.captureId);
    return ids;
}

}  // namespace

int zpWaitCaptureState(const std::function<void()>& meanwhile)
{
    LXCameraTable& t = zpTable();
    if (const int rc = LXCheckCameraIndex(t.devices.current))
        return rc;
    if (!t.libraryOpen)
        return 0;
    CameraRecord& r = t.records[t.devices.current];
    t.currentHandle = static_cast<std::uint32_t>(r.deviceHandle);
    // The captures not yet delivered: the one the release took, and any queued for a later shot,
    // which waits for its own release.
    std::vector<int> outstanding;
    for (const int id : QueuedCaptureIds(t, t.devices.current)) {
        std::int32_t state[8] = {};
        if (ZpdevGetCaptureState(r.deviceHandle, id, state) == kZpdevOk && state[0] <= 2)
            outstanding.push_back(id);
    }
    if (outstanding.empty())
        return 0;
    const LXDeviceTimePoint start = LXDeviceNow();
    std::int32_t limitMs = LXRecordExposure(r).load() + 30000;
    for (;;) {
        // One of them exposing or reading out (1, 2); one released at all (not 0, waiting).
        int busy = 0;
        bool released = false;
        for (const int id : outstanding) {
            std::int32_t state[8] = {};
            if (ZpdevGetCaptureState(r.deviceHandle, id, state) != kZpdevOk) {
                released = true;  // ended and forgotten, or gone with its device
                continue;
            }
            if (state[0] == 1 || state[0] == 2) {
                busy = state[0];
                limitMs = std::max(limitMs, state[1] + 30000);
            }
            released = released || state[0] != 0;
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(LXDeviceNow() - start);
        if (busy == 0 && (released || waited.count() >= kReleaseReachMs))
            break;
        if (waited.count() >= limitMs) {
            zpHardwareLog(wxString::Format("zpWaitCaptureState gave up after %d ms, capture state %d\n",
                                           static_cast<int>(waited.count()), busy));
            break;
        }
        if (meanwhile)
            meanwhile();
        // Looked at again shortly: the end of the exposure is seen within a few milliseconds,
        // and a wait that lets the window answer (LXWindowWaits) gives it its turns meanwhile.
        constexpr int kLookAgainMs = 10;
        zpWaitMs(kLookAgainMs);
    }
    return 0;
}

int zpSizeLive(LXcaptureSettings& settings)
{
    LXCameraTable& t = zpTable();
    const int index = RequestIndex(settings);
    if (LXCheckCameraIndex(index) != 0 || !t.libraryOpen)
        return 0;
    const CameraRecord& r = t.records[index];
    zpCaptureRequest request{};
    request.kind = kZpdevKindLive;
    request.flags = kZpdevFlagLiveFocus;
    request.binX = settings.m_binX;
    request.binY = settings.m_binY;
    request.iso = zpLibraryIso(r, settings.m_iso);
    std::uint32_t size = 0;
    t.currentHandle = static_cast<std::uint32_t>(r.deviceHandle);
    if (ZpdevFrameSize(r.deviceHandle, &request, &size) != kZpdevOk)
        return 0;
    return static_cast<int>(size);
}

int zpLiveFocus(LXcaptureSettings& settings)
{
    if (const int rc = LXCheckCameraIndex(RequestIndex(settings)))
        return rc;
    if (!zpTable().libraryOpen)
        return 0;
    return zpStartLiveFocus(settings);
}

int zpStartLiveFocus(LXcaptureSettings& settings)
{
    LXCameraTable& t = zpTable();
    LXApp& app = wxGetApp();
    LXimage* frame = settings.m_frame;
    const int index = settings.m_camera;
    if (index < 0 || index > 1 || t.records[index].deviceHandle == kCameraNoDevice)
        return 10;
    if (frame == nullptr || frame->m_pixels == nullptr || frame->m_pixelBytes <= 0)
        return kZpdevInvalidParameters;
    const CameraRecord& r = t.records[index];
    const std::int32_t bytes = frame->m_pixelBytes;  // one live buffer; the frame holds three

    zpCaptureRequest request{};
    request.kind = kZpdevKindLive;
    request.flags = kZpdevFlagLiveFocus;
    request.binX = settings.m_binX;
    request.binY = settings.m_binY;
    request.iso = zpLibraryIso(r, settings.m_iso);
    request.liveValue = settings.m_liveValue;
    std::uint8_t* base = frame->m_pixels;
    request.liveBuffer0 = reinterpret_cast<std::uint16_t*>(base);
    request.liveBuffer1 = reinterpret_cast<std::uint16_t*>(base + bytes);
    request.liveBuffer2 = reinterpret_cast<std::uint16_t*>(base + 2 * static_cast<std::int64_t>(bytes));
    if (settings.m_shutterMs != 0) {
        if (r.flagInterline)
            request.shutterMs = settings.m_shutterMs;
        else
            request.liveShutterMs = settings.m_shutterMs;
    }
    zpLiveContext context{bytes, 0, &request, &settings};
    zpCompletion completion{};
    completion.callback = zpLiveFocusCallback;
    completion.user = &context;

    const int handle = r.deviceHandle;
    t.currentHandle = static_cast<std::uint32_t>(handle);
    const int rc = ZpdevCaptureImage(handle, &request, &completion);
    if (rc != kZpdevOk)
        return rc;
    while (app.m_livePreview) {
        zpWaitMs(100);
        YieldToGui();
    }
    // Request, completion and context live on this stack: live focus is always ended on the
    // handle it was started on, even when that device is no longer the current one.
    ZpdevCancelLiveFocus(handle);
    zpWaitMs(200);
    while (app.m_liveStopping) {
        zpWaitMs(100);
        YieldToGui();
    }
    return settings.m_result != 0 ? settings.m_result : 0;
}

void zpLiveFocusCallback(int result, void* user)
{
    auto* context = static_cast<zpLiveContext*>(user);
    LXcaptureSettings& settings = *context->settings;
    LXApp& app = wxGetApp();
    // Cancelled while a stop was asked for: the stop has succeeded.
    const bool stopped = result == kZpdevLiveCancelled && app.m_liveStopping;
    if (stopped)
        result = 0;
    if (result != 0 || stopped) {
        // The result is stored before the flags fall, so that the GUI thread sees it once they do.
        if (result != 0)
            settings.m_result = static_cast<std::int16_t>(result);
        app.m_liveStopping = 0;
        app.m_livePreview = 0;
        return;
    }
    const zpCaptureRequest& request = *context->request;
    if (request.liveValid == 0) {
        settings.m_result = 26;
        return;
    }
    std::atomic_ref<std::int16_t>(settings.m_liveIndex).store(request.liveIndex);
    if (app.m_livePreview)
        app.OnCameraNotification(LXId::kLiveFrame, 0);
}

void zpNotificationCallback(int arrived, int handle)
{
    zpWaitMs(100);
    // The record work of a removal is done on the GUI thread (zpRemoveDevice), which the
    // main window runs first on 10150.
    if (arrived != 0)
        wxGetApp().OnCameraNotification(LXId::kCameraArrived, 0);
    else
        wxGetApp().OnCameraNotification(LXId::kCameraRemoved, handle);
    zpWaitMs(500);
}

// ---- Texts -----------------------------------------------------------------------------------

void zpResultText(int code, wxString& out)
{
    static const char* const kTexts[] = {
        "Success",
        "Timeout",
        "Camera not attached",
        "Invalid parameters",
        "System error",
        "Buffer too small",
        "Double exposure",
        "Cancelled",
        "Device not found",
        "Hardware failure",
        "Device not open",
        "Device already open",
        "Cannot open device",
        "Device in use",
        "Insufficient memory. Check versions",
        "Insufficient resources",
        "Invalid device handle",
        "Device not initialized",
        "Library not initialized",
        "Shutter Error",
        "Device not supported",
        "Camera not supported",
        "Transfer error",
        "Camera not initialized",
        "Camera not supported",
        "Live focus cancelled",
        "Live focus buffer error",
        "Parameter file not found",
        "Parameter file read error",
        "Binary parameter file write error",
        "Parameter data check error",
        "Parameter data error",
        "Camera type error",
        "Dark file not found",
        "Gain file not found",
        "Dark file read error",
        "Gain file read error",
        "Not enough memory",
        "Fatal adaptive dark error",
    };
    if (code >= 0 && code < static_cast<int>(std::size(kTexts)))
        out = kTexts[code];
}

void zpParamStatusText(int code, wxString& out)
{
    out = "Undefined";
    if (code == 0) {
        out = "Success";
        return;
    }
    if (code < 100) {
        if (zpTable().libraryOpen)
            zpResultText(code, out);
        else if (code == 38)
            out = "Fatal adaptive dark error";
        return;
    }
    static const char* const kFileTexts[] = {
        "Parameter file not found",   "Parameter file read error", "Binary parameter file write error",
        "Parameter data check error", "Parameter data error",      "Camera type error",
        "Dark file not found",        "Gain file not found",       "Dark file read error",
        "Gain file read error",       "Not enough memory",
    };
    if (code == 100)
        out = "Device unassigned";
    else if (code >= 102 && code <= 112)
        out = kFileTexts[code - 102];
}

wxString zpParamStatusText(int code)
{
    wxString text;
    zpParamStatusText(code, text);
    return text;
}
