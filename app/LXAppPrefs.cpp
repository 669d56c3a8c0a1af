#include "app/LXAppPrefs.h"

// Not yet supported: the preferences file, and monitor profile are not built yet.
void LXAppPrefs::SetupMonitorProfile(wxString& err) { err.clear(); }
void LXAppPrefs::LoadPrefs(wxString& err) { err.clear(); }
void LXAppPrefs::WritePrefs(wxString& err) { err.clear(); }
