#pragma once
// The preview thread: it builds the captures' quick previews (LXBuildQuickPreview) one after
// another, in the order the receptions handed them over, while the window's thread goes on
// answering; each built preview is shown on the GUI thread (LXShowQuickPreview), posted there.
//
// The thread is one of the program's registered threads: the close asks it to end and joins it
// (it ends the preview in hand and takes no other). A preview queued or built and not yet shown
// when the close begins is freed unshown.

#include <memory>

struct LXQuickPreviewWork;

// Queues a prepared preview for the thread (GUI thread), starting the thread when none runs.
// Without a thread (it cannot be started) the preview is built and shown at once.
void LXQueueQuickPreview(std::unique_ptr<LXQuickPreviewWork> work);

// Shows every built preview, in order (GUI thread). With waitAll, first waits until the thread
// has built every queued one: a saving report, which replaces a picture's preview with the saved
// one, comes after that picture's quick preview was shown.
void LXShowBuiltPreviews(bool waitAll);

// Shows the previews built by now, in order, from a device wait's turn of the window's thread
// (LXWindowWaits), so that a picture made while the next shot's devices and exposure are waited
// on reaches the view then, not once the step has returned to the event loop. Only what such a
// turn may do is done: a failed preview (its box would run a loop of its own inside the wait)
// and every one after it stay for the posted showing, and nothing is shown while a caller further
// down the stack is exchanging the view's images, has the picture list locked, or the close has
// begun.
void LXShowReadyPreviews();

// Previews queued or being built, not yet shown.
int LXQuickPreviewsPending();
// Previews queued or being built (not yet built).
int LXQuickPreviewsBuilding();
