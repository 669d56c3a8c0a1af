#pragma once
// Develop settings: writing a capture preset's develop settings into a PMTRS_STX and keeping the
// record's LXlutBlock in step, the white point, and the named colour settings and their hue
// sectors. Everything runs on the caller's thread, changes only the record and block it is
// given, and shows no messages.

#include <cstdint>
#include <string>

#include "ground/records/PMTRS_STX.h"
#include "formats/processing/LXlutBlock.h"

// The develop settings of a capture preset, as the preset holds them. The develop code reads a
// preset only through this view, so that it does not depend on the preset's stored layout.
struct LXdevelopPreset {
    std::int16_t mode = 0;  // low byte: develop as grey
    std::int16_t iso = 100;
    std::int16_t hbin = 1;
    std::int16_t vbin = 1;
    // Develop parameters, laid out as the record's parName .. parFactory.
    char parName[16] = {};
    char parColor[4] = {};
    double parDens = 0.0;
    double parPush = 0.0;
    double parGamma = 0.0;
    std::int16_t parFactory = 0;  // tone-curve mode
    char inputProfile[36] = {};
    LXautoDevelopOptions options = {};
    std::uint8_t cropFlag = 0;        // 1: crop to size
    std::int16_t changeResFlag = 0;   // 1: change resolution
    double resolution = 0.0;
    std::uint8_t resolutionUnit = 0;
    char sharpName[32] = {};
    std::uint8_t sharpBlur = 0;
    std::uint8_t sharpSharp = 0;
    std::uint8_t sharpGain = 0;
    std::uint8_t sharpRadius = 0;
    char outputProfile[36] = {};
    std::int16_t intent = 0;  // low byte: rendering intent
    std::string toneFile;
};

// Copies the preset's develop settings into the record and rebuilds the block when a setting the
// tables depend on changed (changed set on entry forces it). The result of BuildDevelopLuts when
// the block was rebuilt, else 0; 0 at once, touching nothing, when a pointer is missing.
std::int16_t ApplyDevelopSettings(const LXdevelopPreset* preset, PMTRS_STX* record, LXlutBlock* block,
                                  bool applyTone, bool changed);

// The application's twin: the same copies, the display gamma follows the preset's gamma, the tone
// step always runs and is compared at 0.01. Without a block the tables stay unbuilt. Whether
// anything changed; false at once when the preset or the record is missing.
bool ApplyAppDevelopSettings(const LXdevelopPreset* preset, PMTRS_STX* record, LXlutBlock* block,
                             bool changed);

// The twin, with the tables built in a block of its own first: the given block is replaced only
// by a complete build, never left half-built. Whether anything changed.
bool ApplyDevelopSettingsNoLut(const LXdevelopPreset& preset, PMTRS_STX& record, LXlutBlock& luts,
                               bool changed);

// Sets the developing white point and rebuilds; a white point the builder refuses is replaced by
// the old one. Always 0.
std::int16_t SetWhiteBalance(PMTRS_STX* record, LXlutBlock* block, double w0, double w1, double w2);

// Takes over the source's white point: 0; 1 without a source; 2 without a block; otherwise the
// builder's failure code, with the target's white point and tables as they were.
std::int16_t CopyWhitePoint(const PMTRS_STX* source, PMTRS_STX* target, LXlutBlock* block);

// 36 sectors of 10 degrees with the turn and chroma columns of the named setting ("Nn", "Ns",
// "Sn", "Sw", "Ss"); neutral for any other name.
void SetColorSectors(const char* name, PMTRS_STX& record);

// Names the record's colour setting after the stored setting its sectors equal; without a match
// the name becomes "Ln" and the sectors are kept as they are (custom sectors of a parameter
// file are never wiped). Always true.
bool MatchColorSetting(PMTRS_STX& record);

// True when parColor names a stored setting and the sectors hold exactly its turns and chromas
// ("Ln": all zero).
bool IsStandardColorSetting(const PMTRS_STX& record);

// True when the record's sectors are exactly what SetColorSectors makes of some name: 36 sectors
// of 10 degrees, no lightness change, and the turns and chromas of a stored or the neutral setting.
bool HasStoredColorSectors(const PMTRS_STX& record);

// True when two records develop alike (mosaic offsets, black level, matrices and white point in
// tenths, develop names and parameters): a picture's tables need no rebuild.
bool DevelopSettingsEqual(const PMTRS_STX& a, const PMTRS_STX& b);
