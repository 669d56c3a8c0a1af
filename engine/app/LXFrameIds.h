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

// Thumbnails menu: the small ids carry the setting itself.
constexpr int kMaximumSizeMenu = 1;
constexpr int kDisplaySizeMenu = 2;
constexpr int kSidePanelSizeMenu = 3;
constexpr int kFilenamesUnderThumbs = 4;
// "Maximum Size": the thumbnail edge in pixels, 128 to 256 in steps of 32.
constexpr int ThumbMaxSize(int pixels) { return pixels; }
// "Display Size": the display percentage, 10 to 100 in steps of 10.
constexpr int ThumbDisplaySize(int percent) { return percent; }
// "Side Panel Size": the side-panel percentage plus 200.
constexpr int kSidePanelSizeBase = 200;
constexpr int ThumbSidePanelSize(int percent) { return kSidePanelSizeBase + percent; }

// Frame commands.
constexpr int kLayout = 10010;
constexpr int kQuit = 10011;
constexpr int kAbout = 10015;
constexpr int kSideHistogramRefresh = 10016;
constexpr int kFolderTree = 10017;
constexpr int kThumbsOnly = 10019;
constexpr int kOverviewOnly = 10020;
constexpr int kThumbsAndOverview = 10021;
constexpr int kFullScreen = 10023;
constexpr int kFullScreenCycle = 10024;
constexpr int kSortByName = 10025;
constexpr int kTimerTick = 10068;
constexpr int kRefresh = 10070;
constexpr int kBeforeTiling = 10071;
constexpr int kStartTimerThread = 10082;
constexpr int kHideBar = 10138;

// Picture windows: the Thumbnails picture-window commands (10033 raises the newest window
// when chosen twice) and the commands that open the windows.
constexpr int kPictureWindowCurrent = 10033;
constexpr int kPictureWindowKind2 = 10034;
constexpr int kPictureWindowKind3 = 10035;
constexpr int kPictureWindowKind4 = 10036;
constexpr int kOpenPictureWindows = 10085;
constexpr int kPictureWindow = 10086;

// Pictures menu.
constexpr int kOpenDevelopedPicture = 10037;
constexpr int kRenamePictures = 10038;
constexpr int kRenumberPictures = 10039;
constexpr int kAssignBalance = 10040;
constexpr int kPictureProperties = 10041;
constexpr int kChangeFolderProperties = 10042;
constexpr int kChangeDevelopProperties = 10043;
constexpr int kDevelopSelectedPictures = 10044;
constexpr int kDevelopUndevelopedPictures = 10045;
constexpr int kHaltPictureDeveloping = 10046;
constexpr int kConvertZepToDng = 10047;
constexpr int kFlattenSelectedPictures = 10048;
constexpr int kDevelopMultispectralColor = 10049;
constexpr int kDeleteSelectedPictures = 10050;
constexpr int kDeleteAllPictures = 10051;
// The same commands from the thumbnail pane's pop-up menu and keys.
constexpr int kDeleteSelected = 10108;
constexpr int kDeleteAllAndReset = 10109;
constexpr int kFlattenSelected = 10147;
constexpr int kCycleLightMeter = 10193;
constexpr int kBarPassOn = 10194;
constexpr int kPicturesNothing = 10195;  // nothing raises it

// Tools menu and the picture windows it opens.
constexpr int kSetupSharpen = 10060;
constexpr int kOpenLabMeasurement = 10061;
constexpr int kOpenDngMeasurement = 10062;
constexpr int kOpenMeasurementWindow = 10063;  // posted by the multispectral develop
constexpr int kSharpenTool = 10392;

// Horizontal pane panels.
constexpr int kCaptureBar = 10058;
constexpr int kShowPanelButton = 10136;
constexpr int kPanelRestore = 10377;
constexpr int kClosePanel = 10382;
constexpr int kRangePanel = 10385;
constexpr int kCropPanel = 10393;
constexpr int kMeasurePanel = 10394;
constexpr int kGraphicPanel = 10395;

// File menu and the file and folder commands.
constexpr int kReadFolder = 10083;
constexpr int kFolderOption = 10089;
constexpr int kFilesAndFolders = 10093;
constexpr int kFileInfo = 10094;
constexpr int kRecentFolders = 10095;
constexpr int kDefaultFolders = 10096;
constexpr int kSaveToFolder = 10097;
constexpr int kSaveToDefaultFolder = 10098;
constexpr int kSaveSelectedFiles = 10099;
constexpr int kMoveToFolder = 10101;
constexpr int kMoveToDefaultFolder = 10102;
constexpr int kMoveSelectedFiles = 10103;
constexpr int kFileSetupNothing = 10104;
constexpr int kFileProperties = 10105;
constexpr int kEmptyRecycle = 10106;
constexpr int kChangeSelectedFolder = 10140;
constexpr int kChangeSelectedDevelop = 10141;
constexpr int kConvertToDng = 10142;

