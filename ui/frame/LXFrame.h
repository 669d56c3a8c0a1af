#pragma once
// The main window: five sash panes (horizontal bar, info bar, control pane with the folder
// tree, overview, side pane with histogram and thumbnails), the view modes, the horizontal panel
// slot, the nine-field status line, the menu bar, the accelerator keys and the static event
// table that routes every command of the program's windows, threads and devices to its handler.
//
// All members run on the GUI thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/laywin.h>
#include <wx/menu.h>
#include <wx/sashwin.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "engine/app/LXMainWindow.h"
#include "engine/capture/LXCaptureSession.h"

class lxHorizWindow;
class lxControlWindow;
class lxViewWindow;
class lxSideWindow;
class lxInfoWindow;
class LXContact;
class LXSaving;
class LXDevelop;
class LXTimer;
class QHYCamera;
class QHYCaptureData;
struct QHYSaveJob;
struct LXSavingThreadData;
struct LXCaptureDescription;
struct LXcontactResult;
struct LXcapture;
struct LXcaptureSettings;
struct LXpicture;
struct PMTRS_STX;

// The live-view frame-rate meter: arrival times of live frames over the last 3 s.
struct FpsMeter {
    std::deque<std::int64_t> stamps; // nanoseconds of a monotonic clock, oldest first
    std::int64_t lastShown = 0;      // when the rate was last displayed
    double rate = 0.0;               // frames per second computed then

    // Adds a frame that arrived at now; true when a new rate is to be displayed.
    bool AddFrame(std::int64_t now);
};

// While one lives, the fields set on the main window's status line are drawn with the line's next
// paint, each field alone, instead of at once one by one (each would wait for the display server).
// Unlike freezing the line, which draws all of it again when thawed, only the changed fields are
// drawn. A line of another kind is left as it is.
class LXStatusFieldsBatch {
public:
    explicit LXStatusFieldsBatch(wxWindow* line);
    ~LXStatusFieldsBatch();
    LXStatusFieldsBatch(const LXStatusFieldsBatch&) = delete;
    LXStatusFieldsBatch& operator=(const LXStatusFieldsBatch&) = delete;

private:
    wxWindow* m_line;
};

