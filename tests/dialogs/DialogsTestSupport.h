#pragma once
// The main window with the program's folder tree of the test's own, every message box and
// chooser recorded, and helpers that act on a modal dialog once a command has put it up.

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <wx/timer.h>

#include "common/LXModalWatcher.h"
#include "common/LXProgramFolderScope.h"
#include "frame/FrameTestSupport.h"
#include "settings/DialogTestSupport.h"

// Runs act on the first modal dialog of type T once it is up (a command shows it on its own
// stack).
template <class T>
using LXWhenModal = LXModalWatcher<T>;

class LXDialogsTest : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        ASSERT_TRUE(m_scope.Enter(m_programFolder));
        m_dialogs.Install();
        LXApp& app = wxGetApp();
        app.CreatePictureList();
        app.m_contactRunning = 0;
        app.m_pictureListLocked = 0;
        MakeFrame();
        app.m_frame = m_frame;
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        if (m_frame != nullptr)
            m_frame->StopContactThread();
        Drain();
        app.m_frame = nullptr;
        app.DestroyPictureList();
        m_dialogs.Uninstall();
        m_scope.Leave();
        LXFrameTest::TearDown();
    }

    // Where screenshots go: LORVEX_KEEP_TEST_FILES gets a copy of each.
    wxString ShotFolder() const { return m_root; }

    LXProgramFolderScope m_scope;
};

// The bytes of a file; empty when it cannot be read.
std::vector<char> LXReadBytes(const wxString& path);
// The inode of a file (0 when there is none): a file replaced through a rename gets a new one.
unsigned long long LXInodeOf(const wxString& path);
