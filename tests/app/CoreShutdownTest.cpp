// The thread registry, the close sequence and the exception dialog.
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXDialogOpeners.h"
#include "engine/app/LXThread.h"
#include "engine/devices/MCP2210v1.h"
#include "ground/platform/LXMcp2210Sim.h"
#include "ground/platform/LXNarrowText.h"
#include "tests/app/CoreShutdownSupport.h"

using namespace std::chrono_literals;

namespace {

// Ticks until asked to stop (as the timer thread does).
class FakeTimer : public LXThread {
public:
    explicit FakeTimer(Journal& j) : LXThread("timer"), m_journal(j) {}
    std::atomic<int> ticks{0};

protected:
    void Entry(std::stop_token stop) override
    {
        while (!stop.stop_requested()) {
            ++ticks;
            std::this_thread::sleep_for(2ms);
        }
    }
    void OnExit() override { m_journal.Add("timer ended"); }

private:
    Journal& m_journal;
};

// Saves the jobs of its stack and, asked to end, first saves what is left (as the saving thread
// does with the capture hand-off stack).
class FakeSaver : public LXThread {
public:
    FakeSaver(Journal& j, int jobs) : LXThread("saving"), pending(jobs), m_journal(j) {}
    std::atomic<int> pending;
    std::atomic<int> saved{0};

protected:
    void Entry(std::stop_token stop) override
    {
        while (!stop.stop_requested() || pending > 0) {
            if (pending > 0) {
                std::this_thread::sleep_for(1ms);
                --pending;
                ++saved;
            } else {
                std::this_thread::sleep_for(2ms);
            }
        }
    }
    void OnExit() override
    {
        m_journal.Add("saving ended with " + std::to_string(saved.load()) + " saved");
        wxGetApp().m_savingRunning = 0;
    }

private:
    Journal& m_journal;
};

// Develops until its queue is done or it is asked to stop.
class FakeDevelop : public LXThread {
public:
    FakeDevelop(Journal& j, int pictures) : LXThread("develop"), m_journal(j), m_left(pictures) {}

protected:
    void Entry(std::stop_token stop) override
    {
        while (!stop.stop_requested() && m_left > 0) {
            std::this_thread::sleep_for(1ms);
            --m_left;
        }
    }
    void OnExit() override
    {
        m_journal.Add(m_left > 0 ? "develop stopped" : "develop finished");
        wxGetApp().m_developRunning = 0;
    }

private:
    Journal& m_journal;
    int m_left;
};

}  // namespace

TEST_F(CoreShutdown, NothingToWaitForReturnsAtOnce)
{
    LXApp& app = wxGetApp();
    EXPECT_EQ(app.RegisteredThreadCount(), 0u);
    app.StopAllThreads();
    EXPECT_FALSE(app.m_waitingForThreads);
    EXPECT_EQ(app.RunCloseSequence(true), LXCloseResult::Closed);
    EXPECT_EQ(app.m_shuttingDown, 1);
    // A second close does nothing more.
    EXPECT_EQ(app.RunCloseSequence(true), LXCloseResult::AlreadyShuttingDown);
}

TEST_F(CoreShutdown, CloseStopsEveryThreadNewestFirstAndTheSaverDrains)
{
    LXApp& app = wxGetApp();
    LXStoreNarrow(app.m_lastFileSettings.captureFolder, m_home + "/ZUZozorivo/day2");
    auto saver = std::make_shared<FakeSaver>(m_journal, 40);
    auto timer = std::make_shared<FakeTimer>(m_journal);
    app.m_savingRunning = 1;
    ASSERT_TRUE(LXStartThread(saver));
    ASSERT_TRUE(LXStartThread(timer));
    EXPECT_EQ(app.RegisteredThreadCount(), 2u);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return timer->ticks > 0; }));

    EXPECT_EQ(app.RunCloseSequence(true), LXCloseResult::Closed);
    EXPECT_EQ(app.RegisteredThreadCount(), 0u);
    EXPECT_FALSE(saver->IsRunning());
    EXPECT_FALSE(timer->IsRunning());
    EXPECT_EQ(saver->saved, 40);  // no captured picture is lost by the stop
    EXPECT_EQ(m_journal.Events(), (std::vector<std::string>{"timer ended", "saving ended with 40 saved"}));
    EXPECT_EQ(app.m_shuttingDown, 1);
    EXPECT_FALSE(app.m_waitingForThreads);
    // The next start opens the folder of the last capture.
    EXPECT_EQ(app.m_workingFolder, m_home + "/ZUZozorivo/day2/");
    EXPECT_EQ(LXLoadNarrow(app.m_workingPath), m_home + "/ZUZozorivo/day2/");
}

