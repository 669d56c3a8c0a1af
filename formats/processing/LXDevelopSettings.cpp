/*
 * Carries a capture preset's settings over into a PMTRS_STX record and calls BuildDevelopLuts for
 * the paired LXlutBlock when a compared setting differs or the caller asks for it. Both apply
 * paths go through plain copies, gamma, colour, tone and then the build, passing along a changed
 * flag that the plain copies do not set. The white point functions write first, build, and on
 * failure restore the old values and build again, so that record and block stay in step. One table
 * of colour settings serves both to fill a record's sectors and to recognise them.
 */
#include "formats/processing/LXDevelopSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "formats/processing/LXToneCurves.h"

namespace {

// The stored colour settings: turn (degrees) and chroma change at the start of each of the 36
// sectors of 10 degrees.
struct ColorSetting {
    const char* name;
    // Entry i belongs to the sector starting at 10 x i degrees: in "Sw" entry 31 turns the sector
    // at 310 degrees by 36, with a chroma change of 0.22.
    double turn[36];
    double chroma[36];
};

// The lookups go by the first two letters, so these must differ between entries. The neutral "Ln"
// has no entry; its all-zero sectors are tested by SectorsZero.
const ColorSetting kColorSettings[] = {
    {"Nn",
     {0.4, 0.6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3},
     {0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.25, 0.3,
      0.3, 0.25, 0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.1, 0.05,
      0.05, 0.1, 0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.18}},
    {"Ns",
     {0.5, 0.7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 6},
     {0.35, 0.35, 0.35, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.25, 0.3,
      0.3, 0.25, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.15, 0.1,
      0.1, 0.15, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.35, 0.35}},
    {"Sn",
     {4, 0.7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 15, 18, 17, 15, 12, 8},
     {0.4, 0.35, 0.35, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.25, 0.3,
      0.3, 0.25, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.15, 0.1,
      0.1, 0.15, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.35, 0.4}},
    {"Sw",
     {4, -2, -6, -5, -2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20, 30, 36, 34, 28, 20, 11},
     {0.4, 0.35, 0.35, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.25, 0.3,
      0.3, 0.25, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.15, 0.1,
      0.1, 0.15, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.22, 0.35, 0.4}},
    {"Ss",
     {4, 6, 0, -2, -1, 0, 0, 1, 2, 3, 3, 2, 0, -4, -8, -12, -14, -16,
      -16, -15, -13, -10, 0, 1, 1, 0, -3, -5, -6, -7, -7.5, -7.5, -6, -4, -1, 3},
     {0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2,
      0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2,
      0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2}},
};

// The stored setting of exactly this name ("Nn" and the end of the text), or null.
const ColorSetting* FindColorSetting(const char* name, std::size_t size)
{
    // size counts the terminator, so "Nn" comes as 3 and a one-letter name as 2; it is tested
    // first because name[2] may lie past the end of a shorter text.
    if (size < 3 || name[2] != 0)
        return nullptr;
    for (const ColorSetting& s : kColorSettings)
        if (name[0] == s.name[0] && name[1] == s.name[1])
            return &s;
    return nullptr;
}

// Exact comparison of doubles works because SetColorSectors copies the numbers unaltered from the
// table. Sector count, starts and lightness are left to HasStoredColorSectors.
bool SectorsEqual(const PMTRS_STX& record, const ColorSetting& s)
{
    for (int i = 0; i < 36; ++i)
        if (record.afdSectHueShift[i] != s.turn[i] || record.afdSectChroma[i] != s.chroma[i])
            return false;
    return true;
}

bool SectorsZero(const PMTRS_STX& record)
{
    for (int i = 0; i < 36; ++i)
        if (record.afdSectHueShift[i] != 0.0 || record.afdSectChroma[i] != 0.0)
            return false;
    return true;
}

// Clears the whole field first, so no bytes of a longer earlier text remain, and cuts the text to
// N - 1 characters so that a terminator always follows. The text must not lie in the field itself,
// which is cleared before the text is read.
template <std::size_t N>
void CopyText(char (&field)[N], const char* text, std::size_t size)
{
    std::memset(field, 0, N);
    const std::size_t len = strnlen(text, size);
    std::memcpy(field, text, std::min(len, N - 1));
}

template <std::size_t N, std::size_t M>
bool TextDiffers(const char (&a)[N], const char (&b)[M])
{
    return std::string(a, strnlen(a, N)) != std::string(b, strnlen(b, M));
}

// Cuts toward zero, so a difference counts only when it crosses a tenth: 1.81 and 1.89 both give
// 18, while 1.79 gives 17.
int Tenths(double v)
{
    return static_cast<int>(std::trunc(10.0 * v));
}

int Hundredths(double v)
{
    return static_cast<int>(std::trunc(100.0 * v));
}

// Step 1 of both operations: the settings copied outright.
void CopyPlainSettings(const LXdevelopPreset& preset, PMTRS_STX& record)
{
    record.AutoDevelopOptions = preset.options;
    record.siCameraIso = preset.iso;
    record.siDevelopMono = static_cast<std::uint8_t>(preset.mode & 0xFF);
    record.performCropSize = preset.cropFlag == 1 ? 1 : 0;
    record.performNewRes = preset.changeResFlag == 1 ? 1 : 0;
    record.xyResValue = preset.resolution;
    record.xyResUnit = preset.resolutionUnit;
    record.siCameraHbin = static_cast<std::uint8_t>(preset.hbin & 0xFF);
    record.siCameraVbin = static_cast<std::uint8_t>(preset.vbin & 0xFF);
    CopyText(record.toneFilename, preset.toneFile.c_str(), preset.toneFile.size());
    CopyText(record.sharp, preset.sharpName, sizeof preset.sharpName);
    record.sharpBlur = preset.sharpBlur;
    record.sharpSharp = preset.sharpSharp;
    record.sharpGain = preset.sharpGain;
    record.sharpRadius = preset.sharpRadius;
    CopyText(record.pictProfile, preset.inputProfile, sizeof preset.inputProfile);
    CopyText(record.workProfile, preset.outputProfile, sizeof preset.outputProfile);
    record.workRender = static_cast<std::uint8_t>(preset.intent & 0xFF);
}

// The colour step: a new colour name; the sectors follow it unless they are custom ones.
bool ApplyColorName(const LXdevelopPreset& preset, PMTRS_STX& record)
{
    if (!TextDiffers(preset.parColor, record.parColor))
        return false;
    const bool stored = HasStoredColorSectors(record);
    CopyText(record.parColor, preset.parColor, sizeof preset.parColor);
    if (!stored)
        return false;  // custom sectors stay; the tables do not depend on the name
    SetColorSectors(record.parColor, record);
    return true;
}

// Recomputes the tone curve from the record's own values, so callers put the preset's parFactory,
// parDens and parPush in place first. In modes other than the two handled here the curve already
// in the record stays.
void RebuildTone(PMTRS_STX& record)
{
    std::uint16_t table[kPmtrsToneLutSize];
    if (record.parFactory == kToneFromDensityPush)
        ComputeToneLut(record.parDens, record.parPush, table);
    else if (record.parFactory == kToneStoredCurve) {
        char name[sizeof record.parName + 1] = {};
        std::memcpy(name, record.parName, sizeof record.parName);
        BuildToneLut(name, table);
    } else
        return;
    std::memcpy(record.asiToneLut, table, sizeof table);
}

// The twin's work; the build result goes to buildResult when the tables were rebuilt.
bool ApplyApp(const LXdevelopPreset& preset, PMTRS_STX& record, LXlutBlock* block, bool changed,
              std::int16_t* buildResult)
{
    CopyPlainSettings(preset, record);

    if (Tenths(preset.parGamma) != Tenths(record.parGamma)) {
        record.parGamma = preset.parGamma;
        record.fdGammaMntr = preset.parGamma;
        changed = true;
    }
    if (ApplyColorName(preset, record))
        changed = true;

    bool toneChanged = false;
    if (preset.parFactory != record.parFactory) {
        // A new mode brings parDens and parPush along unrounded; the two comparisons below then
        // find equal values and add nothing.
        record.parFactory = preset.parFactory;
        record.parDens = preset.parDens;
        record.parPush = preset.parPush;
        toneChanged = true;
    }
    // Finer than the tenths of ApplyDevelopSettings: going from 0.52 to 0.56 is a change here (52
    // against 56) but not there (5 against 5).
    if (Hundredths(record.parDens) != Hundredths(preset.parDens)) {
        record.parDens = preset.parDens;
        toneChanged = true;
    }
    if (Hundredths(record.parPush) != Hundredths(preset.parPush)) {
        record.parPush = preset.parPush;
        toneChanged = true;
    }
    if (toneChanged) {
        RebuildTone(record);
        changed = true;
    }

    if (changed) {
        const std::int16_t result = BuildDevelopLuts(&record, block);
        if (buildResult)
            *buildResult = result;
        // The name is taken over only along with a rebuild, and after RebuildTone, which for a
        // stored curve reads the name the record held until now.
        CopyText(record.parName, preset.parName, sizeof preset.parName);
    }
    return changed;
}

} // namespace

