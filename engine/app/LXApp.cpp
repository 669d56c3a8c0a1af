#include "engine/capture/QHYStopUsers.h"
#include "engine/app/LXApp.h"

#include <cstdio>
#include <cstring>

#include <wx/display.h>
#include <wx/filename.h>
#include <wx/frame.h>

#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXDialogOpeners.h"
#include "engine/app/LXInstanceLock.h"
#include "engine/app/LXThread.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXSaving.h"
#include "engine/develop/LabSampler.h"
#include "formats/processing/LXDevelopSettings.h"
#include "formats/processing/LXlutBlock.h"
#include "engine/settings/LXPresetDevelop.h"
#include "ground/platform/LXFlushBehind.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSimSwitches.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXUserDialogs.h"
#include "ground/records/LXWorkers.h"
#include "engine/settings/LXCaptureSet.h"
#include "engine/capture/LXCaptureSession.h"

wxIMPLEMENT_APP_NO_MAIN(LXApp);

// Construction performs no file access and does not query the display: the toolkit may not
// have opened it yet. OnInit reads the display size (SetDisplaySize). File names keep their
// bytes from here on, so that a home or folder whose name is not UTF-8 is still found.
LXApp::LXApp() : m_captureSession(std::make_unique<LXCaptureSession>())
{
    LXKeepFileNameBytes();
}

LXApp::~LXApp()
{
    // No worker outlives the application object: whatever a failed start or a test left
    // running is stopped and joined here (the close sequence has normally done it already).
    StopAllThreads();
    if (m_detectThread.joinable()) {
        m_detectThread.request_stop();
        m_detectThread.join();
    }
    m_qhyCamera.reset();
    delete m_instanceChecker;
    m_instanceChecker = nullptr;
}

void LXApp::SetDisplaySize(int width, int height)
{
    m_displayWidth = width;
    m_displayHeight = height;
    m_applPane = width >= 913 ? 640 : 512;
    m_applPaneOuter = m_applPane + 17;
    m_frameWidth = m_applPane + 273;
    m_frameHeight = m_applPane + 70;
}

bool LXApp::OnInit()
{
    const wxSize display = wxGetDisplaySize();
    SetDisplaySize(display.GetWidth(), display.GetHeight());

    SetVendorName("Zephra");
    SetAppName("Lorvex");
    m_versionTag = "7_1";

    // A termination request from here on closes the program as "Exit" does: one that comes
    // while a box of the start is open ends the box, and the close follows once the window is up.
    // A later start into the same program folder may ask this one to come to the front: that
    // request is taken before the lock that the later start finds.
    InstallCloseSignals();
    InstallRaiseRequests();

    // The program folder is the data root: the executable's folder, or the user's data folder
    // when that is not writable.
    const wxString dataRoot = LXProgramDataRoot();
    // The lock lives with the data it guards. A lock that cannot be made leaves the program
    // unprotected but running.
    MakeDirectories(dataRoot);
    auto checker = std::make_unique<LXInstanceLock>(dataRoot);
    if (checker->IsAnotherRunning()) {
        const wxString text = "Another version of the application is running. Exiting.";
        // The running copy comes to the front (its window may be hidden behind others, or
        // minimised) and this start ends, saying why on its standard error. A copy that cannot
        // be asked (another program holds the lock) is told of in the box.
        if (AskRunningCopyToRaise(checker->Holder())) {
            std::fprintf(stderr, "lorvex: %s\n", static_cast<const char*>(text.utf8_str()));
            return false;
        }
        LXMessageBox(text, "Message", wxOK | wxCENTRE);
        return false;
    }
    delete m_instanceChecker;
    m_instanceChecker = checker.release();
    // The workers and the flushing thread take the main thread's priority (LXStartWorkers): a
    // develop run, at the lowest priority, could otherwise be the first to ask for them.
    LXStartWorkers();
    LXStartFlushingBehind();

    m_programFolder = dataRoot;
    const wxString exePath = (argc > 0 && !wxString(argv[0]).empty()) ? wxString(argv[0]) : LXExecutablePath();
    m_exeName = wxFileName(exePath).GetName();
    m_edition = EditionFromExeName(m_exeName);

    wxString err;
    Setup(err);
    if (!err.empty()) {
        ReleaseResources();
        LXMessageBox(err, "Setup Failure", wxOK | wxCENTRE);
        return false;
    }
    // Captures a program ended by force (a logout's time limit) had not saved are named.
    LXReportCapturesLostAtLastClose();

    m_frame = LXOpeners().mainWindow(wxSize(m_frameWidth, m_frameHeight));
    if (m_frame == nullptr) {
        ReleaseResources();
        return false;
    }
    LXMainWindow& window = *MainWindow();
    window.SetupAccelerators();
    window.InitLayout();
    window.Frame().Show();
    window.Frame().Centre(wxBOTH);
    SetTopWindow(&window.Frame());
    if (m_startMaximized == 1)
        window.Frame().Maximize(true);
    if (m_startAsPanel != 0) {
        const wxRect r = window.Frame().GetRect();
        window.Frame().SetSize(r.x, r.y, r.width, 120);
        window.DisableStartMenus();
    }
    // A termination request that came during a box of the start closes the window now.
    RetryCloseOnSignal();

    // Without serial hardware, a simulated lens takes COM1 (as the simulator switches say).
    LXApplySimClock();
    AttachSimulatedDevices();

    if (m_restoreAtStartup != 0) {
        wxString working = LXLoadNarrow(m_workingPath);
        if (!HasDrivePrefix(working) || !FolderExists(working))
            working = m_picturesRoot;
        m_workingFolder = working;
        m_fileSettings.flatsCapture = 0;
        m_fileSettings.targetCapture = 0;
        m_captureBarTimer = 1;
        if (m_detectDevices != 0) {
            if (m_detectThread.joinable()) {
                m_detectThread.request_stop();
                m_detectThread.join();
            }
            m_detectThread = StartDeviceDetection([this] { OnStartupDetectionDone(); });
        }
        window.RequestCameraScan();
    }
    return true;
}

