// The dark and gain calibration of the camera backs on the main window: the names of the
// calibration files, the dark capture commands, the standard dark capture, the adaptive dark
// signature capture and the Triple-Shot dark and gain buffers. Everything here runs on the GUI
// thread, but for the signature's series of dark frames, which runs beside the window.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/app/LXFrameIds.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureDarkContext.h"
#include "engine/capture/LXCaptureRun.h"
#include "engine/capture/LXDarkSeries.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ground/platform/LXBeep.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXAdaptiveDark.h"
#include "formats/processing/LXDarkFrameIO.h"
#include "formats/processing/LXDarkSelect.h"
#include "formats/processing/LXRowClamp.h"
#include "formats/processing/LXlutBlock.h"
#include "engine/settings/LXCaptureSet.h"
#include "ui/frame/LXSplashClose.h"

namespace {

constexpr long kInfoBox = wxOK | wxICON_INFORMATION | wxCENTRE;
const char* const kLensCappedQuestion =
    "Is the lens capped?\n\nNo light may fall on the image sensor while the dark frame is captured.";

using CurrentCamera = LXCalibrationCamera;

CurrentCamera GetCamera()
{
    return LXCurrentCalibrationCamera();
}

void LetEventsRun()
{
    if (wxTheApp != nullptr)
        wxTheApp->Yield(true);
}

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

// While the signature series runs beside the window, the window keeps painting and can be
// closed, but takes no command that would reach the camera the series owns: every menu but File
// is greyed, and in File only Exit is offered (as during a capture run the menus grey); keys and
// pointer buttons on the window and its panes are taken here (F8, the capture bar, the view).
// Boxes and other windows are left alone. Everything comes back as it was at the end.
class SignatureSeriesHold : public wxEventFilter {
public:
    explicit SignatureSeriesHold(wxFrame& frame) : m_frame(frame)
    {
        if (wxMenuBar* bar = frame.GetMenuBar()) {
            for (std::size_t pos = 0; pos < bar->GetMenuCount(); ++pos) {
                wxMenu* menu = bar->GetMenu(pos);
                const bool holdsExit = menu != nullptr && menu->FindItem(LXId::kQuit) != nullptr;
                if (!holdsExit) {
                    m_tops.emplace_back(static_cast<int>(pos), bar->IsEnabledTop(pos));
                    bar->EnableTop(pos, false);
                    continue;
                }
                for (wxMenuItem* item : menu->GetMenuItems()) {
                    if (item->IsSeparator() || item->GetId() == LXId::kQuit)
                        continue;
                    m_items.emplace_back(item, item->IsEnabled());
                    item->Enable(false);
                }
            }
        }
        wxEvtHandler::AddFilter(this);
    }
    ~SignatureSeriesHold() override
    {
        wxEvtHandler::RemoveFilter(this);
        if (wxMenuBar* bar = m_frame.GetMenuBar()) {
            for (const auto& [pos, enabled] : m_tops)
                bar->EnableTop(static_cast<std::size_t>(pos), enabled);
            for (const auto& [item, enabled] : m_items)
                item->Enable(enabled);
        }
    }
    SignatureSeriesHold(const SignatureSeriesHold&) = delete;
    SignatureSeriesHold& operator=(const SignatureSeriesHold&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        const bool input = type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP ||
                           type == wxEVT_CHAR || type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP ||
                           type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_UP ||
                           type == wxEVT_RIGHT_DCLICK || type == wxEVT_MIDDLE_DOWN || type == wxEVT_MIDDLE_UP ||
                           type == wxEVT_MIDDLE_DCLICK || type == wxEVT_MOUSEWHEEL || type == wxEVT_CONTEXT_MENU;
        if (!input)
            return Event_Skip;
        auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        if (window == nullptr || wxGetTopLevelParent(window) != &m_frame)
            return Event_Skip;
        // The capture keys say why they do nothing now.
        if (type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN) {
            const auto& key = static_cast<const wxKeyEvent&>(event);
            if (key.GetModifiers() == wxMOD_NONE && (key.GetKeyCode() == WXK_F8 || key.GetKeyCode() == WXK_F7))
                wxGetApp().ShowStatus(7, key.GetKeyCode() == WXK_F8
                                             ? "F8: no capture while the dark signature series runs"
                                             : "F7: no live preview while the dark signature series runs");
        }
        // Taken: neither the window's handlers nor the control itself (a button) see it.
        return Event_Processed;
    }

private:
    wxFrame& m_frame;
    std::vector<std::pair<int, bool>> m_tops;
    std::vector<std::pair<wxMenuItem*, bool>> m_items;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Calibration runs

LXFrame::CalibrationRun::CalibrationRun(LXFrame* frame) : m_frame(frame)
{
    if (m_frame != nullptr)
        ++m_frame->m_calibrationRuns;
}

LXFrame::CalibrationRun::~CalibrationRun()
{
    if (m_frame == nullptr || --m_frame->m_calibrationRuns > 0 || !m_frame->m_closeAfterCalibration)
        return;
    // The close that arrived during the run is carried out after the handler that started the
    // run has returned, as "Exit" does: it still waits for a capture on its way or being saved.
    m_frame->m_closeAfterCalibration = false;
    wxCommandEvent quit(wxEVT_MENU, LXId::kQuit);
    m_frame->GetEventHandler()->AddPendingEvent(quit);
}

// ---------------------------------------------------------------------------------------------
// Names

bool LXFrame::BuildDarkFileName(wxString& path, bool signature)
{
    path.clear();
    const CurrentCamera cam = GetCamera();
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

bool LXFrame::BuildGainFileName(wxString& path)
{
    return LXBuildGainFileName(path);
}

// ---------------------------------------------------------------------------------------------
// Dark capture commands

void LXFrame::OnCaptureDark(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnCaptureDark", event);
    const CurrentCamera cam = GetCamera();
    if (!cam)
        return;
    const CalibrationRun run(this);
    m_darkNoRelease = 0;
    wxWeakRef<wxWindow> splash;
    if (event.GetId() == 10160) {
        if (LXMessageBox("To calibrate the dark level select OK\nand wait for further instructions.\n", "Dark Correct",
                         wxOK | wxCANCEL | wxICON_QUESTION | wxCENTRE, this) != wxOK)
            return;
        splash = ShowWaitSplash(292, 6000);
    } else {
        if (LXRecordExposure(*cam.record).load() == 0) {
            LXMessageBox("Please capture an image before using Alt/D for the first time.", "Dark Capture", kInfoBox,
                         this);
            return;
        }
        m_darkNoRelease = 1;
    }
    // The camera's waiting capture is given up; captures whose frame arrived are still received.
    zpCancelIo();
    LXDeviceSleepMs(200);
    DropQueuedCaptures();
    ZephDarkCapt(m_darkNoRelease != 0);
    LXCloseSplash(splash);
    m_darkNoRelease = 0;
    if (!m_closeAfterCalibration)
        QueueCapture(false);
}

bool LXFrame::ZephDarkCapt(bool noRelease)
{
    const CalibrationRun run(this);
    LXApp& app = wxGetApp();
    RefreshPanes();
    LetEventsRun();
    const CurrentCamera cam = GetCamera();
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
        const int answer = LXMessageBox(kLensCappedQuestion, "Performing dark calibration",
                                        wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE, this);
        LetEventsRun();
        if (answer != wxYES) {
            app.ShowStatus(7, "Dark capture cancelled: the lens was not capped");
            return false;
        }
    }

    wxString path;
    BuildDarkFileName(path, false);
    const wxString name = wxFileName(path).GetFullName();
    const bool clamp = app.clampOnCapture != 0;
    const int bin = std::max<int>(params.siCameraHbin, 1);
    int width = (clamp ? record.largeWidth : record.width) / bin;
    int height = (clamp ? record.largeHeight : record.height) / bin;

    wxBusyCursor busy;
    wxWeakRef<wxWindow> splash;
    if (noRelease)
        splash = ShowWaitSplash(293, 6000);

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
    const int rc = zpDarkFrame(settings);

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
                wxGetApp().ShowStatus(7, "ZephDarkCapt: Clamping on capture");
                int cc = 0;
                if (static_cast<std::size_t>(rowClamp.FrameWidth()) * rowClamp.FrameHeight() == dark.size())
                    cc = rowClamp.Apply(dark.data(), params.siCameraIso / 100);
                else
                    app.WriteHardwareLog(wxString::Format("Row clamp skipped: a %d x %d dark is not a full frame\n",
                                                          width, height));
                if (cc != 0)
                    LXMessageBox(wxString::Format("ZephQuick - Ignoring error %d:", cc), "Clamping Error", kInfoBox,
                                 this);
                wxGetApp().ShowStatus(7, wxString());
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
    LXCloseSplash(splash);
    std::free(record.darkFrame);
    record.darkFrame = nullptr;
    if (!written)
        LXMessageBox(captured ? "The dark file could not be written:\n\n" + name
                              : wxString("The camera delivered no dark frame; no dark file was written."),
                     "Capturing Dark File Error", kInfoBox, this);
    else
        app.ShowStatus(7, "Dark frame written: " + name);
    return true;
}

bool LXFrame::CaptureDarkSignature(bool noSignature)
{
    const CalibrationRun run(this);
    LXApp& app = wxGetApp();
    RefreshPanes();
    LetEventsRun();

    const wxString body = wxString("To proceed, the camera lens must be capped and/or the camera shutter closed.\n") +
                          "It is important that no light falls on the image sensor during this process.\n" +
                          "This process can take up to 5 minutes. No further input is required after capture "
                          "process begins.\n\n";
    const CurrentCamera cam = GetCamera();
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
            LXMessageBox(wxString::Format("No dark signature can be captured for this camera: its sensor (\"%s\") "
                                          "has none.\n\nIts captures are corrected with standard dark frames.",
                                          code),
                         "Dynamic Dark", kInfoBox, this);
            return false;
        }
    }
    if (LXMessageBox(text, "Dynamic Dark", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE, this) != wxYES)
        return false;