void SetColorSectors(const char* name, PMTRS_STX& record)
{
    // The neutral sectors are also the whole result for a null or unknown name. ApplyColorName
    // passes the record's own parColor as the name, so this reset must leave parColor untouched
    // for the lookup that follows.
    SetNeutralHueSectors(record);
    const ColorSetting* s = name ? FindColorSetting(name, strnlen(name, 4) + 1) : nullptr;
    if (!s)
        return;
    for (int i = 0; i < 36; ++i) {
        record.afdSectHueShift[i] = s->turn[i];
        record.afdSectChroma[i] = s->chroma[i];
    }
}

bool MatchColorSetting(PMTRS_STX& record)
{
    for (const ColorSetting& s : kColorSettings)
        if (SectorsEqual(record, s)) {
            CopyText(record.parColor, s.name, 3);
            return true;
        }
    // Custom sectors get this name as well as all-zero ones, so "Ln" alone does not prove the
    // sectors neutral; IsStandardColorSetting tells the two apart.
    CopyText(record.parColor, "Ln", 3);
    return true;
}

bool IsStandardColorSetting(const PMTRS_STX& record)
{
    const char* c = record.parColor;
    if (c[0] == 'L' && c[1] == 'n')
        return SectorsZero(record);
    for (const ColorSetting& s : kColorSettings)
        if (c[0] == s.name[0] && c[1] == s.name[1])
            return SectorsEqual(record, s);
    return false;
}

