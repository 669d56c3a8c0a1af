// The live preview of the main window: the live command for both camera kinds, camera-back live
// focus (which keeps LiveFocus on the call stack until it ends), the hand-over of each live frame
// and the end of a live view.
//
// Camera-back live frames are 12-bit samples in 16-bit words, the form the live renders read.
// The library writes them into three buffers of one frame each, one after another, and says
// which is newest; the view draws that one.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include <wx/app.h>
#include <wx/utils.h>

#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/app/LXHandlerYield.h"
#include "ground/records/LXDates.h"
#include "engine/capture/CameraRecord.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureMetadata.h"
#include "engine/capture/LXPressWait.h"
#include "ground/records/PMTRS_STX.h"
#include "ui/frame/LXCaptureBarCalls.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXlutBlock.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

constexpr int kQuitCommand = LXId::kQuit;
constexpr int kLiveFocusCommand = LXId::kLiveFocus;

// The live frame image for three frames of width x height 16-bit samples; the library's frame
// size (bytes) is the stride between them when it is the larger. False when the buffer cannot
// be had.
bool SetupLiveFrames(LXimage& image, int width, int height, int bytes)
{
    const std::int64_t need = static_cast<std::int64_t>(width) * height * 2;
    const std::int64_t stride = std::max<std::int64_t>(need, bytes);
    image.Clear();
    image.m_samplesPerPixel = 1;
    image.m_bits = 16;
    image.m_bytesPerSample = 2;
    image.m_plane = 0;
    image.m_width = static_cast<std::int16_t>(width);
    image.m_height = static_cast<std::int16_t>(height);
    image.m_cropX = 0;
    image.m_cropY = 0;
    image.m_cropWidth = static_cast<std::int16_t>(width);
    image.m_cropHeight = static_cast<std::int16_t>(height);
    image.m_visX0 = 0;
    image.m_visY0 = 0;
    image.m_visX1 = static_cast<std::int16_t>(width - 1);
    image.m_visY1 = static_cast<std::int16_t>(height - 1);
    image.m_step = 1;
    image.m_zoom = 1;
    image.m_frameCount = 0;
    if (stride <= 0 || stride > INT32_MAX / 3)
        return false;
    image.m_pixels = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(stride) * 3]();
    if (image.m_pixels == nullptr)
        return false;
    image.m_pixelBytes = static_cast<std::int32_t>(stride);
    return true;
}

// The header the view draws the live frame with: one 16-bit grey sample a pixel, no parameter
// record, the camera's names, crop and resolution (the live readout is binned alike on both
// axes).
void SetupLivePicture(LXpicture& picture, const CameraRecord& record, const PMTRS_STX& params, int width,
                      int height, int binning)
{
    picture.Reset();
    LXStoreNarrow(picture.m_extension, "dng");
    LXheader& h = picture.m_header;
    h.Init(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height));
    h.m_kind = 1;
    h.m_planar = 1;
    h.m_samplesPerPixel = 1;
    h.m_bitsPerPixel = 16;
    h.m_bytesPerSample = 2;
    h.m_compression = 1;
    h.m_orientation = params.siDevelopFlip;
    const LXApp& app = wxGetApp();
    std::memset(h.m_make, 0, sizeof h.m_make);
    std::memcpy(h.m_make, record.make, std::min(sizeof h.m_make - 1, sizeof record.make));
    LXStoreNarrow(h.m_model, LXLoadNarrow(record.model) + " SN:" + LXLoadNarrow(record.serial));
    LXStoreNarrow(h.m_software, sizeof h.m_software, app.m_exeName.Left(31));
    LXassignModel(h);
    h.m_imageBytes = width * height * 2;
    LXFreeParams(h.m_params);
    h.m_params = nullptr;
    h.m_hasParams = 0;
    LXSetCropAndResolution(h, params, binning, binning);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The live command

