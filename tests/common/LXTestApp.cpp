// Linked into the test programs of the engine and of the whole program: the application object
// is an LXApp whatever the program's tests use; its OnInit does not run, each test sets up what
// it needs. Alone (the engine's programs) it starts without a display; with the window
// library's support (LXTestUi.cpp) the program starts the full toolkit on one.
#include "engine/app/LXApp.h"
#include "engine/settings/LXSettingsWriter.h"
#include "common/LXTestStart.h"

namespace {

// The application object of the engine's programs. The GUI application's own start (wxApp's
// Initialize) opens the display and fails without one; the toolkit's base start sets up the
// arguments, the application's traits and its queue of pending events, which is all the engine
// asks of the application object. Its main loop, idle handling and timers are the GUI
// toolkit's, run on GLib's main context, which needs no display; a window, font, bitmap or
// screen query would need the display and fails.
class LXWindowlessApp final : public LXApp {
public:
    bool Initialize(int& argc, wxChar** argv) override { return wxAppConsole::Initialize(argc, argv); }
    void CleanUp() override { wxAppConsole::CleanUp(); }
};

wxAppConsole* MakeWindowlessApp()
{
    return new LXWindowlessApp;
}

[[maybe_unused]] const bool chosen = (LXTestStartChoice().windowlessApp = &MakeWindowlessApp, true);
[[maybe_unused]] const bool waits = (LXTestStartChoice().waitForWritesBehind = &LXWaitForSettingsWrites, true);

}  // namespace
