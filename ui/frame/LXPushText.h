#pragma once
// A development push as shown to the user: the stops above or below normal (push 1), signed.

#include <wx/string.h>

inline wxString LXPushText(double push)
{
    const double shown = push - 1.0;
    return shown < 0 ? wxString::Format("%3.1f", shown) : wxString::Format("+%3.1f", shown);
}
