#include "engine/app/LXThread.h"

#include <system_error>

#include "engine/app/LXApp.h"

LXThread::~LXThread()
{
    if (m_thread.joinable()) {
        m_stop.request_stop();
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
}

void LXThread::Join()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void LXThread::Run(std::stop_token stop)
{
    m_running = true;
    Entry(stop);
    OnExit();
    m_running = false;
    wxGetApp().UnregisterThread(this);
}

bool LXStartThread(const std::shared_ptr<LXThread>& thread)
{
    LXApp& app = wxGetApp();
    // Threads that ended by themselves since the last start are joined now, so that finished
    // threads never pile up.
    app.ReapEndedThreads();
    app.RegisterThread(thread);
    try {
        // The registry holds the thread before it runs, so its exit always finds its entry.
        LXThread* t = thread.get();
        t->m_thread = std::jthread([t] { t->Run(t->m_stop.get_token()); });
    } catch (const std::system_error&) {
        app.UnregisterThread(thread.get());
        return false;
    }
    return true;
}
