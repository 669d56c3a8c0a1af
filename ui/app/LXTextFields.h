#pragma once
// Readers that take a number or a counter out of a dialog's text field and correct the field in
// place. GUI thread only. Writing a value back raises the control's text-changed event; callers
// that read from their own text-changed handler guard against it.

#include <cstdint>

class wxTextCtrl;

// A double in [min, max]; a text that is not one whole number gives min. When the value was
// replaced or clamped it is written back with format (for example "%.2f").
double GetTextDouble(wxTextCtrl* control, double min, double max, const char* format);

// The leading integer, in [min, max]; a trailing non-digit is removed from the field first.
int GetTextInt(wxTextCtrl* control, int min, int max);

// The leading integer clamped into [min, max], written back when it was clamped.
int GetTextIntClamped(wxTextCtrl* control, int min, int max);

// Number mode: number = GetTextInt with min 1 and max 99, 999, 9999 or 99999 for 2 to 5 digits
// (9 otherwise; the largest value kept in the 16-bit counter is 32767). Letter mode: the first
// character clamped to a letter (letter 0 for an empty field or a leading blank). Returns 0.
int GetTextCounter(wxTextCtrl* control, bool letterMode, std::int16_t digitCount, char& letter,
                   std::int16_t& number);
