#pragma once
// The two preference blocks of the application object, lxStatePrefs (59,112 bytes) and
// lxRangePrefs (129 bytes). The preferences file is exactly these two blocks, one after the
// other, as they lie in memory: no header, little-endian, no padding. So every offset below is
// also an offset in the file, and the layout must never change.
//
// Texts are zero-terminated 8-bit text (UTF-8, see platform/LXNarrowText.h); bytes are unsigned
// switches unless said otherwise. Fields that the block's own table describes only by their role
// are named by the code that reads and writes them; where that code knows the same bytes under
// another name, the comment at the field says so. Stretches named reserved are read and written
// with the blocks and keep whatever was last stored there.
//
// The records are packed, so multi-byte fields may be unaligned: read and assign them by value
// (wxGetApp().m_sampleSize = 7); never bind a reference or a pointer to one. Functions that take
// their arguments by reference (std::min, EXPECT_EQ) get a copy: EXPECT_EQ(+app.m_sampleSize, 7).

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "ground/records/LXFileSettings.h"
#include "ground/records/LXIptcMeta.h"

#pragma pack(push, 1)

// The measurement tool's settings, a stretch of the state block from offset 378.
struct LXmeasureSettings {
    char lastFile[1024];          // path of the file last chosen for measurement (state 378)
    char labFolder[1024];         // folder of L*a*b* measurement files; default the pictures folder
                                  // (state 1,402); the multispectral develop also stores its folder here
    char dngFolder[1024];         // folder of DNG measurement files; default the program folder (2,426)
    char inputFolder[1024];       // folder of the current measurement file (3,450)
    std::uint8_t reserved4096;
    std::uint8_t dngMode;         // the current measurement file is a DNG file (4,475)
    std::uint8_t reserved4098[256];
    char outputFolder[1024];      // output folder (4,732; also the batch sampler's)
    char outputName[256];         // output name (5,756; also the batch sampler's)
    std::uint8_t appendDateTime;  // append date and time to the output name, default 1. With the next
                                  // byte this is the batch sampler's int16 setting at 6,012 (default 1).
    std::uint8_t displayResults;  // show the last written L*a*b* file after a measurement
    std::uint8_t dngModeCopy;     // copy of dngMode written at every opening of the tool
    std::uint8_t reserved5637[256];
    std::int16_t imageWidth;      // the batch sampler's fields at 6,271 to 6,282
    std::int16_t imageHeight;
    std::int16_t areaLeft;
    std::int16_t areaTop;
    std::int16_t areaRight;
    std::int16_t areaBottom;
};

// Per camera back: the sets it was last used with (offsets 53,333 and 53,881; 548 bytes each).
struct lxDualCameraPrefs {
    std::int16_t captureSet;      // capture set index, -1 none
    std::int16_t iptcSet;         // IPTC set index, -1 none
    std::int16_t nshotTable;      // N-shot table index, -1 none
    std::int16_t useNShot;        // 1 the N-shot table is used
    std::uint8_t reserved8[540];
};

