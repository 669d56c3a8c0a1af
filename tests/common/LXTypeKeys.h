#pragma once
// Real keys for a shown window: the keyboard focus put on a control, keys pressed through the
// display server, and a text field's text replaced by typing, as a user does it. A busy display
// server may lose a key of a burst, so typing goes one key at a time, each waited for.

#include <string>

#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include "common/LXTestSupport.h"

// Puts the keyboard focus on w; false when it does not arrive.
// The toolkit may name the window as focused before the window manager has made its frame the
// active one, and a key pressed then goes to whichever frame the screen still holds active: so
// the frame is raised and the wait lasts until it is the active one too.
inline bool LXFocusOn(wxWindow* w)
{
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(w));
    if (top != nullptr && !top->IsActive())
        top->Raise();
    w->SetFocus();
    return LXPumpEventsUntil([w, top] { return wxWindow::FindFocus() == w && (top == nullptr || top->IsActive()); },
                             10000);
}

// Presses and releases one key (with modifiers), then lets the toolkit handle it.
inline void LXPressKey(int key, int modifiers = wxMOD_NONE)
{
    wxUIActionSimulator sim;
    sim.Char(key, modifiers);
    LXPumpEventsUntil([] { return false; }, 50);
}

// Focuses the field, selects its text with Ctrl+A and types text over it, one key at a time.
// Returns the field's text afterwards (text itself when all went as a user's typing does).
inline wxString LXTypeOver(wxTextCtrl* field, const std::string& text)
{
    if (!LXFocusOn(field))
        return field->GetValue();
    LXPressKey('a', wxMOD_CONTROL);
    long from = 0, to = 0;
    field->GetSelection(&from, &to);
    if (from != 0 || to != field->GetLastPosition())
        return field->GetValue();
    wxString typed;
    for (const char c : text) {
        typed += c;
        for (int tries = 0; tries < 3 && field->GetValue() != typed; ++tries) {
            LXPressKey(c);
            LXPumpEventsUntil([&] { return field->GetValue() == typed; }, 2000);
        }
    }
    return field->GetValue();
}
