#include "engine/app/LXInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <wx/filename.h>

#include "ground/platform/LXSystem.h"

namespace {

// The process holding an exclusive whole-file lock (flock) on the file st describes, from the
// kernel's table of locks: "1: FLOCK  ADVISORY  WRITE 1234 fd:00:10952738 0 EOF" names the
// holder's process and the file as major:minor:inode of its device (the first two in hex).
// Waiters ("1: -> FLOCK ...") are not holders. 0 when none is found.
pid_t FlockHolder(const struct stat& st)
{
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, file;
        long pid = 0;
        if (!(fields >> number >> kind >> mode >> access >> pid >> file) || kind != "FLOCK" || access != "WRITE")
            continue;
        unsigned int major = 0, minor = 0;
        std::uintmax_t inode = 0;
        if (std::sscanf(file.c_str(), "%x:%x:%" SCNuMAX, &major, &minor, &inode) != 3)
            continue;
        if (major == ::major(st.st_dev) && minor == ::minor(st.st_dev) && inode == st.st_ino && pid > 0)
            return static_cast<pid_t>(pid);
    }
    return 0;
}

// Whether the process runs for this process's user (its real user id, from the system's table
// of processes): only such a process may be asked anything.
bool RunsForThisUser(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 4, "Uid:") != 0)
            continue;
        std::istringstream ids(line.substr(4));
        long real = -1;
        return ids >> real && real == static_cast<long>(::getuid());
    }
    return false;
}

}  // namespace

LXInstanceLock::LXInstanceLock(const wxString& folder)
{
    if (folder.empty())
        return;
    m_path = folder;
    if (!wxFileName::IsPathSeparator(m_path.Last()))
        m_path += wxFileName::GetPathSeparator();
    m_path += FileName();
    // A link in the lock's place is not followed: the lock never touches another file. Every user
    // of the folder takes the same lock: flock needs only a descriptor open for reading, and the
    // file is readable by all who reach the folder (one program folder shared by several users,
    // whatever the mask of the user who made it).
    const std::string path = LXPathBytes(m_path);
    m_fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (m_fd < 0) {
        // A file this user may not read (another user's copy made it so): whether a process
        // holds it is still told by the system's table of locks.
        struct stat st {};
        const pid_t holder = errno == EACCES && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? FlockHolder(st) : 0;
        if (holder > 0) {
            m_state = State::HeldElsewhere;
            m_holder = RunsForThisUser(holder) ? holder : 0;
        }
        return;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 0044) != 0044)
        ::fchmod(m_fd, (st.st_mode & 07777) | 0044);
    int rc;
    do
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_state = State::Held;
        return;
    }
    m_state = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
    if (m_state == State::HeldElsewhere) {
        // Another user's copy is refused the same, but never asked anything: no signal goes to
        // another user's process.
        const pid_t holder = ::fstat(m_fd, &st) == 0 ? FlockHolder(st) : 0;
        m_holder = holder > 0 && RunsForThisUser(holder) ? holder : 0;
    }
    ::close(m_fd);
    m_fd = -1;
}

LXInstanceLock::~LXInstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
