// The application object, start-up, fixed names and the folder tree.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/timer.h>
#include <wx/stattext.h>
#include <wx/generic/msgdlgg.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXInstanceLock.h"
#include "engine/app/LXLogs.h"
#include "engine/capture/LXCameraGlue.h"
#include "common/LXDamagedFiles.h"
#include "common/LXQhyTestCamera.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFile.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/lxAboutDialog.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXQhySdk.h"
#include "ground/platform/LXSystem.h"
#include "engine/settings/LXAppSets.h"
#include "engine/settings/LXMeasureSet.h"
#include "engine/settings/LXGraphicSet.h"
#include "engine/settings/LXFolderSet.h"
#include "engine/settings/LXCropSet.h"
#include "common/LXRealMenu.h"
#include "engine/settings/LXPrefsFiles.h"
#include "engine/settings/LXSetTable.h"
#include <wx/menu.h>

namespace fs = std::filesystem;

namespace {

// True when this process catches the signal (the SigCgt mask of /proc/self/status).
bool CatchesSignal(int signal)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1ULL;
    return false;
}

// Folders under root, relative, sorted.
std::vector<std::string> ListFolders(const wxString& root)
{
    std::vector<std::string> out;
    const fs::path base(std::string(root.utf8_str()));
    for (const auto& e : fs::recursive_directory_iterator(base))
        if (e.is_directory())
            out.push_back(fs::relative(e.path(), base).string());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> ExpectedProgramTree()
{
    std::vector<std::string> t = {
        "ZP Color Calibration Files",
        "ZP Color Calibration Files/ZP White Balance",
        "ZP Daily Logs",
        "ZP Data Files",
        "ZP IPTC Files",
        "ZP Measurement Files",
        "ZP Prefs Files_7_1",
        "ZP Prefs Files_7_1/ZPdataPrefs",
        "ZP Prefs Files_7_1/ZPdataPrefsKeep",
        "ZP Prefs Files_7_1/ZPdataPrefsSets",
        "ZP Text Files",
        "ZP Tone Files",
    };
    for (const char* k : {"ZP_NShot_V00", "ZP_Options_V03", "ZP_NLight_V00", "ZP_Capture_V00",
                          "ZP_Custom_V00", "ZP_IPTC_V00", "ZP_Factory_V00", "ZP_Meter_V00",
                          "ZP_Crop_V00", "ZP_Measure_V00", "ZP_Sharpen_V00", "ZP_Folders_V00",
                          "ZP_Output_V00"})
        t.push_back(std::string("ZP Prefs Files_7_1/ZPdataPrefsKeep/") + k);
    for (const char* n : {"ZP NShot", "ZP Panels", "ZP Exposure", "ZP Filters", "ZP NLight"})
        t.push_back(std::string("ZP Text Files/") + n);
    std::sort(t.begin(), t.end());
    return t;
}

}  // namespace

// Each test runs start-up on the test program's application object under a fresh HOME and
// program folder, and takes down what start-up made.
class CoreStartup : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        LXApp& app = wxGetApp();
        app.m_frame = nullptr;
        app.m_scanDone = 0;
        app.m_cameraScanDone = 0;
        app.m_detectDevices = 1;
        app.m_restoreAtStartup = 1;
        app.m_startAsPanel = 0;
        app.m_startMaximized = 0;
        std::memset(app.m_workingPath, 0, sizeof app.m_workingPath);
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        if (app.m_detectThread.joinable()) {
            app.m_detectThread.request_stop();
            app.m_detectThread.join();
        }
        app.ProcessPendingEvents();
        if (app.m_frame) {
            app.m_frame->Frame().Destroy();
            app.m_frame = nullptr;
            LXPumpEventsUntil([] { return wxTopLevelWindows.IsEmpty(); }, 2000);
        }
        app.m_setupStepObserver = {};
        app.RestoreCloseSignals();
        delete app.m_instanceChecker;
        app.m_instanceChecker = nullptr;
        app.m_programFolder.clear();
        SetDiagnosticLogPath(wxString());
        LXSetAccountHomeProvider({});
        LXTempDirTest::TearDown();
    }

    const LXDialogRequest* FindMessage(const wxString& caption) const
    {
        for (const auto& r : m_dialogs.Requests())
            if (r.caption == caption)
                return &r;
        return nullptr;
    }
};

TEST(CoreAppObject, ConstructionDefaults)
{
    wxAppConsole* const running = wxApp::GetInstance();
    {
        auto app = std::make_unique<LXApp>();
        wxApp::SetInstance(running);
        EXPECT_EQ(app->m_instanceChecker, nullptr);
        EXPECT_EQ(app->m_frame, nullptr);
        EXPECT_EQ(app->m_edition, 1);
        EXPECT_TRUE(app->m_programFolder.empty());
        EXPECT_EQ(app->m_overviewWidth, 0);
        EXPECT_EQ(app->m_sideWidth, 0);
        EXPECT_EQ(app->m_zephZoomX, -1);
        EXPECT_EQ(app->m_zephZoomY, -1);
        EXPECT_EQ(app->m_zephDupl, 1);
        EXPECT_EQ(app->m_zephSkip, 1);
        EXPECT_EQ(app->m_viewFit, 1);
        EXPECT_EQ(app->m_separationMode, 0);
        EXPECT_EQ(app->m_shutterCom, -1);
        EXPECT_EQ(app->m_wheelCount, 0);
        EXPECT_EQ(app->m_captureBarTimer, 1);
        EXPECT_EQ(app->m_cameraHasBinning, 0);
        EXPECT_EQ(app->m_shuttingDown, 0);
        EXPECT_EQ(app->m_scanDone, 0);
        EXPECT_EQ(app->m_savingPending, 0);
        EXPECT_EQ(app->m_quitting, 0);
        EXPECT_EQ(app->m_qhyCamera, nullptr);
        EXPECT_FALSE(app->m_detectThread.joinable());
        EXPECT_EQ(app->RegisteredThreadCount(), 0u);
        EXPECT_FALSE(app->ScansDone());
    }
    wxApp::SetInstance(running);
    EXPECT_EQ(wxApp::GetInstance(), running);
}

TEST(CoreAppObject, GeometryFollowsTheDisplayWidth)
{
    struct Case {
        int width;
        int pane, outer, frameW, frameH;
    } cases[] = {{912, 512, 529, 785, 582}, {913, 640, 657, 913, 710}, {1920, 640, 657, 913, 710},
                 {640, 512, 529, 785, 582}};
    LXApp& app = wxGetApp();
    const int savedW = app.m_displayWidth, savedH = app.m_displayHeight;
    for (const auto& c : cases) {
        app.SetDisplaySize(c.width, 800);
        EXPECT_EQ(app.m_displayWidth, c.width);
        EXPECT_EQ(app.m_displayHeight, 800);
        EXPECT_EQ(app.m_applPane, c.pane) << c.width;
        EXPECT_EQ(app.m_applPaneOuter, c.outer) << c.width;
        EXPECT_EQ(app.m_frameWidth, c.frameW) << c.width;
        EXPECT_EQ(app.m_frameHeight, c.frameH) << c.width;
    }
    app.SetDisplaySize(savedW, savedH);
}

