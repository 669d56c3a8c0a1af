#pragma once
// A fixture for capture naming and folder resolution: fresh HOME and program folder, the fixed
// names of the application, zeroed settings blocks with a capture base in the temporary folder,
// and times shown in UTC so that date-time tags are fixed.

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/app/LXApp.h"
#include "ground/records/LXFileSettings.h"
#include "ground/records/LXIptcMeta.h"
#include "common/LXCaptureFileSettings.h"
#include "common/LXTestSupport.h"
#include "ground/platform/LXNarrowText.h"

// 5 March 2024, 14:30:05 UTC.
constexpr std::int32_t kNamingClock = 1709649005;

class NamingFixture : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        m_dialogs.Install();
        const char* tz = std::getenv("TZ");
        m_savedTz = tz ? tz : "";
        m_hadTz = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
        app.m_edition = 1;
        wxString err;
        app.SetupNames(err);
        app.m_lastFileSettings = LXfileSettings{};
        app.m_calibrateSettings = LXcalibrateSettings{};
        app.m_lastCalibrateSettings = LXcalibrateSettings{};
        app.m_iptcMeta = LXiptcMeta{};
        app.m_lastIptcMeta = LXiptcMeta{};
        app.m_fileSettings = LXCaptureFileSettings(Base(), m_home);
        app.m_fileSettings.captureTime = kNamingClock;
        app.m_baseFolder = m_programFolder + "/";
        app.m_prefsFolder = m_programFolder + "/prefs/";
        std::filesystem::create_directories(std::string(app.m_prefsFolder.utf8_str()));
        app.m_workingFolder.clear();
        std::memset(app.m_workingPath, 0, sizeof app.m_workingPath);
        app.m_zepCaptureFormat = 0;
        app.m_cameraRoute = LXcameraRoute{};
    }
    void TearDown() override
    {
        app.m_cameraRoute = LXcameraRoute{};
        app.m_edition = 1;
        if (m_hadTz)
            setenv("TZ", m_savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        m_dialogs.Uninstall();
        LXTempDirTest::TearDown();
    }

    wxString Base() const { return m_home + "/shoot/"; }

    // A new capture's picture as the capture pipeline hands it to naming.
    std::unique_ptr<LXpicture> NewCapturePicture(const wxString& lighting = wxString(),
                                                 const wxString& make = "Zephra")
    {
        auto p = std::make_unique<LXpicture>();
        p->m_header.Init(64, 48);
        p->m_header.m_fileSettings = app.m_fileSettings;
        p->m_header.m_iptc = app.m_iptcMeta;
        LXStoreNarrow(p->m_header.m_exif.m_exifSpectralLighting, lighting);
        LXStoreNarrow(p->m_header.m_make, make);
        return p;
    }

    // Names a capture the way the capture pipeline does; returns its file name.
    wxString NameCapture(LXpicture& p)
    {
        EXPECT_TRUE(app.BuildCaptureNames(p));
        EXPECT_TRUE(app.BuildFlatsName(p));
        EXPECT_TRUE(app.BuildTargetName(p));
        app.AdvanceNameSuffix();
        return LXLoadNarrow(p.m_fileName);
    }

    void Touch(const wxString& path)
    {
        const std::filesystem::path p(std::string(path.utf8_str()));
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }

    LXApp& app = wxGetApp();

private:
    std::string m_savedTz;
    bool m_hadTz = false;
};
