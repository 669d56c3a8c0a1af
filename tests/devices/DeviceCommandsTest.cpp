// The Capture menu's device commands on a real main window: check items, the exclusive
// change-preset pair, the dialogs through doubles (end codes 5100, 10399, 5102) and the
// program's stand-ins, the flat-field request.
#include <cstring>
#include <fstream>
#include <sstream>

#include <wx/filename.h>
#include <wx/statusbr.h>

#include "engine/capture/LXCameraGlue.h"
#include "engine/app/LXDialogOpeners.h"
#include "engine/capture/LXCaptureSession.h"
#include "ui/frame/LXProgramOpeners.h"
#include "engine/devices/LXDeviceRig.h"
#include "ui/dialogs/lxSFFDialog.h"
#include "ui/dialogs/lxSFFTabs.h"
#include "formats/files/LXFile.h"
#include "ground/records/LXPictureRecords.h"
#include <wx/checklst.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/button.h>
#include <algorithm>
#include "ui/frame/LXCaptureBarCalls.h"
#include "frame/FrameTestSupport.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXZpdevSim.h"

namespace {

// Binary mode keeps the byte count exact for the size check against the parameter block. A file
// that cannot be opened gives an empty string, which then fails that check.
std::string LXReadTestFile(const wxString& path)
{
    std::ifstream f(path.fn_str(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Answers the camera library's device status; records nothing else.
class StatusRig : public LXDeviceRig {
public:
    using LXDeviceRig::LXDeviceRig;
    // Tests change this between two menu commands while the same rig stays installed.
    int status = 0;
    int GetDeviceRecords() override { return status; }
};

// A menu command is posted to a real frame, its dialog is answered by an opener double or by
// m_dialogs, and the follow-up commands 10183 and 10188 land in m_posted instead of running. Tests
// then compare the app's fields, the run state and m_posted. The app object outlives each test, so
// what SetUp() redirects in it is put back in TearDown().
class DeviceCommands : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXApp& app = wxGetApp();
        app.m_baseFolder = m_programFolder + "/";
        // The named sets live in the test's own folder (the built-in sets are made there).
        m_savedSetsFolder = app.m_setsEnv.folder;
        app.m_setsEnv.folder = m_programFolder + "/sets";
        wxFileName::Mkdir(app.m_setsEnv.folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        MakeFrame(true);
        // Bound after the frame is made and without Skip(), this handler takes the command before
        // the frame's earlier handlers, which therefore do not start the work it asks for.
        m_frame->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { m_posted.emplace_back(e.GetId(), e.GetInt()); },
                      10183);
        m_frame->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { m_posted.emplace_back(e.GetId(), e.GetInt()); },
                      10188);
        m_dialogs.Install();
    }

    // The doubles go first, then the camera library, then the simulated cameras, and the base
    // class with its frame comes last.
    void TearDown() override
    {
        m_dialogs.Uninstall();
        // Tests install openers that capture their local variables by reference. Putting the
        // program's own back keeps a later command from calling into a test that has ended.
        LXInstallProgramOpeners();
        LXInstallNShotRig(nullptr);
        // The camera library closes with the test: left open, its thread would pass the next
        // test's camera arrival to that test's window as a second queued capture.
        zpCloseFirewire();
        // The library's thread has to be gone before the simulated cameras it works on are reset.
        EXPECT_FALSE(LXZpLibraryThreadRunning());
        LXZpSimReset();
        wxGetApp().m_setsEnv.folder = m_savedSetsFolder;
        LXFrameTest::TearDown();
    }

    wxString Status(int field) const { return m_frame->GetStatusBar()->GetStatusText(field); }

    // The id and the integer of each caught command, in order of arrival.
    std::vector<std::pair<int, int>> m_posted;
    wxString m_savedSetsFolder;
    LXDialogRecorder m_dialogs;
};

TEST_F(DeviceCommands, CheckItemsInvertTheirPreference)
{
    LXApp& app = wxGetApp();
    struct Case {
        int id;
        std::uint8_t* byte;
    } cases[] = {
        {10167, &app.m_monitorOffDuringNShot},
        {10171, &app.m_developerToCapture},
        {10174, &app.m_showTimer},
    };
    // Posting the command twice shows both directions, 0 to 1 and back to 0, so an item that could
    // only be switched on would fail.
    for (const Case& c : cases) {
        *c.byte = 0;
        PostMenu(c.id);
        EXPECT_EQ(*c.byte, 1) << c.id;
        PostMenu(c.id);
        EXPECT_EQ(*c.byte, 0) << c.id;
    }
    app.m_useNShotTable = 0;
    PostMenu(10168);
    EXPECT_EQ(app.m_useNShotTable, 1);
    PostMenu(10168);
    EXPECT_EQ(app.m_useNShotTable, 0);
    m_frame->StopSavingThread();
}

// The pair is exclusive, but it may be empty. Setting one clears the other, as when 10172 turns
// (0, 1) into (1, 0), while clearing one does not set the other, as when 10172 turns (1, 0) into
// (0, 0).
TEST_F(DeviceCommands, TheChangePresetPairIsNeverBothSet)
{
    LXApp& app = wxGetApp();
    struct Case {
        const char* name;
        int selected, all;  // before
        int id;
        int selectedAfter, allAfter;
    } cases[] = {
        {"setting Selected clears All", 0, 1, 10172, 1, 0},
        {"setting All clears Selected", 1, 0, 10173, 0, 1},
        {"clearing Selected leaves All", 1, 0, 10172, 0, 0},
        {"clearing All leaves Selected", 0, 1, 10173, 0, 0},
        {"setting Selected with All clear", 0, 0, 10172, 1, 0},
    };
    for (const Case& c : cases) {
        // Both bytes are written directly, so no row depends on what the row before it left
        // behind.
        app.m_presetChangeSelected = static_cast<std::uint8_t>(c.selected);
        app.m_presetChangeAll = static_cast<std::uint8_t>(c.all);
        PostMenu(c.id);
        EXPECT_EQ(app.m_presetChangeSelected, c.selectedAfter) << c.name;
        EXPECT_EQ(app.m_presetChangeAll, c.allAfter) << c.name;
    }
}

// The opener double plays the user: it edits the camera's working parameters and the active
// preset, then returns the row's end code. The number of commands in m_posted tells whether the
// capture was queued again. The cancelled row makes the same ISO edit as the second row, 200 to
// 300, yet expects none, so the end code matters as well as the change.
TEST_F(DeviceCommands, CaptureControlRequeuesOnlyOnAnIsoOrBinningChange)
{
    ASSERT_EQ(LXZpSimAttach("R746", "SN1"), 0);
    ASSERT_EQ(zpOpenCamera(), 0);
    PMTRS_STX* params = zpCurrentParams();
    ASSERT_NE(params, nullptr);
    struct Case {
        const char* name;
        int end;
        int isoDelta, binning;
        int requeues;
    } cases[] = {
        {"OK without change", 5100, 0, 0, 0},
        {"OK with a new ISO", 5100, 100, 0, 1},
        {"OK with a new binning", 5100, 0, 2, 1},
        {"cancelled with a new ISO", wxID_CANCEL, 100, 0, 0},
    };
    // The dialog edits the active preset, which the capture bar applies to the camera's working
    // parameters; the bar then posts no re-queue of its own.
    LXApp& app = wxGetApp();
    const auto setPreset = [&app](int iso, int binning) {
        LXcaptureSet set{};
        ASSERT_TRUE(app.GetActiveCaptureSet(&set));
        // The stored number is used as an index into the presets, so it is held to 0..2 and
        // written back to keep the set consistent with the preset edited here.
        const int active = std::clamp<int>(set.activePreset, 0, 2);
        set.activePreset = static_cast<std::int16_t>(active);
        set.preset[active].iso = static_cast<std::int16_t>(iso);
        set.preset[active].binningX = static_cast<std::int16_t>(binning);
        set.preset[active].binningY = static_cast<std::int16_t>(binning);
        ASSERT_TRUE(app.StoreActiveCaptureSet(&set, false));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        params->siCameraIso = 200;
        params->siCameraHbin = 1;
        // Parameters and preset start equal at ISO 200 and binning 1. This comes before m_posted
        // is cleared, so a command caused by the reset itself is not counted.
        setPreset(200, 1);
        m_posted.clear();
        int shown = 0;
        LXOpeners().captureControl = [&](LXMainWindow&) {
            ++shown;
            params->siCameraIso = static_cast<std::int16_t>(params->siCameraIso + c.isoDelta);
            // A binning of 0 in the table means that the row leaves the binning as it is.
            if (c.binning != 0)
                params->siCameraHbin = static_cast<std::uint8_t>(c.binning);
            setPreset(params->siCameraIso, params->siCameraHbin);
            return c.end;
        };
        PostMenu(10165);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(m_posted.size(), static_cast<std::size_t>(c.requeues));
    }
    // Alt+C opens the same dialog.
    int shown = 0;
    // The previous double refers to a counter that ended with the loop, so a new one is installed
    // before the shortcut's command is posted.
    LXOpeners().captureControl = [&](LXMainWindow&) { return ++shown, wxID_CANCEL; };
    PostMenu(10091);
    EXPECT_EQ(shown, 1);
}

TEST_F(DeviceCommands, TheNShotEditorRePlansOnOk)
{
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    for (NShotTable& t : app.m_nshotTables)
        std::memset(static_cast<void*>(&t), 0, sizeof t);
    // Table 4 is the one in use and has shots 0 and 7 enabled, so planning it gives a total of 2.
    // All the other tables are zeroed and cannot add to that.
    app.m_nshotTables[4].isCurrent = 1;
    app.m_nshotTables[4].shotEnabled[0] = 1;
    app.m_nshotTables[4].shotEnabled[7] = 1;
    // Cancel runs first and must leave the total at the 0 set just before; 5100 must bring it to
    // 2.
    for (int end : {int{wxID_CANCEL}, 5100}) {
        runState.nshotTotal = 0;
        LXOpeners().nshotEditor = [end](LXMainWindow&) { return end; };
        PostMenu(10166);
        EXPECT_EQ(runState.nshotTotal, end == 5100 ? 2 : 0) << end;
    }
    // Alt+N reaches the same editor through the accelerator handler.
    runState.nshotTotal = 0;
    // The double from the loop's last pass is still installed and ends with 5100, so the
    // shortcut's command must plan again. It holds its end code by value and does not depend on
    // the loop variable.
    PostMenu(10364);
    EXPECT_EQ(runState.nshotTotal, 2);
}

// The record is written on cancel as well as on 5100 and 10399. What selects the file is the
// current camera, not the end code.
TEST_F(DeviceCommands, CameraInformationWritesTheShownCamerasRecordWhateverItsEnd)
{
    ASSERT_EQ(LXZpSimAttach("R746", "SN7"), 0);
    ASSERT_GE(LXZpSimAttach("K4", "SN8"), 0);
    ASSERT_EQ(zpOpenCamera(), 0);
    const wxString folder = TempPath("params");
    ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    // The dialog shows the current camera back; with camera 1 current, camera 1's edits reach
    // camera 1's file and camera 0's file is left alone.
    struct Case {
        int current;
        int end;
    } cases[] = {{0, int{wxID_CANCEL}}, {1, 5100}, {1, 10399}, {0, 5100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "camera " << c.current << " end " << c.end);
        // Both cameras' files are removed before each case, so a file found afterwards was written
        // by this case.
        for (int index : {0, 1}) {
            CameraRecord* r = zpDeviceRecord(index);
            ASSERT_NE(r, nullptr);
            // The reload after 10399 names the files anew.
            LXStoreNarrow(r->paramFolder, folder);
            LXStoreNarrow(r->paramBlockName, wxString::Format("SN%d.bin", index));
            if (wxFileExists(folder + wxString::Format("/SN%d.bin", index)))
                wxRemoveFile(folder + wxString::Format("/SN%d.bin", index));
        }
        zpSelectDevice(c.current);
        CameraRecord* record = zpDeviceRecord(c.current);
        // The value depends on the end code, so a wrong or old record is noticed: 5100 gives 300 +
        // 56 = 356 and 10399 gives 300 + 20 = 320, the two values camera 1 gets one after the
        // other.
        record->params.siCameraIso = static_cast<std::int16_t>(300 + c.end % 97);
        int shown = 0;
        LXOpeners().cameraInformation = [&](LXMainWindow&) { return ++shown, c.end; };
        PostMenu(10169);
        EXPECT_EQ(shown, 1);
        const std::string bytes = LXReadTestFile(folder + wxString::Format("/SN%d.bin", c.current));
        // The file is a plain image of the parameter block, with nothing before or after it. That
        // is why the ISO can be read back at the member's own offset.
        ASSERT_EQ(bytes.size(), sizeof(PMTRS_STX));
        std::int16_t iso = 0;
        std::memcpy(&iso, bytes.data() + offsetof(PMTRS_STX, siCameraIso), sizeof iso);
        EXPECT_EQ(iso, 300 + c.end % 97);
        // With two cameras, 1 - current is the other one's index.
        EXPECT_FALSE(wxFileExists(folder + wxString::Format("/SN%d.bin", 1 - c.current)));
    }
}

TEST_F(DeviceCommands, FlatFieldNoChangesNothingYesArmsTheCalibrationCapture)
{
    LXApp& app = wxGetApp();
    StatusRig rig(*m_frame);
    LXInstallNShotRig(&rig);
    // Dynamic dark starts switched on, so that both keeping it after No and saving it after Yes
    // can be seen.
    app.dynamicDark = 1;
    app.m_calibrationCapture = 0;

    rig.status = 2;  // no camera back: nothing is asked
    PostMenu(10163);
    EXPECT_TRUE(m_dialogs.Requests().empty());

    rig.status = 0;
    // One answer is queued, and the single recorded request below shows that No ends the command
    // without the second message.
    m_dialogs.QueueButton(wxNO);
    PostMenu(10163);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Capture Flat Field Calibration Image");
    EXPECT_TRUE(m_dialogs.Requests()[0].text.StartsWith(
        "You are about to capture an image from which a flat field/gain calibration file will be created.\n"));
    EXPECT_TRUE(m_dialogs.Requests()[0].text.EndsWith(" Do you wish to proceed?\n\n"));
    EXPECT_EQ(app.dynamicDark, 1);
    EXPECT_EQ(app.m_calibrationCapture, 0);

    m_dialogs.Clear();
    // Yes answers the question and OK closes the instruction that follows. The answers are used in
    // the order they are queued.
    m_dialogs.QueueButton(wxYES);
    m_dialogs.QueueButton(wxOK);
    PostMenu(10163);
    ASSERT_EQ(m_dialogs.Requests().size(), 2u);
    EXPECT_EQ(m_dialogs.Requests()[1].caption, "CAPTURE A SINGLE IMAGE NOW");
    EXPECT_EQ(m_dialogs.Requests()[1].text, "Please capture an image NOW.\nPlease make sure N-Shot capture is turned "
                                             "off.\n\nTWO messages will be displayed after you hit capture.");
    EXPECT_EQ(app.dynamicDark, 0);
    // The old setting, 1, is kept in the run state while the app's own is switched to 0, so the
    // value from before the calibration capture is not lost.
    EXPECT_EQ(LXSession().runState.dynamicDarkSaved, 1);
    EXPECT_EQ(app.m_calibrationCapture, 1);
    // The flag lives in the app object, so it is taken back here and cannot turn a later test's
    // capture into a calibration.
    app.m_calibrationCapture = 0;
}

TEST_F(DeviceCommands, MultispectralSetupPostsTheDevelopWithTheInvertedInteger)
{
    for (int n : {0, 1}) {
        for (int end : {5102, int{wxID_CANCEL}}) {
            m_posted.clear();
            // The opener is given 0 or 1, so -1 can remain only if it was never called.
            int seen = -1;
            LXOpeners().multispectral = [&](LXMainWindow&, int given) { return seen = given, end; };
            PostMenu(10182, n);
            EXPECT_EQ(seen, n);
            // The posted integer is the inverse of the one given: 0 posts (10183, 1) and 1 posts
            // (10183, 0). Any follow-up after a cancel would show up in m_posted.
            if (end == 5102)
                EXPECT_EQ(m_posted, (std::vector<std::pair<int, int>>{{10183, n == 0 ? 1 : 0}}));
            else
                EXPECT_TRUE(m_posted.empty());
        }
    }
}

// The develop set-up opened from the menu (0) and after a run (1): the user ticks band 2 and
// presses "Develop Multispectral"; the bands and the name are stored, 10183 follows with the
// inverted integer, and the preferences file is left alone.
TEST_F(DeviceCommands, MultispectralSetupEndToEnd)
{
    LXApp& app = wxGetApp();
    // The real dialog is wanted here, so the program's own openers are installed over whatever the
    // fixture set up.
    LXInstallProgramOpeners();
    if (!app.m_pictures)
        app.CreatePictureList();
    // Each picture stands for one band, which is where the three entries expected in the dialog's
    // list come from.
    for (const char* name : {"vase_001.dng", "vase_002.dng", "vase_003.dng"}) {
        LXpicture* p = app.NewPicture();
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(LXNamePicture(*p, m_root + "/" + name));
        p->m_header.m_params = LXNewParams();
    }
    const wxString prefs = app.PrefsFilePath();
    // The preferences file need not exist on the machine running the test, so both its presence
    // and its time stamp are noted for the comparison at the end.
    const bool hadPrefs = wxFileExists(prefs);
    const wxDateTime before = hadPrefs ? wxFileName(prefs).GetModificationTime() : wxDateTime();
    for (int n : {0, 1}) {
        SCOPED_TRACE(n);
        m_posted.clear();
        // The second pass would otherwise start with the band ticked in the first. The last-used
        // settings are made equal so that they cannot bring it back either.
        std::memset(app.m_calibrateSettings.bandSelection, 0, sizeof app.m_calibrateSettings.bandSelection);
        app.m_lastCalibrateSettings = app.m_calibrateSettings;
        std::vector<LXHandlerCall> calls;
        LXHandlerTrace::Install(&calls, false);
        bool pressed = false;
        wxTimer timer;
        // PostMenu() does not return while the modal dialog is open. The timer fires inside the
        // dialog's own event loop and plays the user from there.
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (wxWindow* w : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<lxSFFDialog*>(w);
                // The main frame is in this list too, and the dialog may not have entered its
                // modal loop yet. In both cases the timer keeps running and the next tick, 50 ms
                // later, looks again.
                if (dialog == nullptr || !dialog->IsModal())
                    continue;
                // Stopped before the dialog is touched, so that a further tick cannot play the
                // same user twice.
                timer.Stop();
                EXPECT_EQ(dialog->GetTitle(), "Develop Multispectral Color");
                EXPECT_EQ(dialog->m_tabs->GetSelection(), 2);
                wxCheckListBox* list = dialog->m_tabs->m_wavelengths;
                EXPECT_EQ(list->GetCount(), 3u);
                list->Check(1, true);
                // Check() changes the tick without raising an event, so the dialog is told by
                // hand, with the item's index as the integer.
                wxCommandEvent toggled(wxEVT_CHECKLISTBOX, list->GetId());
                toggled.SetEventObject(list);
                toggled.SetInt(1);
                list->ProcessWindowEvent(toggled);
                dialog->m_tabs->m_outputFileText->ChangeValue("bands");
                wxCommandEvent click(wxEVT_BUTTON, dialog->m_okButton->GetId());
                click.SetEventObject(dialog->m_okButton);
                dialog->m_okButton->ProcessWindowEvent(click);
                pressed = true;
                return;
            }
        });
        timer.Start(50);
        PostMenu(10182, n);
        timer.Stop();
        LXHandlerTrace::Uninstall();
        // Without this check, a dialog that was never found could go unnoticed.
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const LXHandlerCall& c) {
            return c.handler == "LXFrame::OnMultispectralSetup" && c.id == 10182 && c.integer == n;
        }));
        EXPECT_EQ(m_posted, (std::vector<std::pair<int, int>>{{10183, n == 0 ? 1 : 0}}));
        // Index 1 is band 2, the one ticked by the timer.
        EXPECT_EQ(LXField(app.m_calibrateSettings.bandSelection[1]), 1);
        // After a run the run's bands (those the open pictures carry) come ticked; from the
        // menu only what the user ticked.
        EXPECT_EQ(LXField(app.m_calibrateSettings.bandSelection[0]), n == 1 ? 1 : 0);
        // The name typed was "bands"; the suffix is added when it is stored.
        EXPECT_EQ(LXLoadNarrow(app.m_calibrateSettings.m_outputColorFile), "bands_LXC");
    }
    EXPECT_EQ(wxFileExists(prefs), hadPrefs);
    if (hadPrefs) {
        EXPECT_EQ(wxFileName(prefs).GetModificationTime(), before);
    }
    // The pictures belong to the app, not to the frame, and would otherwise be there for the next
    // test.
    app.CloseAllPictures();
}

}  // namespace
