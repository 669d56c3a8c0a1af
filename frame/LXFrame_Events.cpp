// The frame's static event table and the handlers whose work is the frame's own or simple
// calls into it. Handlers whose work belongs to other parts of the program (capture, devices,
// development, batch jobs, settings, dialogs) are reached here and do nothing yet.
#include <algorithm>
#include <thread>

#include <wx/app.h>
#include <wx/weakref.h>

#include "app/LXApp.h"
#include "app/LXHandlerYield.h"
#include "capture/LXCameraGlue.h"
#include "capture/LXSaving.h"
#include "devices/LXNShotRig.h"
#include "dialogs/lxFoldDialog.h"
#include "dialogs/lxListDialog.h"
#include "dialogs/lxSFFDialog.h"
#include "frame/LXCaptureBarCalls.h"
#include "frame/LXFrame.h"
#include "frame/LXFrameRecycle.h"
#include "app/LXFrameIds.h"
#include "frame/LXHandlerTrace.h"
#include "frame/LXHorzZeph.h"
#include "frame/lxAboutDialog.h"
#include "metadata/LXFileInfoOpeners.h"
#include "frame/lxHorizWindow.h"
#include "platform/LXUserDialogs.h"
#include "metadata/lxPropDialog.h"
#include "viewer/lxControlWindow.h"
#include "viewer/lxSideWindow.h"
#include "viewer/lxViewWindow.h"

