// The QHYCCD capture run (capture/LXQhyCaptureRun.h): the request, the reception, the view made on
// the run's view worker, the listing and the save's hand-off, and the save's report.
#include "engine/capture/LXQhyCaptureRun.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

#include <wx/debug.h>
#include <wx/log.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXLogs.h"
#include "engine/capture/LXCaptureMetadata.h"
#include "engine/capture/LXCaptureRun.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXQuickPreview.h"
#include "engine/capture/LXSaving.h"
#include "engine/capture/QHYCamera.h"
#include "engine/capture/QHYCaptureData.h"
#include "engine/devices/LXNShotStep.h"
#include "ground/platform/LXBeep.h"
#include "ground/platform/LXNarrowText.h"

// What the view worker works on: the frame taken out of the capture, a copy of the capture's
// picture (which the view's preview size and thumbnail are written into), the picture's image
// and view made from them, and the view settings taken on the GUI thread. The worker touches
// nothing else; the GUI thread takes the job back only once its done has come.
struct LXQhyViewJob {
    // The capture the frame came from: compared with the capture list, followed only when listed.
    LXcapture* capture = nullptr;
    bool nshot = false;
    std::unique_ptr<LXimage> frame;
    LXpicture picture;
    LXimage image{false};
    LXimage view;
    LXcropRect geometry{};
    std::int16_t side = 0;
    std::int16_t greyView = 0;
    std::int16_t thumbSide = 0;
    LXLabToRgb labToRgb = nullptr;
    // The errors to log, in order; empty when the view was made.
    std::vector<wxString> errors;
};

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

// Every way out before the picture is listed abandons the capture: it leaves the capture list
// with its frame, and the run learns that no picture comes.
class AbandonGuard {
public:
    explicit AbandonGuard(LXcapture* capture) : m_capture(capture) {}
    ~AbandonGuard()
    {
        if (!m_armed)
            return;
        LXApp& app = wxGetApp();
        if (CaptureListed(app, m_capture))
            app.RemoveCapture(m_capture);
        LXCaptureSession& session = LXSession();
        session.run.capture = nullptr;
        session.run.settings = nullptr;
        session.EndFailedQHYShot();
    }
    AbandonGuard(const AbandonGuard&) = delete;
    AbandonGuard& operator=(const AbandonGuard&) = delete;
    void Dismiss() { m_armed = false; }

private:
    LXcapture* m_capture;
    bool m_armed = true;
};

// The view worker's part: the picture's image sized from its header, the size check, the frame's
// samples copied, the view and thumbnail made. Its errors go into the job, in the order the user
// reads them.
void MakeView(LXQhyViewJob& job)
{
    LXimage& frame = *job.frame;
    LXimage& image = job.image;
    image.CopyLayout(frame);
    if (image.SetupFromHeaderPlanes(job.picture.m_header, false, true) != 0) {
        job.errors.push_back("Failed to allocate memory for captured image.");
        return;
    }
    const std::int32_t frameBytes = frame.m_pixelBytes;
    if (image.m_pixelBytes != frameBytes || frame.m_pixels == nullptr) {
        job.errors.push_back(wxString::Format("Captured image size does not match expected size (%dx%d%d vs %dx%d%d).",
                                              frame.m_width, frame.m_height, frame.m_bits, image.m_width,
                                              image.m_height, image.m_bits));
        job.errors.push_back("Please  try disconnecting and reconnecting the camera, and try again.");
        return;
    }
    std::memcpy(image.m_pixels, frame.m_pixels, static_cast<std::size_t>(frameBytes));
    std::memcpy(image.m_name, job.picture.m_path, std::min(sizeof image.m_name, sizeof job.picture.m_path));
    image.m_name[sizeof image.m_name - 1] = 0;
    try {
        job.picture.MakeView(image, job.view, &job.geometry, job.side, job.greyView, job.thumbSide, job.labToRgb);
    } catch (const std::exception& e) {
        job.errors.push_back("Error processing captured image: " + wxString::FromUTF8(e.what()));
    }
}

}  // namespace

