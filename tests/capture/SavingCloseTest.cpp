// The main window's close while the saving thread waits for disk space: the close is put off and
// says what waits, and a second close gives the waiting captures up. The thread's own logic is
// tested without a display (SavingThreadTest.cpp).
#include <fstream>
#include <sstream>
#include <string>

#include <wx/ffile.h>
#include <wx/filename.h>

#include "MainWindowFixture.h"
#include "SavingTestSupport.h"
#include "engine/app/LXLogs.h"

namespace {

std::string ClosedListText(const wxString& path)
{
    std::ifstream in(std::string(path.utf8_str()), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// This case keeps its suite's name; here the saving fixture has the real window.
namespace saving_on_window {
using SavingTest = OnMainWindow<::SavingTest>;

// A close while the captures wait for disk space says so while it waits: how many, how much
// room they need and that a second close loses them, in a box that waits for nothing and in the
// status line; the hardware log names each. A second close gives them up, each named in the log.
// (The window stood at "Closing..." with no reason given.)
TEST_F(SavingTest, AClosePutOffByAFullDiskSaysWhatWaitsAndASecondCloseGivesThemUp)
{
    LXApp& app = wxGetApp();
    const PMTRS_STX rec = MakeSavingRecord(64, 48);
    for (const char* name : {"f_001.dng", "f_002.dng"})
        Push(MakeJob(wxString("pictures/") + name, 64, 48, rec, MakeSavingFrame(64, 48)));
    LXSetFreeDiskProvider([](const wxString&) { return std::uint64_t{1}; });
    m_frame->StartSavingThread();
    ASSERT_TRUE(WaitReports(1));
    ASSERT_TRUE(LXSavingWaitsForSpace());
    // Both captures wait on the stack before the close: the one the thread had in hand goes
    // back there a moment after the thread has said that the disk is full.
    ASSERT_TRUE(LXPumpEventsUntil([] { return LXWaitingCaptures().size() == 2; }, 60000))
        << LXWaitingCaptures().size() << " captures waiting";
    m_dialogs.Clear();

    app.m_savingPending = 1;
    ASSERT_FALSE(m_frame->Close(false)) << "the close did not wait";
    EXPECT_EQ(app.m_quitAfterSaving, 1);
    int told = 0;
    for (const LXDialogRequest& r : m_dialogs.Requests())
        if (r.caption == "Closing - Not Enough Disk Space") {
            ++told;
            EXPECT_TRUE(r.text.StartsWith("Closing: 2 captures wait for disk space (")) << r.text;
            EXPECT_TRUE(r.text.Contains(" MB needed)")) << r.text;
            EXPECT_TRUE(r.text.Contains("a second close ends at once and loses them")) << r.text;
            EXPECT_TRUE(r.text.Contains("f_001.dng") && r.text.Contains("f_002.dng")) << r.text;
        }
    EXPECT_EQ(told, 1);
    wxString logFolder, log;
    ASSERT_TRUE(GetDailyLogsFolder(logFolder, app.m_baseFolder));
    auto readLog = [&] {
        wxString text;
        wxFFile f(logFolder + "ZPhardware.txt", "rb");
        if (f.IsOpened())
            f.ReadAll(&text);
        return text;
    };
    log = readLog();
    EXPECT_TRUE(log.Contains("Closing: waiting for") && log.Contains("f_001.dng") && log.Contains("f_002.dng")) << log;
    // Listed too, for a start after a kill to name them.
    const wxString list = app.m_dataFolder + "LXunsaved.txt";
    const std::string listed = ClosedListText(list);
    EXPECT_TRUE(listed.find("f_001.dng\n") != std::string::npos && listed.find("f_002.dng\n") != std::string::npos)
        << listed;

    EXPECT_EQ(LXGiveUpCapturesWaitingForSpace(), 2);
    EXPECT_EQ(app.SavingJobCount(), 0);
    log = readLog();
    EXPECT_TRUE(log.Contains("Closed without saving (no disk space): ") && log.Contains("f_002.dng")) << log;
    EXPECT_FALSE(FileExists(list)) << "named in the log, they are no longer listed";
    // The close that was put off marked the application as quitting: the later tests of this
    // program draw and capture with it.
    app.m_quitting = 0;
    app.m_quitAfterSaving = 0;
    app.m_quitAfterDevelop = 0;
    app.m_savingPending = 0;
    LXSetFreeDiskProvider(nullptr);
    m_frame->StopSavingThread();
}

}  // namespace saving_on_window
