/*
 * Checks how a capture gets its file name and folders, and how the name's suffix moves on and
 * steers clear of files already there. The tests work on the one application object, whose
 * m_fileSettings are the working settings; the fixture sets them afresh and fixes the capture
 * time. A new picture takes a copy of these settings, so they must be changed before the picture
 * is made. BuildCaptureNames then fills in the picture's names, and AdvanceNameSuffix moves the
 * working suffix on for the next capture; NameCapture runs both, with the flats and target steps
 * between them.
 */
#include <functional>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "NamingTestSupport.h"
#include "engine/app/LXApp_WUtils.h"

namespace {

class Naming : public NamingFixture {};

// One row of the naming grammar: setup edits a copy of the settings and, where needed, the
// application's edition; lighting is the picture's lighting text; expected is the name without an
// extension.
struct GrammarCase {
    const char* what;
    std::function<void(LXfileSettings&, LXApp&)> setup;
    const char* lighting;
    const char* expected;
};

}  // namespace

TEST_F(Naming, GrammarExamples)
{
    // In the first edition the parts follow the base name: a stamp after '.', a tile after '_', a
    // lighting tag after '+', and the suffix last after '_'. No row combines a stamp with a tile
    // or a lighting tag.
    const GrammarCase cases[] = {
        {"defaults", [](LXfileSettings&, LXApp&) {}, "", "untitled_001"},
        {"number 5", [](LXfileSettings& s, LXApp&) { s.suffixNumber = 5; }, "", "untitled_005"},
        {"tile and lighting",
         [](LXfileSettings& s, LXApp&) {
             // Column 2 and row 3 give C02R03, padded to two digits. Of "Red (650nm, 12)" the text
             // between the bracket and the comma is used, giving +650nm, and number 5 becomes 005.
             // In the rows further down, a text without a bracket leaves a bare '+', and a longer
             // one is cut to seven characters.
             s.suffixNumber = 5;
             s.tileNaming = 1;
             s.tileColumn = 2;
             s.tileRow = 3;
             s.lightingTag = 1;
         },
         "Red (650nm, 12)", "untitled_C02R03+650nm_005"},
        {"letter", [](LXfileSettings& s, LXApp&) { s.letterSuffix = 1, s.suffixLetter = 'C'; }, "", "untitled_C"},
        {"row first",
         [](LXfileSettings& s, LXApp&) {
             // tileRowFirst changes only the order of the two parts: column 12 and row 3 give
             // R03C12 instead of C12R03.
             s.tileNaming = 1, s.tileRowFirst = 1, s.tileColumn = 12, s.tileRow = 3;
         },
         "", "untitled_R03C12_001"},
        {"stamp", [](LXfileSettings& s, LXApp&) { s.stampTagOn = 1, LXStoreNarrow(s.stampText, "10:15:30 AM"); },
         "", "untitled.101530.AM_001"},
        {"lighting none", [](LXfileSettings& s, LXApp&) { s.lightingTag = 1; }, "none", "untitled_001"},
        {"lighting empty", [](LXfileSettings& s, LXApp&) { s.lightingTag = 1; }, "", "untitled_001"},
        {"lighting without (", [](LXfileSettings& s, LXApp&) { s.lightingTag = 1; }, "Red", "untitled+_001"},
        {"lighting cut to 7", [](LXfileSettings& s, LXApp&) { s.lightingTag = 1; }, "(Infrared 940nm)",
         "untitled+Infrare_001"},
        {"lighting switch off", [](LXfileSettings&, LXApp&) {}, "Red (650nm, 12)", "untitled_001"},
        {"typed base", [](LXfileSettings& s, LXApp&) { LXStoreNarrow(s.fileBaseName, "Shot"); }, "", "Shot_001"},
        {"IPTC base",
         [](LXfileSettings& s, LXApp&) {
             // Both base names are filled in, so the result shows that fileIptcSource makes the
             // choice and not that one of them is empty.
             LXStoreNarrow(s.fileBaseName, "Shot");
             LXStoreNarrow(s.iptcFileBaseName, "Iptc");
             s.fileIptcSource = 1;
         },
         "", "Iptc_001"},
        {"four digits", [](LXfileSettings& s, LXApp&) { s.digitCount = 4, s.suffixNumber = 12; }, "", "untitled_0012"},
        {"cleaned texts",
         [](LXfileSettings& s, LXApp&) {
             // In the base name both '/' and ':' turn into '_'. In a stamp '/' does the same, but
             // the stamp row above shows that ':' is dropped and a space becomes '.', so "10:15:30
             // AM" gives 101530.AM.
             LXStoreNarrow(s.fileBaseName, "a/b:c");
             s.stampTagOn = 1;
             LXStoreNarrow(s.stampText, "x/y");
         },
         "", "a_b_c.x_y_001"},
        {"second edition: no tile, stamp or lighting parts",
         [](LXfileSettings& s, LXApp& app) {
             // All three switches are on and both texts are present, so it is the edition alone
             // that keeps these parts out of the name.
             app.m_edition = 2;
             s.tileNaming = 1, s.stampTagOn = 1, s.lightingTag = 1;
             LXStoreNarrow(s.stampText, "st");
         },
         "Red (650nm, 12)", "untitled_001"},
        {"second edition multispectral",
         [](LXfileSettings& s, LXApp& app) {
             // The date is written day first here, 05032024 for 5 March 2024, unlike the
             // year-first date in flats and target names. The 650 is taken from the lighting text.
             app.m_edition = 2;
             s.clientNameSource = 2;
             LXStoreNarrow(s.msPrefix, "MS");
         },
         "Red (650nm, 12)", "MSD05032024-T143005-OO650_001"},
        {"second edition multispectral, no light",
         [](LXfileSettings& s, LXApp& app) {
             // Without a prefix the name starts at the date. The session tag AB stands before the
             // light's number, and the lighting text "none" gives 000.
             app.m_edition = 2;
             s.clientNameSource = 2;
             LXStoreNarrow(s.sessionTag, "AB");
         },
         "none", "D05032024-T143005-AB000_001"},
    };
    for (const GrammarCase& c : cases) {
        LXfileSettings s = app.m_fileSettings;
        // An earlier row may have switched to the second edition, so this must come before setup,
        // which may switch again.
        app.m_edition = 1;
        c.setup(s, app);
        const LXfileSettings saved = app.m_fileSettings;
        // BuildCaptureFileName is handed s but reads the suffix from m_fileSettings; without this
        // line the rows that set a number or a letter would get the fixture's suffix. The saved
        // settings go back at the end of the pass, so no row affects the next.
        app.m_fileSettings = s;  // the suffix comes from the working settings
        wxString name;
        app.BuildCaptureFileName(s, c.lighting, name);
        EXPECT_EQ(name, c.expected) << c.what;
        // m_suffixText must hold just the suffix as it was written into the name, 005 for
        // untitled_C02R03+650nm_005 or C for untitled_C.
        EXPECT_EQ(app.m_suffixText + "", name.AfterLast('_')) << c.what;
        app.m_fileSettings = saved;
    }
}

