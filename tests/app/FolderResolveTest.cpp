#include <gtest/gtest.h>

#include "NamingTestSupport.h"

namespace {

class FolderResolve : public NamingFixture {
protected:
    void SetUp() override
    {
        NamingFixture::SetUp();
        LXfileSettings& s = app.m_fileSettings;
        LXStoreNarrow(s.captureBase, "/D/Shoot");
        LXStoreNarrow(s.processedBase, "/D/Shoot/");
        LXStoreNarrow(s.lowresBase, "/D/Low  ");
        LXStoreNarrow(s.clientName, "ClientA");
        LXStoreNarrow(s.dailyFolderName, "ZPDaily_20240305");
        s.flatsFolderTime = kNamingClock;
        s.targetFolderTime = kNamingClock;
        s.tileColumn = 2;
        s.tileRow = 3;
    }
    void Parts(std::uint8_t (&parts)[3], std::uint8_t a, std::uint8_t b, std::uint8_t c)
    {
        parts[0] = a;
        parts[1] = b;
        parts[2] = c;
    }
    wxString Capture()
    {
        EXPECT_TRUE(app.ResolveCaptureFolder(nullptr));
        return app.m_captureFolderPath;
    }
};

}  // namespace

TEST_F(FolderResolve, CaptureFolder)
{
    LXfileSettings& s = app.m_fileSettings;
    EXPECT_EQ(Capture(), "/D/Shoot/");  // auto off: the base with one separator
    s.tileFolders = 1;
    EXPECT_EQ(Capture(), "/D/Shoot/C02R03/");
    s.tileFolders = 0;

    s.captureAuto = 1;
    struct Case {
        std::uint8_t a, b, c;
        const char* expected;
    };
    const Case cases[] = {
        {1, 2, 3, "/D/Shoot/ClientA/ZPDaily_20240305/Raw/"},
        {3, 1, 2, "/D/Shoot/Raw/"},         // Raw ends the list
        {2, 1, 1, "/D/Shoot/ZPDaily_20240305/ClientA/"},  // third position: only 3, 6, 8
        {5, 4, 7, "/D/Shoot/"},             // not capture selectors
        {6, 0, 0, "/D/Shoot/Flats/Flats_D20240305-T143005/"},
        {8, 0, 0, "/D/Shoot/Target/Target_D20240305-T143005/"},
        {0, 0, 6, "/D/Shoot/Flats/Flats_D20240305-T143005/"},
    };
    for (const Case& c : cases) {
        Parts(s.captureParts, c.a, c.b, c.c);
        EXPECT_EQ(Capture(), c.expected) << int(c.a) << int(c.b) << int(c.c);
    }

    // A camera adds its serial number below a flats or target level.
    app.m_cameraRoute.cameraSerial = [] { return wxString("SN42"); };
    Parts(s.captureParts, 6, 0, 0);
    EXPECT_EQ(Capture(), "/D/Shoot/Flats/Flats_D20240305-T143005/SN42/");
    app.m_cameraRoute.cameraSerial = {};

    // An empty client name adds no level; the IPTC-built one is used when chosen.
    Parts(s.captureParts, 1, 3, 0);
    LXStoreNarrow(s.clientName, "");
    EXPECT_EQ(Capture(), "/D/Shoot/Raw/");
    s.clientNameSource = 1;
    LXStoreNarrow(s.iptcClientName, "Iptc Client");
    EXPECT_EQ(Capture(), "/D/Shoot/Iptc Client/Raw/");

    // Texts from the user never climb out of the base or make extra levels.
    s.clientNameSource = 0;
    for (const auto& [client, level] : {std::pair<const char*, const char*>{"..", "__"}, {".", "_"},
                                        {"a/b", "a_b"}, {"x:y?", "x_y_"}}) {
        LXStoreNarrow(s.clientName, client);
        EXPECT_EQ(Capture(), wxString("/D/Shoot/") + level + "/Raw/") << client;
    }

    // Tiles: the text on the last folder name and as a sub-folder, both in that order.
    LXStoreNarrow(s.clientName, "ClientA");
    Parts(s.captureParts, 1, 2, 3);
    s.tileInFolderName = 1;
    EXPECT_EQ(Capture(), "/D/Shoot/ClientA/ZPDaily_20240305/RawC02R03/");
    s.tileFolders = 1;
    s.tileRowFirst = 1;
    EXPECT_EQ(Capture(), "/D/Shoot/ClientA/ZPDaily_20240305/RawR03C02/R03C02/");
    app.m_edition = 2;  // no tile parts in the second edition; day-first tags
    Parts(s.captureParts, 6, 0, 0);
    EXPECT_EQ(Capture(), "/D/Shoot/Flats/Flats_D05032024-T143005/");
}