// One entry per event kind and id; no kind and id pair occurs twice, and only the window events
// use wxID_ANY, so the order of the entries never decides which handler runs.
// clang-format off
wxBEGIN_EVENT_TABLE(LXFrame, wxFrame)
    // Window events.
    EVT_SIZE(LXFrame::OnSize)
    EVT_IDLE(LXFrame::OnIdle)
    EVT_KEY_DOWN(LXFrame::OnKeyDown)
    EVT_SASH_DRAGGED_RANGE(10007, 10008, LXFrame::OnSashDrag)
    EVT_CLOSE(LXFrame::OnClose)

    // The frame's own commands.
    EVT_MENU(10010, LXFrame::OnLayout)
    EVT_MENU(10011, LXFrame::OnQuit)
    EVT_MENU(10015, LXFrame::OnAbout)
    EVT_MENU(10017, LXFrame::OnFolderTree)
    EVT_BUTTON(10017, LXFrame::OnFolderTree)
    EVT_MENU_RANGE(10060, 10063, LXFrame::OnOpenPictureWindow)
    EVT_MENU(10085, LXFrame::OnOpenPictureWindow)
    EVT_MENU(10086, LXFrame::OnPictureWindow)
    EVT_MENU(10068, LXFrame::OnTimerTick)
    EVT_MENU(10070, LXFrame::OnRefresh)
    EVT_MENU(10082, LXFrame::StartTimerThread)
    EVT_MENU_RANGE(10262, 10272, LXFrame::OnOption)
    EVT_MENU_RANGE(10274, 10276, LXFrame::OnOption)
    EVT_MENU_RANGE(10278, 10283, LXFrame::OnOption)
    EVT_MENU_RANGE(10285, 10287, LXFrame::OnOption)
    EVT_MENU_RANGE(10290, 10294, LXFrame::OnOption)
    EVT_MENU_RANGE(10296, 10299, LXFrame::OnOption)
    EVT_MENU(10300, LXFrame::OnOption)
    EVT_MENU(10301, LXFrame::OnOption)
    EVT_MENU(10307, LXFrame::OnOption)
    EVT_MENU_RANGE(10303, 10306, LXFrame::OnOption)
    EVT_MENU(10396, LXFrame::OnOption)
    EVT_MENU(10058, LXFrame::OnShowPanel)
    EVT_BUTTON(10058, LXFrame::OnShowPanel)
    EVT_MENU(10393, LXFrame::OnShowPanel)
    EVT_BUTTON(10393, LXFrame::OnShowPanel)
    EVT_MENU(10394, LXFrame::OnShowPanel)
    EVT_BUTTON(10394, LXFrame::OnShowPanel)
    EVT_MENU(10395, LXFrame::OnShowPanel)
    EVT_BUTTON(10136, LXFrame::OnShowPanel)
    EVT_BUTTON(10138, LXFrame::OnShowPanel)
    EVT_MENU(10382, LXFrame::OnClosePanel)
    EVT_BUTTON(10382, LXFrame::OnClosePanel)
    EVT_MENU(10373, LXFrame::OnProgramLens)
    EVT_MENU_RANGE(10239, 10240, LXFrame::OnViewCommand)
    EVT_MENU_RANGE(10243, 10252, LXFrame::OnViewCommand)
    EVT_MENU_RANGE(10254, 10258, LXFrame::OnViewCommand)
    EVT_MENU_RANGE(10345, 10359, LXFrame::OnAccelerator)
    EVT_MENU(10361, LXFrame::OnAccelerator)
    EVT_MENU_RANGE(10363, 10372, LXFrame::OnAccelerator)
    EVT_MENU(10374, LXFrame::OnAccelerator)

    // Commands handled by the file and folder dialogs.
    EVT_MENU(10019, LXFrame::OnViewMode)
    EVT_BUTTON(10019, LXFrame::OnViewMode)
    EVT_MENU(10021, LXFrame::OnViewMode)
    EVT_BUTTON(10021, LXFrame::OnViewMode)
    EVT_MENU(10020, LXFrame::OnViewMode)
    EVT_BUTTON(10020, LXFrame::OnViewMode)
    EVT_MENU(10023, LXFrame::OnViewMode)
    EVT_MENU(4, LXFrame::OnThumbnailsMenu)
    EVT_MENU(10, LXFrame::OnThumbnailsMenu)
    EVT_MENU(20, LXFrame::OnThumbnailsMenu)
    EVT_MENU(30, LXFrame::OnThumbnailsMenu)
    EVT_MENU(40, LXFrame::OnThumbnailsMenu)
    EVT_MENU(50, LXFrame::OnThumbnailsMenu)
    EVT_MENU(60, LXFrame::OnThumbnailsMenu)
    EVT_MENU(70, LXFrame::OnThumbnailsMenu)
    EVT_MENU(80, LXFrame::OnThumbnailsMenu)
    EVT_MENU(90, LXFrame::OnThumbnailsMenu)
    EVT_MENU(100, LXFrame::OnThumbnailsMenu)
    EVT_MENU(128, LXFrame::OnThumbnailsMenu)
    EVT_MENU(160, LXFrame::OnThumbnailsMenu)
    EVT_MENU(192, LXFrame::OnThumbnailsMenu)
    EVT_MENU(224, LXFrame::OnThumbnailsMenu)
    EVT_MENU(256, LXFrame::OnThumbnailsMenu)
    EVT_MENU(210, LXFrame::OnThumbnailsMenu)
    EVT_MENU(220, LXFrame::OnThumbnailsMenu)
    EVT_MENU(230, LXFrame::OnThumbnailsMenu)
    EVT_MENU(240, LXFrame::OnThumbnailsMenu)
    EVT_MENU(250, LXFrame::OnThumbnailsMenu)
    EVT_MENU(260, LXFrame::OnThumbnailsMenu)
    EVT_MENU(270, LXFrame::OnThumbnailsMenu)
    EVT_MENU(280, LXFrame::OnThumbnailsMenu)
    EVT_MENU(290, LXFrame::OnThumbnailsMenu)
    EVT_MENU(300, LXFrame::OnThumbnailsMenu)
    EVT_MENU_RANGE(10033, 10036, LXFrame::OnThumbnailsMenu)
    EVT_MENU_RANGE(10037, 10046, LXFrame::OnPicturesMenu)
    EVT_MENU_RANGE(10049, 10051, LXFrame::OnPicturesMenu)
    EVT_MENU(10047, LXFrame::OnPicturesMenu)
    EVT_MENU(10016, LXFrame::OnPicturesMenu)
    EVT_MENU(10108, LXFrame::OnPicturesMenu)
    EVT_MENU(10109, LXFrame::OnPicturesMenu)
    EVT_MENU(10193, LXFrame::OnPicturesMenu)
    EVT_MENU(10194, LXFrame::OnPicturesMenu)
    EVT_MENU(10195, LXFrame::OnPicturesMenu)

    // Commands handled by the batch jobs.
    EVT_MENU(10048, LXFrame::OnFlattenSelected)
    EVT_MENU(10147, LXFrame::OnFlattenSelected)
    EVT_MENU(10083, LXFrame::OnReadFolder)
    EVT_MENU(10089, LXFrame::OnToggleFolderOption)
    EVT_MENU(10093, LXFrame::OnFileSetup)
    EVT_MENU(10094, LXFrame::OnFileSetup)
    EVT_MENU(10095, LXFrame::OnFileSetup)
    EVT_MENU(10096, LXFrame::OnFileSetup)
    EVT_MENU(10105, LXFrame::OnFileSetup)
    EVT_MENU(10106, LXFrame::OnFileSetup)
    EVT_MENU(10025, LXFrame::OnFileSetup)
    EVT_MENU(10104, LXFrame::OnFileSetup)
    EVT_MENU(10099, LXFrame::OnSaveSelectedFiles)
    EVT_MENU_RANGE(10140, 10141, LXFrame::OnChangeSelected)
    EVT_MENU(10142, LXFrame::OnConvertZepToDng)
    EVT_MENU(10183, LXFrame::OnDevelopMultispectral)
    EVT_MENU_RANGE(10186, 10187, LXFrame::ApplyBalanceToSelected)
    EVT_MENU_RANGE(10189, 10192, LXFrame::ApplyBalanceToSelected)
    EVT_MENU_RANGE(10196, 10199, LXFrame::ApplyBalanceToSelected)
    EVT_MENU(10205, LXFrame::ApplyBalanceToSelected)

    // Commands handled by the device control.
    EVT_MENU(10091, LXFrame::OnCaptureControl)
    EVT_MENU(10165, LXFrame::OnCaptureControl)
    EVT_MENU(10092, LXFrame::OnSetupNShotTable)
    EVT_MENU(10166, LXFrame::OnSetupNShotTable)
    EVT_MENU(10162, LXFrame::OnCaptureMenu)
    EVT_MENU_RANGE(10167, 10174, LXFrame::OnCaptureMenu)
    EVT_MENU(10163, LXFrame::OnCaptureFlatField)
    EVT_MENU(10159, LXFrame::OnCancelQueuedCaptures)
    EVT_MENU(10175, LXFrame::OnCaptureCommand)
    EVT_BUTTON(10175, LXFrame::OnCaptureCommand)
    EVT_MENU(10362, LXFrame::OnCaptureCommand)
    EVT_MENU(10182, LXFrame::OnMultispectralSetup)

    // Commands handled by the camera capture.
    EVT_MENU_RANGE(10160, 10161, LXFrame::OnCaptureDark)
    EVT_MENU(10148, LXFrame::OnZephCamera)
    EVT_MENU(10149, LXFrame::OnCameraReset)
    EVT_MENU(10150, LXFrame::OnCameraRemoved)
    EVT_MENU(10154, LXFrame::OnBackError)
    EVT_MENU(10155, LXFrame::OnCameraShutdown)
    EVT_MENU(10178, LXFrame::OnLiveFocus)
    EVT_MENU(10188, LXFrame::OnRequeueCapture)
    EVT_MENU(10200, LXFrame::OnBalanceSample)
    EVT_MENU_RANGE(10201, 10202, LXFrame::OnToggleBalancePick)
    EVT_MENU(10203, LXFrame::OnLivePreview)
    EVT_BUTTON(10203, LXFrame::OnLivePreview)
    EVT_MENU(10360, LXFrame::OnLivePreview)

    // Commands handled by the development.
    EVT_MENU(10064, LXFrame::OnDevelopDone)
    EVT_MENU(10066, LXFrame::StopDevelopThread)
    EVT_MENU(10145, LXFrame::OnHaltDevelop)
    EVT_MENU(10146, LXFrame::StartDevelopThread)
    EVT_MENU(10387, LXFrame::OnDevelopUndeveloped)
    EVT_MENU(10388, LXFrame::OnDevelopSelected)
    EVT_MENU(10389, LXFrame::OnDevelopFile)

    // Commands handled by the settings and named sets.
    EVT_MENU(10309, LXFrame::OnInitPreferences)
    EVT_MENU(10310, LXFrame::OnAllPreferences)
    EVT_MENU_RANGE(10311, 10320, LXFrame::OnInitPreferences)
    EVT_MENU(10321, LXFrame::OnSavePreferences)
    EVT_MENU(10322, LXFrame::OnAllPreferences)
    EVT_MENU_RANGE(10323, 10332, LXFrame::OnSavePreferences)
    EVT_MENU(10333, LXFrame::OnLoadPreferences)
    EVT_MENU(10334, LXFrame::OnAllPreferences)
    EVT_MENU_RANGE(10335, 10344, LXFrame::OnLoadPreferences)

    // Update-UI entries.
    EVT_UPDATE_UI(10017, LXFrame::OnUpdateFolderTree)
    EVT_UPDATE_UI(10019, LXFrame::OnUpdateViewMode)
    EVT_UPDATE_UI(10021, LXFrame::OnUpdateViewMode)
    EVT_UPDATE_UI(10093, LXFrame::OnUpdateOptions)
    EVT_UPDATE_UI_RANGE(10262, 10272, LXFrame::OnUpdateOptions)
    EVT_UPDATE_UI_RANGE(10274, 10276, LXFrame::OnUpdateOptions)
    EVT_UPDATE_UI_RANGE(10278, 10283, LXFrame::OnUpdateOptions)
    EVT_UPDATE_UI_RANGE(10285, 10287, LXFrame::OnUpdateOptions)
    EVT_UPDATE_UI_RANGE(10290, 10294, LXFrame::OnUpdateOptions)
    EVT_UPDATE_UI_RANGE(10296, 10299, LXFrame::OnUpdateOptions)
    EVT_UPDATE_UI_RANGE(10300, 10301, LXFrame::OnUpdateOptions)
    EVT_UPDATE_UI_RANGE(10303, 10307, LXFrame::OnUpdateOptions)
    EVT_UPDATE_UI(4, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(10, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(20, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(30, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(40, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(50, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(60, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(70, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(80, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(90, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(100, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(210, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(220, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(230, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(240, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(250, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(260, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(270, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(280, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(290, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(300, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI_RANGE(10160, 10163, LXFrame::OnUpdateCaptureMenu)
    EVT_UPDATE_UI_RANGE(10165, 10174, LXFrame::OnUpdateCaptureMenu)
    EVT_UPDATE_UI_RANGE(10037, 10046, LXFrame::OnUpdatePicturesMenu)
    EVT_UPDATE_UI_RANGE(10048, 10049, LXFrame::OnUpdatePicturesMenu)
    EVT_UPDATE_UI_RANGE(10060, 10062, LXFrame::OnUpdateToolsMenu)
    EVT_UPDATE_UI(10393, LXFrame::OnUpdateToolsMenu)
    EVT_UPDATE_UI(10395, LXFrame::OnUpdateToolsMenu)
    EVT_UPDATE_UI(10238, LXFrame::OnUpdateOverviewMenu)
    EVT_UPDATE_UI(10242, LXFrame::OnUpdateOverviewMenu)
    EVT_UPDATE_UI(10253, LXFrame::OnUpdateOverviewMenu)
wxEND_EVENT_TABLE()
    // clang-format on

    // --- Window events ------------------------------------------------------------------------

    void LXFrame::OnSize(wxSizeEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnSize", event);
    if (wxGetApp().m_quitting == 0)
        LayoutPanes();
}

void LXFrame::OnIdle(wxIdleEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnIdle", event);
    // ResumeDevelopThread takes m_threadsLock, the lock of the develop thread's registration.
    const LXApp& app = wxGetApp();
    if (app.m_developPauseRequest && !app.m_shuttingDown)
        ResumeDevelopThread();
}

void LXFrame::OnKeyDown(wxKeyEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnKeyDown", event);
    if (m_viewWindow != nullptr)
        m_viewWindow->OnKeyDown(event);
}

void LXFrame::OnSashDrag(wxSashEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnSashDrag", event);
    if (event.GetDragStatus() == wxSASH_STATUS_OUT_OF_RANGE || event.GetId() != LXId::kSidePane)
        return;
    LXApp& app = wxGetApp();
    const int x = event.GetDragRect().x;
    m_treeWidth = m_treeWidth + std::min(x - m_treeWidth, app.m_displayWidth) - app.m_overviewWidth;
    m_controlWindow->SetDefaultSize(wxSize(m_treeWidth, -1));
    LayoutPanes();
    RefreshPanes();
}

void LXFrame::OnClose(wxCloseEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnClose", event);
    LXApp& app = wxGetApp();
    // A close that arrives while a handler lets the toolkit run (the contact run's end showing
    // the picture, a redraw shown at once) is carried out once that handler has returned: its
    // sequence would release the pictures and destroy the panes the handler goes on to use.
    if (LXHandlerYielding() && event.CanVeto()) {
        event.Veto();
        if (m_closeAfterYield)
            return;
        m_closeAfterYield = true;
        const wxWeakRef<LXFrame> self(this);
        LXAfterHandlerYields([self] {
            if (!self)
                return;
            self->m_closeAfterYield = false;
            self->Close(false);
        });
        return;
    }
    // A close during the pause of an N-shot step ends the pause as a stop; the step closes the
    // window again once it has left its loop.
    if (m_nshotStepping && event.CanVeto()) {
        m_closeAfterPause = true;
        event.Veto();
        return;
    }
    // A close during a calibration run (the camera connection, a dark capture, a dark signature
    // series) waits for it: the run holds the camera records and is writing calibration files.
    // The run closes the window once it has returned (CalibrationRun).
    if (m_calibrationRuns > 0) {
        m_closeAfterCalibration = true;
        SetStatusField(0, "Closing after the calibration in progress...");
        if (event.CanVeto())
            event.Veto();
        return;
    }
    // A close during camera-back live focus ends the live focus and is carried out by LiveFocus
    // once the library has let go of its buffers (never under live focus's event loop).
    if (m_liveFocusRunning) {
        m_closeAfterLive = true;
        app.m_livePreview = 0;
        app.m_liveStopping = 1;
        if (event.CanVeto())
            event.Veto();
        return;
    }
    // The QHYCCD worker ends its use of the camera first: a live stream stops (the flags below
    // end the preview), queued captures are dropped, queued saves still write their files.
    RetireQHYCapture();
    app.m_darkCaptureRequest = 0;
    app.m_quitting = 1;
    if (app.m_livePreview != 0) {
        app.m_livePreview = 0;
        app.m_liveStopping = 1;
        if (m_horizWindow != nullptr && m_horizWindow->CaptureBar() != nullptr)
            m_horizWindow->CaptureBar()->RestoreDensityPush();
        // The preview's last frame may still be on its way: it is given a moment to land. With
        // no preview running nothing is waited for.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // A camera-back capture that was asked for and has not arrived yet is waited for, so that a
    // close never drops it: a run stops after it, and its saving report closes the window. With
    // no frame on its way there is nothing to wait for (the saving below still is), and presses
    // still waiting are not taken.
    if (m_run.waitingPresses > 0) {
        SetStatusField(7, wxString::Format("%d waiting captures not taken: the program closes", m_run.waitingPresses));
        m_run.waitingPresses = 0;
    }
    if (event.CanVeto() && !app.m_shuttingDown && app.m_cameraOpened != 0 && app.GetQHYCamera() == nullptr &&
        (m_captureState == 1 || m_captureState == 3) && CaptureOnItsWay()) {
        app.m_nshotStop = 1;
        app.m_quitAfterSaving = 1;
        SetStatusField(0, "Closing after the capture in progress...");
        event.Veto();
        return;
    }
    // A second close while the first waits for disk space the captures cannot get ends now:
    // they are given up (the log names them), as the window said.
    bool canVeto = event.CanVeto();
    if (canVeto && app.m_quitAfterSaving && LXSavingWaitsForSpace()) {
        const int lost = LXGiveUpCapturesWaitingForSpace();
        app.WriteHardwareLog(wxString::Format("A second close: %d captures waiting for disk space given up\n", lost));
        canVeto = false;
    }
    switch (app.RunCloseSequence(canVeto)) {
    case LXCloseResult::AlreadyShuttingDown:
        return;
    case LXCloseResult::PutOff:
        // The saving or develop report closes the frame later through OnQuit.
        if (app.m_savingPending)
            LXShowClosingWait(*this);
        event.Veto();
        return;
    case LXCloseResult::Closed:
        Destroy();
        return;
    }
}

// --- The frame's own commands --------------------------------------------------------------

void LXFrame::OnLayout(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnLayout", event);
    LayoutPanes();
    RefreshPanes();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void LXFrame::OnQuit(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnQuit", event);
    LXApp& app = wxGetApp();
    app.m_quitting = 1;
    // The timer is joined: no tick reaches the frame after this.
    if (app.m_timerRunning)
        StopTimerThread();
    // A close that can wait: captures on their way or being saved are waited for (the window
    // stays usable meanwhile), and their last report closes it.
    Close(false);
    Refresh();
}

void LXFrame::OnAbout(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnAbout", event);
    lxAboutDialog dialog(this, "About");
    dialog.ShowModal();
}

void LXFrame::OnFolderTree(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnFolderTree", event);
    ToggleFolderTree(event.GetId());
}

void LXFrame::OnRefresh(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnRefresh", event);
    RefreshPanes();
}

void LXFrame::OnShowPanel(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnShowPanel", event);
    if (event.GetId() != m_shownPanel) {
        ShowHorizPanel(event.GetId());
        return;
    }
    // While the graphic panel is shown its own command carries its view buttons: 0 fits the
    // view, 1 zooms in and 2 zooms out about the centre.
    if (event.GetId() == LXId::kGraphicPanel && m_viewWindow != nullptr) {
        switch (event.GetInt()) {
        case 0:
            m_viewWindow->ResetZoom();
            break;
        case 1:
        case 2:
            m_viewWindow->ZoomAtCentre(event.GetInt() == 1 ? 1 : 0);
            break;
        default:
            break;
        }
    }
}

void LXFrame::OnClosePanel(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnClosePanel", event);
    HideHorizPanel();
    if (m_horizWindow != nullptr)
        m_horizWindow->ShowBar(false);
    m_previousPanel = 0;
}

void LXFrame::OnViewMode(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnViewMode", event);
    SetViewMode(event.GetId());
}

// The sub-folder switch of the folder read, while the folder tree is shown: the listing then
// takes (or no longer takes) the pictures of the working folder's sub-folders, read at once.
void LXFrame::OnToggleFolderOption(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnToggleFolderOption", event);
    if (m_controlPanel != LXId::kFolderTree)
        return;
    LXApp& app = wxGetApp();
    app.m_includeSubFolders = app.m_includeSubFolders != 0 ? 0 : 1;
    if (m_sideWindow != nullptr)
        m_sideWindow->ScrollThumbnailsToTop(true);
    wxCommandEvent read(wxEVT_MENU, 10083);
    OnReadFolder(read);
}

void LXFrame::OnCancelQueuedCaptures(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnCancelQueuedCaptures", event);
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    if (zpGetDeviceRecords(&devices, &record, &params, false) != 0)
        return;
    DropQueuedCaptures();
    SetStatusField(7, "Queued captures cancelled");
}

// The files-setup commands: each opens its dialog on this stack and brings the window up to date.
void LXFrame::OnFileSetup(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnFileSetup", event);
    LXApp& app = wxGetApp();
    if (m_viewWindow != nullptr)
        m_viewWindow->ClearKeyState();
    switch (event.GetId()) {
    case 10093: {
        app.m_fileSettings.flatsCapture = 0;
        app.m_fileSettings.targetCapture = 0;
        lxSFFDialog dialog(this, "Setup Files + Folders", 0, 0);
        const int result = dialog.Init() ? dialog.ShowModal() : wxID_NONE;
        if (result == wxID_CANCEL)
            break;
        if (result == lxSFFDialog::kReadFolder)
            GetEventHandler()->AddPendingEvent(wxCommandEvent(wxEVT_MENU, 10083));
        // The confirmed settings are kept for the next start.
        wxString err;
        if (!app.WritePrefs(err))
            LXMessageBox("The settings could not be written to the preferences file:\n" +
                             (err.empty() ? app.PrefsFilePath() : err),
                         "Preferences", wxOK | wxICON_ERROR | wxCENTRE, this);
        LXBarUpdateControls(*this);
        break;
    }
    case 10094: LXOpenFileInfoFromFrame(*this); break;
    case 10095: LXShowRecentFolders(*this); break;
    case 10096: LXShowDefaultFolders(*this); break;
    case 10105:
        lxPropDialog::Open(this);
        Refresh();
        break;
    case 10106: app.EmptyRecycleFolder(app.m_workingFolder, &LXProgramRecycleHost()); break;
    // 10025 (the name order of SortPictures, never a sort command) and 10104 come here and do
    // nothing.
    default: break;
    }
}

// --- Update-UI handlers ---------------------------------------------------------------------

void LXFrame::OnUpdateFolderTree(wxUpdateUIEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnUpdateFolderTree", event);
    if (m_folderTreeItem != nullptr)
        m_folderTreeItem->Check(m_controlPanel == LXId::kFolderTree);
}

void LXFrame::OnUpdateViewMode(wxUpdateUIEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnUpdateViewMode", event);
    const LXApp& app = wxGetApp();
    if (m_thumbnailsMenu == nullptr)
        return;
    m_thumbnailsMenu->Check(LXId::kThumbsOnly, app.m_thumbnailsShown != 0 && app.m_overviewShown == 0);
    m_thumbnailsMenu->Check(LXId::kThumbsAndOverview, app.m_overviewShown != 0);
}

void LXFrame::OnUpdateOptions(wxUpdateUIEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnUpdateOptions", event);
    if (m_menuBar == nullptr)
        return;
    const LXApp& app = wxGetApp();
    const int id = event.GetId();
    wxMenuItem* item = m_menuBar->FindItem(id);
    if (item == nullptr)
        return;
    if (id == LXId::kFilesAndFolders) {
        item->Enable(app.m_startAsPanel == 0);
        return;
    }
    bool checked = false;
    if (id >= 10262 && id <= 10272)
        checked = id == 10262 + (app.m_sampleSize - 1) / 2;
    else if (id >= 10274 && id <= 10276)
        checked = id - 10274 == app.m_intensityUnit;
    else if (id >= 10278 && id <= 10283)
        checked = id - 10278 == app.m_dimensionUnit;
    else if (id >= 10285 && id <= 10287)
        checked = id - 10285 == app.m_resolutionUnit;
    else if (id >= 10290 && id <= 10294)
        checked = id - 10290 == app.m_gridSizeIndex;
    else if (id >= 10296 && id <= 10299)
        checked = id - 10296 == app.m_gridColorIndex;
    else if (id == 10300)
        checked = app.m_startMaximized != 0;
    else if (id == 10301)
        checked = app.m_startAsPanel != 0;
    else if (id == 10307)
        checked = app.m_colorManagementOn != 0;
    else if (id >= 10303 && id <= 10306)
        checked = id - 10303 == app.m_renderingIntent;
    else
        return;
    item->Check(checked);
}

void LXFrame::OnUpdateThumbnailsMenu(wxUpdateUIEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnUpdateThumbnailsMenu", event);
    if (m_thumbnailsMenu == nullptr)
        return;
    const LXApp& app = wxGetApp();
    const int id = event.GetId();
    if (m_thumbnailsMenu->FindItem(id) == nullptr)
        return;
    if (id == 4)
        m_thumbnailsMenu->Check(id, app.m_filenamesUnderThumbs != 0);
    else if (id >= 10 && id <= 100)
        m_thumbnailsMenu->Check(id, id == app.m_thumbDisplayPercent);
    else if (id >= 210 && id <= 300)
        m_thumbnailsMenu->Check(id, id == app.m_thumbSidePanelPercent + 200);
}
