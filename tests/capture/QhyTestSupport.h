#pragma once
// Support of the QHYCCD tests: environment variables set for one test, the toolkit's log and
// failed checks recorded, and a small simulated camera. The main-window fixture is in
// QhyWindowSupport.h.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <wx/log.h>

#include "SavingTestSupport.h"
#include "engine/app/LXApp.h"
#include "engine/capture/QHYCaptureData.h"
#include "common/LXCaptureFileSettings.h"
#include "common/LXQhyTestCamera.h"
#include "ground/platform/LXBeep.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXQhySdk.h"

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
