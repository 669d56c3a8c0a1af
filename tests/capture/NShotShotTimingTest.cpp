// The time of the shots of an N-shot run on the program's own rig in the darkened studio, as the
// frame log and the device clock tell it: every shot lit for the whole of its exposure, with the
// machine's processors busy; a wheel turned between the shots in the wheel's own time; and a
// Cancel given on the info bar while a shot exposes ending the run with that shot.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <wx/evtloop.h>
#include <wx/infobar.h>
#include <wx/statusbr.h>

#include "NShotRigFixture.h"
#include "engine/devices/LXDeviceRig.h"
#include "ui/frame/LXFrame.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXWheelSim.h"
#include "ground/records/LXCores.h"
#include "ui/viewer/lxInfoWindow.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

// Every processor the tests may use kept busy while it lives, as a loaded machine is.
class BusyProcessors {
public:
    BusyProcessors()
    {
        for (int i = 0; i < LXUsableCores(); ++i)
            m_threads.emplace_back([this] {
                double x = 1.0;
                while (!m_stop.load(std::memory_order_relaxed))
                    x = std::sqrt(x + 1.0);
                m_sink.store(x > 0 ? 1 : 0, std::memory_order_relaxed);
            });
    }
    ~BusyProcessors()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sink{0};
    std::vector<std::thread> m_threads;
};

}  // namespace

class NShotShotTimingTest : public NShotDefaultRigTest {
protected:
    // The simulated rig found as the start-up finds it, with a wheel turning to a filter before
    // every shot of the first table (1, 2, 3, 1, 2, 3); the wheel's own time for the six shots.
    double StartRigWithAWheelAtEveryShot()
    {
        LXApp& app = wxGetApp();
        StartRigByDetection();
        if (HasFatalFailure())
            return 0;
        EXPECT_GE(app.m_wheelCount, 1);
        NShotTable& table = app.m_nshotTables[0];
        const int positions[6] = {1, 2, 3, 1, 2, 3};
        for (int s = 0; s < 6; ++s)
            table.wheelPosition[s][0] = static_cast<std::int16_t>(positions[s]);
        // One step a turn: from home to the first shot's filter, from each shot's to the next
        // one's, and home after the last (one step more than the steps passed).
        int steps = 0, at = 0;
        for (const int p : positions) {
            steps += (p - at + 4) % 4;
            at = p;
        }
        return LXSimWheel::kStepMs * (steps + (4 - at) % 4 + 1);
    }

    // A back connected as on a program's first start: the capture bar queues a capture for the
    // preset of the new parameter file before the connection queues its own.
    void ConnectAsOnAFirstStart(const std::string& model, const std::string& serial)
    {
        m_handle = LXZpSimAttach(model, serial, 3);
        ASSERT_GE(m_handle, 0);
        ASSERT_EQ(zpOpenCamera(), 0);
        zpParamCamera();
        m_dialogs.Clear();  // "Parameter file not found - new file created."
        m_frame->StartSavingThread();
        wxPostEvent(m_frame, wxCommandEvent(wxEVT_MENU, 10188));
        LXPumpEventsUntil([] { return false; }, 100);
        m_frame->OnZephConnect();
    }

};

// Ten runs of the six bands of the built-in tables, at the device clock's real pace and with
// every processor busy: each shot's light, averaged over its exposure (the frame log), is the
// full light of its panels within 0.5 %. The panels' timers start before the release of the
// exposure, which comes later by however long the machine takes; they used to end with the
// exposure's planned time and left its end unlit.
TEST_F(NShotShotTimingTest, EveryShotIsLitForItsWholeExposureOnABusyMachine)
{
    LXApp& app = wxGetApp();
    StartRig();
    ASSERT_FALSE(HasFatalFailure());
    Connect("R746", "TIMING01");
    LXSetDeviceClockSpeed(1);
    const BusyProcessors busy;
    const auto wallStart = std::chrono::steady_clock::now();
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        std::remove(m_frameLog.c_str());
        const std::vector<LXZpSimFrameShape> frames = RunSixShots();
        ASSERT_FALSE(HasFailure());
        ASSERT_EQ(frames.size(), 6u);
        for (std::size_t shot = 0; shot < frames.size(); ++shot) {
            EXPECT_EQ(frames[shot].exposureMs, 1000);
            EXPECT_NEAR(frames[shot].light, kFullShotLight, 0.005 * kFullShotLight) << "shot " << shot + 1;
        }
        app.CloseAllPictures();
    }
    std::printf("ten runs of six shots, every processor busy: %.1f s of wall time\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count());
}

