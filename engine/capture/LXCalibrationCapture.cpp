// The standard dark calibration of the camera backs (capture/LXCalibrationCapture.h): the file
// names, the dark capture commands and the averaged dark frame written as the camera's dark file.
#include "engine/capture/LXCalibrationCapture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>

#include "engine/app/LXApp.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureDarkContext.h"
#include "engine/capture/LXCaptureRun.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXDarkSeries.h"
#include "engine/devices/LXWindowWaits.h"
#include "engine/settings/LXCaptureSet.h"
#include "formats/processing/LXAdaptiveDark.h"
#include "formats/processing/LXDarkFrameIO.h"
#include "formats/processing/LXDarkSelect.h"
#include "formats/processing/LXRowClamp.h"
#include "formats/processing/LXlutBlock.h"
#include "ground/platform/LXBeep.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

constexpr long kInfoBox = wxOK | wxICON_INFORMATION | wxCENTRE;
const char* const kLensCappedQuestion =
    "Is the lens capped?\n\nNo light may fall on the image sensor while the dark frame is captured.";
// The wait splashes of the two dark commands.
constexpr int kDarkCorrectSplash = 292;
constexpr int kDarkWithoutReleaseSplash = 293;
constexpr int kSignatureSplash = 290;
constexpr int kSplashTimeoutMs = 6000;

// The first four bytes of a note as a little-endian 32-bit integer.
std::int32_t NoteInt(const char (&note)[32])
{
    const auto* b = reinterpret_cast<const unsigned char*>(note);
    return static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
}

// The dark fields of a record that a failed dark capture puts back.
struct DarkFields {
    char name[32];
    std::int32_t darkTime;
    std::int16_t level;
    std::int16_t levels[16];

    explicit DarkFields(const PMTRS_STX& p) : darkTime(p.darkTime), level(p.siLit4095LvlDark)
    {
        std::memcpy(name, p.achFileCorDark, sizeof name);
        std::memcpy(levels, p.siLit4095LvlDarkQ, sizeof levels);
    }
    void Restore(PMTRS_STX& p) const
    {
        std::memcpy(p.achFileCorDark, name, sizeof name);
        p.darkTime = darkTime;
        p.siLit4095LvlDark = level;
        std::memcpy(p.siLit4095LvlDarkQ, levels, sizeof levels);
    }
};

