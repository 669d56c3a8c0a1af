// The timer and contact-sheet threads of the main window, their start and stop, and the
// installation of the contact thread's results on the GUI thread.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include <wx/filename.h>
#include <wx/log.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXLogs.h"
#include "engine/develop/LabSampler.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXFrameThreads.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFile_View.h"
#include "formats/files/LXViewProfile.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/viewer/lxSideWindow.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

constexpr int kTimerTick = 10068;

// The timer thread made last. A timer that has ended is destroyed when the registry lets go of
// it, which may be after a newer timer was made: the running flag is then the newer one's.
std::atomic<const LXTimer*> g_newestTimer{nullptr};

// The registered thread whose object is `raw`, or null when it has left the registry.
std::shared_ptr<LXThread> FindRegisteredThread(const LXThread* raw)
{
    LXApp& app = wxGetApp();
    std::lock_guard<std::mutex> lock(app.m_threadsLock);
    for (const auto& t : app.m_threads)
        if (t.get() == raw)
            return t;
    return nullptr;
}

// Waits one second, leaving at once when asked to end; true when asked.
bool WaitOneTick(const std::stop_token& stop)
{
    std::mutex lock;
    std::condition_variable_any woken;
    std::unique_lock<std::mutex> hold(lock);
    woken.wait_for(hold, stop, std::chrono::seconds(1), [] { return false; });
    return stop.stop_requested();
}

bool SameText(const char* a, const char* b, std::size_t size)
{
    return std::strncmp(a, b, size) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Timer

LXTimer::LXTimer(LXFrame* frame) : LXThread("timer"), m_frame(frame)
{
    g_newestTimer = this;
    wxGetApp().m_timerRunning = 1;
}

LXTimer::~LXTimer()
{
    const LXTimer* self = this;
    if (g_newestTimer.compare_exchange_strong(self, nullptr))
        wxGetApp().m_timerRunning = 0;
}

void LXTimer::Entry(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        if (m_frame != nullptr)
            wxQueueEvent(m_frame, new wxCommandEvent(wxEVT_MENU, kTimerTick));
        if (WaitOneTick(stop))
            return;
    }
}

void LXFrame::StartTimerThread(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::StartTimerThread", event);
    LXApp& app = wxGetApp();
    if (app.m_timerRunning)
        return;
    auto thread = std::make_shared<LXTimer>(this);
    if (!LXStartThread(thread)) {
        thread.reset();  // clears m_timerRunning
        m_timerThread = nullptr;
        app.ShowMessage("Threads", "Cannot start timer 1 thread.", 0);
        return;
    }
    m_timerThread = thread.get();
}

void LXFrame::StopTimerThread()
{
    LXApp& app = wxGetApp();
    if (app.RegisteredThreadCount() == 0) {
        app.m_timerRunning = 0;
        return;
    }
    const std::shared_ptr<LXThread> thread = FindRegisteredThread(m_timerThread);
    if (!thread)
        return;  // it has ended already
    // The lock is free while waiting: the ending thread takes it to leave the registry.
    thread->RequestStop();
    thread->Join();
    app.m_timerRunning = 0;
}

// ---------------------------------------------------------------------------------------------
// Contact sheet

LXcontactSnapshot LXcontactSnapshot::FromApp()
{
    const LXApp& app = wxGetApp();
    LXcontactSnapshot s;
    s.workingFolder = app.m_workingFolder;
    s.colorFolder = app.m_colorFolder;
    s.toneFolder = app.m_toneFolder;
    s.thumbMaxSize = app.m_thumbMaxSize;
    s.applPane = static_cast<std::int16_t>(app.m_applPane);
    s.greyView = app.m_greyView;
    s.separationMode = static_cast<std::int16_t>(app.m_separationMode);
    return s;
}

namespace {

// What reading a developed picture takes: about its file's bytes, and twice that to cover 8-bit
// samples kept in 16 bits or a moderate compression. A file whose size cannot be read counts as
// larger than any budget.
std::uint64_t DevelopedPictureBytes(const LXpicture& picture)
{
    const wxULongLong size = wxFileName::GetSize(LXLoadNarrow(picture.m_path));
    if (size == wxInvalidSize)
        return ~std::uint64_t{0} / 2;
    return 2 * static_cast<std::uint64_t>(size.GetValue());
}

}  // namespace

