/*
 * Reads colour calibration and white-level text files, in which a line starts with a key and its
 * value follows, and writes the white-level kind. The readers open the file and ask FindKeyLine
 * for one key at a time; it rewinds first, so the keys may stand in any order. Level lines then
 * pass through ParseTypedList, which gets doubles from ParseNumberList, checks them against kTypes
 * and stores them with StoreTypedValue. Error code 1 marks a bad argument, 3 a file that cannot be
 * opened or read or whose content is refused, and 5 a line or file that is too long.
 */
#include "engine/develop/LXColorCalFiles.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "ground/platform/LXLeadingInteger.h"
#include "ground/platform/LXFileCloser.h"
#include "ground/platform/LXNarrowText.h"
#include "formats/processing/LXDarkFrameIO.h"

namespace {

constexpr std::size_t kMaxLine = 512;  // characters of a line, line feed included
// The longest path accepted, in bytes without the terminator; exactly 768 still passes BadPath.
constexpr std::size_t kCalPathMax = 768;
// Bounds the lines FindKeyLine reads in one search, so that a huge file without the key cannot
// hold it up.
constexpr unsigned kMaxReads = 10000;

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}


// The C library's number reading in the "C" locale, whatever locale the program runs in.
double ReadNumber(const char* start, const char** end)
{
    // Created once on first use and kept for the life of the process. With it "0.5" reads as a
    // half even where the program's locale uses a decimal comma.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* stop = nullptr;
    const double v = ::strtod_l(start, &stop, c);
    *end = stop;
    return v;
}

// Where a number starts at text[i]: a digit, a point before a digit, or a sign before either.
bool NumberStartsAt(const char* text)
{
    const char* p = text;
    if (*p == '-' || *p == '+')
        ++p;
    if (*p == '.')
        ++p;
    return IsDigit(*p);
}

struct TypeInfo {
    const char* name;
    std::size_t bytes;
    double smallest, largest;
    bool whole;
};

// The order matters: StoreTypedValue takes an index into this table as its type and switches on
// the numbers, so a row inserted or moved needs its cases changed too. The ranges are inclusive.
const TypeInfo kTypes[] = {
    {"unsigned", 4, 0, 4294967295.0, true},
    {"UInt8", 1, 0, 255, true},
    {"UInt16", 2, 0, 65535, true},
    {"UInt32", 4, 0, 4294967295.0, true},
    {"int", 4, -2147483648.0, 2147483647.0, true},
    {"SInt8", 1, -128, 127, true},
    {"SInt16", 2, -32768, 32767, true},
    {"SInt32", 4, -2147483648.0, 2147483647.0, true},
    {"float", 4, -3.4028234663852886e38, 3.4028234663852886e38, false},
    {"double", 8, -1.7976931348623157e308, 1.7976931348623157e308, false},
};

// Also guards the casts in StoreTypedValue, since converting a double outside the target's range
// is undefined. A NaN fails both comparisons, and an overflowing "1e999", which reads as infinity,
// exceeds even the limit for double.
bool ValidValue(const TypeInfo& type, double v)
{
    return v >= type.smallest && v <= type.largest && (!type.whole || std::trunc(v) == v);
}

// "band count:": one whole number 3..20, which may be followed by a remark after white space.
bool ReadBandCount(const char* value, unsigned& count)
{
    const LXLeadingIntegerRead read = LXReadLeadingInteger(value, {"", false});
    // The character after the number decides: "7" and "7 bands" pass, while "7.5" and "7bands" are
    // refused.
    if (!read.found || (value[read.end] != '\0' && !IsWhiteSpace(value[read.end])))
        return false;
    // Clamping before the cast keeps a huge number from wrapping into the valid range: 4294967303
    // cut to 32 bits would be 7, but clamped it is 1000 and refused.
    const auto n = static_cast<unsigned>(read.Clamped(0, 1000));
    count = n;
    return n >= 3 && n <= 20;
}

bool BadPath(const char* path)
{
    return !path || path[0] == '\0' || std::strlen(path) > kCalPathMax;
}

// One key of a reader: its line's value and 1-based line number.
struct KeyLine {
    // FindKeyLine may write up to kMaxLine characters and a terminator here.
    char value[kMaxLine + 1];
    unsigned line = 0;
};

