/*
 * Turns the shutter's stored hexadecimal text and the numeric setting codes into names, f-numbers
 * and times. Aperture indexes and speed codes both count in tenths: the tens select a table entry
 * and the last digit moves towards the next one. The reset at the end relies on both conversions
 * to derive the time and aperture that belong to the codes it keeps.
 */
#include "engine/devices/LXShutterProgram.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/app/LXPrefsBlocks.h"
#include "ground/platform/LXNarrowText.h"

// The repeated 60000 gives entry 12 a neighbour to interpolate to, so codes from 120 up yield
// 60000.
const std::int32_t kLXSpeedMs[kLXSpeedSteps] = {16,   33,   66,   125,   250,   500,   1000,
                                                2000, 4000, 8000, 16000, 32000, 60000, 60000};

const char kLXSpeedLabels[kLXSpeedSteps][6] = {"1/60", "1/30", "1/15", " 1/8", " 1/4", " 1/2", "   1",
                                               "   2", "   4", "   8", "  16", "  32", "1min", "Bulb"};

namespace {

// The full stops f/1 ... f/64; the nine entries between two of them divide their difference
// into ten equal steps.
constexpr double kFullStops[13] = {1, 1.4, 2, 2.8, 4, 5.6, 8, 11, 16, 22, 32, 45, 64};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

// Index 35 is stop 3 and step 5: 2.8 + (4 - 2.8) * 5 / 10 = 3.4. An index out of range gives an
// empty text, which LXProgramValue reads as 0.
wxString LXFNumberText(int index)
{
    if (index < 0 || index >= kLXFNumberCount)
        return wxString();
    // The trimming below would shorten this one to "1".
    if (index == 0)
        return "1.0";
    const int stop = index / 10;
    const int step = index % 10;
    // The last stop has no next entry to interpolate to.
    const double value = stop >= 12 ? kFullStops[12]
                                    : kFullStops[stop] + (kFullStops[stop + 1] - kFullStops[stop]) * step / 10.0;
    // Written with the fewest decimals it needs (at most two).
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::size_t len = std::strlen(text);
    // The point stops this loop, so "45.00" becomes "45." and then "45".
    while (len > 0 && text[len - 1] == '0')
        text[--len] = '\0';
    if (len > 0 && text[len - 1] == '.')
        text[--len] = '\0';
    return wxString::FromAscii(text);
}

// Code 35 lies halfway between 125 and 250 ms: 125 + 5 * 125 / 10 = 187, rounded down. The step is
// capped at 12 because step + 1 is read too, and the result is at least 16 ms.
std::uint32_t LXSpeedCodeMs(const std::int32_t (&speedMs)[kLXSpeedSteps], std::uint32_t code)
{
    std::uint32_t step = code / 10;
    if (step > 12)
        step = 12;
    const std::int64_t fraction = code % 10;
    const std::int64_t base = speedMs[step];
    const std::int64_t ms = base + fraction * (speedMs[step + 1] - base) / 10;
    return ms < 16 ? 16u : static_cast<std::uint32_t>(ms);
}

// k and n count bytes, each two characters of data. The text ends early at 0xFF, at 0, at a
// character that is no hexadecimal digit or where data ends: "5A504153FF" gives "ZPAS".
wxString LXDecodeProgramText(const std::string& data, std::size_t k, std::size_t n, bool highAsBlank)
{
    wxString text;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = 2 * (k + i);
        if (at + 1 >= data.size())
            break;
        const int hi = HexDigit(data[at]);
        const int lo = HexDigit(data[at + 1]);
        if (hi < 0 || lo < 0)
            break;
        const int byte = hi * 16 + lo;
        if (byte == 0xFF || byte == 0)
            break;
        if (byte >= 0x80) {
            const char c = static_cast<char>(byte);
            text += highAsBlank ? wxString(" ") : LXDecodeNarrow(&c, 1);
        } else {
            text += static_cast<wxUniChar>(byte);
        }
    }
    return text;
}

long LXProgramHexNumber(const wxString& text)
{
    return std::strtol(text.utf8_string().c_str(), nullptr, 16);
}

// The fixed base 10 keeps leading zeros from meaning octal: "00060000" is 60000.
long LXProgramDecimalNumber(const wxString& text)
{
    return std::strtol(text.utf8_string().c_str(), nullptr, 10);
}

// Reading stops at the first character that does not fit, so "120 mm" gives 120 and a text without
// a number gives 0.
double LXProgramValue(const wxString& text)
{
    // The texts are ASCII digits and a point; reading them must not follow the C locale.
    const std::string s = text.utf8_string();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    double value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        value = value * 10 + (s[i++] - '0');
    if (i < s.size() && s[i] == '.') {
        double scale = 0.1;
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10)
            value += (s[i] - '0') * scale;
    }
    return negative ? -value : value;
}

// The speed and aperture codes survive the reset, the speed code within limits; everything
// describing the lens is emptied or set to a default.
void LXResetShutterFields(lxStatePrefs& s)
{
    std::memset(s.m_shutterName, 0, sizeof s.m_shutterName);
    std::memset(s.m_shutterSerial, 0, sizeof s.m_shutterSerial);
    std::memset(s.m_lensName, 0, sizeof s.m_lensName);
    std::memset(s.m_lensSerial, 0, sizeof s.m_lensSerial);
    std::memset(s.m_lensMinFText, 0, sizeof s.m_lensMinFText);
    std::memset(s.m_lensMaxFText, 0, sizeof s.m_lensMaxFText);
    s.m_lensMinF = 0;
    s.m_lensMaxF = 0;
    s.m_lensFocal = 0;
    s.m_irisMin = 0;
    s.m_irisMax = 0;
    // By LXFNumberText these stand for 5.6 and 45.
    s.m_lensMinFIndex = 50;
    s.m_lensMaxFIndex = 110;
    // The speed code is unsigned: a stored negative number counts as a large one.
    std::uint32_t code = static_cast<std::uint32_t>(s.m_speedCode);
    // Limits the code to 10 to 120, which is 33 ms to 60000 ms; a negative one ends at 120.
    code = code > 120 ? 120 : (code < 10 ? 10 : code);
    s.m_speedCode = static_cast<std::int32_t>(code);
    s.m_shutterTimeMs = static_cast<std::int32_t>(LXSpeedCodeMs(kLXSpeedMs, code));
    // The aperture code counts from the smallest f-number, so the index above must be set first:
    // code 10 gives index 60, f-number 8.
    s.m_apertureValue = LXProgramValue(LXFNumberText(s.m_lensMinFIndex + s.m_apertureCode));
    s.m_lensInfoFlag = 1;
}
