// The settings writer: settings files written behind their users, in the order asked, each file
// with its newest bytes only, files that already hold the bytes left alone, readers seeing the
// bytes still to be written, failures told, and the close leaving no write undone.

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/LXTestSupport.h"
#include "engine/app/LXApp.h"
#include "engine/settings/LXFolderSet.h"
#include "engine/settings/LXSetTable.h"
#include "engine/settings/LXSettingsWriter.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSafeWrite.h"
#include "tests/app/CoreShutdownSupport.h"
#include "tests/settings/AppSetsTestSupport.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Sees every replacement the program puts in place (the fault injector of the safe-write helper
// is asked just before each, on the thread that writes): notes the file, holds the writer in the
// write of one chosen file until opened, and fails the writes of another with an errno.
class WriteWatch {
public:
    WriteWatch()
    {
        LXSetWriteFaultInjector([this](const wxString& path) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_written.push_back(path);
            if (path == m_hold) {
                m_holding = true;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_open; });
                m_holding = false;
            }
            return path == m_failing ? m_error : 0;
        });
    }
    ~WriteWatch()
    {
        Open();
        LXWaitForSettingsWrites();
        LXSetWriteFaultInjector({});
    }

    // The next write of path waits in its last step until Open.
    void Hold(const wxString& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = path;
        m_open = false;
    }
    // Waits until the writer is held (false after 10 s).
    bool WaitHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_holding; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_hold.clear();
        m_changed.notify_all();
    }
    void Fail(const wxString& path, int error)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failing = path;
        m_error = error;
    }
    std::vector<wxString> Written()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_written;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<wxString> m_written;
    wxString m_hold;
    bool m_open = true;
    bool m_holding = false;
    wxString m_failing;
    int m_error = 0;
};

// The file's bytes on the disk, whatever the writer still holds.
std::string OnDisk(const wxString& path)
{
    std::vector<std::uint8_t> bytes;
    if (LXReadFileOnDisk(path, bytes) != LXSetReadResult::Ok)
        return "<unreadable>";
    return std::string(bytes.begin(), bytes.end());
}

// The last three of a folder history (the table made anew starts with the home folder).
std::vector<wxString> LastThree(const std::vector<wxString>& folders)
{
    return folders.size() < 3 ? folders : std::vector<wxString>(folders.end() - 3, folders.end());
}

