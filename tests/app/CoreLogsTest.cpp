// The hardware, four-hourly Tolm and diagnostics logs.
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXLogs.h"
#include "common/LXTestSupport.h"
#include "ground/platform/LXClock.h"

namespace {

// Reads the raw bytes, so line ends and a byte order mark would show. A missing file also gives an
// empty string, so a test for an empty log needs a separate check that the file exists.
std::string ReadAll(const wxString& path)
{
    std::ifstream f(path.fn_str(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// 9 December 2025 00:00:00 UTC.
constexpr std::int64_t kDec9Midnight = 1765238400;

class CoreLogs : public LXTempDirTest {
protected:
    // The base class has to run first, since m_programFolder is used below. The zone is set to UTC
    // because the log names come from local time.
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        if (tz)
            m_oldTz = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        m_base = m_programFolder + "/";
        m_logs = m_base + "ZP Daily Logs/";
    }
    // Clock, diagnostics path and zone belong to the whole process, so they are reset here, before
    // the base class cleans up, and no later test writes to this folder.
    void TearDown() override
    {
        LXSetClockProvider({});
        SetDiagnosticLogPath(wxString());
        if (m_hadTz)
            ::setenv("TZ", m_oldTz.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        LXTempDirTest::TearDown();
    }
    // May be called several times in a test; each call replaces the previous time.
    static void At(std::int64_t t)
    {
        LXSetClockProvider([t] { return t; });
    }

    // Both end in a slash, so file names can be appended directly.
    wxString m_base, m_logs;
    bool m_hadTz = false;
    std::string m_oldTz;
};

}  // namespace

TEST_F(CoreLogs, StampsOfTheFourHourPeriods)
{
    // The hour is rounded down to a multiple of four: 14:35 gives 12, 03:59:59 still 00, and 23:59
    // gives 20. Order 1 puts the year first, order 2 the day. A time before 1970 gives zeros
    // without the "D".
    struct Case {
        std::int64_t at;
        int order;
        const char* stamp;
    } cases[] = {
        {kDec9Midnight + 14 * 3600 + 35 * 60, 1, "D2025120912"},
        {kDec9Midnight + 14 * 3600 + 35 * 60, 2, "D0912202512"},
        {kDec9Midnight + 4 * 3600 - 1, 1, "D2025120900"},
        {kDec9Midnight + 4 * 3600, 1, "D2025120904"},
        {kDec9Midnight + 24 * 3600 - 60, 1, "D2025120920"},
        {kDec9Midnight + 24 * 3600, 1, "D2025121000"},
        {kDec9Midnight + 24 * 3600, 2, "D1012202500"},
        {-1, 1, "00000000"},
    };
    for (const auto& c : cases) {
        At(c.at);
        EXPECT_EQ(DailyLogStamp(c.order), c.stamp) << c.at;
    }
}

TEST_F(CoreLogs, TolmLogSwitchesFilesAtTheFourHourBoundary)
{
    // The path is an in-out argument. The old text must be replaced, and the name follows the
    // clock at each write, so a boundary crossed between two lines starts a new file.
    wxString member = "previous";
    At(kDec9Midnight + 4 * 3600 - 1);  // 03:59:59
    LXWriteTolmLine(true, m_base, 1, member, "before\n");
    EXPECT_EQ(member, m_logs + "D2025120900_Tolm.log");
    At(kDec9Midnight + 4 * 3600);  // 04:00:00
    LXWriteTolmLine(true, m_base, 1, member, "after\n");
    EXPECT_EQ(member, m_logs + "D2025120904_Tolm.log");
    // A second line in the same period is appended and does not replace the first.
    LXWriteTolmLine(true, m_base, 1, member, "again\n");
    EXPECT_EQ(ReadAll(m_logs + "D2025120900_Tolm.log"), "before\n");
    EXPECT_EQ(ReadAll(m_logs + "D2025120904_Tolm.log"), "after\nagain\n");

    // The day-first edition names the same moment day first.
    LXWriteTolmLine(true, m_base, 2, member, "x");
    EXPECT_EQ(member, m_logs + "D0912202504_Tolm.log");
    EXPECT_TRUE(FileExists(member));

    // With the option off nothing is built or written.
    wxString untouched = "keep";
    LXWriteTolmLine(false, m_base, 1, untouched, "never\n");
    EXPECT_EQ(untouched, "keep");
    EXPECT_EQ(ReadAll(m_logs + "D2025120904_Tolm.log"), "after\nagain\n");

    // The application's writer follows the Tolm-log option of the preferences.
    LXApp& app = wxGetApp();
    // The application object is shared by the whole test program, so the option is saved here and
    // put back at the end.
    const std::uint8_t saved = app.m_tolmLog;
    app.m_baseFolder = m_base;
    app.m_edition = 1;
    app.m_tolmLog = 0;
    app.m_tolmLogPath = "keep";
    EXPECT_EQ(app.WriteTolmLog("never\n"), 0);
    EXPECT_EQ(app.m_tolmLogPath, "keep");
    app.m_tolmLog = 1;
    EXPECT_EQ(app.WriteTolmLog("N-SHOT TABLE: test\n"), 0);
    EXPECT_EQ(app.m_tolmLogPath, m_logs + "D2025120904_Tolm.log");
    EXPECT_EQ(ReadAll(m_logs + "D2025120904_Tolm.log"), "after\nagain\nN-SHOT TABLE: test\n");
    app.m_tolmLog = saved;
    app.m_baseFolder.clear();
}

TEST_F(CoreLogs, HardwareLogAppendsUtf8WithoutMark)
{
    LXApp& app = wxGetApp();
    app.m_baseFolder = m_base;
    const wxString log = m_logs + "ZPhardware.txt";
    // An empty line still creates the file, and the empty contents show that no byte order mark is
    // written.
    app.WriteHardwareLog(wxString());
    EXPECT_TRUE(FileExists(log));
    EXPECT_EQ(ReadAll(log), "");
    app.WriteHardwareLog(wxString::FromUTF8("*** SCANNING FOR CAMERAS ***\n"));
    app.WriteHardwareLog(wxString::FromUTF8("Objektiv f\xC3\xBCr COM3\n"));
    EXPECT_EQ(ReadAll(log), "*** SCANNING FOR CAMERAS ***\nObjektiv f\xC3\xBCr COM3\n");
    // A base folder whose logs folder cannot be made loses the line silently.
    std::ofstream(wxString(m_root + "/file").fn_str()) << "x";
    // An ordinary file takes the place of the base folder, so the logs folder cannot be created
    // below it.
    app.m_baseFolder = m_root + "/file/";
    app.WriteHardwareLog("lost\n");
    app.m_baseFolder.clear();
    // With an empty base the log path would start at the file system root; the check below makes
    // sure no folder appears there.
    app.WriteHardwareLog("lost\n");
    EXPECT_FALSE(FolderExists("/ZP Daily Logs"));
}

TEST_F(CoreLogs, DiagnosticsLog)
{
    // No path is set yet, so this line is dropped; the comparison at the end would fail if it were
    // kept for later.
    WriteDiagnostic("lost before the path is set");
    wxString logs;
    ASSERT_TRUE(GetDailyLogsFolder(logs, m_base));
    EXPECT_EQ(logs, m_logs);
    SetDiagnosticLogPath(logs);
    const wxString path = m_logs + "LXdiagnostic.txt";
    EXPECT_EQ(GetDiagnosticLogPath(), path);
    WriteDiagnostic("plain");
    // A line feed is added to each message, even one that already ends in one, which explains the
    // blank lines in the expected text.
    WriteDiagnostic("ends in a line feed\n");
    LogDiagnostic("%s: Out of memory in %s\n", "dcraw", "demosaic");
    LogDiagnostic("Corrupt data near 0x%llx\n", 0x1234abcdULL);
    LogDiagnostic("value %d scale %.2f", 7, 1.5);
    LogDiagnostic("u16 %u", static_cast<unsigned>(std::uint16_t(65535)));
    EXPECT_EQ(ReadAll(path), "plain\nends in a line feed\n\ndcraw: Out of memory in demosaic\n\n"
                             "Corrupt data near 0x1234abcd\n\nvalue 7 scale 1.50\nu16 65535\n");
}

TEST_F(CoreLogs, ParallelDiagnosticsLoseNoLine)
{
    wxString logs;
    ASSERT_TRUE(GetDailyLogsFolder(logs, m_base));
    SetDiagnosticLogPath(logs);
    // Six threads with 150 lines each make 900 different lines.
    constexpr int kThreads = 6, kLines = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                LogDiagnostic("thread %d line %d ----------------------------------------", t, i);
        });
    // The file may be read only after the threads have finished, or lines could still be missing.
    for (auto& th : threads)
        th.join();
    std::istringstream in(ReadAll(m_logs + "LXdiagnostic.txt"));
    // A set makes the order irrelevant, which differs from run to run. The texts are distinct and
    // none ends in a line feed, so 900 entries are expected; a lost line lowers the count.
    std::set<std::string> seen;
    std::string line;
    while (std::getline(in, line))
        seen.insert(line);
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
    EXPECT_TRUE(seen.count("thread 5 line 149 ----------------------------------------"));
}
