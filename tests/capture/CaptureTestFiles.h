#pragma once
// Whole files as byte strings, and writes made to fail, for the capture tests.

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>

#include <wx/string.h>

inline std::string ReadBytes(const wxString& path)
{
    std::ifstream in(path.fn_str().data(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const wxString& path, const std::string& bytes)
{
    std::ofstream out(path.fn_str().data(), std::ios::binary);
    out << bytes;
}

// While it lives, no file of this process can grow past `bytes` (also for root, who may write
// into any folder): a longer write fails with EFBIG instead of raising SIGXFSZ.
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
