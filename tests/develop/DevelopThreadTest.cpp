// The develop thread driven through the main window's handlers, with a stand-in for the
// per-picture routine that records the paths it is given and can hold a picture until the test
// lets it go: the order of the queue, starts and stops, the restart for paths queued while the
// thread ended, closing the window while developing, and the shut-down.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <wx/weakref.h>

#include "engine/app/LXThread.h"
#include "engine/develop/LXDevelop.h"
#include "frame/FrameTestSupport.h"

namespace {

// The stand-in per-picture routine. A path starting with "hold" is held until Release (or until
// the thread is asked to stop), one starting with "bad" fails; every path counts as read.
class StandIn {
public:
    int Run(LXDevelop& thread, const wxString& path, bool& read)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_paths.push_back(path);
        m_nice.push_back(::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))));
        m_arrived.notify_all();
        if (path.StartsWith("hold")) {
            // Polls for the stop request too: the thread is not woken for it.
            while (!m_released && !thread.StopRequested())
                m_release.wait_for(lock, std::chrono::milliseconds(2));
            m_released = false;
        }
        read = true;
        if (path.StartsWith("bad")) {
            // A picture the developer refuses says why, as the real routine does.
            thread.SetStatus("Error on reading: " + path);
            return 3;
        }
        return 0;
    }

    // Waits (without handling GUI events) until the routine has been given n paths.
    bool WaitForPaths(std::size_t n)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_arrived.wait_for(lock, std::chrono::seconds(20), [&] { return m_paths.size() >= n; });
    }

    void Release()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_released = true;
        m_release.notify_all();
    }

    std::vector<wxString> Paths()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_paths;
    }

    std::vector<int> NiceValues()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_nice;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::condition_variable m_release;
    std::vector<wxString> m_paths;
    std::vector<int> m_nice;
    bool m_released = false;
};

class DevelopThreadTest : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXApp& app = wxGetApp();
        app.ClearDevelopQueue();
        MakeFrame();
        app.m_frame = m_frame;
        app.m_statusObserver = [this](int field, const wxString& text) {
            if (field == 8)
                m_status.push_back(text);
        };
        LXDevelop::SetPictureRoutineForTests(
            [this](LXDevelop& thread, const wxString& path, bool& read) { return m_standIn.Run(thread, path, read); });
        Record(false);
        m_dialogs.Install();
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        m_standIn.Release();
        app.StopAllThreads();
        LXDevelop::SetPictureRoutineForTests({});
        app.m_statusObserver = {};
        app.ClearDevelopQueue();
        if (app.m_frame == m_frame)
            app.m_frame = nullptr;
        app.m_developRunning = 0;
        app.m_quitAfterDevelop = 0;
        app.m_quitAfterSaving = 0;
        app.m_openWindowsAfterDevelop = 0;
        app.m_shuttingDown = 0;
        app.m_developPauseRequest = 0;
        m_dialogs.Uninstall();
        LXFrameTest::TearDown();
    }

    static void Queue(std::initializer_list<const char*> paths)
    {
        for (const char* p : paths)
            wxGetApp().QueueDevelop(p);
    }

    void Start(int integer = 0) { PostMenu(10146, integer); }

    // Handles GUI events until the develop thread has ended and its end report was handled.
    bool WaitForEnd()
    {
        return LXPumpEventsUntil(
            [&] {
                const std::vector<int> d = Done();
                return !d.empty() && d.back() == -1 && wxGetApp().RegisteredThreadCount() == 0 &&
                       !wxGetApp().m_developRunning;
            },
            20000);
    }

    // The integers of the end reports the frame received, in order.
    std::vector<int> Done() const
    {
        std::vector<int> out;
        for (const LXHandlerCall& c : m_calls)
            if (c.handler == "LXFrame::OnDevelopDone")
                out.push_back(static_cast<int>(c.integer));
        return out;
    }

    static std::vector<wxString> QueueContents()
    {
        LXApp& app = wxGetApp();
        std::lock_guard<std::mutex> lock(app.m_developQueueLock);
        return std::vector<wxString>(app.m_developQueue.begin(), app.m_developQueue.end());
    }

    StandIn m_standIn;
    std::vector<wxString> m_status;
};

using Paths = std::vector<wxString>;

