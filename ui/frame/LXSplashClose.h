#pragma once
// Closes a splash window unless it is already gone.

#include <wx/weakref.h>
#include <wx/window.h>

inline void LXCloseSplash(wxWeakRef<wxWindow>& splash)
{
    if (splash)
        splash->Destroy();
}
