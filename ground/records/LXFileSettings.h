#pragma once
// The Files and Folders settings (LXfileSettings with its flats sub-block LXflatsSettings) and the
// calibrate settings (LXcalibrateSettings).
//
// Both live inside the state preferences twice (a working copy that the dialogs edit and a
// last-capture copy), so they are stored raw in the preferences file; LXfileSettings is also
// written as a private TIFF tag and carried by every picture header. Little-endian, no padding;
// texts are zero-terminated 8-bit text (UTF-8, see platform/LXNarrowText.h); bytes are unsigned.
//
// The place and width of every field below are fixed by the file format. Several of the same
// bytes are known under other names in the dialogs that edit them; each such field says so.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#pragma pack(push, 1)

// The flats and flattened part of the Files and Folders settings, at offset 12,651 of
// LXfileSettings. It ends where the multispectral prefix of LXfileSettings begins (14,436); the
// Files and Folders dialog counts the prefix and the tile bytes after it as part of this block,
// which is the same bytes under a different grouping.
struct LXflatsSettings {
    char flatsBase[256];              // base folder of flats (dialog: m_flatsFolderBase)
    char flatsFolderPath[512];        // resolved flats folder (dialog: m_flatsFolder)
    char m_flatsFile[64];             // flats file name
    char flattenedBase[256];          // base folder of flattened pictures (dialog: m_flattenedFolderBase)
    char flattenedFolderPath[512];    // resolved flattened folder, or the flattened output folder of
                                      // a target capture (dialog: m_flattenedFolder)
    std::uint8_t m_spectralReflectance;  // "Spectral Reflectance"
    std::uint8_t shiftedSamples;      // 16-bit samples of the flats are shifted
    std::uint8_t m_flatsMsb;          // "MSB"
    std::uint8_t m_flatsOptionA;      // set to 1 by every OK of the Files and Folders dialog
    std::uint8_t m_flatsOptionB;      // likewise; the preference defaults set it to 1
    std::int16_t m_reflectancePercent;  // reflectance x 100 (level in 1/10,000); default 9,900
    std::uint8_t m_flattenMatch;      // flatten match (the picture reader: no flats file)
    std::uint8_t reserved1608[2];
    char flattenedFileName[68];       // name of the flattened file (dialog: m_flattenFile)
    std::uint8_t m_flattenDone;       // flattening done (flattened file saved)
    std::uint8_t flatsAuto;           // flats folder: auto sub-folders (dialog: m_flatsAutoFolders)
    std::uint8_t flatsParts[3];       // its three sub-folder selectors (dialog: m_flatsSubFolders)
    std::uint8_t reserved1683;
    std::uint8_t flattenedAuto;       // flattened folder: auto sub-folders (dialog: m_flattenedAutoFolders)
    std::uint8_t flattenedParts[3];   // its selectors (dialog: m_flattenedSubFolders)
    std::uint8_t reserved1688;
    char m_importSelection[64];       // entry chosen in the imported client list
    char m_importHeader[32];          // first line of the imported list file
};

