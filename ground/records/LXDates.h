#pragma once
// Date and time stamps for file and folder names, EXIF dates and the stopwatch, and small text
// helpers of the application core.
//
// Times are 32-bit counts of seconds since 1970 UTC, shown in local time (the time-zone setting
// is re-read before each conversion). Two-digit fields are zero-padded. Every helper returns its
// own string, so they may be called from any thread.

#include <cstdint>

#include <wx/string.h>

// Current time (low 32 bits of the seconds since 1970).
std::uint32_t GetTimeStamp();

// Today's date as eight digits, year, month, day ("20251209"); "00000000" when the clock reports
// a time before 1970.
wxString DateStamp();

// The EXIF date-time text "2025:12:09 14:30:05" (19 characters and a terminator; out holds at
// least 20 bytes).
void FormatExifDateTime(std::uint32_t time, char* out);

// Date and time tags; time 0 means now. Day first: "D09122025-T143005"; year first:
// "D20251209-T143005".
void DateTimeTags(std::uint32_t time, wxString& out);
void DateTimeTagsYmd(std::uint32_t time, wxString& out);

// Elapsed time "MM:SS.0" from start to end; a negative time or one above 5,940 s gives "00:00.0".
wxString FormatElapsed(std::uint32_t start, std::uint32_t end);
// Whether the time from start to end is one FormatElapsed shows (0 to 5,940 s).
bool ElapsedShown(std::uint32_t start, std::uint32_t end);
wxString FormatElapsedSince(std::uint32_t start);

struct LXheader;

// The fixed model name of the small-sensor camera (full frame below 850 x 850 pixels).
constexpr const char* kLXSmallSensorModel = "ZMicro";

// Gives a picture header its make and model from the full sensor size (header size times the
// binning of its parameter record): a known size gets make "Zephra"; the small-sensor camera also
// its model, no profiles and its corrections marked done; any other size make "Zephra" and, when
// the model is empty, model "Zephra". Headers of QHYCCD cameras and headers without a parameter
// record or sensor size are left alone.
void LXassignModel(LXheader& header);

// True when the four values are equal.
bool AllFourEqual(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d);

// "W" then "-NN" (1-based, two digits) for every nonzero value: entries 1, 3 and 12 give
// "W-01-03-12".
void FormatIndexListTag(int count, const std::int16_t* values, wxString& out);

// Reduces a text of two-character light codes to one code in out (3 bytes, always terminated):
// fewer than two characters "00"; all pairs equal: the first pair; "ML" against "MR": "LR"; any
// other difference leaves out as it was (it is made a terminated text when it was not one).
void CopyTwoChars(const wxString& codes, char* out);

// The out-of-memory message with the available and required amounts (in MiB) and a tail.
void MemoryErrorText(double available, double required, wxString& out, const wxString& tail);

// Local time broken down (the time-zone setting re-read first). False for a time before 1970.
struct LXLocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
bool LXToLocalTime(std::int64_t seconds, LXLocalTime& out);
