// The "Calibrate + Multispectral" page: what each mode and opener shows, the target group, the
// output name and format rules, the white-set file choice, and the three lists (files of the
// colour-calibration and white-balance folders, bands of the N-shot chain or of the open
// pictures).

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include <wx/checklst.h>
#include <wx/stattext.h>

#include "SffTestSupport.h"
#include "common/LXRawFixtures.h"
#include "common/LXRealMenu.h"
#include "engine/app/LXApp_WUtils.h"
#include "formats/files/LXFile.h"
#include "engine/nshot/NShotRecords.h"
#include "ground/platform/LXUserDialogs.h"
#include "ground/records/LXPictureRecords.h"
#include "engine/capture/LXCameraGlue.h"
#include "ground/platform/LXZpdevSim.h"

namespace {

// Makes a file or empties an existing one, then writes two bytes. The temporary stream is closed
// at the end of the statement, so the file is complete when a dialog lists the folder. The tests
// depend on the names, not on the content.
void WriteFile(const wxString& path)
{
    std::ofstream(std::string(path.utf8_str())) << "x\n";
}

// Path of the white-balance folder below the colour-calibration folder, put together from the
// current settings at each call. It ends in a separator, so a file name can be appended directly.
wxString WhiteFolder()
{
    const LXApp& app = wxGetApp();
    // A copy, because EnsureTrailingBackslash changes its argument and the setting itself must
    // stay as it is.
    wxString folder = app.m_colorCalFolder;
    EnsureTrailingBackslash(folder);
    folder += app.m_whiteBalanceFolderName;
    EnsureTrailingBackslash(folder);
    return folder;
}

// The texts of a list in the order shown, so that one comparison covers content, order and count.
std::vector<wxString> Items(wxCheckListBox* list)
{
    std::vector<wxString> items;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        items.push_back(list->GetString(i));
    return items;
}

// Records the message boxes shown while it lives.
class Messages {
public:
    Messages()
    {
        // Each request is noted and answered with OK at once, so no box waits for a user. The sink
        // holds a pointer to this object, which is why the destructor has to put the former one
        // back.
        m_before = LXSetDialogSink([this](const LXDialogRequest& r) {
            m_shown.push_back(r);
            LXDialogAnswer a;
            a.button = wxOK;
            return a;
        });
    }
    ~Messages() { LXSetDialogSink(m_before); }
    // The requests in the order they came, with caption and text for the tests to check.
    std::vector<LXDialogRequest> m_shown;

private:
    // The sink that was in place before; nested recorders unwind correctly as long as the inner
    // one goes first.
    LXDialogSink m_before;
};

// Open pictures of a band set: a small DNG written by the program's own writer with the
// picture's model, lighting and flattened name, listed as an opened file is, its header read
// back from the file. (A 1600 x 1200 sensor binned 8 x 8: the reader names the pictures of
// sensors below 850 x 850 by their fixed model instead.)
LXpicture* OpenPicture(const wxString& folder, const wxString& name, const wxString& model = wxString(),
                       const wxString& lighting = wxString(), const wxString& flattened = wxString())
{
    const wxString path = folder + "/" + name;
    // An even picture, every sample 500: the tests need the header, not the image.
    LXRawFixture raw(200, 150, std::vector<std::uint16_t>(200 * 150, 500));
    raw.header.m_params->siCameraHbin = 8;
    raw.header.m_params->siCameraVbin = 8;
    // The texts must be in the header before Write, because the listed picture gets its header
    // from the file and not from this record.
    LXStoreNarrow(raw.header.m_model, model);
    LXStoreNarrow(raw.header.m_exif.m_exifSpectralLighting, lighting);
    LXStoreNarrow(raw.header.m_fileSettings.flats.flattenedFileName, flattened);
    EXPECT_EQ(raw.Write(path), LXFE_OK) << path;
    LXKeepTestFile(path, "band_" + name);
    LXpicture* p = wxGetApp().NewPicture();
    // A function that returns a value cannot use the ASSERT macros, so the failure is added by
    // hand and null is returned.
    if (p == nullptr) {
        ADD_FAILURE() << "no picture list";
        return nullptr;
    }
    EXPECT_TRUE(LXNamePicture(*p, path));
    EXPECT_EQ(ReadHeaderOnly(p, &p->m_header), LXFE_OK) << path;
    return p;
}

// Fixture that lends each test a set of empty N-shot tables, an existing colour-calibration folder
// and a picture list. The tables belong to the program object, which outlives the test, so they
// are copied first and put back afterwards.
class SffCalibrateTest : public SffTest {
protected:
    void SetUp() override
    {
        SffTest::SetUp();
        LXApp& app = wxGetApp();
        m_tables = std::make_unique<NShotTable[]>(kNShotTableCount);
        std::copy(app.m_nshotTables, app.m_nshotTables + kNShotTableCount, m_tables.get());
        // Filled as bytes over the whole array, so every flag, number and name in the tables
        // starts at zero whatever its type.
        std::fill(reinterpret_cast<char*>(app.m_nshotTables),
                  reinterpret_cast<char*>(app.m_nshotTables + kNShotTableCount), 0);
        // The tests write their files straight into this folder and do not create it themselves.
        ASSERT_TRUE(MakeDirectories(app.m_colorCalFolder));
        // OpenPicture needs a list for its new entries; one that already exists is kept.
        if (!app.m_pictures)
            app.CreatePictureList();
    }
    void TearDown() override
    {
        LXApp& app = wxGetApp();
        // Pictures and tables are put right before the base class takes down what it set up, in
        // the reverse order of SetUp.
        app.CloseAllPictures();
        std::copy(m_tables.get(), m_tables.get() + kNShotTableCount, app.m_nshotTables);
        SffTest::TearDown();
    }
    // The program's tables as they were before the test, held from SetUp to TearDown.
    std::unique_ptr<NShotTable[]> m_tables;
};

}  // namespace