// A machine busy elsewhere holds the program between the lights going on and the release of each
// exposure (here within the release, by device time beyond the second the panels used to have to
// spare): each band is still lit for the whole of its exposure (the frame log), and every panel is
// off once the run has ended. The panels timed themselves from their switch-on and went dark
// within an exposure released late, which left the band pictures of a loaded machine nearly
// unlit (half lit at a hold of 1.5 s).
TEST_F(NShotShotTimingTest, AReleaseTheMachineHoldsBackIsLitToTheEndOfItsExposure)
{
    LXApp& app = wxGetApp();
    StartRig();
    ASSERT_FALSE(HasFatalFailure());
    Connect("R746", "TIMING04");
    struct HeldReleaseRig : LXDeviceRig {
        using LXDeviceRig::LXDeviceRig;
        double holdMs = 0;
        bool FireSerialShutter(std::uint32_t time, bool isCode) override
        {
            LXDeviceSleepMs(holdMs);
            return LXDeviceRig::FireSerialShutter(time, isCode);
        }
    } rig(*m_frame);
    LXInstallNShotRig(&rig);
    for (const double holdMs : {1500.0, 4000.0}) {
        SCOPED_TRACE("release held back " + std::to_string(static_cast<int>(holdMs)) + " ms");
        rig.holdMs = holdMs;
        std::remove(m_frameLog.c_str());
        const std::vector<LXZpSimFrameShape> frames = RunSixShots();
        EXPECT_TRUE(m_lights->LitChannelLevels().empty()) << "a panel is still lit after the run";
        EXPECT_EQ(frames.size(), 6u);
        for (std::size_t shot = 0; shot < frames.size(); ++shot)
            EXPECT_NEAR(frames[shot].light, kFullShotLight, 0.005 * kFullShotLight) << "shot " << shot + 1;
        app.CloseAllPictures();
    }
    LXInstallNShotRig(nullptr);
}

// A six-shot run that turns a wheel before every shot, on a monochrome back connected as on a
// program's first start. It takes its exposures, the wheel's turns and the program's own work on
// the device clock: each shot used to wait out 30 s for the capture queued beside its own, 180 s
// in all. The program's work is given 10 s a shot, which a sanitized build on a loaded machine
// needs (18 s in all was seen) and which stays well under the waits of that fault.
TEST_F(NShotShotTimingTest, AWheelTurnBetweenShotsTakesTheWheelsOwnTime)
{
    LXApp& app = wxGetApp();
    std::remove(m_frameLog.c_str());
    const double wheelMs = StartRigWithAWheelAtEveryShot();
    ASSERT_FALSE(HasFailure());
    ConnectAsOnAFirstStart("R9M", "TIMING02");
    ASSERT_FALSE(HasFatalFailure());

    // The program's own pace: the device time of its work between the shots is its real time.
    LXSetDeviceClockSpeed(1);
    const double deviceStart = LXDeviceMilliseconds();
    const auto wallStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartRunByHand());
    ASSERT_TRUE(WaitForRunEnd(6));
    const double deviceMs = LXDeviceMilliseconds() - deviceStart;
    std::printf("six shots turning a wheel: %.1f s of device time, %.1f s of wall time (exposures 6 s, wheel %.1f s)\n",
                deviceMs / 1000, std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count(),
                wheelMs / 1000);
    const std::vector<LXZpSimFrameShape> frames = DeliveredFrames();
    ASSERT_EQ(frames.size(), 6u);
    double exposures = 0;
    for (const LXZpSimFrameShape& f : frames)
        exposures += f.exposureMs;
    EXPECT_LE(deviceMs, exposures + wheelMs + 60000);
    EXPECT_EQ(app.PictureCount(), 6);
    app.m_useNShotTable = 0;
}

