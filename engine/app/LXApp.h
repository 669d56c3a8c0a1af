#pragma once
// The application object: nearly all global state of the program. Every subsystem reaches it
// through wxGetApp().
//
// Its state is grouped by subsystem into the base classes below, each in its own file; members
// of every group are reached directly (wxGetApp().m_name). This file holds the core's own groups:
// start-up identity, folders and fixed names, display geometry, camera state, the capture bar's
// stopwatch, the flags shared with the worker threads, the thread registry, the registered
// QHYCCD camera and the device-detection thread. The capture run's state is the capture
// session's (CaptureSession(), capture/LXCaptureSession.h).

#include <sys/types.h>

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/colour.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <utility>
#include <vector>

#include "engine/app/LXAppBitmaps.h"
#include "engine/app/LXAppDevelop.h"
#include "engine/app/LXAppPictures.h"
#include "engine/app/LXAppPrefs.h"
#include "engine/app/LXMainWindow.h"
#include "engine/capture/CameraRecord.h"
#include "engine/devices/LXAppDevices.h"
#include "formats/files/LXFile.h"
#include "engine/settings/LXAppSets.h"

class LXCaptureSession;
class LXInstanceLock;
class LXThread;
class LXRecycleHost;
struct LXPictureFiles;

// A one-byte flag that two threads read and write.
using LXFlag = std::atomic<std::uint8_t>;

// What the close sequence did.
enum class LXCloseResult {
    AlreadyShuttingDown,  // a shut-down had begun before: nothing done
    PutOff,               // saving or develop work pending: the close waits for their reports
    Closed                // threads stopped, preferences written, resources released
};