TEST_F(Naming, CaptureNamesForEveryCamera)
{
    struct Case {
        const char* make;
        bool zep;
        const char* extension;
    };
    // The raw format hangs on the exact make: QHYCCD gives tif while QHYCCD-X gives dng, and the
    // zep switch turns QHYCCD's tif into zep. No file is made and the suffix is not advanced, so
    // the number stays 001 throughout.
    for (const Case& c : {Case{"Zephra", false, "dng"}, Case{"QHYCCD", false, "tif"},
                          Case{"QHYCCD-X", false, "dng"}, Case{"QHYCCD", true, "zep"}}) {
        app.m_zepCaptureFormat = c.zep ? 1 : 0;
        auto p = NewCapturePicture(wxString(), c.make);
        ASSERT_TRUE(app.BuildCaptureNames(*p)) << c.make;
        const wxString name = wxString("untitled_001.") + c.extension;
        EXPECT_EQ(LXLoadNarrow(p->m_fileName), name) << c.make;
        EXPECT_EQ(LXLoadNarrow(p->m_extension), c.extension);
        EXPECT_EQ(LXLoadNarrow(p->m_folder), Base());
        EXPECT_EQ(LXLoadNarrow(p->m_path), Base() + name);
        const LXfileSettings& s = p->m_header.m_fileSettings;
        EXPECT_EQ(LXLoadNarrow(s.processedPath), m_home + "/processed/untitled_001.tif");
        // The low-resolution name carries its _lo before the suffix, not at the end of the name.
        EXPECT_EQ(LXLoadNarrow(s.lowresPath), m_home + "/lowres/untitled_lo_001.tif");
        // The picture's copy of the capture folder has no closing slash, whereas its m_folder, the
        // working folder and the last-capture snapshot below do have one.
        EXPECT_EQ(LXLoadNarrow(s.captureFolder), m_home + "/shoot");
        // The working folder follows the capture, and the last-capture snapshot is taken.
        EXPECT_EQ(app.m_workingFolder, Base());
        EXPECT_EQ(LXLoadNarrow(app.m_lastFileSettings.captureFolder), Base());
    }
    app.m_zepCaptureFormat = 0;

    // Formats 1 and 10 both lead to jpg here, where the fixture's settings gave tif. They are set
    // before the picture is made because it takes its copy of the settings at that moment.
    app.m_fileSettings.processedFormat = 1;
    app.m_fileSettings.lowresFormat = 10;
    auto p = NewCapturePicture();
    ASSERT_TRUE(app.BuildCaptureNames(*p));
    EXPECT_EQ(LXLoadNarrow(p->m_header.m_fileSettings.processedPath), m_home + "/processed/untitled_001.jpg");
    EXPECT_EQ(LXLoadNarrow(p->m_header.m_fileSettings.lowresPath), m_home + "/lowres/untitled_lo_001.jpg");
}

