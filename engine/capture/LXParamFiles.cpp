// Camera parameter text files: reader, the two writers, the check against a camera type and the
// built-in default record.
#include "engine/capture/LXParamFiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "ground/records/LXSensorGeometry.h"
#include "ground/records/PMTRS_STX.h"
#include "ground/platform/LXFileCloser.h"
#include "formats/processing/LXDarkFrameIO.h"

namespace {

// A parameter file starts with one of these two words. ReadHeader accepts either, while
// FormatParamFile and FormatDefaultParamFile put out the STX one.
constexpr const char* kMagicStx = "ZEPHRA_STX_PARAMETERS";
constexpr const char* kMagicT3 = "ZEPHRA_T3_PARAMETERS";
// Characters of a line kept (the reader's buffer holds 112 with the terminator).
constexpr std::size_t kLineMax = 111;


// Shared precondition of the reader and both writers. A path of exactly kParamPathMax bytes still
// passes; a null or empty one does not.
bool PathOk(const char* path)
{
    return path != nullptr && path[0] != 0 && std::strlen(path) <= kParamPathMax;
}

// Lines of a parameter file: printable ASCII up to the first other byte, which is consumed;
// carriage returns and line feeds before a line are skipped, so that CR LF and LF read alike and
// empty lines are no lines.
class LineReader {
public:
    // The stream is borrowed: ReadParamFile opens and closes it, and it has to outlive the reader.
    explicit LineReader(std::FILE* f) : m_file(f) {}

    // 0 with a line; 35 at the end of the file; 30 on a read error.
    int Next(std::string& line)
    {
        // The text of the previous line is dropped here, so any string_view a caller still holds
        // into this string is stale after the call.
        line.clear();
        int c;
        do {
            c = std::getc(m_file);
        } while (c == '\r' || c == '\n');
        if (c == EOF)
            return std::ferror(m_file) ? 30 : 35;
        // Any byte outside space..tilde ends the line, not just a line break. A tab in the middle
        // therefore splits a line in two: "a", tab, "b" is returned as "a" and then "b". A line
        // that starts with such a byte comes back empty with code 0.
        while (c != EOF && c >= 0x20 && c <= 0x7E) {
            // Characters past the limit are still consumed but not kept, so the tail of an
            // overlong line does not turn up as the next line.
            if (line.size() < kLineMax)
                line.push_back(static_cast<char>(c));
            c = std::getc(m_file);
        }
        // A last line without a line break still counts as a line; the end of the file is reported
        // as 35 by the following call.
        return c == EOF && std::ferror(m_file) ? 30 : 0;
    }

private:
    std::FILE* m_file;
};

// Numbers separated by blanks from the start of a text, as a scanf format of "%d %d ..." or
// "%lf %lf ..." reads them (further text after the last value is ignored).
class Scanner {
public:
    // Only a view is held, so the scanned string must stay alive and unchanged while the scanner
    // or a word taken from it is in use.
    explicit Scanner(std::string_view text) : m_text(text) {}

    template <class T>
    bool Read(T& value)
    {
        // from_chars does not skip leading blanks as scanf does, so they are stepped over first.
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            ++m_pos;
        std::size_t start = m_pos;
        if (start < m_text.size() && m_text[start] == '+')
            ++start;  // from_chars takes no plus sign
        const char* first = m_text.data() + start;
        const char* last = m_text.data() + m_text.size();
        std::from_chars_result r;
        if constexpr (std::is_floating_point_v<T>)
            r = std::from_chars(first, last, value, std::chars_format::general);
        else
            r = std::from_chars(first, last, value);
        // Covers both text that is no number and a number too large for T. An integer read stops
        // at the first non-digit: "3.5" gives 3, and the next integer read then fails on ".5".
        if (r.ec != std::errc())
            return false;
        m_pos = static_cast<std::size_t>(r.ptr - m_text.data());
        return true;
    }
    // Skips a word (scanf "%*s").
    bool SkipWord()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == ' ')
            ++m_pos;
        if (m_pos >= m_text.size())
            return false;
        while (m_pos < m_text.size() && m_text[m_pos] != ' ')
            ++m_pos;
        return true;
    }
    // The next word (scanf "%s"); empty at the end.
    std::string_view Word()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == ' ')
            ++m_pos;
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != ' ')
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// Fills the whole array or returns false. On failure the values before the bad one have already
// been overwritten, so callers use the array only after true. With two values, "2 3 x" succeeds as
// 2 and 3.
template <class T, std::size_t N>
bool ReadValues(std::string_view line, T (&values)[N])
{
    Scanner s(line);
    for (T& v : values)
        if (!s.Read(v))
            return false;
    return true;
}