// The window's part, or nothing where no window shows the calibration.
class WindowPart {
public:
    explicit WindowPart(LXCalibrationWindow* window) : m_window(window) {}
    void RefreshPanes()
    {
        if (m_window != nullptr)
            m_window->RefreshPanes();
    }
    void LetEventsRun()
    {
        if (m_window != nullptr)
            m_window->LetEventsRun();
    }
    void ShowSplash(int bitmap)
    {
        if (m_window != nullptr)
            m_window->ShowSplash(bitmap, kSplashTimeoutMs);
    }
    void CloseSplash(int bitmap)
    {
        if (m_window != nullptr)
            m_window->CloseSplash(bitmap);
    }
    bool CloseWaiting() const { return m_window != nullptr && m_window->CloseWaiting(); }
    // Without a window the series is waited for here, on the same ticks.
    void WaitForSeries(const std::function<bool()>& tick)
    {
        if (m_window != nullptr) {
            m_window->WaitForSeries(tick);
            return;
        }
        while (!tick())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    int Box(const wxString& text, const wxString& caption, long style)
    {
        return m_window != nullptr ? m_window->Box(text, caption, style) : LXMessageBox(text, caption, style);
    }

private:
    LXCalibrationWindow* m_window;
};

// The busy cursor for as long as it lives.
class BusyWhile {
public:
    explicit BusyWhile(LXCalibrationWindow* window) : m_window(window)
    {
        if (m_window != nullptr)
            m_window->Busy(true);
    }
    ~BusyWhile()
    {
        if (m_window != nullptr)
            m_window->Busy(false);
    }
    BusyWhile(const BusyWhile&) = delete;
    BusyWhile& operator=(const BusyWhile&) = delete;

private:
    LXCalibrationWindow* m_window;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Names

bool LXBuildDarkFileName(wxString& path, bool signature)
{
    path.clear();
    const LXCalibrationCamera cam = LXCurrentCalibrationCamera();
    if (!cam)
        return false;
    PMTRS_STX& p = *cam.params;
    // The name carries the ISO the next capture uses: the active capture preset's.
    LXcapturePreset preset{};
    if (wxGetApp().GetActiveCapturePreset(&preset))
        p.siCameraIso = preset.iso;
    const wxString serial = LXLoadNarrow(cam.record->serial);
    const wxString folder = LXFolderWithSeparator(LXLoadNarrow(cam.record->paramFolder));
    if (signature) {
        // The signature of an unset binning is the unbinned one, as the dark selection reads it.
        path = folder + LXDarkSignatureName(serial, p.siCameraHbin == 0 ? 1 : p.siCameraHbin, p.siCameraIso);
    } else {
        path = folder + LXStandardDarkName(serial, p.siCameraHbin, p.siCameraIso, LXRecordExposure(*cam.record).load(),
                                           wxGetApp().clampOnCapture != 0);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Dark capture commands

void LXCaptureSession::DarkCommand(bool withRelease, LXCalibrationWindow* window)
{
    const LXCalibrationCamera cam = LXCurrentCalibrationCamera();
    if (!cam)
        return;
    WindowPart part(window);
    if (withRelease) {
        if (part.Box("To calibrate the dark level select OK\nand wait for further instructions.\n", "Dark Correct",
                     wxOK | wxCANCEL | wxICON_QUESTION | wxCENTRE) != wxOK)
            return;
        part.ShowSplash(kDarkCorrectSplash);
    } else if (LXRecordExposure(*cam.record).load() == 0) {
        part.Box("Please capture an image before using Alt/D for the first time.", "Dark Capture", kInfoBox);
        return;
    }
    // The camera's waiting capture is given up; captures whose frame arrived are still received.
    zpCancelIo();
    {
        const LXWindowWaits answering(LXWaitAnswers::Window);
        LXDeviceSleepMs(200);
    }
    DropQueuedCaptures();
    CaptureDarkFrame(!withRelease, window);
    if (withRelease)
        part.CloseSplash(kDarkCorrectSplash);
    if (!part.CloseWaiting())
        QueueCapture(false);
}

bool LXCaptureSession::CaptureDarkFrame(bool noRelease, LXCalibrationWindow* window)
{
    LXApp& app = wxGetApp();
    WindowPart part(window);
    part.RefreshPanes();
    part.LetEventsRun();
    const LXCalibrationCamera cam = LXCurrentCalibrationCamera();
    if (!cam)
        return false;
    CameraRecord& record = *cam.record;
    PMTRS_STX& params = *cam.params;

    std::string code;
    zpSensorCode(code);
    std::int32_t cropX = 0, cropY = 0, rowLength = params.siCntPxlsX;
    if (code == "K4") {
        cropX = NoteInt(params.achNoteA);
        cropY = NoteInt(params.achNoteB);
        rowLength = NoteInt(params.achNoteC);
    }
    if (!app.m_calibrationCapture) {
        // A question that the user answers: an uncapped lens ends the dark capture before any
        // frame is taken. The second line also gives the box the width its caption needs.
        const int answer = part.Box(kLensCappedQuestion, "Performing dark calibration",
                                    wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE);
        part.LetEventsRun();
        if (answer != wxYES) {
            Status(7, "Dark capture cancelled: the lens was not capped");
            return false;
        }
    }

    wxString path;
    LXBuildDarkFileName(path, false);
    const wxString name = wxFileName(path).GetFullName();
    const bool clamp = app.clampOnCapture != 0;
    const int bin = std::max<int>(params.siCameraHbin, 1);
    int width = (clamp ? record.largeWidth : record.width) / bin;
    int height = (clamp ? record.largeHeight : record.height) / bin;

    const BusyWhile busy(window);
    if (noRelease)
        part.ShowSplash(kDarkWithoutReleaseSplash);

    LXcaptureSettings settings;
    settings.m_camera = 0;
    settings.m_iso = params.siCameraIso;
    settings.m_binX = params.siCameraHbin;
    settings.m_binY = params.siCameraHbin;
    settings.m_frameCount = record.darkFrameCount;
    settings.m_skipExposureQuery = noRelease ? 1 : 0;
    settings.m_altDarkMode = clamp ? 1 : 0;
    // The record's dark stays as it is unless the new dark file is written.
    const DarkFields before(params);
    // A frame left from an earlier capture must not pass for this one.
    std::free(record.darkFrame);
    record.darkFrame = nullptr;
    int rc = 0;
    {
        // The frames' exposures: the window answers meanwhile, as during a capture's exposure,
        // but takes no input, which could start another command on the camera.
        const LXWindowWaits answering(LXWaitAnswers::Window);
        rc = zpDarkFrame(settings);
    }

    bool captured = rc == 0 && record.darkFrame != nullptr;
    bool written = false;
    if (!captured)
        app.WriteHardwareLog(wxString::Format("Dark capture failed: %s (%d)\n", zpParamStatusText(rc), rc));
    const std::size_t samples = captured ? static_cast<std::size_t>(std::max(record.frameBytes, 0) / 2) : 0;
    if (captured && samples != static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0))) {
        // The library delivered a frame of another size than the dark file is made for (a binning
        // the camera does not have, a readout it cannot make): it would not fit the captures.
        app.WriteHardwareLog(wxString::Format("Dark frame of %zu samples does not fit %s (%d x %d); not written\n",
                                              samples, name, width, height));
        wxLogWarning("Dark frame of %zu samples does not fit %s (%d x %d)", samples, name, width, height);
    } else if (captured) {
        std::vector<std::uint16_t> dark(record.darkFrame, record.darkFrame + samples);

        // 1. Row clamp of a full readout, only for a sensor the row clamp knows.
        if (clamp && code != "K4") {
            RowClamp rowClamp;
            if (rowClamp.Setup(code.c_str()) == 0) {
                Status(7, "ZephDarkCapt: Clamping on capture");
                int cc = 0;
                if (static_cast<std::size_t>(rowClamp.FrameWidth()) * rowClamp.FrameHeight() == dark.size())
                    cc = rowClamp.Apply(dark.data(), params.siCameraIso / 100);
                else
                    app.WriteHardwareLog(wxString::Format("Row clamp skipped: a %d x %d dark is not a full frame\n",
                                                          width, height));
                if (cc != 0)
                    part.Box(wxString::Format("ZephQuick - Ignoring error %d:", cc), "Clamping Error", kInfoBox);
                Status(7, wxString());
            }
        }

        // The full readout of any other back is cut to the picture of its binning, as its
        // captures are cut before the dark is taken off them.
        if (clamp && code != "K4")
            LXCutDarkToPicture(dark, width, height, record, params, code);

        // 2. The K4 frame is cut to the picture's size where the notes' rectangle lies in it.
        if (code == "K4") {
            const int cx = params.siCntPxlsX, cy = params.siCntPxlsY;
            const bool inFrame = cropX >= 0 && cropY >= 0 && cx > 0 && cy > 0 && rowLength == width &&
                                 cropX + cx <= width && cropY + cy <= height;
            if (inFrame && (cx != width || cy != height)) {
                std::vector<std::uint16_t> cut(static_cast<std::size_t>(cx) * cy);
                for (int y = 0; y < cy; ++y)
                    std::memcpy(cut.data() + static_cast<std::size_t>(y) * cx,
                                dark.data() + static_cast<std::size_t>(cropY + y) * rowLength + cropX,
                                static_cast<std::size_t>(cx) * 2);
                dark = std::move(cut);
                width = cx;
                height = cy;
            }
        }

        // 3.-5. Levels and block under the new name; the record keeps the old dark until the file
        // is written.
        LXStoreNarrow(params.achFileCorDark, name);
        CaptureDarkContext context(app, record, params);
        context.camera.darkFrame = std::move(dark);
        context.camera.darkWidth = static_cast<std::uint32_t>(width);
        context.camera.darkHeight = static_cast<std::uint32_t>(height);
        LoadStandardDark(context.ctx, false);
        LXGreyFrame frame;
        frame.width = static_cast<std::uint32_t>(width);
        frame.height = static_cast<std::uint32_t>(height);
        frame.samples = std::move(context.camera.darkFrame);
        wxString error;
        written = context.io.WriteFrame(path, frame, error);
        if (written) {
            // 6.
            app.m_lastExposure = LXRecordExposure(record).load();
            params.siLit4095LvlDark = static_cast<std::int16_t>(frame.samples[0]);
            for (int k = 0; k < 16; ++k)
                params.siLit4095LvlDarkQ[k] = static_cast<std::int16_t>(frame.samples[static_cast<std::size_t>(k) + 1]);
            BuildDevelopLuts(&params, &app.m_developLuts);
        } else {
            app.WriteHardwareLog(wxString::Format("Dark file not written: %s\n", error));
        }
    }

    // 8.-9.
    if (!written)
        before.Restore(params);
    if (noRelease)
        part.CloseSplash(kDarkWithoutReleaseSplash);
    std::free(record.darkFrame);
    record.darkFrame = nullptr;
    if (!written)
        part.Box(captured ? "The dark file could not be written:\n\n" + name
                          : wxString("The camera delivered no dark frame; no dark file was written."),
                 "Capturing Dark File Error", kInfoBox);
    else
        Status(7, "Dark frame written: " + name);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The adaptive dark signature

bool LXCaptureSession::CaptureDarkSignature(bool noSignature, LXCalibrationWindow* window)
{
    LXApp& app = wxGetApp();
    WindowPart part(window);
    part.RefreshPanes();
    part.LetEventsRun();

    const wxString body = wxString("To proceed, the camera lens must be capped and/or the camera shutter closed.\n") +
                          "It is important that no light falls on the image sensor during this process.\n" +
                          "This process can take up to 5 minutes. No further input is required after capture "
                          "process begins.\n\n";
    const LXCalibrationCamera cam = LXCurrentCalibrationCamera();
    if (!cam)
        return false;
    wxString text;
    if (noSignature) {
        // Until then the captures fall back on the camera's standard dark frame, when it has one.
        wxString fallback;
        {
            CaptureDarkContext context(app, *cam.record, *cam.params);
            fallback = LXCorrectionWithoutSignature(context.ctx, LXHasStandardDark(context.ctx));
        }
        text = wxString("Lorvex did not find a calibration signature for the attached camera.\n") +
               "Lorvex can create this signature file now.\n\n" + body +
               "To create a signature file at a later date, go to the Capture \n" +
               "menu and select: Capture Dynamic Signature \n\n" + "Until a signature file exists, " + fallback +
               ".\n";
    } else {
        text = body;
    }
    text += "Capture Dark Signature file now?\n";
    std::string code;
    zpSensorCode(code);
    // A sensor for which no adaptive signature exists takes no series: said at once, before any
    // instruction to cap the lens, with the camera's captures left as they were.
    {
        AdaptiveDarkSignature probe;
        int known = 0;
        probe.Init(code.c_str(), known);
        probe.Free();
        if (known != 0) {
            app.WriteHardwareLog(wxString::Format("Dark signature: the sensor \"%s\" takes none\n", code));
            part.Box(wxString::Format("No dark signature can be captured for this camera: its sensor (\"%s\") "
                                      "has none.\n\nIts captures are corrected with standard dark frames.",
                                      code),
                     "Dynamic Dark", kInfoBox);
            return false;
        }
    }
    if (part.Box(text, "Dynamic Dark", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE) != wxYES)
        return false;

    part.ShowSplash(kSignatureSplash);
    zpCancelIo();
    {
        const LXWindowWaits answering(LXWaitAnswers::Window);
        LXDeviceSleepMs(200);
    }
    DropQueuedCaptures();

    // The series takes minutes on the large backs and owns the camera meanwhile: it runs beside
    // the window, which meanwhile handles its own events (paints, the splash, a close) with its
    // input held off. Each frame the series reads is counted in the status line with the
    // information beep. A close (the close box, Exit, a termination request) stops the series at
    // once: nothing of it is written, and the window then closes.
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::atomic<int> framesRead{0}, framesInAll{0};
    int series = 0;
    bool stoppedByClose = false;
    int framesDone = 0;
    {
        Status(7, "Capturing dark signature...");
        std::thread runner([&, clamp = app.clampOnCapture != 0] {
            series = zpDarkSignature(code, clamp, [&](int done, int total) {
                framesInAll = total;
                framesRead = done;
            }, &stop);
            finished = true;
        });
        part.WaitForSeries([&] {
            if (part.CloseWaiting() && !stop.exchange(true)) {
                stoppedByClose = true;
                Status(7, "Stopping the dark signature series: the program closes");
            }
            const int read = framesRead.load();
            if (read != framesDone && !stop) {
                framesDone = read;
                LXBeep(LXBeepKind::Information);
                Status(7, wxString::Format("Capturing dark signature: frame %d of %d", read, framesInAll.load()));
            }
            return finished.load();
        });
        runner.join();
        framesDone = framesRead.load();
    }
    if (stoppedByClose) {
        const wxString told = wxString::Format("Dark signature series stopped by the close after %d of %d frames: "
                                               "no signature was made",
                                               framesDone, framesInAll.load());
        app.WriteHardwareLog(told + "\n");
        Status(7, told);
        // The close goes on once this run has returned; nothing is to be told before it.
        app.m_quitting = 1;
        part.RefreshPanes();
        part.CloseSplash(kSignatureSplash);
        return false;
    }
    wxString failed;
    if (series != 0) {
        failed = wxString::Format("The dark signature series stopped: %s (%d).", zpParamStatusText(series), series);
        app.WriteHardwareLog(wxString::Format("Dark signature series failed: %s (%d)\n", zpParamStatusText(series),
                                              series));
    }
    // The signature is loaded for a test; after a failed series an older signature may still
    // load (and stays in use), but the run is reported as failed all the same. What failed is
    // said in the one box below.
    int loaded = 2;
    wxString loadError;
    {
        CaptureDarkContext context(app, *cam.record, *cam.params);
        loaded = LoadDynamicDark(context.ctx, loadError);
    }
    if (loaded != 0) {
        loadError.Replace("\f", "\n");
        failed += (failed.empty() ? "" : "\n") + loadError;
    }
    const bool valid = series == 0 && loaded == 0;
    if (valid) {
        if (!noSignature && !part.CloseWaiting())
            QueueCapture(false);
        app.dynamicDark = 1;
        cam.params->darkDynamic = 1;
        const wxString made = wxString::Format("Dark signature captured for %s from %d frames: captures are corrected "
                                               "with it",
                                               LXLoadNarrow(cam.record->serial), framesDone);
        Status(7, made);
        app.WriteHardwareLog(made + "\n");
    } else {
        part.CloseSplash(kSignatureSplash);
        // Captures go on all the same: the box says how they are corrected now.
        wxString correction = "captures are corrected with the earlier signature, which still loads";
        if (loaded != 0) {
            CaptureDarkContext context(app, *cam.record, *cam.params);
            correction = LXCorrectionWithoutSignature(context.ctx, LXHasStandardDark(context.ctx));
        }
        part.Box(wxString("PLEASE NOTE a valid signature file was not captured.\n") + "Until one is, " + correction +
                     ".\n" + (failed.empty() ? wxString() : "\n" + failed),
                 "Dynamic Dark", kInfoBox);
    }
    part.RefreshPanes();
    part.CloseSplash(kSignatureSplash);
    return valid;
}
