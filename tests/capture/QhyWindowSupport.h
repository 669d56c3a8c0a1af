#pragma once
// The QHYCCD tests' main-window fixture: a fresh home, the program's main window (its QHYCCD
// capture is the window's), capture names under <root>/shoot/, a simulated QHYCCD camera
// registered, the device clock sped up.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "MainWindowFixture.h"
#include "QhyTestSupport.h"
#include "SavingTestSupport.h"
#include "engine/app/LXApp.h"
#include "common/LXCaptureFileSettings.h"
#include "common/LXQhyTestCamera.h"
#include "engine/capture/LXCaptureSession.h"
#include "ground/platform/LXBeep.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXQhySdk.h"
#include "ground/platform/LXSystem.h"

// The main window with a registered simulated QHYCCD camera.
class QhyWindowTest : public OnMainWindow<SavingTest> {
protected:
    void SetUp() override
    {
        OnMainWindow<SavingTest>::SetUp();
        LXApp& app = wxGetApp();
        LXRunState& runState = LXSession().runState;
        m_prefs = static_cast<lxStatePrefs&>(app);
        m_dialogs.Install();
        LXSetDeviceClockSpeed(20);
        LXQhyClearDevices();
        app.CreateCaptureList();
        LXSetBeepHook([this](LXBeepKind) { ++m_beeps; });
        LXSetFreeMemoryProvider([] { return std::uint64_t{64} << 30; });
        LXSetFreeDiskProvider([](const wxString&) { return std::uint64_t{500} << 30; });

        LXUseCaptureFileSettings(app, Base(), m_root);
        LXStoreNarrow(app.m_workingPath, app.m_workingFolder);
        app.saveRawOnCapture = 0;
        app.m_useNShotTable = 0;
        runState.tripleShot = 0;
        app.m_shutterCom = -1;
        app.m_triggerCount = 0;
        runState.nshotStop = 0;
        app.m_livePreview = 0;
        app.m_liveStopping = 0;
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        // The worker ends before the camera goes.
        m_frame->m_qhyCapture.reset();
        EXPECT_TRUE(LXPumpPendingEvents());
        app.SetQHYCamera(nullptr);
        app.m_cameraHasBinning = 0;
        LXQhyClearDevices();
        app.DestroyCaptureList();
        static_cast<lxStatePrefs&>(app) = m_prefs;
        app.m_livePreview = 0;
        app.m_liveStopping = 0;
        app.m_liveImage = nullptr;
        LXSession().runState.nshotStop = 0;
        LXSetBeepHook(nullptr);
        LXSetFreeMemoryProvider(nullptr);
        LXSetDeviceClockSpeed(1);
        m_dialogs.Uninstall();
        OnMainWindow<SavingTest>::TearDown();
    }

    wxString Base() const { return m_root + "/shoot/"; }

    // Adds the camera to the SDK and registers it.
    void Register(const LXQhyDevice& device)
    {
        LXQhyAddDevice(device);
        m_id = device.id;
        wxGetApp().SetQHYCamera(LXOpenSimulatedQhy(device.id));
        ASSERT_NE(wxGetApp().GetQHYCamera(), nullptr);
        LXQhyClearCallLog(m_id);
    }

    std::string m_id;
    int m_beeps = 0;
    lxStatePrefs m_prefs{};
};
