#pragma once
// The program's own simulated rig in the darkened studio of multispectral work, as a new user
// runs the built-in N-shot tables on it after `scripts/run`: its lens, wheels and light bridges,
// the panel scan, the built-in tables and the real N-shot run, reception and saving.
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/evtloop.h>

#include "FrameLogSupport.h"
#include "MainWindowFixture.h"
#include "common/LXRealMenu.h"
#include "common/LXStartupDetection.h"
#include "common/LXTypeKeys.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/devices/MCP2210v1.h"
#include "ui/frame/LXFrame.h"
#include "engine/nshot/NShotRecords.h"
#include "ground/platform/LXMcp2210Sim.h"
#include "ground/platform/LXSimRigLight.h"
#include "ground/platform/LXSimSwitches.h"
#include "ground/platform/LXZpdevSim.h"
#include "ui/viewer/lxViewWindow.h"

// The light of a shot of the built-in tables lit throughout its exposure: the darkened studio's
// stray light and one channel of every panel at full level.
constexpr double kFullShotLight = kLXSimStrayLight + kLXSimChannelLight * kLXSimRigPanelsFullLevel / 255.0;

// The N-shot runs start from the main window's menus and keys and turn its colour wheels: the
// real window takes the stand-in's place.
class NShotDefaultRigTest : public OnMainWindow<FrameLogReceptionTest> {
protected:
    void SetUp() override
    {
        FrameLogReceptionTest::SetUp();
        // The lens answers in device time (its host stops the clock until it has read what the
        // program wrote); its reply, once on the line, waits for the program's own thread, which a
        // loaded machine may hold up: at ten times real time the 1 s reply time-out leaves that
        // thread a tenth of a second.
        LXSetDeviceClockSpeed(10);
        if (const char* dir = std::getenv("LORVEX_SERIAL_DIR"))
            m_savedSerialDir = dir;
        unsetenv("LORVEX_SERIAL_DIR");
        LXSimSwitchValues sim;
        sim.devices = LXDeviceMode::Sim;
        sim.cameraSimModel.clear();
        LXSetSimSwitches(sim);
        // The built-in tables are made for the darkened studio of multispectral work.
        LXSimRigSetStudio(LXSimStudio::Dark);
        m_lights = LXMakeSimulatedLightRig();
        m_savedBridges = LXInstallMcp2210(m_lights);
        LXApp& app = wxGetApp();
        app.m_detectDevices = 1;
        app.spiBitRate = 3000000;
        app.m_monitorOffDuringNShot = 0;
        app.m_pauseBetweenSets = 0;
        app.m_promptAfterWheelTurn = 0;
        app.m_viewingLightAfterCapture = 0;
        app.m_calibrateSettings.m_developOnCapture = 0;
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        EndRunAndShutter(app);
        delete app.m_spiBridge;
        app.m_spiBridge = nullptr;
        app.DetachSimulatedDevices();
        wxString err;
        app.ResetDeviceTables(err);
        LXInstallMcp2210(m_savedBridges);
        LXSimSwitchValues none;
        none.devices = LXDeviceMode::None;
        none.cameraSimModel.clear();
        LXSetSimSwitches(none);
        LXSimRigStudioFromEnvironment();
        if (m_savedSerialDir)
            setenv("LORVEX_SERIAL_DIR", m_savedSerialDir->c_str(), 1);
        FrameLogReceptionTest::TearDown();
    }

    // The program's simulated rig attached, with the built-in N-shot tables and light sets, its
    // light bridges scanned (the scan checks every panel found in the tables) and the shutter
    // tables made.
    void StartRigTables()
    {
        LXApp& app = wxGetApp();
        ASSERT_TRUE(app.AttachSimulatedDevices());
        wxString err;
        ASSERT_TRUE(app.ResetDeviceTables(err)) << err;
        for (int i = 0; i < kNShotTableCount; ++i)
            LXFillDefaultNShotTable(app.m_nshotTables[i], i + 1);
        for (int i = 0; i < kNLightSetCount; ++i)
            LXFillDefaultNLightSet(app.m_nlightSets[i], i);
        app.m_nshotTables[0].isCurrent = 1;
        ASSERT_EQ(app.ScanSpiDevices(err), 0) << err;
        ASSERT_EQ(app.m_panelCount, 3);
        ASSERT_TRUE(app.InitShutterTables(err)) << err;
    }

