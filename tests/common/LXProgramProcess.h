#pragma once
// Needs a display: the program started opens its main window on the test's display.
// Tests of the whole program as a user starts it: the built program is copied into the test's
// own program folder (it keeps its data beside itself) and started as a separate process under
// the test's HOME and session folder, on the test's display. Helpers wait for it, look at its
// windows through the X tools and end it.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "common/LXTestSupport.h"

// Waits (with pauses) until condition holds or the time-out passes; the time-out only keeps a
// broken program from hanging the test, and counts the time the test was not held back by other
// work on the machine (common/LXWaitCeiling.h). When the time-out passes, `account` (when given)
// receives how long the wait lasted and how much of it the test was held back.
bool LXWaitFor(const std::function<bool()>& condition, int timeoutMs = 60000);
bool LXWaitFor(const std::function<bool()>& condition, int timeoutMs, std::string* account);

// True when the process runs the program (it has left the test's fork) and has a handler of its
// own installed for the signal (the SigCgt mask of /proc/<pid>/status).
bool LXCatchesSignal(pid_t pid, int signal);

// How a process this one started has ended, without collecting its status (WaitForExit still
// gets it): "exited with status 3", "was ended by signal 9 (Killed)"; "" while it runs.
std::string LXProcessEnd(pid_t pid);

// The properties of the program's top-level windows that belong to the process, as xprop
// prints them, each starting with the window's id ("0x400003\n...").
std::vector<std::string> LXWindowsOf(pid_t pid);

// Number of modal dialogs (message boxes) the process shows.
int LXModalDialogsOf(pid_t pid);

// The X window id (as xdotool prints it, in decimal) of the process's main window once it is
// shown, found by its title ("lorvex - " and the folder or picture); empty while there is none.
std::string LXMainWindowOf(pid_t pid);
// The same, searched again until it is found, the process ends or timeoutMs pass: one search
// finds nothing when a window of the program goes while it looks (a box just answered), and a
// window mapped a moment after the program's last log line is not there yet.
std::string LXWaitForMainWindowOf(pid_t pid, int timeoutMs = 30000);

class LXProgramProcessTest : public LXTempDirTest {
protected:
    void SetUp() override;
    // Ends (SIGKILL) every started process that is still running.
    void TearDown() override;

    // Starts the program with the usual environment (simulated rig, no camera back unless env
    // says otherwise) plus env ("NAME=value", each in place of a usual variable of its name); its
    // output goes to a log file in the test's root.
    pid_t Start(const std::vector<std::string>& env = {});
    // The log file of the n-th start.
    std::string LogOf(std::size_t start) const;
    // Waits for the process to end; its wait status, or -1 when it does not end in time.
    static int WaitForExit(pid_t pid, int timeoutMs = 60000);

    std::string m_program;
    std::vector<pid_t> m_started;
};
