#pragma once
// How the metadata dialogs show a dialog of their own modally and pop up a menu. By default these
// are ShowModal and the toolkit's popup menu; tests install their own runners so that no modal
// loop or popup ever waits for a person.
//
// GUI thread only.

#include <functional>

#include <wx/gdicmn.h>

class wxDialog;
class wxMenu;
class wxWindow;

using LXModalRunner = std::function<int(wxDialog&)>;
using LXMenuChooser = std::function<int(wxWindow&, wxMenu&, const wxPoint&)>;

// Installs a runner (an empty one restores ShowModal); returns the one it replaces.
LXModalRunner LXSetModalRunner(LXModalRunner runner);
LXMenuChooser LXSetMenuChooser(LXMenuChooser chooser);

// Shows the dialog modally and returns its end code.
int LXRunModal(wxDialog& dialog);
// Pops the menu up at a point of the window; returns the chosen item's id, 0 when dismissed.
int LXPopupChoice(wxWindow& window, wxMenu& menu, const wxPoint& at);

// Ends a dialog with a code: EndModal when it is modal; otherwise (driven by a test's runner)
// the code is kept as its return code and the dialog is hidden.
void LXEndDialog(wxDialog& dialog, int code);