// Finds the first line of key; a missing key is the format error of the file.
DeveloperError FindKey(std::FILE* f, const char* key, const char* path, KeyLine& out)
{
    int found = 0;
    unsigned index = 0;
    const DeveloperError rc = FindKeyLine(f, key, 0, &found, &index, out.value);
    if (rc.code != 0)
        return PropagateError(rc);
    if (!found)
        return MakeDeveloperError(3, fmt::format("Format error in {}", path));
    out.line = index + 1;
    return {};
}

DeveloperError DataError(const char* path, unsigned line)
{
    return MakeDeveloperError(3, fmt::format("Data error in {} at line {}", path, line));
}

// A level line: exactly band-count valid numbers first (more are ignored), into levels; for white
// levels each must lie in 1..65534.
DeveloperError ReadLevels(const KeyLine& k, unsigned bandCount, bool white, const char* path, double* levels)
{
    int allValid = 0;
    unsigned valid = 0;
    double smallest = 0, largest = 0;
    const DeveloperError rc =
        ParseTypedList(levels, bandCount, "double", k.value, &allValid, &valid, &smallest, &largest);
    if (rc.code != 0)
        return PropagateError(rc);
    // ParseTypedList reads no more than bandCount numbers, so a fourth number on a three-band line
    // is never looked at, while two numbers, or a bad one among the three, leave valid below 3.
    // The count is tested first because smallest and largest are not set when no number is valid.
    if (valid != bandCount || (white && (smallest < 1.0 || largest > 65534.0)))
        return DataError(path, k.line);
    return {};
}

}  // namespace

// Copies source without the white space at either end. The capacity leaves out the terminator, so
// dest needs capacity + 1 bytes. Text that is too long is refused, not cut, and text of white
// space alone gives an empty string.
DeveloperError CopyTrimmed(char* dest, std::size_t capacity, const char* source)
{
    if (!dest || !source)
        return MakeDeveloperError(1);
    while (IsWhiteSpace(*source))
        ++source;
    std::size_t n = std::strlen(source);
    while (n > 0 && IsWhiteSpace(source[n - 1]))
        --n;
    if (n > capacity)
        return MakeDeveloperError(1);
    // memmove, unlike memcpy, allows source to lie within dest, so a buffer can be trimmed in
    // place.
    std::memmove(dest, source, n);
    dest[n] = '\0';
    return {};
}

// Finds the line that begins with key, after any leading white space, and puts the trimmed rest of
// it in value, which must hold 513 bytes. Case counts. Both match and lineIndex start at 0: match
// 1 asks for the second such line. A key that is not there is no error in itself; callers must
// test found as well as the code.
DeveloperError FindKeyLine(std::FILE* file, const char* key, unsigned match, int* found,
                           unsigned* lineIndex, char* value)
{
    if (!file || !key || !found || !lineIndex || !value)
        return MakeDeveloperError(1);
    const std::size_t keyLength = std::strlen(key);
    if (keyLength == 0 || keyLength > kMaxLine)
        return MakeDeveloperError(1);
    char trimmedKey[kMaxLine + 1];
    if (const DeveloperError rc = CopyTrimmed(trimmedKey, kMaxLine, key); rc.code != 0)
        return rc;
    const std::size_t n = std::strlen(trimmedKey);
    *found = 0;
    *lineIndex = 0;
    value[0] = '\0';
    std::rewind(file);
    unsigned matches = 0;
    char line[kMaxLine + 1];
    for (unsigned reads = 1; reads <= kMaxReads; ++reads) {
        // One line, line feed included; a longer one is refused before its end is read.
        std::size_t length = 0;
        int c = EOF;
        // Reads up to 513 characters but stores at most 512. The extra one only raises length past
        // kMaxLine, which tells a line that is too long from one that just fits; 511 characters
        // and a line feed still pass.
        while (length <= kMaxLine && (c = std::getc(file)) != EOF) {
            if (length < kMaxLine)
                line[length] = static_cast<char>(c);
            ++length;
            if (c == '\n')
                break;
        }
        // getc returns EOF for a read error as well as for the end of the file, so the error is
        // ruled out before EOF is taken as the end.
        if (std::ferror(file))
            return MakeDeveloperError(3);
        if (length > kMaxLine)
            return MakeDeveloperError(5);
        // Only an empty read means the end: a last line without a line feed also stops at EOF, but
        // with length above 0, and is still searched.
        if (length == 0 && c == EOF)
            return MakeDeveloperError(reads == kMaxReads ? 5 : 0);
        line[length] = '\0';
        const char* text = line;
        while (IsWhiteSpace(*text))
            ++text;
        if (std::strncmp(text, trimmedKey, n) == 0) {
            if (matches == match) {
                if (const DeveloperError rc = CopyTrimmed(value, kMaxLine, text + n); rc.code != 0)
                    return rc;
                *found = 1;
                return MakeDeveloperError(reads == kMaxReads ? 5 : 0);
            }
            ++matches;
        }
        ++*lineIndex;
    }
    *lineIndex = 0;
    return {};
}

