// The dark and gain calibration of the camera backs on the main window: the names of the
// calibration files and the dark capture commands, which the capture session carries out
// (capture/LXCalibrationCapture.h) with the window's part given here; the adaptive dark
// signature capture; the Triple-Shot dark and gain buffers. Everything here runs on the GUI
// thread, but for the signature's series of dark frames, which runs beside the window.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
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
#include "engine/capture/LXCalibrationCapture.h"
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

// The main window's part of a dark capture that the capture session carries out: the panes drawn
// again, the wait splashes, the busy cursor, a close put off until the capture has returned, and
// the window as the boxes' parent.
class FrameCalibrationWindow final : public LXCalibrationWindow {
public:
    explicit FrameCalibrationWindow(LXFrame& frame) : m_frame(frame) {}
    ~FrameCalibrationWindow() override
    {
        for (auto& [bitmap, splash] : m_splashes)
            LXCloseSplash(splash);
    }

    void RefreshPanes() override
    {
        m_frame.RefreshPanes();
        ::LetEventsRun();
    }
    void LetEventsRun() override { ::LetEventsRun(); }
    void ShowSplash(int bitmap, int timeoutMs) override
    {
        CloseSplash(bitmap);
        m_splashes.emplace_back(bitmap, ShowWaitSplash(bitmap, timeoutMs));
    }
    void CloseSplash(int bitmap) override
    {
        for (auto it = m_splashes.begin(); it != m_splashes.end(); ++it) {
            if (it->first == bitmap) {
                LXCloseSplash(it->second);
                m_splashes.erase(it);
                return;
            }
        }
    }
    void Busy(bool on) override
    {
        if (on)
            m_busy.emplace();
        else
            m_busy.reset();
    }
    bool CloseWaiting() const override { return m_frame.CloseAfterCalibration(); }
    wxWindow* BoxParent() override { return &m_frame; }

private:
    LXFrame& m_frame;
    std::vector<std::pair<int, wxWeakRef<wxWindow>>> m_splashes;
    std::optional<wxBusyCursor> m_busy;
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
    return LXBuildDarkFileName(path, signature);
}

bool LXFrame::BuildGainFileName(wxString& path)
{
    return LXBuildGainFileName(path);
}

// ---------------------------------------------------------------------------------------------
// Dark capture commands (carried out by the capture session)

void LXFrame::OnCaptureDark(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnCaptureDark", event);
    const CalibrationRun run(this);
    const bool withRelease = event.GetId() == 10160;
    m_darkNoRelease = withRelease ? 0 : 1;
    FrameCalibrationWindow window(*this);
    LXSession().DarkCommand(withRelease, &window);
    m_darkNoRelease = 0;
}

bool LXFrame::ZephDarkCapt(bool noRelease)
{
    const CalibrationRun run(this);
    FrameCalibrationWindow window(*this);
    return LXSession().CaptureDarkFrame(noRelease, &window);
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
