#pragma once
// A file-size limit for tests of failed writes, as a full disk makes them.

#include <sys/resource.h>

#include <csignal>

// While it lives, no file of this process can grow past `bytes` (also for root, who may write
// into any folder): a longer write fails with EFBIG as on a full disk, instead of raising
// SIGXFSZ, which would end the process.
class LXFileSizeLimit {
public:
    explicit LXFileSizeLimit(rlim_t bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~LXFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    LXFileSizeLimit(const LXFileSizeLimit&) = delete;
    LXFileSizeLimit& operator=(const LXFileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_previousHandler)(int) = nullptr;
};