LXQhyCaptureRun::LXQhyCaptureRun() = default;

LXQhyCaptureRun::~LXQhyCaptureRun() = default;

QHYCaptureData& LXQhyCaptureRun::ViewWorker()
{
    // A worker without a camera: it runs the views only.
    if (!m_viewWorker)
        m_viewWorker = std::make_unique<QHYCaptureData>();
    return *m_viewWorker;
}

bool LXQhyCaptureRun::Request(std::unique_ptr<QHYCaptureData>& worker, QHYCamera& camera, std::uint32_t exposureMs,
                              CaptureDone done)
{
    LXApp& app = wxGetApp();
    const auto [record, params] = app.GetCurrentCamera();
    wxCHECK_MSG(params != nullptr, false, "Must be available for QHY camera");
    if (!worker)
        worker = std::make_unique<QHYCaptureData>(camera);
    if (worker->m_live) {
        wxLogMessage("Please stop the live preview before capturing.");
        return false;
    }
    LXcapture* capture = app.NewCapture();
    wxCHECK_MSG(capture != nullptr, false, "Failed to add capture for QHY camera");
    capture->m_settings.m_iso = params->siCameraIso;
    capture->m_settings.m_exposure = static_cast<std::int32_t>(exposureMs);
    worker->RequestCapture(capture, [capture, done = std::move(done)](const std::string& error) {
        if (done)
            done(capture, error);
    });
    return true;
}

void LXQhyCaptureRun::Receive(LXcapture* capture, const std::string& error, ViewDone viewDone)
{
    LXApp& app = wxGetApp();
    LXCaptureSession& session = LXSession();
    const bool nshot = LXIsNShotExposure();
    if (nshot)
        session.EndNShotExposure();
    AbandonGuard abandon(capture);

    if (!error.empty() || !CaptureListed(app, capture)) {
        wxLogError("QHY capture failed: %s",
                   error.empty() ? wxString("the capture left the capture list") : wxString::FromUTF8(error));
        return;
    }

    LXcaptureSettings& settings = capture->m_settings;
    LXpicture& picture = capture->m_picture;
    session.run.capture = capture;
    session.run.settings = &settings;
    picture.m_frameImage = settings.m_frame;

    LXBeep(LXBeepKind::Information);
    session.Status(7, "Capture Received");
    session.Notify(LXRunChange::BarTimer);

    LXCaptureDescription description;
    description.nshotStepCount = session.run.step.stepCount;
    if (LXCaptureBarReads* bar = session.BarReads())
        bar->DescribeFromBar(description);
    LXDescribeCapture(capture, description);
    // A capture that cannot be named whole is not saved under a cut path.
    if (!LXNameCapture(session.run) || !session.run.named)
        return;
    LXAssignCaptureFlats(capture);
    if (app.saveRawOnCapture)
        LXDumpRawCapture(capture);

    if (settings.m_frame == nullptr) {
        wxLogError("QHY capture failed: %s", wxString("the capture holds no frame"));
        return;
    }
    // The frame leaves the capture for the view worker; the picture goes with it as a copy.
    auto job = std::make_shared<LXQhyViewJob>();
    job->capture = capture;
    job->nshot = nshot;
    job->frame.reset(settings.m_frame);
    settings.m_frame = nullptr;
    picture.m_frameImage = nullptr;
    job->picture.CopyFrom(picture);
    const LXViewImages images = app.ViewImages();
    if (images.geometry != nullptr)
        job->geometry = *images.geometry;
    job->side = images.side;
    job->greyView = images.greyView;
    job->thumbSide = images.thumbSide;
    job->labToRgb = images.labToRgb;
    session.run.capture = nullptr;
    session.run.settings = nullptr;
    abandon.Dismiss();

    ViewWorker().RunWork([job] { MakeView(*job); },
                         [job, viewDone = std::move(viewDone)](const std::string& text) {
                             if (!text.empty() && job->errors.empty())
                                 job->errors.push_back("Error processing captured image: " + wxString::FromUTF8(text));
                             if (viewDone)
                                 viewDone(job);
                         });
}

