#pragma once
// The one reader of the whole number a text begins with. Its users differ only in what may stand
// before the digits (which blanks, a sign) and how many digits they take; each limits the number
// to its own range. Only ASCII blanks, signs and digits count, so UTF-8 text reads as its
// characters do.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <wx/string.h>

struct LXLeadingIntegerRules {
    std::string_view blanks = " \t\n\v\f\r";  // skipped before the number (strtol's white space)
    bool sign = true;                        // a '+' or '-' may stand before the digits
    std::size_t maxDigits = SIZE_MAX;        // digits after these are left unread
};

struct LXLeadingIntegerRead {
    bool found = false;  // at least one digit was read
    bool negative = false;
    std::uint64_t magnitude = 0;  // of the digits read; UINT64_MAX for a larger number
    std::size_t end = 0;         // the position after the last digit read

    // The signed number limited to [low, high] (strtol's limits are INT64_MIN and INT64_MAX).
    std::int64_t Clamped(std::int64_t low, std::int64_t high) const;
};

LXLeadingIntegerRead LXReadLeadingInteger(std::string_view text, const LXLeadingIntegerRules& rules = {});

// The whole number at the start of a text as strtol reads it (leading white space, a sign,
// decimal digits), limited to [low, high]; false, and value unchanged, when the text does not
// begin with one.
bool LXLeadingInteger(const wxString& text, long& value, long low = LONG_MIN, long high = LONG_MAX);