// Collects up to maxCount numbers from free text, skipping whatever lies between them. No
// separator is needed: "a1-2" gives 1 and -2. Text without numbers succeeds with converted at 0.
DeveloperError ParseNumberList(const char* text, unsigned maxCount, double* numbers, unsigned* converted)
{
    if (!numbers || maxCount == 0 || !text || !converted)
        return MakeDeveloperError(1);
    *converted = 0;
    if (text[0] == '\0')
        return {};
    if (std::strlen(text) > kMaxLine)
        return MakeDeveloperError(1);
    const char* p = text;
    while (*converted < maxCount) {
        while (*p != '\0' && !NumberStartsAt(p))
            ++p;
        if (*p == '\0')
            break;
        const char* end = p;
        numbers[(*converted)++] = ReadNumber(p, &end);
        // Reading goes on where the number ended, so "1E5" is one number and ".5" a half.
        p = end > p ? end : p + 1;
    }
    return {};
}

// Writes value at destination in the form of row type of kTypes. A value the type cannot hold
// exactly as a whole number, or that is out of range, is refused and nothing is written. The bytes
// go through memcpy, so destination need not be aligned.
DeveloperError StoreTypedValue(void* destination, unsigned type, double value)
{
    if (!destination || type >= std::size(kTypes) || !ValidValue(kTypes[type], value))
        return MakeDeveloperError(1);
    switch (type) {
    case 0:
    case 3: {
        const auto v = static_cast<std::uint32_t>(value);
        std::memcpy(destination, &v, sizeof v);
        break;
    }
    case 4:
    case 7: {
        const auto v = static_cast<std::int32_t>(value);
        std::memcpy(destination, &v, sizeof v);
        break;
    }
    case 2:
    case 6: {
        // A negative value goes through the signed type first, because casting a negative double
        // straight to an unsigned type is undefined; -1 becomes 0xFFFF.
        const auto v = type == 2 ? static_cast<std::uint16_t>(value)
                                 : static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
        std::memcpy(destination, &v, sizeof v);
        break;
    }
    case 1:
    case 5: {
        const auto v = type == 1 ? static_cast<std::uint8_t>(value)
                                 : static_cast<std::uint8_t>(static_cast<std::int8_t>(value));
        std::memcpy(destination, &v, sizeof v);
        break;
    }
    case 8: {
        const auto v = static_cast<float>(value);
        std::memcpy(destination, &v, sizeof v);
        break;
    }
    default:
        std::memcpy(destination, &value, sizeof value);
        break;
    }
    return {};
}

// Parses text into an array of the named type. The results smallest and largest are stored in that
// type too, so each needs its size, not that of a double. With no valid number the call still
// succeeds but leaves buffer, smallest and largest untouched, so callers must check validCount.
DeveloperError ParseTypedList(void* buffer, unsigned count, const char* typeName, const char* text,
                              int* allValid, unsigned* validCount, void* smallest, void* largest)
{
    if (!buffer || !smallest || !largest || !text || !allValid || !validCount || count == 0 || !typeName)
        return MakeDeveloperError(1);
    if (std::strlen(text) > kMaxLine)
        return MakeDeveloperError(1);
    unsigned type = 0;
    while (type < std::size(kTypes) && std::strcmp(typeName, kTypes[type].name) != 0)
        ++type;
    if (type == std::size(kTypes))
        return MakeDeveloperError(1);
    *allValid = 1;
    *validCount = 0;
    if (text[0] == '\0')
        return {};
    // A line of 512 characters holds at most 256 numbers.
    std::vector<double> values(std::min(count, 257u));
    unsigned read = 0;
    if (const DeveloperError rc = ParseNumberList(text, static_cast<unsigned>(values.size()), values.data(), &read);
        rc.code != 0)
        return PropagateError(rc);
    const TypeInfo& t = kTypes[type];
    unsigned valid = 0;
    // Stops at the first value that does not fit and drops those after it. For UInt8, "10 20 300
    // 40" gives two valid values, 10 and 20, and allValid 0.
    while (valid < read && ValidValue(t, values[valid]))
        ++valid;
    *validCount = valid;
    *allValid = valid == read ? 1 : 0;
    if (valid == 0)
        return {};
    const auto [lo, hi] = std::minmax_element(values.begin(), values.begin() + valid);
    for (const auto& [dest, v] : {std::pair{smallest, *lo}, std::pair{largest, *hi}})
        if (const DeveloperError rc = StoreTypedValue(dest, type, v); rc.code != 0)
            return PropagateError(rc);
    auto* out = static_cast<unsigned char*>(buffer);
    for (unsigned i = 0; i < valid; ++i)
        if (const DeveloperError rc = StoreTypedValue(out + i * t.bytes, type, values[i]); rc.code != 0)
            return PropagateError(rc);
    return {};
}

