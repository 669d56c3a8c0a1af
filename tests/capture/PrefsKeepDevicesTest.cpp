// Setup > Init Preferences, chosen in the shown main window with the simulated serial lens
// attached: the preferences rebuilt from their defaults keep what the device detection learnt of
// the lens, so the pictures taken afterwards state the f-number the lens really stood at (the
// simulator's frame log), as exiftool reads it. (After the Init the file said f/5.6 while the
// lens exposed at f/2.8: the default lens range had replaced the detected one.) The two wipes
// of the menus, "All Preferences" and "Empty DEVevudor", ask first; Escape, the close box and
// Return (No is the default) leave every file where it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filename.h>

#include "CaptureTestFiles.h"
#include "FrameLogSupport.h"
#include "MainWindowFixture.h"
#include "common/LXBoxAnswers.h"
#include "common/LXRealMenu.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/devices/LXShutterBlocks.h"
#include "ground/platform/LXComPorts.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXLensPtyHost.h"
#include "ground/platform/LXSimRigLight.h"
#include "ground/platform/LXZpdevSim.h"
#include "engine/app/LXFrameIds.h"
#include "ui/frame/LXFrame.h"

namespace {

const LXBoxAction kWipeNotYes[] = {LXBoxAction::Escape, LXBoxAction::CloseBox, LXBoxAction::Return};

double FileFNumber(const wxString& path)
{
    const LXToolResult r = LXRunTool({"exiftool", "-s3", "-n", "-FNumber", Utf8(path)});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    double f = 0;
    std::istringstream(r.output) >> f;
    return f;
}

std::size_t WipeFilesIn(const wxString& folder, const wxString& pattern = wxEmptyString)
{
    wxArrayString files;
    if (wxDirExists(folder))
        wxDir::GetAllFiles(folder, &files, pattern, wxDIR_FILES);
    return files.size();
}

}  // namespace

