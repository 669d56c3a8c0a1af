#pragma once
// PMTRS_STX: the parameter and develop-settings record.
//
// One record says how a camera frame becomes a picture: sensor geometry and colour-filter layout,
// black level, colour matrices, white balance, tone table, sensor flaws, hue sectors, calibration
// file names, the state of one capture and the develop settings. It is copied by value and stored
// as raw bytes (private TIFF/DNG tag 37407, the camera's binary parameter file), so its layout is a
// file format: packed, little-endian, 12,664 bytes, every offset fixed and asserted below.
//
// Many double, float and int32 fields sit at offsets their type does not align to: read and write
// them by value (copy an array into a local before handing it on); never bind a pointer or a
// reference to them. The 16-bit tables are aligned and may be handed on as pointers.
//
// Reserved bytes carry no meaning; they are kept unchanged through every copy and are 0 in a record
// built from scratch (value-initialise: PMTRS_STX rec{}).

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "PMTRS_STX is stored as raw little-endian bytes");

// Orientation codes of siDevelopFlip (also used by picture headers and display images). Image files
// carry 0, 1, 2 and 4 as the TIFF orientations 1, 8, 6 and 3.
enum : std::uint8_t {
    kFlipNone = 0,
    kFlipQuarterCounterClockwise = 1,  // the top edge becomes the left edge (TIFF 8)
    kFlipQuarterClockwise = 2,         // the top edge becomes the right edge (TIFF 6)
    kFlipHalfTurn = 4,                 // TIFF 3
};

// Tone-curve modes of the develop settings' parFactory (the one at offset 12386).
enum : std::int16_t {
    kToneFromDensityPush = 0,  // the tone table is computed from parDens and parPush
    kToneStoredCurve = 2,      // the tone table is the stored curve named by parName
};

// Colour indices of the colour-filter unit cells.
enum : std::int32_t {
    kMosaicRed = 0,
    kMosaicGreenRedRow = 1,
    kMosaicGreenBlueRow = 2,
    kMosaicBlue = 3,
};

constexpr int kPmtrsRecordSize = 12664;
constexpr int kPmtrsToneLutSize = 4096;
constexpr int kPmtrsMaxFlaws = 128;
constexpr int kPmtrsMaxSectors = 72;
constexpr int kPmtrsNeutralSectors = 36;
constexpr int kPmtrsMaxTaps = 16;

// Two-byte packing keeps the 16-bit tables (tone table, flaws, tap levels) naturally aligned, so
// they can be handed around as pointers; the few 16-bit fields at odd offsets are packed to one.
#define LX_ODD [[gnu::packed]]
#pragma pack(push, 2)

// Options of the automatic raw developer: 46 bytes, in use only while identify holds 'A', 'U', 0.
// Each value counts only while its flag byte is non-zero.
struct LXautoDevelopOptions {
    std::uint8_t nobrightenAuto;    // 1: no automatic brightening
    std::uint8_t outputSixteen;     // 1: 16-bit output
    std::uint8_t brightenessSet;    // flag of brightnessValue
    std::uint8_t interpolationSet;  // flag of interpolationValue
    std::uint8_t darknessSet;       // flag of darknessValue
    std::uint8_t saturationSet;     // flag of saturationValue
    std::uint8_t thresholdSet;      // flag of thresholdValue
    std::uint8_t outputcolorSet;    // flag of outputcolorValue
    std::uint8_t medianFilter;      // flag of medianValue
    std::uint8_t tempSet[7];        // spare flags
    char identify[4];               // 'A', 'U', 0 (fourth byte free)
    double brightnessValue;         // brightness factor
    std::uint8_t interpolationValue;
    LX_ODD std::int16_t darknessValue;     // black level
    LX_ODD std::int16_t saturationValue;   // saturation (white) level
    LX_ODD std::int16_t thresholdValue;    // wavelet denoising threshold
    std::uint8_t outputcolorValue;
    std::uint8_t medianValue;       // number of median-filter passes
    std::uint8_t tempValue[7];      // spare values
    std::int16_t parFactory;        // last member of the block; spare
};