int LXMakeContactView(LXpicture& picture, LXFile& file, LXcontactScratch& scratch)
{
    int result = 1;
    try {
        if (picture.IsRawOrFlattenedTiff())
            result = file.UpdateView(&picture, &scratch.preview, &scratch.display, &scratch.full, nullptr, 0);
        if (result != 0 && IsTiffExtension(picture.m_extension)) {
            file.HoldWholePicture(DevelopedPictureBytes(picture));
            result = file.ReadDeveloped(&picture, &scratch.full, false);
            // A LAB picture's pixels are colours of their own, which MakeView converts.
            if (result == 0 && picture.m_header.m_kind != 8)
                LXPictureToSrgb(picture, scratch.full);
            if (result == 0) {
                LXcropRect rect{-1, -1, 0, 0, 0, 0, 0};
                picture.MakeView(scratch.full, scratch.display, &rect, file.m_previewSide, file.m_greyView,
                                 file.m_thumbSide, &LXConvertLabImage);
            }
        }
    } catch (const std::exception& e) {
        // On whichever thread the view was made, the run goes on with the next picture.
        wxLogError("Error processing %s: %s", LXLoadNarrow(picture.m_path), wxString::FromUTF8(e.what()));
        result = -1;
    }
    // The full-resolution samples of one picture are not kept for the next.
    scratch.full.Clear();
    file.ReleaseWholePicture();
    return result;
}

struct LXContactMaker::Slot {
    explicit Slot(const LXcontactSnapshot& s)
        : file(s.workingFolder, s.colorFolder, s.toneFolder, s.thumbMaxSize, s.applPane, s.greyView)
    {
    }
    LXFile file;
    LXcontactScratch scratch;
};

LXContactMaker::LXContactMaker(const LXcontactSnapshot& settings, std::uint64_t wholePictureBudget)
    : m_settings(settings),
      m_gate(wholePictureBudget != 0 ? wholePictureBudget
                                     : std::max<std::uint64_t>(LXFreeMemoryBytes() / 4, std::uint64_t{64} << 20))
{
}

LXContactMaker::~LXContactMaker() = default;

void LXContactMaker::Make(const std::vector<LXcontactJob>& jobs, std::stop_token stop,
                          const std::function<void(const LXcontactJob&)>& starting,
                          const std::function<void(std::shared_ptr<LXcontactResult>)>& hand)
{
    const int count = static_cast<int>(jobs.size());
    if (count == 0)
        return;
    // One slot for each thread that can run a job at once. The slots are made here, on one
    // thread, so that no two threads copy the settings' texts at once.
    while (static_cast<int>(m_slots.size()) < std::min(count, m_workers.Threads())) {
        m_slots.push_back(std::make_unique<Slot>(m_settings));
        m_slots.back()->file.m_wholeGate = &m_gate;
        m_free.push_back(m_slots.back().get());
    }
    // Side by side, each picture's rows stay on its own thread; a single picture spreads them.
    for (const std::unique_ptr<Slot>& slot : m_slots) {
        if (count == 1)
            slot->file.m_rowRunner = [this](int n, const std::function<void(int)>& task) { m_workers.Run(n, task); };
        else
            slot->file.m_rowRunner = nullptr;
    }
    std::vector<std::shared_ptr<LXcontactResult>> made(static_cast<std::size_t>(count));
    std::size_t next = 0;  // the next result to hand
    m_workers.Run(count, [&](int i) {
        if (stop.stop_requested())
            return;
        const LXcontactJob& job = jobs[static_cast<std::size_t>(i)];
        Slot* slot = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            slot = m_free.back();
            m_free.pop_back();
            if (starting)
                starting(job);
        }
        auto result = std::make_shared<LXcontactResult>();
        result->key = job.key;
        result->picture = std::make_unique<LXpicture>();
        LXpicture& picture = *result->picture;
        job.NamePicture(picture);
        result->result = LXMakeContactView(picture, slot->file, slot->scratch);

        std::lock_guard<std::mutex> lock(m_mutex);
        m_free.push_back(slot);
        made[static_cast<std::size_t>(i)] = std::move(result);
        while (next < made.size() && made[next]) {
            if (!stop.stop_requested() && hand)
                hand(std::move(made[next]));
            made[next++].reset();
        }
    });
}

LXContact::LXContact(const LXcontactSnapshot& settings, std::vector<LXcontactJob> jobs, std::uint32_t run,
                     LXcontactSink sink)
    : LXThread("contact sheet"), m_settings(settings), m_jobs(std::move(jobs)), m_run(run), m_sink(std::move(sink))
{
}

std::vector<LXcontactJob> LXContact::JobsFromList()
{
    LXApp& app = wxGetApp();
    std::vector<LXcontactJob> jobs;
    if (!app.m_pictures)
        return jobs;
    jobs.reserve(app.m_pictures->size());
    for (const LXpicture& p : *app.m_pictures)
        if (p.m_state == 0)
            jobs.push_back(LXcontactJob::Of(p));
    return jobs;
}

