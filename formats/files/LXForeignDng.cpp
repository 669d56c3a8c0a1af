/*
 * Turns the tags and samples of a DNG of other origin into what the view can develop.
 * LXTakeForeignRawDirectory finds the raw picture when the first directory is only a preview.
 * LXReadForeignDngColour then checks the layout and gathers levels, mosaic phase, white and matrix
 * into an LXForeignDngColour, or returns the words of a refusal. The other functions work from
 * that record and rely on its checks: LXReadForeignRaw unpacks the parts into 16-bit samples,
 * LXForeignSamplesTo12Bits scales samples to 0..4095, and LXForeignDevelopSettings fills the
 * develop record to match that scale.
 */
#include "formats/files/LXForeignDng.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <atomic>
#include <map>

#include <unistd.h>

#include <fmt/format.h>

#include "ground/records/LXWorkers.h"
#include "formats/files/LXLosslessJpeg.h"

namespace {

// Linear sRGB (D65) to XYZ.
constexpr double kForeignSrgbToXyz[3][3] = {
    {0.412453, 0.357580, 0.180423}, {0.212671, 0.715160, 0.072169}, {0.019334, 0.119193, 0.950227}};
// XYZ of D65 white.
constexpr double kForeignD65[3] = {0.950456, 1.0, 1.088754};
// CalibrationIlluminant of D65.
constexpr std::uint32_t kForeignIlluminantD65 = 21;

using ForeignMatrix = std::array<std::array<double, 3>, 3>;

// The product a x b applies b first when it acts on a column of values, so a later stage of the
// colour chain goes in as a.
ForeignMatrix ForeignMultiply(const ForeignMatrix& a, const ForeignMatrix& b)
{
    ForeignMatrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                m[i][j] += a[i][k] * b[k][j];
    return m;
}

// The inverse of m; false when it has none.
bool ForeignInvert(const ForeignMatrix& m, ForeignMatrix& out)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // A determinant that is not finite or is nearly zero is refused before the division, so out is
    // left untouched on failure.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The cyclic indices pick the cofactor with its sign already right. For i = 0, j = 1
            // they are a = 2, b = 0, c = 1, d = 2, which gives (m21 x m02 - m22 x m01) / det, the
            // negated minor that belongs there.
            const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
            out[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
        }
    return true;
}

