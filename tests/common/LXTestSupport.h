#pragma once
// Test support shared by every test program.
//
// - LXTempDirTest: a fixture that gives each test a fresh temporary HOME and program folder,
//   records every message box and chooser (answering them without a window), and removes the
//   folders afterwards.
// - LXKeepTestFile: leaves a copy of a written file in $LORVEX_KEEP_TEST_FILES when set.
// - LXRunTool / LXHaveTool: run an outside program (exiftool, tiffinfo, identify, ...) and
//   read what it printed. exiftool's commands go to one exiftool kept running for the test
//   program's life, where it gives what a run of its own would.

#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/string.h>

#include "ground/platform/LXUserDialogs.h"

// The value of a field of a packed record, for the comparisons of GoogleTest: they take their
// operands by reference, and a reference to a field placed off its type's alignment is
// undefined. LXField(record.m_width) reads the field where it lies and hands over a copy.
template <class T>
constexpr T LXField(T value)
{
    return value;
}

// Records dialog requests and answers them from a queue (default: OK / accepted with an empty
// path for choosers, cancelled for colour, text entry and single choice).
class LXDialogRecorder {
public:
    void Install();
    void Uninstall();
    void QueueAnswer(const LXDialogAnswer& answer) { m_answers.push_back(answer); }
    void QueueButton(int button)
    {
        LXDialogAnswer a;
        a.button = button;
        a.accepted = true;
        m_answers.push_back(a);
    }
    // A message box closed without an answer (Escape, the close box): it gives what
    // LXClosedBoxAnswer says for its buttons.
    void QueueClose()
    {
        LXDialogAnswer a;
        a.closed = true;
        m_answers.push_back(a);
    }
    // A single-choice chooser's answer: the entry chosen (-1: the chooser is closed).
    void QueueChoice(int selection)
    {
        LXDialogAnswer a;
        a.selection = selection;
        a.accepted = selection >= 0;
        m_answers.push_back(a);
    }
    const std::vector<LXDialogRequest>& Requests() const { return m_requests; }
    void Clear() { m_requests.clear(); }

private:
    std::vector<LXDialogRequest> m_requests;
    std::deque<LXDialogAnswer> m_answers;
    bool m_installed = false;
    LXDialogSink m_previous;
};

class LXTempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A path under the temporary root ("a/b.txt" gives <root>/a/b.txt).
    wxString TempPath(const wxString& relative) const { return m_root + "/" + relative; }

    wxString m_root;          // the temporary root
    wxString m_home;          // $HOME during the test (<root>/home)
    wxString m_programFolder; // the program folder override (<root>/program)
    wxString m_runtimeFolder; // $XDG_RUNTIME_DIR during the test (<root>/run), the session folder
    LXDialogRecorder m_dialogs;

private:
    std::string m_savedHome;
    bool m_hadHome = false;
    std::string m_savedRuntime;
    bool m_hadRuntime = false;
};

// Creates a unique temporary folder and returns its path (no trailing separator).
wxString LXMakeTempFolder(const wxString& prefix = "lorvex-test");
// Removes a folder and everything under it.
void LXRemoveTree(const wxString& path);

// Copies a file the test wrote into $LORVEX_KEEP_TEST_FILES (when set) under the given name.
void LXKeepTestFile(const wxString& path, const wxString& keepName = wxString());

struct LXToolResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};
// True when the named program is on the PATH.
bool LXHaveTool(const std::string& program);
// Runs a program with arguments (no shell) and collects what it printed and its exit status. A
// command of "exiftool" is run by one exiftool kept running ("-stay_open"), one command at a
// time, with the same output, exit status and files written as a run of its own; the commands
// it cannot run so (see LXTestSupport.cpp), and those of a forked child, run alone.
LXToolResult LXRunTool(const std::vector<std::string>& argv);
// The commands the kept exiftool has run in this process, and its process (-1: none runs).
std::size_t LXExiftoolServedCommands();
pid_t LXExiftoolServerProcess();
// The numeric value of one tag as exiftool reads it ("-n -s3 -<tag>"), without its line end;
// "" when exiftool is missing.
std::string LXExiftoolValue(const wxString& path, const std::string& tag);
// The bytes of a whole file, read in one piece (empty when it cannot be read).
std::string LXReadFileBytes(const std::string& path);
// Reads a binary PGM (P5) of 8- or 16-bit samples, as outside tools write them; false when the
// file is not one.
bool LXReadPgm16(const wxString& path, int& width, int& height, std::vector<std::uint16_t>& samples);
// Reads a binary PGM (P5) or PPM (P6) of 8- or 16-bit samples; channels is 1 or 3, the samples
// interleaved. False when the file is neither.
bool LXReadPnm16(const wxString& path, int& width, int& height, int& channels, std::vector<std::uint16_t>& samples);

// LittleCMS's transicc conversion of one D50 CIELAB colour into Adobe RGB (1998) (8-bit values,
// relative colorimetric), with a profile it writes into folder. False when transicc fails.
bool LXTransiccLabToAdobeRgb(const wxString& folder, double L, double a, double b, double rgb[3]);

// Skips the current test with a clear message when an outside program is missing.
#define LX_REQUIRE_TOOL(program)                                                   \
    do {                                                                           \
        if (!LXHaveTool(program))                                                  \
            GTEST_SKIP() << "outside tool '" << (program) << "' is not installed"; \
    } while (0)

// Runs the toolkit's pending events until the condition holds or timeoutMs passes (the time the
// test was not held back by other work on the machine: common/LXWaitCeiling.h). Returns the
// condition's last value.
bool LXPumpEventsUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Handles every event already queued (and what handling them queues in turn) and deletes the
// windows closed meanwhile, without waiting for anything new: for a test's end, once the threads
// that could post have ended. False when the queue was still not empty after timeoutMs.
bool LXPumpPendingEvents(int timeoutMs = 30000);