TEST(CoreAppObject, EditionFromTheExecutableName)
{
    struct Case {
        const char* name;
        int edition;
    } cases[] = {{"lorvex", 1}, {"lorvexTolm", 2}, {"xTolm", 2}, {"Tolm", 1}, {"Tolmlorvex", 1},
                 {"TolmTolm", 2}, {"lorvextolm", 1}, {"", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(LXApp::EditionFromExeName(c.name), c.edition) << c.name;
}

class CoreQhyCamera : public LXTempDirTest {
protected:
    void TearDown() override
    {
        wxGetApp().SetQHYCamera(nullptr);
        wxGetApp().m_cameraHasBinning = 0;
        LXQhyClearDevices();
        LXTempDirTest::TearDown();
    }
    static void Add(const std::string& id, std::vector<int> binning, std::uint32_t channels = 1,
                    int failCode = 0, const char* failCall = "")
    {
        LXQhyDevice d;
        d.id = id;
        d.width = 3000;
        d.height = 2000;
        d.channels = channels;
        d.binningModes = std::move(binning);
        d.failCode = failCode;
        d.failCall = failCall;
        LXQhyAddDevice(d);
    }
};

TEST_F(CoreQhyCamera, RegisteringFillsTheRecord)
{
    LXApp& app = wxGetApp();
    Add("QHY294MONOLONGMODEL-0123456789ABCDEFGH", {1, 2, 4});
    app.SetQHYCamera(LXOpenSimulatedQhy("QHY294MONOLONGMODEL-0123456789ABCDEFGH"));
    ASSERT_NE(app.GetQHYCamera(), nullptr);
    const CameraRecord& r = app.m_qhyCamera->record;
    EXPECT_STREQ(r.make, "QHYCCD");
    EXPECT_STREQ(r.model, "QHY294MONOLONGM");     // cut to 15 characters
    EXPECT_STREQ(r.serial, "0123456789ABCDE");
    EXPECT_EQ(r.width, 3000);
    EXPECT_EQ(r.height, 2000);
    EXPECT_EQ(r.monoSensor, 1);
    EXPECT_EQ(r.cameraFlag, 1);
    ASSERT_EQ(r.isoCount, 3);
    EXPECT_EQ(r.isoValues[0], 100);
    EXPECT_EQ(r.isoValues[2], 400);
    ASSERT_EQ(r.binCount, 3);
    EXPECT_EQ(r.binH[1], 2);
    EXPECT_EQ(r.binV[2], 4);
    EXPECT_EQ(r.liveBinMin, 1);
    EXPECT_EQ(r.liveBinMax, 4);
    EXPECT_EQ(app.m_cameraHasBinning, 1);
    // The working develop settings, byte for byte where they are given as wider values.
    const PMTRS_STX& p = r.params;
    EXPECT_EQ(p.siCntPxlsX, 3000);
    EXPECT_EQ(p.siCntPxlsY, 2000);
    EXPECT_EQ(p.siXEndGood, 2999);
    EXPECT_EQ(p.siYEndGood, 1999);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&p);
    std::uint32_t u32;
    std::uint64_t u64;
    std::memcpy(&u32, bytes + offsetof(PMTRS_STX, siXOfstMosaic), 4);
    EXPECT_EQ(u32, 0x10000u);
    std::memcpy(&u32, bytes + offsetof(PMTRS_STX, a2ptypeUnitMosaic), 4);
    EXPECT_EQ(u32, 2u);
    std::memcpy(&u64, bytes + offsetof(PMTRS_STX, a2ptypeUnitMosaic) + 4, 8);
    EXPECT_EQ(u64, 3u);
    std::memcpy(&u32, bytes + offsetof(PMTRS_STX, a2ptypeUnitMosaic) + 12, 4);
    EXPECT_EQ(u32, 1u);
    EXPECT_EQ(p.siLit4095LvlDark, 296);
    EXPECT_EQ(r.levelTable[15], 296);
    EXPECT_EQ(LXField(p.afHeadParam[15]), 1.0f);
    EXPECT_DOUBLE_EQ(p.a2fdMatRGBmFromRGBf_Basic[2][2], 1.0);
    EXPECT_DOUBLE_EQ(p.a2fdMatRGBmFromRGBf_Basic[0][1], 0.0);
    EXPECT_DOUBLE_EQ(p.a2fdMatXYZcieFromRGBm[1][1], 0.715169);
    EXPECT_DOUBLE_EQ(p.afdWhtPtResetRGB[1], 284.16);
    EXPECT_DOUBLE_EQ(p.fdGammaMntr, 2.2);
    EXPECT_EQ(p.asiToneLut[0], 1);
    EXPECT_EQ(p.asiToneLut[4095], 4096);

    // A second camera replaces the first; unregistering twice is harmless.
    Add("QHY268C-77", {}, 3);
    app.SetQHYCamera(LXOpenSimulatedQhy("QHY268C-77"));
    ASSERT_NE(app.GetQHYCamera(), nullptr);
    EXPECT_EQ(app.GetQHYCamera()->CameraId(), "QHY268C-77");
    EXPECT_EQ(app.m_qhyCamera->record.binCount, 0);
    EXPECT_EQ(app.m_qhyCamera->record.isoCount, 0);
    EXPECT_EQ(app.m_qhyCamera->record.monoSensor, 0);
    EXPECT_EQ(app.m_cameraHasBinning, 1);
    app.SetQHYCamera(nullptr);
    app.SetQHYCamera(nullptr);
    EXPECT_EQ(app.GetQHYCamera(), nullptr);
    EXPECT_TRUE(m_dialogs.Requests().empty());
}

TEST_F(CoreQhyCamera, AFailingCameraIsNotRegistered)
{
    LXApp& app = wxGetApp();
    Add("QHY5-1", {1, 2});
    app.SetQHYCamera(LXOpenSimulatedQhy("QHY5-1"));
    Add("QHY9-2", {1}, 1, 10, "GetQHYCCDChipInfo");
    app.m_cameraHasBinning = 0;
    app.SetQHYCamera(LXOpenSimulatedQhy("QHY9-2"));
    EXPECT_EQ(app.GetQHYCamera(), nullptr);
    EXPECT_EQ(app.m_cameraHasBinning, 0);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Camera Error");
    EXPECT_EQ(m_dialogs.Requests()[0].text, "Failed to initialize camera: QHY error getting camera image format: 10");
    EXPECT_TRUE(m_dialogs.Requests()[0].style & wxICON_ERROR);
}

TEST(CoreAppObject, ScansDoneNeedsBothScansInEitherOrder)
{
    LXApp& app = wxGetApp();
    for (int order = 0; order < 2; ++order) {
        app.m_scanDone = 0;
        app.m_cameraScanDone = 0;
        EXPECT_FALSE(app.ScansDone());
        (order == 0 ? app.m_scanDone : app.m_cameraScanDone) = 1;
        EXPECT_FALSE(app.ScansDone());
        (order == 0 ? app.m_cameraScanDone : app.m_scanDone) = 1;
        EXPECT_TRUE(app.ScansDone());
    }
    app.m_scanDone = 0;
    app.m_cameraScanDone = 0;
}

TEST_F(CoreStartup, FirstStartBuildsTheFolderTreeAndTheFrame)
{
    LXApp& app = wxGetApp();
    std::vector<int> steps;
    app.m_setupStepObserver = [&](int step, wxString&) { steps.push_back(step); };
    ASSERT_TRUE(app.OnInit());
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(ListFolders(m_programFolder), ExpectedProgramTree());
    EXPECT_TRUE(FolderExists(m_home + "/ZUZozorivo"));
    EXPECT_EQ(app.m_programFolder, m_programFolder);
    EXPECT_EQ(app.m_baseFolder, m_programFolder + "/");
    EXPECT_EQ(app.m_picturesRoot, m_home + "/ZUZozorivo/");
    EXPECT_EQ(app.m_prefsFolder, m_programFolder + "/ZP Prefs Files_7_1/ZPdataPrefs/");
    EXPECT_EQ(app.m_dailyLogsFolder, m_programFolder + "/ZP Daily Logs/");
    EXPECT_EQ(app.m_keepFolders.size(), 13u);
    EXPECT_EQ(GetDiagnosticLogPath(), m_programFolder + "/ZP Daily Logs/LXdiagnostic.txt");
    EXPECT_EQ(app.m_versionTag, "7_1");
    EXPECT_EQ(app.GetAppName(), "Lorvex");
    EXPECT_EQ(app.GetVendorName(), "Zephra");
    EXPECT_NE(app.m_instanceChecker, nullptr);

    // The frame: the size follows the display, it is shown and it is the top window.
    ASSERT_NE(app.m_frame, nullptr);
    const wxSize display = wxGetDisplaySize();
    EXPECT_EQ(app.m_displayWidth, display.GetWidth());
    EXPECT_EQ(app.m_frameWidth, display.GetWidth() >= 913 ? 913 : 785);
    EXPECT_EQ(app.m_frame->Frame().GetSize(), wxSize(app.m_frameWidth, app.m_frameHeight));
    EXPECT_TRUE(app.m_frame->Frame().IsShown());
    EXPECT_EQ(app.GetTopWindow(), &app.m_frame->Frame());
    // The stored working folder was empty, so the pictures root is the working folder.
    EXPECT_EQ(app.m_workingFolder, app.m_picturesRoot);
    EXPECT_TRUE(m_dialogs.Requests().empty());

    // The start-up detection delivers on the GUI thread and marks the scan as done.
    EXPECT_TRUE(LXPumpEventsUntil([&] { return app.m_scanDone != 0; }));
    // Its thread is joined there: no ended thread is left for the process's end to find.
    EXPECT_FALSE(app.m_detectThread.joinable());

    // A second set-up on the same disk makes nothing new and fails nowhere.
    wxString err;
    app.Setup(err);
    EXPECT_TRUE(err.empty());
    EXPECT_EQ(ListFolders(m_programFolder), ExpectedProgramTree());
}

TEST_F(CoreStartup, StaleHardwareLogIsRemovedOnlyInTheLogsFolder)
{
    const wxString logs = m_programFolder + "/ZP Daily Logs";
    ASSERT_TRUE(MakeDirectories(logs));
    std::ofstream(wxString(logs + "/LXhardware.txt").fn_str()) << "old";
    std::ofstream(wxString(logs + "/ZPhardware.txt").fn_str()) << "live";
    std::ofstream(wxString(m_programFolder + "/LXhardware.txt").fn_str()) << "elsewhere";
    wxString err;
    LXApp& app = wxGetApp();
    app.m_programFolder = m_programFolder;
    app.m_versionTag = "7_1";
    app.SetupNames(err);
    app.SetupFolders(err);
    EXPECT_TRUE(err.empty());
    EXPECT_FALSE(FileExists(logs + "/LXhardware.txt"));
    EXPECT_TRUE(FileExists(logs + "/ZPhardware.txt"));
    EXPECT_TRUE(FileExists(m_programFolder + "/LXhardware.txt"));
}

TEST_F(CoreStartup, AFailingSetupStepEndsStartUp)
{
    LXApp& app = wxGetApp();
    std::vector<int> steps;
    app.m_setupStepObserver = [&](int step, wxString& err) {
        steps.push_back(step);
        if (step == 13)
            err = "File Read Error -->  lxStatePrefs";
    };
    EXPECT_FALSE(app.OnInit());
    EXPECT_EQ(steps.back(), 13);
    EXPECT_EQ(app.m_frame, nullptr);
    const LXDialogRequest* box = FindMessage("Setup Failure");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text, "File Read Error -->  lxStatePrefs");
    EXPECT_FALSE(app.m_detectThread.joinable());
    // What set-up had made before the failing step is released.
    EXPECT_EQ(app.m_pictures, nullptr);
    EXPECT_EQ(app.m_pictureWindows, nullptr);
    EXPECT_EQ(app.m_captures, nullptr);
    for (int slot = 0; slot < LXAppBitmaps::kBitmapSlots; ++slot)
        EXPECT_FALSE(app.m_bitmaps[slot].IsOk()) << slot;
}