void LXFrame::OnLivePreview(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnLivePreview", event);
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    const bool qhy = app.GetQHYCamera() != nullptr;
    // A press that cannot be carried out says why in the status line.
    auto refuse = [&app](const wxString& why) { app.ShowStatus(7, "No live preview: " + why); };
    // A start asked for while the start-up's device detection runs waits for the lens and
    // shutter, as a capture does (the camera may not even have been looked for yet).
    if (app.m_livePreview == 0 && LXHoldLiveForDevices())
        return;
    if (!qhy) {
        CameraDevices* devices = nullptr;
        CameraRecord* record = nullptr;
        PMTRS_STX* params = nullptr;
        if (const int status = zpGetDeviceRecords(&devices, &record, &params, false); status != 0) {
            refuse(LXNoCameraReason(app.m_cameraOpened != 0, status));
            return;
        }
    }
    wxMilliSleep(50);

    if (app.m_livePreview) {
        // Stop: state 7 while the live stream or live focus winds down.
        app.m_liveStopping = 1;
        SetCaptureState(7);
        if (qhy) {
            QHYStopLive();
            return;
        }
        if (m_liveFocusRunning) {
            // Live focus sees the live view cleared, cancels the library's live focus and ends
            // the live view itself once the library has let go of it.
            app.m_livePreview = 0;
            return;
        }
        // No live focus runs (it has not begun, or its frame size was 0): the stop is complete,
        // and the serial shutter goes back to captures.
        EndLiveView();
        app.m_liveStopping = 0;
        SetSerialShutterMode(1);
        ArmSerialShutter(static_cast<std::uint32_t>(app.m_speedCode));
        return;
    }

    // A run of the N-shot table owns the camera until its last shot is taken: live focus would
    // cancel the shot on its way.
    if (LXSession().Stepping() || runState.capturing != 0) {
        refuse(LXRunUnderWayReason(runState.nshotPaused != 0));
        return;
    }
    // A camera-back live focus that is still winding down takes no new start.
    if (m_liveFocusRunning) {
        refuse("the last one is still stopping");
        return;
    }
    app.m_livePreview = 1;
    app.m_liveStopping = 0;
    m_liveShown = true;
    LXHorzZeph* bar = LXCaptureBarOf(*this);
    if (!qhy && bar != nullptr)
        bar->ResetDensityPush();
    if (bar != nullptr)
        bar->UpdateCaptureButton();
    EnableTopMenus(false, false);
    LXYieldFromHandler();
    // A stop handled meanwhile has already ended the live view.
    if (!app.m_livePreview)
        return;
    StartFpsMeter();
    SetCaptureState(5);
    if (!qhy) {
        wxCommandEvent focus(wxEVT_MENU, kLiveFocusCommand);
        GetEventHandler()->AddPendingEvent(focus);
    } else if (!QHYStartLive()) {
        EndLiveView();
    }
}

void LXFrame::OnLiveFocus(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnLiveFocus", event);
    LiveFocus();
}

// ---------------------------------------------------------------------------------------------
// Camera-back live focus

