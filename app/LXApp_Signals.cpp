// Termination requests from outside the program: SIGTERM (logout, a service manager), SIGHUP
// (the terminal went away) and SIGINT (Ctrl+C in a terminal) close the program as its "Exit"
// command does, so that waiting pictures are saved, the preferences written and the
// single-instance lock released. The toolkit notes the signal and runs the handler later on the
// GUI thread, from its event loop; nothing here runs inside the signal itself.
#include <csignal>

#include <wx/modalhook.h>

#include "app/LXApp.h"
#include "app/LXFrameIds.h"

namespace {

constexpr int kCloseSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Counts the modal dialogs and message boxes that are open. A close that arrives while one is
// open waits until the last one has ended: the code that opened it is still running and would
// otherwise find the resources it uses released.
class ModalDialogCounter : public wxModalDialogHook {
public:
    int open = 0;

protected:
    int Enter(wxDialog*) override
    {
        ++open;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override
    {
        if (open > 0)
            --open;
        if (open == 0 && wxTheApp != nullptr)
            wxGetApp().CallAfter([] { wxGetApp().RetryCloseOnSignal(); });
    }
};

ModalDialogCounter& ModalDialogs()
{
    static ModalDialogCounter counter;
    return counter;
}

void OnCloseSignal(int)
{
    wxGetApp().CloseOnSignal();
}

}  // namespace

void LXApp::InstallCloseSignals()
{
    static bool hookRegistered = false;
    if (!hookRegistered) {
        ModalDialogs().Register();
        hookRegistered = true;
    }
    for (const int s : kCloseSignals)
        SetSignalHandler(s, OnCloseSignal);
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
    // A request repeated while the first still waits (or runs) is the user insisting: the next
    // one ends the program at once, as the system would.
    if (m_closeOnSignal || m_shuttingDown)
        RestoreCloseSignals();
    m_closeOnSignal = 1;
    RetryCloseOnSignal();
}

void LXApp::RetryCloseOnSignal()
{
    if (!m_closeOnSignal || m_shuttingDown || m_frame == nullptr || ModalDialogs().open > 0)
        return;
    m_closeOnSignal = 0;
    wxCommandEvent quit(wxEVT_MENU, LXId::kQuit);
    MainWindow()->Frame().GetEventHandler()->AddPendingEvent(quit);
    wxWakeUpIdle();
}
