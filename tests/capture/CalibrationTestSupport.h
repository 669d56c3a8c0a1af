#pragma once
// Fixture of the calibration-capture tests: the simulated-back fixture with a sped-up device
// clock, every message box answered OK / Yes unless a test queues another answer, the received
// captures collected and the beeps counted.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/ffile.h>
#include <wx/filename.h>

#include "BackTestSupport.h"
#include "CaptureTestFiles.h"
#include "TempFoldersInMemory.h"
#include "engine/app/LXApp.h"
#include "engine/app/LXLogs.h"
#include "engine/capture/LXCameraGlue.h"
#include "ground/platform/LXBeep.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXFileOps.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXZpdevSim.h"
#include "formats/processing/LXDarkFrameIO.h"
#include "formats/processing/LXDarkSelect.h"

class CalibrationTest : public SimulatedBackTest {
protected:
    void SetUp() override
    {
        {
            // Dark frames, flats and dark series of the large sensors are files of 100 MB to
            // 200 MB; a dark-series test keeps two series' files (1.5 GB) until it ends.
            const LXTempFoldersInMemory inMemory(4ull << 30);
            SimulatedBackTest::SetUp();
        }
        LXApp& app = wxGetApp();
        // A capture's slack is 30 s of device time per frame; the simulated library holds the
        // clock while it renders a frame, so only the waits of the capture road count against
        // it: at this pace the slack is still 300 ms of real time. The dark exposures themselves
        // (a series holds minutes of them) pass at once on the device clock, which the program's
        // time-outs still count; a back that hangs is waited for at this pace.
        LXSetDeviceClockSpeed(100);
        LXZpSimSetDarkExposureWait(0);
        app.m_cameraRoute.captureReceived = [this](int number) { m_received.push_back(number); };
        app.m_cameraOpened = 0;
        app.m_deviceCount = 0;
        app.darkAccumulation = 4;
        LXSetBeepHook([this](LXBeepKind kind) { m_beeps += kind == LXBeepKind::Information ? 1 : 0; });
    }

    void TearDown() override
    {
        LXSetBeepHook(nullptr);
        LXSetRenameProvider(nullptr);
        SimulatedBackTest::TearDown();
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

    std::vector<int> m_received;
    int m_beeps = 0;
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
