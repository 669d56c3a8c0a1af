// The quick correction of a received capture: the ".raw" sensor dump, the dark-corrected reduced
// preview that goes into the view images (LXQuickPreview; a reception's in two halves, the
// second on the preview thread), the per-shot correction of a Triple-Shot (LXQuickPreviewTriple)
// and the combined Triple-Shot DNG (LXSaveTripleShot).
//
// The captured frame is only read here (a K0 row clamp excepted, which the saved raw keeps);
// the full correction is the saving thread's. Every origin and region is checked against the
// frame: one that does not fit gives an uncorrected preview and a status note, never a read
// outside the samples.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXDevelopTables.h"
#include "engine/capture/LXCaptureNotices.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXQuickPreview.h"
#include "engine/capture/LXPreviewDark.h"
#include "engine/capture/LXReadoutArea.h"
#include "ground/records/LXDates.h"
#include "engine/capture/LXCameraGlue.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXTiffStripWriter.h"
#include "formats/files/LXTiffWriter.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXAdaptiveDark.h"
#include "formats/processing/LXCaptureCorrect.h"
#include "formats/processing/LXPictureProcessing.h"
#include "formats/processing/LXPreview.h"
#include "formats/processing/LXRowClamp.h"
#include "formats/processing/LXSampleCheck.h"
#include "formats/processing/LXThreeShotColour.h"
#include "formats/processing/LXlutBlock.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/records/LXPictureBuffer.h"

namespace {


const char* const kStepTexts[25] = {
    "picture",
    "header",
    "pseudomemory",
    "paramaters",
    "capture memory",
    "overview memoryzeph memory",
    "temp overview memory",
    "temp zeph memory",
    "temp header memory",
    "raw memory",
    "zephtmp->grymem failure",
    "zephtmp->picinfo failure",
    "error 14",
    "error 15",
    "error 16",
    "error 17",
    "error 18",
    "error 19",
    "dynamic dark",
    "pseudo creation",
    "overview memory assignment",
    "pseudo development",
    "thumbnail development",
    "picture memory assignment",
    "",
};

// The text of a step code; codes above 24 (and below 0) have none.
wxString StepText(int code)
{
    return code >= 0 && code <= 24 ? wxString(kStepTexts[code]) : wxString();
}

std::int32_t NoteInteger(const char* note)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(note);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                     static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

// The number of 16-bit samples an image's plane buffer holds.
std::int64_t SampleCount(const LXimage& image)
{
    return image.m_pixels != nullptr ? std::max<std::int64_t>(image.m_pixelBytes, 0) / 2 : 0;
}

// True when the w x h area at (x, y) of rows `stride` samples long lies inside count samples.
bool AreaFits(int x, int y, int w, int h, int stride, std::int64_t count)
{
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || stride <= 0 || x + w > stride)
        return false;
    return static_cast<std::int64_t>(y + h - 1) * stride + x + w <= count;
}

// The sample buffer of the develop image a quick preview replaced: the next capture of the same
// size fills it instead of a new one. A fresh buffer of a full frame costs the window's thread a
// page fault every page it writes (for a 50-megapixel frame, most of the preview's time); this one
// is already mapped.
LXimage& KeptPreviewSamples()
{
    static LXimage kept(true);
    return kept;
}

// S laid out as the picture's header says, its one plane taken from the kept buffer when the
// sizes agree (the plane is written whole before it is read). 0, or the layout's error code.
std::int32_t SetupPreviewSamples(const LXheader& header, LXimage& sample)
{
    std::int32_t result = sample.SetupFromHeaderPlanes(header, false, false);
    if (result != 0 || sample.m_pixelBytes <= 0)
        return result != 0 ? result : sample.SetupFromHeaderPlanes(header, false, true);
    LXimage& kept = KeptPreviewSamples();
    if (kept.m_pixels != nullptr && kept.m_pixelBytes == sample.m_pixelBytes) {
        sample.m_pixels = kept.m_pixels;
        kept.m_pixels = nullptr;
        kept.m_pixelBytes = 0;
    } else {
        kept.Clear();
        sample.m_pixels = LXNewPictureBuffer(sample.m_pixelBytes);
    }
    return 0;
}

// Keeps the one plane of the image a preview just replaced for the next capture's preview.
void KeepForNextPreview(LXimage& replaced)
{
    if (replaced.m_pixels == nullptr || replaced.m_colourPixels != nullptr || replaced.m_pixelBytes <= 0)
        return;
    LXimage& kept = KeptPreviewSamples();
    kept.Clear();
    kept.m_pixels = replaced.m_pixels;
    kept.m_pixelBytes = replaced.m_pixelBytes;
    replaced.m_pixels = nullptr;
    replaced.m_pixelBytes = 0;
}

