#pragma once
// A test's own program folder with the folder tree start-up makes (preferences folder, keep
// folders, folder of named preference sets), the application's preference blocks at their
// fixed defaults, and the application's folder members given back afterwards.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "app/LXApp.h"
#include "app/LXLogs.h"
#include "common/LXTestSupport.h"

class PrefsFolderTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        LXApp& app = wxGetApp();
        m_saved = {app.m_programFolder,   app.m_versionTag,      app.m_prefsFolder,    app.m_prefsKeepFolder,
                   app.m_prefsSetsFolder, app.m_picturesRoot,    app.m_picturesFolder, app.m_workingFolder,
                   app.m_baseFolder,      app.m_iptcFolder,      app.m_dataFolder};
        app.m_programFolder = m_programFolder;
        app.m_versionTag = "7_1";
        wxString err;
        ASSERT_TRUE(app.SetupNames(err)) << err;
        ASSERT_TRUE(app.SetupFolders(err)) << err;
        LXAppPrefs::FillFixedDefaults(app, app);
        m_prefsFolder = app.m_prefsFolder;
        m_prefsPath = m_prefsFolder + "ZP_Options_V03Data.bin";
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        app.m_programFolder = m_saved[0];
        app.m_versionTag = m_saved[1];
        app.m_prefsFolder = m_saved[2];
        app.m_prefsKeepFolder = m_saved[3];
        app.m_prefsSetsFolder = m_saved[4];
        app.m_picturesRoot = m_saved[5];
        app.m_picturesFolder = m_saved[6];
        app.m_workingFolder = m_saved[7];
        app.m_baseFolder = m_saved[8];
        app.m_iptcFolder = m_saved[9];
        app.m_dataFolder = m_saved[10];
        LXAppPrefs::FillFixedDefaults(app, app);
        SetDiagnosticLogPath(wxString());  // the folder tree made in SetUp goes away
        LXTempDirTest::TearDown();
    }

    static std::vector<std::uint8_t> ReadBytes(const wxString& path)
    {
        std::ifstream in(std::string(path.utf8_str()), std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    static void WriteBytes(const wxString& path, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream out(std::string(path.utf8_str()), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    static long long FileSize(const wxString& path)
    {
        return wxFileName::FileExists(path) ? static_cast<long long>(wxFileName::GetSize(path).GetValue()) : -1;
    }

    wxString m_prefsFolder;
    wxString m_prefsPath;

private:
    std::vector<wxString> m_saved;
};
