#pragma once
// How the metadata dialogs show a dialog of their own modally. By default this is ShowModal; tests
// install their own runner so that no modal loop ever waits for a person. (Popup menus go through
// the dialog sink: LXPopupMenu, platform/LXUserDialogs.h.)
//
// GUI thread only.

#include <functional>

class wxDialog;

using LXModalRunner = std::function<int(wxDialog&)>;

// Installs a runner (an empty one restores ShowModal); returns the one it replaces.
LXModalRunner LXSetModalRunner(LXModalRunner runner);

// Shows the dialog modally and returns its end code.
int LXRunModal(wxDialog& dialog);

// Ends a dialog with a code: EndModal when it is modal; otherwise (driven by a test's runner)
// the code is kept as its return code and the dialog is hidden.
void LXEndDialog(wxDialog& dialog, int code);
