#pragma once
// The serial shutter's stored program and the speed and f-number tables.
//
// The shutter stores 256 bytes in 16 blocks of 16: the shutter's name, serial number and
// aperture range, the lens's f-number range, name, serial number and focal length, and the magic
// "ZPAS" in bytes 240-243. On the wire each byte travels as two hexadecimal digits, byte k at
// characters 2k and 2k + 1 of a reply's data. A text ends at its first 0xFF byte.
//
// Everything here is pure: no port, no application object. Any thread may call.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/string.h>

#include "engine/devices/LXShutterBlocks.h"

struct lxStatePrefs;

// ---- Speed table and f-number list --------------------------------------------------------

constexpr int kLXSpeedSteps = 14;
// Milliseconds of each step: 16 (1/60 s) ... 60000 (1 min), and 60000 for "Bulb".
extern const std::int32_t kLXSpeedMs[kLXSpeedSteps];
// Labels right-aligned in four characters, zero-terminated in 6-byte slots.
extern const char kLXSpeedLabels[kLXSpeedSteps][6];

constexpr int kLXFNumberCount = 121;
// The f-number texts: ten entries per stop from f/1 ("1.0") to f/64 ("64"); index 50 is "5.6",
// index 110 is "45".
wxString LXFNumberText(int index);

// Milliseconds of a speed code (tenths of a step): step s = code / 10 (at most 12), fraction f =
// code mod 10, ms[s] + f * (ms[s + 1] - ms[s]) / 10 in integer arithmetic, at least 16.
std::uint32_t LXSpeedCodeMs(const std::int32_t (&speedMs)[kLXSpeedSteps], std::uint32_t code);

// ---- The stored program (its blocks: devices/LXShutterBlocks.h) -----------------------------

// Decodes n program bytes starting at byte k of a reply's data. The text ends at the first 0xFF
// byte, at a zero byte, at a pair that is not hexadecimal, and at the end of the data (never read
// past). Bytes of 0x80 or more are Windows-1252 characters, or blanks with highAsBlank.
wxString LXDecodeProgramText(const std::string& data, std::size_t k, std::size_t n, bool highAsBlank = false);

// The numbers a decoded text holds, read as the C library reads them (leading digits; 0 when
// there are none): hexadecimal, decimal whole and decimal.
long LXProgramHexNumber(const wxString& text);
long LXProgramDecimalNumber(const wxString& text);
double LXProgramValue(const wxString& text);

// ---- The shutter and lens block of the preferences ----------------------------------------

// The reset of the block: empties the six texts, zeroes the f-numbers, focal length and iris
// range, sets the f-number indices to 50 (f/5.6) and 110 (f/45), keeps the speed code in 10..120,
// derives the shutter time in ms from it and the aperture of the capture position, and sets the
// lens-information flag to 1.
void LXResetShutterFields(lxStatePrefs& prefs);