struct lxStatePrefs {
    std::uint8_t reserved0[2];
    std::uint8_t m_overviewShown;        // the overview (view) pane is shown
    std::uint8_t m_thumbnailsShown;      // the thumbnail pane is shown (default 1)
    std::uint8_t m_folderTreeShown;      // the folder tree is shown in the control pane
    std::uint8_t m_fullScreenState;      // 0 normal, 1 bar and status line hidden, 2 full screen
    std::uint8_t clampOnCapture;         // "Clamping on capture": captures ask for row clamping and dark
                                         // files end in "c.tif" (0: "d.tif"). Also called
                                         // m_clampOnCapture and m_darkFileMode by its readers.
    std::uint8_t m_useNShotTable;        // "Use N-Shot Table" (also m_nshotEnabled)
    std::uint8_t m_detectDevices;        // device detection at start-up, default 1 (the camera
                                         // information dialog: detectDevicesAtStartup)
    std::uint8_t reserved9;
    std::uint8_t m_calibrationCapture;   // the next capture is the flat-field (gain) calibration capture
    std::uint8_t m_showTimer;            // "Show Timer"
    std::int16_t m_stopwatchState;       // capture bar timer: 0 not armed, 1 armed, 2 reset request (default 2)
    std::int16_t darkAccumulation;       // frames a dark capture accumulates, default 4
    std::int16_t autoDark;               // 1 "Auto on ISO/Exposure change", 0 "Manual"
    std::uint8_t m_monitorOffDuringNShot;  // "Monitor off during N-Shot"
    std::uint8_t m_iptcPrependAfterRead; // a read IPTC data file gets m_iptcPrependChars put in front of
                                         // its name (also m_iptcPrependOption)
    std::int32_t m_lastExposure;         // capture value of the dark calibration and the capture handler
    std::uint8_t m_appendWavelength;     // N-shot run options, one byte each, 24 to 29
    std::uint8_t m_pauseBetweenSets;
    std::uint8_t m_promptAfterWheelTurn; // (also m_promptWheelTurn)
    std::uint8_t m_viewingLightAfterCapture;  // (also m_viewingAfterCapture)
    std::uint8_t m_tolmLog;              // the four-hourly diagnostics log is written while set
    std::uint8_t m_shutterToCheckedPanels;    // (also m_applyShutterToPanels)
    std::uint8_t reserved30;
    std::uint8_t m_developerToCapture;   // "Picture Developer > Capture", default 1 (also
                                         // m_developAfterCapture, m_showDensityPush)
    std::uint8_t m_presetChangeSelected; // "Change Preset > Change Selected", default 1 (also
                                         // m_changePresetSelected, m_applyToSelected)
    std::uint8_t m_presetChangeAll;      // "Change Preset > Change All" (also m_changePresetAll, m_applyToAll)
    std::uint8_t logData;                // light balance, whitening and multispectral develop write logs
    std::uint8_t m_fileSavingLog;        // "File saving log", copied by the saving thread (the
                                         // block's own table calls 35 and 36 capture-in-tiles options)
    std::uint8_t m_fileProcessingLog;    // "File processing log" (as offset 35)
    std::uint8_t reserved37[17];
    char paramFilePath[257];             // the camera parameter file chosen on the camera information dialog
    std::uint8_t dynamicDark;            // dark correction by the adaptive dark signature, default 1
                                         // (also m_dynamicDark)
    std::int16_t darkTolerance;          // dynamic dark tolerance 0-100
    std::int16_t focusBinning;           // live focus binning, default 2
    std::int16_t focusBuffers;           // live focus capture-settings value, default 2
    std::int32_t focusIntegration;       // live focus shutter time in milliseconds, default 700
    double focusDensity;                 // default density the capture bar restores, 2.5 (also m_liveDensity)
    double focusPush;                    // default push the capture bar restores, 0.0 (also m_livePush;
                                         // the camera information dialog shows it less 1.0)
    std::int16_t focusAutostop;          // live focus: a second capture-settings value
    std::uint8_t reserved340[4];
    double m_captureDensity;             // the capture bar's saved density
    double m_capturePush;                // the capture bar's saved push
    std::uint8_t trimRaw;                // "Trim RAW", copied into each capture's develop settings (the
                                         // block's own table calls it row clamping of captures)
    std::uint8_t saveRawOnCapture;       // every capture is also written as a ".raw" sensor dump
                                         // (also m_rawDump)
    char m_iptcPrependChars[16];         // characters put in front of a read IPTC data file's name
                                         // (also m_iptcPrefix)
    LXmeasureSettings m_measureSettings; // the measurement tool's settings, 378 to 6,282
    std::uint8_t m_metaCameraData;       // File Properties META page: "Camera data"
    std::uint8_t m_metaFilesData;        // "Files data"
    std::uint8_t m_metaProcessData;      // "Process data"
    std::uint8_t m_treeShowFiles;        // toggled by command 10090: the folder tree lists files too
    std::uint8_t m_includeSubFolders;    // the folder listing descends into sub-folders (command 10089)
    std::int16_t m_keptFolderCount;      // names kept by the Default Folders dialog, default 15
    char m_importListFile[1024];         // imported client list file of the Files and Folders dialog;
                                         // its last byte (7,313) is the byte the dialog writes
    char m_entryListFile[2][512];        // list files of the capture bar's data-entry fields 1 and 2
    std::uint8_t reserved8338[2];
    std::int16_t m_restoreAtStartup;     // start-up restores the working folder and scans, default 1
    char m_workingPath[2048];            // the working folder, kept equal to m_workingFolder
    std::int16_t m_recentFolderCount;    // size of the working-folder history, default 60
                                         // (also m_historyLimit)
    std::uint8_t m_noQueueAfterLive;     // when set, the end of a live focus does not queue a capture
    LXfileSettings m_fileSettings;       // working Files and Folders settings
    LXiptcMeta m_iptcMeta;               // working IPTC set
    LXcalibrateSettings m_calibrateSettings;        // working calibrate settings
    LXfileSettings m_lastFileSettings;   // last-capture copies of the three blocks
    LXiptcMeta m_lastIptcMeta;
    LXcalibrateSettings m_lastCalibrateSettings;
    lxDualCameraPrefs dualCamera[2];     // per camera back (also m_cameraPrefs)
    std::int16_t m_thumbMaxSize;         // thumbnail edge: 128, 160, 192, 224, 256 (default 192)
                                         // (also m_thumbSize, m_thumbnailSize)
    std::int16_t m_thumbDisplayPercent;  // 10-100, default 50 (also m_thumbScale, m_thumbnailDisplayPercent)
    std::int16_t m_thumbSidePanelPercent;  // 10-100, default 50 (also m_thumbScaleAlt, m_sidePanelPercent)
    std::uint8_t m_filenamesUnderThumbs; // default 1 (also m_thumbNames, m_thumbnailNames)
    std::int16_t reserved54436[2];       // not used; defaults 0 and 10
    std::int16_t m_sampleSize;           // sampler size in pixels, odd, 1-21 (default 5)
    std::int16_t m_intensityUnit;        // 0 ink density, 1 actual, 2 zone (default 2; also m_levelUnit)
    std::int16_t m_dimensionUnit;        // 0 inches, 1 cm, 2 mm, 3 picas, 4 points, 5 pixels
    std::int16_t m_resolutionUnit;       // 0 pixels per inch, 1 per cm, 2 per mm (default 2)
    double m_displayResolution;          // default resolution in pixels per millimetre (9.5)
    std::uint8_t m_startMaximized;       // "Start Window Max", default 1
    std::uint8_t m_colorManagementOn;    // Color Management "Apply", default 1 (also m_icmApply)
    std::int32_t m_renderingIntent;      // 0 perceptual, 1 saturation, 2 relative, 3 absolute colorimetric
    std::int16_t balanceKind;            // 0 white balance, 1 light balance (the block's own table calls
                                         // 54,462 and 54,464 balance sample values)
    std::int16_t balanceAdjust;          // 0 Auto Adjust, 1 Fix Power, 2 Fix Duration
    double balancePower;                 // light power of Fix Power, percent (default 100.0)
    double balanceDuration;              // light duration of Fix Duration (default 1.0)
    std::int16_t balanceLightLevel;      // target level, percent of full scale (default 100)
    std::uint8_t m_multispectralDisplay; // "Multispectral display after develop"
    std::int16_t m_tileStates[108];      // tile table of the tiles page: 18 per row, row-major;
                                         // 0 not selected, 1 selected, 2 done. The block's own table
                                         // describes these 254 bytes as 36-byte entries of doubles.
    std::uint8_t reserved54701[38];      // rest of the tile table
    std::uint8_t m_startAsPanel;         // "Start Window Panel" (also m_compactFrame)
    std::int16_t m_gridSizeIndex;        // 0-4 for grids of 12, 16, 24, 32, 64 pixels (default 1)
    std::int16_t m_gridColorIndex;       // 0-3 for red, green, blue, grey
    char m_panelCodes[12][4];            // per light-panel slot, default "00\n" (also m_panelPositions)
    // The serial shutter and lens block, 54,792 to 54,989.
    char m_shutterName[32];
    char m_shutterSerial[16];
    char m_lensName[32];
    char m_lensSerial[16];
    char m_lensMinFText[8];              // smallest f-number as the shutter stores it ("f2.8")
    char m_lensMaxFText[8];              // largest f-number ("f45")
    std::int16_t m_lensMinFIndex;        // int16 pair, defaults 50 and 110: positions of the smallest and
    std::int16_t m_lensMaxFIndex;        // largest f-number in the f-number list (also m_apertureBase)
    double m_lensMinF;
    double m_lensMaxF;
    std::uint8_t reserved54924[4];
    double m_lensFocal;                  // focal length in millimetres
    std::uint8_t reserved54936[16];
    double m_apertureValue;              // the aperture of the f-number index
    std::uint8_t reserved54960[8];
    std::int32_t shutterCount;           // total of the shutter's counters
    std::int32_t m_shutterTimeMs;        // shutter time in milliseconds, from the speed code
    std::int16_t m_liveAperture;         // aperture position for live view and focus (also m_focusAperture)
    std::int16_t m_apertureCode;         // aperture position for captures (also m_captureAperture)
    std::uint16_t m_irisMin;             // lowest and highest aperture positions the lens accepts
    std::uint16_t m_irisMax;             // (also m_apertureMin, m_apertureMax)
    std::int32_t m_speedCode;            // shutter-speed code, 10-120 (default 10; also m_shutterSpeed,
                                         // m_shutterSpeedCode)
    std::int16_t m_lensInfoFlag;         // set to 1 by the shutter reset
    std::int16_t m_diskSpaceWarning;     // "Display warning if free disk space less than:" (default 1)
    double m_diskSpaceThresholdGB;       // free disk space threshold in gigabytes (default 2.0;
                                         // also m_diskWarningGB)
    std::int32_t m_serialShutterTime;    // written by the serial shutter time command
    std::uint16_t spiCsToDataDelay;      // USB-SPI bridge delays, at most 100 each
    std::uint16_t spiDataDelay;
    std::uint16_t spiDataToCsDelay;
    std::int32_t spiBitRate;             // bits per second, 4,000-10,000,000 (default 3,000,000)
    std::int16_t m_propCustomNames;      // File Properties opens with "Custom Names" checked (the block's
                                         // own table marks these bytes as not used)
    std::uint8_t reserved55016[4096];
};

