// The main window keeps answering while an N-shot run waits on its devices: the program's own
// simulated rig (lens and shutter, a wheel turning before every shot, light panels) and back at
// the device clock's real pace, the run started with a real F8. A timer of the window's thread
// ticking every 10 ms, and a probe window it asks to repaint at every tick, show how long the
// thread went without handling its timers and its paints within each device action of the run.
// The waits used to hold the window outright (the shutter's commands, the panels, the wheel's
// turns: half a second and more) or let it handle only the user's input every 100 ms (the
// exposure: no paint for its whole length). The capture's cancel, Ctrl+Q or the info bar's Cancel,
// given while a shot exposes still acts at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>

#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/infobar.h>
#include <wx/timer.h>

#include "NShotRigFixture.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/devices/LXDeviceRig.h"
#include "engine/devices/LXWindowWaits.h"
#include "ground/platform/LXDeviceClock.h"
#include "ui/frame/LXFrame.h"
#include "ui/viewer/lxInfoWindow.h"

namespace {

using AnswerClock = std::chrono::steady_clock;

double MsBetween(AnswerClock::time_point a, AnswerClock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The window thread's own clock: the time on the clock less the time the calling thread stood
// ready to run without a processor (its run-queue wait, which the kernel counts in
// /proc/thread-self/schedstat). A stretch the machine's other work held the thread back does not
// count as one the program held its window; a wait of the program's own (asleep, or busy on
// the thread) counts whole.
AnswerClock::time_point WindowThreadNow()
{
    const AnswerClock::time_point now = AnswerClock::now();
    unsigned long long running = 0, waiting = 0;
    if (std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
        if (std::fscanf(f, "%llu %llu", &running, &waiting) != 2)
            waiting = 0;
        std::fclose(f);
    }
    return now - std::chrono::nanoseconds(waiting);
}

// A timer of the window's thread every 10 ms and a small window of its own repainted at every
// tick: the times of the ticks and of the paints.
class WindowTurns {
public:
    WindowTurns()
    {
        m_probe = new wxFrame(nullptr, wxID_ANY, "answer probe", wxPoint(0, 0), wxSize(80, 60));
        m_probe->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(m_probe);
            m_paints.push_back(WindowThreadNow());
        });
        m_probe->Show();
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            m_ticks.push_back(WindowThreadNow());
            if (m_onTick)
                m_onTick();
            m_probe->Refresh();
        });
        m_timer.Start(10);
    }
    ~WindowTurns()
    {
        m_timer.Stop();
        m_probe->Destroy();
    }
    WindowTurns(const WindowTurns&) = delete;
    WindowTurns& operator=(const WindowTurns&) = delete;

    const std::vector<AnswerClock::time_point>& Ticks() const { return m_ticks; }
    const std::vector<AnswerClock::time_point>& Paints() const { return m_paints; }
    void OnTick(std::function<void()> f) { m_onTick = std::move(f); }

private:
    wxFrame* m_probe;
    wxTimer m_timer;
    std::vector<AnswerClock::time_point> m_ticks, m_paints;
    std::function<void()> m_onTick;
};

// The longest stretch of [from, to] without one of `times` (sorted).
double LongestStretch(const std::vector<AnswerClock::time_point>& times, AnswerClock::time_point from,
                      AnswerClock::time_point to)
{
    double longest = 0;
    AnswerClock::time_point last = from;
    for (auto it = std::upper_bound(times.begin(), times.end(), from); it != times.end() && *it < to; ++it) {
        longest = std::max(longest, MsBetween(last, *it));
        last = *it;
    }
    return std::max(longest, MsBetween(last, to));
}

// One device action of the run: its name and when it began and ended.
struct TimedAction {
    std::string name;
    AnswerClock::time_point begin, end;  // on the window thread's own clock
    AnswerClock::time_point endOnClock;  // the end on the clock, for times taken on other threads
};

// The program's rig, noting when each action that waits on a device began and ended.
class TimingRig : public LXDeviceRig {
public:
    using LXDeviceRig::LXDeviceRig;
    std::vector<TimedAction> actions;
    std::function<void()> beforeExposureWait;  // at each wait for an exposure's end

    template <class F>
    auto Timed(const char* name, F f)
    {
        TimedAction a{name, WindowThreadNow(), {}, {}};
        auto result = f();
        a.end = WindowThreadNow();
        a.endOnClock = AnswerClock::now();
        actions.push_back(a);
        return result;
    }

