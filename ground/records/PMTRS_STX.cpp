/*
 * Gives a parameter record its default values and brings a stored one into a consistent state.
 * MakeDefaultParams writes the basis: geometry, mosaic, dark levels, matrices, white point and
 * tables. SetCaptureDevelopDefaults derives crop lengths, tap levels and two further white points
 * from such a basis, so it has to run after the basis is in place. ApplyStoredRecordRules instead
 * starts from values already in the record and replaces only those that break a rule.
 */
#include "ground/records/PMTRS_STX.h"

#include <cstring>

#include "ground/records/LXSensorGeometry.h"

std::int32_t GetUnitMosaic(std::int16_t xOffset, std::int16_t yOffset, void* cells)
{
    // As an unsigned number -1 becomes 65535, so the one comparison below rejects negative offsets
    // as well.
    const auto x = static_cast<std::uint16_t>(xOffset);
    const auto y = static_cast<std::uint16_t>(yOffset);
    if (x > 1 || y > 1)
        return 10;
    // Offsets 0, 0 give the rows 0 1 and 2 3; an x offset of 1 gives 1 0 and 3 2.
    std::int32_t made[2][2];
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            made[r][c] = 2 * ((r + y) % 2) + ((c + x) % 2);
    std::memcpy(cells, made, sizeof made);
    return 0;
}

std::uint8_t DeriveCameraMono(const PMTRS_STX& record)
{
    // Two cells are enough: neighbours in a row made by GetUnitMosaic always differ by 1, so both
    // can be 0 only in a mosaic that was not made there.
    return record.a2ptypeUnitMosaic[0][0] == 0 && record.a2ptypeUnitMosaic[0][1] == 0 ? 1 : 0;
}

bool HasAutoDevelopTag(const PMTRS_STX& record)
{
    const char* tag = record.AutoDevelopOptions.identify;
    return tag[0] == 'A' && tag[1] == 'U' && tag[2] == 0;
}

void SetNeutralHueSectors(PMTRS_STX& record)
{
    // Only the first 36 of the 72 entries are written; the count is what marks the rest as unused.
    record.siCntSect = kPmtrsNeutralSectors;
    for (int i = 0; i < kPmtrsNeutralSectors; ++i) {
        record.afdSectHue[i] = 10.0 * i;
        record.afdSectHueShift[i] = 0.0;
        record.afdSectChroma[i] = 0.0;
        record.afdSectLight[i] = 0.0;
    }
}

void SetCaptureDevelopDefaults(PMTRS_STX& record, std::uint8_t xTaps, std::uint8_t yTaps)
{
    record.siXtaps = xTaps;
    record.siYtaps = yTaps;
    record.siCameraIso = 100;
    record.siCameraOrder = 0;
    std::memset(record.sharp, 0, sizeof record.sharp);
    record.siCameraHbin = 1;
    record.siCameraVbin = 1;
    record.siDevelopFlip = kFlipNone;
    record.siDevelopMono = 0;
    // All sixteen entries get the mean level, whatever the tap counts are, so no tap in use is
    // left with an old value.
    for (auto& level : record.siLit4095LvlDarkQ)
        level = record.siLit4095LvlDark;

    // darkTime up to the end of the raw-developer options: both parFactory fields included.
    record.darkTime = 0;
    record.cameraType = 0;
    record.performCropSize = 0;
    record.performNewRes = 0;
    record.performSharp = 0;
    record.tripleShot = 0;
    // This clears the tag too, so HasAutoDevelopTag is false for the record from here on.
    std::memset(&record.AutoDevelopOptions, 0, sizeof record.AutoDevelopOptions);
    record.parFactory = kToneFromDensityPush;

    // Both white points start equal to the reset one. The values are copied one by one because
    // these doubles may lie off their natural alignment.
    for (int k = 0; k < 3; ++k) {
        record.afdWhtPtCapturedRGBf[k] = record.afdWhtPtResetRGB[k];
        record.afdWhtPtChangedRGBf[k] = record.afdWhtPtResetRGB[k];
    }
    std::memset(record.pictProfile, 0, sizeof record.pictProfile);
    std::memset(record.workProfile, 0, sizeof record.workProfile);
    record.workRender = 0;
    record.darkDynamic = 0;
    record.xCropOff = 0;
    record.yCropOff = 0;
    // The bounds are inclusive, hence the 1 added: columns 11 to 2042 give a length of 2032.
    record.xCropLen = static_cast<std::int16_t>(record.siXEndGood - record.siXBegGood + 1);
    record.yCropLen = static_cast<std::int16_t>(record.siYEndGood - record.siYBegGood + 1);
    record.xyScale = 1.0f;
    record.xyResValue = 12.0;
    record.xyResUnit = 2;
    record.diagBytes = 0;
    record.sixteenbits = 0;
    record.sharpBlur = 0;
    record.sharpSharp = 4;
    record.sharpGain = 200;
    record.sharpRadius = 4;
    std::memset(record.toneFilename, 0, sizeof record.toneFilename);
    record.sharpFilter = 0;
    record.gainDone = 0;
    record.darkDone = 0;
    record.flawDone = 0;
    record.adapTolerance = 0;
}

