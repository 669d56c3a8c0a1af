#pragma once
// Gives the application a program folder of the test's own with the folder tree start-up makes
// (preferences folder, keep folders, folder of named preference sets) and the fixed names, and
// gives the application's folder members back (and stops the diagnostic log there) when it ends.

#include <vector>

#include <gtest/gtest.h>
#include <wx/string.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXLogs.h"

class LXProgramFolderScope {
public:
    // Sets up the names and folders under programFolder; false (with a test failure) when
    // start-up's steps fail.
    bool Enter(const wxString& programFolder)
    {
        LXApp& app = wxGetApp();
        m_saved = {app.m_programFolder,   app.m_versionTag,   app.m_prefsFolder,    app.m_prefsKeepFolder,
                   app.m_prefsSetsFolder, app.m_picturesRoot, app.m_picturesFolder, app.m_workingFolder,
                   app.m_baseFolder,      app.m_iptcFolder,   app.m_dataFolder};
        m_entered = true;
        app.m_programFolder = programFolder;
        app.m_versionTag = "7_1";
        wxString err;
        if (!app.SetupNames(err) || !app.SetupFolders(err)) {
            ADD_FAILURE() << err;
            return false;
        }
        return true;
    }

    ~LXProgramFolderScope() { Leave(); }

    void Leave()
    {
        if (!m_entered)
            return;
        m_entered = false;
        LXApp& app = wxGetApp();
        wxString* members[] = {&app.m_programFolder,   &app.m_versionTag,   &app.m_prefsFolder,
                               &app.m_prefsKeepFolder, &app.m_prefsSetsFolder, &app.m_picturesRoot,
                               &app.m_picturesFolder,  &app.m_workingFolder, &app.m_baseFolder,
                               &app.m_iptcFolder,      &app.m_dataFolder};
        for (std::size_t i = 0; i < m_saved.size(); ++i)
            *members[i] = m_saved[i];
        SetDiagnosticLogPath(wxString());  // the folder tree made by Enter goes away
    }

private:
    std::vector<wxString> m_saved;
    bool m_entered = false;
};
