#pragma once
// The five text files in which N-shot data travels between days and machines: N-Shot (the
// channel rows of one panel), Lighting (one panel's colour, duration and power per shot),
// Exposure (speed and delay per shot), Filters (wheel positions per shot and the positions'
// names) and N-Light (one light mixture of a panel).
//
// Every file is a tag line and comma-separated data lines, written with CR LF and names as
// UTF-8. One line reader and one tokenizer serve all five readers:
// - a line is a run of bytes that are not control characters (bytes 128-255 are text); the
//   first control character ends it and the CRs and LFs after it are skipped, so empty lines do
//   not count; a last line without a break is read; a line longer than kNShotLineLimit bytes is
//   refused with its number;
// - a data line is split at every comma; empty fields count only when a non-empty field follows
//   them, a line of commas only gives one empty field, an empty line none.
// Data lines are numbered from 1, the tag line not counted. A reader fills a work record and
// never the caller's table; values are checked as the editor's cells check them: indices out
// of their range are refused with "Value out of range in line %d", durations, powers, speeds,
// delays and shares are limited, names are cut to their fields.
//
// No window and no application object here: the dialog runs the file choosers, the approval
// and the messages. The error texts are shown under "Error Message".

#include <cstdint>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "engine/nshot/NShotRecords.h"

// The longest line the readers take, in bytes.
constexpr std::size_t kNShotLineLimit = 255;

struct NShotTextLine {
    std::string text;
    bool tooLong = false;  // the line ran past kNShotLineLimit; text holds its first bytes
};

// Splits a file's bytes into lines; the tag line is lines[0].
std::vector<NShotTextLine> NShotSplitLines(const std::string& bytes);
// Reads a whole file; false when it cannot be read.
bool NShotReadFileBytes(const wxString& path, std::string& bytes);
// The fields of a data line.
std::vector<std::string> NShotTokenize(const std::string& line);
// A whole number as the C library's strtol reads it in base 10 (leading blanks, a sign, digits
// up to the first other character); no digits, or a number beyond 32 bits, gives 0.
long NShotFieldInteger(const std::string& field);
// A decimal number at the field's start (leading blanks and a sign allowed, any text after it
// ignored); false when the field does not start with one.
bool NShotFieldReal(const std::string& field, double& value);
// Leading and trailing blanks removed.
std::string NShotTrim(const std::string& text);
// Text of a file as its bytes, decoded as the records decode narrow text.
wxString NShotDecode(const std::string& bytes);

// "Incorrect number of parameters in line %d", "Value out of range in line %d", and the text
// for a line that is too long.
wxString NShotCountError(int line);
wxString NShotRangeError(int line);
wxString NShotLongLineError(int line);

// ---- The parts of a table the files carry ------------------------------------------------------

struct NShotLightingRows {
    std::int16_t colour[kNShotShots] = {};
    double duration[kNShotShots] = {};
    double power[kNShotShots] = {};
};
struct NShotExposureRows {
    double speed[kNShotShots] = {};
    double delay[kNShotShots] = {};
};
struct NShotFilterRows {
    std::int16_t position[kNShotShots][kNShotWheels] = {};
    wxString names[kNShotWheels][kNShotWheelSlots];
};
struct NShotNLightFile {
    wxString name;        // the entry's name, blanks removed
    wxString panelField;  // the panel named in the tag line, as written
    NChannelRow rows[kNShotChannels] = {};
    std::int32_t ratio[kNShotChannels] = {};
};

NShotLightingRows NShotLightingOf(const NShotTable& table, int panel);
void NShotApplyLighting(NShotTable& table, int panel, const NShotLightingRows& rows);
NShotExposureRows NShotExposureOf(const NShotTable& table);
void NShotApplyExposure(NShotTable& table, const NShotExposureRows& rows);
NShotFilterRows NShotFiltersOf(const NShotTable& table);
void NShotApplyFilters(NShotTable& table, const NShotFilterRows& rows);

// ---- Writers: the whole file's bytes -------------------------------------------------------------

std::string NShotFormatNShot(const wxString& tag, const wxString& panelName, const NChannelRow* rows);
std::string NShotFormatNLight(const wxString& tag, const NLightSet& entry, const wxString& panelName);
std::string NShotFormatLighting(const wxString& tag, const NShotLightingRows& rows);
std::string NShotFormatExposure(const wxString& tag, const NShotExposureRows& rows);
std::string NShotFormatFilters(const wxString& tag, const NShotFilterRows& rows);

// ---- Readers: false with the error text when the file is refused ---------------------------------

// 32 rows; the rows the file lacks are "none" in both names.
bool NShotParseNShot(const std::vector<NShotTextLine>& lines, NChannelRow* rows, wxString& error);
// Cyclic fill; colours are stored as read, 31 only for shots the file lacks.
bool NShotParseLighting(const std::vector<NShotTextLine>& lines, NShotLightingRows& out, wxString& error);
// Cyclic fill.
bool NShotParseExposure(const std::vector<NShotTextLine>& lines, NShotExposureRows& out, wxString& error);
// 20 position lines (fewer allowed), then up to four name lines.
bool NShotParseFilters(const std::vector<NShotTextLine>& lines, NShotFilterRows& out, wxString& error);
// The tag line's name and panel, then up to 32 rows. The '+' rule is the caller's.
bool NShotParseNLight(const std::vector<NShotTextLine>& lines, NShotNLightFile& out, wxString& error);

// The five kinds, in the order of the application's list of their folder names.
enum class NShotKind { NShot, Panels, Exposure, Filters, NLight };
constexpr int kNShotKindCount = 5;
// A kind's first-line tag from the application's list of tags (whose order differs: Lighting,
// Exposure, Filters, N-Light, N-Shot).
wxString NShotKindTag(const wxArrayString& tags, NShotKind kind);
// The kind whose folder name is `name` (compared without regard to case); false for none.
bool NShotKindOfName(const wxArrayString& folderNames, const wxString& name, NShotKind& kind);

// Percent as stored in NLightSet::ratio (percent x 10,000, rounded to the nearest unit).
std::int32_t NShotPercentToRatio(double percent);
