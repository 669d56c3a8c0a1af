// Capture presses that wait for the devices found at start-up (see capture/LXPressWait.h).
#include "engine/capture/LXPressWait.h"
#include "engine/capture/LXCaptureSession.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include <wx/event.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXFrameIds.h"
#include "engine/app/LXMainWindow.h"
#include "engine/capture/LXCaptureReception.h"

namespace {

// How often the waiting presses look whether the devices are known, and how long they wait at
// most: a detection that never ends does not keep the captures from being taken.
constexpr int kPressLookMs = 100;
constexpr auto kPressWaitLimit = std::chrono::seconds(60);

// The presses that wait, in the order they came: the capture command (F8) and the live-preview
// command (F7).
std::vector<int> g_held;
std::chrono::steady_clock::time_point g_heldSince;
bool g_waitGivenUp = false;  // a detection that did not end in time is not waited for again

void TakeHeldPresses();

class PressLook : public wxTimer {
public:
    void Notify() override { TakeHeldPresses(); }
};

// Made once and kept for the program's life: a look may be due when the window goes.
PressLook* g_look = nullptr;

void LookAgain()
{
    if (g_look == nullptr)
        g_look = new PressLook;
    g_look->StartOnce(kPressLookMs);
}

int HeldOf(int command)
{
    return static_cast<int>(std::count(g_held.begin(), g_held.end(), command));
}

// A capture given is under way until its picture is saved (or counted as not taken).
bool CaptureUnderWay()
{
    const LXRunState& runState = LXSession().runState;
    return runState.capturing != 0 || runState.nshotTaken > runState.nshotSaved || LXCameraCaptureOnItsWay();
}

// What the status line says while presses wait.
void ShowWaiting()
{
    const int captures = HeldOf(LXId::kAccCapture), live = HeldOf(LXId::kAccLivePreview);
    wxString what;
    if (captures > 0)
        what = wxString::Format("Capture (%d waiting)", captures);
    if (live > 0)
        what += (what.empty() ? wxString("Live preview") : wxString(" and live preview"));
    wxGetApp().ShowStatus(7, what + " waits for the lens and shutter to be found");
}

void TakeHeldPresses()
{
    LXApp& app = wxGetApp();
    LXMainWindow* window = app.m_frame;
    if (g_held.empty() || window == nullptr || app.m_shuttingDown != 0) {
        g_held.clear();
        return;
    }
    if (app.m_quitting != 0) {
        const int captures = HeldOf(LXId::kAccCapture);
        app.ShowStatus(7, captures > 0 ? wxString::Format("%d waiting captures not taken: the program closes", captures)
                                       : wxString("Live preview not started: the program closes"));
        g_held.clear();
        return;
    }
    const bool late = std::chrono::steady_clock::now() - g_heldSince > kPressWaitLimit;
    if (LXDevicesStillDetected() && !late) {
        LookAgain();
        return;
    }
    if (late && LXDevicesStillDetected()) {
        g_waitGivenUp = true;
        app.WriteHardwareLog("*** Device detection not finished after 60 s: the waiting captures are taken\n");
    }
    // The presses are given again in their order. A live preview asked for after a capture
    // starts once that capture has come (the capture command would otherwise stop the live
    // preview it finds running, and the live preview would take the camera from the capture).
    std::size_t given = 0;
    for (; given < g_held.size(); ++given) {
        const int command = g_held[given];
        if (command == LXId::kAccLivePreview && given > 0)
            break;
        if (command == LXId::kAccLivePreview && !late && CaptureUnderWay())
            break;
        wxCommandEvent press(wxEVT_MENU, command);
        wxPostEvent(&window->Frame(), press);
        if (command == LXId::kAccLivePreview) {
            ++given;
            break;
        }
    }
    g_held.erase(g_held.begin(), g_held.begin() + static_cast<std::ptrdiff_t>(given));
    if (g_held.empty()) {
        app.ShowStatus(7, wxString());
        return;
    }
    ShowWaiting();
    LookAgain();
}

bool HoldForDevices(int command)
{
    // Once the devices are known, a press (or one given again from here) acts at once.
    if (g_waitGivenUp || !LXDevicesStillDetected())
        return false;
    if (g_held.empty())
        g_heldSince = std::chrono::steady_clock::now();
    g_held.push_back(command);
    ShowWaiting();
    LookAgain();
    return true;
}

}  // namespace

bool LXDevicesStillDetected()
{
    const LXApp& app = wxGetApp();
    // The start-up's detection thread is joined when its result has been delivered; one asked
    // to stop (a newer detection took over, or the program closes) delivers nothing.
    return app.m_scanDone == 0 && app.m_detectThread.joinable() &&
           !app.m_detectThread.get_stop_token().stop_requested();
}

bool LXHoldPressForDevices()
{
    return HoldForDevices(LXId::kAccCapture);
}

bool LXHoldLiveForDevices()
{
    return HoldForDevices(LXId::kAccLivePreview);
}

int LXPressesWaitingForDevices()
{
    return static_cast<int>(g_held.size());
}

wxString LXRunUnderWayReason(bool paused)
{
    return paused ? "N-shot run paused (Ctrl+R resumes it)" : "N-shot run under way (Ctrl+Q stops it)";
}

wxString LXNoCameraReason(bool opened, int recordsStatus)
{
    if (!opened)
        return "no camera connected";
    return recordsStatus == 2 ? wxString("no camera back attached")
                              : wxString::Format("camera device error (%d)", recordsStatus);
}