void ApplyStoredRecordRules(PMTRS_STX& record)
{
    // A missing horizontal factor takes the vertical one, so 0 and 2 become 2 and 2. A missing
    // vertical factor becomes 1 instead, so 2 and 0 become 2 and 1.
    if (record.siCameraHbin == 0)
        record.siCameraHbin = record.siCameraVbin != 0 ? record.siCameraVbin : 1;
    if (record.siCameraVbin == 0)
        record.siCameraVbin = 1;
    if (record.sixteenbits > 1)
        record.sixteenbits = 0;
    record.siCameraMono = DeriveCameraMono(record);
    // Without the tag the bytes have no defined meaning, and a stray non-zero byte would otherwise
    // read as a set flag.
    if (!HasAutoDevelopTag(record))
        std::memset(&record.AutoDevelopOptions, 0, sizeof record.AutoDevelopOptions);
}

void SetIdentityTones(PMTRS_STX& r)
{
    for (int i = 0; i < kPmtrsToneLutSize; ++i)
        r.asiToneLut[i] = static_cast<std::uint16_t>(i);
}

int MakeDefaultParams(PMTRS_STX* record)
{
    if (record == nullptr)
        return 1;
    PMTRS_STX& r = *record;
    r.ucVersMajor = 1;
    r.ucVersMinor = 0;
    // The result needs no check: the record is not null here and the default type is in the table.
    SetSensorGeometry(kLXdefaultSensorType, &r);
    r.siXOfstMosaic = 0;
    r.siYOfstMosaic = 0;
    // The cells must match the two offsets stored above; change them together.
    GetUnitMosaic(0, 0, r.a2ptypeUnitMosaic);
    r.siLit4095LvlDark = 96;
    for (auto& q : r.siLit4095LvlDarkQ)
        q = 96;
    static const double kCameraToMonitor[3][3] = {{1.84409631, -0.77884037, -0.01618667},
                                                  {-0.18808116, 1.62456525, -0.54081514},
                                                  {-0.04742762, -0.94842361, 2.44156816}};
    static const double kMonitorToXyz[3][3] = {
        {0.412391, 0.357584, 0.180481}, {0.212639, 0.715169, 0.072192}, {0.019331, 0.119195, 0.950532}};
    // Copied as bytes because the matrices start at offsets that are not multiples of 8.
    std::memcpy(r.a2fdMatRGBmFromRGBf_Basic, kCameraToMonitor, sizeof kCameraToMonitor);
    std::memcpy(r.a2fdMatXYZcieFromRGBm, kMonitorToXyz, sizeof kMonitorToXyz);
    r.afdWhtPtResetRGB[0] = 1222;
    r.afdWhtPtResetRGB[1] = 1950;
    r.afdWhtPtResetRGB[2] = 1513;
    r.fdGammaMntr = 2.2;
    SetIdentityTones(r);
    SetNeutralHueSectors(r);
    // Only the count is reset; the flaw arrays keep what they held.
    r.siCntFlaws = 0;
    // The comment bytes share their storage with the sixteen head factors, so this sets those to 0
    // as well.
    std::memset(r.achComments, 0, sizeof r.achComments);
    std::memset(r.achCameraSN, 0, sizeof r.achCameraSN);
    std::memset(r.achNoteA, 0, sizeof r.achNoteA);
    std::memset(r.achNoteB, 0, sizeof r.achNoteB);
    std::memset(r.achNoteC, 0, sizeof r.achNoteC);
    std::memset(r.achNoteD, 0, sizeof r.achNoteD);
    std::memset(r.achFileCorDark, 0, sizeof r.achFileCorDark);
    std::memset(r.achFileCorGain, 0, sizeof r.achFileCorGain);
    return 0;
}