    int PanelsBeg(int t) override { return Timed("PanelsBeg", [&] { return LXDeviceRig::PanelsBeg(t); }); }
    int PanelsOn(int t, bool q) override { return Timed("PanelsOn", [&] { return LXDeviceRig::PanelsOn(t, q); }); }
    int PanelsOff(int t) override { return Timed("PanelsOff", [&] { return LXDeviceRig::PanelsOff(t); }); }
    int LightsOff(int t) override { return Timed("LightsOff", [&] { return LXDeviceRig::LightsOff(t); }); }
    int ViewingLights(bool on) override
    {
        return Timed("ViewingLights", [&] { return LXDeviceRig::ViewingLights(on); });
    }
    bool SetColorWheels(int shot, bool last) override
    {
        return Timed("SetColorWheels", [&] { return LXDeviceRig::SetColorWheels(shot, last); });
    }
    bool ChkColorWheel(int w) override { return Timed("ChkColorWheel", [&] { return LXDeviceRig::ChkColorWheel(w); }); }
    void SetColorWheelHome(int w, bool wait) override
    {
        Timed("SetColorWheelHome", [&] {
            LXDeviceRig::SetColorWheelHome(w, wait);
            return 0;
        });
    }
    bool DisarmSerialShutter() override
    {
        return Timed("DisarmSerialShutter", [&] { return LXDeviceRig::DisarmSerialShutter(); });
    }
    bool SetSerialAperture(std::int16_t p, bool force) override
    {
        return Timed("SetSerialAperture", [&] { return LXDeviceRig::SetSerialAperture(p, force); });
    }
    bool SetSerialShutterTime(std::uint32_t t, bool code) override
    {
        return Timed("SetSerialShutterTime", [&] { return LXDeviceRig::SetSerialShutterTime(t, code); });
    }
    bool FireSerialShutter(std::uint32_t t, bool code) override
    {
        return Timed("FireSerialShutter", [&] { return LXDeviceRig::FireSerialShutter(t, code); });
    }
    int WaitCaptureState() override
    {
        if (beforeExposureWait)
            beforeExposureWait();
        return Timed("WaitCaptureState", [&] { return LXDeviceRig::WaitCaptureState(); });
    }
};

}  // namespace

// As in the program, the run's handlers (F8, each picture's arrival) run inside the window's
// event loop.
class WindowAnswersDuringCaptureTest : public NShotRigInLoopTest {
protected:

    // The simulated rig as the start-up finds it, with a wheel turning to a filter before every
    // shot of the first table, and a back connected as on a first start.
    void StartRigWithWheelTurns(const char* serial)
    {
        LXApp& app = wxGetApp();
        StartRigByDetection();
        if (HasFatalFailure())
            return;
        ASSERT_GE(app.m_wheelCount, 1);
        const int positions[6] = {1, 2, 3, 1, 2, 3};
        for (int s = 0; s < 6; ++s)
            app.m_nshotTables[0].wheelPosition[s][0] = static_cast<std::int16_t>(positions[s]);
        // The back connected as on a program's first start: the capture bar queues a capture for
        // the preset of the new parameter file, and the connection queues its own.
        m_handle = LXZpSimAttach("R746", serial, 3);
        ASSERT_GE(m_handle, 0);
        ASSERT_EQ(zpOpenCamera(), 0);
        zpParamCamera();
        m_dialogs.Clear();  // "Parameter file not found - new file created."
        m_frame->StartSavingThread();
        wxPostEvent(m_frame, wxCommandEvent(wxEVT_MENU, 10188));
        LXPumpEventsUntil([] { return false; }, 100);
        m_frame->OnZephConnect();
    }

    // Waits until the run has ended and `pictures` are saved: six shots of a few seconds each
    // and the program's work are given three minutes.
    bool RunEnded(std::size_t pictures)
    {
        LXRunState& runState = LXSession().runState;
        return LXPumpEventsUntil(
            [&] {
                return SavedReports() >= pictures && m_frame->CaptureState() == 0 &&
                       runState.nshotActive == 0 && runState.capturing == 0;
            },
            180000);
    }
};