// The settings a preview takes, as they are now.
LXPreviewSettings CurrentPreviewSettings()
{
    LXApp& app = wxGetApp();
    LXPreviewSettings settings;
    settings.separation = app.m_separationMode;
    settings.pane = app.m_applPane;
    settings.crop = app.m_viewGeometry;
    settings.toneFolder = wxString(app.m_toneFolder.wc_str());  // a copy of its own for the thread
    settings.thumbSide = app.GetThumbnailSize();
    return settings;
}

// The preview header of a picture (ZephQuick step 14): EXIF of the capture, reduced size, grey or
// colour, make and model. Returns the reduction.
int SetupPreviewHeader(LXpicture& picture, LXheader& preview, bool grey, const LXPreviewSettings& settings)
{
    std::memcpy(&preview.m_exif, &picture.m_header.m_exif, sizeof preview.m_exif);
    preview.m_exifSize = static_cast<std::int32_t>(kLXexifBlockSize);
    const int factor = picture.SetupPreview(preview, grey || settings.separation != 0 ? 1 : 0, 0,
                                            static_cast<std::int16_t>(settings.pane));
    preview.m_exif.m_exifPixelX = static_cast<std::uint16_t>(preview.m_width);
    preview.m_exif.m_exifPixelY = static_cast<std::uint16_t>(preview.m_height);
    std::memcpy(preview.m_make, picture.m_header.m_make, sizeof preview.m_make);
    std::memcpy(preview.m_model, picture.m_header.m_model, sizeof preview.m_model);
    return factor;
}

// Where the development of a preview takes its tables from: built from the record into a block
// (build), or already built from a record of the same develop setting (built, read only; null
// when that build failed, which fails the development as a failed build does).
struct PreviewTables {
    LXlutBlock* build = nullptr;
    const LXlutBlock* built = nullptr;
};

// Preview steps 15 to 19 without the exchange: mosaic of source into the picture's display
// image, the display image D, its development, the tone file and the thumbnail. 0, or the step
// code with the failing call's own result in callResult. Reads nothing of the program but what
// it is given, so that it runs on any thread.
int BuildPreviewWith(LXpicture& picture, const LXimage& source, const PMTRS_STX& rec, LXimage& display, bool grey,
                     bool rgbSource, int& callResult, bool blackTakenOff, const LXPreviewSettings& settings,
                     const PreviewTables& luts)
{
    LXheader preview;
    const int factor = SetupPreviewHeader(picture, preview, grey, settings);
    if (rgbSource) {
        callResult = MakePreviewRgb(source, picture, picture.m_display, factor);
    } else {
        // The mosaic takes off the black level the record says the samples still hold, unless
        // the quick correction already took the dark levels off them.
        PMTRS_STX* record = picture.m_header.m_params;
        const std::uint8_t darkDone = record != nullptr ? record->darkDone : 0;
        if (record != nullptr && blackTakenOff)
            record->darkDone = 1;
        callResult = MakePreviewMosaic(source, picture, picture.m_display, factor);
        if (record != nullptr)
            record->darkDone = darkDone;
    }
    if (callResult != 0 || picture.m_display.m_colourPixels == nullptr)
        return 21;
    LXcropRect crop = settings.crop;
    callResult = display.SetupDisplay(preview, &crop, true);
    if (callResult != 0)
        return 22;
    if (luts.build != nullptr)
        callResult = DevelopPreview(display, picture, picture.m_display, rec, *luts.build, settings.separation);
    else if (luts.built != nullptr)
        callResult = DevelopPreviewWith(display, picture, picture.m_display, rec, *luts.built, settings.separation, {});
    else
        callResult = -1;
    if (callResult != 0)
        return 23;
    ReadToneFile(&picture, display, settings.toneFolder);
    callResult = MakeThumbnail(picture, display, settings.thumbSide);
    if (callResult != 0)
        return 24;
    return 0;
}

// The same on the GUI thread, with the program's settings and tables.
int BuildPreview(LXpicture& picture, const LXimage& source, const PMTRS_STX& rec, LXimage& display, bool grey,
                 bool rgbSource, int& callResult, bool blackTakenOff = false)
{
    return BuildPreviewWith(picture, source, rec, display, grey, rgbSource, callResult, blackTakenOff,
                            CurrentPreviewSettings(), PreviewTables{&wxGetApp().m_developLuts, nullptr});
}