void StoreTextLine(char* field, std::size_t size, const std::string& line)
{
    // Clearing the whole field first and copying at most size - 1 bytes keeps it zero-terminated
    // and leaves nothing of an older, longer text behind.
    std::memset(field, 0, size);
    std::memcpy(field, line.data(), std::min(size - 1, line.size()));
}

// The body of a layout, line by line, into the record.
class BodyReader {
public:
    // Takes over the LineReader that ReadHeader has already advanced. Each method below consumes
    // its own lines from there, so they must be called in the order of the layout.
    BodyReader(LineReader& lines, PMTRS_STX& r) : m_lines(lines), m_r(r) {}

    // Eight lines in file order. The two arrays run in parallel, so a field added or moved in one
    // must be added or moved in the other, and in the writers' text lines as well.
    int Texts()
    {
        char* fields[] = {m_r.achComments, m_r.achCameraSN, m_r.achNoteA,       m_r.achNoteB,
                          m_r.achNoteC,    m_r.achNoteD,    m_r.achFileCorDark, m_r.achFileCorGain};
        const std::size_t sizes[] = {sizeof m_r.achComments, sizeof m_r.achCameraSN,   sizeof m_r.achNoteA,
                                     sizeof m_r.achNoteB,    sizeof m_r.achNoteC,      sizeof m_r.achNoteD,
                                     sizeof m_r.achFileCorDark, sizeof m_r.achFileCorGain};
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            if (const int rc = m_lines.Next(m_line))
                return rc;
            StoreTextLine(fields[i], sizes[i], m_line);
        }
        return 0;
    }

    // The file holds one dark level, which is also copied to every entry of siLit4095LvlDarkQ, so
    // entries that differed in an older record do not survive a read.
    int Dark()
    {
        int v[1];
        if (const int rc = Line(v))
            return rc;
        m_r.siLit4095LvlDark = static_cast<std::int16_t>(v[0]);
        for (auto& q : m_r.siLit4095LvlDarkQ)
            q = m_r.siLit4095LvlDark;
        return 0;
    }

    // Both matrices and the white point.
    int Colour()
    {
        double row[3];
        for (int i = 0; i < 3; ++i) {
            if (const int rc = Line(row))
                return rc;
            for (int k = 0; k < 3; ++k)
                m_r.a2fdMatRGBmFromRGBf_Basic[i][k] = row[k];
        }
        for (int i = 0; i < 3; ++i) {
            if (const int rc = Line(row))
                return rc;
            for (int k = 0; k < 3; ++k)
                m_r.a2fdMatXYZcieFromRGBm[i][k] = row[k];
        }
        if (const int rc = Line(row))
            return rc;
        for (int k = 0; k < 3; ++k)
            m_r.afdWhtPtResetRGB[k] = row[k];
        return 0;
    }

    int GammaAndTones()
    {
        double gamma[1];
        if (const int rc = Line(gamma))
            return rc;
        m_r.fdGammaMntr = gamma[0];
        int tones[16];
        for (int k = 0; k < 256; ++k) {
            if (const int rc = Line(tones))
                return rc;
            for (int j = 0; j < 16; ++j)
                m_r.asiToneLut[16 * k + j] = static_cast<std::uint16_t>(tones[j]);
        }
        return 0;
    }

    // The count is checked before it is stored or used, since it bounds the writes into the fixed
    // flaw tables. Each following line holds the type and then the begin and end corners as x, y,
    // x, y.
    int Flaws()
    {
        int count[1];
        if (const int rc = Line(count))
            return rc;
        if (count[0] < 0 || count[0] > kPmtrsMaxFlaws)
            return 70;
        m_r.siCntFlaws = static_cast<std::int16_t>(count[0]);
        for (int i = 0; i < count[0]; ++i) {
            int f[5];
            if (const int rc = Line(f))
                return rc;
            m_r.asiFlawType[i] = static_cast<std::int16_t>(f[0]);
            m_r.asiFlawXBeg[i] = static_cast<std::int16_t>(f[1]);
            m_r.asiFlawYBeg[i] = static_cast<std::int16_t>(f[2]);
            m_r.asiFlawXEnd[i] = static_cast<std::int16_t>(f[3]);
            m_r.asiFlawYEnd[i] = static_cast<std::int16_t>(f[4]);
        }
        return 0;
    }

    // Only the upper bound is an error here. A negative count is read without complaint and is
    // refused later by ValidateParams.
    int Sectors()
    {
        int count[1];
        if (const int rc = Line(count))
            return rc;
        if (count[0] > kPmtrsMaxSectors)
            return 80;
        // A count of 0 or less is kept as it is, and no sector line follows.
        m_r.siCntSect = static_cast<std::int16_t>(count[0]);
        for (int i = 0; i < count[0]; ++i) {
            double s[4];
            if (const int rc = Line(s))
                return rc;
            m_r.afdSectHue[i] = s[0];
            m_r.afdSectHueShift[i] = s[1];
            m_r.afdSectChroma[i] = s[2];
            m_r.afdSectLight[i] = s[3];
        }
        return 0;
    }

    // Line 11 of the short layout: "b" with the two offsets, or "m".
    int MosaicLetter()
    {
        if (const int rc = m_lines.Next(m_line))
            return rc;
        const char letter = m_line.empty() ? 0 : m_line[0];
        if (letter == 'm') {
            // "m" clears the four mosaic cells but leaves the two offsets of the record as they
            // were.
            std::memset(m_r.a2ptypeUnitMosaic, 0, sizeof m_r.a2ptypeUnitMosaic);
            return 0;
        }
        int offsets[2];
        // The letter is tested first because an empty line gives letter 0 and must not reach
        // substr(1). "b 0 1" passes " 0 1" on as offsets 0 and 1; offsets other than 0 or 1 give
        // 40.
        if (letter != 'b' || !ReadValues(std::string_view(m_line).substr(1), offsets) || offsets[0] < 0 ||
            offsets[0] > 1 || offsets[1] < 0 || offsets[1] > 1)
            return 40;
        m_r.siXOfstMosaic = static_cast<std::int16_t>(offsets[0]);
        m_r.siYOfstMosaic = static_cast<std::int16_t>(offsets[1]);
        GetUnitMosaic(m_r.siXOfstMosaic, m_r.siYOfstMosaic, m_r.a2ptypeUnitMosaic);
        return 0;
    }

    // In the full layout the offsets and the 2 x 2 cells are stored as written, with no check that
    // they agree. ValidateParams makes that comparison.
    int MosaicLines()
    {
        int v[2];
        if (const int rc = Line(v))
            return rc;
        m_r.siXOfstMosaic = static_cast<std::int16_t>(v[0]);
        m_r.siYOfstMosaic = static_cast<std::int16_t>(v[1]);
        for (int row = 0; row < 2; ++row) {
            if (const int rc = Line(v))
                return rc;
            m_r.a2ptypeUnitMosaic[row][0] = v[0];
            m_r.a2ptypeUnitMosaic[row][1] = v[1];
        }
        return 0;
    }

