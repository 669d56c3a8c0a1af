#pragma once
// The program's own windows behind the engine's openers (app/LXDialogOpeners.h).

struct LXDialogOpeners;

// The openers of the program's windows and dialogs.
LXDialogOpeners LXProgramOpeners();
// Puts them in force (start-up; tests that replaced members put them back with it).
void LXInstallProgramOpeners();