struct PMTRS_STX {
    // Header and sensor geometry.
    std::uint8_t ucVersMajor;
    std::uint8_t ucVersMinor;
    std::int16_t siTypeCam;   // camera class code (3 in every record the program generates)
    std::int16_t siCntPxlsX;  // frame width delivered by the camera
    std::int16_t siCntPxlsY;  // frame height
    std::int16_t siXBegGood;  // good-pixel area, inclusive bounds
    std::int16_t siYBegGood;
    std::int16_t siXEndGood;
    std::int16_t siYEndGood;

    // Texts and calibration file names. In a camera's working record (and the captures' copies of
    // it) the comment bytes hold the sixteen head factors instead of text.
    union {
        char achComments[64];
        float afHeadParam[16];
    };
    char achCameraSN[16];  // serial number; base name of the camera's parameter files
    char achNoteA[32];
    char achNoteB[32];
    char achNoteC[32];
    char achNoteD[32];
    char achFileCorDark[32];  // dark TIFF or adaptive dark signature
    char achFileCorGain[32];  // gain (flat-field) file

    // Colour-filter layout, black level, colour and tone.
    std::int16_t siXOfstMosaic;             // 0 or 1
    std::int16_t siYOfstMosaic;             // 0 or 1
    std::int32_t a2ptypeUnitMosaic[2][2];   // colour index per unit cell, row by row; all 0: mono
    std::int16_t siLit4095LvlDark;          // mean black level, 12-bit units
    double a2fdMatRGBmFromRGBf_Basic[3][3]; // camera filter RGB -> monitor RGB
    double a2fdMatXYZcieFromRGBm[3][3];     // monitor RGB -> CIE XYZ
    double afdWhtPtResetRGB[3];             // white-balance levels used for developing
    double fdGammaMntr;                     // gamma for developing and display
    std::uint16_t asiToneLut[kPmtrsToneLutSize];  // output level 0..4095 per 12-bit input

    // Sensor flaws: entry i of each array belongs to flaw i. Type 1: bad columns filled along the
    // row; type 2: bad rows filled along the column. Coordinates in unbinned sensor pixels.
    std::int16_t siCntFlaws;
    std::int16_t asiFlawType[kPmtrsMaxFlaws];
    std::int16_t asiFlawXBeg[kPmtrsMaxFlaws];
    std::int16_t asiFlawYBeg[kPmtrsMaxFlaws];
    std::int16_t asiFlawXEnd[kPmtrsMaxFlaws];
    std::int16_t asiFlawYEnd[kPmtrsMaxFlaws];

    // Hue sectors: entry i of each array belongs to sector i.
    std::int16_t siCntSect;
    std::uint8_t reserved9962[2];
    double afdSectHue[kPmtrsMaxSectors];       // start hue, degrees
    double afdSectHueShift[kPmtrsMaxSectors];  // hue turn, degrees
    double afdSectChroma[kPmtrsMaxSectors];    // relative chroma change
    double afdSectLight[kPmtrsMaxSectors];     // relative lightness change

    // Capture state.
    std::uint8_t shotTotal;
    std::uint8_t bTrim;
    std::uint8_t developAfter;
    std::uint8_t reserved12271[2];
    std::uint8_t headParams;   // 1: the head factors came from the camera
    std::uint8_t darkClamping;
    std::uint8_t logSaving;
    std::uint8_t logProcessing;
    std::uint8_t reserved12277[5];
    std::uint16_t wBalanceX;
    std::uint16_t wBalanceY;
    std::uint8_t reserved12286[1];
    std::uint8_t shotCount;
    char achCameraModel[16];
    std::uint8_t siCameraMono;  // derived from the unit mosaic, never taken over (DeriveCameraMono)
    LX_ODD std::int16_t siCameraIso;
    std::uint8_t siCameraOrder;  // not used

