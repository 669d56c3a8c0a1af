#pragma once
// Letting the toolkit handle its waiting events from inside a handler (a redraw shown at once, a
// progress box kept alive), and what may not happen meanwhile.
//
// Such a yield runs other handlers nested in the one that yields: among them a close (the
// window's close box, "Exit", a termination signal), whose sequence releases the picture lists
// and destroys the main window and its panes while the yielding handler still goes on to use
// them once the yield returns. A close that arrives while a handler yields therefore waits
// (LXAfterHandlerYields) until the outermost yield has returned, and is then carried out from
// the event loop.
//
// GUI thread only.

#include <functional>

// Lets the toolkit handle the events waiting now (wxApp::Yield with onlyIfNeeded: a yield
// inside a yield does nothing), counted as a handler's yield.
void LXYieldFromHandler();
// True while a handler yields.
bool LXHandlerYielding();
// Counts as a handler's yield while it lives, for a caller that lets the toolkit handle some of
// its events itself (a device wait that keeps the window answering).
class LXHandlerYieldCount {
public:
    LXHandlerYieldCount();
    ~LXHandlerYieldCount();
    LXHandlerYieldCount(const LXHandlerYieldCount&) = delete;
    LXHandlerYieldCount& operator=(const LXHandlerYieldCount&) = delete;
};
// Runs `then` from the event loop (queued on the application) once no handler yields any more:
// queued at once when none yields, else when the outermost yield returns.
void LXAfterHandlerYields(std::function<void()> then);