TEST_F(DevelopThreadTest, TheNewestPathIsDevelopedFirstAndEachIsReported)
{
    Queue({"A", "B", "C"});
    Start();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(m_standIn.Paths(), (Paths{"C", "B", "A"}));
    EXPECT_EQ(Done(), (std::vector<int>{0, 0, 0, -1}));
    ASSERT_FALSE(m_status.empty());
    EXPECT_EQ(m_status.back(), "Developing done: 3 pictures developed");
    EXPECT_TRUE(QueueContents().empty());
    // The thread gave way to everything else.
    for (int nice : m_standIn.NiceValues())
        EXPECT_EQ(nice, 19);
}

// The end of a run says what it did, and why the last failure failed.
TEST_F(DevelopThreadTest, TheRunEndsWithWhatItDeveloped)
{
    struct Case {
        std::initializer_list<const char*> paths;
        const char* said;
    };
    const Case cases[] = {
        {{"A"}, "Developing done: 1 picture developed"},
        {{"A", "bad1", "B", "bad2"}, "Developing done: 2 pictures developed, 2 not (last: Error on reading: bad1)"},
        {{"bad1"}, "Developing done: 0 pictures developed, 1 not (last: Error on reading: bad1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        m_status.clear();
        m_calls.clear();
        Queue(c.paths);
        Start();
        ASSERT_TRUE(WaitForEnd());
        ASSERT_FALSE(m_status.empty());
        EXPECT_EQ(m_status.back(), c.said);
    }
}

TEST_F(DevelopThreadTest, APathQueuedWhileRunningComesNextAndStartsDoNothingMeanwhile)
{
    Queue({"A", "B", "hold-C"});
    Start();
    ASSERT_TRUE(m_standIn.WaitForPaths(1));
    // The saving report queues a capture and asks for a start while the thread runs.
    Queue({"D"});
    Start();
    EXPECT_EQ(wxGetApp().RegisteredThreadCount(), 1u);
    m_standIn.Release();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(m_standIn.Paths(), (Paths{"hold-C", "D", "B", "A"}));
    EXPECT_EQ(Done(), (std::vector<int>{0, 0, 0, 0, -1}));
}

TEST_F(DevelopThreadTest, AStartWithAnEmptyQueueDoesNothing)
{
    Start();
    Drain();
    EXPECT_EQ(wxGetApp().m_developRunning, 0);
    EXPECT_EQ(wxGetApp().RegisteredThreadCount(), 0u);
    EXPECT_TRUE(m_status.empty());
    EXPECT_TRUE(Done().empty());
}

TEST_F(DevelopThreadTest, AThreadThatFindsTheQueueEmptyStillReportsItsEnd)
{
    // The queue was emptied between the start and the thread's first take.
    wxGetApp().m_developRunning = 1;
    ASSERT_TRUE(LXStartThread(std::make_shared<LXDevelop>(m_frame, false)));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Done(), std::vector<int>{-1});
    EXPECT_EQ(m_status, Paths{" "});
}

TEST_F(DevelopThreadTest, AStopEndsAfterThePictureInHandAndKeepsTheRest)
{
    Queue({"A", "B", "hold-C"});
    Start();
    ASSERT_TRUE(m_standIn.WaitForPaths(1));
    PostMenu(10066);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(m_standIn.Paths(), Paths{"hold-C"});
    // No report for the stopped picture, one end report.
    EXPECT_EQ(Done(), std::vector<int>{-1});
    EXPECT_EQ(QueueContents(), (Paths{"A", "B"}));
    EXPECT_EQ(m_status.back(), "Developing stopped.");
    // The end report does not start the thread again for the paths that are left.
    Drain();
    EXPECT_EQ(wxGetApp().RegisteredThreadCount(), 0u);

    // The next start (the saving report's) develops them.
    Start();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(m_standIn.Paths(), (Paths{"hold-C", "B", "A"}));
}

TEST_F(DevelopThreadTest, HaltStopsLikeStop)
{
    Queue({"A", "hold-B"});
    Start();
    ASSERT_TRUE(m_standIn.WaitForPaths(1));
    PostMenu(10145);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(QueueContents(), Paths{"A"});
    EXPECT_EQ(m_status.back(), "Developing stopped.");
}