// Develop.
constexpr int kDevelopDone = 10064;
constexpr int kDevelopStop = 10066;
constexpr int kDevelopHalt = 10145;
constexpr int kDevelopStart = 10146;  // starts the develop thread
constexpr int kMultispectralSetup = 10182;
constexpr int kDevelopMultispectral = 10183;
constexpr int kDevelopUndeveloped = 10387;
constexpr int kDevelopSelected = 10388;
constexpr int kDevelopFile = 10389;

// Capture menu and capture commands.
constexpr int kCaptureControl = 10091;  // the accelerator table's "Capture Control"
constexpr int kNShotTable = 10092;
constexpr int kCancelQueuedCaptures = 10159;
constexpr int kCaptureDark = 10160;
constexpr int kCaptureDarkNoRelease = 10161;
constexpr int kCaptureDynamicSignature = 10162;
constexpr int kCaptureFlatField = 10163;
constexpr int kSetupCaptureControl = 10165;
constexpr int kSetupNShotTable = 10166;
constexpr int kMonitorOffDuringNShot = 10167;
constexpr int kUseNShotTable = 10168;
constexpr int kDevicesStatus = 10169;
constexpr int kRangeAdjust = 10170;
constexpr int kDeveloperToCapture = 10171;
constexpr int kPresetChangeSelected = 10172;
constexpr int kPresetChangeAll = 10173;
constexpr int kShowTimer = 10174;
constexpr int kCapture = 10175;
constexpr int kLiveFocus = 10178;
constexpr int kLivePreview = 10203;

// Camera notifications (the camera router's codes) and camera commands.
constexpr int kCameraArrived = 10148;
constexpr int kCameraReset = 10149;
constexpr int kCameraRemoved = 10150;
constexpr int kBackError = 10154;
constexpr int kCameraShutdown = 10155;
constexpr int kCaptureReceived = 10157;
constexpr int kLiveFrame = 10179;
constexpr int kCaptureFailed = 10181;
constexpr int kRequeueCapture = 10188;

// The white-reference sample and pick mode.
constexpr int kBalanceSample = 10200;
constexpr int kBalancePick = 10201;
constexpr int kBalancePick2 = 10202;

// Apply the current balance and develop settings to pictures (ID_APPLY_BALANCE).
constexpr int kApplyToneFromDensity = 10186;
constexpr int kApplyToneFromCurveName = 10187;
constexpr int kApplyDensity = 10189;
constexpr int kApplyPush = 10190;
constexpr int kApplyPushDensity = 10191;
constexpr int kApplyToneCurve = 10192;
constexpr int kApplyPresetSelected = 10196;
constexpr int kApplyPresetAll = 10197;
constexpr int kApplyBalancePoint = 10198;
constexpr int kApplyBalanceSelected = 10199;  // Pictures "Assign balance to selected pictures"
constexpr int kApplyOrientation = 10205;

// Capture control bar commands.
constexpr int kBarRefreshCamera = 10206;
constexpr int kBarFromPicture = 10208;
constexpr int kBarNoEffect = 10210;
constexpr int kRotateLeft = 10211;   // a quarter turn counter-clockwise
constexpr int kRotateRight = 10212;  // a quarter turn clockwise
constexpr int kRotateHalf = 10213;
constexpr int kBarUpdate = 10224;
constexpr int kBarCamera1 = 10225;
constexpr int kBarCamera2 = 10226;

