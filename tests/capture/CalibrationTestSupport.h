#pragma once
// Fixture of the calibration-capture tests: the simulated-back fixture with a sped-up device
// clock, every message box answered OK / Yes unless a test queues another answer, the received
// captures collected and the beeps counted.

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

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

// While it lives, the temporary folders of tests are made on the memory file system
// (/dev/shm) when that has at least `room` bytes free, else where they always are. For tests that
// write gigabytes of calibration files: the program flushes each file to the disk before putting
// it in place, which on a disk costs as much time as everything the test checks.
class LXTempFoldersInMemory {
public:
    explicit LXTempFoldersInMemory(std::uint64_t room)
    {
        struct statfs fs {};
        if (::statfs("/dev/shm", &fs) != 0 || fs.f_type != TMPFS_MAGIC ||
            static_cast<std::uint64_t>(fs.f_bavail) * static_cast<std::uint64_t>(fs.f_bsize) < room ||
            ::access("/dev/shm", W_OK) != 0)
            return;
        if (const char* old = std::getenv("TMPDIR")) {
            m_had = true;
            m_old = old;
        }
        m_set = ::setenv("TMPDIR", "/dev/shm", 1) == 0;
    }
    ~LXTempFoldersInMemory()
    {
        if (!m_set)
            return;
        if (m_had)
            ::setenv("TMPDIR", m_old.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    LXTempFoldersInMemory(const LXTempFoldersInMemory&) = delete;
    LXTempFoldersInMemory& operator=(const LXTempFoldersInMemory&) = delete;

private:
    bool m_set = false;
    bool m_had = false;
    std::string m_old;
};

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
        // it: at this pace the slack is still 300 ms of real time, and a series of 8 s
        // exposures takes a little more than its frames' rendering.
        LXSetDeviceClockSpeed(100);
        app.m_cameraRoute.captureReceived = [this](int number) { m_received.push_back(number); };
        app.m_cameraOpened = 0;
        app.m_deviceCount = 0;
        app.m_darkFrameCount = 4;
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
