#pragma once
// Support of the QHYCCD tests: environment variables set for one test, the toolkit's log and
// failed checks recorded, a small simulated camera, the session state the capture tests start
// from, and the check of a saved capture against the simulated scene. The main-window fixture is
// in QhyWindowSupport.h.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <wx/log.h>

#include "SavingTestSupport.h"
#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/QHYCaptureData.h"
#include "common/LXCaptureFileSettings.h"
#include "common/LXQhyTestCamera.h"
#include "ground/platform/LXBeep.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXQhySdk.h"
#include "ground/platform/LXSystem.h"

// Sets (or, with a null value, unsets) an environment variable until the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_had = true;
            m_old = old;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had)
            ::setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

// The device clock runs faster until the end of the scope.
class QhyClockSpeed {
public:
    explicit QhyClockSpeed(double factor) { LXSetDeviceClockSpeed(factor); }
    ~QhyClockSpeed() { LXSetDeviceClockSpeed(1); }
    QhyClockSpeed(const QhyClockSpeed&) = delete;
    QhyClockSpeed& operator=(const QhyClockSpeed&) = delete;
};

// Records what the toolkit's log receives (messages of every level) and the failed checks,
// while it exists.
class LogRecorder : public wxLog {
public:
    LogRecorder()
    {
        // What other threads logged before goes where it was meant to go.
        wxLog::FlushActive();
        m_previous = wxLog::SetActiveTarget(this);
        m_level = wxLog::GetLogLevel();
        wxLog::SetLogLevel(wxLOG_Message);
        s_checks = &checks;
        m_handler = wxSetAssertHandler(&LogRecorder::OnAssert);
    }
    ~LogRecorder() override
    {
        wxLog::FlushActive();
        wxLog::SetActiveTarget(m_previous);
        wxLog::SetLogLevel(m_level);
        wxSetAssertHandler(m_handler);
        s_checks = nullptr;
    }

    // Texts logged at a level ("error", "warning", "message"), in order; with a prefix, only
    // those that begin with it (other programs' threads may log late into the recorder).
    std::vector<std::string> Texts(const std::string& level, const std::string& prefix = std::string())
    {
        wxLog::FlushActive();
        std::vector<std::string> out;
        for (const auto& [l, text] : entries)
            if (l == level && text.rfind(prefix, 0) == 0)
                out.push_back(text);
        return out;
    }

    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::string> checks;  // the messages of failed checks

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        const char* name = level == wxLOG_Error     ? "error"
                           : level == wxLOG_Warning ? "warning"
                           : level == wxLOG_Message ? "message"
                                                    : "other";
        entries.emplace_back(name, std::string(msg.utf8_str()));
    }

private:
    static void OnAssert(const wxString&, int, const wxString&, const wxString& cond, const wxString& msg)
    {
        if (s_checks != nullptr)
            s_checks->push_back(std::string((msg.empty() ? cond : msg).utf8_str()));
    }

    wxLog* m_previous = nullptr;
    wxLogLevel m_level = wxLOG_Warning;
    wxAssertHandler_t m_handler = nullptr;
    static inline std::vector<std::string>* s_checks = nullptr;
};

// A simulated camera of the tests: a small grey sensor with binning 1 to 4.
inline LXQhyDevice SmallQhy(const std::string& id, std::uint32_t width = 96, std::uint32_t height = 64)
{
    LXQhyDevice d;
    d.id = id;
    d.width = width;
    d.height = height;
    d.binningModes = {1, 2, 3, 4};
    d.liveFps = 200.0;
    return d;
}

// The state the QHYCCD capture tests start from, over a saving fixture (SavingTest, or the main
// window over it): the preferences kept, every message box recorded, the device clock sped up,
// no simulated camera, a fresh capture list, beeps counted, ample memory and disk, captures named
// under <root>/shoot/, and no raw copy, N-shot table, shutter, trigger, live view or triple shot.
// A test's own TearDown ends its QHYCCD workers before this one lets the camera go.
template <class Saving>
class QhySessionTest : public Saving {
protected:
    void SetUp() override
    {
        Saving::SetUp();
        LXApp& app = wxGetApp();
        LXRunState& runState = LXSession().runState;
        m_prefs = static_cast<lxStatePrefs&>(app);
        this->m_dialogs.Install();
        LXSetDeviceClockSpeed(20);
        LXQhyClearDevices();
        app.CreateCaptureList();
        LXSetBeepHook([this](LXBeepKind) { ++m_beeps; });
        LXSetFreeMemoryProvider([] { return std::uint64_t{64} << 30; });
        LXSetFreeDiskProvider([](const wxString&) { return std::uint64_t{500} << 30; });

        LXUseCaptureFileSettings(app, Base(), this->m_root);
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
        this->m_dialogs.Uninstall();
        Saving::TearDown();
    }

    wxString Base() const { return this->m_root + "/shoot/"; }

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

// A saved capture of w x h samples against the frame the camera delivered (16-bit samples, low
// byte first) for an exposure of ms: every sample is the one delivered, and it is the simulated
// chart (its grey ramp, lines and mid grey at that exposure) with no more than the camera's noise
// on top; the chart's mid grey lies well above the dark level and below its white. The first few
// samples that differ are named.
inline void ExpectTheCamerasScene(const std::vector<std::uint16_t>& saved, const std::vector<std::uint8_t>& delivered,
                                  int w, int h, int ms)
{
    ASSERT_EQ(saved.size(), static_cast<std::size_t>(w) * h);
    ASSERT_EQ(delivered.size(), saved.size() * 2);
    std::size_t differing = 0, outsideNoise = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            const int got = saved[i];
            const int read = delivered[2 * i] | delivered[2 * i + 1] << 8;
            const int scene = static_cast<int>(LXQhySimSceneLevel(static_cast<std::uint32_t>(x),
                                                                  static_cast<std::uint32_t>(y),
                                                                  static_cast<std::uint32_t>(w),
                                                                  static_cast<std::uint32_t>(h), -1, ms * 1000.0));
            if (got != read && ++differing <= 5)
                ADD_FAILURE() << "sample " << x << "," << y << " is " << got << ", the camera delivered " << read;
            if ((got < scene || got > scene + 63) && ++outsideNoise <= 5)
                ADD_FAILURE() << "sample " << x << "," << y << " is " << got << ", the scene " << scene;
        }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(outsideNoise, 0u);
    const int midGrey = saved[static_cast<std::size_t>(h * 7 / 8) * w + w / 2];
    EXPECT_GT(midGrey, 300 + 0.15 * kLXQhySimWhite);
    EXPECT_LT(midGrey, 300 + 0.25 * kLXQhySimWhite + 63);
}