private:
    // Reads one line into the whole array: the line reader's own code when there is no line, 40
    // when the line does not hold N numbers.
    template <class T, std::size_t N>
    int Line(T (&values)[N])
    {
        if (const int rc = m_lines.Next(m_line))
            return rc;
        return ReadValues(m_line, values) ? 0 : 40;
    }

    LineReader& m_lines;
    PMTRS_STX& m_r;
    std::string m_line;
};

// Body of versions 0.0 and 1.0, which differ only in the sector lines at the end. The calls follow
// the line order of the file, and the chain stops at the first code that is not 0.
int ReadFullLayout(BodyReader& body, PMTRS_STX& r, bool withSectors)
{
    int rc;
    if ((rc = body.Texts()) || (rc = body.MosaicLines()) || (rc = body.Dark()) || (rc = body.Colour()) ||
        (rc = body.GammaAndTones()) || (rc = body.Flaws()))
        return rc;
    if (withSectors)
        return body.Sectors();
    SetNeutralHueSectors(r);
    return 0;
}

// Body of version 2.0. It has no gamma, tone or sector lines, so those parts of the record are
// filled with fixed values before the flaws, the last lines of this layout, are read.
int ReadShortLayout(BodyReader& body, PMTRS_STX& r)
{
    int rc;
    if ((rc = body.Texts()) || (rc = body.MosaicLetter()) || (rc = body.Dark()) || (rc = body.Colour()))
        return rc;
    r.fdGammaMntr = 2.2;
    SetIdentityTones(r);
    SetNeutralHueSectors(r);
    return body.Flaws();
}