    wxWeakRef<wxWindow> splash = ShowWaitSplash(290, 6000);
    zpCancelIo();
    LXDeviceSleepMs(200);
    DropQueuedCaptures();

    // The series takes minutes on the large backs and owns the camera meanwhile: it runs beside
    // the window, which meanwhile handles its own events (paints, the splash, a close) in a loop
    // of its own, with its input held off. Each frame the series reads is counted in the status
    // line with the information beep. A close (the close box, Exit, a termination request) stops
    // the series at once: nothing of it is written, and the window then closes.
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::atomic<int> framesRead{0}, framesInAll{0};
    int series = 0;
    bool stoppedByClose = false;
    int framesDone = 0;
    {
        const SignatureSeriesHold hold(*this);
        app.ShowStatus(7, "Capturing dark signature...");
        wxGUIEventLoop loop;
        std::thread runner([&, clamp = app.clampOnCapture != 0] {
            series = zpDarkSignature(code, clamp, [&](int done, int total) {
                framesInAll = total;
                framesRead = done;
            }, &stop);
            finished = true;
        });
        wxTimer watch;
        watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (m_closeAfterCalibration && !stop.exchange(true)) {
                stoppedByClose = true;
                app.ShowStatus(7, "Stopping the dark signature series: the program closes");
            }
            const int read = framesRead.load();
            if (read != framesDone && !stop) {
                framesDone = read;
                LXBeep(LXBeepKind::Information);
                app.ShowStatus(7, wxString::Format("Capturing dark signature: frame %d of %d", read,
                                                   framesInAll.load()));
            }
            if (finished && loop.IsRunning())
                loop.ScheduleExit();
        });
        watch.Start(50);
        loop.Run();
        watch.Stop();
        runner.join();
        framesDone = framesRead.load();
    }
    if (stoppedByClose) {
        const wxString told = wxString::Format("Dark signature series stopped by the close after %d of %d frames: "
                                               "no signature was made",
                                               framesDone, framesInAll.load());
        app.WriteHardwareLog(told + "\n");
        app.ShowStatus(7, told);
        // The close goes on once this run has returned; nothing is to be told before it.
        app.m_quitting = 1;
        RefreshPanes();
        LXCloseSplash(splash);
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
        if (!noSignature && !m_closeAfterCalibration)
            QueueCapture(false);
        app.dynamicDark = 1;
        cam.params->darkDynamic = 1;
        const wxString made = wxString::Format("Dark signature captured for %s from %d frames: captures are corrected "
                                               "with it",
                                               LXLoadNarrow(cam.record->serial), framesDone);
        app.ShowStatus(7, made);
        app.WriteHardwareLog(made + "\n");
    } else {
        LXCloseSplash(splash);
        // Captures go on all the same: the box says how they are corrected now.
        wxString correction = "captures are corrected with the earlier signature, which still loads";
        if (loaded != 0) {
            CaptureDarkContext context(app, *cam.record, *cam.params);
            correction = LXCorrectionWithoutSignature(context.ctx, LXHasStandardDark(context.ctx));
        }
        LXMessageBox(wxString("PLEASE NOTE a valid signature file was not captured.\n") +
                         "Until one is, " + correction + ".\n" + (failed.empty() ? wxString() : "\n" + failed),
                     "Dynamic Dark", kInfoBox, this);
    }
    RefreshPanes();
    LXCloseSplash(splash);
    return valid;
}

// ---------------------------------------------------------------------------------------------
// Triple-Shot calibration buffers (kept by the capture run)

void LXFrame::ReadDarkFile(PMTRS_STX& rec)
{
    LXReadTripleDark(LXSession().run, rec);
}

void LXFrame::ReadGainFile(PMTRS_STX& rec)
{
    LXReadTripleGain(LXSession().run, rec);
}

void LXFrame::FreeDarkGainBuffers()
{
    LXFreeTripleBuffers(LXSession().run);
}