// Every value of a numeric entry (BYTE, SHORT, LONG, RATIONAL, SRATIONAL, FLOAT) as
// numbers; false for another type or values outside the file.
bool ForeignEntryValues(LXtiffFile& file, const LXtiffEntry& e, std::vector<double>& out)
{
    out.clear();
    const std::size_t unit = LXTiffTypeSize(e.type);
    std::vector<std::uint8_t> bytes;
    // The byte count must match type and count exactly, since the loop below reads unit bytes for
    // every value without another check.
    if (unit == 0 || !file.EntryBytes(e, bytes, SIZE_MAX) || bytes.size() != unit * std::size_t{e.count})
        return false;
    out.reserve(e.count);
    for (std::size_t i = 0; i < e.count; ++i) {
        const std::uint8_t* b = bytes.data() + unit * i;
        switch (e.type) {
        case 1:
            out.push_back(b[0]);
            break;
        case 3:
            out.push_back(file.Get16(b));
            break;
        case 4:
            out.push_back(file.Get32(b));
            break;
        case 5: {
            // A rational with a zero denominator counts as 0 and does not fail the entry; callers
            // that need a positive value test for it themselves.
            const std::uint32_t d = file.Get32(b + 4);
            out.push_back(d != 0 ? static_cast<double>(file.Get32(b)) / d : 0.0);
            break;
        }
        case 10: {
            // Both halves are reinterpreted as signed before dividing, because colour matrices
            // hold negative terms.
            const auto n = static_cast<std::int32_t>(file.Get32(b));
            const auto d = static_cast<std::int32_t>(file.Get32(b + 4));
            out.push_back(d != 0 ? static_cast<double>(n) / d : 0.0);
            break;
        }
        case 11: {
            // The word is first put into the machine's byte order and its bits are then copied
            // into the float; a conversion would change the value.
            const std::uint32_t w = file.Get32(b);
            float f;
            std::memcpy(&f, &w, sizeof f);
            out.push_back(f);
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// The letter of a colour-filter value after CFAPlaneColor: R, G, B, or '?'.
char ForeignPlaneLetter(std::uint32_t value, const std::vector<double>& planes)
{
    // The filter value is an index into the plane list, and the entry there names the colour. With
    // planes {0, 1, 2} a value of 1 gives 'G'; an index past the list gives '?', which matches no
    // Bayer phase and so leads to a refusal.
    if (value >= planes.size())
        return '?';
    const double c = planes[value];
    return c == 0 ? 'R' : (c == 1 ? 'G' : (c == 2 ? 'B' : '?'));
}


// The parts (strips or tiles) of a raw picture that LXReadForeignRaw reads, into raw: their
// offsets and byte counts, each part within the file and holding at least what its samples take
// (uncompressed: every row's bits; lossless JPEG: a bit a sample, the shortest code there is), so
// that no buffer is made that the file's data cannot fill. An empty text when they can be read,
// else the words that say what is wrong with them.
std::string ForeignRawParts(LXtiffFile& file, const std::map<std::uint16_t, const LXtiffEntry*>& tags,
                            const LXheader& header, int bits, LXForeignRaw& raw)
{
    const auto entry = [&tags](std::uint16_t tag) -> const LXtiffEntry* {
        const auto at = tags.find(tag);
        return at == tags.end() ? nullptr : at->second;
    };
    // Marks that the samples are to be read from these parts by LXReadForeignRaw.
    raw.own = true;
    raw.lossless = header.m_compression == 7;
    raw.tiled = entry(322) != nullptr || entry(324) != nullptr;
    const int spp = std::max<int>(header.m_samplesPerPixel, 1);
    const LXtiffEntry* offsets = entry(raw.tiled ? 324 : 273);
    const LXtiffEntry* counts = entry(raw.tiled ? 325 : 279);
    if (offsets == nullptr || counts == nullptr)
        return raw.tiled ? "its tiles have no offsets or byte counts" : "its strips have no offsets or byte counts";
    std::size_t expected = 0;
    if (raw.tiled) {
        const LXtiffEntry* tw = entry(322);
        const LXtiffEntry* th = entry(323);
        // The cap at 65535 keeps a huge tile size from turning negative in the int; a missing tag
        // becomes 0 and is refused below.
        raw.partWidth = tw ? static_cast<int>(std::min<std::uint32_t>(file.EntryNumber(*tw), 65535)) : 0;
        raw.partHeight = th ? static_cast<int>(std::min<std::uint32_t>(file.EntryNumber(*th), 65535)) : 0;
        if (raw.partWidth <= 0 || raw.partHeight <= 0)
            return "its tiles have no size";
        // Partial tiles at the right and bottom edges count as whole ones: a width of 5000 with
        // tiles of 256 needs 20 across, as 19 reach only 4864.
        expected = static_cast<std::size_t>((raw.width + raw.partWidth - 1) / raw.partWidth) *
                   static_cast<std::size_t>((raw.height + raw.partHeight - 1) / raw.partHeight);
    } else {
        const LXtiffEntry* rows = entry(278);
        const std::uint32_t r = rows ? file.EntryNumber(*rows) : 0;
        raw.partWidth = raw.width;
        // Missing, zero or oversized rows per strip mean one strip that holds the whole picture.
        // This also keeps the divisor below at 1 or more for a picture that has rows.
        raw.partHeight = r == 0 || r > static_cast<std::uint32_t>(raw.height) ? raw.height : static_cast<int>(r);
        expected = static_cast<std::size_t>((raw.height + raw.partHeight - 1) / raw.partHeight);
    }
    if (!file.ReadEntryNumbers(*offsets, raw.offsets) || !file.ReadEntryNumbers(*counts, raw.counts))
        return raw.tiled ? "its tile table cannot be read" : "its strip table cannot be read";
    // Surplus entries are refused just like missing ones, because the position of a part is
    // computed from its index alone.
    if (raw.offsets.size() != expected || raw.counts.size() != expected)
        return fmt::format("its {} {} do not cover its picture", raw.offsets.size(), raw.tiled ? "tiles" : "strips");
    const std::uint64_t fileSize = static_cast<std::uint64_t>(std::max<std::int32_t>(header.m_fileSize, 0));
    for (std::size_t i = 0; i < expected; ++i) {
        const std::uint64_t at = raw.offsets[i], n = raw.counts[i];
        // The last strip may be short. With 3000 rows in strips of 128 there are 24 strips, and
        // the last has 3000 - 23 x 128 = 56 rows; a tile is stored at full height.
        const int rows = raw.tiled ? raw.partHeight : std::min(raw.partHeight, raw.height - static_cast<int>(i) * raw.partHeight);
        const std::uint64_t samples = static_cast<std::uint64_t>(raw.partWidth) * rows * spp;
        // Uncompressed rows each end on a whole byte, so the rounding is done per row: 5 pixels of
        // 12 bits are 60 bits and take 8 bytes. LXReadForeignRaw steps through the rows with the
        // same formula and stays inside the part because of this check.
        const std::uint64_t need = raw.lossless ? (samples + 7) / 8
                                                : rows * ((static_cast<std::uint64_t>(raw.partWidth) * spp * bits + 7) / 8);
        // The count is compared with what is left after the offset, so no sum of offset and count
        // can overflow.
        if (at > fileSize || n > fileSize - at)
            return "its picture data run past the end of the file";
        if (n < need || n == 0)
            return fmt::format("its {} {} holds {} bytes, fewer than its samples take", raw.tiled ? "tile" : "strip", i + 1,
                               n);
    }
    return std::string();
}

// The tags of a DNG's first directory that describe the camera and its colour, taken with a raw
// picture that lies further down the chain.
bool ForeignCameraTag(std::uint16_t tag)
{
    // Black and white levels, the linearization table and the filter pattern are not in this list:
    // they describe the samples of their own directory and must not be taken over from a preview.
    return tag == 271 || tag == 272 || tag == 274 || tag == 305 || tag == 306 || tag == 315 || tag == 33432 ||
           tag == 34665 || (tag >= 50706 && tag <= 50708) || (tag >= 50721 && tag <= 50729) || tag == 50778 ||
           tag == 50779;
}

} // namespace

// Walks the chain of directories and keeps the largest full-resolution raw picture, then adds the
// camera tags of the first directory that the chosen one lacks. On failure picture stays empty and
// refusal says why; on success the entries are complete enough for LXReadForeignDngColour.
bool LXTakeForeignRawDirectory(LXtiffFile& file, std::int64_t fileSize, const std::vector<LXtiffEntry>& first,
                               std::vector<LXtiffEntry>& picture, std::string& refusal)
{
    picture.clear();
    const LXtiffReadAt read = [&file](std::int64_t at, void* buffer, std::size_t n) {
        return file.ReadAt(at, buffer, n);
    };
    std::uint32_t offset = 0;
    std::vector<LXtiffEntry> best;
    // With a start at 0 and a strict comparison below, a directory without width or height cannot
    // win, and of two equal areas the earlier one stays.
    std::uint64_t bestArea = 0;
    if (file.ReadTiffHeader(read, fileSize, offset) == LXFE_OK) {
        std::vector<std::uint32_t> seen;
        // The chain as the raw developer walks it: at most ten directories, none twice.
        while (offset != 0 && seen.size() < 10 && std::find(seen.begin(), seen.end(), offset) == seen.end()) {
            seen.push_back(offset);
            LXtiffStoredDirectory stored;
            // A damaged directory ends the walk but not the search; a raw picture found before it
            // is still used.
            if (file.ReadStoredDirectory(read, fileSize, offset, stored, 4096) != LXFE_OK)
                break;
            std::vector<LXtiffEntry> entries = file.DirectoryEntries(stored);
            // The values are cleared for each directory. One without tag 254 therefore counts as
            // full resolution, which is the TIFF default.
            std::uint32_t subfile = 0, photometric = 0, width = 0, height = 0;
            for (const LXtiffEntry& e : entries) {
                const std::uint32_t v = file.EntryNumber(e);
                if (e.tag == 254)
                    subfile = v;
                else if (e.tag == 262)
                    photometric = v;
                else if (e.tag == 256)
                    width = v;
                else if (e.tag == 257)
                    height = v;
            }
            // Widened before multiplying, since two 32-bit sides can exceed 32 bits.
            const std::uint64_t area = std::uint64_t{width} * height;
            // Bit 0 of NewSubfileType marks a reduced-resolution picture. Only colour-filter
            // (32803) and linear raw (34892) pictures are candidates, so a large developed
            // rendering in the chain is passed over.
            if (!(subfile & 1) && (photometric == 32803 || photometric == 34892) && area > bestArea) {
                bestArea = area;
                best = std::move(entries);
            }
            // A zero offset ends both the chain and the loop.
            offset = stored.hasNext ? file.Get32(stored.next) : 0;
        }
    }
    if (best.empty()) {
        // The first directory is searched for SubIFDs (330) only to word the refusal; those
        // directories are not visited.
        const bool subIfds = std::any_of(first.begin(), first.end(), [](const LXtiffEntry& e) { return e.tag == 330; });
        refusal = subIfds ? "its first picture is a reduced-resolution preview, and its raw picture lies in a "
                            "sub-directory, which is not read"
                          : "its first picture is a reduced-resolution preview, and no raw picture of full "
                            "resolution follows it";
        return false;
    }
    picture = std::move(best);
    // A tag the raw directory has itself takes precedence; the first directory only fills gaps.
    for (const LXtiffEntry& e : first)
        if (ForeignCameraTag(e.tag) &&
            std::none_of(picture.begin(), picture.end(), [&e](const LXtiffEntry& p) { return p.tag == e.tag; }))
            picture.push_back(e);
    // The added tags were appended at the end, so the ascending tag order of a TIFF directory is
    // restored.
    std::stable_sort(picture.begin(), picture.end(),
                     [](const LXtiffEntry& a, const LXtiffEntry& b) { return a.tag < b.tag; });
    // The strips of the preview are not the picture's.
    file.m_rowsPerStrip = 0;
    file.m_stripByteCounts = 0;
    return true;
}

namespace {
} // namespace

// Checks run from the sample layout through mosaic, active area and levels to the colour matrices,
// and the first obstacle returns its words. An empty text is the only sign that colour is
// complete; after a refusal it may be half filled. The order matters: the number of black levels
// needs the sample count, and the lengths of the black deltas need the active area.
std::string LXReadForeignDngColour(LXtiffFile& file, const std::vector<LXtiffEntry>& entries,
                                   const LXheader& header, std::uint32_t photometric,
                                   LXForeignDngColour& colour)
{
    colour = LXForeignDngColour{};
    // The map points into entries, which must stay unchanged while it is in use. If a tag occurs
    // twice, the later entry counts.
    std::map<std::uint16_t, const LXtiffEntry*> tags;
    for (const LXtiffEntry& e : entries)
        tags[e.tag] = &e;
    const auto has = [&tags](std::uint16_t tag) { return tags.count(tag) != 0; };
    std::vector<double> v;
    // The values of a tag, false when it is missing or cannot be read.
    const auto values = [&](std::uint16_t tag, std::vector<double>& out) {
        const auto at = tags.find(tag);
        return at != tags.end() && ForeignEntryValues(file, *at->second, out);
    };
    const auto unreadable = [](std::uint16_t tag) { return fmt::format("its tag {} cannot be read", tag); };

    const int spp = header.m_samplesPerPixel;
    colour.samples = spp;
    // The bits of one sample: 48 bits a pixel over 3 samples gives 16. A sample count of 0 gives 0
    // bits and avoids the division.
    colour.bits = spp > 0 ? header.m_bitsPerPixel / spp : 0;
    const bool mosaic = photometric == 32803;
    if (mosaic && spp != 1)
        return fmt::format("its colour-filter picture has {} samples a pixel", spp);
    if (photometric == 34892 || photometric == 1) {
        if (spp != 1 && spp != 3)
            return fmt::format("its linear picture has {} samples a pixel", spp);
    } else if (!mosaic) {
        return fmt::format("its picture is no raw picture (photometric interpretation {})", photometric);
    }
    colour.grey = !mosaic && spp == 1;
    // SampleFormat 1 is unsigned integer and also the default, so a missing tag passes; format 3
    // is floating point.
    if (values(339, v) && std::any_of(v.begin(), v.end(), [](double f) { return f != 1; }))
        return v[0] == 3 ? "its samples are floating-point numbers" : "its samples are signed numbers";
    // Taken as an unsigned 16-bit number, so that a compression code above 32767 compares and
    // prints as the file gives it.
    const int compression = static_cast<std::uint16_t>(header.m_compression);
    if (compression != 1 && compression != 7)
        return "its samples are compressed with " + LXTiffCompressionName(static_cast<std::uint32_t>(compression), true) +
               " (the view shows uncompressed samples and lossless JPEG)";
    // Lossless JPEG decodes into 16-bit words whatever its precision; uncompressed samples are
    // read as bytes, as 16-bit words or as fields of any other width up to 16 bits.
    if (compression == 7 && (spp != 1 || colour.bits < 1 || colour.bits > 16))
        return "its lossless-JPEG samples are not of one sample a pixel of up to 16 bits";
    if (compression == 1 && (colour.bits < 1 || colour.bits > 16))
        return fmt::format("its uncompressed samples have {} bits (1 to 16 are read)", colour.bits);
    if (spp == 3 && header.m_planar == 2)
        return "its three samples are stored as separate planes";

    // The colour-filter pattern: a Bayer pattern of two by two, red and blue across from each
    // other, in one of its four phases.
    if (mosaic) {
        // These are the defaults of the DNG format: without CFAPlaneColor the planes are red,
        // green and blue in that order.
        std::vector<double> planes = {0, 1, 2};
        if (has(50710) && !values(50710, planes))
            return unreadable(50710);
        if (has(50711) && (!values(50711, v) || v.empty() || v[0] != 1))
            return "its colour filters are laid out in staggered rows";
        std::vector<double> dim = {2, 2};
        if (has(33421) && !values(33421, dim))
            return unreadable(33421);
        std::vector<double> pattern;
        if (!values(33422, pattern))
            return "it gives no colour-filter pattern";
        // The letters stay empty unless the pattern is two by two with four values, and an empty
        // text matches no phase, so larger patterns are refused by the same test below.
        std::string letters;
        if (dim.size() == 2 && dim[0] == 2 && dim[1] == 2 && pattern.size() == 4)
            for (double p : pattern)
                letters += ForeignPlaneLetter(static_cast<std::uint32_t>(p), planes);
        // The index of a phase holds its shift from RGGB: bit 0 is the column and bit 1 the row.
        // GRBG is 1, so x = 1 and y = 0; BGGR is 3, so both are 1. Reordering this list would
        // break the two assignments below.
        static const char* const kPhases[4] = {"RGGB", "GRBG", "GBRG", "BGGR"};
        int phase = -1;
        for (int k = 0; k < 4; ++k)
            if (letters == kPhases[k])
                phase = k;
        if (phase < 0)
            return "its colour-filter pattern is not a two-by-two red, green and blue pattern";
        colour.mosaicX = phase & 1;
        colour.mosaicY = phase >> 1;
    }

    // The active area: the picture without its masked borders, to which the black levels and the
    // colour-filter pattern refer.
    LXForeignRaw& raw = colour.raw;
    raw.width = header.m_width;
    raw.height = header.m_height;
    raw.areaWidth = header.m_width;
    raw.areaHeight = header.m_height;
    if (has(50829)) {
        if (!values(50829, v) || v.size() != 4)
            return unreadable(50829);
        // The four values are top, left, bottom and right, the last two exclusive. {16, 32, 3016,
        // 4032} gives an area of 4000 x 3000 that starts at column 32, row 16. The conditions are
        // negated as a whole so that a value that is not a number fails too.
        if (!(v[0] >= 0 && v[0] < v[2] && v[2] <= header.m_height && v[1] >= 0 && v[1] < v[3] &&
              v[3] <= header.m_width) ||
            std::any_of(v.begin(), v.end(), [](double x) { return x != std::floor(x); }))
            return "its active area does not lie within its picture";
        raw.top = static_cast<int>(v[0]);
        raw.left = static_cast<int>(v[1]);
        raw.areaHeight = static_cast<int>(v[2] - v[0]);
        raw.areaWidth = static_cast<int>(v[3] - v[1]);
    }
    // Samples of widths such as 12 or 14 bits, lossless JPEG in strips, and pictures with masked
    // borders need the part table, which LXReadForeignRaw uses to unpack and crop them.
    const bool packed = compression == 1 && colour.bits != 8 && colour.bits != 16;
    const bool losslessStrips = compression == 7 && !has(322) && !has(324);
    const bool borders = raw.areaWidth != raw.width || raw.areaHeight != raw.height;
    if (packed || losslessStrips || borders) {
        const std::string parts = ForeignRawParts(file, tags, header, colour.bits, raw);
        if (!parts.empty())
            return parts;
    } else {
        // Tells LXForeignSamplesTo12Bits that the buffer still holds single bytes. It is not set
        // for 8-bit pictures with borders, because LXReadForeignRaw has already widened those to
        // 16-bit words.
        colour.bytes = compression == 1 && colour.bits == 8;
    }

    // The order of the arguments matters: with 0.0 first, a value that is not a number also comes
    // out as 0.
    const auto cut = [](double x) { return std::max(0.0, x); };
    if (has(50712)) {
        // 65536 entries are enough for every 16-bit code, so a longer table is refused.
        if (!values(50712, v) || v.empty() || v.size() > 65536)
            return unreadable(50712);
        for (double t : v)
            colour.linearization.push_back(static_cast<std::uint16_t>(std::min(cut(t), 65535.0)));
    }
    if (has(50713)) {
        if (!values(50713, v) || v.size() != 2 || v[0] < 1 || v[1] < 1 || v[0] > 64 || v[1] > 64)
            return unreadable(50713);
        colour.blackRows = static_cast<int>(v[0]);
        colour.blackColumns = static_cast<int>(v[1]);
    }
    // One level for each place of the repeating pattern and each sample: a 2 x 2 pattern of one
    // sample has 4. A single stored value is spread over all of them.
    const std::size_t blacks = static_cast<std::size_t>(colour.blackRows) * colour.blackColumns * spp;
    colour.black.assign(blacks, 0.0);
    if (has(50714)) {
        if (!values(50714, v) || (v.size() != blacks && v.size() != 1))
            return unreadable(50714);
        for (std::size_t i = 0; i < blacks; ++i)
            colour.black[i] = v.size() == 1 ? v[0] : v[i];
    }
    // The deltas are counted along the active area, not the full picture, because
    // LXForeignSamplesTo12Bits indexes them by column and row of the cropped samples.
    if (has(50715) &&
        (!values(50715, colour.blackColumn) || colour.blackColumn.size() != std::size_t(raw.areaWidth)))
        return unreadable(50715);
    if (has(50716) &&
        (!values(50716, colour.blackRow) || colour.blackRow.size() != std::size_t(raw.areaHeight)))
        return unreadable(50716);
    // The default white is the largest value a sample can have: 4095 for 12 bits. Behind a
    // linearization table it is 65535, since levels then apply to the table's 16-bit output.
    const double top = colour.linearization.empty() ? std::ldexp(1.0, colour.bits) - 1 : 65535.0;
    colour.white.assign(static_cast<std::size_t>(spp), top);
    if (has(50717)) {
        if (!values(50717, v) || (v.size() != 1 && v.size() != std::size_t(spp)))
            return unreadable(50717);
        for (int s = 0; s < spp; ++s)
            colour.white[std::size_t(s)] = v.size() == 1 ? v[0] : v[std::size_t(s)];
    }
    // White is compared with the highest black level of the same sample, found by stepping spp
    // entries at a time. The row and column deltas are not part of this test; the scaling handles
    // a range they use up.
    for (int s = 0; s < spp; ++s) {
        double most = 0;
        for (std::size_t i = std::size_t(s); i < blacks; i += std::size_t(spp))
            most = std::max(most, colour.black[i]);
        if (!(colour.white[std::size_t(s)] > most + 1))
            return "its white level does not lie above its black level";
    }
    if (has(50718) && (!values(50718, v) || v.size() != 2 || std::fabs(v[0] - v[1]) > 1e-6 * std::fabs(v[1])))
        return "its pixels are not square (DefaultScale)";
    // A grey picture ends here. It needs no matrix or white, and LXForeignDevelopSettings gives it
    // an identity matrix and the full white point instead.
    if (colour.grey)
        return std::string();

    // XYZ to camera: AnalogBalance x CameraCalibration x ColorMatrix of the illuminant chosen
    // (D65 where one matrix is for it, else the later one).
    std::vector<double> illuminant1, illuminant2;
    // Results are ignored on purpose: a missing or unreadable illuminant leaves its list empty,
    // and the choice below allows for that.
    values(50778, illuminant1);
    values(50779, illuminant2);
    // Examples of the choice: illuminants 17 and 21 take the second matrix, 21 and 17 the first,
    // 17 and 23 the second.
    const bool second =
        has(50722) && (!has(50721) || illuminant1.empty() || illuminant1[0] != kForeignIlluminantD65 ||
                       (!illuminant2.empty() && illuminant2[0] == kForeignIlluminantD65));
    std::vector<double> cm;
    if (!values(second ? 50722 : 50721, cm))
        return has(50721) || has(50722) ? unreadable(second ? 50722 : 50721) : "it carries no colour matrix";
    if (cm.size() != 9)
        return "its colour matrix is not one of three colours";
    ForeignMatrix xyzToCamera{};
    for (int i = 0; i < 9; ++i)
        xyzToCamera[i / 3][i % 3] = cm[std::size_t(i)];
    // The calibration must come from the same illuminant as the colour matrix, so it follows the
    // same choice.
    const std::uint16_t calibration = second ? 50724 : 50723;
    if (has(calibration)) {
        if (!values(calibration, v) || v.size() != 9)
            return unreadable(calibration);
        ForeignMatrix cc{};
        for (int i = 0; i < 9; ++i)
            cc[i / 3][i % 3] = v[std::size_t(i)];
        // The calibration goes on the left because it corrects camera values, which are what the
        // colour matrix yields. The analog balance below is multiplied on afterwards for the same
        // reason.
        xyzToCamera = ForeignMultiply(cc, xyzToCamera);
    }
    if (has(50727)) {
        if (!values(50727, v) || v.size() != 3)
            return unreadable(50727);
        ForeignMatrix ab{};
        for (int i = 0; i < 3; ++i)
            ab[i][i] = v[std::size_t(i)];
        xyzToCamera = ForeignMultiply(ab, xyzToCamera);
    }

    // The as-shot white: AsShotNeutral, else the camera's values of AsShotWhiteXY, else of D65.
    double white[3] = {0, 0, 0};
    if (has(50728)) {
        if (!values(50728, v) || v.size() != 3)
            return unreadable(50728);
        std::copy(v.begin(), v.end(), white);
    } else {
        double xyz[3] = {kForeignD65[0], kForeignD65[1], kForeignD65[2]};
        if (has(50729)) {
            if (!values(50729, v) || v.size() != 2 || !(v[1] > 0))
                return unreadable(50729);
            // Chromaticity is turned into XYZ with Y = 1: x = 0.3127, y = 0.3290 gives X of about
            // 0.950 and Z of about 1.089. The check of y before this keeps the division valid.
            xyz[0] = v[0] / v[1];
            xyz[1] = 1;
            xyz[2] = (1 - v[0] - v[1]) / v[1];
        }
        for (int i = 0; i < 3; ++i)
            white[i] = xyzToCamera[i][0] * xyz[0] + xyzToCamera[i][1] * xyz[1] + xyzToCamera[i][2] * xyz[2];
    }
    // All three channels must be positive and within a factor of 1000 of each other, since
    // LXForeignDevelopSettings divides by them.
    const double largest = std::max({white[0], white[1], white[2]});
    if (!(white[0] > 0 && white[1] > 0 && white[2] > 0) ||
        !(largest < 1000 * std::min({white[0], white[1], white[2]})))
        return "its as-shot white is no colour its camera can see";
    // The strongest channel becomes 1: a white of {1, 2, 1.25} is kept as {0.5, 1, 0.625}.
    for (int i = 0; i < 3; ++i)
        colour.neutral[i] = white[i] / largest;

    // sRGB to camera values, each row over its white (D65) so that white gives one in every
    // channel; inverted, that takes white-balanced camera values to sRGB (as raw converters
    // build it from the matrix).
    ForeignMatrix srgbToXyz{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            srgbToXyz[i][j] = kForeignSrgbToXyz[i][j];
    ForeignMatrix srgbToCamera = ForeignMultiply(xyzToCamera, srgbToXyz);
    // Dividing a row by its sum makes it add up to 1: {0.2, 0.5, 0.1} becomes {0.25, 0.625,
    // 0.125}. Equal sRGB values then give equal camera values, and the inverse keeps that
    // property, so balanced white stays neutral.
    for (auto& row : srgbToCamera) {
        const double sum = row[0] + row[1] + row[2];
        if (!(std::fabs(sum) > 1e-9))
            return "its colour matrix sees no white";
        for (double& x : row)
            x /= sum;
    }
    ForeignMatrix cameraToSrgb{};
    if (!ForeignInvert(srgbToCamera, cameraToSrgb))
        return "its colour matrix cannot be inverted";
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            colour.cameraToSrgb[i][j] = cameraToSrgb[i][j];
    return std::string();
}

// Builds the develop record from nothing but the colour record, the header size and the flip
// already in r. It expects samples as LXForeignSamplesTo12Bits leaves them, with black at 0 and
// white at 4095, and must be changed together with that function.
void LXForeignDevelopSettings(const LXForeignDngColour& colour, const LXheader& header, PMTRS_STX& r)
{
    // The flip is the one setting that survives the clearing, so it has to be saved before and put
    // back after.
    const std::uint8_t flip = r.siDevelopFlip;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    r.siDevelopFlip = flip;
    r.siCameraHbin = r.siCameraVbin = 1;
    r.siXOfstMosaic = static_cast<std::int16_t>(colour.mosaicX);
    r.siYOfstMosaic = static_cast<std::int16_t>(colour.mosaicY);
    if (colour.grey || colour.samples == 3)
        std::memset(r.a2ptypeUnitMosaic, 0, sizeof r.a2ptypeUnitMosaic);
    else
        GetUnitMosaic(r.siXOfstMosaic, r.siYOfstMosaic, r.a2ptypeUnitMosaic);
    // Derived from the record itself, so binning and the unit mosaic are filled in first.
    r.siCameraMono = DeriveCameraMono(r);
    if (colour.samples == 3) {
        // Three linear samples a pixel are shown as the colour planes of a three-shot picture.
        r.shotCount = r.shotTotal = 3;
        r.tripleShot = 1;
    }
    // The samples come in above black.
    r.siLit4095LvlDark = 0;
    r.darkDone = r.gainDone = r.flawDone = 1;
    // The white point in camera values of the 12-bit range: each channel clips where white
    // balanced it reaches white, as a raw converter clips it.
    double basic[3][3];
    for (int i = 0; i < 3; ++i) {
        // A neutral of 0.5 puts the white point of its channel at 2047.5. The matrix column is
        // divided by the same 0.5 below, so that value is balanced to full white before the matrix
        // mixes the channels.
        r.afdWhtPtResetRGB[i] = colour.grey ? 4095.0 : 4095.0 * colour.neutral[i];
        for (int j = 0; j < 3; ++j)
            basic[i][j] = colour.grey ? (i == j ? 1.0 : 0.0) : colour.cameraToSrgb[i][j] / colour.neutral[j];
    }
    std::memcpy(r.a2fdMatRGBmFromRGBf_Basic, basic, sizeof basic);
    std::memcpy(r.a2fdMatXYZcieFromRGBm, kForeignSrgbToXyz, sizeof kForeignSrgbToXyz);
    // Display gamma 2.2 is the sRGB curve (exponent 2.4 with its linear toe).
    r.fdGammaMntr = r.parGamma = 2.2;
    SetIdentityTones(r);
    SetNeutralHueSectors(r);
    // Three bytes copy the two letters with their closing zero; the five bytes for "None" below do
    // the same.
    std::memcpy(r.parColor, "Ln", 3);
    // The record names no sensor of ours (the picture keeps its own make and model).
    r.xCropLen = header.m_width;
    r.yCropLen = header.m_height;
    r.xyScale = 1.0f;
    std::memcpy(r.pictProfile, "None", 5);
}

// Works in place: linearization table first, then black and white levels, then the scale to 12
// bits. The buffer must have room for a 16-bit word per sample even when it comes in as bytes.
// Width and height must be those of the active area, because the black deltas are indexed by them.
void LXForeignSamplesTo12Bits(const LXForeignDngColour& colour, std::uint16_t* samples, int width, int height,
                              int threads)
{
    const int spp = colour.samples;
    const std::size_t count = static_cast<std::size_t>(width) * height * spp;
    if (samples == nullptr || count == 0)
        return;
    if (colour.bytes) {
        // Widened from the end, where no byte still to be read lies under a word written.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples);
        // Example: sample 3 is read from byte 3 and written to bytes 6 and 7, while bytes 0 to 2
        // still wait to be read. Going forward, the word of sample 0 would overwrite byte 1 before
        // its turn.
        for (std::size_t i = count; i-- > 0;)
            samples[i] = bytes[i];
    }
    const std::vector<std::uint16_t>& table = colour.linearization;
    const std::size_t rowLength = static_cast<std::size_t>(width) * spp;
    // A worker touches only the samples of its own row, and the tables are only read, so rows can
    // be done in any order.
    LXRunOnWorkers(height, threads, [&](int y) {
        std::uint16_t* row = samples + static_cast<std::size_t>(y) * rowLength;
        const double rowDelta = colour.blackRow.empty() ? 0.0 : colour.blackRow[std::size_t(y)];
        // The black pattern repeats from the top-left corner of the samples passed in, which is
        // the corner of the active area.
        const int blackRow = y % colour.blackRows;
        for (int x = 0; x < width; ++x) {
            const double delta =
                rowDelta + (colour.blackColumn.empty() ? 0.0 : colour.blackColumn[std::size_t(x)]);
            const int blackColumn = x % colour.blackColumns;
            for (int s = 0; s < spp; ++s) {
                std::uint16_t& sample = row[std::size_t(x) * spp + s];
                // A code beyond the end of the table takes its last entry, as the DNG format lays
                // down.
                const double v =
                    table.empty() ? sample : table[std::min<std::size_t>(sample, table.size() - 1)];
                const double black =
                    colour.black[(std::size_t(blackRow) * colour.blackColumns + blackColumn) * spp + s] +
                    delta;
                // The range is taken per sample because the deltas move black while white stays.
                // With black 1000 and white 9190 the range is 8190, so a value of 5000 becomes
                // 4000 x 4095 / 8190 = 2000. If the deltas leave no range, the sample becomes 0.
                const double range = colour.white[std::size_t(s)] - black;
                const double level = range > 0 ? (v - black) * 4095.0 / range : 0.0;
                // Values below black end at 0 and values above white at 4095; without the clamp a
                // negative level would wrap to a bright sample.
                sample = static_cast<std::uint16_t>(std::clamp(std::lround(level), 0L, 4095L));
            }
        }
    });
}

// Reads the parts listed by ForeignRawParts, decodes each into a buffer of its own and copies what
// lies in the active area to samples. The caller provides areaWidth x areaHeight x samples a pixel
// 16-bit words. On an error the parts placed so far remain in the buffer, so its content must not
// be used.
LXFileError LXReadForeignRaw(LXtiffFile& file, std::int64_t fileSize, const LXForeignDngColour& colour,
                             std::uint16_t* samples, int threads)
{
    const LXForeignRaw& raw = colour.raw;
    const int spp = colour.samples;
    const std::size_t areaRow = static_cast<std::size_t>(raw.areaWidth) * spp;
    // The rows of a part (its top-left sample at x, y; w x h pixels) that lie in the active area.
    const auto place = [&](const std::uint16_t* part, int x, int y, int w, int h) {
        // The part is clipped to the columns of the active area. A tile at x = 0, 256 wide, with
        // left = 32 gives x0 = 32: 224 pixels are copied from its column 32 to column 0 of the
        // output.
        const int x0 = std::max(x, raw.left), x1 = std::min(x + w, raw.left + raw.areaWidth);
        if (x0 >= x1)
            return;
        for (int r = 0; r < h; ++r) {
            // Rows in the masked border above or below the area are skipped, as are padding rows
            // of a tile beyond the picture.
            const int row = y + r - raw.top;
            if (row < 0 || row >= raw.areaHeight)
                continue;
            std::memcpy(samples + static_cast<std::size_t>(row) * areaRow + static_cast<std::size_t>(x0 - raw.left) * spp,
                        part + (static_cast<std::size_t>(r) * w + (x0 - x)) * spp,
                        static_cast<std::size_t>(x1 - x0) * spp * sizeof(std::uint16_t));
        }
    };
    // A part's bytes, read where the table puts them (LXReadForeignDngColour checked that they lie
    // in the file).
    const int fd = fileno(file.m_file);
    // Reads with pread, which takes its own offset and leaves the shared file position alone, so
    // several workers can read from one descriptor at once.
    const auto readPart = [&](std::size_t i, std::vector<std::uint8_t>& bytes) {
        bytes.resize(raw.counts[i]);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t r = pread(fd, bytes.data() + done, bytes.size() - done,
                                    static_cast<off_t>(std::uint64_t{raw.offsets[i]} + done));
            // An interrupted read is repeated and a short one continued; end of file before the
            // last byte counts as a failure.
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            done += static_cast<std::size_t>(r);
        }
        return std::uint64_t{raw.offsets[i]} + bytes.size() <= static_cast<std::uint64_t>(fileSize);
    };
    const int across = raw.tiled ? (raw.width + raw.partWidth - 1) / raw.partWidth : 1;
    // Parts are numbered row by row. With 20 tiles of 256 across, part 21 is in column 1 of the
    // second row and starts at x = 256, y = 256. Strips have one part across, so the index is the
    // row of strips.
    const auto partX = [&](std::size_t i) { return raw.tiled ? static_cast<int>(i % across) * raw.partWidth : 0; };
    const auto partY = [&](std::size_t i) { return static_cast<int>(i / across) * raw.partHeight; };
    // A strip's rows end with the picture; a tile keeps its whole size (its samples beyond the
    // picture are padding).
    const auto partRows = [&](std::size_t i) {
        return raw.tiled ? raw.partHeight : std::min(raw.partHeight, raw.height - partY(i));
    };

    if (!raw.lossless) {
        // Samples packed row by row, every row starting on a byte: 16-bit ones in the file's byte
        // order, the others as bit fields, the most significant bit first.
        const int bits = colour.bits;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint16_t> part;
        for (std::size_t i = 0; i < raw.offsets.size(); ++i) {
            if (!readPart(i, bytes))
                return LXFE_PICTURE_READ;
            const int w = raw.partWidth, h = partRows(i);
            const std::size_t perRow = static_cast<std::size_t>(w) * spp;
            // Must stay the same computation as the size check in ForeignRawParts, which is what
            // keeps the reads below inside the bytes of the part.
            const std::size_t rowBytes = (perRow * bits + 7) / 8;
            part.assign(perRow * h, 0);
            for (int r = 0; r < h; ++r) {
                const std::uint8_t* in = bytes.data() + rowBytes * r;
                std::uint16_t* out = part.data() + perRow * r;
                if (bits == 16) {
                    for (std::size_t k = 0; k < perRow; ++k)
                        out[k] = file.Get16(in + 2 * k);
                    continue;
                }
                // The bit buffer starts empty on every row, which drops the padding bits at the
                // end of the row before.
                std::uint32_t held = 0;
                int have = 0;
                for (std::size_t k = 0; k < perRow; ++k) {
                    // Trace for 12 bits and the bytes AB CD EF: two bytes make ABCD with 16 bits
                    // held, the upper 12 give ABC and D stays; the next byte makes DEF, which is
                    // the second sample.
                    while (have < bits) {
                        held = (held << 8) | *in++;
                        have += 8;
                    }
                    have -= bits;
                    out[k] = static_cast<std::uint16_t>((held >> have) & ((1u << bits) - 1));
                    // Bits already handed out are cleared. At most 7 are left over, so the 32-bit
                    // buffer cannot overflow for widths up to 16.
                    held &= (1u << have) - 1;
                }
            }
            place(part.data(), partX(i), partY(i), w, h);
        }
        return LXFE_OK;
    }

    // Lossless JPEG: each part one stream that fills it row by row, whatever the shape of its
    // frame; the parts are decoded side by side.
    std::atomic<int> failure{LXFE_OK};
    LXRunOnWorkers(static_cast<int>(raw.offsets.size()), threads, [&](int k) {
        // After a failure, parts not yet begun are skipped, while those already running finish.
        if (failure.load() != LXFE_OK)
            return;
        const std::size_t i = static_cast<std::size_t>(k);
        std::vector<std::uint8_t> bytes;
        if (!readPart(i, bytes)) {
            failure = LXFE_PICTURE_READ;
            return;
        }
        const int w = raw.partWidth, h = partRows(i);
        // No factor for samples a pixel is needed, since LXReadForeignDngColour admits lossless
        // JPEG only with one.
        std::vector<std::uint16_t> part(static_cast<std::size_t>(w) * h);
        // Errors thrown while decoding are caught inside the worker and turned into a code, so
        // that they do not leave the worker's function; an exception of another type counts as bad
        // tile data.
        try {
            LXtileSink sink(part.data(), w, h, w, h);
            LosslessJpegDecoder decoder(bytes.data(), bytes.size());
            decoder.Decode(sink, part.size() * 2, part.size() * 2);
        } catch (LXFileError e) {
            failure = e;
            return;
        } catch (...) {
            failure = LXFE_TILE_DATA;
            return;
        }
        // Reached only by a part that decoded without error. Parts cover separate areas of the
        // picture, so workers write to samples without a lock.
        place(part.data(), partX(i), partY(i), w, h);
    });
    // If several parts failed, this is the code stored last, not necessarily that of the first
    // part.
    return static_cast<LXFileError>(failure.load());
}