struct lxRangePrefs {
    std::uint8_t coloursOn;              // range marks on while the range panel is shown (default 1)
    std::uint8_t m_rangeSettings[128];   // settings of the range panel
};

#pragma pack(pop)

inline constexpr std::size_t kLXStatePrefsSize = 59112;
inline constexpr std::size_t kLXRangePrefsSize = 129;
inline constexpr std::size_t kLXPrefsFileSize = kLXStatePrefsSize + kLXRangePrefsSize;  // 59,241

static_assert(sizeof(LXmeasureSettings) == 5905);
static_assert(offsetof(LXmeasureSettings, labFolder) == 1024);
static_assert(offsetof(LXmeasureSettings, dngFolder) == 2048);
static_assert(offsetof(LXmeasureSettings, inputFolder) == 3072);
static_assert(offsetof(LXmeasureSettings, dngMode) == 4097);
static_assert(offsetof(LXmeasureSettings, outputFolder) == 4354);
static_assert(offsetof(LXmeasureSettings, outputName) == 5378);
static_assert(offsetof(LXmeasureSettings, appendDateTime) == 5634);
static_assert(offsetof(LXmeasureSettings, displayResults) == 5635);
static_assert(offsetof(LXmeasureSettings, dngModeCopy) == 5636);
static_assert(offsetof(LXmeasureSettings, imageWidth) == 5893);
static_assert(offsetof(LXmeasureSettings, areaBottom) == 5903);
static_assert(sizeof(lxDualCameraPrefs) == 548);