namespace {

int g_raiseRequestPipe = -1;

// The running copy's answer to a raise request, inside the signal: noted on a pipe.
void NoteRaiseRequest(int)
{
    (void)!::write(g_raiseRequestPipe, "r", 1);
}

}  // namespace

// A second start is refused without touching anything. The copy that holds the lock is a copy
// of this program (this executable): it is asked to come to the front and no box is shown; a lock
// held by another program gets the second-instance box, as nothing can be asked of it.
TEST_F(CoreStartup, ASecondInstanceIsRefusedWithoutTouchingAnything)
{
    struct Case {
        const char* name;
        bool sameProgram;  // else the lock is held by another program
    };
    const Case cases[] = {{"a copy of the program holds the lock", true}, {"another program holds the lock", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string lock = LXPathBytes(m_programFolder) + "/" + LXInstanceLock::FileName();
        int ready[2], raised[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(raised), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.sameProgram) {
                // As the program does: the raise request is taken before the lock.
                g_raiseRequestPipe = raised[1];
                ::signal(SIGUSR1, NoteRaiseRequest);
                LXInstanceLock holder(m_programFolder);
                const char held = holder.Held() ? 'y' : 'n';
                (void)!::write(ready[1], &held, 1);
                ::pause();
                ::_exit(0);
            }
            // Another program: the lock taken, then another executable run in this process.
            const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
            const char held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &held, 1);
            ::execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        char held = 0;
        ASSERT_EQ(::read(ready[0], &held, 1), 1);
        ASSERT_EQ(held, 'y');
        if (!c.sameProgram) {
            ASSERT_TRUE(LXPumpEventsUntil([&] {
                char link[256] = {};
                return ::readlink(("/proc/" + std::to_string(child) + "/exe").c_str(), link, sizeof link - 1) > 0 &&
                       std::string(link).find("sleep") != std::string::npos;
            })) << "the other program did not start";
        }

        LXApp& app = wxGetApp();
        m_dialogs.Clear();
        bool setupRan = false;
        app.m_setupStepObserver = [&](int, wxString&) { setupRan = true; };
        const bool started = app.OnInit();
        app.m_setupStepObserver = nullptr;

        // The request, when one was sent, arrives at once.
        pollfd request{raised[0], POLLIN, 0};
        const bool asked = ::poll(&request, 1, c.sameProgram ? 10000 : 200) == 1;
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        for (int fd : {ready[0], ready[1], raised[0], raised[1]})
            ::close(fd);

        EXPECT_FALSE(started);
        EXPECT_FALSE(setupRan);
        EXPECT_EQ(app.m_frame, nullptr);
        EXPECT_EQ(asked, c.sameProgram);
        if (c.sameProgram) {
            EXPECT_TRUE(m_dialogs.Requests().empty()) << m_dialogs.Requests().front().caption;
        } else {
            ASSERT_EQ(m_dialogs.Requests().size(), 1u);
            EXPECT_EQ(m_dialogs.Requests()[0].caption, "Message");
            EXPECT_EQ(m_dialogs.Requests()[0].text, "Another version of the application is running. Exiting.");
        }
        EXPECT_TRUE(ListFolders(m_programFolder).empty());
        EXPECT_FALSE(FolderExists(m_home + "/ZUZozorivo"));
    }
}

namespace {

// The running copy's answer to the test's own signal, sent after the start it watched: every
// request sent before it has been answered on the pipe by then (the lower signal is delivered
// first).
void NoteEndOfRequests(int)
{
    (void)!::write(g_raiseRequestPipe, "e", 1);
}

// Other accounts of the machine, for a program folder that several users share.
constexpr uid_t kOtherUser = 65534;
constexpr uid_t kThirdUser = 65533;

// In a child process: becomes the user, groups and all.
bool BecomeUser(uid_t user)
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0;
}

// A child process running as `user` that takes the lock in folder and keeps it until it is
// ended; "older" takes it as earlier copies of the program made it, for their user alone (mode
// 0600, opened for writing). Its answer on the ready pipe: 'y' when it holds the lock. With a
// raise pipe it notes the raise requests that reach it, as the program does.
pid_t StartHolderAs(uid_t user, const wxString& folder, bool older, int ready, int raise)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    if (raise >= 0) {
        g_raiseRequestPipe = raise;
        ::signal(SIGUSR1, NoteRaiseRequest);
        ::signal(SIGUSR2, NoteEndOfRequests);
    }
    char held = 'n';
    std::optional<LXInstanceLock> lock;
    if (BecomeUser(user) && older) {
        const std::string path = LXPathBytes(folder) + "/" + LXInstanceLock::FileName();
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
        held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
    } else if (::getuid() == user) {
        lock.emplace(folder);
        held = lock->Held() ? 'y' : 'n';
    }
    (void)!::write(ready, &held, 1);
    for (;;)
        ::pause();
}

