// The Files and Folders settings: resetting the folders and names, restoring the last-capture
// settings, and the names built from IPTC fields.
#include <cstring>

#include <gtest/gtest.h>
#include <wx/datetime.h>

#include "PrefsTestSupport.h"
#include "ground/platform/LXNarrowText.h"

namespace {

// Takes the field's size along, so a fixed slot is read by its own length. The TEXT macro supplies
// it with sizeof and so works on char arrays only: given a pointer, it would pass the pointer's
// size.
wxString Text(const char* field, std::size_t size) { return LXLoadNarrow(field, size); }
#define TEXT(field) Text(field, sizeof(field))

}  // namespace

// Starts from settings that all differ from their reset values, so a field the reset forgets keeps
// its old value and fails its check.
TEST_F(PrefsTest, ResetWithoutKeepingFolders)
{
    LXApp& app = wxGetApp();
    LXfileSettings& fs = app.m_fileSettings;
    const wxString shoot = m_home + "/Shoot/";
    app.m_workingFolder = shoot;
    // Everything the reset clears starts set.
    fs.captureAuto = fs.processedAuto = fs.lowresAuto = fs.flats.flatsAuto = fs.flats.flattenedAuto = 1;
    fs.captureParts[2] = fs.processedParts[0] = fs.lowresParts[1] = fs.flats.flatsParts[0] = 3;
    fs.flats.flattenedParts[2] = 4;
    app.m_calibrateSettings.targetAuto = 1;
    app.m_calibrateSettings.targetParts[1] = 8;
    fs.m_lowResMode = 2;
    fs.processedFormat = 7;
    fs.lowresFormat = 3;
    fs.clientNameSource = 1;
    fs.fileIptcLengths[1] = 9;
    fs.letterSuffix = 1;
    fs.m_entryField1Shown = 1;
    // Both bytes are non-zero, so clearing only one of them would be noticed.
    fs.entryFieldWord = 0x0101;
    fs.m_entryField2Iptc = 5;
    fs.digitCount = 5;
    fs.suffixNumber = 42;
    fs.suffixLetter = 'Q';
    fs.tileNaming = fs.tileFolders = fs.tileInFolderName = fs.tileRowFirst = 1;
    fs.tileColumns = 18;
    fs.tileRows = 6;
    fs.tileColumn = fs.tileRow = 3;
    LXStoreNarrow(fs.clientName, "Client X");
    LXStoreNarrow(fs.iptcClientName, "IptcClient");
    LXStoreNarrow(fs.flats.flatsFolderPath, "/elsewhere/flats/");

    // With no folders kept, the capture, processed, companion and flattened bases follow the
    // working folder, while the flats and target bases go to the home folder, which stands for the
    // drive root.
    app.ResetFolderSettings(false, nullptr);

    const wxString root = m_home + "/";
    EXPECT_EQ(TEXT(fs.captureBase), shoot);
    EXPECT_EQ(TEXT(fs.flats.flattenedBase), shoot);
    EXPECT_EQ(TEXT(fs.processedBase), shoot);
    EXPECT_EQ(TEXT(fs.lowresBase), shoot);
    EXPECT_EQ(TEXT(fs.flats.flatsBase), root) << "not kept without keepFolders";
    EXPECT_EQ(TEXT(app.m_calibrateSettings.targetBase), root);
    // The loop runs over copies of the fields. A braced list like this compiles only if all its
    // elements have the same type, so a field that changes type has to leave the list.
    for (std::uint8_t b : {fs.captureAuto, fs.processedAuto, fs.lowresAuto, fs.flats.flatsAuto,
                           fs.flats.flattenedAuto, app.m_calibrateSettings.targetAuto, fs.m_lowResMode,
                           fs.captureParts[2], fs.processedParts[0], fs.lowresParts[1], fs.flats.flatsParts[0],
                           fs.flats.flattenedParts[2], app.m_calibrateSettings.targetParts[1]})
        EXPECT_EQ(b, 0);
    EXPECT_EQ(+fs.processedFormat, 0) << "the processed file is a TIFF";
    EXPECT_EQ(+fs.lowresFormat, 10) << "the companion is a JPEG";
    EXPECT_EQ(+fs.clientNameSource, 0);
    EXPECT_EQ(+fs.fileIptcLengths[1], 0);
    EXPECT_EQ(+fs.letterSuffix, 0);
    EXPECT_EQ(+fs.m_entryField1Shown, 0);
    EXPECT_EQ(+fs.entryFieldWord, 0);
    EXPECT_EQ(+fs.m_entryField2Iptc, 0);
    EXPECT_EQ(TEXT(fs.clientName), "");
    EXPECT_EQ(TEXT(fs.iptcClientName), "");
    EXPECT_EQ(TEXT(fs.fileBaseName), "untitled");
    EXPECT_EQ(TEXT(fs.iptcFileBaseName), "untitled");
    EXPECT_EQ(TEXT(fs.untitledText), "untitled");
    EXPECT_EQ(TEXT(fs.dailyFolderName), "ZPDaily_" + wxDateTime::Now().Format("%Y%m%d"));
    EXPECT_EQ(+fs.digitCount, 3);
    EXPECT_EQ(+fs.suffixNumber, 1);
    EXPECT_EQ(+fs.suffixLetter, 'A');
    // All four were set to 1, so a flag that is not cleared leaves the sum above 0.
    EXPECT_EQ(fs.tileNaming + fs.tileFolders + fs.tileInFolderName + fs.tileRowFirst, 0);
    // Tile counts and positions start at 1, not 0.
    EXPECT_EQ(+fs.tileColumns, 1);
    EXPECT_EQ(+fs.tileRows, 1);
    EXPECT_EQ(+fs.tileColumn, 1);
    EXPECT_EQ(+fs.tileRow, 1);
}