// The preview's results go from one picture into another: its sizes, reduced preview and
// thumbnail (the other's go back, to be freed with the source).
void ExchangePreview(LXpicture& to, LXpicture& from)
{
    // The record is packed: each field is exchanged through a copy, never through a reference
    // bound to a field that lies off its type's alignment (std::swap).
#define LX_EXCHANGE(field)          \
    {                               \
        const auto kept = to.field; \
        to.field = from.field;      \
        from.field = kept;          \
    }
    LX_EXCHANGE(m_reducedWidth)
    LX_EXCHANGE(m_reducedHeight)
    LX_EXCHANGE(m_reducedBytes)
    LX_EXCHANGE(m_previewWidth)
    LX_EXCHANGE(m_previewHeight)
    LXimage::Swap(to.m_display, from.m_display);
    LX_EXCHANGE(m_thumbnail)
    LX_EXCHANGE(m_thumbBytes)
    LX_EXCHANGE(m_thumbStep)
    LX_EXCHANGE(m_thumbExtent)
#undef LX_EXCHANGE
}

// The listed picture a preview belongs to, when it is still in the list under its path.
LXpicture* StillListed(const LXQuickPreviewWork& work)
{
    LXApp& app = wxGetApp();
    if (work.listed == nullptr || !app.m_pictures)
        return nullptr;
    for (LXpicture& p : *app.m_pictures)
        if (&p == work.listed && LXLoadNarrow(p.m_path) == work.path)
            return &p;
    return nullptr;
}

// Puts a made preview into the view images (step 19's exchange): the display image and the
// dark-corrected samples; the samples they replace are kept for the next capture's preview.
void InstallPreviewImages(LXQuickPreviewWork& work)
{
    LXApp& app = wxGetApp();
    app.m_viewSwapping = 1;
    LXimage::Swap(work.display, app.m_displayImage);
    LXimage::Swap(work.sample, app.m_developImage);
    KeepForNextPreview(work.sample);
    app.m_developBlackTaken = work.blackTakenOff ? 1 : 0;
    LXStoreNarrow(app.m_displayImage.m_name, work.path);
    app.m_viewSwapping = 0;
}

}  // namespace

bool LXDumpRawCapture(const LXcapture* capture)
{
    LXApp& app = wxGetApp();
    const auto [record, params] = app.GetCurrentCamera();
    if (capture == nullptr)
        return false;
    if (record == nullptr || capture->m_settings.m_frame == nullptr)
        return true;
    const LXimage& frame = *capture->m_settings.m_frame;
    const int binX = std::max<int>(capture->m_settings.m_binX, 1);
    const int binY = std::max<int>(capture->m_settings.m_binY, 1);
    const bool full = app.dynamicDark || app.clampOnCapture || zpRecordSensorCode(*record) == "K4";
    const int columns = (full ? record->largeWidth : record->width) / binX;
    const int rows = (full ? record->largeHeight : record->height) / binY;
    // Only the extension changes, so that the dump never lands on the capture's own file.
    wxString path = LXLoadNarrow(capture->m_picture.m_path);
    if (path.empty())
        return true;
    wxFileName name(path);
    name.SetExt("raw");
    path = name.GetFullPath();
    if (path == LXLoadNarrow(capture->m_picture.m_path))
        return true;
    const std::int64_t count = SampleCount(frame);
    std::FILE* file = std::fopen(LXPathBytes(path).c_str(), "wb");
    if (file == nullptr)
        return true;
    const std::uint16_t* samples = frame.Samples16();
    for (int row = 0; row < rows && columns > 0; ++row) {
        if (static_cast<std::int64_t>(row + 1) * columns > count)
            break;
        if (std::fwrite(samples + static_cast<std::int64_t>(row) * columns, 2, static_cast<std::size_t>(columns), file) !=
            static_cast<std::size_t>(columns))
            break;
    }
    std::fclose(file);
    return true;
}

