#pragma once
// Ticking a dialog's check box as the user does, through the box's own event.

#include <wx/checkbox.h>

// Ticks or clears a check box as a click does: the box changes, then its handler runs.
inline void Tick(wxCheckBox* box, bool on)
{
    box->SetValue(on);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(on ? 1 : 0);
    box->ProcessWindowEvent(event);
}
