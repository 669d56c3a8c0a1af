#pragma once
// The N-shot run's count of saved shots and the one rule that ends a run, as the saving report
// of the camera backs uses them.

// Counts one saved picture of the run and, after its last one, ends the run (capture state,
// menus, capture bar, monitors) with what follows a finished or cancelled run. flatsOrTarget:
// the picture is a flats or colour-target capture, which starts nothing after the run. True
// when the run ended with this picture.
bool LXCountSavedRunShot(bool flatsOrTarget);
// A picture that could not be written and stays in memory: one of a run before the current one
// is no longer waited for (the current run may end); one of the current run keeps it in progress
// until the user has dealt with it.
void LXCountKeptRunShot();
