// Termination requests from outside the program: SIGTERM (logout, a service manager), SIGHUP
// (the terminal went away) and SIGINT (Ctrl+C in a terminal) close the program as its "Exit"
// command does, so that waiting pictures are saved, the preferences written and the
// single-instance lock released. The toolkit notes the signal and runs the handler later on the
// GUI thread, from its event loop; nothing here runs inside the signal itself.
//
// A second request while the first close still runs (saving the waiting captures, say) is the
// user insisting: it ends the program at once, from the signal itself, and says so on stderr,
// even when the GUI thread is busy and its event loop would not see the signal for a while.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

#include <wx/frame.h>

#include "app/LXApp.h"
#include "app/LXFrameIds.h"
#include "platform/LXNotices.h"

namespace {

constexpr int kCloseSignals[] = {SIGTERM, SIGHUP, SIGINT};

void OnCloseSignal(int)
{
    wxGetApp().CloseOnSignal();
}

// The toolkit's own handlers of the close signals, which note a signal for the event loop.
struct sigaction g_toolkitAction[NSIG];
std::atomic<int> g_closeRequests{0};

void WriteStderr(const char* text)
{
    const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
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
    WriteStderr("lorvex: a second termination request: ending at once; captures not yet saved are lost\n");
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

void LXApp::InstallCloseSignals()
{
    // A close that arrives while a modal box or dialog is open is carried out once the last one
    // has ended: the code that opened it is still running and would otherwise find the
    // resources it uses released.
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
    m_closeOnSignal = 0;
    // As "Exit" does: a close that waits for captures on their way or being saved.
    wxCommandEvent quit(wxEVT_MENU, LXId::kQuit);
    MainWindow()->Frame().GetEventHandler()->AddPendingEvent(quit);
    wxWakeUpIdle();
}