// The file as the program's readers have it.
std::string AsRead(const wxString& path)
{
    std::vector<std::uint8_t> bytes;
    if (LXReadWholeFile(path, bytes) != LXSetReadResult::Ok)
        return "<unreadable>";
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

class SettingsWriterTest : public AppSetsTest {
protected:
    void TearDown() override
    {
        LXWaitForSettingsWrites();
        AppSetsTest::TearDown();
    }
};

TEST_F(SettingsWriterTest, FilesAreWrittenInTheOrderAskedEachWithItsNewestBytesOnly)
{
    const wxString first = PrefsFile("first.bin"), b = PrefsFile("b.bin"), c = PrefsFile("c.bin");
    WriteWatch watch;
    watch.Hold(first);
    LXWriteSettingsBehind(first, Bytes("first"));
    ASSERT_TRUE(watch.WaitHeld());
    // While the writer is held, B, C, B, C, B: each file's last ask takes the place in the order.
    LXWriteSettingsBehind(b, Bytes("b1"));
    LXWriteSettingsBehind(c, Bytes("c1"));
    LXWriteSettingsBehind(b, Bytes("b2"));
    LXWriteSettingsBehind(c, Bytes("c2"));
    LXWriteSettingsBehind(b, Bytes("b3"));
    EXPECT_FALSE(wxFileName::FileExists(b)) << "a write went ahead of the one asked before it";
    watch.Open();
    LXWaitForSettingsWrites();

    EXPECT_EQ(watch.Written(), (std::vector<wxString>{first, c, b}));
    EXPECT_EQ(OnDisk(first), "first");
    EXPECT_EQ(OnDisk(b), "b3");
    EXPECT_EQ(OnDisk(c), "c2");
}

TEST_F(SettingsWriterTest, AWriteOfTheBytesTheFileHoldsIsLeftOut)
{
    const wxString held = PrefsFile("held.bin"), gate = PrefsFile("gate.bin");
    ASSERT_TRUE(LXReplaceFileBytes(held, "same", 4));
    struct stat before {};
    ASSERT_EQ(::stat(held.fn_str(), &before), 0);
    WriteWatch watch;
    struct Case {
        const char* what;
        std::vector<std::string> asks;  // asked while the writer is held, in order
    } cases[] = {
        {"the same bytes", {"same"}},
        {"changed and changed back before the write", {"other", "same"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Bytes of the gate's own for each case: the same again would not be written, nor held.
        watch.Hold(gate);
        LXWriteSettingsBehind(gate, Bytes(c.what));
        ASSERT_TRUE(watch.WaitHeld());
        for (const std::string& bytes : c.asks)
            LXWriteSettingsBehind(held, Bytes(bytes));
        watch.Open();
        LXWaitForSettingsWrites();
        for (const wxString& path : watch.Written())
            EXPECT_NE(path, held) << "the file was rewritten with the bytes it held";
        struct stat after {};
        ASSERT_EQ(::stat(held.fn_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(OnDisk(held), "same");
    }
    // A change is written.
    LXWriteSettingsBehind(held, Bytes("changed"));
    LXWaitForSettingsWrites();
    EXPECT_EQ(OnDisk(held), "changed");
}

TEST_F(SettingsWriterTest, ReadersSeeTheBytesOfAWriteStillToBeDone)
{
    // Both tables exist before the writer is held: a table made anew writes its file at once.
    ASSERT_TRUE(m_sets->AddFolderHistory("/data/Start", kLXFileFolders));
    LXFolderSetList folders(m_prefs);
    folders.SetPath();
    const wxString history = folders.Path();
    const wxString gate = PrefsFile("gate.bin");
    LXWaitForSettingsWrites();
    const std::string stored = OnDisk(history);

    WriteWatch watch;
    watch.Hold(gate);
    LXWriteSettingsBehind(gate, Bytes("gate"));
    ASSERT_TRUE(watch.WaitHeld());
    // Each capture's folder goes to the history behind the window: the second store reads the
    // history with the first one's folder, which is not on the disk yet, and keeps it.
    ASSERT_TRUE(m_sets->AddFolderHistory("/data/Day1", kLXFileFolders));
    ASSERT_TRUE(m_sets->AddFolderHistory("/data/Day2", kLXFileFolders));
    EXPECT_EQ(OnDisk(history), stored) << "the history was written while the writer was held";
    EXPECT_TRUE(LXSetFileExists(gate)) << "a file still to be made is taken for missing";
    EXPECT_EQ(AsRead(gate), "gate");
    const std::vector<wxString> last3 = {"/data/Start/", "/data/Day1/", "/data/Day2/"};
    EXPECT_EQ(LastThree(History(kLXFileFolders)), last3);

    watch.Open();
    LXWaitForSettingsWrites();
    EXPECT_EQ(LastThree(History(kLXFileFolders)), last3);
    EXPECT_EQ(AsRead(history), OnDisk(history));
}

TEST_F(SettingsWriterTest, AFailedWriteIsToldInWordsAndTheFileKeepsItsBytes)
{
    const wxString path = PrefsFile("failing.bin");
    ASSERT_TRUE(LXReplaceFileBytes(path, "old", 3));
    WriteWatch watch;
    watch.Fail(path, ENOSPC);
    LXWriteSettingsBehind(path, Bytes("new"));
    LXWaitForSettingsWrites();
    // Told on the window's thread, from its queue.
    ASSERT_TRUE(LXPumpEventsUntil([&] { return !m_dialogs.Requests().empty(); }, 10000)) << "the failure was not told";
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    const LXDialogRequest& told = m_dialogs.Requests()[0];
    EXPECT_EQ(told.caption, "Settings Not Saved");
    EXPECT_TRUE(told.text.Contains(path)) << told.text;
    EXPECT_TRUE(told.text.Contains("could not be written (No space left on device)")) << told.text;
    EXPECT_EQ(OnDisk(path), "old");
    EXPECT_EQ(AsRead(path), "old") << "a failed write is still taken for the file's bytes";

    // A write the caller waits for is told to the caller, not in a box.
    int error = 0;
    EXPECT_FALSE(LXWriteSettingsNow(path, "now", 3, &error));
    EXPECT_EQ(error, ENOSPC);
    LXPumpPendingEvents();
    EXPECT_EQ(m_dialogs.Requests().size(), 1u);
}

// The close: the folder of the last capture goes to the folder history behind the close, and the
// close ends only once it is on the disk.
class SettingsCloseTest : public CoreShutdown {};

TEST_F(SettingsCloseTest, TheCloseEndsOnlyOnceEverySettingsWriteIsOnTheDisk)
{
    LXApp& app = wxGetApp();
    LXFolderSetList folders(app.SetsFolder());
    folders.SetPath();
    const wxString history = folders.Path();
    const wxString gate = wxFileName(app.SetsFolder(), "gate.bin").GetFullPath();
    const wxString lastCapture = m_home + "/shoot/day3/";
    LXStoreNarrow(app.m_lastFileSettings.captureFolder, lastCapture);
    ASSERT_TRUE(app.AddFolderHistory(m_home + "/shoot/day1/", kLXFileFolders));
    LXWaitForSettingsWrites();

    WriteWatch watch;
    watch.Hold(gate);
    LXWriteSettingsBehind(gate, Bytes("gate"));
    ASSERT_TRUE(watch.WaitHeld());
    // The writer is let go a moment after the close began waiting.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        watch.Open();
    });
    const LXCloseResult closed = app.RunCloseSequence(false);
    const std::string after = OnDisk(history);
    opener.join();
    EXPECT_EQ(closed, LXCloseResult::Closed);
    EXPECT_NE(after.find(std::string(lastCapture.utf8_str())), std::string::npos)
        << "the close ended before the folder history was written";
    EXPECT_EQ(OnDisk(gate), "gate");
}