namespace {

// The first half of the preview; null with the code told in failed (-1: no camera or no
// complete capture, else the failing step's code).
std::unique_ptr<LXQuickPreviewWork> PrepareQuickPreview(LXcapture* capture, int& failed)
{
    failed = -1;
    LXApp& app = wxGetApp();
    // 1. The active camera and its model code.
    const auto [record, cameraParams] = app.GetCurrentCamera();
    if (record == nullptr || cameraParams == nullptr)
        return nullptr;
    const std::string model = zpRecordSensorCode(*record);

    // 2.-3. The capture's picture, record and frame.
    int missing = 0;
    if (capture == nullptr)
        missing = 1;
    else if (capture->m_picture.m_header.m_params == nullptr)
        missing = 5;
    else if (capture->m_picture.m_frameImage == nullptr || capture->m_picture.m_frameImage->m_pixels == nullptr)
        missing = 6;
    if (missing != 0) {
        LXMessageBox(wxString::Format("ZephQuick - Problem with %s", StepText(missing)), "Capture Error", kLXInfoBox);
        return nullptr;
    }
    LXpicture& picture = capture->m_picture;
    PMTRS_STX& rec = *picture.m_header.m_params;
    LXimage& frame = *picture.m_frameImage;
    auto work = std::make_unique<LXQuickPreviewWork>();
    LXimage& sample = work->sample;

    // 4. Adaptive and clamp handling, both off for a diagnostic capture.
    const bool diag = rec.diagBytes != 0;
    bool adaptive = app.dynamicDark != 0 && !diag;
    const bool clamp = app.clampOnCapture != 0 && !diag;

    // 5. The adaptive dark signature of the sensor.
    AdaptiveDarkSignature signature;
    int initCode = 0;
    signature.Init(model.c_str(), initCode);
    if (initCode != 0 && (model == "K0" || model == "K4")) {
        LXMessageBox(wxString::FromUTF8(AdaptiveDarkSignature::ErrorText(initCode)), "Camera Model Error", kLXInfoBox);
        return nullptr;
    }
    // A sensor without a signature model has no adaptive region levels to measure: its preview
    // takes the record's dark levels.
    if (initCode != 0)
        adaptive = false;

    // 6. Origin of the active area in the readout.
    int originX = 0, originY = 0;
    if (adaptive || model == "K4") {
        originX = NoteInteger(rec.achNoteA);
        originY = NoteInteger(rec.achNoteB);
    }

    // 7. Row clamp: only "K0" has clamp geometry; a K746 readout keeps its fixed origin.
    if ((model == "K0" || model == "K746") && app.clampOnCapture) {
        if (model == "K0") {
            RowClamp rowClamp;
            int rc = rowClamp.Setup("K0");
            if (rc == 0 && SampleCount(frame) < static_cast<std::int64_t>(rowClamp.FrameWidth()) * rowClamp.FrameHeight())
                rc = 1;
            if (rc == 0)
                rc = rowClamp.Apply(frame.Samples16(), std::max<int>(cameraParams->siCameraIso / 100, 1));
            if (rc == 0) {
                originX = static_cast<int>(rowClamp.FirstColumn());
                originY = static_cast<int>(rowClamp.FirstRow());
            } else {
                LXMessageBox(wxString::Format("ZephQuick - Ignoring error %d:", rc), "Clamping Error", kLXInfoBox);
            }
        } else {
            originX = kK746FirstColumn;
            originY = kK746FirstRow;
        }
        wxGetApp().ShowStatus(7, wxString());
    }

    // 8.-9.
    sample.CopyLayout(frame);
    app.m_viewSwapping = 0;
    const bool grey = rec.siCameraMono != 0 || diag;

    int code = 0;
    int callResult = 0;
    // 10. Lookup tables of the capture's record (a setting met lately is copied in, not built).
    if (const int lutCode = LXKeptDevelopTables().Fill(rec, app.m_developLuts); lutCode != 0) {
        code = lutCode;
        callResult = 0;
    }

    const int w = picture.m_header.m_width, h = picture.m_header.m_height;
    const int taps = std::max<int>(rec.siXtaps, 1) * std::max<int>(rec.siYtaps, 1);
    bool readoutGeometry = adaptive || clamp || model == "K4";
    if (!readoutGeometry && frame.m_width > 0 && (frame.m_width != w || frame.m_height != h)) {
        // A full readout asked for a correction that this sensor does not make (the adaptive dark
        // of a sensor without a signature): the picture is placed by the frame's own size.
        LXReadoutArea area;
        if (LXPlacePicture(frame.m_width, frame.m_height, w, h, std::max<int>(rec.siCameraHbin, 1),
                           std::max<int>(rec.siCameraVbin, 1), model, rec, area)) {
            readoutGeometry = true;
            originX = area.x;
            originY = area.y;
        }
    }
    int stride = readoutGeometry ? frame.m_width : w;
    if (readoutGeometry && stride <= 0)
        stride = w;
    bool uncorrected = false;

    // 11. Dark levels of the regions.
    if (code == 0 && !diag && adaptive) {
        std::int16_t levels[16] = {};
        const bool frameFits =
            signature.FrameWidth() > 0 &&
            SampleCount(frame) >= static_cast<std::int64_t>(signature.FrameWidth()) * signature.FrameHeight();
        if (!frameFits || signature.RegionLevels(levels, frame.Samples16()) != 0) {
            code = 20;
        } else {
            const int n = std::min<int>(rec.siXtaps * rec.siYtaps, kPmtrsMaxTaps);
            if (n <= 0) {
                rec.siLit4095LvlDark = levels[0];
            } else {
                long sum = 0;
                for (int i = 0; i < n; ++i) {
                    rec.siLit4095LvlDarkQ[i] = levels[i];
                    sum += levels[i];
                }
                rec.siLit4095LvlDark = static_cast<std::int16_t>(sum / n);
            }
        }
    }

    // 12. S from the picture's header, in the buffer the last capture of its size left.
    if (code == 0) {
        frame.m_plane = rec.shotCount;
        callResult = SetupPreviewSamples(picture.m_header, sample);
        if (callResult != 0 || sample.m_pixels == nullptr)
            code = 25;
    }

    // 13. Dark subtraction into S.
    if (code == 0) {
        const std::int64_t count = SampleCount(frame);
        if (!AreaFits(originX, originY, w, h, stride, count)) {
            // The geometry does not fit this frame: the preview is made from the frame as it is.
            uncorrected = true;
            originX = originY = 0;
            stride = frame.m_width > 0 ? frame.m_width : w;
        }
        LXPreviewDark plan;
        plan.width = w;
        plan.height = h;
        plan.originX = originX;
        plan.originY = originY;
        plan.stride = stride;
        plan.copyWidth = std::min(w, stride);
        plan.copyHeight = static_cast<int>(std::min<std::int64_t>(h, stride > 0 ? count / stride : 0));

        bool regions = !diag && !uncorrected && taps > 1;
        const int tx = std::max<int>(rec.siXtaps, 1), ty = std::max<int>(rec.siYtaps, 1);
        if (regions && tx * ty > 16)
            regions = false, uncorrected = true;
        // Region bounds: from the camera's tables for an adaptive or K4 readout, else equal parts.
        if (regions) {
            const bool tables = adaptive || model == "K4";
            for (int by = 0; by < ty && regions; ++by)
                for (int bx = 0; bx < tx; ++bx) {
                    const int k = by * tx + bx;
                    LXPreviewRegion r;
                    if (tables) {
                        r.x0 = record->regionLeft[k];
                        r.x1 = record->regionRight[k];
                        r.y0 = record->regionTop[k];
                        r.y1 = record->regionBottom[k];
                    } else {
                        r.x0 = bx * (w / tx);
                        r.x1 = bx == tx - 1 ? w - 1 : (bx + 1) * (w / tx) - 1;
                        r.y0 = by * (h / ty);
                        r.y1 = by == ty - 1 ? h - 1 : (by + 1) * (h / ty) - 1;
                    }
                    r.level = rec.siLit4095LvlDarkQ[k];
                    if (r.x0 < 0 || r.y0 < 0 || r.x1 >= w || r.y1 >= h || r.x0 > r.x1 || r.y0 > r.y1) {
                        regions = false, uncorrected = true;
                        break;
                    }
                    plan.regions.push_back(r);
                }
        }

        if (diag || uncorrected) {
            plan.kind = LXPreviewDark::Kind::Copy;
        } else if (!regions) {
            plan.kind = LXPreviewDark::Kind::Level;
            plan.level = rec.siLit4095LvlDark;
        } else {
            plan.kind = LXPreviewDark::Kind::Regions;
        }
        work->plan = std::move(plan);
        work->frameSamples = frame.Samples16();
        LXStoreNarrow(sample.m_name, LXLoadNarrow(picture.m_path));
        if (uncorrected)
            wxGetApp().ShowStatus(8, "Capture geometry does not fit the frame: preview not dark-corrected");
    }

    if (code != 0) {
        // 20.
        LXMessageBox(wxString::Format("ZephQuick - Problem with %s: %d %d", StepText(code), code, callResult),
                     "Capture Error", kLXInfoBox);
        KeepForNextPreview(sample);
        failed = code;
        return nullptr;
    }

    // 14.-19. are the preview thread's: what they read of the capture goes with them (its
    // picture as described, without the frame, which goes to the saving thread).
    LXimage* frameImage = picture.m_frameImage;
    picture.m_frameImage = nullptr;
    work->picture.CopyFrom(picture);
    picture.m_frameImage = frameImage;
    work->path = LXLoadNarrow(picture.m_path);
    work->settings = CurrentPreviewSettings();
    work->grey = grey;
    work->blackTakenOff = !diag && !uncorrected;
    failed = 0;
    return work;
}

}  // namespace