TEST_F(DevelopThreadTest, PathsQueuedAfterTheLastTakeStartTheThreadAgain)
{
    Queue({"hold-A"});
    Start();
    // The thread ends without the GUI thread seeing its reports yet: it is held until the
    // start has been handled, then runs out while no event is handled.
    ASSERT_TRUE(m_standIn.WaitForPaths(1));
    m_standIn.Release();
    for (int i = 0; i < 20000 && wxGetApp().RegisteredThreadCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(wxGetApp().RegisteredThreadCount(), 0u);
    ASSERT_TRUE(Done().empty());
    // A capture queued now, its start having been refused while the thread still ran; and a
    // close asked for meanwhile.
    Queue({"late"});
    wxGetApp().m_quitAfterDevelop = 1;
    wxWeakRef<wxWindow> frame(m_frame);
    // The end report starts the thread again; the close waits for that run, then goes ahead.
    m_frame = nullptr;
    ASSERT_TRUE(LXPumpEventsUntil([&] { return frame.get() == nullptr; }, 20000));
    EXPECT_EQ(m_standIn.Paths(), (Paths{"hold-A", "late"}));
    EXPECT_EQ(Done(), (std::vector<int>{0, -1, 0, -1}));
    EXPECT_TRUE(m_dialogs.Requests().empty());
}

TEST_F(DevelopThreadTest, ClosingWhileDevelopingWaitsThenClosesWithoutAsking)
{
    Queue({"A", "hold-B"});
    Start();
    ASSERT_TRUE(m_standIn.WaitForPaths(1));
    wxWeakRef<wxWindow> frame(m_frame);
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, m_frame->GetId());
    close.SetEventObject(m_frame);
    close.SetCanVeto(true);
    m_frame->ProcessWindowEvent(close);
    EXPECT_TRUE(close.GetVeto());
    EXPECT_EQ(wxGetApp().m_quitAfterDevelop, 1);
    Drain();
    EXPECT_NE(frame.get(), nullptr);
    m_standIn.Release();
    m_frame = nullptr;
    ASSERT_TRUE(LXPumpEventsUntil([&] { return frame.get() == nullptr; }, 20000));
    EXPECT_EQ(m_standIn.Paths(), (Paths{"hold-B", "A"}));
    EXPECT_TRUE(m_dialogs.Requests().empty());
    EXPECT_EQ(wxGetApp().RegisteredThreadCount(), 0u);
}

TEST_F(DevelopThreadTest, TheShutDownEndsWhenTheDevelopThreadIsTheLastToEnd)
{
    Queue({"A", "hold-B"});
    Start();
    ASSERT_TRUE(m_standIn.WaitForPaths(1));
    wxGetApp().RequestShutdown();
    wxGetApp().StopAllThreads();
    EXPECT_EQ(wxGetApp().RegisteredThreadCount(), 0u);
    EXPECT_EQ(m_standIn.Paths(), Paths{"hold-B"});
    EXPECT_EQ(QueueContents(), Paths{"A"});
}

TEST_F(DevelopThreadTest, APictureWindowWaitingForTheDevelopIsOpenedAtTheEnd)
{
    wxGetApp().m_openWindowsAfterDevelop = 1;
    Queue({"A"});
    Start();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(LXPumpEventsUntil([&] { return !HandlersFor(wxEVT_MENU, 10086).empty(); }, 5000));
    EXPECT_EQ(wxGetApp().m_openWindowsAfterDevelop, 0);
}

TEST_F(DevelopThreadTest, IdleClearsAPendingPauseOnlyWhileDeveloping)
{
    LXApp& app = wxGetApp();
    app.m_developPauseRequest = 1;
    wxIdleEvent idle;
    m_frame->ProcessWindowEvent(idle);
    EXPECT_EQ(app.m_developPauseRequest, 1);
    Queue({"hold-A"});
    Start();
    ASSERT_TRUE(m_standIn.WaitForPaths(1));
    app.m_developPauseRequest = 1;
    m_frame->ProcessWindowEvent(idle);
    EXPECT_EQ(app.m_developPauseRequest, 0);
    m_standIn.Release();
    ASSERT_TRUE(WaitForEnd());
}

}  // namespace
