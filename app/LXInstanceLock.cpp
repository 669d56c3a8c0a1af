#include "app/LXInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <wx/filename.h>

#include "platform/LXSystem.h"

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
    ::close(m_fd);
    m_fd = -1;
}

LXInstanceLock::~LXInstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
