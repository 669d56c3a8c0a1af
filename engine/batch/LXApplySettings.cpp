// The group of develop settings each of the commands 10186-10205 carries into a picture's records.
#include "engine/app/LXFrameIds.h"
#include "engine/batch/LXApplySettings.h"

#include <cstring>

#include "ground/platform/LXNarrowText.h"
#include "formats/processing/LXDevelopSettings.h"
#include "formats/processing/LXToneCurves.h"

bool LXApplySettingsGroup(int id, const PMTRS_STX& app, LXheader& header)
{
    if (header.m_params == nullptr)
        return false;
    PMTRS_STX& p = *header.m_params;
    // Density and push shape the tone table only in this mode. In another mode the density and
    // push commands leave both values and the table alone, but still reach the renaming at the end
    // and return true.
    const bool densityPush = p.parFactory == kToneFromDensityPush;
    switch (id) {
    case LXId::kApplyDensity:
        if (densityPush) {
            p.parDens = app.parDens;
            // The new density is combined with the push the record already has, so the table must
            // be computed again from both.
            ComputeToneLut(p.parDens, p.parPush, p.asiToneLut);
        }
        break;
    case LXId::kApplyPush:
    case LXId::kApplyPushDensity:
        if (densityPush) {
            p.parDens = app.parDens;
            p.parPush = app.parPush;
            ComputeToneLut(p.parDens, p.parPush, p.asiToneLut);
        }
        break;
    case LXId::kApplyPresetSelected:
    case LXId::kApplyPresetAll:
        p.siDevelopMono = app.siDevelopMono;
        // Profiles are for colour or for one plane: a monochrome camera's picture keeps its own.
        if (p.siCameraMono == app.siCameraMono) {
            std::memcpy(p.pictProfile, app.pictProfile, sizeof p.pictProfile);
            std::memcpy(p.workProfile, app.workProfile, sizeof p.workProfile);
        }
        std::memcpy(p.parColor, app.parColor, sizeof p.parColor);
        // Works from the colour values just copied, so it has to follow the copy.
        SetColorSectors(p.parColor, p);
        p.parDens = app.parDens;
        p.parPush = app.parPush;
        p.parGamma = app.parGamma;
        p.fdGammaMntr = app.parGamma;
        // Unlike the single density and push commands, a preset replaces the tone table whatever
        // parFactory says.
        ComputeToneLut(p.parDens, p.parPush, p.asiToneLut);
        // Reduces the setting to 1 or 0: a value other than 1 is stored as 0.
        p.performCropSize = app.performCropSize == 1 ? 1 : 0;
        break;
    case LXId::kApplyBalancePoint:
    case LXId::kApplyBalanceSelected:
        std::memcpy(p.afdWhtPtResetRGB, app.afdWhtPtResetRGB, sizeof p.afdWhtPtResetRGB);
        std::memcpy(p.afdWhtPtChangedRGBf, app.afdWhtPtChangedRGBf, sizeof p.afdWhtPtChangedRGBf);
        p.wBalanceX = app.wBalanceX;
        p.wBalanceY = app.wBalanceY;
        break;
    case LXId::kApplyOrientation:
        p.siDevelopFlip = app.siDevelopFlip;
        // The orientation is held in the header as well as in the parameter record; both are set
        // so that they agree.
        header.m_orientation = app.siDevelopFlip;
        break;
    case LXId::kApplyToneFromDensity:
        // Applies to records with a stored curve, while the command below it applies to those
        // using density and push. The table is rebuilt last, after the conversion has updated the
        // record.
        if (p.parFactory == kToneStoredCurve) {
            ToneCurveFromDensity(p);
            BuildToneLut(p.parName, p.asiToneLut);
        }
        break;
    case LXId::kApplyToneFromCurveName:
        if (densityPush) {
            ParseToneCurveName(p);
            ComputeToneLut(p.parDens, p.parPush, p.asiToneLut);
        }
        break;
    case LXId::kApplyToneCurve:
        std::memcpy(p.parName, app.parName, sizeof p.parName);
        // The table is built from the copied curve name, so this must run before ComposeParName
        // names the record again.
        BuildToneLut(p.parName, p.asiToneLut);
        break;
    // Leaves before the renaming, so an unknown command changes nothing.
    default: return false;
    }
    // The tone-curve name always follows the record's colour, density and push.
    ComposeParName(p);
    return true;
}
