// The main window's QHYCCD captures: a capture queued on the QHYCCD worker, its reception on the
// GUI thread (metadata, names, flats, the size check, the view, the open-picture list) and the
// TIFF save queued on the same worker, whose completion flattens the file and reports it.
//
// Unlike a camera back's capture, the frame is saved as it came from the camera: no saving
// thread, no dark correction, no develop step. The save task owns what it writes (a copy of the
// header and path and the frame itself), so that closing the picture, re-reading the folder or
// replacing the camera while it waits changes nothing it uses.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include <wx/debug.h>
#include <wx/log.h>

#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/app/LXLogs.h"
#include "engine/capture/LXSaving.h"
#include "engine/capture/QHYCamera.h"
#include "engine/capture/QHYCaptureData.h"
#include "formats/files/LXFlatten.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "ground/platform/LXBeep.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/viewer/lxSideWindow.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

bool CaptureListed(LXApp& app, const LXcapture* capture)
{
    if (!app.m_captures || capture == nullptr)
        return false;
    for (const LXcapture& c : *app.m_captures)
        if (&c == capture)
            return true;
    return false;
}

LXpicture* ListedPicture(LXApp& app, const LXpicture* picture, const wxString& path)
{
    if (!app.m_pictures || picture == nullptr)
        return nullptr;
    for (LXpicture& p : *app.m_pictures)
        if (&p == picture && LXLoadNarrow(p.m_path) == path)
            return &p;
    return nullptr;
}

QHYCaptureData& WorkerFor(std::unique_ptr<QHYCaptureData>& worker)
{
    if (!worker) {
        if (QHYCamera* camera = wxGetApp().GetQHYCamera())
            worker = std::make_unique<QHYCaptureData>(*camera);
        else
            worker = std::make_unique<QHYCaptureData>();
    }
    return *worker;
}

}  // namespace

bool LXFrame::QHYRequestCapture(QHYCamera& camera, std::uint32_t exposureMs)
{
    LXApp& app = wxGetApp();
    const auto [record, params] = app.GetCurrentCamera();
    wxCHECK_MSG(params != nullptr, false, "Must be available for QHY camera");
    if (!m_qhyCapture)
        m_qhyCapture = std::make_unique<QHYCaptureData>(camera);
    if (m_qhyCapture->m_live) {
        wxLogMessage("Please stop the live preview before capturing.");
        return false;
    }
    LXcapture* capture = app.NewCapture();
    wxCHECK_MSG(capture != nullptr, false, "Failed to add capture for QHY camera");
    capture->m_settings.m_iso = params->siCameraIso;
    capture->m_settings.m_exposure = static_cast<std::int32_t>(exposureMs);
    LXFrame* self = this;
    m_qhyCapture->RequestCapture(capture, [self, capture](const std::string& error) {
        if (LXMainWindowAlive(self))
            self->QHYCaptureDone(capture, error);
    });
    return true;
}

