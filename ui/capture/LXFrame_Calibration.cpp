// The dark and gain calibration of the camera backs on the main window: the names of the
// calibration files, the dark capture commands and the adaptive dark signature capture, which
// the capture session carries out (capture/LXCalibrationCapture.h) with the window's part given
// here, and the Triple-Shot dark and gain buffers. GUI thread.
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/app/LXFrameIds.h"
#include "engine/capture/LXCalibrationCapture.h"
#include "engine/capture/LXCaptureRun.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ui/frame/LXSplashClose.h"

namespace {

void LetEventsRun()
{
    if (wxTheApp != nullptr)
        wxTheApp->Yield(true);
}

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

// The main window's part of a calibration that the capture session carries out: the panes drawn
// again, the wait splashes, the busy cursor, a close put off until the calibration has returned,
// the boxes over the window, and the window's own loop while a signature series runs.
class FrameCalibrationWindow final : public LXCalibrationWindow {
public:
    explicit FrameCalibrationWindow(LXFrame& frame) : m_frame(frame) {}
    ~FrameCalibrationWindow() override
    {
        for (auto& [bitmap, splash] : m_splashes)
            LXCloseSplash(splash);
    }

    void RefreshPanes() override { m_frame.RefreshPanes(); }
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
    int Box(const wxString& text, const wxString& caption, long style) override
    {
        return LXMessageBox(text, caption, style, &m_frame);
    }
    // The window's own loop runs while the series does, with its input held off.
    void WaitForSeries(const std::function<bool()>& tick) override
    {
        const SignatureSeriesHold hold(m_frame);
        wxGUIEventLoop loop;
        wxTimer watch;
        watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (tick() && loop.IsRunning())
                loop.ScheduleExit();
        });
        watch.Start(50);
        loop.Run();
        watch.Stop();
    }

private:
    LXFrame& m_frame;
    std::vector<std::pair<int, wxWeakRef<wxWindow>>> m_splashes;
    std::optional<wxBusyCursor> m_busy;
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
    FrameCalibrationWindow window(*this);
    return LXSession().CaptureDarkSignature(noSignature, &window);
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
