#pragma once
// The counters of an N-shot run (or of a single capture) and the one rule that ends it.
//
// The run is complete when its saved count reaches the shots started (once its capture phase
// ended early, runState.nshotSavePending) or the shots planned (otherwise), while no shot is being
// taken. The capture session ends it (LXCaptureSession::EndRun): it clears the run's flags, sets
// capture state 0, tells the window to enable the menus and refresh the capture bar, and switches
// the monitors on again when they were switched off for the run. The rule reads the session's
// capture state; no window is needed.

// Ends the run when the rule above says it is complete; true when it ended now. A run never
// ends before the pictures of the runs before it (runState.nshotEarlierUnsaved) are saved.
bool LXCheckRunComplete();
// A shot that was started but whose picture cannot arrive: it leaves the counts of shots
// planned and started, and the run ends when the pictures taken are saved.
void LXCountLostShot();
// The pictures of the run in progress (and of the runs before it) that are still to be saved:
// a new run started now carries them as runState.nshotEarlierUnsaved. 0 when no run is in progress.
int LXUnsavedShotsOfRun();
