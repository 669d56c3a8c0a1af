// The capture hand-off stack (GUI thread -> saving thread) and the develop queue (GUI thread
// -> develop thread). Both are served newest first, each under its own lock, held only for the
// short step of one operation.
#include <chrono>
#include <thread>

#include "engine/app/LXApp.h"
#include "engine/app/LXAppPictures.h"
#include "engine/capture/LXSaving.h"

bool LXAppPictures::PushSavingJob(LXSavingJob* job)
{
    std::lock_guard<std::mutex> lock(m_captureStackLock);
    if (m_captureStackCount >= kCaptureStackSlots)
        return false;
    m_captureStack[m_captureStackCount++] = job;
    LXWakeSavingThread();
    return true;
}

LXSavingJob* LXAppPictures::PopSavingJob(std::atomic<std::uint8_t>* inHand)
{
    std::lock_guard<std::mutex> lock(m_captureStackLock);
    if (m_captureStackCount <= 0)
        return nullptr;
    LXSavingJob* job = m_captureStack[--m_captureStackCount];
    m_captureStack[m_captureStackCount] = nullptr;
    if (inHand != nullptr)
        *inHand = 1;
    return job;
}

bool LXAppPictures::SavingWorkLeft(const std::atomic<std::uint8_t>& inHand)
{
    std::lock_guard<std::mutex> lock(m_captureStackLock);
    return m_captureStackCount > 0 || inHand.load() != 0;
}

std::int32_t LXAppPictures::SavingJobCount()
{
    std::lock_guard<std::mutex> lock(m_captureStackLock);
    return m_captureStackCount;
}

bool LXAppPictures::PushSavingJobWaiting(LXSavingJob* job, const std::function<bool()>& consumerAlive)
{
    bool told = false;
    LXMainWindow* frame = static_cast<LXApp&>(*this).MainWindow();
    while (!PushSavingJob(job)) {
        // The stack holds 512 unsaved pictures: wait for the saving thread rather than drop
        // this one. The saving thread never waits for the GUI thread, so it keeps popping.
        if (consumerAlive && !consumerAlive())
            return false;
        if (!told && frame != nullptr) {
            frame->SetStatusField(7, "Saving queue full: waiting for the saving thread...");
            told = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (told && frame != nullptr)
        frame->SetStatusField(7, wxString());
    return true;
}

void LXAppPictures::QueueDevelop(const wxString& path)
{
    std::lock_guard<std::mutex> lock(m_developQueueLock);
    m_developQueue.Add(path);
}

void LXAppPictures::ClearDevelopQueue()
{
    std::lock_guard<std::mutex> lock(m_developQueueLock);
    m_developQueue.Clear();
}

bool LXAppPictures::TakeDevelop(wxString& path)
{
    std::lock_guard<std::mutex> lock(m_developQueueLock);
    if (m_developQueue.IsEmpty())
        return false;
    path = m_developQueue.Last();
    m_developQueue.RemoveAt(m_developQueue.GetCount() - 1);
    return true;
}

std::size_t LXAppPictures::DevelopQueueSize()
{
    std::lock_guard<std::mutex> lock(m_developQueueLock);
    return m_developQueue.GetCount();
}