struct LXfileSettings {
    char processedPath[2048];         // resolved processed folder; after naming, the processed file
                                      // (dialog: m_processedFolder)
    char lowresPath[1024];            // resolved low-resolution folder; after naming, the companion.
                                      // The dialog treats 2,048-4,099 as one low-resolution text;
                                      // this field and extraFilePath hold those bytes.
    char extraFilePath[1024];         // a further file that belongs to the picture
    std::uint8_t reserved4096[4];
    std::uint8_t m_processed16Bit;    // "16-bit" of the picture group
    std::uint8_t m_processOnCapture;  // "Process on capture"
    std::uint8_t m_flattenOnCapture;  // "Flatten on capture" (the flatten switch)
    std::uint8_t flatsCapture;        // the next capture is a flat-field capture (dialog: m_captureFlats)
    std::int16_t lightingTag;         // append the lighting part to file names (dialog: m_appendWavelength)
    std::uint8_t restartSuffix;       // restart the suffix at 1 / "A" (dialog: m_resetOnNewName)
    char sessionTag[4];               // two-character tag of the second edition's multispectral names
    std::uint8_t targetCapture;       // the next capture is a colour-target capture (dialog: m_captureTargets)
    std::int32_t flatsFolderTime;     // time for the flats auto-folder tags (dialog: m_flatsStartTime)
    std::int32_t targetFolderTime;    // time for the target auto-folder tags (dialog: m_targetsStartTime)
    std::uint8_t m_processFlattened;  // "Process flattened file"
    std::uint8_t reserved4121[7];
    std::uint8_t captureAuto;         // capture folder: auto sub-folders (dialog: m_captureAutoFolders)
    std::uint8_t captureParts[3];     // its selectors (dialog: m_captureSubFolders)
    std::uint8_t processedAuto;       // processed folder: auto sub-folders (dialog: m_processedAutoFolders)
    std::uint8_t processedParts[3];   // its selectors (dialog: m_processedSubFolders)
    std::uint8_t processedFormat;     // 0 the processed file is a TIFF, else JPEG; the dialog keeps
                                      // the JPEG quality 1-10 here (m_processedJpegQuality)
    std::uint8_t m_lowResMode;        // 0 none, 1 on capture, 2 on develop, 3 always; cleared with the
                                      // low-resolution block by ResetFolderSettings
    std::uint8_t lowresAuto;          // low-resolution folder: auto sub-folders (dialog: m_lowResAutoFolders)
    std::uint8_t lowresParts[3];      // its selectors (dialog: m_lowResSubFolders)
    std::uint8_t lowresFormat;        // 0 the companion is a TIFF, else JPEG; reset value 10
                                      // (dialog: m_lowResJpegQuality)
    std::uint8_t clientNameSource;    // 1 the client folder is the IPTC-built name; 2 in the second
                                      // edition selects multispectral names. The dialog uses 2 for
                                      // "from an imported list" (m_clientFolderMode).
    std::uint8_t clientIptcFields[2];   // IPTC field numbers of the client name's two parts
                                        // (dialog: m_clientIptcField1/2)
    std::uint8_t clientIptcLengths[2];  // their maximum lengths, 0 leaves a part out
                                        // (dialog: m_clientIptcChars1/2)
    std::uint8_t fileIptcSource;      // 1 the base name is the IPTC-built name (dialog: m_fileNameFromIptc)
    std::uint8_t fileIptcFields[2];   // (dialog: m_fileNameIptcField1/2)
    std::uint8_t fileIptcLengths[2];  // (dialog: m_fileNameIptcChars1/2)
    std::uint8_t letterSuffix;        // the suffix is a letter (dialog: m_fileNumberAlpha)
    std::uint8_t m_entryField1Shown;  // the capture bar's data-entry field 1 is shown
    std::int16_t entryFieldWord;      // cleared by ResetFolderSettings. The data-entry dialog keeps
                                      // two bytes here: field 2 shown (low byte, m_entryField2Shown)
                                      // and field 1's IPTC number (high byte, m_entryField1Iptc).
    std::uint8_t m_entryField2Iptc;   // IPTC field number filled by entry field 2 (255 none);
                                      // cleared by ResetFolderSettings
    char dailyFolderName[64];         // "ZPDaily_" + YYYYMMDD (dialog: m_dailyFolder)
    char clientName[64];              // typed client name (dialog: m_clientFolder)
    char iptcClientName[64];          // IPTC-built client name (dialog: m_clientFolderIptc)
    std::int32_t m_startTime;         // start time of the capture run
    std::int32_t reserved4354;        // an older capture time; the capture time is captureTime
    char captureBase[2008];           // base folder of captures (dialog: m_captureFolderBase)
    char processedBase[2008];         // base folder of processed files (dialog: m_processedFolderBase)
    char lowresBase[2008];            // base folder of low-resolution companions (dialog: m_lowResFolderBase)
    std::int16_t digitCount;          // digits of the number suffix, default 3 (dialog: m_fileNumberDigits)
    std::uint8_t m_compress;          // "Compress"
    std::uint8_t readWhole;           // 1 when a picture's copy was read as stored, 0 when converted
    char customSetName[64];           // current custom-information set (dialog: m_captureCustomSet)
    std::int16_t stampTagOn;          // append the stamp part (dialog: m_appendDateTime)
    char stampText[20];               // the stamp text
    char fileBaseName[64];            // typed file base name, "untitled" (dialog: m_fileName)
    char iptcFileBaseName[64];        // IPTC-built file base name (dialog: m_fileNameIptc)
    std::int16_t suffixNumber;        // next number suffix, default 1 (dialog: m_fileNumber)
    char suffixLetter;                // next letter suffix, default "A" (dialog: m_fileLetter)
    char captureFolder[2048];         // folder the capture was saved in; in the last-capture copy, the
                                      // working folder at the time of the capture
    LXflatsSettings flats;            // flats and flattened sub-block
    char msPrefix[32];                // prefix of the second edition's multispectral names; the tiles
                                      // page keeps its tile name prefix here (m_tilePrefix)
    char untitledText[32];            // set to "untitled" by ResetFolderSettings
    std::uint8_t tileNaming;          // append the tile part (dialog: m_tileAppendToFileName)
    std::uint8_t tileFolders;         // a sub-folder per tile (dialog: m_tileSubFolder)
    std::uint8_t tileColumns;         // tile grid, default 1 x 1 (dialog: m_tileColumns, m_tileRows)
    std::uint8_t tileRows;
    std::uint8_t tileColumn;          // current tile, default 1, 1 (dialog: m_tileColumn, m_tileRow)
    std::uint8_t tileRow;
    std::uint8_t tileInFolderName;    // tile text on the last folder name (dialog: m_tileAppendToAutoFolder)
    std::uint8_t tileRowFirst;        // row then column (dialog: m_tileSwapColRow)
    std::uint8_t reserved14508[2];
    std::int32_t captureTime;         // time of the capture, seconds since 1970. The dialog keeps
                                      // another capture time at 4,354 (reserved4354); this one holds.
    std::int16_t versionMark;         // 0 in blocks of older versions, 1 after their fix-up
};

