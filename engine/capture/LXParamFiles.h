#pragma once
// Camera parameter text files: the calibration part of a camera's parameter record as plain
// text, in two layouts chosen by the version on the second line (0.0 and 1.0 full, 2.0 short),
// headed "ZEPHRA_STX_PARAMETERS" or "ZEPHRA_T3_PARAMETERS". Paths are narrow (UTF-8) text of at
// most 260 characters. Numbers are read and written without regard to the C locale.
//
// Files are replaced through a temporary file and a rename: a failed write leaves the old file
// whole.

#include <cstdint>
#include <string>

#include "ground/records/PMTRS_STX.h"  // MakeDefaultParams, the record's built-in defaults

// Longest path the parameter files accept.
constexpr std::size_t kParamPathMax = 260;

// Reads the file into the record (only the fields the layouts name or fix are written). 0, or:
// 10 missing path or record, or a path longer than 260 characters; 20 not opened; 30 read error;
// 35 the file ends where a further line is needed; 40 a line lacks its values (or a bad mosaic
// letter, or short-layout offsets outside 0..1); 50 neither magic word; 60 a version other than
// 0.0, 1.0, 2.0; 70 a flaw count outside 0..128; 80 more than 72 sectors. A line is cut at 111
// characters; the rest of it is skipped.
int ReadParamFile(const char* path, PMTRS_STX* record);

// Writes a new full-layout file of version 0.0 for a camera of that serial number and frame
// size. False when it could not be written (the old file is then unchanged).
bool WriteDefaultParamFile(const char* path, const char* serial, int width, int height);

// Writes the record in the full layout with the head section. A text field goes up to its first
// byte outside space..tilde, an empty one as "***"; a short-layout record (2.0) is written as 0.0,
// or as 1.0 with its sectors when they are not the 36 neutral ones. 0, 10 for a missing record or
// path or a path longer than 260 characters, 20 when the file could not be written.
int WriteParamFile(const PMTRS_STX* record, const char* path);

// Checks the record against a camera type and sets its siCameraMono. 0, or the first failing
// check: 10 unknown type, 20 geometry, 30 version, 40 colour pattern, 50 dark level, 60 and 70 the
// matrices, 80 white point, 90 gamma, 100 tone table, 110 flaw count, 120 flaw type, 130 flaw
// bounds, 140 sector count, 150 sectors.
int ValidateParams(int typeCode, PMTRS_STX* record);

// The texts the two writers write (exposed for tests and tools).
std::string FormatDefaultParamFile(const std::string& serial, int width, int height);
std::string FormatParamFile(const PMTRS_STX& record);
