#pragma once
// The info-bar text of a capture state (0 idle ... 7 live preview stopping; other values show
// nothing). State 1 counts the shots ("Capturing shot %d/%d...") while a run of more than one
// shot is active; only that text carries the Cancel button.

#include <wx/string.h>

wxString LXCaptureStateText(int state, bool runActive, int shotsPlanned, int shotNumber, bool& cancel);