// The calibrate settings: target captures, colour calibration, white balance and the
// multispectral output.
struct LXcalibrateSettings {
    char targetBase[256];             // base folder of target captures (dialog: m_targetFolderBase)
    char targetFolderPath[512];       // resolved target folder (dialog: m_targetFolder)
    std::uint8_t targetAuto;          // target folder: auto sub-folders (dialog: m_targetAutoFolders)
    std::uint8_t targetParts[3];      // its selectors (dialog: m_targetSubFolders)
    std::uint8_t reserved772[2];
    char m_colorCalibrationFile[256]; // colour-calibration file name
    std::uint8_t m_whiteBalance;      // apply the white-set file
    std::uint8_t m_multispectral16Bit;  // 16-bit multispectral output
    char whiteBalanceFolder[768];     // folder of the white-set files (Files and Folders: m_whiteBalanceFolder)
    char whiteBalanceFile[256];       // chosen white-set file (Files and Folders: m_whiteBalanceFile)
    char bandNamePrefix[256];         // name prefix of the band pictures last used, written by the white
                                      // balance dialog (Files and Folders reads it as m_whiteBalanceNote)
    std::int16_t bandSelection[64];   // entry k - 1 belongs to band k: 1 selected, 0 not
                                      // (Files and Folders: m_wavelengthSelected)
    double whiteLevels[64];           // the white level of each band of the last complete whitening
                                      // file, in band order (the file holds the same levels)
    std::uint8_t m_developOnCapture;  // "Multispectral develop on capture"
    std::uint8_t m_useFilePrefix;     // "Use file prefix" for the output colour file
    char m_outputColorFile[256];      // output colour file name, ending in "_LXC"
    std::uint8_t m_outputColorSpace;  // 0 CIE L*a*b D50, 1 sRGB, 2 Adobe RGB, 3 Wide Gamut RGB, 4 ProPhoto RGB
    std::uint8_t m_outputJpegQuality; // 0 TIFF, 1-10 JPEG quality
    char m_outputFolder[256];         // output folder
};

#pragma pack(pop)