// What a start of this process finds.
std::pair<LXInstanceLock::State, pid_t> TryLockHere(const wxString& folder)
{
    LXInstanceLock lock(folder);
    return {lock.GetState(), lock.Holder()};
}

// What a start of another user finds: the lock's state, and whether it names a holder to ask.
std::pair<LXInstanceLock::State, pid_t> TryLockAs(uid_t user, const wxString& folder)
{
    int answer[2];
    if (::pipe(answer) != 0)
        return {LXInstanceLock::State::Unavailable, -1};
    const pid_t child = ::fork();
    if (child == 0) {
        std::pair<LXInstanceLock::State, pid_t> found{LXInstanceLock::State::Unavailable, -1};
        if (BecomeUser(user)) {
            LXInstanceLock lock(folder);
            found = {lock.GetState(), lock.Holder()};
        }
        (void)!::write(answer[1], &found, sizeof found);
        ::_exit(0);
    }
    std::pair<LXInstanceLock::State, pid_t> found{LXInstanceLock::State::Unavailable, -1};
    if (child > 0 && ::read(answer[0], &found, sizeof found) != static_cast<ssize_t>(sizeof found))
        found.second = -1;
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    ::close(answer[0]);
    ::close(answer[1]);
    return found;
}

}  // namespace

// A program folder that two users share (an installation both may write) has one lock for both:
// a second user's copy is refused as a second copy of one user is, whoever started first and
// even against a lock file an earlier copy made for its user alone; and it names no holder to
// ask, so that no signal goes to another user's process. (The lock file was made for its maker
// alone: another user's copy could not open it and ran beside the first on the same
// preferences and pictures; and a superuser's copy sent its raise request to any holder.)
TEST_F(CoreStartup, ASecondUsersCopyIsRefusedAndNeverSignalled)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "only the superuser can start a process as another user";
    ::chmod(m_root.fn_str(), 0755);
    ::chmod(m_programFolder.fn_str(), 0777);
    const wxString lockPath = m_programFolder + "/" + LXInstanceLock::FileName();
    using State = LXInstanceLock::State;
    struct Case {
        const char* name;
        std::optional<uid_t> holder;  // the user who holds the lock (none: this process)
        bool older;                   // the holder made the file as earlier copies did
        uid_t starter;                // the user who starts second
    };
    const Case cases[] = {
        {"this user holds it, another starts", std::nullopt, false, kOtherUser},
        {"another user holds it, this one (the superuser) starts", kOtherUser, false, 0},
        {"another user holds it, a third starts", kOtherUser, false, kThirdUser},
        {"an earlier copy holds it for its user alone, another starts", kOtherUser, true, kThirdUser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(lockPath.fn_str());
        std::unique_ptr<LXInstanceLock> mine;
        pid_t holder = 0;
        if (c.holder) {
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            holder = StartHolderAs(*c.holder, m_programFolder, c.older, ready[1], -1);
            char held = 0;
            ASSERT_EQ(::read(ready[0], &held, 1), 1);
            ::close(ready[0]);
            ::close(ready[1]);
            ASSERT_EQ(held, 'y') << "the other user's copy could not take the lock";
        } else {
            mine = std::make_unique<LXInstanceLock>(m_programFolder);
            ASSERT_TRUE(mine->Held());
        }
        const auto [state, named] =
            c.starter == 0 ? TryLockHere(m_programFolder) : TryLockAs(c.starter, m_programFolder);
        if (holder > 0) {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        }
        EXPECT_EQ(state, State::HeldElsewhere);
        EXPECT_EQ(named, 0) << "another user's process is named to be asked";
    }
}

// Through the start: another user's copy of this program holds the lock; this start is refused
// with the second-instance box, and the other copy gets no raise request.
TEST_F(CoreStartup, AStartBesideAnotherUsersCopyShowsTheBoxAndSendsNothing)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "only the superuser can start a process as another user";
    ::chmod(m_root.fn_str(), 0755);
    ::chmod(m_programFolder.fn_str(), 0777);
    int ready[2], raised[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(raised), 0);
    const pid_t child = StartHolderAs(kOtherUser, m_programFolder, false, ready[1], raised[1]);
    ASSERT_GT(child, 0);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');

    LXApp& app = wxGetApp();
    m_dialogs.Clear();
    const bool started = app.OnInit();
    // Whatever this start sent the other copy has reached it once the test's own signal has.
    ::kill(child, SIGUSR2);
    std::string notes;
    for (char note = 0; note != 'e';) {
        pollfd request{raised[0], POLLIN, 0};
        if (::poll(&request, 1, 60000) != 1 || ::read(raised[0], &note, 1) != 1)
            break;
        notes += note;
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    for (int fd : {ready[0], ready[1], raised[0], raised[1]})
        ::close(fd);

    EXPECT_FALSE(started);
    EXPECT_EQ(app.m_frame, nullptr);
    EXPECT_EQ(notes, "e") << "r: the other user's process was signalled";
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Message");
    EXPECT_EQ(m_dialogs.Requests()[0].text, "Another version of the application is running. Exiting.");
}

// The user's own files named like the program are never the lock: a file or a folder "Lorvex"
// in the home folder stays as it was, and start-up neither complains nor turns protection off.
TEST_F(CoreStartup, TheLockLeavesTheUsersLorvexFilesAlone)
{
    LXApp& app = wxGetApp();
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a folder" : "a file");
        const wxString mine = m_home + "/Lorvex";
        if (folder) {
            ASSERT_TRUE(MakeDirectories(mine));
            std::ofstream(wxString(mine + "/notes.txt").fn_str()) << "mine";
        } else {
            std::ofstream(mine.fn_str()) << "my own file";
            ::chmod(mine.fn_str(), 0644);
        }
        ASSERT_TRUE(app.OnInit());
        EXPECT_TRUE(m_dialogs.Requests().empty());
        ASSERT_NE(app.m_instanceChecker, nullptr);
        EXPECT_TRUE(app.m_instanceChecker->Held());
        EXPECT_EQ(app.m_instanceChecker->Path(), m_programFolder + "/.Lorvex.lock");
        // The program ends: its lock goes.
        delete app.m_instanceChecker;
        app.m_instanceChecker = nullptr;
        if (folder) {
            std::ifstream in(wxString(mine + "/notes.txt").fn_str());
            std::string text;
            std::getline(in, text);
            EXPECT_EQ(text, "mine");
        } else {
            std::ifstream in(mine.fn_str());
            std::string text;
            std::getline(in, text);
            EXPECT_EQ(text, "my own file");
        }
        TearDown();
        SetUp();
    }
}

// A lock file left by a process that has ended (crashed, killed, or one whose process id is
// now another program's) never refuses a start: the kernel released its lock.
TEST_F(CoreStartup, ALockFileOfAnEndedProcessDoesNotRefuse)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LXInstanceLock holder(m_programFolder);
        ::_exit(holder.Held() ? 0 : 1);  // ends without unlocking or removing anything
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(FileExists(m_programFolder + "/.Lorvex.lock"));
    // What an older lock held: the id of the process that made it, which now names this one.
    std::ofstream(wxString(m_programFolder + "/.Lorvex.lock").fn_str()) << ::getpid() << "\n";

    LXApp& app = wxGetApp();
    ASSERT_TRUE(app.OnInit());
    EXPECT_TRUE(m_dialogs.Requests().empty());
    EXPECT_TRUE(app.m_instanceChecker->Held());
}

