#include "ground/platform/LXFlushBehind.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <system_error>
#include <thread>

namespace {
// Set in a child process forked from the program: the flushing thread is not in it, and its
// lock may be in any state, so the child flushes its files at their end only.
std::atomic<bool> g_flushingInChild{false};
}  // namespace

// The program's one flushing thread and the files waiting for their turn on it, in order.
class LXFlushingThread {
public:
    static LXFlushingThread& Program()
    {
        static LXFlushingThread flushing;
        return flushing;
    }

    // Starts the thread when it has not started yet (under the lock); false when it cannot be.
    bool Started()
    {
        if (m_stop)
            return false;
        if (!m_thread.joinable()) {
            try {
                m_thread = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                return false;
            }
        }
        return true;
    }

    void Start()
    {
        if (g_flushingInChild)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        Started();
    }

    // Lists the file for a flush; false when there is no thread to flush it.
    bool Ask(LXFlushBehind* file)
    {
        if (g_flushingInChild)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Started())
            return false;
        m_files.push_back(file);
        m_wake.notify_one();
        return true;
    }

    // Takes the file off the list, and waits while it is being flushed.
    void Forget(LXFlushBehind* file)
    {
        if (g_flushingInChild)
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_files.erase(std::remove(m_files.begin(), m_files.end(), file), m_files.end());
        m_ended.wait(lock, [this, file] { return m_current != file; });
    }

private:
    LXFlushingThread() { ::pthread_atfork(nullptr, nullptr, [] { g_flushingInChild = true; }); }
    ~LXFlushingThread()
    {
        if (g_flushingInChild) {
            if (m_thread.joinable())
                m_thread.detach();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_files.empty(); });
            if (m_stop)
                return;
            LXFlushBehind* file = m_files.front();
            m_files.pop_front();
            m_current = file;
            lock.unlock();
            file->FlushDue();
            lock.lock();
            // Its next flush comes after the other files waiting now. The file is asked under
            // this lock: one that finished meanwhile waits in Forget for m_current to change.
            if (file->WantsTurn())
                m_files.push_back(file);
            m_current = nullptr;
            m_ended.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_ended;
    std::deque<LXFlushBehind*> m_files;
    LXFlushBehind* m_current = nullptr;  // being flushed
    std::thread m_thread;
    bool m_stop = false;
};

void LXStartFlushingBehind()
{
    LXFlushingThread::Program().Start();
}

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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop || m_fd < 0 || total <= m_written)
            return;
        m_written = total;
        // A file being flushed, or waiting for its turn, takes this with its next flush.
        if (m_asked || m_written - m_flushed < m_step)
            return;
        m_asked = true;
        m_everAsked = true;
    }
    // A small file never asks, so never starts the thread.
    if (!LXFlushingThread::Program().Ask(this)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_asked = false;
        m_fd = -1;  // no flushing thread: the last flush does all the work, as without this
    }
}

void LXFlushBehind::FlushDue()
{
    std::unique_lock<std::mutex> lock(m_mutex);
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

bool LXFlushBehind::WantsTurn()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_asked = !m_stop && m_written - m_flushed >= m_step;
    return m_asked;
}

int LXFlushBehind::Finish()
{
    bool asked;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        asked = m_everAsked;
    }
    if (asked)
        LXFlushingThread::Program().Forget(this);
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}
