#pragma once
// Worker threads of the program (saving, develop, contact sheet, timer).
//
// A worker derives from LXThread and implements Entry, testing StopRequested() (or its stop
// token) at least every 100 ms. LXStartThread registers it with the application's thread
// registry and starts it; when Entry returns, OnExit runs on the thread and the thread leaves the
// registry as its last action. The registry owns the thread object (shared ownership), so a stop
// request never reaches an object that has already gone away; ended threads are joined on the
// GUI thread.

#include <atomic>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

class LXThread : public std::enable_shared_from_this<LXThread> {
public:
    explicit LXThread(std::string name) : m_name(std::move(name)) {}
    virtual ~LXThread();
    LXThread(const LXThread&) = delete;
    LXThread& operator=(const LXThread&) = delete;

    const std::string& Name() const { return m_name; }

    // Asks the thread to end; it sees the request at its next test.
    void RequestStop() { m_stop.request_stop(); }
    bool StopRequested() const { return m_stop.stop_requested(); }
    // Waits until the thread has ended (does nothing on the thread itself or when not started).
    void Join();
    // True while Entry runs.
    bool IsRunning() const { return m_running.load(); }

protected:
    virtual void Entry(std::stop_token stop) = 0;
    // Runs on the thread after Entry, before the thread leaves the registry.
    virtual void OnExit() {}

private:
    friend bool LXStartThread(const std::shared_ptr<LXThread>& thread);
    void Run(std::stop_token stop);

    std::string m_name;
    std::stop_source m_stop;
    std::jthread m_thread;
    std::atomic<bool> m_running{false};
};

// Registers the thread with wxGetApp()'s registry and starts it (GUI thread). False (and nothing
// registered) when the thread could not be started. Threads that have ended meanwhile are joined
// first.
bool LXStartThread(const std::shared_ptr<LXThread>& thread);