static_assert(sizeof(lxStatePrefs) == kLXStatePrefsSize);
static_assert(sizeof(lxRangePrefs) == kLXRangePrefsSize);
static_assert(std::is_standard_layout_v<lxStatePrefs> && std::is_trivially_copyable_v<lxStatePrefs>);
static_assert(std::is_standard_layout_v<lxRangePrefs> && std::is_trivially_copyable_v<lxRangePrefs>);

#define LX_STATE_AT(field, offset) static_assert(offsetof(lxStatePrefs, field) == (offset), #field)
LX_STATE_AT(m_overviewShown, 2);
LX_STATE_AT(m_thumbnailsShown, 3);
LX_STATE_AT(m_folderTreeShown, 4);
LX_STATE_AT(m_fullScreenState, 5);
LX_STATE_AT(clampOnCapture, 6);
LX_STATE_AT(m_useNShotTable, 7);
LX_STATE_AT(m_detectDevices, 8);
LX_STATE_AT(m_calibrationCapture, 10);
LX_STATE_AT(m_showTimer, 11);
LX_STATE_AT(m_stopwatchState, 12);
LX_STATE_AT(darkAccumulation, 14);
LX_STATE_AT(autoDark, 16);
LX_STATE_AT(m_monitorOffDuringNShot, 18);
LX_STATE_AT(m_iptcPrependAfterRead, 19);
LX_STATE_AT(m_lastExposure, 20);
LX_STATE_AT(m_appendWavelength, 24);
LX_STATE_AT(m_pauseBetweenSets, 25);
LX_STATE_AT(m_promptAfterWheelTurn, 26);
LX_STATE_AT(m_viewingLightAfterCapture, 27);
LX_STATE_AT(m_tolmLog, 28);
LX_STATE_AT(m_shutterToCheckedPanels, 29);
LX_STATE_AT(m_developerToCapture, 31);
LX_STATE_AT(m_presetChangeSelected, 32);
LX_STATE_AT(m_presetChangeAll, 33);
LX_STATE_AT(logData, 34);
LX_STATE_AT(m_fileSavingLog, 35);
LX_STATE_AT(m_fileProcessingLog, 36);
LX_STATE_AT(paramFilePath, 54);
LX_STATE_AT(dynamicDark, 311);
LX_STATE_AT(darkTolerance, 312);
LX_STATE_AT(focusBinning, 314);
LX_STATE_AT(focusBuffers, 316);
LX_STATE_AT(focusIntegration, 318);
LX_STATE_AT(focusDensity, 322);
LX_STATE_AT(focusPush, 330);
LX_STATE_AT(focusAutostop, 338);
LX_STATE_AT(m_captureDensity, 344);
LX_STATE_AT(m_capturePush, 352);
LX_STATE_AT(trimRaw, 360);
LX_STATE_AT(saveRawOnCapture, 361);
LX_STATE_AT(m_iptcPrependChars, 362);
LX_STATE_AT(m_measureSettings, 378);
LX_STATE_AT(m_measureSettings.labFolder, 1402);
LX_STATE_AT(m_measureSettings.dngFolder, 2426);
LX_STATE_AT(m_measureSettings.inputFolder, 3450);
LX_STATE_AT(m_measureSettings.dngMode, 4475);
LX_STATE_AT(m_measureSettings.outputFolder, 4732);
LX_STATE_AT(m_measureSettings.outputName, 5756);
LX_STATE_AT(m_measureSettings.appendDateTime, 6012);
LX_STATE_AT(m_measureSettings.imageWidth, 6271);
LX_STATE_AT(m_metaCameraData, 6283);
LX_STATE_AT(m_metaFilesData, 6284);
LX_STATE_AT(m_metaProcessData, 6285);
LX_STATE_AT(m_treeShowFiles, 6286);
LX_STATE_AT(m_includeSubFolders, 6287);
LX_STATE_AT(m_keptFolderCount, 6288);
LX_STATE_AT(m_importListFile, 6290);
LX_STATE_AT(m_entryListFile, 7314);
LX_STATE_AT(m_restoreAtStartup, 8340);
LX_STATE_AT(m_workingPath, 8342);
LX_STATE_AT(m_recentFolderCount, 10390);
LX_STATE_AT(m_noQueueAfterLive, 10392);
LX_STATE_AT(m_fileSettings, 10393);
LX_STATE_AT(m_iptcMeta, 24909);
LX_STATE_AT(m_calibrateSettings, 28395);
LX_STATE_AT(m_lastFileSettings, 31863);
LX_STATE_AT(m_lastIptcMeta, 46379);
LX_STATE_AT(m_lastCalibrateSettings, 49865);
LX_STATE_AT(dualCamera, 53333);
LX_STATE_AT(dualCamera[1], 53881);
LX_STATE_AT(m_thumbMaxSize, 54429);
LX_STATE_AT(m_thumbDisplayPercent, 54431);
LX_STATE_AT(m_thumbSidePanelPercent, 54433);
LX_STATE_AT(m_filenamesUnderThumbs, 54435);
LX_STATE_AT(reserved54436, 54436);
LX_STATE_AT(m_sampleSize, 54440);
LX_STATE_AT(m_intensityUnit, 54442);
LX_STATE_AT(m_dimensionUnit, 54444);
LX_STATE_AT(m_resolutionUnit, 54446);
LX_STATE_AT(m_displayResolution, 54448);
LX_STATE_AT(m_startMaximized, 54456);
LX_STATE_AT(m_colorManagementOn, 54457);
LX_STATE_AT(m_renderingIntent, 54458);
LX_STATE_AT(balanceKind, 54462);
LX_STATE_AT(balanceAdjust, 54464);
LX_STATE_AT(balancePower, 54466);
LX_STATE_AT(balanceDuration, 54474);
LX_STATE_AT(balanceLightLevel, 54482);
LX_STATE_AT(m_multispectralDisplay, 54484);
LX_STATE_AT(m_tileStates, 54485);
LX_STATE_AT(m_startAsPanel, 54739);
LX_STATE_AT(m_gridSizeIndex, 54740);
LX_STATE_AT(m_gridColorIndex, 54742);
LX_STATE_AT(m_panelCodes, 54744);
LX_STATE_AT(m_shutterName, 54792);
LX_STATE_AT(m_shutterSerial, 54824);
LX_STATE_AT(m_lensName, 54840);
LX_STATE_AT(m_lensSerial, 54872);
LX_STATE_AT(m_lensMinFText, 54888);
LX_STATE_AT(m_lensMaxFText, 54896);
LX_STATE_AT(m_lensMinFIndex, 54904);
LX_STATE_AT(m_lensMaxFIndex, 54906);
LX_STATE_AT(m_lensMinF, 54908);
LX_STATE_AT(m_lensMaxF, 54916);
LX_STATE_AT(m_lensFocal, 54928);
LX_STATE_AT(m_apertureValue, 54952);
LX_STATE_AT(shutterCount, 54968);
LX_STATE_AT(m_shutterTimeMs, 54972);
LX_STATE_AT(m_liveAperture, 54976);
LX_STATE_AT(m_apertureCode, 54978);
LX_STATE_AT(m_irisMin, 54980);
LX_STATE_AT(m_irisMax, 54982);
LX_STATE_AT(m_speedCode, 54984);
LX_STATE_AT(m_lensInfoFlag, 54988);
LX_STATE_AT(m_diskSpaceWarning, 54990);
LX_STATE_AT(m_diskSpaceThresholdGB, 54992);
LX_STATE_AT(m_serialShutterTime, 55000);
LX_STATE_AT(spiCsToDataDelay, 55004);
LX_STATE_AT(spiDataDelay, 55006);
LX_STATE_AT(spiDataToCsDelay, 55008);
LX_STATE_AT(spiBitRate, 55010);
LX_STATE_AT(m_propCustomNames, 55014);
#undef LX_STATE_AT

static_assert(offsetof(lxRangePrefs, coloursOn) == 0);
static_assert(offsetof(lxRangePrefs, m_rangeSettings) == 1);