// AdvanceNameSuffix returns true for a plain step. On an overrun it returns false, starts again at
// 1, reports the last suffix in a dialog and changes the base name.
TEST_F(Naming, SuffixAdvanceAndOverrun)
{
    LXfileSettings& w = app.m_fileSettings;
    LXStoreNarrow(w.fileBaseName, "untitled");
    w.suffixNumber = 998;
    EXPECT_TRUE(app.AdvanceNameSuffix());
    EXPECT_EQ(int(w.suffixNumber), 999);
    EXPECT_TRUE(m_dialogs.Requests().empty());
    EXPECT_FALSE(app.AdvanceNameSuffix());
    EXPECT_EQ(int(w.suffixNumber), 1);
    // The last letter of the base name gives way to '_', so the new series at 001 does not run
    // into the files of the old one. With the separator before the suffix, two underscores follow
    // each other in untitle__001.
    EXPECT_EQ(LXLoadNarrow(w.fileBaseName), "untitle_");
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "File Naming");
    EXPECT_EQ(m_dialogs.Requests()[0].text, "Last Suffix: 999 Overrun.");
    auto p = NewCapturePicture();
    EXPECT_EQ(NameCapture(*p), "untitle__001.dng");

    // A null message stands for a plain step: true is returned and no dialog appears.
    struct Case {
        int digits, before, after;
        const char* message;
    };
    // The digit count sets the limit: 99 for two digits, 9999 for four. Five digits would allow
    // 99999, but the counter is a 16-bit number and ends at 32767. A count of 6 already wraps
    // after 9, and a count of 0 still steps from 998 to 999.
    for (const Case& c : {Case{6, 9, 1, "Last Suffix: 9 Overrun."}, Case{2, 99, 1, "Last Suffix: 99 Overrun."},
                          Case{4, 9999, 1, "Last Suffix: 9999 Overrun."},
                          Case{5, 32766, 32767, nullptr},  // the stored counter's largest value
                          Case{5, 32767, 1, "Last Suffix: 32767 Overrun."}, Case{0, 998, 999, nullptr}}) {
        // Earlier overruns have left requests behind; without this the count of one below would
        // not belong to this case.
        m_dialogs.Clear();
        w.digitCount = static_cast<std::int16_t>(c.digits);
        w.suffixNumber = static_cast<std::int16_t>(c.before);
        EXPECT_EQ(app.AdvanceNameSuffix(), c.message == nullptr) << c.digits << " " << c.before;
        EXPECT_EQ(int(w.suffixNumber), c.after) << c.digits << " " << c.before;
        if (c.message != nullptr) {
            ASSERT_EQ(m_dialogs.Requests().size(), 1u);
            EXPECT_EQ(m_dialogs.Requests()[0].text, c.message);
        } else {
            EXPECT_TRUE(m_dialogs.Requests().empty());
        }
    }

    w.letterSuffix = 1;
    // Letters wrap within their own case, Z to A and z to a, with the same return value and
    // message as numbers.
    for (const auto& [before, after, message] :
         {std::tuple<char, char, const char*>{'B', 'C', nullptr}, {'Z', 'A', "Last Suffix: Z Overrun."},
          {'z', 'a', "Last Suffix: z Overrun."}}) {
        m_dialogs.Clear();
        w.suffixLetter = before;
        EXPECT_EQ(app.AdvanceNameSuffix(), message == nullptr);
        EXPECT_EQ(w.suffixLetter, after);
        if (message != nullptr) {
            ASSERT_EQ(m_dialogs.Requests().size(), 1u);
            EXPECT_EQ(m_dialogs.Requests()[0].text, message);
        }
    }
}

