/*
 * Reads a number in two stages: LXReadLeadingInteger gathers the sign and the magnitude separately
 * in one pass over the bytes, and Clamped joins them into a signed value within the caller's
 * range. LXLeadingInteger does both for a wxString.
 */
#include "ground/platform/LXLeadingInteger.h"

#include <algorithm>
#include <string>

std::int64_t LXLeadingIntegerRead::Clamped(std::int64_t low, std::int64_t high) const
{
    constexpr std::uint64_t kNegativeLimit = std::uint64_t{1} << 63;  // -INT64_MIN
    std::int64_t v = 0;
    // A magnitude of 2^63 does not fit a positive int64, so it becomes INT64_MIN directly instead
    // of being negated.
    if (negative)
        v = magnitude >= kNegativeLimit ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    else
        v = magnitude > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX
                                                              : static_cast<std::int64_t>(magnitude);
    return std::clamp(v, low, high);
}

LXLeadingIntegerRead LXReadLeadingInteger(std::string_view text, const LXLeadingIntegerRules& rules)
{
    LXLeadingIntegerRead read;
    std::size_t i = 0;
    while (i < text.size() && rules.blanks.find(text[i]) != std::string_view::npos)
        ++i;
    if (rules.sign && i < text.size() && (text[i] == '+' || text[i] == '-')) {
        read.negative = text[i] == '-';
        ++i;
    }
    const std::size_t first = i;
    for (; i < text.size() && i - first < rules.maxDigits && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        // Tested before multiplying, so nothing wraps: after 1844674407370955161 a 5 still fits
        // and a 6 gives UINT64_MAX, which further digits leave unchanged.
        read.magnitude =
            read.magnitude > (UINT64_MAX - digit) / 10 ? UINT64_MAX : read.magnitude * 10 + digit;
    }
    // A sign alone is no number.
    read.found = i > first;
    read.end = i;
    return read;
}

bool LXLeadingInteger(const wxString& text, long& value, long low, long high)
{
    const std::string bytes = text.utf8_string();
    const LXLeadingIntegerRead read = LXReadLeadingInteger(bytes);
    if (!read.found)
        return false;
    value = static_cast<long>(read.Clamped(low, high));
    return true;
}