    // Develop settings.
    char sharp[32];              // name of the sharpening setting
    std::uint8_t siDevelopFlip;  // orientation code (kFlip...)
    std::uint8_t siDevelopMono;
    char parName[16];            // developer set name
    char parColor[4];            // colour setting "Nn", "Ns", "Sn", "Sw", "Ss" ("Ln" neutral)
    double parDens;
    double parPush;
    double parGamma;
    std::int16_t parFactory;     // tone-curve mode (kToneFromDensityPush, kToneStoredCurve)

    // Readout taps and dark levels.
    std::uint8_t siXtaps;
    std::uint8_t siYtaps;
    std::int16_t siLit4095LvlDarkQ[kPmtrsMaxTaps];  // tap (tx, ty) at ty * siXtaps + tx
    std::uint8_t reserved12422[2];
    std::int32_t darkTime;  // seconds since 1970-01-01
    std::int16_t cameraType;  // not used
    std::uint8_t performCropSize;
    std::uint8_t performNewRes;
    std::uint8_t performSharp;  // not used
    std::uint8_t tripleShot;

    LXautoDevelopOptions AutoDevelopOptions;

    // White points, profiles, crop and output.
    double afdWhtPtCapturedRGBf[3];
    double afdWhtPtChangedRGBf[3];
    char pictProfile[36];
    char workProfile[36];
    std::uint8_t workRender;
    std::uint8_t darkDynamic;
    std::int16_t xCropOff;
    std::int16_t yCropOff;
    std::int16_t xCropLen;
    std::int16_t yCropLen;
    float xyScale;
    double xyResValue;
    std::uint8_t xyResUnit;
    std::uint8_t diagBytes;
    std::uint8_t siCameraHbin;
    std::uint8_t siCameraVbin;
    std::uint8_t sixteenbits;  // 1: develop to 16 bits; 0: 8 bits through toneFilename
    std::uint8_t sharpBlur;
    std::uint8_t sharpSharp;
    LX_ODD std::int16_t sharpGain;
    std::uint8_t sharpRadius;
    char toneFilename[24];
    std::uint8_t sharpFilter;
    std::uint8_t gainDone;
    std::uint8_t darkDone;
    std::uint8_t reserved12659[1];
    std::uint8_t flawDone;
    std::uint8_t reserved12661[2];
    std::uint8_t adapTolerance;  // 0..100
};

#pragma pack(pop)
#undef LX_ODD