// The last-capture settings follow the working suffix only while the working folder is the last
// capture folder. One is stored with a closing slash and the other without, and they still count
// as the same folder.
TEST_F(Naming, SuffixIsMirroredWhileCapturingIntoTheLastFolder)
{
    app.SetWorkingFolder(Base());
    LXStoreNarrow(app.m_lastFileSettings.captureFolder, m_home + "/shoot");
    app.m_fileSettings.suffixNumber = 7;
    app.AdvanceNameSuffix();
    EXPECT_EQ(int(app.m_lastFileSettings.suffixNumber), 8);
    app.ResetNameSuffix();
    EXPECT_EQ(int(app.m_fileSettings.suffixNumber), 1);
    EXPECT_EQ(int(app.m_lastFileSettings.suffixNumber), 1);

    // In another folder the working suffix goes from 1 to 2 while the last-capture settings stay
    // at 1, so the series of the last capture is not disturbed.
    app.SetWorkingFolder(m_home + "/elsewhere");
    app.AdvanceNameSuffix();
    EXPECT_EQ(int(app.m_fileSettings.suffixNumber), 2);
    EXPECT_EQ(int(app.m_lastFileSettings.suffixNumber), 1);
}

TEST_F(Naming, CollisionsWithExistingAndRecycledFiles)
{
    // The recycle folder lies beside the capture folder, not inside it, so the search has to look
    // in two places.
    const wxString recycle = app.RecycleFolderFor(Base());
    EXPECT_EQ(recycle, m_home + "/DEVevudor/");
    struct Case {
        const char* what;
        std::vector<wxString> files;  // relative to HOME
        int suffix;
        const char* expected;
    };
    // The number goes one above the highest one found for the same base name in the capture and
    // recycle folders, whatever the raw extension or its case: folder 006 and recycled 004 give
    // 007. A 999 is left out of that maximum, so 004 and 999 give 005. Files of other series and
    // suffixes that are not numbers do not count. A processed or low-resolution file with the
    // wanted number also pushes it on.
    const Case cases[] = {
        {"nothing there", {}, 2, "untitled_002.dng"},
        {"existing 004 and 999", {"shoot/untitled_004.dng", "shoot/untitled_999.dng"}, 2, "untitled_005.dng"},
        {"recycled 007", {"DEVevudor/untitled_007.dng"}, 2, "untitled_008.dng"},
        {"recycled 001 above the folder's", {"DEVevudor/untitled_001.dng"}, 1, "untitled_002.dng"},
        {"recycled 006 above folder 005", {"shoot/untitled_005.dng", "DEVevudor/untitled_006.dng"}, 2, "untitled_007.dng"},
        {"folder 006 above recycled 004", {"shoot/untitled_006.dng", "DEVevudor/untitled_004.dng"}, 2, "untitled_007.dng"},
        {"upper-case DNG", {"shoot/untitled_006.DNG"}, 2, "untitled_007.dng"},
        {"a zep raw", {"shoot/untitled_003.zep"}, 2, "untitled_004.dng"},
        {"other series", {"shoot/other_010.dng", "shoot/untitled_x.dng"}, 2, "untitled_002.dng"},
        {"processed file", {"processed/untitled_002.tif"}, 2, "untitled_003.dng"},
        {"low-resolution file", {"lowres/untitled_lo_002.tif"}, 2, "untitled_003.dng"},
        {"999 taken ends the series", {"shoot/untitled_999.dng"}, 999, "untitle__001.dng"},
        {"recycled upper-case 999", {"DEVevudor/untitled_999.DNG"}, 999, "untitle__001.dng"},
    };
    for (const Case& c : cases) {
        // Files of the previous case would count as collisions, so the folders go first; Touch
        // makes the ones it needs again.
        LXRemoveTree(m_home + "/shoot");
        LXRemoveTree(m_home + "/DEVevudor");
        LXRemoveTree(m_home + "/processed");
        LXRemoveTree(m_home + "/lowres");
        for (const wxString& f : c.files)
            Touch(m_home + "/" + f);
        // The cases that end the series at 999 change the base name to untitle_, so it is put back
        // for every case.
        LXStoreNarrow(app.m_fileSettings.fileBaseName, "untitled");
        app.m_fileSettings.suffixNumber = static_cast<std::int16_t>(c.suffix);
        auto p = NewCapturePicture();
        ASSERT_TRUE(app.BuildCaptureNames(*p)) << c.what;
        EXPECT_EQ(LXLoadNarrow(p->m_fileName), c.expected) << c.what;
        EXPECT_FALSE(FileExists(LXLoadNarrow(p->m_path))) << c.what;
    }
}

