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

// The process holding an exclusive whole-file lock (flock) on the file open as fd, from the
// kernel's table of locks: "1: FLOCK  ADVISORY  WRITE 1234 fd:00:10952738 0 EOF" names the
// holder's process and the file as major:minor:inode of its device (the first two in hex).
// Waiters ("1: -> FLOCK ...") are not holders. 0 when none is found.
pid_t FlockHolder(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return 0;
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

}  // namespace

LXInstanceLock::LXInstanceLock(const wxString& folder)
{
    if (folder.empty())
        return;
    m_path = folder;
    if (!wxFileName::IsPathSeparator(m_path.Last()))
        m_path += wxFileName::GetPathSeparator();
    m_path += FileName();
    // A link in the lock's place is not followed: the lock never touches another file.
    m_fd = ::open(LXPathBytes(m_path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return;
    int rc;
    do
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_state = State::Held;
        return;
    }
    m_state = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
    if (m_state == State::HeldElsewhere)
        m_holder = FlockHolder(m_fd);
    ::close(m_fd);
    m_fd = -1;
}

LXInstanceLock::~LXInstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