// Fills data from a calibration file in which every key asked for must be present. Fields are set
// as their lines are accepted, so after an error data may be partly changed and should not be
// used.
DeveloperError ReadColorCalibration(ColorCalibrationData* data, const char* path)
{
    if (!data || BadPath(path))
        return MakeDeveloperError(1);
    std::unique_ptr<std::FILE, LXFileCloser> f(std::fopen(path, "r"));
    if (!f)
        return MakeDeveloperError(3, fmt::format("Unable to open {}", path));
    KeyLine k;
    DeveloperError rc;
    if ((rc = FindKey(f.get(), "COLOR-CALIBRATION DATA", path, k)).code != 0)
        return rc;
    char* notes[2] = {data->note1, data->note2};
    const char* noteKeys[2] = {"note, line 1:", "note, line 2:"};
    for (int i = 0; i < 2; ++i) {
        if ((rc = FindKey(f.get(), noteKeys[i], path, k)).code != 0)
            return rc;
        if (std::strlen(k.value) > 256)
            return DataError(path, k.line);
        // Clears the whole 257-byte field, so nothing of a longer earlier note remains behind the
        // new one.
        std::memset(notes[i], 0, 257);
        std::strcpy(notes[i], k.value);
    }
    if ((rc = FindKey(f.get(), "illuminant:", path, k)).code != 0)
        return rc;
    // Only the first three characters count, so a remark may follow the name.
    if (std::strncmp(k.value, "D50", 3) == 0)
        data->illuminant = 0;
    else if (std::strncmp(k.value, "D65", 3) == 0)
        data->illuminant = 1;
    else
        return DataError(path, k.line);
    if ((rc = FindKey(f.get(), "band count:", path, k)).code != 0)
        return rc;
    unsigned bands = 0;
    if (!ReadBandCount(k.value, bands))
        return DataError(path, k.line);
    data->bandCount = static_cast<std::int32_t>(bands);

    // Held here until their sums have been checked; the white levels go straight into data.
    double levels[3][20] = {};
    const char* levelKeys[3] = {"norm. levels to X:", "norm. levels to Y:", "norm. levels to Z:"};
    unsigned zLine = 0;
    for (int i = 0; i < 3; ++i) {
        if ((rc = FindKey(f.get(), levelKeys[i], path, k)).code != 0)
            return rc;
        if ((rc = ReadLevels(k, bands, false, path, levels[i])).code != 0)
            return rc;
        // Remembered because k moves on to the white levels line before the sums are checked, and
        // a bad sum is reported at the Z line.
        zLine = k.line;
    }
    if ((rc = FindKey(f.get(), "white levels:", path, k)).code != 0)
        return rc;
    if ((rc = ReadLevels(k, bands, true, path, data->whiteLevels)).code != 0)
        return rc;
    // The sums are the X, Y and Z of a perfect white.
    double largestSum = 0;
    for (const auto& list : levels) {
        double sum = 0;
        for (unsigned b = 0; b < bands; ++b)
            sum += list[b];
        largestSum = std::max(largestSum, sum);
    }
    // Levels must be scaled so that white comes out near 1. Sums of 0.96, 1.00 and 0.82 pass with
    // a largest of 1.00; the same levels scaled to 100 are refused.
    if (!(largestSum >= 0.5 && largestSum <= 1.5))
        return DataError(path, zLine);
    std::copy(levels[0], levels[0] + bands, data->normLevelsX);
    std::copy(levels[1], levels[1] + bands, data->normLevelsY);
    std::copy(levels[2], levels[2] + bands, data->normLevelsZ);
    return {};
}

