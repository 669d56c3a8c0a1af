// The Files and Folders dialog's settings transfer: what opening it loads (and writes back at
// once) and what its store writes into the working settings, for both editions.

#include <cmath>
#include <cstring>
#include <string>

#include <wx/filefn.h>

#include "SffTestSupport.h"
#include "engine/app/LXApp_WUtils.h"

namespace {

// Follows settings from the application into the dialog and back without a modal loop: a case
// stages the working settings, Init loads them into the dialog's members, the edit changes those
// members and the store functions write them out. Values that loading corrects are written back at
// once, so a case with no store can still find changed settings. The table runs for both editions
// with the same expectations. Separate tests cover the rounding of reflectance and base folders
// that cannot be used as stored.
struct TransferCase {
    const char* name;
    int mode;
    std::function<void()> stage;                    // settings before the dialog opens
    std::function<void(lxSFFDialog&)> edit;         // the user's changes to the copy
    bool store;                                     // the store runs (else the dialog is cancelled)
    std::function<void(lxSFFDialog&)> check;
};

}  // namespace

TEST_F(SffTest, TransferTable)
{
    LXApp& app = wxGetApp();
    // Takes the settings as raw bytes, so a later comparison covers the whole block and not just a
    // list of chosen fields.
    const auto fileBytes = [] {
        LXfileSettings copy = wxGetApp().m_fileSettings;
        return std::string(reinterpret_cast<const char*>(&copy), sizeof copy);
    };
    // Filled by the stage of the mode 2 case and read in its check. Both capture it by reference,
    // so it is declared outside the table and outlives it.
    std::string fileBefore;
    const TransferCase cases[] = {
        {"client counts (0,10) and file-name counts (0,0)", 0,
         [] {
             Stage([](LXfileSettings& s) {
                 s.clientIptcLengths[0] = 0;
                 s.clientIptcLengths[1] = 10;
                 s.fileIptcLengths[0] = 0;
                 s.fileIptcLengths[1] = 0;
             });
         },
         nullptr, false,
         [&](lxSFFDialog& d) {
             // The client counts add up to 31: with 10 in the second, a first count of 0 loads as
             // 31 - 10 = 21. For the file name the total is 63, so (0,0) becomes (63,0).
             EXPECT_EQ(d.m_clientIptcChars1, 21);
             EXPECT_EQ(d.m_clientIptcChars2, 10);
             EXPECT_EQ(d.m_fileNameIptcChars1, 63);
             EXPECT_EQ(d.m_fileNameIptcChars2, 0);
             // Written back at once, and kept after Cancel.
             EXPECT_EQ(app.m_fileSettings.clientIptcLengths[0], 21);
             EXPECT_EQ(app.m_fileSettings.fileIptcLengths[0], 63);
         }},
        {"client counts (40,5)", 0,
         [] {
             Stage([](LXfileSettings& s) {
                 s.clientIptcLengths[0] = 40;
                 s.clientIptcLengths[1] = 5;
             });
         },
         nullptr, false,
         [](lxSFFDialog& d) {
             // The 40 is cut to 31, which leaves nothing for the second count, so its 5 becomes 0.
             EXPECT_EQ(d.m_clientIptcChars1, 31);
             EXPECT_EQ(d.m_clientIptcChars2, 0);
         }},
        {"empty daily folder on 9 December 2026, kept after Cancel", 0,
         [] { Stage([](LXfileSettings& s) { std::memset(s.dailyFolderName, 0, sizeof s.dailyFolderName); }); },
         nullptr, false,
         [&](lxSFFDialog& d) {
             EXPECT_EQ(d.m_dailyFolder, "ZPDaily_20261209");
             EXPECT_EQ(d.m_previousDailyFolder, "ZPDaily_20261209");
             EXPECT_EQ(LXLoadNarrow(app.m_fileSettings.dailyFolderName), "ZPDaily_20261209");
         }},
        {"Reset on, only the name changed: 1 / A", 0,
         [] {
             // The counter starts at 7 and D, away from 1 and A, so a reset can be told from a
             // counter left alone.
             Stage([](LXfileSettings& s) {
                 s.restartSuffix = 1;
                 s.suffixNumber = 7;
                 s.suffixLetter = 'D';
                 LXStoreNarrow(s.fileBaseName, "plate");
             });
         },
         [](lxSFFDialog& d) { d.m_fileName = "leaf"; }, true,
         [&](lxSFFDialog&) {
             EXPECT_EQ(LXField(app.m_fileSettings.suffixNumber), 1);
             EXPECT_EQ(app.m_fileSettings.suffixLetter, 'A');
             EXPECT_EQ(LXLoadNarrow(app.m_fileSettings.fileBaseName), "leaf");
         }},
        {"Reset on, nothing changed: the counter is kept", 0,
         [] {
             Stage([](LXfileSettings& s) {
                 s.restartSuffix = 1;
                 s.suffixNumber = 7;
                 s.suffixLetter = 'D';
             });
         },
         nullptr, true,
         [&](lxSFFDialog&) {
             // The Reset switch acts on a change, such as the new name in the case before; by
             // itself it leaves 7 and D.
             EXPECT_EQ(LXField(app.m_fileSettings.suffixNumber), 7);
             EXPECT_EQ(app.m_fileSettings.suffixLetter, 'D');
         }},
        {"tile column changed, Reset off: the counter is reset", 0,
         [] {
             Stage([](LXfileSettings& s) {
                 s.restartSuffix = 0;
                 s.suffixNumber = 12;
                 s.tileColumn = 2;
             });
         },
         [](lxSFFDialog& d) { d.m_tileColumn = 3; }, true,
         [&](lxSFFDialog&) {
             // A new tile column starts the count again even with the Reset switch at 0: 12
             // becomes 1.
             EXPECT_EQ(LXField(app.m_fileSettings.suffixNumber), 1);
             EXPECT_EQ(app.m_fileSettings.tileColumn, 3);
         }},
        {"imported MS12 at column 12, row 5", 0,
         [] {
             Stage([](LXfileSettings& s) {
                 s.clientNameSource = 2;
                 s.tileColumns = 18;
                 s.tileRows = 6;
                 s.tileColumn = 12;
                 s.tileRow = 5;
             });
         },
         [](lxSFFDialog& d) { d.m_importSelection = "MS12"; }, true,
         [&](lxSFFDialog&) {
             // The prefix is the selection, then C and the column, -R and the row, and a dash,
             // with two digits for each number: MS12 at column 12, row 5 gives MS12C12-R05-. The
             // client name adds the date as day, month, year and then the time.
             EXPECT_EQ(LXLoadNarrow(app.m_fileSettings.msPrefix), "MS12C12-R05-");
             EXPECT_EQ(LXLoadNarrow(app.m_fileSettings.clientName), "MS12C12-R05-D09122026-T100000");
             EXPECT_EQ(LXLoadNarrow(app.m_fileSettings.flats.m_importSelection), "MS12");
         }},
        {"an imported Fg000 selection", 0,
         [] {
             Stage([](LXfileSettings& s) {
                 s.clientNameSource = 2;
                 // The staged tile is column 4, row 2, yet the prefix ends in C00-R00-: for this
                 // selection the numbers do not come from the current tile.
                 s.tileColumn = 4;
                 s.tileRow = 2;
             });
         },
         [](lxSFFDialog& d) { d.m_importSelection = "Fg000-"; }, true,
         [&](lxSFFDialog&) { EXPECT_EQ(LXLoadNarrow(app.m_fileSettings.msPrefix), "Fg000-C00-R00-"); }},
        {"prefix leaf_LXC loads as the output name", 0, nullptr,
         [](lxSFFDialog& d) {
             // Init has already loaded the calibrate block without a prefix, so it is loaded again
             // for the new one to count. The prefix ends in _LXC already, and the ending is not
             // added twice. No store runs here; loading itself writes the name to the settings.
             d.m_filePrefix = "leaf_LXC";
             d.LoadCalibrateSettings();
             EXPECT_EQ(d.m_outputColorFile, "leaf_LXC");
         },
         false, [&](lxSFFDialog&) { EXPECT_EQ(LXLoadNarrow(app.m_calibrateSettings.m_outputColorFile), "leaf_LXC"); }},
        {"no prefix: untitled_LXC", 0, nullptr, nullptr, false,
         [&](lxSFFDialog& d) {
             EXPECT_EQ(d.m_outputColorFile, "untitled_LXC");
             EXPECT_EQ(LXLoadNarrow(app.m_calibrateSettings.m_outputColorFile), "untitled_LXC");
         }},
        {"typed output name plate", 0, nullptr,
         [](lxSFFDialog& d) {
             // With the file prefix switched off the typed name is used, and _LXC is added to it
             // on the way to the settings.
             d.m_useFilePrefix = 0;
             d.m_outputColorFile = "plate";
         },
         true, [&](lxSFFDialog&) { EXPECT_EQ(LXLoadNarrow(app.m_calibrateSettings.m_outputColorFile), "plate_LXC"); }},
        {"wavelength count 20: entries 20-63 stored as 0", 0, nullptr,
         [](lxSFFDialog& d) {
             // The flags are all set to 1, so zeros from entry 20 on show that the store applied
             // the count. Entry 19 is the last to keep its 1.
             d.m_wavelengthCount = 20;
             for (auto& flag : d.m_wavelengthFlags)
                 flag = 1;
         },
         true,
         [&](lxSFFDialog&) {
             for (int i = 0; i < 64; ++i)
                 EXPECT_EQ(LXField(app.m_calibrateSettings.bandSelection[i]), i < 20 ? 1 : 0) << "entry " << i;
         }},
        {"mode 2: only the calibrate block and targetCapture", 2,
         [&] {
             Stage([](LXfileSettings& s) { s.targetCapture = 1; });
             fileBefore = fileBytes();
         },
         [](lxSFFDialog& d) {
             // The folder and file name belong to the file settings, which must stay as they were
             // in mode 2. The chart name below belongs to the calibrate block and must get
             // through.
             d.m_captureFolderBase = "/elsewhere/";
             d.m_fileName = "changed";
             d.m_colorCalibrationFile = "chart.txt";
         },
         true,
         [&](lxSFFDialog&) {
             LXfileSettings expected;
             std::memcpy(&expected, fileBefore.data(), sizeof expected);
             // The target capture switch stays on, so a new start time is taken; nothing else.
             expected.targetFolderTime = static_cast<std::int32_t>(kDec9th2026);
             EXPECT_EQ(std::memcmp(&expected, &app.m_fileSettings, sizeof expected), 0);
             EXPECT_EQ(LXLoadNarrow(app.m_calibrateSettings.m_colorCalibrationFile), "chart.txt");
         }},
    };
    for (int edition : {1, 2}) {
        for (const TransferCase& c : cases) {
            SCOPED_TRACE(wxString::Format("%s, edition %d", c.name, edition).ToStdString());
            // The application object is shared by all runs, so the defaults go in before the
            // stage. The edit waits until after Init, which would load over it.
            SetEdition(edition);
            LXAppPrefs::FillFixedDefaults(app, app);
            app.SetPrefsDefaults();
            if (c.stage)
                c.stage();
            lxSFFDialog dialog(nullptr, "Setup Files + Folders", c.mode, 0);
            ASSERT_TRUE(dialog.Init());
            if (c.edit)
                c.edit(dialog);
            if (c.store) {
                // Mode 0 stores the file settings and then the calibrate block; in mode 2 the
                // calibrate store runs alone.
                if (c.mode == 0)
                    dialog.StoreFileSettings();
                dialog.StoreCalibrateSettings();
            }
            c.check(dialog);
        }
    }
}