TEST_F(CoreShutdown, CloseIsPutOffUntilTheFinalDevelopReport)
{
    LXApp& app = wxGetApp();
    auto develop = std::make_shared<FakeDevelop>(m_journal, 30);
    app.m_developRunning = 1;
    ASSERT_TRUE(LXStartThread(develop));
    EXPECT_EQ(app.RunCloseSequence(true), LXCloseResult::PutOff);
    EXPECT_EQ(app.m_quitAfterDevelop, 1);
    EXPECT_EQ(app.m_quitAfterSaving, 1);
    EXPECT_EQ(app.m_shuttingDown, 0);

    // The develop thread finishes its queue by itself; the final report closes again.
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_developRunning == 0; }));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.RegisteredThreadCount() == 0; }));
    EXPECT_EQ(app.RunCloseSequence(true), LXCloseResult::Closed);
    EXPECT_EQ(m_journal.Events(), std::vector<std::string>{"develop finished"});
}

TEST_F(CoreShutdown, ACloseThatCannotWaitStillSavesEverything)
{
    LXApp& app = wxGetApp();
    auto saver = std::make_shared<FakeSaver>(m_journal, 25);
    app.m_savingPending = 1;
    ASSERT_TRUE(LXStartThread(saver));
    EXPECT_EQ(app.RunCloseSequence(false), LXCloseResult::Closed);
    EXPECT_EQ(saver->saved, 25);
    EXPECT_EQ(app.RegisteredThreadCount(), 0u);
}

TEST_F(CoreShutdown, AThreadEndingByItselfDuringTheWaitIsSimplyGone)
{
    LXApp& app = wxGetApp();
    auto develop = std::make_shared<FakeDevelop>(m_journal, 3);
    auto saver = std::make_shared<FakeSaver>(m_journal, 60);
    ASSERT_TRUE(LXStartThread(develop));
    ASSERT_TRUE(LXStartThread(saver));
    std::weak_ptr<LXThread> weakDevelop = develop;
    develop.reset();  // the registry alone keeps it
    app.StopAllThreads();
    EXPECT_EQ(app.RegisteredThreadCount(), 0u);
    EXPECT_EQ(saver->saved, 60);
    EXPECT_TRUE(weakDevelop.expired());  // joined and released
    const auto events = m_journal.Events();
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(CoreShutdown, UnregisteringAnUnknownThreadChangesNothing)
{
    LXApp& app = wxGetApp();
    auto timer = std::make_shared<FakeTimer>(m_journal);
    ASSERT_TRUE(LXStartThread(timer));
    FakeTimer stranger(m_journal);
    app.UnregisterThread(&stranger);
    EXPECT_EQ(app.RegisteredThreadCount(), 1u);
    app.StopAllThreads();
    EXPECT_EQ(app.RegisteredThreadCount(), 0u);
}

TEST_F(CoreShutdown, ExceptionDialogKeepRunning)
{
    LXApp& app = wxGetApp();
    auto timer = std::make_shared<FakeTimer>(m_journal);
    ASSERT_TRUE(LXStartThread(timer));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return timer->ticks > 0; }));
    bool keep = false;
    try {
        throw std::runtime_error("bad pixel count");
    } catch (...) {
        keep = app.OnExceptionInMainLoop();
    }
    EXPECT_TRUE(keep);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    const LXDialogRequest& r = m_dialogs.Requests()[0];
    EXPECT_EQ(r.caption, "Unexpected error");
    EXPECT_EQ(r.text, "Unexpected application error");
    EXPECT_EQ(r.extendedText, "bad pixel count\n\nDo you want to continue running the application or close it?");
    EXPECT_EQ(r.okLabel, "Keep running");
    EXPECT_EQ(r.cancelLabel, "Exit");
    EXPECT_TRUE(r.style & wxICON_ERROR);
    EXPECT_EQ(app.m_shuttingDown, 0);
    EXPECT_EQ(app.RegisteredThreadCount(), 1u);
    EXPECT_TRUE(timer->IsRunning());
}

TEST_F(CoreShutdown, ExceptionDialogExitRunsTheCloseSequenceFirst)
{
    LXApp& app = wxGetApp();
    auto saver = std::make_shared<FakeSaver>(m_journal, 30);
    auto develop = std::make_shared<FakeDevelop>(m_journal, 100000);
    app.m_savingPending = 1;
    app.m_developRunning = 1;
    ASSERT_TRUE(LXStartThread(saver));
    ASSERT_TRUE(LXStartThread(develop));
    m_dialogs.QueueButton(wxCANCEL);
    bool keep = true;
    try {
        throw std::logic_error("broken state");
    } catch (...) {
        keep = app.OnExceptionInMainLoop();
    }
    EXPECT_FALSE(keep);
    EXPECT_EQ(app.m_quitting, 1);
    EXPECT_EQ(app.m_shuttingDown, 1);
    EXPECT_EQ(app.RegisteredThreadCount(), 0u);
    EXPECT_EQ(saver->saved, 30);
    EXPECT_EQ(m_journal.Events(), (std::vector<std::string>{"develop stopped", "saving ended with 30 saved"}));
    // The preferences were written on the way out.
    const wxString prefs = app.PrefsFilePath();
    ASSERT_FALSE(prefs.empty());
    EXPECT_EQ(wxFileName::GetSize(prefs), wxULongLong(59241));
}

