#pragma once
// The fixture of the close-sequence tests: the application's names and folders set up in the
// test's program folder, every thread stopped and every close flag cleared afterwards, and a
// journal the fake workers write what they did into.

#include <mutex>
#include <string>
#include <vector>

#include "engine/app/LXApp.h"
#include "common/LXTestSupport.h"

// What the fake workers did, in order.
struct Journal {
    std::mutex lock;
    std::vector<std::string> events;
    void Add(const std::string& e)
    {
        std::lock_guard<std::mutex> l(lock);
        events.push_back(e);
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> l(lock);
        return events;
    }
};

class CoreShutdown : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        LXApp& app = wxGetApp();
        wxString err;
        app.m_versionTag = "7_1";
        app.m_programFolder = m_programFolder;
        app.SetupNames(err);
        app.SetupFolders(err);
    }
    void TearDown() override
    {
        LXApp& app = wxGetApp();
        app.StopAllThreads();
        for (LXFlag* f : {&app.m_shuttingDown, &app.m_quitting, &app.m_savingPending, &app.m_developRunning,
                          &app.m_quitAfterDevelop, &app.m_quitAfterSaving, &app.m_savingRunning})
            *f = 0;
        app.m_programFolder.clear();
        LXTempDirTest::TearDown();
    }
    Journal m_journal;
};
