// F8 in the main window on a simulated back: the settings the capture stores (the capture set,
// the folder history of the capture's folder) are put on the disk by the settings writer, and the
// window's thread waits for no disk. Each file the program replaces is flushed (fdatasync) and put
// in place on the thread that writes it; the safe-write helper's fault injector is asked on that
// thread just after the flush, so it names the thread of every durable write.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "capture/MainWindowFixture.h"
#include "capture/ReceptionTestSupport.h"
#include "common/LXRealMenu.h"
#include "common/LXTypeKeys.h"
#include "engine/settings/LXCaptureSet.h"
#include "engine/settings/LXSettingsWriter.h"
#include "ground/platform/LXSafeWrite.h"
#include "ui/frame/LXFrame.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

struct DurableWrite {
    wxString path;
    bool onWindowThread;
};

}  // namespace

class CaptureSettingsThreadTest : public OnMainWindow<ReceptionTest> {
protected:
    void SetUp() override
    {
        OnMainWindow<ReceptionTest>::SetUp();
        // The settings tables in a preferences folder of the test's, as a first start leaves them.
        LXApp& app = wxGetApp();
        m_savedPrefsFolder = app.m_prefsFolder;
        app.m_prefsFolder = m_root + "/prefs/";
        MakeDirectories(app.m_prefsFolder);
        ASSERT_TRUE(app.LoadStartupSets());
        LXcaptureSet set;
        ASSERT_TRUE(app.GetActiveCaptureSet(&set));
        ASSERT_TRUE(app.AddFolderHistory(m_root + "/earlier/", kLXFileFolders));
        LXWaitForSettingsWrites();
    }

    void TearDown() override
    {
        Release();
        LXWaitForSettingsWrites();
        LXSetWriteFaultInjector({});
        wxGetApp().m_prefsFolder = m_savedPrefsFolder;
        OnMainWindow<ReceptionTest>::TearDown();
    }

    // Notes the thread of every file put in place; a settings file's write is held until Release
    // (at most 15 s: a window thread waiting for it would otherwise never let the test go on).
    void WatchWrites()
    {
        const std::thread::id window = std::this_thread::get_id();
        const wxString sets = wxGetApp().SetsFolder();
        LXSetWriteFaultInjector([this, window, sets](const wxString& path) {
            std::unique_lock<std::mutex> lock(m_lock);
            m_writes.push_back({path, std::this_thread::get_id() == window});
            if (path.StartsWith(sets) && !m_changed.wait_for(lock, std::chrono::seconds(15), [this] { return m_released; }))
                m_heldOut = true;
            return 0;
        });
    }

    void Release()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

    std::vector<DurableWrite> Writes()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_writes;
    }

    wxString m_savedPrefsFolder;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_released = false;
    bool m_heldOut = false;  // a held write was let go by time, not by the test
    std::vector<DurableWrite> m_writes;
};

TEST_F(CaptureSettingsThreadTest, F8WaitsForNoSettingsWriteOnTheWindowsThread)
{
    LXApp& app = wxGetApp();
    Connect();
    app.m_cameraOpened = 1;  // as the connection of the back leaves it
    m_frame->SetupAccelerators();
    m_frame->InitLayout();
    m_frame->SetSize(wxSize(app.m_frameWidth, app.m_frameHeight));
    m_frame->Show();
    ASSERT_TRUE(LXWaitUntilPlaced(*m_frame));
    ASSERT_TRUE(LXRealClickAt(*m_frame->m_viewWindow, wxPoint(20, 20)));
    ASSERT_TRUE(LXPumpPendingEvents());

    // The settings the capture stores stay held on their way to the disk while the capture is
    // shown and saved: the window goes on meanwhile.
    WatchWrites();
    const int pictures = app.PictureCount();
    const std::size_t saved = SavedReports();
    LXPressKey(WXK_F8);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.PictureCount() > pictures; }, 30000)) << "F8 took no capture";
    ASSERT_TRUE(LXPumpEventsUntil([&] { return SavedReports() > saved; }, 60000)) << "the capture was not saved";
    Release();
    LXWaitForSettingsWrites();

    const wxString sets = app.SetsFolder();
    bool settingsWritten = false;
    for (const DurableWrite& w : Writes()) {
        settingsWritten = settingsWritten || w.path.StartsWith(sets);
        EXPECT_FALSE(w.onWindowThread) << "written durably on the window's thread: " << w.path;
    }
    EXPECT_FALSE(m_heldOut) << "the window's thread waited for a settings write";
    // The capture's folder is new to the folder history: the capture wrote it.
    EXPECT_TRUE(settingsWritten) << "the capture wrote no settings file";
    wxArrayString folders;
    ASSERT_TRUE(app.FolderHistory(kLXFileFolders, folders, nullptr));
    EXPECT_NE(folders.Index(app.m_workingFolder), wxNOT_FOUND) << app.m_workingFolder;
}
