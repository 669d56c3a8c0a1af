/*
 * Runs each test on the one global application object without leaving its changes behind. SetUp
 * saves the folder and version members, points the object at the test's own program folder and
 * lets the application derive its paths; TearDown puts the saved values back. In between, tests
 * can read or replace the preferences file as raw bytes.
 */
#pragma once
// Shared set-up of the preference tests: a fresh HOME and program folder, the application
// object's preference blocks at their fixed defaults, and the preferences folder made.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "common/LXTestSupport.h"
#include "engine/app/LXApp.h"
#include "engine/app/LXLogs.h"

class PrefsTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        LXApp& app = wxGetApp();
        m_savedProgramFolder = app.m_programFolder;
        m_savedVersionTag = app.m_versionTag;
        // TearDown restores these by index, 0 to 3, so the order here must match it.
        m_savedFolders = {app.m_prefsFolder, app.m_picturesRoot, app.m_picturesFolder, app.m_workingFolder};
        app.m_programFolder = m_programFolder;
        app.m_versionTag = "7_1";
        // The names and the folder tree as start-up makes them.
        wxString err;
        // A failed assertion here ends SetUp, but TearDown still runs, so the saving has to come
        // first.
        ASSERT_TRUE(app.SetupNames(err)) << err;
        ASSERT_TRUE(app.SetupFolders(err)) << err;
        LXAppPrefs::FillFixedDefaults(app, app);
        m_prefsFolder = m_programFolder + "/ZP Prefs Files_7_1/ZPdataPrefs/";
        // The path built by hand must equal the application's own, or m_prefsPath would name
        // another file.
        ASSERT_EQ(app.m_prefsFolder, m_prefsFolder);
        m_prefsPath = m_prefsFolder + "ZP_Options_V03Data.bin";
    }
    void TearDown() override
    {
        LXApp& app = wxGetApp();
        app.m_programFolder = m_savedProgramFolder;
        app.m_versionTag = m_savedVersionTag;
        app.m_prefsFolder = m_savedFolders[0];
        app.m_picturesRoot = m_savedFolders[1];
        app.m_picturesFolder = m_savedFolders[2];
        app.m_workingFolder = m_savedFolders[3];
        LXAppPrefs::FillFixedDefaults(app, app);
        SetDiagnosticLogPath(wxString());  // the folder tree made in SetUp goes away
        LXTempDirTest::TearDown();
    }

    static std::vector<std::uint8_t> ReadBytes(const wxString& path)
    {
        std::ifstream in(std::string(path.utf8_str()), std::ios::binary);
        // A file that cannot be opened gives an empty vector, just as an empty file does.
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Truncates first, so shorter content leaves no old tail.
    static void WriteBytes(const wxString& path, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream out(std::string(path.utf8_str()), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    wxString m_prefsFolder;
    wxString m_prefsPath;

private:
    wxString m_savedProgramFolder;
    wxString m_savedVersionTag;
    std::vector<wxString> m_savedFolders;
};
