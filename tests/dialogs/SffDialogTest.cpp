// The Files and Folders dialog under a real display: its frame, its end codes and what OK makes
// on disk, the opener on the main window, and the rules of the Capture + Develop page worked
// through its controls.

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stattext.h>

#include "SffTestSupport.h"
#include "common/LXTypeKeys.h"
#include "common/LXFileSizeLimit.h"
#include "engine/app/LXApp_WUtils.h"
#include "ui/frame/LXFrame.h"
#include "ground/records/LXPaths.h"
#include "ui/frame/LXHandlerTrace.h"

namespace {

std::string ReadAll(const wxString& path)
{
    std::ifstream in(std::string(path.utf8_str()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

wxString Slash(wxString folder)
{
    EnsureTrailingBackslash(folder);
    return folder;
}

}  // namespace

TEST_F(SffTest, FrameAndPagesByModeAndEdition)
{
    struct Case {
        int mode;
        int edition;
        const char* okLabel;
        int page;
        bool autoToAll;
    };
    const Case cases[] = {
        {0, 1, "OK", 0, false},
        {0, 2, "OK", 0, true},
        {2, 1, "Develop Multispectral", 2, false},
        {2, 2, "Develop Multispectral", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString::Format("mode %d, edition %d", c.mode, c.edition).ToStdString());
        SetEdition(c.edition);
        lxSFFDialog dialog(nullptr, "Setup Files + Folders", c.mode, 0);
        ASSERT_TRUE(dialog.Init());
        // The develop form is shorter by the target group it does not show.
        const int lift = c.mode == 2 ? lxSFFTabs::kDevelopLift : 0;
        EXPECT_EQ(dialog.GetSize(), wxSize(740, 775 - lift));
        EXPECT_EQ(dialog.m_okButton->GetLabel(), c.okLabel);
        EXPECT_EQ(dialog.m_okButton->GetId(), LXSFFId::kOk);
        EXPECT_EQ(dialog.m_cancelButton->GetId(), wxID_CANCEL);
        EXPECT_EQ(dialog.m_panel->GetPosition(), wxPoint(10, 50));
        EXPECT_EQ(dialog.m_panel->GetSize(), wxSize(710, 680 - lift));
        lxSFFTabs& t = *dialog.m_tabs;
        ASSERT_EQ(t.GetPageCount(), 3u);
        EXPECT_EQ(t.GetPageText(0), "Capture + Develop");
        EXPECT_EQ(t.GetPageText(1), "Capture in Tiles");
        EXPECT_EQ(t.GetPageText(2), "Calibrate + Multispectral");
        EXPECT_EQ(t.GetSelection(), c.page);
        EXPECT_FALSE(dialog.m_savingLog->IsShown());
        EXPECT_FALSE(dialog.m_processingLog->IsShown());
        EXPECT_FALSE(t.m_compress->IsShown());
        EXPECT_EQ(t.m_autoToAll->IsShown(), c.autoToAll);
        EXPECT_EQ(t.m_autoToAll->GetLabel(), "Auto to all");
        // In mode 2 the first page shows nothing but "16-bit".
        int shown = 0;
        for (wxWindow* child : t.m_capturePage->GetChildren())
            shown += child->IsShown() ? 1 : 0;
        if (c.mode == 2) {
            EXPECT_EQ(shown, 1);
            EXPECT_TRUE(t.m_processed16Bit->IsShown());
        } else {
            EXPECT_GT(shown, 40);
            EXPECT_TRUE(t.m_captureFolderText->IsShown());
        }
    }
}

TEST_F(SffTest, OkStoresTheFrameSettingsAndCancelNothing)
{
    LXApp& app = wxGetApp();
    app.m_diskSpaceThresholdGB = 25.0;  // no such item: the first is selected
    app.m_diskSpaceWarning = 0;
    std::memset(app.m_tileStates, 0, sizeof app.m_tileStates);  // as bytes: the preferences are packed
    app.m_tileStates[20] = 1;  // row 2, column 3
    app.m_tileStates[40] = 1;  // row 3, column 5
    app.m_tileStates[50] = 2;
    {
        lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
        ASSERT_TRUE(dialog.Init());
        EXPECT_EQ(dialog.m_diskThreshold->GetStringSelection(), "2 GB");
        const int result = RunModal(dialog, [&] {
            dialog.m_diskWarning->SetValue(true);
            Click(dialog.m_cancelButton);
        });
        EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_EQ(LXField(app.m_diskSpaceThresholdGB), 25.0);
        EXPECT_EQ(LXField(app.m_diskSpaceWarning), 0);
        EXPECT_EQ(LXField(app.m_tileStates[40]), 1);
    }
    lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
    ASSERT_TRUE(dialog.Init());
    const int result = RunModal(dialog, [&] {
        Tick(dialog.m_diskWarning, true);
        Click(dialog.m_okButton);
    });
    EXPECT_EQ(result, 10083);
    EXPECT_EQ(LXField(app.m_diskSpaceThresholdGB), 2.0);
    EXPECT_EQ(LXField(app.m_diskSpaceWarning), 1);
    EXPECT_EQ(LXField(app.m_tileStates[20]), 1);
    EXPECT_EQ(LXField(app.m_tileStates[40]), 0);
    EXPECT_EQ(LXField(app.m_tileStates[50]), 2);
}

// OK in mode 0 ends with 10083 and leaves the target, else the flats, else the capture folder
// as the working folder; mode 2 ends with 5102 and leaves the working folder alone.
TEST_F(SffTest, EndCodesAndTheWorkingFolder)
{
    LXApp& app = wxGetApp();
    struct Case {
        const char* name;
        int mode;
        bool flats;
        bool targets;
        int code;
        const char* working;  // under the test root; "" = unchanged
    };
    const Case cases[] = {
        {"capture folder", 0, false, false, 10083, "Shoots/ZPDaily_20261209/"},
        {"flats folder", 0, true, false, 10083, "Studio/Flats/Flats_D20261209-T100000"},
        {"target folder", 0, false, true, 10083, "Charts/Target/Target_D20261209-T100000/Raw/"},
        {"mode 2", 2, false, false, 5102, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.SetPrefsDefaults();
        Stage([&](LXfileSettings& s) {
            LXStoreNarrow(s.captureBase, TempPath("Shoots"));
            s.captureAuto = 1;
            s.captureParts[0] = 2;
            s.captureParts[1] = 0;
            s.captureParts[2] = 0;
            LXStoreNarrow(s.flats.flatsBase, TempPath("Studio"));
        });
        StageCalibrate([&](LXcalibrateSettings& cal) { LXStoreNarrow(cal.targetBase, TempPath("Charts")); });
        const wxString before = app.m_workingFolder;
        lxSFFDialog dialog(nullptr, "Setup Files + Folders", c.mode, 0);
        ASSERT_TRUE(dialog.Init());
        const int result = RunModal(dialog, [&] {
            if (c.flats)
                Tick(dialog.m_tabs->m_captureFlats, true);
            // "Capture Targets" stands on the calibrate page, which has no controls yet.
            if (c.targets) {
                dialog.m_captureTargets = 1;
                dialog.UpdateTargetGroup();
            }
            Click(dialog.m_okButton);
        });
        EXPECT_EQ(result, c.code);
        if (*c.working == 0) {
            EXPECT_EQ(app.m_workingFolder, before);
        } else {
            EXPECT_EQ(app.m_workingFolder, Slash(TempPath(c.working)));
            EXPECT_TRUE(wxDirExists(TempPath(c.working)));
        }
    }
}

// The example of the folder schemes, made on disk by OK.
TEST_F(SffTest, OkMakesTheDailyClientRawAndFlatsFolders)
{
    LXApp& app = wxGetApp();
    SetClock(kJan31st2024);
    Stage([&](LXfileSettings& s) {
        LXStoreNarrow(s.captureBase, TempPath("Shoots"));
        s.captureAuto = 1;
        s.captureParts[0] = 2;
        s.captureParts[1] = 1;
        s.captureParts[2] = 3;
        s.clientNameSource = 0;
        LXStoreNarrow(s.dailyFolderName, "ZPDaily_20240131");
        LXStoreNarrow(s.flats.flatsBase, TempPath("Studio"));
    });
    lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
    ASSERT_TRUE(dialog.Init());
    const int result = RunModal(dialog, [&] {
        dialog.m_tabs->m_clientCombo->SetValue("ClientA");
        Tick(dialog.m_tabs->m_captureFlats, true);
        Click(dialog.m_okButton);
    });
    EXPECT_EQ(result, 10083);
    EXPECT_TRUE(wxDirExists(TempPath("Shoots/ZPDaily_20240131/ClientA/Raw")));
    EXPECT_TRUE(wxDirExists(TempPath("Studio/Flats/Flats_D20240131-T143005")));
    EXPECT_EQ(app.m_captureFolderPath, TempPath("Shoots/ZPDaily_20240131/ClientA/Raw/"));
    EXPECT_EQ(app.m_workingFolder, Slash(TempPath("Studio/Flats/Flats_D20240131-T143005")));
    // The last-capture copies take the confirmed settings.
    EXPECT_EQ(LXLoadNarrow(app.m_lastFileSettings.clientName), "ClientA");
    EXPECT_EQ(app.m_lastFileSettings.flatsCapture, 1);
}

// A capture folder below a regular file cannot be made: OK says so and the working folder stays.
TEST_F(SffTest, AFolderThatCannotBeMadeIsNamedAndTheWorkingFolderStays)
{
    LXApp& app = wxGetApp();
    std::ofstream(std::string(TempPath("plain").utf8_str())) << "a file";
    const wxString before = app.m_workingFolder;
    lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
    ASSERT_TRUE(dialog.Init());
    dialog.m_captureFolderBase = TempPath("plain/Shoots");
    dialog.m_captureAutoFolders = 0;
    m_dialogs.Clear();
    const int result = RunModal(dialog, [&] { Click(dialog.m_okButton); });
    EXPECT_EQ(result, 10083);
    EXPECT_EQ(app.m_workingFolder, before);
    bool named = false;
    for (const LXDialogRequest& r : m_dialogs.Requests())
        named |= r.text.Contains("could not be created") && r.text.Contains(TempPath("plain/Shoots"));
    EXPECT_TRUE(named);
}

// A failed rewrite of the IPTC sets file is reported.
TEST_F(SffTest, AFailedIptcSetsWriteIsReported)
{
    lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
    ASSERT_TRUE(dialog.Init());
    ASSERT_TRUE(wxGetApp().StoreCurrentIptcSet(&wxGetApp().m_iptcMeta));  // the sets file exists
    m_dialogs.Clear();
    // The file's size limit lets the sets file be read but not written again.
    {
        LXFileSizeLimit limit(1000);
        dialog.StoreFileSettings();
    }
    bool reported = false;
    for (const LXDialogRequest& r : m_dialogs.Requests())
        reported |= r.text.Contains("IPTC sets file could not be written");
    EXPECT_TRUE(reported);
}

// ---- The opener ---------------------------------------------------------------------------

class SffOpenerTest : public SffTest {
protected:
    void TearDown() override
    {
        LXHandlerTrace::Uninstall();
        delete m_frame;
        m_frame = nullptr;
        while (wxTheApp->HasPendingEvents())
            wxTheApp->ProcessPendingEvents();
        SffTest::TearDown();
    }

    // Opens Files + Folders through the main window's command and runs act on the dialog.
    void OpenAndRun(const std::function<void(lxSFFDialog&)>& act)
    {
        bool acted = false;
        std::function<void()> step;
        step = [&] {
            for (wxWindow* w : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<lxSFFDialog*>(w);
                if (dialog != nullptr && dialog->IsModal() && !acted) {
                    acted = true;
                    act(*dialog);
                    return;
                }
            }
            if (!acted)
                wxTheApp->CallAfter(step);
        };
        wxTheApp->CallAfter(step);
        wxCommandEvent event(wxEVT_MENU, 10093);
        m_frame->GetEventHandler()->AddPendingEvent(event);
        while (wxTheApp->HasPendingEvents())
            wxTheApp->ProcessPendingEvents();
        EXPECT_TRUE(acted);
    }

    LXFrame* m_frame = nullptr;
};

TEST_F(SffOpenerTest, CancelWritesNothingAndOkWritesThePreferencesThenReadsTheFolder)
{
    LXApp& app = wxGetApp();
    m_frame = new LXFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxSize(913, 710));
    wxString err;
    ASSERT_TRUE(app.WritePrefs(err)) << err;
    const wxString prefs = app.PrefsFilePath();
    const std::string written = ReadAll(prefs);
    Stage([&](LXfileSettings& s) {
        s.flatsCapture = 1;
        LXStoreNarrow(s.captureBase, TempPath("Shoots"));
        s.captureAuto = 0;
    });
    std::vector<LXHandlerCall> calls;
    LXHandlerTrace::Install(&calls, false);

    OpenAndRun([](lxSFFDialog& d) { Click(d.m_cancelButton); });
    EXPECT_EQ(ReadAll(prefs), written);
    EXPECT_EQ(app.m_fileSettings.flatsCapture, 0);  // switched off in memory before opening
    for (const LXHandlerCall& c : calls)
        EXPECT_NE(c.handler, "LXFrame::OnReadFolder");

    calls.clear();
    OpenAndRun([](lxSFFDialog& d) {
        d.m_tabs->m_fileNameText->SetValue("leaf");
        Click(d.m_okButton);
    });
    const std::string after = ReadAll(prefs);
    EXPECT_NE(after, written);
    lxStatePrefs stored;
    ASSERT_GE(after.size(), sizeof stored);
    std::memcpy(&stored, after.data(), sizeof stored);
    EXPECT_EQ(LXLoadNarrow(stored.m_fileSettings.fileBaseName), "leaf");
    EXPECT_EQ(LXLoadNarrow(stored.m_workingPath), Slash(TempPath("Shoots")));
    // The folder is read after the handler has closed the dialog.
    std::vector<std::string> order;
    for (const LXHandlerCall& c : calls)
        if (c.handler == "LXFrame::OnFileSetup" || c.handler == "LXFrame::OnReadFolder")
            order.push_back(c.handler);
    EXPECT_EQ(order, (std::vector<std::string>{"LXFrame::OnFileSetup", "LXFrame::OnReadFolder"}));
}

TEST_F(SffOpenerTest, EmptyingTheRecycleFolderRemovesItsFiles)
{
    m_frame = new LXFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxSize(913, 710));
    wxGetApp().m_workingFolder = m_home + "/ZUZozorivo/day1/";
    ASSERT_TRUE(MakeDirectories(m_home + "/DEVevudor/"));
    ASSERT_TRUE(wxFFile(m_home + "/DEVevudor/Shot_001.dng", "wb").Write(wxString("bytes")));
    wxCommandEvent event(wxEVT_MENU, 10106);
    m_frame->GetEventHandler()->ProcessEvent(event);
    EXPECT_FALSE(wxFileExists(m_home + "/DEVevudor/Shot_001.dng"));
}

// A resolved folder too long for its field is refused by name and nothing is made for it: the
// capture folder (the working folder holds 2,047 bytes) and the processed folder (the resolver's
// own message).
TEST_F(SffTest, AResolvedFolderTooLongIsRefusedAndNotMade)
{
    LXApp& app = wxGetApp();
    wxString base = TempPath("L");
    while (std::string(base.utf8_str()).size() < 1980)
        base += "/" + wxString('a', std::min<std::size_t>(200, 1985 - std::string(base.utf8_str()).size()));
    ASSERT_TRUE(MakeDirectories(base));
    const wxString client(wxString('c', 60));
    Stage([&](LXfileSettings& s) {
        LXStoreNarrow(s.captureBase, base);
        LXStoreNarrow(s.processedBase, base);
        s.captureAuto = s.processedAuto = 1;
        s.captureParts[0] = s.processedParts[0] = 2;
        s.captureParts[1] = s.processedParts[1] = 1;
        s.captureParts[2] = 3;
        s.processedParts[2] = 5;
        s.clientNameSource = 0;
        LXStoreNarrow(s.clientName, client);
    });
    const wxString before = app.m_workingFolder;
    lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
    ASSERT_TRUE(dialog.Init());
    m_dialogs.Clear();
    EXPECT_EQ(RunModal(dialog, [&] { Click(dialog.m_okButton); }), 10083);
    const wxString daily = base + "/ZPDaily_20261209";
    EXPECT_FALSE(wxDirExists(daily + "/" + client));
    EXPECT_EQ(app.m_workingFolder, before);
    bool capture = false, processed = false;
    for (const LXDialogRequest& r : m_dialogs.Requests()) {
        capture |= r.caption == "Files and Folders" && r.text.Contains(daily + "/" + client + "/Raw/");
        processed |= r.caption == "Invalid Folder" && r.text.Contains(daily + "/" + client + "/Processed/");
    }
    EXPECT_TRUE(capture);
    EXPECT_TRUE(processed);
}

// A folder of the copy that does not fit its field stops OK with a message naming it, and nothing
// is stored; the dialog stays open for the user to choose another.
TEST_F(SffTest, OkWithAFolderTooLongForItsFieldStoresNothing)
{
    LXApp& app = wxGetApp();
    lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
    ASSERT_TRUE(dialog.Init());
    const LXfileSettings before = app.m_fileSettings;
    const std::int16_t tiles = app.m_tileStates[0];
    const wxString tooLong = "/" + wxString('f', 300);
    dialog.m_flatsFolderBase = tooLong;
    dialog.m_fileName = "changed";
    m_dialogs.Clear();
    const int result = RunModal(dialog, [&] {
        dialog.m_diskWarning->SetValue(!dialog.m_diskWarning->GetValue());
        Click(dialog.m_okButton);
    });
    EXPECT_EQ(result, kStillOpen);
    EXPECT_EQ(std::memcmp(&before, &app.m_fileSettings, sizeof before), 0);
    EXPECT_EQ(LXField(app.m_tileStates[0]), tiles);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_TRUE(m_dialogs.Requests()[0].text.Contains(tooLong));
}

// The set-up worked with the real pointer and keyboard under the window manager: a switch of
// each folder group clicked, the file name typed, OK clicked. The settings hold what was
// clicked and typed, and "Capture Targets" has switched "Capture Flats" off again.
TEST_F(SffTest, EachFolderGroupThroughRealInput)
{
    LXApp& app = wxGetApp();
    Stage([](LXfileSettings& s) {
        ShowMostControls(s);
        s.flats.flattenedAuto = 0;
        s.m_processOnCapture = 0;
    });
    lxSFFDialog dialog(nullptr, DialogTitle(0), 0, 0);
    ASSERT_TRUE(dialog.Init());
    lxSFFTabs& t = *dialog.m_tabs;
    const auto click = [](wxCheckBox* box, bool checked) {
        ASSERT_TRUE(LXRealClick(*box)) << box->GetLabel();
        EXPECT_TRUE(LXPumpEventsUntil([&] { return box->GetValue() == checked; }, 10000)) << box->GetLabel();
    };
    const int result = RunModal(dialog, [&] {
        ASSERT_TRUE(LXWaitUntilPlaced(dialog));
        click(t.m_captureAuto, false);
        EXPECT_FALSE(t.m_captureLevels[0]->IsShown());
        click(t.m_captureFlats, true);
        EXPECT_TRUE(t.m_flatsLevels[0]->IsShown());
        EXPECT_FALSE(t.m_appendDateTime->IsEnabled());
        click(t.m_flattenedAuto, true);
        EXPECT_TRUE(t.m_flattenedLevels[0]->IsShown());
        click(t.m_processOnCapture, true);
        click(t.m_lowResAuto, false);
        EXPECT_FALSE(t.m_lowResLevels[0]->IsShown());
        EXPECT_EQ(LXTypeOver(t.m_fileNameText, "plate7"), "plate7");
        t.SetSelection(2);
        click(t.m_captureTargets, true);
        EXPECT_FALSE(t.m_captureFlats->GetValue());
        EXPECT_TRUE(t.m_targetLevels[0]->IsShown());
        ASSERT_TRUE(LXRealClick(*dialog.m_okButton));
        EXPECT_TRUE(LXPumpEventsUntil([&] { return !dialog.IsModal(); }, 20000));
    });
    EXPECT_EQ(result, lxSFFDialog::kReadFolder);
    const LXfileSettings& s = app.m_fileSettings;
    EXPECT_EQ(s.captureAuto, 0);
    EXPECT_EQ(s.flatsCapture, 0);
    EXPECT_EQ(s.flats.flattenedAuto, 1);
    EXPECT_EQ(s.m_processOnCapture, 1);
    EXPECT_EQ(s.lowresAuto, 0);
    EXPECT_EQ(s.targetCapture, 1);
    EXPECT_EQ(app.m_calibrateSettings.targetAuto, 1);
    EXPECT_EQ(LXLoadNarrow(s.fileBaseName), "plate7");
}