LXcontactJob LXcontactJob::Of(const LXpicture& picture)
{
    LXcontactJob job;
    job.key = &picture;
    std::memcpy(job.path, picture.m_path, sizeof job.path);
    std::memcpy(job.folder, picture.m_folder, sizeof job.folder);
    std::memcpy(job.fileName, picture.m_fileName, sizeof job.fileName);
    std::memcpy(job.extension, picture.m_extension, sizeof job.extension);
    return job;
}

void LXcontactJob::NamePicture(LXpicture& picture) const
{
    std::memcpy(picture.m_path, path, sizeof path);
    std::memcpy(picture.m_folder, folder, sizeof folder);
    std::memcpy(picture.m_fileName, fileName, sizeof fileName);
    std::memcpy(picture.m_extension, extension, sizeof extension);
}

void LXContact::Entry(std::stop_token stop)
{
    LXContactMaker maker(m_settings);
    maker.Make(
        m_jobs, stop,
        [this](const LXcontactJob& job) {
            if (m_sink.status)
                m_sink.status(LXLoadNarrow(job.path), 7);
        },
        [this](std::shared_ptr<LXcontactResult> result) {
            result->run = m_run;
            if (m_sink.result)
                m_sink.result(std::move(result));
        });
    if (m_sink.status)
        m_sink.status(wxString(), 7);
    const bool finished = !stop.stop_requested();
    wxGetApp().m_contactRunning = 0;
    if (finished && m_sink.finished)
        m_sink.finished(m_run);
}

void LXFrame::StartContactThread()
{
    LXApp& app = wxGetApp();
    if (app.m_contactRunning || app.m_shuttingDown)
        return;
    const std::uint32_t run = ++m_contactRun;
    m_contactRefused.Clear();
    LXcontactSink sink;
    sink.result = [this](std::shared_ptr<LXcontactResult> r) { CallAfter([this, r] { OnContactResult(r); }); };
    sink.finished = [this](std::uint32_t finishedRun) {
        CallAfter([this, finishedRun] {
            if (finishedRun == m_contactRun)
                OnContactProgress(-1);
        });
    };
    sink.status = [this](const wxString& text, int field) {
        const wxString copy = text.Clone();
        CallAfter([this, copy, field] { ShowContactStatus(copy, field); });
    };
    auto thread = std::make_shared<LXContact>(LXcontactSnapshot::FromApp(), LXContact::JobsFromList(), run,
                                              std::move(sink));
    // The overview returns to the fitted view.
    app.m_zoomLevel = 0;
    app.m_viewFit = 1;
    app.m_contactRunning = 1;
    if (!LXStartThread(thread)) {
        app.m_contactRunning = 0;
        ++m_contactRun;
        EnableFileItems(true);
        app.ShowMessage("Threads", "Cannot run contact sheet thread.", 0);
        return;
    }
    m_contactThread = thread.get();
    EnableFileItems(false);
    if (m_viewWindow != nullptr)
        m_viewWindow->SetFocus();
}

void LXFrame::StartContactForNewPictures()
{
    LXApp& app = wxGetApp();
    // Pictures that join the list leave the view as the user has it.
    const int zoom = app.m_zoomLevel;
    const std::uint8_t fit = app.m_viewFit;
    StartContactThread();
    app.m_zoomLevel = zoom;
    app.m_viewFit = fit;
}

void LXFrame::ShowContactStatus(const wxString& text, int field)
{
    using namespace std::chrono;
    m_contactStatus = text;
    m_contactStatusField = field;
    const auto now = steady_clock::now();
    const auto since = duration_cast<milliseconds>(now - m_contactStatusShown).count();
    // The run's last text (empty) is shown at once, before the run's end report fills the field.
    if (text.empty() || (since >= 100 && !m_contactStatusTimer.IsRunning())) {
        m_contactStatusTimer.Stop();
        SetStatusField(field, text);
        m_contactStatusShown = now;
        return;
    }
    if (!m_contactStatusTimer.IsRunning())
        m_contactStatusTimer.StartOnce(static_cast<int>(std::max<long long>(100 - since, 1)));
}

void LXFrame::OnContactStatusTimer()
{
    SetStatusField(m_contactStatusField, m_contactStatus);
    m_contactStatusShown = std::chrono::steady_clock::now();
}

void LXFrame::StopContactThread()
{
    LXApp& app = wxGetApp();
    EnableFileItems(true);
    if (app.m_contactRunning) {
        app.m_contactRunning = 0;
        // Results the thread handed over before it saw the request are dropped with the run.
        ++m_contactRun;
    }
    // The thread clears the running flag itself before its last reports to this window, so a
    // cleared flag does not mean it has ended: whatever the flag says, a thread still registered
    // is stopped and joined, so that none reports to a window that is gone.
    const std::shared_ptr<LXThread> thread = FindRegisteredThread(m_contactThread);
    if (!thread)
        return;
    thread->RequestStop();
    thread->Join();
}