// The lock lives with the data it guards, in the program folder, whatever the session folder
// ($XDG_RUNTIME_DIR) of the start, or none; a lock that cannot be made at all leaves the program
// running unprotected. (The lock lived in the session folder, so that a start with another one
// ran a second program on the same program folder and pictures.)
TEST_F(CoreStartup, TheLockLivesInTheProgramFolderAndALockThatCannotBeMade)
{
    LXApp& app = wxGetApp();
    for (const char* session : {"the test's", "another", "none"}) {
        SCOPED_TRACE(std::string(session) + " session folder");
        if (session == std::string("another")) {
            const wxString other = m_root + "/other-session";
            ASSERT_TRUE(MakeDirectories(other));
            ::setenv("XDG_RUNTIME_DIR", other.fn_str(), 1);
        } else if (session == std::string("none")) {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        ASSERT_TRUE(app.OnInit());
        EXPECT_EQ(app.m_instanceChecker->Path(), m_programFolder + "/.Lorvex.lock");
        EXPECT_TRUE(app.m_instanceChecker->Held());
        TearDown();
        SetUp();
    }

    ASSERT_TRUE(MakeDirectories(m_programFolder + "/.Lorvex.lock"));
    ASSERT_TRUE(app.OnInit());
    EXPECT_TRUE(m_dialogs.Requests().empty());
    EXPECT_EQ(app.m_instanceChecker->GetState(), LXInstanceLock::State::Unavailable);
    EXPECT_NE(app.m_frame, nullptr);
}

// Temporary files of writes that were cut short are removed at the next start, in the program's
// own folders and under the names its writers make; anything else beside them stays. While the
// lock cannot be taken another copy may be writing, so nothing is removed.
TEST_F(CoreStartup, LeftoversOfCutShortWritesAreRemovedAtStart)
{
    LXApp& app = wxGetApp();
    for (const bool lockAvailable : {true, false}) {
        SCOPED_TRACE(lockAvailable ? "lock held" : "no lock");
        const wxString prefs = m_programFolder + "/ZP Prefs Files_7_1/ZPdataPrefs/";
        const wxString keep = m_programFolder + "/ZP Prefs Files_7_1/ZPdataPrefsKeep/ZP_Capture_V00/";
        const wxString data = m_programFolder + "/ZP Data Files/1234/";
        const std::vector<wxString> ours = {
            prefs + "ZP_Capture_V00Data.bin.tmpAb12Cd", prefs + "ZP_NShot_V00Data.bin.tmpzzzzzz",
            prefs + "ZP_Options_V03Data.bin.tmp",       keep + "ZP_Capture_V00Data.bin.tmp0Q9x7Y",
            data + "1234_1_4_01000d.tif.tmp",           data + "1234_1_4.ads.tmp",
            data + "1234p.prm.tmp",
        };
        const std::vector<wxString> foreign = {
            prefs + "ZP_Capture_V00Data.bin.tmp12345", prefs + "ZP_Capture_V00Data.bin.tmp1234567",
            prefs + "MyData.bin.tmpAb12Cd",            prefs + "notes.tmpAb12Cd",
            prefs + "ZP_Capture_V00Data.bin.bad",      prefs + "ZP_Capture_V00Data.bin.tmp-b12Cd",
            data + "readme.txt.tmp",                   data + "1234_1_4_01000d.tif",
            data + "1234p.prm",
            m_home + "/ZP_Capture_V00Data.bin.tmpAb12Cd",
        };
        for (const auto* list : {&ours, &foreign})
            for (const wxString& f : *list) {
                ASSERT_TRUE(MakeDirectories(wxFileName(f).GetPath())) << f;
                std::ofstream(f.fn_str()) << "x";
            }
        if (!lockAvailable) {
            ASSERT_TRUE(MakeDirectories(m_programFolder + "/.Lorvex.lock"));
        }
        ASSERT_TRUE(app.OnInit());
        for (const wxString& f : ours)
            EXPECT_EQ(FileExists(f), !lockAvailable) << f;
        for (const wxString& f : foreign)
            EXPECT_TRUE(FileExists(f)) << f;
        TearDown();
        SetUp();
    }
}

// Without a usable HOME the home folder comes from the user's account; the pictures root and the
// colour folder go under it, never into the temporary folder or the file-system root.
TEST_F(CoreStartup, WithoutHomeTheAccountsHomeFolderIsUsed)
{
    LXApp& app = wxGetApp();
    for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home", "/"}) {
        SCOPED_TRACE(home ? home : "(unset)");
        m_dialogs.Clear();
        if (home)
            ::setenv("HOME", home, 1);
        else
            ::unsetenv("HOME");
        const wxString account = m_home;
        LXSetAccountHomeProvider([account] { return account; });
        ASSERT_TRUE(app.OnInit());
        EXPECT_EQ(app.m_picturesRoot, m_home + "/ZUZozorivo/");
        EXPECT_TRUE(FolderExists(m_home + "/ZUZozorivo"));
        EXPECT_EQ(app.m_colorFolder, m_home + "/.local/share/icc/");
        EXPECT_TRUE(FolderExists(m_home + "/.local/share/icc"));
        EXPECT_EQ(app.m_workingFolder, app.m_picturesRoot);
        EXPECT_TRUE(m_dialogs.Requests().empty());
        TearDown();
        SetUp();
    }
}

// When no usable home is known, or its path cannot be stored, start-up says why and stops; no
// folder is made anywhere.
TEST_F(CoreStartup, WithoutAUsableHomeStartUpSaysSoAndStops)
{
    struct Case {
        const char* name;
        bool unset;
        wxString account;
        wxString reason;
    };
    const Case cases[] = {
        {"no home at all", true, "", "No home folder is known for this user"},
        {"the file-system root", true, "/", "No home folder is known for this user"},
        {"too long to store", false, "", "The home folder's path is too long to hold the pictures folder:\n"},
    };
    LXApp& app = wxGetApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.Clear();
        if (c.unset)
            ::unsetenv("HOME");
        else
            ::setenv("HOME", wxString(m_home + "/" + wxString('h', 2100)).fn_str(), 1);
        const wxString account = c.account;
        LXSetAccountHomeProvider([account] { return account; });
        EXPECT_FALSE(app.OnInit());
        EXPECT_EQ(app.m_frame, nullptr);
        ASSERT_EQ(m_dialogs.Requests().size(), 1u);
        EXPECT_EQ(m_dialogs.Requests()[0].caption, "Setup Failure");
        EXPECT_TRUE(m_dialogs.Requests()[0].text.StartsWith(c.reason)) << m_dialogs.Requests()[0].text;
        EXPECT_TRUE(ListFolders(m_programFolder).empty());
        EXPECT_TRUE(ListFolders(m_home).empty());
        TearDown();
        SetUp();
    }
}