bool HasStoredColorSectors(const PMTRS_STX& record)
{
    if (record.siCntSect != 36)
        return false;
    for (int i = 0; i < 36; ++i)
        if (record.afdSectHue[i] != 10.0 * i || record.afdSectLight[i] != 0.0)
            return false;
    if (SectorsZero(record))
        return true;
    for (const ColorSetting& s : kColorSettings)
        if (SectorsEqual(record, s))
            return true;
    return false;
}

std::int16_t ApplyDevelopSettings(const LXdevelopPreset* preset, PMTRS_STX* record, LXlutBlock* block,
                                  bool applyTone, bool changed)
{
    if (!preset || !record || !block)
        return 0;
    CopyPlainSettings(*preset, *record);

    if (Tenths(preset->parGamma) != Tenths(record->parGamma)) {
        record->parGamma = preset->parGamma;
        changed = true;
    }
    // Brings the name in line with the sectors before the preset's name is compared with it. A
    // record called "Nn" that holds the turns and chromas of "Ns" becomes "Ns" here, so a preset
    // asking for "Nn" is seen as a difference. ApplyApp compares the name as it stands.
    MatchColorSetting(*record);
    if (ApplyColorName(*preset, *record))
        changed = true;

    if (applyTone) {
        if (preset->parFactory != record->parFactory) {
            record->parFactory = preset->parFactory;
            record->parDens = preset->parDens;
            record->parPush = preset->parPush;
            changed = true;
        }
        if (Tenths(record->parDens) != Tenths(preset->parDens)) {
            record->parDens = preset->parDens;
            changed = true;
        }
        if (Tenths(record->parPush) != Tenths(preset->parPush)) {
            record->parPush = preset->parPush;
            changed = true;
        }
        RebuildTone(*record);  // with the name the record holds before it takes the preset's
    }

    if (!changed)
        return 0;
    CopyText(record->parName, preset->parName, sizeof preset->parName);
    return BuildDevelopLuts(record, block);
}