// Through the six shots of a run, the longest time within any device action (the shutter's
// commands, the panels, the wheel's turns, the wait for each exposure's end) that the window
// went without a tick of its timer, or without a paint it was asked for, stays under 250 ms on
// the window thread's own clock (a busy machine's hold on the thread left out). It used to be the
// whole action: 0.4 s and more for a wheel's turn, and a whole exposure without a paint.
TEST_F(WindowAnswersDuringCaptureTest, TheWindowAnswersThroughEveryDeviceWaitOfARun)
{
    StartRigWithWheelTurns("ANSWER01");
    ASSERT_FALSE(HasFatalFailure());
    LXSetDeviceClockSpeed(1);
    TimingRig rig(*m_frame);
    LXInstallNShotRig(&rig);
    std::unique_ptr<WindowTurns> turns;
    bool started = false, ended = false;
    {
        turns = std::make_unique<WindowTurns>();
        started = StartRunByHand();
        ended = started && RunEnded(6);
    }
    LXInstallNShotRig(nullptr);
    wxGetApp().m_useNShotTable = 0;
    ASSERT_TRUE(started);
    ASSERT_TRUE(ended) << "saved " << SavedReports() << ", delivered " << DeliveredFrames().size() << ", "
                       << rig.actions.size() << " device actions";
    ASSERT_EQ(DeliveredFrames().size(), 6u);

    // The longest stretch without a tick and without a paint, per kind of action.
    struct Worst {
        double action = 0, tick = 0, paint = 0;
        int count = 0;
    };
    std::map<std::string, Worst> worst;
    for (const TimedAction& a : rig.actions) {
        Worst& w = worst[a.name];
        ++w.count;
        w.action = std::max(w.action, MsBetween(a.begin, a.end));
        w.tick = std::max(w.tick, LongestStretch(turns->Ticks(), a.begin, a.end));
        w.paint = std::max(w.paint, LongestStretch(turns->Paints(), a.begin, a.end));
    }
    turns.reset();
    for (const auto& [name, w] : worst)
        std::printf("%-22s %2d actions, longest %6.0f ms; longest without a tick %5.0f ms, without a paint %5.0f ms\n",
                    name.c_str(), w.count, w.action, w.tick, w.paint);

    // The run's waits are long enough to show a window held by them: each exposure of 1 s, and
    // the wheel's turns of 400 ms a filter.
    ASSERT_TRUE(worst.count("WaitCaptureState") && worst.count("SetColorWheels"));
    EXPECT_GE(worst["WaitCaptureState"].action, 500);
    EXPECT_GE(worst["SetColorWheels"].action, 300);
    for (const auto& [name, w] : worst) {
        EXPECT_LT(w.tick, 250) << name << ": the window's timer went unanswered";
        EXPECT_LT(w.paint, 250) << name << ": the window went unpainted";
    }
}