int LXApp::EditionFromExeName(const wxString& exeName)
{
    const size_t at = exeName.length() > 1 ? exeName.find(kSecondEditionTag, 1) : wxString::npos;
    return at != wxString::npos ? 2 : 1;
}

void LXApp::OnStartupDetectionDone()
{
    // The detection thread posted this as its last step and is ending: it is joined here, so
    // that no ended thread is left unjoined however the process ends (the toolkit ends it at
    // once, without the application object's close, when the display goes away).
    if (m_detectThread.joinable() && m_detectThread.get_id() != std::this_thread::get_id()) {
        m_detectThread.join();
        m_detectThread = std::jthread();
    }
    try {
        OpenSerialShutter();
    } catch (const SerialDevice::Error& e) {
        // The shutter found a moment ago has gone or is held elsewhere: the program runs on
        // without it, and the hardware log says why.
        WriteHardwareLog(wxString::Format("!!! %s\n", wxString::FromUTF8(e.what())));
    }
    m_scanDone = 1;
    if (m_frame)
        MainWindow()->RefreshHorizBar(true);
}

void LXApp::Setup(wxString& err)
{
    err.clear();
    // Each step receives the error text; the set-up stops at the first step that leaves one.
    const std::function<void()> steps[] = {
        [&] { SetupNames(err); },
        [&] { SetupFolders(err); },
        [&] { SetupMonitorProfile(err); },
        [&] { LoadBitmaps(err); },
        [&] {
            m_meterRangeName.clear();
            SelectRangeSet("Standard");
            LoadStartupSets();
            CheckFolderHistory();
            err.clear();
        },
        [&] {
            m_sampler = std::make_unique<LabSampler>();
            err.clear();
        },
        [&] { CreateCaptureList(); },
        [&] {
            ApplyStartupPreset();
            err.clear();
        },
        [&] { PrepareWorkingImages(); },
        [&] {
            CreatePictureList();
            err.clear();
        },
        [&] {
            CreateWindowList();
            err.clear();
        },
        [&] { InitShutterTables(err); },
        [&] {
            // The user has to know which file to move away: the path follows on its own line.
            LoadPrefs(err);
            if (err.empty())
                RemoveFolderWriteLeftovers();
            const wxString path = PrefsFilePath();
            if (!err.empty() && !path.empty() && !err.EndsWith(path))
                err += "\n" + path;
        },
        [&] { ResetDeviceTables(err); },
        [&] { ScanSpiDevices(err); },
    };
    int number = 0;
    for (const auto& step : steps) {
        ++number;
        step();
        if (m_setupStepObserver)
            m_setupStepObserver(number, err);
        if (!err.empty())
            return;
    }
}

void LXApp::ApplyStartupPreset()
{
    LXcapturePreset preset;
    std::memset(static_cast<void*>(&preset), 0, sizeof preset);
    if (!GetActiveCapturePreset(&preset))
        return;
    const LXdevelopPreset develop = LXDevelopPresetFromCapture(preset);
    // Both camera records of the glue take the preset. The camera tables are kept for the
    // current camera, the one that captures next; the other record's are built and let go.
    if (!m_cameraLuts)
        m_cameraLuts = std::make_unique<LXlutBlock>();
    const int current = zpCurrentDevice() == 1 ? 1 : 0;
    if (PMTRS_STX* other = zpCameraParams(1 - current)) {
        auto scratch = std::make_unique<LXlutBlock>();
        ApplyDevelopSettings(&develop, other, scratch.get(), true, false);
    }
    if (PMTRS_STX* camera = zpCameraParams(current))
        ApplyDevelopSettings(&develop, camera, m_cameraLuts.get(), true, false);
    ApplyDevelopSettingsNoLut(develop, m_developParams, m_developLuts, true);
    ApplyDeveloperNames(&preset);
    SelectRangeSet(LXLoadNarrow(preset.range));
}

void LXApp::SetQHYCamera(std::unique_ptr<QHYCamera> camera)
{
    // Nothing may use the registered camera once it changes.
    if (m_qhyCamera)
        LXStopQHYCameraUsers(*this);
    if (!camera) {
        m_qhyCamera.reset();
        return;
    }
    try {
        auto holder = std::make_unique<QHYCameraHolder>(std::move(camera));
        m_qhyCamera = std::move(holder);
        m_cameraHasBinning = 1;
    } catch (const std::exception& e) {
        LXMessageBox(wxString::Format("Failed to initialize camera: %s", wxString::FromUTF8(e.what())),
                     "Camera Error", wxOK | wxICON_ERROR);
        m_qhyCamera.reset();
        // No camera is registered, so there is no binning choice either.
        m_cameraHasBinning = 0;
    }
}

QHYCamera* LXApp::GetQHYCamera() const
{
    return m_qhyCamera ? m_qhyCamera->camera.get() : nullptr;
}

bool LXApp::ScansDone() const
{
    return m_scanDone != 0 && m_cameraScanDone != 0;
}
