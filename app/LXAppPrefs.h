#pragma once
// Preference state of the application object: the two preference blocks and the services
// around them (preferences file, settings blocks, monitor profile, units).
//
// LXApp derives from this class, so every field is reached as wxGetApp().m_fieldName.

#include <cstdint>

#include <wx/string.h>

class LXAppPrefs {
public:
    // Fields of the preference blocks that start-up reads. The full fixed-layout blocks replace
    // these with the same names.
    std::uint8_t m_detectDevices = 1;
    std::uint8_t m_startMaximized = 0;
    std::uint8_t m_startAsPanel = 0;
    std::int16_t m_restoreAtStartup = 1;
    char m_workingPath[2048] = {};

    // Start-up steps; each leaves an error text in err on failure.
    void SetupMonitorProfile(wxString& err);
    void LoadPrefs(wxString& err);
    void WritePrefs(wxString& err);
};