LXQuickPreviewWork::LXQuickPreviewWork() : m_frameRead(m_frameReadDone.get_future().share()) {}
LXQuickPreviewWork::~LXQuickPreviewWork() = default;

void LXSubtractQuickPreview(LXQuickPreviewWork& work)
{
    if (work.frameSamples == nullptr)
        return;
    LXSubtractPreviewDark(work.plan, work.frameSamples, work.sample.Samples16());
    work.frameSamples = nullptr;
    work.m_frameReadDone.set_value();
}

std::unique_ptr<LXQuickPreviewWork> LXPrepareQuickPreview(LXcapture* capture)
{
    int failed = 0;
    return PrepareQuickPreview(capture, failed);
}

namespace {

std::mutex g_previewGateLock;
std::function<void()> g_previewGate;

}  // namespace

void LXSetQuickPreviewGate(std::function<void()> gate)
{
    const std::lock_guard<std::mutex> lock(g_previewGateLock);
    g_previewGate = std::move(gate);
}

void LXBuildQuickPreview(LXQuickPreviewWork& work)
{
    std::function<void()> gate;
    {
        const std::lock_guard<std::mutex> lock(g_previewGateLock);
        gate = g_previewGate;
    }
    if (gate)
        gate();
    LXSubtractQuickPreview(work);
    if (work.code != 0 || work.picture.m_header.m_params == nullptr)
        return;
    // The record the preview reads is the picture's own copy. Its tables are this thread's,
    // kept across previews by develop setting: a block handed out is never changed again, so
    // the showing may keep it for the GUI thread's tables while this thread goes on.
    const PMTRS_STX& rec = *work.picture.m_header.m_params;
    thread_local LXlutCache tables;
    work.lutKey = LXlutKey::Of(rec);
    work.luts = tables.Tables(rec);
    work.code = BuildPreviewWith(work.picture, work.sample, rec, work.display, work.grey, false, work.callResult,
                                 work.blackTakenOff, work.settings, PreviewTables{nullptr, work.luts.get()});
    if (work.code == 0)
        LXStoreNarrow(work.picture.m_display.m_name, work.path);
}