// Numbers jump above the highest one in use, but letters take the first free one: A and B are
// taken, so C is used although D exists. Advancing then gives D, which is taken as a zep file, so
// the second capture gets E.
TEST_F(Naming, LetterSuffixesAreProbedAsLetters)
{
    app.m_fileSettings.letterSuffix = 1;
    app.m_fileSettings.suffixLetter = 'A';
    Touch(Base() + "untitled_A.dng");
    Touch(Base() + "untitled_B.DNG");
    Touch(Base() + "untitled_D.zep");
    auto p = NewCapturePicture();
    EXPECT_EQ(NameCapture(*p), "untitled_C.dng");
    EXPECT_EQ(app.m_fileSettings.suffixLetter, 'D');
    auto q = NewCapturePicture();
    EXPECT_EQ(NameCapture(*q), "untitled_E.dng");
    EXPECT_EQ(int(app.m_fileSettings.suffixNumber), 1);  // the number was never touched
}

TEST_F(Naming, SuccessiveCapturesNeverReuseAName)
{
    Touch(Base() + "untitled_002.dng");
    std::set<wxString> names;
    for (int i = 0; i < 5; ++i) {
        auto p = NewCapturePicture();
        const wxString name = NameCapture(*p);
        EXPECT_TRUE(names.insert(name).second) << name;
        // The file has to exist before the next pass, as it would after a real capture, so that
        // the search meets it. The five names run from 003 to 007.
        Touch(LXLoadNarrow(p->m_path));
    }
    EXPECT_EQ(names.count("untitled_001.dng"), 0u);  // 002 exists: the series goes above it
    EXPECT_EQ(names.count("untitled_003.dng"), 1u);
    EXPECT_EQ(names.count("untitled_007.dng"), 1u);
}

