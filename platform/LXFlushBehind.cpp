#include "platform/LXFlushBehind.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

LXFlushBehind::LXFlushBehind(int fd, std::int64_t step, std::function<int(int fd)> flush)
    : m_fd(fd), m_step(step > 0 ? step : 1), m_flush(std::move(flush))
{
    if (!m_flush)
        m_flush = [](int f) { return ::fdatasync(f) == 0 ? 0 : errno; };
}

LXFlushBehind::~LXFlushBehind()
{
    Finish();
}

void LXFlushBehind::Written(std::int64_t total)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop || m_fd < 0 || total <= m_written)
            return;
        m_written = total;
        wake = m_written - m_flushed >= m_step;
        // The thread is started by the first flush a file needs: a small file never has one.
        if (wake && !m_thread.joinable()) {
            try {
                m_thread = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                m_fd = -1;  // no thread: the last flush does all the work, as without this
                return;
            }
        }
    }
    if (wake)
        m_wake.notify_one();
}

int LXFlushBehind::Finish()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

void LXFlushBehind::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_written - m_flushed >= m_step; });
        if (m_stop)
            return;
        // Everything written up to now goes in this flush.
        m_flushed = m_written;
        lock.unlock();
        const int error = m_flush(m_fd);
        lock.lock();
        if (error != 0 && m_error == 0)
            m_error = error;
    }
}