void LXShowQuickPreview(std::unique_ptr<LXQuickPreviewWork> work)
{
    if (!work)
        return;
    LXApp& app = wxGetApp();
    if (app.m_shuttingDown || app.m_quitting)
        return;
    if (work->code != 0) {
        // 20.
        LXMessageBox(wxString::Format("ZephQuick - Problem with %s: %d %d", StepText(work->code), work->code,
                                      work->callResult),
                     "Capture Error", kLXInfoBox);
        KeepForNextPreview(work->sample);
    }
    LXpicture* listed = StillListed(*work);
    if (work->code == 0) {
        // The picture's tables are now built: the capture bar taking its settings copies them in.
        if (work->luts)
            LXKeptDevelopTables().Keep(work->lutKey, work->luts);
        if (listed != nullptr)
            ExchangePreview(*listed, work->picture);
        // The view takes it while its picture is the current one: a picture the user went to
        // meanwhile stays in the view.
        if (listed != nullptr && listed == app.GetPicture(app.m_currentPicture))
            InstallPreviewImages(*work);
        else
            KeepForNextPreview(work->sample);
    }
    if (work->listed != nullptr)
        if (LXCaptureNotices* notices = app.CaptureSession().Notices())
            notices->ShowPicture(listed);
}

int LXQuickPreview(LXcapture* capture)
{
    int failed = 0;
    std::unique_ptr<LXQuickPreviewWork> work = PrepareQuickPreview(capture, failed);
    if (!work)
        return failed;
    LXBuildQuickPreview(*work);
    if (work->code != 0) {
        const int code = work->code;
        LXShowQuickPreview(std::move(work));
        return code;
    }
    // Into the capture's own picture, and the view.
    ExchangePreview(capture->m_picture, work->picture);
    InstallPreviewImages(*work);
    return 0;
}