void LXQhyCaptureRun::List(std::unique_ptr<QHYCaptureData>* worker, const std::shared_ptr<LXQhyViewJob>& job,
                           SaveDone saveDone)
{
    LXApp& app = wxGetApp();
    LXCaptureSession& session = LXSession();
    AbandonGuard abandon(job->capture);
    if (worker == nullptr)
        return;
    if (!CaptureListed(app, job->capture)) {
        wxLogError("QHY capture failed: %s", wxString("the capture left the capture list"));
        return;
    }
    for (const wxString& text : job->errors)
        wxLogError("%s", text);
    if (!job->errors.empty())
        return;

    // The picture's image and its view become the ones shown.
    const LXViewImages images = app.ViewImages();
    if (images.develop == nullptr || images.display == nullptr) {
        wxLogError("Error processing captured image: %s", wxString("No display images"));
        return;
    }
    if (images.geometry != nullptr)
        *images.geometry = job->geometry;
    LXimage::Swap(job->image, *images.develop);
    LXimage::Swap(job->view, *images.display);

    const int before = app.PictureCount();
    app.AddPicture(job->picture, -1);
    if (app.PictureCount() == before) {
        LogDiagnostic("QHYCCD capture: the picture list is being changed; the capture is dropped");
        return;
    }
    app.RemoveCapture(job->capture);
    session.run.capture = nullptr;
    session.run.settings = nullptr;
    LXpicture* listed = app.GetPicture(app.m_currentPicture);
    session.run.listed = listed;
    abandon.Dismiss();

    auto save = std::make_shared<QHYSaveJob>();
    save->header.CopyFrom(listed->m_header);
    save->path = LXLoadNarrow(listed->m_path);
    save->frame = std::move(job->frame);
    save->baseFolder = app.m_baseFolder;
    save->workingFolder = app.m_workingFolder;
    save->colorFolder = app.m_colorFolder;
    save->toneFolder = app.m_toneFolder;
    save->thumbSide = app.m_thumbMaxSize;
    save->previewSide = static_cast<std::int16_t>(app.m_applPane);
    save->greyView = app.m_greyView;
    save->picture = listed;
    save->flatten = true;
    WorkerFor(*worker).SavePicture(save, [save, saveDone = std::move(saveDone)](const std::string& text) {
        if (saveDone)
            saveDone(save, text);
    });

    if (LXCaptureNotices* notices = session.Notices())
        notices->ShowPicture(listed);

    if (job->nshot) {
        if (session.runState.nshotStop)
            session.EndNShotCapture();
        else
            session.RunNShotStep(true);
    }
}

void LXQhyCaptureRun::Saved(const std::shared_ptr<QHYSaveJob>& job, const std::string& error)
{
    LXApp& app = wxGetApp();
    LXCaptureSession& session = LXSession();
    // The frame is freed on every way out: the list keeps no raw frame after the save.
    const std::unique_ptr<LXimage> frame = std::move(job->frame);

    if (!error.empty()) {
        wxLogError("Failed to save captured image: %s", wxString::FromUTF8(error));
        session.Status(7, wxString());
        session.CountQHYShot();
        return;
    }

    if (job->flattened && job->flattened->code != 0)
        wxLogError("Failed to create flattened file \"%s\": %s", job->flattened->fileName, job->flattened->message);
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
    session.OnSavingReport(data);
    session.Status(7, "Capture Saved");
}

void LXQhyCaptureRun::Retire(std::unique_ptr<QHYCaptureData>& worker)
{
    // The workers leave their slots first: nothing the retirement calls can queue on them again.
    if (worker) {
        std::unique_ptr<QHYCaptureData> retiring = std::move(worker);
        LXApp& app = wxGetApp();
        if (retiring->m_live && app.m_livePreview != 0) {
            // As a close ends it: the stream's own end report restores the lens and the window.
            app.m_livePreview = 0;
            app.m_liveStopping = 1;
        }
        retiring->Retire();
    }
    if (m_viewWorker) {
        std::unique_ptr<QHYCaptureData> views = std::move(m_viewWorker);
        views->Retire();
    }
}