bool ApplyAppDevelopSettings(const LXdevelopPreset* preset, PMTRS_STX* record, LXlutBlock* block,
                             bool changed)
{
    if (!preset || !record)
        return false;
    return ApplyApp(*preset, *record, block, changed, nullptr);
}

bool ApplyDevelopSettingsNoLut(const LXdevelopPreset& preset, PMTRS_STX& record, LXlutBlock& luts,
                               bool changed)
{
    auto local = std::make_unique<LXlutBlock>();
    std::int16_t result = -1;
    const bool any = ApplyApp(preset, record, local.get(), changed, &result);
    // The return value speaks for the record alone: after a failed build it is still true, the
    // record holds the new settings and luts its former tables. Without a build, result stays at
    // -1 and nothing is copied.
    if (any && result == 0)
        luts = *local;
    return any;
}

std::int16_t SetWhiteBalance(PMTRS_STX* record, LXlutBlock* block, double w0, double w1, double w2)
{
    if (!record || !block)
        return 0;
    const double w[3] = {w0, w1, w2};
    bool same = true;
    for (int k = 0; k < 3; ++k)
        same = same && Tenths(w[k]) == Tenths(record->afdWhtPtResetRGB[k]);
    // Compared in tenths, so going from 100.04 to 100.08 is no change (1000 both times) and the
    // record keeps its own value. A difference in one channel replaces all three.
    if (same)
        return 0;
    double old[3];
    for (int k = 0; k < 3; ++k) {
        old[k] = record->afdWhtPtResetRGB[k];
        record->afdWhtPtResetRGB[k] = w[k];
    }
    if (BuildDevelopLuts(record, block) != 0) {
        for (int k = 0; k < 3; ++k)
            record->afdWhtPtResetRGB[k] = old[k];
        // The refused build may have written to the block, so the tables are built again from the
        // restored white point.
        BuildDevelopLuts(record, block);
    }
    return 0;
}

std::int16_t CopyWhitePoint(const PMTRS_STX* source, PMTRS_STX* target, LXlutBlock* block)
{
    if (!source)
        return 1;
    if (!block)
        return 2;
    if (!target)
        return 1;
    double old[3];
    for (int k = 0; k < 3; ++k) {
        old[k] = target->afdWhtPtResetRGB[k];
        target->afdWhtPtResetRGB[k] = source->afdWhtPtResetRGB[k];
    }
    const std::int16_t result = BuildDevelopLuts(target, block);
    if (result != 0) {
        for (int k = 0; k < 3; ++k)
            target->afdWhtPtResetRGB[k] = old[k];
        BuildDevelopLuts(target, block);
        return result;
    }
    // These two follow only after a successful build, so a refusal leaves them as they were and
    // there is nothing to restore.
    for (int k = 0; k < 3; ++k) {
        target->afdWhtPtCapturedRGBf[k] = target->afdWhtPtResetRGB[k];
        target->afdWhtPtChangedRGBf[k] = target->afdWhtPtResetRGB[k];
    }
    return 0;
}

bool DevelopSettingsEqual(const PMTRS_STX& a, const PMTRS_STX& b)
{
    if (a.siXOfstMosaic != b.siXOfstMosaic || a.siYOfstMosaic != b.siYOfstMosaic ||
        a.siLit4095LvlDark != b.siLit4095LvlDark)
        return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (Tenths(a.a2fdMatRGBmFromRGBf_Basic[i][j]) != Tenths(b.a2fdMatRGBmFromRGBf_Basic[i][j]))
                return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (Tenths(a.a2fdMatXYZcieFromRGBm[i][j]) != Tenths(b.a2fdMatXYZcieFromRGBm[i][j]))
                return false;
    for (int k = 0; k < 3; ++k)
        if (Tenths(a.afdWhtPtResetRGB[k]) != Tenths(b.afdWhtPtResetRGB[k]))
            return false;
    if (TextDiffers(a.parName, b.parName) || TextDiffers(a.parColor, b.parColor))
        return false;
    // Compared exactly, not in tenths. Applying a preset can leave a value in place when only its
    // later digits differ, so a record that kept 1.24 is not equal to one that holds 1.21.
    if (a.parDens != b.parDens || a.parPush != b.parPush || a.parGamma != b.parGamma)
        return false;
    return a.parFactory == b.parFactory;
}