// Reflectance is kept as hundredths: every two-decimal value from 1.00 to 99.00 comes back as it
// was typed. (Truncating value x 100 lost a hundredth on 570 of them, 1.13 among them.)
TEST_F(SffTest, EveryTwoDecimalReflectanceRoundTrips)
{
    LXApp& app = wxGetApp();
    lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
    ASSERT_TRUE(dialog.Init());
    // Each store also rewrites the IPTC sets file; a sets folder that does not exist makes that
    // step fail at once (its message is recorded), so ten thousand stores stay quick.
    app.m_setsEnv.folder = TempPath("no-such-folder");
    int wrong = 0;
    // Runs through 9801 values and counts the misses, so a failure is reported once. Each value is
    // built as text from whole numbers, 113 giving "1.13", and std::stod turns it into the double
    // nearest to that text, with no arithmetic that could shift it.
    for (int hundredths = 100; hundredths <= 9900; ++hundredths) {
        dialog.m_reflectance = std::stod(wxString::Format("%d.%02d", hundredths / 100, hundredths % 100).ToStdString());
        dialog.StoreFileSettings();
        if (app.m_fileSettings.flats.m_reflectancePercent != hundredths)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    // Emptied so that the store below no longer works with the missing folder.
    app.m_setsEnv.folder.clear();
    // And typed into the field, 1.13 reaches the settings as 113.
    Type(dialog.m_tabs->m_reflectanceText, "1.13");
    dialog.StoreFileSettings();
    EXPECT_EQ(LXField(app.m_fileSettings.flats.m_reflectancePercent), 113);
}

// A base folder of another system ("C:\Shots\") or an empty one loads as the pictures root;
// the data folder stands in for the built-in "C:\" until the settings are loaded.
TEST_F(SffTest, ForeignAndEmptyBasesLoadAsThePicturesRoot)
{
    LXApp& app = wxGetApp();
    wxString root = app.m_picturesRoot;
    EnsureTrailingBackslash(root);
    {
        // Init is not called, so these are the values the constructor gives, before any settings
        // are loaded.
        lxSFFDialog fresh(nullptr, "Setup Files + Folders", 0, 0);
        EXPECT_EQ(fresh.m_captureFolderBase, app.m_dataFolder);
        EXPECT_EQ(fresh.m_targetFolder, app.m_dataFolder);
    }
    Stage([](LXfileSettings& s) {
        // The four bases differ in what is wrong with them: a drive path, an empty name, a
        // relative path and, in the calibrate block, a drive path with no trailing backslash. All
        // must load as the same root.
        LXStoreNarrow(s.captureBase, "C:\\Shots\\");
        std::memset(s.flats.flatsBase, 0, sizeof s.flats.flatsBase);
        LXStoreNarrow(s.processedBase, "relative/folder");
    });
    StageCalibrate([](LXcalibrateSettings& c) { LXStoreNarrow(c.targetBase, "D:\\Targets"); });
    lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
    ASSERT_TRUE(dialog.Init());
    EXPECT_EQ(dialog.m_captureFolderBase, root);
    EXPECT_EQ(dialog.m_flatsFolderBase, root);
    EXPECT_EQ(dialog.m_processedFolderBase, root);
    EXPECT_EQ(dialog.m_targetFolderBase, root);
    EXPECT_EQ(dialog.m_tabs->m_captureFolderText->GetValue(), root);
    // Nothing named "C:\Shots\" was made in the working folder.
    EXPECT_FALSE(wxDirExists("C:\\Shots\\"));
    // Where a backslash is an ordinary character in file names, a folder with this literal name
    // could turn up in the working folder, so the full path is tried too.
    EXPECT_FALSE(wxDirExists(wxGetCwd() + "/C:\\Shots\\"));
}
