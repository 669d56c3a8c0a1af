// The frame's static event table and the handlers whose work is the frame's own or simple
// calls into it. Handlers whose work belongs to other parts of the program (capture, devices,
// development, batch jobs, settings, dialogs) are reached here and do nothing yet.
#include <algorithm>
#include <thread>

#include <wx/app.h>
#include <wx/dir.h>
#include <wx/weakref.h>

#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/app/LXHandlerYield.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXSaving.h"
#include "engine/devices/LXNShotRig.h"
#include "ui/dialogs/lxFoldDialog.h"
#include "ui/dialogs/lxListDialog.h"
#include "ui/dialogs/lxSFFDialog.h"
#include "ui/frame/LXCaptureBarCalls.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXFrameRecycle.h"
#include "engine/app/LXFrameIds.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxAboutDialog.h"
#include "engine/metadata/LXFileInfoOpeners.h"
#include "ui/frame/lxHorizWindow.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/metadata/lxPropDialog.h"
#include "ui/viewer/lxControlWindow.h"
#include "ui/viewer/lxSideWindow.h"
#include "ui/viewer/lxViewWindow.h"

// One entry per event kind and id; no kind and id pair occurs twice, and only the window events
// use wxID_ANY, so the order of the entries never decides which handler runs.
// clang-format off
wxBEGIN_EVENT_TABLE(LXFrame, wxFrame)
    // Window events.
    EVT_SIZE(LXFrame::OnSize)
    EVT_IDLE(LXFrame::OnIdle)
    EVT_KEY_DOWN(LXFrame::OnKeyDown)
    EVT_KEY_UP(LXFrame::OnKeyUp)
    EVT_SASH_DRAGGED_RANGE(LXId::kViewPane, LXId::kSidePane, LXFrame::OnSashDrag)
    EVT_CLOSE(LXFrame::OnClose)

    // The frame's own commands.
    EVT_MENU(LXId::kLayout, LXFrame::OnLayout)
    EVT_MENU(LXId::kQuit, LXFrame::OnQuit)
    EVT_MENU(LXId::kAbout, LXFrame::OnAbout)
    EVT_MENU(LXId::kFolderTree, LXFrame::OnFolderTree)
    EVT_BUTTON(LXId::kFolderTree, LXFrame::OnFolderTree)
    EVT_MENU_RANGE(LXId::kSetupSharpen, LXId::kOpenMeasurementWindow, LXFrame::OnOpenPictureWindow)
    EVT_MENU(LXId::kOpenPictureWindows, LXFrame::OnOpenPictureWindow)
    EVT_MENU(LXId::kPictureWindow, LXFrame::OnPictureWindow)
    EVT_MENU(LXId::kTimerTick, LXFrame::OnTimerTick)
    EVT_MENU(LXId::kRefresh, LXFrame::OnRefresh)
    EVT_MENU(LXId::kStartTimerThread, LXFrame::StartTimerThread)
    EVT_MENU_RANGE(LXId::kSampleSizeFirst, LXId::kSampleSizeLast, LXFrame::OnOption)
    EVT_MENU_RANGE(LXId::kIntensityUnitFirst, LXId::kIntensityUnitLast, LXFrame::OnOption)
    EVT_MENU_RANGE(LXId::kDimensionUnitFirst, LXId::kDimensionUnitLast, LXFrame::OnOption)
    EVT_MENU_RANGE(LXId::kResolutionUnitFirst, LXId::kResolutionUnitLast, LXFrame::OnOption)
    EVT_MENU_RANGE(LXId::kGridSizeFirst, LXId::kGridSizeLast, LXFrame::OnOption)
    EVT_MENU_RANGE(LXId::kGridColorFirst, LXId::kGridColorLast, LXFrame::OnOption)
    EVT_MENU(LXId::kStartWindowMax, LXFrame::OnOption)
    EVT_MENU(LXId::kStartWindowPanel, LXFrame::OnOption)
    EVT_MENU(LXId::kColorManagementApply, LXFrame::OnOption)
    EVT_MENU_RANGE(LXId::kRenderingIntentFirst, LXId::kRenderingIntentLast, LXFrame::OnOption)
    EVT_MENU(LXId::kHelpOverview, LXFrame::OnOption)
    EVT_MENU(LXId::kCaptureBar, LXFrame::OnShowPanel)
    EVT_BUTTON(LXId::kCaptureBar, LXFrame::OnShowPanel)
    EVT_MENU(LXId::kCropPanel, LXFrame::OnShowPanel)
    EVT_BUTTON(LXId::kCropPanel, LXFrame::OnShowPanel)
    EVT_MENU(LXId::kMeasurePanel, LXFrame::OnShowPanel)
    EVT_BUTTON(LXId::kMeasurePanel, LXFrame::OnShowPanel)
    EVT_MENU(LXId::kGraphicPanel, LXFrame::OnShowPanel)
    EVT_BUTTON(LXId::kShowPanelButton, LXFrame::OnShowPanel)
    EVT_BUTTON(LXId::kHideBar, LXFrame::OnShowPanel)
    EVT_MENU(LXId::kClosePanel, LXFrame::OnClosePanel)
    EVT_BUTTON(LXId::kClosePanel, LXFrame::OnClosePanel)
    EVT_MENU(LXId::kAccProgramLens, LXFrame::OnProgramLens)
    EVT_MENU_RANGE(LXId::kZoomUp, LXId::kZoomDown, LXFrame::OnViewCommand)
    EVT_MENU_RANGE(LXId::kCycleFullscreenOverview, LXId::kDisplayCroppingBox, LXFrame::OnViewCommand)
    EVT_MENU_RANGE(LXId::kRotate90Cw, LXId::kViewRefresh2, LXFrame::OnViewCommand)
    EVT_MENU_RANGE(LXId::kAccCustomMetadata, LXId::kAccEntryField2, LXFrame::OnAccelerator)
    EVT_MENU(LXId::kAccOverviewHold, LXFrame::OnAccelerator)
    EVT_MENU_RANGE(LXId::kAccMarkAll, LXId::kAccNone2, LXFrame::OnAccelerator)
    EVT_MENU(LXId::kAccChooseWheel, LXFrame::OnAccelerator)

    // Commands handled by the file and folder dialogs.
    EVT_MENU(LXId::kThumbsOnly, LXFrame::OnViewMode)
    EVT_BUTTON(LXId::kThumbsOnly, LXFrame::OnViewMode)
    EVT_MENU(LXId::kThumbsAndOverview, LXFrame::OnViewMode)
    EVT_BUTTON(LXId::kThumbsAndOverview, LXFrame::OnViewMode)
    EVT_MENU(LXId::kOverviewOnly, LXFrame::OnViewMode)
    EVT_BUTTON(LXId::kOverviewOnly, LXFrame::OnViewMode)
    EVT_MENU(LXId::kFullScreen, LXFrame::OnViewMode)
    EVT_MENU(LXId::kFilenamesUnderThumbs, LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbDisplaySize(10), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbDisplaySize(20), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbDisplaySize(30), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbDisplaySize(40), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbDisplaySize(50), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbDisplaySize(60), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbDisplaySize(70), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbDisplaySize(80), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbDisplaySize(90), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbDisplaySize(100), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbMaxSize(128), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbMaxSize(160), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbMaxSize(192), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbMaxSize(224), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbMaxSize(256), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbSidePanelSize(10), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbSidePanelSize(20), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbSidePanelSize(30), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbSidePanelSize(40), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbSidePanelSize(50), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbSidePanelSize(60), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbSidePanelSize(70), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbSidePanelSize(80), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbSidePanelSize(90), LXFrame::OnThumbnailsMenu)
    EVT_MENU(LXId::ThumbSidePanelSize(100), LXFrame::OnThumbnailsMenu)
    EVT_MENU_RANGE(LXId::kPictureWindowCurrent, LXId::kPictureWindowKind4, LXFrame::OnThumbnailsMenu)
    EVT_MENU_RANGE(LXId::kOpenDevelopedPicture, LXId::kHaltPictureDeveloping, LXFrame::OnPicturesMenu)
    EVT_MENU_RANGE(LXId::kDevelopMultispectralColor, LXId::kDeleteAllPictures, LXFrame::OnPicturesMenu)
    EVT_MENU(LXId::kConvertZepToDng, LXFrame::OnPicturesMenu)
    EVT_MENU(LXId::kSideHistogramRefresh, LXFrame::OnPicturesMenu)
    EVT_MENU(LXId::kDeleteSelected, LXFrame::OnPicturesMenu)
    EVT_MENU(LXId::kDeleteAllAndReset, LXFrame::OnPicturesMenu)
    EVT_MENU(LXId::kCycleLightMeter, LXFrame::OnPicturesMenu)
    EVT_MENU(LXId::kBarPassOn, LXFrame::OnPicturesMenu)
    EVT_MENU(LXId::kPicturesNothing, LXFrame::OnPicturesMenu)

    // Commands handled by the batch jobs.
    EVT_MENU(LXId::kFlattenSelectedPictures, LXFrame::OnFlattenSelected)
    EVT_MENU(LXId::kFlattenSelected, LXFrame::OnFlattenSelected)
    EVT_MENU(LXId::kReadFolder, LXFrame::OnReadFolder)
    EVT_MENU(LXId::kFolderOption, LXFrame::OnToggleFolderOption)
    EVT_MENU(LXId::kFilesAndFolders, LXFrame::OnFileSetup)
    EVT_MENU(LXId::kFileInfo, LXFrame::OnFileSetup)
    EVT_MENU(LXId::kRecentFolders, LXFrame::OnFileSetup)
    EVT_MENU(LXId::kDefaultFolders, LXFrame::OnFileSetup)
    EVT_MENU(LXId::kFileProperties, LXFrame::OnFileSetup)
    EVT_MENU(LXId::kEmptyRecycle, LXFrame::OnFileSetup)
    EVT_MENU(LXId::kSortByName, LXFrame::OnFileSetup)
    EVT_MENU(LXId::kFileSetupNothing, LXFrame::OnFileSetup)
    EVT_MENU(LXId::kSaveSelectedFiles, LXFrame::OnSaveSelectedFiles)
    EVT_MENU_RANGE(LXId::kChangeSelectedFolder, LXId::kChangeSelectedDevelop, LXFrame::OnChangeSelected)
    EVT_MENU(LXId::kConvertToDng, LXFrame::OnConvertZepToDng)
    EVT_MENU(LXId::kDevelopMultispectral, LXFrame::OnDevelopMultispectral)
    EVT_MENU_RANGE(LXId::kApplyToneFromDensity, LXId::kApplyToneFromCurveName, LXFrame::ApplyBalanceToSelected)
    EVT_MENU_RANGE(LXId::kApplyDensity, LXId::kApplyToneCurve, LXFrame::ApplyBalanceToSelected)
    EVT_MENU_RANGE(LXId::kApplyPresetSelected, LXId::kApplyBalanceSelected, LXFrame::ApplyBalanceToSelected)
    EVT_MENU(LXId::kApplyOrientation, LXFrame::ApplyBalanceToSelected)

    // Commands handled by the device control.
    EVT_MENU(LXId::kCaptureControl, LXFrame::OnCaptureControl)
    EVT_MENU(LXId::kSetupCaptureControl, LXFrame::OnCaptureControl)
    EVT_MENU(LXId::kNShotTable, LXFrame::OnSetupNShotTable)
    EVT_MENU(LXId::kSetupNShotTable, LXFrame::OnSetupNShotTable)
    EVT_MENU(LXId::kCaptureDynamicSignature, LXFrame::OnCaptureMenu)
    EVT_MENU_RANGE(LXId::kMonitorOffDuringNShot, LXId::kShowTimer, LXFrame::OnCaptureMenu)
    EVT_MENU(LXId::kCaptureFlatField, LXFrame::OnCaptureFlatField)
    EVT_MENU(LXId::kCancelQueuedCaptures, LXFrame::OnCancelQueuedCaptures)
    EVT_MENU(LXId::kCapture, LXFrame::OnCaptureCommand)
    EVT_BUTTON(LXId::kCapture, LXFrame::OnCaptureCommand)
    EVT_MENU(LXId::kAccCapture, LXFrame::OnCaptureCommand)
    EVT_MENU(LXId::kMultispectralSetup, LXFrame::OnMultispectralSetup)

    // Commands handled by the camera capture.
    EVT_MENU_RANGE(LXId::kCaptureDark, LXId::kCaptureDarkNoRelease, LXFrame::OnCaptureDark)
    EVT_MENU(LXId::kCameraArrived, LXFrame::OnZephCamera)
    EVT_MENU(LXId::kCameraReset, LXFrame::OnCameraReset)
    EVT_MENU(LXId::kCameraRemoved, LXFrame::OnCameraRemoved)
    EVT_MENU(LXId::kBackError, LXFrame::OnBackError)
    EVT_MENU(LXId::kCameraShutdown, LXFrame::OnCameraShutdown)
    EVT_MENU(LXId::kLiveFocus, LXFrame::OnLiveFocus)
    EVT_MENU(LXId::kRequeueCapture, LXFrame::OnRequeueCapture)
    EVT_MENU(LXId::kBalanceSample, LXFrame::OnBalanceSample)
    EVT_MENU_RANGE(LXId::kBalancePick, LXId::kBalancePick2, LXFrame::OnToggleBalancePick)
    EVT_MENU(LXId::kLivePreview, LXFrame::OnLivePreview)
    EVT_BUTTON(LXId::kLivePreview, LXFrame::OnLivePreview)
    EVT_MENU(LXId::kAccLivePreview, LXFrame::OnLivePreview)

    // Commands handled by the development.
    EVT_MENU(LXId::kDevelopDone, LXFrame::OnDevelopDone)
    EVT_MENU(LXId::kDevelopStop, LXFrame::StopDevelopThread)
    EVT_MENU(LXId::kDevelopHalt, LXFrame::OnHaltDevelop)
    EVT_MENU(LXId::kDevelopStart, LXFrame::StartDevelopThread)
    EVT_MENU(LXId::kDevelopUndeveloped, LXFrame::OnDevelopUndeveloped)
    EVT_MENU(LXId::kDevelopSelected, LXFrame::OnDevelopSelected)
    EVT_MENU(LXId::kDevelopFile, LXFrame::OnDevelopFile)

    // Commands handled by the settings and named sets.
    EVT_MENU(LXId::kInitPreferences, LXFrame::OnInitPreferences)
    EVT_MENU(LXId::kInitAllPreferences, LXFrame::OnAllPreferences)
    EVT_MENU_RANGE(LXId::kInitOptionsSettings, LXId::kInitPreferencesLast, LXFrame::OnInitPreferences)
    EVT_MENU(LXId::kSavePreferences, LXFrame::OnSavePreferences)
    EVT_MENU(LXId::kSaveAllPreferences, LXFrame::OnAllPreferences)
    EVT_MENU_RANGE(LXId::kSaveGeneralSettings, LXId::kSaveMeasurement, LXFrame::OnSavePreferences)
    EVT_MENU(LXId::kLoadPreferences, LXFrame::OnLoadPreferences)
    EVT_MENU(LXId::kLoadAllPreferences, LXFrame::OnAllPreferences)
    EVT_MENU_RANGE(LXId::kLoadGeneralSettings, LXId::kLoadPreferencesLast, LXFrame::OnLoadPreferences)

    // Update-UI entries.
    EVT_UPDATE_UI(LXId::kFolderTree, LXFrame::OnUpdateFolderTree)
    EVT_UPDATE_UI(LXId::kThumbsOnly, LXFrame::OnUpdateViewMode)
    EVT_UPDATE_UI(LXId::kThumbsAndOverview, LXFrame::OnUpdateViewMode)
    EVT_UPDATE_UI(LXId::kFilesAndFolders, LXFrame::OnUpdateOptions)
    EVT_UPDATE_UI_RANGE(LXId::kSampleSizeFirst, LXId::kSampleSizeLast, LXFrame::OnUpdateOptions)
    EVT_UPDATE_UI_RANGE(LXId::kIntensityUnitFirst, LXId::kIntensityUnitLast, LXFrame::OnUpdateOptions)
    EVT_UPDATE_UI_RANGE(LXId::kDimensionUnitFirst, LXId::kDimensionUnitLast, LXFrame::OnUpdateOptions)
    EVT_UPDATE_UI_RANGE(LXId::kResolutionUnitFirst, LXId::kResolutionUnitLast, LXFrame::OnUpdateOptions)
    EVT_UPDATE_UI_RANGE(LXId::kGridSizeFirst, LXId::kGridSizeLast, LXFrame::OnUpdateOptions)
    EVT_UPDATE_UI_RANGE(LXId::kGridColorFirst, LXId::kGridColorLast, LXFrame::OnUpdateOptions)
    EVT_UPDATE_UI_RANGE(LXId::kStartWindowMax, LXId::kStartWindowPanel, LXFrame::OnUpdateOptions)
    EVT_UPDATE_UI_RANGE(LXId::kRenderingIntentFirst, LXId::kColorManagementApply, LXFrame::OnUpdateOptions)
    EVT_UPDATE_UI(LXId::kFilenamesUnderThumbs, LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(LXId::ThumbDisplaySize(10), LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(LXId::ThumbDisplaySize(20), LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(LXId::ThumbDisplaySize(30), LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(LXId::ThumbDisplaySize(40), LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(LXId::ThumbDisplaySize(50), LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(LXId::ThumbDisplaySize(60), LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(LXId::ThumbDisplaySize(70), LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(LXId::ThumbDisplaySize(80), LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(LXId::ThumbDisplaySize(90), LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(LXId::ThumbDisplaySize(100), LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(LXId::ThumbSidePanelSize(10), LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(LXId::ThumbSidePanelSize(20), LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(LXId::ThumbSidePanelSize(30), LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(LXId::ThumbSidePanelSize(40), LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(LXId::ThumbSidePanelSize(50), LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(LXId::ThumbSidePanelSize(60), LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(LXId::ThumbSidePanelSize(70), LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(LXId::ThumbSidePanelSize(80), LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(LXId::ThumbSidePanelSize(90), LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI(LXId::ThumbSidePanelSize(100), LXFrame::OnUpdateThumbnailsMenu)
    EVT_UPDATE_UI_RANGE(LXId::kCaptureDark, LXId::kCaptureFlatField, LXFrame::OnUpdateCaptureMenu)
    EVT_UPDATE_UI_RANGE(LXId::kSetupCaptureControl, LXId::kShowTimer, LXFrame::OnUpdateCaptureMenu)
    EVT_UPDATE_UI_RANGE(LXId::kOpenDevelopedPicture, LXId::kHaltPictureDeveloping, LXFrame::OnUpdatePicturesMenu)
    EVT_UPDATE_UI_RANGE(LXId::kFlattenSelectedPictures, LXId::kDevelopMultispectralColor, LXFrame::OnUpdatePicturesMenu)
    EVT_UPDATE_UI_RANGE(LXId::kSetupSharpen, LXId::kOpenDngMeasurement, LXFrame::OnUpdateToolsMenu)
    EVT_UPDATE_UI(LXId::kCropPanel, LXFrame::OnUpdateToolsMenu)
    EVT_UPDATE_UI(LXId::kGraphicPanel, LXFrame::OnUpdateToolsMenu)
    EVT_UPDATE_UI(LXId::kZoomOptions, LXFrame::OnUpdateOverviewMenu)
    EVT_UPDATE_UI(LXId::kSeparations, LXFrame::OnUpdateOverviewMenu)
    EVT_UPDATE_UI(LXId::kRotate, LXFrame::OnUpdateOverviewMenu)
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

// The view remembers the modifier keys pressed while the window held the focus: it is told of
// their release too, or a remembered Alt would turn the next F8 into the N-shot switch.
void LXFrame::OnKeyUp(wxKeyEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnKeyUp", event);
    if (m_viewWindow != nullptr)
        m_viewWindow->OnKeyUp(event);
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
    if (LXSession().Stepping() && event.CanVeto()) {
        LXSession().PutOffClose();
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
    LXCaptureRun& run = LXSession().run;
    if (run.waitingPresses > 0) {
        SetStatusField(7, wxString::Format("%d waiting captures not taken: the program closes", run.waitingPresses));
        run.waitingPresses = 0;
    }
    if (event.CanVeto() && !app.m_shuttingDown && app.m_cameraOpened != 0 && app.GetQHYCamera() == nullptr &&
        (CaptureState() == 1 || CaptureState() == 3) && LXSession().CaptureOnItsWay()) {
        LXSession().runState.nshotStop = 1;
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
    wxCommandEvent read(wxEVT_MENU, LXId::kReadFolder);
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
    case LXId::kFilesAndFolders: {
        app.m_fileSettings.flatsCapture = 0;
        app.m_fileSettings.targetCapture = 0;
        lxSFFDialog dialog(this, "Setup Files + Folders", 0, 0);
        const int result = dialog.Init() ? dialog.ShowModal() : wxID_NONE;
        if (result == wxID_CANCEL)
            break;
        if (result == lxSFFDialog::kReadFolder)
            GetEventHandler()->AddPendingEvent(wxCommandEvent(wxEVT_MENU, LXId::kReadFolder));
        // The confirmed settings are kept for the next start.
        wxString err;
        if (!app.WritePrefs(err))
            LXMessageBox("The settings could not be written to the preferences file:\n" +
                             (err.empty() ? app.PrefsFilePath() : err),
                         "Preferences", wxOK | wxICON_ERROR | wxCENTRE, this);
        LXBarUpdateControls(*this);
        break;
    }
    case LXId::kFileInfo: LXOpenFileInfoFromFrame(*this); break;
    case LXId::kRecentFolders: LXShowRecentFolders(*this); break;
    case LXId::kDefaultFolders: LXShowDefaultFolders(*this); break;
    case LXId::kFileProperties:
        lxPropDialog::Open(this);
        Refresh();
        break;
    case LXId::kEmptyRecycle: {
        // The pictures go for good: the user is asked first, and only Yes removes them.
        const wxString folder = app.RecycleFolderOf(app.m_workingFolder);
        int count = 0;
        if (wxDir dir; wxDir::Exists(folder) && dir.Open(folder)) {
            wxString name;
            for (bool ok = dir.GetFirst(&name, "*", wxDIR_FILES); ok; ok = dir.GetNext(&name))
                ++count;
        }
        if (count == 0) {
            SetStatusField(7, "The DEVevudor folder " + folder + " is empty");
            break;
        }
        const wxString question =
            wxString::Format("Emptying the DEVevudor folder removes for good the %d file%s in\n%s\n\n", count,
                             count == 1 ? "" : "s", folder) +
            "Pictures removed from it cannot be brought back with Undelete.\n\n" +
            "Do you wish to empty the DEVevudor folder now?";
        if (LXMessageBox(question, "Empty Recycle Folder?", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING | wxCENTRE,
                         this) == wxYES)
            app.EmptyRecycleFolder(app.m_workingFolder, &LXProgramRecycleHost());
        break;
    }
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
    if (id >= LXId::kSampleSizeFirst && id <= LXId::kSampleSizeLast)
        checked = id == LXId::kSampleSizeFirst + (app.m_sampleSize - 1) / 2;
    else if (id >= LXId::kIntensityUnitFirst && id <= LXId::kIntensityUnitLast)
        checked = id - LXId::kIntensityUnitFirst == app.m_intensityUnit;
    else if (id >= LXId::kDimensionUnitFirst && id <= LXId::kDimensionUnitLast)
        checked = id - LXId::kDimensionUnitFirst == app.m_dimensionUnit;
    else if (id >= LXId::kResolutionUnitFirst && id <= LXId::kResolutionUnitLast)
        checked = id - LXId::kResolutionUnitFirst == app.m_resolutionUnit;
    else if (id >= LXId::kGridSizeFirst && id <= LXId::kGridSizeLast)
        checked = id - LXId::kGridSizeFirst == app.m_gridSizeIndex;
    else if (id >= LXId::kGridColorFirst && id <= LXId::kGridColorLast)
        checked = id - LXId::kGridColorFirst == app.m_gridColorIndex;
    else if (id == LXId::kStartWindowMax)
        checked = app.m_startMaximized != 0;
    else if (id == LXId::kStartWindowPanel)
        checked = app.m_startAsPanel != 0;
    else if (id == LXId::kColorManagementApply)
        checked = app.m_colorManagementOn != 0;
    else if (id >= LXId::kRenderingIntentFirst && id <= LXId::kRenderingIntentLast)
        checked = id - LXId::kRenderingIntentFirst == app.m_renderingIntent;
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
