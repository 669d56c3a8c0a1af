// The develop thread: construction from the application's settings, the loop over the develop
// queue, and the hand-offs of status texts, message boxes and notifications to the GUI thread.
#include "engine/develop/LXDevelop.h"
#include "engine/develop/LXDevelopWork.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <new>

#include <wx/frame.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXMainWindow.h"
#include "ground/platform/LXNotices.h"
#include "ground/records/LXPaths.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXSystem.h"

namespace {

std::mutex& RoutineLock()
{
    static std::mutex lock;
    return lock;
}

LXDevelop::PictureRoutine& TestRoutine()
{
    static LXDevelop::PictureRoutine routine;
    return routine;
}

// The thread gives way to capture and viewing: the weakest nice value, for this thread only
// (helper threads it starts inherit it).
void LowerOwnPriority()
{
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, tid, 19);
}

}  // namespace

void LXDevelop::SetPictureRoutineForTests(PictureRoutine routine)
{
    std::lock_guard<std::mutex> lock(RoutineLock());
    TestRoutine() = std::move(routine);
}

LXdevelopFolders LXdevelopFolders::FromApp()
{
    const LXApp& app = wxGetApp();
    LXdevelopFolders f;
    f.profileFolder = app.m_colorFolder;
    f.baseFolder = app.m_baseFolder;
    f.toneFolder = app.m_toneFolder;
    f.dateOrder = app.m_edition;
    const wxString root = app.m_picturesFolderName.empty() ? wxString("ZUZozorivo") : app.m_picturesFolderName;
    f.picturesRoot = LXHomeFolder();
    EnsureTrailingBackslash(f.picturesRoot);
    f.picturesRoot += root;
    EnsureTrailingBackslash(f.picturesRoot);
    f.processedFolderName =
        root + kLXSep + (app.m_processedFolderName.empty() ? wxString("Processed") : app.m_processedFolderName) + kLXSep;
    f.lowresFolderName =
        root + kLXSep + (app.m_lowresFolderName.empty() ? wxString("Lowres") : app.m_lowresFolderName) + kLXSep;
    return f;
}

LXDevelop::LXDevelop(LXMainWindow* frame, bool withFlatsAndTargets)
    : LXDevelop(frame, withFlatsAndTargets, LXdevelopFolders::FromApp())
{
}

LXDevelop::LXDevelop(LXMainWindow* frame, bool withFlatsAndTargets, const LXdevelopFolders& folders)
    : LXThread("develop"),
      m_frame(frame),
      m_profileFolder(folders.profileFolder),
      m_baseFolder(folders.baseFolder),
      m_toneFolder(folders.toneFolder),
      m_picturesRoot(folders.picturesRoot),
      m_processedFolderName(folders.processedFolderName),
      m_lowresFolderName(folders.lowresFolderName),
      m_withFlatsAndTargets(withFlatsAndTargets ? 1 : 0),
      m_dateOrder(folders.dateOrder)
{
}

LXDevelop::~LXDevelop() = default;

void LXDevelop::SetStatus(const wxString& text)
{
    m_lastStatus = text;
    if (m_statusSink) {
        m_statusSink(text);
        return;
    }
    const wxString copy = text.Clone();
    wxGetApp().CallAfter([copy] { wxGetApp().ShowStatus(8, copy); });
}

void LXDevelop::PostMessage(const wxString& caption, const wxString& text, long style)
{
    if (m_messageSink) {
        m_messageSink(caption, text, style);
        return;
    }
    // Posted, never waited for: the thread goes on while the box is open, so a stop that waits
    // for the thread can never wait for the user.
    const wxString c = caption.Clone(), t = text.Clone();
    wxGetApp().CallAfter([c, t, style] { wxGetApp().ShowMessage(c, t, static_cast<int>(style)); });
}

void LXDevelop::PostDone(int value)
{
    if (!m_frame)
        return;
    // Delivered through the application object, which outlives the frame: a notice that
    // arrives after the frame has gone is dropped.
    LXMainWindow* frame = m_frame;
    wxGetApp().CallAfter([frame, value] {
        LXApp& app = wxGetApp();
        if (app.m_frame != frame)
            return;
        wxCommandEvent done(wxEVT_MENU, 10064);
        done.SetInt(value);
        frame->Frame().GetEventHandler()->ProcessEvent(done);
    });
}

void LXDevelop::PostWritten(const wxString& path)
{
    if (!m_frame)
        return;
    LXMainWindow* frame = m_frame;
    const wxString copy = path.Clone();
    wxGetApp().CallAfter([frame, copy] {
        if (wxGetApp().m_frame == frame)
            frame->AddDevelopedPicture(copy);
    });
}

void LXDevelop::Entry(std::stop_token)
{
    LowerOwnPriority();
    PictureRoutine routine;
    {
        std::lock_guard<std::mutex> lock(RoutineLock());
        routine = TestRoutine();
    }
    LXApp& app = wxGetApp();
    int last = 0;
    int done = 0, failed = 0;
    wxString failure;
    // The last developed file that could not be written: its path and why, in words.
    wxString unwritten;
    wxString unwrittenName;
    try {
        BeginRun();
        wxString path;
        while (!StopRequested() && app.TakeDevelop(path)) {
            bool read = false;
            last = routine ? routine(*this, path, read) : DevelopPicture(path, read);
            if (StopRequested())
                break;
            if (last == 0) {
                ++done;
            } else {
                ++failed;
                failure = m_lastStatus;
                // A file that could not be written is named with the reason the disk gives for
                // it (a full disk, a folder that cannot be written).
                if (m_lastStatus.StartsWith("Error on writing") && m_work && !m_work->developPath.empty()) {
                    const long long bytes = static_cast<long long>(m_work->developed.m_pixelBytes) +
                                            static_cast<long long>(m_work->developed.m_colourBytes);
                    const wxString words = LXCouldNotBeWritten(LXWriteErrorOf(m_work->developPath, 0, bytes));
                    unwritten = m_work->developPath + "\n" + words + ".";
                    unwrittenName = FileNamePart(m_work->developPath) + " " + words;
                    failure = unwrittenName;
                }
            }
            // A picture that was read is reported, unless the thread is being stopped: the
            // stopped picture gets no notice of its own.
            if (read && !StopRequested())
                PostDone(0);
        }
    } catch (const std::bad_alloc&) {
        SetStatus("Not enough memory to develop");
        last = kLXmemoryError;
        ++failed;
        failure = m_lastStatus;
    }
    // The run ends with what it did; a stop leaves its own text ("Developing stopped.").
    if (!StopRequested() && (done > 0 || failed > 0)) {
        wxString text = wxString::Format("Developing done: %d %s developed", done, done == 1 ? "picture" : "pictures");
        if (failed > 0) {
            text += wxString::Format(", %d not", failed);
            if (!failure.empty() && failure != " ")
                text += " (last: " + failure + ")";
        }
        SetStatus(text);
        // The status line is too narrow for a path: the file and the reason are also told in a
        // box that does not hold the window, as a capture that could not be saved is.
        if (!unwritten.empty() && wxTheApp != nullptr)
            wxTheApp->CallAfter([shown = ("The developed picture\n" + unwritten).Clone()] {
                LXShowNotice(shown, "Developing");
            });
    } else if (last == 0 && !StopRequested()) {
        SetStatus(" ");
    }
    // Cleared here and only here: once the end is reported, a new run may start at once, and
    // nothing of this thread may touch its flag afterwards.
    app.m_developRunning = 0;
    PostDone(-1);
    EndRun();
}

void LXDevelop::OnExit()
{
    wxGetApp().m_developPauseRequest = 0;
}
