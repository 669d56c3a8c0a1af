#pragma once
// Helpers shared by the image-file tests.

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

// While alive, the process may not write files beyond `limit` bytes: a write past it fails as
// on a full disk (EFBIG), without the signal that would end the process.
class LXFileSizeLimit {
public:
    explicit LXFileSizeLimit(rlim_t limit)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit r = m_old;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~LXFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    LXFileSizeLimit(const LXFileSizeLimit&) = delete;
    LXFileSizeLimit& operator=(const LXFileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

std::vector<std::uint8_t> LXReadWholeFile(const wxString& path);
void LXWriteWholeFile(const wxString& path, const std::vector<std::uint8_t>& bytes);