void LXFrame::OnContactResult(const std::shared_ptr<LXcontactResult>& result)
{
    LXApp& app = wxGetApp();
    if (!result || result->run != m_contactRun || !result->picture || !app.m_pictures)
        return;
    // The record is taken only while it is still listed under the same file. It is looked for
    // from where the last result went, then from the start.
    std::list<LXpicture>& list = *app.m_pictures;
    ContactPlace& place = m_contactPlace;
    if (place.list != &list || place.changes != app.PictureListChanges())
        place = ContactPlace{&list, app.PictureListChanges(), list.begin(), 0};
    std::int32_t position = place.position;
    auto it = place.at;
    for (int pass = 0; pass < 2 && (it == list.end() || &*it != result->key); ++pass) {
        for (; it != list.end() && &*it != result->key; ++it)
            ++position;
        if (it == list.end() && pass == 0) {
            it = list.begin();
            position = 0;
        }
    }
    LXpicture* target = nullptr;
    if (it != list.end() && &*it == result->key) {
        place.at = it;
        place.position = position;
        if (SameText(it->m_path, result->picture->m_path, sizeof it->m_path))
            target = &*it;
    }
    if (target == nullptr || target->m_state != 0 || app.m_pictureListLocked)
        return;
    if (result->result != 0) {
        // A file the readers refuse leaves the list, but never silently: why goes with its name
        // into the status line.
        const wxString path = LXLoadNarrow(target->m_path);
        const wxString why = result->result == -1 ? wxString("its view could not be made")
                                                  : LXWhyNotShown(path, result->result);
        NoteNotReadAsPicture(path, why);
        m_contactRefused.Last() += " (" + why + ")";
        // Removed at once, so that the positions reported after it are those of the list.
        const std::int32_t current = app.m_currentPicture;
        app.RemovePictureAt(position);
        const std::int32_t count = app.PictureCount();
        app.m_currentPicture = current > position ? current - 1 : std::min(current, std::max(count - 1, 0));
        return;
    }
    LXpicture& made = *result->picture;
    target->m_header.TakeFrom(made.m_header);
    target->m_previewWidth = made.m_previewWidth;
    target->m_previewHeight = made.m_previewHeight;
    target->m_reducedBytes = made.m_reducedBytes;
    target->m_reducedWidth = made.m_reducedWidth;
    target->m_reducedHeight = made.m_reducedHeight;
    target->FreeBuffer();
    target->m_thumbnail = made.m_thumbnail;
    target->m_thumbBytes = made.m_thumbBytes;
    target->m_thumbStep = made.m_thumbStep;
    target->m_thumbExtent = made.m_thumbExtent;
    made.m_thumbnail = nullptr;
    made.m_thumbBytes = 0;
    target->m_state = 1;
    OnContactProgress(position);
}

void LXFrame::NoteNotReadAsPicture(const wxString& path, const wxString& why)
{
    WriteDiagnostic("Not read as a picture: " + path + " (" + why + ")");
    m_contactRefused.Add(FileNamePart(path));
}

void LXFrame::OnContactProgress(int index)
{
    LXApp& app = wxGetApp();
    if (index == -1) {
        // The folder and its count come back into field 7, which the run used for its paths.
        ShowFolderCount();
        if (!m_contactRefused.empty()) {
            wxString names;
            for (std::size_t i = 0; i < m_contactRefused.size() && i < 5; ++i)
                names += (i == 0 ? "" : ", ") + m_contactRefused[i];
            if (m_contactRefused.size() > 5)
                names += ", ...";
            SetStatusField(8, wxString::Format("%zu %s not read as %s: %s", m_contactRefused.size(),
                                               m_contactRefused.size() == 1 ? "file" : "files",
                                               m_contactRefused.size() == 1 ? "a picture" : "pictures", names));
        }
        if (app.PictureCount() > 0)
            app.SetCurrentPicture(app.m_currentPicture);
        if (m_horizWindow != nullptr && m_horizWindow->CaptureBar() != nullptr)
            m_horizWindow->CaptureBar()->UpdateControls();
        EnableFileItems(true);
        if (m_sideWindow != nullptr)
            m_sideWindow->RefreshThumbnails(false);
        if (m_contactAgain) {
            m_contactAgain = false;
            CallAfter(&LXFrame::StartContactForNewPictures);
        }
        return;
    }
    // Redraws are paced by the side pane (at most one waiting, about ten a second); nothing
    // here waits.
    if (m_sideWindow != nullptr)
        m_sideWindow->RequestThumbnailRedraw();
}
