// Capture presses that wait for the devices found at start-up (see capture/LXPressWait.h).
#include "engine/capture/LXPressWait.h"

#include <chrono>

#include <wx/event.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXFrameIds.h"
#include "engine/app/LXMainWindow.h"

namespace {

// How often the waiting presses look whether the devices are known, and how long they wait at
// most: a detection that never ends does not keep the captures from being taken.
constexpr int kPressLookMs = 100;
constexpr auto kPressWaitLimit = std::chrono::seconds(60);

int g_pressesHeld = 0;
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

void TakeHeldPresses()
{
    LXApp& app = wxGetApp();
    LXMainWindow* window = app.m_frame;
    if (g_pressesHeld == 0 || window == nullptr || app.m_shuttingDown != 0) {
        g_pressesHeld = 0;
        return;
    }
    if (app.m_quitting != 0) {
        app.ShowStatus(7, wxString::Format("%d waiting captures not taken: the program closes", g_pressesHeld));
        g_pressesHeld = 0;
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
    app.ShowStatus(7, wxString());
    const int presses = g_pressesHeld;
    g_pressesHeld = 0;
    for (int i = 0; i < presses; ++i) {
        wxCommandEvent press(wxEVT_MENU, LXId::kAccCapture);
        wxPostEvent(&window->Frame(), press);
    }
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
    LXApp& app = wxGetApp();
    if (g_pressesHeld == 0 && (g_waitGivenUp || !LXDevicesStillDetected()))
        return false;
    if (g_pressesHeld == 0)
        g_heldSince = std::chrono::steady_clock::now();
    ++g_pressesHeld;
    app.ShowStatus(7, wxString::Format("Capture waits for the lens and shutter to be found (%d waiting)",
                                       g_pressesHeld));
    LookAgain();
    return true;
}

int LXPressesWaitingForDevices()
{
    return g_pressesHeld;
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