// Covers where each kept base comes from and what it falls back to when its path has no folder
// part.
TEST_F(PrefsTest, ResetKeepingFoldersTakesTheFolderPartsOfTheNamedPaths)
{
    LXApp& app = wxGetApp();
    LXfileSettings& fs = app.m_fileSettings;
    const wxString shoot = m_home + "/Shoot/";
    app.m_workingFolder = shoot;
    // The folder part is everything up to the last slash: "/media/flats/2026/" is kept whole,
    // "/media/flat" gives "/media/", and an empty text gives nothing, so the target base falls
    // back to the home folder.
    LXStoreNarrow(fs.flats.flatsFolderPath, "/media/flats/2026/");
    LXStoreNarrow(fs.flats.flattenedFolderPath, "/media/flat");  // a folder part of "/media/"
    LXStoreNarrow(app.m_calibrateSettings.targetFolderPath, "");
    fs.processedFormat = 7;
    fs.lowresFormat = 3;

    // Only the processed and companion paths are taken from this record. Its flats paths are
    // empty, yet the flats bases below are kept, because those come from the working settings.
    LXfileSettings from{};
    LXStoreNarrow(from.processedPath, "/media/Done/x_001.tif");
    LXStoreNarrow(from.lowresPath, "x_lo_001.jpg");  // no folder part: not kept

    app.ResetFolderSettings(true, &from);
    EXPECT_EQ(TEXT(fs.processedBase), "/media/Done/");
    // "x_lo_001.jpg" has no slash, so the companion base falls back to the working folder.
    EXPECT_EQ(TEXT(fs.lowresBase), shoot);
    EXPECT_EQ(TEXT(fs.flats.flatsBase), "/media/flats/2026/");
    EXPECT_EQ(TEXT(fs.flats.flattenedBase), "/media/");
    EXPECT_EQ(TEXT(app.m_calibrateSettings.targetBase), m_home + "/");
    // The capture base follows the working folder whether folders are kept or not.
    EXPECT_EQ(TEXT(fs.captureBase), shoot);
    EXPECT_EQ(+fs.processedFormat, 7) << "keepFolders keeps the formats";
    EXPECT_EQ(+fs.lowresFormat, 3);

    // keepFolders without a record keeps no folder, but still keeps the formats.
    app.ResetFolderSettings(true, nullptr);
    EXPECT_EQ(TEXT(fs.processedBase), shoot);
    EXPECT_EQ(TEXT(fs.flats.flatsBase), m_home + "/");
    EXPECT_EQ(+fs.processedFormat, 7);

    // The bare file system root stands for the system drive's root, the home folder.
    app.m_workingFolder = "/";
    app.ResetFolderSettings(false, nullptr);
    EXPECT_EQ(TEXT(fs.captureBase), m_home + "/");
}