TEST_F(FolderResolve, ProcessedAndLowresFolders)
{
    LXfileSettings& s = app.m_fileSettings;
    s.processedAuto = 1;
    Parts(s.processedParts, 5, 1, 2);
    EXPECT_TRUE(app.ResolveProcessedFolder(nullptr));
    EXPECT_EQ(app.m_processedFolderPath, "/D/Shoot/Processed/");
    EXPECT_EQ(LXLoadNarrow(s.processedPath), "/D/Shoot/Processed/");

    app.m_edition = 2;
    wxString err;
    app.SetupNames(err);
    EXPECT_TRUE(app.ResolveProcessedFolder(nullptr));
    EXPECT_EQ(app.m_processedFolderPath, "/D/Shoot/ColorProcessed/");
    app.m_edition = 1;
    app.SetupNames(err);

    // The first selector's texts come from the record given, the second's from the working
    // settings.
    LXfileSettings other = s;
    LXStoreNarrow(other.clientName, "OtherClient");
    LXStoreNarrow(other.dailyFolderName, "OtherDaily");
    Parts(other.processedParts, 1, 2, 5);
    EXPECT_TRUE(app.ResolveProcessedFolder(&other));
    EXPECT_EQ(app.m_processedFolderPath, "/D/Shoot/OtherClient/ZPDaily_20240305/Processed/");
    EXPECT_EQ(LXLoadNarrow(other.processedPath), "/D/Shoot/OtherClient/ZPDaily_20240305/Processed/");
    EXPECT_EQ(LXLoadNarrow(s.processedPath), "/D/Shoot/ColorProcessed/");

    // Low-resolution: base with its trailing blanks trimmed, texts from the working settings.
    other.lowresAuto = 1;
    Parts(other.lowresParts, 1, 4, 0);
    EXPECT_TRUE(app.ResolveLowresFolder(&other));
    EXPECT_EQ(app.m_lowresFolderPath, "/D/Low/ClientA/Lowres/");
    EXPECT_EQ(LXLoadNarrow(other.lowresPath), "/D/Low/ClientA/Lowres/");
}

TEST_F(FolderResolve, FlatsFlattenedAndTargetFolders)
{
    LXfileSettings& s = app.m_fileSettings;
    LXStoreNarrow(s.flats.flatsBase, "/D/F");
    s.flats.flatsAuto = 1;
    Parts(s.flats.flatsParts, 1, 6, 2);
    EXPECT_TRUE(app.ResolveFlatsFolder(nullptr, nullptr));
    EXPECT_EQ(app.m_flatsFolderPath, "/D/F/ClientA/Flats/Flats_D20240305-T143005");  // no separator after the tags
    EXPECT_EQ(LXLoadNarrow(s.flats.flatsFolderPath), app.m_flatsFolderPath);

    LXStoreNarrow(s.flats.flattenedBase, "/D/G/");
    s.flats.flattenedAuto = 1;
    Parts(s.flats.flattenedParts, 2, 7, 1);
    EXPECT_TRUE(app.ResolveFlattenedFolder(nullptr, nullptr));
    EXPECT_EQ(app.m_flattenedFolderPath, "/D/G/ZPDaily_20240305/Flattened/");

    LXcalibrateSettings& c = app.m_calibrateSettings;
    LXStoreNarrow(c.targetBase, "/D/T");
    c.targetAuto = 1;
    struct Case {
        std::uint8_t a, b, c;
        const char* expected;
    };
    for (const Case& k : {Case{8, 3, 0, "/D/T/Target/Target_D20240305-T143005/Raw/"},
                          Case{3, 8, 8, "/D/T/Raw/"},
                          Case{1, 8, 0, "/D/T/ClientA/Target/Target_D20240305-T143005"},
                          Case{2, 1, 8, "/D/T/ZPDaily_20240305/ClientA/Target/Target_D20240305-T143005"}}) {
        Parts(c.targetParts, k.a, k.b, k.c);
        EXPECT_TRUE(app.ResolveTargetFolder(nullptr));
        EXPECT_EQ(app.m_targetFolderPath, k.expected) << int(k.a) << int(k.b) << int(k.c);
        EXPECT_EQ(LXLoadNarrow(c.targetFolderPath), k.expected);
    }
}

TEST_F(FolderResolve, AFolderTooLongForItsFieldIsReportedNotCut)
{
    // The low-resolution base may hold 2,007 characters; its resolved folder has 1,024 bytes.
    LXfileSettings& s = app.m_fileSettings;
    LXStoreNarrow(s.lowresPath, "/kept/");
    const wxString base = "/" + wxString('l', 1100) + "/";
    LXStoreNarrow(s.lowresBase, base);
    EXPECT_FALSE(app.ResolveLowresFolder(nullptr));
    EXPECT_EQ(app.m_lowresFolderPath, base);            // the whole folder, in memory
    EXPECT_EQ(LXLoadNarrow(s.lowresPath), "/kept/");   // the field is not cut into another folder
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Invalid Folder");

    LXStoreNarrow(s.lowresBase, "/" + wxString('l', 1000) + "/");
    EXPECT_TRUE(app.ResolveLowresFolder(nullptr));
    EXPECT_EQ(LXLoadNarrow(s.lowresPath), app.m_lowresFolderPath);
}
