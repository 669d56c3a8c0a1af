/*
 * Builds the log paths and sends every write through AppendToFile. The Tolm path is rebuilt from
 * the clock before each line, so a new four-hour period starts a new file without a separate
 * rollover step. The diagnostics path is shared state under its own lock; WriteDiagnostic copies
 * it out before appending, so the two locks are never held together.
 */
#include "engine/app/LXLogs.h"

#include <cstdio>
#include <mutex>

#include <wx/filename.h>

#include "engine/app/LXApp_WUtils.h"
#include "ground/records/LXDates.h"
#include "ground/platform/LXClock.h"

namespace {

// The mutex is made on first use, so a log call during another file's static initialisation still
// finds it constructed.
std::mutex& LogLock()
{
    static std::mutex lock;
    return lock;
}

std::mutex g_diagnosticPathLock;
wxString g_diagnosticPath;

bool AppendToFile(const wxString& path, const wxString& text, const char* mode)
{
    if (path.empty())
        return false;
    const wxScopedCharBuffer utf8 = text.utf8_str();
    std::lock_guard<std::mutex> lock(LogLock());
    std::FILE* f = std::fopen(path.fn_str(), mode);
    if (!f)
        return false;
    const size_t n = utf8.length();
    const bool ok = (n == 0 || std::fwrite(utf8.data(), 1, n, f) == n);
    // Buffered text may reach the disk only in fclose, so its result counts too. It is called
    // first so that the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}

wxString DailyLogsFolderText(const wxString& baseFolder)
{
    wxString folder = baseFolder;
    EnsureTrailingBackslash(folder);
    folder += "ZP Daily Logs";
    EnsureTrailingBackslash(folder);
    return folder;
}

}  // namespace

bool GetDailyLogsFolder(wxString& out, const wxString& baseFolder)
{
    if (baseFolder.empty())
        return false;
    const wxString folder = DailyLogsFolderText(baseFolder);
    if (!MakeDirectories(folder))
        return false;
    out = folder;
    return true;
}

wxString DailyLogStamp(int dateOrder)
{
    LXLocalTime lt;
    if (!LXToLocalTime(LXNowSeconds(), lt))
        return "00000000";
    // Integer division rounds down to a multiple of four: 15 / 4 * 4 gives 12, so 12:00 to 15:59
    // share one stamp.
    const int hour = lt.hour / 4 * 4;
    if (dateOrder == 2)
        return wxString::Format("D%02d%02d%04d%02d", lt.day, lt.month, lt.year, hour);
    return wxString::Format("D%04d%02d%02d%02d", lt.year, lt.month, lt.day, hour);
}

bool BuildTolmLogPath(wxString& path, const wxString& baseFolder, int dateOrder)
{
    // Without a base folder the path stays a bare file name, and opening it fails.
    const wxString folder = baseFolder.empty() ? wxString() : DailyLogsFolderText(baseFolder);
    if (!folder.empty())
        MakeDirectories(folder);
    path = folder + DailyLogStamp(dateOrder) + "_Tolm.log";
    return true;
}

bool LXAppendToLog(const wxString& path, const wxString& text)
{
    return AppendToFile(path, text, "a");
}

void LXWriteTolmLine(bool optionOn, const wxString& baseFolder, int dateOrder, wxString& pathMember,
                     const wxString& text)
{
    if (!optionOn)
        return;
    BuildTolmLogPath(pathMember, baseFolder, dateOrder);
    // Without a base folder pathMember is still rebuilt, but nothing is written.
    if (!baseFolder.empty())
        AppendToFile(pathMember, text, "a+");
}

void SetDiagnosticLogPath(const wxString& folder)
{
    wxString path;
    if (!folder.empty()) {
        // The path is made absolute here, so a later change of working directory does not move the
        // log. An empty folder leaves it empty, which turns WriteDiagnostic off.
        wxFileName name(folder, "LXdiagnostic.txt");
        name.MakeAbsolute();
        path = name.GetFullPath();
    }
    std::lock_guard<std::mutex> lock(g_diagnosticPathLock);
    g_diagnosticPath = path;
}

wxString GetDiagnosticLogPath()
{
    std::lock_guard<std::mutex> lock(g_diagnosticPathLock);
    return g_diagnosticPath;
}

void WriteDiagnostic(const wxString& text)
{
    const wxString path = GetDiagnosticLogPath();
    if (path.empty())
        return;
    AppendToFile(path, text + "\n", "a");
}