static_assert(sizeof(LXflatsSettings) == 1785);
static_assert(offsetof(LXflatsSettings, flatsBase) == 0);
static_assert(offsetof(LXflatsSettings, flatsFolderPath) == 256);
static_assert(offsetof(LXflatsSettings, m_flatsFile) == 768);
static_assert(offsetof(LXflatsSettings, flattenedBase) == 832);
static_assert(offsetof(LXflatsSettings, flattenedFolderPath) == 1088);
static_assert(offsetof(LXflatsSettings, m_spectralReflectance) == 1600);
static_assert(offsetof(LXflatsSettings, shiftedSamples) == 1601);
static_assert(offsetof(LXflatsSettings, m_flatsMsb) == 1602);
static_assert(offsetof(LXflatsSettings, m_flatsOptionA) == 1603);
static_assert(offsetof(LXflatsSettings, m_flatsOptionB) == 1604);
static_assert(offsetof(LXflatsSettings, m_reflectancePercent) == 1605);
static_assert(offsetof(LXflatsSettings, m_flattenMatch) == 1607);
static_assert(offsetof(LXflatsSettings, flattenedFileName) == 1610);
static_assert(offsetof(LXflatsSettings, m_flattenDone) == 1678);
static_assert(offsetof(LXflatsSettings, flatsAuto) == 1679);
static_assert(offsetof(LXflatsSettings, flatsParts) == 1680);
static_assert(offsetof(LXflatsSettings, flattenedAuto) == 1684);
static_assert(offsetof(LXflatsSettings, flattenedParts) == 1685);
static_assert(offsetof(LXflatsSettings, m_importSelection) == 1689);
static_assert(offsetof(LXflatsSettings, m_importHeader) == 1753);

static_assert(sizeof(LXfileSettings) == 14516);
static_assert(std::is_standard_layout_v<LXfileSettings> && std::is_trivially_copyable_v<LXfileSettings>);
static_assert(offsetof(LXfileSettings, processedPath) == 0);
static_assert(offsetof(LXfileSettings, lowresPath) == 2048);
static_assert(offsetof(LXfileSettings, extraFilePath) == 3072);
static_assert(offsetof(LXfileSettings, m_processed16Bit) == 4100);
static_assert(offsetof(LXfileSettings, m_processOnCapture) == 4101);
static_assert(offsetof(LXfileSettings, m_flattenOnCapture) == 4102);
static_assert(offsetof(LXfileSettings, flatsCapture) == 4103);
static_assert(offsetof(LXfileSettings, lightingTag) == 4104);
static_assert(offsetof(LXfileSettings, restartSuffix) == 4106);
static_assert(offsetof(LXfileSettings, sessionTag) == 4107);
static_assert(offsetof(LXfileSettings, targetCapture) == 4111);
static_assert(offsetof(LXfileSettings, flatsFolderTime) == 4112);
static_assert(offsetof(LXfileSettings, targetFolderTime) == 4116);
static_assert(offsetof(LXfileSettings, m_processFlattened) == 4120);
static_assert(offsetof(LXfileSettings, captureAuto) == 4128);
static_assert(offsetof(LXfileSettings, captureParts) == 4129);
static_assert(offsetof(LXfileSettings, processedAuto) == 4132);
static_assert(offsetof(LXfileSettings, processedParts) == 4133);
static_assert(offsetof(LXfileSettings, processedFormat) == 4136);
static_assert(offsetof(LXfileSettings, m_lowResMode) == 4137);
static_assert(offsetof(LXfileSettings, lowresAuto) == 4138);
static_assert(offsetof(LXfileSettings, lowresParts) == 4139);
static_assert(offsetof(LXfileSettings, lowresFormat) == 4142);
static_assert(offsetof(LXfileSettings, clientNameSource) == 4143);
static_assert(offsetof(LXfileSettings, clientIptcFields) == 4144);
static_assert(offsetof(LXfileSettings, clientIptcLengths) == 4146);
static_assert(offsetof(LXfileSettings, fileIptcSource) == 4148);
static_assert(offsetof(LXfileSettings, fileIptcFields) == 4149);
static_assert(offsetof(LXfileSettings, fileIptcLengths) == 4151);
static_assert(offsetof(LXfileSettings, letterSuffix) == 4153);
static_assert(offsetof(LXfileSettings, m_entryField1Shown) == 4154);
static_assert(offsetof(LXfileSettings, entryFieldWord) == 4155);
static_assert(offsetof(LXfileSettings, m_entryField2Iptc) == 4157);
static_assert(offsetof(LXfileSettings, dailyFolderName) == 4158);
static_assert(offsetof(LXfileSettings, clientName) == 4222);
static_assert(offsetof(LXfileSettings, iptcClientName) == 4286);
static_assert(offsetof(LXfileSettings, m_startTime) == 4350);
static_assert(offsetof(LXfileSettings, captureBase) == 4358);
static_assert(offsetof(LXfileSettings, processedBase) == 6366);
static_assert(offsetof(LXfileSettings, lowresBase) == 8374);
static_assert(offsetof(LXfileSettings, digitCount) == 10382);
static_assert(offsetof(LXfileSettings, m_compress) == 10384);
static_assert(offsetof(LXfileSettings, readWhole) == 10385);
static_assert(offsetof(LXfileSettings, customSetName) == 10386);
static_assert(offsetof(LXfileSettings, stampTagOn) == 10450);
static_assert(offsetof(LXfileSettings, stampText) == 10452);
static_assert(offsetof(LXfileSettings, fileBaseName) == 10472);
static_assert(offsetof(LXfileSettings, iptcFileBaseName) == 10536);
static_assert(offsetof(LXfileSettings, suffixNumber) == 10600);
static_assert(offsetof(LXfileSettings, suffixLetter) == 10602);
static_assert(offsetof(LXfileSettings, captureFolder) == 10603);
static_assert(offsetof(LXfileSettings, flats) == 12651);
static_assert(offsetof(LXfileSettings, msPrefix) == 14436);
static_assert(offsetof(LXfileSettings, untitledText) == 14468);
static_assert(offsetof(LXfileSettings, tileNaming) == 14500);
static_assert(offsetof(LXfileSettings, tileFolders) == 14501);
static_assert(offsetof(LXfileSettings, tileColumns) == 14502);
static_assert(offsetof(LXfileSettings, tileRows) == 14503);
static_assert(offsetof(LXfileSettings, tileColumn) == 14504);
static_assert(offsetof(LXfileSettings, tileRow) == 14505);
static_assert(offsetof(LXfileSettings, tileInFolderName) == 14506);
static_assert(offsetof(LXfileSettings, tileRowFirst) == 14507);
static_assert(offsetof(LXfileSettings, captureTime) == 14510);
static_assert(offsetof(LXfileSettings, versionMark) == 14514);
// The two flattening defaults of the preferences sit at 14,255 and 14,256 of the block.
static_assert(offsetof(LXfileSettings, flats) + offsetof(LXflatsSettings, m_flatsOptionB) == 14255);
static_assert(offsetof(LXfileSettings, flats) + offsetof(LXflatsSettings, m_reflectancePercent) == 14256);

