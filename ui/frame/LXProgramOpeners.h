#pragma once
// The program's own windows behind the engine's openers (app/LXDialogOpeners.h), and the
// display's reader of the screen profile (app/LXMonitorProfile.h).

struct LXDialogOpeners;

// The openers of the program's windows and dialogs.
LXDialogOpeners LXProgramOpeners();
// Puts them and the reader in force (start-up; tests that replaced members put them back with it).
void LXInstallProgramOpeners();