// A home whose name is not valid UTF-8 keeps its bytes: the folders are made under it, the
// working folder stored in the preferences names it, and its pictures are listed.
TEST_F(CoreStartup, AHomeWhoseNameIsNotUtf8KeepsItsBytes)
{
    const std::string home = std::string(m_root.fn_str()) + "/h\xE9me";
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    ::setenv("HOME", home.c_str(), 1);
    LXApp& app = wxGetApp();
    ASSERT_TRUE(app.OnInit());
    EXPECT_TRUE(m_dialogs.Requests().empty());

    struct stat st {};
    EXPECT_EQ(std::string(app.m_picturesRoot.fn_str()), home + "/ZUZozorivo/");
    EXPECT_TRUE(::stat((home + "/ZUZozorivo").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    EXPECT_EQ(std::string(app.m_colorFolder.fn_str()), home + "/.local/share/icc/");
    EXPECT_TRUE(::stat((home + "/.local/share/icc").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    EXPECT_NE(::stat("/ZUZozorivo", &st), 0);
    // Through the preferences record and back.
    EXPECT_EQ(std::string(LXLoadNarrow(app.m_workingPath).fn_str()), home + "/ZUZozorivo/");

    std::ofstream(home + "/ZUZozorivo/d\xE9j\xE0.tif") << "x";
    app.m_workingFolder = app.m_picturesRoot;
    app.m_includeSubFolders = 0;
    EXPECT_EQ(app.ListPictureFiles(), 1);
    ASSERT_EQ(app.m_fileList.size(), 1u);
    EXPECT_EQ(std::string(app.m_fileList[0].fn_str()), home + "/ZUZozorivo/d\xE9j\xE0.tif");
}

// A termination signal that arrives while a dialog is open ends the dialog (no box may hold a
// logout) and waits until its code has returned (it still uses what the close releases); then
// the program closes as "Exit" does.
TEST_F(CoreStartup, ASignalWhileADialogIsOpenEndsItAndClosesOnceItHasReturned)
{
    LXApp& app = wxGetApp();
    ASSERT_TRUE(app.OnInit());
    const wxString prefs = app.PrefsFilePath();
    ASSERT_TRUE(wxRemoveFile(prefs));
    int seen = 0;
    bool openedAfterSignal = false;
    bool endedBySignal = false;
    bool caughtWhileWaiting = false;
    std::function<void()> signalWhileOpen = [&] {
        lxAboutDialog* about = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<lxAboutDialog*>(w); d != nullptr && d->IsModal())
                about = d;
        if (about == nullptr) {
            app.CallAfter(signalWhileOpen);
            return;
        }
        ++seen;
        app.CloseOnSignal();
        app.ProcessPendingEvents();
        endedBySignal = !about->IsModal();
        openedAfterSignal = app.m_frame != nullptr && app.m_shuttingDown == 0;
        caughtWhileWaiting = CatchesSignal(SIGTERM);
        if (about->IsModal())
            about->EndModal(wxID_OK);
    };
    app.CallAfter(signalWhileOpen);
    wxCommandEvent aboutCommand(wxEVT_MENU, 10015);
    app.m_frame->Frame().ProcessWindowEvent(aboutCommand);  // runs the About box modally
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(endedBySignal) << "the dialog held the close";
    EXPECT_TRUE(openedAfterSignal) << "the close ran under the dialog's code";
    EXPECT_TRUE(caughtWhileWaiting);

    EXPECT_TRUE(LXPumpEventsUntil([&] { return app.m_frame == nullptr; }));
    EXPECT_EQ(app.m_shuttingDown, 1);
    EXPECT_EQ(wxFileName::GetSize(prefs), wxULongLong(59241)) << "the preferences were written";
    for (LXFlag* f : {&app.m_shuttingDown, &app.m_quitting})
        *f = 0;
}

TEST_F(CoreStartup, StoredWorkingFolderIsKeptOnlyWhenItExistsAndIsAbsolute)
{
    LXApp& app = wxGetApp();
    enum Kind { Existing, Gone, Relative, Empty };
    for (const Kind kind : {Existing, Gone, Relative, Empty}) {
        wxString stored;
        switch (kind) {
        case Existing:
            stored = TempPath("work/day1");
            ASSERT_TRUE(MakeDirectories(stored));
            break;
        case Gone: stored = TempPath("gone"); break;
        case Relative: stored = "program"; break;
        case Empty: break;
        }
        // The stored path is put in place after the preferences are loaded.
        app.m_setupStepObserver = [&](int step, wxString&) {
            if (step == 13)
                LXStoreNarrow(app.m_workingPath, stored);
        };
        ASSERT_TRUE(app.OnInit());
        EXPECT_EQ(app.m_workingFolder, kind == Existing ? stored : app.m_picturesRoot) << stored;
        EXPECT_EQ(app.m_captureBarTimer, 1);
        TearDown();
        SetUp();
    }
}

TEST_F(CoreStartup, NoDetectionWhenSwitchedOffOrNotRestoring)
{
    LXApp& app = wxGetApp();
    for (int variant = 0; variant < 2; ++variant) {
        app.m_setupStepObserver = [&](int step, wxString&) {
            if (step == 13) {
                if (variant == 0)
                    app.m_detectDevices = 0;
                else
                    app.m_restoreAtStartup = 0;
            }
        };
        ASSERT_TRUE(app.OnInit());
        EXPECT_FALSE(app.m_detectThread.joinable()) << variant;
        app.ProcessPendingEvents();
        EXPECT_EQ(app.m_scanDone, 0) << variant;
        EXPECT_FALSE(app.ScansDone());
        TearDown();
        SetUp();
    }
}

TEST_F(CoreStartup, PanelStartIs120PixelsHigh)
{
    LXApp& app = wxGetApp();
    app.m_setupStepObserver = [&](int step, wxString&) {
        if (step == 13)
            app.m_startAsPanel = 1;
    };
    ASSERT_TRUE(app.OnInit());
    EXPECT_EQ(app.m_frame->Frame().GetSize().GetHeight(), 120);
    EXPECT_EQ(app.m_frame->Frame().GetSize().GetWidth(), app.m_frameWidth);

    // The menus are in the panel state: the picture menus are closed, the panel switch and
    // Exit stay usable.
    wxMenuBar* bar = app.m_frame->Frame().GetMenuBar();
    ASSERT_NE(bar, nullptr);
    for (int pos : {4, 5, 6, 8})
        EXPECT_FALSE(bar->IsEnabledTop(pos)) << pos;
    for (int id : {10017, 10096, 10261, 10310, 10165, 10174}) {
        const wxMenuItem* item = bar->FindItem(id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_FALSE(item->IsEnabled()) << id;
    }
    const int startPanel = bar->FindMenuItem("Setup", "Start Window Panel");
    ASSERT_NE(startPanel, wxNOT_FOUND);
    EXPECT_TRUE(bar->FindItem(startPanel)->IsEnabled());
    EXPECT_TRUE(bar->IsEnabledTop(0));
}

TEST_F(CoreStartup, NormalStartLeavesTheMenusEnabled)
{
    LXApp& app = wxGetApp();
    ASSERT_TRUE(app.OnInit());
    wxMenuBar* bar = app.m_frame->Frame().GetMenuBar();
    ASSERT_NE(bar, nullptr);
    for (int pos : {4, 5, 6, 8})
        EXPECT_TRUE(bar->IsEnabledTop(pos)) << pos;
    EXPECT_TRUE(bar->FindItem(10017)->IsEnabled());
}

// Set-up with the built-in set files: the range set, the develop record taken from the active
// capture preset, the N-shot tables and N-light sets, and the emptied device table.
TEST_F(CoreStartup, SetupFillsTheApplicationFromTheBuiltInSets)
{
    LXApp& app = wxGetApp();
    // Leave stale values everywhere that set-up must fill, so that a skipped step shows.
    app.m_meterRangeName = "Stale";
    std::memset(static_cast<void*>(&app.m_developParams), 0, sizeof app.m_developParams);
    for (auto& t : app.m_nshotTables)
        std::memset(static_cast<void*>(&t), 0, sizeof t);
    for (auto& n : app.m_nlightSets)
        std::memset(static_cast<void*>(&n), 0xA5, sizeof n);
    app.m_panelCount = 3;
    app.m_panelBridges[2] = 7;
    app.m_panelNames[2] = "old panel";
    app.m_triggerCount = 1;
    app.m_triggerBridge = 4;
    app.m_laserCount = 2;
    app.m_laserBridges[1] = 5;
    app.m_loupeImage.Clear();
    LXNamePicture(app.m_livePicture, "/stale/live.dng");
    LXNamePicture(app.m_sparePicture, "/stale/spare.dng");
    // Both camera records of the glue take the preset too, whether or not a camera is listed.
    for (int index : {0, 1}) {
        PMTRS_STX* camera = zpCameraParams(index);
        ASSERT_NE(camera, nullptr);
        std::strcpy(camera->parColor, "Zz");
        std::strcpy(camera->parName, "stale tone");
        camera->parGamma = 9.9;
    }

    ASSERT_TRUE(app.OnInit());

    // The working images: the loupe's buffer of 640 x 640 bytes, the two working pictures reset.
    EXPECT_EQ(LXField(app.m_loupeImage.m_pixelBytes), 409600);
    ASSERT_NE(LXField(app.m_loupeImage.m_pixels), nullptr);
    EXPECT_EQ(app.m_loupeImage.m_pixels[409599], 0);
    EXPECT_STREQ(app.m_livePicture.m_path, "");
    EXPECT_STREQ(app.m_sparePicture.m_path, "");
    EXPECT_EQ(app.m_viewGeometry.m_x, -1);
    EXPECT_EQ(app.m_viewGeometry.m_y, -1);

    // The active preset of the built-in capture sets, read back from the written set file.
    LXcapturePreset preset;
    ASSERT_TRUE(app.GetActiveCapturePreset(&preset));
    const wxString presetRange = LXLoadNarrow(preset.range);
    EXPECT_EQ(app.m_meterRangeName, presetRange.empty() ? wxString("Standard") : presetRange);
    EXPECT_FALSE(app.m_meterRangeName.empty());

    const PMTRS_STX& rec = app.m_developParams;
    EXPECT_STREQ(rec.parColor, preset.developer.colorCode);
    EXPECT_STREQ(rec.parName, preset.developer.toneCurveName);
    const double gamma = preset.developer.gamma;
    const double density = preset.developer.density;
    const std::int16_t toneSource = preset.developer.toneSource;
    EXPECT_DOUBLE_EQ(rec.parGamma, gamma);
    EXPECT_DOUBLE_EQ(rec.parDens, density);
    EXPECT_EQ(rec.parFactory, toneSource);
    EXPECT_STREQ(rec.workProfile, preset.outputRgb);
    EXPECT_STREQ(rec.pictProfile, preset.developer.inputRgb);
    EXPECT_NE(+rec.parGamma, 0.0);
    EXPECT_EQ(app.m_developNames[kLXOutputRgb], LXLoadNarrow(preset.outputRgb));
    for (int index : {0, 1}) {
        const PMTRS_STX& camera = *zpCameraParams(index);
        EXPECT_STREQ(camera.parColor, preset.developer.colorCode) << "camera " << index;
        EXPECT_STREQ(camera.parName, preset.developer.toneCurveName) << "camera " << index;
        EXPECT_DOUBLE_EQ(camera.parGamma, gamma) << "camera " << index;
        EXPECT_DOUBLE_EQ(camera.parDens, density) << "camera " << index;
        EXPECT_STREQ(camera.workProfile, preset.outputRgb) << "camera " << index;
    }

    // All 26 N-shot tables and the 120 N-light sets are those of the set files.
    for (int i = 0; i < kNShotTableCount; ++i) {
        NShotTable stored;
        ASSERT_TRUE(app.LoadNShotTable(i, &stored)) << i;
        EXPECT_EQ(std::memcmp(&stored, &app.m_nshotTables[i], sizeof stored), 0) << "table " << i + 1;
    }
    EXPECT_STRNE(app.m_nshotTables[25].name, "");
    for (int n = 1; n <= kNLightSetCount; ++n) {
        NLightSet stored;
        ASSERT_TRUE(app.GetNLightSet(n, &stored)) << n;
        EXPECT_EQ(std::memcmp(&stored, &app.m_nlightSets[n - 1], sizeof stored), 0) << "light set " << n;
    }

    // The device table is empty until the bridge scan; the laser steps are fixed.
    EXPECT_EQ(app.m_panelCount, 0);
    EXPECT_FALSE(app.m_panelsPresent);
    EXPECT_EQ(app.m_panelBridges[2], -1);
    EXPECT_TRUE(app.m_panelNames[2].empty());
    EXPECT_EQ(app.m_triggerCount, 0);
    EXPECT_EQ(app.m_triggerBridge, -1);
    EXPECT_EQ(app.m_laserCount, 0);
    EXPECT_EQ(app.m_laserBridges[1], -1);
    const std::int16_t laser1[4] = {1, 0, 1, 0};
    const std::int16_t laser2[4] = {0, 1, 1, 0};
    EXPECT_EQ(std::memcmp(app.m_laserGpioPatterns[0], laser1, sizeof laser1), 0);
    EXPECT_EQ(std::memcmp(app.m_laserGpioPatterns[1], laser2, sizeof laser2), 0);
}

TEST_F(CoreStartup, NamesKindsAndDataFilePaths)
{
    LXApp& app = wxGetApp();
    wxString path = "unchanged";
    app.m_programFolder.clear();
    app.GetDataFilePath(10121, path);
    EXPECT_EQ(path, "unchanged");

    wxString err;
    app.m_edition = 1;
    app.m_versionTag = "7_1";
    app.m_programFolder = m_programFolder + "/";  // a closing separator gives the same tree
    ASSERT_TRUE(app.SetupNames(err));
    ASSERT_TRUE(app.SetupFolders(err));
    EXPECT_EQ(ListFolders(m_programFolder), ExpectedProgramTree());
    const wxString prefs = m_programFolder + "/ZP Prefs Files_7_1/ZPdataPrefs/";
    struct Case {
        int kind;
        const char* file;
    } cases[] = {{10120, "ZP_NShot_V00Data.bin"},   {10121, "ZP_Options_V03Data.bin"},
                 {10130, "ZP_NShot_V00Data.bin"},   {10131, ""},
                 {10133, "ZP_Overlay_V00Data.bin"}, {10135, "ZP_Folders_V00Data.bin"},
                 {10119, ""},                       {10136, ""}};
    for (const auto& c : cases) {
        app.GetDataFilePath(c.kind, path);
        EXPECT_EQ(path, prefs + c.file) << c.kind;
    }
    EXPECT_EQ(app.m_processedFolderName, "Processed");
    EXPECT_EQ(app.m_pushSteps.size(), 36u);
    EXPECT_EQ(app.m_pushSteps[0], "-1.5");
    EXPECT_EQ(app.m_pushSteps[14], "-0.1");
    EXPECT_EQ(app.m_pushSteps[15], "+0.0");
    EXPECT_EQ(app.m_pushSteps[35], "+2.0");
    EXPECT_EQ(app.m_contrastSteps.size(), 21u);
    EXPECT_EQ(app.m_contrastSteps[20], "3.0");
    EXPECT_EQ(app.m_gammaSteps, app.m_contrastSteps);
    EXPECT_EQ(app.m_luminanceCurves.size(), 19u);
    EXPECT_EQ(app.m_badNameChars.size(), 9u);
    EXPECT_STREQ(app.m_untitledNameA, "untitled");
    EXPECT_STREQ(app.m_extTif, "tif");
    EXPECT_EQ(app.m_highlightColour, wxColour(40, 80, 160));
    EXPECT_EQ(app.m_exifToolPath, "/usr/bin/exiftool");

    app.m_edition = 2;
    app.SetupNames(err);
    EXPECT_EQ(app.m_processedFolderName, "ColorProcessed");
    app.m_edition = 1;
}

// A short or empty preferences file does not end start-up: it is kept as a numbered ".bad"
// beside the new file of defaults, and the one box names where it was kept.
TEST_F(CoreStartup, AShortPreferencesFileIsKeptAndStartUpGoesOn)
{
    struct Case {
        std::size_t bytes;
        const char* text;
    };
    LXApp& app = wxGetApp();
    for (const Case& c : {Case{59240, "File Read Error --> lxRangePrefs"},
                          Case{0, "File Read Error -->  lxStatePrefs"}}) {
        SCOPED_TRACE(c.bytes);
        m_dialogs.Clear();
        const wxString prefsFolder = m_programFolder + "/ZP Prefs Files_7_1/ZPdataPrefs";
        const wxString prefsFile = prefsFolder + "/ZP_Options_V03Data.bin";
        ASSERT_TRUE(MakeDirectories(prefsFolder));
        std::ofstream(prefsFile.fn_str(), std::ios::binary) << std::string(c.bytes, '\0');
        EXPECT_TRUE(app.OnInit());
        EXPECT_NE(app.m_frame, nullptr);
        ASSERT_EQ(m_dialogs.Requests().size(), 1u);
        EXPECT_EQ(m_dialogs.Requests()[0].caption, "Preferences");
        EXPECT_EQ(m_dialogs.Requests()[0].text, wxString(c.text) + "\n\nThe damaged preferences file was kept as\n" +
                                                    prefsFile + ".bad\nThe program starts with the default preferences.");
        EXPECT_EQ(wxFileName::GetSize(prefsFile + ".bad"), wxULongLong(c.bytes)) << "the file was not kept as it was";
        EXPECT_EQ(wxFileName::GetSize(prefsFile), wxULongLong(59241));
        TearDown();
        SetUp();
    }
}

namespace {

// Answers the program's real message boxes as a user does: each box that comes up is read (its
// caption and texts) and its OK button clicked with the real pointer.
class RealBoxAnswerer : public wxTimer {
public:
    struct Box {
        wxString caption, text;
    };
    RealBoxAnswerer() { Start(20); }
    std::vector<Box> boxes;

    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* box = dynamic_cast<wxGenericMessageDialog*>(w);
            if (box == nullptr || !box->IsModal())
                continue;
            wxWindow* ok = box->FindWindow(wxID_OK);
            if (ok == nullptr)
                continue;
            // A box answered is marked (the next box may be made where it stood); a click that
            // did not reach it (the pointer already stood there) is given again.
            if (box->GetName() == "answered") {
                if (wxGetLocalTimeMillis() - m_clicked > 2000) {
                    m_clicked = wxGetLocalTimeMillis();
                    LXRealClick(*ok);
                }
                return;
            }
            Box seen{box->GetTitle(), wxString()};
            for (wxWindow* child : box->GetChildren())
                if (auto* label = dynamic_cast<wxStaticText*>(child))
                    seen.text += label->GetLabel() + "\n";
            boxes.push_back(seen);
            box->SetName("answered");
            m_clicked = wxGetLocalTimeMillis();
            if (!LXRealClick(*ok))
                box->EndModal(wxID_OK);
            return;
        }
    }

private:
    wxLongLong m_clicked = 0;
};

}  // namespace

// Settings files damaged four ways (cut half a record short, lengthened by half a record, zeroed,
// random bytes of their length) never end start-up and are never taken as they are: for each set
// file and the preferences file, one real box names the file, which is kept as it was under
// ".bad", and the program starts with its normal window. The set files the program reads only
// when a window needs them (crop, measurement, sharpen, graphic sets and the folders dialog's
// list) are read as those windows read them, with the same result; the working-folder history is
// read by the start too (it was first read by the close, whose boxes are no longer shown). A set file keeps the sets it can trust (the
// whole ones of a cut file, those before the added bytes) and says how many were lost. Once,
// meter and folder files of random bytes were taken silently, and cut custom, IPTC, N-light,
// meter and capture files silently dropped sets.
TEST_F(CoreStartup, DamagedSettingsFilesAreToldInRealBoxesAndTheWindowStartsWhole)
{
    LXApp& app = wxGetApp();
    const auto prefsFolder = [this] { return m_programFolder + "/ZP Prefs Files_7_1/ZPdataPrefs/"; };
    struct File {
        const char* name;
        int id;
        bool atStart;  // always read by start-up; the others when a window needs them (or by start-up)
    };
    const File files[] = {{"ZP_Options_V03Data.bin", kLXFileOptions, true}, {"ZP_NShot_V00Data.bin", kLXFileNShot, true},
                          {"ZP_NLight_V00Data.bin", kLXFileNLight, true},   {"ZP_Capture_V00Data.bin", kLXFileCapture, true},
                          {"ZP_Custom_V00Data.bin", kLXFileCustom, true},   {"ZP_IPTC_V00Data.bin", kLXFileIptc, true},
                          {"ZP_Meter_V00Data.bin", kLXFileMeter, true},     {"ZP_Folders_V00Data.bin", kLXFileFolders, true},
                          {"ZP_Crop_V00Data.bin", kLXFileCrop, false},      {"ZP_Measure_V00Data.bin", kLXFileMeasure, false},
                          {"ZP_Sharpen_V00Data.bin", kLXFileSharpen, false}, {"ZP_Overlay_V00Data.bin", kLXFileOverlay, false},
                          {"ZP_Output_V00Data.bin", kLXFileOutput, false}};
    // The tables start-up does not read, read as their windows read them.
    const auto readLater = [&app] {
        const wxString folder = app.SetsFolder();
        LXCropSetList(folder).Load();
        LXMeasureSetList(folder).Load();
        app.GetSharpenSets();
        LXgraphicSet graphic{};
        app.GetCurrentGraphicSet(&graphic);
        LXFolderSetList(folder).Load(kLXFileOutput);
        LXFolderSetList(folder).Load(kLXFileFolders);
    };
    // A first start writes every file as the program makes it.
    ASSERT_TRUE(app.OnInit());
    readLater();
    std::map<std::string, std::vector<std::uint8_t>> sound;
    for (const File& f : files) {
        ASSERT_EQ(LXReadWholeFile(prefsFolder() + f.name, sound[f.name]), LXSetReadResult::Ok) << f.name;
        ASSERT_FALSE(sound[f.name].empty()) << f.name;
    }
    TearDown();
    SetUp();

    std::mt19937 rng(73);
    for (const LXFileDamageCase& c : kLXFileDamages) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(MakeDirectories(prefsFolder()));
        std::map<std::string, std::vector<std::uint8_t>> bad;
        for (const File& f : files) {
            const std::vector<std::uint8_t>& b = bad[f.name] =
                LXDamagedBytes(sound[f.name], c.damage, LXPrefsRecordSize(f.id), rng);
            ASSERT_TRUE(LXWriteFileReplacing(prefsFolder() + f.name, b.data(), b.size()));
        }
        m_dialogs.Uninstall();
        RealBoxAnswerer answerer;
        const bool started = app.OnInit();
        const std::size_t atStart = answerer.boxes.size();
        if (started)
            readLater();
        answerer.Stop();
        m_dialogs.Install();
        ASSERT_TRUE(started);
        ASSERT_NE(app.m_frame, nullptr);
        EXPECT_TRUE(app.m_frame->Frame().IsShown());
        EXPECT_GE(app.m_frame->Frame().GetSize().GetHeight(), 582) << "the window is not its normal size";
        EXPECT_EQ(+app.m_thumbnailsShown, 1);
        for (const File& f : files) {
            SCOPED_TRACE(f.name);
            const wxString path = prefsFolder() + f.name;
            // A longer preferences file is read as it is (its excess ignored).
            const bool told = !(f.id == kLXFileOptions && c.damage == LXFileDamage::Extended);
            std::size_t naming = 0, namingAtStart = 0;
            for (std::size_t i = 0; i < answerer.boxes.size(); ++i)
                if (answerer.boxes[i].text.Contains(path)) {
                    ++naming;
                    namingAtStart += i < atStart;
                }
            EXPECT_EQ(naming, told ? 1u : 0u);
            if (f.atStart) {
                EXPECT_EQ(namingAtStart, told ? 1u : 0u);
            }
            std::vector<std::uint8_t> kept;
            EXPECT_EQ(LXReadWholeFile(path + ".bad", kept) == LXSetReadResult::Ok && kept == bad[f.name], told)
                << "the damaged file was not kept as it was";
            std::vector<std::uint8_t> now;
            ASSERT_EQ(LXReadWholeFile(path, now), LXSetReadResult::Ok);
            if (f.id != kLXFileOptions && told) {
                // What the table took: a whole number of sets, the cut file's whole ones first. (The
                // folder lists name this start's own folders, which the first start's did not.)
                const std::size_t record = LXPrefsRecordSize(f.id);
                EXPECT_EQ(now.size() % record, 0u);
                if (f.id == kLXFileFolders || f.id == kLXFileOutput)
                    continue;
                const std::size_t whole = std::min(now.size(), (bad[f.name].size() / record) * record);
                if (c.damage == LXFileDamage::Truncated || c.damage == LXFileDamage::Extended)
                    EXPECT_TRUE(std::equal(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(whole), sound[f.name].begin()));
                else
                    EXPECT_EQ(now, sound[f.name]) << "the file is not the one of the defaults";
            }
        }
        EXPECT_EQ(answerer.boxes.size(), std::size(files) - (c.damage == LXFileDamage::Extended ? 1 : 0));
        TearDown();
        SetUp();
    }
}