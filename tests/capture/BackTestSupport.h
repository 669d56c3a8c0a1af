#pragma once
// Fixture of the tests in which a simulated camera back delivers frames to the main window: the
// saving fixture's home and window, the data-files folder, a fresh capture list and camera
// route, no simulated back until a test attaches one, every message box recorded, and the
// capture switches off. Each test program sets the device clock's pace it needs. TearDown stops
// the saving thread, closes the library (whose thread must have ended) and puts the
// preferences back.

#include <gtest/gtest.h>

#include "SavingTestSupport.h"
#include "engine/app/LXApp.h"
#include "engine/capture/LXCameraGlue.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXZpdevSim.h"

class SimulatedBackTest : public SavingTest {
protected:
    void SetUp() override
    {
        SavingTest::SetUp();
        LXApp& app = wxGetApp();
        m_prefs = static_cast<lxStatePrefs&>(app);
        m_dialogs.Install();
        LXZpSimReset();
        app.m_dataFolder = m_root + "/ZP Data Files/";
        MakeDirectories(app.m_dataFolder);
        app.CreateCaptureList();
        app.m_cameraRoute = LXcameraRoute{};
        app.dynamicDark = 0;
        app.clampOnCapture = 0;
        app.autoDark = 0;
        app.m_calibrationCapture = 0;
        app.m_diagnosticBits = 0;
        app.m_shutterCom = -1;
        app.m_triggerCount = 0;
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        LXSession().StopSavingThread();
        zpCloseFirewire();
        EXPECT_FALSE(LXZpLibraryThreadRunning());
        EXPECT_TRUE(LXPumpPendingEvents());
        LXZpSimReset();
        app.m_cameraRoute = LXcameraRoute{};
        app.DestroyCaptureList();
        static_cast<lxStatePrefs&>(app) = m_prefs;
        app.m_shutterCom = -1;
        app.m_triggerCount = 0;
        app.m_cameraOpened = 0;
        app.m_deviceCount = 0;
        LXSetDeviceClockSpeed(1);
        m_dialogs.Uninstall();
        SavingTest::TearDown();
    }

    lxStatePrefs m_prefs{};
};