void LXFrame::LiveFocus()
{
    LXApp& app = wxGetApp();
    // Live focus runs once at a time; and a live preview stopped before its live focus began has
    // nothing left to run (its stop has ended the live view).
    if (m_liveFocusRunning)
        return;
    if (!app.m_livePreview) {
        app.m_liveStopping = 0;
        return;
    }
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    if (zpGetDeviceRecords(&devices, &record, &params, false) != 0 || record == nullptr || params == nullptr)
        return;

    if (!app.m_cameraLuts)
        app.m_cameraLuts = std::make_unique<LXlutBlock>();
    BuildDevelopLuts(params, app.m_cameraLuts.get());
    std::string model;
    zpSensorCode(model);
    const bool k4 = model == "K4";

    DropQueuedCaptures();
    DisarmSerialShutter();
    SetSerialAperture(app.m_liveAperture, false);
    SetSerialShutterMode(0);

    LXcaptureSettings& live = app.m_liveSettings;
    const std::int16_t binning = std::max<std::int16_t>(+app.focusBinning, 1);
    live.m_received = 0;
    live.m_camera = zpCurrentDevice();
    live.m_iso = params->siCameraIso;
    live.m_binX = binning;
    live.m_binY = binning;
    live.m_liveValue = app.focusBuffers;
    live.m_captureNumber = 0;
    live.m_adaptiveDark = 0;
    live.m_altDarkMode = 0;
    live.m_shutterMs = app.focusIntegration;
    live.m_result = 0;

    const int size = zpSizeLive(live);
    if (size == 0) {
        // The live preview stays marked as on: the next live command stops it.
        LXMessageBox("Zero return from zpSizeLive", "Live Focus", kLXInfoBox);
        return;
    }
    const int width = (k4 ? record->largeWidth : record->width) / binning;
    const int height = (k4 ? record->largeHeight : record->height) / binning;
    if (live.m_frame == nullptr)
        live.m_frame = new LXimage(false);
    if (width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX ||
        !SetupLiveFrames(*live.m_frame, width, height, size)) {
        LXMessageBox(zpParamStatusText(37), "Error queuing focus", kLXInfoBox);
        app.m_livePreview = 0;
        app.m_liveStopping = 0;
        SetSerialShutterMode(1);
        ArmSerialShutter(static_cast<std::uint32_t>(app.m_speedCode));
        if (m_liveShown)
            EndLiveView();
        return;
    }
    SetupLivePicture(app.m_livePicture, *record, *params, width, height, binning);
    app.m_liveImage = nullptr;
    // The live view starts moving: a held live picture is let go, and the redraw countdown of
    // new develop settings starts over.
    app.m_liveCountdown = 5;
    app.m_liveHold = 0;

    m_closeAfterLive = false;
    m_liveFocusRunning = true;
    const int result = zpLiveFocus(live);
    m_liveFocusRunning = false;

    if (result != 0) {
        DropQueuedCaptures();
        LXMessageBox(zpParamStatusText(result), "Error queuing focus", kLXInfoBox);
        DisarmSerialShutter();
        SetSerialShutterMode(1);
        ArmSerialShutter(static_cast<std::uint32_t>(app.m_speedCode));
        // The library has ended live focus: the preview is off.
        app.m_livePreview = 0;
        app.m_liveStopping = 0;
    } else {
        DisarmSerialShutter();
        SetSerialAperture(app.m_apertureCode, false);
        ArmSerialShutter(static_cast<std::uint32_t>(app.m_speedCode));
        SetSerialShutterMode(1);
        app.m_livePreview = 0;
        app.m_liveStopping = 0;
    }
    if (m_liveShown)
        EndLiveView();
    // The library has let go of the live buffers.
    live.m_frame->Clear();
    live.m_frame->m_pixelBytes = 0;

    if (m_closeAfterLive) {
        // The close that arrived during live focus is carried out now, after this handler.
        m_closeAfterLive = false;
        wxCommandEvent quit(wxEVT_MENU, kQuitCommand);
        GetEventHandler()->AddPendingEvent(quit);
        return;
    }
    if (result == 0 && !k4 && app.m_noQueueAfterLive == 0)
        QueueCapture(false);
}

// ---------------------------------------------------------------------------------------------
// Live frames and the end of a live view

void LXFrame::OnLiveFrame()
{
    LXApp& app = wxGetApp();
    LXHorzZeph* bar = LXCaptureBarOf(*this);
    if (bar != nullptr && bar->m_liveButton != nullptr)
        bar->m_liveButton->Enable();
    if (!app.m_livePreview)
        return;
    // A QHYCCD frame has been copied into the worker's live image, which the view already
    // draws; a camera back's newest frame is one of the three buffers of the live settings.
    if (app.GetQHYCamera() == nullptr) {
        LXimage* frame = app.m_liveSettings.m_frame;
        if (frame == nullptr || frame->m_pixels == nullptr)
            return;
        const int index = std::atomic_ref<std::int16_t>(app.m_liveSettings.m_liveIndex).load();
        frame->m_plane = static_cast<std::int16_t>(std::clamp(index, 0, 2));
        ++frame->m_frameCount;
        app.m_liveImage = frame;
    }
    if (CaptureState() == 5)
        SetCaptureState(6);
    CountLiveFrame();
    if (m_viewWindow != nullptr)
        m_viewWindow->RefreshView();
}

void LXFrame::EndLiveView()
{
    LXApp& app = wxGetApp();
    app.m_livePreview = 0;
    app.m_liveImage = nullptr;
    m_liveShown = false;
    StopFpsMeter();
    SetCaptureState(0);
    if (LXHorzZeph* bar = LXCaptureBarOf(*this))
        bar->UpdateCaptureButton();
    EnableTopMenus(true, false);
    // The live frames were drawn into the view's images: the picture is read again.
    ShowCurrentPicture(true);
}