// Both keys are optional: a missing one leaves the default of ColorCalibrationBack. A key that is
// present must have a usable value, so an empty "back:" is a data error.
DeveloperError ReadCalibrationBack(ColorCalibrationBack* out, const char* path)
{
    if (!out || BadPath(path))
        return MakeDeveloperError(1);
    *out = ColorCalibrationBack{};
    std::unique_ptr<std::FILE, LXFileCloser> f(std::fopen(path, "r"));
    if (!f)
        return MakeDeveloperError(3, fmt::format("Unable to open {}", path));
    KeyLine k;
    int found = 0;
    unsigned index = 0;
    if (const DeveloperError rc = FindKeyLine(f.get(), "back:", 0, &found, &index, k.value); rc.code != 0)
        return PropagateError(rc);
    if (found) {
        if (k.value[0] == '\0' || std::strlen(k.value) > 256)
            return DataError(path, index + 1);
        std::strcpy(out->back, k.value);
    }
    if (const DeveloperError rc = FindKeyLine(f.get(), "binning:", 0, &found, &index, k.value); rc.code != 0)
        return PropagateError(rc);
    if (found) {
        char* end = nullptr;
        const long binning = std::strtol(k.value, &end, 10);
        // The value is already trimmed, so the number must reach its end: "2" passes, "2x2" and an
        // empty value do not.
        if (end == k.value || *end != '\0' || binning < 1 || binning > 16)
            return DataError(path, index + 1);
        out->binning = static_cast<int>(binning);
    }
    return {};
}

DeveloperError ReadWhiteLevels(unsigned* bandCount, double* levels, const char* path)
{
    // Zeroed before the other arguments are checked, so a caller sees 0 bands after any failure up
    // to the band count line.
    if (bandCount)
        *bandCount = 0;
    if (!bandCount || !levels || BadPath(path))
        return MakeDeveloperError(1);
    std::unique_ptr<std::FILE, LXFileCloser> f(std::fopen(path, "r"));
    if (!f)
        return MakeDeveloperError(3, fmt::format("Unable to open {}", path));
    KeyLine k;
    DeveloperError rc;
    if ((rc = FindKey(f.get(), "WHITE-SET DATA", path, k)).code != 0)
        return rc;
    if ((rc = FindKey(f.get(), "band count:", path, k)).code != 0)
        return rc;
    unsigned bands = 0;
    if (!ReadBandCount(k.value, bands))
        return DataError(path, k.line);
    *bandCount = bands;
    if ((rc = FindKey(f.get(), "white levels:", path, k)).code != 0)
        return rc;
    // Writes up to bandCount doubles, so levels needs room for 20, the most a file may declare.
    return ReadLevels(k, bands, true, path, levels);
}

// Writes a file that ReadWhiteLevels accepts and returns 0, 1 for bad arguments or 3 when writing
// fails. Levels are rounded to three decimals, so they read back to within 0.0005.
int WriteWhiteLevels(const char* path, unsigned n, const double* levels)
{
    // Only what the reader takes back is written.
    if (BadPath(path) || n < 3 || n > 20 || !levels ||
        !std::all_of(levels, levels + n, [](double v) { return v >= 1.0 && v <= 65534.0; }))
        return 1;
    std::string text = fmt::format("WHITE-SET DATA \n    band count: {} \n  white levels: ", n);
    // Each level takes ten characters, as 65534.000 fills the width of nine; twenty of them stay
    // well within the reader's 512-character line.
    for (unsigned i = 0; i < n; ++i)
        text += fmt::format("{:9.3f} ", levels[i]);
    text += "\n";
    LXReplacementFile out(LXDecodeNarrow(path, std::strlen(path)));
    if (!out.File())
        return 3;
    // Success needs both a complete write and a Commit that returns true; Commit is not called
    // after a short write.
    if (std::fwrite(text.data(), 1, text.size(), out.File()) != text.size() || !out.Commit())
        return 3;
    return 0;
}
