#pragma once
// Working a dialog's controls as the user does, through the controls' own events, for the test
// files of the dialogs that share these steps.

#include <wx/textctrl.h>

#include "common/LXCheckBoxInput.h"

// Sets a text field as typing does: the field's own change event runs the dialog's handler.
inline void Type(wxTextCtrl* field, const wxString& text)
{
    field->SetValue(text);
}
