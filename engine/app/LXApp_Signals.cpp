// Termination requests from outside the program: SIGTERM (logout, a service manager), SIGHUP
// (the terminal went away) and SIGINT (Ctrl+C in a terminal) close the program as its "Exit"
// command does, so that waiting pictures are saved, the preferences written and the
// single-instance lock released. The toolkit notes the signal and runs the handler later on the
// GUI thread, from its event loop; nothing here runs inside the signal itself.
//
// A second request while the first close still runs (saving the waiting captures, say) is the
// user insisting: it ends the program at once, from the signal itself, and says so on stderr,
// even when the GUI thread is busy and its event loop would not see the signal for a while. What
// it gives up is named in the log by the note the close left for it (app/LXCloseSignals.h).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXCloseSignals.h"
#include "engine/app/LXFrameIds.h"
#include "engine/app/LXHandlerYield.h"
#include "ground/platform/LXNotices.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

constexpr int kCloseSignals[] = {SIGTERM, SIGHUP, SIGINT};

void OnCloseSignal(int)
{
    wxGetApp().CloseOnSignal();
}

// The request of a second start of the program: come to the front.
constexpr int kRaiseSignal = SIGUSR1;

void OnRaiseSignal(int)
{
    wxGetApp().RaiseWindows();
}

// The file a process runs, as the system names it (empty when it cannot be read).
std::string ExecutableOf(const std::string& process)
{
    std::vector<char> target(4096);
    const ssize_t n = ::readlink(("/proc/" + process + "/exe").c_str(), target.data(), target.size());
    return n > 0 && static_cast<std::size_t>(n) < target.size() ? std::string(target.data(), static_cast<std::size_t>(n))
                                                              : std::string();
}

// The toolkit's own handlers of the close signals, which note a signal for the event loop.
struct sigaction g_toolkitAction[NSIG];
std::atomic<int> g_closeRequests{0};

void WriteAll(int fd, const char* text, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, text, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        size -= static_cast<std::size_t>(written);
    }
}

void WriteStderr(const char* text)
{
    WriteAll(STDERR_FILENO, text, std::strlen(text));
}

// The note of LXSetSecondRequestNote, in the file names' bytes. A note replaced is kept until the
// program ends: a signal may be reading it.
struct SecondRequestNote {
    std::string logPath;
    std::string text;
    std::string forgetPath;
};
std::atomic<const SecondRequestNote*> g_secondRequestNote{nullptr};
std::vector<std::unique_ptr<SecondRequestNote>> g_secondRequestNotes;

// Runs inside the signal: open, write, close and unlink are async-signal-safe.
void LeaveSecondRequestNote()
{
    const SecondRequestNote* note = g_secondRequestNote.load();
    if (note == nullptr)
        return;
    const int fd = ::open(note->logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        WriteAll(fd, note->text.data(), note->text.size());
        ::close(fd);
    }
    if (!note->forgetPath.empty())
        ::unlink(note->forgetPath.c_str());
}

// Runs inside the signal: only async-signal-safe calls.
void OnCloseSignalRaw(int signal, siginfo_t* info, void* context)
{
    if (g_closeRequests.fetch_add(1) == 0) {
        const struct sigaction& toolkit = g_toolkitAction[signal];
        if (toolkit.sa_flags & SA_SIGINFO) {
            if (toolkit.sa_sigaction != nullptr)
                toolkit.sa_sigaction(signal, info, context);
        } else if (toolkit.sa_handler != SIG_DFL && toolkit.sa_handler != SIG_IGN && toolkit.sa_handler != nullptr) {
            toolkit.sa_handler(signal);
        }
        return;
    }
    LeaveSecondRequestNote();
    WriteStderr("lorvex: a second termination request: ending at once; captures not yet saved are lost\n");
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

void LXSetSecondRequestNote(const wxString& logPath, const wxString& text, const wxString& forgetPath)
{
    auto note = std::make_unique<SecondRequestNote>();
    note->logPath = logPath.fn_str().data();
    note->text = text.utf8_string();
    note->forgetPath = forgetPath.fn_str().data();
    g_secondRequestNote = note.get();
    g_secondRequestNotes.push_back(std::move(note));
}

void LXClearSecondRequestNote()
{
    g_secondRequestNote = nullptr;
}

void LXApp::InstallRaiseRequests()
{
    SetSignalHandler(kRaiseSignal, OnRaiseSignal);
}

bool LXApp::AskRunningCopyToRaise(pid_t holder)
{
    // Only a copy of this very program is asked: it has taken the request before its lock.
    // Another holder (an older build replaced since, another program) gets no signal.
    if (holder <= 0 || holder == ::getpid())
        return false;
    const std::string mine = ExecutableOf("self");
    if (mine.empty() || ExecutableOf(std::to_string(holder)) != mine)
        return false;
    return ::kill(holder, kRaiseSignal) == 0;
}

void LXApp::RaiseWindows()
{
    if (m_frame != nullptr && !m_shuttingDown) {
        auto& frame = MainWindow()->Frame();
        if (frame.IsIconized())
            frame.Iconize(false);
        frame.Raise();
    }
    // The box or dialog that waits for an answer stays on top of the window.
    LXRaiseModalDialogs();
}

void LXApp::InstallCloseSignals()
{
    // A close that arrives while a modal box or dialog is open, or while a job with a progress
    // dialog runs, is carried out once the last one has ended: the code that opened it is still
    // running and would otherwise find the resources it uses released.
    LXWatchModalDialogs([] {
        if (wxTheApp != nullptr)
            wxGetApp().CallAfter([] { wxGetApp().RetryCloseOnSignal(); });
    });
    g_closeRequests = 0;
    LXEndDialogsForClose(false);
    for (const int s : kCloseSignals) {
        SetSignalHandler(s, OnCloseSignal);
        // The toolkit's handler takes the first request; ours stands in front of it.
        struct sigaction ours {};
        if (::sigaction(s, nullptr, &g_toolkitAction[s]) != 0)
            continue;
        ours.sa_sigaction = OnCloseSignalRaw;
        ours.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&ours.sa_mask);
        ::sigaction(s, &ours, nullptr);
    }
}

void LXApp::RestoreCloseSignals()
{
    for (const int s : kCloseSignals) {
        // The toolkit forgets its handler but keeps catching the signal; the system's default
        // action comes back only through the system.
        SetSignalHandler(s, SIG_DFL);
        std::signal(s, SIG_DFL);
    }
}

void LXApp::CloseOnSignal()
{
    m_closeOnSignal = 1;
    // No box holds the close: the open ones end as if cancelled, and none opens from now on.
    LXEndDialogsForClose();
    RetryCloseOnSignal();
}

void LXApp::RetryCloseOnSignal()
{
    if (!m_closeOnSignal || m_shuttingDown || m_frame == nullptr || LXOpenModalDialogs() > 0)
        return;
    // A handler that lets the toolkit run (a job's end redrawing the picture) is still on the
    // stack: the close comes once it has returned.
    if (LXHandlerYielding()) {
        LXAfterHandlerYields([] { wxGetApp().RetryCloseOnSignal(); });
        return;
    }
    m_closeOnSignal = 0;
    // As "Exit" does: a close that waits for captures on their way or being saved.
    wxCommandEvent quit(wxEVT_MENU, LXId::kQuit);
    MainWindow()->Frame().GetEventHandler()->AddPendingEvent(quit);
    wxWakeUpIdle();
}
