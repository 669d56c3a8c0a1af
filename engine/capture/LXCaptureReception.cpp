// The camera-back captures: queueing a capture, and the reception of every frame the camera
// delivers, for the window that receives them (see capture/LXCaptureReception.h).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/capture/LXCaptureSession.h"
#include "ground/records/LXDates.h"
#include "engine/app/LXLogs.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureDarkContext.h"
#include "engine/capture/LXCaptureMetadata.h"
#include "engine/capture/LXCaptureReception.h"
#include "engine/capture/LXCaptureRun.h"
#include "engine/capture/LXQuickPreview.h"
#include "engine/capture/LXQuickPreviewThread.h"
#include "engine/capture/LXSaving.h"
#include "engine/capture/LXSavingJob.h"
#include "engine/devices/LXWindowWaits.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXBeep.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXAdaptiveDark.h"
#include "formats/processing/LXDarkFrameIO.h"
#include "formats/processing/LXDarkSelect.h"
#include "formats/processing/LXFlatCheck.h"
#include "formats/processing/LXPictureProcessing.h"
#include "formats/processing/LXRowClamp.h"
#include "formats/processing/LXSampleCheck.h"

namespace {


bool SerialOrTrigger(const LXApp& app)
{
    return app.m_shutterCom >= 0 || app.m_triggerCount > 0;
}

bool TripleShotRun(const LXApp& app)
{
    return LXSession().runState.tripleShot != 0 && app.m_useNShotTable != 0;
}

// A flat-field calibration capture that cannot make a gain map (a black frame, an overexposed
// one) ends the calibration before its dark frame or anything else is written: the frame is
// received as an ordinary capture, the gain file in force stays in force, and the user is told
// why once the reception is over. True when the calibration was ended.
bool EndUnfitFlatCalibration(LXApp& app, LXCaptureReceiver& window, const LXimage* frame, int black)
{
    const std::uint16_t* samples = frame != nullptr && frame->m_bytesPerSample == 2 ? frame->Samples16() : nullptr;
    const std::size_t width = samples != nullptr ? static_cast<std::size_t>(std::max<int>(frame->m_width, 0)) : 0;
    const std::size_t height = samples != nullptr ? static_cast<std::size_t>(std::max<int>(frame->m_height, 0)) : 0;
    const LXFlatCheck check = LXCheckFlatField(samples, width, height, black);
    if (check.fit)
        return false;
    app.m_calibrationCapture = 0;
    app.dynamicDark = LXSession().runState.dynamicDarkSaved;
    app.WriteHardwareLog(wxString::Format("Flat field capture refused (level %.0f, %zu of %zu samples saturated): no "
                                          "calibration file written\n",
                                          check.level, check.saturated, check.samples));
    window.Status(7, "Flat field refused: no calibration file written");
    const wxString text = "No flat field calibration file was made from this capture.\n\n" + check.reason +
                          "\n\nThe calibration in use stays as it was; the capture is saved as an ordinary "
                          "picture.\nChoose \"Capture Flat Field Calibration Image\" to try again.";
    window.ShowMessageLater(text, "Flat Field Calibration", wxOK | wxICON_EXCLAMATION | wxCENTRE);
    return true;
}

// A capture number not held by any capture of the list (1 to 32,767).
std::int16_t NextCaptureNumber(LXApp& app)
{
    static std::int16_t last = 0;
    for (int tries = 0; tries < 32767; ++tries) {
        last = static_cast<std::int16_t>(last >= 32767 ? 1 : last + 1);
        bool used = false;
        if (app.m_captures)
            for (const LXcapture& c : *app.m_captures)
                used = used || c.m_settings.m_captureNumber == last;
        if (!used)
            return last;
    }
    return last;
}

// Whether the library has delivered the capture's frame (written on the library's thread).
bool Arrived(LXcapture& capture)
{
    return std::atomic_ref<std::int16_t>(capture.m_settings.m_received).load() != 0;
}

// Whether a capture may leave the list: its frame has not arrived and the library no longer
// holds its settings (its camera has no outstanding capture).
bool MayDrop(LXcapture& capture)
{
    if (Arrived(capture))
        return false;
    int index = capture.m_settings.m_camera;
    if (index == 0)
        index = zpCurrentDevice();
    CameraRecord* record = zpDeviceRecord(index);
    return record == nullptr || LXRecordCaptureQueued(*record).load() == 0 ||
           record->deviceHandle == kCameraNoDevice;
}

// Empties the capture list except for the captures that may not leave it and for keep.
void DropCaptures(LXApp& app, const LXcapture* keep)
{
    if (!app.m_captures)
        return;
    for (auto it = app.m_captures->begin(); it != app.m_captures->end();) {
        if (&*it != keep && MayDrop(*it))
            it = app.m_captures->erase(it);
        else
            ++it;
    }
}

// The exposure of the N-shot shot being queued (LXNShotShotExposure), 0 outside one.
int g_shotExposureMs = 0;

// While a single capture or an N-shot shot that the camera back releases itself is queued: an
// interline back without a serial shutter or trigger box then times it at the capture bar's
// shutter time, or at the shot's (the settings' shutterMs), instead of at an exposure of its own
// choosing.
class ReleasingSingleCapture {
public:
    ReleasingSingleCapture(LXApp& app, bool released)
        : m_app(app), m_before(LXSession().runState.releasing)
    {
        if (released && (app.m_useNShotTable == 0 || g_shotExposureMs > 0) && app.m_calibrationCapture == 0)
            LXSession().runState.releasing = 1;
    }
    ~ReleasingSingleCapture() { LXSession().runState.releasing = m_before; }
    ReleasingSingleCapture(const ReleasingSingleCapture&) = delete;
    ReleasingSingleCapture& operator=(const ReleasingSingleCapture&) = delete;

private:
    LXApp& m_app;
    std::uint8_t m_before;
};

// Fills a new capture's settings from the camera and the preferences (queueing step 4).
void FillCaptureSettings(LXApp& app, LXcaptureSettings& s, const CameraDevices& devices, const CameraRecord& record,
                         const PMTRS_STX& params, std::uint8_t adaptiveDark)
{
    s.m_received = 0;
    s.m_camera = devices.current;
    s.m_iso = params.siCameraIso;
    s.m_binX = static_cast<std::int16_t>(std::max<int>(params.siCameraHbin, 1));
    s.m_binY = static_cast<std::int16_t>(std::max<int>(params.siCameraVbin, 1));
    s.m_captureNumber = NextCaptureNumber(app);
    // The "K4" back is always read out whole: its correction cuts the active area out of the
    // full readout by the notes and evens its two taps from their masked columns, and its quick
    // preview places the area the same way, whichever dark the back is corrected with.
    s.m_adaptiveDark = adaptiveDark != 0 || zpRecordSensorCode(record) == "K4" ? 1 : 0;
    s.m_altDarkMode = app.clampOnCapture != 0 ? 1 : 0;
    s.m_shutterMs = g_shotExposureMs > 0
                        ? g_shotExposureMs
                        : static_cast<std::int32_t>(app.ShutterSpeedMs(static_cast<std::uint32_t>(app.m_speedCode)));
    s.m_timedShutter = record.flagInterline != 0 && !SerialOrTrigger(app) ? 1 : 0;
    if (app.m_diagnosticBits != 0) {
        // A ".zep" capture is the frame as read: no full readout for darks or clamping.
        s.m_adaptiveDark = 0;
        s.m_altDarkMode = 0;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Queueing

LXNShotShotExposure::LXNShotShotExposure(int ms)
{
    g_shotExposureMs = std::max(ms, 0);
}

LXNShotShotExposure::~LXNShotShotExposure()
{
    g_shotExposureMs = 0;
}

int LXQueueCameraCapture(bool autoShutter, const std::function<void(std::uint32_t)>& armShutter)
{
    LXApp& app = wxGetApp();
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    if (const int rc = zpGetDeviceRecords(&devices, &record, &params, false);
        rc != 0 || devices == nullptr || record == nullptr)
        return rc != 0 ? rc : -1;
    if (params == nullptr) {
        LXMessageBox("Paramters not defined", "Queuing capture", kLXInfoBox);
        return -1;
    }
    LXcapture* capture = app.NewCapture();
    if (capture == nullptr)
        return -1;
    FillCaptureSettings(app, capture->m_settings, *devices, *record, *params, app.dynamicDark);
    const ReleasingSingleCapture releasing(app, autoShutter);
    if (const int rc = zpCapture(capture->m_settings, autoShutter); rc != 0) {
        app.RemoveCapture(capture);
        LXMessageBox(zpParamStatusText(rc), "Error queuing capture", kLXInfoBox);
        return rc;
    }
    if (armShutter)
        armShutter(static_cast<std::uint32_t>(app.m_speedCode));
    return 0;
}

void LXCancelQueuedCaptures()
{
    zpCancelIo();
    DropCaptures(wxGetApp(), nullptr);
}

bool LXCameraCaptureOnItsWay()
{
    LXApp& app = wxGetApp();
    if (app.m_captures)
        for (LXcapture& c : *app.m_captures)
            if (Arrived(c))
                return true;
    return zpCaptureInFlight();
}

bool LXReleasedByShutter()
{
    return SerialOrTrigger(wxGetApp());
}

wxString LXLowDiskText(double freeGiB)
{
    return wxString::Format("Free disk space remaining - %8.3f GB      ", freeGiB);
}

// ---------------------------------------------------------------------------------------------
// Reception

namespace {

// Re-queues at once after a frame arrived (reception step 15).
void RequeueAfterArrival(LXCaptureReceiver& window, LXCaptureRun& run, LXApp& app)
{
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    if (zpGetDeviceRecords(&devices, &record, &params, false) != 0 || params == nullptr)
        return;
    LXcapture* next = app.NewCapture();
    if (next == nullptr)
        return;
    const std::uint8_t adaptive =
        app.m_calibrationCapture ? LXSession().runState.dynamicDarkSaved : app.dynamicDark;
    FillCaptureSettings(app, next->m_settings, *devices, *record, *params, adaptive);
    // A capture press that waited for this frame is released now, with the panels as a press
    // leaves them, when the camera releases itself (through a shutter or a trigger the window
    // takes the press again once this reception is over). A close under way takes no more.
    const bool release = run.waitingPresses > 0 && !app.m_useNShotTable && !app.m_calibrationCapture &&
                         !SerialOrTrigger(app) && !app.m_quitting;
    if (release) {
        // The panels' bridges take their time: the window answers meanwhile (its paints, timers
        // and the window manager; no input, so no press or command starts inside the reception).
        const LXWindowWaits answering(LXWaitAnswers::Window);
        app.PanelGpioStep(0);
    }
    const ReleasingSingleCapture releasing(app, release);
    if (zpCapture(next->m_settings, release) != 0) {
        // The list is emptied; the capture being received stays for the steps that follow.
        app.RemoveCapture(next);
        DropCaptures(app, run.capture);
        if (run.waitingPresses > 0)
            window.Status(7, wxString::Format("%d waiting captures not taken", run.waitingPresses));
        run.waitingPresses = 0;
        run.releasedCapture = false;
        return;
    }
    {
        const LXWindowWaits answering(LXWaitAnswers::Window);
        app.ArmSerialShutter(static_cast<std::uint32_t>(app.m_speedCode));
    }
    run.releasedCapture = release;
    if (release) {
        --run.waitingPresses;
        window.Status(7, wxString::Format("Capture Queued (%d waiting)", run.waitingPresses));
    } else {
        window.Status(7, "Capture Queued");
    }
}

// Whether a picture record is (still) in the open-picture list.
bool PictureListed(LXApp& app, const LXpicture* picture)
{
    if (picture == nullptr || !app.m_pictures)
        return false;
    for (const LXpicture& p : *app.m_pictures)
        if (&p == picture)
            return true;
    return false;
}

// The frame goes back to its listed picture: it stays open in memory, unsaved.
void KeepFrameWithPicture(LXpicture* listed, std::unique_ptr<LXimage>& frame)
{
    if (listed == nullptr || !frame)
        return;
    delete listed->m_frameImage;
    listed->m_frameImage = frame.release();
}

// Pushes the job of the picture just listed; false (the job returned in job) when no saving
// thread can take it.
bool PushCaptureJob(LXCaptureRun& run, LXApp& app, std::unique_ptr<LXSavingJob>& job)
{
    if (!app.m_savingRunning)
        LXStartSavingThread(run);
    if (!app.m_savingRunning)
        return false;
    if (!app.PushSavingJobWaiting(job.get(), [&app] { return app.m_savingRunning != 0; }))
        return false;
    job.release();
    app.m_savingPending = 1;
    return true;
}

// Reception steps 1 and 2: focus, beep, pending events; the lights of a capture outside an
// N-shot table.
void GreetArrival(LXCaptureReceiver& window, LXApp& app)
{
    window.FocusView();
    LXBeep(LXBeepKind::Information);
    if (wxTheApp != nullptr)
        wxTheApp->Yield(true);
    // The lights' and panels' steps wait on their bridges: the window answers meanwhile, as at
    // the press (opened after the yield, so that no turn runs inside it).
    const LXWindowWaits answering(LXWaitAnswers::Window);
    if (!app.m_useNShotTable) {
        if (app.m_viewingLightAfterCapture)
            app.m_viewingLightOn = 1;
        if (app.m_viewingLightOn)
            app.ViewingLights(1);
        app.PanelGpioStep(1);
    }
}

// Step 7: the capture the frame belongs to, the one of the number the library reported (null:
// none arrived).
LXcapture* ArrivedCapture(LXApp& app, int captureNumber)
{
    if (app.m_captures)
        for (LXcapture& c : *app.m_captures)
            if (c.m_settings.m_captureNumber == captureNumber && Arrived(c))
                return &c;
    return nullptr;
}

// Steps 9, 11 and 12: the capture's binning (below 1 is 1), the camera's gain file, and the
// camera takes this capture's exposure, ISO and binning.
void TakeCaptureSettings(LXApp& app, LXcaptureSettings& settings, CameraRecord& record, PMTRS_STX& params)
{
    settings.m_binX = std::max<std::int16_t>(+settings.m_binX, 1);  // a copy: the record is packed
    settings.m_binY = std::max<std::int16_t>(+settings.m_binY, 1);
    wxString gainPath;
    if (LXBuildGainFileName(gainPath) && wxFileName::FileExists(gainPath))
        LXStoreNarrow(params.achFileCorGain, wxFileName(gainPath).GetFullName());
    LXRecordExposure(record).store(settings.m_exposure);
    app.m_lastExposure = settings.m_exposure;
    params.siCameraIso = settings.m_iso;
    params.siCameraHbin = static_cast<std::uint8_t>(settings.m_binX);
    params.siCameraVbin = static_cast<std::uint8_t>(settings.m_binY);
}

// Steps 13 and 14: calibration (a flat-field capture is checked before its dark is captured), the
// standard dark when it is missing, and the adaptive dark signature.
void PrepareDarks(LXApp& app, LXCaptureReceiver& window, const LXcaptureSettings& settings, CameraRecord& record,
                  PMTRS_STX& params)
{
    if (app.m_calibrationCapture)
        EndUnfitFlatCalibration(app, window, settings.m_frame, params.siLit4095LvlDark);
    if (!app.dynamicDark && !app.m_calibrationCapture) {
        // The standard dark follows the capture's binning and ISO; that there is none is said
        // once, in the status line.
        static wxString told;
        CaptureDarkContext dark(app, record, params);
        const wxString none = LXChooseCaptureDark(dark.ctx);
        if (!none.empty() && none != told) {
            window.Status(7, none);
            app.WriteHardwareLog(none + "\n");
        }
        told = none;
    }
    if ((app.autoDark != 0 && !app.dynamicDark) || app.m_calibrationCapture) {
        CaptureDarkContext dark(app, record, params);
        wxString name;
        const bool found = FindLatestDarkFile(dark.ctx, name, true);
        if (!found || app.m_calibrationCapture)
            window.CaptureDark();
    }
    if (app.dynamicDark) {
        // The signature is loaded again only when it changed; a missing one is told once.
        static wxString loadedSignature, missingSignature;
        CaptureDarkContext dark(app, record, params);
        dark.settings.dynamicDarkName = loadedSignature;
        const wxString signature = LXFolderWithSeparator(dark.camera.paramFolder) +
                                   LXDarkSignatureName(dark.camera.serial, params.siCameraHbin, params.siCameraIso);
        const bool exists = wxFileName::FileExists(signature);
        // Without a signature the captures are corrected with the standard dark (their
        // records say so, and the saving takes that road) until one is captured.
        params.darkDynamic = exists ? 1 : 0;
        if (exists || signature != missingSignature) {
            SelectDynamicDark(dark.ctx, false);
            loadedSignature = dark.settings.dynamicDarkName;
            missingSignature = exists ? wxString() : signature;
        }
    }
    params.darkClamping = 0;
}

// Steps 16 to 18: the capture is described and named; a named one gets its flats (and its raw
// dump when asked for). True when named.
bool DescribeAndName(LXApp& app, LXCaptureReceiver& window, LXCaptureRun& run)
{
    LXCaptureDescription description;
    description.nshotStepCount = run.step.stepCount;
    window.DescribeFromBar(description);
    LXDescribeCapture(run.capture, description);
    LXNameCapture(run);
    if (run.named) {
        LXAssignCaptureFlats(run.capture);
        if (app.saveRawOnCapture)
            LXDumpRawCapture(run.capture);
    }
    return run.named;
}

// Step 19 of a Triple-Shot shot: its quick correction joins the run's picture, which the first
// shot lists; the third shot saves the combined picture and ends the run. The listed picture.
LXpicture* ReceiveTripleShot(LXApp& app, LXCaptureReceiver& window, LXCaptureRun& run)
{
    LXcapture* capture = run.capture;
    LXQuickPreviewTripleShot(run);
    if (!PictureListed(app, run.listed))
        run.listed = nullptr;
    LXpicture* listed = nullptr;
    if (run.step.stepCount <= 1 || run.listed == nullptr) {
        // The first shot's picture is the one that stays listed.
        std::unique_ptr<LXimage> frame(capture->m_settings.m_frame);
        capture->m_settings.m_frame = nullptr;
        capture->m_picture.m_frameImage = nullptr;
        app.AppendPicture(capture->m_picture, capture->m_settings.m_captureNumber);
        listed = app.GetPicture(app.m_currentPicture);
        run.listed = listed;
        KeepFrameWithPicture(listed, frame);
    } else {
        listed = run.listed;
        capture->m_picture.m_frameImage = nullptr;
        app.RemoveCapture(capture);
    }
    run.capture = nullptr;
    run.settings = nullptr;
    if (run.step.stepCount >= 3) {
        LXSaveTripleShotOfRun(run);
        window.EndRunIfComplete();
        LXSession().runState.nshotActive = 0;
        window.EnableMenus();
    }
    return listed;
}

// The frame of a listed and named picture goes to the saving thread (the status line says
// whether it went); a frame no thread takes stays with its picture. The saving thread changes the
// frame only once the capture's preview (when there is one) has read it. True when it went.
bool HandOffToSaving(LXApp& app, LXCaptureReceiver& window, LXCaptureRun& run, LXpicture* listed,
                     std::unique_ptr<LXimage>& frame, LXQuickPreviewWork* preview)
{
    const auto [camRecord, camParams] = app.GetCurrentCamera();
    if (camRecord == nullptr || camParams == nullptr) {
        KeepFrameWithPicture(listed, frame);
        window.Status(7, "Capture to thread");
        return false;
    }
    app.m_pushingJob = 1;
    LXStoreNarrow(frame->m_name, LXLoadNarrow(camRecord->paramFolder));
    if (listed->m_header.m_params != nullptr)
        std::memcpy(listed->m_header.m_params->achFileCorDark, camParams->achFileCorDark,
                    sizeof camParams->achFileCorDark);
    auto job = std::make_unique<LXSavingJob>();
    job->picture.CopyFrom(*listed);
    if (listed->m_header.m_params != nullptr)
        job->params = *listed->m_header.m_params;
    LXimage::Swap(job->image, *frame);
    if (preview != nullptr)
        job->frameRead = preview->FrameRead();
    const bool pushed = PushCaptureJob(run, app, job);
    app.m_pushingJob = 0;
    if (pushed) {
        ++run.jobsUnreported;
        window.Status(7, "Capture to thread");
    } else {
        LXimage::Swap(job->image, *frame);
        // The frame stays here: the preview reads it now, before the job that waits for that goes.
        if (preview != nullptr)
            LXSubtractQuickPreview(*preview);
        frame->m_name[0] = 0;
        KeepFrameWithPicture(listed, frame);
        window.Status(7, "Capture not saved");
    }
    return pushed;
}

// Step 19 of a single capture or an N-shot shot: the quick preview (a preview that fails has told
// the user; the frame is kept all the same), the picture listed and its frame handed to the saving
// thread. False when the list was locked: the capture then waits in the capture list with its
// frame, and nothing is listed. The preview's first half (what it changes of the frame and the
// record) is done before the picture is listed; the rest, the dark subtraction of the frame
// included, is the preview thread's, which shows the listed picture once the preview is made
// (shownLater), so that the window's thread is free meanwhile.
bool ReceiveSingleShot(LXApp& app, LXCaptureReceiver& window, LXCaptureRun& run, bool named, LXpicture*& listed,
                       bool& shownLater)
{
    LXcapture* capture = run.capture;
    shownLater = false;
    std::unique_ptr<LXQuickPreviewWork> preview = LXPrepareQuickPreview(capture);
    std::unique_ptr<LXimage> frame(capture->m_settings.m_frame);
    capture->m_settings.m_frame = nullptr;
    capture->m_picture.m_frameImage = nullptr;
    // Listing the picture removes the capture (and its settings) from the capture list.
    const int before = app.PictureCount();
    app.AddPicture(capture->m_picture, capture->m_settings.m_captureNumber);
    run.capture = nullptr;
    run.settings = nullptr;
    if (app.PictureCount() == before) {
        // The list is being changed (an operation this reception was yielded into): the
        // capture keeps its frame and waits in the capture list.
        capture->m_settings.m_frame = frame.release();
        capture->m_picture.m_frameImage = capture->m_settings.m_frame;
        window.Status(7, "Capture not saved");
        LogDiagnostic("Capture reception: the picture list was locked; the capture stays in memory");
        return false;
    }
    listed = app.GetPicture(app.m_currentPicture);
    run.listed = listed;
    bool toSaving = false;
    if (named) {
        toSaving = HandOffToSaving(app, window, run, listed, frame, preview.get());
    } else {
        KeepFrameWithPicture(listed, frame);
        window.Status(7, "Capture not saved");
    }
    if (preview) {
        // A frame that stays with its picture is read now: the picture may be closed (and its
        // frame freed) at any time. One the saving thread took is read on the preview thread.
        if (!toSaving)
            LXSubtractQuickPreview(*preview);
        if (listed != nullptr) {
            preview->listed = listed;
            LXQueueQuickPreview(std::move(preview));
            shownLater = true;
        }
    }
    return true;
}

// Step 20: a memory box when too little is left for another frame of frameBytes.
void CheckMemory(std::int64_t frameBytes)
{
    const std::uint64_t available = LXFreeMemoryBytes();
    const std::uint64_t required = static_cast<std::uint64_t>(std::max<std::int64_t>(frameBytes, 0)) + 2000000u;
    if (required <= available)
        return;
    wxString text = "Not enough memory.\n\n";
    text += wxString::Format("Memory available: %16.8f\n", static_cast<double>(available / 1048576u));
    text += wxString::Format("Memory required:  %16.8f", static_cast<double>(required / 1048576u));
    text += "\n\n";
    text += "Available memory is very low.\n";
    text += "There may not be enough available RAM to capture another image.\n";
    text += "More RAM may become available after current processing is complete.\n";
    text += "Please wait for processing to complete before capturing another image.\n";
    LXMessageBox(text, "Memory error", wxOK | wxCENTRE);
}

// Step 21: the low-disk warning. It does not wait for an answer: the next F8, and a close, go
// on while it is shown (a second warning updates the first).
void CheckDisk(LXApp& app, LXCaptureReceiver& window)
{
    if (app.m_workingFolder.empty() || !app.m_diskSpaceWarning)
        return;
    const double freeGiB = static_cast<double>(LXFreeDiskBytes(app.m_workingFolder)) / 1073741824.0;
    if (app.m_diskSpaceThresholdGB > freeGiB)
        window.ShowNotice(LXLowDiskText(freeGiB), kLXLowDiskCaption);
}

}  // namespace

LXAfterReception LXReceiveCapture(int captureNumber, LXCaptureReceiver& window, LXCaptureRun& run)
{
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    GreetArrival(window, app);

    // 3. The camera.
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    if (zpGetDeviceRecords(&devices, &record, &params, false) != 0 || devices == nullptr || record == nullptr ||
        params == nullptr)
        return LXAfterReception::Nothing;

    // 4.-6.
    window.Status(7, "Capture Received");
    if (app.m_developRunning)
        window.Status(8, "Processing Paused");
    window.StartCaptureTimer();

    run.capture = ArrivedCapture(app, captureNumber);
    run.settings = nullptr;

    // 10. Frame size for the memory check (without a capture: the camera's working binning).
    std::int64_t frameBytes = 0;
    const bool triple = TripleShotRun(app);
    if (run.capture == nullptr) {
        window.Status(7, wxString());
        const int bx = std::max<int>(params->siCameraHbin, 1), by = std::max<int>(params->siCameraVbin, 1);
        frameBytes = static_cast<std::int64_t>(record->width / bx) * (record->height / by) * 2;
    } else {
        LXcaptureSettings& settings = run.capture->m_settings;
        run.settings = &settings;
        run.capture->m_picture.m_frameImage = settings.m_frame;
        TakeCaptureSettings(app, settings, *record, *params);
        frameBytes = static_cast<std::int64_t>(record->width / settings.m_binX) * (record->height / settings.m_binY) * 2;
        if (triple)
            frameBytes *= 3;
        PrepareDarks(app, window, settings, *record, *params);
    }

    // 15. The camera exposes again before anything is done with this frame, unless the N-shot
    // runner queues each shot of its run itself.
    if (!(app.m_useNShotTable && run.step.stepCount != 0 && !SerialOrTrigger(app)))
        RequeueAfterArrival(window, run, app);

    if (run.capture != nullptr) {
        const bool named = DescribeAndName(app, window, run);
        LXpicture* listed = nullptr;
        bool shownLater = false;
        if (triple)
            listed = ReceiveTripleShot(app, window, run);
        else if (!ReceiveSingleShot(app, window, run, named, listed, shownLater))
            return LXAfterReception::Nothing;
        if (!shownLater)
            window.ShowReceived(listed);
    }

    CheckMemory(frameBytes);
    CheckDisk(app, window);

    // 22.-23.
    runState.shotLighting.clear();
    runState.shotPanelCodes.clear();
    if (runState.nshotStop)
        return LXAfterReception::EndNShotCapture;
    if (app.m_useNShotTable && devices->count == 1 && !app.m_liveStopping && !app.m_calibrationCapture &&
        !window.ShutterToggleOn())
        return LXAfterReception::NextNShotStep;
    return LXAfterReception::Nothing;
}