static_assert(sizeof(LXcalibrateSettings) == 3468);
static_assert(std::is_standard_layout_v<LXcalibrateSettings> &&
              std::is_trivially_copyable_v<LXcalibrateSettings>);
static_assert(offsetof(LXcalibrateSettings, targetBase) == 0);
static_assert(offsetof(LXcalibrateSettings, targetFolderPath) == 256);
static_assert(offsetof(LXcalibrateSettings, targetAuto) == 768);
static_assert(offsetof(LXcalibrateSettings, targetParts) == 769);
static_assert(offsetof(LXcalibrateSettings, m_colorCalibrationFile) == 774);
static_assert(offsetof(LXcalibrateSettings, m_whiteBalance) == 1030);
static_assert(offsetof(LXcalibrateSettings, m_multispectral16Bit) == 1031);
static_assert(offsetof(LXcalibrateSettings, whiteBalanceFolder) == 1032);
static_assert(offsetof(LXcalibrateSettings, whiteBalanceFile) == 1800);
static_assert(offsetof(LXcalibrateSettings, bandNamePrefix) == 2056);
static_assert(offsetof(LXcalibrateSettings, bandSelection) == 2312);
static_assert(offsetof(LXcalibrateSettings, whiteLevels) == 2440 && sizeof(LXcalibrateSettings::whiteLevels) == 512);
static_assert(offsetof(LXcalibrateSettings, m_developOnCapture) == 2952);
static_assert(offsetof(LXcalibrateSettings, m_useFilePrefix) == 2953);
static_assert(offsetof(LXcalibrateSettings, m_outputColorFile) == 2954);
static_assert(offsetof(LXcalibrateSettings, m_outputColorSpace) == 3210);
static_assert(offsetof(LXcalibrateSettings, m_outputJpegQuality) == 3211);
static_assert(offsetof(LXcalibrateSettings, m_outputFolder) == 3212);