TEST_F(CoreShutdown, OtherExceptionsPassOn)
{
    LXApp& app = wxGetApp();
    bool passed = false;
    try {
        try {
            throw 42;
        } catch (...) {
            app.OnExceptionInMainLoop();
        }
    } catch (int) {
        passed = true;
    }
    EXPECT_TRUE(passed);
    EXPECT_TRUE(m_dialogs.Requests().empty());
}

TEST_F(CoreShutdown, EndedThreadsAreJoinedAtTheNextStart)
{
    LXApp& app = wxGetApp();
    std::weak_ptr<LXThread> first;
    {
        auto develop = std::make_shared<FakeDevelop>(m_journal, 1);
        first = develop;
        ASSERT_TRUE(LXStartThread(develop));
    }
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.RegisteredThreadCount() == 0; }));
    EXPECT_FALSE(first.expired());  // ended, waiting to be joined
    auto timer = std::make_shared<FakeTimer>(m_journal);
    ASSERT_TRUE(LXStartThread(timer));
    EXPECT_TRUE(first.expired());
    app.StopAllThreads();
}

// What the close leaves: the last capture folder recorded through the working folder (with its
// folder history and length check), the preferences written, and the lists, the capture list,
// the bitmaps and the profile buffer released.
// However the program ends (the close sequence, a failed start, the exception box's Exit), the
// release switches off every panel, laser and trigger still lit on the bridges.
TEST_F(CoreShutdown, ReleaseSwitchesEveryLightOff)
{
    LXApp& app = wxGetApp();
    const std::shared_ptr<LXMcp2210Sim> rig = LXMakeSimulatedLightRig();
    const std::shared_ptr<LXMcp2210Library> saved = LXInstallMcp2210(rig);
    app.m_spiBridge = new MCP2210v1();
    ASSERT_EQ(app.m_spiBridge->Open(1000000), 0);
    ASSERT_GE(rig->BridgeCount(), 2);
    // A panel lit at a level, and the last bridge (a laser) on as a run leaves it.
    std::uint8_t levels[32] = {};
    levels[0] = 200;
    ASSERT_EQ(app.m_spiBridge->ComboOn(0, 2, 0x01, 0, 0, 0, levels), 0);
    ASSERT_EQ(app.m_spiBridge->ComboOn(rig->BridgeCount() - 1, 2, 0x01, 0, 0, 0, levels), 0);
    ASSERT_TRUE(rig->Bridge(0)->Lit());
    ASSERT_TRUE(rig->Bridge(rig->BridgeCount() - 1)->Lit());

    app.ReleaseResources();
    for (int b = 0; b < rig->BridgeCount(); ++b) {
        EXPECT_FALSE(rig->Bridge(b)->Lit()) << b;
        ASSERT_FALSE(rig->Bridge(b)->transcript.empty()) << b;
        EXPECT_EQ(rig->Bridge(b)->transcript.back().command, 0xA0) << rig->Bridge(b)->TranscriptText();
    }
    delete app.m_spiBridge;
    app.m_spiBridge = nullptr;
    LXInstallMcp2210(saved);
}

// The close shows the busy sign while it closes and the closing splash while the devices close,
// both through the openers (a program without a display shows neither); a close that is put off
// shows nothing. The busy sign is taken down by the openers that put it up.
TEST_F(CoreShutdown, TheCloseShowsTheBusySignAndTheClosingSplashThroughTheOpeners)
{
    LXApp& app = wxGetApp();
    std::vector<std::string> shown;
    struct Restore {
        LXDialogOpeners saved = LXOpeners();
        ~Restore() { LXOpeners() = saved; }
    } restore;
    LXOpeners().busy = [&shown](bool on) { shown.push_back(on ? "busy on" : "busy off"); };
    LXOpeners().waitSplash = [&shown](int bitmap, int timeoutMs) {
        shown.push_back("splash " + std::to_string(bitmap) + " for " + std::to_string(timeoutMs) + " ms");
        return wxWeakRef<wxWindow>();
    };

    app.m_developRunning = 1;
    EXPECT_EQ(app.RunCloseSequence(true), LXCloseResult::PutOff);
    EXPECT_TRUE(shown.empty());
    app.m_developRunning = 0;

    EXPECT_EQ(app.RunCloseSequence(true), LXCloseResult::Closed);
    // The restore of the capture settings shows its own, nested busy sign; every one is taken down.
    EXPECT_EQ(shown, (std::vector<std::string>{"busy on", "busy on", "busy off", "splash 298 for 6000 ms",
                                               "busy off"}));

    shown.clear();
    std::vector<std::string> other;
    {
        LXBusyScope busy;
        LXOpeners().busy = [&other](bool on) { other.push_back(on ? "busy on" : "busy off"); };
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"busy on", "busy off"}));
    EXPECT_TRUE(other.empty());
}
