#pragma once
// Display-free: the main window's frame is only bound to (a stand-in's is never created).
// A termination request (SIGTERM, sent to this very process and taken by the program's own close
// signals) that arrives while a batch job runs. It is sent from a progress update, and the
// toolkit then runs until the request has been taken, as it runs inside the progress dialog's
// update. The quit command the close leads to is recorded at the main window, not carried out,
// with whether the job had returned by then: a close carried out under a job that is still on
// the stack destroys the window and the pictures the job goes on to use.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/frame.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXFrameIds.h"
#include "engine/app/LXMainWindow.h"
#include "common/LXTestSupport.h"
#include "ground/platform/LXNotices.h"

// The names of the files in folder, hidden ones (a write's temporary file) too, sorted.
inline std::vector<wxString> LXNamesIn(const wxString& folder)
{
    std::vector<wxString> names;
    wxDir dir(folder);
    wxString name;
    if (dir.IsOpened())
        for (bool more = dir.GetFirst(&name, "*", wxDIR_FILES | wxDIR_HIDDEN); more; more = dir.GetNext(&name))
            names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

class LXCloseRequestDuringJob {
public:
    explicit LXCloseRequestDuringJob(LXMainWindow& window) : m_window(window)
    {
        LXApp& app = wxGetApp();
        m_previousFrame = app.m_frame;
        app.m_frame = &window;
        // Bound handlers come before the window's own table: the quit stops here.
        window.Frame().Bind(wxEVT_MENU, &LXCloseRequestDuringJob::OnQuit, this, LXId::kQuit);
        app.InstallCloseSignals();
    }

    ~LXCloseRequestDuringJob()
    {
        LXApp& app = wxGetApp();
        app.RestoreCloseSignals();
        LXEndDialogsForClose(false);
        app.m_closeOnSignal = 0;
        LXPumpPendingEvents(2000);
        m_window.Frame().Unbind(wxEVT_MENU, &LXCloseRequestDuringJob::OnQuit, this, LXId::kQuit);
        app.m_frame = m_previousFrame;
    }

    LXCloseRequestDuringJob(const LXCloseRequestDuringJob&) = delete;
    LXCloseRequestDuringJob& operator=(const LXCloseRequestDuringJob&) = delete;

    // Sends the request (once) and lets the toolkit run until it has been taken; what the close
    // queued meanwhile runs too, still inside the job.
    void Send()
    {
        if (m_sent)
            return;
        m_sent = true;
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        EXPECT_TRUE(LXPumpEventsUntil([] { return LXDialogsEndedForClose(); }, 20000)) << "the request was not taken";
        LXPumpEventsUntil([this] { return m_quits > 0; }, 300);
    }

    // After the job has returned: the close goes on, as "Exit" does. True when the quit came,
    // once, and only after the job had returned.
    ::testing::AssertionResult QuitAfterTheJob()
    {
        m_returned = true;
        LXPumpEventsUntil([this] { return m_quits > 0; }, 20000);
        if (!m_sent)
            return ::testing::AssertionFailure() << "no progress update came to send the request from";
        if (m_quitsDuringJob > 0)
            return ::testing::AssertionFailure() << "the close was carried out while the job still ran";
        if (m_quits != 1)
            return ::testing::AssertionFailure() << m_quits << " quit commands after the job";
        return ::testing::AssertionSuccess();
    }

private:
    void OnQuit(wxCommandEvent&)
    {
        ++m_quits;
        if (!m_returned)
            ++m_quitsDuringJob;
    }

    LXMainWindow& m_window;
    LXMainWindow* m_previousFrame = nullptr;
    bool m_sent = false;
    bool m_returned = false;
    int m_quits = 0;
    int m_quitsDuringJob = 0;
};
