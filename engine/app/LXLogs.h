#pragma once
// The program's own logs in the daily-logs folder "ZP Daily Logs" under the base folder:
// - the hardware log "ZPhardware.txt" (LXApp::WriteHardwareLog),
// - the four-hourly Tolm log "<stamp>_Tolm.log" (LXApp::WriteTolmLog, while its option is on),
// - the diagnostics log "LXdiagnostic.txt" (WriteDiagnostic, LogDiagnostic).
//
// Logs are UTF-8 without a byte-order mark, line ends as the caller writes them ("\n"), opened,
// appended to and closed for every line; a line that cannot be written is dropped silently.
// Appends are serialised by one lock so that lines of the GUI and worker threads never mix.

#include <cstdint>

#include <wx/string.h>

// Makes sure base + "ZP Daily Logs/" exists; true with the folder in out, false leaving out as it was.
bool GetDailyLogsFolder(wxString& out, const wxString& baseFolder);

// Stamp of the current four-hour period: "D" + YYYYMMDDHH (date order 2: DDMMYYYYHH), the hour
// one of 00, 04, ..., 20; "00000000" when the clock reports a time before 1970.
wxString DailyLogStamp(int dateOrder);

// path = daily-logs folder + stamp + "_Tolm.log" (the folder is made when missing). Always true.
bool BuildTolmLogPath(wxString& path, const wxString& baseFolder, int dateOrder);

// Appends the text, unchanged, to the file (mode "a"); false when it could not be written.
bool LXAppendToLog(const wxString& path, const wxString& text);

// Appends text to the Tolm log of the current period while optionOn; rebuilds pathMember first.
// The Tolm log is the only log whose path the application keeps (m_tolmLogPath).
void LXWriteTolmLine(bool optionOn, const wxString& baseFolder, int dateOrder, wxString& pathMember,
                     const wxString& text);

// The diagnostics log: folder + "LXdiagnostic.txt"; lines written before it is set are lost.
void SetDiagnosticLogPath(const wxString& folder);
wxString GetDiagnosticLogPath();
// Appends the text and a line feed.
void WriteDiagnostic(const wxString& text);

// Formats printf-style with the toolkit and hands the line to WriteDiagnostic.
template <typename... Args>
void LogDiagnostic(const char* format, Args... args)
{
    WriteDiagnostic(wxString::Format(wxString(format), args...));
}