// Reads the signature line and the version line, and leaves the line reader at the first text line
// of the body.
int ReadHeader(LineReader& lines, PMTRS_STX& r)
{
    std::string line;
    if (const int rc = lines.Next(line))
        return rc;
    Scanner first(line);
    const std::string_view word = first.Word().substr(0, 79);
    // Only the beginning of the word is compared, so a longer word starting with either signature
    // passes. The word points into line and must be tested before the next line is read into it.
    if (word.substr(0, std::strlen(kMagicT3)) != kMagicT3 && word.substr(0, std::strlen(kMagicStx)) != kMagicStx)
        return 50;
    if (const int rc = lines.Next(line))
        return rc;
    int version[2];
    if (!ReadValues(line, version))
        return 40;
    r.ucVersMajor = static_cast<std::uint8_t>(version[0]);
    r.ucVersMinor = static_cast<std::uint8_t>(version[1]);
    // The version line is scanned again by words, because its third word need not be a number and
    // decides where the geometry comes from: no word, a word starting with "R9", or the first of
    // seven numbers.
    Scanner words(line);
    words.SkipWord();
    words.SkipWord();
    const std::string_view third = words.Word();
    if (third.empty()) {
        SetSensorGeometry(kLXdefaultSensorType, &r);  // the oldest files: 2048 x 2048
    } else if (third.substr(0, 2) == "R9") {
        SetSensorGeometry(9581, &r);  // 3072 x 2048
    } else {
        // A fresh scanner is needed, as the one above has already consumed the third word, which
        // is the camera type here.
        Scanner geometry(line);
        geometry.SkipWord();
        geometry.SkipWord();
        int g[7];
        for (int& v : g)
            if (!geometry.Read(v))
                return 40;
        r.siTypeCam = static_cast<std::int16_t>(g[0]);
        r.siCntPxlsX = static_cast<std::int16_t>(g[1]);
        r.siCntPxlsY = static_cast<std::int16_t>(g[2]);
        r.siXBegGood = static_cast<std::int16_t>(g[3]);
        r.siYBegGood = static_cast<std::int16_t>(g[4]);
        r.siXEndGood = static_cast<std::int16_t>(g[5]);
        r.siYEndGood = static_cast<std::int16_t>(g[6]);
    }
    return 0;
}

// A text field as a line: up to its first byte outside space..tilde; "***" when that is nothing.
std::string TextLine(const char* field, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size && field[i] >= 0x20 && field[i] <= 0x7E; ++i)
        text.push_back(field[i]);
    // An empty line cannot be written, because LineReader skips it and every later line would land
    // one field too early. The price is that an empty field reads back as "***".
    return text.empty() ? "***" : text;
}