// The capture's cancel given while the second shot exposes, from outside the program as a user
// gives it (Ctrl+Q, or a click on the info bar's Cancel), takes effect within 250 ms, while the
// exposure is still under way, and the run ends with that shot. The info bar's Cancel used to be
// posted to the event loop, which the exposure's turns do not run: it took effect only at the
// exposure's end.
TEST_F(WindowAnswersDuringCaptureTest, ACancelWhileAShotExposesActsAtOnce)
{
    LX_REQUIRE_TOOL("xdotool");
    LXApp& app = wxGetApp();
    StartRigWithWheelTurns("ANSWER02");
    ASSERT_FALSE(HasFatalFailure());
    // Shots of 4 s: time for the user to act within an exposure.
    NShotTable& table = app.m_nshotTables[0];
    for (int s = 0; s < 6; ++s) {
        table.speed[s] = 4.0;
        for (int p = 0; p < kNShotPanels; ++p)
            table.shotLight[s].duration[p] = 4.0;
    }
    LXSetDeviceClockSpeed(1);

    enum class Way { CtrlQ, InfoBarCancel };
    for (const Way way : {Way::CtrlQ, Way::InfoBarCancel}) {
        SCOPED_TRACE(way == Way::CtrlQ ? "Ctrl+Q" : "the info bar's Cancel");
        std::remove(m_frameLog.c_str());
        const std::size_t savedBefore = SavedReports();
        std::atomic<bool> exposing{false}, stop{false}, acted{false};
        std::atomic<int> buttonX{-1}, buttonY{-1};
        AnswerClock::time_point actedAt{}, seenAt{}, exposureEnd{};
        TimingRig rig(*m_frame);
        int waits = 0;
        rig.beforeExposureWait = [&] {
            if (++waits != 2)
                return;
            // Where the info bar's Cancel is while the shot exposes.
            wxWindow* cancel = m_frame->m_infoWindow != nullptr ? m_frame->m_infoWindow->Bar()->FindWindow(wxID_CANCEL)
                                                               : nullptr;
            if (cancel != nullptr && cancel->IsShownOnScreen()) {
                const wxRect r = cancel->GetScreenRect();
                buttonY = r.y + r.height / 2;
                buttonX = r.x + r.width / 2;
            }
            exposing = true;
        };
        LXInstallNShotRig(&rig);
        auto turns = std::make_unique<WindowTurns>();
        turns->OnTick([&] {
            if (acted && seenAt == AnswerClock::time_point{} && LXSession().runState.nshotCancelled != 0)
                seenAt = AnswerClock::now();
        });
        std::thread user([&] {
            while (!stop && !exposing)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // A moment into the exposure.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (stop || (way == Way::InfoBarCancel && buttonX < 0))
                return;
            if (way == Way::CtrlQ) {
                LXRunTool({"xdotool", "key", "ctrl+q"});
            } else {
                LXRunTool({"xdotool", "mousemove", "--sync", std::to_string(buttonX.load()),
                           std::to_string(buttonY.load()), "click", "1"});
            }
            actedAt = AnswerClock::now();
            acted = true;
        });
        const bool started = StartRunByHand();
        const bool ended = started && RunEnded(savedBefore + 2);
        stop = true;
        user.join();
        turns.reset();
        LXInstallNShotRig(nullptr);
        app.m_useNShotTable = 0;
        for (const TimedAction& a : rig.actions)
            if (a.name == "WaitCaptureState")
                exposureEnd = a.endOnClock;  // the last one: the second shot's
        ASSERT_TRUE(started);
        ASSERT_TRUE(ended);
        ASSERT_GE(buttonX, 0) << "no Cancel on the info bar while the shot exposed";
        ASSERT_TRUE(acted);
        ASSERT_NE(seenAt, AnswerClock::time_point{}) << "the cancel never took effect";
        const double delay = MsBetween(actedAt, seenAt);
        std::printf("%s while a shot exposes: in effect after %.0f ms, %.0f ms before the exposure's end\n",
                    way == Way::CtrlQ ? "Ctrl+Q" : "The info bar's Cancel", delay, MsBetween(seenAt, exposureEnd));
        EXPECT_LT(delay, 250);
        EXPECT_LT(seenAt, exposureEnd) << "the cancel waited for the exposure's end";
        LXPumpEventsUntil([] { return false; }, 500);
        EXPECT_EQ(DeliveredFrames().size(), 2u) << "the run ends with the shot the cancel came in";
        app.CloseAllPictures();
    }
}

// An event another thread posts while a device wait lets the window answer (a frame's arrival
// from the camera's thread) is handled by the event loop as soon as the wait is over: no key,
// click or pointer motion has to come first.
TEST(WindowWaitsWake, AnEventPostedDuringAnAnsweringWaitIsHandledWithoutFurtherInput)
{
    wxGUIEventLoop loop;
    wxEvtHandler target;
    std::atomic<bool> handled{false};
    std::atomic<bool> watchdogWoke{false};
    AnswerClock::time_point waitEnded{}, handledAt{};
    target.Bind(wxEVT_THREAD, [&](wxThreadEvent&) {
        handledAt = AnswerClock::now();
        handled = true;
        loop.ScheduleExit();
    });
    // The wait runs from a source of the toolkit's own main loop, as a key's handler does (the
    // toolkit's timers wake the loop's idle work after each tick, which would hide the fault).
    std::function<void()> step = [&] {
        {
            LXWindowWaits waits(LXWaitAnswers::Window);
            std::thread poster([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                wxQueueEvent(&target, new wxThreadEvent());
            });
            LXDeviceSleepMs(150);
            poster.join();
        }
        waitEnded = AnswerClock::now();
    };
    g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        &step);
    // Nothing else wakes the loop: after 5 s the test wakes it itself, and fails.
    std::thread watchdog([&] {
        for (int i = 0; i < 500 && !handled; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!handled) {
            watchdogWoke = true;
            wxWakeUpIdle();
        }
    });
    loop.Run();
    watchdog.join();
    ASSERT_TRUE(handled);
    EXPECT_FALSE(watchdogWoke) << "the posted event waited for something else to wake the event loop";
    ASSERT_NE(waitEnded, AnswerClock::time_point{});
    EXPECT_LT(MsBetween(waitEnded, handledAt), 1000.0);
}
