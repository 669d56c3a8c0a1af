// Reading and writing the N-shot text files: one line reader, one tokenizer, and for each of
// the five kinds its writer and its reader.

#include "engine/nshot/NShotTextFiles.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXLeadingInteger.h"

namespace {

// Spelled out because the writers build the file's exact bytes; a stream opened in text mode on
// Windows would turn it into CR CR LF.
constexpr const char* kLineEnd = "\r\n";

// Only the blank counts: a tab does not reach the fields, because NShotSplitLines ends a line at
// every control character.
bool IsSpaceChar(char c)
{
    return c == ' ';
}

std::string TextUtf8(const wxString& text)
{
    const wxScopedCharBuffer b = text.utf8_str();
    return std::string(b.data(), b.length());
}

// A name cut to fit a field of `size` bytes with its terminating zero.
wxString CutName(const std::string& bytes, std::size_t size)
{
    // The size counts bytes, not characters, so the cut is made in UTF-8: at most 31 bytes for a
    // channel name, 7 for a wheel name.
    return wxString::FromUTF8(LXToUtf8Cut(NShotDecode(bytes), size - 1));
}

// Both copies must agree: the N-Shot writer takes name, the N-Light writer altName.
void StoreRowName(NChannelRow& row, const wxString& name)
{
    LXStoreNarrow(row.name, name);
    LXStoreNarrow(row.altName, name);
}

// A byte index names one of a panel's four control bytes; a bit mask is off (0 or less) or
// one channel bit of that byte.
bool ChannelInRange(long byteIndex, std::int16_t bitMask)
{
    if (byteIndex < 0 || byteIndex > 3)
        return false;
    if (bitMask <= 0)
        return true;
    // A power of two shares no bit with the number below it: 8 & 7 is 0 and passes, 12 & 11 is 8
    // and is refused.
    return bitMask <= 128 && (bitMask & (bitMask - 1)) == 0;
}

double Limit(double v, double low, double high)
{
    return std::clamp(v, low, high);
}

// The callers' limits apply afterwards, so an unreadable exposure time ends up as 0.01, not 0.
double RealOrZero(const std::string& field)
{
    double v = 0;
    return NShotFieldReal(field, v) ? v : 0.0;
}

}  // namespace

// ---- Lines and fields ------------------------------------------------------------------------

std::vector<NShotTextLine> NShotSplitLines(const std::string& bytes)
{
    std::vector<NShotTextLine> lines;
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    // Blank lines between others vanish and take no line number: "A", two CR LF pairs and "B" give
    // two lines. A line break at the very start does give an empty first line, which then stands
    // as the tag line. A tab or other control character ends a line too, so "1", a tab and "2"
    // become two lines.
    while (i < n) {
        NShotTextLine line;
        std::size_t start = i;
        while (i < n) {
            // Without the cast, the bytes above 127 of UTF-8 text would be negative where char is
            // signed, and would end the line.
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c < 32 || c == 127)
                break;
            ++i;
        }
        const std::size_t length = i - start;
        line.tooLong = length > kNShotLineLimit;
        line.text = bytes.substr(start, std::min(length, kNShotLineLimit));
        if (i < n)
            ++i;  // the character that ended the line
        while (i < n && (bytes[i] == '\r' || bytes[i] == '\n'))
            ++i;
        lines.push_back(std::move(line));
    }
    return lines;
}