int LXQuickPreviewTriple(LXcapture* capture, const LXTripleShotStep& step)
{
    LXApp& app = wxGetApp();
    // 1. Everything the correction needs.
    if (capture == nullptr || capture->m_picture.m_header.m_params == nullptr ||
        capture->m_picture.m_frameImage == nullptr || capture->m_picture.m_frameImage->m_pixels == nullptr)
        return 8;
    const auto [record, cameraParams] = app.GetCurrentCamera();
    const std::string model = record != nullptr ? zpRecordSensorCode(*record) : std::string();
    LXpicture& picture = capture->m_picture;
    PMTRS_STX& rec = *picture.m_header.m_params;
    LXimage& frame = *picture.m_frameImage;
    const int shot = std::max(step.shot, 1);

    // 2.
    if (shot == 1)
        if (const int lutCode = BuildDevelopLuts(&rec, &app.m_developLuts); lutCode != 0)
            return lutCode;

    // 3.-4. Dark and gain of the record, and the correction of the frame in place.
    frame.m_plane = rec.shotCount;
    if (step.readDarkGain)
        step.readDarkGain(rec);
    static const std::vector<std::int16_t> none;
    const std::vector<std::int16_t>& dark = step.dark != nullptr ? *step.dark : none;
    const std::vector<std::int16_t>& gain = step.gain != nullptr ? *step.gain : none;
    int code = QuickCorrectTriple(&rec, &app.m_developLuts, {dark.data(), dark.size()}, {gain.data(), gain.size()},
                                  &frame, model.c_str());
    int callResult = code;

    // 5. A grey preview of the corrected frame.
    LXimage display(false);
    if (code == 0) {
        LXimage view(true);
        view.CopyLayout(frame);
        view.m_width = picture.m_header.m_width;
        view.m_height = picture.m_header.m_height;
        view.m_pixels = frame.m_pixels;
        view.m_pixelBytes = frame.m_pixelBytes;
        code = BuildPreview(picture, view, rec, display, true, false, callResult);
        view.m_pixels = nullptr;  // the frame's buffer stays the frame's
    }

    // 6.-7. The combined image: made at shot 1, this shot's samples into its channel.
    const int w = picture.m_header.m_width, h = picture.m_header.m_height;
    const std::int64_t pixels = static_cast<std::int64_t>(std::max(w, 0)) * std::max(h, 0);
    if (shot == 1) {
        const int lutCode = BuildDevelopLuts(&rec, &app.m_developLuts);
        if (lutCode != 0 && code == 0)
            code = lutCode, callResult = 0;
        LXimage& triple = app.m_tripleImage;
        triple.Clear();
        triple.m_samplesPerPixel = 3;
        triple.m_bits = 48;
        triple.m_bytesPerSample = 2;
        triple.m_width = static_cast<std::int16_t>(w);
        triple.m_height = static_cast<std::int16_t>(h);
        triple.m_cropX = picture.m_header.m_cropX;
        triple.m_cropY = picture.m_header.m_cropY;
        triple.m_cropWidth = picture.m_header.m_cropWidth;
        triple.m_cropHeight = picture.m_header.m_cropHeight;
        triple.m_visX0 = 0;
        triple.m_visY0 = 0;
        triple.m_visX1 = static_cast<std::int16_t>(w - 1);
        triple.m_visY1 = static_cast<std::int16_t>(h - 1);
        triple.m_step = 1;
        triple.m_colourBytes = static_cast<std::int32_t>(pixels * 6);
        triple.m_colourPixels = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(pixels * 6)]();
        if (triple.m_colourPixels == nullptr)
            triple.m_colourBytes = 0;
    }
    // The plane takes the shot's samples above the black they still hold (none after a dark
    // frame): the combined picture's planes are all above black, whatever each shot's dark, and
    // its file says black level 0, which every raw reader takes alike.
    LXimage& triple = app.m_tripleImage;
    if (triple.m_colourPixels != nullptr && triple.m_width == w && triple.m_height == h && shot <= 3 &&
        SampleCount(frame) >= pixels) {
        auto* out = reinterpret_cast<std::uint16_t*>(triple.m_colourPixels) + (shot - 1);
        const std::uint16_t* in = frame.Samples16();
        const int black = LXBlackLeftIn(rec);
        for (std::int64_t i = 0; i < pixels; ++i)
            out[i * 3] = static_cast<std::uint16_t>(LXPlaneAboveBlack(in[i], black));
        if (shot == 1)
            std::fill(std::begin(app.m_tripleExposure), std::end(app.m_tripleExposure), 0.0);
        app.m_tripleExposure[shot - 1] =
            LXShotExposure(picture.m_header.m_exif.m_exifExposureTime, picture.m_header.m_exif.m_exifFNumber);
    }

    // 8.
    if (code != 0) {
        LXMessageBox(wxString::Format("ZephQuickTX - Problem with %d %s: %d", code, StepText(code), callResult),
                     "Capture Error", kLXInfoBox);
        return code;
    }

    // 9. The view shows this shot; the first shot's listed picture shows the newest preview.
    app.m_viewSwapping = 1;
    LXimage::Swap(display, app.m_displayImage);
    app.m_developImage.CopyFrom(frame);
    app.m_developBlackTaken = 0;
    LXStoreNarrow(app.m_developImage.m_name, LXLoadNarrow(picture.m_path));
    LXStoreNarrow(app.m_displayImage.m_name, LXLoadNarrow(picture.m_path));
    app.m_viewSwapping = 0;
    if (shot >= 2 && step.listed != nullptr) {
        ExchangePreview(*step.listed, picture);
    }
    LXStoreNarrow(picture.m_display.m_name, LXLoadNarrow(picture.m_path));
    return 0;
}

