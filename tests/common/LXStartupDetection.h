#pragma once
// The device detection as the program's start runs it: on a thread of its own, its completion
// handled by the application, and what that handling posted handled as well.

#include <atomic>
#include <thread>

#include "engine/app/LXApp.h"
#include "common/LXTestSupport.h"

// Runs the start-up detection to its end, letting events through while it runs, for at most
// timeoutMs; false when it had not ended by then.
inline bool LXRunStartupDetection(LXApp& app, int timeoutMs = 60000)
{
    std::atomic<bool> done{false};
    std::jthread run = app.StartDeviceDetection([&] {
        app.OnStartupDetectionDone();
        done = true;
    });
    if (!LXPumpEventsUntil([&] { return done.load(); }, timeoutMs))
        return false;
    run.join();
    app.ProcessPendingEvents();
    return true;
}
