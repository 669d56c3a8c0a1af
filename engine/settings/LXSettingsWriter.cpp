#include "engine/settings/LXSettingsWriter.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <wx/app.h>

#include "engine/settings/LXSetTable.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

// Set in a child process forked from the program: the writing thread is not in it, and its lock
// may be in any state, so the child writes on its own thread.
std::atomic<bool> g_settingsInChild{false};

// A caller of LXWriteSettingsNow, waiting for the write that carries its bytes.
struct SettingsWaiter {
    bool done = false;
    bool ok = false;
    int error = 0;
};

struct SettingsWrite {
    wxString path;
    std::vector<std::uint8_t> bytes;
    // Written even when the file holds the bytes: a caller that waits asked for the file to be
    // written anew (through a new file, as every durable write is), not only for its bytes.
    bool always = false;
    // The callers that wait for this write; a write nobody waits for tells of its own failure.
    std::vector<std::shared_ptr<SettingsWaiter>> waiters;
};

// Writes bytes unless the file already holds exactly them and nobody asked for it anew; 0 or the
// errno of the failed step.
int WriteUnlessHeld(const SettingsWrite& write)
{
    std::vector<std::uint8_t> held;
    if (!write.always && LXReadFileOnDisk(write.path, held) == LXSetReadResult::Ok && held == write.bytes)
        return 0;
    int error = 0;
    if (LXReplaceFileBytes(write.path, write.bytes.data(), write.bytes.size(), &error))
        return 0;
    return LXWriteErrorOf(write.path, error, static_cast<long long>(write.bytes.size()));
}

class LXSettingsWriterThread {
public:
    static LXSettingsWriterThread& Program()
    {
        static LXSettingsWriterThread writer;
        return writer;
    }

    // Queues a write; waiter, when given, learns how it went. False when there is no thread to
    // write it (the caller then writes itself).
    bool Ask(const wxString& path, std::vector<std::uint8_t>&& bytes, std::shared_ptr<SettingsWaiter> waiter)
    {
        if (g_settingsInChild)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Started())
            return false;
        SettingsWrite write{path, std::move(bytes), waiter != nullptr, {}};
        // A write of the same file that has not begun is replaced: its callers wait for this one.
        const auto older = std::find_if(m_queue.begin(), m_queue.end(),
                                        [&](const SettingsWrite& w) { return w.path == path; });
        if (older != m_queue.end()) {
            write.waiters = std::move(older->waiters);
            write.always = write.always || older->always;
            m_queue.erase(older);
        }
        if (waiter)
            write.waiters.push_back(std::move(waiter));
        m_queue.push_back(std::move(write));
        m_wake.notify_one();
        return true;
    }

    bool Pending(const wxString& path, std::vector<std::uint8_t>& bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_queue.rbegin(); it != m_queue.rend(); ++it) {
            if (it->path == path) {
                bytes = it->bytes;
                return true;
            }
        }
        if (m_current && m_current->path == path) {
            bytes = m_current->bytes;
            return true;
        }
        return false;
    }

    void Wait(const std::shared_ptr<SettingsWaiter>& waiter)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [&] { return waiter->done; });
    }

    void WaitForAll()
    {
        if (g_settingsInChild)
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id())
            return;
        m_done.wait(lock, [this] { return m_queue.empty() && !m_current; });
    }

    std::vector<wxString> TakeUntold()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_untold, {});
    }

private:
    LXSettingsWriterThread() { ::pthread_atfork(nullptr, nullptr, [] { g_settingsInChild = true; }); }
    ~LXSettingsWriterThread()
    {
        if (g_settingsInChild) {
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

    // Starts the thread when it has not started yet (under the lock).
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

    void Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            // Asked to end, the thread still writes what waits.
            if (m_queue.empty())
                return;
            m_current = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            const int error = WriteUnlessHeld(*m_current);
            lock.lock();
            const bool tell = error != 0 && m_current->waiters.empty();
            if (tell)
                m_untold.push_back(LXSettingsWriteFailure(m_current->path, error));
            for (const auto& waiter : m_current->waiters) {
                waiter->done = true;
                waiter->ok = error == 0;
                waiter->error = error;
            }
            m_current.reset();
            m_done.notify_all();
            if (tell && wxTheApp != nullptr)
                wxTheApp->CallAfter([] { TellUntold(); });
        }
    }

public:
    // Shows the failures not told yet, each in its box (the window's thread).
    static void TellUntold()
    {
        for (const wxString& text : Program().TakeUntold())
            LXMessageBox(text, kLXSettingsWriteCaption, wxOK | wxICON_WARNING | wxCENTRE);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::deque<SettingsWrite> m_queue;
    std::optional<SettingsWrite> m_current;  // being written
    std::vector<wxString> m_untold;          // failures not shown yet
    std::thread m_thread;
    bool m_stop = false;
};

}  // namespace

wxString LXSettingsWriteFailure(const wxString& path, int error)
{
    return wxString::Format("The settings file\n%s\n%s.\n\nIt still holds the settings it held before.", path,
                            LXCouldNotBeWritten(error));
}

void LXWriteSettingsBehind(const wxString& path, std::vector<std::uint8_t> bytes)
{
    if (LXSettingsWriterThread::Program().Ask(path, std::move(bytes), nullptr))
        return;
    // No writing thread (a forked child, or none could be started): written here.
    int error = 0;
    if (!LXReplaceFileBytes(path, bytes.data(), bytes.size(), &error))
        LXMessageBox(LXSettingsWriteFailure(path, LXWriteErrorOf(path, error, static_cast<long long>(bytes.size()))),
                     kLXSettingsWriteCaption, wxOK | wxICON_WARNING | wxCENTRE);
}

bool LXWriteSettingsNow(const wxString& path, const void* data, std::size_t size, int* error)
{
    const auto* first = static_cast<const std::uint8_t*>(data);
    std::vector<std::uint8_t> bytes(first, first + size);
    auto waiter = std::make_shared<SettingsWaiter>();
    LXSettingsWriterThread& writer = LXSettingsWriterThread::Program();
    if (!writer.Ask(path, std::move(bytes), waiter))
        return LXReplaceFileBytes(path, data, size, error);
    writer.Wait(waiter);
    if (error != nullptr)
        *error = waiter->error;
    return waiter->ok;
}

bool LXPendingSettingsBytes(const wxString& path, std::vector<std::uint8_t>& bytes)
{
    return LXSettingsWriterThread::Program().Pending(path, bytes);
}

void LXWaitForSettingsWrites()
{
    LXSettingsWriterThread::Program().WaitForAll();
}

void LXFinishSettingsWrites()
{
    LXWaitForSettingsWrites();
    LXSettingsWriterThread::TellUntold();
}