class LXFrame : public wxFrame, public LXMainWindow {
public:
    LXFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
            long style = wxDEFAULT_FRAME_STYLE);
    ~LXFrame() override;

    // --- Panes, view modes, status line ---------------------------------------------------
    void CreatePanes();
    // The main window's side of LXMainWindow that its other members do not already give.
    wxFrame& Frame() override { return *this; }
    int ShownPanel() const override { return m_shownPanel; }
    void ReloadCaptureBar() override;
    void EnableSeparations(bool enable) override;
    void PostBarCommand(int id) override;
    void RefreshImageView(bool setFocus) override;
    void RedoReadout() override;
    // The capture state is the capture session's (capture/LXCaptureSession.h).
    int CaptureState() const;
    void UpdateCaptureBar() override;
    void ShowLampState(bool on) override;

    bool InitLayout() override;
    void LayoutPanes() override;
    void SetViewMode(int viewModeId) override;
    void RefreshPanes() override;
    void UpdateSidePane() override;
    void RefreshView();
    void RefreshHorizBar(bool refreshCamera) override;
    void ShowHorizPanel(int id);
    void RestoreHorizPanel();
    void HideHorizPanel();
    void ToggleFolderTree(int id);
    void CloseFolderTree();
    // Status line field (0..8).
    void SetStatusField(int field, const wxString& text) override;
    // Field 7 as a folder read leaves it: the working folder and the number of pictures open.
    void ShowFolderCount();
    // Keeps that count true as pictures are deleted, brought back, moved away or captured; field 7
    // is left alone while it shows anything else (a capture or saving message).
    void RefreshFolderCount();
    void StartFpsMeter();
    void StopFpsMeter();
    void CountLiveFrame();
    // Reads the current picture for the overview; 1 when there is no picture to show.
    int ShowCurrentPicture(bool mode) override;
    // Reads the picture's samples into the develop image and takes its develop record; 0 or the
    // reader's code.
    int ReadDisplayPicture(LXpicture& picture);
    // The update-UI rules' "idle" (no live view, run, light meter, balance pick, contact sheet
    // or list change) and "no tool panel" (no crop or range panel, no sharpen set-up).
    bool IsIdle() const;
    bool NoToolPanel() const;
    // Asks for the first camera scan and the reading of the working folder.
    void RequestCameraScan() override;
    // Connects the opened camera back again: parameters, device count, grey preset, develop
    // tables, dark choice, saving thread, first capture (only with a ready dark), bar refresh.
    void OnZephConnect();
    // Captures a dark signature series for the current camera back (ask: ask the user first);
    // true when a signature now exists.
    bool CaptureDarkSignature(bool ask);
    // Marks a calibration run on the GUI thread (the camera connection with its dark choice, a
    // dark capture, a dark signature series) for as long as the object lives. Such a run holds
    // the camera records and writes calibration files while it lets events through (message
    // boxes, redraws): a close that arrives meanwhile is put off, and carried out once the
    // outermost run has returned to the event loop. Runs may nest; a null frame marks nothing.
    class CalibrationRun {
    public:
        explicit CalibrationRun(LXFrame* frame);
        ~CalibrationRun();
        CalibrationRun(const CalibrationRun&) = delete;
        CalibrationRun& operator=(const CalibrationRun&) = delete;

    private:
        LXFrame* m_frame;
    };
    // True while a close waits for the calibration run on the call stack to return.
    bool CloseAfterCalibration() const { return m_closeAfterCalibration; }
    // The saving thread (the capture session's): starts it unless it runs (m_savingRunning tells
    // whether it does), and ends it after it has saved every queued job, waiting until it has ended.
    void StartSavingThread();
    void StopSavingThread();
    // Ends the timer thread (the stopwatch's ticks) and waits for it.
    void StopTimerThread();
    // A report of the saving thread (an event of the thread's), passed on to the capture session.
    void OnSavingThreadData(const LXSavingThreadData& data);
    // The quit that a close put off while captures were saved: a paused develop run goes on
    // (and quits when done), otherwise the window closes now.
    void CompletePutOffQuit();
    // The timer thread (ticks while the stopwatch runs) and the contact-sheet thread (views and
    // thumbnails of a read folder), frame/LXFrame_Threads.cpp.
    void StartContactThread();
    // A contact run for the pictures that joined the list without a thumbnail, keeping the zoom.
    void StartContactForNewPictures();
    void StopContactThread();
    // GUI thread: a picture made by the contact thread is installed into its listed record (or
    // the record removed when it could not be made); a report of -1 ends the run.
    void OnContactResult(const std::shared_ptr<LXcontactResult>& result);
    void OnContactProgress(int index);
    // A file of the folder that is not read as a picture: named in the diagnostics log with why,
    // and in the status line at the contact run's end.
    void NoteNotReadAsPicture(const wxString& path, const wxString& why);
    // The contact run's status text (the path of the picture begun last; empty at the run's end)
    // for field 7. It is shown at most about ten times a second, the newest each time: each
    // showing redraws the status line at once, and a run begins several pictures a millisecond.
    void ShowContactStatus(const wxString& text, int field);

    // --- Camera-back captures (capture/LXFrame_Capture.cpp) -----------------------------------
    // The capture session (capture/LXCaptureSession.h) owns the run and carries it out; these
    // pass the user's commands and the camera's hand-over on to it.
    // Queues one capture of the current camera back (autoShutter: the camera releases itself).
    // 0 when queued, else the camera library's code (-1 without records or a free capture).
    int QueueCapture(bool autoShutter);
    // The frame of capture number captureNumber has arrived (the camera router's hand-over).
    void OnCaptureReceived(int captureNumber);
    // Cancels the camera's outstanding capture and empties the capture list, keeping every
    // capture whose frame has arrived and waits for its reception.
    void DropQueuedCaptures();
    // The window becomes the session's window (notices, capture bar, dark capture, close after a
    // step, its parts of a press) while it lives.
    void AttachCaptureSession();
    void DetachCaptureSession();
    std::unique_ptr<LXCaptureNotices> m_captureNotices;
    // The window's parts of a press: a live view ended, the view's keys taken (true: the press
    // ends there).
    bool TakePressPart(LXPressStage stage);
    bool CheckCapturePath();
    bool DumpRawCapture();
    int ZephQuick();
    int ZephQuickTX();
    void SaveTripleShotDng();
    void SetCaptureMetadata();
    // What the capture bar adds to a capture's description: its timer, and its entry fields when
    // its entry panel is shown.
    void DescribeFromBar(LXCaptureDescription& description);
    bool ZephFlatten();

    // --- Dark and gain calibration captures (capture/LXFrame_Calibration.cpp) ------------
    // The full path of the current camera's standard dark frame (signature: its adaptive dark
    // signature) and of its gain map; false without a camera.
    bool BuildDarkFileName(wxString& path, bool signature);
    bool BuildGainFileName(wxString& path);
    // Captures an averaged dark frame, takes its levels and writes it as the camera's dark file
    // (noRelease: the camera is not released for it). False without a camera, else true: a
    // failure is shown to the user here.
    bool ZephDarkCapt(bool noRelease);
    // The Triple-Shot dark and gain buffers for a picture's record (the run's darkBuffer, gainBuffer):
    // read again only when the camera's folder or the record's file name changed; an unreadable
    // file leaves its buffer empty.
    void ReadDarkFile(PMTRS_STX& rec);
    void ReadGainFile(PMTRS_STX& rec);
    // Releases both Triple-Shot buffers, unless a Triple-Shot run of the N-shot table is planned.
    void FreeDarkGainBuffers();
    // Set for the duration of one "Capture Dark w/o release" command.
    std::uint8_t m_darkNoRelease = 0;

    // --- Menu bar -------------------------------------------------------------------------
    void CreateMenuBar();
    void DisableStartMenus() override;
    void EnableFileItems(bool enable);
    void EnableTopMenus(bool enable, bool keepThumbnails);
    void UpdateViewModeMenu(int viewModeId);

    // --- Accelerators ---------------------------------------------------------------------
    void SetupAccelerators() override;
    void OnAccelerator(wxCommandEvent& event);

    // --- Handlers of the event table ------------------------------------------------------
    // Window events.
    void OnSize(wxSizeEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnSashDrag(wxSashEvent& event);
    void OnClose(wxCloseEvent& event);
    // The frame's own commands.
    void OnLayout(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnFolderTree(wxCommandEvent& event);
    void OnOpenPictureWindow(wxCommandEvent& event);
    void OnPictureWindow(wxCommandEvent& event);
    void OnTimerTick(wxCommandEvent& event);
    void OnRefresh(wxCommandEvent& event);
    void StartTimerThread(wxCommandEvent& event);
    void OnOption(wxCommandEvent& event);
    void OnShowPanel(wxCommandEvent& event);
    void OnClosePanel(wxCommandEvent& event);
    void OnProgramLens(wxCommandEvent& event);
    void OnViewCommand(wxCommandEvent& event);
    // Commands whose work belongs to the file and folder dialogs.
    void OnViewMode(wxCommandEvent& event);
    void OnThumbnailsMenu(wxCommandEvent& event);
    void OnPicturesMenu(wxCommandEvent& event);
    // Batch processing.
    void OnFlattenSelected(wxCommandEvent& event);
    void OnReadFolder(wxCommandEvent& event);
    void OnToggleFolderOption(wxCommandEvent& event);
    void OnFileSetup(wxCommandEvent& event);
    void OnSaveSelectedFiles(wxCommandEvent& event);
    void OnChangeSelected(wxCommandEvent& event);
    void OnConvertZepToDng(wxCommandEvent& event);
    void OnDevelopMultispectral(wxCommandEvent& event);
    // Reads the samples of one band picture of a multispectral set (or, with flattened, of its
    // flattened copy when that exists, shifted back to 12 bits when its flats block says MSB) into
    // a plane of planeBytes; false when the file cannot be read or is not the band's size. fileUsed
    // receives the name of the file read. Nothing is written.
    bool ZephMultiRead(LXpicture& picture, std::uint16_t* plane, std::size_t planeBytes, wxString& fileUsed,
                       bool flattened);
    void ApplyBalanceToSelected(wxCommandEvent& event);
    void CancelCapture();
    void NumberSelectedFiles(wxCommandEvent& event);
    void ExtractExifData(wxWindow* parent, wxCommandEvent& event);
    // Device control.
    void OnCaptureControl(wxCommandEvent& event);
    void OnSetupNShotTable(wxCommandEvent& event);
    void OnCaptureMenu(wxCommandEvent& event);
    void OnCaptureFlatField(wxCommandEvent& event);
    void OnCancelQueuedCaptures(wxCommandEvent& event);
    void OnCaptureCommand(wxCommandEvent& event);
    void OnMultispectralSetup(wxCommandEvent& event);
    // Wheels (GUI thread; the device layer's commands, devices/LXWheelCommands.h and
    // devices/LXRigCalls.h): each returns false, with the reason in the error log, when the wheel
    // number is not in the table, a step failed or the wheel did not become ready.
    bool ChkColorWheel(int wheel);
    bool TurnColorWheel(int wheel, bool wait);
    bool SetColorWheelHome(int wheel, bool wait);
    // Turns every wheel to its position for shot `shot` of the running table (home with
    // m_wheelsHomeNext); the last advance of each wheel waits only with waitLast. A failed turn
    // does not stop the others; false when some wheel did not reach its position.
    bool SetColorWheels(int shot, bool waitLast);
    // Camera capture.
    void OnCaptureDark(wxCommandEvent& event);
    void OnZephCamera(wxCommandEvent& event);
    void OnCameraReset(wxCommandEvent& event);
    void OnCameraRemoved(wxCommandEvent& event);
    void OnBackError(wxCommandEvent& event);
    void OnCameraShutdown(wxCommandEvent& event);
    void OnLiveFocus(wxCommandEvent& event);
    void OnRequeueCapture(wxCommandEvent& event);
    void OnBalanceSample(wxCommandEvent& event);
    void OnToggleBalancePick(wxCommandEvent& event);
    void OnLivePreview(wxCommandEvent& event);
    // Live preview of either camera kind: camera-back live focus (runs until it ends), a live
    // frame arrived (GUI thread, through CallAfter), and the end of a live preview.
    void LiveFocus();
    void OnLiveFrame();
    void EndLiveView();
    // QHYCCD live preview: starts the worker's live stream (false when it could not start) and
    // asks it to stop.
    bool QHYStartLive();
    void QHYStopLive();
    // Live view state: camera-back live focus is on the call stack (LiveFocus); a close arrived
    // meanwhile and is carried out once LiveFocus has returned; the live view's display (menus
    // off, live button, frame rate) is on.
    bool m_liveFocusRunning = false;
    bool m_closeAfterLive = false;
    // Calibration runs on the call stack (CalibrationRun), and a close put off until they end.
    int m_calibrationRuns = 0;
    bool m_closeAfterCalibration = false;
    // A close arrived while a handler let the toolkit run (LXYieldFromHandler); it is carried out
    // once the handler has returned.
    bool m_closeAfterYield = false;
    bool m_liveShown = false;
    // The balance sample's neighbours: light balance of the panels and the whitening file, both
    // from a sample point in picture pixels.
    void LightBalance(int x, int y);
    void CreateWhiteningFile(int x, int y);

    // --- QHYCCD captures and live preview (capture/LXFrame_Qhy*.cpp) -----------------------
    // Queues one capture of the camera on the worker; false when nothing was queued.
    bool QHYRequestCapture(QHYCamera& camera, std::uint32_t exposureMs);
    // The worker took the frame (or failed): the picture is described, shown, listed and saved.
    void QHYCaptureDone(LXcapture* capture, const std::string& error);
    // The worker wrote (or failed to write) the picture's TIFF file.
    void QHYSaveDone(const std::shared_ptr<QHYSaveJob>& job, const std::string& error);
    // The capture bar's shutter speed becomes the running preview's exposure.
    void QHYSetLiveExposure();
    // The live stream's format is known (false: it cannot be shown and the stream stops), a new
    // frame arrived, and the stream has ended (error empty after a normal stop).
    bool QHYLiveSetup(int width, int height, int bits);
    void QHYLiveFrame();
    void QHYLiveDone(const std::string& error);
    // Ends the worker's use of the registered camera before the camera is released: a live
    // preview ends, queued captures leave the capture list, queued saves still run, the thread
    // is joined and the worker dropped.
    void RetireQHYCapture();
    // Development.
    void OnDevelopDone(wxCommandEvent& event);
    // A developed file was written: when it lies in the working folder and is of a kind the
    // folder reading lists, it joins the open pictures at its place by name and gets its
    // thumbnail.
    void AddDevelopedPicture(const wxString& path);
    void StopDevelopThread(wxCommandEvent& event);
    void OnHaltDevelop(wxCommandEvent& event);
    void StartDevelopThread(wxCommandEvent& event);
    void OnDevelopUndeveloped(wxCommandEvent& event);
    void OnDevelopSelected(wxCommandEvent& event);
    void OnDevelopFile(wxCommandEvent& event);
    // Clears a pending develop pause while the develop thread runs (nothing pauses it).
    void ResumeDevelopThread();
    // Settings and named sets.
    void OnInitPreferences(wxCommandEvent& event);
    void OnAllPreferences(wxCommandEvent& event);
    void OnSavePreferences(wxCommandEvent& event);
    void OnLoadPreferences(wxCommandEvent& event);
    // Update-UI handlers.
    void OnUpdateFolderTree(wxUpdateUIEvent& event);
    void OnUpdateViewMode(wxUpdateUIEvent& event);
    void OnUpdateOptions(wxUpdateUIEvent& event);
    void OnUpdateThumbnailsMenu(wxUpdateUIEvent& event);
    void OnUpdateCaptureMenu(wxUpdateUIEvent& event);
    void OnUpdatePicturesMenu(wxUpdateUIEvent& event);
    void OnUpdateToolsMenu(wxUpdateUIEvent& event);
    void OnUpdateOverviewMenu(wxUpdateUIEvent& event);

    // --- N-shot step runner and capture state (devices/LXFrame_Devices.cpp) ---------------
    // One step of a run (continuing: called after a picture of the run arrived).
    void RunNShotStep(bool continuing);
    // True when the N-shot table is in use and neither a live preview is being stopped nor a
    // calibration capture is pending.
    bool IsNShotExposure() const;
    // The end of an exposure: the table's panels off, the wheels turned for the next shot.
    void EndNShotExposure();
    // Ends the capture phase of a run: wheels home, flags cleared, capture state 4.
    void EndNShotCapture();
    // The run's counts and end, the camera lost mid-run and the table's toggle: the capture
    // session's (LXCaptureSession::CountQHYShot, EndFailedQHYShot, EndRun, CameraLost,
    // ToggleNShot).
    void CountSavedShot();
    void EndFailedQHYShot();
    void EndNShotRun();
    void NShotCameraLost();
    void ToggleNShot();
    void RunTriggerOnlyTable();
    void DescribeShotLighting();
    // Stores the capture state (0-7) in the session, which tells the window to show it.
    void SetCaptureState(int state);
    void ShowCaptureState();
    // The message the capture state last asked the info bar to show ("" dismissed) and whether
    // it carried the Cancel button.
    wxString m_captureMessage;
    bool m_captureMessageCancel = false;

    // --- Serial shutter shot commands (the device layer's commands of the same names, which
    // state what each sends and returns; see devices/LXAppDevices.h) --------------------------
    bool SetSerialAperture(std::int16_t position, bool force);
    bool FireSerialShutter(std::uint32_t time, bool isCode);
    bool SetSerialShutterMode(int mode);
    bool ArmSerialShutter(std::uint32_t speedCode);
    bool SetSerialShutterTime(std::uint32_t time, bool isCode);
    bool DisarmSerialShutter();

    // --- Members ------------------------------------------------------------------------
    wxMenuBar* m_menuBar = nullptr;
    lxHorizWindow* m_horizWindow = nullptr;
    lxControlWindow* m_controlWindow = nullptr;
    lxViewWindow* m_viewWindow = nullptr;
    lxSideWindow* m_sideWindow = nullptr;
    lxInfoWindow* m_infoWindow = nullptr;
    std::int32_t m_shownPanel = 0;
    std::int32_t m_previousPanel = 0;
    std::int32_t m_controlPanel = 0;
    std::int32_t m_clientWidth = 0;
    std::int32_t m_clientHeight = 0;
    std::int32_t m_treeWidth = 256;
    LXContact* m_contactThread = nullptr;
    LXDevelop* m_developThread = nullptr;
    // The develop thread was stopped or halted since it last started: its end report does not
    // start it again for paths queued meanwhile.
    bool m_developStopAsked = false;
    // Whether the last develop run takes flats and targets too.
    bool m_developWithFlats = false;
    LXTimer* m_timerThread = nullptr;
    // Number of the contact run whose results are taken; a stopped run's late results differ.
    std::uint32_t m_contactRun = 0;
    // The status line's field widths, without and with the frame-rate field, fitted to its font.
    int m_statusWidths[9] = {};
    int m_statusWidthsFps[9] = {};
    // Files of the current contact run that no reader could open, in the order met.
    wxArrayString m_contactRefused;
    // Where the contact run's last result was installed (the list, its count of changes, the
    // record and its position): the results come in the list's order, so the next one is looked
    // for from there while the list is unchanged, and a run costs the same per picture however
    // long the list.
    struct ContactPlace {
        const std::list<LXpicture>* list = nullptr;
        std::uint64_t changes = 0;
        std::list<LXpicture>::iterator at;
        std::int32_t position = 0;
    };
    ContactPlace m_contactPlace;
    // Pictures joined the list while a contact run was under way: another run follows.
    bool m_contactAgain = false;
    // The contact run's newest status text, shown when the timer ends (ShowContactStatus).
    void OnContactStatusTimer();
    wxString m_contactStatus;
    int m_contactStatusField = 7;
    wxTimer m_contactStatusTimer;
    std::chrono::steady_clock::time_point m_contactStatusShown;
    // A large folder's listing under way (OnReadFolder): its records are made a slice at a time,
    // each slice from the slice timer once the toolkit has handled what waits, and join the
    // open-picture list together when the last is made.
    struct FolderListing {
        wxArrayString paths;          // the folder's files, sorted
        std::size_t next = 0;         // the first not yet looked at
        std::list<LXpicture> listed;  // the records made so far
        wxArrayString unlisted;       // paths too long for a record
        int count = 0;
        wxBusyCursor busy;
    };
    std::unique_ptr<FolderListing> m_folderListing;
    wxTimer m_folderSliceTimer;
    void ListFolderSlice();
    void FinishReadFolder(int listed);

    wxMenu* m_toolsMenu = nullptr;
    wxMenu* m_setupMenu = nullptr;
    wxMenu* m_separationsMenu = nullptr;
    wxMenu* m_fileMenu = nullptr;
    wxMenuItem* m_folderTreeItem = nullptr;
    wxMenu* m_captureMenu = nullptr;
    wxMenu* m_thumbnailsMenu = nullptr;
    wxMenu* m_overviewMenu = nullptr;
    wxMenu* m_picturesMenu = nullptr;
    wxMenu* m_sampleSizeMenu = nullptr;
    wxMenu* m_intensityUnitsMenu = nullptr;
    wxMenu* m_dimensionUnitsMenu = nullptr;
    wxMenu* m_resolutionUnitsMenu = nullptr;
    wxMenu* m_gridSizeMenu = nullptr;
    wxMenu* m_gridColorMenu = nullptr;
    wxMenu* m_colorManagementMenu = nullptr;
    wxMenu* m_helpMenu = nullptr;

    wxWeakRef<wxWindow> m_developSplash;
    FpsMeter m_fpsMeter;
    // The QHYCCD capture worker, made on first use for the registered camera.
    std::unique_ptr<QHYCaptureData> m_qhyCapture;
    // The QHYCCD live preview's settings, whose frame image holds the frame shown.
    std::unique_ptr<LXcaptureSettings> m_qhyLiveSettings;

private:
    wxDECLARE_EVENT_TABLE();
};

// A splash of the application's bitmap slot `bitmap`, centred on the screen, simple border, on
// top, closing itself after timeoutMs; the caller may close it early through the reference.
// Null when the slot holds no bitmap.
wxWeakRef<wxWindow> ShowWaitSplash(int bitmap, int timeoutMs);

// The application's main window as the window it is (null when there is none): for window code
// that needs more of it than the engine's interface LXMainWindow gives.
LXFrame* LXAppFrame();
