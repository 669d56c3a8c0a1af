#pragma once
// Named-set access of the application object: capture sets and presets, light-band sets,
// metadata sets, developer, folder history, graphic, range and sharpen sets, N-shot tables.
//
// LXApp derives from this class, so every member is reached as wxGetApp().m_name.

#include <wx/string.h>

class LXAppSets {
public:
    // Start-up steps.
    void SelectRangeSet(const wxString& name);
    void LoadStartupSets();
};
