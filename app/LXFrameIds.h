#pragma once
// Command and window ids of the main window that its own code names. Menus, accelerator keys,
// pane buttons and posted commands share one integer space; the full routing is the frame's
// event table (LXFrame_Events.cpp), the full menu tree is LXFrame_Menus.cpp.

namespace LXId {

// Pane windows.
constexpr int kHorizPane = 10005;
constexpr int kControlPane = 10006;
constexpr int kViewPane = 10007;
constexpr int kSidePane = 10008;

// Frame commands.
constexpr int kLayout = 10010;
constexpr int kQuit = 10011;
constexpr int kDevelopStart = 10146;  // starts the develop thread
constexpr int kAbout = 10015;
constexpr int kFolderTree = 10017;
constexpr int kThumbsOnly = 10019;
constexpr int kOverviewOnly = 10020;
constexpr int kThumbsAndOverview = 10021;
constexpr int kFullScreen = 10023;
constexpr int kFullScreenCycle = 10024;
constexpr int kBeforeTiling = 10071;
constexpr int kCaptureBar = 10058;
constexpr int kHideBar = 10138;
constexpr int kRefresh = 10070;
constexpr int kDisplayGrid = 10251;
constexpr int kClosePanel = 10382;
constexpr int kRangePanel = 10385;
constexpr int kCropPanel = 10393;
constexpr int kMeasurePanel = 10394;
constexpr int kGraphicPanel = 10395;
constexpr int kPanelRestore = 10377;

// Accelerator commands routed to LXFrame::OnAccelerator.
constexpr int kAccCustomMetadata = 10345;
constexpr int kAccDiagnosticRaw = 10346;
constexpr int kAccDiagnosticMsb = 10347;
constexpr int kAccDiagnosticLsb = 10348;
constexpr int kAccNone1 = 10349;
constexpr int kAccFolderTree = 10350;
constexpr int kAccRebuildTree = 10351;
constexpr int kAccLayoutCycle = 10352;
constexpr int kAccFullScreenCycle = 10353;
constexpr int kAccTreeOrFullScreen = 10354;
constexpr int kAccThumbsOverviewSwap = 10355;
constexpr int kAccGrid = 10356;
constexpr int kAccTiffHeader = 10357;
constexpr int kAccEntryField1 = 10358;
constexpr int kAccEntryField2 = 10359;
constexpr int kAccLivePreview = 10360;
constexpr int kAccOverviewHold = 10361;
constexpr int kAccCapture = 10362;
constexpr int kAccMarkAll = 10363;
constexpr int kAccNShotTable = 10364;
constexpr int kAccCancelCapture = 10365;
constexpr int kAccPauseNShot = 10366;
constexpr int kAccResumeNShot = 10367;
constexpr int kAccTurnWheel = 10368;
constexpr int kAccHomeWheel = 10369;
constexpr int kAccNumberSelected = 10370;
constexpr int kAccExtractExif = 10371;
constexpr int kAccNone2 = 10372;
constexpr int kAccProgramLens = 10373;
constexpr int kAccChooseWheel = 10374;

// Commands that reach other handlers from the accelerator table.
constexpr int kCaptureControl = 10091;
constexpr int kFilesAndFolders = 10093;

// Capture control bar and horizontal pane.
constexpr int kBarRefreshCamera = 10206;
constexpr int kBarFromPicture = 10208;
constexpr int kBarUpdate = 10224;

// The About dialog's Close button (the toolkit's standard OK id).
constexpr int kAboutClose = 5100;

} // namespace LXId