bool NShotReadFileBytes(const wxString& path, std::string& bytes)
{
    std::ifstream in(path.fn_str(), std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// There is no quoting, and blanks stay in the fields. An empty line has no fields. "a,,b,," gives
// "a", an empty field and "b": gaps in the middle count, empty ends do not, so a line that ends in
// a comma instead of its last value fails the readers' field count.
std::vector<std::string> NShotTokenize(const std::string& line)
{
    std::vector<std::string> fields;
    if (line.empty())
        return fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Empty fields at the end count for nothing; a line of commas only still gives one field.
    while (fields.size() > 1 && fields.back().empty())
        fields.pop_back();
    return fields;
}

// A field without a number gives 0, and so does a value beyond 32 bits such as 3000000000; a
// caller's range check cannot tell either from a real 0.
long NShotFieldInteger(const std::string& field)
{
    const LXLeadingIntegerRead read = LXReadLeadingInteger(field, {" "});
    if (!read.found || read.magnitude > (std::uint64_t{1} << 32))
        return 0;
    const std::int64_t v = read.Clamped(INT64_MIN, INT64_MAX);
    if (v < INT32_MIN || v > INT32_MAX)
        return 0;
    return static_cast<long>(v);
}

// Leaves value untouched on failure. Text after the number is ignored, so "1.5 s" reads as 1.5.
// The decimal mark is the point in every locale, because from_chars does not use the locale.
bool NShotFieldReal(const std::string& field, double& value)
{
    std::size_t i = 0;
    while (i < field.size() && IsSpaceChar(field[i]))
        ++i;
    // from_chars takes no plus sign, so one is skipped here; "+-5" keeps its plus and fails the
    // test below.
    if (i < field.size() && field[i] == '+' && i + 1 < field.size() && field[i + 1] != '-')
        ++i;
    const char* first = field.data() + i;
    const char* last = field.data() + field.size();
    // Only decimal notation: names such as "inf" or "nan" are no numbers here.
    if (first == last || !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '.' || *first == '-'))
        return false;
    double v = 0;
    const auto r = std::from_chars(first, last, v, std::chars_format::general);
    // Refuses "1e999", which overflows, and "-inf", which gets past the first-character test by
    // its minus sign.
    if (r.ec != std::errc() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Undoes the writers' padding: "ZL477RB" padded to ten characters comes back as seven. A field of
// blanks only becomes empty.
std::string NShotTrim(const std::string& text)
{
    std::size_t a = 0;
    std::size_t b = text.size();
    while (a < b && IsSpaceChar(text[a]))
        ++a;
    while (b > a && IsSpaceChar(text[b - 1]))
        --b;
    return text.substr(a, b - a);
}

wxString NShotDecode(const std::string& bytes)
{
    return LXDecodeNarrow(bytes.data(), bytes.size());
}

wxString NShotCountError(int line)
{
    return wxString::Format("Incorrect number of parameters in line %d", line);
}

wxString NShotRangeError(int line)
{
    return wxString::Format("Value out of range in line %d", line);
}

wxString NShotLongLineError(int line)
{
    return wxString::Format("Line %d is longer than %d characters", line, static_cast<int>(kNShotLineLimit));
}

wxString NShotKindTag(const wxArrayString& tags, NShotKind kind)
{
    // The tags are in another order than the kinds: kind value 0 uses tags[4], and values 1 to 4
    // use tags[0] to tags[3].
    static constexpr int kTagOfKind[kNShotKindCount] = {4, 0, 1, 2, 3};
    const int i = kTagOfKind[static_cast<int>(kind)];
    return i < static_cast<int>(tags.GetCount()) ? tags[i] : wxString();
}

bool NShotKindOfName(const wxArrayString& folderNames, const wxString& name, NShotKind& kind)
{
    // The folder names are in the order of the kind values, unlike the tags. The first match wins,
    // in any case of letters; without one, kind is left as it was.
    for (int k = 0; k < kNShotKindCount && k < static_cast<int>(folderNames.GetCount()); ++k)
        if (folderNames[k].IsSameAs(name, false)) {
            kind = static_cast<NShotKind>(k);
            return true;
        }
    return false;
}

std::int32_t NShotPercentToRatio(double percent)
{
    // Rounded, not truncated: many decimal percentages have no exact binary form, and a product
    // just below a whole number would lose one unit.
    return static_cast<std::int32_t>(std::lround(percent * 10000.0));
}

// ---- Parts of a table --------------------------------------------------------------------------

NShotLightingRows NShotLightingOf(const NShotTable& table, int panel)
{
    NShotLightingRows r;
    for (int s = 0; s < kNShotShots; ++s) {
        r.colour[s] = table.shotLight[s].colorSelect[panel];
        r.duration[s] = table.shotLight[s].duration[panel];
        r.power[s] = table.shotLight[s].power[panel];
    }
    return r;
}

void NShotApplyLighting(NShotTable& table, int panel, const NShotLightingRows& rows)
{
    for (int s = 0; s < kNShotShots; ++s) {
        table.shotLight[s].colorSelect[panel] = rows.colour[s];
        table.shotLight[s].duration[panel] = rows.duration[s];
        table.shotLight[s].power[panel] = rows.power[s];
    }
}

NShotExposureRows NShotExposureOf(const NShotTable& table)
{
    NShotExposureRows r;
    // Copied as bytes: the table is a packed record, whose doubles may lie off their alignment.
    static_assert(sizeof r.speed == sizeof table.speed && sizeof r.delay == sizeof table.delay);
    std::memcpy(r.speed, table.speed, sizeof r.speed);
    std::memcpy(r.delay, table.delay, sizeof r.delay);
    return r;
}

void NShotApplyExposure(NShotTable& table, const NShotExposureRows& rows)
{
    std::memcpy(table.speed, rows.speed, sizeof table.speed);
    std::memcpy(table.delay, rows.delay, sizeof table.delay);
}

NShotFilterRows NShotFiltersOf(const NShotTable& table)
{
    NShotFilterRows r;
    std::memcpy(r.position, table.wheelPosition, sizeof r.position);
    for (int w = 0; w < kNShotWheels; ++w)
        for (int i = 0; i < kNShotWheelSlots; ++i)
            r.names[w][i] = LXLoadNarrow(table.wheelPositionName[w][i]);
    return r;
}

void NShotApplyFilters(NShotTable& table, const NShotFilterRows& rows)
{
    std::memcpy(table.wheelPosition, rows.position, sizeof table.wheelPosition);
    for (int w = 0; w < kNShotWheels; ++w)
        for (int i = 0; i < kNShotWheelSlots; ++i)
            LXStoreNarrow(table.wheelPositionName[w][i], rows.names[w][i]);
}

// ---- Writers -----------------------------------------------------------------------------------

std::string NShotFormatNShot(const wxString& tag, const wxString& panelName, const NChannelRow* rows)
{
    std::string out = TextUtf8(tag) + "," + TextUtf8(panelName) + kLineEnd;
    for (int r = 0; r < kNShotChannels; ++r)
        out += fmt::format("{:<10}, {:2d}, {:3d}{}", TextUtf8(LXLoadNarrow(rows[r].name)), int(rows[r].byteIndex),
                           int(rows[r].bitMask), kLineEnd);
    return out;
}

std::string NShotFormatNLight(const wxString& tag, const NLightSet& entry, const wxString& panelName)
{
    std::string out = TextUtf8(tag) + "," + TextUtf8(LXLoadNarrow(entry.name)) + "," + TextUtf8(panelName) + kLineEnd;
    // The percentage keeps two decimals, so a ratio comes back in steps of 100: 290000 survives as
    // 29.00, but 123456 is written as 12.35 and read back as 123500.
    for (int r = 0; r < kNShotChannels; ++r)
        out += fmt::format("{:<9},{:2d},{:3d},{:6.2f}{}", TextUtf8(LXLoadNarrow(entry.row[r].altName)),
                           int(entry.row[r].byteIndex), int(entry.row[r].bitMask), entry.ratio[r] / 10000.0,
                           kLineEnd);
    return out;
}

std::string NShotFormatLighting(const wxString& tag, const NShotLightingRows& rows)
{
    std::string out = TextUtf8(tag) + kLineEnd;
    for (int s = 0; s < kNShotShots; ++s)
        out += fmt::format("{:3d}, {:6.2f}, {:6.2f}{}", int(rows.colour[s]), rows.duration[s], rows.power[s], kLineEnd);
    return out;
}

std::string NShotFormatExposure(const wxString& tag, const NShotExposureRows& rows)
{
    std::string out = TextUtf8(tag) + kLineEnd;
    // The reader raises a speed to at least 0.01, so 0.004, written as 0.00, comes back as 0.01.
    for (int s = 0; s < kNShotShots; ++s)
        out += fmt::format("{:6.2f}, {:6.2f}{}", rows.speed[s], rows.delay[s], kLineEnd);
    return out;
}

std::string NShotFormatFilters(const wxString& tag, const NShotFilterRows& rows)
{
    std::string out = TextUtf8(tag) + kLineEnd;
    for (int s = 0; s < kNShotShots; ++s)
        out += fmt::format("{:3d}, {:3d}, {:3d}, {:3d}{}", int(rows.position[s][0]), int(rows.position[s][1]),
                           int(rows.position[s][2]), int(rows.position[s][3]), kLineEnd);
    // Wheels count from 0 here but from 1 in the listing. An empty name is padded to seven blanks,
    // so even at the end of the line it still counts as a field when read back.
    for (int w = 0; w < kNShotWheels; ++w)
        out += fmt::format("{:3d},{:>7},{:>7},{:>7},{:>7}{}", w, TextUtf8(rows.names[w][0]), TextUtf8(rows.names[w][1]),
                           TextUtf8(rows.names[w][2]), TextUtf8(rows.names[w][3]), kLineEnd);
    return out;
}

// ---- Readers -----------------------------------------------------------------------------------

namespace {

// Walks the data lines (after the tag line) with their numbers from 1.
template <typename F>
bool ForDataLines(const std::vector<NShotTextLine>& lines, std::size_t maxLines, wxString& error, F&& each)
{
    // The tag line is passed over without being compared. Lines beyond maxLines are ignored, not
    // refused, and a file without data lines succeeds with no call to each, which leaves the
    // reader its starting values. The first failure stops the walk with error set.
    for (std::size_t i = 1; i < lines.size() && i <= maxLines; ++i) {
        const int number = static_cast<int>(i);
        if (lines[i].tooLong) {
            error = NShotLongLineError(number);
            return false;
        }
        if (!each(number, NShotTokenize(lines[i].text)))
            return false;
    }
    return true;
}

// The channel fields shared by the N-Shot and N-Light files: name, byte index, bit mask.
bool ReadChannel(const std::vector<std::string>& f, int number, NChannelRow& row, wxString& error)
{
    const long byteIndex = NShotFieldInteger(f[1]);
    // The cut to 16 bits keeps a negative mask negative, so -1 still means off; 65535 becomes -1
    // as well.
    const auto bitMask = static_cast<std::int16_t>(NShotFieldInteger(f[2]) & 0xFFFF);
    if (!ChannelInRange(byteIndex, bitMask)) {
        error = NShotRangeError(number);
        return false;
    }
    // Cleared only after the checks, so a refused line leaves row as it was. The zeros behind the
    // name matter because the records are saved as raw bytes.
    std::memset(&row, 0, sizeof row);
    StoreRowName(row, CutName(NShotTrim(f[0]), sizeof row.name));
    row.byteIndex = static_cast<std::int16_t>(byteIndex);
    row.bitMask = bitMask;
    return true;
}

}  // namespace

bool NShotParseNShot(const std::vector<NShotTextLine>& lines, NChannelRow* rows, wxString& error)
{
    NChannelRow work[kNShotChannels];
    std::memset(work, 0, sizeof work);
    // A file may have fewer than 32 data lines; the rows it leaves out stay empty ones, with mask
    // 0.
    for (NChannelRow& r : work)
        StoreRowName(r, "none");
    const bool ok = ForDataLines(lines, kNShotChannels, error, [&](int n, const std::vector<std::string>& f) {
        // Fields after the third are accepted here and ignored; the other readers want the exact
        // number.
        if (f.size() < 3) {
            error = NShotCountError(n);
            return false;
        }
        return ReadChannel(f, n, work[n - 1], error);
    });
    if (!ok)
        return false;
    // rows is written only now, so a bad line leaves the caller's rows whole. The other readers
    // fill a work copy for the same reason.
    std::memcpy(rows, work, sizeof work);
    return true;
}

bool NShotParseLighting(const std::vector<NShotTextLine>& lines, NShotLightingRows& out, wxString& error)
{
    NShotLightingRows work;
    bool filled[kNShotShots] = {};
    const bool ok = ForDataLines(lines, lines.size(), error, [&](int n, const std::vector<std::string>& f) {
        if (f.size() != 3) {
            error = NShotCountError(n);
            return false;
        }
        const long colour = NShotFieldInteger(f[0]);
        // A colour out of range refuses the whole file, while the duration and power below are
        // brought within their limits.
        if (colour < 0 || colour >= kNShotChannels) {
            error = NShotRangeError(n);
            return false;
        }
        const int s = (n - 1) % kNShotShots;
        work.colour[s] = static_cast<std::int16_t>(colour);
        work.duration[s] = Limit(RealOrZero(f[1]), 0, 60);
        work.power[s] = Limit(RealOrZero(f[2]), 0, 100);
        filled[s] = true;
        return true;
    });
    if (!ok)
        return false;
    // A shot the file does not mention lights nothing: colour 31 is the list's last entry.
    for (int s = 0; s < kNShotShots; ++s)
        if (!filled[s])
            work.colour[s] = kNShotChannels - 1;
    out = work;
    return true;
}

bool NShotParseExposure(const std::vector<NShotTextLine>& lines, NShotExposureRows& out, wxString& error)
{
    NShotExposureRows work;
    const bool ok = ForDataLines(lines, lines.size(), error, [&](int n, const std::vector<std::string>& f) {
        if (f.size() != 2) {
            error = NShotCountError(n);
            return false;
        }
        const int s = (n - 1) % kNShotShots;
        // A speed of 0 is raised to 0.01, while a delay may be negative. Shots without a line keep
        // the values NShotExposureRows starts with.
        work.speed[s] = Limit(RealOrZero(f[0]), 0.01, 60);
        work.delay[s] = Limit(RealOrZero(f[1]), -60, 60);
        return true;
    });
    if (!ok)
        return false;
    out = work;
    return true;
}

bool NShotParseFilters(const std::vector<NShotTextLine>& lines, NShotFilterRows& out, wxString& error)
{
    NShotFilterRows work;
    const std::size_t last = kNShotShots + kNShotWheels;
    const bool ok = ForDataLines(lines, last, error, [&](int n, const std::vector<std::string>& f) {
        if (n <= kNShotShots) {
            if (f.size() != kNShotWheels) {
                error = NShotCountError(n);
                return false;
            }
            for (int w = 0; w < kNShotWheels; ++w) {
                const long p = NShotFieldInteger(f[static_cast<std::size_t>(w)]);
                if (p < 0 || p >= kNShotWheelSlots) {
                    error = NShotRangeError(n);
                    return false;
                }
                work.position[n - 1][w] = static_cast<std::int16_t>(p);
            }
            return true;
        }
        if (f.size() != 1 + kNShotWheelSlots) {
            error = NShotCountError(n);
            return false;
        }
        // The line's place, not its first field, decides the wheel.
        const int wheel = n - kNShotShots - 1;
        for (int i = 0; i < kNShotWheelSlots; ++i)
            work.names[wheel][i] = CutName(NShotTrim(f[static_cast<std::size_t>(i + 1)]), 8);
        return true;
    });
    if (!ok)
        return false;
    out = work;
    return true;
}

bool NShotParseNLight(const std::vector<NShotTextLine>& lines, NShotNLightFile& out, wxString& error)
{
    NShotNLightFile work;
    // This reader alone uses the first line, so it refuses an empty file, which the others accept.
    if (lines.empty()) {
        error = "The file is empty.";
        return false;
    }
    if (lines[0].tooLong) {
        error = wxString::Format("The first line is longer than %d characters", static_cast<int>(kNShotLineLimit));
        return false;
    }
    // Tag, name, panel: the name loses its blanks, the panel keeps them.
    const std::string& head = lines[0].text;
    // "T,+Mix, Left" gives the name "+Mix" and the panel " Left"; text after a third comma is
    // dropped. With no comma at all, name and panel keep their starting values.
    const std::size_t c1 = head.find(',');
    if (c1 != std::string::npos) {
        const std::size_t c2 = head.find(',', c1 + 1);
        work.name = NShotDecode(NShotTrim(head.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1)));
        if (c2 != std::string::npos) {
            const std::size_t c3 = head.find(',', c2 + 1);
            work.panelField =
                NShotDecode(head.substr(c2 + 1, c3 == std::string::npos ? std::string::npos : c3 - c2 - 1));
        }
    }
    const bool ok = ForDataLines(lines, kNShotChannels, error, [&](int n, const std::vector<std::string>& f) {
        if (f.size() != 4) {
            error = NShotCountError(n);
            return false;
        }
        if (!ReadChannel(f, n, work.rows[n - 1], error))
            return false;
        // Limited before the conversion, so the ratio is at most 1,000,000 and fits its 32 bits.
        work.ratio[n - 1] = NShotPercentToRatio(Limit(RealOrZero(f[3]), 0, 100));
        return true;
    });
    if (!ok)
        return false;
    out = work;
    return true;
}