// Tells whether the sectors say nothing beyond the neutral set: hues 0, 10, 20 and so on with no
// shifts. The comparison is exact, so a single sector at 30.5 instead of 30 makes FormatParamFile
// write version 1.0 with the sectors.
bool HasNeutralSectors(const PMTRS_STX& r)
{
    if (r.siCntSect != kPmtrsNeutralSectors)
        return false;
    for (int i = 0; i < kPmtrsNeutralSectors; ++i)
        if (r.afdSectHue[i] != 10.0 * i || r.afdSectHueShift[i] != 0.0 || r.afdSectChroma[i] != 0.0 ||
            r.afdSectLight[i] != 0.0)
            return false;
    return true;
}

// Writes the 256 lines of 16 that GammaAndTones reads back. Without a record the tones are the
// identity, 0 to 4095. Sixteen values of up to five digits take at most 95 characters, within the
// 111 the reader keeps.
void AppendToneLines(std::string& out, const PMTRS_STX* r)
{
    for (int k = 0; k < 256; ++k) {
        for (int j = 0; j < 16; ++j) {
            const int v = r != nullptr ? r->asiToneLut[16 * k + j] : 16 * k + j;
            if (j > 0)
                out += ' ';
            out += fmt::format("{:4}", v);
        }
        out += '\n';
    }
}

// Both bounds are included. Scanner::Read accepts words such as "nan" and "inf" as floating-point
// numbers, so a parameter file can bring them into a record; the range checks of ValidateParams
// are where they are refused.
bool NumberInRange(double v, double lo, double hi)
{
    return v >= lo && v <= hi;  // false for a value that is not a number
}

}  // namespace

// Fills the record in place: header first, since its version selects the body layout. On any later
// failure the record is left partly overwritten, so the caller should use it only after 0. Codes:
// 10 bad argument, 20 not opened, 30 read error, 35 file too short, 40 malformed line, 50 wrong
// signature, 60 unknown version, 70 and 80 too many flaws or sectors.
int ReadParamFile(const char* path, PMTRS_STX* record)
{
    if (!PathOk(path) || record == nullptr)
        return 10;
    std::unique_ptr<std::FILE, LXFileCloser> f(std::fopen(path, "r"));
    if (!f)
        return 20;
    LineReader lines(f.get());
    PMTRS_STX& r = *record;
    if (const int rc = ReadHeader(lines, r))
        return rc;
    BodyReader body(lines, r);
    // Major and minor are folded into one number: 0.0 is 0, 1.0 is 10, 2.0 is 20.
    switch (10 * r.ucVersMajor + r.ucVersMinor) {
    case 0:
        return ReadFullLayout(body, r, false);
    case 10:
        return ReadFullLayout(body, r, true);
    case 20:
        return ReadShortLayout(body, r);
    default:
        return 60;
    }
}

// Builds the text of a version 0.0 file, so its lines must keep the order ReadFullLayout expects
// without sectors: eight texts, mosaic, dark level, colour, gamma, tones, flaws.
std::string FormatDefaultParamFile(const std::string& serial, int width, int height)
{
    const std::string sn = TextLine(serial.c_str(), serial.size());
    std::string out;
    out += "ZEPHRA_STX_PARAMETERS\n";
    // Version 0.0, camera type 3, the size, then the good area as inclusive corners covering the
    // whole frame: 3072 x 2048 gives 0, 0, 3071, 2047.
    out += fmt::format("0    0      3  {:4} {:4}  {:5}{:5}{:5}{:5}\n", width, height, 0, 0, width - 1, height - 1);
    out += "GENERATED\n";
    out += sn + "\n";
    for (int i = 0; i < 4; ++i)
        out += "***\n";
    out += sn + "d.tif\n";
    // The same name LXGainFileName builds from the serial number, so the record points at the file
    // the gain code writes.
    out += sn + "g.tif\n";
    // The offsets 0 1, then the two rows of mosaic cells. The cells have to be the ones
    // GetUnitMosaic gives for these offsets, or ValidateParams refuses a colour record with 40.
    out += "0 1\n2 3\n0 1\n";
    out += "296\n";
    out += "    1.0            0.0            0.0       \n";
    out += "    0.0            1.0            0.0       \n";
    out += "    0.0            0.0            1.0       \n";
    // These three rows are the usual linear sRGB to CIE XYZ matrix for a D65 white.
    out += "    0.41239100     0.35758400     0.18048100\n";
    out += "    0.21263900     0.71516900     0.07219200\n";
    out += "    0.01933100     0.11919500     0.95053200\n";
    out += "    161.120000     284.160000     202.400000\n";
    out += "    2.20000000\n";
    AppendToneLines(out, nullptr);
    // No flaws, and the file ends here because version 0.0 has no sector lines.
    out += "0\n";
    return out;
}