// The target group belongs to the set-up alone. The colour folder can be chosen only when develop
// is opened from the menu; in the other two cases a label stands in its place.
TEST_F(SffCalibrateTest, WhatEachModeAndOpenerShows)
{
    struct Case {
        const char* name;
        int mode, eventValue;
        // Whether the target group and the colour folder's controls are expected to be visible.
        bool target, colourFolder;
    };
    const Case cases[] = {
        {"set-up", 0, 0, true, false},
        {"develop from the menu", 2, 0, false, true},
        {"develop after a run", 2, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageCalibrate([&](LXcalibrateSettings& s) { LXStoreNarrow(s.m_outputFolder, m_root + "/colour/"); });
        lxSFFDialog d(nullptr, "Files", c.mode, c.eventValue);
        // The pages are looked at only after Init has succeeded, since m_tabs is used without a
        // further check.
        ASSERT_TRUE(d.Init());
        lxSFFTabs& t = *d.m_tabs;
        // Develop opens straight on the calibrate page, index 2, while the set-up starts on its
        // first page.
        EXPECT_EQ(t.GetSelection(), c.mode == 2 ? 2 : 0);
        // The casts give the braced list one element type; without them the loop could not deduce
        // it from the different control classes.
        for (wxWindow* w : {static_cast<wxWindow*>(t.m_targetBox), static_cast<wxWindow*>(t.m_captureTargets),
                            static_cast<wxWindow*>(t.m_targetFolderText), static_cast<wxWindow*>(t.m_targetPicker),
                            static_cast<wxWindow*>(t.m_targetAuto)})
            EXPECT_EQ(w->IsShown(), c.target) << w->GetId();
        EXPECT_EQ(t.m_colorFolderText->IsShown(), c.colourFolder);
        EXPECT_EQ(t.m_colorFolderPicker->IsShown(), c.colourFolder);
        // The label and the folder field exclude each other, so exactly one of them is visible.
        EXPECT_EQ(t.m_pictureFolderUsed->IsShown(), !c.colourFolder);
        EXPECT_EQ(t.m_pictureFolderUsed->GetLabel(), " (Picture Folder Used) ");
        if (c.colourFolder) {
            EXPECT_EQ(t.m_colorFolderText->GetValue(), m_root + "/colour/");
        }
        EXPECT_TRUE(t.m_multispectralBox->IsShown());
        EXPECT_TRUE(t.m_wavelengths->IsShown());
        if (c.mode == 2) {
            EXPECT_EQ(t.m_captureFolderText->GetValue(), d.m_workingFolder);
        }
    }
}

// Each case starts from the defaults, prepares settings, works the controls of an open dialog,
// closes it with OK or Cancel, and then checks what the program holds.
TEST_F(SffCalibrateTest, ControlsAndWhatOkStores)
{
    LXApp& app = wxGetApp();
    struct Case {
        const char* name;
        int mode;
        // Runs before the dialog is made, so that Init sees the prepared settings; null keeps the
        // defaults.
        std::function<void()> stage;
        std::function<void(lxSFFDialog&)> act;
        int end;  // 1 OK, 2 Cancel
        // Runs after the dialog has closed and receives the program's settings, not the dialog's
        // copies; null means there is nothing to check.
        std::function<void(const LXcalibrateSettings&)> after;
    };
    // On the output name: a name without _LXC gets it at the end, "vase" becoming "vase_LXC",
    // while "vase_LXC_b" already holds it and is left alone.
    const Case cases[] = {
        {"Capture Targets switches Capture Flats off and fixes the levels", 0, nullptr,
         [](lxSFFDialog& d) {
             lxSFFTabs& t = *d.m_tabs;
             EXPECT_FALSE(t.m_targetLevels[0]->IsShown());
             EXPECT_EQ(t.m_targetFolderText->GetValue(), d.m_targetFolder);
             // Flats are ticked first so that ticking the targets has something to switch off.
             Tick(t.m_captureFlats, true);
             Tick(t.m_captureTargets, true);
             EXPECT_EQ(d.m_captureFlats, 0);
             EXPECT_FALSE(t.m_captureFlats->GetValue());
             EXPECT_TRUE(t.m_targetAuto->GetValue());
             EXPECT_FALSE(t.m_targetAuto->IsEnabled());
             EXPECT_EQ(Items(t.m_targetLevels[0]), std::vector<wxString>{"Target"});
             EXPECT_EQ(Items(t.m_targetLevels[1]), std::vector<wxString>{"Raw"});
             EXPECT_TRUE(t.m_targetLevels[0]->IsShown());
             EXPECT_FALSE(t.m_targetLevels[2]->IsShown());
             // While targets are captured the field shows the base folder; before that it showed
             // m_targetFolder.
             EXPECT_EQ(t.m_targetFolderText->GetValue(), d.m_targetFolderBase);
         },
         1,
         [&](const LXcalibrateSettings& c) {
             EXPECT_EQ(app.m_fileSettings.targetCapture, 1);
             EXPECT_EQ(app.m_fileSettings.flatsCapture, 0);
             EXPECT_EQ(c.targetAuto, 1);
             // The two visible levels are stored as 8 and 3, and the hidden third one as 0.
             EXPECT_EQ(c.targetParts[0], 8);
             EXPECT_EQ(c.targetParts[1], 3);
             EXPECT_EQ(c.targetParts[2], 0);
         }},
        {"16-bit forces Tif and keeps it; Jpg then stores quality 10", 0,
         [] { StageCalibrate([](LXcalibrateSettings& s) { s.m_outputJpegQuality = 5; }); },
         [](lxSFFDialog& d) {
             lxSFFTabs& t = *d.m_tabs;
             EXPECT_EQ(t.m_outputFormat->GetStringSelection(), "Jpg");
             EXPECT_EQ(t.m_outputQuality->GetStringSelection(), "5");
             EXPECT_TRUE(t.m_outputQuality->IsEnabled());
             Tick(t.m_multispectral16Bit, true);
             EXPECT_EQ(t.m_outputFormat->GetStringSelection(), "Tif");
             EXPECT_FALSE(t.m_outputQuality->IsEnabled());
             // A quality of 0 is how Tif is recorded, so choosing 16-bit also loses the 5 that was
             // stored.
             EXPECT_EQ(d.m_outputJpegQuality, 0);
             Tick(t.m_multispectral16Bit, false);
             // Leaving 16-bit does not bring Jpg back; the user has to pick it again.
             EXPECT_EQ(t.m_outputFormat->GetStringSelection(), "Tif");
             EXPECT_FALSE(t.m_outputQuality->IsEnabled());
             Pick(t.m_outputFormat, "Jpg");
             // The old 5 was replaced by 0 when Tif was forced, so Jpg starts again at 10.
             EXPECT_EQ(t.m_outputQuality->GetStringSelection(), "10");
             Pick(t.m_outputColorSpace, "Adobe RGB");
         },
         1,
         [](const LXcalibrateSettings& c) {
             EXPECT_EQ(c.m_outputJpegQuality, 10);
             EXPECT_EQ(c.m_multispectral16Bit, 0);
             EXPECT_EQ(c.m_outputColorSpace, 2);
         }},
        {"a stored quality of 0 shows Tif with the quality disabled", 0,
         [] { StageCalibrate([](LXcalibrateSettings& s) { s.m_outputJpegQuality = 0; }); },
         [](lxSFFDialog& d) {
             EXPECT_EQ(d.m_tabs->m_outputFormat->GetStringSelection(), "Tif");
             EXPECT_FALSE(d.m_tabs->m_outputQuality->IsEnabled());
         },
         2, nullptr},
        {"file prefix on: the field says so and OK stores the prefix", 2,
         [] { StageCalibrate([](LXcalibrateSettings& s) { s.m_useFilePrefix = 0; }); },
         [](lxSFFDialog& d) {
             lxSFFTabs& t = *d.m_tabs;
             // Typed first, to show that the prefix setting replaces a name the user has already
             // entered.
             Type(t.m_outputFileText, "typed");
             Tick(t.m_useFilePrefix, true);
             EXPECT_EQ(t.m_outputFileText->GetValue(), "(Use File Prefix)");
         },
         1,
         [](const LXcalibrateSettings& c) {
             // No picture is open in this case, so the prefix is "untitled", and _LXC is added as
             // for a typed name.
             EXPECT_EQ(LXLoadNarrow(c.m_outputColorFile), "untitled_LXC");
             EXPECT_EQ(c.m_useFilePrefix, 1);
         }},
        {"a typed name holding _LXC is stored as typed", 2, nullptr,
         [](lxSFFDialog& d) { Type(d.m_tabs->m_outputFileText, "vase_LXC_b"); }, 1,
         [](const LXcalibrateSettings& c) { EXPECT_EQ(LXLoadNarrow(c.m_outputColorFile), "vase_LXC_b"); }},
        {"any other typed name gets _LXC", 2, nullptr, [](lxSFFDialog& d) { Type(d.m_tabs->m_outputFileText, "vase"); },
         1, [](const LXcalibrateSettings& c) { EXPECT_EQ(LXLoadNarrow(c.m_outputColorFile), "vase_LXC"); }},
        {"switches and band checks are stored on OK", 2,
         [&] {
             // Three pictures make three list items, so index 2 is the last real one and index 63
             // lies far beyond the list.
             for (const char* name : {"vase_001.dng", "vase_002.dng", "vase_003.dng"})
                 OpenPicture(m_root, name);
             StageCalibrate([](LXcalibrateSettings& s) {
                 // One stored tick on an existing item and one past the end: the first must
                 // survive OK and the second must be cleared.
                 s.bandSelection[0] = 1;
                 s.bandSelection[63] = 1;
             });
         },
         [](lxSFFDialog& d) {
             lxSFFTabs& t = *d.m_tabs;
             Tick(t.m_developOnCapture, true);
             Tick(t.m_multispectralDisplay, true);
             ASSERT_GE(t.m_wavelengths->GetCount(), 3u);
             t.m_wavelengths->Check(2, true);
             // Check changes the box without sending an event, so the event with the item's index
             // is sent by hand; the dialog's flag follows from it.
             wxCommandEvent e(wxEVT_CHECKLISTBOX, LXSFFId::kWavelengths);
             e.SetInt(2);
             e.SetEventObject(t.m_wavelengths);
             t.m_wavelengths->ProcessWindowEvent(e);
             EXPECT_EQ(d.m_wavelengthFlags[2], 1);
         },
         1,
         [&](const LXcalibrateSettings& c) {
             EXPECT_EQ(c.m_developOnCapture, 1);
             EXPECT_EQ(app.m_multispectralDisplay, 1);
             EXPECT_EQ(LXField(c.bandSelection[0]), 1);
             EXPECT_EQ(LXField(c.bandSelection[2]), 1);
             // Beyond the list's items nothing is kept.
             EXPECT_EQ(LXField(c.bandSelection[63]), 0);
         }},
        {"Cancel stores nothing", 2, nullptr,
         [](lxSFFDialog& d) {
             // Both a switch and a text are changed, so the check covers two kinds of control that
             // Cancel has to discard.
             Tick(d.m_tabs->m_developOnCapture, true);
             Type(d.m_tabs->m_outputFileText, "other");
         },
         2,
         [](const LXcalibrateSettings& c) {
             EXPECT_EQ(c.m_developOnCapture, 0);
             EXPECT_EQ(LXLoadNarrow(c.m_outputColorFile), "untitled_LXC");
         }},
        {"an empty typed name is refused with a message", 2, nullptr,
         [](lxSFFDialog& d) { Type(d.m_tabs->m_outputFileText, "  "); }, 1,
         [](const LXcalibrateSettings& c) { EXPECT_EQ(LXLoadNarrow(c.m_outputColorFile), "untitled_LXC"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have stored its settings with OK, so the defaults are put back
        // before each one.
        LXAppPrefs::FillFixedDefaults(app, app);
        app.SetPrefsDefaults();
        if (c.stage)
            c.stage();
        // The expected refusal is recognised by the case's name: a new case that should be refused
        // needs the word "refused" in it, and no other case may use it.
        const bool refused = std::string(c.name).find("refused") != std::string::npos;
        // In place before the dialog is made, so boxes shown during Init are recorded too.
        Messages messages;
        lxSFFDialog d(nullptr, "Files", c.mode, 0);
        ASSERT_TRUE(d.Init());
        const int result = RunModal(d, [&] {
            c.act(d);
            Click(c.end == 1 ? d.m_okButton : d.m_cancelButton);
        });
        if (refused) {
            // The OK click must leave the dialog open, so that the user can correct the name after
            // the message.
            EXPECT_EQ(result, kStillOpen);
            ASSERT_EQ(messages.m_shown.size(), 1u);
            EXPECT_TRUE(messages.m_shown[0].text.Contains("output color file"));
        } else {
            // OK ends with 5102 in develop mode and with 10083 in the set-up.
            EXPECT_EQ(result, c.end == 2 ? wxID_CANCEL : c.mode == 2 ? 5102 : 10083);
        }
        if (c.after)
            c.after(app.m_calibrateSettings);
        // Pictures left open would give the next case bands and a file prefix it does not expect.
        app.CloseAllPictures();
    }
}

// Takes the white-balance choice through its states: no serial, a serial without files, files to
// choose from, and a folder that cannot exist. The blocks share one folder on disk, so their order
// matters.
TEST_F(SffCalibrateTest, WhiteSetFilesAndTheirFolder)
{
    LXApp& app = wxGetApp();
    // No serial known and no white-set files: White Balance keeps its stored value.
    {
        StageCalibrate([](LXcalibrateSettings& s) { s.m_whiteBalance = 1; });
        lxSFFDialog d(nullptr, "Files", 0, 0);
        ASSERT_TRUE(d.Init());
        // The fixture's own set-up makes only the folder above; this one has to be there once Init
        // has run.
        EXPECT_TRUE(FolderExists(WhiteFolder()));
        EXPECT_EQ(d.m_whiteBalanceFolder, WhiteFolder());
        EXPECT_TRUE(d.m_tabs->m_whiteBalance->GetValue());
        EXPECT_TRUE(d.m_tabs->m_whiteBalance->IsEnabled());
        EXPECT_EQ(d.m_tabs->m_whiteBalanceFile->GetCount(), 0u);
        EXPECT_FALSE(d.m_tabs->m_whiteBalanceFolderText->IsEnabled());
    }
    // A serial from the pictures and no white-set files: the disabled item, White Balance off.
    {
        OpenPicture(m_root, "vase_001.dng", "Cam SN:ABCDEFGHIJKLMNOP");
        lxSFFDialog d(nullptr, "Develop", 2, 0);
        ASSERT_TRUE(d.Init());
        // The serial is the text behind "SN:" in the model, cut to 12 characters: of the 16
        // letters, A to L remain.
        EXPECT_EQ(d.m_cameraSerial, "ABCDEFGHIJKL");
        EXPECT_EQ(d.m_whiteBalance, 0);
        EXPECT_FALSE(d.m_tabs->m_whiteBalance->GetValue());
        EXPECT_FALSE(d.m_tabs->m_whiteBalance->IsEnabled());
        // The list holds a hint in place of a file.
        EXPECT_EQ(d.m_tabs->m_whiteBalanceFile->GetStringSelection(),
                  "No files found. Please create file using White Balance.");
        EXPECT_TRUE(d.m_tabs->m_whiteBalanceFolderText->IsEnabled());
        // Closed so that the next block does not take its serial from this picture.
        app.CloseAllPictures();
    }
    // Listed files; a stored name differing in case takes the listed spelling; the exact one wins.
    WriteFile(WhiteFolder() + "b.TXT");
    // Two names that differ only in case need a file system that keeps them apart.
    WriteFile(WhiteFolder() + "B.txt");
    WriteFile(WhiteFolder() + "a.txt");
    // "B.TXT" has no exact match and takes "b.TXT", "B.txt" is found exactly although "b.TXT"
    // would match without regard to case, and a name that is gone falls back to "a.txt".
    for (const auto& [stored, selected] : {std::pair<const char*, const char*>{"B.TXT", "b.TXT"},
                                           {"B.txt", "B.txt"}, {"gone.txt", "a.txt"}}) {
        StageCalibrate([&](LXcalibrateSettings& s) {
            s.m_whiteBalance = 1;
            LXStoreNarrow(s.whiteBalanceFile, stored);
        });
        lxSFFDialog d(nullptr, "Files", 0, 0);
        ASSERT_TRUE(d.Init());
        EXPECT_EQ(d.m_tabs->m_whiteBalanceFile->GetStringSelection(), selected) << stored;
        EXPECT_EQ(d.m_whiteBalanceFile, selected);
        EXPECT_TRUE(d.m_tabs->m_whiteBalanceFile->IsEnabled());
    }
    // A white-balance folder that cannot be made (a file holds its name) is named in a message.
    std::filesystem::remove_all(std::string(WhiteFolder().utf8_str()));
    wxString blocked = WhiteFolder();
    // WhiteFolder ends in a separator, which has to go before the path can name a file.
    blocked.RemoveLast();
    WriteFile(blocked);
    Messages messages;
    lxSFFDialog d(nullptr, "Files", 0, 0);
    // Init still succeeds: the missing folder costs a message and leaves the file list empty, but
    // the dialog can be used.
    ASSERT_TRUE(d.Init());
    ASSERT_EQ(messages.m_shown.size(), 1u);
    EXPECT_EQ(messages.m_shown[0].caption, "Folder does not exist");
    EXPECT_EQ(messages.m_shown[0].text, WhiteFolder());
    EXPECT_EQ(d.m_tabs->m_whiteBalanceFile->GetCount(), 0u);
}

// Mode 0 with the simulated camera back connected: the serial is the back's own ("SIM0001"),
// read from its working record, and its white-set files are offered.
TEST_F(SffCalibrateTest, TheConnectedBacksSerialInTheSetUp)
{
    Messages messages;  // "Parameter file not found - new file created."
    // The simulator is reset before and after, so the attached back does not reach other tests.
    LXZpSimReset();
    ASSERT_GE(LXZpSimAttach("R746", "SIM0001"), 0);
    // The order counts: the back is attached, opened and its parameters read before the dialog is
    // made, because the serial comes from the working record checked below.
    ASSERT_EQ(zpOpenCamera(), 0);
    zpParamCamera();
    ASSERT_NE(zpCurrentParams(), nullptr);
    // The file name starts with the back's serial, and the stored setting names the same file, so
    // it can be offered and selected.
    WriteFile(WhiteFolder() + "SIM0001_white.txt");
    StageCalibrate([](LXcalibrateSettings& s) {
        s.m_whiteBalance = 1;
        LXStoreNarrow(s.whiteBalanceFile, "SIM0001_white.txt");
    });
    {
        lxSFFDialog d(nullptr, "Files", 0, 0);
        // EXPECT and not ASSERT: a fatal failure would leave the test here and skip closing the
        // camera and resetting the simulator.
        EXPECT_TRUE(d.Init());
        EXPECT_EQ(d.m_cameraSerial, "SIM0001");
        EXPECT_TRUE(d.m_tabs->m_whiteBalanceFolderText->IsEnabled());
        EXPECT_EQ(d.m_tabs->m_whiteBalanceFile->GetStringSelection(), "SIM0001_white.txt");
        EXPECT_TRUE(d.m_tabs->m_whiteBalance->GetValue());
    }
    zpCloseFirewire();
    LXZpSimReset();
}

// A name qualifies by ending in "txt" in either case, even without a dot, as "notestxt" does.
// Names that begin with a dot, other endings, folders and the content of subfolders are left out,
// and the order ignores case.
TEST_F(SffCalibrateTest, ColourCalibrationFilesList)
{
    LXApp& app = wxGetApp();
    wxString folder = app.m_colorCalFolder;
    EnsureTrailingBackslash(folder);
    for (const char* name : {"a.TXT", "B.txt", "notestxt", ".x.txt", "c.dng"})
        WriteFile(folder + name);
    ASSERT_TRUE(MakeDirectories(folder + "sub"));
    WriteFile(folder + "sub/y.txt");
    // A folder whose name looks like a calibration file, to show that only files are listed.
    ASSERT_TRUE(MakeDirectories(folder + "dir.txt"));
    // The stored name is matched without regard to case, and the dialog then carries the spelling
    // on disk: "b.TXT" selects "B.txt".
    for (const auto& [stored, selected] :
         {std::pair<const char*, const char*>{"b.TXT", "B.txt"}, {"notestxt", "notestxt"}, {"", "a.TXT"}}) {
        StageCalibrate([&](LXcalibrateSettings& s) { LXStoreNarrow(s.m_colorCalibrationFile, stored); });
        lxSFFDialog d(nullptr, "Files", 0, 0);
        ASSERT_TRUE(d.Init());
        EXPECT_EQ(::Items(d.m_tabs->m_colorCalibration), (std::vector<wxString>{"a.TXT", "B.txt", "notestxt"}));
        EXPECT_EQ(d.m_tabs->m_colorCalibration->GetStringSelection(), selected);
        EXPECT_EQ(d.m_colorCalibrationFile, selected);
        // Another file is picked and confirmed, to show that OK stores the list's choice over the
        // name prepared above.
        const int result = RunModal(d, [&] {
            Pick(d.m_tabs->m_colorCalibration, "notestxt");
            Click(d.m_okButton);
        });
        EXPECT_EQ(result, 10083);
        EXPECT_EQ(LXLoadNarrow(app.m_calibrateSettings.m_colorCalibrationFile), "notestxt");
    }
}

// The band list of the set-up is made by walking the tables from the current one along nextTable
// and taking the enabled shots of each, numbered through without gaps.
TEST_F(SffCalibrateTest, BandsOfTheNShotChain)
{
    LXApp& app = wxGetApp();
    const auto light = [&](int table, int k, const char* name) {
        // A flat light index is split into rows of 32: 40 is entry 8 of row 1, and 383 is entry 31
        // of row 11.
        LXStoreNarrow(app.m_nshotTables[table].channel[k / 32][k % 32].name, name);
    };
    const auto shot = [&](int table, int j, int lightIndex) {
        // A shot counts once it is enabled, and its first colour entry holds the index of the
        // light that names the band.
        app.m_nshotTables[table].shotEnabled[j] = 1;
        app.m_nshotTables[table].shotLight[j].colorSelect[0] = static_cast<std::int16_t>(lightIndex);
    };
    struct Case {
        const char* name;
        std::function<void()> stage;
        // The expected lines; an empty text stands for a numbered line with empty parentheses and
        // is filled in by the loop below.
        std::vector<wxString> items;
    };
    const Case cases[] = {
        {"a chain of 3 and 2 shots",
         [&] {
             app.m_nshotTables[4].isCurrent = 1;
             // The enabled shots 0, 5 and 19 leave gaps, yet the list numbers them 1, 2 and 3.
             shot(4, 0, 0);
             shot(4, 5, 40);
             shot(4, 19, 383);
             light(4, 0, "UV365");
             light(4, 40, "Blue450");
             light(4, 383, "IR940");
             // Table numbers in nextTable count from 1, so 8 leads to index 7, where the next two
             // shots are set.
             app.m_nshotTables[4].nextTable = 8;
             shot(7, 2, 1);
             shot(7, 3, 2);
             light(7, 1, "Green");
             light(7, 2, "Red");
         },
         {"   1     (UV365)", "   2     (Blue450)", "   3     (IR940)", "   4     (Green)", "   5     (Red)"}},
        {"no active table uses the last one",
         [&] {
             // No table is marked as current here, so the walk falls back to index 25, the last
             // table.
             shot(25, 0, 0);
             light(25, 0, "White");
         },
         {"   1     (White)"}},
        {"a next number outside the tables ends the walk",
         [&] {
             app.m_nshotTables[0].isCurrent = 1;
             shot(0, 0, 0);
             // 40 is beyond the last table, so the list ends after the one shot of table 0.
             app.m_nshotTables[0].nextTable = 40;
         },
         {"   1     ()"}},
        {"a chain that loops ends after every table once",
         [&] {
             app.m_nshotTables[0].isCurrent = 1;
             shot(0, 0, 0);
             // The number 1 leads back to index 0, the same table. The walk stops after as many
             // steps as there are tables, so this single shot appears 26 times.
             app.m_nshotTables[0].nextTable = 1;
         },
         std::vector<wxString>(26, wxString())},
        {"a light index outside the entries gives empty parentheses",
         [&] {
             app.m_nshotTables[2].isCurrent = 1;
             // One index below the entries and one above them; both shots keep their line but get
             // no name.
             shot(2, 0, -1);
             shot(2, 1, 500);
             // Entry 0 has a name, so a bad index that was quietly turned into 0 would show up as
             // "never" in the list.
             light(2, 0, "never");
         },
         {"   1     ()", "   2     ()"}},
        {"no used shots give an empty list", [] {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases set only the fields they need, so the tables are emptied before each one.
        std::fill(reinterpret_cast<char*>(app.m_nshotTables),
                  reinterpret_cast<char*>(app.m_nshotTables + kNShotTableCount), 0);
        c.stage();
        lxSFFDialog d(nullptr, "Files", 0, 0);
        ASSERT_TRUE(d.Init());
        std::vector<wxString> expected = c.items;
        for (size_t i = 0; i < expected.size(); ++i)
            if (expected[i].empty())
                expected[i] = wxString::Format("%4d     ()", static_cast<int>(i + 1));
        // Compared as whole lines, so the padding of the number is part of the check as well.
        EXPECT_EQ(Items(d.m_tabs->m_wavelengths), expected);
        EXPECT_EQ(d.m_wavelengthCount, static_cast<int>(expected.size()));
        // No camera is attached here.
        EXPECT_EQ(d.m_cameraSerial, "");
    }
}

// The number behind the underscore puts a picture on its line. Numbers 000 and 065 and a name
// without a number get no line, the later of two pictures with number 005 wins, and the unused 3
// stays as a bare line because the list runs up to the highest band.
TEST_F(SffCalibrateTest, BandsOfTheOpenPictures)
{
    LXApp& app = wxGetApp();
    OpenPicture(m_root, "vase+uv_001.dng", "Back SN:SIM0001", "UV 365nm, 20 mW", "vase_001_F.tif");
    OpenPicture(m_root, "vase+uv_002.dng", "Back SN:OTHER", "Blue 450nm", "vase_002_F.tif");
    OpenPicture(m_root, "vase+uv_004.dng", "", "");
    OpenPicture(m_root, "first_005.dng", "", "Green");
    OpenPicture(m_root, "second_005.dng", "", "Red");
    OpenPicture(m_root, "vase_000.dng");
    OpenPicture(m_root, "vase_065.dng");
    OpenPicture(m_root, "notes.dng");
    // Index 2 is band 3, the one without a picture, so the two openers give opposite results for
    // every line.
    app.m_calibrateSettings.bandSelection[2] = 1;
    app.m_lastCalibrateSettings = app.m_calibrateSettings;
    for (int eventValue : {0, 1}) {
        SCOPED_TRACE(eventValue);
        lxSFFDialog d(nullptr, "Develop", 2, eventValue);
        ASSERT_TRUE(d.Init());
        // After a run the flattened file's name is shown where a picture has one. Pictures 004 and
        // 005 have none and show their own name both times.
        const wxString one = eventValue == 1 ? "vase_001_F.tif" : "vase+uv_001";
        const wxString two = eventValue == 1 ? "vase_002_F.tif" : "vase+uv_002";
        // Only the part of the lighting text before the comma is used: "UV 365nm, 20 mW" becomes
        // "UV 365nm".
        EXPECT_EQ(Items(d.m_tabs->m_wavelengths),
                  (std::vector<wxString>{"001       " + one + "   UV 365nm)", "002       " + two + "   Blue 450nm)",
                                         "   3", "004       vase+uv_004   ", "005       second_005   Red)"}));
        EXPECT_EQ(d.m_wavelengthCount, 5);
        // By hand the stored ticks stand; opened by a run's develop on capture the run's bands,
        // those a picture carries, come ticked (band 3 has none and cannot be developed).
        for (unsigned band = 0; band < 5; ++band)
            EXPECT_EQ(d.m_tabs->m_wavelengths->IsChecked(band), eventValue == 0 ? band == 2 : band != 2)
                << "band " << band + 1;
        // Two pictures name different serials, and the one from the first picture is taken.
        EXPECT_EQ(d.m_cameraSerial, "SIM0001");
        // The prefix leaves out both the number and the "+uv" part of the file name.
        EXPECT_EQ(d.m_filePrefix, "vase");
        EXPECT_EQ(d.m_tabs->m_outputFileText->GetValue(), "vase_LXC");
    }
}

// The dialog a run's "Multispectral develop on capture" opens, shown and answered with a real
// click on OK: the run's six bands are stored ticked, so that the develop that follows takes them
// (all of them unticked, it said "No images selected - cancelled.").
TEST_F(SffCalibrateTest, ARunsDevelopOnCaptureStoresItsBandsTicked)
{
    LXApp& app = wxGetApp();
    // Six pictures numbered 001 to 006, with no lighting text, so a tick can depend only on the
    // picture being there.
    for (int band = 1; band <= 6; ++band)
        OpenPicture(m_root, wxString::Format("vase_%03d.dng", band), "", "");
    // Cleared as bytes: the flags lie in a packed record, where a reference to one may be misaligned.
    std::memset(app.m_calibrateSettings.bandSelection, 0, sizeof app.m_calibrateSettings.bandSelection);
    // Copied after the flags were cleared, so the previous settings hold no ticks either and the
    // expected ones must come from the dialog itself.
    app.m_lastCalibrateSettings = app.m_calibrateSettings;
    lxSFFDialog d(nullptr, "Develop Multispectral Color", 2, 1);
    ASSERT_TRUE(d.Init());
    const int code = RunModal(d, [&] {
        ASSERT_TRUE(LXRealClick(*d.m_okButton));
        // The click is handled by the event loop, so the handler waits for the dialog to close
        // before it returns.
        ASSERT_TRUE(LXPumpEventsUntil([&] { return !d.IsModal(); }, 20000));
    });
    EXPECT_NE(code, wxID_CANCEL);
    // Two flags past the six bands are checked as well, to show that the ticks end with the list.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(LXField(app.m_calibrateSettings.bandSelection[k]), k < 6 ? 1 : 0) << "band " << k + 1;
}

// Pictures of the tiles page (states and the warning) and of the calibrate page in the set-up
// and in both develop openers, in both editions, kept for a developer to look at.
TEST_F(SffCalibrateTest, ScreenshotsOfTheTilesAndCalibratePages)
{
    LX_REQUIRE_TOOL("import");
    LXApp& app = wxGetApp();
    wxString folder = app.m_colorCalFolder;
    EnsureTrailingBackslash(folder);
    // One file for each of the two file lists, so that neither is pictured empty; the second
    // carries the serial of the develop picture below.
    WriteFile(folder + "Lights.txt");
    WriteFile(WhiteFolder() + "SIM0001_white.txt");
    for (int edition : {1, 2}) {
        SetEdition(edition);
        struct Shot {
            int mode, eventValue, page;
            const char* name;
        };
        // Each entry gives the mode, the opener, the page to show and a name for the picture file.
        for (const Shot& s : {Shot{0, 0, 1, "tiles"}, Shot{0, 0, 2, "calibrate-setup"},
                              Shot{2, 0, 2, "calibrate-menu"}, Shot{2, 1, 2, "calibrate-run"},
                              Shot{2, 0, 1, "tiles-develop"}}) {
            // Pictures, tile states and grid are set anew for every shot, because the previous one
            // may have changed them.
            app.CloseAllPictures();
            std::memset(app.m_tileStates, 0, sizeof app.m_tileStates);  // as bytes: the preferences are packed
            app.m_tileStates[0] = 2;
            app.m_tileStates[20] = 1;
            // A grid of 12 by 4 gives 48 tiles, enough for the tile indexes used here.
            Stage([](LXfileSettings& f) {
                f.tileColumns = 12;
                f.tileRows = 4;
            });
            // The band list has two sources: develop takes it from the open pictures, the set-up
            // from the N-shot tables. Number 003 is left out so that the picture also shows a band
            // without a file.
            if (s.mode == 2) {
                OpenPicture(m_root, "vase_001.dng", "Back SN:SIM0001", "UV 365nm, 20 mW", "vase_001_F.tif");
                OpenPicture(m_root, "vase_002.dng", "", "Blue 450nm");
                OpenPicture(m_root, "vase_004.dng", "", "Red 630nm");
            } else {
                std::fill(reinterpret_cast<char*>(app.m_nshotTables),
                          reinterpret_cast<char*>(app.m_nshotTables + kNShotTableCount), 0);
                app.m_nshotTables[0].isCurrent = 1;
                // Shot j uses light j, so the three names stored below appear in the same order in
                // the list.
                for (int j = 0; j < 3; ++j) {
                    app.m_nshotTables[0].shotEnabled[j] = 1;
                    app.m_nshotTables[0].shotLight[j].colorSelect[0] = static_cast<std::int16_t>(j);
                }
                LXStoreNarrow(app.m_nshotTables[0].channel[0][0].name, "UV365");
                LXStoreNarrow(app.m_nshotTables[0].channel[0][1].name, "Blue450");
                LXStoreNarrow(app.m_nshotTables[0].channel[0][2].name, "Red630");
            }
            lxSFFDialog d(nullptr, s.mode == 0 ? "Setup Files + Folders" : "Develop Multispectral Color", s.mode,
                          s.eventValue);
            ASSERT_TRUE(d.Init());
            d.m_tabs->SetSelection(s.page);
            // Declared outside the handler, since it is filled while the dialog is open and
            // checked after it has closed.
            wxImage shot;
            RunModal(d, [&] {
                // The tile is clicked before the picture is taken, so that the result of the click
                // is visible in it.
                if (s.page == 1 && s.mode == 0)
                    Click(d.m_tabs->m_tiles[18 * 2 + 4]);
                // Mode, page and edition are told apart by the file name, for example
                // "sff-tiles-edition1", so no shot replaces another.
                shot = ShootDialog(d, m_root, wxString::Format("sff-%s-edition%d", s.name, edition));
            });
            ASSERT_TRUE(shot.IsOk());
            // Equal widths show that the picture covers the dialog from side to side.
            EXPECT_EQ(shot.GetWidth(), d.GetSize().x);
        }
    }
}
