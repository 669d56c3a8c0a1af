#pragma once
// Working a dialog's controls as the user does, through the controls' own events, for the test
// files of the dialogs that share these steps.

#include <wx/checkbox.h>
#include <wx/textctrl.h>

// Ticks or clears a check box as a click does: the box changes, then its handler runs.
inline void Tick(wxCheckBox* box, bool on)
{
    box->SetValue(on);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(on ? 1 : 0);
    box->ProcessWindowEvent(event);
}

// Sets a text field as typing does: the field's own change event runs the dialog's handler.
inline void Type(wxTextCtrl* field, const wxString& text)
{
    field->SetValue(text);
}
