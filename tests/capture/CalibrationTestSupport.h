#pragma once
// Fixture of the calibration-capture tests: the saving fixture's home and main window, a
// sped-up device clock, no simulated back until a test attaches one, every message box recorded
// (answered OK / Yes unless a test queues another answer) and the beeps counted.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/ffile.h>
#include <wx/filename.h>

#include "SavingTestSupport.h"
#include "app/LXApp.h"
#include "app/LXLogs.h"
#include "capture/LXCameraGlue.h"
#include "platform/LXBeep.h"
#include "platform/LXDeviceClock.h"
#include "platform/LXFileOps.h"
#include "platform/LXNarrowText.h"
#include "platform/LXZpdevSim.h"
#include "processing/LXDarkFrameIO.h"
#include "processing/LXDarkSelect.h"

class CalibrationTest : public SavingTest {
protected:
    void SetUp() override
    {
        SavingTest::SetUp();
        LXApp& app = wxGetApp();
        m_prefs = static_cast<lxStatePrefs&>(app);
        m_dialogs.Install();
        LXZpSimReset();
        // A capture's slack is 30 s of device time per frame; full readouts of the large sensors
        // take a moment to render, so the clock runs at a pace that keeps that slack above a few
        // seconds of real time, also on a busy machine with two cores.
        LXSetDeviceClockSpeed(5);
        app.m_dataFolder = m_root + "/ZP Data Files/";
        MakeDirectories(app.m_dataFolder);
        app.CreateCaptureList();
        app.m_cameraRoute = LXcameraRoute{};
        app.m_cameraRoute.captureReceived = [this](int number) { m_received.push_back(number); };
        app.dynamicDark = 0;
        app.clampOnCapture = 0;
        app.autoDark = 0;
        app.m_calibrationCapture = 0;
        app.m_diagnosticBits = 0;
        app.m_shutterCom = -1;
        app.m_triggerCount = 0;
        app.m_cameraOpened = 0;
        app.m_deviceCount = 0;
        app.m_darkFrameCount = 4;
        LXSetBeepHook([this](LXBeepKind kind) { m_beeps += kind == LXBeepKind::Information ? 1 : 0; });
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        LXSetBeepHook(nullptr);
        LXSetRenameProvider(nullptr);
        m_frame->StopSavingThread();
        zpCloseFirewire();
        EXPECT_FALSE(LXZpLibraryThreadRunning());
        LXPumpEventsUntil([] { return false; }, 50);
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

    // Attaches a back and opens it with its parameters loaded (as a scan does, without the
    // connection's first capture). Returns the back's handle.
    int Connect(const char* model, const char* serial, std::uint32_t seed = 5)
    {
        const int handle = LXZpSimAttach(model, serial, seed);
        EXPECT_GE(handle, 0);
        EXPECT_EQ(zpOpenCamera(), 0);
        zpParamCamera();
        EXPECT_NE(zpCurrentParams(), nullptr);
        m_dialogs.Clear();
        return handle;
    }

    CameraRecord& Record() { return *zpDeviceRecord(0); }
    PMTRS_STX& Params() { return *zpCurrentParams(); }
    wxString Folder() { return LXFolderWithSeparator(LXLoadNarrow(Record().paramFolder)); }

    int Boxes(const wxString& caption) const
    {
        int n = 0;
        for (const LXDialogRequest& r : m_dialogs.Requests())
            n += r.caption == caption ? 1 : 0;
        return n;
    }
    const LXDialogRequest* Box(const wxString& caption) const
    {
        for (const LXDialogRequest& r : m_dialogs.Requests())
            if (r.caption == caption)
                return &r;
        return nullptr;
    }

    wxString HardwareLog() const
    {
        wxString folder, text;
        if (!GetDailyLogsFolder(folder, wxGetApp().m_baseFolder))
            return text;
        wxFFile f(folder + "ZPhardware.txt", "rb");
        if (f.IsOpened())
            f.ReadAll(&text);
        return text;
    }

    static std::string FileBytes(const wxString& path)
    {
        std::string bytes;
        wxFFile f(path, "rb");
        if (!f.IsOpened())
            return bytes;
        bytes.resize(static_cast<std::size_t>(f.Length()));
        if (!bytes.empty() && f.Read(bytes.data(), bytes.size()) != bytes.size())
            bytes.clear();
        return bytes;
    }

    std::vector<int> m_received;
    int m_beeps = 0;
    lxStatePrefs m_prefs{};
};

// Mean and population standard deviation of a - b (or of a alone) over the samples from `from`.
struct LXSampleStats {
    double mean = 0;
    double sd = 0;
};
inline LXSampleStats LXStatsOf(const std::uint16_t* a, const std::uint16_t* b, std::size_t count, std::size_t from = 0)
{
    double sum = 0, sum2 = 0;
    for (std::size_t i = from; i < count; ++i) {
        const double v = static_cast<double>(a[i]) - (b != nullptr ? static_cast<double>(b[i]) : 0.0);
        sum += v;
        sum2 += v * v;
    }
    const double n = static_cast<double>(count - from);
    LXSampleStats s;
    s.mean = sum / n;
    s.sd = std::sqrt(std::max(0.0, sum2 / n - s.mean * s.mean));
    return s;
}
