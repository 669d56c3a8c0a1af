#pragma once
// Keeps a second copy of the program from running beside the first, whichever user starts it:
// an exclusive lock on a hidden file that every user of the folder can open, taken with flock,
// which the kernel releases when the process ends however it ends (a crash or a kill leaves no
// stale lock behind). The file lives with the data it guards, in the program's data folder, so
// that one data folder serves one running program whatever the environment of each start
// (another session folder, another desktop, another user of a shared program folder); it is
// never a file of the user's under a plain name. It is left in place at exit: removing it would
// let a starting copy lock a file that is about to vanish.

#include <sys/types.h>

#include <wx/string.h>

class LXInstanceLock {
public:
    enum class State {
        Held,         // this process holds the lock
        HeldElsewhere,// another process holds it
        Unavailable   // the lock file cannot be made or locked: no protection
    };

    // Tries the lock in folder at once.
    explicit LXInstanceLock(const wxString& folder);
    ~LXInstanceLock();
    LXInstanceLock(const LXInstanceLock&) = delete;
    LXInstanceLock& operator=(const LXInstanceLock&) = delete;

    State GetState() const { return m_state; }
    bool IsAnotherRunning() const { return m_state == State::HeldElsewhere; }
    bool Held() const { return m_state == State::Held; }
    const wxString& Path() const { return m_path; }
    // The process that holds the lock when another one of this user does, as the system's table
    // of locks names it; 0 when it cannot be told, and when the holder runs for another user
    // (who shares the folder): such a process is never asked anything.
    pid_t Holder() const { return m_holder; }

    // Name of the lock file inside its folder.
    static const char* FileName() { return ".Lorvex.lock"; }

private:
    int m_fd = -1;
    State m_state = State::Unavailable;
    wxString m_path;
    pid_t m_holder = 0;
};
