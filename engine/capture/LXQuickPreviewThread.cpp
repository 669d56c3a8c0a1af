// The preview thread: the quick previews' heavy steps off the window's thread (see
// capture/LXQuickPreviewThread.h).
#include "engine/capture/LXQuickPreviewThread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include <wx/app.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXThread.h"
#include "engine/capture/LXQuickPreview.h"

namespace {

// The previews between the reception and their showing. Queued and built ones are owned here;
// the one in hand is the thread's.
struct PreviewQueue {
    std::mutex lock;
    std::condition_variable_any changed;
    std::deque<std::unique_ptr<LXQuickPreviewWork>> queued;
    std::deque<std::unique_ptr<LXQuickPreviewWork>> built;
    int inHand = 0;
    bool showPosted = false;  // a showing is posted to the GUI thread and has not run yet
    std::weak_ptr<LXThread> thread;
};

PreviewQueue& PreviewWorkQueue()
{
    static PreviewQueue queue;
    return queue;
}

class PreviewThread final : public LXThread {
public:
    PreviewThread() : LXThread("quick preview") {}

protected:
    void Entry(std::stop_token stop) override
    {
        PreviewQueue& q = PreviewWorkQueue();
        for (;;) {
            std::unique_ptr<LXQuickPreviewWork> work;
            std::deque<std::unique_ptr<LXQuickPreviewWork>> dropped;
            {
                std::lock_guard<std::mutex> lock(q.lock);
                // Nothing left, or asked to end (the close: the preview in hand was finished,
                // the others are dropped unshown, which frees their frames for the saving
                // thread): the thread leaves, and the next preview queued starts another.
                if (q.queued.empty() || stop.stop_requested()) {
                    if (q.thread.lock().get() == this)
                        q.thread.reset();
                    if (stop.stop_requested())
                        dropped.swap(q.queued);
                } else {
                    work = std::move(q.queued.front());
                    q.queued.pop_front();
                    ++q.inHand;
                }
            }
            if (!work)
                return;  // the dropped ones are freed here, outside the lock
            LXBuildQuickPreview(*work);
            bool post = false;
            {
                std::lock_guard<std::mutex> lock(q.lock);
                q.built.push_back(std::move(work));
                --q.inHand;
                post = !q.showPosted && wxTheApp != nullptr;
                q.showPosted = q.showPosted || post;
            }
            q.changed.notify_all();
            // One showing posted at a time: it shows every preview built by then.
            if (post)
                wxTheApp->CallAfter([] { LXShowBuiltPreviews(false); });
        }
    }
    // A GUI thread waiting for the previews to be built waits no more for this thread.
    void OnExit() override
    {
        PreviewQueue& q = PreviewWorkQueue();
        // Taken once, so that a waiter between its look and its wait cannot miss the notice.
        { const std::lock_guard<std::mutex> lock(q.lock); }
        q.changed.notify_all();
    }
};

}  // namespace

void LXQueueQuickPreview(std::unique_ptr<LXQuickPreviewWork> work)
{
    if (!work)
        return;
    PreviewQueue& q = PreviewWorkQueue();
    // After the close began no preview is built: dropped, it frees its frame at once.
    if (wxGetApp().m_shuttingDown)
        return;
    std::shared_ptr<PreviewThread> thread;
    {
        // The thread takes the queue under this lock and leaves only when it finds it empty: a
        // thread found here takes this preview too; else a new one is started for it.
        std::lock_guard<std::mutex> lock(q.lock);
        q.queued.push_back(std::move(work));
        const std::shared_ptr<LXThread> running = q.thread.lock();
        if (running && !running->StopRequested())
            return;
        thread = std::make_shared<PreviewThread>();
        q.thread = thread;
    }
    if (LXStartThread(thread))
        return;
    // No thread: the previews waiting are built here, in order, and shown.
    {
        std::lock_guard<std::mutex> lock(q.lock);
        q.thread.reset();
    }
    for (;;) {
        std::unique_ptr<LXQuickPreviewWork> next;
        {
            std::lock_guard<std::mutex> lock(q.lock);
            if (q.queued.empty())
                break;
            next = std::move(q.queued.front());
            q.queued.pop_front();
        }
        LXBuildQuickPreview(*next);
        {
            std::lock_guard<std::mutex> lock(q.lock);
            q.built.push_back(std::move(next));
        }
    }
    LXShowBuiltPreviews(false);
}

void LXShowBuiltPreviews(bool waitAll)
{
    PreviewQueue& q = PreviewWorkQueue();
    std::deque<std::unique_ptr<LXQuickPreviewWork>> built;
    {
        std::unique_lock<std::mutex> lock(q.lock);
        if (waitAll) {
            // Only while a thread is there to build them (one started is, before it runs): one
            // asked to end by the close builds no more.
            const auto building = [&q] {
                const std::shared_ptr<LXThread> t = q.thread.lock();
                return t != nullptr && !t->StopRequested();
            };
            q.changed.wait(lock, [&] { return q.inHand == 0 && (q.queued.empty() || !building()); });
        }
        built.swap(q.built);
        q.showPosted = false;
    }
    for (auto& work : built)
        LXShowQuickPreview(std::move(work));
}

void LXShowReadyPreviews()
{
    const LXApp& app = wxGetApp();
    if (app.m_shuttingDown || app.m_quitting || app.m_viewSwapping != 0 || app.m_pictureListLocked != 0)
        return;
    PreviewQueue& q = PreviewWorkQueue();
    std::deque<std::unique_ptr<LXQuickPreviewWork>> ready;
    {
        std::lock_guard<std::mutex> lock(q.lock);
        // A showing already posted stays posted: it takes what is left then, or finds nothing.
        while (!q.built.empty() && q.built.front()->code == 0) {
            ready.push_back(std::move(q.built.front()));
            q.built.pop_front();
        }
    }
    for (auto& work : ready)
        LXShowQuickPreview(std::move(work));
}

int LXQuickPreviewsPending()
{
    PreviewQueue& q = PreviewWorkQueue();
    std::lock_guard<std::mutex> lock(q.lock);
    return static_cast<int>(q.queued.size() + q.built.size()) + q.inHand;
}

int LXQuickPreviewsBuilding()
{
    PreviewQueue& q = PreviewWorkQueue();
    std::lock_guard<std::mutex> lock(q.lock);
    return static_cast<int>(q.queued.size()) + q.inHand;
}