// The info bar's Cancel clicked while the second shot of such a run exposes (its step waits for
// the exposure's end): the run ends with that shot, within the shots' exposures and the wheel's
// turns. The click used to wait behind the 30 s the shot waited for the wrong capture.
TEST_F(NShotShotTimingTest, TheInfoBarsCancelWhileAShotExposesEndsTheRunWithThatShot)
{
    LX_REQUIRE_TOOL("xdotool");
    LXApp& app = wxGetApp();
    // As in the program, the run's handlers run inside the window's event loop, so that the
    // exposure's turns take the click while the shot exposes. Without one the click waited for
    // the exposure's end, and on a loaded machine could find the bar changed by then.
    wxGUIEventLoop loop;
    const wxEventLoopActivator active(&loop);
    std::remove(m_frameLog.c_str());
    StartRigWithAWheelAtEveryShot();
    ASSERT_FALSE(HasFailure());
    // Shots of 20 s: ten seconds of real time at twice real pace for the click to come in.
    NShotTable& table = app.m_nshotTables[0];
    for (int s = 0; s < 6; ++s) {
        table.speed[s] = 20.0;
        for (int p = 0; p < kNShotPanels; ++p)
            table.shotLight[s].duration[p] = 20.0;
    }
    ConnectAsOnAFirstStart("R746", "TIMING03");
    ASSERT_FALSE(HasFatalFailure());

    // The run goes on inside the window's handlers (each picture's arrival takes the next shot),
    // so the program's rig notes the info bar's Cancel button where the second shot starts, and a
    // user's click comes from outside the program once that shot's panels are lit.
    std::atomic<int> buttonX{-1}, buttonY{-1};
    std::atomic<bool> clicked{false}, stop{false};
    struct ButtonNotingRig : LXDeviceRig {
        using LXDeviceRig::LXDeviceRig;
        std::function<void()> atSecondShot;
        int shots = 0;
        bool DisarmSerialShutter() override
        {
            if (++shots == 2 && atSecondShot)
                atSecondShot();
            return LXDeviceRig::DisarmSerialShutter();
        }
    } rig(*m_frame);
    rig.atSecondShot = [&] {
        wxWindow* cancel = m_frame->m_infoWindow != nullptr ? m_frame->m_infoWindow->Bar()->FindWindow(wxID_CANCEL) : nullptr;
        if (cancel == nullptr || !cancel->IsShownOnScreen())
            return;
        const wxRect r = cancel->GetScreenRect();
        buttonY = r.y + r.height / 2;
        buttonX = r.x + r.width / 2;
    };
    LXInstallNShotRig(&rig);
    std::thread user([&] {
        while (!stop && buttonX < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        while (!stop && LXSimRigLightNow().light < 2 * kLXSimStrayLight)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (stop)
            return;
        LXRunTool({"xdotool", "mousemove", "--sync", std::to_string(buttonX.load()), std::to_string(buttonY.load()),
                   "click", "1"});
        clicked = true;
    });
    LXSetDeviceClockSpeed(2);
    const double deviceStart = LXDeviceMilliseconds();
    const bool started = StartRunByHand();
    const bool ended = started && WaitForRunEnd(2);
    const double deviceMs = LXDeviceMilliseconds() - deviceStart;
    stop = true;
    user.join();
    LXInstallNShotRig(nullptr);
    ASSERT_TRUE(started);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(clicked);
    LXPumpEventsUntil([] { return false; }, 500);
    EXPECT_EQ(DeliveredFrames().size(), 2u) << "the run ends with the shot the Cancel came in";
    EXPECT_EQ(app.PictureCount(), 2);
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(7), "N-shot stopped after 2 of 6 shots; 2 saved");
    // Two exposures, the wheel's turns for them and home, and the program's work between them:
    // each of the two shots used to wait 30 s for the wrong capture, 60 s in all. The program's
    // work is given 45 s of device time (22 s of real time at this pace; a sanitized build on a
    // loaded machine took 8 s).
    EXPECT_LE(deviceMs, 2 * 20000 + 6 * LXSimWheel::kStepMs + 45000);
    app.m_useNShotTable = 0;
}