TEST_F(Naming, FlatsAndTargetNames)
{
    LXfileSettings& w = app.m_fileSettings;
    // A flats capture gets a fixed base and the capture time with the year first, and goes to the
    // flats folder. The picture's capture base is taken from flatsBase, and the working folder
    // moves along.
    w.flatsCapture = 1;
    LXStoreNarrow(w.flats.flatsFolderPath, m_home + "/flats/Flats_x");
    LXStoreNarrow(w.flats.flatsBase, m_home + "/flatsbase/");
    Touch(Base() + "untitled_001.dng");  // flats take no part in the capture series search
    auto p = NewCapturePicture();
    EXPECT_EQ(NameCapture(*p), "Flats_D20240305-T143005_001.dng");
    EXPECT_EQ(LXLoadNarrow(p->m_folder), m_home + "/flats/Flats_x/");
    EXPECT_EQ(LXLoadNarrow(p->m_path), m_home + "/flats/Flats_x/Flats_D20240305-T143005_001.dng");
    EXPECT_EQ(LXLoadNarrow(p->m_header.m_fileSettings.captureBase), m_home + "/flatsbase/");
    EXPECT_EQ(app.m_workingFolder, m_home + "/flats/Flats_x/");
    // Flats are switched off before the target switch goes on, so the next capture is named as a
    // target only.
    w.flatsCapture = 0;

    w.targetCapture = 1;
    w.suffixNumber = 4;
    LXStoreNarrow(app.m_calibrateSettings.targetFolderPath, m_home + "/Target/Raw");
    auto t = NewCapturePicture();
    EXPECT_EQ(NameCapture(*t), "Target_D20240305-T143005_004.dng");
    // The folder for flattened pictures is worked out from the target folder: Flattened takes the
    // place of the last part, Raw.
    EXPECT_EQ(LXLoadNarrow(t->m_header.m_fileSettings.flats.flattenedFolderPath), m_home + "/Target/Flattened");

    app.m_cameraRoute.cameraSerial = [] { return wxString("SN42"); };
    // The capture before used 004 and moved the suffix to 5. With a serial number from the camera
    // the name gains a part before the suffix, so the taken file must carry it too; the search
    // then goes on to 006.
    Touch(m_home + "/Target/Raw/Target_D20240305-T143005_SN42_005.dng");  // taken: moves on
    auto u = NewCapturePicture();
    EXPECT_EQ(NameCapture(*u), "Target_D20240305-T143005_SN42_006.dng");
}

TEST_F(Naming, PrepareCaptureFolder)
{
    app.m_captureFolderPath = "/before/";
    // No directory can be made under /proc, so creating the folder fails whichever user runs the
    // test.
    LXStoreNarrow(app.m_fileSettings.captureBase, "/proc/lorvex-no-such-drive/shoot");
    EXPECT_FALSE(app.PrepareCaptureFolder());
    // A failure leaves the former capture folder in place; the dialog shows the folder that was
    // refused, with a closing slash added.
    EXPECT_EQ(app.m_captureFolderPath, "/before/");
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Invalid Folder");
    EXPECT_EQ(m_dialogs.Requests()[0].text, "/proc/lorvex-no-such-drive/shoot/");

    LXStoreNarrow(app.m_fileSettings.captureBase, Base());
    // The automatic folder adds a subfolder to the base, and part value 3 gives Raw. With
    // restartSuffix on, preparing the folder also takes the suffix from 40 back to 1.
    app.m_fileSettings.captureAuto = 1;
    app.m_fileSettings.captureParts[0] = 3;
    app.m_fileSettings.restartSuffix = 1;
    app.m_fileSettings.suffixNumber = 40;
    EXPECT_TRUE(app.PrepareCaptureFolder());
    EXPECT_EQ(app.m_captureFolderPath, Base() + "Raw/");
    EXPECT_TRUE(FolderExists(Base() + "Raw/"));
    EXPECT_EQ(int(app.m_fileSettings.suffixNumber), 1);
}