// The null check on serial has to come before the call, since a std::string cannot be built from a
// null pointer.
bool WriteDefaultParamFile(const char* path, const char* serial, int width, int height)
{
    if (!PathOk(path) || serial == nullptr)
        return false;
    const std::string text = FormatDefaultParamFile(serial, width, height);
    return LXReplaceFileBytes(wxString::FromUTF8(path), text.data(), text.size());
}

// Counterpart of ReadParamFile: the lines up to the flaws or sectors come in the order
// ReadFullLayout reads them. Matrices, white point, gamma and sectors are rounded to eight
// decimals, so a value may change slightly over a write and a read.
std::string FormatParamFile(const PMTRS_STX& r)
{
    // A short-layout record has no layout of its own to go back to: it is written in the full
    // layout as 0.0, or as 1.0 when it carries sectors of its own.
    int major = r.ucVersMajor, minor = r.ucVersMinor;
    if (10 * major + minor == 20) {
        major = HasNeutralSectors(r) ? 0 : 1;
        minor = 0;
    }
    std::string out;
    out += fmt::format("{} \n", kMagicStx);
    out += fmt::format("{:4} {:4}   {:4}   {:4} {:4}   {:4} {:4} {:4} {:4} \n", major, minor, +r.siTypeCam,
                       +r.siCntPxlsX, +r.siCntPxlsY, +r.siXBegGood, +r.siYBegGood, +r.siXEndGood, +r.siYEndGood);
    // The comment bytes of a camera's record hold its head factors: a fixed comment stands for them.
    out += "GENERATED BY LORVEX TO INCLUDE HEAD PARAMETERS\n";
    // Same order as BodyReader::Texts after its first field, the comment, which the fixed line
    // above has already supplied.
    const std::pair<const char*, std::size_t> texts[] = {
        {r.achCameraSN, sizeof r.achCameraSN}, {r.achNoteA, sizeof r.achNoteA},
        {r.achNoteB, sizeof r.achNoteB},       {r.achNoteC, sizeof r.achNoteC},
        {r.achNoteD, sizeof r.achNoteD},       {r.achFileCorDark, sizeof r.achFileCorDark},
        {r.achFileCorGain, sizeof r.achFileCorGain}};
    for (const auto& [field, size] : texts)
        out += TextLine(field, size) + "\n";
    out += fmt::format("{:1} {:1}\n", +r.siXOfstMosaic, +r.siYOfstMosaic);
    for (int row = 0; row < 2; ++row)
        out += fmt::format("{:1} {:1}\n", +r.a2ptypeUnitMosaic[row][0], +r.a2ptypeUnitMosaic[row][1]);
    // Only the common dark level is written; the entries of siLit4095LvlDarkQ are lost and take
    // this value when the file is read again.
    out += fmt::format("{}\n", +r.siLit4095LvlDark);
    for (int i = 0; i < 3; ++i)
        out += fmt::format("{:14.8f} {:14.8f} {:14.8f}\n", +r.a2fdMatRGBmFromRGBf_Basic[i][0],
                           +r.a2fdMatRGBmFromRGBf_Basic[i][1], +r.a2fdMatRGBmFromRGBf_Basic[i][2]);
    for (int i = 0; i < 3; ++i)
        out += fmt::format("{:14.8f} {:14.8f} {:14.8f}\n", +r.a2fdMatXYZcieFromRGBm[i][0],
                           +r.a2fdMatXYZcieFromRGBm[i][1], +r.a2fdMatXYZcieFromRGBm[i][2]);
    out += fmt::format("{:14.8f} {:14.8f} {:14.8f}\n", +r.afdWhtPtResetRGB[0], +r.afdWhtPtResetRGB[1],
                       +r.afdWhtPtResetRGB[2]);
    out += fmt::format("{:14.8f}\n", +r.fdGammaMntr);
    AppendToneLines(out, &r);
    // Counts outside the tables are written as far as the tables go.
    const int flaws = std::clamp<int>(r.siCntFlaws, 0, kPmtrsMaxFlaws);
    out += fmt::format("{}\n", flaws);
    for (int i = 0; i < flaws; ++i)
        out += fmt::format("{:2} {:4} {:4} {:4} {:4}\n", +r.asiFlawType[i], +r.asiFlawXBeg[i], +r.asiFlawYBeg[i],
                           +r.asiFlawXEnd[i], +r.asiFlawYEnd[i]);
    // Tests the version being written, not the record's own, so a 2.0 record that was raised to
    // 1.0 above gets its sectors into the file.
    if (major == 1 && minor == 0) {
        const int sectors = std::clamp<int>(r.siCntSect, 0, kPmtrsMaxSectors);
        out += fmt::format("{}\n", sectors);
        for (int i = 0; i < sectors; ++i)
            out += fmt::format("{:14.8f}  {:14.8f}  {:14.8f}  {:14.8f}\n", +r.afdSectHue[i], +r.afdSectHueShift[i],
                               +r.afdSectChroma[i], +r.afdSectLight[i]);
    }
    // The head parameters follow the part ReadParamFile reads. It stops after the flaws or
    // sectors, so these three lines do not come back into a record through it.
    out += fmt::format("{}\n", +r.headParams);
    float head[16];
    // Copies 64 bytes, the sixteen floats written below as two lines of eight; afHeadParam must be
    // at least that large.
    std::memcpy(head, r.afHeadParam, sizeof head);
    for (int line = 0; line < 2; ++line)
        out += fmt::format("{:9.7f} {:9.7f} {:9.7f} {:9.7f} {:9.7f} {:9.7f} {:9.7f} {:9.7f}\n", head[8 * line],
                           head[8 * line + 1], head[8 * line + 2], head[8 * line + 3], head[8 * line + 4],
                           head[8 * line + 5], head[8 * line + 6], head[8 * line + 7]);
    return out;
}