// Restoring copies the last-capture settings over the working ones. When asked to end the series
// and a flats or target capture is pending, it also clears both flags and restarts the suffix at 1
// and 'A'.
TEST_F(PrefsTest, RestoreEndsAPendingFlatsOrTargetSeries)
{
    LXApp& app = wxGetApp();
    struct Case {
        const char* name;
        bool endSeries;
        std::uint8_t flats, target;
        std::uint8_t wantFlats, wantTarget;
        std::int16_t wantNumber;
        char wantLetter;
    };
    // Ending needs both conditions. The third row asks for it with no one-shot flag set and the
    // fourth has the flags but does not ask, and in both the suffix stays at 7 and 'C'.
    const Case cases[] = {
        {"flats capture named, series ended", true, 1, 0, 0, 0, 1, 'A'},
        {"target capture named, series ended", true, 0, 1, 0, 0, 1, 'A'},
        {"no one-shot capture: the series goes on", true, 0, 0, 0, 0, 7, 'C'},
        {"capture pipeline: nothing ended", false, 1, 1, 1, 1, 7, 'C'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A reference to the application's own copy, so the check after the restore sees changes
        // made to the stored last-capture settings too.
        LXfileSettings& last = app.m_lastFileSettings;
        last = LXfileSettings{};
        last.flatsCapture = c.flats;
        last.targetCapture = c.target;
        last.suffixNumber = 7;
        last.suffixLetter = 'C';
        LXStoreNarrow(last.fileBaseName, "lastname");
        LXStoreNarrow(app.m_lastIptcMeta.m_byline, "Last Byline");
        LXStoreNarrow(app.m_lastCalibrateSettings.targetBase, "/last/target/");
        // The working blocks are emptied first, so the texts found after the restore must have
        // come from the last-capture copies.
        app.m_fileSettings = LXfileSettings{};
        app.m_iptcMeta = LXiptcMeta{};
        app.m_calibrateSettings = LXcalibrateSettings{};

        app.RestoreCaptureSettings(c.endSeries);
        EXPECT_EQ(+app.m_fileSettings.flatsCapture, c.wantFlats);
        EXPECT_EQ(+app.m_fileSettings.targetCapture, c.wantTarget);
        EXPECT_EQ(+app.m_fileSettings.suffixNumber, c.wantNumber);
        EXPECT_EQ(+app.m_fileSettings.suffixLetter, c.wantLetter);
        EXPECT_EQ(+last.flatsCapture, c.wantFlats) << "the last-capture copy ends the series too";
        // Only the flags and the suffix are reset. The base name, the IPTC set and the target
        // settings are restored as they were in each case.
        EXPECT_EQ(TEXT(app.m_fileSettings.fileBaseName), "lastname");
        EXPECT_EQ(TEXT(app.m_iptcMeta.m_byline), "Last Byline");
        EXPECT_EQ(TEXT(app.m_calibrateSettings.targetBase), "/last/target/");
    }
}

// A name is made of two parts, each an IPTC field number and a length to cut to. Length 0 leaves
// the part out, and a part with no text of its own uses "untitled", cut to the same length.
TEST_F(PrefsTest, IptcBuiltNames)
{
    LXApp& app = wxGetApp();
    struct Case {
        const char* name;
        std::uint8_t fields[2];
        std::uint8_t lengths[2];
        const char* want;
    };
    LXiptcMeta rec{};
    LXStoreNarrow(rec.m_city, "Paris");
    LXStoreNarrow(rec.m_byline, "Studio A ");
    std::memcpy(rec.m_dayEntered, "20261212", 8);  // fills its slot: no terminator
    LXStoreNarrow(rec.m_bylineTitle, "Chief");
    rec.m_urgency = 3;
    // In the first row field 7, the city, cut to 3 gives "Par", and field 10 is empty in this
    // record, so "untitled" cut to 4 gives "unti". In the last two rows fields 15 and 28 supply no
    // text, so "untitled" cut to 5 gives "untit" and cut to 3 gives "unt".
    const Case cases[] = {
        {"a field cut, an empty field filled with untitled", {7, 10}, {3, 4}, "Parunti"},
        {"one trailing blank removed", {0, 1}, {32, 0}, "Studio A"},
        {"both parts left out", {7, 0}, {0, 0}, ""},
        {"a full slot read without terminator", {6, 1}, {8, 3}, "20261212Chi"},
        {"urgency is a number, not a name", {15, 7}, {5, 2}, "untitPa"},
        {"a field number outside the table", {28, 7}, {3, 5}, "untParis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXfileSettings& work = app.m_fileSettings;
        // Emptying the working settings turns their source switches off, so the names below are
        // built because of the switches in the record that is passed.
        work = LXfileSettings{};
        LXfileSettings other{};
        other.fileIptcSource = 1;
        other.clientNameSource = 1;
        // The file name and the client name get the same fields and lengths, so one expected text
        // serves both builders.
        std::memcpy(other.fileIptcFields, c.fields, 2);
        std::memcpy(other.fileIptcLengths, c.lengths, 2);
        std::memcpy(other.clientIptcFields, c.fields, 2);
        std::memcpy(other.clientIptcLengths, c.lengths, 2);

        // The result is true even where the name comes out empty, so it does not tell whether
        // there is any text.
        EXPECT_TRUE(app.BuildIptcBaseName(&other, &rec));
        EXPECT_EQ(TEXT(other.iptcFileBaseName), c.want);
        EXPECT_EQ(TEXT(work.iptcFileBaseName), c.want) << "the base name goes into the working settings too";

        EXPECT_TRUE(app.BuildIptcClientName(&other, &rec));
        EXPECT_EQ(TEXT(work.iptcClientName), c.want);
        EXPECT_EQ(TEXT(other.iptcClientName), "") << "the client name is kept in the working settings only";
    }
}

TEST_F(PrefsTest, IptcNamesFollowTheirSwitches)
{
    LXApp& app = wxGetApp();
    LXfileSettings& work = app.m_fileSettings;
    LXStoreNarrow(app.m_iptcMeta.m_credit, "Working Credit");
    // Field 10 is the credit. Cut to 7, "Working Credit" becomes "Working".
    work.clientIptcFields[0] = 10;
    work.clientIptcLengths[0] = 7;

    // With no record the working settings and the working IPTC set are used, and any non-zero
    // source builds; with a record only source 1 does.
    work.clientNameSource = 2;
    app.BuildIptcClientName(nullptr, nullptr);
    EXPECT_EQ(TEXT(work.iptcClientName), "Working");

    // The copy carries source 2 along. Passed as a record, that value builds nothing, and the
    // marker "before" stays in the working settings.
    LXfileSettings other = work;
    LXStoreNarrow(work.iptcClientName, "before");
    app.BuildIptcClientName(&other, &app.m_iptcMeta);
    EXPECT_EQ(TEXT(work.iptcClientName), "before");

    // Source 0 is off even for the working settings. The length is non-zero, so it is the switch
    // and not a left-out part that keeps the old name.
    work.fileIptcSource = 0;
    work.fileIptcLengths[0] = 3;
    LXStoreNarrow(work.iptcFileBaseName, "kept");
    app.BuildIptcBaseName(nullptr, nullptr);
    EXPECT_EQ(TEXT(work.iptcFileBaseName), "kept");
}

TEST_F(PrefsTest, NameComponentsAreCutToTheirFieldLengths)
{
    // Held as const: reading a name component must not change any setting.
    const LXAppPrefs& prefs = wxGetApp();
    LXiptcMeta rec{};
    // A full slot with no terminator runs straight into the next field, so the read has to be
    // limited by the slot's length.
    std::memset(rec.m_headline, 'h', sizeof rec.m_headline);  // 256 bytes, no terminator
    std::memset(rec.m_byline, 'b', sizeof rec.m_byline);
    LXStoreNarrow(rec.m_keywords[11], "last keyword");
    wxString out;
    prefs.GetNameComponent(rec, 12, out);
    // The headline slot has 256 bytes, but the component is limited to 254 characters.
    EXPECT_EQ(out, wxString(254, 'h'));
    prefs.GetNameComponent(rec, 0, out);
    EXPECT_EQ(out, wxString(32, 'b')) << "a full slot reads whole, and not into the next field";
    // Field 27 is the twelfth keyword, index 11, and the highest field number accepted: 28 below
    // is already outside.
    prefs.GetNameComponent(rec, 27, out);
    EXPECT_EQ(out, "last keyword");
    // The output starts with text, because field 15 writes none of its own and only shortens what
    // is there to one character. Field numbers outside the table, 28 and -1, leave the text alone.
    out = "abc";
    prefs.GetNameComponent(rec, 15, out);
    EXPECT_EQ(out, "a") << "urgency only cuts the text";
    out = "abc";
    prefs.GetNameComponent(rec, 28, out);
    EXPECT_EQ(out, "abc");
    prefs.GetNameComponent(rec, -1, out);
    EXPECT_EQ(out, "abc");
}
