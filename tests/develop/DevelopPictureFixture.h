#pragma once
// Pictures for the develop tests, written by the program's own writers: raw DNG files (mosaic,
// three-shot or monochrome) with their parameter record and files-and-folders settings naming
// where the developed file and its low-resolution copy go. The fixture points the application's
// folders into the test's temporary tree and gives a develop object whose status texts and
// messages are recorded where they happen.

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include "DevelopTestSupport.h"
#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "common/LXTestSupport.h"
#include "engine/develop/LXDevelop.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "processing/DevelopFixtures.h"

struct LXmessageRecord {
    wxString caption;
    wxString text;
};

// How a raw test picture is made.
struct LXrawRecipe {
    int width = 64;
    int height = 48;
    bool threeShot = false;
    bool mono = false;  // a monochrome camera (unit mosaic all 0)
    int orientation = 0;
    std::function<void(PMTRS_STX&)> params = {};
    std::function<void(LXfileSettings&)> settings = {};
    // The samples; the fixture's smooth scene when empty.
    std::function<std::uint16_t(int x, int y, int c)> scene = {};
};

// A smooth scene within the 12-bit range; the samples of a pixel differ in colour.
inline std::uint16_t LXTestScene(int x, int y, int c)
{
    return static_cast<std::uint16_t>(400 + (30 * (x % 100) + 20 * (y % 100) + 1100 * c) % 3500);
}

// Writes rawFolder/<stem>.dng through the program's DNG writer; its settings name
// outFolder/<stem>.tif as the developed file and lowFolder/<stem>_lo.tif as its copy.
inline wxString LXWriteTestRaw(const wxString& rawFolder, const wxString& outFolder, const wxString& lowFolder,
                               const wxString& stem, const LXrawRecipe& recipe)
{
    const int w = recipe.width, h = recipe.height;
    PMTRS_STX rec = MakeDevelopRecord();
    const PMTRS_STX geometry = FrameRecord(w, h);
    rec.siCntPxlsX = geometry.siCntPxlsX;
    rec.siCntPxlsY = geometry.siCntPxlsY;
    rec.siXEndGood = geometry.siXEndGood;
    rec.siYEndGood = geometry.siYEndGood;
    rec.siCameraHbin = rec.siCameraVbin = 1;
    std::int32_t cells[2][2] = {};
    if (!recipe.mono)
        GetUnitMosaic(0, 0, cells);
    std::memcpy(rec.a2ptypeUnitMosaic, cells, sizeof cells);
    rec.siCameraMono = recipe.mono ? 1 : 0;
    if (recipe.threeShot) {
        rec.shotCount = rec.shotTotal = 3;
        rec.tripleShot = 1;
    }
    rec.siDevelopFlip = static_cast<std::uint8_t>(recipe.orientation);
    if (recipe.params)
        recipe.params(rec);

    LXheader header;
    header.Init(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
    const int spp = recipe.threeShot ? 3 : 1;
    if (recipe.threeShot) {
        header.m_kind = 2;
        header.m_samplesPerPixel = 3;
        header.m_bitsPerPixel = 48;
        header.m_imageBytes = w * h * 6;
    } else {
        header.m_compression = 7;
    }
    header.m_orientation = static_cast<std::int16_t>(recipe.orientation);
    header.m_params = LXNewParams(&rec);
    LXfileSettings& fs = header.m_fileSettings;
    LXStoreNarrow(fs.processedPath, outFolder + stem + ".tif");
    LXStoreNarrow(fs.lowresPath, lowFolder + stem + "_lo.tif");
    LXStoreNarrow(fs.processedBase, outFolder);
    header.m_settingsSize = static_cast<std::int32_t>(sizeof(LXfileSettings));
    fs.versionMark = 1;  // a block of the current version
    if (recipe.settings)
        recipe.settings(fs);

    LXimage image(true);
    EXPECT_EQ(image.SetupFromHeader(header, false, true), 0);
    std::uint16_t* s = image.Samples16();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < spp; ++c)
                s[(std::size_t(y) * w + x) * spp + c] = recipe.scene ? recipe.scene(x, y, c) : LXTestScene(x, y, c);
    const wxString path = rawFolder + stem + ".dng";
    EXPECT_EQ(WriteDng(path, &image, &header), 0) << path;
    return path;
}

class LXDevelopPictureTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        LXApp& app = wxGetApp();
        wxString err;
        app.SetupNames(err);
        m_colorFolder = m_root + "/icc/";
        m_outFolder = m_root + "/developed/";
        m_lowFolder = m_root + "/lowres/";
        for (const wxString& f : {m_colorFolder, m_outFolder, m_lowFolder, m_root + "/raw/", m_root + "/tones/"})
            ::mkdir(f.fn_str(), 0755);
        app.m_colorFolder = m_colorFolder;
        app.m_baseFolder = m_programFolder + "/";
        app.m_toneFolder = m_root + "/tones/";
        m_develop = NewDevelop(false);
    }

    void TearDown() override
    {
        m_develop.reset();
        LXSetFreeMemoryProvider({});
        LXApp& app = wxGetApp();
        app.m_colorFolder.clear();
        app.m_baseFolder.clear();
        app.m_toneFolder.clear();
        LXTempDirTest::TearDown();
    }

    std::shared_ptr<LXDevelop> NewDevelop(bool withFlatsAndTargets)
    {
        auto d = std::make_shared<LXDevelop>(nullptr, withFlatsAndTargets);
        d->m_statusSink = [this](const wxString& t) { m_status.push_back(t); };
        d->m_messageSink = [this](const wxString& c, const wxString& t, long) { m_messages.push_back({c, t}); };
        return d;
    }

    // The raw file raw/<stem>.dng; its developed file developed/<stem>.tif (or .jpg) and its
    // copy lowres/<stem>_lo.tif.
    wxString WriteRaw(const wxString& stem, const LXrawRecipe& recipe)
    {
        return LXWriteTestRaw(m_root + "/raw/", m_outFolder, m_lowFolder, stem, recipe);
    }

    static std::uint16_t Scene(int x, int y, int c) { return LXTestScene(x, y, c); }

    // Develops one path with the fixture's develop object.
    int Develop(const wxString& path, bool* readOut = nullptr)
    {
        m_develop->BeginRun();
        bool read = false;
        const int rc = m_develop->DevelopPicture(path, read);
        if (readOut)
            *readOut = read;
        return rc;
    }

    bool HasStatus(const wxString& text) const
    {
        return std::find(m_status.begin(), m_status.end(), text) != m_status.end();
    }

    // Files of a folder (names only), without the folder's sub-folders.
    static std::vector<wxString> FilesIn(const wxString& folder)
    {
        std::vector<wxString> names;
        wxDir dir(folder);
        wxString name;
        if (dir.IsOpened() && dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN)) {
            do
                names.push_back(name);
            while (dir.GetNext(&name));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string Tool(const std::vector<std::string>& argv)
    {
        const LXToolResult r = LXRunTool(argv);
        EXPECT_EQ(r.exitCode, 0) << argv[0] << ": " << r.output;
        return r.output;
    }

    static std::string U8(const wxString& s) { return std::string(s.utf8_str()); }

    wxString m_colorFolder, m_outFolder, m_lowFolder;
    std::shared_ptr<LXDevelop> m_develop;
    std::vector<wxString> m_status;
    std::vector<LXmessageRecord> m_messages;
};

#include <lcms2.h>

// ICC profiles made by LittleCMS for the tests: a wide camera-like RGB space with gamma 1.8,
// and sRGB.
enum class LXtestProfile { Camera, Srgb };

inline bool LXWriteTestProfile(const wxString& path, LXtestProfile kind)
{
    cmsHPROFILE profile = nullptr;
    if (kind == LXtestProfile::Srgb) {
        profile = cmsCreate_sRGBProfile();
    } else {
        cmsCIExyY white;
        cmsWhitePointFromTemp(&white, 5000);
        const cmsCIExyYTRIPLE primaries = {{0.70, 0.29, 1.0}, {0.16, 0.82, 1.0}, {0.13, 0.04, 1.0}};
        cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
        cmsToneCurve* curves[3] = {gamma, gamma, gamma};
        profile = cmsCreateRGBProfile(&white, &primaries, curves);
        cmsFreeToneCurve(gamma);
    }
    if (!profile)
        return false;
    const bool ok = cmsSaveProfileToFile(profile, path.utf8_str()) != 0;
    cmsCloseProfile(profile);
    return ok;
}