// Returns 10 for a null record or an unusable path, 20 when the file could not be replaced, and 0
// otherwise. The path is taken as UTF-8.
int WriteParamFile(const PMTRS_STX* record, const char* path)
{
    if (record == nullptr || !PathOk(path))
        return 10;
    const std::string text = FormatParamFile(*record);
    return LXReplaceFileBytes(wxString::FromUTF8(path), text.data(), text.size()) ? 0 : 20;
}

// Checks a record against the frame of a camera type and returns the code of the first check that
// fails, 0 if none does. The codes are its own: 20 means a wrong geometry here but an unopened
// file in ReadParamFile.
int ValidateParams(int typeCode, PMTRS_STX* record)
{
    if (record == nullptr)
        return 10;
    PMTRS_STX& r = *record;
    // The type's frame, from the one table of sensor geometries.
    PMTRS_STX geometry{};
    // Filled into a scratch record so that the geometry under test is compared and not
    // overwritten.
    if (SetSensorGeometry(typeCode, &geometry) != 0)
        return 10;
    const int W = geometry.siCntPxlsX, H = geometry.siCntPxlsY;
    const bool monoOnly = typeCode == 8506;
    // The one field this function changes. It is set before the checks below, so it is updated
    // even when one of them then refuses the record.
    r.siCameraMono = DeriveCameraMono(r);
    const bool mono = r.siCameraMono != 0;

    // The end coordinates are inclusive, so for a width of 3072 the last good column is at most
    // 3071. Begin must lie strictly before end, which makes the good area at least two pixels wide
    // and high.
    if (r.siCntPxlsX != W || r.siCntPxlsY != H || r.siXBegGood < 0 || r.siXBegGood >= r.siXEndGood ||
        r.siXEndGood >= r.siCntPxlsX || r.siYBegGood < 0 || r.siYBegGood >= r.siYEndGood ||
        r.siYEndGood >= r.siCntPxlsY)
        return 20;
    const int version = 10 * r.ucVersMajor + r.ucVersMinor;
    if (version != 0 && version != 10 && version != 20)
        return 30;
    if (monoOnly && !mono)
        return 40;
    // For a colour record the stored cells must equal those derived from the offsets. This catches
    // a full-layout file whose mosaic lines contradict each other; a mono record skips the test.
    if (!mono) {
        std::int32_t cells[2][2];
        if (GetUnitMosaic(r.siXOfstMosaic, r.siYOfstMosaic, cells) != 0 ||
            std::memcmp(cells, r.a2ptypeUnitMosaic, sizeof cells) != 0)
            return 40;
    }
    // The unsigned cast lets one comparison cover both ends: -1 becomes 65535 and fails, 4093
    // still passes.
    if (static_cast<std::uint16_t>(r.siLit4095LvlDark) > 4093)
        return 50;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            if (!NumberInRange(r.a2fdMatRGBmFromRGBf_Basic[i][k], -100, 100))
                return 60;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            if (!NumberInRange(r.a2fdMatXYZcieFromRGBm[i][k], -100, 100))
                return 70;
    for (int k = 0; k < 3; ++k)
        if (!NumberInRange(r.afdWhtPtResetRGB[k], 1, 4094))
            return 80;
    if (!NumberInRange(r.fdGammaMntr, 1, 3))
        return 90;
    for (const std::uint16_t v : r.asiToneLut)
        if (v >= 4096)
            return 100;
    // Read as unsigned, a negative count becomes 32768 or more and is refused by the upper bound
    // instead of passing as an empty list.
    const int flaws = static_cast<std::uint16_t>(r.siCntFlaws);
    if (flaws > kPmtrsMaxFlaws)
        return 110;
    const int m = mono ? 1 : 0;
    for (int i = 0; i < flaws; ++i) {
        const int type = r.asiFlawType[i];
        if (type != 1 && type != 2)
            return 120;
        const int xb = r.asiFlawXBeg[i], xe = r.asiFlawXEnd[i], yb = r.asiFlawYBeg[i], ye = r.asiFlawYEnd[i];
        // The margins keep the neighbours the flaw correction fills from inside the frame.
        const bool ok = type == 1 ? xb >= 2 - m && xe >= xb && xe <= W - 3 + m && yb >= 0 && ye >= yb && ye <= H - 1
                                  : xb >= 0 && xe >= xb && xe <= W - 1 && yb >= 2 - m && ye >= yb && ye <= H - 3 + m;
        if (!ok)
            return 130;
    }
    // As with the flaws, the cast refuses negative counts, which BodyReader::Sectors lets through;
    // a count of 0 is accepted.
    const int sectors = static_cast<std::uint16_t>(r.siCntSect);
    if (sectors > kPmtrsMaxSectors)
        return 140;
    for (int i = 0; i < sectors; ++i) {
        const double hue = r.afdSectHue[i];
        // Hues must rise strictly within 0 to below 360, so equal neighbours or 350 followed by 10
        // give 150. The comparisons are negated so that a hue that is not a number fails as well.
        if ((i > 0 && !(hue > r.afdSectHue[i - 1])) || !(hue >= 0 && hue < 360) ||
            !NumberInRange(r.afdSectHueShift[i], -100, 100) || !NumberInRange(r.afdSectChroma[i], -0.5, 1) ||
            !NumberInRange(r.afdSectLight[i], -0.5, 0.5))
            return 150;
    }
    return 0;
}