    // The same rig as the start-up detection leaves it besides: the lens found on COM1,
    // identified and opened as the serial shutter, and the filter wheels found.
    void StartRigByDetection()
    {
        StartRigTables();
        if (HasFatalFailure())
            return;
        LXApp& app = wxGetApp();
        ASSERT_TRUE(LXRunStartupDetection(app));
        ASSERT_EQ(app.m_shutterCom, 1);
        ASSERT_NE(app.m_shutterPort, nullptr);
    }

    // The program's simulated rig as start-up leaves it: attached, with the built-in N-shot tables,
    // its light bridges scanned, its lens found on COM1, identified and opened as the serial
    // shutter.
    void StartRig()
    {
        StartRigTables();
        if (HasFatalFailure())
            return;
        LXApp& app = wxGetApp();
        ASSERT_TRUE(app.CheckforSerialLens(1, "\\\\.\\COM1"));
        app.m_shutterCom = 1;
        app.OpenSerialShutter();
        ASSERT_NE(app.m_shutterPort, nullptr);
    }

    // Runs the active table's six shots through the real capture command and waits until every
    // one is saved and the run has ended; `meanwhile` runs at each turn of the wait. The frames
    // the back delivered.
    std::vector<LXZpSimFrameShape> RunSixShots(const std::function<void()>& meanwhile = {})
    {
        LXApp& app = wxGetApp();
        LXRunState& runState = LXSession().runState;
        const int before = app.PictureCount();
        StartTableCapture();
        if (HasFatalFailure())
            return {};
        const bool ended = LXPumpEventsUntil(
            [&] {
                if (meanwhile)
                    meanwhile();
                return SavedReports() >= 6 && m_frame->CaptureState() == 0 && runState.nshotActive == 0 &&
                       runState.capturing == 0;
            },
            300000);
        app.m_useNShotTable = 0;
        EXPECT_TRUE(ended) << "saved " << SavedReports();
        EXPECT_EQ(app.PictureCount(), before + 6);
        return DeliveredFrames();
    }

    // The main window shown, "Use N-Shot Table" turned on with its menu item and F8 pressed in the
    // view, as a user starts a run; true once the run has started.
    bool StartRunByHand()
    {
        m_frame->SetupAccelerators();
        m_frame->Show();
        EXPECT_TRUE(LXWaitUntilMapped(*m_frame));
        EXPECT_EQ(wxGetApp().m_useNShotTable, 0);
        EXPECT_TRUE(LXPickMenuBarItem(*m_frame, {"Capture", "Use N-Shot Table"}));
        EXPECT_EQ(wxGetApp().m_useNShotTable, 1);
        wxGetApp().m_cameraOpened = 1;
        if (!LXFocusOn(m_frame->m_viewWindow))
            return false;
        // A busy display server may lose a key: a press that started nothing (the capture command
        // counts a run's first shot at once) is given again.
        LXRunState& runState = LXSession().runState;
        runState.nshotTaken = 0;
        for (int press = 0; press < 5; ++press) {
            LXPressKey(WXK_F8);
            if (LXPumpEventsUntil([&runState] { return runState.nshotTaken != 0; }, 5000))
                return true;
        }
        return false;
    }

    // Waits until the run has ended and every picture it took is saved; `meanwhile` runs at each
    // turn of the wait.
    bool WaitForRunEnd(std::size_t pictures, const std::function<void()>& meanwhile = {})
    {
        LXRunState& runState = LXSession().runState;
        return LXPumpEventsUntil(
            [&] {
                if (meanwhile)
                    meanwhile();
                return SavedReports() >= pictures && m_frame->CaptureState() == 0 &&
                       runState.nshotActive == 0 && runState.capturing == 0;
            },
            600000);
    }

    std::optional<std::string> m_savedSerialDir;
    std::shared_ptr<LXMcp2210Library> m_savedBridges;
    std::shared_ptr<LXMcp2210Sim> m_lights;  // the rig's light bridges
};

// The simulated rig with the window's event loop running, as in the program: a press and each
// picture's arrival are handled inside it, so the device waits of a capture can answer the window.
class NShotRigInLoopTest : public NShotDefaultRigTest {
protected:
    void SetUp() override
    {
        NShotDefaultRigTest::SetUp();
        m_active = std::make_unique<wxEventLoopActivator>(&m_loop);
    }
    void TearDown() override
    {
        m_active.reset();
        NShotDefaultRigTest::TearDown();
    }

    wxGUIEventLoop m_loop;
    std::unique_ptr<wxEventLoopActivator> m_active;
};
