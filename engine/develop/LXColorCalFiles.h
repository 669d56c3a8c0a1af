#pragma once
// The two text files of the multispectral colour developer, their readers, the white-set writer
// and the line and number scanning the readers share.
//
// "COLOR-CALIBRATION DATA" (read only):
//     COLOR-CALIBRATION DATA
//     note, line 1: <free text, at most 256 characters>
//     note, line 2: <free text>
//     illuminant: D50 | D65 [remark]
//     band count: <whole number 3..20>
//     norm. levels to X: <band-count numbers>     (the band's share of X at its white level)
//     norm. levels to Y: ...
//     norm. levels to Z: ...
//     white levels: <band-count numbers, each 1..65534>
//     back: <model>                               (optional: the back the calibration was made on)
//     binning: <whole number 1..16>               (optional: the binning it was made at)
// "WHITE-SET DATA": the first line, "band count:" and "white levels:".
//
// A key begins its line after leading white space, is matched exactly (with case) and may stand
// anywhere among other lines; the first line with a key counts. The value is the rest of the line
// without surrounding white space (a carriage return counts as white space). No line may be longer
// than 512 characters, line feed included. Numbers are read whole, as the C library reads a
// floating-point number, and are separated by anything that cannot start one; numbers beyond the
// band count are ignored. The largest of the three level sums must lie between 0.5 and 1.5.
//
// Readers return a DeveloperError and close their file on every path; messages name the file
// ("Unable to open {}", "Format error in {}", "Data error in {} at line {}", the line counted
// from 1). The white-set writer writes "\n" line ends through a temporary file renamed over the
// target, so a failed write leaves an older file as it was.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/develop/DeveloperError.h"

struct ColorCalibrationData {
    char note1[257] = {};
    char note2[257] = {};
    std::int32_t illuminant = 0;  // 0 "D50", 1 "D65"
    std::int32_t bandCount = 0;   // 3..20
    double normLevelsX[20] = {};
    double normLevelsY[20] = {};
    double normLevelsZ[20] = {};
    double whiteLevels[20] = {};
};

DeveloperError ReadColorCalibration(ColorCalibrationData* data, const char* path);

// What a calibration says of the back it was made on, from its optional lines (which
// ReadColorCalibration passes over): "back:" the back's model as its pictures record it,
// "binning:" the binning of its pictures. Empty and 0 where the file does not say.
struct ColorCalibrationBack {
    char back[257] = {};
    int binning = 0;
};
// Code 3 "Unable to open {}" or, for a value that is there but not a model of at most 256
// characters or a binning of 1 to 16, "Data error in {} at line {}"; 1 or 5 as the readers above.
DeveloperError ReadCalibrationBack(ColorCalibrationBack* out, const char* path);
// bandCount is set to 0 first and to the file's band count once known.
DeveloperError ReadWhiteLevels(unsigned* bandCount, double* levels, const char* path);
// Writes a "WHITE-SET DATA" file of n (3..20) levels, each 1..65534. 0 on success, 1 for a bad
// argument (nothing is created), 3 when the file cannot be created or written (an older file
// stays as it was).
int WriteWhiteLevels(const char* path, unsigned n, const double* levels);

// ---- Scanning ------------------------------------------------------------------------------
// Finds the line that begins with key, taking match number `match` (0 the first). value receives
// the line's value (capacity at least 513 bytes), lineIndex the number of lines before it. At most
// 10,000 lines are read.
DeveloperError FindKeyLine(std::FILE* file, const char* key, unsigned match, int* found,
                           unsigned* lineIndex, char* value);
// Copies source without leading and trailing white space into dest, which holds capacity
// characters and a terminator; code 1 when either is missing or the text does not fit.
DeveloperError CopyTrimmed(char* dest, std::size_t capacity, const char* source);
// Reads up to maxCount numbers of text (at most 512 characters) into numbers.
DeveloperError ParseNumberList(const char* text, unsigned maxCount, double* numbers, unsigned* converted);
// Reads up to count numbers of text and stores the leading ones that are valid values of the type
// ("unsigned", "UInt8", "UInt16", "UInt32", "int", "SInt8", "SInt16", "SInt32", "float",
// "double") into buffer in the type's own size; smallest and largest receive the extremes of those.
DeveloperError ParseTypedList(void* buffer, unsigned count, const char* typeName, const char* text,
                              int* allValid, unsigned* validCount, void* smallest, void* largest);
// Stores value into destination as the type of index type (the order of the list above).
DeveloperError StoreTypedValue(void* destination, unsigned type, double value);
