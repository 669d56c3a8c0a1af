// Shut-down of the application object: the thread registry, the close sequence, the release of
// resources and devices, the exit step and the handler of exceptions that escape the event loop.
#include <thread>

#include <wx/frame.h>
#include <wx/utils.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXDialogOpeners.h"
#include "engine/app/LXThread.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXSaving.h"
#include "engine/develop/LabSampler.h"
#include "engine/settings/LXSettingsWriter.h"
#include "engine/devices/MCP2210v1.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"

void LXApp::RegisterThread(const std::shared_ptr<LXThread>& thread)
{
    std::lock_guard<std::mutex> lock(m_threadsLock);
    m_threads.push_back(thread);
}

void LXApp::UnregisterThread(LXThread* thread)
{
    std::lock_guard<std::mutex> lock(m_threadsLock);
    const auto it = std::find_if(m_threads.begin(), m_threads.end(),
                                 [thread](const std::shared_ptr<LXThread>& t) { return t.get() == thread; });
    if (it == m_threads.end())
        return;
    // The thread object stays alive until the GUI thread has joined it.
    m_endedThreads.push_back(std::move(*it));
    m_threads.erase(it);
    if (m_threads.empty() && m_waitingForThreads) {
        m_waitingForThreads = false;
        m_threadsEnded.release();
    }
}

size_t LXApp::RegisteredThreadCount()
{
    std::lock_guard<std::mutex> lock(m_threadsLock);
    return m_threads.size();
}

void LXApp::ReapEndedThreads()
{
    std::vector<std::shared_ptr<LXThread>> ended;
    {
        std::lock_guard<std::mutex> lock(m_threadsLock);
        ended.swap(m_endedThreads);
    }
    for (const auto& t : ended)
        t->Join();
}

void LXApp::StopAllThreads()
{
    std::unique_lock<std::mutex> lock(m_threadsLock);
    if (m_threads.empty()) {
        lock.unlock();
        ReapEndedThreads();
        return;
    }
    m_waitingForThreads = true;
    while (!m_threads.empty()) {
        // Holding a reference keeps the newest thread's object alive while it is asked to end,
        // even when it ends and leaves the registry by itself meanwhile.
        std::shared_ptr<LXThread> newest = m_threads.back();
        lock.unlock();
        newest->RequestStop();
        newest->Join();
        lock.lock();
        // A thread that never ran cannot leave the registry by itself.
        const auto it = std::find(m_threads.begin(), m_threads.end(), newest);
        if (it != m_threads.end()) {
            m_endedThreads.push_back(*it);
            m_threads.erase(it);
        }
    }
    // The last thread to leave posted the semaphore (and cleared the flag); when the registry
    // was emptied here instead, nobody did.
    const bool posted = !m_waitingForThreads;
    m_waitingForThreads = false;
    lock.unlock();
    if (posted)
        m_threadsEnded.acquire();
    ReapEndedThreads();
}

void LXApp::RequestShutdown()
{
    if (m_detectThread.joinable())
        m_detectThread.request_stop();
    m_shuttingDown = 1;
}

LXCloseResult LXApp::RunCloseSequence(bool canVeto)
{
    if (m_shuttingDown)
        return LXCloseResult::AlreadyShuttingDown;
    // With captured pictures still to save or a develop running, the close waits for the last
    // report; a close that cannot be put off stops the threads now (the saving thread first
    // saves what waits on the hand-off stack), so nothing captured is lost either way.
    // Captures left waiting by a saving thread that halted (disk full) are tried again by a
    // close: a close that waits restarts the thread, one that cannot wait lets it drain the
    // stack before the threads end (what still fails goes to the hardware log).
    const bool restartSaving = m_frame != nullptr && !m_savingRunning && SavingJobCount() > 0;
    if (canVeto && (m_savingPending || m_developRunning)) {
        m_quitAfterSaving = 1;
        m_quitAfterDevelop = 1;
        if (restartSaving)
            LXStartSavingThread(CaptureSession().run);
        return LXCloseResult::PutOff;
    }
    LXBusyScope busy;
    RequestShutdown();
    if (restartSaving)
        LXStartSavingThread(CaptureSession().run);
    StopAllThreads();
    CloseDown();
    return LXCloseResult::Closed;
}

