#pragma once
// Bounds the memory that threads working side by side hold at once. A thread enters with the
// bytes it is about to take and leaves with them once freed; it waits while they do not fit
// under the budget beside the bytes already held. A thread alone always enters, whatever it
// asks for, so a request larger than the budget waits only for the others, never forever.

#include <condition_variable>
#include <cstdint>
#include <mutex>

class LXMemoryGate {
public:
    explicit LXMemoryGate(std::uint64_t budget) : m_budget(budget) {}

    void Enter(std::uint64_t bytes)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_left.wait(lock, [&] { return m_holders == 0 || m_held + bytes <= m_budget; });
        m_held += bytes;
        ++m_holders;
    }

    void Leave(std::uint64_t bytes)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_held -= bytes;
            --m_holders;
        }
        m_left.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_left;
    const std::uint64_t m_budget;
    std::uint64_t m_held = 0;
    int m_holders = 0;
};
