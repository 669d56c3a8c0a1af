#pragma once
// The capture session driven without a display: the program's session, saving thread and a
// simulated back, attached to a stand-in main window and to the notices a test gives (what the
// window would show). The folders are the test's own, in memory; every field of the application
// the fixture sets is given back at the end.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "TempFoldersInMemory.h"
#include "common/LXCaptureFileSettings.h"
#include "common/LXStandInWindow.h"
#include "common/LXTestSupport.h"
#include "engine/app/LXApp.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureNotices.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXSaving.h"
#include "engine/devices/LXNShotStep.h"
#include "ground/platform/LXBeep.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXZpdevSim.h"
#include "ground/records/LXPictureBuffer.h"

class CaptureSessionFixture : public LXTempDirTest {
protected:
    // The notices and the bar the session is given; they belong to the test and are only kept
    // here, not used, until SetUp.
    CaptureSessionFixture(LXCaptureNotices& notices, LXCaptureBarReads& bar) : m_givenNotices(notices), m_givenBar(bar)
    {
    }

    void SetUp() override
    {
        {
            // Each picture is flushed to the disk by the saving thread.
            const LXTempFoldersInMemory inMemory(1ull << 30);
            LXTempDirTest::SetUp();
        }
        LXApp& app = wxGetApp();
        m_prefs = static_cast<lxStatePrefs&>(app);
        m_folders = {app.m_baseFolder, app.m_dataFolder, app.m_toneFolder, app.m_workingFolder};
        m_dialogs.Install();
        app.m_baseFolder = m_root + "/base/";
        app.m_dataFolder = m_root + "/ZP Data Files/";
        app.m_toneFolder = m_root + "/tone/";
        app.m_workingFolder = m_root + "/pictures/";
        app.m_thumbMaxSize = 128;
        MakeDirectories(app.m_baseFolder);
        MakeDirectories(app.m_dataFolder);
        app.CreatePictureList();
        app.CreateCaptureList();
        app.m_cameraRoute = LXcameraRoute{};
        app.m_frame = &m_window;
        // The saving reports go to the session; the test sees each first.
        LXSetSavingReportObserver([this](const LXSavingThreadData& data) { OnReport(data); });

        LXZpSimReset();
        LXSetDeviceClockSpeed(50);
        LXSetBeepHook([this](LXBeepKind) { OnBeep(); });
        LXSetFreeMemoryProvider([] { return std::uint64_t{64} << 30; });
        LXSetFreeDiskProvider([](const wxString&) { return std::uint64_t{500} << 30; });
        LXUseCaptureFileSettings(app, m_root + "/shoot/", m_root);
        LXStoreNarrow(app.m_workingPath, app.m_workingFolder);
        app.dynamicDark = 0;
        app.clampOnCapture = 0;
        app.autoDark = 0;
        app.m_calibrationCapture = 0;
        app.m_diagnosticBits = 0;
        app.m_zepCaptureFormat = 0;
        app.saveRawOnCapture = 0;
        app.m_useNShotTable = 0;
        LXSession().runState.tripleShot = 0;
        app.m_shutterCom = -1;
        app.m_triggerCount = 0;
        app.m_diskSpaceWarning = 0;

        LXCaptureSession& session = LXSession();
        session.Reset();
        session.SetWindow(&m_window);
        session.SetNotices(&m_givenNotices);
        session.SetBarReads(&m_givenBar);
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        LXRunState& runState = LXSession().runState;
        LXCaptureSession& session = LXSession();
        session.DropQueuedCaptures();
        session.StopSavingThread();
        zpCloseFirewire();
        EXPECT_TRUE(LXPumpPendingEvents());
        EXPECT_TRUE(LXPumpEventsUntil([&] { return app.RegisteredThreadCount() == 0; }, 30000));
        app.ReapEndedThreads();
        LXInstallNShotRig(nullptr);
        session.SetWindow(nullptr);
        session.SetNotices(nullptr);
        session.SetBarReads(nullptr);
        session.Reset();
        LXSetSavingReportObserver(nullptr);
        LXZpSimReset();
        app.m_frame = nullptr;
        app.m_cameraRoute = LXcameraRoute{};
        app.DestroyCaptureList();
        app.ClearDevelopQueue();
        app.DestroyPictureList();
        app.m_developImage.Clear();
        app.m_displayImage.Clear();
        app.m_previewImage.Clear();
        LXFreeKeptPictureBuffer();
        static_cast<lxStatePrefs&>(app) = m_prefs;
        app.m_baseFolder = m_folders[0];
        app.m_dataFolder = m_folders[1];
        app.m_toneFolder = m_folders[2];
        app.m_workingFolder = m_folders[3];
        app.m_shutterCom = -1;
        app.m_triggerCount = 0;
        app.m_cameraOpened = 0;
        app.m_deviceCount = 0;
        app.m_savingPending = 0;
        runState.nshotStop = 0;
        runState.nshotActive = 0;
        runState.nshotCancelled = 0;
        runState.capturing = 0;
        LXSetBeepHook(nullptr);
        LXSetFreeMemoryProvider(nullptr);
        LXSetFreeDiskProvider(nullptr);
        LXSetDeviceClockSpeed(1);
        m_dialogs.Uninstall();
        LXTempDirTest::TearDown();
    }

    // Each saving report, before the session takes it; each beep of the program.
    virtual void OnReport(const LXSavingThreadData&) {}
    virtual void OnBeep() {}

    // Attaches a simulated back of that model and connects it; the saving thread runs.
    void Connect(const std::string& model)
    {
        ASSERT_GE(LXZpSimAttach(model, "SIM0001", 3), 0);
        ASSERT_EQ(zpOpenCamera(), 0);
        zpParamCamera();
        ASSERT_NE(zpCurrentParams(), nullptr);
        m_dialogs.Clear();  // "Parameter file not found - new file created."
        wxGetApp().m_cameraOpened = 1;
        LXSession().StartSavingThread();
        ASSERT_EQ(wxGetApp().m_savingRunning, 1);
    }

    LXStandInWindow m_window;
    lxStatePrefs m_prefs{};
    std::array<wxString, 4> m_folders;

private:
    LXCaptureNotices& m_givenNotices;
    LXCaptureBarReads& m_givenBar;
};