#define LX_PMTRS_AT(field, off) static_assert(offsetof(PMTRS_STX, field) == (off), #field)
#define LX_AUTO_AT(field, off) \
    static_assert(12434 + offsetof(LXautoDevelopOptions, field) == (off), #field)

static_assert(sizeof(PMTRS_STX) == kPmtrsRecordSize);
static_assert(sizeof(LXautoDevelopOptions) == 46);
static_assert(alignof(PMTRS_STX) == 2);
LX_PMTRS_AT(ucVersMajor, 0);
LX_PMTRS_AT(ucVersMinor, 1);
LX_PMTRS_AT(siTypeCam, 2);
LX_PMTRS_AT(siCntPxlsX, 4);
LX_PMTRS_AT(siCntPxlsY, 6);
LX_PMTRS_AT(siXBegGood, 8);
LX_PMTRS_AT(siYBegGood, 10);
LX_PMTRS_AT(siXEndGood, 12);
LX_PMTRS_AT(siYEndGood, 14);
LX_PMTRS_AT(achComments, 16);
LX_PMTRS_AT(afHeadParam, 16);
LX_PMTRS_AT(achCameraSN, 80);
LX_PMTRS_AT(achNoteA, 96);
LX_PMTRS_AT(achNoteB, 128);
LX_PMTRS_AT(achNoteC, 160);
LX_PMTRS_AT(achNoteD, 192);
LX_PMTRS_AT(achFileCorDark, 224);
LX_PMTRS_AT(achFileCorGain, 256);
LX_PMTRS_AT(siXOfstMosaic, 288);
LX_PMTRS_AT(siYOfstMosaic, 290);
LX_PMTRS_AT(a2ptypeUnitMosaic, 292);
LX_PMTRS_AT(siLit4095LvlDark, 308);
LX_PMTRS_AT(a2fdMatRGBmFromRGBf_Basic, 310);
LX_PMTRS_AT(a2fdMatXYZcieFromRGBm, 382);
LX_PMTRS_AT(afdWhtPtResetRGB, 454);
LX_PMTRS_AT(fdGammaMntr, 478);
LX_PMTRS_AT(asiToneLut, 486);
LX_PMTRS_AT(siCntFlaws, 8678);
LX_PMTRS_AT(asiFlawType, 8680);
LX_PMTRS_AT(asiFlawXBeg, 8936);
LX_PMTRS_AT(asiFlawYBeg, 9192);
LX_PMTRS_AT(asiFlawXEnd, 9448);
LX_PMTRS_AT(asiFlawYEnd, 9704);
LX_PMTRS_AT(siCntSect, 9960);
LX_PMTRS_AT(reserved9962, 9962);
LX_PMTRS_AT(afdSectHue, 9964);
LX_PMTRS_AT(afdSectHueShift, 10540);
LX_PMTRS_AT(afdSectChroma, 11116);
LX_PMTRS_AT(afdSectLight, 11692);
LX_PMTRS_AT(shotTotal, 12268);
LX_PMTRS_AT(bTrim, 12269);
LX_PMTRS_AT(developAfter, 12270);
LX_PMTRS_AT(reserved12271, 12271);
LX_PMTRS_AT(headParams, 12273);
LX_PMTRS_AT(darkClamping, 12274);
LX_PMTRS_AT(logSaving, 12275);
LX_PMTRS_AT(logProcessing, 12276);
LX_PMTRS_AT(reserved12277, 12277);
LX_PMTRS_AT(wBalanceX, 12282);
LX_PMTRS_AT(wBalanceY, 12284);
LX_PMTRS_AT(reserved12286, 12286);
LX_PMTRS_AT(shotCount, 12287);
LX_PMTRS_AT(achCameraModel, 12288);
LX_PMTRS_AT(siCameraMono, 12304);
LX_PMTRS_AT(siCameraIso, 12305);
LX_PMTRS_AT(siCameraOrder, 12307);
LX_PMTRS_AT(sharp, 12308);
LX_PMTRS_AT(siDevelopFlip, 12340);
LX_PMTRS_AT(siDevelopMono, 12341);
LX_PMTRS_AT(parName, 12342);
LX_PMTRS_AT(parColor, 12358);
LX_PMTRS_AT(parDens, 12362);
LX_PMTRS_AT(parPush, 12370);
LX_PMTRS_AT(parGamma, 12378);
LX_PMTRS_AT(parFactory, 12386);
LX_PMTRS_AT(siXtaps, 12388);
LX_PMTRS_AT(siYtaps, 12389);
LX_PMTRS_AT(siLit4095LvlDarkQ, 12390);
LX_PMTRS_AT(reserved12422, 12422);
LX_PMTRS_AT(darkTime, 12424);
LX_PMTRS_AT(cameraType, 12428);
LX_PMTRS_AT(performCropSize, 12430);
LX_PMTRS_AT(performNewRes, 12431);
LX_PMTRS_AT(performSharp, 12432);
LX_PMTRS_AT(tripleShot, 12433);
LX_PMTRS_AT(AutoDevelopOptions, 12434);
LX_AUTO_AT(nobrightenAuto, 12434);
LX_AUTO_AT(outputSixteen, 12435);
LX_AUTO_AT(brightenessSet, 12436);
LX_AUTO_AT(interpolationSet, 12437);
LX_AUTO_AT(darknessSet, 12438);
LX_AUTO_AT(saturationSet, 12439);
LX_AUTO_AT(thresholdSet, 12440);
LX_AUTO_AT(outputcolorSet, 12441);
LX_AUTO_AT(medianFilter, 12442);
LX_AUTO_AT(tempSet, 12443);
LX_AUTO_AT(identify, 12450);
LX_AUTO_AT(brightnessValue, 12454);
LX_AUTO_AT(interpolationValue, 12462);
LX_AUTO_AT(darknessValue, 12463);
LX_AUTO_AT(saturationValue, 12465);
LX_AUTO_AT(thresholdValue, 12467);
LX_AUTO_AT(outputcolorValue, 12469);
LX_AUTO_AT(medianValue, 12470);
LX_AUTO_AT(tempValue, 12471);
LX_AUTO_AT(parFactory, 12478);
LX_PMTRS_AT(afdWhtPtCapturedRGBf, 12480);
LX_PMTRS_AT(afdWhtPtChangedRGBf, 12504);
LX_PMTRS_AT(pictProfile, 12528);
LX_PMTRS_AT(workProfile, 12564);
LX_PMTRS_AT(workRender, 12600);
LX_PMTRS_AT(darkDynamic, 12601);
LX_PMTRS_AT(xCropOff, 12602);
LX_PMTRS_AT(yCropOff, 12604);
LX_PMTRS_AT(xCropLen, 12606);
LX_PMTRS_AT(yCropLen, 12608);
LX_PMTRS_AT(xyScale, 12610);
LX_PMTRS_AT(xyResValue, 12614);
LX_PMTRS_AT(xyResUnit, 12622);
LX_PMTRS_AT(diagBytes, 12623);
LX_PMTRS_AT(siCameraHbin, 12624);
LX_PMTRS_AT(siCameraVbin, 12625);
LX_PMTRS_AT(sixteenbits, 12626);
LX_PMTRS_AT(sharpBlur, 12627);
LX_PMTRS_AT(sharpSharp, 12628);
LX_PMTRS_AT(sharpGain, 12629);
LX_PMTRS_AT(sharpRadius, 12631);
LX_PMTRS_AT(toneFilename, 12632);
LX_PMTRS_AT(sharpFilter, 12656);
LX_PMTRS_AT(gainDone, 12657);
LX_PMTRS_AT(darkDone, 12658);
LX_PMTRS_AT(reserved12659, 12659);
LX_PMTRS_AT(flawDone, 12660);
LX_PMTRS_AT(reserved12661, 12661);
LX_PMTRS_AT(adapTolerance, 12663);

#undef LX_PMTRS_AT
#undef LX_AUTO_AT

// Fills the 2 x 2 colour-index cells of a colour-filter pattern from its column and row offsets:
// cell [r][c] = 2 * ((r + y) mod 2) + ((c + x) mod 2). Returns 10 and leaves the cells unchanged
// when either offset, taken as an unsigned 16-bit number, is above 1; otherwise 0. The cells
// (std::int32_t[2][2]) are written with memcpy: they are mostly a record's a2ptypeUnitMosaic,
// which the record's packing may place off a 4-byte boundary.
std::int32_t GetUnitMosaic(std::int16_t xOffset, std::int16_t yOffset, void* cells);

// 1 when both cells of the first row of the unit mosaic are 0 (a monochrome sensor), else 0.
std::uint8_t DeriveCameraMono(const PMTRS_STX& record);

// True when the raw-developer options carry their tag 'A', 'U', 0.
bool HasAutoDevelopTag(const PMTRS_STX& record);

// 36 sectors of 10 degrees each with no turn, chroma or lightness change.
void SetNeutralHueSectors(PMTRS_STX& record);

// The identity tone table (entry i holds i).
void SetIdentityTones(PMTRS_STX& record);

// Fills a zeroed record with the built-in defaults (camera type 9566). 1 without a record, else 0.
int MakeDefaultParams(PMTRS_STX* record);

// The capture and develop fields a camera's record gets when it is loaded from its text parameter
// file. The geometry, dark level and white point must already be in the record; the tap counts
// come from the camera's description.
void SetCaptureDevelopDefaults(PMTRS_STX& record, std::uint8_t xTaps, std::uint8_t yTaps);

// Rules applied to a record read from an image file: binning factors of 0 repaired, sixteenbits
// other than 0 or 1 read as 0, siCameraMono derived again, untagged raw-developer options cleared.
void ApplyStoredRecordRules(PMTRS_STX& record);
