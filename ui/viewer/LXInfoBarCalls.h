#pragma once
// The capture-state message of the main window's info bar.

#include <wx/string.h>

class lxInfoWindow;

// Shows text with the information icon, with the Cancel button (5101) when cancel is true.
void LXInfoBarShow(lxInfoWindow& bar, const wxString& text, bool cancel);
// Dismisses the message.
void LXInfoBarDismiss(lxInfoWindow& bar);