bool LXSaveTripleShot(LXpicture* picture)
{
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    LXimage& triple = app.m_tripleImage;
    bool written = false;
    if (picture != nullptr && picture->m_header.m_params != nullptr && triple.m_colourPixels != nullptr) {
        LXheader& header = picture->m_header;
        PMTRS_STX& rec = *header.m_params;
        // 1. A three-sample header of 16-bit samples. The planes are above black; their colour
        // is that of the shots as taken (each filter's plane at its own exposure).
        rec.shotCount = 3;
        rec.darkDone = 1;
        LXBalanceThreeShot(rec, app.m_tripleExposure);
        header.m_kind = 2;
        header.m_samplesPerPixel = 3;
        header.m_bitsPerPixel = 48;
        header.m_bytesPerSample = 2;
        header.m_imageBytes = triple.m_colourBytes;

        // 2.-3. The colour preview; a preview that fails leaves the DNG without one, and the
        // DNG is written all the same.
        LXimage display(false);
        int callResult = 0;
        const bool previewMade = BuildPreview(*picture, triple, rec, display, false, true, callResult) == 0;
        if (previewMade)
            display.SetupBitmapInfo(false);

        // 4. Time stamp.
        wxGetApp().ShowStatus(7, "Saving DNG file");
        header.m_shotTime = static_cast<std::int32_t>(GetTimeStamp());
        char stamp[20] = {};
        FormatExifDateTime(static_cast<std::uint32_t>(header.m_shotTime), stamp);
        std::memcpy(header.m_exif.m_exifDateTimeOriginal, stamp, sizeof stamp);
        std::memcpy(header.m_exif.m_exifDateTimeDigitized, stamp, sizeof stamp);

        // 5. The DNG of the combined samples, with the preview appended.
        const wxString path = LXLoadNarrow(picture->m_path);
        LXimage samples(true);
        samples.CopyLayout(triple);
        samples.m_samplesPerPixel = 3;
        samples.m_bits = 48;
        samples.m_bytesPerSample = 2;
        samples.m_pixels = triple.m_colourPixels;
        samples.m_pixelBytes = triple.m_colourBytes;
        {
            // Put in place only once whole (the safe-write helper).
            LXReplacementFile out(path);
            const wxString temp = out.TempPath();
            LXtiffWriter writer(header, reinterpret_cast<const std::uint16_t*>(triple.m_colourPixels), false);
            if (out.Ok() && writer.WriteHeader(temp) == LXFE_OK) {
                header.m_dataOffset = writer.m_offsImage;
                if (writer.WritePicture(temp, &samples, false) == LXFE_OK) {
                    header.m_imageBytes = writer.ImageBytes();
                    written = true;
                    const LXimage& preview = picture->m_display;
                    if (previewMade && preview.m_colourPixels != nullptr && picture->m_reducedBytes > 0 &&
                        preview.m_colourBytes >= picture->m_reducedBytes)
                        written = AppendData(writer, temp, preview.m_colourPixels,
                                             static_cast<std::int64_t>(header.m_dataOffset) + header.m_imageBytes,
                                             picture->m_reducedBytes) == LXFE_OK;
                }
            }
            written = written && out.Commit();
        }
        samples.m_pixels = nullptr;

        // 6. The view takes the combined picture.
        if (written && previewMade) {
            app.m_viewSwapping = 1;
            LXimage::Swap(display, app.m_displayImage);
            LXimage::Swap(triple, app.m_developImage);
            app.m_developBlackTaken = 0;
            // Its preview samples too (the planes above black): the balance sample reads them.
            LXimage::Swap(picture->m_display, app.m_previewImage);
            LXStoreNarrow(app.m_developImage.m_name, path);
            LXStoreNarrow(app.m_displayImage.m_name, path);
            LXStoreNarrow(app.m_previewImage.m_name, path);
            app.m_viewSwapping = 0;
        }
        if (!written)
            LXMessageBox(wxString::Format("The Triple-Shot picture could not be written:\n%s", path), "SAVING FAILED",
                         wxOK | wxICON_ERROR);
    }

    // 7.
    wxGetApp().ShowStatus(7, wxString());
    triple.Clear();
    if (picture != nullptr)
        picture->m_display.Clear();

    // The run's three shots are the combined picture: saved with it, lost without it (no saving
    // job counts them).
    constexpr int kShots = 3;
    if (written) {
        runState.nshotSaved += kShots;
    } else {
        runState.nshotTotal = std::max(0, runState.nshotTotal - kShots);
        runState.nshotTaken = std::max(0, runState.nshotTaken - kShots);
    }
    return written;
}
