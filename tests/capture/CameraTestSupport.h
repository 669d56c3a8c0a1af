#pragma once
// Fixture of the camera-glue tests: a fresh temporary home with a data-files folder, the device
// clock sped up, no simulated back attached, a main window (the stand-in of the tests without a
// display) that receives the camera router's events, and the received capture numbers
// collected. TearDown closes the library and checks that its thread has ended.

#include <gtest/gtest.h>

#include <vector>

#include "CaptureWindowSlot.h"
#include "engine/app/LXApp.h"
#include "engine/capture/LXCameraGlue.h"
#include "common/LXTestSupport.h"
#include "engine/capture/LXCaptureSession.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXZpdevSim.h"

class CameraGlueTest : public LXTempDirTest, protected CaptureWindowSlot {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        LXApp& app = wxGetApp();
        LXZpSimReset();
        LXSetDeviceClockSpeed(50);
        m_savedDataFolder = app.m_dataFolder;
        m_savedBaseFolder = app.m_baseFolder;
        m_savedLiveBinning = app.focusBinning;
        app.m_dataFolder = m_root + "/ZP Data Files/";
        app.m_baseFolder = m_root + "/base/";
        app.CreateCaptureList();
        app.m_frame = OpenWindow();
        app.m_cameraRoute = LXcameraRoute{};
        app.m_cameraRoute.captureReceived = [this](int number) { m_received.push_back(number); };
        app.m_cameraRoute.liveFrame = [this] { ++m_liveFrames; };
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        zpCloseFirewire();
        EXPECT_FALSE(LXZpLibraryThreadRunning());
        // What the callbacks queued before the end is handled while the recorder still answers.
        EXPECT_TRUE(LXPumpPendingEvents());
        LXZpSimReset();
        app.m_cameraRoute = LXcameraRoute{};
        app.DestroyCaptureList();
        app.m_frame = nullptr;
        CloseWindow();
        EXPECT_TRUE(LXPumpPendingEvents());
        app.m_dataFolder = m_savedDataFolder;
        app.m_baseFolder = m_savedBaseFolder;
        app.focusBinning = m_savedLiveBinning;
        app.m_livePreview = 0;
        app.m_liveStopping = 0;
        LXSession().runState.releasing = 0;
        LXSetDeviceClockSpeed(1);
        LXTempDirTest::TearDown();
    }

    // A new capture of the list for camera index `camera`.
    LXcapture* NewCapture(int number, int camera = 0, int iso = 100, int binning = 1)
    {
        LXcapture* c = wxGetApp().NewCapture();
        c->m_settings.m_captureNumber = static_cast<std::int16_t>(number);
        c->m_settings.m_camera = static_cast<std::int16_t>(camera);
        c->m_settings.m_iso = static_cast<std::int16_t>(iso);
        c->m_settings.m_binX = static_cast<std::int16_t>(binning);
        c->m_settings.m_binY = static_cast<std::int16_t>(binning);
        return c;
    }

    bool WaitReceived(std::size_t count, int timeoutMs = 60000)
    {
        return LXPumpEventsUntil([&] { return m_received.size() >= count; }, timeoutMs);
    }

    std::vector<int> m_received;
    int m_liveFrames = 0;

private:
    wxString m_savedDataFolder;
    wxString m_savedBaseFolder;
    std::int16_t m_savedLiveBinning = 0;
};