class PrefsKeepDevicesTest : public OnMainWindow<FrameLogReceptionTest> {
protected:
    void SetUp() override
    {
        FrameLogReceptionTest::SetUp();
        LXSetDeviceClockSpeed(4);
        // The preferences folder of the test's own, with the preferences file in it.
        LXApp& app = wxGetApp();
        m_prefsFolderBefore = app.m_prefsFolder;
        m_programFolderBefore = app.m_programFolder;
        if (app.m_programFolder.empty())
            app.m_programFolder = m_programFolder;
        app.m_prefsFolder = TempPath("ZPdataPrefs") + "/";
        if (app.KindName(kLXFileOptions).empty()) {
            wxString names;
            ASSERT_TRUE(app.SetupNames(names)) << names;
        }
        ASSERT_TRUE(wxFileName::Mkdir(app.m_prefsFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        ASSERT_FALSE(app.PrefsFilePath().empty());
        wxString err;
        ASSERT_TRUE(app.WritePrefs(err)) << err;
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        LXSimRigReset();
        EndRunAndShutter(app);
        m_lens.Stop();
        LXSetSerialFolderOverride(std::string());
        app.m_prefsFolder = m_prefsFolderBefore;
        app.m_programFolder = m_programFolderBefore;
        FrameLogReceptionTest::TearDown();
    }

    // The simulated lens on COM1, found as the start-up detection finds it and opened as the
    // program's serial shutter; its flash contact releases the camera backs.
    void AttachLens()
    {
        LXApp& app = wxGetApp();
        std::string error;
        m_lens.Simulator().SetProgram(LXDefaultShutterProgramBytes());
        m_lens.Simulator().SetFireHook([](int ms) { LXZpSimReleaseAll(ms); });
        ASSERT_TRUE(m_lens.Start(error)) << error;
        const std::string ports = TempPath("ports").utf8_string();
        std::filesystem::create_directories(ports);
        std::filesystem::create_symlink(m_lens.SlavePath(), ports + "/COM1");
        LXSetSerialFolderOverride(ports);
        wxString tables;
        ASSERT_TRUE(app.InitShutterTables(tables)) << tables;
        ASSERT_TRUE(app.CheckforSerialLens(1, "\\\\.\\COM1"));
        app.OpenSerialShutter();
        ASSERT_NE(app.m_shutterPort, nullptr);
        ASSERT_GT(LXField(app.m_lensMinF), 0);
        LXSimRigWire(&m_lens.Simulator(), app.m_lensMinF, {}, nullptr);
    }

    void ShowWindow()
    {
        wxGetApp().m_cameraOpened = 1;
        m_frame->SetupAccelerators();
        m_frame->Show();
        ASSERT_TRUE(LXWaitUntilPlaced(*m_frame));
    }

    // One capture as the Capture command takes it through the serial shutter, at the capture
    // bar's aperture and time; returns the saved picture.
    wxString TakeOne()
    {
        LXApp& app = wxGetApp();
        app.m_useNShotTable = 0;
        app.m_cameraOpened = 1;
        const std::size_t saved = SavedReports();
        const int pictures = app.PictureCount();
        if (app.CaptureCount() == 0) {
            EXPECT_EQ(m_frame->QueueCapture(false), 0);
        }
        wxCommandEvent capture(wxEVT_MENU, 10175);
        m_frame->OnCaptureCommand(capture);
        EXPECT_TRUE(LXPumpEventsUntil(
            [&] {
                return SavedReports() > saved && app.PictureCount() > pictures &&
                       LXSession().runState.capturing == 0;
            },
            120000));
        return app.PictureCount() > pictures ? LXLoadNarrow(app.GetPicture(app.PictureCount() - 1)->m_path)
                                             : wxString();
    }

    LXLensPtyHost m_lens;
    wxString m_prefsFolderBefore, m_programFolderBefore;
};

TEST_F(PrefsKeepDevicesTest, PicturesAfterInitPreferencesStateTheFNumberTheLensStoodAt)
{
    LX_REQUIRE_TOOL("exiftool");
    LXApp& app = wxGetApp();
    Connect("R746", "LENSINIT");
    AttachLens();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    app.m_apertureCode = 0;  // the lens's widest aperture
    const int lensMin = app.m_lensMinFIndex, lensMax = app.m_lensMaxFIndex;
    const double widest = LXField(app.m_lensMinF);
    ASSERT_NE(lensMin, 50) << "the simulated lens opens wider than the default range";

    struct Step {
        const char* name;
        LXMenuPath menu;  // empty: no command before the capture
    };
    const Step steps[] = {
        {"before any Init", {}},
        {"after Init Preferences > Options + Settings", {"Setup", "Init Preferences", "Options + Settings"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (!s.menu.empty()) {
            ASSERT_TRUE(LXPickMenuBarItem(*m_frame, s.menu));
            for (const auto& box : m_dialogs.Requests())
                EXPECT_NE(box.caption, "Initialization Failure") << box.text;
            EXPECT_EQ(+app.m_lensMinFIndex, lensMin) << "the lens's range as detected";
            EXPECT_EQ(+app.m_lensMaxFIndex, lensMax);
            // The R746's sensor takes no signature: its dark stays the standard one, as at a
            // fresh start, and no capture asks for a signature.
            EXPECT_EQ(app.dynamicDark, 0);
        }
        m_dialogs.Clear();
        const std::size_t framesBefore = DeliveredFrames().size();
        const wxString picture = TakeOne();
        ASSERT_FALSE(picture.empty());
        const std::vector<LXZpSimFrameShape> frames = DeliveredFrames();
        ASSERT_GT(frames.size(), framesBefore);
        const double exposedAt = frames.back().fNumber;
        EXPECT_NEAR(exposedAt, widest, 0.05) << "the lens stood at its widest aperture";
        EXPECT_NEAR(FileFNumber(picture), exposedAt, exposedAt * 0.03) << "the f-number the file states";
        for (const auto& box : m_dialogs.Requests())
            EXPECT_FALSE(box.text.Contains("Capture Dynamic Signature")) << box.text;
    }
}

TEST_F(PrefsKeepDevicesTest, BothWipesAskFirstAndOnlyYesRemoves)
{
    LXApp& app = wxGetApp();
    Connect("R746", "WIPE0001");
    ASSERT_NO_FATAL_FAILURE(ShowWindow());

    // Init Preferences > All Preferences: every file of the preferences folder stays without Yes.
    // A set file made by hand.
    const wxString marker = app.m_prefsFolder + "ZP_Custom_V00Data.bin";
    {
        wxFile f(marker, wxFile::write);
        ASSERT_TRUE(f.IsOpened());
        f.Write("hand-made sets");
    }
    const std::size_t prefsFiles = WipeFilesIn(app.m_prefsFolder);
    for (const LXBoxAction action : kWipeNotYes) {
        SCOPED_TRACE(std::string("All Preferences, ") + LXBoxActionName(action));
        LXRealBox seen;
        ASSERT_TRUE(LXAnswerRealBox(
            [&] { ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Setup", "Init Preferences", "All Preferences"})); },
            action, &seen));
        EXPECT_EQ(seen.caption, "Init All Preferences");
        EXPECT_TRUE(seen.text.Contains("for good")) << seen.text;
        EXPECT_EQ(WipeFilesIn(app.m_prefsFolder), prefsFiles);
        EXPECT_TRUE(wxFileName::FileExists(marker));
    }

    // File > Empty DEVevudor: the recycled pictures stay without Yes.
    const wxString recycle = app.RecycleFolderOf(app.m_workingFolder);
    ASSERT_TRUE(wxFileName::Mkdir(recycle, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    for (const char* name : {"untitled_001.dng", "untitled_002.dng"}) {
        wxFile f(recycle + name, wxFile::write);
        ASSERT_TRUE(f.IsOpened());
        f.Write("picture");
    }
    for (const LXBoxAction action : kWipeNotYes) {
        SCOPED_TRACE(std::string("Empty DEVevudor, ") + LXBoxActionName(action));
        LXRealBox seen;
        ASSERT_TRUE(
            LXAnswerRealBox([&] { ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"File", "Empty DEVevudor"})); }, action, &seen));
        EXPECT_EQ(seen.caption, "Empty Recycle Folder?");
        EXPECT_TRUE(seen.text.Contains("2 files")) << seen.text;
        EXPECT_EQ(WipeFilesIn(recycle, "*.dng"), 2u);
    }

    // Yes (through the dialog sink) empties the folder.
    m_dialogs.Clear();
    m_dialogs.QueueButton(wxYES);
    wxCommandEvent empty(wxEVT_MENU, LXId::kEmptyRecycle);
    m_frame->ProcessWindowEvent(empty);
    EXPECT_EQ(WipeFilesIn(recycle, "*.dng"), 0u);
}
