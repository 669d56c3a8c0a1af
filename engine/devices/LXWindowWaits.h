#pragma once
// The window's turns during the device waits of a capture (LXAnsweringWaits,
// platform/LXDeviceClock.h): while an LXWindowWaits lives on the window's thread inside an event
// loop, every device wait there lets that loop handle the window's paints, timers and the window
// manager's pings (and with WindowAndInput the user's keys and clicks) every few milliseconds,
// instead of holding them up for the whole wait. Elsewhere it changes nothing.
//
// The caller opens one only where what the window may do meanwhile is safe for it. The turns
// themselves keep out what the window must not do in the middle of a device wait:
//  - events the program posts (pictures received, saving reports, queued calls) and idle work
//    wait for the event loop, as during any plain wait; only a capture's quick preview that its
//    thread has made is taken into the view at a turn, before the turn's events
//    (LXShowReadyPreviews, which takes nothing a wait uses: the listed picture's reduced preview
//    and thumbnail, and the view's images);
//  - a close (the close box, a termination signal) is carried out from the event loop once the
//    wait's caller has returned (it counts as a handler's yield, app/LXHandlerYield.h);
//  - a turn is given only in the event loop the scope was opened in, and never while a handler
//    yields to the toolkit on its own (its handlers are not run a second time inside).
#include <optional>

#include "ground/platform/LXDeviceClock.h"

class wxEventLoopBase;

class LXWindowWaits : public LXWaitAnswerer {
public:
    explicit LXWindowWaits(LXWaitAnswers what, double quietTailMs = 0);
    LXWindowWaits(const LXWindowWaits&) = delete;
    LXWindowWaits& operator=(const LXWindowWaits&) = delete;

    void Answer(LXWaitAnswers what) override;

private:
    wxEventLoopBase* m_loop;
    std::optional<LXAnsweringWaits> m_scope;  // none off the window's thread or outside a loop
};