namespace {

// The serial shutter's release at the close: its last mode command and the close of its port
// wait some 120 ms on the line, which the rest of the close need not wait for. It runs on a
// thread of its own from the start of the close, and the program's end waits for it.
struct ShutterRelease {
    std::thread thread;
    bool beside = false;  // the close's release of the resources leaves the shutter to it
    ~ShutterRelease() { Finish(); }
    void Finish()
    {
        if (thread.joinable())
            thread.join();
    }
};
ShutterRelease g_shutterRelease;

}  // namespace

void LXApp::CloseDown()
{
    // Nothing else of the close uses the shutter's port.
    g_shutterRelease.Finish();
    g_shutterRelease.thread = std::thread([this] { CloseSerialShutter(); });
    struct Beside {
        Beside() { g_shutterRelease.beside = true; }
        ~Beside() { g_shutterRelease.beside = false; }
    } beside;
    // The next start opens the folder of the last capture; it is also recorded in the folder
    // history.
    const wxString lastCapture = LXLoadNarrow(m_lastFileSettings.captureFolder);
    if (!lastCapture.empty())
        SetWorkingFolder(lastCapture);
    RestoreCaptureSettings(true);
    // The threads have ended: every capture is saved, or named in the log as not saved.
    LXForgetUnsavedAtClose();
    wxString err;
    WritePrefs(err);  // a failure at shut-down is not reported
    // The settings written behind the window (the folder history just above, those of the last
    // captures) are on the disk before the close goes on.
    LXFinishSettingsWrites();
    ReleaseResources();
}

void LXApp::ReleaseResources()
{
    // Nothing stays lit when the program ends, however it ends: a panel or laser left on by a
    // run that was cut short is switched off before the bridges are let go.
    if (m_spiBridge != nullptr)
        m_spiBridge->AllOff();
    DestroyPictureWindowList();
    DestroyPictureList();
    ShutdownDevices();
    m_sampler.reset();
    LabSampler::ReleaseSharedTables();
    ReleaseBitmaps();
    // At the close the shutter is released beside the rest (CloseDown); a start that failed
    // releases it here.
    if (!g_shutterRelease.beside)
        CloseSerialShutter();
}

void LXApp::FinishShutterRelease()
{
    g_shutterRelease.Finish();
}

void LXApp::ShutdownDevices()
{
    // The closing picture while the devices close (none without a display).
    LXWaitSplash splash(298, 6000);
    // Each camera back's parameter record is written and the camera library ended (its thread
    // is gone afterwards). The QHYCCD camera stays registered: its worker may still hold it
    // until the frame is gone.
    zpCloseFirewire();
    m_profileData.clear();
    m_profileData.shrink_to_fit();
    DestroyCaptureList();
}

int LXApp::OnExit()
{
    // The shutter's port is released before the devices go.
    FinishShutterRelease();
    if (m_detectThread.joinable()) {
        m_detectThread.request_stop();
        m_detectThread.join();
        m_detectThread = std::jthread();
        ProcessPendingEvents();
    }
    // Every worker and timer is stopped and joined before the application object goes; after
    // a normal close there is none left.
    StopAllThreads();
    // An end that did not pass the close sequence (a start that failed) still leaves no settings
    // write undone.
    LXFinishSettingsWrites();
    DetachSimulatedDevices();
    return wxApp::OnExit();
}

bool LXApp::OnExceptionInMainLoop()
{
    wxString what;
    try {
        throw;
    } catch (const std::exception& e) {
        what = wxString::FromUTF8(e.what());
    }
    // Any other exception has passed on to the toolkit, which ends the program.
    const int answer = LXMessageDialog(
        "Unexpected application error",
        wxString::Format("%s\n\nDo you want to continue running the application or close it?", what),
        "Unexpected error", wxOK | wxCANCEL | wxICON_ERROR, "Keep running", "Exit");
    if (answer == wxOK)
        return true;
    // Exit: the close sequence runs first, so pictures waiting for the saving thread are saved
    // and the preferences written before the program ends.
    m_quitting = 1;
    RunCloseSequence(false);
    if (m_frame) {
        MainWindow()->Frame().Destroy();
        m_frame = nullptr;
    }
    return false;
}
