#pragma once
// Style sheets for the toolkit's own widgets. GTK reads a control's padding and least size from
// its theme; a style sheet added here overrides them for the widgets it names. The toolkit is
// reached by name at run time, so the program needs no GTK headers to build; on another toolkit
// nothing happens.
//
// GUI thread only.

class wxWindow;

// Gives the window's toolkit widget a name, which a style sheet selects as "#name".
void LXNameWidget(wxWindow* window, const char* name);

// Adds a style sheet for the whole screen at the application's priority. False when the toolkit
// offers none or refuses the sheet.
bool LXAddStyleSheet(const char* sheet);