// BuildCaptureNames treats an unusable folder differently from PrepareCaptureFolder: it moves the
// capture to a Raw folder below the program folder and succeeds. Only a path that does not fit
// makes it fail.
TEST_F(Naming, UnusableFolderFallsBackAndLongPathsAreRefused)
{
    LXStoreNarrow(app.m_fileSettings.captureBase, "/proc/lorvex-no-such-drive/shoot");
    auto p = NewCapturePicture();
    ASSERT_TRUE(app.BuildCaptureNames(*p));
    EXPECT_EQ(LXLoadNarrow(p->m_folder), m_programFolder + "/ZUZozorivo/Raw/");
    EXPECT_EQ(app.m_workingFolder, m_programFolder + "/ZUZozorivo/Raw/");

    // A folder longer than the picture's folder field: reported, nothing half-stored.
    LXStoreNarrow(app.m_fileSettings.captureBase, m_home + "/" + wxString('a', 140));
    auto q = NewCapturePicture();
    m_dialogs.Clear();
    EXPECT_FALSE(app.BuildCaptureNames(*q));
    // The path must still be empty after the failure, so nobody can save to a cut-off path.
    EXPECT_EQ(q->m_path[0], 0);
    ASSERT_FALSE(m_dialogs.Requests().empty());
    EXPECT_EQ(m_dialogs.Requests().back().caption, "File Naming");
}

TEST_F(Naming, ContinueAndRenumberHelpers)
{
    LXpicture p;
    LXStoreNarrow(p.m_fileName, "shoot_0041.dng");
    // Continuing a series takes everything from the file name: shoot_0041 gives the base shoot,
    // the next number 42 and a digit count of 4, from its leading zeros, and turns letter suffixes
    // off.
    app.ContinueNameSuffix(p);
    EXPECT_EQ(LXLoadNarrow(app.m_fileSettings.fileBaseName), "shoot");
    EXPECT_EQ(int(app.m_fileSettings.suffixNumber), 42);
    EXPECT_EQ(int(app.m_fileSettings.digitCount), 4);
    EXPECT_EQ(int(app.m_fileSettings.letterSuffix), 0);

    LXfileSettings s{};
    s.digitCount = 3;
    wxString text = "041";
    // The renumber helpers work on the text and settings they are given, not on the working
    // settings. Numbers wrap from 999 to 001 and still return true; letters stop at Z, where false
    // is returned and the text is left as it was.
    EXPECT_TRUE(app.NextRenumberSuffix(s, text));
    EXPECT_EQ(text, "042");
    text = "999";
    EXPECT_TRUE(app.NextRenumberSuffix(s, text));
    EXPECT_EQ(text, "001");
    EXPECT_EQ(app.FormatRenumberSuffix(s, "7"), "007");
    s.letterSuffix = 1;
    text = "Y";
    EXPECT_TRUE(app.NextRenumberSuffix(s, text));
    EXPECT_EQ(text, "Z");
    EXPECT_FALSE(app.NextRenumberSuffix(s, text));
    EXPECT_EQ(text, "Z");
    EXPECT_EQ(app.FormatRenumberSuffix(s, "Q"), "Q");

    wxString base, number, extension;
    LXAppPictures::SplitPictureFileName("/p/shot_007.dng", base, number, extension);
    EXPECT_EQ(base, "shot");
    EXPECT_EQ(number, "007");
    EXPECT_EQ(extension, "dng");
    // Without an underscore or a dot the base is empty, and number and extension both hold the
    // whole name, so a caller must not take the number part for digits.
    LXAppPictures::SplitPictureFileName("/p/plain", base, number, extension);
    EXPECT_EQ(base, "");
    EXPECT_EQ(number, "plain");
    EXPECT_EQ(extension, "plain");

    wxString name, tail;
    // With the last argument true the _lo part is dropped from both halves: untitled_lo_005.tif
    // gives untitled and _005.tif.
    EXPECT_TRUE(LXAppPictures::SplitRenameTail("/p/untitled_lo_005.tif", name, tail, true));
    EXPECT_EQ(name, "untitled");
    EXPECT_EQ(tail, "_005.tif");
    // Without an underscore the tail takes the last three characters before the extension, so
    // abcdef.tif is split into abc and def.tif.
    EXPECT_TRUE(LXAppPictures::SplitRenameTail("/p/abcdef.tif", name, tail, false));
    EXPECT_EQ(name, "abc");
    EXPECT_EQ(tail, "def.tif");
}
