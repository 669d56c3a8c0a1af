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

#include "engine/app/LXApp.h"
#include "engine/app/LXLogs.h"
#include "common/LXProgramFolderScope.h"
#include "common/LXTestSupport.h"

class PrefsFolderTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        LXApp& app = wxGetApp();
        ASSERT_TRUE(m_folders.Enter(m_programFolder));
        LXAppPrefs::FillFixedDefaults(app, app);
        m_prefsFolder = app.m_prefsFolder;
        m_prefsPath = m_prefsFolder + "ZP_Options_V03Data.bin";
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        m_folders.Leave();
        LXAppPrefs::FillFixedDefaults(app, app);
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
    LXProgramFolderScope m_folders;
};
