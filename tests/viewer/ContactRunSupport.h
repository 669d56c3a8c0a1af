#pragma once

// Frame tests that read a folder of pictures as the program does: a frame over an empty picture
// list, no develop or contact run going, the clock fixed, and an empty folder "shots/" in the
// test's own folder. The frame's threads are stopped and what they posted handled before the
// frame goes.

#include <cstdint>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "frame/FrameTestSupport.h"
#include "ground/platform/LXClock.h"

class LXContactFolderTest : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXSetClockProvider([] { return std::int64_t{1781000000}; });
        LXApp& app = wxGetApp();
        app.CreatePictureList();
        app.m_developRunning = 0;
        app.m_contactRunning = 0;
        app.m_pictureListLocked = 0;
        app.m_pictureRereading = 0;
        MakeFrame();
        app.m_frame = m_frame;
        m_folder = m_root + "/shots/";
        ASSERT_TRUE(wxFileName::Mkdir(m_folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        if (m_frame != nullptr) {
            m_frame->StopContactThread();
            m_frame->StopTimerThread();
        }
        app.StopAllThreads();
        Drain();
        app.m_frame = nullptr;
        app.DestroyPictureList();
        LXSetClockProvider({});
        LXFrameTest::TearDown();
    }

    // A folder `name` under the test's folder holding `count` copies of one picture, named
    // t_001.dng, t_002.dng ...
    wxString FolderOfCopies(const wxString& name, int count, const wxString& original)
    {
        const wxString folder = m_folder + name + "/";
        EXPECT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        for (int i = 1; i <= count; ++i)
            EXPECT_TRUE(wxCopyFile(original, folder + wxString::Format("t_%03d.dng", i)));
        return folder;
    }

    // Waits for the contact run to end and its reports to be installed.
    bool WaitForContactRun()
    {
        LXApp& app = wxGetApp();
        const bool ended = LXPumpEventsUntil([&] { return app.m_contactRunning == 0; }, 30000);
        Drain();
        app.ReapEndedThreads();
        return ended;
    }

    wxString m_folder;
};