class LXApp : public wxApp,
              public LXAppPrefs,
              public LXAppBitmaps,
              public LXAppPictures,
              public LXAppSets,
              public LXAppDevelop,
              public LXAppDevices {
public:
    LXApp();
    ~LXApp() override;

    bool OnInit() override;
    int OnExit() override;
    bool OnExceptionInMainLoop() override;

    // ---- Start-up -------------------------------------------------------------------------
    void Setup(wxString& err);
    // Set-up step 8: when a capture preset is active, its develop settings go into the
    // application's develop record and tables, its developer names into the application, and
    // its range set is selected.
    void ApplyStartupPreset();
    // Called after each numbered set-up step (1-15) with the error text as it stands; it may set
    // the text. Empty in the program; tests observe the order and make a step fail.
    std::function<void(int step, wxString& err)> m_setupStepObserver;
    // Size of the primary display and the geometry that follows from it (pane 640 and frame
    // 913 x 710 from a width of 913 on, else 512 and 785 x 582). OnInit reads the display.
    void SetDisplaySize(int width, int height);
    // The completion that the start-up device detection runs on the GUI thread.
    void OnStartupDetectionDone();

    // ---- Fixed names and folders ------------------------------------------------------------
    bool SetupNames(wxString& err);
    // Makes the folder tree; fails (with its reason in err) when no usable home folder is known.
    bool SetupFolders(wxString& err);
    // Removes the temporary files that writes cut short left in the program's own folders (only
    // the names its writers make), when this process holds the single-instance lock. Returns the
    // number removed.
    int RemoveWriteLeftovers();
    // The same in the working folder and the last capture's folder, once the preferences named
    // them (only the folders' own files).
    int RemoveFolderWriteLeftovers();
    // The file of a stored-table kind (10120-10135); path is left unchanged before the folders
    // are set up.
    void GetDataFilePath(int kind, wxString& path) const;
    // The kind name of a stored-table kind, empty for 10131 and ids outside 10120-10135.
    wxString KindName(int kind) const;

    // ---- Logs -------------------------------------------------------------------------------
    void WriteHardwareLog(const wxString& text);
    int WriteTolmLog(const wxString& text);
    // The Tolm-log option byte of the preferences.
    bool TolmLogOn() const;

    // ---- QHYCCD camera ----------------------------------------------------------------------
    void SetQHYCamera(std::unique_ptr<QHYCamera> camera);
    QHYCamera* GetQHYCamera() const;

    // ---- Current-picture helpers of the view (GUI thread) -----------------------------------
    // The zoom ladder rung (m_zephDupl, m_zephSkip) for a picture of that size at the current
    // zoom level.
    void ChooseZoomLevel(int width, int height);
    // A point of the displayed picture into the stored orientation of the current picture (the
    // live picture while live); false without a picture.
    bool OrientPoint(int* x, int* y);
    bool OrientPointF(double* x, double* y);
    // Level texts of the readout: the mean of the readout square around (x, y) of the zoomed
    // view's image, and one pixel of the display image. False when the image is not set up (or,
    // for ReadLivePixel, the point lies outside it).
    bool ReadPicturePixel(int x, int y, wxString& red, wxString& green, wxString& blue, wxString& grey);
    bool ReadLivePixel(int x, int y, wxString& red, wxString& green, wxString& blue, wxString& grey);
    // Redoes the view's position and pixel readout without a mouse move.
    void RefreshPixelReadout();

    // ---- Renaming, renumbering, picture windows (GUI thread) ---------------------------------
    // Give the current and every marked picture a new base name (renaming) or consecutive
    // numbers from start (renumbering), moving each picture's main file with its linked,
    // processed and low-resolution files. No file is ever replaced: an existing destination
    // stops the command, and a derived file whose new name is taken keeps its name and field.
    // Every new path of a picture must fit its field before anything of it moves. What stayed
    // behind is named in one message at the end. Every mark is cleared.
    void RenamePictureFiles(const wxString& newBase);
    void RenumberPictureFiles(const wxString& start);
    // Makes folder the working folder and asks the main window to read it, unless it already is.
    void SetWorkingFolderAndNotify(const wxString& folder);
    // Picture windows laid out as tiles: for the pictures of m_pictureWindowList, or for the
    // measurement file m_measurementPath; one window for a picture; the current window redrawn.
    void OpenSelectedInTiles();
    void OpenPathInTiles();
    void OpenPictureWindow(LXpicture* picture);
    void RefreshCurrentPictureWindow();

    // ---- Operations on the current picture (GUI thread) --------------------------------------
    // The current picture's develop record and the application's develop tables, when the
    // current picture is a picture file (zep, dng, tif); both null and 0 otherwise.
    int GetCurrentPictureHeader(PMTRS_STX** params, LXlutBlock** luts);
    // Applies a capture preset's develop settings to the application's record (unless
    // keepApplication) and to the active camera's working record (unless keepCamera); the
    // preset's resolution goes into both in pixels per millimetre. False only without a preset.
    bool ApplyPresetToPicture(const LXcapturePreset* preset, int unused, bool keepCamera, bool keepApplication);
    // Steps the orientation code of the current picture (the camera's record while live, or
    // without a picture): 10211 a quarter turn counter-clockwise, 10212 clockwise, 10213 a half
    // turn. The code goes into the camera's and the application's records and the crop; while
    // live the next frames show it, otherwise the pictures are developed again (10205), which
    // gives each picture's record the code once its file holds it.
    bool RotateOrientation(int id);
    // Turns the display image in memory: 2 a quarter turn clockwise, 1 counter-clockwise, 4 a
    // half turn. The picture's file and orientation code stay. Returns false (nothing to redo).
    bool RotatePicture(LXpicture* picture, LXimage* display, int turn);
    // Fills the display image's grey buffer with the channel of m_separationMode (1 red, 2 green,
    // 3 blue, 4 luminance); mode 0 shows the colour pixels. False for a null argument.
    bool SetSeparation(LXpicture* picture, LXimage* display);
    bool ScansDone() const;

    // ---- The active camera --------------------------------------------------------------------
    // The record and working parameters of the active camera: the registered QHYCCD camera's
    // holder when there is one (name: its model), else the camera back's current record (name:
    // its sensor code). Both null when no camera is active. GUI thread.
    std::pair<CameraRecord*, PMTRS_STX*> GetCurrentCamera(wxString* name = nullptr);
    // True while a camera back (not a QHYCCD camera) is open.
    bool CameraBackOpen();

    // ---- Thread registry and shut-down ------------------------------------------------------
    void RegisterThread(const std::shared_ptr<LXThread>& thread);
    void UnregisterThread(LXThread* thread);
    void StopAllThreads();
    // Joins and drops threads that have ended by themselves (GUI thread).
    void ReapEndedThreads();
    // Number of registered (running) threads.
    size_t RegisteredThreadCount();
    void RequestShutdown();
    void CloseDown();
    void ReleaseResources();
    // Waits until the serial shutter's release that the close started beside it has ended.
    void FinishShutterRelease();
    void ShutdownDevices();
    // Steps 2-4 of the close sequence (the frame's close handler runs step 1 and destroys the
    // frame when this returns Closed). canVeto false: the close cannot be put off; the threads
    // are stopped at once (the saving thread still saves what waits on the hand-off stack).
    LXCloseResult RunCloseSequence(bool canVeto);
    // SIGTERM, SIGHUP and SIGINT close the program as "Exit" does (OnInit installs the handlers
    // first of all: a request during a box of the start ends the box, and the close follows once
    // the main window is up). CloseOnSignal is what a signal runs, on the GUI thread; while a
    // modal dialog is open the close waits until the last one has ended. A second signal while
    // the first is pending or the close runs ends the program at once, from the signal itself,
    // and says so on stderr. RestoreCloseSignals gives the signals back to the system.
    void InstallCloseSignals();
    void RestoreCloseSignals();
    void CloseOnSignal();
    void RetryCloseOnSignal();
    std::uint8_t m_closeOnSignal = 0;  // a signal asked for the close and it has not run yet
    // A second start of the program into the same program folder asks the running copy to come
    // to the front (SIGUSR1, handled before the single-instance lock is taken) and ends. True
    // when the copy holding the lock is this program and was asked.
    void InstallRaiseRequests();
    static bool AskRunningCopyToRaise(pid_t holder);
    void RaiseWindows();

    // ---- Recycle folder ---------------------------------------------------------------------
    // The recycle folder of a path: the drive root (the home folder) + "DEVevudor/".
    wxString RecycleFolderOf(const wxString& path) const;
    // Moves a file (with its .tif/.jpg twin when withTwin) into the recycle folder. A file of the
    // same name already there is kept: the new one is stored under a unique name, and the folder
    // remembers where each came from. False when nothing was moved.
    bool MoveToRecycle(const wxString& path, bool withTwin);
    // Brings the file last recycled from path back there. Refuses (false) when a file exists at
    // path now or nothing of that path is in the recycle folder.
    bool RestoreFromRecycle(const wxString& path, bool withTwin);
    bool IsDeletedInRecycle(const wxString& path);
    // Removes every file of the recycle folder of path, reporting each in status field 7.
    // False when there is no recycle folder. host, when given, gets its menus disabled meanwhile.
    bool EmptyRecycleFolder(const wxString& path, LXRecycleHost* host = nullptr);
    // Moves the files of one picture into the recycle folder; false (nothing recorded) when its
    // main file could not be moved. movedAlong, when given, gets the linked and derived files moved.
    bool DeletePictureFiles(const LXPictureFiles& files, wxArrayString* movedAlong = nullptr);
    void DeleteSelectedPictures(LXRecycleHost& host);
    void DeleteAllPictures(LXRecycleHost& host);
    void UndeletePicture(LXRecycleHost& host);

    // Writes a status field of the main window (and tells m_statusObserver, which tests set).
    void ShowStatus(int field, const wxString& text);
    std::function<void(int field, const wxString& text)> m_statusObserver;

    // ---- 1. Start-up identity ---------------------------------------------------------------
    LXInstanceLock* m_instanceChecker = nullptr;  // the single-instance lock, held while running
    int m_edition = 1;
    wxString m_exeName;
    wxString m_versionTag;
    static constexpr const char* kSecondEditionTag = "Tolm";
    // 2 when the executable's name holds the second edition's tag after its first character.
    static int EditionFromExeName(const wxString& exeName);

    // ---- 3. Owned helpers -------------------------------------------------------------------
    wxString m_zepFolder;          // the zep-to-DNG conversion's folders confirmed last (this run only)
    wxString m_dngFolder;
    // The capture run's one owner: its state, its presses and receptions, its N-shot steps
    // (capture/LXCaptureSession.h). Made with the application, it lives as long.
    LXCaptureSession& CaptureSession() { return *m_captureSession; }
    std::unique_ptr<LXCaptureSession> m_captureSession;
    // The main window (null before start-up makes it and after shut-down destroys it), known to
    // the engine only through the interface it implements; window code that needs the LXFrame
    // itself takes it with LXAppFrame() (frame/LXFrame.h).
    LXMainWindow* m_frame = nullptr;
    LXMainWindow* MainWindow() const { return m_frame; }

    // ---- 4. Folders and fixed names ---------------------------------------------------------
    wxString m_programFolder;      // no trailing separator; empty until start-up sets it
    wxString m_baseFolder;
    wxString m_dailyLogsFolder;
    wxString m_prefsFolder;
    wxString m_prefsKeepFolder;
    wxArrayString m_keepFolders;
    wxString m_prefsSetsFolder;
    wxString m_textFolder;
    wxString m_colorCalFolder;
    wxString m_picturesRoot;
    wxString m_picturesFolder;
    wxString m_workingFolder;
    wxString m_dataFolder;
    wxString m_toneFolder;
    wxString m_measurementFolder;
    wxString m_iptcFolder;
    wxString m_exifToolPath;
    wxString m_identifyPath;
    wxString m_tolmLogPath;
    wxString m_colorFolder;        // the user's ICC folder (set with the monitor profile)

    wxString m_textFolderName;
    wxString m_prefsFolderName;
    wxString m_colorCalFolderName;
    wxString m_whiteBalanceFolderName;
    wxString m_dataFolderName;
    wxString m_iptcFolderName;
    wxString m_measurementFolderName;
    wxString m_toneFolderName;
    wxArrayString m_nshotTextFolderNames;
    wxArrayString m_kindNames;     // index = kind id - 10120
    wxArrayString m_nshotFileTags;
    wxString m_picturesFolderName;
    wxString m_viewFolderName;
    wxString m_autoFolderNone;
    wxString m_autoFolderClient;
    wxString m_autoFolderDaily;
    wxString m_rawFolderName;
    wxString m_flatsFolderName;
    wxString m_flattenedFolderName;
    wxString m_lowresFolderName;
    wxString m_processedFolderName;
    wxString m_targetFolderName;
    wxString m_dailyPrefix;
    wxString m_untitledName;
    wxString m_recycleFolderName;

    char m_untitledNameA[64] = {};
    char m_extDng[4] = {};
    char m_extZep[4] = {};
    char m_extTif[4] = {};
    char m_extJpg[4] = {};
    // The resolved capture folders (the data folder until folder resolution sets them).
    wxString m_captureFolderPath;
    wxString m_processedFolderPath;
    wxString m_lowresFolderPath;
    wxString m_flatsFolderPath;
    wxString m_flattenedFolderPath;
    wxString m_targetFolderPath;
    wxString m_flatFieldText;

    wxArrayString m_badNameChars;
    wxArrayString m_intensityUnits;
    wxArrayString m_dimensionUnits;
    wxArrayString m_resolutionUnits;
    wxArrayString m_panelPositions;
    wxArrayString m_colorModes;
    wxArrayString m_contrastSteps;
    wxArrayString m_pushSteps;
    wxArrayString m_luminanceCurves;
    wxArrayString m_gammaSteps;
    wxArrayString m_renderingIntents;
    wxArrayString m_gridSizes;
    wxArrayString m_gridColors;

    wxColour m_paneColour;
    wxColour m_dialogColour;
    wxColour m_pageColour;
    wxColour m_tabColour;
    wxColour m_nshotBackColour;
    wxColour m_nshotGroupColour;
    wxColour m_textColour;
    wxColour m_highlightColour;
    wxColour m_warningColour;
    wxColour m_accentColour;
    wxColour m_fieldColour;
    wxColour m_fieldTextColour;

    // ---- 5. Scratch strings and lists -------------------------------------------------------
    wxString m_measurementPath;
    // The colour picture the last multispectral develop wrote (empty until one did); the measurement
    // window that the develop asks for (10063) opens it.
    wxString m_lastDevelopedPath;
    wxArrayString m_recycledFiles;
    // The lines of the report of the all-preferences load and save.
    wxArrayString m_reportLines;

    // ---- 6. Display and pane geometry -------------------------------------------------------
    // Until the display is read (OnInit), the geometry is that of a display 913 pixels or wider.
    int m_displayWidth = 0;
    int m_displayHeight = 0;
    int m_applPane = 640;
    int m_applPaneOuter = 657;
    std::int16_t m_greyView = 0;   // views of raw pictures are made as 8-bit grey
    int m_frameWidth = 913;
    int m_frameHeight = 710;
    int m_overviewWidth = 0;
    int m_sideWidth = 0;
    // The display images, view geometry and view settings that the view services show the
    // current picture with (GUI thread).
    LXViewImages ViewImages();
    // The file services with the application's folders, thumbnail and view sizes and its
    // display images (GUI thread).
    LXFile FileServices();

    // ---- 8. View state (the image view's) ---------------------------------------------------
    int m_zephZoomX = -1;          // zoom centre in full-resolution pixels, stored orientation
    int m_zephZoomY = -1;          // (negative: not set)
    int m_zephDupl = 1;            // zoom ladder rung: every m_zephSkip-th pixel, repeated
    int m_zephSkip = 1;            // m_zephDupl times
    int m_separationMode = 0;
    std::uint8_t m_viewFit = 1;    // the fitted view is active
    int m_zoomLevel = 0;           // 0 fitted, 1 to 10 zoomed
    std::uint8_t m_gridShown = 0;  // grid overlay on the view
    std::uint8_t m_cropBoxShown = 0;  // the picture's stored crop is outlined on the view
    double m_viewZoomX = 1.0;      // window pixels per source pixel of the drawn image
    double m_viewZoomY = 1.0;
    int m_viewZoomP = 0;           // zoom percent shown as "Z: %d%%"
    int m_zephZoomW = 0;           // scrollable extent of the zoom centre (display orientation)
    int m_zephZoomH = 0;
    std::uint8_t m_zoomInMode = 0;   // zoom click modes of the capture bar
    std::uint8_t m_zoomOutMode = 0;  // (cleared whenever the view returns to the fitted view)
    std::uint8_t m_cropShown = 0;    // the crop tool panel is shown
    std::uint8_t m_panelClosing = 0; // a tool panel is being closed
    // White-reference point of the pick mode: x, y in preview pixels, then in full-resolution
    // pixels.
    int m_balancePoint[4] = {0, 0, 0, 0};
    // The light-meter box, in the pixels of the image size it was set in (m_fullWidth,
    // m_fullHeight: its reference size; both 0 until the box is first placed).
    LXcropRect m_meterRect{};
    // The same box in the pixels of m_displayImage, which the view draws and the histogram
    // counts.
    LXcropRect m_displayMeterBox{};
    // The newest live frame while a live preview runs (the live-frame handler sets it), or null.
    LXimage* m_liveImage = nullptr;
    // The camera back's mode set from the camera dialog (0, 2 or 4); a diagnostic view shows
    // it.
    int m_backMode = 0;

    // ---- 12. Camera state -------------------------------------------------------------------
    LXFlag m_pictureRereading{0};
    // Set while new images are exchanged into the view's working images; the zoomed view then
    // draws the fitted one.
    LXFlag m_viewSwapping{0};
    std::uint8_t m_diagnosticRaw = 0;
    int m_diagnosticBits = 0;
    std::uint8_t m_zepCaptureFormat = 0;
    std::uint8_t m_cameraHasBinning = 0;
    std::uint8_t m_cameraHasIso = 0;   // the current camera back takes an ISO setting
    std::uint8_t m_cameraOpened = 0;   // the last camera scan opened a camera back
    int m_deviceCount = 0;             // camera backs listed at the last connection
    // Another name of a folder, as the camera code calls it. (The preference fields of the
    // packed block have none: a reference to one of them could be misaligned.)
    wxString& m_dataFilesFolder = m_dataFolder;

    // ---- 14. Capture bar stopwatch, scan and painting flags ---------------------------------
    std::uint8_t m_captureBarTimer = 1;
    int m_stopwatchStart = 0;
    std::uint8_t m_stopwatchReset = 0;  // the stopwatch restarts from zero when it next starts
    LXFlag m_cameraScanDone{0};
    LXFlag m_thumbPainting{0};
    std::int16_t m_viewPainting = 0;

    // ---- 15. Flags shared between the GUI thread and the worker threads ---------------------
    LXFlag m_savingRunning{0};
    LXFlag m_pushingJob{0};
    LXFlag m_contactRunning{0};
    LXFlag m_developRunning{0};
    LXFlag m_quitAfterDevelop{0};
    LXFlag m_quitAfterSaving{0};
    LXFlag m_savingPending{0};
    LXFlag m_pictureListLocked{0};
    LXFlag m_livePreview{0};
    // While live: frames left before the view is redrawn with new develop settings, and the
    // switch that holds the live picture still.
    int m_liveCountdown = 0;
    std::uint8_t m_liveHold = 0;
    LXFlag m_quitting{0};
    LXFlag m_developPauseRequest{0};
    // The light meter's four bytes, written together by the capture bar: range marks on, the
    // range key (R), the histogram follows the light-meter box, the light-meter box is shown.
    LXFlag m_rangeOn{0};
    LXFlag m_rangeKey{0};
    LXFlag m_meterHistogram{0};
    LXFlag m_meterBox{0};
    LXFlag m_balancePick{0};
    LXFlag m_liveStopping{0};
    LXFlag m_openWindowsAfterDevelop{0};
    LXFlag m_timerRunning{0};
    LXFlag m_overviewHold{0};
    std::atomic<int> m_overviewRefreshCount{0};
    LXFlag m_darkCaptureRequest{0};
    LXFlag m_shutterArmed{0};

    // ---- 16. Thread registry ----------------------------------------------------------------
    std::vector<std::shared_ptr<LXThread>> m_threads;       // running, oldest first
    std::vector<std::shared_ptr<LXThread>> m_endedThreads;  // ended, waiting to be joined
    std::counting_semaphore<> m_threadsEnded{0};
    std::mutex m_threadsLock;
    bool m_waitingForThreads = false;

    // ---- 18.-21. --------------------------------------------------------------------------
    std::unique_ptr<QHYCameraHolder> m_qhyCamera;
    std::jthread m_detectThread;
    LXFlag m_shuttingDown{0};
    LXFlag m_scanDone{0};
};

wxDECLARE_APP(LXApp);