void LXFrame::QHYCaptureDone(LXcapture* capture, const std::string& error)
{
    LXApp& app = wxGetApp();
    const bool nshot = IsNShotExposure();
    if (nshot)
        EndNShotExposure();

    // Every way out before the picture is listed abandons the capture: it leaves the capture
    // list with its frame, and the run learns that no picture comes.
    struct Abandon {
        LXFrame& frame;
        LXcapture* capture;
        bool armed = true;
        ~Abandon()
        {
            if (!armed)
                return;
            LXApp& a = wxGetApp();
            if (CaptureListed(a, capture))
                a.RemoveCapture(capture);
            LXSession().run.capture = nullptr;
            LXSession().run.settings = nullptr;
            frame.EndFailedQHYShot();
        }
    } abandon{*this, capture};

    if (!error.empty() || !CaptureListed(app, capture)) {
        wxLogError("QHY capture failed: %s",
                   error.empty() ? wxString("the capture left the capture list") : wxString::FromUTF8(error));
        return;
    }

    LXSession().run.capture = capture;
    LXSession().run.settings = &capture->m_settings;
    LXpicture& picture = capture->m_picture;
    LXimage* frameImage = capture->m_settings.m_frame;
    picture.m_frameImage = frameImage;

    LXBeep(LXBeepKind::Information);
    app.ShowStatus(7, "Capture Received");
    LXHorzZeph* bar = m_horizWindow != nullptr ? m_horizWindow->CaptureBar() : nullptr;
    if (bar != nullptr)
        bar->StartTimerAfterCapture();

    SetCaptureMetadata();
    // A capture that cannot be named whole is not saved under a cut path.
    if (!CheckCapturePath() || !LXSession().run.named)
        return;
    ZephFlatten();
    if (app.saveRawOnCapture)
        DumpRawCapture();

    LXimage local(false);
    local.CopyLayout(*frameImage);
    if (local.SetupFromHeaderPlanes(picture.m_header, false, true) != 0) {
        wxLogError("Failed to allocate memory for captured image.");
        return;
    }
    const std::int32_t frameBytes = frameImage->m_pixelBytes;
    if (local.m_pixelBytes != frameBytes || frameImage->m_pixels == nullptr) {
        wxLogError("Captured image size does not match expected size (%dx%d%d vs %dx%d%d).", frameImage->m_width,
                   frameImage->m_height, frameImage->m_bits, local.m_width, local.m_height, local.m_bits);
        wxLogError("Please  try disconnecting and reconnecting the camera, and try again.");
        return;
    }
    std::memcpy(local.m_pixels, frameImage->m_pixels, static_cast<std::size_t>(frameBytes));
    std::memcpy(local.m_name, picture.m_path, std::min(sizeof local.m_name, sizeof picture.m_path));
    local.m_name[sizeof local.m_name - 1] = 0;

    try {
        picture.ShowView(local, wxGetApp().ViewImages());
    } catch (const std::exception& e) {
        wxLogError("Error processing captured image: %s", wxString::FromUTF8(e.what()));
        return;
    }

    // The frame goes to the save task rather than into the listed copy of the picture.
    std::unique_ptr<LXimage> frame(capture->m_settings.m_frame);
    capture->m_settings.m_frame = nullptr;
    picture.m_frameImage = nullptr;
    const int before = app.PictureCount();
    app.AddPicture(picture, -1);
    if (app.PictureCount() == before) {
        LogDiagnostic("QHYCCD capture: the picture list is being changed; the capture is dropped");
        return;
    }
    app.RemoveCapture(capture);
    LXSession().run.capture = nullptr;
    LXSession().run.settings = nullptr;
    LXSession().run.listed = app.GetPicture(app.m_currentPicture);
    abandon.armed = false;

    auto job = std::make_shared<QHYSaveJob>();
    job->header.CopyFrom(LXSession().run.listed->m_header);
    job->path = LXLoadNarrow(LXSession().run.listed->m_path);
    job->frame = std::move(frame);
    job->baseFolder = app.m_baseFolder;
    job->workingFolder = app.m_workingFolder;
    job->colorFolder = app.m_colorFolder;
    job->toneFolder = app.m_toneFolder;
    job->thumbSide = app.m_thumbMaxSize;
    job->previewSide = static_cast<std::int16_t>(app.m_applPane);
    job->greyView = app.m_greyView;
    job->picture = LXSession().run.listed;
    LXFrame* self = this;
    WorkerFor(m_qhyCapture).SavePicture(job, [self, job](const std::string& text) {
        if (LXMainWindowAlive(self))
            self->QHYSaveDone(job, text);
    });

    if (bar != nullptr)
        bar->UpdateFromPicture(*LXSession().run.listed);
    if (m_sideWindow != nullptr)
        m_sideWindow->RefreshThumbnails(true);
    if (m_viewWindow != nullptr)
        m_viewWindow->RefreshView();

    if (nshot) {
        if (LXSession().runState.nshotStop)
            EndNShotCapture();
        else
            RunNShotStep(true);
    }
}

void LXFrame::QHYSaveDone(const std::shared_ptr<QHYSaveJob>& job, const std::string& error)
{
    LXApp& app = wxGetApp();
    // The frame is freed on every way out: the list keeps no raw frame after the save.
    const std::unique_ptr<LXimage> frame = std::move(job->frame);

    if (!error.empty()) {
        wxLogError("Failed to save captured image: %s", wxString::FromUTF8(error));
        app.ShowStatus(7, wxString());
        CountSavedShot();
        return;
    }

    if (frame) {
        const std::optional<LXFlattenResult> result = FlattenPicture(*frame, job->header, LXFrameStatusSink(this));
        if (result && result->code != 0)
            wxLogError("Failed to create flattened file \"%s\": %s", result->fileName, result->message);
    }
    // What the save and the flattening recorded reaches the listed picture, when it is still open.
    if (LXpicture* listed = ListedPicture(app, job->picture, job->path)) {
        listed->m_header.m_shotTime = job->header.m_shotTime;
        std::memcpy(listed->m_header.m_exif.m_exifDateTimeDigitized, job->header.m_exif.m_exifDateTimeDigitized,
                    sizeof job->header.m_exif.m_exifDateTimeDigitized);
        std::memcpy(&listed->m_header.m_fileSettings, &job->header.m_fileSettings,
                    sizeof job->header.m_fileSettings);
    }

    LXSavingThreadData data;
    data.text = job->path;
    data.code = kLXSavedPicture;
    OnSavingThreadData(data);
    app.ShowStatus(7, "Capture Saved");
}

void LXFrame::RetireQHYCapture()
{
    if (!m_qhyCapture)
        return;
    // The worker leaves the member first: nothing the retirement calls can queue on it again.
    std::unique_ptr<QHYCaptureData> worker = std::move(m_qhyCapture);
    LXApp& app = wxGetApp();
    if (worker->m_live && app.m_livePreview != 0) {
        // As a close ends it: the stream's own end report restores the lens and the window.
        app.m_livePreview = 0;
        app.m_liveStopping = 1;
    }
    worker->Retire();
}