// The capture control bar's own controls.
constexpr int kBarDataSetup = 6001;
constexpr int kBarCaptureFolder = 6002;
constexpr int kBarLightMeter = 6003;
constexpr int kBarBalancePick = 6004;
constexpr int kBarPreset1 = 6005;  // to 6007
constexpr int kBarPreset2 = 6006;
constexpr int kBarPreset3 = 6007;
constexpr int kBarPushSlider = 6008;
constexpr int kBarDensitySlider = 6009;
constexpr int kBarNoControl6010 = 6010;  // 6010, 6012, 6016, 6018, 6026, 6029: no control
constexpr int kBarNoControl6012 = 6012;
constexpr int kBarPushPreset1 = 6013;  // to 6015
constexpr int kBarPushPreset2 = 6014;
constexpr int kBarPushPreset3 = 6015;
constexpr int kBarNoControl6016 = 6016;
constexpr int kBarNoControl6018 = 6018;
constexpr int kBarDensityPreset1 = 6019;  // to 6021
constexpr int kBarDensityPreset2 = 6020;
constexpr int kBarDensityPreset3 = 6021;
constexpr int kBarZoomUp = 6023;
constexpr int kBarZoomDown = 6024;
constexpr int kBarStopwatchText = 6025;
constexpr int kBarNoControl6026 = 6026;
constexpr int kBarStopwatch = 6027;
constexpr int kBarStopwatchReset = 6028;
constexpr int kBarNoControl6029 = 6029;
constexpr int kBarLaser = 6030;
constexpr int kBarLamp = 6031;
constexpr int kBarIso = 6032;
constexpr int kBarFocusAperture = 6033;
constexpr int kBarCaptureAperture = 6034;
constexpr int kBarShutterSpeed = 6035;
constexpr int kBarLens = 6036;
constexpr int kBarShutterToggle = 6038;
constexpr int kBarEntry1 = 6039;
constexpr int kBarEntry2 = 6040;
constexpr int kBarEntryFile1 = 6041;
constexpr int kBarEntryFile2 = 6042;

// Overview menu and view commands.
constexpr int kZoomOptions = 10238;
constexpr int kZoomUp = 10239;
constexpr int kZoomDown = 10240;
constexpr int kViewNothing1 = 10241;
constexpr int kSeparations = 10242;
constexpr int kCycleFullscreenOverview = 10243;
constexpr int kOverviewMode = 10244;
constexpr int kSeparationOriginal = 10245;
constexpr int kSeparationRed = 10246;
constexpr int kSeparationGreen = 10247;
constexpr int kSeparationBlue = 10248;
constexpr int kSeparationLuminance = 10249;
constexpr int kRangeMarks = 10250;
constexpr int kDisplayGrid = 10251;
constexpr int kDisplayCroppingBox = 10252;
constexpr int kRotate = 10253;
constexpr int kRotate90Cw = 10254;
constexpr int kRotate90Ccw = 10255;
constexpr int kRotate180 = 10256;
constexpr int kViewRefresh1 = 10257;
constexpr int kViewRefresh2 = 10258;
constexpr int kViewNothing2 = 10259;

// Setup menu: options.
constexpr int kSampleSize = 10261;
constexpr int kSampleSizeFirst = 10262;  // size 1; id = 10262 + (size - 1) / 2
constexpr int kSampleSizeLast = 10272;   // size 21
constexpr int kIntensityUnits = 10273;
constexpr int kIntensityUnitFirst = 10274;
constexpr int kIntensityUnitLast = 10276;
constexpr int kDimensionUnits = 10277;
constexpr int kDimensionUnitFirst = 10278;
constexpr int kDimensionUnitLast = 10283;
constexpr int kResolutionUnits = 10284;
constexpr int kResolutionUnitFirst = 10285;
constexpr int kResolutionUnitLast = 10287;
constexpr int kGridSize = 10289;
constexpr int kGridSizeFirst = 10290;
constexpr int kGridSizeLast = 10294;
constexpr int kGridColor = 10295;
constexpr int kGridColorFirst = 10296;
constexpr int kGridColorLast = 10299;
constexpr int kStartWindowMax = 10300;
constexpr int kStartWindowPanel = 10301;
constexpr int kColorManagement = 10302;
constexpr int kRenderingIntentFirst = 10303;
constexpr int kRenderingIntentLast = 10306;
constexpr int kColorManagementApply = 10307;
constexpr int kHelpOverview = 10396;

// Setup menu: preference sets. Each submenu's items follow its "All Preferences" item.
constexpr int kInitPreferences = 10309;
constexpr int kInitAllPreferences = 10310;
constexpr int kInitOptionsSettings = 10311;
constexpr int kInitPreferencesLast = 10320;
constexpr int kSavePreferences = 10321;
constexpr int kSaveAllPreferences = 10322;
constexpr int kSaveGeneralSettings = 10323;
constexpr int kSaveNShotTable = 10324;
constexpr int kSaveNLightSets = 10325;
constexpr int kSaveCustomMetadata = 10326;
constexpr int kSaveCaptureControl = 10327;
constexpr int kSaveIptcMetadata = 10328;
constexpr int kSaveMeterRange = 10329;
constexpr int kSaveSharpen = 10330;
constexpr int kSaveCrop = 10331;
constexpr int kSaveMeasurement = 10332;
constexpr int kLoadPreferences = 10333;
constexpr int kLoadAllPreferences = 10334;
constexpr int kLoadGeneralSettings = 10335;
constexpr int kLoadPreferencesLast = 10344;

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

// The About dialog's Close button (the toolkit's standard OK id).
constexpr int kAboutClose = 5100;

} // namespace LXId
