/*
 * Turns second counts into local calendar fields and from those into fixed-width texts, next to a
 * few small tag and message formatters. Date formatting passes through LXToLocalTime, whose static
 * mutex is the one piece of shared state here. DateStamp checks its result; the other formatters
 * print the zero-initialised fields when conversion fails.
 */
#include "ground/records/LXDates.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "ground/platform/LXClock.h"

bool LXToLocalTime(std::int64_t seconds, LXLocalTime& out)
{
    if (seconds < 0)
        return false;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    {
        // The zone is read afresh each time (TZ may change), and tzset is not safe to run from
        // two threads at once (the saving thread and the GUI thread both stamp times).
        static std::mutex zoneLock;
        // The lock spans both calls, so no other caller here can reload the zone between tzset and
        // the conversion. localtime_r alone need not reread TZ.
        std::lock_guard<std::mutex> lock(zoneLock);
        ::tzset();
        if (!::localtime_r(&t, &tm))
            return false;
    }
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    return true;
}

std::uint32_t GetTimeStamp()
{
    return static_cast<std::uint32_t>(LXNowSeconds());
}

wxString DateStamp()
{
    LXLocalTime lt;
    if (!LXToLocalTime(LXNowSeconds(), lt))
        return "00000000";
    return wxString::Format("%04d%02d%02d", lt.year, lt.month, lt.day);
}

void FormatExifDateTime(std::uint32_t time, char* out)
{
    LXLocalTime lt;
    LXToLocalTime(time, lt);
    char text[64];
    // The modulo caps the year at four digits, which keeps the text at the 19 characters copied
    // below.
    std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", lt.year % 10000, lt.month,
                  lt.day, lt.hour, lt.minute, lt.second);
    std::memcpy(out, text, 19);
    out[19] = '\0';
}

void DateTimeTags(std::uint32_t time, wxString& out)
{
    LXLocalTime lt;
    // If conversion fails, lt keeps its zeros and the tag reads "D00000000-T000000".
    LXToLocalTime(time == 0 ? LXNowSeconds() : time, lt);
    out = wxString::Format("D%02d%02d%04d-T%02d%02d%02d", lt.day, lt.month, lt.year, lt.hour,
                           lt.minute, lt.second);
}

void DateTimeTagsYmd(std::uint32_t time, wxString& out)
{
    LXLocalTime lt;
    LXToLocalTime(time == 0 ? LXNowSeconds() : time, lt);
    out = wxString::Format("D%04d%02d%02d-T%02d%02d%02d", lt.year, lt.month, lt.day, lt.hour,
                           lt.minute, lt.second);
}

bool ElapsedShown(std::uint32_t start, std::uint32_t end)
{
    // Widening before subtracting keeps the sign: start 100 and end 40 give -60, where unsigned
    // arithmetic would wrap to a huge value.
    const long long elapsed = static_cast<long long>(end) - static_cast<long long>(start);
    return elapsed >= 0 && elapsed <= 5940;
}

wxString FormatElapsed(std::uint32_t start, std::uint32_t end)
{
    long long elapsed = static_cast<long long>(end) - static_cast<long long>(start);
    if (!ElapsedShown(start, end))
        elapsed = 0;
    // The 5,940 s limit is 99 minutes, so minutes stay two digits: 125 s gives "02:05.0", 5,940 s
    // gives "99:00.0".
    return wxString::Format("%02d:%02d.0", static_cast<int>(elapsed / 60), static_cast<int>(elapsed % 60));
}

wxString FormatElapsedSince(std::uint32_t start)
{
    return FormatElapsed(start, GetTimeStamp());
}

bool AllFourEqual(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d)
{
    return a == b && b == c && c == d;
}

void FormatIndexListTag(int count, const std::int16_t* values, wxString& out)
{
    out = "W";
    // The position is printed, not the value: {5, 0, 7} gives "W-01-03", and a count of zero
    // leaves just "W".
    for (int i = 0; i < count; ++i)
        if (values[i] != 0)
            out += wxString::Format("-%02d", i + 1);
}

void CopyTwoChars(const wxString& codes, char* out)
{
    const std::string s = codes.ToStdString(wxConvUTF8);
    auto put = [out](char a, char b) {
        out[0] = a;
        out[1] = b;
        out[2] = '\0';
    };
    if (s.size() < 2) {
        put('0', '0');
        return;
    }
    const std::string first = s.substr(0, 2);
    // Compares each later pair with the first and stops at the first difference, so "MLMLMR" gives
    // "LR" and pairs after that are not examined. An odd last character is ignored.
    for (size_t i = 2; i + 1 < s.size(); i += 2) {
        const std::string pair = s.substr(i, 2);
        if (pair == first)
            continue;
        if ((first == "ML" && pair == "MR") || (first == "MR" && pair == "ML"))
            put('L', 'R');
        else
            out[2] = '\0';  // unchanged, but always a terminated code
        return;
    }
    put(first[0], first[1]);
}

void MemoryErrorText(double available, double required, wxString& out, const wxString& tail)
{
    out = "Not enough memory.\n\n";
    out += wxString::Format("Memory available: %16.8f\n", available);
    out += wxString::Format("Memory required:  %16.8f", required);
    out += "\n\n";
    out += tail;
}
