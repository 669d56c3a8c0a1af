#pragma once
// Control ids of the Files and Folders dialog (lxSFFDialog) and its notebook pages (lxSFFTabs).
// The numbers are the dialog's own and stay as they are: the event table, the pages that create
// the controls and the tests all name them from here.

namespace LXSFFId {

constexpr int kOk = 8000;

// "Capture in Tiles" page.
constexpr int kTileSubFolder = 8004;
constexpr int kTileAppendToAutoFolder = 8005;
constexpr int kTileAppendToFileName = 8006;
constexpr int kTileSwapColRow = 8007;
constexpr int kTileRows = 8008;
constexpr int kTileColumns = 8009;
constexpr int kClearTiles = 8010;
// The 108 tile buttons, row-major: 6 rows of 18 columns.
constexpr int kFirstTile = 8011;
constexpr int kLastTile = 8118;

// "Capture + Develop" page: CAPTURE.
constexpr int kCompress = 8119;
constexpr int kCapturePicker = 8120;
constexpr int kCaptureAuto = 8122;
constexpr int kCaptureLevel1 = 8123;
constexpr int kCaptureLevel2 = 8124;
constexpr int kCaptureLevel3 = 8125;
constexpr int kAutoToAll = 8126;

// FLATS.
constexpr int kCaptureFlats = 8127;
constexpr int kFlatsPicker = 8128;
constexpr int kFlatsAuto = 8130;
constexpr int kFlatsLevel1 = 8131;
constexpr int kFlatsLevel2 = 8132;
constexpr int kFlatsLevel3 = 8133;

// FLATTENED.
constexpr int kFlattenOnCapture = 8135;
constexpr int kFlattenedPicker = 8136;
constexpr int kFlattenedAuto = 8138;
constexpr int kFlattenedLevel1 = 8139;
constexpr int kFlattenedLevel2 = 8140;
constexpr int kFlattenedLevel3 = 8141;
constexpr int kMsb = 8142;
constexpr int kSpectralReflectance = 8143;
constexpr int kReflectance = 8144;

// PICTURE.
constexpr int kProcessedAuto = 8145;
constexpr int kProcessed16Bit = 8146;
constexpr int kProcessedPicker = 8147;
constexpr int kProcessOnCapture = 8149;
constexpr int kProcessFlattened = 8150;
constexpr int kProcessedLevel1 = 8151;
constexpr int kProcessedLevel2 = 8152;
constexpr int kProcessedLevel3 = 8153;
constexpr int kProcessedFormat = 8154;
constexpr int kProcessedQuality = 8155;

// LOW RES.
constexpr int kLowResMode = 8156;
constexpr int kLowResPicker = 8157;
constexpr int kLowResAuto = 8159;
constexpr int kLowResLevel1 = 8160;
constexpr int kLowResLevel2 = 8161;
constexpr int kLowResLevel3 = 8162;
constexpr int kLowResFormat = 8163;
constexpr int kLowResQuality = 8164;

// AUTO FOLDERS.
constexpr int kClient = 8165;
constexpr int kClientMode = 8166;
constexpr int kImportPicker = 8167;
constexpr int kClientPart1 = 8168;
constexpr int kClientPart2 = 8169;
constexpr int kClientChars1 = 8170;
constexpr int kClientChars2 = 8171;
constexpr int kIptcDialog = 8172;
constexpr int kToday = 8173;

// FILE NAME.
constexpr int kFileName = 8174;
constexpr int kAppendDateTime = 8175;
constexpr int kFileNameIptc = 8176;
constexpr int kFilePart1 = 8177;
constexpr int kFilePart2 = 8178;
constexpr int kFileChars1 = 8179;
constexpr int kFileChars2 = 8180;
constexpr int kFileNumber = 8181;
constexpr int kResetOnNewName = 8182;
constexpr int kAlpha = 8183;
constexpr int kDigits = 8184;

// "Calibrate + Multispectral" page.
constexpr int kColorCalibration = 8185;
constexpr int kWhiteBalance = 8186;
constexpr int kWhiteBalancePicker = 8187;
constexpr int kWhiteBalanceFile = 8188;
constexpr int kCaptureTargets = 8189;
constexpr int kTargetAuto = 8190;
constexpr int kTargetLevel1 = 8191;
constexpr int kTargetLevel2 = 8192;
constexpr int kTargetLevel3 = 8193;
constexpr int kTargetPicker = 8194;
constexpr int kWavelengths = 8195;
constexpr int kDevelopOnCapture = 8196;
constexpr int kMultispectralDisplay = 8197;
constexpr int kColorFolderPicker = 8199;
constexpr int kUseFilePrefix = 8200;
constexpr int kMultispectral16Bit = 8201;
constexpr int kOutputFormat = 8202;
constexpr int kOutputColorSpace = 8203;
constexpr int kOutputQuality = 8204;

}  // namespace LXSFFId
